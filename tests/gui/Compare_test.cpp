// The energy comparison window driven as the operator drives it.
#include "PdfDialogFixture.h"
#include "RecordsGuiFixture.h"
#include "charts/RecordingCanvas.h"
#include "records/Records.h"
#include "records/gui/MeCompare.h"
#include "widgets/ChartView.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/ReportPrinting.h"
#include "widgets/SubjectList.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <fstream>

using namespace oruk;
using namespace oruk::gui;
using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

namespace {

// Fills points 1 to 24 with base plus spread times (i % 5) − 2. This gives a repeating −1, 0, 1,
// 2, −2 pattern, and element 0 stays zero. Four whole cycles cancel and points 21 to 24 add 2, so
// the mean is base + spread/12. Values(40, 6) averages 40.5 and Values(70, 9) averages 70.75,
// which is shown as 70.8.
PointValues Values(double base, double spread) {
    PointValues v{};
    for (int i = 1; i <= 24; ++i)
        v[i] = base + spread * ((i % 5) - 2);
    return v;
}

class CompareTest : public oruk::test::RecordsGuiTest {
protected:
    // A001 is the current subject and lives only in the shared state with no stored measurement.
    // B002 gets the one stored measurement that can be compared. A day fraction of .75 is what the
    // second panel later shows as 18:00:00.
    void SetUp() override {
        RecordsGuiTest::SetUp();
        AddSubject("A001", "王小明");
        AddSubject("B002", "林美華", false);
        MeasurementRecord other;
        other.MeDate = 46000.75; // 18:00
        other.HighVoltage = true;
        other.Values = Values(70, 9);
        ASSERT_TRUE(records->SaveMeasurement("B002", other));
        // The current measurement of the shared state: A001's.
        state.subject.CustNo = "A001";
        state.subject.Name = "王小明";
        state.current.MeDate = 46001.5;
        state.current.Values = Values(40, 6);
    }
    // The chart as the window's chart box paints it at its present size.
    static RecordingCanvas ChartOf(const TMeCompare& w) {
        // The canvas takes the chart widget's present size, so the panel bounds the tests derive
        // from Chart->height() refer to the same geometry DrawChart paints.
        RecordingCanvas c(w.Chart->width(), w.Chart->height());
        w.DrawChart(c);
        return c;
    }
    // Solid-filled rectangles are the data marks: a bar per point in bar mode, a small square per
    // point in line mode. Either way a panel with data contributes 24 of them.
    static std::vector<Op> Marks(const RecordingCanvas& c) {
        return c.Select(
            [](const Op& op) { return op.kind == Kind::Rectangle && op.brush.style == BrushStyle::Solid; });
    }
    // B002 (the second subject by number) clicked, then its measurement on `row` double-clicked.
    static void Choose(TMeCompare& w, int row = 0) {
        oruk::test::ClickRow(w.Subjects->Grid, 1);
        oruk::test::ClickRow(w.Measurements, row, 1, true);
    }
};

TEST_F(CompareTest, SecondPanelWaitsForTheChosenRecord) {
    TMeCompare w(state, *db);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.StatusBar1->text(), QStringLiteral("請雙擊 [數據資料] 欄更改或載入欲比對資料"));
    EXPECT_EQ(w.Value[0][0]->text(), QStringLiteral("A001"));
    EXPECT_EQ(w.Value[0][1]->text(), QStringLiteral("王小明"));
    EXPECT_EQ(w.Value[0][2]->text(), QStringLiteral("40.5"));
    EXPECT_EQ(w.Value[0][3]->text(), QStringLiteral("標準電位"));
    for (QLabel* v : w.Value[1])
        EXPECT_TRUE(v->text().isEmpty());
    // the list stands on the current subject, who has no stored measurement: a double-click on
    // the empty grid chooses nothing
    EXPECT_EQ(w.Subjects->CurrentNumber(), "A001");
    EXPECT_TRUE(w.Subjects->Grid->hasFocus());
    ASSERT_EQ(w.Measurements->Count(), 0);
    QTest::mouseDClick(w.Measurements->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(w.Input().comparison);
    // panel 2: frame, title and labels, but no bars and no average label of its own
    RecordingCanvas before = ChartOf(w);
    // Only panel 1 holds marks. The meridian and foot labels are counted twice because each panel
    // draws its own set.
    EXPECT_EQ(Marks(before).size(), 24u);
    EXPECT_EQ(before.Texts("2.比對資料").size(), 1u);
    EXPECT_EQ(before.Texts("肺經").size(), 2u);
    EXPECT_EQ(before.Texts("Foot 足").size(), 2u);
    const int middle = w.Chart->height() / 2;
    // A bar whose top lies above the chart's midline is in the upper half, so all 24 belong to
    // panel 1.
    for (const Op& bar : Marks(before))
        EXPECT_LT(bar.v[1], middle);

    Choose(w);
    EXPECT_EQ(w.Value[1][0]->text(), QStringLiteral("B002"));
    EXPECT_EQ(w.Value[1][1]->text(), QStringLiteral("林美華"));
    EXPECT_EQ(w.Value[1][2]->text(), QStringLiteral("70.8"));
    EXPECT_EQ(w.Value[1][3]->text(), QStringLiteral("高電位"));
    EXPECT_EQ(w.Value[1][5]->text(), QStringLiteral("18:00:00"));
    RecordingCanvas after = ChartOf(w);
    // Choosing B002 adds its 24 marks to panel 2, together with its own average label, 70.8 for
    // Values(70, 9).
    EXPECT_EQ(Marks(after).size(), 48u);
    EXPECT_EQ(after.Texts("70.8").size(), 1u); // panel 2's average label
}

// "預覽列印" shows the one-page comparison report; its print button writes it as "列  印" does.
TEST_F(CompareTest, PreviewShowsTheReportAndPrintsFromItsPrintButton) {
    TMeCompare w(state, *db);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Choose(w);
    ASSERT_EQ(w.PreviewButton->accessibleName(), QStringLiteral("預覽列印"));
    // A PDF file chosen earlier in the session. The file dialog is still expected to propose a
    // fresh name starting with the subject number.
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string()));
    const QString pdf = QString::fromStdString((dir / "previewed.pdf").string());
    // The preview, the PDF file dialog and the closing message are armed before the click, each
    // recording what it saw. Answering the preview with true makes it print, which is why the file
    // dialog follows.
    auto preview = oruk::test::AnswerPreview(true);
    auto dialog = oruk::test::AnswerPdfDialog(pdf);
    auto told = oruk::test::AnswerMessage(true);
    QTest::mouseClick(w.PreviewButton, Qt::LeftButton);
    ASSERT_TRUE(preview->seen);
    EXPECT_EQ(preview->title, QStringLiteral("預覽列印"));
    EXPECT_EQ(preview->pages, 1);
    ASSERT_TRUE(dialog->seen);
    EXPECT_TRUE(dialog->proposed.startsWith(QStringLiteral("A001_比對報告_")))
        << dialog->proposed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(*told, QStringLiteral("報表已存成 PDF 檔案：\n") + pdf);
}

