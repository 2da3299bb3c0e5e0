/*
 * Geometry tests for the screen and paper charts: each drives DrawScreenChart, PrintChart or
 * PrintIndexBlock from a ChartFixture and then inspects the drawing operations the recording
 * canvas captured, matched by kind, coordinates, pen, brush and font. Screen charts are drawn on a
 * 965 x 554 canvas whose plotting area starts at x 50; paper charts need PrintLayout::StartJob on
 * a 600 dpi RecordingPrintDevice first, and positions are measured from the layout's CursorY and
 * LineHeight. The expected numbers therefore encode each chart's layout, including slot widths and
 * rounding half to even.
 */
#include "ChartFixture.h"
#include "charts/ChartMath.h"
#include "charts/Charts.h"
#include "charts/RecordingCanvas.h"
#include "charts/RecordingPrintDevice.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace oruk {
namespace {

using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;
using testing::ChartFixture;

// The yellow expected for the Ryodoraku side markers and the printed pair markers, where
// ChartYellow is not used.
constexpr Rgb kYellowMarker{0xFF, 0xEE, 0};

// The canvas size is the screen chart box that every screen coordinate below is measured against.
RecordingCanvas DrawScreen(ChartKind kind, const ChartFixture& fx) {
    RecordingCanvas c(965, 554);
    DrawScreenChart(kind, c, fx.input);
    return c;
}

// Markers and arrows are recorded as polygons, so counting polygons counts them.
std::vector<Op> Polygons(const RecordingCanvas& c) {
    return c.Select(Kind::Polygon);
}

TEST(MeridianCharts, BarsStartOnTheMiddleLineAndAreClampedAtTheBox) {
    ChartFixture fx;
    const int p1 = fx.tables.MeridianPointPair[1].first, p2 = fx.tables.MeridianPointPair[1].second;
    fx.r.Deviation[p1] = fx.r.BodyEnergy * 1.5;  // beyond the top
    fx.r.Deviation[p2] = -fx.r.BodyEnergy * 1.5; // beyond the bottom
    auto c = DrawScreen(ChartKind::Bar, fx);
    // Every bar starts on the middle line at 554 / 2 = 277, so its rectangle's second coordinate
    // picks out exactly the bars.
    auto bars = c.Select([](const Op& op) { return op.kind == Kind::Rectangle && op.v[1] == 277; });
    ASSERT_EQ(bars.size(), 24u);
    // Slot 1 spans 50 to 88 (915 / 24 = 38.125 wide) and is held at 5, five pixels inside the top;
    // slot 2 is held at 549, five inside the bottom.
    EXPECT_EQ(bars[0].v, (std::vector<int>{50, 277, 88, 5}));
    EXPECT_EQ(bars[1].v, (std::vector<int>{88, 277, 126, 549}));
    EXPECT_EQ(bars[23].v[2], 965);
    // A deviation of half the body energy spans a quarter of the height.
    const int p3 = fx.tables.MeridianPointPair[2].first;
    fx.r.Deviation[p3] = fx.r.BodyEnergy / 2;
    fx.r.PointGrade[p3] = 2;
    auto c2 = DrawScreen(ChartKind::Bar, fx);
    auto bars2 = c2.Select([](const Op& op) { return op.kind == Kind::Rectangle && op.v[1] == 277; });
    // Body energy spans half the height, so half of it reaches 277 - 138.5, rounded half to even
    // to 138; grade 2 paints the bar red.
    EXPECT_EQ(bars2[2].v[3], RoundEven(277 - 277.0 / 2));
    EXPECT_EQ(bars2[2].brush.colour, ChartRed);
    // axes: 3 px, vertical and the middle line
    auto first = c.Select(Kind::Line).front();
    EXPECT_EQ(first.v, (std::vector<int>{50, 0, 50, 554}));
    EXPECT_EQ(first.pen.width, 3);
    // The body energy label sits at x 10, 8 pixels above the middle line.
    EXPECT_EQ(c.Texts(Format("%5.1f", fx.r.BodyEnergy)).front().v, (std::vector<int>{10, 277 - 8}));
}

TEST(MeridianCharts, SideMarkersOnlyForUnevenMeridiansAndPointTheirWay) {
    ChartFixture fx; // LU side grade +1, KI side grade -2, the rest 0
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Slope, ChartKind::Ryodoraku}) {
        auto c = DrawScreen(kind, fx);
        auto tri = Polygons(c);
        // Exactly two markers: the fixture's other meridians are even and get none.
        ASSERT_EQ(tri.size(), 2u) << ChartName(kind);
        // LU in column 1: centre 88, pointing right
        EXPECT_EQ(tri[0].points, (std::vector<Point>{{101, 30}, {89, 22}, {89, 38}}));
        // KI in column 9: centre 698, pointing left, red
        EXPECT_EQ(tri[1].points, (std::vector<Point>{{685, 30}, {697, 22}, {697, 38}}));
        EXPECT_EQ(tri[1].pen.style, PenStyle::None);
        const bool ryodoraku = kind == ChartKind::Ryodoraku;
        // Grade magnitude 1 gives yellow and magnitude 2 red; the Ryodoraku chart uses its own
        // yellow and pure red instead of the chart palette.
        EXPECT_EQ(tri[0].brush.colour, ryodoraku ? kYellowMarker : ChartYellow);
        EXPECT_EQ(tri[1].brush.colour, ryodoraku ? (Rgb{0xFF, 0, 0}) : ChartRed);
    }
}

TEST(MeridianCharts, CustomOrderMovesLabelsAndMarkersTogether) {
    ChartFixture fx;
    // This rebuild gives a different meridian order, so the column holding KI has to be looked up
    // below rather than assumed.
    fx.tables = BuildDisplayTables(1, {}, 0, {});
    fx.input.tables = &fx.tables;
    auto c = DrawScreen(ChartKind::Bar, fx);
    int kiColumn = 0;
    for (int k = 1; k <= 12; ++k)
        if (fx.tables.MeridianOrder[k] == 9)
            kiColumn = k;
    ASSERT_GT(kiColumn, 0);
    // Same column-centre formula as the default order, applied to the column found for KI.
    int cx = 50 + RoundEven(915.0 / 12 * (kiColumn - 1) + 915.0 / 24);
    auto tri = Polygons(c);
    ASSERT_EQ(tri.size(), 2u);
    bool found = false;
    for (const Op& t : tri)
        found |= t.points[0] == Point{cx - 13, 30};
    EXPECT_TRUE(found);
    auto name = c.Texts(std::string(MeridianTable()[9].Name));
    ASSERT_FALSE(name.empty());
    // The meridian name is centred on the same column as its marker, within 2 pixels of rounding.
    EXPECT_NEAR(name[0].v[0] + c.TextWidth(std::string(MeridianTable()[9].Name)) / 2, cx, 2);
}

