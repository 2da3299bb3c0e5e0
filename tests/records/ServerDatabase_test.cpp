#include "RecordsFixture.h"
#include "db/ServerWatchdog.h"
#include "programs/ProgramLibrary.h"
#include "records/MeasurementSave.h"
#include "records/Records.h"
#include "records/Transfer.h"

#include <QSqlQuery>
#include <chrono>
#include <fstream>
#include <future>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace oruk::test {
namespace {

namespace fs = std::filesystem;

// Stops the server from another thread once one of its statements waits in pg_sleep (a trigger
// placed by the test), so the workstation loses it in the middle of its work.
std::future<int> HaltOnceAStatementSleeps(const ServerAddress& address, const std::string& link) {
    return std::async(std::launch::async, [address, link] {
        {
            DbSession watch(address);
            for (int i = 0; i < 300; ++i) {
                if (watch.Scalar("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'")
                        .toInt() > 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return TestServerScript("halt", link);
    });
}

TEST(ServerAddress, AddressesAreReadAsLibpqWritesThem) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* user;
        const char* database;
    };
    const Case good[] = {
        {"postgresql://clinic@db.example:5433/oruk", "db.example", 5433, "clinic", "oruk"},
        {"postgresql://db.example/oruk", "db.example", 0, "", "oruk"},
        {"postgres://clinic@10.0.0.5/main", "10.0.0.5", 0, "clinic", "main"},
        {"postgresql:///oruk?host=/run/postgresql", "/run/postgresql", 0, "", "oruk"},
        {"postgresql:///x?host=/tmp/s&port=54329&user=oruk", "/tmp/s", 54329, "oruk", "x"},
    };
    for (const auto& c : good) {
        const auto a = ParseServerUrl(c.text);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->host.toStdString(), c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->user.toStdString(), c.user) << c.text;
        EXPECT_EQ(a->database.toStdString(), c.database) << c.text;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"oruk6.mdb", "postgresql://user@host[:port]/dbname"},
        {"postgresql://clinic:secret@db/oruk", "~/.pgpass"},
        {"postgresql:///oruk?password=x", "~/.pgpass"},
        {"postgresql://db.example", "沒有指定資料庫"},
        {"postgresql://db.example/", "沒有指定資料庫"},
        {"postgresql://db/oruk?sslcert=/x", "不支援位址選項「sslcert」"},
        {"postgresql:///oruk?port=five", "連接埠不是數字"},
    };
    for (const auto& [text, reason] : bad) {
        std::string why;
        EXPECT_FALSE(ParseServerUrl(text, &why)) << text;
        EXPECT_NE(why.find(reason), std::string::npos) << text << ": " << why;
    }
}

TEST(ServerAddress, APasswordIsNeverRepeatedInAMessage) {
    // However the address is wrong besides, the refusal names the password's place, not the password.
    for (const char* text : {
             "postgresql://clinic:s3cret@db.example/oruk",
             "postgresql://clinic:s3cret@db.example:99999/oruk",
             "postgresql://clinic:s3cret@db example/oruk",
             "postgresql://clinic:s3cret@db.example",
             "postgresql://db.example/oruk?port=five&password=s3cret",
             "postgresql://db.example/oruk?PassWord=s3cret&sslmode=bogus",
         }) {
        std::string why;
        EXPECT_FALSE(ParseServerUrl(text, &why)) << text;
        EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
        EXPECT_NE(why.find("~/.pgpass"), std::string::npos) << why;
    }
    const std::pair<const char*, const char*> masked[] = {
        {"postgresql://clinic:s3cret@db/oruk", "postgresql://clinic:****@db/oruk"},
        {"postgresql://clinic:p@ss@db:5432/oruk", "postgresql://clinic:****@db:5432/oruk"},
        {"postgresql:///oruk?host=/tmp&password=s3cret&user=x",
         "postgresql:///oruk?host=/tmp&password=****&user=x"},
        {"postgresql://clinic@db/oruk?x=a:b@c", "postgresql://clinic@db/oruk?x=a:b@c"},
        {"postgresql://clinic@db/oruk", "postgresql://clinic@db/oruk"},
    };
    for (const auto& [text, shown] : masked)
        EXPECT_EQ(MaskServerPassword(text), shown);
}

TEST(ServerAddress, EncryptionOptionsAreReadAndCheckedInWords) {
    const auto a = ParseServerUrl("postgresql://clinic@db.example/oruk?sslmode=verify-full&"
                                  "sslrootcert=/etc/oruk/clinic%20ca.crt");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->sslMode.toStdString(), "verify-full");
    EXPECT_EQ(a->sslRootCert.toStdString(), "/etc/oruk/clinic ca.crt");
    const std::pair<const char*, const char*> bad[] = {
        {"postgresql://db/oruk?sslmode=verify", "sslmode 只能是"},
        {"postgresql://db/oruk?sslrootcert=ca.crt", "完整路徑"},
        {"postgresql://db/oruk?sslrootcert=/ca.crt;sslmode=disable", "不含分號"},
    };
    for (const auto& [text, reason] : bad) {
        std::string why;
        EXPECT_FALSE(ParseServerUrl(text, &why)) << text;
        EXPECT_NE(why.find(reason), std::string::npos) << text << ": " << why;
    }
}

