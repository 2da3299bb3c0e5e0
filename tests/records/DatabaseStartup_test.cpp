/*
 * Runs RunDatabaseStartup on temporary folders set up for each case: fresh installs, missing or
 * foreign files, empty and older main databases, conversion of an old-generation database, backup
 * names already taken, stopped conversions and leftover journals. Recorder stands in for the
 * observer, keeping messages and lamp changes, and can throw at a chosen progress call to stop a
 * conversion part way. MakeOldDatabase writes an old-layout database whose optional column groups
 * are chosen through OldLayout, and Count and Bytes read results back. Every start is given the
 * same today value, which also fixes the expected backup name kBackup.
 */
#include "RecordsFixture.h"
#include "core/OleDate.h"
#include "db/DatabaseStartup.h"
#include "programs/ProgramLibrary.h"
#include "records/Records.h"

#include <fstream>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>

namespace oruk::test {
namespace {

namespace fs = std::filesystem;

struct Recorder : StartupObserver {
    std::vector<std::string> messages;
    std::vector<std::pair<int, LampState>> lamps;
    int progressCalls = 0;
    int throwAtProgress = -1; // simulates the program being killed mid-conversion
    void Lamp(int n, LampState s) override { lamps.emplace_back(n, s); }
    void Message(int, const std::string& text) override { messages.push_back(text); }
    // Throws on the throwAtProgress-th call; -1 never matches, because the count starts at 1.
    void Progress(int) override {
        if (++progressCalls == throwAtProgress)
            throw std::runtime_error("interrupted");
    }
};

// Each flag adds a group of columns to the old tables; all are on by default, so {} gives every
// column and {false, false, false} none of the optional ones.
struct OldLayout {
    bool std = true;       // MEDATA.STD
    bool keys = true;      // MEPRO function-key columns
    bool ageLimits = true; // MEPRDT.ProAGL/ProAGH
};

// An old-generation database: subjects A1 (two measurements), B2 (none), and one program with
// one condition. Measurement dates are 46000.25 and 46001.5; A1's birthday carries a time of day.
void MakeOldDatabase(const fs::path& file, const OldLayout& layout, const std::string& prefix = "") {
    DbSession db(file, DbMode::Create);
    db.Exec(
        "CREATE TABLE MeCust (CustNo TEXT, Name TEXT, Sex INTEGER, DBirth REAL, Addr TEXT, Tel TEXT, Tel2 "
        "TEXT, "
        "Tel3 TEXT, EMail TEXT, BType TEXT, Height REAL, Weight REAL, Memo TEXT, CustCat TEXT, CustFG TEXT, "
        "PrtFG INTEGER, PREMEA REAL)");
    QString data = "CREATE TABLE MeData (MKEY INTEGER PRIMARY KEY, CustNo TEXT, MeDate REAL, MeVota INTEGER, "
                   "MEMO1 TEXT, MEMO2 TEXT, AutoKey TEXT, PrtFG INTEGER";
    // Measurement columns ME1 to ME24.
    for (int i = 1; i <= 24; ++i)
        data += QString(", ME%1 REAL").arg(i);
    // Without STD the statement is closed right after the last measurement column.
    db.Exec(data + (layout.std ? ", STD TEXT)" : ")"));
    db.Exec(
        QString("CREATE TABLE MePro (ProNo TEXT, ProName TEXT, ProData TEXT, ProPict BLOB, ProScal INTEGER, "
                "PrtFG INTEGER%1)")
            .arg(layout.keys ? ", ProFn TEXT, ProScrp1 TEXT, ProScrp2 TEXT, ProScrp3 TEXT, ProScrp4 TEXT, "
                               "ProPrg1 TEXT, ProPrg2 TEXT, ProPrg3 TEXT, ProPrg4 TEXT, ProParm1 TEXT, "
                               "ProParm2 TEXT, ProParm3 TEXT, ProParm4 TEXT"
                             : ""));
    db.Exec(QString("CREATE TABLE MePrDt (ProNo TEXT, ProSubN TEXT, ProNote TEXT, ProAnd TEXT, ProCond TEXT, "
                    "ProEng REAL, ProFlg INTEGER, PrtFG INTEGER%1)")
                .arg(layout.ageLimits ? ", ProAGL INTEGER, ProAGH INTEGER" : ""));
    const QString p = QString::fromStdString(prefix);
    // The prefix goes in front of every key, so two old databases converted into one main file do
    // not collide, as with first-A1 and second-A1; Bob's birthday is NULL.
    db.Exec("INSERT INTO MeCust (CustNo, Name, Sex, DBirth, PREMEA) VALUES (?, 'Alice', 0, 30000.75, 5), "
            "(?, 'Bob', 1, NULL, 7)",
            {p + "A1", p + "B2"});
    // Both measurements belong to A1 and B2 has none, which the conversion must turn into a PREMEA
    // of 0.
    for (double date : {46000.25, 46001.5}) {
        db.Exec(layout.std
                    ? "INSERT INTO MeData (CustNo, MeDate, MeVota, ME1, STD) VALUES (?, ?, 1, 55.5, '  5.0')"
                    : "INSERT INTO MeData (CustNo, MeDate, MeVota, ME1) VALUES (?, ?, 1, 55.5)",
                {p + "A1", date});
    }
    db.Exec(
        layout.keys
            ? "INSERT INTO MePro (ProNo, ProName, ProScal, ProFn, ProPrg1) VALUES (?, 'Calm', 1, '1000', 'x')"
            : "INSERT INTO MePro (ProNo, ProName, ProScal) VALUES (?, 'Calm', 1)",
        {p + "P1"});
    db.Exec(layout.ageLimits
                ? "INSERT INTO MePrDt (ProNo, ProSubN, ProCond, ProEng, ProFlg, ProAGL, ProAGH) VALUES (?, "
                  "'c', '1', 30, 1, 20, 60)"
                : "INSERT INTO MePrDt (ProNo, ProSubN, ProCond, ProEng, ProFlg) VALUES (?, 'c', '1', 30, 1)",
            {p + "P1"});
}

// A subject with only its number set, for AddSubject checks.
Subject Numbered(const std::string& no) {
    Subject s;
    s.CustNo = no;
    return s;
}

constexpr double kToday = 46367.5; // 2026-12-11 midday
// The backup name the conversion is expected to use on kToday.
const char* kBackup = "oruk_20261211_BAK.mdb";

// Counts the rows of a table through an open session; the table name is pasted into the SQL, so
// only fixed names are passed.
int Count(DbSession& db, const char* table) {
    return db.Scalar(QString("SELECT count(*) FROM ") + table).toInt();
}

using DatabaseStartupTest = TempDirTest;

TEST_F(DatabaseStartupTest, FreshInstallationTakesTheInstalledEmptyDatabase) {
    // With the base installed and a fresh template beside it, startup ends with oruk6.mdb as an
    // empty main database, no message, nothing converted and all three connections open.
    InstallBase();
    CreateTemplateFile(dir / dbfiles::Fresh);
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(obs.messages.empty());
    EXPECT_TRUE(Exists("oruk6.mdb"));
    EXPECT_FALSE(Exists("oruk_60.mdb"));
    EXPECT_FALSE(Exists("oruk.mdb"));
    EXPECT_TRUE(result.converted.empty());
    ASSERT_TRUE(result.connections.main && result.connections.texts && result.connections.programs);
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 0);
    // Lamps 1 and 2 end green; the conversion lamps stay unlit.
    EXPECT_EQ(obs.lamps.front(), std::make_pair(1, LampState::Lit));
    EXPECT_NE(std::find(obs.lamps.begin(), obs.lamps.end(), std::make_pair(2, LampState::Done)),
              obs.lamps.end());
    EXPECT_EQ(std::find(obs.lamps.begin(), obs.lamps.end(), std::make_pair(3, LampState::Lit)),
              obs.lamps.end());
}

TEST_F(DatabaseStartupTest, MissingFilesEndTheStartWithTheirMessage) {
    {
        Recorder obs; // nothing installed
        const auto result = RunDatabaseStartup(dir, obs, kToday);
        EXPECT_FALSE(result.ok);
        // No template and so no main database: both notices, in the order of the steps.
        EXPECT_EQ(obs.messages, (std::vector<std::string>{
                                    kMsgNotInstalled, std::string(kMsgStartError) + "\n找不到資料庫檔案 " +
                                                          (dir / "oruk6.mdb").string() + "。"}));
        EXPECT_FALSE(result.connections.main);
    }
    {
        // A template without the reference databases, and an old database waiting under the
        // previous generation's name.
        CreateTemplateFile(dir / dbfiles::Template); // no reference databases
        MakeOldDatabase(dir / "oruk4.mdb", {});
        Recorder obs;
        const auto result = RunDatabaseStartup(dir, obs, kToday);
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(obs.messages.size(), 1u);
        // The single message names the first missing reference database, orukTW.mdb.
        EXPECT_EQ(obs.messages.front(),
                  std::string(kMsgStartError) + "\n找不到資料庫檔案 " + (dir / "orukTW.mdb").string() + "。");
        EXPECT_TRUE(Exists("oruk6.mdb")); // the template copy happens before the connections
        EXPECT_TRUE(Exists("oruk.mdb"));  // but no conversion runs
        EXPECT_FALSE(Exists(kBackup));
    }
}

// Reads a whole file, so a test can check it stayed byte for byte the same.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A main database that is not one of ours ends the start with a sentence naming the file and what
// it lacks, and stays byte for byte as it was.
TEST_F(DatabaseStartupTest, AMainDatabaseThatIsNotOursIsRefusedAndKept) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string missing; // empty: not a database at all
    };
    const Case cases[] = {
        {"foreign SQLite file",
         [](const fs::path& f) { DbSession(f, DbMode::Create).Exec("CREATE TABLE notes (t TEXT)"); },
         "MECUST, MEDATA, MEPRO, MEPRDT, MEProGP"},
        {"a table missing",
         [](const fs::path& f) {
             CreateTemplateFile(f);
             DbSession(f, DbMode::ReadWrite).Exec("DROP TABLE MEDATA");
         },
         "MEDATA"},
        {"columns missing",
         [](const fs::path& f) {
             CreateTemplateFile(f);
             DbSession db(f, DbMode::ReadWrite);
             // The index on EMAIL is dropped first, since SQLite refuses to drop a column an index
             // uses.
             db.Exec("DROP INDEX MeCust_EMAIL");
             db.Exec("ALTER TABLE MECUST DROP COLUMN EMAIL");
             db.Exec("ALTER TABLE MEPRDT DROP COLUMN ProAGH");
         },
         "MECUST.EMAIL, MEPRDT.ProAGH"},
        {"text file",
         [](const fs::path& f) {
             std::ofstream(f) << "not a database at all, just some words that fill the file\n";
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an emptied folder with only the base installed, so no file of one
        // case reaches the next.
        fs::remove_all(dir);
        fs::create_directories(dir);
        InstallBase();
        const fs::path main = dir / dbfiles::Main;
        c.make(main);
        const std::string before = Bytes(main);
        Recorder obs;
        const auto result = RunDatabaseStartup(dir, obs, kToday);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.connections.main);
        ASSERT_EQ(obs.messages.size(), 1u);
        // An empty missing list expects the text for a file that cannot be opened as a database;
        // otherwise the text lists what is missing, in the order given in the case.
        const std::string expected =
            c.missing.empty()
                ? "資料庫檔案 " + main.string() + " 無法開啟：它不是資料庫檔案，或無法讀取。檔案保持原狀。"
                : "資料庫檔案 " + main.string() + " 不是 O.R.U.K. 的資料庫，缺少 " + c.missing +
                      "。檔案保持原狀。";
        EXPECT_EQ(obs.messages[0], std::string(kMsgStartError) + "\n" + expected);
        EXPECT_EQ(Bytes(main), before);
    }
}

