#pragma once

#include "charts/Canvas.h"

#include <vector>

namespace oruk {

// The two charts of the calibration window: the deviation in µA from 200 µA over the 1.5 s of a
// phase. The drawing area runs from x 40 to the right edge and from y 0 to the height - 15; the
// strips left and below hold the labels.

inline constexpr int kCalibChartLeft = 40;
inline constexpr int kCalibChartBottomStrip = 15;
inline constexpr Rgb kCalibGridGreen{0x1A, 0xCC, 0x00};
inline constexpr Rgb kCalibLabelGreen{0x00, 0x80, 0x00};
inline constexpr Rgb kCalibFrame{0xC2, 0xCE, 0xFF};
inline constexpr Rgb kCalibCurve{0xFF, 0x51, 0x00};
inline constexpr Rgb kCalibChartBackground{0x00, 0x00, 0x00};

struct CalibTracePoint {
    double tMs = 0;         // ms into the phase
    double deviationUa = 0; // already raised to -30 at least
    friend bool operator==(const CalibTracePoint&, const CalibTracePoint&) = default;
};

int CalibChartX(double tMs, int width);          // 40 + t × (width − 40) ÷ 1500
int CalibChartY(double deviationUa, int height); // (300 − 10 × d) × (height − 15) ÷ 600

// The grid with its labels, ticks and frame.
void DrawCalibrationGrid(Canvas& canvas);
// The grid, then the measured curve from the bottom-left corner of the area through the points.
void DrawCalibrationChart(Canvas& canvas, const std::vector<CalibTracePoint>& trace);

} // namespace oruk
