#pragma once

#include "analysis/ValueGridCells.h"
#include "charts/Canvas.h"
#include "core/Colours.h"
#include "records/Records.h"

#include <array>
#include <string>

namespace oruk {

// What the record grids show, decided without widgets: the subject list (also in the save and
// comparison windows), the 30-column measurement grid and the record browser's values grid.

struct GridCellLook {
    std::string text;
    Rgb colour = kCellTextBlack;
    bool bold = false;
    bool centred = false;
    friend bool operator==(const GridCellLook&, const GridCellLook&) = default;
};

// ---- subject list: column 0 the row number, 1 CUSTNO ... 11 TEL3
inline constexpr int kSubjectListColumns = 12;
// Text reds and greens of the lists: dark enough to read on white (contrast 4.5 : 1 or more).
inline constexpr Rgb kListTextRed{200, 0, 0};
inline constexpr Rgb kListTextGreen = kGreen;
inline constexpr Rgb kFemaleColour = kListTextRed;
inline constexpr Rgb kMaleColour = kListTextGreen;
const std::array<const char*, kSubjectListColumns>& SubjectListHeaders();
// row: 0-based row of the list; now: days, for the present age.
GridCellLook SubjectListCell(const Subject& s, int row, int column, double now);

// ---- measurement grid: 30 columns, one row per measurement, newest first
inline constexpr int kMeasurementGridColumns = 30;
const std::array<const char*, kMeasurementGridColumns>& MeasurementGridHeaders();
// The left side's point headers (columns 6-11 and 18-23) are bold navy.
GridCellLook MeasurementHeaderLook(int column);
// row: 0-based; subjectBirth: DBIRTH of the subject the grid lists.
GridCellLook MeasurementGridCell(const StoredMeasurement& m, int row, int column, double subjectBirth);
// A point value as "###.#": no leading or trailing zero, the decimal shown only when not 0,
// nothing at all for 0 (12.0 -> "12", 0.5 -> ".5").
std::string PointValueText(double value);

// Header gradients of the record windows: the active grid's and the other one's.
struct HeaderGradient {
    Rgb from, to;
};
inline constexpr HeaderGradient kActiveHeader{{0xFF, 0x9F, 0x35}, {0xFF, 0xD8, 0xAC}};
inline constexpr HeaderGradient kInactiveHeader{{0xD5, 0xDE, 0xF2}, {0xCC, 0xD7, 0xEE}};

// ---- record browser
enum class BrowserGrid { Subjects, Measurements };
struct BrowserCommands {
    bool Load = false, AddSubject = false, ChangeSubject = false, DeleteSubject = false;
    bool AddData = false, ChangeData = false, DeleteData = false;
    friend bool operator==(const BrowserCommands&, const BrowserCommands&) = default;
};
BrowserCommands BrowserCommandsFor(BrowserGrid active, int subjects, int measurements);

// The values grid of the browser: "%3.1f" in black, empty for 0; rows "左側" and "右側".
GridContent BrowserValuesContent(const PointValues& values, const DisplayTables& tables);
GridHeaders BrowserValuesHeaders(const DisplayTables& tables);
inline constexpr int kValuesCellWidthWithRemarks = 57;
inline constexpr int kValuesCellWidth = 75;

} // namespace oruk
