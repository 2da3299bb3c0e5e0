/*
 * Exercises the manual entry window in its modes: 0 and 3 edit the current measurement in shared
 * state, 1 changes a stored measurement and 2 adds one to the records. Values are typed key by key
 * into grid cells, then saved, cancelled, cleared or escaped. Each test then reads back the shared
 * state or the database. Dialogs are answered in advance with Answers.
 */
#include "MeasurementFixture.h"
#include "db/NumberKey.h"
#include "measurement/gui/Memnu.h"
#include "records/Records.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <functional>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Answers;
using oruk::test::Click;
using oruk::test::WaitFor;

namespace {

// Types into the cell of a display position and leaves it with Enter.
void TypeAt(TMemnu& w, int position, const QString& text) {
    // Keys go to the focus widget, so the grid takes focus and the target cell before typing;
    // toLatin1 limits the text to Latin-1 characters.
    w.Grid->setFocus();
    w.Grid->SetCurrentCell(CellOfPosition(position));
    for (const QChar ch : text)
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    // Enter commits the typed text to the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

class MemnuTest : public oruk::test::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        state.WorkDir = dir;
    }
    // mode becomes the shared ManualEntryMode the window reads; source gives the measurement key
    // and subject number used in modes 1 and 2.
    std::unique_ptr<TMemnu> Open(int mode, Records* records = nullptr, ManualEntrySource source = {}) {
        state.ManualEntryMode = static_cast<ManualEntryMode>(mode);
        auto w = std::make_unique<TMemnu>(state, records, source);
        w->show();
        w->activateWindow();
        // Waiting until the window is active makes sure typed keys reach it on a busy machine.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    SharedState state;
};

TEST_F(MemnuTest, TypedCellsAreNormalisedAndTextThatIsNoNumberIsRefused) {
    // Mode 2 with no records starts empty: Clear disabled, the date ticked and the cursor in the
    // first cell.
    auto w = Open(2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("經絡能量數據輸入"));
    EXPECT_EQ(w->TitleText->text(), QStringLiteral("經絡能量新增輸入值"));
    EXPECT_FALSE(w->ClearButton->isEnabled());
    EXPECT_TRUE(w->DateTick->isChecked());
    EXPECT_EQ(w->Grid->CurrentCell(), (GridCell{1, 1}));

    // Typed values below 0.1 are dropped, values above 200 are held to 200.0, and kept values show
    // with one decimal in a field of five.
    const struct {
        QString typed, shown;
    } cases[] = {
        {QStringLiteral("0.09"), QString()},
        {QStringLiteral("0.1"), QStringLiteral("  0.1")},
        {QStringLiteral("250"), QStringLiteral("200.0")},
        {QStringLiteral("abc42"), QStringLiteral(" 42.0")}, // letters are not taken at all
    };
    for (const auto& c : cases) {
        TypeAt(*w, 5, c.typed);
        EXPECT_EQ(w->Grid->CellText(CellOfPosition(5)), c.shown) << c.typed.toStdString();
    }
    EXPECT_TRUE(w->ClearButton->isEnabled());
    // Text with no number in it is refused: the cell keeps its last value, 42.0, and the status
    // bar says so.
    for (const QString& bad : {QStringLiteral("-"), QStringLiteral("1.2.3"), QStringLiteral(".")}) {
        TypeAt(*w, 5, bad);
        EXPECT_EQ(w->Grid->CellText(CellOfPosition(5)), QStringLiteral(" 42.0")) << bad.toStdString();
        EXPECT_TRUE(w->StatusBar1->text().contains(QStringLiteral("不是數值"))) << bad.toStdString();
    }
    // Enter on a filled cell moves right; from the first row's end to the second row.
    TypeAt(*w, 6, QStringLiteral("7"));
    // Enter after typing moves the cursor on to {7, 1}.
    EXPECT_EQ(w->Grid->CurrentCell(), (GridCell{7, 1}));
    w->Grid->SetCurrentCell(GridCell{12, 1});
    TypeAt(*w, PositionOfCell({12, 1}), QStringLiteral("9"));
    // At the first row's end, {12, 1}, Enter wraps to the start of the second row.
    EXPECT_EQ(w->Grid->CurrentCell(), (GridCell{1, 2}));
}

TEST_F(MemnuTest, WithoutAModeItEditsTheCurrentMeasurement) {
    state.current.Values.fill(12.5);
    auto w = Open(0);
    // Mode 0 falls back to editing the current measurement and shows its values.
    EXPECT_EQ(w->Mode(), ManualEntryMode::Current);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("經絡能量數據輸入"));
    EXPECT_EQ(w->Grid->CellText(CellOfPosition(1)), QStringLiteral("12.5"));
}