TEST_F(DatabaseStartupTest, AnEmptyMainDatabaseIsProvisionedFromTheTemplate) {
    InstallBase();
    // A zero-byte main file is filled from the template rather than refused.
    std::ofstream(dir / dbfiles::Main).close();
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(obs.messages.empty());
    // An empty MissingMainSchema result means every required table and column is now present.
    EXPECT_TRUE(MissingMainSchema(*result.connections.main).empty());
    // A subject can be added straight away, so the provisioned schema is usable.
    EXPECT_EQ(Records(*result.connections.main).AddSubject(Numbered("N1")).outcome, SubjectChange::Done);
}

TEST_F(DatabaseStartupTest, UpgradeConvertsTheOldMainDatabase) {
    InstallBase();
    CreateTemplateFile(dir / dbfiles::Fresh);
    // An old-layout file under the current main name beside a fresh template: it is converted,
    // backed up as kBackup, and neither old name remains.
    MakeOldDatabase(dir / "oruk6.mdb", {});
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok) << result.conversionError;
    EXPECT_FALSE(Exists("oruk.mdb"));
    EXPECT_FALSE(Exists("oruk_60.mdb"));
    EXPECT_TRUE(Exists(kBackup));
    ASSERT_EQ(result.converted.size(), 1u);
    DbSession& db = *result.connections.main;
    EXPECT_EQ(Count(db, "MECUST"), 2);
    EXPECT_EQ(Count(db, "MEDATA"), 2);
    EXPECT_EQ(Count(db, "MEPRO"), 1);
    EXPECT_EQ(Count(db, "MEPRDT"), 1);
    // Latest measurement recomputed; a subject without measurements gets 0.
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT PREMEA FROM MECUST WHERE CUSTNO='A1'").toDouble(), 46001.5);
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT PREMEA FROM MECUST WHERE CUSTNO='B2'").toDouble(), 0.0);
    // The birthday loses its time of day; a missing one becomes 0.
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT DBIRTH FROM MECUST WHERE CUSTNO='A1'").toDouble(), 30000.0);
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT DBIRTH FROM MECUST WHERE CUSTNO='B2'").toDouble(), 0.0);
    // STD keeps its leading spaces, and the function-key and age-limit columns are carried over.
    EXPECT_EQ(db.Scalar("SELECT STD FROM MEDATA LIMIT 1").toString(), "  5.0");
    EXPECT_EQ(db.Scalar("SELECT ProFN || ProPrg1 FROM MEPRO").toString(), "1000x");
    EXPECT_EQ(db.Scalar("SELECT ProAGL || '-' || ProAGH FROM MEPRDT").toString(), "20-60");
    // The last lamp change is lamp 7 done, the end of the conversion steps.
    EXPECT_EQ(obs.lamps.back(), std::make_pair(7, LampState::Done));
}

