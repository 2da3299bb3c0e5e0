#pragma once

#include "analysis/ValueGridCells.h"
#include "core/SharedState.h"
#include "measurement/ManualEntry.h"

#include <QDialog>
#include <array>
#include <string>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QTimeEdit;
class QToolButton;

namespace oruk {
class Records;
}

namespace oruk::gui {

class ValueGrid;

// What the record browser has selected when it opens the manual entry to change its measurement
// or to add one to its subject.
struct ManualEntrySource {
    int mkey = 0;
    std::string custNo;
};

// Manual entry of the 24 values, in the mode set in ManualEntryMode: change a stored measurement,
// add one to a subject, or edit the measurement window's current one. Works on its own copy and
// writes only on save.
class TMemnu : public QDialog {
    Q_OBJECT
public:
    // records: the main database (Change and Add; may be null for Current).
    TMemnu(SharedState& state, Records* records, ManualEntrySource source = {}, QWidget* parent = nullptr);

    ManualEntryMode Mode() const { return mode_; }
    bool Saved() const { return saved_; }

    QToolButton* SaveButton = nullptr;
    QToolButton* ClearButton = nullptr;
    QToolButton* CancelButton = nullptr;
    QToolButton* VoltageButton = nullptr;
    std::array<QAction*, 2> VoltageItem{}; // standard, high
    QCheckBox* DateTick = nullptr;
    QDateEdit* DatePicker = nullptr;
    QTimeEdit* TimePicker = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* TitleText = nullptr;
    QLabel* TitleEnglish = nullptr;
    ValueGrid* Grid = nullptr;
    QLabel* StatusBar1 = nullptr;

public slots:
    void Save();
    void ClearValues();
    void SetHighVoltage(bool high);
    // Escape and the close box: closes, after asking when something was changed.
    void reject() override;

private:
    void Load();
    void ShowSheet();
    ManualInputs Inputs() const;
    void CellCommitted(GridCell cell, const QString& text);
    void NormaliseAll();
    void ShowPickers(double shown, bool ticked, bool enabled);
    void UpdateClearButton();
    bool StoreInDatabase(const MeasurementRecord& record);

    SharedState& state_;
    Records* records_;
    ManualEntrySource source_;
    ManualEntryMode mode_ = ManualEntryMode::Current;
    bool high_ = false;
    bool saved_ = false;
    QString status_;
    ManualSheet sheet_;
    ManualInputs opened_; // what the window showed when it opened
};

} // namespace oruk::gui
