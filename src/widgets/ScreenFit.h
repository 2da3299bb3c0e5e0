#pragma once

#include <QSize>

class QWidget;

namespace oruk::gui {

// Opens a window at its designed size where the screen has room for it, and no larger than the
// screen's work area where it has not (a laptop, a screen at 150 %), so that its buttons and
// status line start on screen. The window's minimum size still wins.
void ResizeWithinScreen(QWidget* window, QSize designed);

} // namespace oruk::gui
