/*
 * Checks the settings file: 78 lines, one per SettingFields entry in line order, each a plain
 * value enciphered with CipherKey::Settings into upper-case hex and ended by CR LF. Reading
 * deciphers line by line and gives each missing, undecipherable or out-of-range line its own
 * fallback while keeping the other lines. LoadOrCreateSettings writes the defaults when no file
 * exists. Writing replaces the file whole, keeps its permission bits and follows symbolic links.
 * FIFOs, devices, directories, link loops and oversized files are refused with a message and left
 * as they are, and SharedState is checked to rebuild its display tables whenever settings are read
 * or written.
 */
#include "core/Branding.h"
#include "core/SettingsFields.h"
#include "core/SettingsFile.h"
#include "core/SharedState.h"
#include "core/TextCipher.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace oruk;
namespace fs = std::filesystem;

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test works in its own directory, named after the process and the test, so parallel
        // runs cannot share files. Removing it first clears whatever a crashed earlier run of the
        // same test left behind.
        dir = fs::temp_directory_path() / ("oruk-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / kSettingsFileName;
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Put(const fs::path& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }

    // The file's raw lines (without their CR LF) and the deciphered texts.
    static std::vector<std::string> RawLines(const std::string& content) {
        // Splits on CR LF only. A last piece without CR LF is kept as a line, and a text ending in
        // CR LF gives no empty last line: "A\r\nB" gives A and B, while "A\r\n" gives only A.
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < content.size()) {
            const std::size_t end = content.find("\r\n", pos);
            lines.push_back(content.substr(pos, end - pos));
            // When no CR LF is left, end is npos, substr has taken the rest and the loop ends.
            pos = end == std::string::npos ? content.size() : end + 2;
        }
        return lines;
    }
    static std::vector<std::string> PlainLines(const std::string& content) {
        // An undecipherable line becomes <invalid> instead of being dropped, so later lines keep
        // their index.
        std::vector<std::string> out;
        for (const std::string& line : RawLines(content))
            out.push_back(DecipherText(line, CipherKey::Settings).value_or("<invalid>"));
        return out;
    }

    // A file of the default values with some lines replaced by other plain texts.
    static std::string FileWith(const std::map<int, std::string>& plainByLine) {
        std::string content;
        const Settings defaults;
        // One enciphered line per field in table order, which is also line order, makes a complete
        // 78-line file whose only non-default lines are the ones named.
        for (const SettingField& f : SettingFields()) {
            const auto it = plainByLine.find(f.Line);
            const std::string plain = it != plainByLine.end() ? it->second : FormatSetting(defaults, f);
            content += EncipherText(plain, CipherKey::Settings) + "\r\n";
        }
        return content;
    }

    fs::path dir, file;
};

} // namespace

TEST_F(SettingsFileTest, MissingFileIsWrittenWithTheDefaultsAndReadsBack) {
    // With no file in dir, this writes the defaults and returns what it wrote.
    const Settings loaded = LoadOrCreateSettings(dir);
    ASSERT_TRUE(fs::exists(file));
    const std::string content = Slurp(file);

    // 78 lines, every one ended by CR LF, upper-case hex only, no bare LF.
    const auto raw = RawLines(content);
    ASSERT_EQ(raw.size(), 78u);
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    for (const std::string& line : raw)
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;

    // The deciphered lines are the default values at their places.
    const auto plain = PlainLines(content);
    const std::map<int, std::string> expected = {
        {1, "4000"},
        {4, "4000"},
        {5, "011100000000000000000000000000100000201111"},
        {6, "1"},
        {7, TodayShortDate()},
        {8, "ORUK經絡能量分析系統"},
        {9, "ORUK 經絡能量分析報表"},
        {10, "素凡事業有限公司"},
        {11, "自然醫學研究中心"},
        {12, "11000"},
        {13, "1"},
        {14, "0"},
        {15, "2"},
        {16, "0"},
        {18, "1"},
        {23, "0"},
        {25, "2000"},
        {26, "500"},
        {27, "111000"},
        {28, "功能1"},
        {33, "功能6"},
        {34, "連結素凡全球資訊網"},
        {35, "啟動影音播放功能"},
        {36, "文件編輯功能"},
        {37, ""},
        {40, ""},
        {41, "wmplayer.exe"},
        {42, "winword.exe"},
        {46, branding::kWebAddress},
        {47, ""},
        {52, "0"},
        {53, "1"},
        {64, "12"},
        {65, "0"},
        {66, "1"},
        {77, "1"},
        {78, "1"},
    };
    for (const auto& [line, text] : expected)
        EXPECT_EQ(plain[line - 1], text) << "line " << line;

    Settings defaults;
    defaults.CalibrationDate = TodayShortDate();
    EXPECT_EQ(loaded, defaults);
    EXPECT_EQ(ReadSettingsFile(file), defaults);
    // Confirms TodayShortDate gave a real date; a blank one would let the comparisons above pass
    // vacuously.
    EXPECT_FALSE(defaults.CalibrationDate.empty());
}

