/*
 * Tests the report printing paths: printing straight to a PDF file, previewing before printing,
 * choosing a PDF target file, and the message the operator sees afterwards. Each job is a
 * ThreePages functor, passed with std::ref so the test can read its page counter after the job.
 * Results are checked through the PrintOutcome each entry point returns, and through pdfinfo and
 * pdftotext run on the written files. Aborts are driven by AbortWhenBoxShows, a zero-delay timer
 * set before the job starts, because the progress box runs events once the job begins. Dialog and
 * message answers come from fixture helpers.
 */
#include "GuiFixture.h"
#include "PdfDialogFixture.h"
#include "charts/PrintLayout.h"
#include "charts/painter/PdfPrintDevice.h"
#include "widgets/AbortBox.h"
#include "widgets/PdfFileChoice.h"
#include "widgets/ReportPrinting.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace oruk;
using namespace oruk::gui;

namespace {

// Waits at most 60000 ms, or one minute, and returns only standard output, so a tool that cannot
// start or fails yields an empty string.
std::string RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// "Pages:" is six characters, so atoi starts just after the label and skips the padding before the
// number. For a line "Pages:          3" this gives 3. An empty or unparseable output gives -1.
int PdfPages(const std::filesystem::path& path) {
    const std::string info = RunTool("pdfinfo", {QString::fromStdString(path.string())});
    const auto pos = info.find("Pages:");
    return pos == std::string::npos ? -1 : std::atoi(info.c_str() + pos + 6);
}

// Reads the file as raw bytes so a PDF compares byte for byte. A file that cannot be opened reads
// as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A report of three pages, one line each, that checks for an abort before every page.
struct ThreePages {
    // Printed before the page number, so pdftotext output such as "page 3" or "previewed 3" shows
    // both which job wrote the file and that its last page arrived.
    std::string label = "page";
    // Counts pages begun, not pages finished. An abort during page 2 leaves 2, and a target
    // refused before the job runs leaves 0.
    int pagesStarted = 0;
    // Page 1 is the page opened by StartJob, and NewPage is called only before pages 2 and 3. When
    // StartJob fails, the device's error text goes into *error and false is returned without
    // counting any page.
    bool operator()(PrintDevice& device, PrintObserver* observer, std::string* error) {
        PrintLayout layout(device, observer);
        if (!layout.StartJob("ORUK test job", 10, true, 0)) {
            *error = device.ErrorText();
            return false;
        }
        // PrintAborted is checked before each page, so a press on the abort button stops the loop
        // at the next page boundary instead of finishing all three.
        for (int page = 1; page <= 3 && !layout.PrintAborted(); ++page) {
            ++pagesStarted;
            if (page > 1)
                layout.NewPage();
            layout.PrintTextLine(label + " " + std::to_string(page));
        }
        return layout.EndJob();
    }
};

// Presses "中斷列印" as soon as the progress box shows (the box lets events run when the job starts).
void AbortWhenBoxShows(bool& pressed) {
    // A zero-delay single shot runs at the first event processing after this call, which is inside
    // the print call while the box is up. pressed is captured by reference, so the caller's bool
    // must outlive the job.
    QTimer::singleShot(0, qApp, [&pressed] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TAbortBox*>(w); box && box->isVisible()) {
                EXPECT_EQ(box->windowTitle(), QStringLiteral("列印"));
                EXPECT_EQ(box->Text->text(), QStringLiteral("分析資料列印中...."));
                box->AbortButton->click();
                pressed = true;
            }
    });
}

class ReportPrintingTest : public oruk::test::WorkDirTest {};

// A job with no abort prints all three pages and leaves no visible abort box among the top-level
// widgets.
TEST_F(ReportPrintingTest, PdfFileGetsEveryPageAndTheBoxIsGoneAfterwards) {
    const auto pdf = dir / "report.pdf";
    ThreePages job;
    const PrintOutcome outcome =
        PrintReportToPdf(nullptr, QString::fromStdString(pdf.string()), std::ref(job));
    EXPECT_EQ(outcome.result, PrintResult::Printed);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_NE(RunTool("pdftotext", {QString::fromStdString(pdf.string()), "-"}).find("page 3"),
              std::string::npos);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TAbortBox*>(w) && w->isVisible());
}

