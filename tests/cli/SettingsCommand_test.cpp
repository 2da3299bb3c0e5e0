/*
 * Runs the settings subcommand as a child process against a scratch working directory and checks
 * both the settings file it reads or writes and the listing it prints. The fixture names the
 * directory after the process id and the current test, wipes it before and after each test, and
 * offers helpers to pass it as --workdir and to read the file back. The tests cover writing
 * defaults when the file is missing, reading stored lines with fallbacks, edits by --set, refusals
 * that exit with 2 and change nothing, unreadable paths and FIFOs that exit with 1, the default
 * directory, symbolic links, and escaping in the listing.
 */
#include "CliRun.h"
#include "core/SettingsFields.h"
#include "core/SettingsFile.h"
#include "core/TextCipher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace oruk;
namespace fs = std::filesystem;

namespace {

CliRun RunSettingsCommand(const QStringList& args,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    // Prepends the subcommand name so callers pass only its options; the last argument is the time
    // limit that turns a hanging run into a failure instead of a stuck test.
    return RunCli(QStringList{"settings"} + args, env, 30000);
}

class SettingsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep directories apart between concurrent test processes
        // and between tests of one run; remove_all clears anything left under the same name.
        dir = fs::temp_directory_path() / ("oruk-settings-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // Only the path is set here: neither the directory nor the file exists when a test starts,
        // which the tests for a missing file rely on.
        file = dir / kSettingsFileName;
    }
    void TearDown() override { fs::remove_all(dir); }

    QStringList WorkDir() const { return {"--workdir", QString::fromStdString(dir.string())}; }

    std::string Slurp() const {
        // Binary mode keeps every CR LF pair, so byte-for-byte comparisons see the file exactly as
        // written.
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The deciphered lines of the file.
    std::vector<std::string> Plain() const {
        std::vector<std::string> out;
        std::istringstream in(Slurp());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            out.push_back(DecipherText(line, CipherKey::Settings).value_or("<invalid>"));
        }
        return out;
    }

    fs::path dir, file;
};

} // namespace

TEST_F(SettingsCommandTest, WritesTheDefaultsWhenTheFileIsMissing) {
    const CliRun r = RunSettingsCommand(WorkDir());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string content = Slurp();

    std::size_t lines = 0;
    // Walks the file one CR LF line at a time; a last line without CR LF makes find return npos
    // and stops the test there.
    for (std::size_t pos = 0; pos < content.size();) {
        const std::size_t end = content.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        const std::string line = content.substr(pos, end - pos);
        // Every line holds only uppercase hex digits, the enciphered form, so no setting appears
        // as plain text.
        EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
        ++lines;
        pos = end + 2;
    }
    EXPECT_EQ(lines, 78u);

    Settings defaults;
    // The command stamps today's date as calibration date when it writes defaults, so the expected
    // value must carry it too.
    defaults.CalibrationDate = TodayShortDate();
    EXPECT_EQ(ParseSettingsFileText(content), defaults);

    // The listing shows the 78 values by name, in file order.
    std::istringstream listing(r.out);
    std::vector<std::string> shown;
    for (std::string line; std::getline(listing, line);)
        shown.push_back(line);
    ASSERT_EQ(shown.size(), 78u);
    EXPECT_EQ(shown[0], "ProbeSdvL=4000");
    EXPECT_EQ(shown[26], "UserFuncVisible=111000");
    EXPECT_EQ(shown[40], "UserFuncProgram[2]=wmplayer.exe");
    EXPECT_EQ(shown[77], "AnalysisChartMode=1");

    // Running again only shows the file: it stays byte for byte (a write draws new cipher text).
    ASSERT_EQ(RunSettingsCommand(WorkDir()).exitCode, 0);
    EXPECT_EQ(Slurp(), content);
}

