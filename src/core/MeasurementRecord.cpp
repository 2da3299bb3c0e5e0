/*
 * Works on one measurement: a completeness test, compensation of raw values by meridian
 * coefficient, and conversion of quality scores and memo lines to and from their stored text
 * forms. FormatStd and ParseStd are paired: score i fills characters 5(i-1) to 5i-1 of the STD
 * column. JoinMemo and SplitMemo map lines to and from CR LF-joined text.
 */
#include "core/MeasurementRecord.h"

#include <algorithm>
#include <charconv>

namespace oruk {

bool MeasurementRecord::IsComplete() const {
    // A value of 0 (not measured) or below makes the record incomplete.
    return std::all_of(Values.begin(), Values.end(), [](double v) { return v > 0; });
}

// Each value is multiplied by the coefficient of its point's meridian. With the default
// coefficients, point 1 (meridian 1, 0.8541) at 100 becomes 85.41.
void MeasurementRecord::Compensate(const DisplayTables& tables) {
    for (int i = 1; i <= kPointCount; ++i)
        Compensated[i] = Values[i] * tables.MeridianCoefficient[MeridianOfPoint(i)];
}

std::string FormatStd(const PointValues& scores) {
    std::string out;
    out.reserve(5 * kPointCount);
    for (double s : scores) {
        // A wide field would shift every later slice; scores outside the 5-character range
        // are held at its edges (any score at or below 0 shows as 0.0 anyway).
        s = std::clamp(s, -99.9, 999.9);
        char digits[16];
        const auto res = std::to_chars(digits, digits + sizeof digits, s, std::chars_format::fixed, 1);
        const std::string_view field(digits, static_cast<std::size_t>(res.ptr - digits));
        out.append(field.size() < 5 ? 5 - field.size() : 0, ' ');
        out += field;
    }
    return out;
}

// A slot beyond the text's end, or one that is not wholly a number once spaces are trimmed, reads
// as 0: " 87.5" gives 87.5, "  abc" gives 0.
PointValues ParseStd(std::string_view text) {
    PointValues scores{};
    for (int i = 1; i <= kPointCount; ++i) {
        const std::size_t start = 5 * static_cast<std::size_t>(i - 1);
        if (start >= text.size())
            break;
        std::string_view slice = text.substr(start, 5);
        while (!slice.empty() && slice.front() == ' ')
            slice.remove_prefix(1);
        while (!slice.empty() && slice.back() == ' ')
            slice.remove_suffix(1);
        double v = 0;
        // Locale-independent: the column is written with a decimal point whatever the desktop uses.
        const auto res = std::from_chars(slice.data(), slice.data() + slice.size(), v);
        const bool clean = !slice.empty() && res.ec == std::errc() && res.ptr == slice.data() + slice.size();
        scores[i] = clean ? v : 0.0;
    }
    return scores;
}

// CR LF goes only between lines, so an empty list and a single empty line both give ""; SplitMemo
// turns "" back into an empty list.
std::string JoinMemo(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

// CR LF, a lone CR and a lone LF each end a line, and a break at the end leaves a last empty line:
// "a\r\n" gives "a" and "".
std::vector<std::string> SplitMemo(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    lines.push_back(current);
    return lines;
}

} // namespace oruk