TEST_F(SettingsFileTest, ExistingFileIsReadNotRewritten) {
    Settings s;
    s.SystemTitle = "Clinic";
    s.CalibrationDate = "2024/1/2";
    WriteSettingsFile(file, s);
    // The bytes before and after loading must match, because an existing file is only read, not
    // rewritten.
    const std::string before = Slurp(file);
    EXPECT_EQ(LoadOrCreateSettings(dir), s);
    EXPECT_EQ(Slurp(file), before);
}

TEST_F(SettingsFileTest, RewritingTheSameValuesChangesTheCipherTextOnly) {
    Settings s;
    s.CalibrationDate = "2024/1/2";
    WriteSettingsFile(file, s);
    const std::string first = Slurp(file);
    WriteSettingsFile(file, s);
    const std::string second = Slurp(file);
    // Each save enciphers with a new seed, so equal settings give different bytes. Only the
    // deciphered lines can be compared.
    EXPECT_NE(first, second);
    EXPECT_EQ(PlainLines(first), PlainLines(second));
}

TEST_F(SettingsFileTest, EveryValueRoundTrips) {
    Settings s;
    s.ProbeSdvL = 2000;
    s.ChannelSdvH = 4095;
    s.AnalysisOptionFlags = "222222222222222222222222222222222222222222";
    s.Sensitivity = 0.1;
    s.CalibrationDate = "2024/12/31";
    s.SystemTitle = "  padded title  "; // non-blank texts keep their blanks
    s.StoredFlag13 = false;
    s.StoredFlag17 = true;
    s.StoredReal16 = -1234567.891;
    s.ChannelMode = -1;
    s.UserFuncVisible = "000001";
    s.UserFuncCaption[6] = "";
    // A CR LF inside a value must survive. The enciphered line is hex, so the value's line break
    // cannot end the file's line early.
    s.UserFuncHint[5] = "含\r\n換行";
    s.UserFuncParams[6] = "/home/me/My Documents/a;b.txt";
    s.MeridianOrderMode = 2;
    for (int k = 1; k <= kMeridianCount; ++k) {
        s.CustomMeridianOrder[k] = kMeridianCount + 1 - k;
        s.CustomCoefficient[k] = 0.25 * k;
    }
    // Fifteen significant digits must read back exactly.
    s.CustomCoefficient[1] = 1.23456789012345;
    s.CoefficientMode = 7;
    s.AnalysisChartMode = 3;
    WriteSettingsFile(file, s);
    EXPECT_EQ(ReadSettingsFile(file), s);
}

