/*
 * Drives the custom expert-program window (TMeProf) and its item, group, file and question dialogs
 * with simulated mouse clicks, key presses and input-method commits, then checks both the widgets
 * and what ProgramLibrary reads back from the same database session. ProgramWindowTest gives each
 * test a fresh main file opened read-write. Open() builds the window with a launcher that only
 * records each program and argument pair. A modal dialog is always answered by a handler
 * registered with OnNextModal before the click that opens it, because that click blocks until the
 * dialog closes. The last two tests start a whole simulated workstation to reach the window from
 * the main form and to see a written program suggested by the analysis window.
 */
#include "GuiFixture.h"
#include "analysis/Analysis.h"
#include "analysis/gui/Meany.h"
#include "app/gui/AnalysisWindow.h"
#include "core/OleDate.h"
#include "db/NumberKey.h"
#include "programs/ProgramLibrary.h"
#include "programs/ProgramMatching.h"
#include "programs/gui/ConditionPanels.h"
#include "programs/gui/MeProGrp.h"
#include "programs/gui/MeProItem.h"
#include "programs/gui/MeProf.h"
#include "records/Records.h"
#include "widgets/MeMsag.h"
#include "widgets/PictureBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

// Clicks a box or radio button on its indicator, where a click always lands.
void Tick(QAbstractButton* b) {
    // A disabled widget ignores the click, so failing here names the button instead of failing
    // later on a missing effect; as a fatal gtest failure in a helper it returns only from this
    // helper, and the calling test goes on.
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // Six pixels from the left edge and halfway down, where the box or radio indicator sits, so
    // the press toggles it however wide the caption is.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Typed as the operator does: Latin text by keys, Chinese through the input method.
void Keys(QWidget* w, const QString& text) {
    // Characters are gathered into runs of one kind and each run is sent when the kind changes,
    // e.g. "A1安神" goes out as key clicks for "A1" and then one commit of "安神".
    QString run;
    bool latin = true;
    auto flush = [&] {
        // The first character of a text always finds an empty run, so the flush it may cause sends
        // nothing.
        if (run.isEmpty())
            return;
        if (latin) {
            QTest::keyClicks(w, run);
        } else {
            // One commit event inserts the whole run as if the input method had finished composing
            // it.
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(w, &commit);
        }
        run.clear();
    };
    for (QChar ch : text) {
        // Only ASCII counts as Latin; everything else, full-width punctuation such as "、"
        // included, goes through the input method.
        const bool isLatin = ch.unicode() < 0x80;
        if (isLatin != latin)
            flush();
        latin = isLatin;
        run += ch;
    }
    // The loop flushes only on a change of kind, so the last run is still waiting here.
    flush();
}

void Type(QLineEdit* e, const QString& text) {
    // Clearing by selection and the Delete key, rather than setText, keeps the change an edit by
    // the operator, so user-edit signals such as textEdited fire as they would for real typing.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    Keys(e, text);
}

// A number typed over the old one and, with enter, finished.
void Type(QAbstractSpinBox* s, const QString& text, bool enter = false) {
    // Ctrl+A selects the old number so the digits typed next replace it instead of joining it.
    QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(s, text);
    // Return ends the edit, so the spin box takes the typed value and anything tied to that takes
    // effect now, as the age checks further down rely on.
    if (enter)
        QTest::keyClick(s, Qt::Key_Return);
}

void Click(QAbstractButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// The path typed into the dialog's file name box and accepted. selectFile() would leave a name box
// that already has the focus empty, and accepting with no name keeps the dialog open for ever.
void ChooseFile(QFileDialog* d, const QString& path) {
    // "fileNameEdit" is the object name of the name box inside Qt's own file dialog widget; when
    // no such child exists the assert stops here instead of accepting a dialog with no name.
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(path);
    // accept() is virtual, so the file dialog itself still reads the name box and closes with that
    // path.
    static_cast<QDialog*>(d)->accept();
}

// Enter on a question, where its focus stands.
void EnterOn(TMeMsag* m) {
    // Return goes to the focused button, which the deletion tests expect to be the default "否";
    // with nothing focused the key goes to the dialog.
    QTest::keyClick(m->focusWidget() ? m->focusWidget() : static_cast<QWidget*>(m), Qt::Key_Return);
}

QString Cell(QTableView* grid, int row, int column) {
    // Reads the model directly, so the text is what the model holds even for a row scrolled out of
    // view.
    return grid->model()->data(grid->model()->index(row, column)).toString();
}

class ProgramWindowTest : public oruk::test::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        // A new file per test keeps rows written by one test away from the next.
        CreateMainFile(dir / "oruk6.mdb");
        db.Open(dir / "oruk6.mdb", DbMode::ReadWrite);
    }
    void TearDown() override {
        // The window goes before the session closes, so it never works on a closed session.
        window.reset();
        db.Close();
        WorkDirTest::TearDown();
    }
    TMeProf& Open() {
        window = std::make_unique<TMeProf>(db, nullptr);
        // Nothing is started: each launch is kept in `launched` and reported as a success, so the
        // test button and function keys can be checked by the pairs they pass.
        window->SetLauncher([this](const std::string& p, const std::string& a) {
            launched.emplace_back(p, a);
            return LaunchOutcome{LaunchKind::Program, p, p, a, true, LaunchProblem::None};
        });
        window->show();
        return *window;
    }
    // Adds a program through the program item window, as the operator does.
    void AddByWindow(const QString& number, const QString& name,
                     const std::function<void(TMeProItem*)>& more = {}) {
        bool saved = false;
        // The returned flag reads true once the handler has run; it must be set up before the
        // click below, which waits inside the item window's modal loop.
        auto seen = OnNextModal<TMeProItem>([&](TMeProItem* item) {
            Type(item->NumberEdit, number);
            Type(item->NameEdit, name);
            if (more)
                more(item);
            Click(item->SaveButton);
            // A successful save closes the item window; still visible means the save was refused.
            saved = !item->isVisible();
        });
        Click(window->AddProgramButton);
        ASSERT_TRUE(*seen);
        ASSERT_TRUE(saved);
    }
    void ClickGrid(QTableView* grid, int row) {
        // The middle of the column-1 cell is clicked on the viewport, so the selection changes as
        // it does for the operator and the window's own row-change handling runs.
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    DbSession db;
    ProgramLibrary lib{db};
    std::unique_ptr<TMeProf> window;
    std::vector<std::pair<std::string, std::string>> launched;
};

TEST_F(ProgramWindowTest, ProgramsAreAddedThroughTheItemWindow) {
    TMeProf& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("自訂專家療程"));
    EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【查詢療程模式】"));
    // The first number counts the programs, the bracketed one the conditions of the current
    // program, as the later checks "2 - [ 0 ]" and "1 - [ 1 ]" show.
    EXPECT_EQ(w.Totals->text(), QStringLiteral("     0  -  [ 0 ]"));
    EXPECT_TRUE(w.AddProgramButton->isEnabled());
    EXPECT_FALSE(w.ChangeProgramButton->isEnabled());
    EXPECT_FALSE(w.DeleteProgramButton->isEnabled());
    for (QToolButton* b : {w.AddConditionButton, w.ChangeConditionButton, w.DeleteConditionButton,
                           w.ConfirmButton, w.DiscardButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(w.Panels->Panel[0]->isEnabled());
    EXPECT_TRUE(w.ProData->isReadOnly());
    // The highlight colour in the header marks the active grid; at the start that is the program
    // grid.
    EXPECT_TRUE(w.ProgramTable->horizontalHeader()->styleSheet().contains(QStringLiteral("#FFB080")));
    EXPECT_FALSE(w.ConditionTable->horizontalHeader()->styleSheet().contains(QStringLiteral("#FFB080")));

    bool numberEnabled = false, saveAtFirst = true, saveWithNumber = false, saveWithBlanks = true;
    AddByWindow(QStringLiteral("A01"), QStringLiteral("安神療程"), [&](TMeProItem* item) {
        EXPECT_EQ(item->windowTitle(), QStringLiteral("專家療程異動"));
        numberEnabled = item->NumberEdit->isEnabled();
        saveWithNumber = item->SaveButton->isEnabled();
        // A number of three blanks turns Save off again, so the number is trimmed before it is
        // judged non-empty.
        Type(item->NumberEdit, QStringLiteral("   "));
        saveWithBlanks = item->SaveButton->isEnabled();
        // The leading blank is kept in the box but the stored number at 590 is "A01".
        Type(item->NumberEdit, QStringLiteral(" A01"));
        Keys(item->TextEdit, QStringLiteral("每日睡前按壓神門穴"));
        Tick(item->KeyBox[2]);
        Type(item->HintEdit[2], QStringLiteral("播放放鬆音樂"));
        // The blanks around program and parameters reach the tooltip unchanged but are trimmed
        // before launch, as the pair checked at 586 shows.
        Type(item->ProgramEdit[2], QStringLiteral(" /usr/bin/player "));
        Type(item->ParamsEdit[2], QStringLiteral(" calm.ogg "));
        EXPECT_EQ(item->ProgramEdit[2]->toolTip(), QStringLiteral(" /usr/bin/player ")); // its own text
        Click(item->TestButton[2]);
    });
    (void)saveAtFirst;
    EXPECT_TRUE(numberEnabled);
    EXPECT_TRUE(saveWithNumber);
    EXPECT_FALSE(saveWithBlanks);
    // The test button ran the row as the key will.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::pair<std::string, std::string>{"/usr/bin/player", "calm.ogg"}));

    const auto stored = lib.FindProgram("A01");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ProNo, "A01"); // trimmed
    EXPECT_EQ(stored->ProName, "安神療程");
    // Ticking only key box 2 stores "0100"; unticking it in the change below stores "0000".
    EXPECT_EQ(stored->ProFN, "0100");
    EXPECT_EQ(stored->ProScrp[2], "播放放鬆音樂");
    EXPECT_EQ(stored->ProData, "每日睡前按壓神門穴");

    // The list stands on the new program, its key usable with its hint.
    ASSERT_TRUE(w.CurrentProgram());
    EXPECT_EQ(w.CurrentProgram()->ProNo, "A01");
    EXPECT_EQ(Cell(w.ProgramTable, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(w.ProgramTable, 0, 1), QStringLiteral("A01"));
    EXPECT_EQ(Cell(w.ProgramTable, 0, 2), QStringLiteral("安神療程"));
    EXPECT_EQ(w.Totals->text(), QStringLiteral("     1  -  [ 0 ]"));
    EXPECT_TRUE(w.ChangeProgramButton->isEnabled());
    // Only the key whose box was ticked is usable; key 1 stays off.
    EXPECT_FALSE(w.FunctionKey[1]->isEnabled());
    EXPECT_TRUE(w.FunctionKey[2]->isEnabled());
    EXPECT_EQ(w.FunctionKey[2]->toolTip(), QStringLiteral("播放放鬆音樂"));
    EXPECT_EQ(w.ProData->toPlainText(), QStringLiteral("每日睡前按壓神門穴"));
    // The function key launches the same pair the test button did.
    Click(w.FunctionKey[2]);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1], launched[0]);

    // A second program sorts before it; the list stays on each program added.
    AddByWindow(QStringLiteral("0-9"), QStringLiteral("消化"));
    EXPECT_EQ(w.CurrentProgram()->ProNo, "0-9");
    EXPECT_EQ(w.ProgramTable->currentIndex().row(), 0);
    EXPECT_EQ(Cell(w.ProgramTable, 1, 1), QStringLiteral("A01"));
    EXPECT_EQ(w.Totals->text(), QStringLiteral("     2  -  [ 0 ]"));

    // Changing: the number is fixed, the rest is filled in and written back.
    ClickGrid(w.ProgramTable, 1);
    EXPECT_EQ(w.CurrentProgram()->ProNo, "A01");
    auto changed = OnNextModal<TMeProItem>([&](TMeProItem* item) {
        // In a change the number is the key being changed, so its box is off while the other
        // fields come filled in.
        EXPECT_FALSE(item->NumberEdit->isEnabled());
        EXPECT_EQ(item->NumberEdit->text(), QStringLiteral("A01"));
        EXPECT_EQ(item->NameEdit->text(), QStringLiteral("安神療程"));
        EXPECT_TRUE(item->KeyBox[2]->isChecked());
        EXPECT_FALSE(item->KeyBox[1]->isChecked());
        EXPECT_EQ(item->ProgramEdit[2]->text(), QStringLiteral(" /usr/bin/player "));
        Type(item->NameEdit, QStringLiteral("安神"));
        // Tick toggles, so this clears key box 2.
        Tick(item->KeyBox[2]);
        Click(item->SaveButton);
    });
    Click(w.ChangeProgramButton);
    ASSERT_TRUE(*changed);
    EXPECT_EQ(lib.FindProgram("A01")->ProName, "安神");
    EXPECT_EQ(lib.FindProgram("A01")->ProFN, "0000");
    EXPECT_EQ(w.CurrentProgram()->ProNo, "A01");
    EXPECT_FALSE(w.FunctionKey[2]->isEnabled());
}

