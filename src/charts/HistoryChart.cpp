/*
 * Draws the visit history as stacked panels over a shared date axis: either one panel per history
 * series, or a single panel with the left and right points of one meridian. DrawHistoryChart keeps
 * only complete visits, builds a TimeAxis from the first to the last charted date, and gives each
 * panel its own ValueAxis from ScaleFor. Painter wraps the canvas with a scale unit, so line
 * widths, gaps and radii grow with the output's resolution. The drawing helpers set the pen, brush
 * or font they need before drawing.
 */
#include "charts/HistoryChart.h"

#include "analysis/HistoryTable.h"
#include "core/MeridianModel.h"
#include "core/OleDate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace oruk {

// Any index outside 1 to kMeridianCount, 0 included, gets the caption for the overall chart.
std::string HistoryChartCaption(int meridian) {
    if (meridian < 1 || meridian > kMeridianCount)
        return "歷程：身體能量、整體平衡與四項比值";
    const MeridianInfo& m = MeridianTable()[meridian];
    return "歷程：" + std::string(m.Code) + " " + std::string(m.Name) + " 左右";
}

namespace {

constexpr Rgb kFrameGrey{0x90, 0x90, 0x90};
constexpr Rgb kLineGrey{0x70, 0x70, 0x70};

// The time axis: each date at its place in proportion to the time between the first and last
// charted visit.
struct TimeAxis {
    double first = 0, last = 0;
    int left = 0, right = 0;
    // Places a date linearly between left and right; for example, first 100, last 110, left 0 and
    // right 500 put date 104 at 200. With no time span, every date goes to the middle.
    int X(double date) const {
        if (last <= first)
            return (left + right) / 2;
        return left + static_cast<int>(std::lround((date - first) / (last - first) * (right - left)));
    }
};

// A value axis of one panel: hi at top, lo at bottom.
struct ValueAxis {
    double lo = 0, hi = 1;
    int top = 0, bottom = 0;
    // Linear mapping with lo at the bottom and hi at the top; ScaleFor's padding keeps hi above lo
    // so the division has a non-zero range.
    int Y(double v) const {
        return bottom - static_cast<int>(std::lround((v - lo) / (hi - lo) * (bottom - top)));
    }
};

// Pads the range by 8% on each side so the extremes stay off the frame. A flat range becomes 10%
// of |hi|, or at least 0.05; for example, lo = hi = 2 gives range 0.2 and an axis from 1.984 to
// 2.016.
ValueAxis ScaleFor(double lo, double hi, int top, int bottom) {
    double range = hi - lo;
    if (range <= 0)
        range = std::max(std::fabs(hi) * 0.1, 0.05);
    return ValueAxis{lo - range * 0.08, hi + range * 0.08, top, bottom};
}

struct Painter {
    Canvas& c;
    double u;
    int W(double px) const { return std::max(1, static_cast<int>(std::lround(px * u))); }

