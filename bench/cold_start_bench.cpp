// Start to work, each sample a fresh process (cold: Qt, fonts, plugins, databases all new):
//  (a) from the launch of build/bin/oruk --simulate to the idle main window after the status check,
//      against the floor of a bare QApplication with an empty QMainWindow shown;
//  (b) from a click on "能量分析" of the measurement window to the painted analysis window, the
//      subject having 1,000 stored measurements, against the floor of a click that opens an empty
//      modal dialog in a fresh process.
// The waits the workstation prescribes are timed from the program's own milestones and shown
// apart: the status check's 1.5 s loop and the status window's 400 ms fade-out. Program time is
// the rest. Beside the wall clock, the processor time the process used (a busy machine disturbs it
// less). Medians over the runs; the floors are measured in the same rounds.
// Run by hand: build/bin/cold_start_bench [--runs=10] [--dir=EMPTY_DIR to keep the working directory]

#include "analysis/gui/Meany.h"
#include "app/gui/MeForm.h"
#include "app/gui/Milestones.h"
#include "app/gui/Workstation.h"
#include "app/gui/WorkstationApplication.h"
#include "db/DbSession.h"
#include "db/Schema.h"
#include "measurement/gui/Medec.h"
#include "records/Records.h"
#include "widgets/QtTranslations.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace oruk;
using namespace oruk::gui;

namespace {

const char* const kSubject = "B-1";
constexpr int kStoredMeasurements = 1000;
constexpr double kCheckLoopMs = 1500; // the status check's prescribed loop
constexpr double kFadeMs = 400;       // the status window's prescribed fade-out

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the child processes -----------------------------------------------------------------------

// Calls `then` the first time the event loop waits after `widget` (or one of its children) has
// painted: the window is on the screen and nothing is left to do.
class PaintWatch : public QObject {
public:
    PaintWatch(const std::function<bool(QWidget*)>& which, std::function<void()> painted,
               std::function<void()> idle)
        : which_(which), painted_(std::move(painted)), idle_(std::move(idle)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!done_ && e->type() == QEvent::Paint && o->isWidgetType() &&
            which_(static_cast<QWidget*>(o)->window())) {
            done_ = true;
            // Posted now, run once the whole window's paint pass has returned.
            QTimer::singleShot(0, qApp, [this] {
                painted_();
                auto once = std::make_shared<QMetaObject::Connection>();
                *once = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                [this, once] {
                                    disconnect(*once);
                                    idle_();
                                });
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<bool(QWidget*)> which_;
    std::function<void()> painted_, idle_;
    bool done_ = false;
};

// The floor: an empty main window shown; then a click that opens an empty modal dialog.
int FloorChild(int argc, char** argv) {
    Milestone("main");
    QApplication app(argc, argv);
    QMainWindow window;
    auto* open = new QPushButton(QStringLiteral("Open"), &window);
    window.setCentralWidget(open);
    QObject::connect(open, &QPushButton::clicked, &window, [&window] {
        QDialog dialog(&window);
        dialog.resize(1240, 800);
        PaintWatch watch([&dialog](QWidget* w) { return w == &dialog; }, [] { Milestone("dialog-painted"); },
                         [] {
                             Milestone("dialog-idle");
                             std::fflush(stderr);
                             _exit(0);
                         });
        dialog.exec();
    });
    PaintWatch watch([&window](QWidget* w) { return w == &window; }, [] {},
                     [open] {
                         Milestone("idle");
                         QTimer::singleShot(0, open, [open] {
                             Milestone("click");
                             open->click();
                         });
                     });
    window.showMaximized();
    return app.exec();
}

// The workstation as the program starts it, then the measurement window on the subject's newest
// stored measurement and a click on "能量分析".
// Every page of the open analysis window as a picture, SHOTS-1.png ... SHOTS-8.png, to compare
// what the operator sees before and after a change.
void SaveEveryPage(const QString& shots) {
    auto* window = qobject_cast<TMeany*>(QApplication::activeModalWidget());
    if (!window)
        return;
    for (int page = 0; page < window->PageControl1->count(); ++page) {
        window->PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        window->grab().save(shots + QStringLiteral("-%1.png").arg(page + 1));
    }
}

int AnalysisChild(int argc, char** argv, const fs::path& dir, const QString& shots) {
    Milestone("main");
    GuardedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    SetUpWorkstationApplication(app);
    InstallQtTranslations(app);
    WorkstationOptions options;
    options.workDir = dir;
    options.device = DeviceKind::Simulated;
    Workstation ws(options);
    std::unique_ptr<PaintWatch> watch;
    QObject::connect(&ws.MainWindow(), &TMeForm::firstActivationFinished, &app, [&](bool online) {
        if (!online)
            _exit(3);
        Records records(*ws.Connections().main);
        const auto newest = records.MeasurementsOf(kSubject, 0, 1);
        if (newest.empty())
            _exit(4);
        const auto loaded = records.LoadMeasurement(newest.front().MKey);
        if (!loaded)
            _exit(4);
        LoadIntoSharedState(ws.State(), *loaded);
        // Once the measurement window is up and idle: the click.
        auto* poll = new QTimer(&app);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, &app, [&, poll, shots] {
            auto* m = qobject_cast<TMedec*>(QApplication::activeModalWidget());
            if (!m || !m->isVisible())
                return;
            poll->stop();
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&, m, once] {
                    QObject::disconnect(*once);
                    QTimer::singleShot(0, m, [&, m] {
                        watch = std::make_unique<PaintWatch>(
                            [](QWidget* w) { return qobject_cast<TMeany*>(w) != nullptr; },
                            [] { Milestone("analysis-painted"); },
                            [shots] {
                                Milestone("analysis-idle");
                                if (!shots.isEmpty())
                                    SaveEveryPage(shots);
                                std::fflush(stderr);
                                _exit(0);
                            });
                        Milestone("click");
                        m->AnalysisButton->click();
                    });
                });
        });
        poll->start();
        QTimer::singleShot(0, &ws.MainWindow(),
                           [&ws] { ws.MainWindow().OpenSubWindow(SubWindow::Measurement); });
    });
    ws.MainWindow().showMaximized();
    return app.exec();
}

