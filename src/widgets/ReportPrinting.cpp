#include "widgets/ReportPrinting.h"

#include "charts/painter/PdfPrintDevice.h"
#include "widgets/AbortBox.h"
#include "widgets/MeMsag.h"
#include "widgets/PdfFileChoice.h"
#include "widgets/PrinterPrintDevice.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <optional>

namespace oruk::gui {

namespace {

QPrinter* sessionPrinter = nullptr;

// The report drawn at the same resolution as the command line's PDF, so both give the same pages.
constexpr int kPdfDpi = 600;

bool IsPdfTarget(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat;
}

// The file dialog "列印到 PDF 檔案" with the proposal filled in; empty when cancelled. The dialog's
// own overwrite question is left out: the program asks it in Chinese (ChoosePdfTarget).
QString AskPdfFile(QWidget* parent, const QString& proposal) {
    QFileDialog dialog(parent, QStringLiteral("列印到 PDF 檔案"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QFileInfo proposed(proposal);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The file this job goes to: asked for until the operator gives a new file, agrees to replace an
// existing one or cancels (nothing then). A refused target comes back with its reason.
std::optional<PdfTargetCheck> ChoosePdfTarget(QWidget* parent, QString proposal) {
    while (true) {
        const QString chosen = AskPdfFile(parent, proposal);
        if (chosen.isEmpty())
            return std::nullopt;
        const PdfTargetCheck check = CheckPdfTarget(chosen);
        if (check.step != PdfTargetStep::AskToReplace ||
            ShowMsg(parent, MsgType::AskCaution, check.message, MsgDefault::No))
            return check;
        proposal = check.path;
    }
}

PrintOutcome Run(QWidget* parent, PrintDevice& device, const ReportJob& job, const QString& progressText,
                 const QString& target, const QString& failure) {
    TAbortBox box(progressText.isEmpty() ? QStringLiteral("分析資料列印中....") : progressText, parent);
    std::string error;
    PrintOutcome outcome;
    outcome.target = target;
    if (job(device, &box, &error))
        outcome.result = PrintResult::Printed;
    else if (box.Aborted())
        outcome.result = PrintResult::Aborted;
    else {
        outcome.result = PrintResult::Failed;
        outcome.message = failure;
    }
    box.hide();
    return outcome;
}

// The print button of Qt's preview dialog: the last action of its tool bar.
QAction* PreviewPrintAction(QPrintPreviewDialog& preview) {
    auto* toolbar = preview.findChild<QToolBar*>();
    if (!toolbar || toolbar->actions().isEmpty())
        return nullptr;
    return toolbar->actions().last();
}

} // namespace

QPrinter& SessionPrinter() {
    if (!sessionPrinter) {
        sessionPrinter = new QPrinter(QPrinter::HighResolution);
        sessionPrinter->setPageSize(QPageSize(QPageSize::A4));
        // Without a printer on the system the choice starts as a PDF file, asked for when printing.
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            sessionPrinter->setOutputFormat(QPrinter::PdfFormat);
            sessionPrinter->setOutputFileName(QString());
        }
        QObject::connect(qApp, &QObject::destroyed, [] {
            delete sessionPrinter;
            sessionPrinter = nullptr;
        });
    }
    return *sessionPrinter;
}

bool SetUpPrinter(QWidget* parent) {
    return ChoosePrinter(parent, SessionPrinter());
}

void ChoosePdfFile(const QString& path) {
    QPrinter& printer = SessionPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

PrintOutcome PrintReportToPdf(QWidget* parent, const QString& path, const ReportJob& job,
                              const QString& progressText) {
    if (auto refused = RefusedPdfTarget(path))
        return {PrintResult::Failed, *refused, path, true};
    PdfPrintDevice device(path.toStdString(), kPdfDpi);
    PrintOutcome outcome = Run(parent, device, job, progressText, path,
                               QStringLiteral("無法寫入檔案「%1」，列印沒有完成。").arg(path));
    // The operator reads why (a full disk, say): an earlier file of that name is kept.
    if (outcome.result == PrintResult::Failed && !device.ErrorText().empty())
        outcome.message = QStringLiteral("無法寫入檔案「%1」，列印沒有完成：%2。")
                              .arg(path, QString::fromStdString(device.ErrorText()));
    outcome.pdf = true;
    return outcome;
}

PrintOutcome PrintReport(QWidget* parent, const ReportJob& job, const PdfNaming& naming,
                         const QString& progressText) {
    QPrinter& printer = SessionPrinter();
    if (IsPdfTarget(printer)) {
        const std::optional<PdfTargetCheck> target =
            ChoosePdfTarget(parent, ProposedPdfPath(printer.outputFileName(), naming.custNo, naming.kind,
                                                    QDateTime::currentDateTime()));
        if (!target)
            return {PrintResult::Cancelled, {}, {}, true};
        if (target->step == PdfTargetStep::Refuse)
            return {PrintResult::Failed, target->message, target->path, true};
        // Only the folder carries over: the next job proposes a name of its own there.
        printer.setOutputFileName(target->path);
        return PrintReportToPdf(parent, target->path, job, progressText);
    }
    PrinterPrintDevice device(printer);
    return Run(parent, device, job, progressText, printer.printerName(),
               QStringLiteral("印表機「%1」無法列印，列印沒有完成。").arg(printer.printerName()));
}

PrintOutcome PreviewReport(QWidget* parent, const ReportJob& job, const PdfNaming& naming,
                           const QString& progressText) {
    // A PDF file is written by its own device (A4 at kPdfDpi, narrow margins): the preview shows
    // the pages of that geometry, so that it breaks them where the file will.
    QPrinter* shown = &SessionPrinter();
    QPrinter pdfPages(QPrinter::HighResolution);
    if (IsPdfTarget(*shown)) {
        pdfPages.setOutputFormat(QPrinter::PdfFormat);
        pdfPages.setResolution(kPdfDpi);
        const double m = PdfPrintDevice::kPrintableMarginMm;
        pdfPages.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(m, m, m, m), QPageLayout::Millimeter));
        shown = &pdfPages;
    }
    QPrintPreviewDialog preview(shown, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    preview.setWindowTitle(QStringLiteral("預覽列印"));
    // The preview paints through the printer's canvas, as printing does; no job of its own.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&job](QPrinter* printer) {
        PrinterPrintDevice device(*printer);
        std::string error;
        job(device, nullptr, &error);
    });
    // Qt's own print button would print through its dialog straight onto any file; ours goes the
    // way every print goes.
    QAction* print = PreviewPrintAction(preview);
    if (!print)
        return {PrintResult::Failed, QStringLiteral("無法開啟預覽列印。"), {}, false};
    QObject::disconnect(print, &QAction::triggered, nullptr, nullptr);
    QObject::connect(print, &QAction::triggered, &preview, &QDialog::accept);
    if (preview.exec() != QDialog::Accepted)
        return {};
    return PrintReport(parent, job, naming, progressText);
}

QString PrintOutcomeText(const PrintOutcome& outcome) {
    switch (outcome.result) {
    case PrintResult::Failed:
        return outcome.message;
    case PrintResult::Printed:
        if (outcome.pdf)
            return PdfWrittenText(outcome.target);
        return outcome.target.isEmpty() ? QStringLiteral("報表已送到系統預設的印表機列印。")
                                        : QStringLiteral("報表已送到印表機「%1」列印。").arg(outcome.target);
    case PrintResult::Aborted:
    case PrintResult::Cancelled:
        break;
    }
    return {};
}

void TellPrintOutcome(QWidget* parent, const PrintOutcome& outcome) {
    const QString text = PrintOutcomeText(outcome);
    if (text.isEmpty())
        return;
    ShowMsg(parent, outcome.result == PrintResult::Failed ? MsgType::InformImportant : MsgType::Inform, text);
}

} // namespace oruk::gui