// A call watched with a short limit after one watched with a long limit is still cut off at its
// own limit, not at the earlier one's.
TEST(ServerWatchdog, EachWatchEndsAtItsOwnLimit) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    struct Close {
        int* ends;
        ~Close() { ::close(ends[0]), ::close(ends[1]); }
    } close{ends};
    ServerWatchdog watchdog;
    watchdog.Arm(ends[0], std::chrono::hours(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the watcher settles on that hour
    EXPECT_FALSE(watchdog.Disarm());
    watchdog.Arm(ends[0], std::chrono::milliseconds(50));
    // The socket is shut down at the limit: the waiting read ends (well before a second).
    pollfd wait{ends[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "the short watch never cut the call off";
    char byte;
    EXPECT_EQ(::recv(ends[0], &byte, 1, MSG_DONTWAIT), 0);
    EXPECT_TRUE(watchdog.Disarm());
    ::close(ends[0]), ::close(ends[1]);
    // A call that ends in time is left alone.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    watchdog.Arm(ends[0], std::chrono::milliseconds(200));
    EXPECT_FALSE(watchdog.Disarm());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::send(ends[1], "x", 1, 0), 1);
    EXPECT_EQ(::recv(ends[0], &byte, 1, 0), 1);
}

class ServerDatabaseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (!PostgresInstalled())
            GTEST_SKIP() << "PostgreSQL is not installed: the server tests are skipped";
    }
    static std::vector<std::string> Tables(DbSession& db) {
        std::vector<std::string> names;
        QSqlQuery q = db.Exec("SELECT lower(table_name) FROM information_schema.tables "
                              "WHERE table_schema = current_schema() ORDER BY 1");
        while (q.next())
            names.push_back(q.value(0).toString().toStdString());
        return names;
    }
};

TEST_F(ServerDatabaseTest, AnEmptyDatabaseGetsOurTablesAndAForeignOneIsRefusedUntouched) {
    ServerDatabase empty;
    {
        DbSession probe(empty.Address());
        EXPECT_EQ(InspectServerSchema(probe), ServerSchemaState::Empty);
    }
    auto main = OpenServerMainDatabase(empty.Address());
    EXPECT_EQ(InspectServerSchema(*main), ServerSchemaState::Ours);
    EXPECT_EQ(Tables(*main), (std::vector<std::string>{"mecust", "medata", "meprdt", "mepro", "meprogp",
                                                       "oruksubjectcount"}));
    // Every column of the SQLite schema, with the same type on the server.
    const std::pair<const char*, const char*> types[] = {
        {"medata.mkey", "integer"}, {"medata.medate", "double precision"},
        {"mecust.custno", "text"},  {"mecust.sex", "integer"},
        {"mepro.propict", "bytea"}, {"meprdt.proeng", "double precision"},
    };
    for (const auto& [column, type] : types) {
        const QString c = column;
        EXPECT_EQ(main->Scalar("SELECT data_type FROM information_schema.columns WHERE table_name = ? AND "
                               "column_name = ?",
                               {c.section('.', 0, 0), c.section('.', 1, 1)})
                      .toString()
                      .toStdString(),
                  type)
            << column;
    }
    main.reset();
    EXPECT_NO_THROW(OpenServerMainDatabase(empty.Address())); // the second connection uses them

    // Someone else's database, or ours with a table gone: refused in words, nothing created.
    for (const char* statement : {"CREATE TABLE patients (id integer)", "DROP TABLE MEProGP"}) {
        ServerDatabase other;
        {
            DbSession setup(other.Address());
            if (std::string(statement).rfind("DROP", 0) == 0)
                PrepareServerSchema(setup);
            setup.Exec(statement);
        }
        std::vector<std::string> before;
        {
            DbSession probe(other.Address());
            before = Tables(probe);
        }
        try {
            OpenServerMainDatabase(other.Address());
            ADD_FAILURE() << statement;
        } catch (const DbError& e) {
            EXPECT_STREQ(e.what(), "伺服器上的這個資料庫已有其他資料表，不是 O.R.U.K. "
                                   "的主資料庫；為了不影響其中的資料，不會使用它。請指定一個空的資料庫。");
        }
        DbSession probe(other.Address());
        EXPECT_EQ(Tables(probe), before) << statement;
    }

    // A server nobody listens on: a connection error in words, not a hang.
    const auto nowhere = ParseServerUrl("postgresql:///oruk?host=" + (dir / "none").string() + "&port=54329");
    try {
        DbSession s(*nowhere);
        ADD_FAILURE() << "connected to nothing";
    } catch (const DbError& e) {
        EXPECT_EQ(e.GetKind(), DbError::Kind::Connection);
        EXPECT_NE(std::string(e.what()).find("cannot connect to the database server"), std::string::npos);
    }
}

