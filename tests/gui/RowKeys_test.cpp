#include "RecordsGuiFixture.h"
#include "measurement/gui/Memnu.h"
#include "programs/ProgramLibrary.h"
#include "programs/gui/MeProGrp.h"
#include "programs/gui/MeProItem.h"
#include "programs/gui/MeProf.h"
#include "records/gui/MeCompare.h"
#include "records/gui/MeFile.h"
#include "records/gui/MeRead.h"
#include "records/gui/MeSave.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/MeMsag.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/RowKeys.h"
#include "widgets/SubjectList.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

TEST(RowKeyOf, PlainEnterSpaceAndDeleteOnly) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        RowKey meaning;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, RowKey::Activate},
        {Qt::Key_Enter, Qt::KeypadModifier, RowKey::Activate},
        {Qt::Key_Space, Qt::NoModifier, RowKey::Activate},
        {Qt::Key_Delete, Qt::NoModifier, RowKey::Delete},
        {Qt::Key_Space, Qt::ControlModifier, RowKey::None},
        {Qt::Key_Delete, Qt::ShiftModifier, RowKey::None},
        {Qt::Key_Return, Qt::AltModifier, RowKey::None},
        {Qt::Key_A, Qt::NoModifier, RowKey::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowKeyOf(c.key, c.modifiers), c.meaning) << c.key << " " << c.modifiers.toInt();
}

class RowKeysTest : public oruk::test::RecordsGuiTest {
protected:
    void SetUp() override {
        RecordsGuiTest::SetUp();
        AddSubject("S1", "Amy");
        AddSubject("S2", "Ben");
        AddMeasurement("S2", 45000);
        AddMeasurement("S2", 45010, 20, true);
    }
    static void Show(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Gives the grid the focus on `row` with the arrow keys, as the operator does.
    static void FocusRow(QAbstractItemView* grid, int row) {
        grid->window()->activateWindow(); // after a closed question, as the window manager does
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid->window()));
        grid->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([grid] { return grid->hasFocus(); }));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
        ASSERT_EQ(grid->currentIndex().row(), row);
    }
    // Presses `key` on the grid; the question that follows is answered no and its text kept.
    static QString QuestionAfter(QAbstractItemView* grid, Qt::Key key) {
        auto text = std::make_shared<QString>();
        auto seen = OnNextModal<TMeMsag>([text](TMeMsag* m) {
            *text = m->Memo1->toPlainText();
            m->Button2->click();
        });
        QTest::keyClick(grid, key);
        EXPECT_TRUE(WaitFor([&] { return *seen && !QApplication::activeModalWidget(); }));
        return *text;
    }
    int Rows(const char* table) { return db->Scalar(QString("SELECT count(*) FROM %1").arg(table)).toInt(); }
};

// Delete on a browser row asks the question of the row's delete button; the focus is back on
// the grid afterwards and nothing is deleted when the answer is no.
TEST_F(RowKeysTest, DeleteOnABrowserRowAsksItsDeleteQuestion) {
    TMeread w(*db, state, nullptr);
    Show(&w);
    const struct {
        bool measurementGrid;
        QString question;
    } cases[] = {
        {false, "確定要刪除本受測者的所有資料嗎? (包括所有檢測資料)\n編號: S2    姓名: Ben"},
        {true, QString::fromStdString("確定要刪除這筆經絡能量數據嗎?\n測量日期: " + ShortDateText(45010) +
                                      " 00:00:00")},
    };
    for (const auto& c : cases) {
        FocusRow(w.Subjects->Grid, 1);
        QAbstractItemView* grid = w.Subjects->Grid;
        if (c.measurementGrid) {
            grid = w.Measurements;
            FocusRow(grid, 0);
        }
        EXPECT_EQ(QuestionAfter(grid, Qt::Key_Delete), c.question);
        EXPECT_EQ(w.focusWidget(), grid);
        EXPECT_EQ(Rows("MECUST"), 2);
        EXPECT_EQ(Rows("MEDATA"), 2);
    }
}

