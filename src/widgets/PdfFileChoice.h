#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace oruk::gui {

// Which report a PDF file holds; part of the name proposed for it.
inline constexpr const char* kAnalysisReportKind = "分析報告";
inline constexpr const char* kComparisonReportKind = "比對報告";
inline constexpr const char* kHistoryReportKind = "歷程報告";

// A text made fit for a file name: characters that file systems refuse (/ \ : * ? " < > | and
// control characters) become "_"; blanks and dots at either end are dropped.
QString SafeFileNamePart(const QString& text);

// The name a report's PDF file is proposed under: "<number>_<kind>_YYYYMMDD_HHMM.pdf", without the
// number part when there is no subject number. Each job gets a name of its own, so that one report
// does not silently take the place of another.
QString ProposedPdfName(const QString& custNo, const QString& kind, const QDateTime& at);

// Where the next PDF file is proposed: in the folder of the one written before (or the one chosen
// in the printer dialog), else in the home folder.
QString ProposedPdfPath(const QString& earlierFile, const QString& custNo, const QString& kind,
                        const QDateTime& at);

// What becomes of the file the operator chose in the file dialog.
enum class PdfTargetStep {
    Write,        // a new file
    AskToReplace, // a regular file that exists: replaced only when the operator says so
    Refuse,       // no name, or something that is not a regular file: never touched
};

struct PdfTargetCheck {
    PdfTargetStep step = PdfTargetStep::Refuse;
    QString path;    // the chosen name, with ".pdf" added when it has no such ending
    QString message; // for the operator: the question (AskToReplace) or the reason (Refuse)
};

PdfTargetCheck CheckPdfTarget(const QString& chosen);

// Why a report may not be written to this path (no name; something there that is not a regular
// file), or nothing when it may.
std::optional<QString> RefusedPdfTarget(const QString& path);

// What the operator is told when a report went to a PDF file.
QString PdfWrittenText(const QString& path);

} // namespace oruk::gui
