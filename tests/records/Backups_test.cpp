/*
 * Exercises backups of the main database. It covers the file check that tells sound, damaged and
 * unreadable files apart, making and listing backups with their counts, the once-a-day closing
 * rule and pruning to the newest few, and the folder setting file. It also covers restores under
 * an open connection and over a hot journal, and refusal of damaged files at startup and in
 * transfers. Each test starts from a main file holding 120 subjects with 2 measurements each, and
 * from the settings read in the temporary folder. Times are passed in, so names and the daily rule
 * do not depend on the clock.
 */
#include "DamagedDatabase.h"
#include "RecordsFixture.h"
#include "core/FileOps.h"
#include "db/Backups.h"
#include "db/DatabaseCheck.h"
#include "db/DatabaseStartup.h"
#include "records/Transfer.h"

#include <QDateTime>

namespace oruk::test {
namespace {

namespace fs = std::filesystem;

// The fixed moment passed as the backup time; its value becomes the timestamp part of the expected
// backup file name.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(8, 30, 0));

// Opens a read-only session of its own, so rows can be counted in any file, such as a backup, that
// no test session holds; the table name is pasted into the SQL, so only fixed names are passed.
long long Rows(const fs::path& file, const char* table) {
    DbSession db(file, DbMode::ReadOnly);
    return db.Scalar(QString("SELECT count(*) FROM ") + table).toLongLong();
}

class BackupsTest : public TempDirTest {
protected:
    // Every test gets a fresh main file with 120 subjects and 2 measurements each, so 240 rows in
    // MEDATA, plus the settings read from the otherwise empty folder, whose backup folder the next
    // test shows to be dir/backup.
    void SetUp() override {
        TempDirTest::SetUp();
        main = dir / dbfiles::Main;
        CreateMainFile(main);
        DbSession db(main, DbMode::ReadWrite);
        FillMain(db, 120, 2);
        settings = ReadBackupSettings(dir);
    }
    fs::path main;
    BackupSettings settings;
};

TEST_F(BackupsTest, TheCheckTellsSoundDamagedAndUncheckableFilesApart) {
    EXPECT_TRUE(CheckDatabaseFile(main).Sound());
    EXPECT_EQ(CheckDatabaseFile(dir / "missing.mdb").state, DatabaseCheck::State::Unreadable);
    // 4096 bytes of text: large enough to be read, but not a database, so the check must call it
    // damaged rather than unreadable.
    WriteBytes(dir / "text.mdb", std::string(4096, 'x'));
    EXPECT_TRUE(CheckDatabaseFile(dir / "text.mdb").Damaged());
    // Each kind of damage is tried on a fresh copy of the sound main file, overwrite_existing
    // replacing the copy from the previous round.
    for (Damage d : {Damage::PageHeader, Damage::RecordByte}) {
        fs::copy_file(main, dir / "copy.mdb", fs::copy_options::overwrite_existing);
        DamageFile(dir / "copy.mdb", d, "DMG-0077");
        const DatabaseCheck c = CheckDatabaseFile(dir / "copy.mdb");
        EXPECT_TRUE(c.Damaged()) << static_cast<int>(d);
        // A damaged verdict must carry a non-empty detail.
        EXPECT_FALSE(c.detail.empty());
    }
}

TEST_F(BackupsTest, ABackupIsACheckedCopyListedWithItsCounts) {
    EXPECT_EQ(settings.folder, dir / "backup");
    // The file name joins a prefix, the time to the second and the reason, as the next line spells
    // out.
    const BackupOutcome made = MakeBackup(main, settings, BackupReason::Closing, kMorning);
    ASSERT_TRUE(made.ok) << made.message;
    EXPECT_EQ(made.entry.file, dir / "backup" / "oruk6_20261214-083000_closing.mdb");
    EXPECT_TRUE(CheckDatabaseFile(made.entry.file).Sound());
    // 240 = 120 subjects x 2 measurements, so the backup holds every row of MEDATA.
    EXPECT_EQ(Rows(made.entry.file, "MEDATA"), 240);

    const auto list = ListBackups(settings.folder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].subjects, 120);
    EXPECT_EQ(list[0].measurements, 240);
    EXPECT_EQ(list[0].reason, BackupReason::Closing);
    // The description is the time to the minute, then the subject and measurement counts taken
    // from the listing.
    EXPECT_EQ(BackupDescription(list[0]), "2026-12-14 08:30  120 位受測者、240 筆檢測資料");
    // Nothing of the work in progress stays in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(settings.folder), fs::directory_iterator()), 1);
}

TEST_F(BackupsTest, OneClosingBackupADayAndOnlyTheNewestAreKept) {
    // With no backup yet, a closing backup is due.
    EXPECT_TRUE(ClosingBackupDue(settings, kMorning));
    ASSERT_TRUE(MakeBackup(main, settings, BackupReason::Closing, kMorning).ok);
    // An hour later on the same day none is due; on the next day one is due again.
    EXPECT_FALSE(ClosingBackupDue(settings, kMorning.addSecs(3600)));
    EXPECT_TRUE(ClosingBackupDue(settings, kMorning.addDays(1)));
    // A backup before an import does not count as the day's closing one.
    ASSERT_TRUE(MakeBackup(main, settings, BackupReason::BeforeImport, kMorning.addDays(1)).ok);
    EXPECT_TRUE(ClosingBackupDue(settings, kMorning.addDays(1)));

    // With keep at 3 there are six backups: day 0, day 1 (before import) and days 2 to 5. They are
    // pruned to the three newest, days 5, 4 and 3, listed newest first, so the before-import one
    // is pruned like the others.
    settings.keep = 3;
    for (int day = 2; day <= 5; ++day)
        ASSERT_TRUE(MakeBackup(main, settings, BackupReason::Closing, kMorning.addDays(day)).ok);
    const auto list = ListBackups(settings.folder);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].made, kMorning.addDays(5));
    EXPECT_EQ(list[2].made, kMorning.addDays(3));
    // Two in the same second keep both.
    ASSERT_TRUE(MakeBackup(main, settings, BackupReason::ByRequest, kMorning.addDays(5)).ok);
    // Keeping both new files means an older one is pruned, so the list stays at three with a day-5
    // backup first.
    EXPECT_EQ(ListBackups(settings.folder).size(), 3u);
    EXPECT_EQ(ListBackups(settings.folder)[0].made, kMorning.addDays(5));
}