TEST_F(ServerDatabaseTest, MigrationCopiesTheLocalDatabaseOnceKeysIncluded) {
    CreateMainFile(dir / dbfiles::Main);
    DbSession local(dir / dbfiles::Main, DbMode::ReadWrite);
    Records before(local);
    Subject s;
    s.CustNo = "M1";
    s.Name = "林";
    s.Birth = 30000;
    before.AddSubject(s);
    s.CustNo = "m2";
    before.AddSubject(s);
    MeasurementRecord r;
    r.Values.fill(41.5);
    r.Memo = {"first"};
    r.MeDate = 46000.25;
    const int first = *before.SaveMeasurement("M1", r);
    r.MeDate = 46001;
    before.SaveMeasurement("M1", r);
    before.DeleteMeasurement(first); // keys need not be dense
    ProgramLibrary programs(local);
    Program p;
    p.ProNo = "P1";
    p.ProName = "Calm";
    p.ProPict = {'\x89', 'P', 'N', 'G'};
    programs.AddProgram(p);
    local.Exec("INSERT INTO MEProGP (ProGrp, ProName) VALUES ('G1', '睡眠')");

    ServerDatabase server;
    auto target = OpenServerMainDatabase(server.Address());
    const MigrationResult done = MigrateToServer(local, *target);
    ASSERT_TRUE(done.ok) << done.refusal;
    EXPECT_EQ(done.rows.at("MECUST"), 2);
    EXPECT_EQ(done.rows.at("MEDATA"), 1);
    EXPECT_EQ(done.rows.at("MEPRO"), 1);
    EXPECT_EQ(done.rows.at("MEProGP"), 1);

    Records after(*target);
    const auto kept = after.MeasurementsOf("m1");
    ASSERT_EQ(kept.size(), 1u);
    const auto original = before.MeasurementsOf("M1");
    EXPECT_EQ(kept[0].MKey, original[0].MKey);
    EXPECT_EQ(kept[0].Values, original[0].Values);
    EXPECT_EQ(kept[0].Memo1, "first");
    EXPECT_DOUBLE_EQ(after.FindSubject("M1")->Premea, 46001);
    EXPECT_EQ(after.FindSubject("M2")->Name, "林");
    EXPECT_EQ(ProgramLibrary(*target).FindProgram("p1")->ProPict, p.ProPict);
    // New rows continue after the copied keys.
    EXPECT_GT(*after.SaveMeasurement("M2", r), original[0].MKey);

    // A second copy finds records there: refused, and the server keeps exactly what it had.
    const MigrationResult again = MigrateToServer(local, *target);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.refusal.find("already holds records"), std::string::npos) << again.refusal;
    EXPECT_EQ(after.SubjectCount(), 2);
    EXPECT_EQ(target->Scalar("SELECT count(*) FROM MEDATA").toInt(), 2);
}

TEST_F(ServerDatabaseTest, TheKeptSubjectCountIsWhatCountingTheRowsSaysToEveryReader) {
    ServerDatabase server;
    {
        // A database an earlier workstation made, without a kept count, already holding subjects.
        DbSession older(server.Address());
        PrepareServerSchema(older);
        older.Exec("DROP FUNCTION oruk_subject_count() CASCADE");
        older.Exec("DROP TABLE OrukSubjectCount");
        older.Exec("INSERT INTO MECUST (CUSTNO, CUSTKEY) VALUES ('A', 'a'), ('B', 'b'), ('C', 'c')");
    }
    auto a = OpenServerMainDatabase(server.Address());
    auto b = OpenServerMainDatabase(server.Address());
    Records ra(*a), rb(*b);
    ASSERT_TRUE(a->KeepsSubjectCount());
    const auto rows = [&](DbSession& db) { return db.Scalar("SELECT count(*) FROM MECUST").toInt(); };
    const auto subject = [](const char* no) {
        Subject s;
        s.CustNo = no;
        s.Name = "丁";
        return s;
    };
    EXPECT_EQ(ra.SubjectCount(), 3);

    // Rows added by one statement, seen by its own transaction only until it commits.
    a->Begin();
    a->Exec("INSERT INTO MECUST (CUSTNO, CUSTKEY) VALUES ('D', 'd'), ('E', 'e')");
    EXPECT_EQ(ra.SubjectCount(), 5);
    EXPECT_EQ(rb.SubjectCount(), 3);
    a->Rollback();
    EXPECT_EQ(ra.SubjectCount(), 3);

    ASSERT_EQ(ra.AddSubject(subject("D")).outcome, SubjectChange::Done);
    EXPECT_EQ(rb.SubjectCount(), 4);
    b->Exec("DELETE FROM MECUST WHERE CUSTNO IN ('A', 'B')");
    EXPECT_EQ(ra.SubjectCount(), rows(*a));
    EXPECT_EQ(ra.SubjectCount(), 2);
    b->Exec("TRUNCATE MECUST");
    EXPECT_EQ(ra.SubjectCount(), 0);
    ASSERT_EQ(ra.AddSubject(subject("Z")).outcome, SubjectChange::Done);
    EXPECT_EQ(rb.SubjectCount(), 1);
}