TEST_F(ProgramWindowTest, ADuplicateNumberIsRefusedAndLeavingKeepsTheListWhereItWas) {
    Program first;
    first.ProNo = "B7";
    first.ProName = "頭痛";
    lib.AddProgram(first);
    first.ProNo = "C1";
    first.ProName = "腰痛";
    lib.AddProgram(first);
    TMeProf& w = Open();
    ClickGrid(w.ProgramTable, 1);
    ASSERT_EQ(w.CurrentProgram()->ProNo, "C1");

    QString message;
    bool stillOpen = false, numberFocused = false;
    auto seen = OnNextModal<TMeProItem>([&](TMeProItem* item) {
        // Lower-case "b7" is refused against the stored "B7", so the duplicate check ignores case,
        // and the message names the program already holding the number.
        Type(item->NumberEdit, QStringLiteral("b7"));
        Type(item->NameEdit, QStringLiteral("另一個"));
        // Registered inside the item handler because the refusal is itself modal and opens during
        // the Save click below.
        auto refused = OnNextModal<TMeMsag>([&](TMeMsag* m) {
            message = m->Memo1->toPlainText();
            m->Button3->click();
        });
        Click(item->SaveButton);
        EXPECT_TRUE(*refused);
        stillOpen = item->isVisible();
        // hasFocus() is false for any widget of an inactive window, so an inactive item window is
        // let through instead of failing on focus it cannot report.
        numberFocused = item->NumberEdit->hasFocus() || !item->isActiveWindow();
        Click(item->LeaveButton); // leaving saves nothing
    });
    Click(w.AddProgramButton);
    ASSERT_TRUE(*seen);
    EXPECT_EQ(message,
              QStringLiteral("您所輸入的群組編號已經與另一群組 [ 頭痛 ] 重覆!!請重新指定另一個編號。"));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(numberFocused);
    EXPECT_EQ(lib.ProgramCount(), 2);
    EXPECT_EQ(w.CurrentProgram()->ProNo, "C1");
    // Leaving the item window returns the list to the row chosen before, row 1.
    EXPECT_EQ(w.ProgramTable->currentIndex().row(), 1);
}