TEST_F(SettingsFileTest, NumbersAreWrittenInGeneralFormWithADecimalPoint) {
    const SettingField& sensitivity = *FindSettingField("Sensitivity");
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.0, "1"},
                 {0.1, "0.1"},
                 {2.5, "2.5"},
                 {-0.5, "-0.5"},
                 {0.1 + 0.2, "0.3"},
                 {1e20, "1e+20"},
                 {123456.75, "123456.75"}};
    // Whole numbers lose their point and large ones take an exponent. 0.1 + 0.2, which as a double
    // is not exactly 0.3, is written as 0.3.
    for (const auto& c : cases) {
        Settings s;
        s.Sensitivity = c.value;
        EXPECT_EQ(FormatSetting(s, sensitivity), c.text);
    }
}

TEST_F(SettingsFileTest, LinesTakeTheirFallbacks) {
    const struct {
        int line;
        std::string stored;
        const char* field;
        std::string reads;
    } cases[] = {
        {1, "1500", "ProbeSdvL", "4000"},
        {1, "2000", "ProbeSdvL", "2000"},
        {1, "1999", "ProbeSdvL", "4000"},
        {2, "abc", "ProbeSdvH", "4000"},
        {3, "-3000", "ChannelSdvL", "4000"},
        {4, " 3000 ", "ChannelSdvH", "3000"},
        {4, "99999999999", "ChannelSdvH", "4000"},
        {5, "      ", "AnalysisOptionFlags", "011100000000000000000000000000100000201111"},
        {5, "0101", "AnalysisOptionFlags", "0101"},
        {6, "0.7", "Sensitivity", "0.7"},
        {6, "0,7", "Sensitivity", "1"},
        {6, "nan", "Sensitivity", "1"},
        {6, "", "Sensitivity", "1"},
        {7, " ", "CalibrationDate", TodayShortDate()},
        {8, " \t ", "SystemTitle", "ORUK經絡能量分析系統"},
        {8, " My title", "SystemTitle", " My title"},
        {12, "", "OptionString5", "11000"},
        {13, "1", "StoredFlag13", "1"},
        {13, "", "StoredFlag13", "0"},
        {13, "true", "StoredFlag13", "0"},
        {13, " 1", "StoredFlag13", "0"},
        {14, "1", "StoredFlag14", "1"},
        {15, "3.0", "StoredInt15", "2"},
        {15, "x", "StoredInt15", "2"},
        {16, "", "StoredReal16", "0"},
        {18, "3", "PointPictureStyle", "3"},
        {23, "", "ChannelMode", "0"},
        {25, "", "LiveChartBase", "2000"},
        {26, "12.5", "LiveChartMargin", "500"},
        {27, "", "UserFuncVisible", "000000"},
        {27, "   ", "UserFuncVisible", "000000"},
        {27, "010101", "UserFuncVisible", "010101"},
        {28, "", "UserFuncCaption[1]", ""},
        {34, "", "UserFuncHint[1]", ""},
        {53, "x", "CustomMeridianOrder[1]", "1"},
        {64, "", "CustomMeridianOrder[12]", "12"},
        {60, "3", "CustomMeridianOrder[8]", "3"},
        {66, "2", "CustomCoefficient[1]", "2"},
        {67, "", "CustomCoefficient[2]", "2"},
        {77, "bad", "CustomCoefficient[12]", "12"},
        {68, "0.5", "CustomCoefficient[3]", "0.5"},
        {78, "", "AnalysisChartMode", "1"},
    };
    for (const auto& c : cases) {
        const SettingField* field = FindSettingField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        // Checks the case's line against the field table, so a wrong table entry fails here
        // instead of quietly testing another line.
        ASSERT_EQ(field->Line, c.line) << c.field;
        // Each case starts from a file of defaults with only its own line replaced, so no other
        // line can cause or hide the result.
        const Settings read = ParseSettingsFileText(FileWith({{c.line, c.stored}}));
        EXPECT_EQ(FormatSetting(read, *field), c.reads) << "line " << c.line << " \"" << c.stored << "\"";
    }
}

