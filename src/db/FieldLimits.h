#pragma once

#include <string>

namespace oruk {

// The length of a UTF-8 text in characters (code points), as the column limits count them.
int CharacterCount(const std::string& text);

// A text longer than its column takes: the editor's caption of the field and its limit.
struct FieldTooLong {
    std::string caption; // "姓名"
    int limit = 0;       // characters
};

// "「姓名」最多 20 個字，輸入的文字太長，資料沒有儲存。"
std::string FieldTooLongMessage(const FieldTooLong& field);

} // namespace oruk
