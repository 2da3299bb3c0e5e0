/*
 * Maps key presses on an item view to row actions. RowKeyOf classifies the key, and the RowKeys
 * event filter runs the matching callback while the view has a current row. The key is consumed
 * only when a callback runs; otherwise the view handles it as usual.
 */
#include "widgets/RowKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace oruk::gui {

RowKey RowKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad's Enter arrives with the keypad flag; that is still a plain Enter.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return RowKey::None;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return RowKey::Activate;
    case Qt::Key_Delete:
        return RowKey::Delete;
    default:
        return RowKey::None;
    }
}

RowKeys::RowKeys(QAbstractItemView* view, std::function<void()> activate, std::function<void()> remove)
    : QObject(view), view_(view), activate_(std::move(activate)), remove_(std::move(remove)) {
    // Tab moves on to the next control; the arrows move between cells.
    view->setTabKeyNavigation(false);
    // The filter is on the view itself, where its key events arrive, and it is the filter's
    // parent, so it lives as long as the view.
    view->installEventFilter(this);
}

bool RowKeys::eventFilter(QObject* watched, QEvent* event) {
    // Without a current row, every key goes to the view.
    if (watched != view_ || event->type() != QEvent::KeyPress || !view_->currentIndex().isValid())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::function<void()>* action = nullptr;
    switch (RowKeyOf(key->key(), key->modifiers())) {
    case RowKey::Activate:
        action = &activate_;
        break;
    case RowKey::Delete:
        action = &remove_;
        break;
    case RowKey::None:
        break;
    }
    // An empty callback, such as a missing remove, lets the view treat Delete as its own.
    if (!action || !*action)
        return QObject::eventFilter(watched, event);
    (*action)();
    // Returning true stops the view from handling the same key as well.
    return true;
}

} // namespace oruk::gui