TEST_F(SettingsFileTest, DamagedAndShortFilesTakeFallbacksLineByLine) {
    // Line 1 is not cipher text, line 2 is valid: only line 1 takes its fallback.
    std::string content = FileWith({{1, "3000"}, {2, "3100"}, {27, "101010"}});
    content.replace(0, content.find("\r\n"), "ZZ12");
    Put(file, content);
    const Settings damaged = *ReadSettingsFile(file);
    EXPECT_EQ(damaged.ProbeSdvL, 4000);
    EXPECT_EQ(damaged.ProbeSdvH, 3100);
    EXPECT_EQ(damaged.UserFuncVisible, "101010");

    // A text line that is not cipher text reads as blank, which here means the fallback.
    auto lines = RawLines(FileWith({}));
    lines[26] = "not hex";
    std::string joined;
    for (const auto& l : lines)
        joined += l + "\r\n";
    EXPECT_EQ(ParseSettingsFileText(joined).UserFuncVisible, "000000");

    // Ten lines with LF only: the first ten are read, the rest take their fallbacks.
    std::string shortFile;
    // The first ten lines of a default file, each ended by LF alone.
    for (int k = 0; k < 10; ++k)
        shortFile += lines[static_cast<std::size_t>(k)] + "\n";
    const Settings s = ParseSettingsFileText(shortFile);
    EXPECT_EQ(s.SystemTitle, "ORUK經絡能量分析系統");
    EXPECT_EQ(s.Sensitivity, 1.0);
    EXPECT_FALSE(s.StoredFlag13);
    EXPECT_EQ(s.UserFuncVisible, "000000");
    EXPECT_EQ(s.UserFuncHint[1], "");
    // Coefficient 3 falls back to 3.0, its own number.
    EXPECT_EQ(s.CustomCoefficient[3], 3.0);
    EXPECT_EQ(s.AnalysisChartMode, 1);

    // An empty file is every fallback.
    Put(file, "");
    EXPECT_EQ(ReadSettingsFile(file)->ProbeSdvL, 4000);
    EXPECT_EQ(ReadSettingsFile(file)->UserFuncVisible, "000000");
}

TEST_F(SettingsFileTest, ALineWithByteZeroOr255TakesItsFallback) {
    // The cipher gives these bytes back as each other by each save's seed: such a line would
    // change with every save, so it counts as damaged.
    for (const std::string& bad : {std::string("X\xFFY"), std::string("X\0Y", 3)}) {
        const Settings s = ParseSettingsFileText(FileWith({{10, bad}, {11, "單位"}, {28, bad + "Z"}}));
        EXPECT_EQ(s.OrgName, "素凡事業有限公司");
        EXPECT_EQ(s.OrgUnit, "單位");
        EXPECT_EQ(s.UserFuncCaption[1], "");
    }
}