// Closing the preview without printing gives Cancelled, an empty message and no file at all: the
// directory is still empty, because the setup file chosen by ChoosePdfFile is never written. The
// second preview is answered with print, then the PDF dialog is given a path, and the same job
// lands there.
TEST_F(ReportPrintingTest, PreviewPaintsTheJobAndPrintsOnlyWhenAskedTo) {
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string()));
    ThreePages job;
    job.label = "previewed";
    auto closed = oruk::test::AnswerPreview(false);
    PrintOutcome outcome = PreviewReport(nullptr, std::ref(job), {"A-1", "分析報告"});
    ASSERT_TRUE(closed->seen);
    EXPECT_EQ(closed->pages, 3);
    EXPECT_EQ(outcome.result, PrintResult::Cancelled);
    EXPECT_TRUE(PrintOutcomeText(outcome).isEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    const auto pdf = dir / "printed.pdf";
    auto printed = oruk::test::AnswerPreview(true);
    auto dialog = oruk::test::AnswerPdfDialog(QString::fromStdString(pdf.string()));
    outcome = PreviewReport(nullptr, std::ref(job), {"A-1", "分析報告"});
    ASSERT_TRUE(printed->seen && dialog->seen);
    EXPECT_EQ(outcome.result, PrintResult::Printed);
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_NE(RunTool("pdftotext", {QString::fromStdString(pdf.string()), "-"}).find("previewed 3"),
              std::string::npos);
}

// For a PDF target the preview lays the pages out as the file's device does, so its page breaks
// are the file's.
TEST_F(ReportPrintingTest, PreviewOfAPdfTargetHasTheFilesPageGeometry) {
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string()));
    int dpi = 0, width = 0, height = 0;
    ThreePages pages;
    // Records the geometry of whatever device the preview hands the job, then prints the usual
    // three pages on it.
    auto job = [&](PrintDevice& device, PrintObserver* observer, std::string* error) {
        dpi = device.Dpi();
        width = device.PageWidth();
        height = device.PageHeight();
        return pages(device, observer, error);
    };
    auto closed = oruk::test::AnswerPreview(false);
    PreviewReport(nullptr, job, {"A-1", "分析報告"});
    ASSERT_TRUE(closed->seen);
    // A real 600 dpi PDF device is begun only to read its page size, then aborted. The one-unit
    // tolerance allows for rounding between the two devices.
    PdfPrintDevice file((dir / "unused.pdf").string(), 600);
    ASSERT_TRUE(file.Begin("geometry"));
    file.Abort();
    EXPECT_EQ(dpi, 600);
    EXPECT_NEAR(width, file.PageWidth(), 1);
    EXPECT_NEAR(height, file.PageHeight(), 1);
}

// After a job the operator learns where it went: the printer by name, the file by its place.
TEST(ReportPrinting, TheMessageAfterAJobSaysWhoTookIt) {
    // PrintOutcome is built as result, message, target and pdf flag.
    struct Case {
        PrintOutcome outcome;
        QString text;
    } cases[] = {
        {{PrintResult::Printed, {}, QStringLiteral("HP_LaserJet_M404"), false},
         QStringLiteral("報表已送到印表機「HP_LaserJet_M404」列印。")},
        {{PrintResult::Printed, {}, {}, false}, QStringLiteral("報表已送到系統預設的印表機列印。")},
        {{PrintResult::Printed, {}, QStringLiteral("/tmp/a.pdf"), true},
         QStringLiteral("報表已存成 PDF 檔案：\n/tmp/a.pdf")},
        {{PrintResult::Failed, QStringLiteral("印表機「X」無法列印，列印沒有完成。"), QStringLiteral("X"),
          false},
         QStringLiteral("印表機「X」無法列印，列印沒有完成。")},
        {{PrintResult::Aborted, {}, QStringLiteral("X"), false}, {}},
        {{PrintResult::Cancelled, {}, {}, true}, {}},
    };
    // The cases show that a printed job names the printer, or the system default printer when the
    // target is empty, or the file path when pdf is set. A failure shows its own message
    // unchanged. An abort or a cancel shows no text at all.
    for (const Case& c : cases)
        EXPECT_EQ(PrintOutcomeText(c.outcome), c.text) << c.text.toStdString();
}

