// Two workstations on one server database: separate oruk-cli processes with working directories
// of their own, pointed at the same database of the test server.
#include "CliRun.h"
#include "TestServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace oruk {
namespace {

bool PostgresInstalled() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb", ec))
            return true;
    return false;
}

QString ServerUrl(const QString& database) {
    return "postgresql:///" + database + "?host=" ORUK_TEST_PG_SOCKET "&port=54329&user=oruk";
}

// psql as the administrator of the test server; the result rows as text.
std::string Psql(const QString& database, const QString& sql) {
    QProcess p;
    p.start("psql", {"-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-d", ServerUrl(database), "-c", sql});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
}

class ServerWorkstations : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PostgresInstalled())
            GTEST_SKIP() << "PostgreSQL is not installed: the server workstation tests are skipped";
        std::random_device rd;
        database = QString("oruk_ws_%1").arg(rd());
        Psql("postgres", "CREATE DATABASE " + database);
        // The first workstation's first start gives the empty database its tables.
        ASSERT_EQ(Cli(1, {"init"}).exitCode, 0);
        ASSERT_EQ(Cli(2, {"init"}).exitCode, 0);
    }
    void TearDown() override {
        if (!database.isEmpty())
            Psql("postgres", "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    }
    QStringList Args(int workstation, QStringList args) const {
        return args << "--workdir" << tmp.path() + QString("/ws%1").arg(workstation) << "--database"
                    << ServerUrl(database);
    }
    CliRun Cli(int workstation, const QStringList& args) const {
        return RunCli(Args(workstation, args), OffscreenEnvironment(runtimeDir.path()), 90000);
    }
    // Starts every command at once, then waits for all of them.
    std::vector<CliRun> AtOnce(const std::vector<std::pair<int, QStringList>>& commands) const {
        std::vector<std::unique_ptr<QProcess>> running;
        for (const auto& [workstation, args] : commands) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->setProcessEnvironment(OffscreenEnvironment(runtimeDir.path()));
            running.back()->start(ORUK_CLI_PATH, Args(workstation, args));
        }
        std::vector<CliRun> runs;
        for (auto& p : running) {
            EXPECT_TRUE(p->waitForFinished(90000));
            CliRun run;
            run.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
            run.out = p->readAllStandardOutput().toStdString();
            run.err = p->readAllStandardError().toStdString();
            runs.push_back(run);
        }
        return runs;
    }
    static QString Values(int v) {
        QStringList list;
        for (int i = 0; i < 24; ++i)
            list << QString::number(v);
        return list.join(",");
    }

    QTemporaryDir tmp;
    QTemporaryDir runtimeDir;
    QString database;
};

TEST_F(ServerWorkstations, BothSaveForOneSubjectAndEveryRowArrives) {
    ASSERT_EQ(Cli(1, {"subject", "add", "--no", "S1", "--name", "Lin"}).exitCode, 0);
    // Four saves from each workstation, all at once; the newest date comes from workstation 2.
    std::vector<std::pair<int, QStringList>> saves;
    for (int i = 0; i < 8; ++i) {
        const int workstation = i % 2 + 1;
        const QString date =
            QString("2026-12-%1T%2:00").arg(1 + i, 2, 10, QChar('0')).arg(8 + i, 2, 10, QChar('0'));
        saves.push_back(
            {workstation, {"save", "--subject", "s1", "--values", Values(30 + i), "--date", date}});
    }
    for (const CliRun& run : AtOnce(saves))
        EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Psql(database, "SELECT count(*) FROM medata"), "8");
    EXPECT_EQ(Psql(database, "SELECT count(DISTINCT me1) FROM medata"), "8");
    // PREMEA is the newest measurement, whichever save committed last.
    EXPECT_EQ(Psql(database, "SELECT (premea = (SELECT max(medate) FROM medata))::text FROM mecust"), "true");
    const CliRun listed = Cli(2, {"subjects", "--json"});
    EXPECT_NE(listed.out.find("\"PREMEA\": \"2026-12-08T15:00:00\""), std::string::npos) << listed.out;
}

TEST_F(ServerWorkstations, BothAddTheSameNewNumberAndExactlyOneSucceeds) {
    for (const char* number : {"N1", "N2", "N3"}) {
        // The second workstation types the number in another letter case.
        const auto runs =
            AtOnce({{1, {"subject", "add", "--no", number, "--name", "First"}},
                    {2, {"subject", "add", "--no", QString(number).toLower(), "--name", "Second"}}});
        int added = 0, refused = 0;
        for (const CliRun& run : runs) {
            if (run.exitCode == 0) {
                ++added;
            } else {
                ++refused;
                EXPECT_EQ(run.exitCode, 2) << run.err;
                EXPECT_NE(run.err.find("您所輸入的受測者編號已經與姓名為\n[ "), std::string::npos) << run.err;
                EXPECT_NE(run.err.find(" ]\n重覆!!請重新指定另一個編號。"), std::string::npos) << run.err;
            }
        }
        EXPECT_EQ(added, 1) << number;
        EXPECT_EQ(refused, 1) << number;
    }
    EXPECT_EQ(Psql(database, "SELECT count(*) FROM mecust"), "3");
}