TEST_F(SettingsFileTest, WritingReplacesTheFileWhole) {
    Settings s;
    s.CalibrationDate = "2024/1/2";
    WriteSettingsFile(file, s);
    ::chmod(file.c_str(), 0640);
    s.OrgName = "Other";
    WriteSettingsFile(file, s);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mode set between the two writes survives the second one, so the replacement takes on the
    // old file's permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadSettingsFile(file)->OrgName, "Other");
    // Nothing but the settings file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // When the new file cannot take the old one's place, the old content stays and no
    // half-written file remains.
    const fs::path blocked = dir / "blocked";
    fs::create_directories(blocked / "inside");
    // A non-empty directory named as the target cannot be replaced: the write throws, and the
    // directory and its content stay.
    EXPECT_THROW(WriteSettingsFile(blocked, s), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // A target inside a directory that does not exist also throws.
    EXPECT_THROW(WriteSettingsFile(dir / "missing" / kSettingsFileName, s), std::runtime_error);
    // Only the settings file and the blocked directory remain, so neither failed write left a
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(SettingsFileTest, AnUnreadableFileIsReportedNotReplaced) {
    fs::create_directories(file / "x"); // the settings "file" is a directory
    // LoadOrCreateSettings must also throw here instead of writing defaults over the directory.
    EXPECT_THROW(ReadSettingsFile(file), std::runtime_error);
    EXPECT_THROW(LoadOrCreateSettings(dir), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(file / "x"));
    // A missing file is not an error: it reads as nullopt, unlike an unreadable one, which throws.
    EXPECT_EQ(ReadSettingsFile(dir / "none.ini"), std::nullopt);
}

// A FIFO, a device or a file far larger than any settings file is refused with words, at once,
// and left exactly as it was (never replaced by the defaults).
TEST_F(SettingsFileTest, OnlyARegularFileOfASettingsFileSizeIsRead) {
    // The large case pads a valid default file with x, so its size is the only reason it can be
    // refused.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"is a FIFO, not a regular file; it was left as it is",
         [this] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"is a device, not a regular file; it was left as it is",
         [this] { ASSERT_EQ(::mknod(file.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); }},
        {"holds 1048577 bytes, far more than a settings file; it is not one and was left as it is",
         [this] { Put(file, FileWith({}) + std::string(1048577 - FileWith({}).size(), 'x')); }},
    };
    for (const auto& [words, make] : cases) {
        SCOPED_TRACE(words);
        fs::remove_all(file);
        make();
        const auto type = fs::symlink_status(file).type();
        // Only a regular file is slurped, since opening a FIFO for reading would wait for a
        // writer.
        const std::string before = type == fs::file_type::regular ? Slurp(file) : "";
        for (int reader = 0; reader < 2; ++reader) {
            try {
                // Both readers must refuse with the same message naming the file and the reason.
                reader == 0 ? (void)ReadSettingsFile(file) : (void)LoadOrCreateSettings(dir);
                ADD_FAILURE() << "not refused";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "the settings file " + file.string() + " " + words);
            }
        }
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        if (type == fs::file_type::regular) {
            EXPECT_TRUE(Slurp(file) == before); // compared whole: a megabyte is no message
        } else {
            EXPECT_THROW(WriteSettingsFile(file, Settings{}), std::runtime_error); // never replaced
            EXPECT_EQ(fs::symlink_status(file).type(), type);
        }
    }
}

// Files whose lines end in a CR alone (older editors) read as CR LF files do.
TEST_F(SettingsFileTest, CarriageReturnsAloneEndLines) {
    Settings s;
    s.OrgName = "Sorvan";
    s.ProbeSdvL = 3950;
    s.AnalysisChartMode = 2;
    // Builds a CR-only copy by erasing the LF after each CR, and an LF-only copy by erasing each
    // CR.
    std::string crOnly = SettingsFileText(s), lfOnly = crOnly;
    for (std::size_t at; (at = crOnly.find("\r\n")) != std::string::npos;)
        crOnly.erase(at + 1, 1);
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;)
        lfOnly.erase(at, 1);
    for (const std::string& text : {crOnly, lfOnly}) {
        const Settings read = ParseSettingsFileText(text);
        EXPECT_EQ(read.OrgName, "Sorvan");
        EXPECT_EQ(read.ProbeSdvL, 3950);
        EXPECT_EQ(read.AnalysisChartMode, 2); // the last line
    }
}

TEST_F(SettingsFileTest, LoadOrCreateMakesTheWorkingDirectory) {
    const fs::path nested = dir / "a" / "b";
    // LoadOrCreateSettings creates the missing a/b directories before writing into them.
    LoadOrCreateSettings(nested);
    EXPECT_TRUE(fs::exists(nested / kSettingsFileName));
}