TEST_F(ServerDatabaseTest, RowsStreamedToTheServerArriveExactlyAndABadRowKeepsNoneOfThem) {
    DbSession local(dir / "local.db", DbMode::Create);
    CreateMainTables(local);
    const QString awkward = QString::fromUtf8("tab\there\nnew\rline \\ back\\N 陳");
    local.Exec("INSERT INTO MECUST (CUSTNO, NAME, ADDR, DBIRTH, SEX) VALUES (?, ?, ?, ?, ?)",
               {"A1", awkward, QVariant(), 0.1 + 0.2, 1});
    local.Exec("INSERT INTO MECUST (CUSTNO, NAME, ADDR, DBIRTH, SEX) VALUES (?, ?, ?, ?, ?)",
               {"\\N", "", "x", -1e-300, 0});
    const QByteArray picture("\x00\\\xff\t\n", 5);
    local.Exec("INSERT INTO MEPRO (ProNo, ProPict) VALUES (?, ?)", {"P1", picture});

    ServerDatabase server;
    auto db = OpenServerMainDatabase(server.Address());
    const QStringList subjectColumns = {"CUSTNO", "NAME", "ADDR", "DBIRTH", "SEX"};
    {
        DbTransaction tx(*db);
        CopyTableRows(local, *db, "MECUST", subjectColumns, "rowid");
        CopyTableRows(local, *db, "MEPRO", {"ProNo", "ProPict"}, "MKEY");
        tx.Commit();
    }
    QSqlQuery q = db->Exec("SELECT CUSTNO, NAME, ADDR, DBIRTH, SEX FROM MECUST ORDER BY rowid");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), awkward);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toDouble(), 0.1 + 0.2); // every bit of the double
    EXPECT_EQ(q.value(4).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "\\N"); // the text, not NULL
    EXPECT_EQ(q.value(1).toString(), "");
    EXPECT_FALSE(q.value(1).isNull());
    EXPECT_EQ(q.value(3).toDouble(), -1e-300);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(db->Scalar("SELECT ProPict FROM MEPRO").toByteArray(), picture);
    EXPECT_EQ(Records(*db).SubjectCount(), 2);

    // A long copy goes as several statements (each within the server's time limit): none lost
    // or doubled at their seams.
    local.Exec("CREATE TABLE many (n INTEGER)");
    local.Exec("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 45001) "
               "INSERT INTO many SELECT n FROM c");
    db->Exec("CREATE TABLE many (n INTEGER)");
    {
        DbTransaction tx(*db);
        CopyTableRows(local, *db, "many", {"n"}, "n");
        tx.Commit();
    }
    EXPECT_EQ(db->Scalar("SELECT count(DISTINCT n) FROM many WHERE n BETWEEN 1 AND 45001").toInt(), 45001);
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM many").toInt(), 45001);

    // A value the server cannot take in the last row: the copy fails in one piece, the connection
    // stays usable and nothing of the copy is kept.
    local.Exec("INSERT INTO MECUST (CUSTNO, SEX) VALUES ('B1', 'not a number')");
    {
        DbTransaction tx(*db);
        EXPECT_THROW(CopyTableRows(local, *db, "MECUST", subjectColumns, "rowid"), DbError);
    }
    EXPECT_EQ(db->Scalar("SELECT count(*) FROM MECUST").toInt(), 2);
    EXPECT_EQ(Records(*db).SubjectCount(), 2);
}