TEST_F(DatabaseStartupTest, ConvertedNumbersGetTheirKeysAndLatestDatesMatchExactly) {
    InstallBase();
    MakeOldDatabase(dir / "oruk4.mdb", {});
    {
        DbSession old(dir / "oruk4.mdb", DbMode::ReadWrite);
        // a1 differs from A1 only by letter case, and Émile starts with a non-ASCII capital, so
        // the number keys are tried on both.
        old.Exec("INSERT INTO MeCust (CustNo, Name, PREMEA) VALUES ('a1', 'Lower', 9), ('Émile', 'E', 0)");
    }
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok) << result.conversionError;
    DbSession& db = *result.connections.main;
    // "a1" has no measurement of its own: A1's measurements are not its.
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT PREMEA FROM MECUST WHERE CUSTNO='A1' COLLATE BINARY").toDouble(),
                     46001.5);
    // COLLATE BINARY picks each row by its exact case; with the latest date matched by exact
    // number, a1 gets 0 and keeps none of A1's measurements.
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT PREMEA FROM MECUST WHERE CUSTNO='a1' COLLATE BINARY").toDouble(), 0.0);
    Records records(db);
    // Lookups ignore case even for É, and adding ÉMILE counts as a duplicate of Émile.
    EXPECT_EQ(records.FindSubject("éMILE")->Name, "E");
    EXPECT_EQ(records.AddSubject(Numbered("ÉMILE")).outcome, SubjectChange::Duplicate);
    // Program numbers are matched without regard to case as well.
    EXPECT_EQ(ProgramLibrary(db).FindProgram("p1")->ProName, "Calm");
}

