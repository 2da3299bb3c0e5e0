// A client's history over 1,000 visits: the engine (visits read and analysed), the chart drawn on
// the painter canvas, and the history window's first paint, beside the comparison window's drawing
// and first paint measured in the same run. Target: the history window's first paint under 50 ms.
// Run by hand: build/bin/history_bench [--visits=N]

#include "charts/Comparison.h"
#include "charts/HistoryChart.h"
#include "charts/painter/ChartOutput.h"
#include "core/SharedState.h"
#include "db/Schema.h"
#include "records/Records.h"
#include "records/SubjectHistory.h"
#include "records/gui/HistoryWindow.h"
#include "records/gui/MeCompare.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace oruk;
using namespace oruk::gui;

namespace {

// Number of visits generated for subject B-1. main replaces it with the --visits=N value, clamped
// to at least 2, so that the first and last entries of VisitsOf are distinct visits for the
// comparison chart.
int g_visits = 1000;
fs::path g_dir;
// Opened in main only after Generate has closed its own session. It is reset after g_records at
// exit because Records is constructed on *g_main.
std::unique_ptr<DbSession> g_main;
std::unique_ptr<Records> g_records;
// Filled in main with B-1's latest measurement before any benchmark runs. Both windows are built
// from it.
SharedState g_state;
Subject g_subject;

void Generate() {
    fs::create_directories(g_dir);
    CreateMainFile(g_dir / dbfiles::Main);
    DbSession db(g_dir / dbfiles::Main, DbMode::ReadWrite);
    db.Exec("PRAGMA synchronous=OFF"); // generation only
    Records records(db);
    Subject s;
    s.CustNo = "B-1";
    s.Name = "王小明";
    s.Birth = 25000;
    records.AddSubject(s);
    // The fixed seed makes every run write the same values.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(15, 90);
    QString cols = "CUSTNO, MEDATE, MEVOTA", marks = "?, ?, ?";
    for (int i = 1; i <= kPointCount; ++i)
        cols += QString(", ME%1").arg(i), marks += ", ?";
    // All visit rows go in under one transaction and are committed together by the Commit below.
    DbTransaction tx(db);
    QSqlQuery insert = db.Prepare("INSERT INTO MEDATA (" + cols + ") VALUES (" + marks + ")");
    for (int v = 0; v < g_visits; ++v) {
        // Visit dates rise strictly with v: v=0 gives 42000.4 and v=10 gives 42035.4.
        QVariantList row{"B-1", 42000.0 + v * 3.5 + 0.4, 0};
        // Each point is base times a factor from 0.7 up to 1.3, because (value-15)/75 lies in
        // [0,1). For example, a draw of 52.5 gives 0.5 and a factor of 1.0.
        const double base = value(rng);
        // Point 24 is written as 0.0 on the visits where v%97 is 5, that is v=5, 102, 199 and so
        // on.
        for (int i = 1; i <= kPointCount; ++i)
            row << (v % 97 == 5 && i == 24 ? 0.0 : base * (0.7 + 0.6 * (value(rng) - 15) / 75));
        DbSession::Run(insert, row);
    }
    tx.Commit();
}

void BM_History_Engine(benchmark::State& state) {
    for (auto _ : state) {
        // The whole history is read and analysed on every iteration. Its visit count goes to
        // DoNotOptimize so the work cannot be dropped.
        const SubjectHistory h = LoadSubjectHistory(*g_records, g_subject, g_state.tables);
        benchmark::DoNotOptimize(h.history.visits.size());
    }
    state.SetLabel(std::to_string(g_visits) + " visits read and analysed");
}

void BM_History_ChartDraw(benchmark::State& state) {
    // Loaded once outside the loop, so only the drawing on the 1150×480 canvas is timed.
    const SubjectHistory h = LoadSubjectHistory(*g_records, g_subject, g_state.tables);
    for (auto _ : state) {
        const QImage image = RenderImage(
            [&](Canvas& c) {
                DrawHistoryChart(c, HistoryChartInput{&h.history, 0});
            },
            1150, 480);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_History_WindowFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        // Construction, loading, show and grab all fall inside one iteration. The window is
        // destroyed at the end of each iteration.
        THistoryWindow window(*g_main, g_state, g_subject);
        window.show();
        const QPixmap shot = window.grab(); // every child painted once
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

void BM_Comparison_ChartDraw(benchmark::State& state) {
    // source is the first visit returned and comparison the last, so this relies on B-1 having at
    // least one visit.
    const auto visits = g_records->VisitsOf("B-1");
    ComparisonInput in;
    in.source = MakeComparisonSide("B-1", "王小明", visits.front(), in.tables);
    in.comparison = MakeComparisonSide("B-1", "王小明", visits.back(), in.tables);
    for (auto _ : state) {
        const QImage image = RenderImage([&](Canvas& c) { DrawComparisonChart(c, in); }, 1150, 480);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Comparison_WindowFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        // Opens on the current measurement held in g_state.
        TMeCompare window(g_state, *g_main);
        window.show();
        const QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}

void RegisterAll() {
    // Reports wall-clock time in milliseconds, so time spent outside the process's own CPU work,
    // such as database reads and painting, counts.
    auto ms = [](benchmark::internal::Benchmark* b) { b->UseRealTime()->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("History/engine", BM_History_Engine)->Iterations(20));
    ms(benchmark::RegisterBenchmark("History/chart_draw", BM_History_ChartDraw)->Iterations(20));
    ms(benchmark::RegisterBenchmark("History/window_first_paint", BM_History_WindowFirstPaint)
           ->Iterations(10));
    ms(benchmark::RegisterBenchmark("Comparison/chart_draw", BM_Comparison_ChartDraw)->Iterations(20));
    ms(benchmark::RegisterBenchmark("Comparison/window_first_paint", BM_Comparison_WindowFirstPaint)
           ->Iterations(10));
}

} // namespace

int main(int argc, char** argv) {
    // An existing platform setting is kept. Otherwise the offscreen platform lets the run work
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before argv is scanned, because QApplication takes argc by reference and removes the
    // Qt options it recognises.
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        // The flag is shifted out of argv so benchmark::Initialize never sees it. "--visits=1" and
        // a non-numeric value, which atoi reads as 0, both become 2.
        if (std::strncmp(argv[i], "--visits=", 9) == 0) {
            g_visits = std::max(2, std::atoi(argv[i] + 9));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    // The process id in the name keeps parallel runs from sharing one file.
    g_dir = fs::temp_directory_path() / ("oruk-history-bench-" + std::to_string(::getpid()));
    Generate();
    g_main = std::make_unique<DbSession>(g_dir / dbfiles::Main, DbMode::ReadWrite);
    g_records = std::make_unique<Records>(*g_main);
    // Dereferenced without a check because Generate has just added B-1.
    g_subject = *g_records->FindSubject("B-1");
    // The comparison window opens on the current measurement: the subject's latest.
    LoadIntoSharedState(g_state, *g_records->LoadMeasurement(g_records->VisitsOf("B-1").back().MKey));
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_records.reset();
    g_main.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing at exit.
    fs::remove_all(g_dir, ec);
    return 0;
}
