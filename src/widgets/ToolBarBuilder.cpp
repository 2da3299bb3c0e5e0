#include "widgets/ToolBarBuilder.h"

#include "widgets/Look.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace oruk::gui {

ToolBarBuilder::ToolBarBuilder(QWidget* window, Qt::ToolButtonStyle style, int iconSize)
    : ToolBarBuilder(new QToolBar(window), style, iconSize) {}

ToolBarBuilder::ToolBarBuilder(QToolBar* bar, Qt::ToolButtonStyle style, int iconSize)
    : bar_(bar), window_(bar->parentWidget()) {
    bar_->setObjectName(QStringLiteral("ToolBar1"));
    bar_->setToolButtonStyle(style);
    bar_->setIconSize(QSize(iconSize, iconSize));
    bar_->setMovable(false);
}

QToolButton* ToolBarBuilder::Add(const ToolButtonSpec& button) {
    QAction* a = bar_->addAction(WorkstationIcon(button.icon), button.caption);
    // Set explicitly, as Qt would otherwise show the caption without its padding blanks.
    a->setIconText(button.caption);
    a->setToolTip(button.hint);
    if (button.slot)
        QObject::connect(a, &QAction::triggered, window_, [slot = button.slot] { slot(); });
    auto* b = qobject_cast<QToolButton*>(bar_->widgetForAction(a));
    b->setObjectName(button.name);
    b->setAccessibleName(button.caption);
    KeepEveryButtonShown();
    // A tool bar's buttons take no focus of their own; the keyboard reaches them by Tab and
    // presses them with Space.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QToolButton* ToolBarBuilder::AddMenu(const ToolButtonSpec& button, QMenu* menu) {
    QToolButton* b = Add(button);
    b->defaultAction()->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    return b;
}

void ToolBarBuilder::AddSeparator() {
    bar_->addSeparator();
    KeepEveryButtonShown();
}

// A tool bar narrower than its buttons folds the last ones into an overflow menu, out of sight:
// the bar asks for its full width, so the window never gets that narrow.
void ToolBarBuilder::KeepEveryButtonShown() {
    bar_->setMinimumWidth(bar_->sizeHint().width());
}

} // namespace oruk::gui
