#pragma once

#include "charts/painter/PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <functional>

namespace oruk::test {

// What draw paints through the painter canvas on a white w × h image at a device pixel ratio, as
// a chart box paints; with plainQt every shape and text is drawn by Qt afresh.
inline QImage PaintedImage(int w, int h, double ratio, bool plainQt,
                           const std::function<void(PainterCanvas&)>& draw) {
    QImage img(QSize(w, h) * ratio, QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::white);
    QPainter painter(&img);
    PainterCanvas canvas(painter, w, h, 96);
    canvas.SetPlainQt(plainQt);
    draw(canvas);
    painter.end();
    return img;
}

} // namespace oruk::test