TEST_F(ServerWorkstations, BadAddressesAndForeignDatabasesAreNamedInWords) {
    const QString work = tmp.path() + "/ws1";
    const auto run = [&](const QString& url) {
        return RunCli({"subjects", "--workdir", work, "--database", url},
                      OffscreenEnvironment(runtimeDir.path()), 90000);
    };
    // A password is refused and never repeated, whatever else is wrong with the address.
    for (const QString& url : {"postgresql://oruk:s3cret@localhost/" + database,
                               "postgresql://oruk:s3cret@localhost:99999/" + database,
                               "postgresql://localhost/" + database + "?password=s3cret&port=x"}) {
        const CliRun password = run(url);
        EXPECT_EQ(password.exitCode, 2);
        EXPECT_NE(password.err.find("~/.pgpass"), std::string::npos) << password.err;
        EXPECT_EQ(password.err.find("s3cret"), std::string::npos) << password.err;
    }
    EXPECT_EQ(run("oruk6.mdb").exitCode, 2);

    Psql("postgres", "CREATE DATABASE " + database + "_f");
    Psql(database + "_f", "CREATE TABLE patients (id integer)");
    const CliRun foreign = run(ServerUrl(database + "_f"));
    EXPECT_EQ(foreign.exitCode, 1);
    EXPECT_NE(foreign.err.find("不是 O.R.U.K. 的主資料庫"), std::string::npos) << foreign.err;
    EXPECT_EQ(Psql(database + "_f", "SELECT string_agg(table_name, ',') FROM information_schema.tables "
                                    "WHERE table_schema = 'public'"),
              "patients");
    Psql("postgres", "DROP DATABASE " + database + "_f WITH (FORCE)");

    const CliRun nowhere = run("postgresql:///oruk?host=" + tmp.path() + "/nothing&port=54329");
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("無法連線到資料庫伺服器："), std::string::npos) << nowhere.err;
}