TEST(MeridianCharts, EqualSlopeIsRedAndRisingSlopeBlue) {
    ChartFixture fx;
    auto [l1, r1] = fx.tables.MeridianPointPair[1];
    auto [l2, r2] = fx.tables.MeridianPointPair[2];
    // Pair 1 is level at 3 on both sides; pair 2 rises from 1 on the left to 2 on the right.
    fx.r.Deviation[l1] = fx.r.Deviation[r1] = 3;
    fx.r.Deviation[l2] = 1;
    fx.r.Deviation[r2] = 2;
    auto c = DrawScreen(ChartKind::Slope, fx);
    auto segs = c.Select(
        [](const Op& op) { return op.kind == Kind::Line && op.pen.width == 2 && op.v[0] != op.v[2]; });
    ASSERT_GE(segs.size(), 12u);
    // from the middle of the left slot to the middle of the right slot
    EXPECT_EQ(segs[0].v[0], 50 + RoundEven(915.0 / 48));
    // The right slot's middle is 50 + 38.125 + 19.06 = 107.19, rounded to 107.
    EXPECT_EQ(segs[0].v[2], 50 + RoundEven(915.0 / 24 + 915.0 / 48));
    EXPECT_EQ(segs[0].pen.colour, (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(segs[1].pen.colour, (Rgb{0, 0, 0xFF}));
}

TEST(MeridianCharts, RyodorakuValueAbove150SitsFiveBelowTheTop) {
    ChartFixture fx;
    const int p = fx.tables.MeridianPointPair[1].first;
    fx.r.Compensated[p] = 180;
    auto c = DrawScreen(ChartKind::Ryodoraku, fx);
    // Ryodoraku point boxes are 10 pixels tall with a solid pen.
    auto boxes = c.Select([](const Op& op) {
        return op.kind == Kind::Rectangle && op.v[3] - op.v[1] == 10 && op.pen.style == PenStyle::Solid;
    });
    ASSERT_EQ(boxes.size(), 24u);
    // 180 µA lies above the 150 µA top, so the box is held with its top at 0; horizontally it runs
    // 2 pixels inside the slot's left edge to 50 + RoundEven(37.125) = 87.
    EXPECT_EQ(boxes[0].v, (std::vector<int>{52, 0, 50 + RoundEven(915.0 / 24 - 1), 10}));
    // 0 µA at the bottom of a box 50 pixels shorter than the chart box
    const int p2 = fx.tables.MeridianPointPair[1].second;
    fx.r.Compensated[p2] = 75;
    auto c2 = DrawScreen(ChartKind::Ryodoraku, fx);
    auto b2 = c2.Select([](const Op& op) {
        return op.kind == Kind::Rectangle && op.v[3] - op.v[1] == 10 && op.pen.style == PenStyle::Solid;
    });
    // 75 µA is half of 150, so its centre is 504 / 2 = 252 above the plot bottom at 504, and the
    // box top is 5 above that: 247.
    EXPECT_EQ(b2[1].v[1], 504 - 252 - 5);
}

TEST(MeridianCharts, PaperBandLineOutsideTheBoxIsDroppedButDrawnOnScreen) {
    ChartFixture fx;
    // With body energy 4 the lower warning band lies far below the plot.
    fx.SetBodyEnergy(4); // the lower warning band lies far below the plot
    auto lowerLabel = Format("%5.1f", fx.r.BodyEnergy - fx.r.DownBand2);
    auto screen = DrawScreen(ChartKind::Bar, fx);
    // On screen the band's label is still drawn.
    EXPECT_EQ(screen.Texts(lowerLabel).size(), 1u);

    RecordingPrintDevice dev(600);
    PrintLayout layout(dev);
    // The third argument selects colour printing.
    ASSERT_TRUE(layout.StartJob("t", 10, true, 0));
    PrintChart(ChartKind::Bar, layout, fx.input);
    // On paper the label is dropped, and no red line is printed either.
    EXPECT_TRUE(dev.Recording().Texts(lowerLabel).empty());
    EXPECT_TRUE(dev.Recording()
                    .Select([](const Op& op) {
                        return op.kind == Kind::Line && op.pen.colour == Rgb{0xFF, 0, 0};
                    })
                    .empty());

    ChartFixture normal; // bands inside the box print with their labels
    RecordingPrintDevice dev2(600);
    PrintLayout layout2(dev2);
    ASSERT_TRUE(layout2.StartJob("t", 10, true, 0));
    PrintChart(ChartKind::Bar, layout2, normal.input);
    // With the fixture's own body energy the band stays inside the box and its label is printed
    // once.
    EXPECT_EQ(dev2.Recording().Texts(Format("%5.1f", normal.r.BodyEnergy - normal.r.DownBand2)).size(), 1u);
}

TEST(MeridianCharts, PaperBarClampAndFrame) {
    ChartFixture fx;
    const int p = fx.tables.MeridianPointPair[1].second;
    // Twice the body energy downwards lies beyond the box, so the bar must be clamped.
    fx.r.Deviation[p] = -fx.r.BodyEnergy * 2;
    RecordingPrintDevice dev(600);
    PrintLayout layout(dev);
    ASSERT_TRUE(layout.StartJob("t", 10, true, 0));
    const int start = layout.CursorY, L = layout.LineHeight;
    PrintChart(ChartKind::Bar, layout, fx.input);
    // The box starts three lines below the cursor: the title sits one line down and the rest are
    // spacing.
    const int y0 = start + 3 * L;
    auto& rec = dev.Recording();
    auto title = rec.Texts("經絡虛實分析圖 - 長條");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].v[1], start + L);
    EXPECT_EQ(title[0].font.colour, (Rgb{0, 0, 0xFF}));
    // On paper the bars start at the middle line, half of the 2126-dot box height.
    auto bars = rec.Select([&](const Op& op) { return op.kind == Kind::Rectangle && op.v[1] == y0 + 1063; });
    ASSERT_EQ(bars.size(), 24u);
    // Clamped at 1 mm (24 dots at 600 dpi) above the box bottom.
    EXPECT_EQ(bars[1].v[3], y0 + 2126 - 24); // H - 1 mm
    EXPECT_EQ(bars[0].v[0], 709);            // 30 mm
    // The cursor advances by four lines plus the 90 mm box height, 2126 dots.
    EXPECT_EQ(layout.CursorY, start + 2 * L + 2126 + 2 * L);
}

