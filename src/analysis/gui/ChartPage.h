#pragma once

#include "charts/Charts.h"

#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QTableView;
class QTimer;
class QToolButton;

namespace oruk {
class ChartView;
} // namespace oruk

namespace oruk::gui {

class AnalysisSession;
class TALed;

// Page 2 of the analysis window, "分析圖表": the five family buttons, the chart buttons of the chosen
// family, the chart box, the low-energy warning and the record list that "載入分析紀錄" lays over
// the chart.
class ChartPage : public QWidget {
    Q_OBJECT
public:
    // recordList and unfinished are the window's (made before the page); the page lays them out.
    ChartPage(AnalysisSession& session, QTableView* recordList, QLabel* unfinished, QWidget* parent);

    // Shows the session's chosen chart of its analysis with the buttons of the choice.
    void Show();
    // The chart the box shows now; nothing when the family shows none.
    std::optional<ChartKind> Shown() const { return shown_; }
    void HideRecordList();
    void StopBlinking();

    std::array<QToolButton*, 5> FamilyButton{};
    std::array<QToolButton*, 3> ChartButton{};
    QLabel* ChartCaption = nullptr;
    ChartView* Chart = nullptr;
    TALed* LowEnergyLamp2 = nullptr;
    QLabel* LowEnergyLabel = nullptr;        // "平均能量過低"
    QToolButton* RecordListButton = nullptr; // "載入分析紀錄"

signals:
    // A chart is shown; its status-bar text.
    void chartShown(const QString& status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AnalysisSession& session_;
    QWidget* overlay_ = nullptr; // the record list over the chart
    QTimer* blink_ = nullptr;
    std::optional<ChartKind> shown_;
};

} // namespace oruk::gui
