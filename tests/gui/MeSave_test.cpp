/*
 * Tests the measurement save window against a records database holding two subjects. It covers
 * opening on the current subject or with no selection, picking a subject from the list, and adding
 * one through the subject editor. It also covers the repeated-save question, refusal of a date
 * before the birthday, and the count shown for an empty subject list. Questions are answered
 * through Answers(), which queues replies and records each question asked, or through OnNextModal
 * handlers for the message window. Stored rows are then checked through the records object.
 */
#include "MeasurementFixture.h"
#include "RecordsGuiFixture.h"
#include "records/gui/MeSave.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/MeMsag.h"
#include "widgets/SubjectList.h"

#include <QLabel>
#include <QLineEdit>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Answers;
using oruk::test::Click;
using oruk::test::ClickRow;
using oruk::test::OnNextModal;
using oruk::test::TypeChinese;
using oruk::test::WaitFor;

// A1 is male and born on day 30000 with no measurements. B2 is female with one measurement at
// 46010.5. The current measurement is dated 46000.25, with every value 40 and every deviation 0.
class MeSaveTest : public oruk::test::RecordsGuiTest {
protected:
    void SetUp() override {
        RecordsGuiTest::SetUp();
        AddSubject("A1", "甲", true, 30000);
        AddSubject("B2", "乙", false);
        AddMeasurement("B2", 46010.5);
        state.current.MeDate = 46000.25; // older than B2's latest
        state.current.Values.fill(40);
        state.current.Std.fill(0);
    }
    std::unique_ptr<TMeSave> Open() {
        // The window has no parent and is shown modelessly, so tests drive it with direct clicks;
        // the unique_ptr alone owns it.
        auto w = std::make_unique<TMeSave>(state, *db, nullptr);
        w->show();
        return w;
    }
    int Rows(const std::string& no) { return records->MeasurementCount(no); }
};

TEST_F(MeSaveTest, OpensOnTheCurrentSubjectOrWithoutASelection) {
    state.subject.CustNo = "b2 "; // letter case and blanks do not matter
    {
        auto w = Open();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("經絡能量資料儲存"));
        EXPECT_TRUE(w->SaveButton->isEnabled());
        EXPECT_EQ(w->NumberValue->text(), QStringLiteral("B2"));
        EXPECT_EQ(w->SexValue->text(), QStringLiteral("女性"));
        EXPECT_EQ(w->BirthValue->text(), QString());
        // The count is the number of subjects, right-aligned in six characters: two subjects give
        // "     2".
        EXPECT_EQ(w->CountValue->text(), QStringLiteral("     2"));
        EXPECT_EQ(w->StatusBar1->text(),
                  QStringLiteral("請至查詢視窗點選受測者資料，或新增一筆受測者基本資料以供儲存。"));
        // An older measurement: stored, the latest date left alone, the row current.
        Click(w->SaveButton);
        EXPECT_TRUE(w->Stored());
    }
    EXPECT_EQ(Rows("B2"), 2);
    // The latest date stays at 46010.5 because the new measurement, 46000.25, is older.
    EXPECT_DOUBLE_EQ(Premea("B2"), 46010.5);
    std::string zeros;
    // Deviations are stored as 24 five-character fields of "  0.0", 120 characters in all.
    for (int i = 0; i < 24; ++i)
        zeros += "  0.0";
    EXPECT_EQ(records->FindMeasurement(state.current.MKey)->Std, zeros);
    EXPECT_EQ(state.subject.Name, "乙");

    // An unknown number opens with no row chosen and saving disabled. The sex label still follows
    // state.subject.Male.
    state.subject.CustNo = "gone";
    state.subject.Male = false;
    auto w = Open();
    EXPECT_FALSE(w->SaveButton->isEnabled());
    EXPECT_EQ(w->NumberValue->text(), QString());
    EXPECT_EQ(w->SexValue->text(), QStringLiteral("女性"));
    // A click on a row selects it; a double-click asks first.
    ClickRow(w->List->Grid, 0);
    EXPECT_TRUE(w->SaveButton->isEnabled());
    EXPECT_EQ(w->NumberValue->text(), QString::fromStdString(w->List->CurrentNumber()));
    // Queues a "no" for the next question; the returned list collects the text of each question
    // asked.
    auto no = Answers({false});
    // The extra true makes this a double-click, which asks before storing; with "no" the window
    // stays open.
    ClickRow(w->List->Grid, 0, 1, true);
    ASSERT_TRUE(WaitFor([&] { return !no->isEmpty(); }));
    EXPECT_EQ(no->value(0), QStringLiteral("您要將檢測資料存於這個受測者資料中嗎？"));
    EXPECT_FALSE(w->Stored());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(MeSaveTest, AddingASubjectAndAnsweringNoLeavesItSelectedAndNothingStored) {
    state.subject.CustNo.clear();
    auto w = Open();
    auto asked = Answers({false});
    // The editor gets a number and a name and saves, which adds the subject and then raises the
    // store question answered "no" above.
    OnNextModal<SubjectEditor>([](SubjectEditor* e) {
        QTest::keyClicks(e->Number, QStringLiteral("N-7"));
        TypeChinese(e->NameBox, QStringLiteral("新人"));
        Click(e->SaveButton);
    });
    Click(w->AddButton);
    ASSERT_TRUE(WaitFor([&] { return !asked->isEmpty(); }));
    EXPECT_EQ(asked->value(0), QStringLiteral("您要將檢測資料存於這個受測者資料中嗎？"));
    EXPECT_TRUE(records->FindSubject("N-7").has_value());
    EXPECT_EQ(Rows("N-7"), 0);
    EXPECT_EQ(w->NumberValue->text(), QStringLiteral("N-7"));
    EXPECT_TRUE(w->SaveButton->isEnabled());
    // The new subject raises the count from 2 to 3.
    EXPECT_EQ(w->CountValue->text(), QStringLiteral("     3"));
    EXPECT_FALSE(w->Stored());

    // The editor left without saving: back on the same row.
    OnNextModal<SubjectEditor>([](SubjectEditor* e) { Click(e->LeaveButton); });
    Click(w->AddButton);
    EXPECT_EQ(w->NumberValue->text(), QStringLiteral("N-7"));
    EXPECT_TRUE(w->SaveButton->isEnabled());
}