// Escape on the item window: untouched it just closes; with typed changes it asks first, and "否"
// keeps the window with what was typed.
TEST_F(ProgramWindowTest, EscapeOnTheItemWindowAsksBeforeDiscardingTypedChanges) {
    Program p;
    p.ProNo = "E1";
    p.ProName = "頭痛";
    lib.AddProgram(p);
    TMeProf& w = Open();
    ClickGrid(w.ProgramTable, 0);
    const struct {
        const char* what;
        bool type;
        QList<bool> answers; // to the questions of each Escape, in turn
    } cases[] = {
        {"untouched", false, {}},
        {"typed: kept, then discarded", true, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        QList<bool> openAfter;
        auto seen = OnNextModal<TMeProItem>([&](TMeProItem* item) {
            if (c.type)
                Type(item->NameEdit, QStringLiteral("偏頭痛"));
            // Each case presses Escape at least once: the untouched case once with no question,
            // the typed case twice, first answering "否" and then "是".
            for (int i = 0; i < std::max<int>(1, c.answers.size()); ++i) {
                if (i < c.answers.size()) {
                    const bool yes = c.answers[i];
                    // Set up before each Escape because the question is modal and appears during
                    // the key press.
                    OnNextModal<TMeMsag>([&asked, yes](TMeMsag* m) {
                        asked << m->Memo1->toPlainText();
                        (yes ? m->Button1 : m->Button2)->click();
                    });
                }
                QTest::keyClick(item->NameEdit, Qt::Key_Escape);
                openAfter << item->isVisible();
                // The typed text is checked only while the window stays open, proving "否" kept it.
                if (openAfter.back()) {
                    EXPECT_EQ(item->NameEdit->text(), QStringLiteral("偏頭痛"));
                }
            }
        });
        Click(w.ChangeProgramButton);
        ASSERT_TRUE(*seen);
        EXPECT_EQ(asked.size(), c.answers.size());
        for (const QString& q : asked)
            EXPECT_EQ(q, QStringLiteral("輸入的資料尚未儲存，確定要放棄這些修改嗎?"));
        // Untouched: one Escape, closed at once. Typed: open after the first, closed after the
        // second.
        EXPECT_EQ(openAfter, c.type ? (QList<bool>{true, false}) : QList<bool>{false});
        // Neither case writes the name, so the stored one is still the original.
        EXPECT_EQ(lib.FindProgram("E1")->ProName, "頭痛");
    }
}

// A measurement whose heart meridian is low on both sides.
MeasurementRecord HeartLow(double heart) {
    MeasurementRecord r;
    // An OLE date counts days, so the 0.4 fraction puts the measurement at 09:36 on that day.
    r.MeDate = ToOleDate({2026, 3, 1}) + 0.4;
    for (int i = 1; i <= kPointCount; ++i)
        r.Values[i] = 60;
    r.Values[3] = r.Values[9] = heart; // HT left and right
    return r;
}

TEST_F(ProgramWindowTest, AConditionWrittenThroughTheWindowHasTheExactMasksAndMatches) {
    Program p;
    p.ProNo = "H1";
    p.ProName = "養心";
    // The key of the new program is kept to compare against what the matching returns.
    const int program = lib.AddProgram(p).mkey;
    TMeProf& w = Open();
    // Once the condition grid is active the program buttons switch off and the condition buttons
    // apply.
    ClickGrid(w.ConditionTable, 0); // the empty condition grid becomes the active one
    EXPECT_EQ(w.ActiveGrid(), ProgramGrid::Conditions);
    EXPECT_FALSE(w.AddProgramButton->isEnabled());
    ASSERT_TRUE(w.AddConditionButton->isEnabled());
    EXPECT_FALSE(w.ChangeConditionButton->isEnabled()); // no conditions yet

    // While a condition is edited both grids and the leave button are locked, so only Confirm or
    // Discard end the mode.
    Click(w.AddConditionButton);
    EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【新增條件模式】"));
    EXPECT_FALSE(w.ProgramTable->isEnabled());
    EXPECT_FALSE(w.ConditionTable->isEnabled());
    EXPECT_FALSE(w.LeaveButton->isEnabled());
    EXPECT_TRUE(w.ConfirmButton->isEnabled());
    EXPECT_FALSE(w.ProData->isReadOnly());
    ConditionPanels& c = *w.Panels;
    // A new condition starts with none of the 22 item boxes ticked.
    for (int i = 1; i <= 22; ++i)
        EXPECT_FALSE(c.Item[i]->isChecked()) << i;

    Type(w.ConditionName, QStringLiteral("心氣不足"));
    Type(w.ConditionNote, QStringLiteral("心悸、失眠"));
    // Ticking the mandatory box is what later stores ProFlg true and shows "X" in the grid's
    // second column.
    Tick(w.Mandatory);
    // Physical state compared with a value: "範圍", "大於 >", 25.5 then one arrow up (whole numbers).
    Tick(c.Item[1]);
    EXPECT_FALSE(c.RangeList->isEnabled());
    Tick(c.Range);
    EXPECT_FALSE(c.First[1]->isEnabled());
    EXPECT_FALSE(c.Second[1]->isEnabled());
    EXPECT_TRUE(c.RangeList->isEnabled());
    EXPECT_EQ(c.RangeList->currentText(), QStringLiteral("等於 ="));
    // One Down step moves the comparison from "等於 =" to the next entry, "大於 >".
    QTest::keyClick(c.RangeList, Qt::Key_Down);
    EXPECT_EQ(c.RangeList->currentText(), QStringLiteral("大於 >"));
    Type(c.Energy, QStringLiteral("25.5"));
    QTest::keyClick(c.Energy, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(c.Energy->value(), 26);
    // Both options of the lung without its own box; the heart's box with its deficiency.
    Tick(c.First[6]);
    Tick(c.Second[6]);
    Tick(c.Item[10]);
    Tick(c.First[10]);
    // Ages: raising the lower age above the upper one moves the upper along.
    Tick(c.AgeAtLeast);
    Tick(c.AgeAtMost);
    // The upper age gets 20 first, so that typing 29 into the lower age pushes it up to 29.
    Type(c.AgeHigh, QStringLiteral("20"), true);
    Type(c.AgeLow, QStringLiteral("29"), true);
    EXPECT_EQ(c.AgeHigh->value(), 29);
    QTest::keyClick(c.AgeLow, Qt::Key_Up);
    EXPECT_EQ(c.AgeLow->value(), 30);
    EXPECT_EQ(c.AgeHigh->value(), 30);
    Type(c.AgeHigh, QStringLiteral("90"), true); // typing passes through 9 without dragging the lower age
    EXPECT_EQ(c.AgeLow->value(), 30);
    // The sex choices stay off until the sex condition box is ticked.
    EXPECT_FALSE(c.Female->isEnabled());
    Tick(c.SexCondition);
    Tick(c.Female);

    Click(w.ConfirmButton);
    EXPECT_FALSE(w.Editing());
    EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【查詢療程模式】"));
    const auto rows = lib.Conditions("H1");
    ASSERT_EQ(rows.size(), 1u);
    const Condition& stored = rows[0];
    // Both masks are compared as whole strings, so any change in how a panel maps into them fails
    // here.
    EXPECT_EQ(stored.ProCond, "500003000100000000000032");
    EXPECT_EQ(stored.ProAnd, "100000000100000000000000");
    EXPECT_DOUBLE_EQ(stored.ProEng, 26);
    EXPECT_EQ(stored.ProAGL, 30);
    EXPECT_EQ(stored.ProAGH, 90);
    EXPECT_TRUE(stored.ProFlg);
    EXPECT_EQ(stored.ProSubN, "心氣不足");
    EXPECT_EQ(stored.ProNote, "心悸、失眠");
    // The grid shows it; the panels show it back from the masks.
    EXPECT_EQ(Cell(w.ConditionTable, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(w.ConditionTable, 0, 1), QStringLiteral("X"));
    EXPECT_EQ(Cell(w.ConditionTable, 0, 2), QStringLiteral("心氣不足"));
    EXPECT_EQ(Cell(w.ConditionTable, 0, 3), QStringLiteral("心悸、失眠"));
    EXPECT_EQ(w.Totals->text(), QStringLiteral("     1  -  [ 1 ]"));
    EXPECT_TRUE(c.Range->isChecked());
    EXPECT_EQ(c.RangeList->currentText(), QStringLiteral("大於 >"));
    EXPECT_TRUE(c.Female->isChecked());
    // After Confirm the panels show the stored row but no longer take input.
    EXPECT_FALSE(c.Panel[0]->isEnabled());
    EXPECT_TRUE(w.ChangeConditionButton->isEnabled());

    // The program matching, on the stored rows, suggests the program for a measurement that fits:
    // a woman of 46 whose heart meridian is low on both sides, with a body energy above 26.
    const double birth = ToOleDate({1980, 5, 1});
    const double today = ToOleDate({2026, 3, 1});
    MeasurementRecord fits = HeartLow(12);
    const AnalysisResult r = Analyse(fits, false, birth, DefaultDisplayTables());
    // These asserts check the measurement itself, so a failure points at the analysis and not at
    // the matching.
    ASSERT_LT(r.PointGrade[3], 0);
    ASSERT_LT(r.PointGrade[9], 0);
    ASSERT_GT(static_cast<int>(r.BodyEnergy), 26);
    const auto programs = lib.ForMatching();
    // A match carries the program name and the key the program was stored under.
    EXPECT_EQ(MatchPrograms(programs, r, {false, birth, today}),
              (std::vector<ProgramMatch>{{"養心", program}}));
    // A man, or a heart that is not low, does not fit.
    EXPECT_TRUE(MatchPrograms(programs, r, {true, birth, today}).empty());
    MeasurementRecord normal = HeartLow(60);
    EXPECT_TRUE(
        MatchPrograms(programs, Analyse(normal, false, birth, DefaultDisplayTables()), {false, birth, today})
            .empty());
}

TEST_F(ProgramWindowTest, ChangingDiscardingAndDeletingConditionsAndPrograms) {
    Program p;
    p.ProNo = "K2";
    p.ProName = "補腎";
    lib.AddProgram(p);
    Condition cond;
    cond.ProSubN = "腎虛";
    cond.ProCond = "000000000000000100000000"; // kidney deficiency option
    cond.ProAnd = "";                          // blank counts as all "0"
    lib.AddCondition("K2", cond);
    cond.ProSubN = "腰痠";
    lib.AddCondition("K2", cond);
    TMeProf& w = Open();
    ConditionPanels& c = *w.Panels;
    // The option box follows the mask while the item box stays clear, since a blank ProAnd counts
    // as all "0".
    EXPECT_TRUE(c.First[16]->isChecked());
    EXPECT_FALSE(c.Item[16]->isChecked());
    EXPECT_EQ(w.ConditionName->text(), QStringLiteral("腎虛"));
    ClickGrid(w.ConditionTable, 1);
    EXPECT_EQ(w.ConditionName->text(), QStringLiteral("腰痠"));

    // Changing, then discarding: nothing is written.
    Click(w.ChangeConditionButton);
    EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【修改療程模式】"));
    Type(w.ConditionName, QStringLiteral("改過"));
    Tick(c.Item[16]);
    // Text typed into ProData during the change is dropped by Discard too, as the empty stored
    // ProData shows.
    Keys(w.ProData, QStringLiteral("不要"));
    Click(w.DiscardButton);
    EXPECT_EQ(lib.Conditions("K2")[1].ProSubN, "腰痠");
    EXPECT_EQ(lib.Conditions("K2")[1].ProAnd, "");
    EXPECT_EQ(lib.FindProgram("K2")->ProData, "");
    EXPECT_EQ(w.ConditionName->text(), QStringLiteral("腰痠"));
    EXPECT_FALSE(c.Item[16]->isChecked());

    // Changing and confirming writes the same row.
    Click(w.ChangeConditionButton);
    // Ticking item 16 now puts the same single "1" into ProAnd that ProCond already holds.
    Tick(c.Item[16]);
    Click(w.ConfirmButton);
    auto rows = lib.Conditions("K2");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].ProSubN, "腰痠");
    EXPECT_EQ(rows[1].ProAnd, "000000000000000100000000");
    EXPECT_EQ(rows[1].ProCond, "000000000000000100000000");

    // Deleting a condition asks first; Enter answers the default "否" and keeps it.
    QString question;
    auto no = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        question = m->Memo1->toPlainText();
        // The status shows the deletion mode while the question waits.
        EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【刪除條件模式】"));
        EnterOn(m);
    });
    Click(w.DeleteConditionButton);
    ASSERT_TRUE(*no);
    EXPECT_EQ(question, QStringLiteral("您確定要刪除【腰痠】這筆條件嗎 ?"));
    EXPECT_EQ(lib.ConditionCount("K2"), 2);
    // Button1 is the yes answer, so the second request deletes the row.
    auto yes = OnNextModal<TMeMsag>([](TMeMsag* m) { m->Button1->click(); });
    Click(w.DeleteConditionButton);
    ASSERT_TRUE(*yes);
    EXPECT_EQ(lib.ConditionCount("K2"), 1);
    EXPECT_EQ(w.Totals->text(), QStringLiteral("     1  -  [ 1 ]"));
    EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【查詢療程模式】"));

    // Deleting the program takes its conditions with it.
    ClickGrid(w.ProgramTable, 0);
    auto program = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        question = m->Memo1->toPlainText();
        EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("【刪除療程模式】"));
        m->Button1->click();
    });
    Click(w.DeleteProgramButton);
    ASSERT_TRUE(*program);
    EXPECT_EQ(question, QStringLiteral("您確定要刪除【補腎】這筆療程群組嗎 ?\n療程編號: K2"));
    EXPECT_EQ(lib.ProgramCount(), 0);
    // The count taken on MEPRDT itself confirms that no condition rows outlived their program.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEPRDT").toInt(), 0);
    EXPECT_FALSE(w.CurrentProgram());
    EXPECT_EQ(w.Totals->text(), QStringLiteral("     0  -  [ 0 ]"));
    // With no program left there is nothing to delete, so the button is off.
    EXPECT_FALSE(w.DeleteProgramButton->isEnabled());
}