TEST_F(MemnuTest, ModeThreeWithAnotherOrderStoresByPointIndexAndCancelWritesNothing) {
    // In meridian order 1, display position 2 maps to point 6, as the checks below expect.
    state.settings.MeridianOrderMode = 1;
    state.RebuildTables();
    state.current.Values.fill(0);
    state.current.Values[1] = 61.5;
    state.current.MeDate = 46000.25;
    state.current.Memo = {"舊"};
    {
        auto w = Open(3);
        EXPECT_EQ(w->Grid->CellText(CellOfPosition(1)), QStringLiteral("61.5"));
        TypeAt(*w, 2, QStringLiteral("33.3"));
        // Cancel leaves without writing; the window is destroyed at the end of the block.
        Click(w->CancelButton);
    }
    EXPECT_DOUBLE_EQ(state.current.Values[6], 0);

    auto w = Open(3);
    EXPECT_EQ(w->Memo->toPlainText(), QStringLiteral("舊"));
    TypeAt(*w, 2, QStringLiteral("33.3"));  // the left large intestine point in this order
    TypeAt(*w, 20, QStringLiteral("44.4")); // the right liver point
    w->Memo->setPlainText(QStringLiteral("一\n二"));
    // Unticking the date stores MeDate 0; the memo's lines become separate strings.
    w->DateTick->setChecked(false);
    Click(w->SaveButton);
    EXPECT_TRUE(w->Saved());
    EXPECT_DOUBLE_EQ(state.current.Values[6], 33.3);
    EXPECT_DOUBLE_EQ(state.current.Values[state.tables.PointIndexByPos[20]], 44.4);
    EXPECT_DOUBLE_EQ(state.current.Values[1], 61.5);
    EXPECT_DOUBLE_EQ(state.current.MeDate, 0); // the box was not ticked
    EXPECT_EQ(state.current.Memo, (std::vector<std::string>{"一", "二"}));
}