// Abort on a new target: fewer than three pages were started and no file exists afterwards.
TEST_F(ReportPrintingTest, AbortLeavesNoFileAndKeepsAnOldOneAsItWas) {
    const auto fresh = dir / "fresh.pdf";
    bool pressed = false;
    ThreePages job;
    AbortWhenBoxShows(pressed);
    PrintOutcome outcome = PrintReportToPdf(nullptr, QString::fromStdString(fresh.string()), std::ref(job));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(outcome.result, PrintResult::Aborted);
    EXPECT_LT(job.pagesStarted, 3);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // Abort on an existing target: the old contents survive, and the directory then holds only
    // old.pdf, since fresh.pdf was never created.
    const auto old = dir / "old.pdf";
    std::ofstream(old) << "earlier report";
    pressed = false;
    AbortWhenBoxShows(pressed);
    ThreePages again;
    outcome = PrintReportToPdf(nullptr, QString::fromStdString(old.string()), std::ref(again));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(outcome.result, PrintResult::Aborted);
    EXPECT_EQ(ReadAll(old), "earlier report");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

// A directory and a FIFO named like PDFs are refused before the job runs, so pagesStarted stays 0,
// and both are still a directory and a FIFO afterwards.
TEST_F(ReportPrintingTest, TargetsThatAreNotRegularFilesAreRefusedUntouched) {
    const auto folder = dir / "folder.pdf";
    std::filesystem::create_directory(folder);
    const auto fifo = dir / "pipe.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& target : {folder, fifo}) {
        ThreePages job;
        const PrintOutcome outcome =
            PrintReportToPdf(nullptr, QString::fromStdString(target.string()), std::ref(job));
        EXPECT_EQ(outcome.result, PrintResult::Failed) << target;
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("不是一般檔案")))
            << outcome.message.toStdString();
        EXPECT_EQ(job.pagesStarted, 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    ThreePages job;
    // A missing parent folder fails with a different message from the one for files that are not
    // regular files.
    const auto missingFolder = dir / "no-such-folder" / "r.pdf";
    const PrintOutcome outcome =
        PrintReportToPdf(nullptr, QString::fromStdString(missingFolder.string()), std::ref(job));
    EXPECT_EQ(outcome.result, PrintResult::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("無法寫入檔案")));
}

