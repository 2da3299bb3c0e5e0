#pragma once

#include <string>
#include <string_view>

namespace oruk::cli {

// A stored text as one field of a line of output: tabs and line breaks would split the field or
// the line, and control characters would act on the terminal, so they are written as escapes:
// \t \n \r, \\ for a backslash, \xNN for any other control byte or a byte that is not UTF-8,
// \uNNNN for the Unicode controls (C1 controls, line and paragraph separators, the
// bidirectional overrides and isolates). Every other text is written as it is.
std::string ListingField(std::string_view text);

} // namespace oruk::cli
