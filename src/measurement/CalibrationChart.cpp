/*
 * Draws a calibration chart on a Canvas. DrawCalibrationChart repaints the whole grid through
 * DrawCalibrationGrid and then strokes the trace, whose points CalibChartX and CalibChartY map
 * from milliseconds and microamp deviations into the area right of the label strip and above the
 * bottom strip. The divisions, tick counts and labels are fixed by the constants below, so the
 * time axis spans 1.5 s in 0.25 s labels and the deviation axis ±30.
 */
#include "measurement/CalibrationChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oruk {

namespace {

constexpr int kColumns = 18;
constexpr int kRows = 6;
constexpr int kRowTicks = 100;
constexpr int kColumnTicks = 30;
constexpr int kTickLength = 4;

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

int CalibChartX(double tMs, int width) {
    // t 0 lands on the strip's edge and 1500 on the right edge; with width 640, t 750 gives 40 +
    // 750 × 600 ÷ 1500 = 340.
    return kCalibChartLeft + Round(tMs * (width - kCalibChartLeft) / 1500.0);
}

int CalibChartY(double deviationUa, int height) {
    // +30 maps to the top, 0 to the middle and −30 to the area's bottom; with height 315 the area
    // is 300 high and +10 gives (300 − 100) × 300 ÷ 600 = 100.
    return Round((300.0 - 10.0 * deviationUa) * (height - kCalibChartBottomStrip) / 600.0);
}

void DrawCalibrationGrid(Canvas& c) {
    const int w = c.Width();
    const int bottom = c.Height() - kCalibChartBottomStrip;
    const double colW = static_cast<double>(w - kCalibChartLeft) / kColumns;
    const double rowH = static_cast<double>(bottom) / kRows;
    auto colX = [&](double i) { return kCalibChartLeft + Round(i * colW); };
    auto rowY = [&](double j) { return Round(j * rowH); };

    c.pen = Pen{kCalibChartBackground, 1, PenStyle::None};
    c.brush = Brush{kCalibChartBackground, BrushStyle::Solid};
    c.Rectangle(kCalibChartLeft, 0, w, bottom);

    // Dotted columns and rows, the centre ones solid.
    for (int i = 1; i < kColumns; ++i) {
        // Of the 17 inner columns only column 9 is solid, and of the 5 inner rows only row 3,
        // matching the centre lines the ticks below use.
        c.pen = Pen{kCalibGridGreen, 1, i == kColumns / 2 ? PenStyle::Solid : PenStyle::Dotted};
        c.Line(colX(i), 0, colX(i), bottom);
    }
    for (int j = 1; j < kRows; ++j) {
        c.pen = Pen{kCalibGridGreen, 1, j == kRows / 2 ? PenStyle::Solid : PenStyle::Dotted};
        c.Line(kCalibChartLeft, rowY(j), w, rowY(j));
    }
    // Short ticks along the centre lines.
    c.pen = Pen{kCalibGridGreen, 1, PenStyle::Solid};
    const int cy = rowY(kRows / 2);
    const int cx = colX(kColumns / 2);
    for (int k = 0; k < kRowTicks; ++k) {
        const int x = kCalibChartLeft + Round(k * static_cast<double>(w - kCalibChartLeft) / kRowTicks);
        c.Line(x, cy - kTickLength / 2, x, cy + kTickLength / 2);
    }
    for (int k = 0; k < kColumnTicks; ++k) {
        const int y = Round(k * static_cast<double>(bottom) / kColumnTicks);
        c.Line(cx - kTickLength / 2, y, cx + kTickLength / 2, y);
    }

    // The frame is drawn after the lines and ticks so it covers their ends; the empty brush keeps
    // it from painting over the grid.
    c.pen = Pen{kCalibFrame, 3, PenStyle::Solid};
    c.brush = Brush{kWhite, BrushStyle::None};
    c.Rectangle(kCalibChartLeft, 0, w, bottom);

    // Labels: the deviation at each row, the time every 0.25 s.
    const char* yLabels[kRows + 1] = {"+30", "+20", "+10", " 200 uA", "-10", "-20", "-30"};
    // 8 points, smaller only where the face is too wide for the 40-pixel strip.
    c.font = Font{"Tahoma", 8, kCalibLabelGreen, false};
    // The font shrinks no further than 6 points; a label still too wide is drawn anyway, and the
    // left clamp below keeps it on the canvas.
    while (c.font.size > 6 && c.TextWidth(yLabels[kRows / 2]) > kCalibChartLeft - 2)
        --c.font.size;
    for (int j = 0; j <= kRows; ++j) {
        const std::string text = yLabels[j];
        const int th = c.TextHeight(text);
        const int tw = c.TextWidth(text);
        // Centres each label on its row line, clamped so the top and bottom labels stay fully on
        // the canvas.
        const int y = std::clamp(rowY(j) - th / 2, 0, std::max(0, c.Height() - th));
        c.Text(std::max(0, kCalibChartLeft - 2 - tw), y, text);
    }
    for (int i = 0; i <= 6; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%2.2f", i * 0.25);
        const std::string text = i == 0 ? std::string("0 Sec") : std::string(buf);
        const int tw = c.TextWidth(text);
        const int x = kCalibChartLeft + Round(i * static_cast<double>(w - kCalibChartLeft) / 6);
        // The first label starts at the strip's edge and the last ends at the right edge, so
        // neither is cut off; the others are centred on their line.
        const int left = i == 0 ? x : (i == 6 ? x - tw : x - tw / 2);
        c.Text(std::max(0, left), bottom + 1, text);
    }
}

void DrawCalibrationChart(Canvas& c, const std::vector<CalibTracePoint>& trace) {
    DrawCalibrationGrid(c);
    if (trace.empty())
        return;
    c.pen = Pen{kCalibCurve, 2, PenStyle::Solid};
    // The curve rises from the bottom-left corner to the first point; an empty trace returns above
    // with only the freshly repainted grid.
    c.MoveTo(kCalibChartLeft, c.Height() - kCalibChartBottomStrip);
    for (const auto& p : trace)
        c.LineTo(CalibChartX(p.tMs, c.Width()), CalibChartY(p.deviationUa, c.Height()));
}

} // namespace oruk
