#include "charts/painter/PainterCanvas.h"
#include "widgets/ChartView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace oruk {
namespace {

QApplication& App() {
    static int argc = 1;
    static char arg0[] = "widgets_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Thick outlines of the kind a chart box keeps as pictures once it has drawn them twice.
void DrawShapes(Canvas& c) {
    c.pen = Pen{{0x80, 0x80, 0x80}, 3, PenStyle::Solid};
    c.brush = Brush{{0xDD, 0xDE, 0xFF}, BrushStyle::Solid};
    c.Ellipse(20, 15, 250, 170);
    c.pen = Pen{{0xEE, 0x10, 0x10}, 2, PenStyle::Solid};
    c.brush.style = BrushStyle::None;
    c.Pie(130.3, 92.7, 90.4, 60.2, 100, 130);
}

// A chart box away from its window's corner: the kept pictures land where Qt draws the shapes, on
// every repaint, and not shifted by the box's place in the window.
TEST(ChartViewKeptShapes, LandWhereTheShapesAreDrawn) {
    App();
    const QRect place(37, 53, 300, 200);
    QImage expected(place.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        PainterCanvas canvas(painter, place.width(), place.height(), expected.logicalDpiX());
        canvas.SetPlainQt(true);
        DrawShapes(canvas);
    }
    QWidget window;
    window.resize(400, 300);
    ChartView view(&window);
    view.setGeometry(place);
    view.ShowDrawing(DrawShapes);
    for (int paint = 1; paint <= 3; ++paint) {
        const QImage shot = window.grab().toImage().copy(place).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), expected.size());
        int largest = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb a = shot.pixel(x, y), b = expected.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(largest, 2) << "paint " << paint;
    }
}

} // namespace
} // namespace oruk
