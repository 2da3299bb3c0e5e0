/*
 * Turns manual-entry input into stored values. NormaliseManualCell parses and bounds a typed cell,
 * ManualCellText formats a stored value, and ManualSheet keeps per display position the shown text
 * and an optional typed value over the values as read. A save goes through Values, which maps
 * positions back to point indices and prefers typed values.
 */
#include "measurement/ManualEntry.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace oruk {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// An optional minus, digits with at most one point, at least one digit.
std::optional<double> ParseNumber(const std::string& t) {
    // Both callers in this file turn an empty text into "0" first, so t[0] exists; a lone "-" has
    // no digit and is refused.
    std::size_t i = t[0] == '-' ? 1 : 0;
    int digits = 0, points = 0;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    return std::strtod(t.c_str(), nullptr);
}

constexpr double kNoTime = 0;

} // namespace

ManualEntryTexts ManualEntryTextsFor(ManualEntryMode mode) {
    if (mode == ManualEntryMode::Change)
        return {"經絡能量數據修改", "經絡能量修改值",
                "修改原有資料。請輸入 0.1 - 200.0 的數值，不在這個範圍內將視為無效的輸入值。"};
    return {"經絡能量數據輸入", "經絡能量新增輸入值",
            "輸入經絡能量資料。請輸入 0.1 - 200.0 的數值，不在這個範圍內將視為無效的輸入值。"};
}

ManualCell NormaliseManualCell(const std::string& typed) {
    const std::string trimmed = Trim(typed);
    const std::string t = trimmed.empty() ? std::string(1, '0') : trimmed;
    const std::optional<double> x = ParseNumber(t);
    ManualCell c;
    if (!x) {
        c.valid = false;
        c.message = "「" + t + "」不是數值，這一格保留原來的值。請輸入 0.1 - 200.0 的數值。";
        return c;
    }
    // Zero, negatives and anything up to 0.09 give a valid but empty cell with value 0; larger
    // values are capped, so 250 gives 200 and text "200.0".
    if (*x <= 0.09)
        return c;
    c.value = std::min(*x, 200.0);
    c.text = FormatNumber("%5.1f", c.value);
    return c;
}

std::string ManualCellText(double value) {
    return value != 0 ? FormatNumber("%3.1f", value) : std::string();
}

GridCell CellAfterEnter(GridCell cell) {
    if (cell.column < kGridColumns)
        return {cell.column + 1, cell.row};
    if (cell.row == 1)
        return {1, 2};
    return cell;
}

ManualPickers ManualPickersFor(ManualEntryMode mode, double sourceDate, double now) {
    ManualPickers p;
    // Adding shows now; any other mode with a source date of at least 4000 shows that date with
    // both boxes ticked and enabled.
    if (mode == ManualEntryMode::Add || sourceDate >= 4000) {
        p.shown = mode == ManualEntryMode::Add ? now : sourceDate;
        return p;
    }
    p.shown = now;
    // Below 4000 the pickers show now, and a change also unticks and disables them.
    if (mode == ManualEntryMode::Change)
        p.ticked = p.enabled = false;
    return p;
}

double ManualDateTime(bool ticked, double date, double time) {
    if (!ticked)
        return kNoTime;
    // The time as the long time format shows it: whole seconds.
    const double fraction = time - std::floor(time);
    // The 1e-6 keeps a fraction just under a whole second from dropping it; date 10.9 with time
    // 3.25 gives 10 + 21600 ÷ 86400 = 10.25.
    const double seconds = std::floor(fraction * 86400.0 + 1e-6);
    return std::floor(date) + seconds / 86400.0;
}

ManualSheet::ManualSheet(const PointValues& source, const DisplayTables& tables)
    : source_(source), pointOfPosition_(tables.PointIndexByPos) {
    for (int pos = 1; pos <= kPointCount; ++pos)
        text_[pos] = ManualCellText(source_[pointOfPosition_[pos]]);
}

ManualCell ManualSheet::Type(int position, const std::string& typed) {
    const ManualCell c = NormaliseManualCell(typed);
    if (!c.valid)
        return c;
    const std::string shown = ManualCellText(source_[pointOfPosition_[position]]);
    auto number = [](const std::string& text) {
        const std::string t = Trim(text);
        return ParseNumber(t.empty() ? "0" : t);
    };
    // Compared as numbers: a read value 12.34 shows as "12.3", and typing "12.30" keeps 12.34
    // untouched.
    if (number(typed) == number(shown)) { // the number the cell showed: nothing was changed
        text_[position] = shown;
        typed_[position].reset();
    } else { // stored as the cell shows it, to one decimal
        text_[position] = c.text;
        // Typing "12.34" over a different value stores 12.3, the one-decimal text, not 12.34.
        typed_[position] = c.text.empty() ? 0.0 : std::strtod(c.text.c_str(), nullptr);
    }
    return c;
}

void ManualSheet::Clear() {
    for (int pos = 1; pos <= kPointCount; ++pos) {
        text_[pos].clear();
        // Set to 0 rather than reset, so Values returns 0 for every point instead of the values as
        // read.
        typed_[pos] = 0.0;
    }
}

bool ManualSheet::AnyValue() const {
    return std::any_of(text_.begin(), text_.end(), [](const std::string& t) { return !t.empty(); });
}

PointValues ManualSheet::Values() const {
    PointValues values{};
    for (int pos = 1; pos <= kPointCount; ++pos) {
        const int point = pointOfPosition_[pos];
        values[point] = typed_[pos].value_or(source_[point]);
    }
    return values;
}

} // namespace oruk
