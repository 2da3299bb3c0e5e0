/*
 * Checks the pure helpers behind the subject edit form: how a stored birthday sets the tick and
 * the picker on opening, when Enter in the picker clears the tick, which day is saved, the caption
 * and status of each mode, and how long a text box may be.
 */
#include "records/SubjectEditing.h"

#include <gtest/gtest.h>

using namespace oruk;

TEST(SubjectEditing, BirthdayPickerOnOpeningAndEnter) {
    const double now = 46000.75;
    // A zero birthday leaves the tick off, puts the picker on the current moment and marks the
    // form as opened without a birthday.
    const BirthdayStart none = BirthdayOnOpen(0, now);
    EXPECT_FALSE(none.ticked);
    EXPECT_EQ(none.picker, now);
    EXPECT_TRUE(none.withoutBirthday);
    // 4000 days or less counts as no birthday.
    EXPECT_FALSE(BirthdayOnOpen(4000, now).ticked);
    const BirthdayStart stored = BirthdayOnOpen(4001, now);
    EXPECT_TRUE(stored.ticked);
    EXPECT_EQ(stored.picker, 4001);

    // Days are compared whole: 46000 is the opening day of 46000.75, so Enter without another day
    // unticks, while a form opened with a stored birthday never does.
    EXPECT_TRUE(UntickOnPickerEnter(none, 46000));  // same day as opened: nothing typed
    EXPECT_FALSE(UntickOnPickerEnter(none, 45999)); // a day was chosen
    EXPECT_FALSE(UntickOnPickerEnter(stored, 46000));

    EXPECT_EQ(StoredBirthday(false, 30000.5), 0);
    EXPECT_EQ(StoredBirthday(true, 30000.5), 30000); // the day, without the time
}

TEST(SubjectEditing, CaptionAndStatusByMode) {
    EXPECT_EQ(SubjectEditorTextsFor(SubjectEditorMode::Change).caption, "受測者資料修改");
    EXPECT_EQ(SubjectEditorTextsFor(SubjectEditorMode::Change).status,
              "修改受測者基本資料，確認後請將資料儲存。");
    for (auto mode : {SubjectEditorMode::AddFromBrowser, SubjectEditorMode::AddFromSave}) {
        EXPECT_EQ(SubjectEditorTextsFor(mode).caption, "受測者資料新增");
        EXPECT_EQ(SubjectEditorTextsFor(mode).status,
                  "新增受測者資料，編號及性別部分務必輸入，其他部分則不限定。確認後請將資料儲存。");
    }
}

TEST(SubjectEditing, ABoxTakesAStoredTextWholeAndOtherwiseItsLimit) {
    const struct {
        std::string stored;
        int limit, expected;
    } cases[] = {
        {"", 20, 20},
        {std::string(20, 'x'), 20, 20},
        {std::string(26, 'x'), 20, 26},                           // longer than the column: shown whole
        {"測測測測測測測測測測測測測測測測測測測測測測", 20, 22}, // counted in characters, not bytes
    };
    // The result is the larger of the column limit and the stored text's length in characters.
    for (const auto& c : cases)
        EXPECT_EQ(BoxLimit(c.stored, c.limit), c.expected) << c.stored;
}
