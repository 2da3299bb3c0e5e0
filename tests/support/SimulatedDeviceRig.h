#pragma once

#include "device/Clock.h"
#include "device/DeviceControl.h"
#include "device/SimulatedDevice.h"

#include <memory>

namespace oruk {

// A device control on a simulated device with a balanced virtual subject, on a simulated clock,
// searched once so it is on line (check device->Info().online). The device's references are in
// `config`, so a window or run measuring with them reads the subject's currents.
struct SimulatedDeviceRig {
    SimulatedDeviceConfig config;
    SimClock* clock = nullptr;
    SimulatedDevice* sim = nullptr;
    std::unique_ptr<DeviceControl> device;

    // pauseMs: how long the simulated operator takes to reach each point.
    explicit SimulatedDeviceRig(int pauseMs = VirtualSubject{}.PauseMs) {
        config.LatencyMs = 1;
        auto ownedClock = std::make_unique<SimClock>();
        clock = ownedClock.get();
        auto ownedSim = std::make_unique<SimulatedDevice>(*clock, config);
        sim = ownedSim.get();
        VirtualSubject subject;
        subject.Currents = BalancedSubjectCurrents();
        subject.PauseMs = pauseMs;
        sim->SetSubject(subject);
        device = std::make_unique<DeviceControl>(std::move(ownedSim), std::move(ownedClock), TrayTexts{});
        device->SetFirstActivation(false);
        device->Search();
        device->WaitIdle();
    }
};

} // namespace oruk
