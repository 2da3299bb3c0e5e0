// The main database on a PostgreSQL server beside the same work on the local SQLite file, with
// 100,000 subjects and 1,000,000 measurements in each: the subject list's first screen, prefix
// search, one subject's measurements, a durable save and an import of every subject and
// measurement from a transfer file. The server is a throwaway one of its own
// (tools/pgtest-server.sh --durable: fsync and synchronous commit on), reached through its Unix
// socket ("server") and over TCP to 127.0.0.1 ("tcp"). Run by hand:
//   build/bin/server_bench [--rows-scale=0.1 for a quick look]

#include "core/OleDate.h"
#include "db/DatabaseStartup.h"
#include "db/NumberKey.h"
#include "db/Schema.h"
#include "db/ServerDatabase.h"
#include "records/Records.h"
#include "records/Transfer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace oruk;

namespace {

int g_subjects = 100000;
constexpr int kMeasurementsPerSubject = 10;
constexpr int kScreenRows = 40;

fs::path g_dir;
std::unique_ptr<DbSession> g_sqlite, g_server, g_tcp;

std::string SubjectNumber(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "S%06d", i);
    return buf;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void GenerateSqlite(const fs::path& file) {
    const auto start = std::chrono::steady_clock::now();
    CreateTemplateFile(file);
    DbSession db(file, DbMode::ReadWrite);
    db.Exec("PRAGMA synchronous=OFF"); // generation only
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> birth(15000, 40000), pick(0, 19);
    std::uniform_real_distribution<double> value(20, 90);
    const char* const syllables[] = {"Chen", "Lin",  "Wang", "Li", "Zhang", "Liu", "Huang",
                                     "Wu",   "Tsai", "Yang", "陳", "林",    "黃",  "張",
                                     "李",   "王",   "吳",   "劉", "蔡",    "楊"};
    DbTransaction tx(db);
    QSqlQuery subject =
        db.Prepare("INSERT INTO MECUST (CUSTNO, NAME, SEX, DBIRTH, TEL) VALUES (?, ?, ?, ?, ?)");
    QString cols = "CUSTNO, MEDATE, MEVOTA", marks = "?, ?, ?";
    for (int i = 1; i <= 24; ++i)
        cols += QString(", ME%1").arg(i), marks += ", ?";
    QSqlQuery measurement = db.Prepare("INSERT INTO MEDATA (" + cols + ") VALUES (" + marks + ")");
    for (int i = 0; i < g_subjects; ++i) {
        const int n = static_cast<int>((static_cast<long long>(i) * 7919) % g_subjects);
        const QString no = QString::fromStdString(SubjectNumber(n));
        DbSession::Run(subject, {no, QString(syllables[pick(rng)]) + syllables[pick(rng)], n % 2, birth(rng),
                                 QString("09%1").arg(n, 8, 10, QChar('0'))});
        for (int m = 0; m < kMeasurementsPerSubject; ++m) {
            QVariantList v{no, 44000.0 + m * 30 + (n % 500) + 0.4, m % 2};
            for (int p = 1; p <= 24; ++p)
                v << value(rng);
            DbSession::Run(measurement, v);
        }
    }
    RecomputeLatestMeasurementDates(db);
    tx.Commit();
    EnsureNumberKeys(db); // the folded numbers the look-ups compare with, as the start-up sets them
    db.Exec("ANALYZE");
    std::cerr << "SQLite: " << g_subjects << " subjects, " << g_subjects * kMeasurementsPerSubject
              << " measurements generated in " << Seconds(start) << " s\n";
}

DbSession& Engine(int engine) {
    return engine == 0 ? *g_sqlite : engine == 1 ? *g_server : *g_tcp;
}
const char* EngineName(int engine) {
    return engine == 0 ? "sqlite" : engine == 1 ? "server" : "tcp";
}

void BM_FirstScreen(benchmark::State& state) {
    Records records(Engine(static_cast<int>(state.range(0))));
    const int sort = static_cast<int>(state.range(1));
    for (auto _ : state) {
        auto rows = records.ListSubjects(sort, 0, kScreenRows);
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(records.SubjectCount());
    }
}

void BM_PrefixSearch(benchmark::State& state) {
    Records records(Engine(static_cast<int>(state.range(0))));
    const int sort = static_cast<int>(state.range(1));
    const std::string text = sort == 1 ? "S0500" : sort == 2 ? "Lin" : ShortDateText(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(records.Search(sort, text));
}

void BM_SubjectMeasurements(benchmark::State& state) {
    Records records(Engine(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto rows = records.MeasurementsOf("s012345");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_DurableSave(benchmark::State& state) {
    Records records(Engine(static_cast<int>(state.range(0))));
    MeasurementRecord r;
    r.Values.fill(55);
    double date = 46500;
    for (auto _ : state) {
        r.MeDate = (date += 0.001);
        benchmark::DoNotOptimize(records.SaveMeasurement("S000124", r));
    }
}

// CPU seconds this process has used so far.
double OwnCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// CPU seconds the server process serving `db` has used so far (the server runs on this machine);
// 0 when it cannot be read.
double ServerCpuSeconds(DbSession& db) {
    const int pid = db.Scalar("SELECT pg_backend_pid()").toInt();
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    // utime and stime are the 14th and 15th fields; the text after ")" starts at the 3rd.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Every subject and measurement brought back from a transfer file, replacing what is there: into
// the SQLite file and into the server (socket) in the same iteration, so the ratio compares like
// with like on a machine whose load changes.
void BM_ImportReplaceAll(benchmark::State& state) {
    TransferObserver observer;
    const fs::path usb = g_dir / "usb";
    fs::create_directories(usb);
    if (!fs::exists(g_dir / dbfiles::Template))
        CreateTemplateFile(g_dir / dbfiles::Template); // what an export fills
    const auto exported = ExportTransfer(*g_sqlite, g_dir, usb, {false, true}, observer);
    if (!exported.ok) {
        state.SkipWithError(exported.message.c_str());
        return;
    }
    double seconds[2] = {0, 0}, ownCpu[2] = {0, 0}, serverCpu = 0;
    for (auto _ : state) {
        for (int engine : {0, 1}) {
            const fs::path work = g_dir / ("work-" + std::to_string(engine));
            fs::create_directories(work);
            const double cpuBefore = OwnCpuSeconds();
            const double serverBefore = engine == 1 ? ServerCpuSeconds(Engine(engine)) : 0;
            const auto start = std::chrono::steady_clock::now();
            const auto in = ImportTransfer(Engine(engine), work, usb, {false, true}, true, observer);
            seconds[engine] += Seconds(start);
            ownCpu[engine] += OwnCpuSeconds() - cpuBefore;
            if (engine == 1)
                serverCpu += ServerCpuSeconds(Engine(engine)) - serverBefore;
            if (!in.ok)
                state.SkipWithError((std::string(EngineName(engine)) + ": " + in.message).c_str());
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(g_subjects) * (1 + kMeasurementsPerSubject);
    state.counters["sqlite s"] = seconds[0] / n;
    state.counters["server s"] = seconds[1] / n;
    state.counters["ratio"] = seconds[1] / seconds[0];
    // Where the time goes: this process's CPU in each import, and the server process's in its own.
    state.counters["sqlite cpu"] = ownCpu[0] / n;
    state.counters["server: our cpu"] = ownCpu[1] / n;
    state.counters["server: its cpu"] = serverCpu / n;
}

void RegisterAll() {
    benchmark::RegisterBenchmark("ImportReplaceAll/sqlite+server", BM_ImportReplaceAll)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    for (int engine : {0, 1, 2}) {
        const std::string e = EngineName(engine);
        for (int sort : {1, 2, -6})
            benchmark::RegisterBenchmark(("FirstScreen/" + e + "/sort:" + std::to_string(sort)).c_str(),
                                         BM_FirstScreen)
                ->Args({engine, sort})
                ->Unit(benchmark::kMillisecond);
        for (int sort : {1, 2, 4})
            benchmark::RegisterBenchmark(("PrefixSearch/" + e + "/sort:" + std::to_string(sort)).c_str(),
                                         BM_PrefixSearch)
                ->Args({engine, sort})
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("SubjectMeasurements/" + e).c_str(), BM_SubjectMeasurements)
            ->Args({engine})
            ->Unit(benchmark::kMillisecond);
        if (engine == 2)
            continue; // a save waits for the disk, not the connection
        benchmark::RegisterBenchmark(("DurableSave/" + e).c_str(), BM_DurableSave)
            ->Args({engine})
            ->Iterations(50)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

int Script(const std::string& command, const fs::path& link, const char* extra = "") {
    const std::string line =
        "bash '" ORUK_SOURCE_DIR "/tools/pgtest-server.sh' " + command + " '" + link.string() + "' " + extra;
    return std::system(line.c_str());
}

// The throwaway server listens on its socket only: it is restarted to take TCP connections from
// 127.0.0.1 as well, on the same port.
bool OpenTcp(const fs::path& link) {
    const fs::path folder = fs::canonical(link);
    std::string options;
    {
        std::ifstream in(folder / "options");
        std::getline(in, options);
    }
    const std::string socketOnly = "listen_addresses=''";
    const auto at = options.find(socketOnly);
    if (at == std::string::npos)
        return false;
    options.replace(at, socketOnly.size(), "listen_addresses=127.0.0.1");
    if (Script("halt", link) != 0)
        return false;
    std::ofstream(folder / "options") << options << "\n";
    std::ofstream(folder / "data" / "pg_hba.conf", std::ios::app) << "host all oruk 127.0.0.1/32 trust\n";
    return Script("resume", link) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows-scale=", 13) == 0) {
            g_subjects = std::max(100, static_cast<int>(g_subjects * std::atof(argv[i] + 13)));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    g_dir = fs::temp_directory_path() / ("oruk-server-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    const fs::path link = g_dir / "pg";
    if (Script("start", link, "--durable") != 0 || !OpenTcp(link)) {
        std::cerr << "the benchmark server did not start (is PostgreSQL installed?)\n";
        return 1;
    }
    int rc = 0;
    try {
        GenerateSqlite(g_dir / dbfiles::Main);
        g_sqlite = std::make_unique<DbSession>(g_dir / dbfiles::Main, DbMode::ReadWrite);
        const auto address =
            *ParseServerUrl("postgresql:///postgres?host=" + link.string() + "&port=54329&user=oruk");
        {
            DbSession admin(address);
            admin.Exec("CREATE DATABASE oruk_bench");
        }
        auto server = address;
        server.database = "oruk_bench";
        g_server = OpenServerMainDatabase(server);
        const auto start = std::chrono::steady_clock::now();
        const MigrationResult copied = MigrateToServer(*g_sqlite, *g_server);
        if (!copied.ok)
            throw DbError(copied.refusal);
        g_server->Exec("ANALYZE");
        g_tcp = OpenServerMainDatabase(*ParseServerUrl("postgresql://oruk@127.0.0.1:54329/oruk_bench"));
        std::cerr << "server: the same rows copied in " << Seconds(start) << " s\n";
        RegisterAll();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const DbError& e) {
        std::cerr << e.what() << "\n" << e.Detail() << "\n";
        rc = 1;
    }
    g_tcp.reset();
    g_server.reset();
    g_sqlite.reset();
    Script("stop", link);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return rc;
}
