/*
 * Checks the calibration chart and the calibration view by drawing onto a RecordingCanvas, which
 * keeps each drawing call as an Op, and then selecting ops by kind, pen style and colour. The
 * scale test maps time and deviation to pixels. The grid tests count dotted, solid and tick lines,
 * the frame and the text labels with their positions. The curve test reads the curve segments
 * drawn over the grid, and the view tests compare idle texts, button states, lamp looks and meter
 * clamping with fixed values.
 */
#include "charts/RecordingCanvas.h"
#include "measurement/CalibrationChart.h"
#include "measurement/CalibrationView.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace oruk {
namespace {

using Kind = RecordingCanvas::Kind;

// 640 x 215: a drawing area of 600 x 200 right of the 40-pixel label strip.
constexpr int kW = 640, kH = 215;

// Keeps grid-green lines of one pen style whose longer extent, horizontal or vertical, is at least
// minLength. An Op's v holds x1, y1, x2, y2, so a minLength of 100 drops the 4-pixel ticks and
// keeps only full grid lines.
std::vector<RecordingCanvas::Op> Lines(const RecordingCanvas& c, PenStyle style, int minLength) {
    return c.Select([&](const RecordingCanvas::Op& op) {
        return op.kind == Kind::Line && op.pen.style == style && op.pen.colour == kCalibGridGreen &&
               std::max(std::abs(op.v[2] - op.v[0]), std::abs(op.v[3] - op.v[1])) >= minLength;
    });
}

// Time 0..1500 spans x 40..640 and deviation +30..-30 spans y 0..200. So time 250 gives 40 + 250 *
// 600 / 1500 = 140, and deviation 10 gives 100 - 10 * 100 / 30 = 66.7, which the scale returns as
// 67. Time 1600 gives 680, beyond the area, so the scale does not clamp.
TEST(CalibrationChart, ScalesOfThePhase) {
    struct {
        double t, d;
        int x, y;
    } cases[] = {
        {0, 0, 40, 100}, {1500, 30, 640, 0}, {750, -30, 340, 200}, {250, 10, 140, 67}, {1600, -5, 680, 117},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CalibChartX(c.t, kW), c.x) << c.t;
        EXPECT_EQ(CalibChartY(c.d, kH), c.y) << c.d;
    }
}

TEST(CalibrationChart, GridLinesTicksAndFrame) {
    RecordingCanvas c(kW, kH);
    DrawCalibrationGrid(c);
    // 18 columns and 6 rows: dotted inner lines, the centre ones solid.
    const auto dotted = Lines(c, PenStyle::Dotted, 100);
    const auto solid = Lines(c, PenStyle::Solid, 100);
    std::vector<int> xs, ys;
    // A vertical line has equal x ends and is recorded by its x; a horizontal line is recorded by
    // its y.
    for (const auto& op : dotted)
        (op.v[0] == op.v[2] ? xs : ys).push_back(op.v[0] == op.v[2] ? op.v[0] : op.v[1]);
    // 18 columns leave 17 inner lines, and one of them is the solid centre, so 16 are dotted; 6
    // rows leave 5 inner lines, 4 of them dotted.
    EXPECT_EQ(xs.size(), 16u);
    EXPECT_EQ(ys.size(), 4u);
    EXPECT_EQ(xs.front(), 73); // 40 + 600 / 18
    EXPECT_EQ(ys.front(), 33); // 200 / 6
    EXPECT_EQ(ys.back(), 167); // row 5
    ASSERT_EQ(solid.size(), 2u);
    EXPECT_EQ(solid[0].v, (std::vector<int>{340, 0, 340, 200}));  // column 9
    EXPECT_EQ(solid[1].v, (std::vector<int>{40, 100, 640, 100})); // row 3
    for (const auto& op : dotted)
        EXPECT_EQ(op.pen.width, 1);

    // 100 ticks of 4 px across the centre row, 30 along the centre column.
    const auto ticks = c.Select([](const RecordingCanvas::Op& op) {
        // Exactly 4 pixels long picks out the ticks whatever their pen style.
        return op.kind == Kind::Line && op.pen.colour == kCalibGridGreen &&
               std::max(std::abs(op.v[2] - op.v[0]), std::abs(op.v[3] - op.v[1])) == 4;
    });
    // A vertical tick crosses the horizontal centre row, so these are the 100 ticks across it; the
    // rest lie along the centre column.
    const auto across =
        std::count_if(ticks.begin(), ticks.end(), [](const auto& op) { return op.v[0] == op.v[2]; });
    EXPECT_EQ(across, 100);
    EXPECT_EQ(static_cast<long>(ticks.size()) - across, 30);
    // The second tick sits at x 46, so the ticks are 600 / 100 = 6 px apart starting from 40, and
    // each spans y 98..102 around the centre row at y 100.
    EXPECT_EQ(ticks[1].v, (std::vector<int>{46, 98, 46, 102}));

    const auto frames = c.Select([](const RecordingCanvas::Op& op) {
        return op.kind == Kind::Rectangle && op.pen.colour == kCalibFrame;
    });
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].pen.width, 3);
    EXPECT_EQ(frames[0].brush.style, BrushStyle::None);
    // The frame encloses only the drawing area, leaving out the label strip and the bottom strip
    // where the times sit.
    EXPECT_EQ(frames[0].v, (std::vector<int>{40, 0, 640, 200}));
}