// Enter on a subject row opens its change editor as a double-click does; Space on a measurement
// row loads it.
TEST_F(RowKeysTest, EnterAndSpaceOnBrowserRowsDoWhatADoubleClickDoes) {
    TMeread w(*db, state, nullptr);
    Show(&w);
    FocusRow(w.Subjects->Grid, 1);
    QString title, number;
    auto edited = OnNextModal<SubjectEditor>([&](SubjectEditor* e) {
        title = e->windowTitle();
        number = e->Number->text();
        e->reject();
    });
    QTest::keyClick(w.Subjects->Grid, Qt::Key_Return);
    ASSERT_TRUE(*edited);
    EXPECT_EQ(title, QStringLiteral("受測者資料修改"));
    EXPECT_EQ(number, QStringLiteral("S2"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.focusWidget(), w.Subjects->Grid);

    FocusRow(w.Measurements, 0);
    QTest::keyClick(w.Measurements, Qt::Key_Space);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(state.subject.CustNo, "S2");
    EXPECT_EQ(state.current.MeDate, 45010);
    EXPECT_TRUE(state.current.HighVoltage);
}

TEST_F(RowKeysTest, EnterOnASaveWindowRowAsksToStoreThere) {
    state.current.MeDate = 46000;
    state.current.Values.fill(40);
    TMeSave w(state, *db, nullptr);
    Show(&w);
    FocusRow(w.List->Grid, 0);
    EXPECT_EQ(QuestionAfter(w.List->Grid, Qt::Key_Return),
              QStringLiteral("您要將檢測資料存於這個受測者資料中嗎？"));
    EXPECT_EQ(records->MeasurementCount("S1"), 0);
    // Delete has no meaning in the save window's list.
    auto unexpected = OnNextModal<TMeMsag>([](TMeMsag* m) { m->Button2->click(); }, 300);
    QTest::keyClick(w.List->Grid, Qt::Key_Delete);
    QTest::qWait(400);
    EXPECT_FALSE(*unexpected);
    EXPECT_EQ(Rows("MECUST"), 2);
}

TEST_F(RowKeysTest, EnterOnAComparisonRowChoosesIt) {
    state.current.MeDate = 46000;
    state.current.Values.fill(40);
    TMeCompare w(state, *db);
    Show(&w);
    FocusRow(w.Subjects->Grid, 1);
    FocusRow(w.Measurements, 1);
    EXPECT_FALSE(w.Input().comparison);
    QTest::keyClick(w.Measurements, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(w.Input().comparison);
    EXPECT_EQ(w.Value[1][0]->text(), QStringLiteral("S2"));
}

// The program grid: Delete asks the delete button's question, Enter opens the change window.
TEST_F(RowKeysTest, ProgramRowsTakeDeleteAndEnter) {
    ProgramLibrary library(*db);
    Program p;
    p.ProNo = "P1";
    p.ProName = "Neck";
    ASSERT_EQ(library.AddProgram(p).outcome, ProgramChange::Done);
    TMeProf w(*db, nullptr);
    Show(&w);
    FocusRow(w.ProgramTable, 0);
    EXPECT_EQ(QuestionAfter(w.ProgramTable, Qt::Key_Delete),
              QStringLiteral("您確定要刪除【Neck】這筆療程群組嗎 ?\n療程編號: P1"));
    EXPECT_EQ(library.ProgramCount(), 1);
    bool addMode = true;
    QString number;
    auto changed = OnNextModal<TMeProItem>([&](TMeProItem* item) {
        addMode = item->AddMode();
        number = item->NumberEdit->text();
        item->reject();
    });
    QTest::keyClick(w.ProgramTable, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return *changed; }));
    EXPECT_FALSE(addMode);
    EXPECT_EQ(number, QStringLiteral("P1"));
    EXPECT_EQ(w.focusWidget(), w.ProgramTable);
}

// Tab leaves every list of the record and program windows for the next control: a list that
// keeps Tab for moving between its cells holds a keyboard user in it.
TEST_F(RowKeysTest, NoListKeepsTabToItself) {
    TMeread browser(*db, state, nullptr);
    TMeSave save(state, *db, nullptr);
    TMeCompare compare(state, *db);
    TMeProf programs(*db, nullptr);
    TMeProGrp groups(*db, std::nullopt);
    TMeFile files(*db, dir, nullptr);
    for (QWidget* window :
         std::initializer_list<QWidget*>{&browser, &save, &compare, &programs, &groups, &files}) {
        const auto views = window->findChildren<QAbstractItemView*>();
        ASSERT_FALSE(views.isEmpty()) << window->objectName().toStdString();
        for (QAbstractItemView* v : views) {
            if (v->focusPolicy() & Qt::TabFocus) {
                EXPECT_FALSE(v->tabKeyNavigation())
                    << window->objectName().toStdString() << " " << v->objectName().toStdString();
            }
        }
    }
}

// The same for the text boxes one types into: Tab leaves them.
TEST_F(RowKeysTest, NoTextBoxKeepsTabToItself) {
    ProgramLibrary library(*db);
    TMeProItem item(library, std::nullopt, {}, {});
    TMemnu manual(state, records.get());
    TMeProf programs(*db, nullptr);
    const struct {
        QWidget* window;
        QPlainTextEdit* box;
    } cases[] = {
        {&item, item.TextEdit},
        {&manual, manual.Memo},
        {&programs, programs.ProData},
    };
    for (const auto& c : cases) {
        c.box->setReadOnly(false);
        c.window->show();
        c.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
        c.box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitFor([&] { return c.box->hasFocus(); }));
        QTest::keyClick(c.box, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), c.box) << c.box->objectName().toStdString();
        EXPECT_FALSE(c.box->toPlainText().contains(QLatin1Char('\t')));
        c.window->hide();
    }
}

// The birthday tick box is a stop of its own; the picker follows it while ticked.
TEST_F(RowKeysTest, BirthdayTickAndPickerAreInTheTabOrder) {
    SubjectEditor e(*records, state, SubjectEditorMode::AddFromBrowser, std::nullopt, nullptr);
    Show(&e);
    ASSERT_EQ(QApplication::focusWidget(), e.Number);
    const auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tab(), e.NameBox);
    EXPECT_EQ(tab(), e.BirthdayTick);
    ASSERT_FALSE(e.BirthdayTick->isChecked());
    EXPECT_EQ(tab(), e.Address); // the picker is off until ticked
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), e.BirthdayTick);
    QTest::keyClick(e.BirthdayTick, Qt::Key_Space);
    EXPECT_TRUE(e.BirthdayTick->isChecked());
    EXPECT_EQ(tab(), e.Birthday);
    // Tab walks the picker's day, month and year, then leaves it.
    QWidget* next = e.Birthday;
    for (int i = 0; i < 4 && next == e.Birthday; ++i)
        next = tab();
    EXPECT_EQ(next, e.Address);
}

} // namespace
