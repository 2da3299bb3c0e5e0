#include "core/PrivacyFile.h"
#include "core/PrivacyMask.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace oruk;
namespace fs = std::filesystem;

namespace {

TEST(PrivacyMask, NamesKeepTheirFirstCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"王小明", "王○○"},
        {"歐陽", "歐○"},
        {"林", "林"},           // one character: nothing to hide behind it
        {"  陳大文  ", "陳○○"}, // blanks around are not characters of the name
        {"Anna", "A○○○"},
        {"Jo Li", "J○○○○"}, // the blank inside counts
        {"Zoë", "Z○○"},     // ë as e + combining diaeresis is one character
        {"Zoe\u0308", "Z○○"},
        {"𠀋一二", "𠀋○○"}, // a character beyond the basic plane (a surrogate pair) kept whole
        {"😀張", "😀○"},
        {"👩‍👩‍👧李",
         "👩‍👩‍👧○"}, // a family emoji is one character of several code points
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(MaskName(name), shown) << name;
}

TEST(PrivacyMask, PhonesShowTheirLastThreeDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {"0912345678", "○○○○678"},
        {"02-2345-6789", "○○○○789"}, // separators and length are hidden too
        {"(02) 2345 6789 ", "○○○○789"},
        {"0912-345-678 #9", "○○○○789"}, // the last three digits, wherever they stand
        {"1234", "○○○○234"},
        {"123", "○○○○"}, // three digits or fewer would show in full: all hidden
        {"12", "○○○○"},
        {"無", "○○○○"},
        {" ", ""},
        {"", ""},
    };
    for (const auto& [phone, shown] : cases)
        EXPECT_EQ(MaskPhone(phone), shown) << phone;
}

TEST(PrivacyMask, AddressesAndMailShowOnlyThatTheyExist) {
    EXPECT_EQ(MaskHidden("台北市中正區重慶南路一段 122 號"), "○○○○");
    EXPECT_EQ(MaskHidden("a@b.tw"), "○○○○");
    EXPECT_EQ(MaskHidden(" "), "");
    EXPECT_EQ(MaskHidden(""), "");
}

TEST(PrivacyMask, SubjectAsShownHidesOnlyPersonalTexts) {
    SubjectInfo s;
    s.CustNo = "A0012";
    s.Name = "王小明";
    s.Addr = "台北市";
    s.Tel = "0223456789";
    s.Tel2 = "0912345678";
    s.Tel3 = "";
    s.Email = "wang@example.tw";
    s.Male = false;
    s.Birth = 25000;
    const SubjectInfo masked = SubjectAsShown(s, true);
    EXPECT_EQ(masked.CustNo, "A0012"); // numbers stay: clients are found by them
    EXPECT_EQ(masked.Name, "王○○");
    EXPECT_EQ(masked.Addr, "○○○○");
    EXPECT_EQ(masked.Tel, "○○○○789");
    EXPECT_EQ(masked.Tel2, "○○○○678");
    EXPECT_EQ(masked.Tel3, "");
    EXPECT_EQ(masked.Email, "○○○○");
    EXPECT_FALSE(masked.Male);
    EXPECT_EQ(masked.Birth, 25000);
    const SubjectInfo plain = SubjectAsShown(s, false);
    EXPECT_EQ(plain.Name, "王小明");
    EXPECT_EQ(plain.Tel, "0223456789");
    EXPECT_EQ(plain.Email, "wang@example.tw");
}

class PrivacyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("oruk-privacy-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / kPrivacyFileName;
    }
    void TearDown() override { fs::remove_all(dir); }
    static void Put(const fs::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }
    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir, file;
};

TEST_F(PrivacyFileTest, TheSwitchRoundTripsAndReplacesTheFileWhole) {
    EXPECT_FALSE(ReadPrivacyFile(file)); // never written: off
    ASSERT_TRUE(WritePrivacyFile(file, true));
    EXPECT_EQ(Slurp(file), "1\r\n");
    EXPECT_TRUE(ReadPrivacyFile(file));
    ASSERT_TRUE(WritePrivacyFile(file, false));
    EXPECT_EQ(Slurp(file), "0\r\n");
    EXPECT_FALSE(ReadPrivacyFile(file));
    // Nothing is left beside it (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PrivacyFileTest, DamagedFilesReadAsOff) {
    const std::string damaged[] = {"", "yes", "11", "on", "\xFF\xFE", "1 0", std::string(100, '1')};
    for (const std::string& content : damaged) {
        Put(file, content);
        EXPECT_FALSE(ReadPrivacyFile(file)) << content;
    }
    for (const std::string content : {"1", "1\n", " 1 \r\n"}) {
        Put(file, content);
        EXPECT_TRUE(ReadPrivacyFile(file)) << content;
    }
    ::chmod(file.c_str(), 0); // unreadable (unless running as root, then it reads as on)
    if (::geteuid() != 0) {
        EXPECT_FALSE(ReadPrivacyFile(file));
    }
}

// A FIFO, a device or a directory under the file's name reads as off at once (no hang) and is
// never replaced by a write.
TEST_F(PrivacyFileTest, WhatIsNotARegularFileIsLeftAlone) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"FIFO", [this] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"device", [this] { ASSERT_EQ(::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); }},
        {"directory", [this] { fs::create_directories(file); }},
    };
    for (const auto& [kind, make] : cases) {
        SCOPED_TRACE(kind);
        fs::remove_all(file);
        make();
        const auto type = fs::symlink_status(file).type();
        EXPECT_FALSE(ReadPrivacyFile(file));
        EXPECT_FALSE(WritePrivacyFile(file, true));
        EXPECT_EQ(fs::symlink_status(file).type(), type);
    }
}

} // namespace