    void Frame(int l, int t, int r, int b) {
        c.pen = Pen{kFrameGrey, W(1), PenStyle::Solid};
        c.brush = Brush{kWhite, BrushStyle::None};
        c.Rectangle(l, t, r, b);
    }
    // Fills the normal range between low and high, clipped to the panel. Nothing is drawn when the
    // clipped band has no height. The fill starts one unit inside l.
    void Band(int l, int r, const ValueAxis& a, double low, double high) {
        const int yTop = std::clamp(a.Y(high), a.top, a.bottom);
        const int yBottom = std::clamp(a.Y(low), a.top, a.bottom);
        if (yBottom <= yTop)
            return;
        c.pen = Pen{kNormalBandFill, 1, PenStyle::None};
        c.brush = Brush{kNormalBandFill, BrushStyle::Solid};
        c.Rectangle(l + 1, yTop, r, yBottom);
    }
    void Text(int x, int y, Rgb colour, const std::string& t, int size = 8) {
        c.font.size = size;
        c.font.bold = false;
        c.font.colour = colour;
        c.Text(x, y, t);
    }
    void TextRight(int xRight, int y, Rgb colour, const std::string& t) {
        c.font.size = 7;
        c.font.bold = false;
        c.font.colour = colour;
        c.Text(xRight - c.TextWidth(t), y, t);
    }
    // In the meridian panel, squares mark the right side and circles the left side. The shape
    // spans x-r through x+r+1 with radius W(3).
    void Dot(int x, int y, Rgb colour, bool square) {
        const int r = W(3);
        c.pen = Pen{colour, 1, PenStyle::Solid};
        c.brush = Brush{colour, BrushStyle::Solid};
        if (square)
            c.Rectangle(x - r, y - r, x + r + 1, y + r + 1);
        else
            c.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
    }
    // Needs at least two points, so a single visit gets only its dot.
    void Polyline(const std::vector<Point>& pts) {
        if (pts.size() < 2)
            return;
        c.pen = Pen{kLineGrey, W(1), PenStyle::Solid};
        c.MoveTo(pts.front().x, pts.front().y);
        for (std::size_t i = 1; i < pts.size(); ++i)
            c.LineTo(pts[i].x, pts[i].y);
    }
};

// Ratios print with two decimals and other values with one.
std::string AxisNumber(double v, bool ratio) {
    char buf[32];
    std::snprintf(buf, sizeof buf, ratio ? "%.2f" : "%.1f", v);
    return buf;
}

// The axis spans the series' normal band, when it has one, together with every visit's value, so
// the band and all points stay in view. Without a band, the span starts from the first visit's
// value.
void DrawIndexPanel(Painter& p, const std::vector<const HistoryVisit*>& visits, HistorySeries s, bool male,
                    const TimeAxis& t, int labelLeft, int top, int bottom) {
    const int k = SeriesSlot(s);
    const auto band = SeriesNormalRange(s, male);
    double lo = band ? band->low : visits.front()->value[k], hi = band ? band->high : lo;
    for (const HistoryVisit* v : visits) {
        lo = std::min(lo, v->value[k]);
        hi = std::max(hi, v->value[k]);
    }
    const ValueAxis a = ScaleFor(lo, hi, top, bottom);
    const int frameLeft = t.left - p.W(8), frameRight = t.right + p.W(8);
    if (band)
        p.Band(frameLeft, frameRight, a, band->low, band->high);
    p.Frame(frameLeft, top, frameRight, bottom);
    p.Text(labelLeft, top + p.W(2), kBlack, SeriesName(s));
    // Only body energy and balance use one-decimal axis numbers.
    const bool ratio = s != HistorySeries::BodyEnergy && s != HistorySeries::Balance;
    p.TextRight(frameLeft - p.W(3), top, kGrey, AxisNumber(a.hi, ratio));
    p.TextRight(frameLeft - p.W(3), bottom - p.c.TextHeight("0"), kGrey, AxisNumber(a.lo, ratio));
    std::vector<Point> pts;
    pts.reserve(visits.size());
    for (const HistoryVisit* v : visits)
        pts.push_back({t.X(v->date), a.Y(v->value[k])});
    p.Polyline(pts);
    // Balance dots are navy; the other series take the colour of the visit's grade in that series.
    for (std::size_t i = 0; i < visits.size(); ++i)
        p.Dot(pts[i].x, pts[i].y, s == HistorySeries::Balance ? kNavy : GradeColour(visits[i]->grade[k]),
              false);
}

// The axis spans both sides' values and every visit's own normal limits, so the whole band fits.
void DrawMeridianPanel(Painter& p, const std::vector<const HistoryVisit*>& visits, int meridian,
                       const TimeAxis& t, int labelLeft, int top, int bottom) {
    const int L = LeftPointOf(meridian), R = RightPointOf(meridian);
    double lo = visits.front()->compensated[L], hi = lo;
    for (const HistoryVisit* v : visits) {
        lo = std::min({lo, v->compensated[L], v->compensated[R], v->pointNormalLow});
        hi = std::max({hi, v->compensated[L], v->compensated[R], v->pointNormalHigh});
    }
    const ValueAxis a = ScaleFor(lo, hi, top, bottom);
    const int frameLeft = t.left - p.W(8), frameRight = t.right + p.W(8);
    // The band follows each visit's own body energy: above, then back below.
    std::vector<Point> band;
    // A single visit would give the band no width, so it is widened by W(8) on each side of that
    // visit. With more visits the band runs through each visit's x.
    const int halfWidth = visits.size() == 1 ? p.W(8) : 0;
    for (const HistoryVisit* v : visits) {
        band.push_back({t.X(v->date) - halfWidth, a.Y(v->pointNormalHigh)});
        if (halfWidth)
            band.push_back({t.X(v->date) + halfWidth, a.Y(v->pointNormalHigh)});
    }
    // Walking back in reverse along the low limits closes the outline into one polygon.
    for (auto it = visits.rbegin(); it != visits.rend(); ++it) {
        if (halfWidth)
            band.push_back({t.X((*it)->date) + halfWidth, a.Y((*it)->pointNormalLow)});
        band.push_back({t.X((*it)->date) - halfWidth, a.Y((*it)->pointNormalLow)});
    }
    p.c.pen = Pen{kNormalBandFill, 1, PenStyle::None};
    p.c.brush = Brush{kNormalBandFill, BrushStyle::Solid};
    p.c.Polygon(band);
    p.Frame(frameLeft, top, frameRight, bottom);
    const MeridianInfo& m = MeridianTable()[meridian];
    p.Text(labelLeft, top + p.W(2), kBlack, std::string(m.Code) + " " + std::string(m.Name));
    // The legend pairs a round dot with the left side and a square with the right side, matching
    // the dots drawn below.
    const int legendY = top + p.W(24);
    p.Dot(labelLeft + p.W(4), legendY + p.W(6), kBlack, false);
    p.Text(labelLeft + p.W(12), legendY, kBlack, "左側");
    p.Dot(labelLeft + p.W(4), legendY + p.W(22), kBlack, true);
    p.Text(labelLeft + p.W(12), legendY + p.W(16), kBlack, "右側");
    p.TextRight(frameLeft - p.W(3), top, kGrey, AxisNumber(a.hi, false));
    p.TextRight(frameLeft - p.W(3), bottom - p.c.TextHeight("0"), kGrey, AxisNumber(a.lo, false));
    // Side 0 draws the left point with round dots and side 1 the right point with squares, each
    // line joined in visit order.
    for (int side = 0; side < 2; ++side) {
        const int point = side == 0 ? L : R;
        std::vector<Point> pts;
        for (const HistoryVisit* v : visits)
            pts.push_back({t.X(v->date), a.Y(v->compensated[point])});
        p.Polyline(pts);
        for (std::size_t i = 0; i < visits.size(); ++i)
            p.Dot(pts[i].x, pts[i].y, GradeColour(visits[i]->pointGrade[point]), side == 1);
    }
}

// Uses one interval per about 110 scaled units of width, between 1 and 6 intervals; for example,
// 500 units at u 1 gives 4 intervals and 5 labels. With no time span, only the first date is
// drawn, centred. The first and last labels align to their tick's outer side so they stay inside
// the frame.
void DrawDateAxis(Painter& p, const TimeAxis& t, int y) {
    const int ticks = t.last > t.first ? std::clamp((t.right - t.left) / p.W(110), 1, 6) : 0;
    p.c.pen = Pen{kFrameGrey, p.W(1), PenStyle::Solid};
    for (int i = 0; i <= ticks; ++i) {
        const double date = ticks ? t.first + (t.last - t.first) * i / ticks : t.first;
        const int x = t.X(date);
        p.c.Line(x, y, x, y + p.W(4));
        const std::string text = FormatIsoDate(date);
        p.c.font.size = 7;
        const int w = p.c.TextWidth(text);
        const int left = i == 0 && ticks ? x - p.W(8) : i == ticks && ticks ? x - w + p.W(8) : x - w / 2;
        p.Text(left, y + p.W(5), kBlack, text, 7);
    }
}

} // namespace

