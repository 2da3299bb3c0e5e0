#pragma once

#include "analysis/ValueGridCells.h"
#include "core/MeasurementRecord.h"
#include "core/MeridianModel.h"
#include "core/WindowModes.h"

#include <optional>
#include <string>

namespace oruk {

// What the manual entry window decides: its texts by mode, what a typed cell becomes, where Enter
// goes, the pickers on show and the values a save stores.

struct ManualEntryTexts {
    std::string caption, title, status;
};
ManualEntryTexts ManualEntryTextsFor(ManualEntryMode mode);

inline constexpr const char* kManualClearQuestion = "確定要清除視窗表格中的經絡能量數據嗎?";
inline constexpr const char* kManualAllowedCharacters = "0123456789.-";

// A cell's text after editing. Not a number: the cell keeps what it showed and the status bar
// says why.
struct ManualCell {
    bool valid = true;
    std::string text;    // "" for an empty cell, else "%5.1f"
    double value = 0;    // 0 for an empty cell, at most 200
    std::string message; // why the text was refused
};
ManualCell NormaliseManualCell(const std::string& typed);
// The grid's text of a stored value: "%3.1f", empty for 0.
std::string ManualCellText(double value);

// Enter on a filled cell: right along the row, from the first row's end to the second row's
// start; it stays on the second row's last cell.
GridCell CellAfterEnter(GridCell cell);

// The date and time pickers as the window opens.
struct ManualPickers {
    double shown = 0; // date-time the pickers show
    bool ticked = true, enabled = true;
};
ManualPickers ManualPickersFor(ManualEntryMode mode, double sourceDate, double now);
// The stored date-time from the pickers: the picked day with the picked time to the second, or 0
// when the box is not ticked.
double ManualDateTime(bool ticked, double date, double time);

// The 24 values as the window holds them, by display position. A value keeps what it was read
// with until the operator types into its cell: the grid shows it to one decimal, and correcting
// one point must neither round the others nor clamp those above 200.
class ManualSheet {
public:
    ManualSheet(const PointValues& source, const DisplayTables& tables);

    // What the cell of a display position shows.
    const std::string& Text(int position) const { return text_[position]; }
    // The operator's text for a cell, normalised. A text that is no number leaves the cell as it
    // was; typing what the cell showed on opening keeps the value as it was read.
    ManualCell Type(int position, const std::string& typed);
    void Clear(); // every cell empty
    bool AnyValue() const;
    // The values a save stores, by point index: the typed ones as their cells show them.
    PointValues Values() const;

private:
    PointValues source_;
    OneBased<int, kPointCount> pointOfPosition_;
    OneBased<std::string, kPointCount> text_;
    OneBased<std::optional<double>, kPointCount> typed_; // none: the value as read
};

// What the operator can change in the window; Escape asks before throwing a difference away.
struct ManualInputs {
    PointValues values{};
    bool high = false, ticked = false;
    double date = 0, time = 0;
    std::string memo;
    friend bool operator==(const ManualInputs&, const ManualInputs&) = default;
};

} // namespace oruk
