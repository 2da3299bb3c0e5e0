#include "widgets/ChartView.h"

#include "charts/ScaledCanvas.h"
#include "charts/painter/PainterCanvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace oruk {

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void ChartView::ShowChart(ChartKind kind, const ChartInput& input) {
    ShowDrawing([kind, input](Canvas& c) { DrawScreenChart(kind, c, input); });
}

void ChartView::ShowDrawing(std::function<void(Canvas&)> draw) {
    draw_ = std::move(draw);
    update();
}

void ChartView::Clear() {
    draw_ = nullptr;
    update();
}

void ChartView::SetDesignSize(QSize size) {
    design_ = size;
    setMinimumSize((QSizeF(size) * kSmallestScale).toSize());
    updateGeometry();
    update();
}

QSize ChartView::sizeHint() const {
    return design_.isValid() ? design_ : QWidget::sizeHint();
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!draw_)
        return;
    PainterCanvas canvas(painter, width(), height(), logicalDpiX());
    const double scale =
        design_.isValid() ? ChartBoxScale(width(), height(), design_.width(), design_.height()) : 1.0;
    if (scale >= 1.0) {
        draw_(canvas);
        return;
    }
    ScaledCanvas scaled(canvas, scale);
    draw_(scaled);
}

} // namespace oruk
