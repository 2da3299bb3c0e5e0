#include "widgets/DbFailureMessage.h"

#include "db/WriteFailure.h"
#include "widgets/MeMsag.h"

namespace oruk::gui {

bool RunDatabaseStep(QWidget* parent, const char* failureText, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const DbError& e) {
        ShowMsg(parent, MsgType::InformCaution, QString::fromUtf8(WriteFailureText(e, failureText)));
    }
    return false;
}

} // namespace oruk::gui