TEST_F(BackupsTest, ADamagedDatabaseOrAnUnusableFolderGivesNoBackup) {
    // A sound copy is put aside before the damage, for the folder case below.
    fs::copy_file(main, dir / "good.mdb");
    DamageFile(main, Damage::PageHeader, "DMG-0077");
    BackupOutcome made = MakeBackup(main, settings, BackupReason::ByRequest, kMorning);
    EXPECT_FALSE(made.ok);
    // The refusal names the damaged database file.
    EXPECT_NE(made.message.find(main.string()), std::string::npos) << made.message;
    EXPECT_TRUE(ListBackups(settings.folder).empty());
    // The working copy's name in the backup folder; a failed check must not leave it behind.
    EXPECT_FALSE(fs::exists(settings.folder / ".oruk6-backup-working.mdb"));

    // A plain file where the backup folder should be makes that folder unusable.
    WriteBytes(dir / "afile", "x");
    // The sound copy is backed up here, so only the folder can be the cause of the refusal.
    made = MakeBackup(dir / "good.mdb", BackupSettings{dir / "afile", 14}, BackupReason::ByRequest, kMorning);
    EXPECT_FALSE(made.ok);
    EXPECT_EQ(made.message, "備份資料夾 " + (dir / "afile").string() + " 無法建立或不是資料夾，沒有備份。");
}

TEST_F(BackupsTest, TheFolderChoiceLivesInItsOwnFile) {
    // An empty return means the setting was written; any other return is the error text.
    EXPECT_EQ(WriteBackupFolderSetting(dir, "/media/usb/oruk"), "");
    EXPECT_EQ(ReadBackupSettings(dir).folder, fs::path("/media/usb/oruk"));
    EXPECT_EQ(ReadBackupFolderSetting(dir), "/media/usb/oruk");
    // A relative folder is refused, and the stored folder stays as it was.
    EXPECT_NE(WriteBackupFolderSetting(dir, "relative/folder"), "");
    EXPECT_EQ(ReadBackupFolderSetting(dir), "/media/usb/oruk");
    // A setting file with a blank line and only keep=5: the folder falls back to dir/backup while
    // keep is still read.
    WriteBytes(dir / kBackupSettingFile, "\nkeep=5\n");
    EXPECT_EQ(ReadBackupSettings(dir).folder, dir / "backup");
    EXPECT_EQ(ReadBackupSettings(dir).keep, 5);
    // Writing the folder keeps the keep value already in the file.
    EXPECT_EQ(WriteBackupFolderSetting(dir, "/mnt/b"), "");
    EXPECT_EQ(ReadBackupSettings(dir).keep, 5);
    fs::remove(dir / kBackupSettingFile);
    // A link in the setting file's place makes the write fail, and the link stays a link.
    fs::create_symlink(dir / "elsewhere", dir / kBackupSettingFile);
    EXPECT_NE(WriteBackupFolderSetting(dir, "/mnt/c"), "");
    EXPECT_TRUE(fs::is_symlink(dir / kBackupSettingFile));
}