TEST(PdfFileChoice, EveryReportIsProposedUnderASafeNameOfItsOwn) {
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 59));
    const struct {
        QString custNo, kind, name;
    } cases[] = {
        {"A-1", "分析報告", "A-1_分析報告_20261214_0905.pdf"},
        {"B002", "比對報告", "B002_比對報告_20261214_0905.pdf"},
        {" 0042 ", "分析報告", "0042_分析報告_20261214_0905.pdf"},
        {"A/1:2", "分析報告", "A_1_2_分析報告_20261214_0905.pdf"},
        {"a\\b*c?d\"e<f>g|h", "分析報告", "a_b_c_d_e_f_g_h_分析報告_20261214_0905.pdf"},
        {"王\t01\n", "分析報告", "王_01__分析報告_20261214_0905.pdf"},
        {"", "分析報告", "分析報告_20261214_0905.pdf"},
        {" .. ", "比對報告", "比對報告_20261214_0905.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProposedPdfName(c.custNo, c.kind, at).toStdString(), c.name.toStdString())
            << c.custNo.toStdString();
}

// A previous file in an existing folder puts the proposal in that folder. No previous file, or one
// whose folder "gone" does not exist, falls back to the home directory.
TEST_F(ReportPrintingTest, TheProposalGoesToTheFolderOfTheFileBeforeOrHome) {
    const QDateTime at(QDate(2026, 1, 2), QTime(23, 59));
    const QString before = QString::fromStdString((dir / "earlier.pdf").string());
    EXPECT_EQ(ProposedPdfPath(before, "7", "分析報告", at).toStdString(),
              (dir / "7_分析報告_20260102_2359.pdf").string());
    for (const QString& none : {QString(), QString::fromStdString((dir / "gone" / "x.pdf").string())})
        EXPECT_EQ(ProposedPdfPath(none, "7", "分析報告", at),
                  QDir::home().filePath("7_分析報告_20260102_2359.pdf"));
}

// "new" gains the .pdf suffix, and "old" gains it too, finds the existing old.pdf and is asked
// about. A folder or FIFO is refused with its path as typed, and a blank name keeps its two spaces
// as the path. The checks afterwards prove that checking touches nothing.
TEST_F(ReportPrintingTest, AChosenFileIsWrittenNewAskedAboutOrRefused) {
    const auto existing = dir / "old.pdf", folder = dir / "folder.pdf", fifo = dir / "pipe.pdf";
    std::ofstream(existing) << "earlier report";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto q = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
    const struct {
        QString chosen;
        PdfTargetStep step;
        QString path, message;
    } cases[] = {
        {q(dir / "new.pdf"), PdfTargetStep::Write, q(dir / "new.pdf"), ""},
        {q(dir / "new"), PdfTargetStep::Write, q(dir / "new.pdf"), ""},
        {q(dir / "old"), PdfTargetStep::AskToReplace, q(existing),
         "檔案「old.pdf」已經存在，要以這份報表取代它嗎？"},
        {q(folder), PdfTargetStep::Refuse, q(folder),
         "「" + q(folder) + "」不是一般檔案，不能寫入列印資料。"},
        {q(fifo), PdfTargetStep::Refuse, q(fifo), "「" + q(fifo) + "」不是一般檔案，不能寫入列印資料。"},
        {"  ", PdfTargetStep::Refuse, "  ", "沒有指定列印的檔案名稱。"},
    };
    for (const auto& c : cases) {
        const PdfTargetCheck check = CheckPdfTarget(c.chosen);
        EXPECT_EQ(check.step, c.step) << c.chosen.toStdString();
        EXPECT_EQ(check.path, c.path);
        EXPECT_EQ(check.message.toStdString(), c.message.toStdString());
    }
    EXPECT_EQ(ReadAll(existing), "earlier report");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Two reports in one session: each gets a file of its own; an existing file is replaced only after
// the operator says yes, and the operator is told where the report went.
TEST_F(ReportPrintingTest, EachPdfJobAsksForItsOwnFileAndReplacesNoneSilently) {
    using oruk::test::AnswerMessage;
    using oruk::test::AnswerPdfDialog;
    // Choosing a file in dir first makes dir the folder the first dialog opens in.
    ChoosePdfFile(QString::fromStdString((dir / "setup.pdf").string()));
    // Matches the stamp at the end of a proposed name: underscore, eight digits, underscore, four
    // digits, then .pdf.
    const QRegularExpression stamp(QStringLiteral("_\\d{8}_\\d{4}\\.pdf$"));

    ThreePages analysis{"analysis"};
    auto first = AnswerPdfDialog();
    PrintOutcome outcome = PrintReport(nullptr, std::ref(analysis), {"A-1", "分析報告"});
    ASSERT_TRUE(first->seen);
    EXPECT_EQ(first->title, QStringLiteral("列印到 PDF 檔案"));
    EXPECT_EQ(first->folder.toStdString(), dir.string());
    EXPECT_TRUE(first->proposed.startsWith(QStringLiteral("A-1_分析報告_")) &&
                first->proposed.contains(stamp))
        << first->proposed.toStdString();
    // The file ends up at dir plus the proposed name, so the dialog was accepted with its
    // proposal.
    const auto analysisPdf = dir / first->proposed.toStdString();
    EXPECT_EQ(outcome.result, PrintResult::Printed);
    EXPECT_TRUE(outcome.pdf);
    EXPECT_EQ(outcome.target.toStdString(), analysisPdf.string());
    const std::string analysisBytes = ReadAll(analysisPdf);
    EXPECT_EQ(PdfPages(analysisPdf), 3);
    // told receives the text of the next message box, which is answered yes.
    auto told = AnswerMessage(true);
    TellPrintOutcome(nullptr, outcome);
    EXPECT_EQ(*told, "報表已存成 PDF 檔案：\n" + outcome.target);

    ThreePages comparison{"comparison"};
    auto second = AnswerPdfDialog();
    outcome = PrintReport(nullptr, std::ref(comparison), {"A-1", "比對報告"});
    ASSERT_TRUE(second->seen);
    EXPECT_TRUE(second->proposed.startsWith(QStringLiteral("A-1_比對報告_")))
        << second->proposed.toStdString();
    EXPECT_EQ(outcome.result, PrintResult::Printed);
    EXPECT_EQ(outcome.target.toStdString(), (dir / second->proposed.toStdString()).string());
    // The second report gets a name of its own, and the first file's bytes are unchanged.
    EXPECT_EQ(ReadAll(analysisPdf), analysisBytes);

    // The analysis report's name typed again: "否" goes back to the dialog, which is then cancelled.
    ThreePages again{"again"};
    std::shared_ptr<QString> question;
    std::shared_ptr<oruk::test::PdfDialogSeen> back;
    // The callbacks nest in the order the windows appear. The dialog gets an existing name, the
    // replace question that follows is answered no, and from inside that answer the reopened
    // dialog is cancelled.
    AnswerPdfDialog(QString::fromStdString(analysisPdf.filename().string()), false, [&] {
        question = AnswerMessage(false, [&] {
            // Enter on the question keeps the file: "否" is the default button.
            auto* m = qobject_cast<gui::TMeMsag*>(QApplication::activeModalWidget());
            EXPECT_TRUE(m && m->Button2->isDefault());
            back = AnswerPdfDialog({}, true);
        });
    });
    outcome = PrintReport(nullptr, std::ref(again), {"A-1", "分析報告"});
    ASSERT_TRUE(question && back);
    EXPECT_EQ(*question, "檔案「" + QString::fromStdString(analysisPdf.filename().string()) +
                             "」已經存在，要以這份報表取代它嗎？");
    EXPECT_TRUE(back->seen);
    // The reopened dialog proposes the name that was just refused, not a fresh stamped one.
    EXPECT_EQ(back->proposed.toStdString(), analysisPdf.filename().string());
    EXPECT_EQ(outcome.result, PrintResult::Cancelled);
    // The job never ran, so no page was started and the existing file is untouched.
    EXPECT_EQ(again.pagesStarted, 0);
    EXPECT_EQ(ReadAll(analysisPdf), analysisBytes);

    // "是" replaces it.
    AnswerPdfDialog(QString::fromStdString(analysisPdf.filename().string()), false,
                    [&] { question = AnswerMessage(true); });
    // The same again job object is reused. Its counter did not move in the cancelled attempt, and
    // pdftotext now finds "again 3" in the replaced file.
    outcome = PrintReport(nullptr, std::ref(again), {"A-1", "分析報告"});
    EXPECT_EQ(outcome.result, PrintResult::Printed);
    EXPECT_NE(RunTool("pdftotext", {QString::fromStdString(analysisPdf.string()), "-"}).find("again 3"),
              std::string::npos);

    // A socket under the chosen name is refused untouched. (Not a pipe: the dialog itself would
    // wait on one while it looks at the file.)
    const auto socketPath = dir / "socket.pdf";
    // Binding a Unix socket to socketPath creates a socket file under the name. snprintf cuts a
    // path longer than sun_path instead of overrunning it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    AnswerPdfDialog(QString::fromStdString(socketPath.string()));
    ThreePages refused;
    outcome = PrintReport(nullptr, std::ref(refused), {"A-1", "分析報告"});
    // The descriptor is closed after the print attempt, but the socket file stays on disk, which
    // lets the last check confirm it is still a socket.
    close(fd);
    EXPECT_EQ(outcome.result, PrintResult::Failed);
    EXPECT_EQ(outcome.message,
              "「" + QString::fromStdString(socketPath.string()) + "」不是一般檔案，不能寫入列印資料。");
    EXPECT_EQ(refused.pagesStarted, 0);
    EXPECT_TRUE(std::filesystem::is_socket(socketPath));
}

} // namespace
