#pragma once

#include <QPointer>
#include <QWidget>

namespace oruk::gui {

// Gives the focus back, when it ends, to the control of `window` that had it when it began:
// a window that disables its buttons while a sub-window or a long loop runs moves the focus off
// the button pressed, and the keyboard user would start again from somewhere else.
class FocusReturn {
public:
    explicit FocusReturn(QWidget* window) : widget_(window->focusWidget()) {}
    ~FocusReturn() {
        if (widget_ && widget_->isEnabled() && widget_->isVisible())
            widget_->setFocus(Qt::OtherFocusReason);
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> widget_;
};

} // namespace oruk::gui
