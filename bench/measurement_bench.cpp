// The measurement window during a run on the simulated device at 1 ms per exchange (real time):
// the longest stall of the GUI event loop, beside the same window left idle for as long.
// Target: under 30 ms during the run.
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
#include <functional>

using namespace oruk;
using namespace oruk::gui;

namespace {

struct Stalls {
    qint64 longestMs = 0;
    long ticks = 0;
};

// Processes events until done() holds, ticking a 1 ms timer; the longest gap between two ticks is
// the longest time the event loop could not answer.
Stalls Watch(const std::function<bool()>& done) {
    Stalls s;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        s.longestMs = std::max(s.longestMs, now - last);
        last = now;
        ++s.ticks;
    });
    tick.start();
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ApplyWorkstationLook(app);
    QTemporaryDir tmp;

    SimulatedDeviceConfig config;
    config.LatencyMs = 1;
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
    state.WorkDir = tmp.path().toStdString();
    state.DeviceOnline = true;
    state.settings.ProbeSdvL = state.settings.ProbeSdvH = 4000;
    TMedec window(state, control, device);
    window.show();

    // Four points: touch, 2.5 s of samples, release, each.
    const int points = 4;
    bool ended = false;
    QObject::connect(&window, &TMedec::runEnded, [&] { ended = true; });
    QElapsedTimer runTime;
    runTime.start();
    window.MeasureButton->click();
    const Stalls run = Watch([&] {
        if (window.CurrentPosition() > points)
            window.Stop();
        return ended;
    });
    const qint64 runMs = runTime.elapsed();

    QElapsedTimer idleTime;
    idleTime.start();
    const Stalls idle = Watch([&] { return idleTime.elapsed() >= runMs; });

    std::printf("measurement window, %d points at 1 ms per exchange (%.1f s)\n", points, runMs / 1000.0);
    std::printf("%-34s %12s %12s\n", "", "longest stall", "1 ms ticks");
    std::printf("%-34s %9lld ms %12ld\n", "baseline: idle window, same time",
                static_cast<long long>(idle.longestMs), idle.ticks);
    std::printf("%-34s %9lld ms %12ld\n", "during the run", static_cast<long long>(run.longestMs), run.ticks);
    std::printf("target during the run: under 30 ms -> %s\n", run.longestMs < 30 ? "met" : "NOT met");
    window.close();
    return 0;
}