// An appending import may bring a second program with a number that is taken. Deleting the
// second one in the window removes that program only; the first keeps its conditions.
TEST_F(ProgramWindowTest, DeletingTheSecondOfTwoProgramsSharingANumberLeavesTheFirst) {
    Program p;
    p.ProNo = "K2";
    p.ProName = "補腎";
    lib.AddProgram(p);
    Condition cond;
    cond.ProSubN = "腎虛";
    lib.AddCondition("K2", cond);
    // The raw insert skips AddProgram's duplicate check, giving a second program with the number
    // "K2" as an import would.
    db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('K2', '匯入')");
    FillNumberKeys(db);
    // The key of the first "K2" is kept to prove later that the survivor is that row.
    const int first = lib.FindProgram("K2")->MKey;
    TMeProf& w = Open();
    // Row 1 holds the imported program; deleting it must go by the row's own program and not by
    // the shared number.
    ClickGrid(w.ProgramTable, 1);
    ASSERT_EQ(Cell(w.ProgramTable, 1, 2), QStringLiteral("匯入"));

    // Enter on the question deletes nothing.
    QString question;
    auto kept = OnNextModal<TMeMsag>([&](TMeMsag* m) {
        question = m->Memo1->toPlainText();
        EnterOn(m);
    });
    Click(w.DeleteProgramButton);
    ASSERT_TRUE(*kept);
    EXPECT_EQ(question, QStringLiteral("您確定要刪除【匯入】這筆療程群組嗎 ?\n療程編號: K2"));
    EXPECT_EQ(lib.ProgramCount(), 2);

    auto yes = OnNextModal<TMeMsag>([](TMeMsag* m) { m->Button1->click(); });
    Click(w.DeleteProgramButton);
    ASSERT_TRUE(*yes);
    ASSERT_EQ(lib.ProgramCount(), 1);
    EXPECT_EQ(lib.Programs()[0].MKey, first);
    EXPECT_EQ(lib.Programs()[0].ProName, "補腎");
    EXPECT_EQ(lib.ConditionCount("K2"), 1);
}

