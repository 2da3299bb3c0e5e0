#include "records/SubjectEditing.h"

#include "records/Records.h"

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
    return start.withoutBirthday && std::floor(pickerDay) == std::floor(start.reference);
}

double StoredBirthday(bool ticked, double pickerDay) {
    return ticked ? std::floor(pickerDay) : 0.0;
}

} // namespace oruk
