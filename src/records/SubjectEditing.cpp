/*
 * Turns the subject editor's state into decisions, apart from its window: texts by mode, the
 * birthday picker's start and tick, the stored birthday, box lengths and whether anything was
 * edited.
 */
#include "records/SubjectEditing.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace oruk {

SubjectEditorTexts SubjectEditorTextsFor(SubjectEditorMode mode) {
    if (mode == SubjectEditorMode::Change)
        return {"受測者資料修改", "修改受測者基本資料，確認後請將資料儲存。"};
    return {"受測者資料新增",
            "新增受測者資料，編號及性別部分務必輸入，其他部分則不限定。確認後請將資料儲存。"};
}

BirthdayStart BirthdayOnOpen(double storedBirth, double now) {
    BirthdayStart b;
    if (storedBirth > kNoBirthdayLimit) {
        b.ticked = true;
        b.picker = storedBirth;
        b.withoutBirthday = false;
    } else {
        b.picker = now;
        b.reference = now;
    }
    return b;
}

bool UntickOnPickerEnter(const BirthdayStart& start, double pickerDay) {
    // Compares whole days: a picker at 10.7 against a reference of 10.2 floors both to 10, so the
    // tick goes.
    return start.withoutBirthday && std::floor(pickerDay) == std::floor(start.reference);
}

double StoredBirthday(bool ticked, double pickerDay) {
    return ticked ? std::floor(pickerDay) : 0.0;
}

int BoxLimit(const std::string& stored, int columnLimit) {
    // QString size counts UTF-16 units: a stored "中文ab" counts 4, so a column limit of 3 becomes
    // 4.
    return std::max(columnLimit, static_cast<int>(QString::fromStdString(stored).size()));
}

bool SubjectEdited(const Subject& opened, const Subject& now) {
    return opened.CustNo != now.CustNo || opened.Name != now.Name || opened.Male != now.Male ||
           opened.Birth != now.Birth || opened.Addr != now.Addr || opened.Email != now.Email ||
           opened.Tel != now.Tel || opened.Tel2 != now.Tel2 || opened.Tel3 != now.Tel3 ||
           opened.Memo != now.Memo;
}

} // namespace oruk
