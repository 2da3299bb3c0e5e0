/*
 * Escapes a stored text so that it stays a single field on a single line. The input is walked as
 * UTF-8, one sequence at a time: each well-formed sequence is checked for control characters and
 * either escaped or copied as it is. Each byte that does not start a well-formed sequence is
 * written as \xNN and stepped over alone, so the walk always moves forward.
 */
#include "app/cli/ListingText.h"

#include <cstdio>

namespace oruk::cli {

namespace {

// The length of the well-formed UTF-8 sequence at text[at] and its code point; 0 when it is not
// one (a stray continuation byte, a truncated or overlong sequence, a surrogate).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80)
        length = 1, cp = lead, min = 0;
    else if ((lead & 0xE0) == 0xC0)
        length = 2, cp = lead & 0x1F, min = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, cp = lead & 0x0F, min = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, cp = lead & 0x07, min = 0x10000;
    else
        return 0;
    // A lead byte that promises more bytes than remain gives 0, so a text cut off in the middle of
    // a sequence is escaped byte by byte.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below min 0x80, and is refused.
    // Values above 0x10FFFF and the surrogate range are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool IsUnicodeControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0x061C || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

std::string ListingField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buf[16];
    for (std::size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        const std::size_t length = Utf8Sequence(text, at, cp);
        // Only the first byte is escaped and the walk resumes at the next one, so valid text after
        // a bad byte is still copied; for example, bytes E2 41 give \xE2 and then A.
        if (length == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[at]));
            out += buf;
            ++at;
            continue;
        }
        if (cp == '\\')
            out += "\\\\";
        else if (cp == '\t')
            out += "\\t";
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(cp));
            out += buf;
        } else if (IsUnicodeControl(cp)) {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace oruk::cli
