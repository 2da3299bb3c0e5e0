/*
 * A widget that keeps a drawing function and draws it on a white background. By default it draws
 * the whole function on every repaint. With KeepPicture it caches a pixmap instead, redrawn in
 * full only when stale_ is set by Redraw, a resize or a new drawing, and otherwise only extended
 * by the Append functions. DrawOn scales the drawing down when the box is smaller than the design
 * size.
 */
#include "widgets/ChartView.h"

#include "charts/ScaledCanvas.h"
#include "charts/painter/PainterCanvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace oruk {

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    // Every repaint covers the whole widget, either with a white fill or with a pixmap of the
    // widget's full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void ChartView::ShowChart(ChartKind kind, const ChartInput& input) {
    // The input is copied into the lambda, but whatever it refers to is drawn again at each
    // repaint.
    ShowDrawing([kind, input](Canvas& c) { DrawScreenChart(kind, c, input); });
}

void ChartView::ShowDrawing(std::function<void(Canvas&)> draw) {
    draw_ = std::move(draw);
    Redraw();
}

void ChartView::Clear() {
    draw_ = nullptr;
    Redraw();
}

void ChartView::KeepPicture(bool keep) {
    keep_ = keep;
    picture_ = QPixmap();
    Redraw();
}

void ChartView::Append(std::function<void(Canvas&)> more) {
    // A pending full drawing, or drawing without a kept picture, already draws what is appended,
    // so the function is dropped.
    if (!keep_ || stale_) {
        update(); // the full drawing draws it anyway
        return;
    }
    appended_.push_back(std::move(more));
    update();
}

void ChartView::Redraw() {
    stale_ = true;
    appended_.clear();
    update();
}

void ChartView::SetDesignSize(QSize size) {
    design_ = size;
    // The minimum is the design size times 0.6: 800 x 600 gives 480 x 360.
    setMinimumSize((QSizeF(size) * kSmallestScale).toSize());
    updateGeometry();
    Redraw();
}

QSize ChartView::sizeHint() const {
    return design_.isValid() ? design_ : QWidget::sizeHint();
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Redraw();
}

void ChartView::paintEvent(QPaintEvent*) {
    if (keep_) {
        PaintKeptPicture();
        QPainter(this).drawPixmap(0, 0, picture_);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DrawOn(painter, draw_);
}

void ChartView::PaintKeptPicture() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The picture is rebuilt when stale or when the widget's pixels change. For example, a 400 x
    // 300 widget moved to a screen of ratio 2 needs an 800 x 600 picture.
    if (stale_ || picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
        picture_ = QPixmap(pixels);
        picture_.setDevicePixelRatio(ratio);
        QPainter painter(&picture_);
        painter.fillRect(rect(), Qt::white);
        DrawOn(painter, draw_);
        stale_ = false;
        // The full drawing already contains everything appended, so the queue is emptied.
        appended_.clear();
        return;
    }
    if (appended_.empty())
        return;
    QPainter painter(&picture_);
    for (const auto& more : appended_)
        DrawOn(painter, more);
    appended_.clear();
}

void ChartView::DrawOn(QPainter& painter, const std::function<void(Canvas&)>& draw) {
    // Without a drawing, the box stays white.
    if (!draw)
        return;
    PainterCanvas canvas(painter, width(), height(), logicalDpiX());
    // A box at least as large as the design size draws at full size and is never enlarged. A
    // smaller one wraps the canvas in ScaledCanvas.
    const double scale =
        design_.isValid() ? ChartBoxScale(width(), height(), design_.width(), design_.height()) : 1.0;
    if (scale >= 1.0) {
        draw(canvas);
        return;
    }
    ScaledCanvas scaled(canvas, scale);
    draw(scaled);
}

} // namespace oruk