TEST_F(SettingsCommandTest, ReadsFallbacksAndPrintsJson) {
    fs::create_directories(dir);
    std::string content;
    Settings stored;
    stored.SystemTitle = "診所";
    // Builds the file by hand from the field table so each line sits where the reader expects it,
    // with a non-ASCII title to check UTF-8 survives the cipher.
    for (const SettingField& f : SettingFields()) {
        std::string plain = FormatSetting(stored, f);
        if (f.Line == 1)
            plain = "1500";
        if (f.Line == 27)
            plain = "";
        content += EncipherText(plain, CipherKey::Settings) + "\r\n";
    }
    std::ofstream(file, std::ios::binary) << content;

    const CliRun r = RunSettingsCommand(WorkDir() + QStringList{"--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QJsonParseError error{};
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    // The 78 lines collapse into 36 keys because each indexed family becomes one array.
    EXPECT_EQ(json.size(), 36); // 30 single values and 6 lists
    EXPECT_EQ(json["ProbeSdvL"].toInt(), 4000);
    EXPECT_EQ(json["UserFuncVisible"].toString(), "000000");
    EXPECT_EQ(json["SystemTitle"].toString(), QString::fromUtf8("診所"));
    EXPECT_EQ(json["Sensitivity"].toDouble(), 1.0);
    EXPECT_EQ(json["StoredFlag13"].toBool(), true);
    EXPECT_EQ(json["UserFuncHint"].toArray().size(), 6);
    // Array slot 1 is UserFuncHint[2], since names count from 1 while JSON arrays count from 0.
    EXPECT_EQ(json["UserFuncHint"].toArray()[1].toString(), QString::fromUtf8("啟動影音播放功能"));
    EXPECT_EQ(json["CustomMeridianOrder"].toArray()[11].toInt(), 12);
    EXPECT_EQ(json["CustomCoefficient"].toArray().size(), 12);

    // Showing writes nothing: the file keeps its lines as stored.
    EXPECT_EQ(Slurp(), content);
}

TEST_F(SettingsCommandTest, SetChangesOnlyTheNamedValues) {
    // A first run creates the file, so the second run shows edits made on top of earlier ones and
    // ReportTitle keeping its default.
    ASSERT_EQ(RunSettingsCommand(WorkDir() + QStringList{"--set", "OrgName=Clinic"}).exitCode, 0);
    // Both "--set NAME=VALUE" and "--set=NAME=VALUE" are taken; the value may hold quotes and a
    // newline, and an empty value after = is allowed.
    const CliRun r = RunSettingsCommand(
        WorkDir() + QStringList{"--json", "--set", "UserFuncHint[3]=say \"hi\"\nbye", "--set=Sensitivity=0.5",
                                "--set", "StoredFlag14=true", "--set", "CustomCoefficient[12]=1.25", "--set",
                                "UserFuncParams[1]="});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Settings s = *ReadSettingsFile(file);
    EXPECT_EQ(s.OrgName, "Clinic");
    EXPECT_EQ(s.UserFuncHint[3], "say \"hi\"\nbye");
    EXPECT_EQ(s.Sensitivity, 0.5);
    EXPECT_TRUE(s.StoredFlag14);
    EXPECT_EQ(s.CustomCoefficient[12], 1.25);
    EXPECT_EQ(s.UserFuncParams[1], "");
    EXPECT_EQ(s.ReportTitle, Settings{}.ReportTitle);

    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // UserFuncHint[3] lands in array slot 2, confirming that indexes in names start at 1.
    EXPECT_EQ(json["UserFuncHint"].toArray()[2].toString(), "say \"hi\"\nbye");
    EXPECT_EQ(json["CustomCoefficient"].toArray()[11].toDouble(), 1.25);
}

TEST_F(SettingsCommandTest, BadInputChangesNothing) {
    // Unknown name, a good edit paired with a refused one, an index past the six entries, a
    // non-number, too few digits for UserFuncVisible, a missing =, --set without a value, an
    // unknown option and a stray argument.
    const QStringList bad[] = {
        {"--set", "Bogus=1"},
        {"--set", "OrgName=Fine", "--set", "ProbeSdvL=1500"},
        {"--set", "UserFuncHint[7]=x"},
        {"--set", "Sensitivity=abc"},
        {"--set", "UserFuncVisible=1111"},
        {"--set", "ProbeSdvL"},
        {"--set"},
        {"--bogus"},
        {"extra"},
    };
    // Without a file nothing is created.
    for (const QStringList& args : bad) {
        const CliRun r = RunSettingsCommand(WorkDir() + args);
        // Exit code 2 marks refused input, with a message on stderr and nothing on stdout.
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
        // A refusal must not even write the defaults a plain run would create.
        EXPECT_FALSE(fs::exists(file)) << args.join(' ').toStdString();
    }
    // With a file its bytes stay as they were.
    ASSERT_EQ(RunSettingsCommand(WorkDir()).exitCode, 0);
    const std::string before = Slurp();
    for (const QStringList& args : bad) {
        EXPECT_EQ(RunSettingsCommand(WorkDir() + args).exitCode, 2);
        // OrgName=Fine is refused along with the bad ProbeSdvL beside it: edits apply all together
        // or not at all.
        EXPECT_EQ(Slurp(), before) << args.join(' ').toStdString();
    }
    const CliRun r = RunSettingsCommand(WorkDir() + QStringList{"--set", "ProbeSdvL=1500"});
    // The message names the setting that was refused so the user knows which edit to correct.
    EXPECT_NE(r.err.find("ProbeSdvL"), std::string::npos) << r.err;
}

TEST_F(SettingsCommandTest, AnUnreadableFileIsNotReplaced) {
    // A directory sits where the file should be, with content inside, so the command cannot read
    // it as settings.
    fs::create_directories(file / "keep");
    const CliRun r = RunSettingsCommand(WorkDir());
    // Exit code 1 marks a file problem, distinct from the 2 of refused input; the directory and
    // its content stay.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(fs::is_directory(file / "keep"));
}

TEST_F(SettingsCommandTest, ASettingsFifoEndsWithAMessage) {
    fs::create_directories(dir);
    // Opening a FIFO for reading blocks until a writer appears, so the command must notice the
    // file type before reading.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const CliRun r = RunSettingsCommand(WorkDir()); // a hang fails here on the time limit
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is a FIFO, not a regular file; it was left as it is"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(SettingsCommandTest, WithoutWorkdirUsesTheDefaultWorkingDirectory) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without --workdir the data directory comes from XDG_DATA_HOME; pointing it at the scratch
    // directory keeps the run away from real user data.
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir.string()));
    const CliRun r = RunSettingsCommand({"--set", "OrgUnit=Here"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The file lands two fixed folder levels below the data directory.
    const auto read = ReadSettingsFile(dir / "Sorvan" / "ORUK" / kSettingsFileName);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->OrgUnit, "Here");
}

// A settings file linked into the working directory stays linked: --set rewrites the file the
// link leads to.
TEST_F(SettingsCommandTest, SetWritesThroughASymbolicLink) {
    fs::create_directories(dir / "shared");
    const fs::path real = dir / "shared" / "clinic.ini";
    ASSERT_EQ(RunSettingsCommand(WorkDir() + QStringList{"--set", "OrgName=Before"}).exitCode, 0);
    fs::rename(file, real);
    // The relative target resolves from the link's own directory, so "shared/clinic.ini" reaches
    // the renamed file.
    fs::create_symlink("shared/clinic.ini", file);
    const CliRun r = RunSettingsCommand(WorkDir() + QStringList{"--set", "OrgName=After"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The link survives the rewrite instead of being replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(ReadSettingsFile(real)->OrgName, "After");
}

// The NAME=VALUE listing keeps one setting a line whatever a text holds.
TEST_F(SettingsCommandTest, TheListingEscapesLineBreaksAndControls) {
    // OrgUnit mixes a tab, a backslash and an escape sequence; OrgName holds non-ASCII text.
    const CliRun r =
        RunSettingsCommand(WorkDir() + QStringList{"--set", "UserFuncHint[3]=say \"hi\"\nbye", "--set",
                                                   "OrgUnit=a\tb\\c\x1b[2J", "--set", "OrgName=素凡 Clinic"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\nUserFuncHint[3]=say \"hi\"\\nbye\n"), std::string::npos) << r.out;
    // Tab becomes \t, backslash becomes \\, and the escape byte becomes \x1B with uppercase hex,
    // so no raw control byte reaches the terminal.
    EXPECT_NE(r.out.find("\nOrgUnit=a\\tb\\\\c\\x1B[2J\n"), std::string::npos) << r.out;
    // Non-ASCII letters pass through unescaped.
    EXPECT_NE(r.out.find("\nOrgName=素凡 Clinic\n"), std::string::npos) << r.out;
    // Exactly 78 newlines show the newline inside UserFuncHint[3] did not split its line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 78);
    EXPECT_EQ(ReadSettingsFile(file)->OrgUnit, "a\tb\\c\x1b[2J"); // the file keeps the text itself
}
