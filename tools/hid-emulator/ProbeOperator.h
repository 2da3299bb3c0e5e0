#pragma once

#include "core/MeridianModel.h"
#include "device/SimulatedDevice.h"

#include <string>

namespace oruk {

// The practitioner at an emulated device. On a real link nobody tells the device which point the
// program waits for, so the operator follows the signal lamps as a person would: the waiting lamps
// of a measuring run mean "touch the next point", the calibration's mean "hold the probe to the
// grip", and a result lamp means "lift the probe".
class ProbeOperator {
public:
    ProbeOperator(SimulatedDevice& device, const DisplayTables& tables);

    // Called with every command the device receives, before it answers. Returns what the operator
    // did ("touch point 7 (position 3)", "grip", "lift"), empty when nothing.
    std::string Receive(const std::string& command);

private:
    SimulatedDevice& device_;
    DisplayTables tables_;
    std::string previous_;
    int position_ = 0;      // display position of the point touched last
    bool pointDone_ = true; // its result was shown: the next waiting lamps ask for the next point
};

} // namespace oruk