TEST(SettingFields, NamesAndLinesFollowTheFile) {
    // Each of the 78 fields has Line equal to its position plus one and is found by its exact name
    // at its own table address.
    ASSERT_EQ(SettingFields().size(), 78u);
    for (std::size_t i = 0; i < SettingFields().size(); ++i) {
        EXPECT_EQ(SettingFields()[i].Line, static_cast<int>(i) + 1);
        EXPECT_EQ(FindSettingField(SettingFields()[i].Name), &SettingFields()[i]);
    }
    const std::pair<const char*, int> lines[] = {
        {"ProbeSdvL", 1},           {"ChannelSdvH", 4},           {"Sensitivity", 6},
        {"OptionString5", 12},      {"StoredInt21", 21},          {"LiveChartMargin", 26},
        {"UserFuncCaption[1]", 28}, {"UserFuncHint[1]", 34},      {"UserFuncProgram[1]", 40},
        {"UserFuncParams[6]", 51},  {"MeridianOrderMode", 52},    {"CustomMeridianOrder[12]", 64},
        {"CoefficientMode", 65},    {"CustomCoefficient[1]", 66}, {"AnalysisChartMode", 78}};
    // These names must be found at their lines. The loop after checks that lookup is
    // case-sensitive, that UserFuncHint takes only indices 1 to 6, and that neither a bare array
    // name nor an empty name is found.
    for (const auto& [name, line] : lines) {
        ASSERT_NE(FindSettingField(name), nullptr) << name;
        EXPECT_EQ(FindSettingField(name)->Line, line) << name;
    }
    for (const char* bad : {"UserFuncHint[0]", "UserFuncHint[7]", "UserFuncHint", "probesdvl", ""})
        EXPECT_EQ(FindSettingField(bad), nullptr) << bad;
}

TEST(SettingFields, SettingByHandAcceptsOnlyValuesThatReadBack) {
    const struct {
        const char* name;
        const char* text;
        bool accepted;
    } cases[] = {
        {"ProbeSdvL", "2000", true},
        {"ProbeSdvL", "1999", false},
        {"ProbeSdvL", "20x0", false},
        {"ProbeSdvL", " 3000", false},
        {"ProbeSdvL", "+3000", true},
        {"ProbeSdvL", "+-3000", false},
        {"Sensitivity", "+-1", false},
        {"Sensitivity", "1.5", true},
        {"Sensitivity", "1,5", false},
        {"Sensitivity", "inf", false},
        {"StoredFlag13", "0", true},
        {"StoredFlag13", "false", true},
        {"StoredFlag13", "yes", false},
        {"AnalysisOptionFlags", "012012012012012012012012012012012012012012", true},
        {"AnalysisOptionFlags", "0120", false},
        {"UserFuncVisible", "101010", true},
        {"UserFuncVisible", "10101", false},
        {"UserFuncVisible", "101012", false},
        {"SystemTitle", "  ", false},
        {"CalibrationDate", "", false},
        {"UserFuncHint[4]", "", true},
        {"CustomMeridianOrder[3]", "12", true},
        {"CustomMeridianOrder[3]", "13", false},
        {"CustomMeridianOrder[3]", "0", false},
        {"CustomCoefficient[2]", "0.5", true},
        {"MeridianOrderMode", "-7", true},
    };
    for (const auto& c : cases) {
        Settings s;
        const Settings before = s;
        // SetSetting returns a value only when it refuses. A refused text must leave the settings
        // untouched, and an accepted one must read back the same after a full write and parse.
        // Reading accepts " 3000 " but setting refuses " 3000", and "+3000" is accepted while
        // "+-3000" is not.
        const auto refused = SetSetting(s, *FindSettingField(c.name), c.text);
        EXPECT_EQ(!refused.has_value(), c.accepted) << c.name << "=" << c.text;
        if (refused) {
            EXPECT_EQ(s, before) << c.name;
            continue;
        }
        // A blank date line reads back as today's date, so the date gets a fixed value before the
        // write.
        s.CalibrationDate = "2024/1/2";
        const Settings read = ParseSettingsFileText(SettingsFileText(s));
        EXPECT_EQ(FormatSetting(read, *FindSettingField(c.name)), FormatSetting(s, *FindSettingField(c.name)))
            << c.name << "=" << c.text;
    }
}

