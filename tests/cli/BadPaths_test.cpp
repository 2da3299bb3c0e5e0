// Output paths that name anything but a regular file, text that is not UTF-8, --workdir on every
// command, and Ctrl-C during a device run.
#include "CliRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace oruk {
namespace {

namespace fs = std::filesystem;

const QString kValues = "42,38,51,47,35,40,44,39,55,49,33,41,30,36,45,52,28,37,31,35,47,56,26,39";

class BadPaths : public ::testing::Test {
protected:
    QTemporaryDir tmp, runtimeDir;
    QString work = tmp.path() + "/work";
    fs::path Path(const char* name) const { return fs::path(tmp.path().toStdString()) / name; }
    QString Q(const fs::path& p) const { return QString::fromStdString(p.string()); }

    CliRun Cli(QStringList args, int timeoutMs = 20000) const {
        args << "--workdir" << work;
        return RunCli(args, OffscreenEnvironment(runtimeDir.path()), timeoutMs);
    }
};

TEST_F(BadPaths, NoOutputOptionReplacesWhatIsNotARegularFile) {
    const fs::path fifo = Path("fifo"), device = Path("null-device"), folder = Path("folder");
    const fs::path linkToFifo = Path("link-to-fifo"), usb = Path("usb");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0); // a second /dev/null
    fs::create_directories(folder);
    fs::create_symlink(fifo, linkToFifo);
    fs::create_directories(usb / "MeTran.mdb"); // the export destination is a directory
    ASSERT_EQ(Cli({"init"}).exitCode, 0);

    struct Case {
        QStringList args;
        fs::path target;
    };
    const Case cases[] = {
        {{"report", "--values", kValues, "--pdf", Q(device)}, device},
        {{"chart", "bar", "--values", kValues, "--png", Q(fifo)}, fifo},
        {{"chart", "bar", "--values", kValues, "--svg", Q(folder)}, folder},
        {{"measure", "--simulate", "--fast", "--trace", Q(linkToFifo)}, fifo},
        {{"calibrate", "--simulate", "--fast", "--trace", Q(device)}, device},
        {{"device", "check", "--simulate", "--trace", Q(fifo)}, fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto type = fs::status(c.target).type();
        const auto started = std::chrono::steady_clock::now();
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("not a regular file; only a regular file is written or replaced"),
                  std::string::npos)
            << run.err;
        EXPECT_LT(std::chrono::steady_clock::now() - started,
                  std::chrono::seconds(15)); // never waits on a FIFO
        EXPECT_EQ(fs::status(c.target).type(), type);
    }
    EXPECT_TRUE(fs::is_symlink(linkToFifo));

    const CliRun exported = Cli({"export", "--to", Q(usb), "--records"});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_NE(exported.err.find("匯出的目的地 " + (usb / "MeTran.mdb").string() +
                                " 不是一般檔案（資料夾、裝置或管道），不會被取代。"),
              std::string::npos)
        << exported.err;
    EXPECT_TRUE(fs::is_directory(usb / "MeTran.mdb"));
}

// Bytes that are not UTF-8 reach the program only through a shell: QProcess encodes its arguments.
TEST_F(BadPaths, TextThatIsNotUtf8IsRefused) {
    ASSERT_EQ(Cli({"init"}).exitCode, 0);
    ASSERT_EQ(Cli({"subject", "add", "--no", "U1"}).exitCode, 0);
    for (const char* bad :
         {"'Bad\\377name'", "'\\300\\257'", "'\\355\\240\\200'"}) { // stray, overlong, surrogate
        SCOPED_TRACE(bad);
        QProcess p;
        p.setProcessEnvironment(OffscreenEnvironment(runtimeDir.path()));
        p.start(
            "sh",
            {"-c",
             QString("exec \"$0\" subject change --no U1 --name \"$(printf %1)\" --workdir \"$1\"").arg(bad),
             ORUK_CLI_PATH, work});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_NE(QString::fromUtf8(p.readAllStandardError())
                      .indexOf("is not valid UTF-8 text; nothing was changed"),
                  -1);
    }
    const CliRun list = Cli({"subjects", "--json"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.out.find("U1"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("Bad"), std::string::npos) << list.out;
}

TEST_F(BadPaths, EveryCommandTakesTheWorkingDirectory) {
    const QStringList commands[] = {{"analyze", "--values", kValues},
                                    {"settings"},
                                    {"device", "list"},
                                    {"device", "check", "--simulate"},
                                    {"init"},
                                    {"subjects"},
                                    {"chart", "bar", "--values", kValues, "--png", Q(Path("c.png"))}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.err.find("unknown option --workdir"), std::string::npos) << run.err;
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

// Whether a process catches a signal, from the SigCgt mask of /proc/PID/status.
bool Catches(qint64 pid, int signal) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

bool WaitUntilCaught(qint64 pid, int signal) {
    for (int i = 0; i < 600; ++i) {
        if (Catches(pid, signal))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Ctrl-C or SIGTERM in the middle of a run: the run stops as a stop does and "X0000" is the last
// command the device received.
TEST_F(BadPaths, AnInterruptedDeviceRunLeavesTheDeviceIdle) {
    const std::pair<const char*, int> runs[] = {{"measure", SIGINT}, {"calibrate", SIGTERM}};
    for (const auto& [command, signal] : runs) {
        SCOPED_TRACE(command);
        const fs::path trace = Path((std::string(command) + ".trace").c_str());
        QProcess p;
        p.setProcessEnvironment(OffscreenEnvironment(runtimeDir.path()));
        p.start(ORUK_CLI_PATH, {command, "--simulate", "--trace", Q(trace), "--workdir", work});
        ASSERT_TRUE(p.waitForStarted());
        // Real time, not the fast clock: the run is still going when the signal comes, sent once
        // the run has taken the signal over.
        ASSERT_TRUE(WaitUntilCaught(p.processId(), signal));
        QThread::msleep(300);
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signal);
        EXPECT_NE(QString::fromUtf8(p.readAllStandardError())
                      .indexOf("interrupted: the run was stopped and the device set idle"),
                  -1);
        std::ifstream in(trace);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty())
                last = line;
        EXPECT_NE(last.find("X0000"), std::string::npos) << last;
    }
    // The interrupted calibration stored nothing in the settings file of the working directory.
    EXPECT_FALSE(fs::exists(fs::path(work.toStdString()) / "MeDefTw6c.ini"));
}

} // namespace
} // namespace oruk
