#pragma once

#include "core/SharedState.h"
#include "records/SubjectHistory.h"

#include <QDialog>

class QComboBox;
class QLabel;

namespace oruk::gui {
class PrivacySwitch;
}
class QTableView;
class QToolButton;

namespace oruk {
class ChartView;
} // namespace oruk

namespace oruk::gui {

class HistoryTableModel;

// The history window "客戶歷程": every stored measurement of one subject in date order, as a chart
// of the indices (or of one meridian) over time and a table of the visits with their changes.
// Selecting a visit loads it as the current measurement, as the record browser's load does.
class THistoryWindow : public QDialog {
    Q_OBJECT
public:
    THistoryWindow(DbSession& db, SharedState& state, const Subject& subject, QWidget* parent = nullptr);
    ~THistoryWindow() override;

    const History& Shown() const { return history_.history; }
    // The chart's choice: 0 the indices, 1..12 a meridian.
    int FollowedMeridian() const { return meridian_; }

    QToolButton* PrintButton = nullptr;
    QToolButton* PreviewButton = nullptr;
    QToolButton* SetupButton = nullptr;
    QToolButton* LeaveButton = nullptr;
    QComboBox* FollowChoice = nullptr; // "圖表內容"
    QLabel* SubjectText = nullptr;
    PrivacySwitch* Privacy = nullptr; // "隱私模式"
    QLabel* StatusText = nullptr;
    ChartView* Chart = nullptr;
    QTableView* VisitTable = nullptr;

private:
    QWidget* BuildToolbar();
    void ShowSubjectText();
    void Follow(int meridian);
    void VisitChosen(int row);
    void Print(bool preview);

    Records records_;
    SharedState& state_;
    SubjectHistory history_;
    HistoryTableModel* model_ = nullptr;
    int meridian_ = 0;
    bool quiet_ = false;
};

// Opens the history window on the shared state's current subject (modal); tells the operator in
// words when it is not stored or the database cannot be read.
void ShowHistoryOfCurrentSubject(DbSession& db, SharedState& state, QWidget* parent);

} // namespace oruk::gui
