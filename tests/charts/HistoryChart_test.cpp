/*
 * Builds measurement histories with BuildHistory, draws them with DrawHistoryChart or prints them
 * with PrintHistoryReport, and checks the operations a recording canvas or print device kept.
 * Visit makes a record in which every value is the same, and single entries are then changed to
 * make a visit incomplete or to move one meridian's point. Discs and Bands pick the point marks
 * and the shaded normal bands out of the recording in drawing order, so index arithmetic over them
 * gives panel and visit.
 */
#include "analysis/HistoryTable.h"
#include "charts/HistoryChart.h"
#include "charts/HistoryReport.h"
#include "charts/RecordingCanvas.h"
#include "charts/RecordingPrintDevice.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace oruk {
namespace {

using Op = RecordingCanvas::Op;
using Kind = RecordingCanvas::Kind;

// Fills every entry of Values, so each panel and each point of the visit gets the same value
// unless a test overwrites one.
MeasurementRecord Visit(int mkey, double date, double value) {
    MeasurementRecord r;
    r.MKey = mkey;
    r.MeDate = date;
    r.Values.fill(value);
    return r;
}

// Midpoint of the op's box (v[0], v[1])–(v[2], v[3]); integer halves truncate, so (10, 20, 21, 31)
// gives (15, 25).
Point Centre(const Op& op) {
    return {(op.v[0] + op.v[2]) / 2, (op.v[1] + op.v[3]) / 2};
}

// The point marks (discs) in drawing order, and the shaded bands.
std::vector<Op> Discs(const RecordingCanvas& c) {
    return c.Select(Kind::Ellipse);
}
// Only solid fills in this one light green count, so the chart's other filled rectangles and
// polygons are left out.
std::vector<Op> Bands(const RecordingCanvas& c) {
    return c.Select([](const Op& op) {
        return (op.kind == Kind::Rectangle || op.kind == Kind::Polygon) &&
               op.brush.style == BrushStyle::Solid && op.brush.colour == Rgb{0xD8, 0xF0, 0xD8};
    });
}

TEST(HistoryChart, DatesAreToScaleAndPointsSitOnTheBandEdges) {
    // Body energy 30 and 65 are the male normal band's edges (30 graded normal, 65 high).
    const History h = BuildHistory({Visit(1, 46000, 30), Visit(2, 46001, 65), Visit(3, 46010, 40)}, true, 0,
                                   DefaultDisplayTables());
    RecordingCanvas c(900, 700);
    // With 0 as the second member the chart draws the six panels that the next assertion counts.
    DrawHistoryChart(c, HistoryChartInput{&h, 0});

    const auto discs = Discs(c);
    ASSERT_EQ(discs.size(), 3u * 6) << "three visits in each of six panels";
    // Discs come panel by panel, each panel in visit order, so discs[0..2] are the first panel's
    // three visits.
    const Point a = Centre(discs[0]), b = Centre(discs[1]), d = Centre(discs[2]);
    // One day, then nine days: the gaps keep that proportion.
    EXPECT_NEAR(b.x - a.x, (d.x - a.x) / 10.0, 1.0);
    EXPECT_GT(b.x - a.x, 40);
    for (std::size_t panel = 1; panel < 6; ++panel)
        EXPECT_EQ(Centre(discs[panel * 3]).x, a.x) << "every panel shares the time axis";

    // The body energy panel's band runs from 30 (its bottom) to 65 (its top).
    const auto bands = Bands(c);
    ASSERT_EQ(bands.size(), 5u) << "the balance score has no band";
    // y grows downward, so v[3] is the band's bottom edge (value 30, visit a) and v[1] is its top
    // edge (65, visit b).
    EXPECT_NEAR(bands[0].v[3], a.y, 1);
    EXPECT_NEAR(bands[0].v[1], b.y, 1);
    EXPECT_LT(b.y, d.y);
    EXPECT_LT(d.y, a.y);

    // Colours by grade: 30 normal, 65 high (+1), 40 normal; the balance score in navy.
    EXPECT_EQ(discs[0].brush.colour, (Rgb{0x00, 0x70, 0x00}));
    EXPECT_EQ(discs[1].brush.colour, (Rgb{0xA0, 0x50, 0x00}));
    EXPECT_EQ(discs[2].brush.colour, (Rgb{0x00, 0x70, 0x00}));
    EXPECT_EQ(discs[3].brush.colour, kNavy);
    EXPECT_EQ(c.Texts("身體能量").size(), 1u);
    EXPECT_EQ(c.Texts("自律神經").size(), 1u);
    EXPECT_FALSE(c.FindText("另有"));
}

TEST(HistoryChart, IncompleteVisitsAreLeftOutAndCounted) {
    MeasurementRecord partial = Visit(2, 46005, 40);
    // A zero value makes the visit incomplete, so it gets no mark and is counted in the note text.
    partial.Values[3] = 0;
    const History h =
        BuildHistory({Visit(1, 46000, 25), partial, Visit(3, 46010, 72)}, true, 0, DefaultDisplayTables());
    RecordingCanvas c(900, 700);
    DrawHistoryChart(c, HistoryChartInput{&h, 0});
    const auto discs = Discs(c);
    ASSERT_EQ(discs.size(), 2u * 6);
    EXPECT_EQ(discs[0].brush.colour, (Rgb{0x00, 0x00, 0x80})) << "25 is low (-2)";
    EXPECT_EQ(discs[1].brush.colour, (Rgb{0xB0, 0x00, 0x00})) << "72 is high (+2)";
    ASSERT_TRUE(c.FindText("另有"));
    EXPECT_EQ(c.FindText("另有")->text, "另有 1 次未完成的檢測未列入圖表。");

    // With no complete visit nothing is plotted and only the empty message is drawn.
    const History none = BuildHistory({partial}, true, 0, DefaultDisplayTables());
    RecordingCanvas empty(900, 700);
    DrawHistoryChart(empty, HistoryChartInput{&none, 0});
    EXPECT_TRUE(Discs(empty).empty());
    EXPECT_EQ(empty.Texts("沒有可列入圖表的完整檢測。").size(), 1u);
}

TEST(HistoryChart, OneMeridianFollowsItsLeftAndRightPoints) {
    MeasurementRecord first = Visit(1, 46000, 40), second = Visit(2, 46030, 40);
    const int lu = 1;
    first.Values[LeftPointOf(lu)] = 90; // far above the band: high
    second.Values[RightPointOf(lu)] = 10;
    const History h = BuildHistory({first, second}, true, 0, DefaultDisplayTables());
    RecordingCanvas c(900, 500);
    // A meridian number in place of 0 draws that meridian alone, with its left and right points.
    DrawHistoryChart(c, HistoryChartInput{&h, lu});
    EXPECT_EQ(c.Texts("LU 肺經").size(), 1u);
    EXPECT_EQ(HistoryChartCaption(lu), "歷程：LU 肺經 左右");
    const auto discs = Discs(c);
    // Left: one legend disc and two marks; right: squares.
    ASSERT_EQ(discs.size(), 3u);
    // Small solid rectangles that are not black; the test expects exactly the two right-hand marks
    // among them.
    const auto squares = c.Select([](const Op& op) {
        return op.kind == Kind::Rectangle && op.brush.style == BrushStyle::Solid && op.v[2] - op.v[0] < 12 &&
               op.brush.colour != kBlack;
    });
    ASSERT_EQ(squares.size(), 2u);
    // discs[0] is the legend, so discs[1] is the first visit's left mark.
    EXPECT_EQ(discs[1].brush.colour, GradeColour(h.visits[0].pointGrade[LeftPointOf(lu)]));
    EXPECT_GT(h.visits[0].pointGrade[LeftPointOf(lu)], 0);
    EXPECT_LT(Centre(discs[1]).y, Centre(discs[2]).y) << "90 above 40";
    EXPECT_LT(Centre(squares[0]).y, Centre(squares[1]).y) << "40 above 10";
    EXPECT_EQ(Bands(c).size(), 1u);
}

TEST(HistoryReport, OnePageWithHeaderChartLatestRowsAndFooter) {
    std::vector<MeasurementRecord> records;
    // Sixty visits a week apart, with values cycling from 30 to 49, which is more than the table
    // can list.
    for (int i = 0; i < 60; ++i)
        records.push_back(Visit(i + 1, 46000 + i * 7, 30 + i % 20));
    const History h = BuildHistory(records, false, 29221, DefaultDisplayTables());
    HistoryReportInput in;
    in.subject.CustNo = "C-7";
    in.subject.Name = "林美華";
    in.subject.Male = false;
    in.subject.Birth = 29221;
    in.history = &h;
    in.orgName = "素凡事業有限公司";
    in.now = 46500.5;
    RecordingPrintDevice device(300);
    std::string error;
    ASSERT_TRUE(PrintHistoryReport(device, in, nullptr, &error)) << error;
    EXPECT_EQ(device.Pages(), 1);
    EXPECT_EQ(device.Title(), "O.R.U.K. 歷程報告_C-7");
    const RecordingCanvas& c = device.Recording();
    EXPECT_TRUE(c.FindText("O.R.U.K. 能量歷程報表"));
    EXPECT_TRUE(c.FindText("出生日期:  1980-01-01"));
    EXPECT_TRUE(c.FindText("檢測次數:  60（完整 60 次）"));
    // Bounded on both sides so that the table really is cut down to the latest visits.
    const int rows = HistoryReportTableRows(device.PageHeight(), 300);
    ASSERT_GT(rows, 10);
    ASSERT_LT(rows, 60);
    ASSERT_TRUE(c.FindText("檢測紀錄"));
    EXPECT_EQ(c.FindText("檢測紀錄")->text,
              "檢測紀錄（僅列出最近 " + std::to_string(rows) + " 次，共 60 次）");
    // The latest visit is listed, the first is not; every line stays above the footer.
    EXPECT_EQ(c.Texts(VisitDateText(h.visits.back().date)).size(), 1u);
    EXPECT_TRUE(c.Texts(VisitDateText(h.visits.front().date)).empty());
    const Op* footer = c.FindText("第");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->text, "第   1 頁");
    // v[1] of a text op is its y, and no text may sit below the footer's.
    for (const Op& t : c.Select(Kind::Text))
        EXPECT_LE(t.v[1], footer->v[1]) << t.text;
    EXPECT_LE(footer->v[1], device.PageHeight());
    EXPECT_EQ(c.Texts("C-7  林美華").size(), 1u);
    // The chart still plots all sixty visits in six panels while the table lists only the latest
    // ones.
    EXPECT_EQ(Discs(c).size(), 60u * 6);
}

} // namespace
} // namespace oruk
