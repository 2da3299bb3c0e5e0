#pragma once

#include "core/SharedState.h"

#include <string>
#include <string_view>

namespace oruk {

// What a screen shows of a subject while privacy mode is on. The subject's number, sex and dates
// stay visible, so the operator can still find a client by number. Texts are UTF-8; a "character"
// is what a reader sees as one (a CJK character, a Latin letter with its accents, an emoji).

// The mark that stands for each hidden character.
inline constexpr const char* kPrivacyMark = "○";

// A name keeps its first character, each further character becomes a mark: "王小明" → "王○○".
// Blanks around the name are dropped first; an empty name stays empty.
std::string MaskName(std::string_view name);

// A phone shows four marks and its last three digits, whatever its length and separators:
// "0912-345-678" → "○○○○678" (short enough for a grid column to show the digits). A phone of
// three digits or fewer shows only the marks, or it would show in full.
std::string MaskPhone(std::string_view phone);

// An address or e-mail shows only that it exists: always "○○○○", whatever its length.
std::string MaskHidden(std::string_view text);

// The subject as a screen shows it: masked while privacy is on, unchanged otherwise.
SubjectInfo SubjectAsShown(const SubjectInfo& subject, bool privacy);

} // namespace oruk