TEST(BalanceCharts, PairMarkersAtExactlyTheDifferenceBands) {
    ChartFixture fx;
    // All deviations start at zero, so only the two pairs set below can differ.
    for (int i = 1; i <= 24; ++i)
        fx.r.Deviation[i] = 0;
    fx.r.DiffBand1 = 4;
    fx.r.DiffBand2 = 8;
    // pair 1 LR-GB differs by exactly DiffBand1, pair 2 HT-SI by exactly DiffBand2
    fx.r.Deviation[LeftPointOf(8)] = fx.r.Deviation[RightPointOf(8)] = 4;
    fx.r.Deviation[LeftPointOf(3)] = fx.r.Deviation[RightPointOf(3)] = 8;
    auto c = DrawScreen(ChartKind::YinYang, fx);
    auto tri = Polygons(c);
    ASSERT_EQ(tri.size(), 2u);
    // The tip at (126, 3) points up, with the base 14 pixels lower and 16 pixels wide; on screen
    // the first band gives pure yellow and the second red.
    EXPECT_EQ(tri[0].points, (std::vector<Point>{{134, 17}, {126, 3}, {118, 17}}));
    EXPECT_EQ(tri[0].brush.colour, (Rgb{0xFF, 0xFF, 0}));
    EXPECT_EQ(tri[1].brush.colour, (Rgb{0xFF, 0, 0}));
    // just below the band: no marker
    fx.r.Deviation[LeftPointOf(8)] = fx.r.Deviation[RightPointOf(8)] = 3.999;
    // At 3.999 the difference falls short of DiffBand1 and that marker disappears, so reaching the
    // band exactly counts.
    EXPECT_EQ(Polygons(DrawScreen(ChartKind::YinYang, fx)).size(), 1u);

    RecordingPrintDevice dev(600);
    PrintLayout layout(dev);
    ASSERT_TRUE(layout.StartJob("t", 10, true, 0));
    fx.r.Deviation[LeftPointOf(8)] = fx.r.Deviation[RightPointOf(8)] = 4;
    PrintChart(ChartKind::YinYang, layout, fx.input);
    auto ptri = Polygons(dev.Recording());
    ASSERT_EQ(ptri.size(), 2u);
    EXPECT_EQ(ptri[0].brush.colour, kYellowMarker);
    // Pairs take sixths of the 3543-dot box: 709 + 590 - 295 = 1004 is the middle of the first
    // sixth, where the first pair line is also printed.
    const int xj = 709 + RoundEven(3543.0 / 6) - RoundEven(3543.0 / 12);
    EXPECT_EQ(ptri[0].points[1].x, xj); // the tip is centred on the pair
}

TEST(BalanceCharts, QiBloodComparesTheSidesAndLabelsThePairs) {
    ChartFixture fx;
    auto c = DrawScreen(ChartKind::QiBlood, fx);
    // Each pair is labelled once per side with the L and R suffixes, together with an element
    // caption and a side caption.
    EXPECT_EQ(c.Texts("肝經+膽經-L").size(), 1u);
    EXPECT_EQ(c.Texts("肝經+膽經-R").size(), 1u);
    EXPECT_EQ(c.Texts("- 木 -").size(), 1u);
    EXPECT_EQ(c.Texts("左側").size(), 1u);
    auto y = DrawScreen(ChartKind::YinYang, fx);
    // The yin/yang chart labels each meridian with the LR suffix and writes its scale ends at plus
    // and minus 40.
    EXPECT_EQ(y.Texts("肝經-LR").size(), 1u);
    EXPECT_EQ(y.Texts("膽經-LR").size(), 1u);
    EXPECT_EQ(y.Texts("陰臟").size(), 1u);
    EXPECT_EQ(y.Texts("+  40").size(), 1u);
    EXPECT_EQ(y.Texts("-  40").size(), 1u);
}

TEST(BalanceCharts, AutonomicSharedMaximumNamesTheLaterSector) {
    ChartFixture fx;
    // Sectors 1 and 8 share the maximum 50.
    fx.r.GroupMean[3] = 50; // sector 1
    fx.r.GroupMean[1] = 50; // sector 8
    fx.r.GroupMean[8] = 32.5;
    fx.r.GroupMean[6] = 40;
    auto c = DrawScreen(ChartKind::Autonomic, fx);
    auto filled =
        c.Select([](const Op& op) { return op.kind == Kind::Pie && op.brush.style == BrushStyle::Solid; });
    ASSERT_EQ(filled.size(), 8u);
    // Both sectors holding the maximum are painted blue.
    EXPECT_EQ(filled[0].brush.colour, ChartBlue);
    EXPECT_EQ(filled[7].brush.colour, ChartBlue);
    // The first sector's recorded angles are 90 and 135, one eighth of the circle.
    EXPECT_EQ(filled[0].d[4], 90);
    EXPECT_EQ(filled[0].d[5], 135);
    // GroupMax at the full radius, 0 at 3/17 of it
    const double Rx = (RoundEven(965.0 / 12 * 9.5) - 30 - (RoundEven(965.0 / 12 * 2.5) + 30)) / 2.0;
    EXPECT_DOUBLE_EQ(filled[0].d[2], Rx);
    // The summary text names the later of the two sectors that share the maximum.
    EXPECT_NE(c.FindText("最高: 左手三陰 50.0"), nullptr);

    for (int g = 1; g <= 8; ++g)
        fx.r.GroupMean[g] = 40;
    // With every mean equal, maximum and minimum coincide.
    fx.r.GroupMax = fx.r.GroupMin = 40;
    auto all = DrawScreen(ChartKind::Autonomic, fx);
    for (const Op& op :
         all.Select([](const Op& op) { return op.kind == Kind::Pie && op.brush.style == BrushStyle::Solid; }))
        EXPECT_EQ(op.brush.colour, ChartBlue);
    // The ratio shown for equal means is 1.00.
    EXPECT_EQ(all.Texts("1.00").size(), 1u);
}

