/*
 * Maps the 2 x 12 value grid to the display positions 1 to 24 and builds each cell's text and
 * colour for values or quality mode. BuildGridContent walks every cell and turns it into a
 * position with PositionOfCell. It then turns that position into a point index through
 * tables.PointIndexByPos and reads that point's value and its Std score. The "Avg:" text is
 * computed over the whole record rather than over the cells.
 */
#include "analysis/ValueGridCells.h"

#include "core/NumberText.h"

#include <stdexcept>

namespace oruk {

int PositionOfCell(GridCell cell) {
    if (cell.column < 1 || cell.column > kGridColumns || cell.row < 1 || cell.row > kGridRows)
        throw std::out_of_range("grid cell out of range");
    const int k = cell.column;
    // Row 1 maps columns 1 to 6 to positions 1 to 6 and columns 7 to 12 to positions 13 to 18. Row
    // 2 maps them to 7 to 12 and 19 to 24. For example, column 9 of row 1 is position 15, and
    // CellOfPosition(15) gives back column 15 - 6 = 9 in row 1.
    if (cell.row == 1)
        return k <= 6 ? k : k + 6;
    return k <= 6 ? k + 6 : k + 12;
}

GridCell CellOfPosition(int position) {
    if (position < 1 || position > kPointCount)
        throw std::out_of_range("display position out of range");
    if (position <= 6)
        return {position, 1};
    if (position <= 12)
        return {position - 6, 2};
    if (position <= 18)
        return {position - 6, 1};
    return {position - 12, 2};
}

Rgb QualityColour(double score) {
    if (score < 60)
        return kQualityLowColour;
    if (score < 80)
        return kQualityFairColour;
    return kQualityGoodColour;
}

CellView ValueCellView(double value) {
    // A value of exactly 0 means the point was not measured, so the cell is empty and black.
    if (value == 0)
        return {};
    return {FormatNumber("%3.0f", value), kCellTextBlack};
}

CellView QualityCellView(double value, double score) {
    // The negated comparison also treats negative values and NaN as not measured.
    if (!(value > 0))
        return {};
    // A score that is not above 0 still gets QualityColour(score), which is the low colour.
    return {score > 0 ? FormatNumber("%3.1f", score) : std::string("0.0"), QualityColour(score)};
}

std::string ValuesAverageText(const PointValues& values) {
    double sum = 0;
    int n = 0;
    // Zeros are left out of both the sum and the count. For example, 50, 0 and 70 average to 60.0.
    for (double v : values)
        if (v != 0) {
            sum += v;
            ++n;
        }
    return n > 0 ? FormatNumber("%3.1f", sum / n) : std::string();
}

std::string QualityAverageText(const PointValues& values, const PointValues& scores) {
    double sum = 0;
    int measured = 0;
    for (int p = 1; p <= kPointCount; ++p) {
        // A measured point counts in the divisor even when its score is not positive; such a score
        // adds 0. For example, two measured points with scores 80 and -5 give "40.0".
        if (!(values[p] > 0))
            continue;
        ++measured;
        if (scores[p] > 0)
            sum += scores[p];
    }
    return measured > 0 ? FormatNumber("%3.1f", sum / measured) : std::string();
}

GridHeaders HeadersFor(const DisplayTables& tables) {
    GridHeaders h;
    for (int k = 1; k <= kGridColumns; ++k)
        h.columns[k] = std::string(MeridianTable()[tables.MeridianOrder[k]].Name);
    return h;
}

GridTitle TitleFor(GridMode mode) {
    if (mode == GridMode::Quality)
        return {"測量檢定值", "Data Quality Score"};
    return {"經絡能量測定值", "Meridian Energy Values"};
}

GridContent BuildGridContent(GridMode mode, const MeasurementRecord& record, const DisplayTables& tables) {
    GridContent c;
    c.title = TitleFor(mode);
    for (int row = 1; row <= kGridRows; ++row)
        for (int column = 1; column <= kGridColumns; ++column) {
            const int point = tables.PointIndexByPos[PositionOfCell({column, row})];
            c.cells[row][column] = mode == GridMode::Values
                                       ? ValueCellView(record.Values[point])
                                       : QualityCellView(record.Values[point], record.Std[point]);
        }
    c.average = mode == GridMode::Values ? ValuesAverageText(record.Values)
                                         : QualityAverageText(record.Values, record.Std);
    return c;
}

} // namespace oruk
