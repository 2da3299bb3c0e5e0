// The calibration window in the middle of a phase, on both kinds of simulated device.
#include "Shots.h"
#include "device/DeviceControl.h"
#include "measurement/gui/MeDgcF.h"

#include <QProgressBar>
#include <QToolButton>

namespace oruk::shots {

namespace {

void ShootDuringPhase(gui::TMeDgcF& w, const QString& name, QProgressBar* bar, int percent) {
    w.show();
    w.StartButton->click();
    WaitFor([&] { return bar->value() >= percent; }, 10000);
    Save(&w, name);
    w.Stop();
    WaitFor([&] { return !w.Running(); }, 10000);
    w.hide();
}

} // namespace

void CalibrationShots(ShotContext& ctx) {
    // The workstation's own device: measured references, bar meters.
    {
        gui::TMeDgcF w(ctx.ws.State(), ctx.ws.Device(), ctx.ws.Simulation(), &ctx.ws.MainWindow());
        ShootDuringPhase(w, QStringLiteral("calibration-plain-standard-phase"), w.NrmBar, 55);
    }
    // A device that keeps its calibration: the gain registers instead of the meters.
    {
        SimulatedDeviceConfig config;
        config.StoresCalibration = true;
        config.GripCountL = config.SdvL - 20;
        config.GripNoiseCounts = 3;
        auto clock = std::make_unique<SteadyClock>();
        auto sim = std::make_unique<SimulatedDevice>(*clock, config);
        SimulatedDevice* device = sim.get();
        DeviceControl control(std::move(sim), std::move(clock), TrayTexts{});
        control.SetFirstActivation(false);
        control.Search();
        control.WaitIdle();
        SharedState state = ctx.ws.State();
        state.WorkDir = ctx.dir / "stored-device";
        std::filesystem::create_directories(state.WorkDir);
        gui::TMeDgcF w(state, control, device, &ctx.ws.MainWindow());
        ShootDuringPhase(w, QStringLiteral("calibration-stored-high-phase"), w.HiBar, 45);
    }
}

} // namespace oruk::shots
