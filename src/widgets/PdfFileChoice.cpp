/*
 * Builds and checks the file names a report's PDF is written under. SafeFileNamePart cleans each
 * text, ProposedPdfName joins the number, kind and time into one name, and ProposedPdfPath places
 * that name in the earlier file's folder or the home folder. CheckPdfTarget takes the operator's
 * choice, adds ".pdf" when it is missing, refuses a target through RefusedPdfTarget, and asks
 * before an existing file is replaced. The functions share no state; they only query the file
 * system.
 */
#include "widgets/PdfFileChoice.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

namespace oruk::gui {

QString SafeFileNamePart(const QString& text) {
    static const QString kRefused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        out += (ch.unicode() < 0x20 || ch.unicode() == 0x7F || kRefused.contains(ch)) ? QChar(u'_') : ch;
    // A name ending in a blank or a dot is refused or changed by some file systems.
    qsizetype first = 0, last = out.size();
    auto trimmed = [](QChar ch) { return ch.isSpace() || ch == u'.'; };
    // Blanks and dots are cut from both ends, never from inside: " .x.y. " gives "x.y", and a text
    // made only of blanks and dots gives an empty string.
    while (first < last && trimmed(out[first]))
        ++first;
    while (last > first && trimmed(out[last - 1]))
        --last;
    return out.mid(first, last - first);
}

QString ProposedPdfName(const QString& custNo, const QString& kind, const QDateTime& at) {
    const QString number = SafeFileNamePart(custNo);
    const QString rest =
        SafeFileNamePart(kind) + u'_' + at.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".pdf");
    // An empty or fully refused number drops its part and its separator, giving
    // "<kind>_yyyyMMdd_HHmm.pdf" instead of "_<kind>_…".
    return number.isEmpty() ? rest : number + u'_' + rest;
}

QString ProposedPdfPath(const QString& earlierFile, const QString& custNo, const QString& kind,
                        const QDateTime& at) {
    QString folder;
    if (!earlierFile.trimmed().isEmpty()) {
        const QFileInfo earlier(earlierFile);
        // The earlier folder is used only while it still exists; a removed folder falls back to
        // the home folder.
        if (earlier.absoluteDir().exists())
            folder = earlier.absolutePath();
    }
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(ProposedPdfName(custNo, kind, at));
}

std::optional<QString> RefusedPdfTarget(const QString& path) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("沒有指定列印的檔案名稱。");
    std::error_code ec;
    // The error_code overload does not throw. When the status cannot be read, the path is not
    // refused here.
    const auto status = std::filesystem::status(path.toStdString(), ec);
    // A missing path is allowed because it is a new file; a directory or another non-regular entry
    // is refused.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return QStringLiteral("「%1」不是一般檔案，不能寫入列印資料。").arg(path);
    return std::nullopt;
}

PdfTargetCheck CheckPdfTarget(const QString& chosen) {
    PdfTargetCheck check;
    check.path = chosen;
    // The ending is matched case-insensitively, so "a.PDF" is kept and "a" becomes "a.pdf". A
    // blank name gets no suffix, so RefusedPdfTarget still refuses it.
    if (!chosen.trimmed().isEmpty() && !chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        check.path += QStringLiteral(".pdf");
    // The step stays at its default Refuse, and the message holds the reason.
    if (auto refused = RefusedPdfTarget(check.path)) {
        check.message = *refused;
        return check;
    }
    if (QFileInfo::exists(check.path)) {
        check.step = PdfTargetStep::AskToReplace;
        // The name alone: the folder is the one the dialog just showed, and a whole path would
        // push the question out of the message box.
        check.message = QStringLiteral("檔案「%1」已經存在，要以這份報表取代它嗎？")
                            .arg(QFileInfo(check.path).fileName());
    } else {
        check.step = PdfTargetStep::Write;
    }
    return check;
}

QString PdfWrittenText(const QString& path) {
    return QStringLiteral("報表已存成 PDF 檔案：\n%1").arg(path);
}

} // namespace oruk::gui
