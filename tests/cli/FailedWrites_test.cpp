/*
 * Checks that the drawing commands and import, when the disk under their output fails, exit 1 with
 * a message naming the disk problem and leave the earlier file as it was. FailingWritesEnvironment
 * takes the plain offscreen environment plus a path, a byte count, an error name and optionally
 * which call fails, and the CLI is run under the result. Each output is first written on a sound
 * disk to show the command itself works. Before each faulted run a known marker replaces the file,
 * so any change to it shows.
 */
#include "CliRun.h"
#include "FailingWrites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace oruk {
namespace {

const QString kValues = "42,38,51,47,35,40,44,39,55,49,33,41,30,36,45,52,28,37,31,35,47,56,26,39";
// Written in place of each output before a faulted run; afterwards the file must hold exactly
// these bytes.
const QByteArray kEarlier = "the earlier file, which a failed write must leave alone\n";

// The outputs of the drawing commands, written to a folder whose disk fails.
class FailedWrites : public ::testing::Test {
protected:
    QTemporaryDir workDir, outDir, runtimeDir;

    CliRun Run(QStringList args, const QProcessEnvironment& env) const {
        // --workdir is always appended, so callers never pass their own.
        args << "--workdir" << workDir.path();
        return RunCli(args, env, 60000);
    }
    QProcessEnvironment Plain() const { return OffscreenEnvironment(runtimeDir.path()); }

    // A subject with one stored measurement; returns its MKEY.
    QString StoreMeasurement() const {
        EXPECT_EQ(Run({"init"}, Plain()).exitCode, 0);
        CliRun add = Run(
            {"subject", "add", "--no", "A1", "--name", "王小明", "--sex", "female", "--birth", "1980-01-01"},
            Plain());
        EXPECT_EQ(add.exitCode, 0) << add.err;
        CliRun save =
            Run({"save", "--subject", "A1", "--values", kValues, "--date", "2025-12-09T10:30"}, Plain());
        EXPECT_EQ(save.exitCode, 0) << save.err;
        return QString::fromStdString(save.out).trimmed();
    }

    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Seven outputs times three faults: each run must exit 1, print no "->", name the fault in the
// expected words on stderr, keep the marker file byte for byte and leave no extra file.
TEST_F(FailedWrites, AFailingDiskKeepsTheEarlierFileAndSaysWhy) {
    const QString mkey = StoreMeasurement();
    ASSERT_FALSE(mkey.isEmpty());
    struct Output {
        QString file;
        QStringList args;
    };
    const std::vector<Output> outputs = {
        {"report.pdf", {"report", "--values", kValues, "--pdf"}},
        {"compare.pdf", {"compare", "--mkey", mkey, "--pdf"}},
        {"compare.png", {"compare", "--mkey", mkey, "--png"}},
        {"chart.png", {"chart", "bar", "--values", kValues, "--png"}},
        {"chart.svg", {"chart", "autonomic", "--values", kValues, "--svg"}},
        {"history.pdf", {"history", "--subject", "A1", "--pdf"}},
        {"history.png", {"history", "--subject", "A1", "--png"}},
    };
    struct Fault {
        const char* error;
        const char* mode;
        long long afterBytes;
        std::string words;
    };
    // Cut after a few kilobytes (every output is larger), and a sync that fails after complete writes.
    const std::vector<Fault> faults = {
        {"ENOSPC", "write", 3000, "磁碟已滿"},
        {"EIO", "write", 0, "磁碟發生讀寫錯誤"},
        {"EIO", "fsync", 0, "磁碟發生讀寫錯誤"},
    };
    for (const Output& o : outputs) {
        const QString path = outDir.filePath(o.file);
        // The same command on a sound disk writes the file: the failures below are the disk's.
        CliRun sound = Run(QStringList(o.args) << path, Plain());
        ASSERT_EQ(sound.exitCode, 0) << o.file.toStdString() << sound.err;
        // Every output must exceed 3000 bytes, so the ENOSPC fault that cuts writes at 3000 bytes
        // falls in the middle of the file.
        ASSERT_GT(Read(path).size(), 3000) << o.file.toStdString();
        // The outputs use distinct names and each earlier one stays in outDir, so while handling
        // output o the folder must hold exactly o's position plus one files; any more means a
        // stray temporary file.
        for (const Fault& f : faults) {
            const std::string what = o.file.toStdString() + " " + f.error + " " + f.mode;
            QFile earlier(path);
            // Reset before every fault, so each run starts from the marker and not from whatever
            // an earlier fault left.
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            earlier.write(kEarlier);
            earlier.close();
            CliRun run = Run(QStringList(o.args) << path,
                             FailingWritesEnvironment(Plain(), outDir.path(), f.afterBytes, f.error, f.mode));
            EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.out << run.err;
            // The test takes "->" on stdout as the command's report of a written file, so it must
            // be absent.
            EXPECT_EQ(run.out.find("->"), std::string::npos) << what << ": success reported\n" << run.out;
            EXPECT_NE(run.err.find(f.words), std::string::npos) << what << "\n" << run.err;
            EXPECT_EQ(Read(path), kEarlier) << what;
            // No temporary file is left beside it.
            EXPECT_EQ(QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                      static_cast<qsizetype>(&o - outputs.data() + 1))
                << what << QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden).join(',').toStdString();
        }
    }
}

// Exports the records of subject A1 to a folder, then imports them with --replace into a second
// working folder that holds only K1, while writes to that folder's oruk6.mdb fail with ENOSPC. The
// import must exit 1 and report the full disk without either of the other two messages. K1 must
// remain and A1 must not appear.
TEST_F(FailedWrites, AnImportOntoAFullDiskSaysTheDiskIsFull) {
    StoreMeasurement();
    const QString usb = outDir.filePath("usb");
    QDir().mkpath(usb);
    ASSERT_EQ(Run({"export", "--to", usb, "--records"}, Plain()).exitCode, 0);

    QTemporaryDir other;
    // Runs the CLI against the second working folder with the plain environment.
    const auto at = [&](QStringList args) {
        return RunCli(args << "--workdir" << other.path(), Plain(), 60000);
    };
    ASSERT_EQ(at({"init"}).exitCode, 0);
    // K1 is the record that the failed replace must leave in place.
    ASSERT_EQ(at({"subject", "add", "--no", "K1", "--name", "留下"}).exitCode, 0);
    // The main database and its journal are on a disk that has no room left; the transfer file's
    // working copy is not.
    const CliRun run =
        RunCli({"import", "--from", usb, "--replace", "--records", "--workdir", other.path()},
               FailingWritesEnvironment(Plain(), other.filePath("oruk6.mdb"), 0, "ENOSPC"), 60000);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find("磁碟已滿"), std::string::npos) << all;
    EXPECT_EQ(all.find("匯入檔案無法讀取"), std::string::npos) << all;
    EXPECT_EQ(all.find("資料匯入成功"), std::string::npos) << all;
    // Listing afterwards shows whether the failed import changed the second database.
    const CliRun subjects = at({"subjects"});
    EXPECT_NE(subjects.out.find("K1"), std::string::npos) << subjects.out;
    EXPECT_EQ(subjects.out.find("A1"), std::string::npos) << subjects.out;
}

} // namespace
} // namespace oruk