TEST(RadialCharts, EciSectorRadiusFollowsTheScore) {
    ChartFixture fx;
    auto& t = fx.tables;
    // A column's two points sit at positions k and k + 6, and both get the same score.
    auto setColumn = [&](int k, double s) {
        fx.r.PointBalance[t.PointIndexByPos[k]] = s;
        fx.r.PointBalance[t.PointIndexByPos[k + 6]] = s;
    };
    setColumn(1, 10.0);
    setColumn(2, 1.0);
    setColumn(3, 8.0);
    setColumn(4, 7.0);
    auto c = DrawScreen(ChartKind::Eci, fx);
    auto filled =
        c.Select([](const Op& op) { return op.kind == Kind::Pie && op.brush.style == BrushStyle::Solid; });
    // Twelve sectors are filled; the columns not set here keep the fixture's scores.
    ASSERT_EQ(filled.size(), 12u);
    const double Rx = (572 - 69) / 2.0, Ry = 247;
    EXPECT_DOUBLE_EQ(filled[0].d[0], 320); // centre rounded half to even
    EXPECT_DOUBLE_EQ(filled[0].d[1], 277);
    EXPECT_DOUBLE_EQ(filled[0].d[2], Rx);
    EXPECT_DOUBLE_EQ(filled[0].d[3], Ry);
    EXPECT_EQ(filled[0].brush.colour, ChartGreen);
    // Score 10 reaches the full radius and score 1 only 5/14 of it.
    EXPECT_DOUBLE_EQ(filled[1].d[2], Rx * 5 / 14);
    EXPECT_EQ(filled[1].brush.colour, ChartRed);
    EXPECT_EQ(filled[2].brush.colour, ChartGreen);
    EXPECT_EQ(filled[3].brush.colour, ChartYellow);
    // The second sector's recorded angle is 120.
    EXPECT_EQ(filled[1].d[4], 120);
    // table: 8.0 green text, 7.0 olive text
    auto bold = [&](const std::string& t) {
        // Table values are the bold texts, which keeps them apart from the chart's other labels.
        return c.Select([&](const Op& op) { return op.kind == Kind::Text && op.text == t && op.font.bold; });
    };
    auto eight = bold("8.0");
    ASSERT_FALSE(eight.empty());
    EXPECT_EQ(eight[0].font.colour, (Rgb{0x35, 0xD2, 0x2D}));
    auto seven = bold("7.0");
    ASSERT_FALSE(seven.empty());
    EXPECT_EQ(seven[0].font.colour, (Rgb{0x80, 0x80, 0}));
}

TEST(RadialCharts, FiveElementRadiiFollowTheBodyEnergy) {
    ChartFixture fx;
    const double E = fx.r.BodyEnergy;
    // Row 1, column 1 holds wood's mean.
    fx.r.ElementMean[1][1] = E;     // wood on the red ring
    fx.r.ElementMean[2][1] = 2 * E; // sovereign fire at the outer ellipse
    fx.r.ElementMean[4][1] = 0;     // earth at a third
    auto c = DrawScreen(ChartKind::FiveElements, fx);
    auto filled =
        c.Select([](const Op& op) { return op.kind == Kind::Pie && op.brush.style == BrushStyle::Solid; });
    ASSERT_EQ(filled.size(), 6u);
    const double Rx = (734 - 231) / 2.0;
    EXPECT_DOUBLE_EQ(filled[0].d[0], 482);
    // The radius runs linearly from Rx/3 at a mean of 0 through 2/3 Rx at the body energy to the
    // full Rx at twice it; here Rx = 503 / 2 = 251.5.
    EXPECT_NEAR(filled[0].d[2], Rx * 2 / 3, 1e-9);
    EXPECT_NEAR(filled[1].d[2], Rx, 1e-9);
    EXPECT_NEAR(filled[2].d[2], Rx / 3, 1e-9);
    // Sectors are recorded starting at angle 54.
    EXPECT_EQ(filled[0].d[4], 54);
    EXPECT_EQ(filled[5].d[4], 162);                 // ministerial fire last
    EXPECT_EQ(filled[1].brush.colour, ChartYellow); // ElementGrade of row 2 is 1
    // the red ring is two thirds of the full radius
    auto rings =
        c.Select([](const Op& op) { return op.kind == Kind::Ellipse && op.pen.style == PenStyle::Dotted; });
    ASSERT_EQ(rings.size(), 1u);
    // Only one dotted ellipse is drawn, the red ring, centred at 482.
    EXPECT_EQ(rings[0].v[0], RoundEven(482 - Rx * 2 / 3));
    // The ten polygons are the generating arrows.
    EXPECT_EQ(Polygons(c).size(), 10u);
}

TEST(EnergyBalanceChart, PointOnTheAxesAtEvenRatiosAndHeldInsideBeyondTheScale) {
    ChartFixture fx;
    // Equal means on both sides give ratios of 1.0 on both axes.
    fx.r.LeftMean = fx.r.RightMean = 40;
    fx.r.UpperMean = fx.r.LowerMean = 40;
    fx.r.IndexGrade[2] = fx.r.IndexGrade[3] = 0;
    auto c = DrawScreen(ChartKind::EnergyBalance, fx);
    auto discs = c.Select(
        [](const Op& op) { return op.kind == Kind::Ellipse && op.brush.style == BrushStyle::Solid; });
    ASSERT_EQ(discs.size(), 1u);
    // At even ratios the 24-pixel disc is centred on the axes' crossing: 386 ± 12 and 242 ± 12;
    // grades of 0 paint it green.
    EXPECT_EQ(discs[0].v, (std::vector<int>{374, 230, 398, 254}));
    EXPECT_EQ(discs[0].brush.colour, (Rgb{0, 0xFF, 0}));
    // the axes cross at (386, 242)
    auto lines = c.Select(Kind::Line);
    bool vertical = false, horizontal = false;
    for (const Op& l : lines) {
        vertical |= l.v == std::vector<int>{386, 30, 386, 455};
        horizontal |= l.v == std::vector<int>{30, 242, 742, 242};
    }
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(horizontal);

    // Left over right is then 3.0 and upper over lower 0.1, both beyond the scale.
    fx.r.LeftMean = 120; // ratio 3.0
    fx.r.UpperMean = 4;  // ratio 0.1
    fx.r.IndexGrade[3] = -3;
    auto far = DrawScreen(ChartKind::EnergyBalance, fx);
    auto d2 = far.Select(
        [](const Op& op) { return op.kind == Kind::Ellipse && op.brush.style == BrushStyle::Solid; });
    ASSERT_EQ(d2.size(), 1u);
    // The disc is then centred at (5, 480), past the left and bottom ends of the axes; grade -3
    // turns it red.
    EXPECT_EQ(d2[0].v, (std::vector<int>{-7, 468, 17, 492}));
    EXPECT_EQ(d2[0].brush.colour, (Rgb{0xFF, 0, 0}));
}

