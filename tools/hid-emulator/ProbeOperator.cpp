#include "ProbeOperator.h"

#include <algorithm>
#include <utility>

namespace oruk {

ProbeOperator::ProbeOperator(SimulatedDevice& device, const DisplayTables& tables)
    : device_(device), tables_(tables) {}

std::string ProbeOperator::Receive(const std::string& command) {
    const std::string previous = std::exchange(previous_, command);
    auto pair = [&](const char* first, const char* second) { return previous == first && command == second; };

    if (pair("I0000", "K0001")) { // a measuring run starts at its first position
        position_ = 0;
        pointDone_ = true;
        return {};
    }
    if (pair("F007F", "C0000")) { // a run waits for contact
        if (pointDone_) {
            position_ = std::min(position_ + 1, kPointCount);
            pointDone_ = false;
        }
        const int point = tables_.PointIndexByPos[position_];
        device_.TouchPoint(point);
        return "touch point " + std::to_string(point) + " (position " + std::to_string(position_) + ")";
    }
    if (pair("C0000", "F007F")) { // a calibration waits for the probe at the grip
        device_.TouchGrip();
        return "grip";
    }
    // A point's quality (green, yellow, red) or a calibration's result (pass, fail) is shown.
    if (pair("F00FF", "C0000") || pair("F00FF", "C00FF") || pair("F0000", "C00FF") ||
        pair("C00FF", "F0000")) {
        device_.Lift();
        pointDone_ = true;
        return "lift";
    }
    if (command == "X0000")
        device_.Lift();
    return {};
}

} // namespace oruk