TEST_F(BackupsTest, ARestoreBringsTheBackupBackUnderAnOpenConnectionAndKeepsWhatItReplaced) {
    const BackupOutcome made = MakeBackup(main, settings, BackupReason::ByRequest, kMorning);
    ASSERT_TRUE(made.ok);
    // This session stays open across the restore; the restored rows must show through it, not only
    // to new sessions.
    DbSession open(main, DbMode::ReadWrite);
    // Deleting 200 of the 240 measurements leaves 40, so the counts before and after the restore
    // differ.
    open.Exec("DELETE FROM MEDATA WHERE CUSTNO < 'DMG-0100'");
    ASSERT_EQ(open.Scalar("SELECT count(*) FROM MEDATA").toInt(), 40);

    const RestoreOutcome restored = RestoreBackup(made.entry.file, main, settings, kMorning.addSecs(60));
    ASSERT_TRUE(restored.ok) << restored.message;
    EXPECT_EQ(open.Scalar("SELECT count(*) FROM MEDATA").toInt(), 240);
    // savedCurrent is the database as it was just before the restore, still with its 40 rows.
    EXPECT_EQ(Rows(restored.savedCurrent, "MEDATA"), 40);
    EXPECT_EQ(restored.message, "已從備份 " + made.entry.file.string() +
                                    " 還原資料庫（120 位受測者、240 筆檢測資料）。原來的資料庫保存為 " +
                                    restored.savedCurrent.string() + "。");
}

TEST_F(BackupsTest, ARestoreOverAHotJournalIsNotRolledBackAfterwards) {
    const BackupOutcome made = MakeBackup(main, settings, BackupReason::ByRequest, kMorning);
    ASSERT_TRUE(made.ok);
    {
        // A write stopped half way: the journal holds the pages as they were before it.
        DbSession db(main, DbMode::ReadWrite);
        // Doubling MECUST to 240 rows gives the file enough pages that, with a one-page cache, the
        // transaction below writes changed pages into the file before any commit.
        db.Exec("INSERT INTO MECUST (CUSTNO) SELECT CUSTNO || '-b' FROM MECUST");
        db.Exec("PRAGMA synchronous=OFF");
        db.Exec("PRAGMA cache_size=1");
        db.Exec("BEGIN");
        db.Exec("DELETE FROM MEDATA");
        db.Exec("UPDATE MECUST SET NAME = 'changed'");
        // The journal is copied while the transaction is open, as a stopped program would leave
        // it; the rollback then puts the file back.
        fs::copy_file(JournalOf(main), dir / "stopped-journal");
        db.Exec("ROLLBACK");
    }
    // Put back beside the main file, the copy is a hot journal that any later open would play over
    // whatever file is there.
    fs::rename(dir / "stopped-journal", JournalOf(main));

    const RestoreOutcome restored = RestoreBackup(made.entry.file, main, settings, kMorning.addSecs(60));
    ASSERT_TRUE(restored.ok) << restored.message;
    // The restore removes the journal, so it is not rolled into the restored pages; the counts
    // then match the backup, 120 subjects and not the doubled 240, and 240 measurements.
    EXPECT_FALSE(fs::exists(JournalOf(main)));
    DbSession db(main, DbMode::ReadWrite);
    EXPECT_EQ(db.Scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MECUST").toInt(), 120);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEDATA").toInt(), 240);
}

TEST_F(BackupsTest, ADamagedDatabaseIsRestoredAndKeptAsItWas) {
    const BackupOutcome made = MakeBackup(main, settings, BackupReason::ByRequest, kMorning);
    ASSERT_TRUE(made.ok);
    for (Damage d : {Damage::PageHeader, Damage::RecordByte}) {
        // Each round damages the file restored in the round before, then restores again.
        DamageFile(main, d, "DMG-0077");
        const std::string damagedBytes = ReadBytes(main);
        const RestoreOutcome restored = RestoreBackup(made.entry.file, main, settings, kMorning.addSecs(60));
        ASSERT_TRUE(restored.ok) << restored.message;
        EXPECT_TRUE(CheckDatabaseFile(main).Sound());
        EXPECT_EQ(Rows(main, "MEDATA"), 240);
        // The damaged file is kept byte for byte as savedCurrent.
        EXPECT_EQ(ReadBytes(restored.savedCurrent), damagedBytes);
        // A kept damaged file is never offered for a restore.
        EXPECT_EQ(NewestGoodBackup(settings.folder)->file, made.entry.file);
    }
}