// Rows go as binary values when the server's types of all the copied columns allow it, as text
// otherwise (here a NUMERIC column): values at the edges of their types arrive unchanged either
// way, and a value its column cannot hold is refused in one piece, never cut off or wrapped.
TEST_F(ServerDatabaseTest, EdgeValuesArriveUnchangedInBinaryAndTextRows) {
    DbSession local(dir / "local.db", DbMode::Create);
    local.Exec("CREATE TABLE edge (i INTEGER, b INTEGER, d REAL, t TEXT, p BLOB, n REAL)");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<QVariantList> rows = {
        {std::numeric_limits<qint32>::min(), std::numeric_limits<qint64>::min(),
         std::numeric_limits<double>::max(), QString::fromUtf8("陳林 😀 \\N\t\n\\x41"),
         QByteArray("\0\xff\\x", 4), 1.5},
        {std::numeric_limits<qint32>::max(), std::numeric_limits<qint64>::max(),
         -std::numeric_limits<double>::denorm_min(), "", QByteArray(""), -2},
        {-1, -1, 0.1 + 0.2, "-12.5", QVariant(), 0},
        {0, 0, -inf, QVariant(), QVariant(), QVariant()},
        {QVariant(), QVariant(), inf, " ", QByteArray("a"), QVariant()},
    };
    for (const QVariantList& row : rows)
        local.Exec("INSERT INTO edge VALUES (?, ?, ?, ?, ?, ?)", row);
    const QStringList columns = {"i", "b", "d", "t", "p", "n"};

    ServerDatabase server;
    auto db = OpenServerMainDatabase(server.Address());
    for (const char* table : {"edge_binary", "edge_text"}) {
        SCOPED_TRACE(table);
        db->Exec(QString("CREATE TABLE %1 (k SERIAL, i INTEGER, b BIGINT, d DOUBLE PRECISION, t TEXT, p "
                         "BYTEA, n %2)")
                     .arg(table, QString(table) == "edge_text" ? "NUMERIC" : "DOUBLE PRECISION"));
        CopyTableRows(local, *db, "edge", columns, "rowid", {}, table);
        QSqlQuery q = db->Exec(QString("SELECT i, b, d, t, p FROM %1 ORDER BY k").arg(table));
        for (const QVariantList& want : rows) {
            ASSERT_TRUE(q.next());
            for (int c = 0; c < 5; ++c) {
                SCOPED_TRACE(c);
                const QVariant got = q.value(c);
                ASSERT_EQ(got.isNull(), want[c].isNull());
                if (want[c].isNull())
                    continue;
                if (c == 2)
                    EXPECT_EQ(got.toDouble(), want[c].toDouble()); // every bit of the double
                else if (c == 4)
                    EXPECT_EQ(got.toByteArray(), want[c].toByteArray());
                else
                    EXPECT_EQ(got.toString(), want[c].toString());
            }
        }
        EXPECT_FALSE(q.next());
    }

    // A fraction for an integer, a number beyond its range, a text that is no number: the copy
    // fails and keeps nothing, the connection stays usable.
    local.Exec("CREATE TABLE bad (i, n)");
    for (const QVariant& value : {QVariant(2.5), QVariant(qint64(1) << 31), QVariant("12abc")}) {
        SCOPED_TRACE(value.toString().toStdString());
        local.Exec("DELETE FROM bad");
        local.Exec("INSERT INTO bad VALUES (1, 1), (?, 1)", {value});
        for (const char* table : {"edge_binary", "edge_text"}) {
            EXPECT_THROW(CopyTableRows(local, *db, "bad", {"i", "n"}, "rowid", {}, table), DbError) << table;
            EXPECT_EQ(db->Scalar(QString("SELECT count(*) FROM %1").arg(table)).toInt(), 5) << table;
        }
    }
}

TEST_F(ServerDatabaseTest, AnotherRolesTablesTheWorkstationCannotSeeStillMakeTheDatabaseForeign) {
    // Roles belong to the whole test server: names of their own, dropped after the database.
    struct Role {
        std::string name;
        explicit Role(const std::string& prefix) : name(prefix + std::to_string(std::random_device()())) {
            DbSession admin(*ParseServerUrl(TestServerUrl("postgres")));
            admin.Exec(QString::fromStdString("CREATE ROLE " + name + " LOGIN"));
        }
        ~Role() {
            try {
                DbSession admin(*ParseServerUrl(TestServerUrl("postgres")));
                admin.Exec(QString::fromStdString("DROP ROLE IF EXISTS " + name));
            } catch (const DbError&) {
            }
        }
    };
    const Role workstation("oruk_ws_"), owner("oruk_owner_");
    ServerDatabase db;
    {
        DbSession admin(db.Address());
        admin.Exec(QString::fromStdString("GRANT ALL ON SCHEMA public TO " + workstation.name));
        admin.Exec("CREATE TABLE patients (id integer)");
        admin.Exec(QString::fromStdString("ALTER TABLE patients OWNER TO " + owner.name));
    }
    const auto address = ParseServerUrl("postgresql:///" + db.Name() + "?host=" + TestServerSocket() +
                                        "&port=54329&user=" + workstation.name);
    ASSERT_TRUE(address);
    {
        DbSession asWorkstation(*address);
        ASSERT_TRUE(Tables(asWorkstation).empty()); // hidden from this role's information_schema
        EXPECT_EQ(InspectServerSchema(asWorkstation), ServerSchemaState::Foreign);
    }
    try {
        OpenServerMainDatabase(*address);
        ADD_FAILURE() << "took over a database holding another role's table";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("不是 O.R.U.K. 的主資料庫"), std::string::npos) << e.what();
    }
    DbSession admin(db.Address());
    EXPECT_EQ(Tables(admin), std::vector<std::string>{"patients"}); // nothing created beside it
}

