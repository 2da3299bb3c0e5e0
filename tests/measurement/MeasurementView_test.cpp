/*
 * Checks the pure helpers behind the measurement window: which buttons are enabled when idle and
 * during a run, how sensitivity track bar positions map to values, the age text, the per-position
 * label texts, and the live chart's background and trace geometry. Chart drawing goes to a
 * RecordingCanvas, and the two Find helpers search its recorded operations by kind and exact
 * coordinates or text. The tests therefore pin exact pixels, pens and text positions rather than
 * comparing images. Table-driven cases carry a name through SCOPED_TRACE or a streamed message, so
 * a failing row identifies itself.
 */
#include "charts/RecordingCanvas.h"
#include "measurement/MeasurementView.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// PointValues{} zero-initialises, then every slot is set to v, so a case can start from a uniform
// reading and change single points.
PointValues Filled(double v) {
    PointValues p{};
    p.fill(v);
    return p;
}

// Each row gives the inputs of IdleMeasureButtons and the expected state of the five buttons that
// depend on them. The single zero shows that one missing reading turns off analysis and compare
// but not save or clear. The empty MeasureChildren row turns off everything but clear. In every
// row measure, exit, voltage and toggle stay on and stop stays off.
TEST(MeasureButtonsTest, IdleFollowsTheValuesAndTheWindowsThatExist) {
    MeasureChildren all{true, true, true, true, true};
    PointValues oneZero = Filled(40);
    // One point reads zero while hasData stays true, so the set has data but is incomplete.
    oneZero[13] = 0;
    struct Case {
        const char* name;
        PointValues values;
        bool hasData;
        MeasureChildren children;
        bool analysis, compare, save, clear, read;
    } cases[] = {
        {"all 24", Filled(40), true, all, true, true, true, true, true},
        {"one 0: saved and cleared, not analysed", oneZero, true, all, false, false, true, true, true},
        {"nothing", Filled(0), false, all, false, false, false, false, true},
        {"windows not built yet", Filled(40), true, {}, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasureButtons b = IdleMeasureButtons(c.values, c.hasData, c.children);
        EXPECT_EQ(b.analysis, c.analysis);
        EXPECT_EQ(b.compare, c.compare);
        EXPECT_EQ(b.save, c.save);
        EXPECT_EQ(b.clear, c.clear);
        EXPECT_EQ(b.read, c.read);
        EXPECT_TRUE(b.measure && b.exit && b.voltage && b.toggle);
        EXPECT_FALSE(b.stop);
    }
}

// The reverse of the idle state: while a run is active stop is the only enabled control, and this
// includes manual, which the idle test does not check.
TEST(MeasureButtonsTest, DuringARunOnlyStopWorks) {
    const MeasureButtons b = RunningMeasureButtons();
    EXPECT_TRUE(b.stop);
    for (bool on :
         {b.measure, b.analysis, b.save, b.read, b.clear, b.manual, b.compare, b.exit, b.voltage, b.toggle})
        EXPECT_FALSE(on);
}

// Positions 1 to 50 map linearly to 0.1 to 5.0 in steps of 0.1, so position 10 gives 1.0.
// Positions outside the bar clamp to its ends. The loop proves PositionOfSensitivity inverts
// SensitivityOfPosition at every position on the bar.
TEST(SensitivityTest, TrackPositionsAndValuesFollowEachOther) {
    EXPECT_DOUBLE_EQ(SensitivityOfPosition(1), 0.1);
    EXPECT_DOUBLE_EQ(SensitivityOfPosition(50), 5.0);
    EXPECT_DOUBLE_EQ(SensitivityOfPosition(10), 1.0);
    EXPECT_DOUBLE_EQ(SensitivityOfPosition(0), 0.1);
    EXPECT_DOUBLE_EQ(SensitivityOfPosition(99), 5.0);
    for (int p = 1; p <= 50; ++p)
        EXPECT_EQ(PositionOfSensitivity(SensitivityOfPosition(p)), p);
    EXPECT_EQ(PositionOfSensitivity(9.0), 50); // a settings file may hold more than the bar shows
    EXPECT_EQ(PositionOfSensitivity(0.0), 1);
    // The text always keeps one decimal, so 5.0 is not shortened to "5".
    EXPECT_EQ(SensitivityText(0.1), "0.1");
    EXPECT_EQ(SensitivityText(5.0), "5.0");
}

// Birthday and today are day numbers, and a birthday of zero or below yields an empty text.
// Otherwise the age is the day difference over 365, shown with one decimal: 365 * 30.5 days gives
// "30.5", and a single day gives 1/365, which shows as "0.0".
TEST(AgeTextTest, DaysOver365WithOneDecimalEmptyWithoutBirthday) {
    EXPECT_EQ(AgeYearsText(0, 45000), "");
    EXPECT_EQ(AgeYearsText(-3, 45000), "");
    EXPECT_EQ(AgeYearsText(45000 - 365 * 30.5, 45000), "30.5");
    EXPECT_EQ(AgeYearsText(44999, 45000), "0.0");
}

TEST(PointTextsTest, SideLimbMeridianPointAndPictureOfAPosition) {
    const DisplayTables standard = DefaultDisplayTables();
    const PointTexts first = PointTextsOf(1, standard, 1);
    EXPECT_EQ(first.position, "左  手");
    EXPECT_EQ(first.meridian, "手太陰 肺經");
    EXPECT_EQ(first.point, "太淵 LU9");
    EXPECT_EQ(first.pictureSource, "太淵 LU9");
    EXPECT_EQ(first.pictureEnglish, "Lung Meridian(LU)");
    // The picture title is the meridian text without its inner space, followed by the English name
    // on a second line.
    EXPECT_EQ(first.pictureTitle, "手太陰肺經\nLung Meridian(LU)");
    EXPECT_EQ(first.pictureFile, "PLh1.bmp");
    EXPECT_EQ(PointTextsOf(7, standard, 2).position, "右  手");
    const PointTexts foot = PointTextsOf(19, standard, 3);
    EXPECT_EQ(foot.position, "右  腳");
    EXPECT_EQ(foot.meridian, "足太陰 脾經");
    EXPECT_EQ(foot.pictureTitle, "足太陰脾經\nSpleen Meridian(SP)");
    EXPECT_EQ(foot.pictureFile, "CRf1.bmp");

    // Position 2 of the alternative order is the large intestine, position 8 its right point.
    const DisplayTables alt = BuildDisplayTables(1, standard.MeridianOrder, 0, DefaultMeridianCoefficients());
    EXPECT_EQ(PointTextsOf(2, alt, 1).meridian, "手陽明 大腸");
    EXPECT_EQ(PointTextsOf(8, alt, 1).pictureFile, "PRh6.bmp");
    // Position 0 lies outside the positions and yields default texts rather than failing.
    EXPECT_EQ(PointTextsOf(0, alt, 1), PointTexts{});
}

// Returns the first recorded line whose four coordinates match exactly, or null, so a test can
// both assert that the line exists and inspect its pen.
const RecordingCanvas::Op* FindLine(const RecordingCanvas& c, int x1, int y1, int x2, int y2) {
    for (const auto& op : c.Ops())
        if (op.kind == RecordingCanvas::Kind::Line && op.v == std::vector<int>{x1, y1, x2, y2})
            return &op;
    return nullptr;
}

// Matches the whole string, leading spaces included, so "  +30" and "+30" are different texts.
const RecordingCanvas::Op* FindText(const RecordingCanvas& c, const std::string& text) {
    for (const auto& op : c.Ops())
        if (op.kind == RecordingCanvas::Kind::Text && op.text == text)
            return &op;
    return nullptr;
}

// A box of 500 x 315 pixels: plot width W = 468, height H = 300.
TEST(LiveChartTest, BackgroundAtItsCoordinates) {
    RecordingCanvas c(500, 315);
    // With no axis passed, "0 Sec" is the only time label drawn.
    DrawLiveChartBackground(c, nullptr);
    const auto* fifth = FindLine(c, 126, 3, 126, 297); // round(5 * 468 / 25) + 32, olive
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->pen, (Pen{kLiveOlive, 1, PenStyle::Dotted}));
    const auto* fourth = FindLine(c, 107, 3, 107, 297); // round(4 * 468 / 25) + 32, green
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->pen, (Pen{kLiveGridGreen, 1, PenStyle::Dotted}));
    EXPECT_NE(FindLine(c, 35, 50, 497, 50), nullptr);  // first dotted horizontal
    EXPECT_NE(FindLine(c, 266, 0, 266, 300), nullptr); // vertical centre round(12.5 * 468 / 25) + 32
    EXPECT_NE(FindLine(c, 36, 148, 36, 152), nullptr); // first tick round(468 / 125) + 32 around y 150
    EXPECT_NE(FindLine(c, 264, 10, 268, 10), nullptr); // first horizontal tick at round(300 / 30)
    // The frame is the first recorded rectangle. It runs from the plot's left edge at 32 to one
    // pixel inside the box, and its 3-pixel solid pen sets it apart from the dotted grid.
    const auto frame = std::find_if(c.Ops().begin(), c.Ops().end(), [](const auto& op) {
        return op.kind == RecordingCanvas::Kind::Rectangle;
    });
    ASSERT_NE(frame, c.Ops().end());
    EXPECT_EQ(frame->v, (std::vector<int>{32, 0, 499, 299}));
    EXPECT_EQ(frame->pen, (Pen{kLiveFrame, 3, PenStyle::Solid}));
    // The y offsets are not evenly spaced, so they pin the layout's rounding and font offsets
    // exactly.
    const std::pair<const char*, int> labels[] = {{"  +30", 0},   {"  +20", 39},  {"  +10", 90},
                                                  {" 0 uA", 140}, {"  -10", 189}, {"  -20", 239},
                                                  {"  -30", 291}};
    for (const auto& [text, y] : labels) {
        const auto* t = FindText(c, text);
        ASSERT_NE(t, nullptr) << text;
        EXPECT_EQ(t->v, (std::vector<int>{0, y})) << text;
    }
    ASSERT_NE(FindText(c, "0 Sec"), nullptr);
    EXPECT_EQ(FindText(c, "0 Sec")->v, (std::vector<int>{29, 303}));
    EXPECT_EQ(FindText(c, "1.0"), nullptr); // the time axis only during a run
}

