/*
 * Drives the subject editor dialog through real clicks and keystrokes against the fixture's
 * records store, checking what is stored and what notices appear. Each test first seeds subjects
 * and measurements with AddSubject and AddMeasurement. It then opens the editor in one of its
 * modes, types, and either saves or leaves. Finally it inspects the records and state. A notice is
 * modal, so a handler is armed with OnNextModal before the click that raises it; the handler reads
 * the text and presses a button.
 */
#include "MeasurementFixture.h"
#include "RecordsGuiFixture.h"
#include "core/OleDate.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/MeMsag.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

class SubjectEditorTest : public oruk::test::RecordsGuiTest {
protected:
    // An empty number opens with no row, as the add modes need. Otherwise the stored row is looked
    // up, and the optional stays empty if FindSubject finds nothing.
    std::unique_ptr<SubjectEditor> Open(SubjectEditorMode mode, const std::string& no = {}) {
        std::optional<Subject> row;
        if (!no.empty())
            row = records->FindSubject(no);
        auto e = std::make_unique<SubjectEditor>(*records, state, mode, row, nullptr);
        e->show();
        e->activateWindow();
        // Waits until the window is active so that later key clicks reach it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(e.get()));
        return e;
    }
    // Selects all, deletes and types through key events, so the editor sees the change as typed
    // input.
    static void Retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Clicks save and answers the notice that follows, returning its text (empty: none came).
    QString SaveExpectingNotice(SubjectEditor& e) {
        QString text;
        // Armed before the click because the notice is modal. Button3 answers it, and seen records
        // whether the handler ran.
        auto seen = OnNextModal<TMeMsag>([&](TMeMsag* m) {
            text = m->Memo1->toPlainText();
            m->Button3->click();
        });
        QTest::mouseClick(e.SaveButton, Qt::LeftButton);
        // Every call expects a notice; the test fails if none comes.
        EXPECT_TRUE(*seen);
        return text;
    }
};

TEST_F(SubjectEditorTest, RenumberingMovesTheMeasurementsAndKeepsTheRest) {
    AddSubject("K-1", "Lee", false, 30000, "allergic");
    AddSubject("K-2", "Ho");
    for (double d : {45000.0, 45100.0, 45200.0})
        AddMeasurement("K-1", d);
    AddMeasurement("K-2", 45300);
    // Change mode fills the fields from the stored row. For example, Male false shows as Female
    // checked, and Birth 30000 ticks the birthday.
    auto e = Open(SubjectEditorMode::Change, "K-1");
    EXPECT_EQ(e->windowTitle(), "受測者資料修改");
    EXPECT_EQ(e->NameBox->text(), "Lee");
    EXPECT_TRUE(e->Female->isChecked());
    EXPECT_TRUE(e->BirthdayTick->isChecked());
    EXPECT_EQ(e->Remarks->toPlainText(), "allergic");

    // The trailing space shows that saving trims: the stored number is "K-9".
    Retype(e->Number, "K-9 ");
    QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(e->SavedNumber(), "K-9");
    EXPECT_FALSE(records->FindSubject("K-1"));
    const Subject moved = records->FindSubject("K-9").value();
    EXPECT_EQ(moved.Memo, "allergic");
    // Premea is 45200, the latest of K-1's three measurement dates, and it moves with the subject.
    EXPECT_EQ(moved.Premea, 45200);
    EXPECT_EQ(moved.Birth, 30000);
    // All three of K-1's measurements follow the new number, while K-2's single one stays.
    EXPECT_EQ(records->MeasurementCount("K-9"), 3);
    EXPECT_EQ(records->MeasurementCount("K-1"), 0);
    EXPECT_EQ(records->MeasurementCount("K-2"), 1);
    EXPECT_FALSE(state.SubjectEditorSaved); // only an add sets it
}