TEST_F(CompareTest, SwitchingBarAndLineKeepsTheChoice) {
    TMeCompare w(state, *db);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Bar mode is the starting state.
    EXPECT_TRUE(w.BarButton->isChecked());
    Choose(w);
    QTest::mouseClick(w.LineButton, Qt::LeftButton);
    EXPECT_TRUE(w.LineButton->isChecked());
    EXPECT_FALSE(w.BarButton->isChecked());
    RecordingCanvas line = ChartOf(w);
    auto squares = Marks(line);
    ASSERT_EQ(squares.size(), 48u);
    // In line mode each point is drawn as a square 8 units wide (v[2] − v[0]), so the two panels
    // still give 48 marks.
    EXPECT_EQ(squares[0].v[2] - squares[0].v[0], 8);
    EXPECT_EQ(w.Value[1][0]->text(), QStringLiteral("B002"));
    QTest::mouseClick(w.BarButton, Qt::LeftButton);
    EXPECT_TRUE(w.BarButton->isChecked());
    EXPECT_FALSE(w.LineButton->isChecked());
    RecordingCanvas bars = ChartOf(w);
    EXPECT_EQ(Marks(bars).size(), 48u);
    // Switching back redraws the same chosen record, average label included.
    EXPECT_EQ(bars.Texts("70.8").size(), 1u);
}

