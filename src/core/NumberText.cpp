/*
 * Formats one double through a caller-given printf format into a string.
 */
#include "core/NumberText.h"

#include <cstdio>

namespace oruk {

std::string FormatNumber(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

} // namespace oruk