TEST_F(ServerDatabaseTest, AServerStoppedInTheMiddleOfASaveLeavesNoRowAndTheSaveCanBeRepeated) {
    // A server of its own, so stopping it disturbs no other test.
    const std::string link = (dir / "pg").string();
    ASSERT_EQ(TestServerScript("start", link), 0);
    struct Stop {
        std::string link;
        ~Stop() { TestServerScript("stop", link); }
    } stop{link};
    std::optional<ServerDatabase> server;
    server.emplace(link);
    auto main = OpenServerMainDatabase(server->Address());
    Records records(*main);
    Subject s;
    s.CustNo = "S1";
    ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    {
        // The save pauses after its row is written and before it commits.
        DbSession admin(server->Address());
        admin.Exec("CREATE FUNCTION pause_save() RETURNS trigger LANGUAGE plpgsql AS "
                   "$$ BEGIN PERFORM pg_sleep(60); RETURN NEW; END $$");
        admin.Exec(
            "CREATE TRIGGER pause_save AFTER INSERT ON MEDATA FOR EACH ROW EXECUTE FUNCTION pause_save()");
    }
    MeasurementRecord r;
    r.MeDate = 46100.5;
    r.Values.fill(37.5);
    r.Memo = {"keep me"};
    const MeasurementRecord asTyped = r;
    // The server is stopped from another thread once the save waits inside its transaction.
    const ServerAddress address = server->Address();
    auto halting = HaltOnceAStatementSleeps(address, link);
    std::string outcome = "saved";
    try {
        records.SaveMeasurement("S1", r);
    } catch (const DbError& e) {
        outcome = e.GetKind() == DbError::Kind::Connection ? std::string(e.what()) : "other: " + e.Detail();
    }
    ASSERT_EQ(halting.get(), 0);
    EXPECT_EQ(outcome, "the database server cannot be reached; nothing was written");
    EXPECT_EQ(r.MeDate, asTyped.MeDate); // the caller's record is as it was typed
    EXPECT_EQ(r.Memo, asTyped.Memo);

    // While the server is down the save window's routine says so in words and keeps the
    // measurement and the current subject as they were; once it is back the session carries on.
    SharedState state;
    state.current = r;
    state.current.MKey = 7;
    state.subject.CustNo = "before";
    const SaveOutcome lost = StoreCurrentMeasurement(records, state, s);
    EXPECT_EQ(lost, SaveOutcome::ServerLost);
    EXPECT_EQ(SaveFailureMessage(lost), "無法連線到資料庫伺服器，這次的變更沒有寫入，畫面上的資料仍然保留；"
                                        "請確認網路與伺服器後再試一次。");
    EXPECT_EQ(state.current.MKey, 7);
    EXPECT_EQ(state.subject.CustNo, "before");
    EXPECT_EQ(state.current.Memo, asTyped.Memo);
    ASSERT_EQ(TestServerScript("resume", link), 0);
    {
        DbSession admin(server->Address());
        admin.Exec("DROP TRIGGER pause_save ON MEDATA");
    }
    EXPECT_EQ(records.MeasurementCount("S1"), 0); // nothing half written
    EXPECT_DOUBLE_EQ(records.FindSubject("S1")->Premea, 0);
    ASSERT_TRUE(records.SaveMeasurement("S1", r));
    EXPECT_EQ(records.MeasurementCount("S1"), 1);
    EXPECT_DOUBLE_EQ(records.FindSubject("S1")->Premea, 46100.5);
    main.reset();
    server.reset();
}

