/*
 * Tests the texts of the questions and notices shown around deleting a subject, deleting a
 * measurement and renumbering a subject.
 */
#include "records/RecordQuestions.h"

#include <gtest/gtest.h>

namespace oruk::test {
namespace {

// Fills only the row id, number and name of a subject.
Subject Person(long long row, const std::string& no, const std::string& name) {
    Subject s;
    s.RowId = row;
    s.CustNo = no;
    s.Name = name;
    return s;
}

TEST(RecordQuestions, DeletingASubjectNamesItAndWhatHappensToTheMeasurements) {
    const Subject ben = Person(2, " S2 ", " Ben ");
    const struct {
        std::vector<Subject> sameNumber;
        // sameNumber lists every subject holding the number, the deleted one included. When the
        // deleted subject is alone, the question covers all its data with the measurements. When
        // others share the number, their names are joined by "、" and the measurements are said to
        // stay. Number and name are shown trimmed, and "s2" counts as the same number.
        std::string question;
    } cases[] = {
        {{ben}, "確定要刪除本受測者的所有資料嗎? (包括所有檢測資料)\n編號: S2    姓名: Ben"},
        {{Person(1, "S2", "Amy"), ben},
         "確定要刪除本受測者的基本資料嗎?\n編號: S2    姓名: Ben\n"
         "姓名為 [ Amy ] 的受測者也使用這個編號，這個編號的檢測資料將會保留。"},
        {{Person(1, "s2", "Amy"), ben, Person(5, "S2", "Cal")},
         "確定要刪除本受測者的基本資料嗎?\n編號: S2    姓名: Ben\n"
         "姓名為 [ Amy、Cal ] 的受測者也使用這個編號，這個編號的檢測資料將會保留。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeleteSubjectQuestion(ben, c.sameNumber), c.question) << c.sameNumber.size();
}

TEST(RecordQuestions, DeletingAMeasurementNamesItsDateAndTime) {
    StoredMeasurement m;
    // The fraction .75 of the day is 18:00:00; the date part comes from ShortDateText of the whole
    // day.
    m.MeDate = 45000.75;
    EXPECT_EQ(DeleteMeasurementQuestion(m),
              "確定要刪除這筆經絡能量數據嗎?\n測量日期: " + ShortDateText(45000) + " 18:00:00");
}

TEST(RecordQuestions, ARenumberedSubjectSharingItsNumberIsToldTheMeasurementsStayed) {
    const Subject amy = Person(1, "S2", "Amy");
    const Subject ben = Person(2, "S2", "Ben");
    const struct {
        std::string newNumber;
        std::vector<Subject> sameNumber;
        std::string notice;
    } cases[] = {
        {"B7",
         {amy, ben},
         "編號 [ S2 ] 另有姓名為 [ Amy ] 的受測者，無法分辨這個編號的檢測資料屬於哪一位，"
         "檢測資料仍留在編號 [ S2 ] 之下。"},
        {"B7", {ben}, ""},      // the number was its own: the measurements went along
        {"S2", {amy, ben}, ""}, // the number did not change
    };
    // A notice appears only when the number changed and another subject still holds the old one.
    // Otherwise the text is empty.
    for (const auto& c : cases) {
        Subject after = ben;
        after.CustNo = c.newNumber;
        EXPECT_EQ(MeasurementsStayedNotice(ben, after, c.sameNumber), c.notice)
            << c.newNumber << " " << c.sameNumber.size();
    }
}

} // namespace
} // namespace oruk::test
