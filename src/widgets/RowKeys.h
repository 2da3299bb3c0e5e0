#pragma once

#include <QObject>
#include <Qt>
#include <functional>

class QAbstractItemView;

namespace oruk::gui {

// What a key pressed on a list row stands for: Enter, Return and Space do what a double-click
// does, Delete asks the row's delete question. Keys with Ctrl, Shift or Alt keep the view's own
// meaning (Ctrl+Space selects, Shift+Delete cuts elsewhere).
enum class RowKey { None, Activate, Delete };
RowKey RowKeyOf(int key, Qt::KeyboardModifiers modifiers);

// Gives a list's rows those keys: `activate` and `remove` run while the list has a current row,
// `remove` may be empty (a list without a delete question leaves Delete to the view). Tab leaves
// the list for the next control, as in every other field.
class RowKeys : public QObject {
public:
    RowKeys(QAbstractItemView* view, std::function<void()> activate, std::function<void()> remove = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    std::function<void()> activate_;
    std::function<void()> remove_;
};

} // namespace oruk::gui
