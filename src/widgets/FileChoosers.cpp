/*
 * Builds and runs modal system file dialogs for choosing a program or a parameter file. Each
 * returns the first selected path, or an empty text when the operator cancels.
 */
#include "widgets/FileChoosers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace oruk::gui {

QString ProgramFileFilter() {
    return QStringLiteral("All (*)");
}

QString AnyFileFilter() {
    return QStringLiteral("All Files (*)");
}

QString ChooseProgramFile(QWidget* parent, const QString& current) {
    QFileDialog dlg(parent, QStringLiteral("設定執行程式或功能"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(ProgramFileFilter());
    // Only files that can be run, and folders to walk through.
    dlg.setFilter(QDir::Executable | QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
    const QString trimmed = current.trimmed();
    // A current path containing a slash opens in that file's folder, e.g. "/opt/tool/run" starts
    // in "/opt/tool". A bare name or an empty text starts in /usr/bin.
    dlg.setDirectory(trimmed.contains(QLatin1Char('/')) ? QFileInfo(trimmed).absolutePath()
                                                        : QStringLiteral("/usr/bin"));
    // An accepted dialog with no selected file still counts as cancelled.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        return dlg.selectedFiles().first();
    return {};
}

QString ChooseParameterFile(QWidget* parent) {
    QFileDialog dlg(parent, QStringLiteral("設定參數或外部檔案"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(AnyFileFilter());
    dlg.setDirectory(QDir::homePath());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        return dlg.selectedFiles().first();
    return {};
}

} // namespace oruk::gui