TEST_F(CompareTest, DeviationBeyondThePanelIsClipped) {
    MeasurementRecord wild;
    wild.MeDate = 46000.8;
    wild.Values = Values(20, 0);
    wild.Values[1] = 900; // far above its panel
    wild.Values[2] = 0;   // below the middle, within the panel
    ASSERT_TRUE(records->SaveMeasurement("B002", wild));
    TMeCompare w(state, *db);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Choose(w); // the newest of B002's two
    const int H = w.Chart->height();
    // Panel 2 runs from 10 below the chart's midline to 30 above its bottom. With a height of 400
    // that is 210 to 370.
    const int top2 = H / 2 + 10, bottom2 = H - 30;
    const std::vector<Op> bars = Marks(ChartOf(w));
    ASSERT_EQ(bars.size(), 48u);
    int clipped = 0;
    // Marks 24 to 47 are panel 2's. A bar's two vertical ends can come in either order, so the
    // lower and higher of v[1] and v[3] are both checked against the panel.
    for (std::size_t i = 24; i < 48; ++i) {
        EXPECT_GE(std::min(bars[i].v[1], bars[i].v[3]), top2);
        EXPECT_LE(std::max(bars[i].v[1], bars[i].v[3]), bottom2);
        clipped += std::min(bars[i].v[1], bars[i].v[3]) == top2;
    }
    // Only point 1 (900) reaches past the panel and is cut exactly at its top. Point 2 (0) drops
    // below the middle but stays inside, so it does not count.
    EXPECT_EQ(clipped, 1);
}

// The words of a PDF with their boxes, as a reader's tool reads them, without the printing time
// (the words on the line of "列印時間:").
QStringList WordsWithoutPrintingTime(const QString& pdf, double* timeLine) {
    QProcess p;
    // pdftotext with -bbox writes one element per word, with its box in points, to standard output
    // ("-"). The run is given at most 60 seconds.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // Only page and word elements are kept. The surrounding markup lines are skipped.
    static const QRegularExpression box(QStringLiteral(R"re(<(word|page) )re"));
    static const QRegularExpression yRange(
        QStringLiteral(R"re(yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)")re"));
    QStringList lines;
    double timeCentre = -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QString t = line.trimmed();
        if (!box.match(t).hasMatch())
            continue;
        const auto y = yRange.match(t);
        // A word's line is the midpoint of its yMin and yMax. A page element has no such box and
        // gets −100, which can never fall within 3 points of a time line.
        const double centre = y.hasMatch() ? (y.captured(1).toDouble() + y.captured(2).toDouble()) / 2 : -100;
        // The label 列印時間: itself is kept and fixes the line. Words after it within 3 points of
        // that centre are the time and are dropped. Words earlier on the same line stay. With two
        // calls, timeLine is left holding the second file's centre.
        if (t.endsWith(QStringLiteral(">列印時間:</word>")))
            *timeLine = timeCentre = centre;
        else if (timeCentre >= 0 && std::abs(centre - timeCentre) < 3)
            continue;
        lines << t;
    }
    return lines;
}

// The page as a grey picture at 50 dpi.
QImage PagePicture(const QString& pdf) {
    // With -singlefile, pdftoppm writes one greyscale file named base plus .pgm, and QImage loads
    // it from there. If it was not written, the image is null.
    const QString base = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), pdf, base});
    p.waitForFinished(60000);
    return QImage(base + QStringLiteral(".pgm"));
}