// The first server process of `database` that matches `where` (a pg_stat_activity condition),
// waited for up to ten seconds; 0 when none came.
int ServerProcess(const QString& database, const QString& where) {
    for (int i = 0; i < 200; ++i) {
        const std::string pid = Psql("postgres", "SELECT min(pid) FROM pg_stat_activity WHERE datname = '" +
                                                     database + "' AND " + where);
        if (!pid.empty())
            return std::stoi(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

TEST_F(ServerWorkstations, ACommandWhoseServerFallsSilentEndsInWordsAndWritesNothing) {
    ASSERT_EQ(Cli(1, {"subject", "add", "--no", "S1", "--name", "Lin"}).exitCode, 0);
    // A transfer file with another subject, made in a working directory of its own.
    const QString transfer = tmp.path() + "/transfer";
    ASSERT_TRUE(QDir().mkpath(transfer));
    const auto localCli = [&](QStringList args) {
        return RunCli(args << "--workdir" << tmp.path() + "/local", OffscreenEnvironment(runtimeDir.path()),
                      90000);
    };
    ASSERT_EQ(localCli({"init"}).exitCode, 0);
    ASSERT_EQ(localCli({"subject", "add", "--no", "T1", "--name", "Transfer"}).exitCode, 0);
    ASSERT_EQ(localCli({"export", "--to", transfer, "--records"}).exitCode, 0);

    struct Case {
        const char* command;
        QStringList args;
        const char* words;
    };
    const Case cases[] = {
        {"save", {"save", "--subject", "S1", "--values", Values(40)}, "the database server did not answer"},
        {"import",
         {"import", "--from", transfer, "--records"},
         "無法連線到資料庫伺服器 !! 請排除問題後重新匯入資料。"},
    };
    for (const Case& c : cases) {
        // Another session holds the tables, so the command's write waits on the server; then the
        // server process serving the command stops, as a frozen server would.
        QProcess holder;
        holder.start("psql",
                     {"-X", "-q", "-d", ServerUrl(database), "-c",
                      "BEGIN; LOCK TABLE mecust, medata IN EXCLUSIVE MODE; SELECT pg_sleep(120); COMMIT"});
        ASSERT_GT(ServerProcess(database, "wait_event = 'PgSleep'"), 0);
        QProcess command;
        QProcessEnvironment env = OffscreenEnvironment(runtimeDir.path());
        env.insert("ORUK_SERVER_TIMEOUT", "3");
        command.setProcessEnvironment(env);
        command.start(ORUK_CLI_PATH, Args(1, c.args));
        const int backend = ServerProcess(database, "application_name = 'oruk' AND wait_event_type = 'Lock'");
        ASSERT_GT(backend, 0) << c.command;
        ASSERT_EQ(::kill(backend, SIGSTOP), 0);
        const bool ended = command.waitForFinished(40000);
        ::kill(backend, SIGCONT);
        if (!ended) {
            command.kill();
            command.waitForFinished();
        }
        Psql("postgres",
             "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE wait_event = 'PgSleep' "
             "AND datname = '" +
                 database + "'");
        holder.waitForFinished(30000);
        ASSERT_TRUE(ended) << c.command << " still waits for a server that does not answer";
        const std::string err = command.readAllStandardError().toStdString();
        EXPECT_EQ(command.exitStatus(), QProcess::NormalExit) << c.command;
        EXPECT_EQ(command.exitCode(), 1) << c.command << ": " << err;
        EXPECT_NE(err.find(c.words), std::string::npos) << c.command << ": " << err;
    }
    EXPECT_EQ(Psql(database, "SELECT count(*) FROM medata"), "0");
    EXPECT_EQ(Psql(database, "SELECT string_agg(custno, ',') FROM mecust"), "S1");
}

TEST(ServerOverTls, ACertifiedServerIsUsedAndAWrongAuthorityIsRefusedInWords) {
    if (!PostgresInstalled())
        GTEST_SKIP() << "PostgreSQL is not installed: the server workstation tests are skipped";
    QTemporaryDir tmp, runtimeDir;
    const std::string link = tmp.path().toStdString() + "/tls";
    ASSERT_EQ(test::TestServerScript("start-tls", link), 0);
    struct Stop {
        std::string link;
        ~Stop() { test::TestServerScript("stop", link); }
    } stop{link};
    std::string port;
    std::ifstream(link + "/port") >> port;
    ASSERT_FALSE(port.empty());
    const auto run = [&](const QString& query, QStringList args) {
        const QString url =
            QString::fromStdString("postgresql://oruk@localhost:" + port + "/postgres?") + query;
        return RunCli(args << "--workdir" << tmp.path() + "/ws"
                           << "--database" << url,
                      OffscreenEnvironment(runtimeDir.path()), 90000);
    };
    const QString ca = QString::fromStdString(link + "/ca.crt");
    const QString verified = "sslmode=verify-full&sslrootcert=" + ca;
    // The server lets TCP clients in over TLS only, so these went through the verified connection.
    const CliRun added = run(verified, {"subject", "add", "--no", "T1", "--name", "Tls"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const CliRun listed = run(verified, {"subjects"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("T1"), std::string::npos) << listed.out;

    const std::pair<QString, const char*> refused[] = {
        {"sslmode=verify-full&sslrootcert=" + QString::fromStdString(link + "/wrong-ca.crt"),
         "伺服器的憑證無法以位址中 sslrootcert 指定的憑證驗證"},
        {"sslmode=verify-full&sslrootcert=" + QString::fromStdString(link + "/none.crt"),
         "找不到或無法讀取位址中 sslrootcert 指定的憑證檔"},
        {"sslmode=disable", "伺服器只接受加密連線；請在位址加上 sslmode=verify-full 與 sslrootcert。"},
    };
    for (const auto& [query, words] : refused) {
        const CliRun r = run(query, {"subjects"});
        EXPECT_EQ(r.exitCode, 1) << query.toStdString();
        EXPECT_NE(r.err.find("無法連線到資料庫伺服器：postgresql://oruk@localhost:" + port),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
    }
}

TEST_F(ServerWorkstations, MigrateCopiesALocalDatabaseIntoAnEmptyOneOnly) {
    const QString local = tmp.path() + "/local";
    const auto localCli = [&](QStringList args) {
        return RunCli(args << "--workdir" << local, OffscreenEnvironment(runtimeDir.path()), 90000);
    };
    ASSERT_EQ(localCli({"init"}).exitCode, 0);
    ASSERT_EQ(localCli({"subject", "add", "--no", "L1", "--name", "Local"}).exitCode, 0);
    ASSERT_EQ(localCli({"save", "--subject", "L1", "--values", Values(44)}).exitCode, 0);

    Psql("postgres", "CREATE DATABASE " + database + "_m");
    const CliRun moved = localCli({"migrate", "--to", ServerUrl(database + "_m")});
    EXPECT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_NE(moved.out.find("MECUST 1 MEDATA 1"), std::string::npos) << moved.out;
    const CliRun again = localCli({"migrate", "--to", ServerUrl(database + "_m")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already holds records"), std::string::npos) << again.err;
    EXPECT_EQ(Psql(database + "_m", "SELECT count(*) FROM mecust"), "1");
    EXPECT_EQ(localCli({"migrate", "--to", "oruk6.mdb"}).exitCode, 2);
    Psql("postgres", "DROP DATABASE " + database + "_m WITH (FORCE)");
}

} // namespace
} // namespace oruk
