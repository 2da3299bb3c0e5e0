#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace oruk::gui {

// The wait cursor while a window waits for the database: a server can take seconds to answer,
// and the window cannot repaint meanwhile, so the cursor is set before the wait begins.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace oruk::gui
