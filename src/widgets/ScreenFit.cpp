#include "widgets/ScreenFit.h"

#include <QScreen>
#include <QWidget>

namespace oruk::gui {

namespace {
// What a title bar takes of the work area above the window's own client area.
constexpr int kTitleBar = 30;
} // namespace

void ResizeWithinScreen(QWidget* window, QSize designed) {
    QSize size = designed;
    if (const QScreen* s = window->screen())
        size = size.boundedTo(s->availableSize() - QSize(0, kTitleBar));
    window->resize(size.expandedTo(window->minimumSizeHint()));
}

} // namespace oruk::gui
