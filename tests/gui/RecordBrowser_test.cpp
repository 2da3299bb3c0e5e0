/*
 * Exercises the record browser window TMeread against a seeded database of four subjects: S2 with
 * three measurements, S3 and S4 with one each, and S1 with none. Each test opens the window,
 * drives it with clicks and keys, and checks widget state, row counts in MECUST and MEDATA, and
 * the shared state. Questions and editors are modal, so their handlers are registered with
 * OnNextModal before the click that raises them, and the returned flag tells whether one came. The
 * last test starts a full workspace and reaches the browser from the main window.
 */
#include "MeasurementFixture.h"
#include "RecordsGuiFixture.h"
#include "records/gui/MeRead.h"
#include "records/gui/SubjectEditor.h"
#include "widgets/GradientHeader.h"
#include "widgets/MeMsag.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/SubjectList.h"
#include "widgets/ValueGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::Cell;
using oruk::test::ClickHeader;
using oruk::test::ClickRow;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

// Seeds the subjects and measurements every test starts from and offers helpers to open the window
// and answer its questions.
class RecordBrowserTest : public oruk::test::RecordsGuiTest {
protected:
    void SetUp() override {
        RecordsGuiTest::SetUp();
        AddSubject("S1", "Amy", false, 0, "first");
        AddSubject("S2", "Ben", true, 30000);
        AddSubject("S3", "Cal");
        AddSubject("S4", "Dee");
        // S2's three dates let a later test check that deleting the newest leaves the next newest
        // as the latest date.
        for (double d : {45000.0, 45010.0, 45020.0})
            AddMeasurement("S2", d);
        // The load tests expect this record back with HighVoltage set and the memo "after lunch".
        AddMeasurement("S3", 45030, 40, true, "after lunch");
        AddMeasurement("S4", 45040);
    }
    // Waits for the window to become active because key presses and focus checks need it; EXPECT
    // is used since the function returns a value.
    std::unique_ptr<TMeread> Open() {
        auto w = std::make_unique<TMeread>(*db, state, nullptr);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    // Clicks a toolbar button and answers the question that follows; false when none came.
    static bool Answer(QToolButton* button, bool yes, QString* text = nullptr) {
        // The flag is read right after the click, so it is true only if the question came up
        // during that click.
        auto seen = OnNextModal<TMeMsag>([yes, text](TMeMsag* m) {
            if (text)
                *text = m->Memo1->toPlainText();
            (yes ? m->Button1 : m->Button2)->click();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        return *seen;
    }
    // The table name is spliced into the SQL, so only fixed table names are passed.
    int Rows(const char* table) { return db->Scalar(QString("SELECT count(*) FROM %1").arg(table)).toInt(); }
    // Presses Enter on the next question, where its focus stands; keeps its text.
    static std::shared_ptr<bool> EnterOnNextQuestion(QString* text) {
        return OnNextModal<TMeMsag>([text](TMeMsag* m) {
            *text = m->Memo1->toPlainText();
            // Enter goes to whatever holds the focus by default, so this checks which answer the
            // question makes the default; with no focus widget it falls back to the dialog itself.
            QTest::keyClick(m->focusWidget() ? m->focusWidget() : static_cast<QWidget*>(m), Qt::Key_Return);
        });
    }
};

TEST_F(RecordBrowserTest, ToolbarFollowsTheActiveGridAndTheCountsShow) {
    // A lowercase number still selects S2, so matching the current subject ignores case.
    state.subject.CustNo = "s2"; // the list opens on the current subject
    auto w = Open();
    EXPECT_EQ(w->windowTitle(), "經絡能量資料處理");
    EXPECT_EQ(w->Subjects->CurrentNumber(), "S2");
    // The count shows the number of subjects, then the measurements of the selected subject: 4
    // subjects, 3 for S2.
    EXPECT_EQ(w->Count->text().toStdString(), "     4  -  [ 3 ]");
    EXPECT_EQ(w->ActiveGrid(), BrowserGrid::Subjects);
    // The active grid's header starts from one colour and the other grid's from another; clicking
    // a measurement swaps them below.
    EXPECT_EQ(w->Subjects->Header->From(), QColor(0xFF, 0x9F, 0x35));
    EXPECT_EQ(w->Measurements->Header()->From(), QColor(0xD5, 0xDE, 0xF2));
    EXPECT_TRUE(w->AddSubjectButton->isEnabled());
    EXPECT_TRUE(w->DeleteSubjectButton->isEnabled());
    EXPECT_FALSE(w->LoadButton->isEnabled());
    EXPECT_FALSE(w->DeleteDataButton->isEnabled());

    // Activating the measurement grid turns on the load and delete-data commands and turns off the
    // subject commands.
    ClickRow(w->Measurements, 1);
    EXPECT_EQ(w->ActiveGrid(), BrowserGrid::Measurements);
    EXPECT_EQ(w->Measurements->Header()->From(), QColor(0xFF, 0x9F, 0x35));
    EXPECT_EQ(w->Subjects->Header->From(), QColor(0xD5, 0xDE, 0xF2));
    EXPECT_TRUE(w->LoadButton->isEnabled());
    EXPECT_TRUE(w->DeleteDataButton->isEnabled());
    EXPECT_FALSE(w->AddSubjectButton->isEnabled());
    EXPECT_FALSE(w->DeleteSubjectButton->isEnabled());
    // Without a manual entry window the two entry commands stay off.
    EXPECT_FALSE(w->AddDataButton->isEnabled());

    // S1 has no measurement rows, so clicking row 0 of that grid selects nothing and the load and
    // delete-data commands stay off.
    ClickRow(w->Subjects->Grid, 0); // S1 has no measurements
    EXPECT_EQ(w->Count->text().toStdString(), "     4  -  [ 0 ]");
    ClickRow(w->Measurements, 0);
    EXPECT_FALSE(w->LoadButton->isEnabled());
    EXPECT_FALSE(w->DeleteDataButton->isEnabled());

    // Deleting with the wrong grid active or an empty list asks nothing and changes nothing.
    auto asked = OnNextModal<TMeMsag>([](TMeMsag* m) { m->Button1->click(); }, 300);
    w->DeleteSubject();
    w->DeleteData();
    QTest::qWait(400);
    EXPECT_FALSE(*asked);
    EXPECT_EQ(Rows("MECUST"), 4);
    // 5 measurement rows: 3 for S2 plus one each for S3 and S4.
    EXPECT_EQ(Rows("MEDATA"), 5);
}

// Answering no first shows the question and changes nothing; answering yes removes the subject row
// and its three measurements.
TEST_F(RecordBrowserTest, DeletingASubjectRemovesItsMeasurementsAndMovesOn) {
    auto w = Open();
    ClickRow(w->Subjects->Grid, 1); // S2 with three measurements
    QString question;
    ASSERT_TRUE(Answer(w->DeleteSubjectButton, false, &question));
    EXPECT_EQ(question, "確定要刪除本受測者的所有資料嗎? (包括所有檢測資料)\n編號: S2    姓名: Ben");
    EXPECT_EQ(Rows("MECUST") + Rows("MEDATA"), 4 + 5);

    ASSERT_TRUE(Answer(w->DeleteSubjectButton, true));
    // 4 + 5 - 4 leaves 3 subjects and 2 measurements.
    EXPECT_EQ(Rows("MECUST") + Rows("MEDATA"), 4 + 5 - 4);
    EXPECT_EQ(records->MeasurementCount("S2"), 0);
    // After a delete the selection moves to the row that followed; when the last row goes, the new
    // last row is selected instead.
    EXPECT_EQ(w->Subjects->CurrentNumber(), "S3"); // the subject that followed
    EXPECT_EQ(w->Measurements->Count(), 1);
    EXPECT_EQ(w->Count->text().toStdString(), "     3  -  [ 1 ]");

    ClickRow(w->Subjects->Grid, 2); // S4, the last row
    ASSERT_TRUE(Answer(w->DeleteSubjectButton, true));
    EXPECT_EQ(w->Subjects->CurrentNumber(), "S3"); // the new last row
    EXPECT_EQ(w->Subjects->CurrentRow(), 1);
    // Only S3's measurement is left.
    EXPECT_EQ(Rows("MEDATA"), 1);
}

// A delete cannot be undone: Enter on its question answers "否".
TEST_F(RecordBrowserTest, EnterOnADeleteQuestionDeletesNothing) {
    // Each case names the button through a pointer to member, so one loop drives both delete
    // commands.
    const struct {
        int subjectRow;
        bool measurementGrid;
        QToolButton* TMeread::*button;
        QString question;
    } cases[] = {
        {1, false, &TMeread::DeleteSubjectButton,
         "確定要刪除本受測者的所有資料嗎? (包括所有檢測資料)\n編號: S2    姓名: Ben"},
        {2, true, &TMeread::DeleteDataButton,
         QString::fromStdString("確定要刪除這筆經絡能量數據嗎?\n測量日期: " + ShortDateText(45030) +
                                " 00:00:00")},
    };
    auto w = Open();
    for (const auto& c : cases) {
        // The last question has faded out and the browser has the focus again.
        ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ClickRow(w->Subjects->Grid, c.subjectRow);
        if (c.measurementGrid)
            ClickRow(w->Measurements, 0);
        QString question;
        auto asked = EnterOnNextQuestion(&question);
        // The member pointer is applied to the window to get the case's button.
        QTest::mouseClick(w.get()->*c.button, Qt::LeftButton);
        ASSERT_TRUE(*asked) << c.question.toStdString();
        EXPECT_EQ(question, c.question);
        // Row counts are unchanged in both cases, so Enter answered no.
        EXPECT_EQ(Rows("MECUST"), 4);
        EXPECT_EQ(Rows("MEDATA"), 5);
    }
}

TEST_F(RecordBrowserTest, DeletingTheLastMeasurementClearsTheLatestDate) {
    auto w = Open();
    // Column 6 of the subject grid holds the subject's latest measurement date.
    ClickRow(w->Subjects->Grid, 2); // S3, one measurement
    EXPECT_FALSE(Cell(w->Subjects->Grid, 2, 6).isEmpty());
    ClickRow(w->Measurements, 0);
    QString question;
    ASSERT_TRUE(Answer(w->DeleteDataButton, true, &question));
    EXPECT_EQ(question, QString::fromStdString("確定要刪除這筆經絡能量數據嗎?\n測量日期: " +
                                               ShortDateText(45030) + " 00:00:00"));
    // Premea reads 0 once the subject has no measurement left.
    EXPECT_EQ(Premea("S3"), 0);
    EXPECT_EQ(w->Measurements->Count(), 0);
    EXPECT_EQ(Cell(w->Subjects->Grid, 2, 6), ""); // its latest-measurement column is empty
    EXPECT_EQ(w->Count->text().toStdString(), "     4  -  [ 0 ]");

    // Row 0 holds S2's newest date, 45020; deleting it leaves 45010 as the latest.
    ClickRow(w->Subjects->Grid, 1); // S2: deleting the newest leaves the next newest as the latest
    ClickRow(w->Measurements, 0);
    ASSERT_TRUE(Answer(w->DeleteDataButton, true));
    EXPECT_EQ(Premea("S2"), 45010);
    EXPECT_EQ(w->Measurements->Count(), 2);
}

TEST_F(RecordBrowserTest, LoadingAsksOnlyWhenOpenedFromTheMainWindow) {
    // Only a double-click on a browser opened from the main window asks; opening from elsewhere,
    // or loading with the button, loads at once.
    const struct {
        bool fromMain;
        bool byButton;
        bool asks;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto& c : cases) {
        // The state is reset each round because a load clears BrowseFromMain and fills the subject
        // and measurement.
        state = SharedState{};
        state.BrowseFromMain = c.fromMain;
        auto w = Open();
        ClickRow(w->Subjects->Grid, 2); // S3
        if (c.asks) {
            QString question;
            auto no = OnNextModal<TMeMsag>([&](TMeMsag* m) {
                question = m->Memo1->toPlainText();
                m->Button2->click();
            });
            // Double-clicks the measurement. Answering no keeps the window open and leaves the
            // shared state untouched, and the second double-click answers yes.
            ClickRow(w->Measurements, 0, 1, true);
            ASSERT_TRUE(WaitFor([&] { return *no; }));
            EXPECT_EQ(question, "確定要要載入這一筆記錄嗎？");
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(state.subject.CustNo, "");
            auto yes = OnNextModal<TMeMsag>([](TMeMsag* m) { m->Button1->click(); });
            ClickRow(w->Measurements, 0, 1, true);
            ASSERT_TRUE(WaitFor([&] { return *yes; }));
        } else {
            auto unexpected = OnNextModal<TMeMsag>([](TMeMsag* m) { m->Button2->click(); }, 300);
            if (c.byButton) {
                ClickRow(w->Measurements, 0);
                QTest::mouseClick(w->LoadButton, Qt::LeftButton);
            } else {
                ClickRow(w->Measurements, 0, 1, true);
            }
            QTest::qWait(400);
            EXPECT_FALSE(*unexpected) << c.fromMain << c.byButton;
        }
        // Every case ends the same way: the dialog is accepted, BrowseFromMain is cleared, and the
        // state holds S3's record.
        EXPECT_EQ(w->result(), QDialog::Accepted) << c.fromMain << c.byButton;
        EXPECT_FALSE(state.BrowseFromMain);
        EXPECT_EQ(state.subject.CustNo, "S3");
        EXPECT_EQ(state.subject.Name, "Cal");
        EXPECT_EQ(state.current.MeDate, 45030);
        EXPECT_TRUE(state.current.HighVoltage);
        EXPECT_EQ(state.current.Values[24], 64);
        EXPECT_EQ(state.current.Std[24], 74);
        EXPECT_EQ(state.current.Memo, std::vector<std::string>{"after lunch"});
        // A load resets the analysis page to 0.
        EXPECT_EQ(state.AnalysisLastPage, 0);
    }
}

// A record entered by hand stores an empty STD column; loading it must zero every quality value.
TEST_F(RecordBrowserTest, ARecordWithoutQualityValuesLoadsZeros) {
    MeasurementRecord r;
    r.MeDate = 45500;
    for (int p = 1; p <= kPointCount; ++p)
        r.Values[p] = 70;
    const int mkey = records->AddMeasurementByHand("S1", r).value(); // entry by hand writes no STD
    ASSERT_EQ(db->Scalar("SELECT STD FROM MEDATA WHERE MKEY = ?", {mkey}).toString(), "");
    // Fills Std with 55 and sets a point count of 24 so that the zeros checked below can only come
    // from the load.
    state.current.Std.fill(55);
    state.MeasuredPointCount = 24;
    auto w = Open();
    ClickRow(w->Subjects->Grid, 0);
    ClickRow(w->Measurements, 0, 1, true);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(state.current.MKey, mkey);
    for (int p = 1; p <= kPointCount; ++p)
        EXPECT_EQ(state.current.Std[p], 0) << p;
    EXPECT_EQ(state.current.Values[1], 70);
    // The measured point count is also reset by the load.
    EXPECT_EQ(state.MeasuredPointCount, 0);
}

TEST_F(RecordBrowserTest, ValuesGridAndRemarksPanel) {
    // Rewrites S3's measurement so every point has a value of p + 0.25 and point 7 is 0.
    records->ChangeMeasurement(records->MeasurementsOf("S3")[0].MKey, [] {
        MeasurementRecord r;
        r.MeDate = 45030;
        for (int p = 1; p <= kPointCount; ++p)
            r.Values[p] = p + 0.25;
        r.Values[7] = 0; // right-hand lung
        r.Memo = {"note"};
        return r;
    }());
    auto w = Open();
    EXPECT_TRUE(w->Values->isHidden());
    EXPECT_TRUE(w->Remarks->isHidden());
    ClickRow(w->Subjects->Grid, 2);
    QTest::mouseClick(w->ValuesButton, Qt::LeftButton);
    EXPECT_FALSE(w->Values->isHidden());
    EXPECT_EQ(w->Values->ColumnHeader(1), "肺經");
    EXPECT_EQ(w->Values->RowHeader(1), "左側");
    // 1.25 shows as "1.2", with one decimal; position 2 of column 1 holds point 7, whose 0 shows
    // as blank.
    EXPECT_EQ(w->Values->CellText({1, 1}), "1.2"); // position 1 is point 1
    EXPECT_EQ(w->Values->CellText({1, 2}), "");    // point 7 is 0
    // The first column is 75 wide alone, 57 while the remarks panel is open, and 75 again once it
    // closes.
    EXPECT_EQ(w->Values->columnWidth(0), 75);

    QTest::mouseClick(w->MemoButton, Qt::LeftButton);
    EXPECT_FALSE(w->Remarks->isHidden());
    EXPECT_EQ(w->Values->columnWidth(0), 57);
    EXPECT_EQ(w->MeasurementMemo->toPlainText(), "note");
    // Selecting S1, which has no measurement, clears the measurement memo and the values grid but
    // shows the subject's own remarks.
    ClickRow(w->Subjects->Grid, 0); // S1: its remarks, no measurement
    EXPECT_EQ(w->SubjectMemo->toPlainText(), "first");
    EXPECT_EQ(w->MeasurementMemo->toPlainText(), "");
    EXPECT_EQ(w->Values->CellText({1, 1}), "");
    QTest::mouseClick(w->MemoButton, Qt::LeftButton);
    EXPECT_TRUE(w->Remarks->isHidden());
    EXPECT_EQ(w->Values->columnWidth(0), 75);
    QTest::mouseClick(w->ValuesButton, Qt::LeftButton);
    EXPECT_TRUE(w->Values->isHidden());
}

TEST_F(RecordBrowserTest, RenumberingThroughTheEditorKeepsTheMeasurements) {
    auto w = Open();
    // The editor opens on a double-click, replaces the number, and saves.
    auto seen = OnNextModal<SubjectEditor>([](SubjectEditor* e) {
        e->Number->selectAll();
        QTest::keyClicks(e->Number, "Z2");
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    });
    ClickRow(w->Subjects->Grid, 1, 1, true); // double-click S2
    ASSERT_TRUE(WaitFor([&] { return *seen; }));
    EXPECT_EQ(w->Subjects->CurrentNumber(), "Z2");
    // The list is re-sorted by number, so Z2 moves after S4, and its three measurements follow the
    // new number.
    EXPECT_EQ(w->Subjects->CurrentRow(), 3); // sorted by number: after S4
    EXPECT_EQ(w->Measurements->Count(), 3);
    EXPECT_EQ(records->MeasurementCount("Z2"), 3);
    EXPECT_EQ(w->ActiveGrid(), BrowserGrid::Subjects);

    // Adding a subject selects the new row and the count rises to 5 with no measurements.
    auto added = OnNextModal<SubjectEditor>([](SubjectEditor* e) {
        QTest::keyClicks(e->Number, "A0");
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    });
    QTest::mouseClick(w->AddSubjectButton, Qt::LeftButton);
    ASSERT_TRUE(*added);
    EXPECT_EQ(w->Subjects->CurrentNumber(), "A0");
    EXPECT_EQ(w->Count->text().toStdString(), "     5  -  [ 0 ]");
    // Leaving the editor without saving puts the selection back on the row it stood on.
    auto left = OnNextModal<SubjectEditor>([](SubjectEditor* e) { e->LeaveButton->click(); });
    ClickRow(w->Subjects->Grid, 2);
    QTest::mouseClick(w->AddSubjectButton, Qt::LeftButton);
    ASSERT_TRUE(*left);
    EXPECT_EQ(w->Subjects->CurrentRow(), 2); // back on the row it stood on
}

// The current subject changed in the browser: the next report prints the new data.
TEST_F(RecordBrowserTest, ChangingTheCurrentSubjectCarriesItsNewDataIntoTheSharedState) {
    // Loads S2's first listed measurement, dated 45020, into the shared state so S2 is the current
    // subject.
    const int mkey = records->MeasurementsOf("S2")[0].MKey;
    LoadIntoSharedState(state, *records->LoadMeasurement(mkey));
    ASSERT_EQ(state.subject.Name, "Ben");
    auto w = Open();
    auto seen = OnNextModal<SubjectEditor>([](SubjectEditor* e) {
        e->Tel->selectAll();
        QTest::keyClicks(e->Tel, "02-7777");
        e->Address->selectAll();
        QTest::keyClicks(e->Address, "Main St 5");
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    });
    ClickRow(w->Subjects->Grid, 1, 1, true); // double-click S2, the current subject
    ASSERT_TRUE(WaitFor([&] { return *seen; }));
    // Saving the current subject copies its new phone and address into the state but keeps the
    // loaded measurement.
    EXPECT_EQ(state.subject.Tel, "02-7777");
    EXPECT_EQ(state.subject.Addr, "Main St 5");
    EXPECT_EQ(state.subject.Name, "Ben");
    EXPECT_EQ(state.current.MKey, mkey); // the current measurement stays
    EXPECT_EQ(state.current.MeDate, 45020);

    // Another subject changed: the current one stays as it is.
    auto other = OnNextModal<SubjectEditor>([](SubjectEditor* e) {
        QTest::keyClicks(e->Tel, "9");
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    });
    ClickRow(w->Subjects->Grid, 2, 1, true);
    ASSERT_TRUE(WaitFor([&] { return *other; }));
    EXPECT_EQ(records->FindSubject("S3")->Tel, "9");
    EXPECT_EQ(state.subject.CustNo, "S2");
    EXPECT_EQ(state.subject.Tel, "02-7777");
}

// An older file or an appending import may hold two subjects with one number. What the browser
// does to the second one reaches that one alone.
TEST_F(RecordBrowserTest, TheSecondOfTwoSubjectsSharingANumberIsChangedLoadedAndDeletedAlone) {
    // Adds a second S2 row directly in the table, so two subjects share one number.
    db->Exec("INSERT INTO MECUST (CUSTNO, NAME, SEX, TEL) VALUES ('S2', 'Bea', 0, '03-1')");
    FillNumberKeys(*db);
    const auto ben = records->FindSubject("S2").value();
    ASSERT_EQ(ben.Name, "Ben");
    auto w = Open();
    // Rows sort by number and then in stored order, so row 1 is Ben and row 2 is Bea.
    ASSERT_EQ(Cell(w->Subjects->Grid, 2, 2), "Bea"); // by number, then in the order stored

    // Change: the editor opens on the second row and writes it.
    QString opened;
    auto changed = OnNextModal<SubjectEditor>([&](SubjectEditor* e) {
        opened = e->NameBox->text();
        e->Tel->selectAll();
        QTest::keyClicks(e->Tel, "03-2");
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    });
    ClickRow(w->Subjects->Grid, 2, 1, true);
    ASSERT_TRUE(WaitFor([&] { return *changed; }));
    EXPECT_EQ(opened, "Bea");
    // Both S2 rows still exist; only the second gets the new phone and Ben's row is unchanged.
    const auto sameNumber = records->SubjectsNumbered("S2");
    ASSERT_EQ(sameNumber.size(), 2u);
    EXPECT_EQ(sameNumber[0].Tel, ben.Tel);
    EXPECT_EQ(sameNumber[0].Name, "Ben");
    EXPECT_EQ(sameNumber[1].Tel, "03-2");
    EXPECT_EQ(w->Subjects->CurrentSubject()->Name, "Bea"); // the list stays on the changed row

    // Load: the measurement comes with the second person.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ClickRow(w->Measurements, 0);
    ASSERT_TRUE(w->LoadButton->isEnabled());
    QTest::mouseClick(w->LoadButton, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // The load brings Bea's details, including SEX 0 as not male, with S2's latest measurement.
    EXPECT_EQ(state.subject.Name, "Bea");
    EXPECT_FALSE(state.subject.Male);
    EXPECT_EQ(state.subject.Tel, "03-2");
    EXPECT_EQ(state.current.MeDate, 45020);

    // Delete: the question names her and says the number's measurements stay with Ben.
    w = Open();
    ClickRow(w->Subjects->Grid, 2);
    QString question;
    ASSERT_TRUE(Answer(w->DeleteSubjectButton, true, &question));
    EXPECT_EQ(question, "確定要刪除本受測者的基本資料嗎?\n編號: S2    姓名: Bea\n"
                        "姓名為 [ Ben ] 的受測者也使用這個編號，這個編號的檢測資料將會保留。");
    // Only Bea's subject row goes, leaving 4. Ben's own row, with the same RowId, keeps all three
    // measurements and the latest date.
    EXPECT_EQ(Rows("MECUST"), 4);
    ASSERT_TRUE(records->FindSubject("S2"));
    EXPECT_EQ(records->FindSubject("S2")->Name, "Ben");
    EXPECT_EQ(records->FindSubject("S2")->RowId, ben.RowId);
    EXPECT_EQ(records->MeasurementCount("S2"), 3);
    EXPECT_DOUBLE_EQ(Premea("S2"), 45020);
}

// Renumbering one of two subjects that share a number: whose measurements the number holds
// cannot be told, so they stay under it and the operator is told so.
TEST_F(RecordBrowserTest, RenumberingOneOfTwoSubjectsSharingANumberLeavesTheMeasurements) {
    db->Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('S2', 'Bea')");
    FillNumberKeys(*db);
    auto w = Open();
    // Sorting by name and then back by number keeps the selection on Bea.
    ClickHeader(w->Subjects->Grid, 2); // by name, then back by number: the list keeps the row
    ClickRow(w->Subjects->Grid, 1);    // Bea
    ClickHeader(w->Subjects->Grid, 1);
    ASSERT_EQ(w->Subjects->CurrentSubject()->Name, "Bea");
    // notice receives the text of the message that follows the save; it is read once it is no
    // longer empty.
    auto notice = oruk::test::Answers({true});
    OnNextModal<SubjectEditor>([](SubjectEditor* e) {
        e->Number->selectAll();
        QTest::keyClicks(e->Number, "B9");
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
    });
    QTest::mouseClick(w->ChangeSubjectButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !notice->isEmpty(); }));
    EXPECT_EQ(notice->value(0),
              "編號 [ S2 ] 另有姓名為 [ Ben ] 的受測者，無法分辨這個編號的檢測資料屬於哪一位，"
              "檢測資料仍留在編號 [ S2 ] 之下。");
    EXPECT_EQ(records->FindSubject("B9")->Name, "Bea");
    // B9 gets none of the measurements and S2 keeps all three, as the notice says.
    EXPECT_EQ(records->MeasurementCount("B9"), 0);
    EXPECT_EQ(records->MeasurementCount("S2"), 3);
    EXPECT_EQ(w->Subjects->CurrentSubject()->Name, "Bea");
}

TEST_F(RecordBrowserTest, EntryByHandKeepsTheLatestDateAndShowsTheNewRow) {
    auto w = Open();
    ManualEntryMode seenMode = ManualEntryMode::None;
    std::string seenNo;
    // The callback given here is what the add command calls. It records the mode and number and
    // inserts a measurement, so the test can check that the browser re-reads afterwards.
    w->SetManualEntry([&](QWidget*, ManualEntryMode mode, const std::string& no, int) {
        seenMode = mode;
        seenNo = no;
        db->Exec("INSERT INTO MEDATA (CUSTNO, MEDATE, ME1) VALUES (?, 46000, 20)",
                 {QString::fromStdString(no)});
    });
    ClickRow(w->Subjects->Grid, 3); // S4
    ClickRow(w->Measurements, 0);
    // With a manual entry callback set, the add command is enabled, unlike in the first test.
    ASSERT_TRUE(w->AddDataButton->isEnabled());
    QTest::mouseClick(w->AddDataButton, Qt::LeftButton);
    EXPECT_EQ(seenMode, ManualEntryMode::Add);
    EXPECT_EQ(seenNo, "S4");
    // The new date becomes S4's latest.
    EXPECT_EQ(Premea("S4"), 46000);
    EXPECT_EQ(w->Subjects->CurrentNumber(), "S4");
    // The list is re-read with the new row first, and the measurement grid stays active.
    EXPECT_EQ(w->Measurements->Count(), 2);
    EXPECT_EQ(Cell(w->Measurements, 0, 6), "20");
    EXPECT_EQ(w->ActiveGrid(), BrowserGrid::Measurements);
}

} // namespace

namespace {

// Uses a full working directory so the main window, the workspace state and the browser all run
// together.
class RecordBrowserRoadTest : public oruk::test::WorkDirTest {};

TEST_F(RecordBrowserRoadTest, MainWindowOpensTheBrowserWhichAsksBeforeLoading) {
    // Installs, starts with a simulated device, and activates before adding subject R1 with one
    // measurement through the main connection.
    InstallBase();
    auto ws = Start(DeviceKind::Simulated);
    ASSERT_TRUE(RunFirstActivation(*ws));
    Records records(*ws->Connections().main);
    Subject s;
    s.CustNo = "R1";
    s.Name = "Road";
    ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    MeasurementRecord r;
    r.MeDate = 45000;
    r.Values.fill(33);
    const int mkey = records.SaveMeasurement("R1", r).value();

    bool fromMain = false, asked = false;
    // Inside the browser a second handler is set up for the load question before the double-click
    // that raises it.
    auto opened = OnNextModal<TMeread>([&](TMeread* w) {
        fromMain = ws->State().BrowseFromMain;
        EXPECT_EQ(w->Subjects->CurrentNumber(), "R1");
        auto question = OnNextModal<TMeMsag>([&](TMeMsag* m) {
            asked = true;
            m->Button1->click();
        });
        ClickRow(w->Measurements, 0, 1, true);
    });
    QTest::mouseClick(ws->MainWindow().Button(3), Qt::LeftButton);
    // Waits until the browser has run and no modal window is left, then checks the load reached
    // the workspace state.
    ASSERT_TRUE(WaitFor([&] { return *opened && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(fromMain);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ws->State().current.MKey, mkey);
    EXPECT_EQ(ws->State().subject.CustNo, "R1");
    EXPECT_TRUE(ws->MainWindow().Button(3)->isEnabled()); // the tool bar is back
}

} // namespace
