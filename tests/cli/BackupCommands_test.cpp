/*
 * Runs the backup and restore commands of the command-line program against a working directory
 * that SetUp prepares with "init" for each test. The tests check the counts and file names
 * printed, the backup list, the refusal to work on a damaged main database, and the refusal when
 * the database is on a server. Cli appends --workdir to every call. BackupFileIn reads the backup
 * path back out of the printed message so a later restore can name that file. DbSession and the
 * test helpers fill or damage the main file directly, between command runs.
 */
#include "CliRun.h"
#include "DamagedDatabase.h"
#include "db/DbSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace oruk {
namespace {

namespace fs = std::filesystem;

class BackupCommands : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QTemporaryDir runtimeDir;
    // A path under tmp, given as the working directory to every command, starting with the init in
    // SetUp.
    QString work = tmp.path() + "/work";
    // The main database file in the working directory, which tests open or damage directly.
    fs::path Main() const { return fs::path(work.toStdString()) / "oruk6.mdb"; }

    CliRun Cli(QStringList args) const {
        args << "--workdir" << work;
        return RunCli(args, OffscreenEnvironment(runtimeDir.path()), 60000);
    }
    // A working directory set up on request, as an installation does.
    void SetUp() override { ASSERT_EQ(Cli({"init"}).exitCode, 0); }
    // Counts the JSON array's entries. Output that does not parse gives an empty array and a count
    // of 0.
    int SubjectCount() const {
        const CliRun run = Cli({"subjects", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return static_cast<int>(QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array().size());
    }
    // The file named in "資料庫已備份為 FILE（".
    static std::string BackupFileIn(const std::string& out) {
        const std::string lead = "資料庫已備份為 ";
        const auto at = out.find(lead);
        if (at == std::string::npos)
            return {};
        const auto start = at + lead.size();
        return out.substr(start, out.find("（", start) - start);
    }
};

// Two subjects are backed up and one is deleted. The restore brings back both, keeps the replaced
// database as a new backup, and reports the counts of the file it restored.
TEST_F(BackupCommands, ABackupRestoresTheRecordsItHeld) {
    ASSERT_EQ(Cli({"subject", "add", "--no", "K1"}).exitCode, 0);
    ASSERT_EQ(Cli({"subject", "add", "--no", "K2"}).exitCode, 0);
    const CliRun made = Cli({"backup"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string file = BackupFileIn(made.out);
    ASSERT_FALSE(file.empty()) << made.out;
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(work.toStdString()) / "backup");
    EXPECT_NE(made.out.find("（2 位受測者、0 筆檢測資料）"), std::string::npos) << made.out;

    ASSERT_EQ(Cli({"subject", "delete", "--no", "K2"}).exitCode, 0);
    ASSERT_EQ(SubjectCount(), 1);
    const CliRun restored = Cli({"restore", QString::fromStdString(file)});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    // rfind at position 0 equal to 0 means the output starts with this text.
    EXPECT_EQ(restored.out.rfind(
                  "已從備份 " + file + " 還原資料庫（2 位受測者、0 筆檢測資料）。原來的資料庫保存為 ", 0),
              0u)
        << restored.out;
    EXPECT_EQ(SubjectCount(), 2);

    // Newest first: the database the restore replaced, then the one asked for.
    const CliRun list = Cli({"backup", "--list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Listed rows hold tab-separated subject count, measurement count and reason. The replaced
    // database (1 subject) is "before-restore", and the requested backup (2 subjects) is
    // "request".
    EXPECT_NE(list.out.find("\t1\t0\tbefore-restore\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find(file + "\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\t2\t0\trequest\n"), std::string::npos) << list.out;

    // A missing file argument is a usage error (2). A file that does not exist fails the run (1)
    // and leaves the records as they were.
    EXPECT_EQ(Cli({"restore"}).exitCode, 2);
    const CliRun missing = Cli({"restore", tmp.path() + "/none.mdb"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(SubjectCount(), 2);
}

TEST_F(BackupCommands, ADamagedMainDatabaseIsRefusedAndTheNewestGoodBackupNamed) {
    // Running init a second time on the existing working directory must also succeed.
    ASSERT_EQ(Cli({"init"}).exitCode, 0);
    {
        // Scoped so the session ends before any command opens the file.
        DbSession db(Main(), DbMode::ReadWrite);
        test::FillMain(db, 150, 2);
    }
    const std::string good = BackupFileIn(Cli({"backup"}).out);
    ASSERT_FALSE(good.empty());
    test::DamageFile(Main(), test::Damage::RecordByte, "DMG-0077");
    // Kept to prove the refused backup below did not touch the damaged file.
    const std::string damaged = test::ReadBytes(Main());

    const CliRun listing = Cli({"measurements", "--subject", "DMG-0001"});
    EXPECT_EQ(listing.exitCode, 1);
    EXPECT_NE(listing.err.find("資料庫檔案 " + Main().string() + " 已經損壞"), std::string::npos)
        << listing.err;
    // The message gives the restore command with the newest good backup and this working
    // directory.
    EXPECT_NE(listing.err.find("oruk-cli restore " + good + " --workdir " + work.toStdString() + "\n"),
              std::string::npos)
        << listing.err;

    const QString usb = tmp.path() + "/usb";
    fs::create_directories(usb.toStdString());
    const CliRun exported = Cli({"export", "--to", usb, "--records"});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_EQ(exported.out.find("資料匯出成功"), std::string::npos);
    // The failed export leaves no MeTran.mdb at the destination.
    EXPECT_FALSE(fs::exists(usb.toStdString() + "/MeTran.mdb"));

    const CliRun backup = Cli({"backup"});
    EXPECT_EQ(backup.exitCode, 1);
    EXPECT_NE(
        backup.err.find("restore it with: oruk-cli restore " + good + " --workdir " + work.toStdString()),
        std::string::npos)
        << backup.err;
    EXPECT_EQ(test::ReadBytes(Main()), damaged);

    const CliRun restored = Cli({"restore", QString::fromStdString(good)});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_EQ(SubjectCount(), 150);
}

// With a server connection string, backup and restore both exit 1 with this one message and print
// nothing on standard output. The ".invalid" host name never resolves.
TEST_F(BackupCommands, WithAServerDatabaseTheServerKeepsTheRecords) {
    const std::string words = "主資料庫在資料庫伺服器上，紀錄由伺服器保存；請在伺服器上用 pg_dump 備份，用 "
                              "pg_restore 或 psql 還原。工作站沒有備份或還原任何資料。\n";
    for (const QStringList& args : {QStringList{"backup"}, QStringList{"restore", tmp.path() + "/x.mdb"}}) {
        const CliRun run = Cli(QStringList(args) << "--database"
                                                 << "postgresql://clinic@server.invalid/oruk");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, words);
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace oruk