// ---- the launching process ---------------------------------------------------------------------

// Wall-clock nanoseconds after the launch and processor nanoseconds of the process, by milestone.
struct Milestones {
    std::map<std::string, long long> at, cpu;
    long long operator[](const std::string& name) { return at[name]; }
};

// Launches the program with milestones on, reads them until `last`, then ends it. Times are
// nanoseconds after the launch.
std::optional<Milestones> Launch(const std::vector<std::string>& args, const std::string& last) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "ORUK_MILESTONES=", 16) != 0)
            env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    env.emplace_back("ORUK_MILESTONES=1");
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const long long start = NowNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    Milestones seen;
    std::string buffer;
    bool ok = false;
    const long long deadline = start + 60'000'000'000LL;
    while (!ok && NowNs() < deadline) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            char name[128];
            long long ns = 0, cpu = 0;
            if (std::sscanf(line.c_str(), "oruk-milestone %127s %lld %lld", name, &ns, &cpu) == 3) {
                seen.at[name] = ns - start;
                seen.cpu[name] = cpu;
                ok = ok || last == name;
            }
        }
    }
    close(pipeFds[0]);
    kill(pid, SIGTERM); // the child we started; it may have left already
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ok)
        return std::nullopt;
    return seen;
}

double Ms(long long ns) {
    return ns / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

struct Series {
    std::string name;
    std::vector<double> values;
};

// Columns on a terminal: a Chinese character takes two, its UTF-8 three bytes.
std::string Padded(const std::string& text, std::size_t columns) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t bytes = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        width += bytes >= 3 ? 2 : 1;
        i += bytes;
    }
    return text + std::string(width < columns ? columns - width : 0, ' ');
}

void Print(const std::vector<Series>& series) {
    for (const Series& s : series) {
        const auto [lo, hi] = std::minmax_element(s.values.begin(), s.values.end());
        std::printf("  %s median %8.1f ms   (min %7.1f, max %7.1f, n=%zu)\n", Padded(s.name, 58).c_str(),
                    Median(s.values), s.values.empty() ? 0 : *lo, s.values.empty() ? 0 : *hi,
                    s.values.size());
    }
}

// A working directory as after the first start, with one subject of many stored measurements.
bool Install(const fs::path& dir) {
    if (auto error = PrepareWorkDir(dir)) {
        std::cerr << "cannot provision " << dir << ": " << *error << "\n";
        return false;
    }
    LoadWorkstationSettings(dir); // the settings file, so no first-start questions
    StartupObserver quiet;        // the main database made and brought up to date as a start does it
    StartupResult started = RunDatabaseStartup(dir, quiet);
    if (!started.ok) {
        std::cerr << "the database start-up failed in " << dir << "\n";
        return false;
    }
    DbSession& db = *started.connections.main;
    db.Exec("PRAGMA synchronous=OFF"); // generation only
    Records records(db);
    Subject s;
    s.CustNo = kSubject;
    s.Name = "王小明";
    s.Birth = 25000;
    records.AddSubject(s);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(20, 90), quality(60, 100);
    for (int v = 0; v < kStoredMeasurements; ++v) {
        MeasurementRecord r;
        r.MeDate = 42000.0 + v * 3.5 + 0.4;
        const double base = value(rng);
        for (int i = 1; i <= kPointCount; ++i) {
            r.Values[i] = base * (0.7 + 0.6 * (value(rng) - 20) / 70);
            r.Std[i] = quality(rng);
        }
        r.Memo = {"第 " + std::to_string(v + 1) + " 次"};
        if (!records.SaveMeasurement(kSubject, r))
            return false;
    }
    return true;
}