// "儲存數據" pressed again for a measurement already stored and unchanged asks first; Enter (the
// default "否") stores nothing, "是" stores the second copy.
TEST_F(MeSaveTest, SavingAStoredMeasurementAgainAsksFirst) {
    state.subject.CustNo = "A1";
    {
        auto w = Open();
        Click(w->SaveButton);
        ASSERT_TRUE(w->Stored());
    }
    ASSERT_EQ(Rows("A1"), 1);
    const int first = state.current.MKey;

    auto w = Open();
    QString question;
    auto asked = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        question = m->Memo1->toPlainText();
        QTest::keyClick(m->focusWidget() ? m->focusWidget() : static_cast<QWidget*>(m), Qt::Key_Return);
    });
    Click(w->SaveButton);
    ASSERT_TRUE(*asked);
    EXPECT_EQ(question,
              QString::fromStdString("這筆檢測資料已經儲存於受測者 [ A1  甲 ] 之下，測量日期 " +
                                     ShortDateText(46000) + " 06:00:00。\n您確定要再儲存一筆相同的資料嗎？"));
    EXPECT_EQ(Rows("A1"), 1);
    EXPECT_FALSE(w->Stored());
    EXPECT_TRUE(w->isVisible());
    // An unchanged MKey shows that no second row was written.
    EXPECT_EQ(state.current.MKey, first);

    auto yes = Answers({true});
    Click(w->SaveButton);
    ASSERT_TRUE(WaitFor([&] { return !yes->isEmpty(); }));
    EXPECT_TRUE(w->Stored());
    EXPECT_EQ(Rows("A1"), 2);
    // The second copy is a new row, so the current measurement takes its new key.
    EXPECT_NE(state.current.MKey, first);
}

// A measurement dated before the chosen subject's birthday is refused in words; nothing is stored
// and the window stays open.
TEST_F(MeSaveTest, AMeasurementBeforeTheBirthdayIsRefused) {
    state.subject.CustNo = "A1"; // born on day 30000
    // 29999.75 falls before birth day 30000.
    state.current.MeDate = 29999.75;
    auto w = Open();
    QString notice;
    auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        notice = m->Memo1->toPlainText();
        m->Button3->click();
    });
    Click(w->SaveButton);
    ASSERT_TRUE(WaitFor([&] { return *seen; }));
    EXPECT_EQ(notice,
              QStringLiteral(
                  "測量日期早於受測者的生日，測量年齡不可能是負數。請確認測量日期與生日。數據沒有儲存。"));
    EXPECT_FALSE(w->Stored());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Rows("A1"), 0);
    // Nothing was stored, so the current measurement still has key 0.
    EXPECT_EQ(state.current.MKey, 0);
}

TEST_F(MeSaveTest, AnEmptySubjectListCountsZero) {
    // Measurements and subjects are both removed so that the list opens with no rows.
    db->Exec("DELETE FROM MEDATA");
    db->Exec("DELETE FROM MECUST");
    auto w = Open();
    EXPECT_EQ(w->CountValue->text(), QStringLiteral("     0"));
}
