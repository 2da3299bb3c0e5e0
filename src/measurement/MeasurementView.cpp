/*
 * Computes the measurement window's state outside the device run: enabled buttons idle or running,
 * sensitivity conversions, point and age texts, and the live chart. LiveAxisFor builds the time
 * labels DrawLiveChartBackground draws under the plot during a run, and TracePixel maps trace
 * points into the same box, whose plot starts 32 pixels from the left and ends 15 above the
 * bottom.
 */
#include "measurement/MeasurementView.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oruk {

namespace {

std::string Trimmed(const std::string& text) {
    const auto b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

bool HasAnyValue(const PointValues& values) {
    // Any value other than 0 counts, negative ones included.
    return std::any_of(values.begin(), values.end(), [](double v) { return v != 0; });
}

MeasureButtons IdleMeasureButtons(const PointValues& values, bool hasData, const MeasureChildren& children) {
    // Every value must be above 0, so one unmeasured point keeps analysis and compare off even
    // when their window exists.
    const bool complete = std::all_of(values.begin(), values.end(), [](double v) { return v > 0; });
    MeasureButtons b;
    b.analysis = complete && children.analysis;
    b.compare = complete && children.compare;
    b.save = hasData && children.save;
    b.clear = hasData;
    b.read = children.read;
    b.manual = children.manual;
    return b;
}

MeasureButtons RunningMeasureButtons() {
    MeasureButtons b;
    // Analysis, save, clear and compare keep their default false, leaving stop as the only enabled
    // button.
    b.measure = b.read = b.manual = b.exit = false;
    b.stop = true;
    b.voltage = b.toggle = false;
    return b;
}

double SensitivityOfPosition(int position) {
    // Out-of-range positions are clamped first: 25 gives 2.5, 0 gives 0.1, 60 gives 5.0.
    return std::clamp(position, kSensitivityMin, kSensitivityMax) / 10.0;
}

int PositionOfSensitivity(double sensitivity) {
    // Rounds to tenths before clamping: 2.54 gives 25, 0 gives 1.
    return std::clamp(Round(sensitivity * 10), kSensitivityMin, kSensitivityMax);
}

std::string SensitivityText(double sensitivity) {
    return FormatNumber("%1.1f", sensitivity);
}

std::string AgeYearsText(double birth, double then) {
    if (birth <= 0)
        return {};
    // Both dates count days, so 3650 days apart gives "10.0".
    return FormatNumber("%3.1f", (then - birth) / 365.0);
}

PointTexts PointTextsOf(int position, const DisplayTables& tables, int pictureStyle) {
    PointTexts t;
    if (position < 1 || position > kPointCount)
        return t;
    const int meridian = tables.MeridianByPos[position];
    const MeridianInfo& m = MeridianTable()[meridian];
    t.position = std::string(PositionText(DisplayTables::SideOfPosition(position), meridian));
    t.meridian = std::string(m.Channel) + " " + std::string(m.Name);
    t.point = std::string(m.SourcePoint);
    t.pictureSource = std::string(m.SourcePoint);
    t.pictureEnglish = std::string(m.EnglishName);
    t.pictureTitle = std::string(m.Channel) + std::string(m.Name) + "\n" + t.pictureEnglish;
    t.pictureFile = PointPictureFileName(tables.PointIndexByPos[position], pictureStyle);
    return t;
}

LiveAxis LiveAxisFor(const Settings& settings, int chartWidth) {
    LiveAxis a;
    a.lengthMs = settings.LiveChartCustomScale ? settings.LiveChartBase + settings.LiveChartMargin : 2500;
    a.lengthText = FormatNumber("%5.1f", a.lengthMs / 1000.0);
    int stepMs = 2000;
    // Steps of 0.5 s up to 5.9 s, 1 s up to 10.9 s, otherwise 2 s.
    if (a.lengthMs <= 5900)
        stepMs = 500;
    else if (a.lengthMs <= 10900)
        stepMs = 1000;
    const int n = a.lengthMs / stepMs;
    const int w = chartWidth - 32;
    for (int d = 1; d < n; ++d)
        a.labels.push_back({d * (w / n) + 32, Trimmed(FormatNumber("%5.1f", d * stepMs / 1000.0))});
    return a;
}

void DrawLiveChartBackground(Canvas& c, const LiveAxis* runningAxis) {
    const int W = c.Width() - 32;
    const int H = c.Height() - 15;
    c.brush = {kWhite, BrushStyle::None};
    c.pen = {kLiveGridGreen, 1, PenStyle::Dotted};
    for (int i = 1; i <= 24; ++i) {
        // Of the 24 lines dividing the width into 25, the 5th and 20th use the olive pen.
        c.pen.colour = (i == 5 || i == 20) ? kLiveOlive : kLiveGridGreen;
        const int x = Round(i * W / 25.0) + 32;
        c.Line(x, 3, x, H - 3);
    }
    c.pen.colour = kLiveGridGreen;
    for (int i = 1; i <= 5; ++i) {
        const int y = Round(i * H / 6.0);
        c.Line(35, y, W + 29, y);
    }
    c.pen = {kLiveGridGreen, 1, PenStyle::Solid};
    const int cx = Round(12.5 * W / 25.0) + 32;
    const int cy = Round(3 * H / 6.0);
    c.Line(cx, 0, cx, H);
    c.Line(32, cy, W + 31, cy);
    const int tickY = Round(15 * H / 30.0);
    // 125 ticks along the horizontal centre line, then 30 along the vertical centre line, whose x
    // is tickX + 32.
    for (int i = 1; i <= 125; ++i) {
        const int x = Round(i * W / 125.0) + 32;
        c.Line(x, tickY - 2, x, tickY + 2);
    }
    const int tickX = Round(62.5 * W / 125.0);
    for (int i = 1; i <= 30; ++i) {
        const int y = Round(i * H / 30.0);
        c.Line(tickX + 30, y, tickX + 34, y);
    }
    c.pen = {kLiveFrame, 3, PenStyle::Solid};
    c.Rectangle(32, 0, W + 31, H - 1);

    c.font = Font{"Tahoma", 8, kGreen, false};
    const std::pair<int, const char*> labels[] = {
        {0, "  +30"},
        {Round(4 * H / 30.0) - 1, "  +20"},
        {Round(9 * H / 30.0), "  +10"},
        {Round(14 * H / 30.0), " 0 uA"},
        {Round(19 * H / 30.0) - 1, "  -10"},
        {Round(24 * H / 30.0) - 1, "  -20"},
        {H - 9, "  -30"},
    };
    for (const auto& [y, text] : labels)
        c.Text(0, y, text);
    c.Text(29, H + 3, "0 Sec");
    if (!runningAxis)
        return;
    // The length text ends at the frame's right edge; each step label is centred on its x.
    c.Text(W + 31 - c.TextWidth(runningAxis->lengthText), H + 3, runningAxis->lengthText);
    for (const LiveAxisLabel& l : runningAxis->labels)
        c.Text(l.x - c.TextWidth(l.text) / 2, H + 3, l.text);
}

Point TracePixel(const TracePoint& p, int chartWidth, int chartHeight) {
    // 2500 ms spans the plot width and 600 its height: a 532 × 315 box puts (1250, 300) at (282,
    // 150). Only Y is clamped to the box.
    const double hs = (chartWidth - 32) / 2500.0;
    const double vs = (chartHeight - 15) / 600.0;
    return {Round(p.X * hs) + 32, std::clamp(Round(p.Y * vs), 0, chartHeight)};
}

} // namespace oruk
