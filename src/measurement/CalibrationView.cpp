/*
 * Maps calibration-window states to what the window shows: lamp and segment colours, the idle
 * displays, the enabled buttons and the clamped meter value.
 */
#include "measurement/CalibrationView.h"

#include <algorithm>

namespace oruk {

namespace {

constexpr Rgb kLampGreen{0x2E, 0xCC, 0x40};
constexpr Rgb kLampRed{0xE8, 0x2A, 0x2A};
constexpr Rgb kLampYellow{0xFF, 0xD0, 0x1A};

} // namespace

// Off keeps the green colour but unlit; Yellow and any unlisted value fall through to a steady
// yellow.
CalibLampLook LookOf(CalibLamp lamp) {
    switch (lamp) {
    case CalibLamp::Off:
        return {kLampGreen, false, false};
    case CalibLamp::Green:
        return {kLampGreen, true, false};
    case CalibLamp::BlinkingGreen:
        return {kLampGreen, true, true};
    case CalibLamp::Red:
        return {kLampRed, true, false};
    case CalibLamp::BlinkingRed:
        return {kLampRed, true, true};
    case CalibLamp::Yellow:
        break;
    }
    return {kLampYellow, true, false};
}

Rgb SegmentRgb(SegmentColour colour) {
    switch (colour) {
    case SegmentColour::Green:
        return {0x39, 0xFF, 0x5A};
    case SegmentColour::Red:
        return {0xFF, 0x3B, 0x30};
    case SegmentColour::Yellow:
        break;
    }
    return {0xFF, 0xE0, 0x2A};
}

CalibDisplays CalibrationIdleDisplays(const Settings& settings, const LinkState& link, bool probeMode,
                                      const std::optional<GainRegisters>& previous) {
    CalibDisplays d;
    const auto [l, h] = CalibrationActivePair(settings, link, probeMode);
    d.SdvLText = std::to_string(l);
    d.SdvHText = std::to_string(h);
    d.DateText = settings.CalibrationDate;
    // The previous gains are passed on only when the device keeps its own calibration; otherwise
    // Previous keeps whatever CalibDisplays starts it with.
    if (link.DeviceStoresCalibration)
        d.Previous = previous;
    return d;
}

CalibButtons CalibrationButtons(bool running) {
    // Idle uses the CalibButtons defaults, where only stop is off.
    if (!running)
        return {};
    return {false, true, false, true, false};
}

int CalibMeterValue(int meter) {
    // A sweep value of 3000 shows as 2800 and a negative one as 0.
    return std::clamp(meter, 0, kCalibMeterMax);
}

} // namespace oruk
