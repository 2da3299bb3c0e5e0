/*
 * Turns an analysis result and its record into ready-to-show views for the analysis window: the
 * five index rows with their bars, the balance index and balance grid, the value or quality grid,
 * the record-list numbers, the page captions and hints, the header-space conversions, where an
 * edited treatment record goes, and whether the usage counter steps. Each function stands alone
 * and returns a fresh view. None of them keeps state between calls, apart from the constant
 * caption and hint tables.
 */
#include "analysis/AnalysisPage.h"

#include "analysis/IndexTexts.h"
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oruk {

namespace {

// A grade of 0 is green. For the autonomic index (5), only a grade of 3 or more is red, so -3
// shows the caution colour. For the other indexes both +3 and -3 are red.
Rgb IndexBarColour(int index, int grade) {
    if (grade == 0)
        return kGradeGreen;
    if (index == 5)
        return grade >= 3 ? kGradeRed : kBarCaution;
    return std::abs(grade) == 3 ? kGradeRed : kBarCaution;
}

// Texts in the grids take the darker shades of the grade colours, readable on white.
Rgb PointGradeColour(int grade) {
    // Grade 0 takes the good shade, grades of ±1 the fair shade, and any other grade the low
    // shade.
    if (grade == 0)
        return kQualityGoodColour;
    return std::abs(grade) == 1 ? kQualityFairColour : kQualityLowColour;
}

} // namespace

Rgb SexTextColour(bool male) {
    return male ? kTextGreen : kTextRed;
}

Rgb PotentialTextColour(bool highVoltage) {
    return highVoltage ? kTextRed : kTextGreen;
}

SelectionColours RecordListSelection(bool complete) {
    return {complete ? kBalanceBlue : kTextRed, kColouredSelection};
}

// Index 1 draws the body energy, rounded, on a bar out of 150. Indexes 2 to 5 show a ratio of two
// means and draw ten times that ratio. For example, upper 41.2 over lower 38.0 gives 1.084, shown
// as " 1.08", and lround(10.84) = 11 on a bar out of 20.
IndexRowView IndexRowFor(int index, const AnalysisResult& r, bool male) {
    IndexRowView row;
    row.label = IndexLabel(index);
    row.range = IndexRangeText(index, male);
    row.text = r.IndexText[index];
    row.barColour = IndexBarColour(index, r.IndexGrade[index]);
    auto means = [](const char* a, double x, const char* b, double y) {
        return std::string(a) + FormatNumber("%6.1f", x) + " / " + b + FormatNumber("%6.1f", y) + " =";
    };
    double ratio = 0;
    switch (index) {
    case 1:
        row.means = "經絡平均能量=" + FormatNumber("%5.1f", r.BodyEnergy);
        row.barMax = 150;
        row.barValue = static_cast<int>(std::lround(r.BodyEnergy));
        break;
    case 2:
        row.means = means("上", r.UpperMean, "下", r.LowerMean);
        ratio = r.UpperMean / r.LowerMean;
        break;
    case 3:
        row.means = means("左", r.LeftMean, "右", r.RightMean);
        ratio = r.LeftMean / r.RightMean;
        break;
    case 4:
        row.means = means("陰", r.YinMean, "陽", r.YangMean);
        ratio = r.YinMean / r.YangMean;
        break;
    default: {
        // A GroupMax of 0 is both shown and divided as 1.0.
        const double max = r.GroupMax == 0 ? 1.0 : r.GroupMax;
        row.means = means("高", max, "低", r.GroupMin);
        ratio = max / r.GroupMin;
        break;
    }
    }
    // The body-energy row gets no ratio text; its bar maximum was already set in case 1.
    if (index > 1) {
        row.ratio = FormatNumber("%5.2f", ratio);
        row.barMax = index == 5 ? 40 : 20;
        // A ratio that is infinite or NaN, such as one from a zero lower mean, fills the bar.
        row.barValue = std::isfinite(ratio) ? static_cast<int>(std::lround(10 * ratio)) : row.barMax;
    }
    // Keeps the bar in range: a body energy of 170 draws 150, and a ratio of 2.5 on index 2 draws
    // 20.
    row.barValue = std::clamp(row.barValue, 0, row.barMax);
    return row;
}

// Any chart mode other than 1 or 2 returns the default view, which is hidden with empty texts.
BalanceIndexView BalanceIndexFor(int chartMode, const AnalysisResult& r) {
    if (chartMode == 1)
        return {true, "整體平衡指標", FormatNumber("%3.1f", r.OverallBalance)};
    if (chartMode == 2)
        return {true, "經絡平衡指標", FormatNumber("%3.1f", r.MeridianBalance)};
    return {};
}

// "10.0" is handled first because, compared as text, it sorts below "7.0". Example: 7.96 formats
// as "8.0" and takes the good shade.
CellView BalanceCellView(double value) {
    const std::string text = FormatNumber("%3.1f", value);
    if (text == "10.0")
        return {"[10.0]", kBalanceBlue};
    // Decided on the text as shown, as texts: for "1.0" ... "9.9" that is the numeric order.
    if (text >= "8.0")
        return {text, kQualityGoodColour};
    if (text >= "7.0")
        return {text, kQualityFairColour};
    return {text, kQualityLowColour};
}

// Walks the meridians in the tables' display order. Each row shows the left and right point
// balances and their mean, and the sums feed the average row 13.
BalanceGridView BalanceGridFor(const AnalysisResult& r, const DisplayTables& tables) {
    BalanceGridView g;
    double leftSum = 0, rightSum = 0;
    for (int k = 1; k <= kMeridianCount; ++k) {
        const int m = tables.MeridianOrder[k];
        const double left = r.PointBalance[LeftPointOf(m)], right = r.PointBalance[RightPointOf(m)];
        leftSum += left;
        rightSum += right;
        g.rowTitles[k] = std::string(MeridianTable()[m].Name);
        g.cells[k][1] = BalanceCellView(left);
        g.cells[k][2] = BalanceCellView(right);
        g.cells[k][3] = BalanceCellView((left + right) / 2);
    }
    g.rowTitles[13] = "平均";
    g.cells[13][1] = BalanceCellView(leftSum / kMeridianCount);
    g.cells[13][2] = BalanceCellView(rightSum / kMeridianCount);
    // The combined average comes from MeridianBalance rather than from the sums.
    g.cells[13][3] = BalanceCellView(r.MeridianBalance);
    return g;
}

// Each grid position maps to both a screen cell and a point index, so the layout and the point
// order can differ. Values mode colours each value by its point grade; quality mode scores the
// value together with its Std.
GridContent AnalysisGridContent(GridMode mode, const MeasurementRecord& record, const AnalysisResult& r,
                                const DisplayTables& tables) {
    GridContent content;
    content.title = TitleFor(mode);
    for (int pos = 1; pos <= kPointCount; ++pos) {
        const GridCell cell = CellOfPosition(pos);
        const int point = tables.PointIndexByPos[pos];
        CellView& view = content.cells[cell.row][cell.column];
        if (mode == GridMode::Values)
            view = {FormatNumber("%3.1f", record.Values[point]), PointGradeColour(r.PointGrade[point])};
        else
            view = QualityCellView(record.Values[point], record.Std[point]);
    }
    content.average = FormatNumber("%3.1f", mode == GridMode::Values ? r.BodyEnergy : r.QualityAverage);
    return content;
}

std::string RecordNumberText(int position, const PointValues& values) {
    // Written as !(v > 0) so that NaN also counts as incomplete. Example: a zero value at position
    // 3 gives "*3".
    const bool incomplete = std::any_of(values.begin(), values.end(), [](double v) { return !(v > 0); });
    std::string text = incomplete ? "*" : "";
    text += std::to_string(position);
    return text;
}

std::string PageCaption(int page) {
    static const char* const kCaptions[] = {"體能狀況", "分析圖表", "經絡分析", "醫方資料",
                                            "養生建議", "專家療程", "處置記錄", "資料列印"};
    // A page outside 1..8 gives an empty caption, as PageHint does.
    return page >= 1 && page <= 8 ? kCaptions[page - 1] : "";
}

std::string PageHint(int page) {
    static const char* const kHints[] = {
        "【性別】會影響部份辨證,請留意其正確性。",
        "【平均體能】為基準中線的數據,每一受測者均不相同。",
        "請至【辨證項目】中點選需要詳細說明的單經絡辨證項目。",
        "請至【辨證項目】中點選需要詳細說明的醫方建議資料。",
        "請至【食療項目】中點選需要詳細說明的食療資料。",
        "請至【辨證項目】中點選需要詳細說明的專家療程資料。",
        "請將症狀與處置資料詳細紀錄.",
        "當您選擇【開始列印】,系統將會把您在[列印資料選項]中勾選的資料列印出來.",
    };
    return page >= 1 && page <= 8 ? kHints[page - 1] : "";
}

int HeaderSpaceMaximum(bool inches) {
    return inches ? 40 : 102;
}

// In inches a position is a tenth of an inch, which is 2.54 mm. For example, 25.4 mm becomes
// position 10, and the result is clamped to the mode's maximum.
int HeaderSpacePosition(double mm, bool inches) {
    const double position = inches ? mm / 2.54 : mm;
    return std::clamp(static_cast<int>(std::lround(position)), 0, HeaderSpaceMaximum(inches));
}

double HeaderSpaceMmAt(int position, bool inches) {
    return inches ? position * 2.54 : position;
}

// Shows centimetres or inches: 25.4 mm reads "2.5" in centimetres and "1.0" in inches.
std::string HeaderSpaceText(double mm, bool inches) {
    return FormatNumber("%3.1f", inches ? mm / 25.4 : mm / 10);
}

// An unchanged memo goes nowhere. An analysed key of 0 copies the text only. For example,
// analysedKey 5 with currentKey 7 writes row 5 without copying, while equal keys do both.
MemoKeeping KeepTreatmentRecord(bool memoChanged, int analysedKey, int currentKey) {
    MemoKeeping keep;
    if (!memoChanged)
        return keep;
    keep.copyToCurrent = analysedKey == currentKey || analysedKey == 0;
    keep.writeRow = analysedKey > 0 ? analysedKey : 0;
    return keep;
}

std::string PasteIntoRecord(const std::string& record, const std::string& selected) {
    // An empty record still starts with a line break.
    return record.empty() ? "\n" + selected : record + "\n\n" + selected;
}

bool UsageCounterSteps(int measuredPointCount) {
    // True from 12 measured points up.
    return measuredPointCount > 11;
}

} // namespace oruk