TEST(CalibrationChart, LabelsOfDeviationAndTime) {
    RecordingCanvas c(kW, kH);
    DrawCalibrationGrid(c);
    const auto texts = c.Select(Kind::Text);
    std::vector<std::string> seen;
    for (const auto& t : texts) {
        seen.push_back(t.text);
        EXPECT_EQ(t.font.colour, kCalibLabelGreen) << t.text;
        // 8 points, or the largest size below at which " 200 uA" fits its 40-pixel strip.
        EXPECT_EQ(t.font.size, texts[0].font.size) << t.text;
    }
    // A separate canvas measures " 200 uA" in the font that was chosen. The label must fit in 38
    // px, and if the font is under 8 points, one point larger must not fit, which proves it is the
    // largest size that fits.
    RecordingCanvas probe(kW, kH);
    probe.font = texts[0].font;
    EXPECT_LE(probe.TextWidth(" 200 uA"), 38);
    if (probe.font.size < 8) {
        ++probe.font.size;
        EXPECT_GT(probe.TextWidth(" 200 uA"), 38);
    }
    // Deviation labels run from top to bottom with " 200 uA" in place of zero at the centre,
    // followed by the times in steps of 0.25 up to the right edge.
    EXPECT_EQ(seen, (std::vector<std::string>{"+30", "+20", "+10", " 200 uA", "-10", "-20", "-30", "0 Sec",
                                              "0.25", "0.50", "0.75", "1.00", "1.25", "1.50"}));
    // Deviation labels sit left of the area, centred on their rows; times under the area.
    const auto* centre = c.FindText(" 200 uA");
    ASSERT_NE(centre, nullptr);
    EXPECT_LT(centre->v[1], 100);
    EXPECT_GT(centre->v[1] + c.TextHeight(" 200 uA"), 100);
    EXPECT_EQ(c.FindText("+30")->v[1], 0);
    const auto* zero = c.FindText("0 Sec");
    // "0 Sec" starts at the area's left edge, one pixel below its bottom at y 200.
    EXPECT_EQ(zero->v, (std::vector<int>{40, 201}));
    const auto* last = c.FindText("1.50");
    // The last time label is right-aligned to the area's edge, and the middle label is centred on
    // x 340, the position of time 750.
    EXPECT_EQ(last->v[0] + c.TextWidth("1.50"), 640);
    const auto* half = c.FindText("0.75");
    EXPECT_EQ(half->v[0] + c.TextWidth("0.75") / 2, 340);
}

