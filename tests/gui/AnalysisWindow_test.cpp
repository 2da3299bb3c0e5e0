/*
 * Exercises the analysis window TMeany against a simulated workstation. The workstation holds one
 * subject with three stored measurements: an older analysed record, an incomplete record, and the
 * newest record with a treatment memo. Most tests load one record into the shared state as
 * current, open the window with MakeAnalysisWindow, and work its pages and buttons with real mouse
 * clicks and input-method events. They check the chart choices, record switching and re-analysis,
 * when treatment records are written (including a write the database refuses), the print-option
 * string, and PDF output against the command-line report. They also cover the preview, user
 * programs matched to the record, and the refusal to open on an incomplete record.
 */
#include "GuiFixture.h"
#include "PdfDialogFixture.h"
#include "analysis/gui/Meany.h"
#include "analysis/gui/PrintOptionsPanel.h"
#include "app/gui/AnalysisWindow.h"
#include "charts/Charts.h"
#include "core/SettingsFile.h"
#include "programs/ProgramLibrary.h"
#include "records/Records.h"
#include "widgets/AbortBox.h"
#include "widgets/MeMsag.h"
#include "widgets/ReportPrinting.h"
#include "widgets/ValueGrid.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace oruk;
using namespace oruk::gui;
using oruk::test::OnNextModal;
using oruk::test::WaitFor;

