#pragma once

#include "analysis/History.h"
#include "core/Colours.h"

#include <string>
#include <vector>

namespace oruk {

// The visit table of the history window, the history report and the command line: the date, then
// for each series its value (with its grade) and its change since the visit before.
inline constexpr int kHistoryTableColumns = 1 + 2 * kHistorySeriesCount;

// Column captions, "日期" first.
const std::vector<std::string>& HistoryTableHeaders();
// The short name of a series ("身體能量", "整體平衡", "上下比", ...).
std::string SeriesName(HistorySeries s);
// The column of a series' value; its change is the column after it.
constexpr int ValueColumn(HistorySeries s) {
    return 1 + 2 * SeriesSlot(s);
}

// A grade in words: "正常", "偏高+1", "偏低-2".
std::string GradeWords(int grade);
// A value as the table shows it: body energy "%3.1f", balance score "%3.1f", ratios "%5.2f".
std::string SeriesValueText(HistorySeries s, double value);
// "改善", "惡化", "持平"; empty for no trend.
std::string TrendWords(Trend t);
// The date and time of a visit: "YYYY-MM-DD HH:MM".
std::string VisitDateText(double date);

// What a cell shows. An incomplete visit shows its date and, in the next column, why it is not
// charted; the first complete visit has no changes ("—").
std::string HistoryCellText(const HistoryVisit& v, int column);
// The text colour of a cell: changes in the colour of their trend, values in that of their grade.
Rgb HistoryCellColour(const HistoryVisit& v, int column);

// Colours readable on white: better dark green, worse dark red, the same grey.
Rgb TrendColour(Trend t);
// A grade's colour: normal green, high orange to red, low blue to navy.
Rgb GradeColour(int grade);

} // namespace oruk
