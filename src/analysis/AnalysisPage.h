#pragma once

#include "analysis/Analysis.h"
#include "analysis/ValueGridCells.h"

#include <optional>
#include <string>

namespace oruk {

// What the analysis window shows that is not drawing: the first page's rows and grids, the
// record list's numbers, the header-space controls and the rules for the treatment record.

inline constexpr Rgb kGradeGreen{53, 210, 45};
inline constexpr Rgb kGradeOlive{128, 128, 0};
inline constexpr Rgb kGradeRed{255, 0, 0};
inline constexpr Rgb kBarCaution{251, 214, 4};
inline constexpr Rgb kBalanceBlue{0, 0, 255};
inline constexpr Rgb kAverageTitleOrange = kTextOrange;

// The subject panel's sex and measuring-potential texts: female and high potential in red.
Rgb SexTextColour(bool male);
Rgb PotentialTextColour(bool highVoltage);

// The record list keeps the selected row's text blue (analysed) or red (incomplete); the tint
// under it is light so that text stays readable.
struct SelectionColours {
    Rgb text, background;
};
SelectionColours RecordListSelection(bool complete);

// One of the five index rows of the first page.
struct IndexRowView {
    std::string label; // "身體能量:"
    std::string means; // "經絡平均能量=" ... or "上  41.2 / 下  38.0 ="
    std::string ratio; // "%5.2f"; empty for body energy
    std::string range; // "(30 - 64)"
    int barValue = 0;  // clamped to 0 .. barMax
    int barMax = 0;    // 150, 20 or 40
    Rgb barColour;     // by the index grade
    std::string text;  // the index text
};
IndexRowView IndexRowFor(int index, const AnalysisResult& result, bool male);

// The balance index beside the selector: 0 " Disable", 1 "  E.C.I.", 2 "Average".
struct BalanceIndexView {
    bool visible = false;
    std::string title, value;
};
BalanceIndexView BalanceIndexFor(int chartMode, const AnalysisResult& result);

// A cell of the balance grid: "%3.1f", "10.0" shown as "[10.0]"; coloured on the shown text.
CellView BalanceCellView(double value);
// Rows 1..12 the meridians in display order, row 13 "平均"; columns left, right, combined.
struct BalanceGridView {
    OneBased<std::string, 13> rowTitles;
    OneBased<OneBased<CellView, 3>, 13> cells;
};
BalanceGridView BalanceGridFor(const AnalysisResult& result, const DisplayTables& tables);

// The value grid of the analysis: "%3.1f" in every cell, coloured by the point's grade; in quality
// mode the scores as in the measurement window. "Avg:" the body energy or the quality average.
GridContent AnalysisGridContent(GridMode mode, const MeasurementRecord& record, const AnalysisResult& result,
                                const DisplayTables& tables);

// "No" of the record list: the 1-based position, "*" before it when any value is not above 0.
std::string RecordNumberText(int position, const PointValues& values);

// The eight pages: caption and the status hint shown while the page is chosen (page 1..8).
std::string PageCaption(int page);
std::string PageHint(int page);
inline constexpr const char* kResearchNotice = "本功能所有資料僅供研究參考，身體不適仍應洽詢專業醫師。";

// Header space: in centimetres the up/down runs 0..102 in millimetres, in inches 0..40 in tenths.
int HeaderSpaceMaximum(bool inches);
int HeaderSpacePosition(double mm, bool inches);
double HeaderSpaceMmAt(int position, bool inches);
std::string HeaderSpaceText(double mm, bool inches); // "%3.1f" of mm/10 or mm/25.4

// Where an edited treatment record goes when the list leaves a row or the window closes.
struct MemoKeeping {
    bool copyToCurrent = false; // CurMemo = the text
    int writeRow = 0;           // MEDATA row whose MEMO1 is written; 0 = none
};
MemoKeeping KeepTreatmentRecord(bool memoChanged, int analysedKey, int currentKey);

// "貼上": an empty line and the selected text after the record.
std::string PasteIntoRecord(const std::string& record, const std::string& selected);

// After the analysis window closes the device's usage counter steps when more than 11 points were
// measured since the last step.
bool UsageCounterSteps(int measuredPointCount);

} // namespace oruk
