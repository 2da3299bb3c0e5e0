/*
 * Runs one database step under a busy cursor and turns a database refusal into a caution message,
 * so callers only branch on the returned flag.
 */
#include "widgets/DbFailureMessage.h"

#include "db/WriteFailure.h"
#include "widgets/BusyCursor.h"
#include "widgets/MeMsag.h"

namespace oruk::gui {

bool RunDatabaseStep(QWidget* parent, const char* failureText, const std::function<void()>& step) {
    try {
        const BusyCursor busy; // gone again before a message is shown
        step();
        return true;
    } catch (const DbError& e) {
        // Only DbError is caught here; any other exception passes on to the caller.
        ShowMsg(parent, MsgType::InformCaution, QString::fromUtf8(WriteFailureText(e, failureText)));
    }
    return false;
}

} // namespace oruk::gui