TEST_F(ProgramWindowTest, PicturesComeFromTheFileDialogAndAreStoredAsTheirFiles) {
    Program p;
    p.ProNo = "P1";
    p.ProName = "照片";
    lib.AddProgram(p);
    // A real 40 by 30 PNG is written so the picture's stored bytes and shown size can be compared
    // with known values.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString png = QString::fromStdString((dir / "pict.png").string());
    ASSERT_TRUE(image.save(png));
    const QString text = QString::fromStdString((dir / "notes.png").string());
    { std::ofstream(dir / "notes.png") << "not a picture"; }
    // The file's raw bytes are read to check that the stored picture is the file itself.
    std::string bytes;
    {
        std::ifstream in(dir / "pict.png", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }

    TMeProf& w = Open();
    ClickGrid(w.ConditionTable, 0);
    Click(w.AddConditionButton);
    EXPECT_TRUE(w.PictureLoad->isEnabled());
    // A file that is no picture is refused with a message.
    QString refusal;
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
        // Set up before accepting the dialog, since the refusal appears only after a file is
        // chosen.
        auto message = OnNextModal<TMeMsag>([&](TMeMsag* m) {
            refusal = m->Memo1->toPlainText();
            m->Button3->click();
        });
        ChooseFile(d, text);
    });
    Click(w.PictureLoad);
    ASSERT_TRUE(*dialog);
    // The refusal is waited for, not checked at once after the dialog returns.
    ASSERT_TRUE(WaitFor([&] { return !refusal.isEmpty(); }));
    EXPECT_TRUE(refusal.contains(QStringLiteral("不是可以顯示的照片檔"))) << refusal.toStdString();
    EXPECT_FALSE(w.Picture->HasPicture());

    auto chosen = OnNextModal<QFileDialog>([&](QFileDialog* d) { ChooseFile(d, png); });
    Click(w.PictureLoad);
    ASSERT_TRUE(*chosen);
    EXPECT_TRUE(w.Picture->HasPicture());
    Tick(w.Scaled);
    EXPECT_EQ(w.Picture->ShownSize(), QSize(40, 30)); // its own size
    Type(w.ConditionName, QStringLiteral("有照片"));
    Click(w.ConfirmButton);
    Program stored = *lib.FindProgram("P1");
    // The stored picture equals the file byte for byte, and the scaled choice is stored with it.
    EXPECT_EQ(stored.ProPict, bytes);
    EXPECT_TRUE(stored.ProScal);

    // "X" clears it again.
    Click(w.ChangeConditionButton);
    // Clearing and confirming empties the stored picture as well as the picture box.
    Click(w.PictureClear);
    Click(w.ConfirmButton);
    EXPECT_EQ(lib.FindProgram("P1")->ProPict, "");
    EXPECT_FALSE(w.Picture->HasPicture());
}