TEST_F(MemnuTest, EnterInThePickerAndClearKeepTheWindowOpen) {
    state.current.Values.fill(20);
    auto w = Open(3);
    w->DatePicker->setFocus();
    // Enter in the date and time pickers neither saves nor closes the window.
    QTest::keyClick(w->DatePicker, Qt::Key_Return);
    QTest::keyClick(w->TimePicker, Qt::Key_Enter);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Saved());

    w->SetHighVoltage(true);
    w->Memo->setPlainText(QStringLiteral("keep"));
    auto no = Answers({false});
    Click(w->ClearButton);
    // Declined: the grid keeps its values.
    EXPECT_EQ(no->value(0), QStringLiteral("確定要清除視窗表格中的經絡能量數據嗎?"));
    EXPECT_EQ(w->Grid->CellText(CellOfPosition(3)), QStringLiteral("20.0"));
    Answers({true});
    Click(w->ClearButton);
    // Accepted: the grid empties and the voltage goes back to standard, while the memo stays and
    // the window stays open.
    EXPECT_EQ(w->Grid->CellText(CellOfPosition(3)), QString());
    EXPECT_FALSE(w->ClearButton->isEnabled());
    EXPECT_EQ(w->VoltageButton->text(), QStringLiteral("標準電位"));
    EXPECT_EQ(w->Memo->toPlainText(), QStringLiteral("keep"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_DOUBLE_EQ(state.current.Values[3], 20); // nothing written before a save
}

// A measurement typed in with a date before the subject's birthday is refused in words, on adding
// and on changing; the window stays open and nothing is written.
TEST_F(MemnuTest, ADateBeforeTheBirthdayIsRefused) {
    CreateMainFile(dir / "main.db");
    DbSession db(dir / "main.db", DbMode::ReadWrite);
    EnsureNumberKeys(db);
    Records records(db);
    Subject s;
    s.CustNo = "B1";
    // Dates count days from 30 December 1899, so the birth is the day count of 1 May 1980; 30
    // April 1980 below is one day earlier.
    s.Birth = QDate(1899, 12, 30).daysTo(QDate(1980, 5, 1));
    ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    MeasurementRecord r;
    r.MeDate = s.Birth + 400;
    r.Values.fill(10);
    const int mkey = *records.SaveMeasurement("B1", r);
    // Mode 2 adds to B1 with no key; mode 1 changes the stored measurement by its key.
    for (int mode : {2, 1}) {
        SCOPED_TRACE(mode);
        auto w = Open(mode, &records, {mode == 1 ? mkey : 0, "B1"});
        TypeAt(*w, 1, QStringLiteral("20"));
        // The tick is clicked near its left edge so the click hits the check box, and only when it
        // is not already ticked.
        if (!w->DateTick->isChecked())
            QTest::mouseClick(w->DateTick, Qt::LeftButton, {}, QPoint(6, w->DateTick->height() / 2));
        w->DatePicker->setDate(QDate(1980, 4, 30));
        auto told = Answers({true});
        Click(w->SaveButton);
        ASSERT_TRUE(WaitFor([&] { return !told->isEmpty(); }));
        EXPECT_EQ(
            told->value(0),
            QStringLiteral(
                "測量日期早於受測者的生日，測量年齡不可能是負數。請確認測量日期與生日。數據沒有儲存。"));
        EXPECT_FALSE(w->Saved());
        EXPECT_TRUE(w->isVisible());
    }
    // Neither try wrote anything: one measurement, with its stored date and value.
    EXPECT_EQ(records.MeasurementCount("B1"), 1);
    EXPECT_DOUBLE_EQ(records.FindMeasurement(mkey)->MeDate, s.Birth + 400);
    EXPECT_DOUBLE_EQ(records.FindMeasurement(mkey)->Values[1], 10);
}

TEST_F(MemnuTest, ModesOneAndTwoWriteTheDatabase) {
    CreateMainFile(dir / "main.db");
    DbSession db(dir / "main.db", DbMode::ReadWrite);
    EnsureNumberKeys(db); // as the database start-up does
    Records records(db);
    Subject s;
    s.CustNo = "M1";
    s.Name = "李";
    ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    MeasurementRecord r;
    r.MeDate = 3000; // before 1910: the pickers show now, unticked
    r.Values.fill(10);
    r.Std.fill(88);
    const int mkey = *records.SaveMeasurement("M1", r);

    {
        // Saving with the date unticked writes MeDate 0 over the stored 3000.
        auto w = Open(1, &records, {mkey, "M1"});
        EXPECT_EQ(w->windowTitle(), QStringLiteral("經絡能量數據修改"));
        EXPECT_FALSE(w->DateTick->isChecked());
        EXPECT_FALSE(w->DatePicker->isEnabled());
        TypeAt(*w, 1, QStringLiteral("99"));
        Click(w->SaveButton);
        EXPECT_TRUE(w->Saved());
    }
    const auto changed = records.FindMeasurement(mkey);
    EXPECT_DOUBLE_EQ(changed->Values[1], 99);
    EXPECT_DOUBLE_EQ(changed->MeDate, 0);
    // Std is stored as text; its first field, " 88.0", still holds the first stored score.
    EXPECT_EQ(changed->Std.substr(0, 5), " 88.0"); // a change keeps the stored scores

    {
        auto w = Open(2, &records, {0, "M1"});
        TypeAt(*w, 1, QStringLiteral("12.5"));
        Click(w->SaveButton);
        EXPECT_TRUE(w->Saved());
    }
    EXPECT_EQ(records.MeasurementCount("M1"), 2);

    // A subject that is gone: the message in words, the window stays, nothing written.
    auto w = Open(2, &records, {0, "gone"});
    TypeAt(*w, 1, QStringLiteral("12.5"));
    auto told = Answers({true});
    Click(w->SaveButton);
    EXPECT_FALSE(w->Saved());
    EXPECT_TRUE(told->value(0).contains(QStringLiteral("沒有儲存")));
    EXPECT_EQ(records.MeasurementCount("gone"), 0);
}

// Correcting one point stores that point as typed; every other value stays exactly as it was read,
// however the grid rounds it, and also above 200 (only typed values are held to 0.1 - 200.0).
TEST_F(MemnuTest, ValuesNotTypedAreStoredExactlyAsRead) {
    CreateMainFile(dir / "main.db");
    DbSession db(dir / "main.db", DbMode::ReadWrite);
    EnsureNumberKeys(db);
    Records records(db);
    Subject s;
    s.CustNo = "X1";
    ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    MeasurementRecord read;
    read.MeDate = 46000.5;
    for (int p = 1; p <= kPointCount; ++p)
        read.Values[p] = 10 + p / 3.0; // 10.333.., 10.666.., shown to one decimal
    read.Values[2] = 250.25;           // above 200
    // Display position 1's point index, the only point whose stored value is meant to change.
    const int point1 = state.tables.PointIndexByPos[1];
    const int mkey = *records.SaveMeasurement("X1", read);

    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        state.current = read;
        auto w = Open(mode, &records, {mkey, "X1"});
        TypeAt(*w, 1, QStringLiteral("55.5"));
        // Retyping the rounded text shown at position 3 must not replace its exact stored value.
        TypeAt(*w, 3, w->Grid->CellText(CellOfPosition(3)).trimmed()); // the shown text again
        Click(w->SaveButton);
        ASSERT_TRUE(w->Saved());
        // Mode 1 writes the database, mode 3 the current measurement in state; exact equality
        // shows nothing was rounded or clamped.
        const PointValues saved = mode == 1 ? records.FindMeasurement(mkey)->Values : state.current.Values;
        for (int p = 1; p <= kPointCount; ++p)
            EXPECT_EQ(saved[p], p == point1 ? 55.5 : read.Values[p]) << "point " << p;
    }
}

