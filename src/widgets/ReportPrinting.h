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
    QString message; // for the operator when Failed
    QString target;  // the printer's name or the PDF file
};

// The printer chosen in this session: the system's default printer until "列印設定" chooses
// another one (or a PDF file); every window prints on it.
QPrinter& SessionPrinter();

// "列印設定": the system's printer dialog on the session printer; the choice holds for the next
// print. False when the operator cancels (nothing changes then).
bool SetUpPrinter(QWidget* parent);

// Print to this PDF file from now on, as choosing "print to file" in the dialog does.
void ChoosePdfFile(const QString& path);

// Runs the job on the session printer with the progress box "列印" shown, whose "中斷列印" ends
// the job with no output. A PDF target is written under a temporary name and appears only when the
// job completes; a target that exists and is not a regular file is refused. When the session has
// a PDF target without a file name, the operator is asked for one first (Cancelled if not given).
PrintOutcome PrintReport(QWidget* parent, const ReportJob& job, const QString& progressText = {});

// The same, on a PDF file without asking and without touching the session's choice.
PrintOutcome PrintReportToPdf(QWidget* parent, const QString& path, const ReportJob& job,
                              const QString& progressText = {});

} // namespace oruk::gui
