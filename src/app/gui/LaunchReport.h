#pragma once

#include "core/Launcher.h"

class QWidget;

namespace oruk::gui {

// A user function that started nothing tells the operator why; one that worked says nothing.
void TellLaunchProblem(QWidget* parent, const LaunchOutcome& outcome);

} // namespace oruk::gui
