#pragma once

#include "core/SharedState.h"
#include "records/RecordGrids.h"
#include "records/Records.h"

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

namespace oruk {
class DeviceControl;
} // namespace oruk

namespace oruk::gui {

class MeasurementGrid;
class SubjectList;
class ValueGrid;

// The record browser "經絡能量資料處理": subjects and their stored measurements, added, changed
// and deleted here, and one measurement loaded as the current one.
class TMeread : public QDialog {
    Q_OBJECT
public:
    // Manual entry for the browser's subject (Add) or measurement (Change; mkey names it). The
    // window is modal and writes the measurement itself.
    using ManualEntry =
        std::function<void(QWidget* parent, ManualEntryMode mode, const std::string& custNo, int mkey)>;

    TMeread(DbSession& db, SharedState& state, DeviceControl* device, QWidget* parent = nullptr);

    // Without it the two measurement entry commands stay disabled.
    void SetManualEntry(ManualEntry entry);

    BrowserGrid ActiveGrid() const { return active_; }
    std::string CountText() const;

    QToolButton* LoadButton = nullptr;
    QToolButton* AddSubjectButton = nullptr;
    QToolButton* ChangeSubjectButton = nullptr;
    QToolButton* DeleteSubjectButton = nullptr;
    QToolButton* AddDataButton = nullptr;
    QToolButton* ChangeDataButton = nullptr;
    QToolButton* DeleteDataButton = nullptr;
    QToolButton* ValuesButton = nullptr;
    QToolButton* MemoButton = nullptr;
    QToolButton* HistoryButton = nullptr; // "客戶歷程"
    QToolButton* LeaveButton = nullptr;
    QLabel* Count = nullptr;
    SubjectList* Subjects = nullptr;
    MeasurementGrid* Measurements = nullptr;
    ValueGrid* Values = nullptr;
    QWidget* Remarks = nullptr;
    QPlainTextEdit* SubjectMemo = nullptr;
    QPlainTextEdit* MeasurementMemo = nullptr;

public slots:
    void LoadFromButton();
    void LoadRecord();
    void AddSubject();
    void ChangeSubject();
    void DeleteSubject();
    void AddData();
    void ChangeData();
    void DeleteData();
    void ToggleValues();
    void ToggleRemarks();
    void ShowHistory();

private:
    QWidget* BuildToolbar();
    void ShowWindow();
    void SubjectChanged();
    void MeasurementChanged();
    void Activate(BrowserGrid grid);
    void ApplyCommands();
    void RefreshCount();
    void FillValues();
    void FillRemarks();
    void OpenManualEntry(ManualEntryMode mode);
    void Sound();
    // Runs a database step; a failure tells the operator in words.
    bool Safely(const std::function<void()>& step);

    Records records_;
    SharedState& state_;
    DeviceControl* device_;
    ManualEntry manualEntry_;
    BrowserGrid active_ = BrowserGrid::Subjects;
};

} // namespace oruk::gui
