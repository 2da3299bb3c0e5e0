#pragma once

#include <filesystem>

namespace oruk {

// The privacy switch is remembered between runs in a file of its own beside the settings file,
// so the settings file keeps its fixed lines. It holds one line: "1" (on) or "0" (off).
inline constexpr const char* kPrivacyFileName = "MePrivacy.ini";

// True only for a readable regular file whose one line is "1". A missing, damaged or unreadable
// file, or anything that is not a regular file, reads as off: the switch is not worth a failed start.
// Never blocks (a FIFO is not opened for reading).
bool ReadPrivacyFile(const std::filesystem::path& file);

// Writes the switch. The new file replaces the old one only once it is complete. False, with
// nothing changed, when the file cannot be written or the path names anything but a regular file
// (which is never replaced).
bool WritePrivacyFile(const std::filesystem::path& file, bool on);

} // namespace oruk
