// Faults of the disk and of other programs under the databases: each is told by its true cause,
// and none is taken for a success.
#include "RecordsFixture.h"
#include "db/DatabaseStartup.h"
#include "db/Provisioning.h"
#include "records/Records.h"
#include "records/Transfer.h"

#include <QSqlDatabase>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/mount.h>

namespace oruk::test {
namespace {

namespace fs = std::filesystem;

// Gathers every startup message into one string, one per line, for substring checks.
struct Notices : StartupObserver {
    std::string all;
    void Message(int, const std::string& text) override { all += text + "\n"; }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A tmpfs of a few hundred kilobytes at a folder, for a disk that fills; unmounted at the end.
class SmallDisk {
public:
    // Mounting needs the right to call mount; on failure the errno text is kept, so the test can
    // be skipped with the reason.
    SmallDisk(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at);
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_)
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        // MNT_DETACH unmounts lazily, so the mount goes away even if a file on it is still open.
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    // Fills what is left, but for `leave` bytes.
    void Fill(const fs::path& file, std::size_t leave = 0) const {
        std::ofstream out(file, std::ios::binary);
        const std::string block(4096, 'x');
        // Writes 4096-byte blocks until a write fails; the flush after each block makes a full
        // disk fail the stream within a block or so, instead of only at close.
        while (out.write(block.data(), block.size()))
            out.flush();
        out.close();
        std::error_code ec;
        // Then gives back leave bytes by shrinking the file: 102400 bytes written with leave 4096
        // end at 98304, and a file no larger than leave is cut to 0. The error codes keep a failed
        // call from throwing.
        fs::resize_file(file, fs::file_size(file, ec) > leave ? fs::file_size(file, ec) - leave : 0, ec);
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

class DatabaseFaults : public TempDirTest {
protected:
    // Adds count subjects numbered S1, S2 and so on through Records, on a session opened and
    // closed here.
    void AddSubjects(const fs::path& file, int count) {
        DbSession db(file, DbMode::ReadWrite);
        Records records(db);
        for (int i = 1; i <= count; ++i) {
            Subject s;
            s.CustNo = "S" + std::to_string(i);
            s.Name = "Name " + std::to_string(i);
            records.AddSubject(s);
        }
    }
};

TEST_F(DatabaseFaults, AFileGoneOrReplacedUnderTheConnectionIsNoSave) {
    // Two faults, each run against a fresh work folder: the folder removed, or the file replaced
    // by another database of the same name.
    const fs::path work = dir / "work", file = work / dbfiles::Main;
    const std::vector<std::pair<const char*, std::function<void()>>> faults = {
        {"folder removed", [&] { fs::remove_all(work); }},
        {"file replaced",
         [&] {
             CreateMainFile(dir / "other.mdb");
             fs::rename(dir / "other.mdb", file);
         }},
    };
    for (const auto& [what, fault] : faults) {
        fs::create_directories(work);
        CreateMainFile(file);
        DbSession db(file, DbMode::ReadWrite);
        // Before the commit: nothing is written into a file nobody will see.
        try {
            DbTransaction tx(db);
            db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('V1', 'x')");
            // The fault strikes after the insert and before the commit, so the commit must throw a
            // DbError of kind Vanished instead of returning.
            fault();
            tx.Commit();
            ADD_FAILURE() << what << ": the commit was taken for a save";
        } catch (const DbError& e) {
            EXPECT_EQ(e.GetKind(), DbError::Kind::Vanished) << what << ": " << e.what();
        }
        // A statement of its own after that fails the same way, and the connection is not left
        // inside a transaction.
        try {
            db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES ('V2', 'x')");
            ADD_FAILURE() << what << ": a write into the vanished file was taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.GetKind(), DbError::Kind::Vanished) << what;
        }
        // Closing and removing the folder gives the next fault a fresh start.
        db.Close();
        fs::remove_all(work);
    }
}

TEST_F(DatabaseFaults, AnImportWhoseWorkingDirectoryVanishesFailsInWords) {
    // Folders a and b each get a template and a main database; usb receives the transfer file
    // exported from a with its 3 subjects.
    for (const char* sub : {"a", "b", "usb"})
        fs::create_directories(dir / sub);
    for (const char* sub : {"a", "b"}) {
        CreateTemplateFile(dir / sub / dbfiles::Template);
        CreateMainFile(dir / sub / dbfiles::Main);
    }
    AddSubjects(dir / "a" / dbfiles::Main, 3);
    DbSession a(dir / "a" / dbfiles::Main, DbMode::ReadWrite);
    TransferObserver quiet;
    ASSERT_TRUE(ExportTransfer(a, dir / "a", dir / "usb", {false, true}, quiet).ok);

    // The working directory goes (a share unmounted, a folder removed) while the rows are copied.
    struct Remover : TransferObserver {
        fs::path folder;
        int calls = 0;
        // Removes folder b on the second progress call, so the import is already copying rows when
        // its working directory goes.
        void Progress(int) override {
            if (++calls == 2)
                fs::remove_all(folder);
        }
    } remover;
    remover.folder = dir / "b";
    DbSession b(dir / "b" / dbfiles::Main, DbMode::ReadWrite);
    const TransferOutcome in = ImportTransfer(b, dir / "b", dir / "usb", {false, true}, true, remover);
    // At least two progress calls prove the removal came during the import; the outcome must fail,
    // without the success text and with the text for a file no longer in its place.
    EXPECT_GE(remover.calls, 2);
    EXPECT_FALSE(in.ok) << in.message;
    EXPECT_FALSE(Contains(in.message, "資料匯入成功")) << in.message;
    EXPECT_TRUE(Contains(in.message, "資料庫檔案已經不在原處")) << in.message;
}

TEST_F(DatabaseFaults, AMainDatabaseLockedByAnotherProgramIsSaidToBeInUse) {
    InstallBase();
    CreateMainFile(dir / dbfiles::Main);
    // Another program holds the file with an exclusive lock for longer than the start-up waits.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-program");
    other.setDatabaseName(QString::fromStdString((dir / dbfiles::Main).string()));
    ASSERT_TRUE(other.open());
    {
        QSqlQuery lock(other);
        // The query object ends with this block, but the exclusive transaction stays open on the
        // connection and keeps the lock.
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        ASSERT_TRUE(lock.exec("INSERT INTO MECUST (CUSTNO) VALUES ('held')"));
    }
    Notices notices;
    const StartupResult result = RunDatabaseStartup(dir, notices, 46000);
    EXPECT_FALSE(result.ok);
    // The message says the file is in use and suggests trying again, and does not call it a
    // non-database file.
    EXPECT_TRUE(Contains(notices.all, "正被另一個程式使用中")) << notices.all;
    EXPECT_TRUE(Contains(notices.all, "再試一次")) << notices.all;
    EXPECT_FALSE(Contains(notices.all, "不是資料庫檔案")) << notices.all;

    // Asked whether to try again, the operator waits for the other program and says yes.
    struct Retry : Notices {
        QSqlDatabase* holder = nullptr;
        int asked = 0;
        // Releases the lock inside the prompt, as the operator would, and answers yes, so startup
        // must open the file on its retry.
        bool AskTryAgain(int, const std::string& text) override {
            ++asked;
            EXPECT_TRUE(Contains(text, "正被另一個程式使用中")) << text;
            QSqlQuery(*holder).exec("ROLLBACK");
            return true;
        }
    } retry;
    retry.holder = &other;
    const StartupResult again = RunDatabaseStartup(dir, retry, 46000);
    EXPECT_TRUE(again.ok) << retry.all;
    // Asked exactly once, since the retry after the rollback succeeds.
    EXPECT_EQ(retry.asked, 1);
    // The connection is closed and the handle dropped before removeDatabase, since Qt warns about
    // removing a connection still in use.
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-program");
}

TEST_F(DatabaseFaults, ADamagedIndexIsCalledDamageNotAPermissionProblem) {
    InstallBase();
    const fs::path file = dir / dbfiles::Main;
    CreateMainFile(file);
    AddSubjects(file, 200);
    // Overwrite the root pages of the subject table's indexes with noise.
    std::vector<qint64> roots;
    int pageSize = 0;
    {
        DbSession db(file, DbMode::ReadOnly);
        // The page size gives each root page's byte offset: page n starts at (n - 1) * page_size,
        // so with 4096-byte pages root 3 starts at 8192.
        pageSize = db.Scalar("PRAGMA page_size").toInt();
        QSqlQuery q =
            db.Exec("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'MECUST'");
        while (q.next())
            roots.push_back(q.value(0).toLongLong());
    }
    ASSERT_FALSE(roots.empty());
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // A page of one repeated byte written over each index root.
        const std::string noise(static_cast<std::size_t>(pageSize), '\x5a');
        for (qint64 root : roots) {
            f.seekp((root - 1) * pageSize);
            f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
        }
    }
    Notices notices;
    // Startup must call this damage and use neither the words for a write problem nor those for a
    // permission problem.
    EXPECT_FALSE(RunDatabaseStartup(dir, notices, 46000).ok);
    EXPECT_TRUE(Contains(notices.all, "已經損壞")) << notices.all;
    EXPECT_FALSE(Contains(notices.all, "無法寫入")) << notices.all;
    EXPECT_FALSE(Contains(notices.all, "權限")) << notices.all;
}

TEST_F(DatabaseFaults, AFirstStartOnAFullDiskSaysTheDiskIsFull) {
    const fs::path disk = dir / "disk";
    // A 512 KB tmpfs; without the right to mount, the test is skipped rather than failed.
    SmallDisk small(disk, "512k");
    if (!small.Mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << small.Why() << ")";
    const fs::path work = disk / "work";
    fs::create_directories(work);
    // Only the installed files are made, template, texts and programs, with no main database.
    CreateTemplateFile(work / dbfiles::Template);
    {
        DbSession t(work / dbfiles::Texts, DbMode::Create);
        CreateTextTables(t);
        DbSession p(work / dbfiles::Programs, DbMode::Create);
        CreateReferenceProgramTables(p);
    }
    // Filling with leave 0 uses up all the space, so no main database can be written from the
    // template.
    small.Fill(disk / "filler", 0);
    ASSERT_FALSE(HoldsPractice(work)); // only the installed files: a first start
    Notices notices;
    EXPECT_FALSE(RunDatabaseStartup(work, notices, 46000).ok);
    // The message must name the full disk and not a missing file, and no partly written main file
    // may stay behind.
    EXPECT_TRUE(Contains(notices.all, "磁碟已滿")) << notices.all;
    EXPECT_FALSE(Contains(notices.all, "找不到資料庫檔案")) << notices.all;
    EXPECT_FALSE(fs::exists(work / dbfiles::Main));
}

TEST_F(DatabaseFaults, AServerThatRefusesTheLoginOrGivesNoRightsIsToldSo) {
    ORUK_REQUIRE_TEST_SERVER();
    InstallBase();
    ServerDatabase practice;
    {
        // The owner session builds the schema and adds two login roles, one with a password and
        // one without grants; IF NOT EXISTS lets the test run again on the same server.
        DbSession owner(practice.Address());
        PrepareServerSchema(owner); // the practice's tables, owned by another role
        // The test server asks this one role for a password (tools/pgtest-server.sh).
        owner.Exec("DO $$ BEGIN "
                   "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'oruk_password') THEN "
                   "CREATE ROLE oruk_password LOGIN PASSWORD 'right-one'; END IF; "
                   "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'oruk_no_rights') THEN "
                   "CREATE ROLE oruk_no_rights LOGIN; END IF; END $$");
    }
    // Builds a server address for the given role by replacing the first "user=oruk" in the
    // practice URL; 9 is the length of "user=oruk".
    const auto as = [&](const char* role) {
        std::string url = practice.Url();
        url.replace(url.find("user=oruk"), 9, std::string("user=") + role);
        return *ParseServerUrl(url);
    };
    // A wrong password comes through the environment; it is unset right after, so later
    // connections do not get it.
    qputenv("PGPASSWORD", "wrong-one");
    Notices refused;
    EXPECT_FALSE(RunDatabaseStartup(dir, refused, as("oruk_password")).ok);
    qunsetenv("PGPASSWORD");
    EXPECT_TRUE(Contains(refused.all, "帳號或密碼錯誤")) << refused.all;
    EXPECT_FALSE(Contains(refused.all, "無法連線到資料庫伺服器")) << refused.all;

    Notices noRights;
    // A role that logs in but has no rights must be told about rights, not that other tables are
    // present.
    EXPECT_FALSE(RunDatabaseStartup(dir, noRights, as("oruk_no_rights")).ok);
    EXPECT_TRUE(Contains(noRights.all, "沒有使用這個資料庫或其資料表的權限")) << noRights.all;
    EXPECT_FALSE(Contains(noRights.all, "已有其他資料表")) << noRights.all;
}

} // namespace
} // namespace oruk::test
