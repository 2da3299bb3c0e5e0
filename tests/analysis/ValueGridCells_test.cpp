/*
 * Checks the grid's cell-to-position mapping, the texts and colours of value and quality cells,
 * the averages shown under the grid, and how the headers and content follow the meridian order
 * chosen in Settings. Cells are addressed as column 1..12 and row 1 (left) or 2 (right).
 * GridContent cells are indexed row first, then column.
 */
#include "analysis/ValueGridCells.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

namespace oruk {
namespace {

TEST(ValueGridCells, CellsHoldTheDisplayPositionsInMeasuringOrder) {
    struct Case {
        GridCell cell;
        int position;
    };
    // Measuring goes six left and six right for columns 1..6, then the same for columns 7..12. So
    // row 1 holds positions 1..6 and 13..18, and row 2 holds 7..12 and 19..24.
    const Case cases[] = {{{1, 1}, 1}, {{6, 1}, 6},  {{7, 1}, 13}, {{12, 1}, 18},
                          {{1, 2}, 7}, {{6, 2}, 12}, {{7, 2}, 19}, {{12, 2}, 24}};
    for (const auto& c : cases) {
        EXPECT_EQ(PositionOfCell(c.cell), c.position) << c.cell.column << "," << c.cell.row;
        EXPECT_EQ(CellOfPosition(c.position), c.cell) << c.position;
    }
    for (int p = 1; p <= kPointCount; ++p)
        EXPECT_EQ(PositionOfCell(CellOfPosition(p)), p);
    // Anything outside 12 columns, 2 rows or 24 positions throws std::out_of_range.
    EXPECT_THROW(PositionOfCell({13, 1}), std::out_of_range);
    EXPECT_THROW(PositionOfCell({1, 0}), std::out_of_range);
    EXPECT_THROW(CellOfPosition(25), std::out_of_range);
}

TEST(ValueGridCells, ValueAndQualityTextsWithTheirColours) {
    struct Case {
        GridMode mode;
        double value, score;
        std::string text;
        Rgb colour;
    };
    const Rgb red{200, 0, 0}, olive{107, 107, 0}, green{26, 127, 20}, black{0, 0, 0};
    // Values are rounded to whole numbers in three right-aligned characters and are always black;
    // zero is blank. Quality cells show the score with one decimal, with negative scores as 0.0,
    // and are blank only when the value is zero. Below 60 is red, 60 up to 80 is olive, and 80 or
    // more is green.
    const Case cases[] = {
        {GridMode::Values, 0, 90, "", black},       {GridMode::Values, 5, 90, "  5", black},
        {GridMode::Values, 62.4, 10, " 62", black}, {GridMode::Values, 199.6, 90, "200", black},
        {GridMode::Quality, 0, 90, "", black},      {GridMode::Quality, 50, 59.94, "59.9", red},
        {GridMode::Quality, 50, 60, "60.0", olive}, {GridMode::Quality, 50, 79.9, "79.9", olive},
        {GridMode::Quality, 50, 80, "80.0", green}, {GridMode::Quality, 50, 100, "100.0", green},
        {GridMode::Quality, 50, 0, "0.0", red},     {GridMode::Quality, 50, -12.5, "0.0", red},
        {GridMode::Quality, 50, 5.25, "5.2", red},
    };
    for (const auto& c : cases) {
        const CellView v =
            c.mode == GridMode::Values ? ValueCellView(c.value) : QualityCellView(c.value, c.score);
        EXPECT_EQ(v.text, c.text) << c.value << " " << c.score;
        EXPECT_EQ(v.colour, c.colour) << c.value << " " << c.score;
    }
}

TEST(ValueGridCells, AveragesCountOnlyMeasuredPoints) {
    PointValues values{}, scores{};
    EXPECT_EQ(ValuesAverageText(values), "");
    EXPECT_EQ(QualityAverageText(values, scores), "");
    values[1] = 40;
    values[2] = 61;
    values[24] = 50;
    scores[1] = 90;
    scores[2] = -10; // counts as a measured point, adds nothing
    scores[24] = 60;
    scores[5] = 99; // a score without a value is not a measured point
    // Only the three points with a value count: (40 + 61 + 50) / 3 = 50.33, shown as 50.3.
    EXPECT_EQ(ValuesAverageText(values), "50.3");
    // The scores of those same three points count, with -10 taken as 0: (90 + 0 + 60) / 3 = 50.0.
    EXPECT_EQ(QualityAverageText(values, scores), "50.0");
}

TEST(ValueGridCells, ContentFollowsTheMeridianOrder) {
    Settings s;
    s.MeridianOrderMode = 1; // LU LI PC TE HT SI SP ST LR GB KI BL
    const DisplayTables tables = s.Tables();
    MeasurementRecord r;
    for (int p = 1; p <= kPointCount; ++p) {
        r.Values[p] = 100 + p;
        r.Std[p] = 50 + p;
    }
    const GridHeaders h = HeadersFor(tables);
    EXPECT_EQ(h.columns[1], "肺經");
    EXPECT_EQ(h.columns[2], "大腸");
    EXPECT_EQ(h.columns[8], "胃經");
    EXPECT_EQ(h.left, "左  側");
    EXPECT_EQ(h.right, "右  側");

    const GridContent values = BuildGridContent(GridMode::Values, r, tables);
    EXPECT_EQ(values.title.chinese, "經絡能量測定值");
    EXPECT_EQ(values.title.english, "Meridian Energy Values");
    // In this order LI is column 2 and ST is column 8.
    EXPECT_EQ(values.cells[1][2].text, "106"); // LI left: point 6
    EXPECT_EQ(values.cells[2][2].text, "112"); // LI right: point 12
    EXPECT_EQ(values.cells[1][8].text, "118"); // ST left: point 18
    EXPECT_EQ(values.cells[2][8].text, "124"); // ST right: point 24
    // The values 101..124 average to 112.5.
    EXPECT_EQ(values.average, "112.5");

    const GridContent quality = BuildGridContent(GridMode::Quality, r, tables);
    EXPECT_EQ(quality.title.chinese, "測量檢定值");
    EXPECT_EQ(quality.title.english, "Data Quality Score");
    EXPECT_EQ(quality.cells[1][2].text, "56.0");
    // The Std of 56 is below 60 and so red; the 74 at ST right is olive, and 51..74 average to
    // 62.5.
    EXPECT_EQ(quality.cells[1][2].colour, (Rgb{200, 0, 0}));
    EXPECT_EQ(quality.cells[2][8].text, "74.0");
    EXPECT_EQ(quality.cells[2][8].colour, (Rgb{107, 107, 0}));
    EXPECT_EQ(quality.average, "62.5");
}

} // namespace
} // namespace oruk