TEST_F(SubjectEditorTest, NumbersThatDifferOnlyInLetterCaseAreRefused) {
    AddSubject("ab-1", "Lee");
    AddSubject("CD-2", "Ho");
    AddMeasurement("CD-2", 45000);
    // Built for Lee and used later by the add case, which collides with ab-1.
    const QString expected = "您所輸入的受測者編號已經與姓名為\n[ Lee ]\n重覆!!請重新指定另一個編號。";
    const struct {
        const char* opened;
        const char* typed;
        const char* name;
    } cases[] = {
        {"CD-2", "AB-1", "Lee"}, // another subject's number in other letter case
        {"CD-2", "cd-2", "Ho"},  // only the letter case of its own number
    };
    // Both cases are refused. The box goes back to the opened number with focus on it, and CD-2's
    // row and measurement stay untouched.
    for (const auto& c : cases) {
        auto e = Open(SubjectEditorMode::Change, c.opened);
        Retype(e->Number, c.typed);
        EXPECT_EQ(
            SaveExpectingNotice(*e),
            QString("您所輸入的受測者編號已經與姓名為\n[ %1 ]\n重覆!!請重新指定另一個編號。").arg(c.name));
        EXPECT_TRUE(e->isVisible()); // the dialog stays open
        EXPECT_EQ(e->Number->text(), c.opened);
        EXPECT_EQ(e->focusWidget(), e->Number);
        EXPECT_EQ(records->MeasurementCount("CD-2"), 1);
        EXPECT_TRUE(records->FindSubject("CD-2"));
    }
    // In add mode a refusal keeps the typed text instead of restoring anything.
    auto add = Open(SubjectEditorMode::AddFromBrowser);
    Retype(add->Number, "AB-1");
    EXPECT_EQ(SaveExpectingNotice(*add), expected);
    EXPECT_EQ(add->Number->text(), "AB-1");
    EXPECT_FALSE(state.SubjectEditorSaved);
    EXPECT_EQ(records->SubjectCount(), 2);
}

TEST_F(SubjectEditorTest, AddingTakesTheCurrentSexAndNeedsANumber) {
    // The sex held in state.subject seeds the radio buttons of a new record.
    state.subject.Male = false;
    auto e = Open(SubjectEditorMode::AddFromSave);
    EXPECT_EQ(e->windowTitle(), "受測者資料新增");
    EXPECT_TRUE(e->Female->isChecked());
    // Save stays disabled until the number has non-blank text, and three spaces still count as
    // blank.
    EXPECT_FALSE(e->SaveButton->isEnabled());
    QTest::keyClicks(e->Number, "   ");
    EXPECT_FALSE(e->SaveButton->isEnabled());
    Retype(e->Number, "N1");
    EXPECT_TRUE(e->SaveButton->isEnabled());
    // The padded name is stored trimmed, as "Wu".
    Retype(e->NameBox, "  Wu  ");
    e->Remarks->setPlainText("line 1\nline 2");
    QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    EXPECT_TRUE(state.SubjectEditorSaved);
    const Subject s = records->FindSubject("N1").value();
    EXPECT_EQ(s.Name, "Wu");
    EXPECT_FALSE(s.Male);
    // Birth 0 stands for no birthday here, since the tick was never set.
    EXPECT_EQ(s.Birth, 0);
    EXPECT_EQ(s.Memo, "line 1\nline 2");

    auto left = Open(SubjectEditorMode::AddFromBrowser);
    Retype(left->Number, "N2");
    QTest::mouseClick(left->LeaveButton, Qt::LeftButton);
    // The flag set by the earlier save does not carry over to this editor, which was left, so
    // nothing is stored.
    EXPECT_FALSE(state.SubjectEditorSaved);
    EXPECT_FALSE(records->FindSubject("N2"));
}