TEST_F(ServerDatabaseTest, AnImportCutOffByALostServerChangesNothingOnEitherSide) {
    const std::string link = (dir / "pg").string();
    ASSERT_EQ(TestServerScript("start", link), 0);
    struct Stop {
        std::string link;
        ~Stop() { TestServerScript("stop", link); }
    } stop{link};
    std::optional<ServerDatabase> server;
    server.emplace(link);
    auto main = OpenServerMainDatabase(server->Address());
    Records records(*main);
    Subject old;
    old.CustNo = "OLD";
    ASSERT_EQ(records.AddSubject(old).outcome, SubjectChange::Done);
    // A transfer file from a local installation: one new subject with one measurement.
    for (const char* sub : {"local", "usb", "ws"})
        fs::create_directories(dir / sub);
    CreateTemplateFile(dir / "local" / dbfiles::Template);
    CreateMainFile(dir / "local" / dbfiles::Main);
    TransferObserver observer;
    {
        DbSession local(dir / "local" / dbfiles::Main, DbMode::ReadWrite);
        Records r(local);
        Subject fresh;
        fresh.CustNo = "NEW";
        ASSERT_EQ(r.AddSubject(fresh).outcome, SubjectChange::Done);
        MeasurementRecord m;
        m.MeDate = 46000.5;
        ASSERT_TRUE(r.SaveMeasurement("NEW", m));
        ASSERT_TRUE(ExportTransfer(local, dir / "local", dir / "usb", {true, true}, observer).ok);
    }
    // Adding, then replacing: each cut off while its measurement goes over, then done again.
    struct Case {
        bool replace;
        int subjectsBefore, measurementsBefore; // what the cut-off import must leave
        int subjectsAfter;
        bool oldKept;
    };
    for (const Case& c : {Case{false, 1, 0, 2, true}, Case{true, 2, 1, 1, false}}) {
        SCOPED_TRACE(c.replace ? "replace" : "append");
        {
            // The copy to the server pauses at the measurement, after the subject went over.
            DbSession admin(server->Address());
            admin.Exec("CREATE OR REPLACE FUNCTION pause_copy() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN PERFORM pg_sleep(60); RETURN NEW; END $$");
            admin.Exec("CREATE TRIGGER pause_copy AFTER INSERT ON MEDATA FOR EACH ROW EXECUTE FUNCTION "
                       "pause_copy()");
        }
        const ServerAddress address = server->Address();
        auto halting = HaltOnceAStatementSleeps(address, link);
        const TransferOutcome out =
            ImportTransfer(*main, dir / "ws", dir / "usb", {true, true}, c.replace, observer);
        ASSERT_EQ(halting.get(), 0);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, "無法連線到資料庫伺服器 !! 請排除問題後重新匯入資料。");
        EXPECT_TRUE(fs::is_empty(dir / "ws")); // neither the working copy nor the staged rows stay behind
        EXPECT_TRUE(TransferFileAvailable(dir / "usb"));

        ASSERT_EQ(TestServerScript("resume", link), 0);
        {
            DbSession admin(server->Address());
            admin.Exec("DROP TRIGGER pause_copy ON MEDATA");
        }
        EXPECT_EQ(records.SubjectCount(), c.subjectsBefore);
        EXPECT_TRUE(records.FindSubject("OLD"));
        EXPECT_EQ(main->Scalar("SELECT count(*) FROM MEDATA").toInt(), c.measurementsBefore);
        // Once the server is back the same import goes through.
        const TransferOutcome again =
            ImportTransfer(*main, dir / "ws", dir / "usb", {true, true}, c.replace, observer);
        ASSERT_TRUE(again.ok) << again.message;
        EXPECT_EQ(records.SubjectCount(), c.subjectsAfter);
        EXPECT_EQ(records.MeasurementCount("NEW"), 1);
        EXPECT_EQ(records.FindSubject("OLD").has_value(), c.oldKept);
    }
    main.reset();
    server.reset();
}

// The list's statements are prepared once on the connection and used again; a connection the
// server cut off is replaced, and the statements are prepared anew on it.
TEST_F(ServerDatabaseTest, ListStatementsAreKeptOnTheConnectionAndOutliveALostOne) {
    ServerDatabase server;
    auto db = OpenServerMainDatabase(server.Address());
    Records records(*db);
    for (const char* no : {"B2", "a1", "C3"}) {
        Subject s;
        s.CustNo = no;
        s.Name = std::string("n") + no;
        ASSERT_EQ(records.AddSubject(s).outcome, SubjectChange::Done);
    }
    const auto numbers = [&](int sort) {
        std::vector<std::string> out;
        for (const Subject& s : records.ListSubjects(sort, 0, 10))
            out.push_back(s.CustNo);
        return out;
    };
    const auto kept = [&] { return db->Scalar("SELECT count(*) FROM pg_prepared_statements").toInt(); };
    const std::vector<std::string> ascending{"a1", "B2", "C3"}, descending{"C3", "B2", "a1"};
    ASSERT_EQ(numbers(1), ascending);
    ASSERT_EQ(records.Search(1, "c"), 2);
    ASSERT_EQ(records.SubjectCount(), 3);
    const int afterFirst = kept();
    EXPECT_GT(afterFirst, 0);
    // Again, with other values: the same statements answer, none is added.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(numbers(1), ascending);
        EXPECT_EQ(records.Search(1, "b"), 1);
        EXPECT_EQ(records.SubjectCount(), 3);
    }
    EXPECT_EQ(kept(), afterFirst);
    EXPECT_EQ(numbers(-1), descending);

    // The server ends this connection in a transaction (which is then lost, not retried): the
    // next reads reconnect and prepare again.
    const auto terminate = [&] {
        DbSession admin(server.Address());
        const qint64 pid = db->Scalar("SELECT pg_backend_pid()").toLongLong();
        ASSERT_TRUE(admin.Scalar("SELECT pg_terminate_backend(?)", {pid}).toBool());
    };
    {
        DbTransaction tx(*db);
        terminate();
        EXPECT_THROW(db->Exec("SELECT 1"), DbError);
    }
    EXPECT_EQ(numbers(1), ascending);
    EXPECT_EQ(records.SubjectCount(), 3);
    // And outside one, where the read that finds the connection gone is tried again at once.
    terminate();
    EXPECT_EQ(numbers(1), ascending);
    EXPECT_EQ(records.Search(-1, "a"), 2);
    EXPECT_EQ(numbers(-1), descending);
    EXPECT_EQ(records.SubjectCount(), 3);
}

