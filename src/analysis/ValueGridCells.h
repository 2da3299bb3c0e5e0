#pragma once

#include "core/Colours.h"
#include "core/MeasurementRecord.h"
#include "core/MeridianModel.h"

#include <string>

namespace oruk {

// What the 13 x 3 value grid of the measurement, manual entry, analysis and record windows shows:
// a header row of twelve meridian names, a header column "左  側" / "右  側", and 24 value cells
// that hold the display positions in MeridianOrder.

inline constexpr int kGridColumns = 12; // value columns; the header column is not counted
inline constexpr int kGridRows = 2;     // 1 left side, 2 right side

// A value cell: column 1..12, row 1 (left) or 2 (right).
struct GridCell {
    int column = 1;
    int row = 1;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// Row 1: column k holds position k (k <= 6) or k + 6; row 2: k + 6 (k <= 6) or k + 12.
int PositionOfCell(GridCell cell);
GridCell CellOfPosition(int position);

enum class GridMode { Values, Quality };

inline constexpr Rgb kCellTextBlack{0, 0, 0};
// Dark enough to read on the white cells (contrast 4.5 : 1 or more), the hues kept.
inline constexpr Rgb kQualityLowColour{200, 0, 0};    // below 60
inline constexpr Rgb kQualityFairColour{107, 107, 0}; // 60 to below 80
inline constexpr Rgb kQualityGoodColour{26, 127, 20}; // 80 and above

struct CellView {
    std::string text;
    Rgb colour = kCellTextBlack;
    friend bool operator==(const CellView&, const CellView&) = default;
};

// Values mode: "%3.0f", empty when the point was not measured.
CellView ValueCellView(double value);
// Quality mode: "%3.1f" of the score for a measured point ("0.0" when it is not above 0), coloured
// by QualityColour; empty for a point not measured.
CellView QualityCellView(double value, double score);
Rgb QualityColour(double score);

// "Avg:" in values mode: "%3.1f" of the mean of the values that are not 0; empty when none.
std::string ValuesAverageText(const PointValues& values);
// "Avg:" in quality mode: the sum of the positive scores over the number of measured points.
std::string QualityAverageText(const PointValues& values, const PointValues& scores);

struct GridHeaders {
    OneBased<std::string, kGridColumns> columns; // Name of MeridianOrder[k]
    std::string left = "左  側", right = "右  側";
};
GridHeaders HeadersFor(const DisplayTables& tables);

struct GridTitle {
    std::string chinese, english;
};
GridTitle TitleFor(GridMode mode); // "經絡能量測定值" / "Meridian Energy Values", "測量檢定值" / ...

// Every value cell of a record in a mode, with its "Avg:" text and title.
struct GridContent {
    OneBased<OneBased<CellView, kGridColumns>, kGridRows> cells; // [row][column]
    std::string average;
    GridTitle title;
};
GridContent BuildGridContent(GridMode mode, const MeasurementRecord& record, const DisplayTables& tables);

} // namespace oruk