TEST_F(SubjectEditorTest, EnterMovesOnAndTheBirthdayTickFollowsWhatWasTyped) {
    auto e = Open(SubjectEditorMode::AddFromBrowser);
    QTest::keyClicks(e->Number, "B1");
    // Return moves focus to the next field; it never saves.
    QTest::keyClick(e->Number, Qt::Key_Return);
    EXPECT_TRUE(e->NameBox->hasFocus());
    EXPECT_TRUE(e->isVisible()); // Enter never saves
    // Return in the name box ticks the birthday and enables the date picker.
    QTest::keyClick(e->NameBox, Qt::Key_Return);
    EXPECT_TRUE(e->BirthdayTick->isChecked());
    EXPECT_TRUE(e->Birthday->isEnabled());
    EXPECT_TRUE(e->Birthday->hasFocus());
    QTest::keyClick(e->Birthday, Qt::Key_Return); // today left as it was: no birthday after all
    EXPECT_FALSE(e->BirthdayTick->isChecked());
    EXPECT_FALSE(e->Birthday->isEnabled());
    EXPECT_TRUE(e->Address->hasFocus());

    // Ticked by hand and left at today: today is stored, without a time.
    QTest::mouseClick(e->BirthdayTick, Qt::LeftButton, {}, QPoint(6, e->BirthdayTick->height() / 2));
    EXPECT_TRUE(e->Birthday->isEnabled());
    QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    // Birth holds a day count, and floor drops today's fraction, so no time of day is stored.
    EXPECT_EQ(records->FindSubject("B1").value().Birth, std::floor(OleNow()));

    // A day chosen in the picker stays ticked on Enter.
    auto f = Open(SubjectEditorMode::AddFromBrowser);
    QTest::keyClicks(f->Number, "B2");
    QTest::keyClick(f->NameBox, Qt::Key_Return);
    f->Birthday->setDate(QDate(1980, 5, 17));
    QTest::keyClick(f->Birthday, Qt::Key_Return);
    EXPECT_TRUE(f->BirthdayTick->isChecked());
    QTest::mouseClick(f->SaveButton, Qt::LeftButton);
    // Dates count days from 1899-12-30, so the chosen day is stored as that difference.
    EXPECT_EQ(records->FindSubject("B2").value().Birth, QDate(1899, 12, 30).daysTo(QDate(1980, 5, 17)));
}

// A number with an invisible character and a birthday outside 1910-12-14 .. today are refused in
// words; the dialog stays open with what was typed and nothing is stored.
TEST_F(SubjectEditorTest, InvisibleNumberCharactersAndImpossibleBirthdaysAreRefused) {
    AddSubject("Z1", "Lee");
    const QDate today = QDate::currentDate();
    const struct {
        const char* what;
        QString number;
        QDate birthday; // invalid: none ticked
        QString notice;
    } cases[] = {
        {"zero-width space", QString::fromUtf8("Z\u200B1"), QDate(),
         "編號中有看不見的字元或控制字元（例如零寬空白、定位字元、全形空白），看起來與另一個編號相同卻不相同"
         "。"
         "請刪除這些字元後重新輸入編號。資料沒有儲存。"},
        {"1905", "Z2", QDate(1905, 6, 1),
         "生日不可早於 1910年12月14日：更早的日期無法當作生日。沒有生日請取消生日的勾選。資料沒有儲存。"},
        {"tomorrow", "Z3", today.addDays(1), "生日不可晚於今天。資料沒有儲存。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = Open(SubjectEditorMode::AddFromBrowser);
        oruk::test::TypeChinese(e->Number, c.number); // as an input method commits it
        // ASSERT stops this case before a save runs on a number that arrived wrong.
        ASSERT_EQ(e->Number->text(), c.number);
        QTest::keyClicks(e->NameBox, "Ho");
        if (c.birthday.isValid()) {
            QTest::keyClick(e->NameBox, Qt::Key_Return); // ticks the birthday
            e->Birthday->setDate(c.birthday);
        }
        // Each refusal names its reason. The subject count stays at 1, which is only Z1.
        EXPECT_EQ(SaveExpectingNotice(*e), c.notice);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->Number->text(), c.number);
        EXPECT_FALSE(state.SubjectEditorSaved);
        EXPECT_EQ(records->SubjectCount(), 1);
    }
}

TEST_F(SubjectEditorTest, ChangingWithoutTouchingTheBirthdayKeepsNone) {
    // Birth 0 opens with the tick cleared and the picker disabled, and saving keeps it at 0.
    AddSubject("C1", "Kao", true, 0);
    auto e = Open(SubjectEditorMode::Change, "C1");
    EXPECT_FALSE(e->BirthdayTick->isChecked());
    EXPECT_FALSE(e->Birthday->isEnabled());
    Retype(e->Tel, "02-555");
    QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    const Subject s = records->FindSubject("C1").value();
    EXPECT_EQ(s.Birth, 0);
    EXPECT_EQ(s.Tel, "02-555");
}