// A database an earlier version made has list indexes over the folded text alone; opening it
// builds them again holding their column, so a search's count is read from the index alone, and
// every answer stays the same.
TEST_F(ServerDatabaseTest, OlderListIndexesAreBuiltAgainHoldingTheirColumn) {
    ServerDatabase server;
    const auto plainIndexes = [&](DbSession& db) {
        return db
            .Scalar("SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                    "WHERE i.indrelid = to_regclass('mecust') AND c.relname LIKE 'mecust\\_%' "
                    "AND i.indnatts = i.indnkeyatts AND c.relname <> 'mecust_custkey'")
            .toInt();
    };
    {
        DbSession older(server.Address());
        PrepareServerSchema(older);
        // Text columns: their new indexes hold the column; the numeric ones stay as they were.
        EXPECT_EQ(plainIndexes(older), 3); // SEX, DBIRTH, PREMEA
        for (const char* col : {"CUSTNO", "NAME", "TEL", "ADDR", "EMAIL", "TEL2", "TEL3"}) {
            older.Exec(QString("DROP INDEX MeCust_%1").arg(col));
            older.Exec(
                QString("CREATE INDEX MeCust_%1 ON MECUST ((lower(%1 COLLATE \"C\")) NULLS FIRST, rowid)")
                    .arg(col));
        }
        ASSERT_EQ(plainIndexes(older), 10);
        older.Exec("INSERT INTO MECUST (CUSTNO, CUSTKEY, NAME) VALUES ('b', 'b', 'Lin'), ('A', 'a', NULL), "
                   "('c', 'c', 'lin')");
    }
    auto db = OpenServerMainDatabase(server.Address());
    EXPECT_EQ(plainIndexes(*db), 3);
    Records records(*db);
    EXPECT_EQ(records.Search(2, "li"), 1); // after the NULL name, the first of the two equal names
    EXPECT_EQ(records.Search(-2, "LIN"), 0);
    EXPECT_EQ(records.Search(1, "C"), 2);
    db->Exec("SET enable_seqscan = off"); // three rows: the table would do as well as any index
    QSqlQuery plan = db->Exec("EXPLAIN SELECT count(*) FROM MECUST WHERE (lower((NAME) COLLATE \"C\"), "
                              "rowid) < ('lin', 3)");
    QString text;
    while (plan.next())
        text += plan.value(0).toString() + "\n";
    EXPECT_TRUE(text.contains("Index Only Scan using mecust_name")) << text.toStdString();
}

TEST_F(ServerDatabaseTest, TheSettingIsOneLineBesideTheSettingsFile) {
    EXPECT_FALSE(ReadMainDatabaseSetting(dir));
    EXPECT_EQ(WriteMainDatabaseSetting(dir, "postgresql://clinic@db/oruk"), "");
    EXPECT_EQ(ReadMainDatabaseSetting(dir), "postgresql://clinic@db/oruk");
    // A bad address is refused in words and the setting stays.
    EXPECT_NE(WriteMainDatabaseSetting(dir, "postgresql://clinic:pw@db/oruk").find("~/.pgpass"),
              std::string::npos);
    EXPECT_EQ(ReadMainDatabaseSetting(dir), "postgresql://clinic@db/oruk");
    EXPECT_EQ(WriteMainDatabaseSetting(dir, ""), "");
    EXPECT_FALSE(fs::exists(dir / "oruk-database.conf"));
    // Something that is not a regular file under the name is never replaced.
    fs::create_directory(dir / "oruk-database.conf");
    EXPECT_NE(WriteMainDatabaseSetting(dir, "postgresql://db/oruk"), "");
    EXPECT_TRUE(fs::is_directory(dir / "oruk-database.conf"));
    EXPECT_FALSE(ReadMainDatabaseSetting(dir));
}

} // namespace
} // namespace oruk::test