// With custom scale 0 the axis is 2.5 s whatever the base and margin. With custom scale on, the
// length is (base + margin) / 1000 s: 2000 + 500 gives 2.5, 8000 gives 8.0 and 11000 + 1000 gives
// 12.0. The label step is 0.5, 1.0 or 2.0 in these cases, and the end value itself gets no label.
TEST(LiveChartTest, RunningAxisByLength) {
    Settings s;
    struct Case {
        int custom, base, margin;
        std::string length;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 9000, 0, "  2.5", {"0.5", "1.0", "1.5", "2.0"}},
        {1, 2000, 500, "  2.5", {"0.5", "1.0", "1.5", "2.0"}},
        {1, 8000, 0, "  8.0", {"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0"}},
        {1, 11000, 1000, " 12.0", {"2.0", "4.0", "6.0", "8.0", "10.0"}},
    };
    for (const Case& c : cases) {
        s.LiveChartCustomScale = c.custom;
        s.LiveChartBase = c.base;
        s.LiveChartMargin = c.margin;
        const LiveAxis a = LiveAxisFor(s, 500);
        EXPECT_EQ(a.lengthText, c.length);
        std::vector<std::string> texts;
        for (const auto& l : a.labels)
            texts.push_back(l.text);
        EXPECT_EQ(texts, c.labels);
    }
    s.LiveChartCustomScale = 0;
    const LiveAxis a = LiveAxisFor(s, 500);
    // The first label, 0.5 s of 2.5 s, sits a fifth of the plot width past the left edge: 468 / 5
    // = 93 in integer division, plus 32 gives 125.
    EXPECT_EQ(a.labels.front().x, 468 / 5 + 32);
    RecordingCanvas c(500, 315);
    // Given the axis, the background draws the time labels on the same baseline, y 303, as "0
    // Sec".
    DrawLiveChartBackground(c, &a);
    ASSERT_NE(FindText(c, "1.0"), nullptr);
    EXPECT_EQ(FindText(c, "1.0")->v[1], 303);
}

// Trace x from 0 to 2500 spans pixels 32 to 500: x 1000 gives 32 + 187.2, which truncates to 219.
// Trace y from 0 to 600 maps to pixels 0 to 300 going down, so y 300 gives 150. y -50 clamps to 0,
// and y 700 (350 px) clamps to the box height 315, not the plot height.
TEST(LiveChartTest, TraceInPixelsClampedToTheBox) {
    EXPECT_EQ(TracePixel({0, 600}, 500, 315), (Point{32, 300}));
    EXPECT_EQ(TracePixel({2500, 300}, 500, 315), (Point{500, 150}));
    EXPECT_EQ(TracePixel({1000, -50}, 500, 315), (Point{219, 0}));
    EXPECT_EQ(TracePixel({1000, 700}, 500, 315), (Point{219, 315}));
}

} // namespace
} // namespace oruk
