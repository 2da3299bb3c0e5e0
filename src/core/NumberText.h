#pragma once

#include <string>

namespace oruk {

// A number through a printf format ("%3.1f", "%5.2f" ...), the way windows, reports and the
// command line show values.
std::string FormatNumber(const char* format, double value);

} // namespace oruk
