#pragma once

#include "db/DbSession.h"
#include "records/Transfer.h"

#include <QDialog>
#include <filesystem>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QSqlQueryModel;
class QTableWidget;
class QTabWidget;
class QTableView;
class QToolButton;

namespace oruk {
class DeviceControl;
} // namespace oruk

namespace oruk::gui {

class FolderChooser;

// The import/export window "檔案匯入/匯出作業": moves the programs and the subjects with their
// measurements between the main database and a transfer file "MeTran.mdb" in a chosen folder.
class TMeFile : public QDialog {
    Q_OBJECT
public:
    TMeFile(DbSession& db, const std::filesystem::path& workDir, DeviceControl* device,
            QWidget* parent = nullptr);

    // The file copy of the transfer (tests pass one that fails as a given medium would).
    void SetFileCopy(TransferFileCopy copy) { copy_ = std::move(copy); }

    QToolButton* ExportButton = nullptr; // 資料匯出
    QToolButton* ImportButton = nullptr; // 匯入資料
    QToolButton* LeaveButton = nullptr;  // 離  開
    QTabWidget* Pages = nullptr;
    FolderChooser* ExportFolder = nullptr;
    FolderChooser* ImportFolder = nullptr;
    QListWidget* FileList = nullptr;
    QCheckBox* ExportPrograms = nullptr;
    QCheckBox* ExportRecords = nullptr;
    QCheckBox* ImportPrograms = nullptr;
    QCheckBox* ImportRecords = nullptr;
    QRadioButton* Append = nullptr;
    QRadioButton* Replace = nullptr;
    QTableWidget* PreviewTable = nullptr; // 匯入預覽: what an append would add, skip or cannot take
    QTableView* ProgramList = nullptr;
    QTableView* SubjectList = nullptr;
    QLabel* ProgramCount = nullptr;
    QLabel* SubjectCount = nullptr;
    QProgressBar* Completion = nullptr;
    QLabel* StatusBar1 = nullptr;

public slots:
    void Export();
    void Import();

private:
    QWidget* BuildToolbar();
    QWidget* BuildExportPage();
    QWidget* BuildImportPage();
    void UpdateButtons();
    void ShowSourceLists();
    void ListTransferFile();
    void OpenLists();
    void CloseLists();
    void Sound(int n);
    void Finish(const TransferOutcome& out, bool exporting);
    void ShowPreview(const ImportPreview& preview);
    bool ConfirmAppend(const ImportPreview& preview);

    DbSession& db_;
    std::filesystem::path workDir_;
    DeviceControl* device_;
    TransferFileCopy copy_;
    QSqlQueryModel* programs_ = nullptr;
    QSqlQueryModel* subjects_ = nullptr;
    bool running_ = false;
};

} // namespace oruk::gui