TEST_F(BackupsTest, ARefusedRestoreChangesNothing) {
    const BackupOutcome made = MakeBackup(main, settings, BackupReason::ByRequest, kMorning);
    ASSERT_TRUE(made.ok);
    // A damaged copy of a good backup: the restore must refuse it before touching the main file.
    fs::copy_file(made.entry.file, dir / "bad-backup.mdb");
    DamageFile(dir / "bad-backup.mdb", Damage::RecordByte, "DMG-0011");
    const std::string before = ReadBytes(main);

    RestoreOutcome r = RestoreBackup(dir / "bad-backup.mdb", main, settings, kMorning);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "備份檔 " + (dir / "bad-backup.mdb").string() + " 已經損壞，沒有還原。現有的資料庫保持原狀。");
    r = RestoreBackup(dir / "none.mdb", main, settings, kMorning);
    EXPECT_FALSE(r.ok);
    {
        // A SQLite file with an unrelated table, which must be refused as not a database of this
        // program.
        DbSession other(dir / "other.mdb", DbMode::Create);
        other.Exec("CREATE TABLE T (A)");
    }
    r = RestoreBackup(dir / "other.mdb", main, settings, kMorning);
    EXPECT_EQ(r.message, "備份檔 " + (dir / "other.mdb").string() +
                             " 不是 O.R.U.K. 的資料庫，沒有還原。現有的資料庫保持原狀。");
    // After the three refusals the main file is unchanged, and the folder still lists only the
    // first backup.
    EXPECT_EQ(ReadBytes(main), before);
    EXPECT_EQ(ListBackups(settings.folder).size(), 1u);

    // A link in the main database's place is not replaced.
    fs::rename(main, dir / "real.mdb");
    fs::create_symlink(dir / "real.mdb", main);
    // With a link in main's place the restore fails, the link stays, and the file it points to
    // keeps its bytes.
    r = RestoreBackup(made.entry.file, main, settings, kMorning);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs::is_symlink(main));
    EXPECT_EQ(ReadBytes(dir / "real.mdb"), before);
}

// Collects each startup message text; the number argument is ignored.
struct Messages : StartupObserver {
    std::vector<std::string> texts;
    void Message(int, const std::string& text) override { texts.push_back(text); }
};

TEST_F(BackupsTest, ADamagedMainDatabaseIsRefusedAtStartWithTheNewestGoodBackup) {
    InstallBase();
    const BackupOutcome older = MakeBackup(main, settings, BackupReason::Closing, kMorning);
    const BackupOutcome newer = MakeBackup(main, settings, BackupReason::Closing, kMorning.addDays(1));
    ASSERT_TRUE(older.ok && newer.ok);
    // The newer backup is damaged, so the message must skip it and name the older one.
    DamageFile(newer.entry.file, Damage::PageHeader, "DMG-0077");
    for (Damage d : {Damage::PageHeader, Damage::RecordByte}) {
        // Each round puts a sound copy of the older backup at main, then damages it in one of two
        // ways.
        fs::copy_file(older.entry.file, main, fs::copy_options::overwrite_existing);
        DamageFile(main, d, "DMG-0077");
        const std::string before = ReadBytes(main);
        Messages seen;
        const StartupResult r = RunDatabaseStartup(dir, seen, 46370.0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.damagedMain, main);
        // Exactly one message, which names both the damaged main file and the newest good backup,
        // and the main file is left untouched.
        ASSERT_EQ(seen.texts.size(), 1u);
        EXPECT_NE(seen.texts[0].find("資料庫檔案 " + main.string() + " 已經損壞"), std::string::npos)
            << seen.texts[0];
        EXPECT_NE(seen.texts[0].find("最新的完好備份是 " + older.entry.file.string()), std::string::npos)
            << seen.texts[0];
        EXPECT_EQ(ReadBytes(main), before);
    }
}

// Adds the installed base files and a stick folder as the transfer target; Quiet overrides
// nothing, so every observer call keeps the TransferObserver behaviour.
class DamagedTransferTest : public BackupsTest {
protected:
    void SetUp() override {
        BackupsTest::SetUp();
        InstallBase();
        fs::create_directories(dir / "stick");
    }
    struct Quiet : TransferObserver {};
    Quiet quiet;
};

