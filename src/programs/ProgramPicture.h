#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace oruk {

// A program's picture is stored as the bytes of the image file chosen for it.
inline constexpr std::uintmax_t kMaxPictureBytes = 16u * 1024 * 1024;

enum class PictureFileError { None, NotRegular, TooLarge, Unreadable, Empty };

struct PictureFile {
    PictureFileError error = PictureFileError::None;
    std::string bytes;
};

// Reads a picture file for a program: a regular file (or a link to one) of at most 16 MiB.
PictureFile ReadPictureFile(const std::filesystem::path& file);
// The operator's message for a refused file ("" for None); name is the file as chosen.
std::string PictureFileMessage(PictureFileError error, const std::string& name);
// The file read, but it holds no picture that can be shown.
std::string NotAPictureMessage(const std::string& name);

} // namespace oruk
