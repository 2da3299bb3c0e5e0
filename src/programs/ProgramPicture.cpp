/*
 * Loads the bytes of an image file chosen as a program's picture, refusing it with a
 * PictureFileError, and turns each refusal into a message for the operator. The checks run
 * cheapest first: file type, size on disk, opening, reading, then emptiness.
 */
#include "programs/ProgramPicture.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace oruk {

PictureFile ReadPictureFile(const std::filesystem::path& file) {
    std::error_code ec;
    // is_regular_file follows a symbolic link, so a link to a regular file passes; a failed status
    // check also lands here as NotRegular.
    if (!std::filesystem::is_regular_file(file, ec))
        return {PictureFileError::NotRegular, {}};
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec)
        return {PictureFileError::Unreadable, {}};
    // Checked before reading, so an oversized file is never loaded into memory.
    if (size > kMaxPictureBytes)
        return {PictureFileError::TooLarge, {}};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {PictureFileError::Unreadable, {}};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {PictureFileError::Unreadable, {}};
    if (bytes.empty())
        return {PictureFileError::Empty, {}};
    // The size on disk can change between the stat and the read, so the limit is checked again on
    // the bytes read.
    if (bytes.size() > kMaxPictureBytes) // grew while read
        return {PictureFileError::TooLarge, {}};
    return {PictureFileError::None, std::move(bytes)};
}

std::string PictureFileMessage(PictureFileError error, const std::string& name) {
    switch (error) {
    case PictureFileError::None:
        return {};
    case PictureFileError::NotRegular:
        return "「" + name + "」不是一般的檔案，無法載入為療程照片。";
    case PictureFileError::TooLarge:
        return "照片檔「" + name + "」超過 16 MB，請選擇較小的照片。";
    case PictureFileError::Empty:
        return "照片檔「" + name + "」是空的，無法載入。";
    case PictureFileError::Unreadable:
        // Unreadable, and any value outside the enum, falls through to the access-rights message
        // below.
        break;
    }
    return "無法讀取照片檔「" + name + "」，請確認檔案的存取權限。";
}

std::string NotAPictureMessage(const std::string& name) {
    return "「" + name + "」不是可以顯示的照片檔，請選擇 PNG、JPEG、BMP 或 GIF 圖片。";
}

} // namespace oruk