namespace {

// Waits up to two minutes and returns only standard output. If the program cannot start, the
// result is empty, so the caller's comparison fails instead of throwing.
std::string RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// Finds "key:" in pdfinfo's output and returns the rest of that line, trimmed: "Pages:     3"
// gives "3". A missing key gives an empty string. If the key is on the last line with no newline,
// find returns npos and substr takes everything to the end.
std::string PdfInfo(const std::filesystem::path& pdf, const std::string& key) {
    const std::string info = RunTool("pdfinfo", {QString::fromStdString(pdf.string())});
    const auto pos = info.find(key + ":");
    if (pos == std::string::npos)
        return {};
    const auto end = info.find('\n', pos);
    return QString::fromStdString(info.substr(pos + key.size() + 1, end - pos - key.size() - 1))
        .trimmed()
        .toStdString();
}

std::string PdfText(const std::filesystem::path& pdf) {
    // "-layout" keeps the columns in place and "-" sends the text to standard output. Two PDFs can
    // then be compared as whole strings.
    return RunTool("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
}

// Points 1 to kPointCount get 25 + (p * seed) % 45, so every value lies in 25..69 and the pattern
// depends on the seed; seed 7, point 2 gives 25 + 14 = 39. Every STD score is 85.
MeasurementRecord RecordWith(int seed, double date) {
    MeasurementRecord r;
    for (int p = 1; p <= kPointCount; ++p) {
        r.Values[p] = 25 + (p * seed) % 45;
        r.Std[p] = 85;
    }
    r.MeDate = date;
    return r;
}

class AnalysisWindowTest : public oruk::test::WorkDirTest {
protected:
    // All of this is rebuilt for each test, so a memo written in one test never reaches another.
    void SetUp() override {
        WorkDirTest::SetUp();
        InstallBase();
        for (int mkey = 1; mkey <= 17; ++mkey)
            AddMeridianRow(mkey);
        ws_ = Start(DeviceKind::Simulated);
        ASSERT_TRUE(RunFirstActivation(*ws_));
        Records records(*ws_->Connections().main);
        Subject s;
        s.CustNo = "A-1";
        s.Name = "王小明";
        s.Birth = 25000;
        ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
        // Newest first in the list: older (row 3), incomplete (row 2), newest (row 1).
        olderKey_ = *records.SaveMeasurement("A-1", RecordWith(7, 45000.25));
        MeasurementRecord incomplete = RecordWith(5, 45001.5);
        // A zero at point 9 is what makes this record incomplete. It is listed as "*2", and the
        // window shows it as unfinished and does not analyse it.
        incomplete.Values[9] = 0;
        incompleteKey_ = *records.SaveMeasurement("A-1", incomplete);
        MeasurementRecord newest = RecordWith(11, 45002.75);
        newest.Memo = {"舊的記錄"};
        newestKey_ = *records.SaveMeasurement("A-1", newest);
        // The memo is also written through WriteTreatmentMemo; StoredMemo reads this stored text
        // back, and it is the text the window shows for the newest row.
        records.WriteTreatmentMemo(newestKey_, {"舊的記錄"});
    }
    void TearDown() override {
        // The window is destroyed before the workstation, whose shared state and connections it
        // was built on.
        window_.reset();
        ws_.reset();
        WorkDirTest::TearDown();
    }

    SharedState& State() { return ws_->State(); }

    // Opens its own Records on the main connection and dereferences the loaded record, so mkey
    // must name a stored measurement.
    void LoadCurrent(int mkey) {
        Records records(*ws_->Connections().main);
        LoadIntoSharedState(State(), *records.LoadMeasurement(mkey));
    }

    // Resetting window_ deletes any window a test opened earlier. Waiting until the window is
    // exposed makes later clicks and grabs land on drawn widgets.
    TMeany& Open() {
        window_.reset(static_cast<TMeany*>(MakeAnalysisWindow(*ws_, &ws_->MainWindow())));
        EXPECT_TRUE(window_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return *window_;
    }

    // Clicks the centre of the row's column-1 cell in the viewport. This makes the view's own
    // selection handling switch rows, as an operator's click would.
    void ClickRow(QTableView* view, int row) {
        const QRect r = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    void Type(TMeany& w, const QString& text) {
        // Page 6 holds TreatmentRecord. With the cursor at the end, the text is appended: the
        // stored "舊的記錄" plus a typed "頭暈" becomes "舊的記錄頭暈".
        w.PageControl1->setCurrentIndex(6);
        w.TreatmentRecord->setFocus();
        w.TreatmentRecord->moveCursor(QTextCursor::End);
        // Chinese arrives from the input method as a committed string.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(w.TreatmentRecord, &typed);
    }

    // Pixels of the selected row's date cell drawn in the text colour: red for an unfinished
    // measurement, blue for one that is analysed.
    struct SelectionInk {
        int red = 0, blue = 0;
    };
    // Repaints first by processing events, then grabs only the current row's column-1 cell. A
    // pixel counts as red when red > 150 and green and blue are both below 90. It counts as blue
    // when blue > 200 and red and green are both below 90. Tests ask for more than 10 such pixels,
    // so a few tinted edge pixels decide nothing.
    SelectionInk InkOfSelectedRow(QTableView* view) {
        QApplication::processEvents();
        const QRect cell = view->visualRect(view->currentIndex().siblingAtColumn(1));
        const QImage image = view->viewport()->grab(cell).toImage();
        SelectionInk ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each comparison adds 1 when true and 0 when false.
                ink.red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
                ink.blue += c.blue() > 200 && c.red() < 90 && c.green() < 90;
            }
        return ink;
    }

    // Uses a new Records on the main connection, so it returns what was written to the database,
    // not what the window still holds.
    std::string StoredMemo(int mkey) {
        return JoinMemo(Records(*ws_->Connections().main).FindMeasurement(mkey)->ToRecord().Memo);
    }

    std::unique_ptr<Workstation> ws_;
    std::unique_ptr<TMeany> window_;
    int olderKey_ = 0, incompleteKey_ = 0, newestKey_ = 0;
};

// Tab 1 is the chart page. In each case, family and choice are 1-based button numbers, so
// FamilyButton[family - 1] and ChartButton[choice - 1] are clicked.
TEST_F(AnalysisWindowTest, EachFamilyAndChartButtonShowsItsChartAndStatusText) {
    LoadCurrent(newestKey_);
    TMeany& w = Open();
    QTest::mouseClick(w.PageControl1->tabBar(), Qt::LeftButton, {},
                      w.PageControl1->tabBar()->tabRect(1).center());
    ASSERT_EQ(w.PageControl1->currentIndex(), 1);
    const QString meridian = QStringLiteral("【平均體能】為基準中線的數據,每一受測者均不相同");
    struct Case {
        int family, choice;
        ChartKind kind;
        QString status;
    };
    const Case cases[] = {
        {1, 1, ChartKind::EnergyBalance, QStringLiteral("五大辨證系數的平衡狀態分析")},
        {1, 2, ChartKind::Eci, QStringLiteral("身體能量評分系統")},
        {1, 3, ChartKind::Autonomic, QStringLiteral("本圖比較身體自律神經平衡度")},
        {2, 1, ChartKind::Bar, meridian},
        {2, 2, ChartKind::Slope, meridian},
        {2, 3, ChartKind::Ryodoraku, meridian},
        {3, 1, ChartKind::YinYang,
         QStringLiteral("本圖為比較陰臟與陽腑間的氣血平衡狀態，兩點之間差距越小越好")},
        {4, 1, ChartKind::QiBlood,
         QStringLiteral("本圖為比較身體左側與右側表裡經絡的氣血平衡狀態，兩點之間差距越小越好")},
        {5, 1, ChartKind::FiveElements, QStringLiteral("本圖為比較十二經絡之五行能量狀態")},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(w.FamilyButton[c.family - 1], Qt::LeftButton);
        // The second chart button shows only for families 1 and 2, the families with more than one
        // chart in the table.
        EXPECT_EQ(w.ChartButton[1]->isVisible(), c.family <= 2) << c.family;
        QTest::mouseClick(w.ChartButton[c.choice - 1], Qt::LeftButton);
        EXPECT_EQ(w.ShownChart(), c.kind) << c.family << "/" << c.choice;
        EXPECT_EQ(w.StatusPanel1->text(), c.status) << c.family << "/" << c.choice;
        EXPECT_EQ(w.ChartCaption->text().toStdString(), std::string(ChartCaption(c.kind)));
        // Flag 1 keeps the family last chosen, and flag family + 1 keeps that family's choice. For
        // example, family 3 with choice 1 sets flag 4 to 1.
        EXPECT_EQ(State().AnalysisChartFlags[1], c.family);
        EXPECT_EQ(State().AnalysisChartFlags[c.family + 1], c.choice);
    }
    // Chart choices outlive the window; the page shown last is where it opens again.
    w.accept();
    TMeany& again = Open();
    // The last case was family 5 with choice 1, so the reopened window shows the five-elements
    // chart.
    EXPECT_EQ(again.PageControl1->currentIndex(), 1);
    EXPECT_EQ(again.ShownChart(), ChartKind::FiveElements);
}

// The rows are listed newest first: row 0 is the newest record, row 1 the incomplete one (labelled
// "*2"), and row 2 the older one.
TEST_F(AnalysisWindowTest, SwitchingToAnotherStoredRecordReanalysesAndIncompleteRowsAreUnfinished) {
    LoadCurrent(newestKey_);
    TMeany& w = Open();
    QAbstractItemModel* model = w.RecordList1->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("1"));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("*2"));
    EXPECT_EQ(w.RecordList1->currentIndex().row(), 0);
    // These are kept so the next steps can tell whether the analysis changed.
    const QString newestMeans = w.IndexMeans[0]->text();
    const double newestEnergy = w.Result().BodyEnergy;

    const SelectionInk analysedInk = InkOfSelectedRow(w.RecordList1);
    EXPECT_GT(analysedInk.blue, 10);
    EXPECT_EQ(analysedInk.red, 0);

    ClickRow(w.RecordList1, 1);
    EXPECT_TRUE(w.Unfinished1->isVisible());
    const SelectionInk unfinishedInk = InkOfSelectedRow(w.RecordList1);
    EXPECT_GT(unfinishedInk.red, 10) << "an unfinished row's selection is written in red";
    EXPECT_EQ(unfinishedInk.blue, 0);
    // The incomplete row is selected and marked unfinished, but the analysis and its figures stay
    // on the newest record.
    EXPECT_EQ(w.Analysed().MKey, newestKey_) << "an incomplete row is not analysed";
    EXPECT_EQ(w.IndexMeans[0]->text(), newestMeans);

    ClickRow(w.RecordList1, 2);
    EXPECT_FALSE(w.Unfinished1->isVisible());
    const SelectionInk againInk = InkOfSelectedRow(w.RecordList1);
    EXPECT_GT(againInk.blue, 10) << "an analysed row's selection is written in blue again";
    EXPECT_EQ(againInk.red, 0);
    EXPECT_EQ(w.Analysed().MKey, olderKey_);
    MeasurementRecord older = RecordWith(7, 45000.25);
    // The older record is rebuilt from the same seed and date, then analysed with the subject's
    // birth value and the shared tables, to get the figure the window should show.
    const AnalysisResult expected = Analyse(older, true, 25000, State().tables);
    EXPECT_DOUBLE_EQ(w.Result().BodyEnergy, expected.BodyEnergy);
    EXPECT_NE(w.Result().BodyEnergy, newestEnergy);
    EXPECT_NE(w.IndexMeans[0]->text(), newestMeans);
    // Grid cell (1,1) shows the value of the point at position 1, found through PointIndexByPos
    // and formatted "%3.1f"; a value of 39 shows as "39.0".
    EXPECT_EQ(w.Grid->CellText({1, 1}).toStdString(),
              QString::asprintf("%3.1f", older.Values[State().tables.PointIndexByPos[1]]).toStdString());
    EXPECT_TRUE(w.TreatmentRecord->toPlainText().isEmpty()) << "the older record has no treatment record";
    EXPECT_GT(w.FindingList->count(), 4);
}

// MKey 0 marks the current measurement as not yet stored.
TEST_F(AnalysisWindowTest, TreatmentRecordOfAnUnsavedMeasurementStaysInTheCurrentOne) {
    State().subject.CustNo = "A-1";
    State().current = RecordWith(3, 45010);
    State().current.MKey = 0;
    TMeany& w = Open();
    Type(w, QStringLiteral("頭痛"));
    w.ExitButton->click();
    // The typed text goes into the current measurement's memo in the shared state. No stored
    // record changes.
    ASSERT_EQ(State().current.Memo.size(), 1u);
    EXPECT_EQ(State().current.Memo[0], "頭痛");
    EXPECT_EQ(StoredMemo(newestKey_), "舊的記錄");
    EXPECT_EQ(StoredMemo(olderKey_), "");
}

TEST_F(AnalysisWindowTest, AnEditedStoredRecordIsWrittenWhenTheListLeavesIt) {
    LoadCurrent(newestKey_);
    TMeany& w = Open();
    // Page 0 holds the record list, so it must be shown again after Type has switched to page 6
    // and before any row is clicked.
    w.PageControl1->setCurrentIndex(0);
    ClickRow(w.RecordList1, 2);
    Type(w, QStringLiteral("腰痛"));
    w.PageControl1->setCurrentIndex(0);
    // Leaving the older row is what writes its edited treatment record. The newest record's stored
    // text is then loaded into the editor.
    ClickRow(w.RecordList1, 0);
    EXPECT_EQ(StoredMemo(olderKey_), "腰痛");
    EXPECT_EQ(JoinMemo(State().current.Memo), "舊的記錄") << "CurMemo is the current measurement's own";
    EXPECT_EQ(w.TreatmentRecord->toPlainText(), QStringLiteral("舊的記錄"));
    EXPECT_FALSE(w.MemoChanged()) << "loading a record's text is not an edit";
}

// Going back to a row whose treatment record was written shows the stored text, and editing it
// again adds to what is stored instead of overwriting it with the text the window opened with.
TEST_F(AnalysisWindowTest, ARowWrittenFromTheWindowShowsItsStoredRecordWhenChosenAgain) {
    LoadCurrent(newestKey_);
    TMeany& w = Open();
    w.PageControl1->setCurrentIndex(0);
    ClickRow(w.RecordList1, 2);
    Type(w, QStringLiteral("腰痛"));
    w.PageControl1->setCurrentIndex(0);
    ClickRow(w.RecordList1, 0);
    ASSERT_EQ(StoredMemo(olderKey_), "腰痛");

    // Choosing the older row again shows the text just stored ("腰痛"). Because Type appends, the
    // next edit is stored as "腰痛，已改善".
    ClickRow(w.RecordList1, 2);
    EXPECT_EQ(w.TreatmentRecord->toPlainText(), QStringLiteral("腰痛"));
    Type(w, QStringLiteral("，已改善"));
    w.PageControl1->setCurrentIndex(0);
    ClickRow(w.RecordList1, 0);
    EXPECT_EQ(StoredMemo(olderKey_), "腰痛，已改善");
}

// A treatment record the database refuses stays in the window, still marked changed: the list
// does not leave its row, closing asks before the edit is lost, and the next try writes it.
TEST_F(AnalysisWindowTest, ATreatmentRecordThatCannotBeWrittenStaysAndIsTriedAgain) {
    DbSession& db = *ws_->Connections().main;
    LoadCurrent(newestKey_);
    TMeany& w = Open();
    Type(w, QStringLiteral("頭暈"));
    // This trigger aborts every update of MEDATA, so the treatment record cannot be stored until
    // it is dropped.
    db.Exec(QStringLiteral("CREATE TRIGGER refuse_memo BEFORE UPDATE ON MEDATA "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    QStringList told;
    // Arms a handler for the next message box that records its text. For "no" it clicks Button2
    // when that button shows. For "yes", or for a box without Button2, it clicks Button1 if
    // visible, otherwise Button3.
    auto answer = [&told](bool yes) {
        return OnNextModal<TMeMsag>([&told, yes](TMeMsag* m) {
            told << m->Memo1->toPlainText();
            (yes || !m->Button2->isVisible() ? (m->Button1->isVisible() ? m->Button1 : m->Button3)
                                             : m->Button2)
                ->click();
        });
    };
    w.PageControl1->setCurrentIndex(0);
    auto toldRow = answer(true);
    ClickRow(w.RecordList1, 2);
    ASSERT_TRUE(WaitFor([&] { return *toldRow; }));
    EXPECT_EQ(told.value(0), QStringLiteral("處置記錄無法寫入資料庫，請稍後再試。"));
    EXPECT_EQ(w.Analysed().MKey, newestKey_);
    EXPECT_EQ(w.RecordList1->currentIndex().row(), 0);
    EXPECT_TRUE(w.MemoChanged());
    // The edit is kept unwritten: the old memo with "頭暈" appended.
    EXPECT_EQ(w.TreatmentRecord->toPlainText(), QStringLiteral("舊的記錄頭暈"));

    auto toldClose = answer(false);
    // Escape tries to close the window. The refused write raises the question, and the "no" answer
    // keeps the window open with nothing stored.
    QTest::keyClick(w.RecordList1, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return *toldClose; }));
    EXPECT_EQ(told.value(1),
              QStringLiteral("處置記錄無法寫入資料庫，修改的內容還沒有儲存。確定要離開並放棄這些修改嗎?"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(StoredMemo(newestKey_), "舊的記錄");

    db.Exec(QStringLiteral("DROP TRIGGER refuse_memo"));
    // With the trigger gone, closing writes the memo and asks nothing, so only the two earlier
    // messages were recorded.
    QTest::keyClick(w.RecordList1, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(StoredMemo(newestKey_), "舊的記錄頭暈");
}

TEST_F(AnalysisWindowTest, WithAnUnsavedCurrentMeasurementOnlyTheSwitchedRowIsWritten) {
    State().subject.CustNo = "A-1";
    State().current = RecordWith(3, 45010);
    State().current.MKey = 0;
    // The current measurement is unsaved and has its own memo, which must not be stored into any
    // row or replaced.
    State().current.Memo = {"現在的"};
    TMeany& w = Open();
    ClickRow(w.RecordList1, 2);
    Type(w, QStringLiteral("肩痛"));
    // Even on reject, the edit of the row the list switched to is written to that row.
    w.reject();
    EXPECT_EQ(StoredMemo(olderKey_), "肩痛");
    EXPECT_EQ(JoinMemo(State().current.Memo), "現在的");
    EXPECT_EQ(StoredMemo(newestKey_), "舊的記錄");
}

TEST_F(AnalysisWindowTest, HeaderSpaceRoundTripsThroughTheOptionString) {
    LoadCurrent(newestKey_);
    // The last six characters, "251111", hold the header-space digits "25" followed by four ones.
    State().settings.AnalysisOptionFlags = "011100000000000000000000000000101000251111";
    TMeany& w = Open();
    w.PageControl1->setCurrentIndex(7);
    PrintOptionsPanel& p = *w.PrintOptions;
    EXPECT_EQ(p.HeaderSpaceText->text(), QStringLiteral("2.5"));
    EXPECT_EQ(p.HeaderSpaceUpDown->value(), 25);
    // Switching unit index 1 shows "1.0" (up-down 10), and switching back shows "2.5" again. The
    // value is therefore not rounded through the other unit.
    p.HeaderSpaceUnit->setCurrentIndex(1);
    EXPECT_EQ(p.HeaderSpaceText->text(), QStringLiteral("1.0"));
    EXPECT_EQ(p.HeaderSpaceUpDown->value(), 10);
    p.HeaderSpaceUnit->setCurrentIndex(0);
    EXPECT_EQ(p.HeaderSpaceText->text(), QStringLiteral("2.5"));
    p.HeaderSpaceUnit->setCurrentIndex(1);
    QCheckBox* fiveElements = p.Box(QStringLiteral("五行分析圖 (整合)"));
    // The checkbox is clicked 8 pixels from its left edge, at half its height, so the click lands
    // on the indicator.
    QTest::mouseClick(fiveElements, Qt::LeftButton, {}, QPoint(8, fiveElements->height() / 2));
    w.ExitButton->click();
    const auto stored = ReadSettingsFile(dir / kSettingsFileName);
    ASSERT_TRUE(stored);
    // Two flag characters turn from 0 to 1: the ticked box and the header-space unit. The digits
    // "25" stay as they were.
    EXPECT_EQ(stored->AnalysisOptionFlags, "011100000000000000000000000100101010251111");

    // A short string: the missing positions unticked, the header space 20 mm.
    State().settings.AnalysisOptionFlags = "0111";
    TMeany& shortOne = Open();
    EXPECT_TRUE(shortOne.PrintOptions->Box(QStringLiteral("身體能量狀態分析"))->isChecked());
    EXPECT_FALSE(shortOne.PrintOptions->Box(QStringLiteral("受測者資料"))->isChecked());
    EXPECT_EQ(shortOne.PrintOptions->HeaderSpaceText->text(), QStringLiteral("2.0"));
    // The four-character string has no header-space digits, so the field shows the 20 mm default.
    EXPECT_FALSE(shortOne.PrintOptions->HeaderSpaceUnit->isEnabled());
}

TEST_F(AnalysisWindowTest, PrintingToAPdfGivesTheCommandLinesReportAndAnAbortLeavesNoFile) {
    LoadCurrent(newestKey_);
    // The same string is given to the command-line report below, so both outputs use the same
    // options.
    const std::string flags = "111111111110011111100000010100100000201111";
    State().settings.AnalysisOptionFlags = flags;
    TMeany& w = Open();
    w.PageControl1->setCurrentIndex(7);
    const auto pdf = dir / "window.pdf";
    // The file chosen in the setup is not where this print goes; the answered dialog names
    // window.pdf instead.
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string()));
    auto dialog = oruk::test::AnswerPdfDialog(QString::fromStdString(pdf.string()));
    auto told = oruk::test::AnswerMessage(true);
    QTest::mouseClick(w.PrintOptions->PrintButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->seen);
    EXPECT_TRUE(
        dialog->proposed.contains(QRegularExpression(QStringLiteral("^A-1_分析報告_\\d{8}_\\d{4}\\.pdf$"))))
        << dialog->proposed.toStdString();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(told->toStdString(), "報表已存成 PDF 檔案：\n" + pdf.string());

    const auto cli = dir / "cli.pdf";
    QProcess p;
    p.start(ORUK_CLI_PATH,
            {"report", "--mkey", QString::number(newestKey_), "--pdf", QString::fromStdString(cli.string()),
             "--options", QString::fromStdString(flags), "--workdir", QString::fromStdString(dir.string())});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string pages = PdfInfo(pdf, "Pages");
    EXPECT_GT(std::atoi(pages.c_str()), 2);
    // The window's PDF and the command line's PDF must have the same page count and, below, the
    // same layout text.
    EXPECT_EQ(pages, PdfInfo(cli, "Pages"));
    EXPECT_EQ(PdfInfo(pdf, "Title"), "ORUK Analysis Report_A-1");
    const std::string text = PdfText(pdf);
    EXPECT_EQ(text, PdfText(cli));
    EXPECT_NE(text.find("舊的記錄"), std::string::npos);
    EXPECT_NE(text.find("DtMA1 of 13"), std::string::npos);

    // The abort button of the progress box: no file at all.
    const auto aborted = dir / "aborted.pdf";
    oruk::test::AnswerPdfDialog(QString::fromStdString(aborted.string()));
    // The box comes after the file dialog: watched for until it shows.
    bool pressed = false;
    // The abort box has no modal hook armed. A 5 ms timer therefore looks for it among the
    // top-level widgets, and "pressed" stops a second click.
    auto* watch = new QTimer(qApp);
    watch->setInterval(5);
    QObject::connect(watch, &QTimer::timeout, watch, [&pressed] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TAbortBox*>(top); box && box->isVisible() && !pressed) {
                box->AbortButton->click();
                pressed = true;
            }
    });
    watch->start();
    QTest::mouseClick(w.PrintOptions->PrintButton, Qt::LeftButton);
    // The print click returns only after the print run has ended, so the timer can be deleted
    // here.
    delete watch;
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(std::filesystem::exists(aborted));

