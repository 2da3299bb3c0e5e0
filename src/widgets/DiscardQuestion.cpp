/*
 * Asks the discard question through the program's yes/no message dialog; a yes answer means the
 * typed changes may be dropped.
 */
#include "widgets/DiscardQuestion.h"

#include "widgets/MeMsag.h"

namespace oruk::gui {

bool AskDiscardTyped(QWidget* parent) {
    return ShowMsg(parent, MsgType::Ask, QStringLiteral("輸入的資料尚未儲存，確定要放棄這些修改嗎?"));
}

} // namespace oruk::gui
