// The record windows on a large database: 100,000 subjects and 1,000,000 measurements. The subject
// list (first screen, re-sort on a header click, prefix search) is timed beside the same work done
// by loading every row into the grid; the record browser by its first screen and by the time from
// a subject change to the filled measurement grid, beside the measurements read by a table scan.
// Run by hand: build/bin/record_windows_bench [--rows-scale=0.1 for a quick look]

#include "core/OleDate.h"
#include "core/SharedState.h"
#include "db/NumberKey.h"
#include "db/Schema.h"
#include "records/Records.h"
#include "records/gui/MeRead.h"
#include "widgets/MeasurementGrid.h"
#include "widgets/SubjectList.h"
#include "widgets/SubjectListModel.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace oruk;
using namespace oruk::gui;

namespace {

// Scaled by --rows-scale with a floor of 100. A scale of 0.1 gives 10,000 subjects.
int g_subjects = 100000;
// With 100,000 subjects this yields 1,000,000 measurement rows.
constexpr int kMeasurementsPerSubject = 10;

fs::path g_dir;
std::unique_ptr<DbSession> g_main;
std::unique_ptr<Records> g_records;
SharedState g_state;

// Zero-padded to six digits: 54321 gives "S054321" and 7 gives "S000007", matching the texts the
// searches and lookups use.
QString Number(int n) {
    return QString("S%1").arg(n, 6, 10, QChar('0'));
}

void Generate() {
    const auto start = std::chrono::steady_clock::now();
    fs::create_directories(g_dir);
    CreateMainFile(g_dir / dbfiles::Main);
    DbSession db(g_dir / dbfiles::Main, DbMode::ReadWrite);
    db.Exec("PRAGMA synchronous=OFF"); // generation only
    // The fixed seed repeats the same names, phones, births and values on every run.
    std::mt19937 rng(7);
    // pick draws 0..9, one index into the ten entries of names.
    std::uniform_int_distribution<int> birth(15000, 40000), digit(0, 9), pick(0, 9);
    std::uniform_real_distribution<double> value(20, 90);
    const char* const names[] = {"Chen", "Lin", "Wang", "Li", "Wu", "陳", "林", "黃", "張", "李"};
    DbTransaction tx(db);
    QSqlQuery subject = db.Prepare("INSERT INTO MECUST (CUSTNO, NAME, SEX, DBIRTH, ADDR, TEL, EMAIL, PREMEA) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    QString cols = "CUSTNO, MEDATE, MEVOTA", marks = "?, ?, ?";
    // Adds the 24 point columns ME1..ME24 with one placeholder each.
    for (int i = 1; i <= 24; ++i)
        cols += QString(", ME%1").arg(i), marks += ", ?";
    QSqlQuery measurement = db.Prepare("INSERT INTO MEDATA (" + cols + ") VALUES (" + marks + ")");
    for (int i = 0; i < g_subjects; ++i) {
        // Subject numbers arrive spread over the key space instead of ascending. With 100,000
        // subjects, i=1 gives 7919 and i=2 gives 15838. The product is taken in long long so it
        // cannot overflow int at larger counts.
        const int n = static_cast<int>((static_cast<long long>(i) * 7919) % g_subjects);
        QString tel = "09";
        for (int k = 0; k < 8; ++k)
            tel += QChar('0' + digit(rng));
        // This equals the date of the subject's last measurement (m=9), written into PREMEA. For
        // example, n=1234 gives 44000+270+234+0.4 = 44504.4.
        const double latest = 44000.0 + (kMeasurementsPerSubject - 1) * 30 + (n % 500) + 0.4;
        DbSession::Run(subject,
                       {Number(n), QString(names[pick(rng)]) + names[pick(rng)], n % 2, birth(rng),
                        QString("台北市 %1 路").arg(n), tel, QString("u%1@example.com").arg(n), latest});
        for (int m = 0; m < kMeasurementsPerSubject; ++m) {
            // Dates step by 30 per measurement, and MEVOTA alternates 0 and 1.
            QVariantList v{Number(n), 44000.0 + m * 30 + (n % 500) + 0.4, m % 2};
            for (int p = 1; p <= 24; ++p)
                v << value(rng);
            DbSession::Run(measurement, v);
        }
    }
    tx.Commit();
    FillNumberKeys(db);
    // Runs after the commit and gathers the table statistics SQLite's planner uses to choose
    // between indexes.
    db.Exec("ANALYZE");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "generated " << g_subjects << " subjects and " << g_subjects * kMeasurementsPerSubject
              << " measurements in " << s << " s\n";
}

// The grid painted as the operator sees it: every visible cell asks its model for its data.
void Paint(QTableView* grid) {
    // repaint paints synchronously, unlike update, so the painting falls inside the timed
    // iteration.
    grid->viewport()->repaint();
}

// ---- subject list

void BM_SubjectList_FirstScreen(benchmark::State& state) {
    // A fresh list is built on every iteration, so opening and the first paint are both measured.
    for (auto _ : state) {
        // Reset on every iteration so each list opens sorted on column 1, whatever the shared
        // state holds.
        g_state.SortColumn = 1;
        SubjectList list(*g_records, g_state);
        list.resize(1100, 700);
        list.show();
        list.Open();
        list.SelectRow(0);
        Paint(list.Grid);
        benchmark::DoNotOptimize(list.Model()->RowsRead());
    }
}

// Every row of the sort text loaded into a grid model before the first screen shows.
void BM_SubjectList_FirstScreen_AllRows(benchmark::State& state) {
    for (auto _ : state) {
        QTableView grid;
        QSqlQueryModel model;
        grid.setModel(&model);
        grid.resize(1100, 700);
        grid.show();
        model.setQuery(
            QSqlQuery(QString::fromStdString(SortSql(1)), QSqlDatabase::database(g_main->ConnectionName())));
        // QSqlQueryModel otherwise fetches lazily in batches. This loop loads every row before the
        // paint.
        while (model.canFetchMore())
            model.fetchMore();
        Paint(&grid);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_SubjectList_Resort(benchmark::State& state) {
    g_state.SortColumn = 1;
    SubjectList list(*g_records, g_state);
    list.resize(1100, 700);
    list.show();
    list.Open();
    // The list is positioned before timing starts. The label afterwards shows which subject the
    // list holds after the last header click.
    list.PositionOnNumber("S054321");
    int column = 2;
    for (auto _ : state) {
        list.ClickHeader(column);
        Paint(list.Grid);
        // Alternates between columns 2 and 7, so every click changes the sort.
        column = column == 2 ? 7 : 2;
    }
    state.SetLabel(list.CurrentNumber());
}

// The re-sorted text loaded whole, then walked to the remembered subject.
void BM_SubjectList_Resort_AllRows(benchmark::State& state) {
    QTableView grid;
    QSqlQueryModel model;
    grid.setModel(&model);
    grid.resize(1100, 700);
    grid.show();
    int column = 2;
    for (auto _ : state) {
        model.setQuery(QSqlQuery(QString::fromStdString(SortSql(column)),
                                 QSqlDatabase::database(g_main->ConnectionName())));
        while (model.canFetchMore())
            model.fetchMore();
        int row = 0;
        // A linear walk on column 0. If no row matches, row ends at rowCount and scrollTo receives
        // an invalid index.
        while (row < model.rowCount() && model.index(row, 0).data().toString() != "S054321")
            ++row;
        grid.scrollTo(model.index(row, 0));
        Paint(&grid);
        column = column == 2 ? 7 : 2;
    }
}

void BM_SubjectList_PrefixSearch(benchmark::State& state) {
    g_state.SortColumn = 1;
    SubjectList list(*g_records, g_state);
    list.resize(1100, 700);
    list.show();
    list.Open();
    // The three prefixes are cycled by i%3, so consecutive searches land in different places.
    const char* texts[] = {"S0777", "S0123", "S0999"};
    int i = 0;
    for (auto _ : state) {
        // The text is set and Search is called directly, so only the search and the repaint are
        // timed.
        list.SearchBox->setText(texts[i++ % 3]);
        list.Search();
        Paint(list.Grid);
    }
    state.SetLabel(list.CurrentNumber());
}

// The whole list loaded, then walked to the first row that begins with the text.
void BM_SubjectList_PrefixSearch_AllRows(benchmark::State& state) {
    QTableView grid;
    QSqlQueryModel model;
    grid.setModel(&model);
    grid.resize(1100, 700);
    grid.show();
    const char* texts[] = {"S0777", "S0123", "S0999"};
    int i = 0;
    for (auto _ : state) {
        model.setQuery(
            QSqlQuery(QString::fromStdString(SortSql(1)), QSqlDatabase::database(g_main->ConnectionName())));
        while (model.canFetchMore())
            model.fetchMore();
        const QString text = texts[i++ % 3];
        int row = 0;
        // Stops at the first row whose column 0 text starts with the prefix, mirroring the indexed
        // search with a full load in front of it.
        while (row < model.rowCount() && !model.index(row, 0).data().toString().startsWith(text))
            ++row;
        grid.scrollTo(model.index(row, 0));
        Paint(&grid);
    }
}

// ---- record browser

void BM_Browser_FirstScreen(benchmark::State& state) {
    // Set once before the loop. Each browser opens on this subject.
    g_state.subject.CustNo = "S050000";
    for (auto _ : state) {
        g_state.SortColumn = 1;
        TMeread browser(*g_main, g_state, nullptr);
        browser.show();
        Paint(browser.Subjects->Grid);
        Paint(browser.Measurements);
        benchmark::DoNotOptimize(browser.Measurements->Count());
    }
}

void BM_Browser_SubjectChangeToFilledGrid(benchmark::State& state) {
    g_state.SortColumn = 1;
    TMeread browser(*g_main, g_state, nullptr);
    browser.show();
    std::mt19937 rng(3);
    // Draws any row of the list. The fixed seed repeats the same sequence of rows on every run.
    std::uniform_int_distribution<int> row(0, g_subjects - 1);
    for (auto _ : state) {
        browser.Subjects->SelectRow(row(rng));
        Paint(browser.Subjects->Grid);
        Paint(browser.Measurements);
        benchmark::DoNotOptimize(browser.Measurements->Count());
    }
    // The count is for the last subject selected.
    state.SetLabel(std::to_string(browser.Measurements->Count()) + " measurements");
}

// The subject's measurements found by reading the whole measurement table.
void BM_Browser_SubjectChange_TableScan(benchmark::State& state) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> n(0, g_subjects - 1);
    for (auto _ : state) {
        // NOT INDEXED makes SQLite scan all of MEDATA instead of using an index on CUSTNO.
        QSqlQuery q = g_main->Exec("SELECT * FROM MEDATA NOT INDEXED WHERE CUSTNO = ? ORDER BY MEDATE DESC",
                                   {Number(n(rng))});
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

void RegisterAll() {
    // Wall-clock time in milliseconds. The fixed iteration counts keep the slow all-rows baselines
    // to a few passes.
    auto ms = [](benchmark::internal::Benchmark* b) { b->UseRealTime()->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("SubjectList/first_screen", BM_SubjectList_FirstScreen)->Iterations(20));
    ms(benchmark::RegisterBenchmark("SubjectList/first_screen_all_rows", BM_SubjectList_FirstScreen_AllRows)
           ->Iterations(3));
    ms(benchmark::RegisterBenchmark("SubjectList/resort_header_click", BM_SubjectList_Resort)
           ->Iterations(20));
    ms(benchmark::RegisterBenchmark("SubjectList/resort_all_rows", BM_SubjectList_Resort_AllRows)
           ->Iterations(3));
    ms(benchmark::RegisterBenchmark("SubjectList/prefix_search", BM_SubjectList_PrefixSearch)
           ->Iterations(30));
    ms(benchmark::RegisterBenchmark("SubjectList/prefix_search_all_rows", BM_SubjectList_PrefixSearch_AllRows)
           ->Iterations(3));
    ms(benchmark::RegisterBenchmark("Browser/first_screen", BM_Browser_FirstScreen)->Iterations(10));
    ms(benchmark::RegisterBenchmark("Browser/subject_change_to_filled_grid",
                                    BM_Browser_SubjectChangeToFilledGrid)
           ->Iterations(200));
    ms(benchmark::RegisterBenchmark("Browser/subject_change_table_scan", BM_Browser_SubjectChange_TableScan)
           ->Iterations(5));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows-scale=", 13) == 0) {
            // For example, 0.1 gives 10,000 subjects, while 0.0001, or a non-numeric value that
            // atof reads as 0, falls to the floor of 100.
            g_subjects = std::max(100, static_cast<int>(g_subjects * std::atof(argv[i] + 13)));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    // The process id in the name keeps concurrent runs in separate directories.
    g_dir = fs::temp_directory_path() / ("oruk-record-windows-bench-" + std::to_string(::getpid()));
    Generate();
    g_main = std::make_unique<DbSession>(g_dir / dbfiles::Main, DbMode::ReadWrite);
    g_records = std::make_unique<Records>(*g_main);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Records is released before the session it was built on.
    g_records.reset();
    g_main.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove_all(g_dir, ec);
    return 0;
}
