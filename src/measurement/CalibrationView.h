#pragma once

#include "core/Colours.h"
#include "measurement/Calibration.h"

#include <optional>
#include <string>

namespace oruk {

// What the calibration window decides besides drawing: its displays on show and on a mode
// change, the enabled buttons, the look of lamps and segment displays.

inline constexpr int kCalibMeterMax = 2800; // the bar meters' range is 0..2800

struct CalibLampLook {
    Rgb colour;
    bool lit = false;
    bool blinking = false;
    friend bool operator==(const CalibLampLook&, const CalibLampLook&) = default;
};
CalibLampLook LookOf(CalibLamp lamp);
Rgb SegmentRgb(SegmentColour colour);
inline constexpr Rgb kCountdownLampColour{0x2E, 0xCC, 0x40};

// The displays of the window as it is shown (or after a mode change while idle): both segment
// displays yellow "off", the date, the reference pair in force, meters at 0, the gains read.
CalibDisplays CalibrationIdleDisplays(const Settings& settings, const LinkState& link, bool probeMode,
                                      const std::optional<GainRegisters>& previous);

struct CalibButtons {
    bool start = true, stop = false, mode = true, sound = true, leave = true;
    friend bool operator==(const CalibButtons&, const CalibButtons&) = default;
};
// While a calibration runs only stop and the sound menu stay usable.
CalibButtons CalibrationButtons(bool running);

// The bar meters sweep up to 3000 while waiting; they show at most their range.
int CalibMeterValue(int meter);

// Sound menu: "標準音" 1, "  單音" 2, "  靜音" 0.
inline constexpr const char* kCalibSoundCaptions[3] = {"  靜音", "標準音", "  單音"}; // by mode
inline constexpr const char* kCalibModeProbe = "  RUZO 檢測棒";
inline constexpr const char* kCalibModePad = "  Channel   貼片";

} // namespace oruk
