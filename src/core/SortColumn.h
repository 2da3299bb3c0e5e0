#pragma once

namespace oruk {

// The subject lists' sort column as the shared state keeps it: one signed number, the grid column
// 1..11 with the sign of the direction, negative descending. 0 reads as column 1 descending.
constexpr int SortedGridColumn(int sortColumn) {
    return sortColumn == 0 ? 1 : sortColumn < 0 ? -sortColumn : sortColumn;
}
constexpr bool SortsAscending(int sortColumn) {
    return sortColumn > 0;
}
constexpr int SortColumnOf(int gridColumn, bool ascending) {
    return ascending ? gridColumn : -gridColumn;
}

} // namespace oruk