TEST_F(DatabaseStartupTest, AnOlderMainDatabaseGetsTheNumberKeysOnce) {
    InstallBase();
    CreateTemplateFile(dir / dbfiles::Main); // a main database of a release without the keys
    {
        DbSession db(dir / dbfiles::Main, DbMode::ReadWrite);
        // Full-width letters, which the keys must fold too: ａｂ-1 finds ＡＢ-1, and 療程ａ finds 療程Ａ.
        db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('ＡＢ-1', 'Wide')");
        db.Exec("INSERT INTO MEPRO (ProNo, ProName) VALUES ('療程Ａ', 'Calm')");
    }
    for (int start = 0; start < 2; ++start) {
        Recorder obs;
        auto result = RunDatabaseStartup(dir, obs, kToday);
        ASSERT_TRUE(result.ok);
        EXPECT_TRUE(obs.messages.empty());
        Records records(*result.connections.main);
        EXPECT_EQ(records.FindSubject("ａｂ-1")->Name, "Wide");
        EXPECT_EQ(ProgramLibrary(*result.connections.main).FindProgram("療程ａ")->ProName, "Calm");
        if (start == 0) {
            // A second start finds nothing to do and writes nothing: a read-only file still opens.
            result.connections = {};
            // The connections are dropped first, so nothing holds the file while it is made
            // read-only for the second start.
            fs::permissions(dir / dbfiles::Main, fs::perms::owner_write, fs::perm_options::remove);
        }
    }
}