    // "列印設定": the system's printer dialog; cancelling it keeps the choice made before.
    auto dialogSeen = oruk::test::OnNextModal<QPrintDialog>([](QPrintDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("列印設定"));
        d->reject();
    });
    QTest::mouseClick(w.PrintOptions->SetupButton, Qt::LeftButton);
    EXPECT_TRUE(*dialogSeen);
    // The aborted print's file name stays the session printer's output, so cancelling the setup
    // dialog left the printer as it was.
    EXPECT_EQ(SessionPrinter().outputFileName().toStdString(), aborted.string());
}

// The preview shows the pages the print will have; closing it prints nothing, its print button
// prints the way "列  印" does.
TEST_F(AnalysisWindowTest, PreviewShowsThePagesAndPrintsOnlyFromItsPrintButton) {
    LoadCurrent(newestKey_);
    State().settings.AnalysisOptionFlags = "111111111110011111100000010100100000201111";
    TMeany& w = Open();
    w.PageControl1->setCurrentIndex(7);
    ASSERT_EQ(w.PrintOptions->PreviewButton->accessibleName(), QStringLiteral("預覽列印"));
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string()));

    // The first preview is closed without printing.
    auto closed = oruk::test::AnswerPreview(false);
    bool asked = false;
    // The file-dialog handler gives up after 1500 ms, and the wait below runs 1600 ms. If no
    // dialog appeared by then, the closed preview printed nothing.
    oruk::test::OnNextModal<QFileDialog>(
        [&asked](QFileDialog* d) {
            asked = true;
            d->reject();
        },
        1500);
    QTest::mouseClick(w.PrintOptions->PreviewButton, Qt::LeftButton);
    ASSERT_TRUE(closed->seen);
    EXPECT_EQ(closed->title, QStringLiteral("預覽列印"));
    EXPECT_GT(closed->pages, 2);
    oruk::test::WaitFor([] { return false; }, 1600); // the file dialog's watch runs out
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QApplication::activeModalWidget());

    const auto pdf = dir / "previewed.pdf";
    auto printed = oruk::test::AnswerPreview(true);
    auto dialog = oruk::test::AnswerPdfDialog(QString::fromStdString(pdf.string()));
    auto told = oruk::test::AnswerMessage(true);
    QTest::mouseClick(w.PrintOptions->PreviewButton, Qt::LeftButton);
    ASSERT_TRUE(printed->seen);
    ASSERT_TRUE(dialog->seen);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(told->toStdString(), "報表已存成 PDF 檔案：\n" + pdf.string());
    // The page count the preview reports must equal the page count pdfinfo reads from the file it
    // printed.
    EXPECT_EQ(std::to_string(printed->pages), PdfInfo(pdf, "Pages")) << "the preview's pages are the file's";
    EXPECT_EQ(printed->pages, closed->pages);
}

