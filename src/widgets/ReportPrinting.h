#pragma once

#include "charts/PrintLayout.h"

#include <QString>
#include <functional>
#include <string>

class QPrinter;
class QWidget;

namespace oruk::gui {

// Prints one report onto the device, reporting to the observer; false when it did not complete
// (error says why, empty for an abort). PrintAnalysisReport and PrintComparisonReport fit.
using ReportJob = std::function<bool(PrintDevice& device, PrintObserver* observer, std::string* error)>;

enum class PrintResult { Printed, Aborted, Failed, Cancelled };

struct PrintOutcome {
    PrintResult result = PrintResult::Cancelled;
    QString message;  // for the operator when Failed
    QString target;   // the printer's name or the PDF file
    bool pdf = false; // the target is a PDF file
};

// How a job names its PDF file: the subject's number and the kind of report (PdfFileChoice.h).
struct PdfNaming {
    QString custNo;
    QString kind;
};

// The printer chosen in this session: the system's default printer until "列印設定" chooses
// another one (or a PDF file); every window prints on it.
QPrinter& SessionPrinter();

// "列印設定": the system's printer dialog on the session printer; the choice holds for the next
// print. False when the operator cancels (nothing changes then).
bool SetUpPrinter(QWidget* parent);

// Print to PDF files from now on, as choosing "print to file" in the dialog does; the next file is
// proposed in this file's folder.
void ChoosePdfFile(const QString& path);

// Runs the job on the session printer with the progress box "列印" shown, whose "中斷列印" ends
// the job with no output. When the session prints to PDF files, every job asks for its own file in
// the file dialog "列印到 PDF 檔案", proposing a name made from the naming (Cancelled when the
// operator gives none); an existing file is replaced only after the operator says yes, and a
// target that is not a regular file is refused untouched. The file is written under a temporary
// name and appears only when the job completes.
PrintOutcome PrintReport(QWidget* parent, const ReportJob& job, const PdfNaming& naming,
                         const QString& progressText = {});

// "預覽列印": Qt's preview dialog on the session printer, its pages drawn by the job as a print
// draws them. Its print button closes it and runs PrintReport (so a PDF file is asked for and
// checked as always); closing it prints nothing (Cancelled).
PrintOutcome PreviewReport(QWidget* parent, const ReportJob& job, const PdfNaming& naming,
                           const QString& progressText = {});

// What the operator is told after a job: the failure in words, the PDF file with the place it was
// written to, the printer that took the pages; empty for an aborted or cancelled job.
QString PrintOutcomeText(const PrintOutcome& outcome);

// Shows PrintOutcomeText, a failure as such; nothing when it is empty.
void TellPrintOutcome(QWidget* parent, const PrintOutcome& outcome);

// The same, on a PDF file without asking and without touching the session's choice.
PrintOutcome PrintReportToPdf(QWidget* parent, const QString& path, const ReportJob& job,
                              const QString& progressText = {});

} // namespace oruk::gui
