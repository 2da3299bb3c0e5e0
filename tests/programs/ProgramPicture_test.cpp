/*
 * Checks that ReadPictureFile accepts a regular file, or a link to one, that is neither empty nor
 * too large, and returns its bytes only then, and that PictureFileMessage gives text for exactly
 * the refused cases. The cases are built in a fresh temporary folder with a random suffix, which
 * is removed at the end.
 */
#include "programs/ProgramPicture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace oruk {
namespace {

namespace fs = std::filesystem;

TEST(ProgramPicture, OnlyRegularFilesOfAReasonableSize) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("oruk-pict-" + std::to_string(rd()));
    fs::create_directories(dir);
    // The length 10 is passed because the literal holds NUL bytes; without it the string would end
    // at the first \x00 and hold only 7 bytes.
    const std::string gif("GIF89a\x01\x00\x01\x00", 10);
    { std::ofstream(dir / "a.gif", std::ios::binary) << gif; }
    { std::ofstream(dir / "empty.png"); }
    { std::ofstream(dir / "big.png"); }
    // One byte past kMaxPictureBytes, so a file just over the limit is expected to be refused.
    fs::resize_file(dir / "big.png", kMaxPictureBytes + 1);
    fs::create_symlink(dir / "a.gif", dir / "link.gif");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);

    struct {
        const char* name;
        PictureFileError error;
    } cases[] = {
        {"a.gif", PictureFileError::None},          {"link.gif", PictureFileError::None},
        {"empty.png", PictureFileError::Empty},     {"big.png", PictureFileError::TooLarge},
        {"fifo.png", PictureFileError::NotRegular}, // refused without opening it: no hang
        {".", PictureFileError::NotRegular},        {"missing.png", PictureFileError::NotRegular},
    };
    for (const auto& c : cases) {
        const PictureFile f = ReadPictureFile(dir / c.name);
        EXPECT_EQ(f.error, c.error) << c.name;
        // Bytes are filled in only on success; every refused case must leave them empty.
        EXPECT_EQ(f.bytes, c.error == PictureFileError::None ? gif : std::string()) << c.name;
        EXPECT_EQ(PictureFileMessage(c.error, c.name).empty(), c.error == PictureFileError::None) << c.name;
    }
    EXPECT_EQ(PictureFileMessage(PictureFileError::TooLarge, "x.png"),
              "照片檔「x.png」超過 16 MB，請選擇較小的照片。");
    fs::remove_all(dir);
}

} // namespace
} // namespace oruk
