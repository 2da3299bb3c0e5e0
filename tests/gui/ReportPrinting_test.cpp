#include "GuiFixture.h"
#include "charts/PrintLayout.h"
#include "widgets/AbortBox.h"
#include "widgets/ReportPrinting.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <sys/stat.h>

using namespace oruk;
using namespace oruk::gui;

namespace {

std::string RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

int PdfPages(const std::filesystem::path& path) {
    const std::string info = RunTool("pdfinfo", {QString::fromStdString(path.string())});
    const auto pos = info.find("Pages:");
    return pos == std::string::npos ? -1 : std::atoi(info.c_str() + pos + 6);
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A report of three pages, one line each, that checks for an abort before every page.
struct ThreePages {
    int pagesStarted = 0;
    bool operator()(PrintDevice& device, PrintObserver* observer, std::string* error) {
        PrintLayout layout(device, observer);
        if (!layout.StartJob("ORUK test job", 10, true, 0)) {
            *error = device.ErrorText();
            return false;
        }
        for (int page = 1; page <= 3 && !layout.PrintAborted(); ++page) {
            ++pagesStarted;
            if (page > 1)
                layout.NewPage();
            layout.PrintTextLine("page " + std::to_string(page));
        }
        return layout.EndJob();
    }
};

// Presses "中斷列印" as soon as the progress box shows (the box lets events run when the job starts).
void AbortWhenBoxShows(bool& pressed) {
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
    const auto missingFolder = dir / "no-such-folder" / "r.pdf";
    const PrintOutcome outcome =
        PrintReportToPdf(nullptr, QString::fromStdString(missingFolder.string()), std::ref(job));
    EXPECT_EQ(outcome.result, PrintResult::Failed);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("無法寫入檔案")));
}

TEST_F(ReportPrintingTest, TheSessionsChoiceOfAPdfFileHoldsForTheNextPrint) {
    const auto pdf = dir / "chosen.pdf";
    ChoosePdfFile(QString::fromStdString(pdf.string()));
    for (int round = 0; round < 2; ++round) {
        std::filesystem::remove(pdf);
        ThreePages job;
        const PrintOutcome outcome = PrintReport(nullptr, std::ref(job));
        EXPECT_EQ(outcome.result, PrintResult::Printed);
        EXPECT_EQ(outcome.target.toStdString(), pdf.string());
        EXPECT_EQ(PdfPages(pdf), 3);
    }
}

} // namespace