TEST_F(ProgramWindowTest, TheGroupWindowChoosesTheGroupShown) {
    // G2 is inserted before G1, so showing G1 first proves the window orders groups by ProGrp and
    // not by insertion.
    db.Exec("INSERT INTO MEProGP (ProGrp, ProName) VALUES ('G2', '睡眠群組'), ('G1', '消化群組')");
    TMeProf& w = Open();
    EXPECT_EQ(w.GroupName->text(), QStringLiteral("消化群組")); // the first in ProGrp order
    auto save = OnNextModal<TMeProGrp>([](TMeProGrp* g) {
        EXPECT_EQ(g->windowTitle(), QStringLiteral("療程群組異動"));
        EXPECT_EQ(Cell(g->Grid, 0, 0), QStringLiteral("G1"));
        EXPECT_EQ(Cell(g->Grid, 1, 1), QStringLiteral("睡眠群組"));
        // Choosing row 1 before Save makes that group the one the window shows.
        g->Grid->setCurrentIndex(g->Grid->model()->index(1, 0));
        g->SaveButton->click();
    });
    Click(w.GroupButton);
    ASSERT_TRUE(*save);
    EXPECT_EQ(w.GroupName->text(), QStringLiteral("睡眠群組"));
    auto leave = OnNextModal<TMeProGrp>([](TMeProGrp* g) {
        // A choice made before Leave is dropped; the group shown stays the one the window had.
        g->Grid->setCurrentIndex(g->Grid->model()->index(0, 0));
        g->LeaveButton->click(); // back to the group it came with
    });
    Click(w.GroupButton);
    ASSERT_TRUE(*leave);
    EXPECT_EQ(w.GroupName->text(), QStringLiteral("睡眠群組"));
}