TEST(CalibrationChart, CurveStartsAtTheBottomLeftCorner) {
    RecordingCanvas c(kW, kH);
    DrawCalibrationChart(c, {{0, 0}, {750, 10}, {1500, -30}});
    const auto curve = c.Select(
        [](const RecordingCanvas::Op& op) { return op.kind == Kind::Line && op.pen.colour == kCalibCurve; });
    // Three points give three segments: the first runs from the bottom-left corner (40, 200) up to
    // the first point at (40, 100), and the others join consecutive points.
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[0].v, (std::vector<int>{40, 200, 40, 100}));
    // (750, 10) maps to (340, 67) and (1500, -30) maps to (640, 200), using the same scales as
    // CalibChartX and CalibChartY.
    EXPECT_EQ(curve[1].v, (std::vector<int>{40, 100, 340, 67}));
    EXPECT_EQ(curve[2].v, (std::vector<int>{340, 67, 640, 200}));
    EXPECT_EQ(curve[0].pen.width, 2);
    // Drawn over the grid.
    EXPECT_EQ(c.Ops().back().pen.colour, kCalibCurve);

    // With no points, not even the corner segment is drawn in the curve colour.
    RecordingCanvas empty(kW, kH);
    DrawCalibrationChart(empty, {});
    EXPECT_TRUE(
        empty.Select([](const RecordingCanvas::Op& op) { return op.pen.colour == kCalibCurve; }).empty());
}

TEST(CalibrationView, IdleDisplaysFollowTheDeviceKindAndMode) {
    Settings s;
    s.ProbeSdvL = 3950;
    s.ProbeSdvH = 4010;
    s.ChannelSdvL = 3100;
    s.ChannelSdvH = 3200;
    s.CalibrationDate = "2026/1/2";
    LinkState plain;
    const GainRegisters gains{1, 2, 3, 4};
    // With a plain link, the mode flag picks which stored pair is shown: true selects the probe
    // pair, false selects the channel pair.
    const auto probe = CalibrationIdleDisplays(s, plain, true, gains);
    EXPECT_EQ(probe.SdvLText, "3950");
    EXPECT_EQ(probe.SdvHText, "4010");
    EXPECT_EQ(probe.DateText, "2026/1/2");
    EXPECT_EQ(probe.NrmDisplay, "off");
    EXPECT_EQ(probe.HiColour, SegmentColour::Yellow);
    EXPECT_EQ(probe.Meter, 0);
    EXPECT_FALSE(probe.Previous); // no register panel on these devices
    const auto pad = CalibrationIdleDisplays(s, plain, false, std::nullopt);
    EXPECT_EQ(pad.SdvLText, "3100");
    EXPECT_EQ(pad.SdvHText, "3200");

    LinkState stored;
    stored.DeviceStoresCalibration = true;
    stored.DeviceSdvL = 3900;
    stored.DeviceSdvH = 4000;
    // When the device stores its own calibration, its pair is shown instead of either settings
    // pair, and Previous carries the gains that were passed in.
    const auto device = CalibrationIdleDisplays(s, stored, false, gains);
    EXPECT_EQ(device.SdvLText, "3900"); // the device's pair whatever the mode
    EXPECT_EQ(device.SdvHText, "4000");
    EXPECT_EQ(device.Previous, gains);
    EXPECT_FALSE(device.Current);
}

TEST(CalibrationView, ButtonsLampsAndMeters) {
    // Buttons at positions 0, 2 and 4 are enabled only when not running, position 1 only when
    // running, and position 3 in both states.
    EXPECT_EQ(CalibrationButtons(false), (CalibButtons{true, false, true, true, true}));
    EXPECT_EQ(CalibrationButtons(true), (CalibButtons{false, true, false, true, false}));
    // The third flag is set only for the blinking lamp in these cases, and an Off lamp is not lit.
    EXPECT_EQ(LookOf(CalibLamp::BlinkingGreen), (CalibLampLook{{0x2E, 0xCC, 0x40}, true, true}));
    EXPECT_EQ(LookOf(CalibLamp::Red), (CalibLampLook{{0xE8, 0x2A, 0x2A}, true, false}));
    EXPECT_FALSE(LookOf(CalibLamp::Off).lit);
    EXPECT_EQ(LookOf(CalibLamp::Yellow).colour, (Rgb{0xFF, 0xD0, 0x1A}));
    // The meter value is clamped to 0..2800: 3000 becomes 2800 and -200 becomes 0, while values in
    // range pass through unchanged.
    for (auto [in, out] : {std::pair{3000, 2800}, {2800, 2800}, {1400, 1400}, {-200, 0}})
        EXPECT_EQ(CalibMeterValue(in), out) << in;
}

} // namespace
} // namespace oruk