TEST(EnergyBalanceChart, FemaleRegionsAndZonesAndTheBackgroundPicture) {
    ChartFixture fx;
    fx.input.workDir = "/w";
    RecordingCanvas male(965, 554);
    // Registers a 200 x 100 picture under the path the chart looks for in the work folder.
    male.AddPicture("/w/Data/mebkmg.msi", 200, 100);
    DrawScreenChart(ChartKind::EnergyBalance, male, fx.input);
    auto pics = male.Select(Kind::Picture);
    ASSERT_EQ(pics.size(), 1u);
    // The axes cross at (386, 242): 386 - 200/2 = 286 and 242 - 100/2 + 10 = 202.
    EXPECT_EQ(pics[0].v, (std::vector<int>{286, 202})); // centred on the field, 10 lower
    fx.input.male = false;
    // This fresh canvas has no picture registered, so the draw goes ahead without one.
    auto female = DrawScreen(ChartKind::EnergyBalance, fx); // no picture there: skipped
    EXPECT_TRUE(female.Select(Kind::Picture).empty());
    auto greens = [](const RecordingCanvas& c) {
        return c.Select([](const Op& op) {
            return op.kind == Kind::Rectangle && op.brush.style == BrushStyle::Solid &&
                   op.brush.colour == ChartGreen;
        });
    };
    // normal body energy zone: 30..65 male, 28..62 female on the 0..140 scale
    auto yv = [](double v) { return RoundEven(30 + 424.75 - 424.75 * v / 140); };
    auto mz = greens(male), fz = greens(female);
    ASSERT_FALSE(mz.empty());
    ASSERT_FALSE(fz.empty());
    EXPECT_EQ(mz[0].v[1], yv(65));
    EXPECT_EQ(fz[0].v[1], yv(62));
    EXPECT_EQ(fz[0].v[3], yv(28));
}

TEST(EnergyBalanceChart, PictureFolderFoundInEitherCase) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    // With no file present, the mixed-case folder name is returned.
    EXPECT_EQ(EnergyBalancePicturePath(root), root + "/Data/mebkmg.msi");
    std::filesystem::create_directories(root + "/DATA");
    std::ofstream(root + "/DATA/mebkmg.msi") << "x";
    // Once a file exists under the upper-case folder, that path is returned.
    EXPECT_EQ(EnergyBalancePicturePath(root), root + "/DATA/mebkmg.msi");
    // An empty work folder gives an empty path.
    EXPECT_EQ(EnergyBalancePicturePath(""), "");
}

// Every printed chart stays inside its band of the page and advances the cursor the same way.
TEST(PaperCharts, EveryChartPrintsInsideItsAreaAndAdvancesTheCursor) {
    ChartFixture fx;
    for (ChartKind kind :
         {ChartKind::EnergyBalance, ChartKind::Eci, ChartKind::Autonomic, ChartKind::Bar, ChartKind::Slope,
          ChartKind::Ryodoraku, ChartKind::YinYang, ChartKind::QiBlood, ChartKind::FiveElements}) {
        for (bool colour : {true, false}) {
            RecordingPrintDevice dev(600);
            PrintLayout layout(dev);
            // The third argument switches between colour and monochrome.
            ASSERT_TRUE(layout.StartJob("t", 10, colour, 0));
            const int start = layout.CursorY, L = layout.LineHeight;
            PrintChart(kind, layout, fx.input);
            // Every chart advances the cursor by four lines plus the 90 mm box.
            EXPECT_EQ(layout.CursorY, start + 4 * L + layout.MmToDots(90)) << ChartName(kind);
            // Allowed vertical band: from one line below the start to five lines plus 100 mm below
            // it.
            const int top = start + L, bottom = start + 5 * L + layout.MmToDots(100);
            for (const Op& op : dev.Recording().Ops()) {
                if (op.kind == Kind::Text || op.kind == Kind::Line || op.kind == Kind::Rectangle) {
                    EXPECT_GE(op.v[0], 0) << ChartName(kind) << " " << op.text;
                    EXPECT_LE(op.v[0], layout.RightEdge) << ChartName(kind) << " " << op.text;
                    EXPECT_GE(op.v[1], top) << ChartName(kind) << " " << op.text;
                    EXPECT_LE(op.v[1], bottom) << ChartName(kind) << " " << op.text;
                }
                if (!colour && op.kind != Kind::NewPage) {
                    // monochrome: every colour is a grey
                    EXPECT_EQ(op.pen.colour.r, op.pen.colour.g);
                    EXPECT_EQ(op.font.colour.r, op.font.colour.b);
                }
            }
            auto title = dev.Recording().Texts(std::string(ChartPaperTitle(kind)));
            ASSERT_EQ(title.size(), 1u);
            // The title is centred on the page: half the right edge minus half its width.
            EXPECT_EQ(title[0].v[0], layout.RightEdge / 2 - dev.Recording().TextWidth(title[0].text) / 2);
        }
    }
}

