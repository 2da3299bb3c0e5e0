#include "widgets/ReportPrinting.h"

#include "charts/painter/PdfPrintDevice.h"
#include "widgets/AbortBox.h"
#include "widgets/PrinterPrintDevice.h"

#include <QApplication>
#include <QFileDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <filesystem>
#include <memory>
#include <optional>

namespace oruk::gui {

namespace {

QPrinter* sessionPrinter = nullptr;

// The report drawn at the same resolution as the command line's PDF, so both give the same pages.
constexpr int kPdfDpi = 600;

bool IsPdfTarget(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat;
}

std::optional<QString> RefusedTarget(const QString& path) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("沒有指定列印的檔案名稱。");
    std::error_code ec;
    const auto status = std::filesystem::status(path.toStdString(), ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return QStringLiteral("「%1」不是一般檔案，不能寫入列印資料。").arg(path);
    return std::nullopt;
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
    if (auto refused = RefusedTarget(path))
        return {PrintResult::Failed, *refused, path};
    PdfPrintDevice device(path.toStdString(), kPdfDpi);
    return Run(parent, device, job, progressText, path,
               QStringLiteral("無法寫入檔案「%1」，列印沒有完成。").arg(path));
}

PrintOutcome PrintReport(QWidget* parent, const ReportJob& job, const QString& progressText) {
    QPrinter& printer = SessionPrinter();
    if (IsPdfTarget(printer)) {
        QString path = printer.outputFileName();
        if (path.isEmpty()) {
            path = QFileDialog::getSaveFileName(parent, QStringLiteral("列印到 PDF 檔案"), QString(),
                                                QStringLiteral("PDF (*.pdf)"));
            if (path.isEmpty())
                return {PrintResult::Cancelled, {}, {}};
            if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            printer.setOutputFileName(path);
        }
        return PrintReportToPdf(parent, path, job, progressText);
    }
    PrinterPrintDevice device(printer);
    return Run(parent, device, job, progressText, printer.printerName(),
               QStringLiteral("印表機「%1」無法列印，列印沒有完成。").arg(printer.printerName()));
}

} // namespace oruk::gui