// First and last are taken from the ends of the list, so the charted visits are expected in date
// order.
void DrawHistoryChart(Canvas& canvas, const HistoryChartInput& input, const ChartBox& box, double unit) {
    Painter p{canvas, unit};
    canvas.font.name = "Tahoma";
    std::vector<const HistoryVisit*> charted;
    int incomplete = 0;
    // Incomplete visits are only counted, and a null history leaves nothing to chart.
    if (input.history)
        for (const HistoryVisit& v : input.history->visits)
            v.complete ? charted.push_back(&v) : void(++incomplete);
    const int labelLeft = box.left + p.W(4);
    if (charted.empty()) {
        p.Text(labelLeft, box.top + p.W(8), kBlack, "沒有可列入圖表的完整檢測。", 9);
        if (incomplete)
            p.Text(labelLeft, box.top + p.W(28), kMaroon,
                   "另有 " + std::to_string(incomplete) + " 次未完成的檢測未列入圖表。", 8);
        return;
    }
    TimeAxis t;
    t.first = charted.front()->date;
    t.last = charted.back()->date;
    t.left = box.left + p.W(96);
    t.right = box.right - p.W(18);
    const int plotTop = box.top + p.W(6);
    // Leaves extra room at the bottom for the note about incomplete visits.
    const int plotBottom = box.bottom - p.W(incomplete ? 40 : 26);
    const bool meridian = input.meridian >= 1 && input.meridian <= kMeridianCount;
    const int panels = meridian ? 1 : kHistorySeriesCount;
    const int gap = p.W(5);
    // Panels share the height evenly after the gaps, but never get less than W(12); for example,
    // 300 units split into 5 panels with gap 5 gives (300 - 20) / 5 = 56.
    const int panelHeight = std::max(p.W(12), (plotBottom - plotTop - gap * (panels - 1)) / panels);
    for (int i = 0; i < panels; ++i) {
        const int top = plotTop + i * (panelHeight + gap);
        if (meridian)
            DrawMeridianPanel(p, charted, input.meridian, t, labelLeft, top, top + panelHeight);
        else
            DrawIndexPanel(p, charted, kAllHistorySeries[static_cast<std::size_t>(i)], input.history->male, t,
                           labelLeft, top, top + panelHeight);
    }
    // The date axis goes directly under the last panel, which can lie below plotBottom when the
    // W(12) minimum applies.
    const int axisY = plotTop + panels * panelHeight + (panels - 1) * gap;
    DrawDateAxis(p, t, axisY);
    if (incomplete)
        p.Text(labelLeft, axisY + p.W(22), kMaroon,
               "另有 " + std::to_string(incomplete) + " 次未完成的檢測未列入圖表。", 8);
}

// Draws on the whole canvas at unit 1.
void DrawHistoryChart(Canvas& canvas, const HistoryChartInput& input) {
    DrawHistoryChart(canvas, input, ChartBox{0, 0, canvas.Width() - 1, canvas.Height() - 1}, 1.0);
}

} // namespace oruk
