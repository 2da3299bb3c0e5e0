/*
 * Counts a UTF-8 text's code points through Qt's UCS-4 conversion, and builds the too-long message
 * from a field's caption and limit.
 */
#include "db/FieldLimits.h"

#include <QList>
#include <QString>

namespace oruk {

int CharacterCount(const std::string& text) {
    return static_cast<int>(QString::fromStdString(text).toUcs4().size());
}

std::string FieldTooLongMessage(const FieldTooLong& field) {
    return "「" + field.caption + "」最多 " + std::to_string(field.limit) +
           " 個字，輸入的文字太長，資料沒有儲存。";
}

} // namespace oruk
