/*
 * Builds the text of the browser's delete questions and of the notice after a renumbering. Shared
 * and OtherNames both scan sameNumber and skip the row whose RowId is the subject's own, so the
 * subject never counts as sharing its number. That test decides which wording the question or
 * notice uses. Numbers and names are trimmed before they go into the text.
 */
#include "records/RecordQuestions.h"

#include "db/NumberKey.h"

namespace oruk {

namespace {

// The names of the other subjects with the number, "、" between them.
std::string OtherNames(const Subject& subject, const std::vector<Subject>& sameNumber) {
    // Names are joined in sameNumber's order, with "、" only between entries. The result is empty
    // when no other row is present.
    std::string names;
    for (const Subject& s : sameNumber)
        if (s.RowId != subject.RowId)
            names += (names.empty() ? "" : "、") + TrimText(s.Name);
    return names;
}

bool Shared(const Subject& subject, const std::vector<Subject>& sameNumber) {
    for (const Subject& s : sameNumber)
        if (s.RowId != subject.RowId)
            return true;
    return false;
}

} // namespace

std::string DeleteSubjectQuestion(const Subject& subject, const std::vector<Subject>& sameNumber) {
    const std::string who = "編號: " + TrimText(subject.CustNo) + "    姓名: " + TrimText(subject.Name);
    if (!Shared(subject, sameNumber))
        return "確定要刪除本受測者的所有資料嗎? (包括所有檢測資料)\n" + who;
    return "確定要刪除本受測者的基本資料嗎?\n" + who + "\n姓名為 [ " + OtherNames(subject, sameNumber) +
           " ] 的受測者也使用這個編號，這個編號的檢測資料將會保留。";
}

// Both the date and the time are taken from the same MeDate day count.
std::string DeleteMeasurementQuestion(const StoredMeasurement& measurement) {
    return "確定要刪除這筆經絡能量數據嗎?\n測量日期: " + ShortDateText(measurement.MeDate) + " " +
           TimeText(measurement.MeDate);
}

std::string MeasurementsStayedNotice(const Subject& before, const Subject& after,
                                     const std::vector<Subject>& sameNumber) {
    // Nothing is reported when no other subject held the old number, or when the old and new
    // numbers fold to the same key.
    if (!Shared(before, sameNumber) || FoldedNumber(before.CustNo) == FoldedNumber(after.CustNo))
        return {};
    const std::string old = TrimText(before.CustNo);
    return "編號 [ " + old + " ] 另有姓名為 [ " + OtherNames(before, sameNumber) +
           " ] 的受測者，無法分辨這個編號的檢測資料屬於哪一位，檢測資料仍留在編號 [ " + old + " ] 之下。";
}

} // namespace oruk