TEST_F(CompareTest, PrintedPdfEqualsTheCommandLine) {
    // A working directory the command line opens as well: the window's records live in it.
    const std::filesystem::path work = dir / "work";
    // The command line's init sets up the work directory, so the window and the compare command
    // read one and the same main database.
    QProcess init;
    init.start(QStringLiteral(ORUK_CLI_PATH),
               {QStringLiteral("init"), QStringLiteral("--workdir"), QString::fromStdString(work.string())});
    ASSERT_TRUE(init.waitForFinished(60000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    int source = 0, other = 0;
    {
        DbSession main(work / dbfiles::Main, DbMode::ReadWrite);
        Records r(main);
        Subject a, b;
        a.CustNo = "A001";
        a.Name = "王小明";
        b.CustNo = "B002";
        b.Name = "林美華";
        ASSERT_EQ(r.AddSubject(a).outcome, SubjectChange::Done);
        ASSERT_EQ(r.AddSubject(b).outcome, SubjectChange::Done);
        MeasurementRecord m;
        m.MeDate = 46001.5;
        m.Values = Values(40, 6);
        // SaveMeasurement yields the stored measurement's key. These are the numbers later passed
        // to the command line as --mkey and --with.
        source = *r.SaveMeasurement("A001", m);
        m.MeDate = 46000.75;
        m.HighVoltage = true;
        m.Values = Values(70, 9);
        other = *r.SaveMeasurement("B002", m);
    }
    DbSession main(work / dbfiles::Main, DbMode::ReadWrite);
    Records r(main);
    SharedState shared;
    LoadIntoSharedState(shared, *r.LoadMeasurement(source));
    TMeCompare w(shared, main);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Line mode is picked in the window to match the --line option given to the command line.
    QTest::mouseClick(w.LineButton, Qt::LeftButton);
    oruk::test::ClickRow(w.Subjects->Grid, 1);
    ASSERT_EQ(w.Measurements->Count(), 1);
    oruk::test::ClickRow(w.Measurements, 0, 1, true);
    const QString fromWindow = QString::fromStdString((dir / "window.pdf").string());
    const QString fromCli = QString::fromStdString((dir / "cli.pdf").string());
    // The session wrote the analysis report before: that file stays, this report is proposed
    // under a name of its own in the same folder, and the operator is told where it went.
    const auto earlier = dir / "analysis.pdf";
    std::ofstream(earlier) << "analysis report";
    ChoosePdfFile(QString::fromStdString(earlier.string()));
    auto dialog = oruk::test::AnswerPdfDialog(fromWindow);
    auto told = oruk::test::AnswerMessage(true);
    QTest::mouseClick(w.PrintButton, Qt::LeftButton);
    ASSERT_TRUE(dialog->seen);
    // The dialog opens in the folder of the earlier file.
    EXPECT_EQ(dialog->folder.toStdString(), dir.string());
    // The proposed name is A001_比對報告_ followed by eight digits, an underscore, four digits and
    // .pdf, so it cannot collide with analysis.pdf.
    EXPECT_TRUE(
        dialog->proposed.contains(QRegularExpression(QStringLiteral("^A001_比對報告_\\d{8}_\\d{4}\\.pdf$"))))
        << dialog->proposed.toStdString();
    // The file may only appear after the click has returned, so its existence is polled for.
    ASSERT_TRUE(oruk::test::WaitFor([&] { return QFileInfo::exists(fromWindow); }));
    EXPECT_EQ(*told, QStringLiteral("報表已存成 PDF 檔案：\n") + fromWindow);
    std::ifstream kept(earlier);
    // The earlier report still holds its text: writing the comparison report did not touch it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "analysis report");

    QProcess cli;
    cli.start(QStringLiteral(ORUK_CLI_PATH),
              {QStringLiteral("compare"), QStringLiteral("--workdir"), QString::fromStdString(work.string()),
               QStringLiteral("--mkey"), QString::number(source), QStringLiteral("--with"),
               QString::number(other), QStringLiteral("--line"), QStringLiteral("--pdf"), fromCli});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    // This is filled in by WordsWithoutPrintingTime, and the pixel comparison below uses it for
    // both pages.
    double timeLine = -1; // points from the top
    const QStringList a = WordsWithoutPrintingTime(fromWindow, &timeLine),
                      b = WordsWithoutPrintingTime(fromCli, &timeLine);
    // Over 100 words rules out comparing two empty outputs. Finding B002 shows the second record
    // made it into the window's report.
    EXPECT_GT(a.size(), 100);
    EXPECT_TRUE(a.join(' ').contains(QStringLiteral(">B002</word>"))); // the comparison block is there
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << "word " << i;
    // and every drawing, bars or line included, pixel for pixel outside the printing time
    const QImage pa = PagePicture(fromWindow), pb = PagePicture(fromCli);
    ASSERT_FALSE(pa.isNull());
    ASSERT_EQ(pa.size(), pb.size());
    int differing = 0;
    for (int y = 0; y < pa.height(); ++y) {
        // Pixel row y at 50 dpi lies y × 72 / 50 points from the top. Rows closer than 8 points to
        // the printing-time line are skipped. For a line at 144 points, that skips rows 95 to 105.
        if (std::abs(y * 72.0 / 50 - timeLine) < 8)
            continue;
        for (int x = 0; x < pa.width(); ++x)
            differing += pa.pixel(x, y) != pb.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