TEST_F(MemnuTest, EscapeAsksBeforeDiscardingChanges) {
    state.current.Values.fill(20);
    const struct {
        const char* what;
        std::function<void(TMemnu&)> change; // none: nothing changed
        bool answer, closed;
    } cases[] = {
        {"nothing changed", {}, false, true},
        {"a value typed, kept", [](TMemnu& w) { TypeAt(w, 4, QStringLiteral("30")); }, false, false},
        {"a value typed, discarded", [](TMemnu& w) { TypeAt(w, 4, QStringLiteral("30")); }, true, true},
        {"the memo typed, kept", [](TMemnu& w) { QTest::keyClicks(w.Memo, "x"); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Open(3);
        if (c.change)
            c.change(*w);
        // With no change no dialog comes, so the answering timer gets only 300 ms and the 400 ms
        // wait below lets it expire.
        auto asked = Answers({c.answer}, c.change ? 20000 : 300);
        QTest::keyClick(w->Grid, Qt::Key_Escape);
        if (!c.change)
            QTest::qWait(400);
        EXPECT_EQ(asked->size(), c.change ? 1 : 0);
        if (c.change) {
            EXPECT_EQ(asked->value(0), QStringLiteral("輸入的資料尚未儲存，確定要放棄這些修改嗎?"));
        }
        // Escape closes at once when nothing changed, and after a change only when discarding is
        // confirmed.
        EXPECT_EQ(w->isVisible(), !c.closed);
        EXPECT_FALSE(w->Saved());
        // No case writes the typed 30 into the current measurement.
        EXPECT_EQ(state.current.Values[state.tables.PointIndexByPos[4]], 20);
    }
}

} // namespace
