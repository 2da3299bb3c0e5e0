/*
 * Tests for the comparison chart and the printed comparison report. Each test builds a
 * ComparisonInput with Input() and draws it onto a 965×554 RecordingCanvas or prints it to a 600
 * dpi RecordingPrintDevice. It then picks recorded operations by kind, pen, brush or text, and
 * checks their counts and exact coordinates. Solid rectangles count as bars (or squares in line
 * mode), and red dotted lines count as grade bands. The last test writes a real PDF and PNG to
 * disk.
 */
#include "charts/ChartMath.h"
#include "charts/Comparison.h"
#include "charts/RecordingCanvas.h"
#include "charts/RecordingPrintDevice.h"
#include "charts/painter/ChartOutput.h"
#include "charts/painter/PdfPrintDevice.h"

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace oruk {
namespace {

using Kind = RecordingCanvas::Kind;
using Op = RecordingCanvas::Op;

// Fills indices 1..24 with a repeating pattern from base - 2*spread to base + 2*spread as i % 5
// runs 0..4. For example, base 40 and spread 6 give 34 at i=1 and 28 at i=5. Index 0 is left
// untouched.
MeasurementRecord Record(double base, double spread) {
    MeasurementRecord r;
    r.MeDate = 46000.5;
    for (int i = 1; i <= 24; ++i)
        r.Values[i] = base + spread * ((i % 5) - 2);
    return r;
}

// The source side is always filled. The comparison side exists only when chosen, so without it the
// second panel has no data. Its larger base and spread give it a higher average and wider bands
// than the source.
ComparisonInput Input(bool chosen, bool line = false) {
    ComparisonInput in;
    // The side is built against the input's own tables, which later tests index through in.tables.
    in.source = MakeComparisonSide("0042", "王小明", Record(40, 6), in.tables);
    if (chosen)
        in.comparison = MakeComparisonSide("0077", "李大華", Record(70, 9), in.tables);
    in.lineChart = line;
    in.orgName = "素凡事業有限公司";
    in.orgUnit = "自然醫學研究中心";
    in.now = 46001.5;
    return in;
}

// Bar mode and line mode both draw solid-brush rectangles, so this selects bars and squares alike.
std::vector<Op> Bars(const RecordingCanvas& c) {
    return c.Select(
        [](const Op& op) { return op.kind == Kind::Rectangle && op.brush.style == BrushStyle::Solid; });
}

TEST(ComparisonChart, SecondPanelEmptyUntilChosen) {
    // Both canvases have the same size, so their operation lists differ only by the comparison
    // data.
    RecordingCanvas empty(965, 554), chosen(965, 554);
    DrawComparisonChart(empty, Input(false));
    DrawComparisonChart(chosen, Input(true));
    // One bar per value, 24 per filled panel, so a chosen comparison doubles the count.
    EXPECT_EQ(Bars(empty).size(), 24u);
    EXPECT_EQ(Bars(chosen).size(), 48u);
    // the empty panel still has its title, average line and labels
    EXPECT_EQ(empty.Texts("2.比對資料").size(), 1u);
    // The first name label is drawn under each panel, including the empty one.
    EXPECT_EQ(empty.Texts("肺經").size(), 2u);
    const ComparisonInput in = Input(true);
    // Average labels use the same "%3.1f" format as the chart, so e2 appears only when the
    // comparison side's average is drawn.
    const std::string e1 = Format("%3.1f", in.source.bodyEnergy),
                      e2 = Format("%3.1f", in.comparison->bodyEnergy);
    EXPECT_EQ(empty.Texts(e1).size(), 1u);
    EXPECT_EQ(empty.Texts(e2).size(), 0u);
    EXPECT_EQ(chosen.Texts(e2).size(), 1u);
    // first bar of panel 1 starts on its middle line: top 5, bottom 252, middle 129 (rounded half to even:
    // 128.5)
    auto bars = Bars(chosen);
    // Panel 1's plot starts at x = 30, and v[1] is the bar's end on the middle line of a panel
    // spanning 5..252.
    EXPECT_EQ(bars[0].v[0], 30);
    EXPECT_EQ(bars[0].v[1], RoundEven(5 + 247 / 2.0));
    // The 24th bar's right edge reaches the full canvas width.
    EXPECT_EQ(bars[23].v[2], 965);
}

TEST(ComparisonChart, BandsGrowWithTheAverageAndClipToThePanel) {
    ComparisonInput in = Input(true);
    RecordingCanvas c(965, 554);
    DrawComparisonChart(c, in);
    // Grade bands are drawn as red dotted lines; black dotted lines are the line-mode links.
    auto redLines = c.Select([](const Op& op) {
        return op.kind == Kind::Line && op.pen.colour == Rgb{0xFF, 0, 0} && op.pen.style == PenStyle::Dotted;
    });
    ASSERT_GE(redLines.size(), 2u);
    // panel 1 upper red band at ym - f*UpBand2, labelled with its value; each panel's bands
    // come from its own average, so the larger average has the wider bands in µA
    const double h1 = 252 - 5, E1 = in.source.bodyEnergy, E2 = in.comparison->bodyEnergy;
    const auto b1 = GradeBands::ForBodyEnergy(E1), b2 = GradeBands::ForBodyEnergy(E2);
    // Each panel maps its own average to half its height, so one µA is h1/2/E1 pixels and the band
    // sits UpBand2 of those above the middle line.
    EXPECT_EQ(redLines[0].v[1], RoundEven(RoundEven(5 + h1 / 2) - b1.UpBand2 * h1 / 2 / E1));
    EXPECT_EQ(c.Texts(Format("%3.1f", E1 + b1.UpBand2)).size(), 1u);
    EXPECT_EQ(c.Texts(Format("%3.1f", E2 + b2.UpBand2)).size(), 1u);
    EXPECT_GT(b2.UpBand2, b1.UpBand2);
    // a deviation beyond the panel is clipped at its top
    in.source.compensated[in.tables.MeridianPointPair[1].first] = 500;
    RecordingCanvas clipped(965, 554);
    DrawComparisonChart(clipped, in);
    EXPECT_EQ(Bars(clipped)[0].v[3], 5);
}

TEST(ComparisonChart, ZeroAverageCountsAsOne) {
    ComparisonInput in = Input(false);
    // An all-zero record gives an average of 0, which the label shows as "0.0" while the scaling
    // uses 1 instead.
    in.source = MakeComparisonSide("1", "x", MeasurementRecord{}, in.tables);
    RecordingCanvas c(965, 554);
    DrawComparisonChart(c, in);
    EXPECT_EQ(c.Texts("0.0").size(), 1u); // the average label
    auto b = GradeBands::ForBodyEnergy(1);
    // band labels come from an average of 1; the lower ones fall outside the panel
    EXPECT_EQ(c.Texts(Format("%3.1f", 1 + b.UpBand2)).size(), 0u); // above the top: not drawn
    // All 24 bars are still drawn when every value is zero.
    EXPECT_EQ(Bars(c).size(), 24u);
}

TEST(ComparisonChart, LineModeDrawsSquaresAndDottedLinks) {
    RecordingCanvas c(965, 554);
    DrawComparisonChart(c, Input(true, true));
    auto squares = Bars(c);
    ASSERT_EQ(squares.size(), 48u);
    // Each line-mode point is an 8-pixel-wide square.
    EXPECT_EQ(squares[0].v[2] - squares[0].v[0], 8);
    auto links = c.Select([](const Op& op) {
        return op.kind == Kind::Line && op.pen.colour == Rgb{0, 0, 0} && op.pen.style == PenStyle::Dotted;
    });
    // 24 points per panel joined in order give 23 links, so two panels give 46.
    EXPECT_EQ(links.size(), 46u);
}

TEST(ComparisonReport, OnePageWithBothBlocksOrOnlyTheSource) {
    // The same checks run with and without a comparison side; only the counts depend on chosen.
    for (bool chosen : {false, true}) {
        // The recording device prints at 600 dpi, so 1 mm is about 23.6 dots and 30 mm rounds to
        // 709.
        RecordingPrintDevice dev(600);
        ASSERT_TRUE(PrintComparisonReport(dev, Input(chosen)));
        EXPECT_EQ(dev.Pages(), 1);
        EXPECT_EQ(dev.Title(), "O.R.U.K 能量比對資料.");
        auto& rec = dev.Recording();
        EXPECT_EQ(rec.Texts("2. 比對資料").size(), chosen ? 2u : 1u); // block heading and panel title
        EXPECT_EQ(rec.Texts("編號:  0077").size(), chosen ? 1u : 0u);
        EXPECT_EQ(Bars(rec).size(), chosen ? 48u : 24u);
        EXPECT_EQ(rec.Texts("列印時間: 2025/12/10, 12:00:00").size(), 1u);
        for (const Op& op : rec.Ops()) {
            if (op.kind == Kind::Text) {
                // No text may reach into the 10 mm bottom margin.
                EXPECT_LT(op.v[1], dev.PageHeight() - PrintLayout(dev).MmToDots(10)) << op.text;
            }
        }
    }
}

// The printed page at 600 dpi: LineHeight is 1 mm (24 dots) plus 100 dots of "X"; with both blocks
// the chart origin lands at y0 = 2409, panel 1 spans 2456..4015 and panel 2 4535..6189.
TEST(ComparisonReport, KeyPaperCoordinates) {
    RecordingPrintDevice dev(600);
    ASSERT_TRUE(PrintComparisonReport(dev, Input(true)));
    const RecordingCanvas& rec = dev.Recording();
    // Each case gives the operation kind, its exact coordinate vector, an optional text and a
    // message shown on failure.
    const struct {
        Kind kind;
        std::vector<int> v;
        std::string text; // for a text
        const char* what;
    } cases[] = {
        {Kind::Line, {71, 897, 4753, 897}, "", "rule under the printing time, 3 mm to 8 in - 2 mm"},
        {Kind::Text, {236, 1021}, "1. 原始資料", "source heading at 10 mm"},
        {Kind::Text, {4251, 1216}, "標準電位", "potential right after its caption at 160 mm"},
        {Kind::Text, {236, 1606}, "2. 比對資料", "comparison heading 6 mm + a line below the date"},
        {Kind::Line, {709, 2456, 709, 4015}, "", "panel 1 axis at 30 mm, y0 + 2 mm to y0 + 68 mm"},
        {Kind::Line, {709, 4535, 709, 6189}, "", "panel 2 axis, y0 + 90 mm to y0 + 160 mm"},
        {Kind::Text, {2245, 2291}, "1. 原始資料", "panel 1 title centred, 7 mm above the panel"},
        {Kind::Text, {2245, 4370}, "2. 比對資料", "panel 2 title"},
        {Kind::Line, {709, 3236, 4252, 3236}, "", "panel 1 average line over the 150 mm plot"},
        {Kind::Text, {473, 3177}, "40.5", "average label 10 mm left of the plot, 2.5 mm above its line"},
        {Kind::Line, {709, 2534, 753, 2534}, "", "first tick, 150 mm div 80 long"},
        {Kind::Line, {1004, 4015, 1004, 2560}, "", "first column separator up to top + h/15"},
        {Kind::Line, {709, 4298, 4252, 4298}, "", "silver separator 12 mm below panel 1"},
        {Kind::Text, {773, 3850}, "肺經", "first name centred, 7 mm above the panel bottom"},
        {Kind::Text, {1563, 4062}, "Hand  手", "limb label centred on column 4, 2 mm below the panel"},
    };
    for (const auto& c : cases) {
        bool found = false;
        for (const Op& op : rec.Ops())
            found |= op.kind == c.kind && op.v == c.v && (c.text.empty() || op.text == c.text);
        EXPECT_TRUE(found) << c.what;
    }
    // the first bar of panel 1 stands on the average line, one 24th of the plot wide
    const auto bars = Bars(rec);
    ASSERT_EQ(bars.size(), 48u);
    // The plot starts at 30 mm (709 dots) and is 150 mm (3543 dots) wide. One 24th of it is about
    // 147.6 dots, so the first bar ends at 857.
    EXPECT_EQ(bars[0].v[0], 709);
    EXPECT_EQ(bars[0].v[1], 3236);
    EXPECT_EQ(bars[0].v[2], 857);
}

// A long number or name is drawn whole within its column, smaller and then on more lines, and the
// date line below it moves down; short ones stay as they were (KeyPaperCoordinates).
TEST(ComparisonReport, LongNumberAndNameAreDrawnWholeWithinTheirColumns) {
    // nextMm is where the next column starts in mm, and lines is how many rows the value must wrap
    // to.
    const struct {
        std::string custNo, name;
        std::string label;
        double nextMm;
        std::size_t lines;
    } cases[] = {
        {"0042", "歐陽上官司馬諸葛東方皇甫尉遲公孫長孫慕容", "姓名:  ", 115, 2},
        {"0042-2026-ABCDEFGHIJ-KLMNOP-QRSTUVWXYZ", "王小明", "編號:  ", 60, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        ComparisonInput in = Input(false);
        in.source.custNo = k.custNo;
        in.source.name = k.name;
        RecordingPrintDevice dev(600);
        ASSERT_TRUE(PrintComparisonReport(dev, in));
        RecordingCanvas& rec = dev.Recording();
        PrintLayout probe(dev);
        const auto& ops = rec.Ops();
        std::size_t at = 0;
        // The rfind at position 0 is a starts-with test that finds the first text beginning with
        // the label.
        while (at < ops.size() && !(ops[at].kind == Kind::Text && ops[at].text.rfind(k.label, 0) == 0))
            ++at;
        ASSERT_LT(at, ops.size());
        std::string drawn;
        std::size_t lines = 0;
        int lastY = 0;
        for (std::size_t i = at;
             i < ops.size() && ops[i].kind == Kind::Text && (i == at || ops[i].v[1] > lastY); ++i, ++lines) {
            drawn += ops[i].text;
            lastY = ops[i].v[1];
            // TextWidth measures with the canvas font, so it is set to each operation's own,
            // possibly reduced, font first.
            rec.font = ops[i].font;
            // Every wrapped line must end at least 1 mm before the next column begins.
            EXPECT_LE(ops[i].v[0] + rec.TextWidth(ops[i].text), probe.MmToDots(k.nextMm) - probe.MmToDots(1));
        }
        EXPECT_EQ(lines, k.lines);
        std::string whole = k.label + (k.label == "姓名:  " ? k.name : k.custNo);
        // Spaces are removed from both strings so the check compares content, not how spacing
        // falls between the wrapped pieces.
        std::erase(whole, ' ');
        std::erase(drawn, ' ');
        EXPECT_EQ(drawn, whole);
        const Op* date = rec.FindText("測量日期:  ");
        ASSERT_NE(date, nullptr);
        // The date line must sit at least one line height below the last wrapped line.
        EXPECT_GE(date->v[1], lastY + probe.LineHeight);
    }
}

TEST(ComparisonReport, PdfAndPng) {
    QTemporaryDir tmp;
    const char* keep = std::getenv("ORUK_CHART_OUTPUT");
    // A non-empty ORUK_CHART_OUTPUT keeps the files in that directory; otherwise they go to the
    // temporary directory, which Qt removes when tmp is destroyed.
    std::string dir = keep && *keep ? keep : tmp.path().toStdString();
    std::string pdf = dir + "/compare.pdf", png = dir + "/compare.png";
    PdfPrintDevice device(pdf, 600);
    std::string error;
    ASSERT_TRUE(PrintComparisonReport(device, Input(true), nullptr, &error)) << error;
    // The size test only shows that real page content was written, not an empty file.
    ASSERT_TRUE(std::filesystem::file_size(pdf) > 1000);
    ASSERT_TRUE(SavePng([](Canvas& c) { DrawComparisonChart(c, Input(true)); }, 965, 554, png, error))
        << error;
}

} // namespace
} // namespace oruk
