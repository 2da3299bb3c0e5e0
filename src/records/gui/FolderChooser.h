#pragma once

#include "records/TransferDecisions.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTreeView;

namespace oruk::gui {

// The drive and folder lists of the transfer pages: the offered volumes in a drop-down, the
// folders of the chosen one as a tree, and the chosen folder's path, which can also be typed
// (a network folder, say).
class FolderChooser : public QWidget {
    Q_OBJECT
public:
    FolderChooser(const QString& caption, const std::vector<TransferVolume>& volumes,
                  QWidget* parent = nullptr);

    QString Folder() const { return folder_; }
    // Goes to an existing folder; anything else leaves the choice as it was.
    bool SetFolder(const QString& folder);

    QComboBox* Volumes = nullptr;
    QLabel* Caption = nullptr;
    QTreeView* Folders = nullptr;
    QLineEdit* Path = nullptr;

signals:
    void folderChanged(const QString& folder);

private:
    void ShowVolume(int index);

    QFileSystemModel* model_ = nullptr;
    std::vector<TransferVolume> volumes_;
    QString folder_;
};

} // namespace oruk::gui