TEST_F(AnalysisWindowTest, MatchingUserProgramsAreListedWithDescriptionAndLaunchButtons) {
    ProgramLibrary library(*ws_->Connections().main);
    Program program;
    program.ProNo = "M01";
    program.ProName = "男性調理";
    program.ProData = "每週兩次";
    // This library setup should make the program match the loaded record. Its padded program and
    // parameter fields are compared trimmed at launch.
    program.ProFN = "1000";
    program.ProScrp[1] = "說明影片";
    program.ProPrg[1] = "  player ";
    program.ProParm[1] = " a.mp4 ";
    library.AddProgram(program);
    Condition male;
    // The condition has 24 positions and only the last one is set.
    male.ProCond = std::string(23, '0') + "1";
    male.ProAnd = std::string(24, '0');
    library.AddCondition("M01", male);
    LoadCurrent(newestKey_);

    std::vector<std::pair<std::string, std::string>> launched;
    DatabaseConnections& db = ws_->Connections();
    // The context is built here instead of by MakeAnalysisWindow, so launches go through this
    // lambda and are recorded.
    AnalysisWindowContext context{State(), db.main.get(), db.texts.get(), db.programs.get(), {}, {}, {}};
    bool programGone = false;
    context.launch = [&launched, &programGone](const std::string& prg, const std::string& params) {
        launched.emplace_back(prg, params);
        // Once programGone is set, the launch reports NotFound without starting anything, and the
        // window must tell the operator.
        if (programGone)
            return LaunchOutcome{LaunchKind::NotStarted, "", prg, params, false, LaunchProblem::NotFound};
        return LaunchOutcome{LaunchKind::Program, prg, prg, params, true, LaunchProblem::None};
    };
    TMeany w(context, &ws_->MainWindow());
    w.show();
    w.PageControl1->setCurrentIndex(5);
    ASSERT_EQ(w.ExpertList->count(), 1);
    EXPECT_EQ(w.ExpertList->item(0)->text(), QStringLiteral("男性調理"));
    EXPECT_EQ(w.ProgramText->toPlainText(), QStringLiteral("每週兩次"));
    EXPECT_EQ(w.ScaleLabel->text(), QStringLiteral("Fit"));
    EXPECT_TRUE(w.LaunchButton[0]->isEnabled());
    EXPECT_EQ(w.LaunchButton[0]->toolTip(), QStringLiteral("說明影片"));
    // Only the first script slot is filled, so only the first launch button is enabled.
    EXPECT_FALSE(w.LaunchButton[1]->isEnabled());
    QTest::mouseClick(w.LaunchButton[0], Qt::LeftButton);
    ASSERT_EQ(launched.size(), 1u);
    // The launch gets the program and its parameter trimmed: "  player " becomes "player" and "
    // a.mp4 " becomes "a.mp4".
    EXPECT_EQ(launched[0], std::make_pair(std::string("player"), std::string("a.mp4")));
    // A program that cannot be found is not a silent click: the operator reads what to check.
    programGone = true;
    QString told;
    auto seen = OnNextModal<TMeMsag>([&told](TMeMsag* m) {
        told = m->Memo1->toPlainText();
        m->Button3->click();
    });
    QTest::mouseClick(w.LaunchButton[0], Qt::LeftButton);
    EXPECT_TRUE(*seen);
    EXPECT_EQ(told, QStringLiteral("找不到程式「player」，沒有啟動任何程式。請在「用戶資料設定」的「外掛功能"
                                   "」頁檢查執行功能程式。"));

    // "全選" then "貼上": an empty line and the description join the treatment record.
    EXPECT_FALSE(w.PasteButton[3]->isEnabled());
    QTest::mouseClick(w.SelectAllButton[3], Qt::LeftButton);
    ASSERT_TRUE(w.PasteButton[3]->isEnabled());
    QTest::mouseClick(w.PasteButton[3], Qt::LeftButton);
    // The pasted text goes after the existing memo, with an empty line between them.
    EXPECT_EQ(w.TreatmentRecord->toPlainText(), QStringLiteral("舊的記錄\n\n每週兩次"));
    EXPECT_FALSE(w.PasteButton[3]->isEnabled());
    EXPECT_TRUE(w.MemoChanged());
    w.reject();
}

TEST_F(AnalysisWindowTest, AnIncompleteMeasurementOpensNoWindow) {
    // The incomplete record is loaded as current, so the window must refuse to open.
    LoadCurrent(incompleteKey_);
    bool told = false;
    oruk::test::OnNextModal<QDialog>([&told](QDialog* d) {
        told = true;
        d->accept();
    });
    // The refusal shows a dialog, which is accepted here, and no window is created.
    EXPECT_EQ(MakeAnalysisWindow(*ws_, &ws_->MainWindow()), nullptr);
    EXPECT_TRUE(told);
}

} // namespace