TEST_F(SubjectEditorTest, AStoredTextOverTheLimitIsShownWholeAndRefusedOnlyWhenChanged) {
    const QString longName = QStringLiteral("歐陽").repeated(12); // 24 characters, the box takes 20
    AddSubject("IMP-1", "x");
    // Written straight to the database, past the box's limit of 20, so the stored value is over
    // that limit.
    db->Exec("UPDATE MECUST SET NAME = ?", {longName});

    auto e = Open(SubjectEditorMode::Change, "IMP-1");
    EXPECT_EQ(e->NameBox->text(), longName);
    // The Tel box holds 30 characters, so the thirty-first key is dropped.
    Retype(e->Tel, QString(31, QLatin1Char('7'))); // typing stops at the limit
    EXPECT_EQ(e->Tel->text(), QString(30, QLatin1Char('7')));
    // Saving succeeds while the untouched long name is still over the limit. The limit is checked
    // only on fields that changed.
    QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    EXPECT_EQ(e->result(), QDialog::Accepted);
    EXPECT_EQ(records->FindSubject("IMP-1")->Name, longName.toStdString());
    EXPECT_EQ(records->FindSubject("IMP-1")->Tel, std::string(30, '7'));

    // Changing the long name itself, still over the limit: refused in words, nothing stored.
    auto f = Open(SubjectEditorMode::Change, "IMP-1");
    f->NameBox->setFocus();
    // Removing one character leaves 23, which is still over 20 and now counts as a change.
    QTest::keyClick(f->NameBox, Qt::Key_End);
    QTest::keyClick(f->NameBox, Qt::Key_Backspace);
    Retype(f->Tel, QStringLiteral("02-1"));
    EXPECT_EQ(SaveExpectingNotice(*f),
              QStringLiteral("「姓名」最多 20 個字，輸入的文字太長，資料沒有儲存。"));
    EXPECT_TRUE(f->isVisible());
    // Neither field is written, not even the Tel that was valid.
    EXPECT_EQ(records->FindSubject("IMP-1")->Name, longName.toStdString());
    EXPECT_EQ(records->FindSubject("IMP-1")->Tel, std::string(30, '7'));
}

// Escape throws typed changes away only after a question; an untouched editor just closes.
TEST_F(SubjectEditorTest, EscapeAsksBeforeDiscardingTypedChanges) {
    AddSubject("E1", "Lee");
    const struct {
        const char* what;
        bool type;
        bool answer; // to the question, when one comes
        bool closed; // the editor is gone after Escape
    } cases[] = {
        {"nothing typed", false, false, true},
        {"typed, kept", true, false, false},
        {"typed, discarded", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = Open(SubjectEditorMode::Change, "E1");
        if (c.type)
            Retype(e->NameBox, QStringLiteral("Lin"));
        QString asked;
        // The last argument is larger when a question is expected than when none should come.
        auto seen = OnNextModal<TMeMsag>(
            [&](TMeMsag* m) {
                asked = m->Memo1->toPlainText();
                (c.answer ? m->Button1 : m->Button2)->click();
            },
            c.type ? 60000 : 300);
        QTest::keyClick(e->NameBox, Qt::Key_Escape);
        // When nothing was typed, the test waits 400 before checking, longer than the 300 given to
        // the handler, and then confirms no question appeared.
        if (!c.type)
            QTest::qWait(400);
        EXPECT_EQ(*seen, c.type);
        if (c.type) {
            EXPECT_EQ(asked, QStringLiteral("輸入的資料尚未儲存，確定要放棄這些修改嗎?"));
        }
        // "Typed, kept" leaves the dialog open with "Lin" still in the box.
        EXPECT_EQ(e->isVisible(), !c.closed);
        EXPECT_EQ(e->NameBox->text(), c.type ? QStringLiteral("Lin") : QStringLiteral("Lee"));
        // The stored name stays "Lee" in every case, because nothing is saved.
        EXPECT_EQ(records->FindSubject("E1")->Name, "Lee");
    }
}

} // namespace