TEST_F(SettingsFileTest, SharedStateRebuildsItsTablesAfterReadAndWrite) {
    SharedState state;
    state.WorkDir = dir;
    state.LoadOrCreateSettings();
    // Loading builds the tables from the default order.
    EXPECT_EQ(state.tables.MeridianOrder, DefaultDisplayTables().MeridianOrder);

    state.settings.MeridianOrderMode = 1;
    state.settings.CoefficientMode = 1;
    // WriteSettings both saves and rebuilds the tables from the new modes: mode 1 gives the
    // alternative order and coefficient 1.0.
    state.WriteSettings();
    EXPECT_EQ(state.tables.MeridianOrder, AlternativeMeridianOrder());
    EXPECT_EQ(state.tables.MeridianCoefficient[1], 1.0);

    // The file is changed outside the state, so only ReadSettings brings in the new modes and
    // rebuilds the tables.
    Settings other = *ReadSettingsFile(state.SettingsFilePath());
    other.MeridianOrderMode = 0;
    other.CoefficientMode = 0;
    WriteSettingsFile(state.SettingsFilePath(), other);
    state.ReadSettings();
    EXPECT_EQ(state.settings.MeridianOrderMode, 0);
    EXPECT_EQ(state.tables.MeridianOrder, DefaultDisplayTables().MeridianOrder);
    EXPECT_EQ(state.tables.MeridianCoefficient, DefaultMeridianCoefficients());
}

// A settings file linked into the working directory is written where it lives: the link stays a
// link, the file behind it (however many links away, relative or absolute) gets the new values.
// A link to anything but a regular file, or a loop of links, is refused and nothing changes.
TEST_F(SettingsFileTest, WritingFollowsSymbolicLinks) {
    fs::create_directories(dir / "elsewhere");
    const fs::path real = dir / "elsewhere" / "real.ini";
    Settings s;
    s.OrgName = "Linked";
    const std::pair<const char*, std::function<void()>> links[] = {
        {"relative", [&] { fs::create_symlink("elsewhere/real.ini", file); }},
        {"absolute", [&] { fs::create_symlink(real, file); }},
        {"two hops",
         [&] {
             fs::create_symlink(real, dir / "hop");
             fs::create_symlink("hop", file);
         }},
    };
    for (const auto& [name, make] : links) {
        SCOPED_TRACE(name);
        fs::remove(file);
        fs::remove(dir / "hop");
        // The real file is reset each round with mode 0640, so each kind of link is checked both
        // to write through and to keep that mode.
        Put(real, FileWith({}));
        ::chmod(real.c_str(), 0640);
        make();
        WriteSettingsFile(file, s);
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(ReadSettingsFile(real)->OrgName, "Linked");
        EXPECT_EQ(ReadSettingsFile(file)->OrgName, "Linked");
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // No temporary file left beside the link or the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator()), 1);
    }

    // A link whose target is missing creates the target, not a file in the link's place.
    fs::remove(file);
    fs::remove(real);
    // A dangling link: the write creates the missing target instead of putting a file where the
    // link is.
    fs::create_symlink(real, file);
    WriteSettingsFile(file, s);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadSettingsFile(real)->OrgName, "Linked");

    // Refused: a link to a FIFO, and a loop.
    fs::remove(file);
    // The FIFO behind the link is neither written nor replaced.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", file);
    EXPECT_THROW(WriteSettingsFile(file, s), std::runtime_error);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::symlink_status(dir / "fifo").type(), fs::file_type::fifo);
    fs::remove(file);
    // file points to loop and loop points back to file, so following the links never ends, and the
    // write must stop and report it.
    fs::create_symlink("loop", file);
    fs::create_symlink(kSettingsFileName, dir / "loop");
    try {
        WriteSettingsFile(file, s);
        ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the settings file " + file.string() +
                                             " is a link in a loop of links; it was left as it is");
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dir / "loop"));
}