TEST_F(DatabaseStartupTest, OnlyThePreviousGenerationIsConvertedIntoATemplateCopy) {
    InstallBase();
    // Only oruk4.mdb is present: it is converted into a copy of the template, is gone afterwards,
    // and its backup exists.
    MakeOldDatabase(dir / "oruk4.mdb", {});
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(Exists("oruk4.mdb"));
    EXPECT_TRUE(Exists(kBackup));
    EXPECT_EQ(Count(*result.connections.main, "MEDATA"), 2);
}

TEST_F(DatabaseStartupTest, OlderLayoutsLeaveTheMissingColumnsEmpty) {
    InstallBase();
    MakeOldDatabase(dir / "oruk4.mdb", {false, false, false});
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok) << result.conversionError;
    DbSession& db = *result.connections.main;
    EXPECT_EQ(Count(db, "MEDATA"), 2);
    // A missing STD becomes an empty string, missing key columns empty text and missing age limits
    // 0, while ProEng, present in every layout, keeps its 30.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM MEDATA WHERE STD = ''").toInt(), 2);
    EXPECT_EQ(db.Scalar("SELECT ProFN || ProPrg1 FROM MEPRO").toString(), "");
    EXPECT_EQ(db.Scalar("SELECT ProAGL + ProAGH FROM MEPRDT").toInt(), 0);
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT ProEng FROM MEPRDT").toDouble(), 30.0);
}

TEST_F(DatabaseStartupTest, ASecondConversionOnTheSameDayReplacesTheBackup) {
    InstallBase();
    // Two conversions on one day with different key prefixes, both into the same main file.
    MakeOldDatabase(dir / "oruk4.mdb", {}, "first-");
    {
        Recorder obs;
        ASSERT_TRUE(RunDatabaseStartup(dir, obs, kToday).ok);
    }
    MakeOldDatabase(dir / "oruk4.mdb", {}, "second-");
    Recorder obs;
    auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok);
    // 4 subjects, two from each conversion.
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 4);
    result.connections = {};
    DbSession backup(dir / kBackup, DbMode::ReadOnly);
    // The backup holds the second old database, whose smallest key is second-A1, so the same name
    // was reused for the newer file.
    EXPECT_EQ(backup.Scalar("SELECT min(CustNo) FROM MeCust").toString(), "second-A1");
}

// A backup name taken by something that is not a backup file: the converted file stays where it
// was, the operator is told, the occupant is left alone, and the next start makes the backup
// without converting again.
TEST_F(DatabaseStartupTest, ABackupThatCannotBeWrittenKeepsTheOldFileAndSaysSo) {
    // Each occupant takes the backup name in another way; the link points at a file in the test
    // folder whose text must survive.
    const std::pair<const char*, std::function<void(const fs::path&)>> occupants[] = {
        {"directory",
         [](const fs::path& p) {
             fs::create_directories(p);
             std::ofstream(p / "keep") << "x";
         }},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"link", [this](const fs::path& p) {
             std::ofstream(dir / "elsewhere") << "not a backup";
             fs::create_symlink(dir / "elsewhere", p);
         }}};
    for (const auto& [name, occupy] : occupants) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        InstallBase();
        MakeOldDatabase(dir / "oruk4.mdb", {});
        const fs::path backup = dir / kBackup;
        occupy(backup);
        // The occupant's own type, not following links, to check afterwards that it was left as it
        // was.
        const auto kind = fs::symlink_status(backup).type();
        {
            Recorder obs;
            const auto result = RunDatabaseStartup(dir, obs, kToday);
            // The start succeeds but converted is empty, since the old file could not be backed
            // up; the same text is shown once and returned as backupError.
            EXPECT_TRUE(result.ok);
            EXPECT_TRUE(result.converted.empty());
            const std::string expected = "舊資料庫已經轉換，但無法備份為 " + backup.string() +
                                         "（這個名稱已被資料夾、裝置或連結占用，或無法寫入）。舊資料庫 " +
                                         (dir / "oruk.mdb").string() + " 保留在原處，下次啟動時會再備份。";
            EXPECT_EQ(obs.messages, std::vector<std::string>{expected});
            EXPECT_EQ(result.backupError, expected);
            EXPECT_TRUE(Exists("oruk.mdb"));
            EXPECT_EQ(fs::symlink_status(backup).type(), kind);
            EXPECT_EQ(Count(*result.connections.main, "MECUST"), 2);
        }
        // With the occupant gone, the next start only makes the backup, and the main database
        // keeps its 2 subjects.
        fs::remove_all(backup);
        Recorder obs;
        const auto result = RunDatabaseStartup(dir, obs, kToday);
        EXPECT_TRUE(obs.messages.empty());
        EXPECT_FALSE(Exists("oruk.mdb"));
        // The backup name now holds a regular file, not a link to one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup)));
        EXPECT_EQ(Count(*result.connections.main, "MECUST"), 2); // not converted twice
    }
    EXPECT_EQ(Bytes(dir / "elsewhere"), "not a backup");
}

