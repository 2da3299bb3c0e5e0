#include "ChartFixture.h"
#include "charts/Charts.h"
#include "charts/RecordingCanvas.h"
#include "charts/ScaledCanvas.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace oruk {
namespace {

using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

TEST(ChartBoxScale, ShrinksOnlyWhereTheBoxIsSmallerAndKeepsTheProportions) {
    struct Case {
        int w, h;
        double scale;
    } const cases[] = {
        {965, 554, 1.0},         // the designed box
        {1400, 900, 1.0},        // room to spare: the chart uses the box as it is
        {965, 277, 0.5},         // too low
        {579, 900, 0.6},         // too narrow
        {600, 300, 300.0 / 554}, // both: the tighter ratio
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ChartBoxScale(c.w, c.h, 965, 554), c.scale) << c.w << "x" << c.h;
}

// The same chart, drawn at half size through the scaled canvas, is the full-size drawing with
// every coordinate halved: same operations, texts and colours, pen widths and fonts halved
// (hairlines kept), the size reported to the chart the designed one.
TEST(ScaledCanvas, AChartDrawsItsDesignedDrawingWithCoordinatesScaledByTheFactor) {
    testing::ChartFixture fx;
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Eci, ChartKind::YinYang, ChartKind::FiveElements}) {
        RecordingCanvas full(964, 554);
        DrawScreenChart(kind, full, fx.input);
        RecordingCanvas half(482, 277);
        ScaledCanvas scaled(half, 0.5);
        ASSERT_EQ(scaled.Width(), 964);
        ASSERT_EQ(scaled.Height(), 554);
        DrawScreenChart(kind, scaled, fx.input);

        ASSERT_EQ(half.Ops().size(), full.Ops().size()) << static_cast<int>(kind);
        // Text extents come back rounded through the smaller font, so a place that follows a text
        // may move by a pixel.
        auto near = [](int scaledValue, double fullValue) {
            return std::abs(scaledValue - fullValue / 2) <= 1.0;
        };
        for (std::size_t i = 0; i < full.Ops().size(); ++i) {
            const Op& a = full.Ops()[i];
            const Op& b = half.Ops()[i];
            ASSERT_EQ(b.kind, a.kind) << i;
            EXPECT_EQ(b.text, a.text) << i;
            EXPECT_EQ(b.pen.colour, a.pen.colour) << i;
            EXPECT_EQ(b.brush, a.brush) << i;
            EXPECT_EQ(b.pen.width,
                      a.pen.width > 0 ? std::max(1, static_cast<int>(std::lround(a.pen.width / 2.0))) : 0)
                << i;
            EXPECT_EQ(b.font.size, std::max(1, static_cast<int>(std::lround(a.font.size / 2.0)))) << i;
            ASSERT_EQ(b.v.size(), a.v.size()) << i;
            for (std::size_t k = 0; k < a.v.size(); ++k)
                EXPECT_TRUE(near(b.v[k], a.v[k]))
                    << "op " << i << " value " << k << ": " << b.v[k] << " vs " << a.v[k];
            ASSERT_EQ(b.points.size(), a.points.size()) << i;
            for (std::size_t k = 0; k < a.points.size(); ++k)
                EXPECT_TRUE(near(b.points[k].x, a.points[k].x) && near(b.points[k].y, a.points[k].y)) << i;
            ASSERT_EQ(b.d.size(), a.d.size()) << i;
            for (std::size_t k = 0; k < a.d.size(); ++k)
                EXPECT_NEAR(b.d[k], k < 4 ? a.d[k] / 2 : a.d[k], 1.0) << i; // centre and radii; angles kept
        }
    }
}

TEST(ScaledCanvas, PicturesKeepTheirPixelsAndAreReportedInChartUnits) {
    RecordingCanvas target(400, 300);
    target.AddPicture("face.png", 100, 80);
    ScaledCanvas scaled(target, 0.5);
    int w = 0, h = 0;
    ASSERT_TRUE(scaled.PictureSize("face.png", w, h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 160);
    // Centred at (400, 300) in chart units: the picture's own pixels centred at (200, 150).
    ASSERT_TRUE(scaled.Picture(400 - w / 2, 300 - h / 2, "face.png"));
    EXPECT_EQ(target.Select(Kind::Picture).back().v, (std::vector<int>{150, 110}));
    EXPECT_FALSE(scaled.PictureSize("missing.png", w, h));
}

} // namespace
} // namespace oruk