TEST(PaperCharts, MonochromeHatchesInsteadOfSolidFills) {
    ChartFixture fx;
    RecordingPrintDevice dev(600);
    PrintLayout layout(dev);
    ASSERT_TRUE(layout.StartJob("t", 10, false, 0));
    PrintChart(ChartKind::Autonomic, layout, fx.input);
    auto pies = dev.Recording().Select(
        [](const Op& op) { return op.kind == Kind::Pie && op.brush.style != BrushStyle::None; });
    ASSERT_EQ(pies.size(), 8u);
    int cross = 0, down = 0, up = 0;
    for (const Op& p : pies) {
        // Each bool adds 1 when its hatch matches.
        cross += p.brush.style == BrushStyle::HatchCross;
        down += p.brush.style == BrushStyle::HatchDown;
        up += p.brush.style == BrushStyle::HatchUp;
    }
    // With the fixture's group means, one sector is cross-hatched, one hatched downwards and the
    // other six upwards.
    EXPECT_EQ(cross, 1);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 6);
}

TEST(PaperCharts, IndexBlockRangesBySex) {
    ChartFixture fx;
    fx.input.male = false;
    RecordingPrintDevice dev(600);
    PrintLayout layout(dev);
    ASSERT_TRUE(layout.StartJob("t", 10, true, 0));
    const int start = layout.CursorY;
    PrintIndexBlock(layout, fx.input);
    auto& rec = dev.Recording();
    EXPECT_EQ(rec.Texts("(28 - 61)").size(), 1u);
    EXPECT_EQ(rec.Texts("(0.78-1.09)").size(), 1u);
    EXPECT_EQ(rec.Texts("(0.88-1.14)").size(), 1u);
    // The index block takes seven lines.
    EXPECT_EQ(layout.CursorY, start + 7 * layout.LineHeight);
    auto label = rec.Texts("身體能量:");
    ASSERT_EQ(label.size(), 1u);
    // Labels are right-aligned on 40 mm.
    EXPECT_EQ(label[0].v[0] + rec.TextWidth("身體能量:"), layout.MmToDots(40));
    auto value = rec.Texts(Format("%5.2f", fx.r.YinMean / fx.r.YangMean));
    ASSERT_EQ(value.size(), 1u);
    // The yin/yang ratio value is written in the colour of its grade, -1 here.
    EXPECT_EQ(value[0].font.colour, (Rgb{0xFB, 0xD6, 0x04})); // grade -1
    EXPECT_EQ(rec.Texts("陰  40.0 / 陽  42.0 =").size(), 1u);
    // the ranges' column: too narrow for them at the report size, so all five a little smaller,
    // each ending before the index texts at 109 mm
    std::set<int> sizes;
    for (const char* range : {"(28 - 61)", "(0.78-1.09)", "(0.88-1.14)", "(0.82-1.24)", "(1.0-1.5)"}) {
        auto t = rec.Texts(range);
        ASSERT_EQ(t.size(), 1u) << range;
        sizes.insert(t[0].font.size);
        // Measures with the font the range was drawn in, so the width reflects its reduced size.
        rec.font = t[0].font;
        // The column starts at 89 mm and each range must end more than 0.5 mm before 109 mm.
        EXPECT_LT(t[0].v[0] + rec.TextWidth(range), layout.MmToDots(109) - layout.MmToDots(0.5)) << range;
        EXPECT_EQ(t[0].v[0], layout.MmToDots(89));
    }
    EXPECT_EQ(sizes.size(), 1u);
    EXPECT_LT(*sizes.begin(), 10);
}

// One chart printed alone at 600 dpi from the top of a page: y0 = 10 mm + 3 lines = 608 dots,
// x0 = 30 mm = 709 dots, the box 150 mm x 90 mm = 3543 x 2126 dots.
RecordingCanvas PrintAlone(ChartKind kind, const ChartFixture& fx, bool colour = true) {
    RecordingPrintDevice dev(600);
    PrintLayout layout(dev);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_TRUE(layout.StartJob("t", 10, colour, 0));
    PrintChart(kind, layout, fx.input);
    return dev.Recording();
}

// An empty text matches any text; kind and coordinates must match exactly.
bool HasOp(const RecordingCanvas& c, Kind kind, const std::vector<int>& v, const std::string& text) {
    for (const Op& op : c.Ops())
        if (op.kind == kind && op.v == v && (text.empty() || op.text == text))
            return true;
    return false;
}

TEST(PaperCharts, KeyCoordinatesOfEveryChart) {
    const struct {
        ChartKind chart;
        Kind kind;
        std::vector<int> v;
        std::string text; // for a text
        const char* what;
    } cases[] = {
        {ChartKind::Bar, Kind::Rectangle, {2776, 484, 2894, 578}, "", "first legend box, slot 14"},
        {ChartKind::Slope, Kind::Line, {2480, 2734, 2480, 740}, "", "hand/foot divider up to y0 + H div 16"},
        {ChartKind::Slope, Kind::Rectangle, {2776, 484, 2847, 555}, "", "first legend box"},
        {ChartKind::Slope, Kind::Text, {2894, 460}, "正常", "first legend label"},
        {ChartKind::Ryodoraku, Kind::Line, {709, 608, 709, 2734}, "", "axis through the label strip"},
        {ChartKind::Ryodoraku, Kind::Line, {709, 2545, 753, 2545}, "", "0 µA tick 8 mm above the box bottom"},
        {ChartKind::Ryodoraku, Kind::Text, {473, 2498}, "  0", "0 µA label"},
        {ChartKind::Ryodoraku, Kind::Text, {473, 561}, "150", "150 µA label at y0 - 2 mm"},
        {ChartKind::Ryodoraku, Kind::Text, {774, 2569}, "肺經", "first name at the box bottom - 7 mm"},
        {ChartKind::Ryodoraku, Kind::Text, {816, 2663}, "金", "first element at the box bottom - 3 mm"},
        {ChartKind::YinYang, Kind::Line, {1004, 714, 1004, 2522}, "", "first pair line"},
        {ChartKind::YinYang, Kind::Text, {409, 766}, "+  40", "top scale label"},
        {ChartKind::Eci, Kind::Ellipse, {506, 844, 2477, 2734}, "", "outer ellipse"},
        {ChartKind::Eci, Kind::Line, {2721, 1600, 4347, 1600}, "", "score table's top rule"},
        {ChartKind::Autonomic, Kind::Ellipse, {1260, 844, 3228, 2734}, "", "outer ellipse"},
        {ChartKind::FiveElements, Kind::Ellipse, {1260, 844, 3228, 2734}, "", "outer ellipse"},
        {ChartKind::EnergyBalance, Kind::Rectangle, {710, 609, 3542, 2467}, "", "border"},
        {ChartKind::EnergyBalance, Kind::Line, {2126, 750, 2126, 2326}, "", "vertical axis"},
        {ChartKind::EnergyBalance, Kind::Rectangle, {3614, 750, 3708, 2326}, "", "body energy column"},
        {ChartKind::EnergyBalance, Kind::Text, {1939, 710}, "-上-", "up label left of the axis top"},
    };
    ChartFixture fx;
    for (const auto& c : cases)
        EXPECT_TRUE(HasOp(PrintAlone(c.chart, fx), c.kind, c.v, c.text))
            << ChartName(c.chart) << ": " << c.what;
}

