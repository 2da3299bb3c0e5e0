/*
 * Checks the pure view functions behind the analysis window: the five index rows with their bar
 * lengths and colours, the balance grid and the value grid, record-number marks, the header-space
 * slider in both units, where a typed treatment record is kept, pasting into it, the usage counter
 * and the page captions. Each test builds an AnalysisResult or record by hand and compares the
 * returned texts and colours with fixed expectations, so a changed format string or threshold
 * shows up here.
 */
#include "analysis/AnalysisPage.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace oruk {
namespace {

// kBlue is the colour of a balance cell whose text rounds to 10.0; the other three are the bar
// colours the index rows return.
const Rgb kGreen{53, 210, 45}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kCaution{251, 214, 4};
// The grids' texts: the darker shades of the grade colours.
const Rgb kTextGreen{26, 127, 20}, kTextOlive{107, 107, 0}, kTextRed{200, 0, 0};

// Round means keep every ratio exact: 50 / 40 = 1.25, 30 / 60 = 0.50 and 80 / 20 = 4.00.
AnalysisResult Means() {
    AnalysisResult r;
    r.BodyEnergy = 44.56;
    r.UpperMean = 50;
    r.LowerMean = 40;
    r.LeftMean = 30;
    r.RightMean = 60;
    r.YinMean = 45;
    r.YangMean = 44;
    r.GroupMax = 80;
    r.GroupMin = 20;
    r.IndexGrade = {{0, 2, -3, 0, 3}};
    r.IndexText = {{"e", "m", "s", "y", "a"}};
    return r;
}

TEST(AnalysisPage, IndexRowsShowMeansRatiosRangesAndGradeBars) {
    const AnalysisResult r = Means();
    // The last argument picks between two sets of limits, so only the range text changes with it.
    const IndexRowView body = IndexRowFor(1, r, true);
    EXPECT_EQ(body.label, "身體能量:");
    EXPECT_EQ(body.means, "經絡平均能量= 44.6");
    EXPECT_EQ(body.ratio, "");
    EXPECT_EQ(body.range, "(30 - 64)");
    // The bar takes the rounded body energy, 44.56 giving 45, on a scale of 150.
    EXPECT_EQ(body.barValue, 45);
    EXPECT_EQ(body.barMax, 150);
    EXPECT_EQ(body.barColour, kGreen);
    EXPECT_EQ(IndexRowFor(1, r, false).range, "(28 - 61)");

    const IndexRowView mental = IndexRowFor(2, r, true);
    EXPECT_EQ(mental.means, "上  50.0 / 下  40.0 =");
    EXPECT_EQ(mental.ratio, " 1.25");
    EXPECT_EQ(mental.barValue, 13); // round(12.5) of 20
    EXPECT_EQ(mental.barMax, 20);
    EXPECT_EQ(mental.barColour, kCaution);
    EXPECT_EQ(mental.text, "m");
    EXPECT_EQ(IndexRowFor(2, r, false).range, "(0.78-1.09)");

    const IndexRowView side = IndexRowFor(3, r, true);
    EXPECT_EQ(side.means, "左  30.0 / 右  60.0 =");
    EXPECT_EQ(side.ratio, " 0.50");
    EXPECT_EQ(side.barColour, kRed); // -3

    const IndexRowView autonomic = IndexRowFor(5, r, true);
    EXPECT_EQ(autonomic.means, "高  80.0 / 低  20.0 =");
    EXPECT_EQ(autonomic.ratio, " 4.00");
    // The ratio times ten gives the bar: 4.00 fills all 40.
    EXPECT_EQ(autonomic.barValue, 40);
    EXPECT_EQ(autonomic.barMax, 40);
    EXPECT_EQ(autonomic.barColour, kRed);
    EXPECT_EQ(autonomic.range, "(1.0-1.5)");

    AnalysisResult cases = r;
    for (int grade : {1, 2}) {
        cases.IndexGrade[5] = grade;
        EXPECT_EQ(IndexRowFor(5, cases, true).barColour, kCaution) << grade;
    }
    // Without a maximum the autonomic row counts from 1.0; a bar never runs past its end.
    cases.GroupMax = 0;
    cases.GroupMin = 0.5;
    EXPECT_EQ(IndexRowFor(5, cases, true).means, "高   1.0 / 低   0.5 =");
    cases.BodyEnergy = 180;
    // 180 would pass the 150 scale, so the bar stops at its end.
    EXPECT_EQ(IndexRowFor(1, cases, true).barValue, 150);
}

TEST(AnalysisPage, BalanceCellsAreColouredOnTheTextShown) {
    struct Case {
        double value;
        std::string text;
        Rgb colour;
    };
    // The colour is chosen from the rounded one-decimal text, not the raw value: 7.96 shows 8.0
    // and is green, while 7.94 shows 7.9 and is olive. Anything that rounds to 10.0 is bracketed
    // and blue.
    const Case cases[] = {{10.0, "[10.0]", kBlue},  {9.96, "[10.0]", kBlue},   {9.9, "9.9", kTextGreen},
                          {8.0, "8.0", kTextGreen}, {7.96, "8.0", kTextGreen}, {7.94, "7.9", kTextOlive},
                          {7.0, "7.0", kTextOlive}, {6.96, "7.0", kTextOlive}, {6.94, "6.9", kTextRed},
                          {0.4, "0.4", kTextRed}};
    for (const Case& c : cases) {
        const CellView v = BalanceCellView(c.value);
        EXPECT_EQ(v.text, c.text) << c.value;
        EXPECT_EQ(v.colour, c.colour) << c.value;
    }
}

TEST(AnalysisPage, BalanceGridFollowsTheDisplayOrderAndEndsWithTheAverages) {
    AnalysisResult r;
    // Every point starts at 9.0 or 6.0, so only the LU left cell stands out.
    for (int p = 1; p <= kPointCount; ++p)
        r.PointBalance[p] = p <= 12 ? 9.0 : 6.0;
    r.PointBalance[LeftPointOf(1)] = 10.0; // LU left
    r.MeridianBalance = 7.5;
    const DisplayTables tables = DefaultDisplayTables();
    const BalanceGridView g = BalanceGridFor(r, tables);
    // Grid rows are numbered from 1, so the meridian's place in MeridianOrder is shifted by one.
    const int luRow =
        1 + static_cast<int>(std::find(tables.MeridianOrder.begin(), tables.MeridianOrder.end(), 1) -
                             tables.MeridianOrder.begin());
    EXPECT_EQ(g.rowTitles[luRow], "肺經");
    EXPECT_EQ(g.cells[luRow][1].text, "[10.0]");
    EXPECT_EQ(g.cells[luRow][3].text, "9.5"); // mean of the two points
    EXPECT_EQ(g.rowTitles[13], "平均");
    // Row 13 holds the averages; 7.5 falls between 7.0 and 8.0, hence olive.
    EXPECT_EQ(g.cells[13][3], (CellView{"7.5", kTextOlive}));
}

TEST(AnalysisPage, ValueGridColoursByGradeAndShowsQualityScores) {
    MeasurementRecord rec;
    AnalysisResult r;
    const DisplayTables tables = DefaultDisplayTables();
    for (int p = 1; p <= kPointCount; ++p) {
        rec.Values[p] = 40 + p;
        rec.Std[p] = 70;
    }
    // Cell (column 1, row 1) is display position 1, and PointIndexByPos turns that into the point
    // whose value it shows.
    const int point = tables.PointIndexByPos[1];
    r.PointGrade[point] = -1;
    r.PointGrade[tables.PointIndexByPos[2]] = 2;
    r.BodyEnergy = 52.49;
    r.QualityAverage = 70;
    const GridContent values = AnalysisGridContent(GridMode::Values, rec, r, tables);
    // The analysis grid shows one decimal, unlike the measurement grid's rounded whole numbers.
    // Grade -1 gives olive, 2 gives red and an untouched grade 0 gives green.
    EXPECT_EQ(values.cells[1][1], (CellView{std::to_string(40 + point) + ".0", kTextOlive}));
    EXPECT_EQ(values.cells[1][2].colour, kTextRed);
    EXPECT_EQ(values.cells[1][3].colour, kTextGreen);
    // The average under the grid comes from BodyEnergy, rounded to one decimal, not from the
    // cells.
    EXPECT_EQ(values.average, "52.5");
    const GridContent quality = AnalysisGridContent(GridMode::Quality, rec, r, tables);
    EXPECT_EQ(quality.cells[1][1], (CellView{"70.0", kTextOlive}));
    EXPECT_EQ(quality.average, "70.0");
    EXPECT_EQ(quality.title.chinese, "測量檢定值");
}

TEST(AnalysisPage, RecordNumbersMarkIncompleteRows) {
    PointValues values{};
    for (double& v : values)
        v = 30;
    // A '*' is put in front of the number as soon as any point is zero or negative.
    EXPECT_EQ(RecordNumberText(3, values), "3");
    values[24] = 0;
    EXPECT_EQ(RecordNumberText(3, values), "*3");
    values[24] = -1;
    EXPECT_EQ(RecordNumberText(12, values), "*12");
}

TEST(AnalysisPage, HeaderSpaceInCentimetresAndInches) {
    // The flag selects inches: 25 mm is about 0.98 in, shown as position 10 in tenths of an inch
    // and text "1.0". Without it the position is in millimetres and the text in centimetres.
    EXPECT_EQ(HeaderSpacePosition(25, true), 10);
    EXPECT_EQ(HeaderSpaceText(25, true), "1.0");
    EXPECT_EQ(HeaderSpacePosition(25, false), 25);
    EXPECT_EQ(HeaderSpaceText(25, false), "2.5");
    EXPECT_DOUBLE_EQ(HeaderSpaceMmAt(10, true), 25.4);
    EXPECT_DOUBLE_EQ(HeaderSpaceMmAt(25, false), 25);
    // Position 10 in inches is 25.4 mm, which reads back as 2.5 cm.
    EXPECT_EQ(HeaderSpaceText(HeaderSpaceMmAt(10, true), false), "2.5");
    EXPECT_EQ(HeaderSpaceMaximum(false), 102);
    EXPECT_EQ(HeaderSpaceMaximum(true), 40);
    // Positions are clamped to the slider maximum of each unit.
    EXPECT_EQ(HeaderSpacePosition(150, false), 102);
    EXPECT_EQ(HeaderSpacePosition(150, true), 40);
}

TEST(AnalysisPage, TreatmentRecordGoesToTheCurrentMeasurementOrItsStoredRow) {
    struct Case {
        bool changed;
        int analysed, current;
        bool copy;
        int write;
    };
    const Case cases[] = {
        {false, 7, 7, false, 0}, // nothing typed: nothing kept
        {true, 0, 0, true, 0},   // an unsaved measurement: only CurMemo
        {true, 7, 7, true, 7},   // the stored current measurement: both
        {true, 9, 7, false, 9},  // another stored record: only its row
        {true, 9, 0, false, 9},  // another record while the current one is unsaved
    };
    for (const Case& c : cases) {
        // Something typed is always written to the analysed record's stored row when it has one.
        // It is copied to the current measurement only when that is the record being analysed.
        const MemoKeeping k = KeepTreatmentRecord(c.changed, c.analysed, c.current);
        EXPECT_EQ(k.copyToCurrent, c.copy) << c.analysed << " " << c.current;
        EXPECT_EQ(k.writeRow, c.write) << c.analysed << " " << c.current;
    }
}

TEST(AnalysisPage, PasteAddsAnEmptyLineAndTheSelection) {
    EXPECT_EQ(PasteIntoRecord("headache", "LU text"), "headache\n\nLU text");
    // With nothing typed yet, only a single newline goes before the pasted text.
    EXPECT_EQ(PasteIntoRecord("", "LU text"), "\nLU text");
}

TEST(AnalysisPage, UsageCounterStepsAfterMoreThanElevenPoints) {
    EXPECT_FALSE(UsageCounterSteps(0));
    EXPECT_FALSE(UsageCounterSteps(11));
    EXPECT_TRUE(UsageCounterSteps(12));
    EXPECT_TRUE(UsageCounterSteps(24));
}

TEST(AnalysisPage, PagesHaveTheirCaptionsAndHints) {
    // Pages run from 1 to 8; a number outside that range gets an empty caption.
    EXPECT_EQ(PageCaption(1), "體能狀況");
    EXPECT_EQ(PageCaption(8), "資料列印");
    EXPECT_EQ(PageHint(7), "請將症狀與處置資料詳細紀錄.");
    EXPECT_EQ(PageCaption(9), "");
}

} // namespace
} // namespace oruk