TEST_F(DamagedTransferTest, ADamagedMainDatabaseIsNeitherExportedNorImportedInto) {
    {
        DbSession db(main, DbMode::ReadWrite);
        ASSERT_TRUE(ExportTransfer(db, dir, dir / "stick", {true, true}, quiet).ok);
    }
    // The good transfer file is set aside before the main file is damaged, for the import half of
    // the test.
    fs::rename(dir / "stick" / "MeTran.mdb", dir / "good-transfer.mdb");
    DamageFile(main, Damage::RecordByte, "DMG-0077");
    const std::string before = ReadBytes(main);
    DbSession db(main, DbMode::ReadWrite);

    TransferOutcome out = ExportTransfer(db, dir, dir / "stick", {true, true}, quiet);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("資料庫檔案 " + main.string() + " 已經損壞"), std::string::npos)
        << out.message;
    EXPECT_NE(out.message.find("沒有匯出任何資料。"), std::string::npos);
    // A refused export leaves no transfer file on the stick.
    EXPECT_FALSE(fs::exists(dir / "stick" / "MeTran.mdb"));

    fs::copy_file(dir / "good-transfer.mdb", dir / "stick" / "MeTran.mdb");
    // A good transfer file is put back, so only the damaged main database can be why the import is
    // refused.
    out = ImportTransfer(db, dir, dir / "stick", {true, true}, true, quiet);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.message.find("沒有匯入任何資料。"), std::string::npos) << out.message;
    db.Close();
    EXPECT_EQ(ReadBytes(main), before);
}

TEST_F(DamagedTransferTest, ADamagedTransferFileIsNotImported) {
    {
        DbSession db(main, DbMode::ReadWrite);
        ASSERT_TRUE(ExportTransfer(db, dir, dir / "stick", {true, true}, quiet).ok);
    }
    DamageFile(dir / "stick" / "MeTran.mdb", Damage::PageHeader, "DMG-0077");
    const std::string before = ReadBytes(main);
    DbSession db(main, DbMode::ReadWrite);
    const TransferOutcome out = ImportTransfer(db, dir, dir / "stick", {true, true}, true, quiet);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "匯入檔案 " + (dir / "stick" / "MeTran.mdb").string() +
                               " 已經損壞，沒有匯入任何資料。 請排除問題後重新匯入資料。");
    db.Close();
    EXPECT_EQ(ReadBytes(main), before);
}

TEST_F(DamagedTransferTest, AReplaceImportIsPrecededByABackupThatBringsTheRecordsBack) {
    CreateMainFile(dir / "other.mdb");
    {
        DbSession other(dir / "other.mdb", DbMode::ReadWrite);
        other.Exec("INSERT INTO MECUST (CUSTNO) VALUES ('ONLY-ONE')");
        ASSERT_TRUE(ExportTransfer(other, dir, dir / "stick", {false, true}, quiet).ok);
    }
    DbSession db(main, DbMode::ReadWrite);
    // No backup, no replace.
    WriteBytes(dir / "afile", "x");
    // Pointing the backup folder at a plain file makes the backup before the import fail.
    ASSERT_EQ(WriteBackupFolderSetting(dir, (dir / "afile").string()), "");
    TransferOutcome out = ImportTransfer(db, dir, dir / "stick", {false, true}, true, quiet);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "匯入前無法備份資料庫，沒有匯入任何資料：備份資料夾 " + (dir / "afile").string() +
                               " 無法建立或不是資料夾，沒有備份。 請排除問題後重新匯入資料。");
    // Nothing was replaced: all 120 subjects remain.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MECUST").toInt(), 120);
    // An empty setting returns to the default folder, the one read into settings at SetUp.
    ASSERT_EQ(WriteBackupFolderSetting(dir, ""), "");

    out = ImportTransfer(db, dir, dir / "stick", {false, true}, true, quiet);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MECUST").toInt(), 1);
    const auto list = ListBackups(settings.folder);
    ASSERT_EQ(list.size(), 1u);
    // The only backup was made before the import and holds the 120 subjects it replaced.
    EXPECT_EQ(list[0].reason, BackupReason::BeforeImport);
    EXPECT_EQ(list[0].subjects, 120);
    // Restoring it under the still open session brings the 120 subjects back through that session.
    ASSERT_TRUE(RestoreBackup(list[0].file, main, settings, QDateTime::currentDateTime()).ok);
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MECUST").toInt(), 120);
}

} // namespace
} // namespace oruk::test
