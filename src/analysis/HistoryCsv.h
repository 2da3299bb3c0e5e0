#pragma once

#include "analysis/History.h"

#include <string>

namespace oruk {

// The history as a spreadsheet opens it directly: UTF-8 with a byte-order mark, a header row, then
// one row per visit (oldest first) with its date, key, voltage mode, the 24 values and every
// index with its grade; an incomplete visit has its values and empty index cells. Lines end in
// CR LF.
std::string HistoryCsv(const History& history);

// One CSV field: quoted when it holds a comma, quote or line break; a text that a spreadsheet
// would take for a formula (=, +, -, @, tab, CR at its start) gets a leading apostrophe.
std::string CsvTextField(const std::string& text);

} // namespace oruk
