#pragma once

#include "charts/Charts.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace oruk {

// The chart box of a window: draws the chosen chart with the box's current size on every repaint.
// The input's result and tables must outlive the view (or be replaced before the next repaint).
class ChartView : public QWidget {
public:
    explicit ChartView(QWidget* parent = nullptr);

    // Shows one of the analysis charts.
    void ShowChart(ChartKind kind, const ChartInput& input);
    // Shows any drawing (the comparison chart, for one).
    void ShowDrawing(std::function<void(Canvas&)> draw);
    // Empties the box.
    void Clear();
    // The size the charts were designed for: the box asks for it and, when a small screen gives it
    // less, draws the chart at that size scaled down (never below kSmallestScale of it).
    void SetDesignSize(QSize size);
    QSize sizeHint() const override;

    static constexpr double kSmallestScale = 0.6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(Canvas&)> draw_;
    QSize design_;
};

} // namespace oruk
