// The measurement window during a run on the simulated device at 1, 2 and 5 ms per exchange (real
// time): how many 1 ms ticks its event loop answered and its longest stall, beside the same window
// left idle for as long. Target: at least 95 % of the idle ticks and no stall of a 60 Hz frame.
// On a busy machine the wall clock also counts the time the GUI thread waited for a core, so the
// GUI thread's own processor time is printed too: its share of the run and its longest stretch of
// work between two ticks, which the scheduler does not lengthen.
#include "device/DeviceControl.h"
#include "device/SimulatedDevice.h"
#include "measurement/gui/Medec.h"
#include "widgets/Look.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

using namespace oruk;
using namespace oruk::gui;

namespace {

struct Stalls {
    qint64 longestMs = 0;
    long ticks = 0;
    double cpuMs = 0;        // the GUI thread's processor time while watched
    double longestCpuMs = 0; // its longest stretch of work between two ticks
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Processes events until done() holds, ticking a 1 ms timer; the longest gap between two ticks is
// the longest time the event loop could not answer.
Stalls Watch(const std::function<bool()>& done) {
    Stalls s;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    const double cpuStart = ThreadCpuMs();
    double lastCpu = cpuStart;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        s.longestMs = std::max(s.longestMs, now - last);
        last = now;
        const double cpu = ThreadCpuMs();
        s.longestCpuMs = std::max(s.longestCpuMs, cpu - lastCpu);
        lastCpu = cpu;
        ++s.ticks;
    });
    tick.start();
    // Sleeps until the next event (the tick at the latest): the overload with a time limit would
    // spin and take a core from the run's thread.
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    s.cpuMs = ThreadCpuMs() - cpuStart;
    return s;
}

struct Figures {
    double runSeconds = 0;
    Stalls run, idle;
};

// One run of a few points on the simulated device at latencyMs per exchange, then the same window
// left idle for as long: the baseline of the same run of the benchmark.
Figures MeasureAt(int latencyMs, const std::filesystem::path& workDir) {
    SimulatedDeviceConfig config;
    config.LatencyMs = latencyMs;
    auto clock = std::make_unique<SteadyClock>();
    auto sim = std::make_unique<SimulatedDevice>(*clock, config);
    SimulatedDevice* device = sim.get();
    VirtualSubject subject;
    subject.Currents = BalancedSubjectCurrents();
    device->SetSubject(subject);
    DeviceControl control(std::move(sim), std::move(clock), TrayTexts{});
    control.SetFirstActivation(false);
    control.Search();
    control.WaitIdle();

    SharedState state;
    state.WorkDir = workDir;
    state.DeviceOnline = true;
    state.settings.ProbeSdvL = state.settings.ProbeSdvH = 4000;
    TMedec window(state, control, device);
    window.show();
    // The operator starts a run in a window already on screen: its first paint is not the run's.
    QElapsedTimer shown;
    shown.start();
    Watch([&] { return shown.elapsed() >= 500; });

    // Four points: touch, 2.5 s of samples, release, each.
    const int points = 4;
    bool ended = false;
    QObject::connect(&window, &TMedec::runEnded, [&] { ended = true; });
    Figures f;
    QElapsedTimer runTime;
    runTime.start();
    window.MeasureButton->click();
    f.run = Watch([&] {
        if (window.CurrentPosition() > points)
            window.Stop();
        return ended;
    });
    const qint64 runMs = runTime.elapsed();
    f.runSeconds = runMs / 1000.0;

    QElapsedTimer idleTime;
    idleTime.start();
    f.idle = Watch([&] { return idleTime.elapsed() >= runMs; });
    window.close();
    return f;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ApplyWorkstationLook(app);
    QTemporaryDir tmp;

    std::printf("measurement window during a run of 4 points, beside the idle window for as long\n");
    std::printf("%-8s %-22s %14s %12s %10s %12s %14s\n", "latency", "", "longest stall", "1 ms ticks",
                "of idle", "GUI cpu", "longest work");
    bool met = true;
    for (int latency : {1, 2, 5}) {
        const Figures f = MeasureAt(latency, tmp.path().toStdString());
        const double share = f.idle.ticks > 0 ? 100.0 * f.run.ticks / f.idle.ticks : 0;
        const double seconds = f.runSeconds > 0 ? f.runSeconds : 1;
        std::printf("%3d ms   %-22s %11lld ms %12ld %10s %7.0f ms/s %11.2f ms\n", latency,
                    "baseline: idle window", static_cast<long long>(f.idle.longestMs), f.idle.ticks, "",
                    f.idle.cpuMs / seconds, f.idle.longestCpuMs);
        std::printf("%3d ms   %-22s %11lld ms %12ld %9.1f%% %7.0f ms/s %11.2f ms   (%.1f s)\n", latency,
                    "during the run", static_cast<long long>(f.run.longestMs), f.run.ticks, share,
                    f.run.cpuMs / seconds, f.run.longestCpuMs, f.runSeconds);
        met = met && share >= 95 && f.run.longestMs < 16;
    }
    std::printf("target during the run: at least 95%% of the idle ticks, longest stall under 16 ms -> %s\n",
                met ? "met" : "NOT met");
    return 0;
}
