#pragma once

#include "analysis/History.h"
#include "charts/Canvas.h"

#include <string>

namespace oruk {

// What the history chart follows: the six indices, or one meridian's left and right points.
struct HistoryChartInput {
    const History* history = nullptr;
    int meridian = 0; // 0: the indices; 1..12: that meridian (MeridianTable numbering)
};

// A box of the canvas in device units.
struct ChartBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The history chart in the box: one panel per index (or one for the meridian) over a shared time
// axis with the dates to scale, each panel's normal band shaded, the complete visits joined by a
// line and their points coloured by grade; incomplete visits are left out and counted under the
// axis. unit is the device units of one screen pixel (pen widths, marks, gaps).
void DrawHistoryChart(Canvas& canvas, const HistoryChartInput& input, const ChartBox& box, double unit = 1.0);
// On the whole canvas, as a window's chart box or an image shows it.
void DrawHistoryChart(Canvas& canvas, const HistoryChartInput& input);

// The light fill of a normal band.
inline constexpr Rgb kNormalBandFill{0xD8, 0xF0, 0xD8};

// The chart's caption: "歷程：身體能量、整體平衡與四項比值" or "歷程：LU 肺經 左右".
std::string HistoryChartCaption(int meridian);

} // namespace oruk
