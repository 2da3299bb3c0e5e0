#pragma once

#include "core/Launcher.h"

class QWidget;

namespace oruk::gui {

// A launch that started nothing tells the operator why; one that worked says nothing.
void TellLaunchProblem(QWidget* parent, const LaunchOutcome& outcome);

} // namespace oruk::gui
