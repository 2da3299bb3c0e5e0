/*
 * Turns one history visit into the text and the text colour of each cell of the visit table.
 * Column 0 holds the date. After that the columns come in pairs, one pair per series in
 * kAllHistorySeries order: the value first, then the change. So column c belongs to series (c - 1)
 * / 2, and it is the change column when c - 1 is odd. An incomplete visit fills only column 1,
 * with the reason it is not charted, shown in dark red. A value cell adds its grade, except for
 * the balance score. A change cell adds a sign and its trend word.
 */
#include "analysis/HistoryTable.h"

#include "core/NumberText.h"
#include "core/OleDate.h"

namespace oruk {

std::string SeriesName(HistorySeries s) {
    switch (s) {
    case HistorySeries::BodyEnergy:
        return "身體能量";
    case HistorySeries::Balance:
        return "整體平衡";
    case HistorySeries::UpperLower:
        return "上下比";
    case HistorySeries::LeftRight:
        return "左右比";
    case HistorySeries::YinYang:
        return "陰陽比";
    case HistorySeries::Autonomic:
        return "自律神經";
    }
    return {};
}

const std::vector<std::string>& HistoryTableHeaders() {
    // Built once, on the first call, by the lambda. The captions are "日期" followed by two captions
    // per series: its name, then "變化".
    static const std::vector<std::string> headers = [] {
        std::vector<std::string> h{"日期"};
        for (HistorySeries s : kAllHistorySeries) {
            h.push_back(SeriesName(s));
            h.push_back("變化");
        }
        return h;
    }();
    return headers;
}

std::string GradeWords(int grade) {
    if (grade == 0)
        return "正常";
    // A negative grade already carries its minus sign from to_string, so only a positive grade
    // gets an explicit "+". Grade 2 gives "偏高+2" and grade -1 gives "偏低-1".
    return grade > 0 ? "偏高+" + std::to_string(grade) : "偏低" + std::to_string(grade);
}

std::string SeriesValueText(HistorySeries s, double value) {
    // Body energy and balance print with one decimal and every other series with two. For example,
    // 45.678 gives "45.7", while a ratio of 1.234 gives "1.23".
    const bool ratio = s != HistorySeries::BodyEnergy && s != HistorySeries::Balance;
    return FormatNumber(ratio ? "%.2f" : "%.1f", value);
}

std::string TrendWords(Trend t) {
    switch (t) {
    case Trend::Better:
        return "改善";
    case Trend::Worse:
        return "惡化";
    case Trend::Same:
        return "持平";
    case Trend::None:
        break;
    }
    return {};
}

std::string VisitDateText(double date) {
    // Keeps the first 16 characters (the date, then hours and minutes) and puts a space at index
    // 10, between the date and the time.
    std::string text = FormatIsoDateTime(date).substr(0, 16);
    text[10] = ' ';
    return text;
}

namespace {

// Column -> series and whether it is the change column; column 0 is the date.
HistorySeries SeriesOfColumn(int column) {
    // Columns 1 and 2 map to series index 0, columns 3 and 4 to index 1, and so on. There is no
    // bounds check here; HistoryCellText and HistoryCellColour check the column range before
    // calling this.
    return kAllHistorySeries[static_cast<std::size_t>((column - 1) / 2)];
}
bool IsChangeColumn(int column) {
    // Column 2 gives (2 - 1) % 2 == 1, so it is a change column. Column 1 gives 0, so it is a
    // value column.
    return column > 0 && (column - 1) % 2 == 1;
}

} // namespace

std::string HistoryCellText(const HistoryVisit& v, int column) {
    if (column == 0)
        return VisitDateText(v.date);
    if (column < 0 || column >= kHistoryTableColumns)
        return {};
    if (!v.complete) {
        if (column != 1)
            return {};
        // With fewer than kPointCount points, the text shows the count, for example "未完成（18/24
        // 點）…". Otherwise every point was measured but the values could not be analysed.
        return v.measuredPoints < kPointCount
                   ? "未完成（" + std::to_string(v.measuredPoints) + "/24 點），不列入圖表"
                   : "數值無法分析，不列入圖表";
    }
    const HistorySeries s = SeriesOfColumn(column);
    // The slot indexes the visit's value, grade, change and trend arrays for this series.
    const int k = SeriesSlot(s);
    if (!IsChangeColumn(column)) {
        const std::string value = SeriesValueText(s, v.value[k]);
        return s == HistorySeries::Balance ? value : value + " " + GradeWords(v.grade[k]);
    }
    // A change with no value shows a dash.
    if (!v.change[k])
        return "—";
    const double d = *v.change[k];
    std::string text = SeriesValueText(s, d);
    // Only a positive change gets "+". A negative change already has its "-" from the format, and
    // zero shows no sign.
    if (d > 0)
        text = "+" + text;
    return text + " " + TrendWords(v.trend[k]);
}

Rgb TrendColour(Trend t) {
    switch (t) {
    case Trend::Better:
        return {0x00, 0x70, 0x00};
    case Trend::Worse:
        return {0xB0, 0x00, 0x00};
    case Trend::Same:
    case Trend::None:
        break;
    }
    return {0x50, 0x50, 0x50};
}

Rgb GradeColour(int grade) {
    if (grade == 0)
        return {0x00, 0x70, 0x00};
    if (grade > 0)
        return grade == 1 ? Rgb{0xA0, 0x50, 0x00} : Rgb{0xB0, 0x00, 0x00};
    return grade == -1 ? Rgb{0x20, 0x50, 0xB0} : Rgb{0x00, 0x00, 0x80};
}

Rgb HistoryCellColour(const HistoryVisit& v, int column) {
    if (column <= 0 || column >= kHistoryTableColumns || !v.complete)
        return column == 1 && !v.complete ? Rgb{0xB0, 0x00, 0x00} : Rgb{0, 0, 0};
    const HistorySeries s = SeriesOfColumn(column);
    const int k = SeriesSlot(s);
    if (IsChangeColumn(column))
        return TrendColour(v.trend[k]);
    // Balance stays black because its value cell shows no grade.
    return s == HistorySeries::Balance ? Rgb{0, 0, 0} : GradeColour(v.grade[k]);
}

} // namespace oruk
