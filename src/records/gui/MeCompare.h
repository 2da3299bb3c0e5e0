#pragma once

#include "charts/Comparison.h"
#include "core/SharedState.h"
#include "records/Records.h"

#include <QDialog>
#include <array>

class QLabel;
class QToolButton;

namespace oruk {
class Canvas;
class ChartView;
} // namespace oruk

namespace oruk::gui {

class MeasurementGrid;
class SubjectList;

// The energy comparison window "能量比對": the current measurement beside one stored measurement
// of any subject, chosen by a double-click in the measurement grid, drawn as bars or a line and
// printed on one page. It changes no row of the database and nothing of the shared state.
class TMeCompare : public QDialog {
    Q_OBJECT
public:
    TMeCompare(SharedState& state, DbSession& main, QWidget* parent = nullptr);

    // The stored measurement becomes the comparison data; number and name from the subject row.
    void ChooseComparison(const Subject& subject, const StoredMeasurement& stored);
    const ComparisonInput& Input() const { return input_; }
    // The chart as the chart box paints it.
    void DrawChart(Canvas& canvas) const;

    SubjectList* Subjects = nullptr;
    MeasurementGrid* Measurements = nullptr; // the selected subject's, newest first
    QToolButton* BarButton = nullptr;        // "長條圖"
    QToolButton* LineButton = nullptr;       // "曲線圖"
    QToolButton* PrintButton = nullptr;      // "列  印"
    QToolButton* PreviewButton = nullptr;    // "預覽列印"
    QToolButton* SetupButton = nullptr;      // "列印設定"
    QToolButton* LeaveButton = nullptr;      // "離  開"
    // The data panel: [0] source, [1] comparison; number, name, energy, potential, date, time.
    std::array<std::array<QLabel*, 6>, 2> Value{};
    QLabel* ChartCaption = nullptr;
    ChartView* Chart = nullptr;
    QLabel* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* BuildToolbar();
    QWidget* BuildDataPanel();
    void LoadMeasurements();
    void ChooseFromGrid();
    void SetChartMode(bool line);
    void ShowBlock(int block, const ComparisonSide* side);
    // Prints the comparison report, or shows it in the preview first.
    void Print(bool preview);
    void PrintSetup();

    SharedState& state_;
    Records records_;
    ComparisonInput input_;
};

} // namespace oruk::gui
