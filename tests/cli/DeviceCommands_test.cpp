/*
 * Runs oruk-cli's measure, calibrate and device commands against the simulated device and checks
 * their printed results and the command trace they write. Each test works in its own scratch
 * folder under the system temp folder, named from the process id and the test name. SetUp
 * recreates that folder and TearDown deletes it. A trace file is read as whitespace-separated
 * pairs of a millisecond stamp and a command word, so tests can compare the exact sequence of
 * device commands.
 */
#include "CliRun.h"
#include "core/SettingsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace oruk;
namespace fs = std::filesystem;

namespace {

// Uses RunCli's defaults: the system environment unchanged and a 60 second limit.
CliRun Cli(const QStringList& args) {
    return RunCli(args);
}

class DeviceCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("oruk-device-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left under the same name by an earlier run before the folder is created
        // again.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }
    QStringList WorkDir() const { return {"--workdir", QString::fromStdString(dir.string())}; }

    std::vector<std::pair<long, std::string>> Trace(const char* name) const {
        std::ifstream in(dir / name);
        std::vector<std::pair<long, std::string>> out;
        long ms = 0;
        std::string command;
        // Stops at the first token pair that doesn't read as a number and a word; a missing file
        // yields an empty list.
        while (in >> ms >> command)
            out.emplace_back(ms, command);
        return out;
    }
    fs::path dir;
};

// The subject file gives 32, 34, …, 78 µA for points 1 to 24 after a comment line. The run must
// read these back within 0.3, report compensated and standard values, and trace its commands.
TEST_F(DeviceCliTest, MeasureOnTheSimulatedSubject) {
    {
        std::ofstream subject(dir / "subject.txt");
        subject << "# uA by point index\n";
        // p % 6 is zero at 6, 12, 18 and 24, so each of those values ends a line: four lines of
        // six comma-separated values.
        for (int p = 1; p <= 24; ++p)
            subject << 30 + 2 * p << (p % 6 ? ", " : "\n");
    }
    const auto run = Cli(QStringList{"measure", "--simulate", "--fast", "--json", "--subject",
                                     Path("subject.txt"), "--trace", Path("trace.txt")} +
                         WorkDir());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    const QJsonArray values = json["Values"].toArray();
    const QJsonArray compensated = json["Compensated"].toArray();
    const QJsonArray std = json["Std"].toArray();
    ASSERT_EQ(values.size(), 24);
    ASSERT_EQ(compensated.size(), 24);
    ASSERT_EQ(std.size(), 24);
    for (int i = 0; i < 24; ++i) {
        // Point i+1 was written as 30 + 2(i+1), so index 0 expects 32 and index 23 expects 78.
        EXPECT_NEAR(values[i].toDouble(), 30 + 2 * (i + 1), 0.3) << i;
        EXPECT_GT(compensated[i].toDouble(), 0);
        EXPECT_GT(std[i].toDouble(), 80);
    }

    const auto trace = Trace("trace.txt");
    // At least eight entries, leaving room between the six fixed opening commands and the closing
    // X0000.
    ASSERT_GT(trace.size(), 7u);
    std::vector<std::string> first;
    for (std::size_t i = 0; i < 6; ++i)
        first.push_back(trace[i].second);
    EXPECT_EQ(first, (std::vector<std::string>{"X0000", "L0000", "I0000", "K0001", "F007F", "C0000"}));
    EXPECT_EQ(trace.back().second, "X0000");
    // The comparator is strict less-than, so equal stamps pass; only a stamp that goes backwards
    // fails.
    EXPECT_TRUE(std::is_sorted(trace.begin(), trace.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
}

// With the stored simulation and sound 0, the output must be a header naming "value" followed by
// 24 rows of point, value, compensated and quality, numbered 1 to 24 in order.
TEST_F(DeviceCliTest, MeasureTextListsTheTwentyFourPoints) {
    const auto run = Cli(QStringList{"measure", "--simulate=stored", "--fast", "--sound", "0"} + WorkDir());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_NE(header.find("value"), std::string::npos);
    int point = 0;
    double value = 0, compensated = 0, quality = 0;
    int rows = 0;
    // The loop stops at the first line that doesn't parse as four numbers, so a missing or
    // malformed row shows up as a count other than 24.
    while (lines >> point >> value >> compensated >> quality) {
        ++rows;
        EXPECT_EQ(point, rows);
        EXPECT_GT(value, 0);
    }
    EXPECT_EQ(rows, 24);
}

// Every case must exit 2 with a message on stderr and nothing on stdout. The files written first
// give a subject file with three values and one with a non-number at point 7.
TEST_F(DeviceCliTest, BadInputExitsWithTwo) {
    {
        std::ofstream short_(dir / "short.txt");
        short_ << "1 2 3\n";
        std::ofstream text(dir / "text.txt");
        for (int p = 1; p <= 24; ++p)
            text << (p == 7 ? "abc" : "40") << "\n";
    }
    const QStringList cases[] = {
        {"measure", "--fast"},
        {"measure", "--simulate=other"},
        {"measure", "--simulate", "--sound", "3"},
        {"measure", "--simulate", "--subject", Path("short.txt")},
        {"measure", "--simulate", "--subject", Path("text.txt")},
        {"measure", "--simulate", "--subject", Path("missing.txt")},
        {"measure", "--simulate", "extra"},
        {"calibrate", "--simulate", "--level"},
        {"device"},
        {"device", "scan"},
        {"device", "list", "--simulate"},
        {"device", "check", "--simulate", "--trace", Path("no/such/dir/trace.txt")},
    };
    for (const auto& args : cases) {
        const auto run = Cli(args + WorkDir());
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.empty()) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.empty()) << args.join(' ').toStdString();
    }
}

// Calibrates once in probe mode and once with --pad. Each run must pass, write the settings file
// in the scratch folder with a calibration date, and store the reported SdvL in ChannelSdvL for
// pad or ProbeSdvL for probe.
TEST_F(DeviceCliTest, CalibrateWritesTheMeasuredPairIntoTheSettings) {
    struct {
        QStringList options;
        bool pad;
    } cases[] = {{{}, false}, {{"--pad"}, true}};
    for (const auto& c : cases) {
        const auto run =
            Cli(QStringList{"calibrate", "--simulate", "--fast", "--json"} + c.options + WorkDir());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
        EXPECT_TRUE(json["Passed"].toBool());
        EXPECT_TRUE(json["SettingsWritten"].toBool());
        EXPECT_EQ(json["Mode"].toString(), c.pad ? "pad" : "probe");
        const auto settings = ReadSettingsFile(dir / kSettingsFileName);
        ASSERT_TRUE(settings);
        EXPECT_FALSE(settings->CalibrationDate.empty());
        EXPECT_EQ(c.pad ? settings->ChannelSdvL : settings->ProbeSdvL, json["SdvL"].toInt());
    }
}

TEST_F(DeviceCliTest, CalibrateAStoredCalibrationDeviceShowsItsGains) {
    // No --workdir is passed here, only a trace path in the scratch folder.
    const auto run = Cli({"calibrate", "--simulate=stored", "--fast", "--trace", Path("trace.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Gains before: CRG-L 29  CRG-H 30"), std::string::npos) << run.out;
    // The simulated device reads 20 counts low at gain 20: the trim raises the standard gain by 3.
    EXPECT_NE(run.out.find("Gains after:  CRG-L 23  CRG-H 30"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pass"), std::string::npos);
    const auto trace = Trace("trace.txt");
    ASSERT_FALSE(trace.empty());
    // As in the measure run, the trace must end with X0000.
    EXPECT_EQ(trace.back().second, "X0000");
}

TEST_F(DeviceCliTest, StatusCheckOnTheSimulatedDevice) {
    const auto run = Cli({"device", "check", "--simulate", "--trace", Path("trace.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Device Mdl: Kv-50"), std::string::npos);
    EXPECT_NE(run.out.find("Done."), std::string::npos);
    std::vector<std::string> commands;
    for (const auto& [ms, c] : Trace("trace.txt"))
        commands.push_back(c);
    // The status check must send exactly these seven commands in this order; their stamps are
    // ignored.
    EXPECT_EQ(commands,
              (std::vector<std::string>{"C007F", "F00FF", "A00FF", "A0000", "B00FF", "A00FF", "X0000"}));
}

} // namespace
