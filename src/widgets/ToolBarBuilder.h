#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QMenu;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;

namespace oruk::gui {

// One button of a window's tool bar.
struct ToolButtonSpec {
    QString icon;                    // artwork name (WorkstationIcon)
    QString caption;                 // text under or beside the icon and the accessible name, blanks included
    QString hint;                    // tooltip; empty shows the caption
    QString name;                    // object name of the button
    std::function<void()> slot = {}; // what a press runs; none for a button that only drops a menu
};

// Builds the tool bar "ToolBar1" across the top of a window: one button style and icon size,
// fixed in place, buttons and separators in the order added. The buttons' slots run in the
// window's context.
class ToolBarBuilder {
public:
    // A new tool bar of `window`.
    ToolBarBuilder(QWidget* window, Qt::ToolButtonStyle style, int iconSize);
    // A tool bar the window has already made; its parent is the window.
    ToolBarBuilder(QToolBar* bar, Qt::ToolButtonStyle style, int iconSize);

    QToolButton* Add(const ToolButtonSpec& button);
    // A button that drops `menu` down as soon as it is pressed.
    QToolButton* AddMenu(const ToolButtonSpec& button, QMenu* menu);
    void AddSeparator();

    QToolBar* Bar() const { return bar_; }

private:
    void KeepEveryButtonShown();

    QToolBar* bar_;
    QObject* window_;
};

} // namespace oruk::gui