// Monochrome pages: the grade fills are three greys a reader tells apart, and text stays on a
// light ground.
TEST(PaperCharts, MonochromeGradesStayApartAndTextStaysOnLightGround) {
    ChartFixture fx;
    const int p1 = fx.tables.MeridianPointPair[1].first, p2 = fx.tables.MeridianPointPair[2].first;
    // The fixture's other points keep grade 0, so with these two every grade level appears among
    // the marks.
    fx.r.PointGrade[p1] = 2; // every grade among the marks
    fx.r.PointGrade[p2] = -1;
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Slope, ChartKind::Ryodoraku}) {
        const RecordingCanvas c = PrintAlone(kind, fx, false);
        // the legend boxes run from light (normal) to dark (warning)
        std::vector<Rgb> legend;
        for (const char* label : {"正常", "注意", "警告"}) {
            auto t = c.Texts(label);
            ASSERT_EQ(t.size(), 1u);
            for (const Op& op : c.Ops())
                if (op.kind == Kind::Rectangle && op.pen.style != PenStyle::None && op.v[2] <= t[0].v[0] &&
                    op.v[2] > t[0].v[0] - 300 && std::abs(op.v[1] - t[0].v[1]) < 60)
                    legend.push_back(op.brush.colour);
        }
        ASSERT_EQ(legend.size(), 3u) << ChartName(kind);
        // Neighbouring greys must differ by more than 40 in brightness.
        EXPECT_GT(legend[0].r, legend[1].r + 40) << ChartName(kind);
        EXPECT_GT(legend[1].r, legend[2].r + 40) << ChartName(kind);
        // the side markers too: LU's caution and KI's warning
        auto markers = c.Select(Kind::Polygon);
        ASSERT_EQ(markers.size(), 2u) << ChartName(kind);
        // Side markers reuse the legend greys: grade 1 takes the caution grey and grade 2 the
        // warning grey.
        EXPECT_EQ(markers[0].brush.colour, legend[1]) << ChartName(kind);
        EXPECT_EQ(markers[1].brush.colour, legend[2]) << ChartName(kind);
        // each mark in the grey of its grade
        const int boxHeight = 2 * 14; // point boxes: y +- 0.6 mm
        auto marks = c.Select([&](const Op& op) {
            return op.kind == Kind::Rectangle && op.brush.style == BrushStyle::Solid &&
                   op.pen.style != PenStyle::None && op.v[1] > 608 &&
                   (kind == ChartKind::Bar ? op.v[1] == 608 + 1063 : op.v[3] - op.v[1] == boxHeight);
        });
        ASSERT_EQ(marks.size(), 24u) << ChartName(kind);
        for (int s = 1; s <= 24; ++s) {
            // Slot s belongs to pair (s + 1) / 2, taking its first point when s is odd and its
            // second when s is even.
            const auto& pair = fx.tables.MeridianPointPair[(s + 1) / 2];
            const int grade = fx.r.PointGrade[s % 2 ? pair.first : pair.second];
            // Grade 0 maps to the normal grey, magnitude 1 to caution and anything larger to
            // warning.
            const int level = grade == 0 ? 0 : std::abs(grade) == 1 ? 1 : 2;
            EXPECT_EQ(marks[s - 1].brush.colour, legend[level]) << ChartName(kind) << " slot " << s;
        }
    }
    for (ChartKind kind : {ChartKind::Eci, ChartKind::Autonomic, ChartKind::FiveElements}) {
        const RecordingCanvas c = PrintAlone(kind, fx, false);
        // the centre disc is light, not the capped mid grey
        auto discs = c.Select(
            [](const Op& op) { return op.kind == Kind::Ellipse && op.brush.style == BrushStyle::Solid; });
        ASSERT_FALSE(discs.empty()) << ChartName(kind);
        // The centre disc is the last filled ellipse drawn.
        EXPECT_GE(discs.back().brush.colour.r, 200) << ChartName(kind);
        // every sector value is written on a white ground of its own
        int grounded = 0, values = 0;
        const auto& ops = c.Ops();
        for (std::size_t i = 1; i < ops.size(); ++i) {
            const Op& op = ops[i];
            // Sector values are black texts that start with a digit and contain a decimal point.
            if (op.kind != Kind::Text || op.font.colour != Rgb{0, 0, 0} ||
                op.text.find('.') == std::string::npos ||
                !std::isdigit(static_cast<unsigned char>(op.text[0])))
                continue;
            ++values;
            const Op& before = ops[i - 1];
            // The operation just before the value must be a borderless white rectangle starting
            // left of it at the same top.
            grounded += before.kind == Kind::Rectangle && before.brush.colour == kWhite &&
                        before.pen.style == PenStyle::None && before.v[0] < op.v[0] && before.v[1] == op.v[1];
        }
        EXPECT_GT(values, 5) << ChartName(kind);
        EXPECT_EQ(grounded, values) << ChartName(kind);
    }
    // the five-element generating arrows keep a light fill and an outline thicker than a dot
    const RecordingCanvas five = PrintAlone(ChartKind::FiveElements, fx, false);
    auto arrows = five.Select(Kind::Polygon);
    ASSERT_EQ(arrows.size(), 10u);
    EXPECT_GE(arrows[0].brush.colour.r, 200);
    // The outline is wider than 1 dot.
    EXPECT_GT(arrows[0].pen.width, 1);
}

