/*
 * Implements a folder picker in which a volume drop-down, a directory-only file tree and an
 * editable path field stay in step. Every way of changing the choice goes through SetFolder:
 * picking a volume, clicking a folder or finishing an edit. SetFolder checks the folder exists and
 * normalises its path. It then moves the drop-down and tree root to the volume holding it, selects
 * the tree node, and emits folderChanged only when the path really changes. The constructor starts
 * on the first volume when there is one.
 */
#include "records/gui/FolderChooser.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace oruk::gui {

FolderChooser::FolderChooser(const QString& caption, const std::vector<TransferVolume>& volumes,
                             QWidget* parent)
    : QWidget(parent), volumes_(volumes) {
    Volumes = new QComboBox(this);
    Volumes->setObjectName(QStringLiteral("DriveList"));
    Volumes->setAccessibleName(QStringLiteral("磁碟機"));
    // Each item carries the volume's path as its data, next to the label.
    for (const TransferVolume& v : volumes_)
        Volumes->addItem(QString::fromStdString(v.label), QString::fromStdString(v.path.string()));

    Caption = new QLabel(caption, this);
    Path = new QLineEdit(this);
    Path->setObjectName(QStringLiteral("FolderPath"));
    Path->setAccessibleName(caption);
    Caption->setBuddy(Path);

    model_ = new QFileSystemModel(this);
    // Only directories are listed, without "." and "..". Read-only keeps the tree from renaming or
    // moving them.
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    Folders = new QTreeView(this);
    Folders->setObjectName(QStringLiteral("FolderList"));
    Folders->setAccessibleName(caption);
    Folders->setModel(model_);
    // Only the name column stays; the other columns are hidden.
    for (int c = 1; c < model_->columnCount(); ++c)
        Folders->hideColumn(c);
    Folders->header()->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Volumes);
    layout->addWidget(Caption);
    layout->addWidget(Path);
    layout->addWidget(Folders, 1);

    connect(Volumes, &QComboBox::activated, this, [this](int i) { ShowVolume(i); });
    connect(Folders, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { SetFolder(model_->filePath(i)); });
    // A typed path that is not an existing folder is replaced by the current choice again, so the
    // field does not keep a path that was not accepted.
    connect(Path, &QLineEdit::editingFinished, this, [this] {
        if (!SetFolder(Path->text().trimmed()))
            Path->setText(QDir::toNativeSeparators(folder_));
    });
    if (!volumes_.empty())
        ShowVolume(0);
}

void FolderChooser::ShowVolume(int index) {
    // Out-of-range indexes, such as -1, are ignored.
    if (index < 0 || index >= static_cast<int>(volumes_.size()))
        return;
    const QString root = QString::fromStdString(volumes_[index].path.string());
    // setRootPath sets the folder the model lists and returns its index, which becomes the tree's
    // root.
    Folders->setRootIndex(model_->setRootPath(root));
    SetFolder(root);
}

bool FolderChooser::SetFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    // cleanPath of the absolute path removes ".." parts and doubled separators. So
    // "/media/usb/../usb/" and "/media/usb" count as the same folder.
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    Path->setText(path);
    // The drop-down follows to the volume that holds the folder (the longest matching root).
    int best = -1, bestLength = -1;
    for (int i = 0; i < static_cast<int>(volumes_.size()); ++i) {
        const QString root = QString::fromStdString(volumes_[i].path.string());
        // A root that already ends in a separator, like "/", is used as it is; otherwise one is
        // added, so "/mediax" is not taken as inside "/media". With roots "/" and "/media/usb",
        // the folder "/media/usb/data" picks the longer root.
        const bool holds = path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
        if (holds && root.size() > bestLength)
            best = i, bestLength = root.size();
    }
    // The tree root is reset only when the volume changes, so moving within one volume keeps the
    // tree as it is.
    if (best >= 0 && best != Volumes->currentIndex()) {
        Volumes->setCurrentIndex(best);
        Folders->setRootIndex(model_->setRootPath(QString::fromStdString(volumes_[best].path.string())));
    }
    const QModelIndex at = model_->index(path);
    // When the model gives no valid index for the path, the tree's selection is left as it was and
    // only the text changes.
    if (at.isValid()) {
        Folders->setCurrentIndex(at);
        Folders->scrollTo(at); // opens the folders above it
    }
    // Because it emits only on a real change, choosing the folder that is already chosen does not
    // signal again.
    if (path != folder_) {
        folder_ = path;
        emit folderChanged(folder_);
    }
    return true;
}

} // namespace oruk::gui
