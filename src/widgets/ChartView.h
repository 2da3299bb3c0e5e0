#pragma once

#include "charts/Charts.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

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
    // Keeps what it drew as a picture: a repaint then shows the picture, Append adds to it, and
    // only Redraw (or a new drawing or size) draws everything again. For a drawing that grows
    // many times a second, like a live trace.
    void KeepPicture(bool keep);
    // Draws more on top of the kept picture at the next repaint; the full drawing must draw it
    // too, as it replaces the picture whenever it is drawn again.
    void Append(std::function<void(Canvas&)> more);
    // Draws everything again at the next repaint.
    void Redraw();
    // The size the charts were designed for: the box asks for it and, when a small screen gives it
    // less, draws the chart at that size scaled down (never below kSmallestScale of it).
    void SetDesignSize(QSize size);
    QSize sizeHint() const override;

    static constexpr double kSmallestScale = 0.6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawOn(QPainter& painter, const std::function<void(Canvas&)>& draw);
    void PaintKeptPicture();

    std::function<void(Canvas&)> draw_;
    QSize design_;
    bool keep_ = false;
    bool stale_ = true;
    QPixmap picture_;
    std::vector<std::function<void(Canvas&)>> appended_;
};

} // namespace oruk