TEST_F(DatabaseStartupTest, AnInterruptedConversionLeavesEverythingToConvertAgain) {
    InstallBase();
    MakeOldDatabase(dir / "oruk4.mdb", {});
    Recorder crash;
    // Throwing on the 4th progress call stops the conversion during the measurements; the
    // exception leaves RunDatabaseStartup as a killed program would stop.
    crash.throwAtProgress = 4; // during the measurements
    EXPECT_THROW(RunDatabaseStartup(dir, crash, kToday), std::runtime_error);
    EXPECT_TRUE(Exists("oruk.mdb"));
    EXPECT_FALSE(Exists(kBackup));
    {
        DbSession main(dir / "oruk6.mdb", DbMode::ReadOnly);
        // The main database has no subjects, so nothing of the stopped conversion was kept and the
        // old file is converted in full on the next start.
        EXPECT_EQ(Count(main, "MECUST"), 0);
    }
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 2);
    EXPECT_EQ(Count(*result.connections.main, "MEDATA"), 2);
    EXPECT_FALSE(Exists("oruk.mdb"));
}

TEST_F(DatabaseStartupTest, AStartStoppedBeforeTheBackupRenameDoesNotConvertTwice) {
    InstallBase();
    CreateTemplateFile(dir / "oruk6.mdb");
    MakeOldDatabase(dir / "oruk.mdb", {});
    {
        // The copy committed, then the program stopped before renaming the old file.
        DbSession main(dir / "oruk6.mdb", DbMode::ReadWrite);
        Recorder quiet;
        ConvertOldDatabase(main, dir / "oruk.mdb", quiet);
    }
    {
        Recorder obs;
        const auto result = RunDatabaseStartup(dir, obs, kToday);
        ASSERT_TRUE(result.ok);
        // The next start sees the conversion as done and only backs up and removes the old file,
        // so the counts stay at 2.
        EXPECT_EQ(Count(*result.connections.main, "MECUST"), 2);
        EXPECT_EQ(Count(*result.connections.main, "MEDATA"), 2);
        EXPECT_FALSE(Exists("oruk.mdb"));
        EXPECT_TRUE(Exists(kBackup));
    }
    // The backup brought back as the old database later is converted again, not skipped.
    fs::copy_file(dir / kBackup, dir / "oruk.mdb");
    Recorder again;
    // Started on the next day, with the earlier backup copied back as the old database.
    const auto result = RunDatabaseStartup(dir, again, kToday + 1);
    ASSERT_TRUE(result.ok) << result.conversionError;
    // 4 subjects: the copied backup is converted again, adding its 2 to the 2 already there.
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 4);
    EXPECT_FALSE(Exists("oruk.mdb"));
}

