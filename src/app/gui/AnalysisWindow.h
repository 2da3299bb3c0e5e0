#pragma once

class QDialog;
class QWidget;

namespace oruk::gui {

class Workstation;

// The analysis window on the workstation's current measurement, its databases and settings file;
// nothing (after telling the operator why) when the measurement is not complete.
QDialog* MakeAnalysisWindow(Workstation& workstation, QWidget* parent);

} // namespace oruk::gui