int Parent(int argc, char** argv) {
    int runs = 10;
    std::string keep; // --dir=PATH: the working directory stays there, for profiling a child
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--dir=", 6) == 0)
            keep = argv[i] + 6;
    }
    QCoreApplication core(argc, argv); // Qt Sql finds its driver through it
    QTemporaryDir tmp;
    const fs::path dir = keep.empty() ? fs::path(tmp.path().toStdString()) : fs::path(keep);
    if (!keep.empty() && fs::exists(dir) && !fs::is_empty(dir)) {
        std::cerr << dir << " is not empty\n";
        return 1;
    }
    if (!Install(dir))
        return 1;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string oruk = (self.parent_path() / "oruk").string();
    if (!fs::exists(oruk)) {
        std::cerr << "build/bin/oruk is missing: build the target oruk first\n";
        return 1;
    }

    Series floorStart{"floor: bare QApplication + empty QMainWindow, launch to idle", {}};
    Series startTotal{"oruk: launch to idle main window, all of it", {}};
    Series startCheck{"  of it the status check (prescribed loop 1500 ms)", {}};
    Series startFade{"  of it the status window's fade-out (prescribed 400 ms)", {}};
    Series startProgram{"  program time = all - 1500 - 400", {}};
    Series startBefore{"  launch to status check start", {}};
    Series startDatabases{"  status check end to databases ready", {}};
    Series startAfter{"  fade-out end to idle", {}};
    Series floorDialog{"floor: click to empty modal dialog painted", {}};
    Series floorDialogIdle{"floor: click to empty modal dialog idle", {}};
    Series analysisPainted{"oruk: click on 能量分析 to analysis window painted", {}};
    Series analysisIdle{"oruk: click on 能量分析 to analysis window idle", {}};
    Series floorStartCpu{"floor: processor time, launch to idle", {}};
    Series startCpu{"oruk: processor time, launch to status check start", {}};
    Series floorDialogCpu{"floor: processor time, click to dialog painted", {}};
    Series analysisCpu{"oruk: processor time, click on 能量分析 to painted", {}};

    // One round: every kind once, so that all see the same load of the machine.
    for (int run = 0; run < runs; ++run) {
        if (auto m = Launch({self.string(), "--child=floor"}, "dialog-idle")) {
            floorStart.values.push_back(Ms((*m)["idle"]));
            floorDialog.values.push_back(Ms((*m)["dialog-painted"] - (*m)["click"]));
            floorDialogIdle.values.push_back(Ms((*m)["dialog-idle"] - (*m)["click"]));
            floorStartCpu.values.push_back(Ms(m->cpu["idle"]));
            floorDialogCpu.values.push_back(Ms(m->cpu["dialog-painted"] - m->cpu["click"]));
        } else {
            std::cerr << "the floor process did not report\n";
            return 1;
        }
        if (auto m = Launch({oruk, "--simulate", "--workdir", dir.string()}, "idle")) {
            Milestones& t = *m;
            const double all = Ms(t["idle"]);
            const double check = Ms(t["status-check-end"] - t["status-check-start"]);
            const double fade = Ms(t["fade-end"] - t["fade-start"]);
            startTotal.values.push_back(all);
            startCheck.values.push_back(check);
            startFade.values.push_back(fade);
            startProgram.values.push_back(all - kCheckLoopMs - kFadeMs);
            startBefore.values.push_back(Ms(t["status-check-start"]));
            startDatabases.values.push_back(Ms(t["databases-ready"] - t["status-check-end"]));
            startAfter.values.push_back(Ms(t["idle"] - t["fade-end"]));
            startCpu.values.push_back(Ms(t.cpu["status-check-start"]));
        } else {
            std::cerr << "oruk did not reach the idle main window\n";
            return 1;
        }
        if (auto m = Launch({self.string(), "--child=analysis", dir.string()}, "analysis-idle")) {
            analysisPainted.values.push_back(Ms((*m)["analysis-painted"] - (*m)["click"]));
            analysisIdle.values.push_back(Ms((*m)["analysis-idle"] - (*m)["click"]));
            analysisCpu.values.push_back(Ms(m->cpu["analysis-painted"] - m->cpu["click"]));
        } else {
            std::cerr << "the analysis window did not come up\n";
            return 1;
        }
    }
    std::printf("Start to work, fresh process each sample, offscreen, %d runs, %d stored measurements\n",
                runs, kStoredMeasurements);
    std::printf("(a) start to the idle main window\n");
    Print({floorStart, startTotal, startCheck, startFade, startProgram, startBefore, startDatabases,
           startAfter, floorStartCpu, startCpu});
    std::printf("(b) \"能量分析\" to the analysis window\n");
    Print({floorDialog, floorDialogIdle, analysisPainted, analysisIdle, floorDialogCpu, analysisCpu});
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child=floor") == 0)
        return FloorChild(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child=analysis") == 0) // [SHOTS: pictures of the pages]
        return AnalysisChild(argc, argv, argv[2], argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    return Parent(argc, argv);
}
