#include "ChartFixture.h"
#include "PaintedImage.h"
#include "charts/painter/PainterCanvas.h"
#include "charts/painter/ShapeSprites.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace oruk {
namespace {

// A chart painted as the chart box paints it, at a device pixel ratio.
QImage Paint(ChartKind kind, const ChartInput& in, double ratio, bool plainQt) {
    return test::PaintedImage(965, 554, ratio, plainQt,
                              [&](PainterCanvas& c) { DrawScreenChart(kind, c, in); });
}

// Largest difference of one colour channel between two images of one size.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            largest =
                std::max({largest, std::abs(qRed(la[x]) - qRed(lb[x])),
                          std::abs(qGreen(la[x]) - qGreen(lb[x])), std::abs(qBlue(la[x]) - qBlue(lb[x]))});
    }
    return largest;
}

// Every chart at 100 % and 150 %: the first paint draws everything, sectors outlined in their own
// colour as one widened fill; the second keeps the shapes it met before, later ones copy them. The
// first must show what Qt draws, but for antialiasing shades along the edges; the copies must show
// it but for the rounding of a blended edge pixel. A widened sector that is too small or too big,
// a picture kept at the wrong place, size or scale, or a shape left out, changes whole runs of
// pixels by far more.
TEST(ShapeSprites, ChartsLookAsDrawnDirectly) {
    testing::ChartFixture fx;
    const ChartKind kinds[] = {ChartKind::EnergyBalance, ChartKind::Eci,     ChartKind::Autonomic,
                               ChartKind::Bar,           ChartKind::Slope,   ChartKind::Ryodoraku,
                               ChartKind::YinYang,       ChartKind::QiBlood, ChartKind::FiveElements};
    const char* keep = std::getenv("ORUK_CHART_OUTPUT"); // a folder to look at both side by side
    for (double ratio : {1.0, 1.5}) {
        ShapeSprites::Shared().Clear();
        for (ChartKind kind : kinds) {
            const std::string name = std::string(ChartName(kind)) + "@" + std::to_string(ratio).substr(0, 3);
            SCOPED_TRACE(name);
            const QImage plain = Paint(kind, fx.input, ratio, true);
            const QImage first = Paint(kind, fx.input, ratio, false);
            EXPECT_LE(LargestDifference(first, plain), 32);
            for (int paint = 2; paint <= 3; ++paint)
                EXPECT_LE(LargestDifference(Paint(kind, fx.input, ratio, false), plain), 2)
                    << "paint " << paint;
            if (keep && *keep) {
                first.save(QString::fromStdString(std::string(keep) + "/" + name + "-own.png"));
                plain.save(QString::fromStdString(std::string(keep) + "/" + name + "-qt.png"));
            }
        }
        EXPECT_GT(ShapeSprites::Shared().Bytes(), 0u);
    }
}

// The sprite drawn for a shape met a second time sits on the same device pixels at any offset of
// the painter and in a box whose top-left corner lies between pixels.
TEST(ShapeSprites, KeptShapeLandsOnItsPixels) {
    ShapeSprites::Shared().Clear();
    for (QPointF offset : {QPointF(0, 0), QPointF(17, 9), QPointF(-3.5, 40.25)}) {
        SCOPED_TRACE(std::to_string(offset.x()) + "," + std::to_string(offset.y()));
        auto draw = [&](bool plainQt) {
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            painter.translate(offset);
            PainterCanvas canvas(painter, 300, 200, 96);
            canvas.SetPlainQt(plainQt);
            canvas.pen = Pen{{0x80, 0x80, 0x80}, 3, PenStyle::Solid};
            canvas.brush = Brush{{0xDD, 0xDE, 0xFF}, BrushStyle::Solid};
            canvas.Ellipse(20, 15, 250, 170);
            canvas.pen = Pen{{0xEE, 0x10, 0x10}, 2, PenStyle::Solid};
            canvas.Pie(130.3, 92.7, 90.4, 60.2, 100, 130);
            painter.end();
            return img;
        };
        const QImage plain = draw(true);
        for (int paint = 1; paint <= 3; ++paint)
            EXPECT_LE(LargestDifference(draw(false), plain), 2) << "paint " << paint;
    }
}

TEST(ShapeSprites, KeepsShapesFromTheirSecondSightingWithinItsBounds) {
    ShapeSprites sprites;
    ShapeSprites::Key a{}, b{};
    a[0] = 1;
    b[0] = 2;
    QImage got;
    EXPECT_EQ(sprites.Look(a, got), ShapeSprites::Sighting::First);
    EXPECT_EQ(sprites.Look(b, got), ShapeSprites::Sighting::First);
    ASSERT_EQ(sprites.Look(a, got), ShapeSprites::Sighting::Second);
    QImage pic(10, 10, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::red);
    sprites.Keep(a, pic);
    ASSERT_EQ(sprites.Look(a, got), ShapeSprites::Sighting::Kept);
    EXPECT_EQ(got, pic);
    EXPECT_EQ(sprites.Bytes(), static_cast<std::size_t>(pic.sizeInBytes()));

    // Pictures beyond the byte bound push out the least recently used; a too large one is not kept.
    const int side = 1024; // 4 MiB each
    QImage big(side, side, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::blue);
    const int count = static_cast<int>(ShapeSprites::kMaxBytes / big.sizeInBytes()) + 3;
    for (int i = 0; i < count; ++i) {
        ShapeSprites::Key k{};
        k[0] = 100 + i;
        sprites.Keep(k, big);
        if (i == 0) {
            EXPECT_EQ(sprites.Look(a, got), ShapeSprites::Sighting::Kept); // a is now the newer one
        }
    }
    EXPECT_LE(sprites.Bytes(), ShapeSprites::kMaxBytes);
    ShapeSprites::Key firstBig{};
    firstBig[0] = 101; // the second big one, older than a's last use
    EXPECT_NE(sprites.Look(firstBig, got), ShapeSprites::Sighting::Kept);
    QImage huge(4096, 4096, QImage::Format_ARGB32_Premultiplied);
    ShapeSprites::Key h{};
    h[0] = 9;
    const std::size_t before = sprites.Bytes();
    sprites.Keep(h, huge);
    EXPECT_EQ(sprites.Bytes(), before);

    // The shapes remembered as seen are bounded too: the oldest is forgotten and starts again.
    ShapeSprites fresh;
    for (std::size_t i = 0; i <= ShapeSprites::kMaxSeen; ++i) {
        ShapeSprites::Key k{};
        k[0] = static_cast<double>(i);
        EXPECT_EQ(fresh.Look(k, got), ShapeSprites::Sighting::First);
    }
    ShapeSprites::Key oldest{};
    EXPECT_EQ(fresh.Look(oldest, got), ShapeSprites::Sighting::First);
}

} // namespace
} // namespace oruk
