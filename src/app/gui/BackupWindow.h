#pragma once

#include "db/Backups.h"

#include <QDialog>
#include <filesystem>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace oruk::gui {

// The backups of the main database: a list with date, subjects and measurements, a backup made
// now, and a restore of the chosen one (asked first).
class TMeBackup : public QDialog {
    Q_OBJECT
public:
    // onServer: the records are on a database server, which keeps them; nothing here applies.
    TMeBackup(std::filesystem::path mainFile, BackupSettings settings, bool onServer,
              QWidget* parent = nullptr);

    bool Restored() const { return restored_; }

    QLabel* FolderLabel = nullptr;
    QTableWidget* BackupList = nullptr;
    QPushButton* BackupButton = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* LeaveButton = nullptr;

public slots:
    void BackupNow();
    void RestoreChosen();

private:
    void Reload();
    void FollowChoice();

    std::filesystem::path mainFile_;
    BackupSettings settings_;
    bool onServer_;
    bool restored_ = false;
    std::vector<BackupEntry> entries_;
};

} // namespace oruk::gui