TEST(PaperCharts, RyodorakuLabelsStayClearOfLowValues) {
    ChartFixture fx;
    for (int i = 1; i <= 24; ++i)
        fx.r.Compensated[i] = 3 + (i % 7);
    fx.SetBodyEnergy(6);
    const RecordingCanvas c = PrintAlone(ChartKind::Ryodoraku, fx);
    // The plot ends at the 0 µA line, 8 mm (189 dots) above the box bottom: 2126 - 189 = 1937.
    const int y0 = 608, plotBottom = y0 + 1937, boxBottom = y0 + 2126;
    auto names = c.Texts("肺經");
    ASSERT_EQ(names.size(), 1u);
    // every point box ends above the names; no band line leaves the plot
    for (const Op& op : c.Select([](const Op& op) {
             return op.kind == Kind::Rectangle && op.brush.style == BrushStyle::Solid &&
                    op.pen.style != PenStyle::None;
         }))
        if (op.v[1] > y0) {
            EXPECT_LT(op.v[3], names[0].v[1]);
        }
    for (const Op& op :
         c.Select([](const Op& op) { return op.kind == Kind::Line && op.pen.style == PenStyle::Dotted; }))
        if (op.v[1] == op.v[3]) { // horizontal: the band lines
            EXPECT_LE(op.v[1], plotBottom);
        }
    EXPECT_EQ(names[0].v[1],
              boxBottom - PrintLayout(*std::make_unique<RecordingPrintDevice>(600)).MmToDots(7));
}

TEST(PaperCharts, RyodorakuScaleLabelUnderTheMeanValueIsLeftOut) {
    ChartFixture fx; // body energy 40.7: its label covers " 40"
    for (bool paper : {false, true}) {
        RecordingCanvas c = paper ? PrintAlone(ChartKind::Ryodoraku, fx) : RecordingCanvas(965, 554);
        if (!paper)
            DrawScreenChart(ChartKind::Ryodoraku, c, fx.input);
        // The " 40" scale label is omitted because the body energy label 40.7 covers it.
        EXPECT_EQ(c.Texts(" 40").size(), 0u) << paper;
        // The neighbouring scale labels stay.
        EXPECT_EQ(c.Texts(" 30").size(), 1u) << paper;
        EXPECT_EQ(c.Texts(" 50").size(), 1u) << paper;
        EXPECT_EQ(c.Texts(Format("%3.1f", fx.r.BodyEnergy)).size(), 1u) << paper;
    }
}

// Screen labels near the box's edges stay inside it.
TEST(ScreenCharts, LabelsNearTheEdgesStayInsideTheBox) {
    ChartFixture fx;
    RecordingCanvas ryo(965, 554), five(965, 554), balance(965, 554);
    DrawScreenChart(ChartKind::Ryodoraku, ryo, fx.input);
    DrawScreenChart(ChartKind::FiveElements, five, fx.input);
    DrawScreenChart(ChartKind::EnergyBalance, balance, fx.input);
    auto top = ryo.Texts("150");
    ASSERT_EQ(top.size(), 1u);
    // The 150 µA label is held at the very top of the box.
    EXPECT_EQ(top[0].v[1], 0);
    auto wood = five.Texts("木 - 肝經/膽經");
    ASSERT_EQ(wood.size(), 1u);
    // The wood caption stays at least 2 pixels below the box top.
    EXPECT_GE(wood[0].v[1], 2);
    // the labels under the yin/yang bar: 15 of them, bottom inside the box
    int under = 0;
    for (const Op& op : balance.Select(Kind::Text))
        if (op.v[1] > 520 && op.text.size() == 3) {
            ++under;
            EXPECT_LE(op.v[1] + balance.TextHeight(op.text), 554) << op.text;
        }
    EXPECT_EQ(under, 15);
}

TEST(ScreenCharts, LegendStaysReadableOverBarsHeldAtTheTop) {
    ChartFixture fx;
    for (int p = 1; p <= 24; ++p) {
        // Compensated 200 lies above the Ryodoraku scale, so those points are held at the top as
        // well.
        fx.r.Deviation[p] = fx.r.BodyEnergy * 2; // every bar and point held 5 pixels below the top
        fx.r.Compensated[p] = 200;
    }
    for (ChartKind kind : {ChartKind::Bar, ChartKind::Slope, ChartKind::Ryodoraku}) {
        RecordingCanvas c(965, 554);
        DrawScreenChart(kind, c, fx.input);
        const auto& ops = c.Ops();
        auto isMark = [&](const Op& op) {
            return op.kind == Kind::Rectangle && op.pen.style == PenStyle::Solid &&
                   (kind == ChartKind::Bar ? op.v[1] == 277 : op.v[3] - op.v[1] == 10);
        };
        // Searching backwards finds the last mark drawn; base() then points just past it in draw
        // order.
        const auto lastMark = std::find_if(ops.rbegin(), ops.rend(), isMark);
        ASSERT_NE(lastMark, ops.rend()) << ChartName(kind);
        const auto marksEnd = lastMark.base();
        for (const char* label : {"正常", "注意", "警告"}) {
            // Each legend label must be drawn after every mark so no mark paints over it.
            auto it = std::find_if(marksEnd, ops.end(), [&](const Op& op) { return op.text == label; });
            ASSERT_NE(it, ops.end()) << ChartName(kind) << " " << label << " drawn under the marks";
            bool ground = false;
            // Somewhere between the marks and the label, a borderless white rectangle must cover
            // the label's whole text box.
            for (auto g = marksEnd; g != it; ++g)
                ground |= g->kind == Kind::Rectangle && g->brush.colour == kWhite &&
                          g->pen.style == PenStyle::None && g->v[0] <= it->v[0] &&
                          g->v[2] >= it->v[0] + c.TextWidth(label) && g->v[1] <= it->v[1] &&
                          g->v[3] >= it->v[1] + c.TextHeight(label);
            EXPECT_TRUE(ground) << ChartName(kind) << " " << label;
        }
    }
}

TEST(PaperCharts, AutonomicSummaryKeepsTheSmallerFontOfItsAverage) {
    ChartFixture fx;
    const RecordingCanvas c = PrintAlone(ChartKind::Autonomic, fx);
    // The English average caption sets the reference size, 8.
    const int avgSize = c.FindText("Avg: ")->font.size;
    EXPECT_EQ(avgSize, 8);
    // Each of these four summary prefixes must match that same size.
    for (const char* prefix : {"平均: ", "最高: ", "最低: ", "比值: "})
        EXPECT_EQ(c.FindText(prefix)->font.size, avgSize) << prefix;
}

} // namespace
} // namespace oruk