TEST_F(DatabaseStartupTest, AJournalLeftBesideTheOldMainDatabaseStaysWithIt) {
    // The program was stopped while writing to oruk6.mdb: its rollback journal is still there
    // when an upgrade brings a fresh oruk_60.mdb.
    InstallBase();
    // Both a fresh oruk_60.mdb and an existing oruk6.mdb with 5 subjects: the existing file is
    // converted into the fresh one.
    CreateTemplateFile(dir / "oruk_60.mdb");
    CreateTemplateFile(dir / "oruk6.mdb");
    {
        DbSession db(dir / "oruk6.mdb", DbMode::ReadWrite);
        for (int i = 0; i < 5; ++i)
            db.Exec("INSERT INTO MECUST (CUSTNO) VALUES (?)", {QString("K%1").arg(i)});
        db.Exec("PRAGMA synchronous=OFF");
        db.Exec("BEGIN");
        db.Exec("DELETE FROM MECUST");
        // Copied mid-transaction, the journal holds the pages as they were before the delete; put
        // back after the rollback, it is a hot journal beside oruk6.mdb.
        fs::copy_file(dir / "oruk6.mdb-journal", dir / "stopped-journal");
        db.Exec("ROLLBACK");
    }
    fs::rename(dir / "stopped-journal", dir / "oruk6.mdb-journal");

    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.conversionError.empty()) << result.conversionError;
    EXPECT_EQ(result.connections.main->Scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 5); // converted once, no foreign pages
    EXPECT_TRUE(Exists(kBackup));
    // Neither journal name remains afterwards.
    EXPECT_FALSE(Exists("oruk.mdb-journal"));
    EXPECT_FALSE(Exists("oruk6.mdb-journal"));
}

TEST_F(DatabaseStartupTest, AnOrphanJournalUnderTheOldNameIsNotPlayedIntoTheMovedFile) {
    InstallBase();
    MakeOldDatabase(dir / "oruk4.mdb", {});
    {
        // A journal of some other database, left under the name "oruk.mdb-journal".
        CreateTemplateFile(dir / "other.mdb");
        DbSession db(dir / "other.mdb", DbMode::ReadWrite);
        for (int i = 0; i < 5; ++i)
            db.Exec("INSERT INTO MECUST (CUSTNO) VALUES (?)", {QString("K%1").arg(i)});
        db.Exec("PRAGMA synchronous=OFF");
        db.Exec("BEGIN");
        db.Exec("DELETE FROM MECUST");
        // Another database's journal under the old file's journal name; played into the moved file
        // it would bring in pages that are not its own.
        fs::copy_file(dir / "other.mdb-journal", dir / "oruk.mdb-journal");
        db.Exec("ROLLBACK");
    }
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.conversionError.empty()) << result.conversionError;
    // 2 subjects with A1 first: only the old database's own rows, none of the other file's K rows.
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 2);
    EXPECT_EQ(result.connections.main->Scalar("SELECT min(CUSTNO) FROM MECUST").toString(), "A1");
    EXPECT_FALSE(Exists("oruk.mdb-journal"));
}

TEST_F(DatabaseStartupTest, AnUnreadableOldDatabaseIsReportedAndKept) {
    InstallBase();
    {
        DbSession old(dir / "oruk.mdb", DbMode::Create);
        old.Exec("CREATE TABLE MeCust (CustNo TEXT)"); // far too old: the other columns are missing
        old.Exec("INSERT INTO MeCust VALUES ('X')");
    }
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    // The start still succeeds with an empty main database; the one message starts with
    // kMsgConversionFailed, as rfind at position 0 returning 0 shows, and the old file stays in
    // place.
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.conversionError.empty());
    ASSERT_EQ(obs.messages.size(), 1u);
    EXPECT_EQ(obs.messages.front().rfind(kMsgConversionFailed, 0), 0u);
    EXPECT_TRUE(Exists("oruk.mdb"));
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 0);
}

TEST_F(DatabaseStartupTest, AWaitingOldDatabaseAndAnUpgradeSourceAreBothConverted) {
    InstallBase();
    MakeOldDatabase(dir / "ORUK.mdb", {}, "waiting-"); // any letter case names the same file
    MakeOldDatabase(dir / "oruk4.mdb", {}, "previous-");
    Recorder obs;
    const auto result = RunDatabaseStartup(dir, obs, kToday);
    ASSERT_TRUE(result.ok) << result.conversionError;
    // Both are converted, and 2 subjects from each make 4.
    EXPECT_EQ(result.converted.size(), 2u);
    EXPECT_FALSE(Exists("oruk4.mdb"));
    EXPECT_FALSE(Exists("ORUK.mdb"));
    EXPECT_EQ(Count(*result.connections.main, "MECUST"), 4);
}

} // namespace
} // namespace oruk::test
