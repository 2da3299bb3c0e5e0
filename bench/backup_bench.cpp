// The damage check that every start, export and import runs on the main database, and a checked
// backup (online copy, integrity check, row counts), on practices of 1,000 to 20,000 subjects
// with five measurements each.
#include "db/Backups.h"
#include "db/DatabaseCheck.h"
#include "db/DbSession.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>

using namespace oruk;

namespace {

// Builds one QCoreApplication for the whole process on first call. argc and argv are static
// because Qt keeps references to them for the application's lifetime, and the object is never
// deleted.
QCoreApplication& App() {
    static int argc = 1;
    static char arg0[] = "backup_bench";
    static char* argv[] = {arg0, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Creates a fresh main file in the temporary directory and fills it with `subjects` MECUST rows,
// each with five MEDATA rows of 24 values. For example, 1,000 subjects give 5,000 measurement
// rows.
std::filesystem::path Practice(const QTemporaryDir& dir, int subjects) {
    const auto file = std::filesystem::path(dir.path().toStdString()) / "oruk6.mdb";
    CreateMainFile(file);
    DbSession db(file, DbMode::ReadWrite);
    // All inserts go into one transaction, committed once at the end, rather than one commit per
    // row.
    db.Exec("BEGIN");
    for (int s = 0; s < subjects; ++s) {
        // Pads the number to six digits, so subject 42 becomes P000042.
        const QString no = QString("P%1").arg(s, 6, 10, QChar('0'));
        db.Exec("INSERT INTO MECUST (CUSTNO, NAME) VALUES (?, ?)", {no, QString("Name %1").arg(s)});
        for (int m = 0; m < 5; ++m) {
            QString cols = "CUSTNO, MEDATE", marks = "?, ?";
            QVariantList values{no, 46000.0 + m};
            for (int p = 1; p <= 24; ++p) {
                cols += QString(", ME%1").arg(p);
                marks += ", ?";
                values << 30.0 + p + m;
            }
            db.Exec("INSERT INTO MEDATA (" + cols + ") VALUES (" + marks + ")", values);
        }
    }
    db.Exec("COMMIT");
    return file;
}

void BM_DamageCheck(benchmark::State& state) {
    App();
    QTemporaryDir dir;
    // The practice is built once per argument, before and outside the timed loop.
    const auto file = Practice(dir, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckDatabaseFile(file).Sound());
}
BENCHMARK(BM_DamageCheck)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CheckedBackup(benchmark::State& state) {
    App();
    QTemporaryDir dir;
    const auto file = Practice(dir, static_cast<int>(state.range(0)));
    BackupSettings settings{file.parent_path() / "backup", 2};
    QDateTime when(QDate(2026, 1, 1), QTime(8, 0));
    for (auto _ : state) {
        // Moves the time forward one second per iteration, so each backup gets a different time.
        when = when.addSecs(1);
        benchmark::DoNotOptimize(MakeBackup(file, settings, BackupReason::ByRequest, when).ok);
    }
}
BENCHMARK(BM_CheckedBackup)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