class ProgramsFromMainWindowTest : public oruk::test::WorkDirTest {};

TEST_F(ProgramsFromMainWindowTest, ButtonAndMenuItemOpenTheWindow) {
    InstallBase();
    auto ws = Start(DeviceKind::Simulated);
    ASSERT_TRUE(RunFirstActivation(*ws));
    TMeForm& form = ws->MainWindow();
    // The button and the menu item must both open the same window.
    for (const bool byMenu : {false, true}) {
        QString title;
        auto seen = OnNextModal<TMeProf>([&](TMeProf* w) {
            title = w->windowTitle();
            QTest::mouseClick(w->LeaveButton, Qt::LeftButton);
        });
        if (byMenu)
            form.MenuItem("w2")->trigger();
        else
            QTest::mouseClick(form.Button(5), Qt::LeftButton);
        // Waits until the handler has run and no modal dialog is left, so the next round starts
        // with the window fully closed.
        ASSERT_TRUE(WaitFor([&] { return *seen && !QApplication::activeModalWidget(); })) << byMenu;
        EXPECT_EQ(title, QStringLiteral("自訂專家療程"));
    }
    ws->State().DeviceOnline = false;
    form.close();
}

// The whole road of a user program: written through the program windows opened from the main
// window, then suggested by the analysis window for a measurement that fits its condition, and not
// for one that does not.
TEST_F(ProgramsFromMainWindowTest, AProgramWrittenThroughTheWindowsIsSuggestedInTheAnalysisWindow) {
    InstallBase();
    auto ws = Start(DeviceKind::Simulated);
    ASSERT_TRUE(RunFirstActivation(*ws));
    TMeForm& form = ws->MainWindow();

    bool written = false;
    auto seen = OnNextModal<TMeProf>([&](TMeProf* w) {
        auto item = OnNextModal<TMeProItem>([](TMeProItem* i) {
            Type(i->NumberEdit, QStringLiteral("H1"));
            Type(i->NameEdit, QStringLiteral("養心"));
            Click(i->SaveButton);
        });
        Click(w->AddProgramButton);
        // Without the item dialog there is no program to hang a condition on, so the rest is
        // skipped and the assert on `written` fails.
        if (!*item)
            return;
        // Clicking the empty condition grid makes it the active one, as at 744, so Add Condition
        // applies.
        const QRect cell = w->ConditionTable->visualRect(w->ConditionTable->model()->index(0, 1));
        QTest::mouseClick(w->ConditionTable->viewport(), Qt::LeftButton, {}, cell.center());
        Click(w->AddConditionButton);
        ConditionPanels& c = *w->Panels;
        Type(w->ConditionName, QStringLiteral("心氣不足"));
        Tick(c.Item[10]); // the heart meridian, deficient
        Tick(c.First[10]);
        Tick(c.SexCondition);
        Tick(c.Female);
        Click(w->ConfirmButton);
        // Confirm ends editing only when the condition was written.
        written = !w->Editing();
        Click(w->LeaveButton);
    });
    QTest::mouseClick(form.Button(5), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return *seen && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(written);

    // Records works on the workstation's own main connection, so the analysis window sees the
    // subject and measurements saved here.
    Records records(*ws->Connections().main);
    Subject woman;
    woman.CustNo = "F1";
    woman.Name = "林美華";
    woman.Male = false;
    woman.Birth = ToOleDate({1980, 5, 1});
    ASSERT_EQ(records.AddSubject(woman).outcome, SubjectChange::Done);
    const int lowHeart = *records.SaveMeasurement("F1", HeartLow(12));
    MeasurementRecord later = HeartLow(60);
    // One day later in OLE days, so the two measurements have different dates.
    later.MeDate += 1;
    const int usualHeart = *records.SaveMeasurement("F1", later);

    auto suggested = [&](int mkey) {
        // The measurement is loaded into shared state before the window is built, since the window
        // is made from the workstation.
        LoadIntoSharedState(ws->State(), *records.LoadMeasurement(mkey));
        std::unique_ptr<QDialog> dialog(MakeAnalysisWindow(*ws, &form));
        auto* w = dynamic_cast<TMeany*>(dialog.get());
        EXPECT_TRUE(w);
        QStringList names;
        if (!w)
            return names;
        w->show();
        w->PageControl1->setCurrentIndex(5);
        for (int i = 0; i < w->ExpertList->count(); ++i)
            names << w->ExpertList->item(i)->text();
        // Rejecting closes the window; the unique_ptr then deletes it before the next call builds
        // a fresh one.
        w->reject();
        return names;
    };
    EXPECT_EQ(suggested(lowHeart), QStringList{QStringLiteral("養心")});
    EXPECT_EQ(suggested(usualHeart), QStringList{});
    ws->State().DeviceOnline = false;
    form.close();
}

} // namespace
