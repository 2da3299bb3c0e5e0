// The three charts over the 24 points: excess/deficiency bars, slope curve, Ryodoraku chart.
#include "charts/ChartFrame.h"
#include "charts/ChartsInternal.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace oruk {

namespace {

// Bar and Slope share the deviation chart's drawing; Ryodoraku has its own.
enum class Style { Bar, Slope, Ryodoraku };

// 0 normal, 1 caution, 2 warning.
int GradeLevel(int grade) {
    // Only the magnitude up to 1 matters: 0 gives 0, 1 or -1 gives 1, and any other grade (2, -2,
    // 5) gives 2.
    return grade == 0 ? 0 : (grade == 1 || grade == -1) ? 1 : 2;
}

Rgb GradeColour(int grade) {
    constexpr Rgb kFills[3] = {ChartGreen, ChartYellow, ChartRed};
    return kFills[GradeLevel(grade)];
}

// x0 and y0 are the plot's corner, W and H its size, Ws and Hs the same sizes as doubles, and m is
// the zero line's offset from y0.
struct Plot {
    int x0, y0, W, H;
    double Ws, Hs;
    int m;
    int strip = 0; // below the plot: the Ryodoraku chart's column labels
    // Centre of meridian column k, from 1 to 12, each column Ws/12 wide; with Ws 600, k 1 gives
    // x0+25 and k 12 gives x0+575.
    int Cx(int k) const { return x0 + RoundEven(Ws / 12 * (k - 1) + Ws / 24); }
};

class MeridianChart {
public:
    MeridianChart(ChartFrame& f, const ChartInput& in, Style style, const Plot& p)
        : f_(f), r_(*in.result), t_(*in.tables), style_(style), p_(p) {
        // A body energy of zero or less is replaced by 1 so the scale m/e_ never divides by zero.
        e_ = r_.BodyEnergy > 0 ? r_.BodyEnergy : 1.0;
    }

    void Draw() {
        if (style_ == Style::Ryodoraku)
            DrawRyodoraku();
        else
            DrawDeviationChart();
    }

private:
    ChartFrame& f_;
    const AnalysisResult& r_;
    const DisplayTables& t_;
    Style style_;
    Plot p_;
    double e_;

    void GradeBrush(int grade) { f_.SetGradeBrush(GradeLevel(grade), GradeColour(grade)); }

    // Slots run from 1 to 24, two per meridian: slots 1 and 2 read pair 1 and slots 3 and 4 read
    // pair 2; odd slots take the pair's first point, even slots its second.
    int PointOfSlot(int s) const {
        const auto& pair = t_.MeridianPointPair[(s + 1) / 2];
        return s % 2 == 1 ? pair.first : pair.second;
    }

    // Offset from y0 of a deviation, with the clamps of each copy.
    int DeviationY(double d) const {
        // The scale puts a deviation equal to body energy at the top. With m 150 and e_ 30, d 15
        // gives 75 and d -15 gives 225. Results above 5 from the top move to the top margin, and
        // results below H are held just inside the bottom.
        const double m = p_.m;
        if (d >= 0) {
            int y = RoundEven(m - m / e_ * d);
            int top = (f_.Paper() && style_ == Style::Slope) ? f_.Mm(2) : 5;
            return y < 5 ? top : y;
        }
        int y = RoundEven(m + m / e_ * std::fabs(d));
        if (y > p_.H)
            y = f_.Paper() ? p_.H - f_.Mm(1) : p_.H - 5;
        return y;
    }

    // The steps run in order so that bars, band lines and markers are drawn over the grid, and the
    // legend comes last.
    void DrawDeviationChart() {
        Canvas& c = f_.c;
        const int x0 = p_.x0, y0 = p_.y0, W = p_.W, H = p_.H, m = p_.m;
        const double Ws = p_.Ws, Hs = p_.Hs;
        const bool bar = style_ == Style::Bar;
        // 1. axes
        f_.SetPen(kBlack, f_.Len(3, 0.3));
        f_.LineSeg(x0, y0, x0, y0 + H);
        // The zero line lies at y0+m; on paper it runs 2 mm past the plot.
        f_.LineSeg(x0, y0 + m, x0 + W + (f_.Paper() ? f_.Mm(2) : 0), y0 + m);
        // 2. body energy
        f_.NoBrush();
        std::string energy = Format("%5.1f", r_.BodyEnergy);
        if (f_.Paper())
            f_.TextRight(x0 - f_.Mm(3), y0 + m - f_.Mm(2), kNavy, energy);
        else
            f_.TextAt(10, m - 8, kNavy, energy);
        // 3. hand/foot divider
        int dividerTop = f_.Paper() ? (bar ? y0 + H - (H / 10) * 9 : y0 + H / 16) : (bar ? H / 8 : H / 14);
        f_.SetPen(kBlack, f_.Len(2, 0.3));
        // The divider at half width splits the six hand columns from the six foot columns, which
        // is why the column loop below skips k 6.
        f_.LineSeg(x0 + W / 2, y0 + H, x0 + W / 2, dividerTop);
        // 4. column lines
        int colStart = f_.Paper() ? (bar ? y0 + H / 6 : y0 + H / 14) : (bar ? H / 6 : H / 12);
        int midStart = f_.Paper() ? (bar ? y0 + m : y0 + H / 12) : (bar ? m : H / 10);
        f_.SetPen(kNavy, f_.Len(1, 0.1), PenStyle::Dotted);
        for (int k = 1; k <= 12; ++k)
            if (k != 6)
                f_.LineSeg(x0 + RoundEven(Ws / 12 * k), colStart, x0 + RoundEven(Ws / 12 * k), y0 + H);
        f_.SetPen(kGrey, f_.Len(1, 0.1), PenStyle::Dotted);
        // The grey lines mark each column's centre and stop Hs/10 above the plot's bottom.
        for (int k = 1; k <= 12; ++k) {
            int x = x0 + RoundEven(Ws / 24) + RoundEven(Ws / 12 * (k - 1));
            f_.LineSeg(x, midStart, x, y0 + H - RoundEven(Hs / 10));
        }
        // 5. the chart's own marks
        if (bar)
            DrawBars();
        else
            DrawSlopes();
        // 6. side markers
        DrawSideMarkers(false);
        // 7. band lines with their labels
        struct Band {
            Rgb colour;
            double dev;
        };
        // The down bands are negated so all four are deviations on the same scale; their labels
        // add body energy back to show the value itself.
        const Band bands[4] = {
            {kRed, r_.UpBand2}, {kRed, -r_.DownBand2}, {kOlive, r_.UpBand1}, {kOlive, -r_.DownBand1}};
        int bandY[4];
        for (int i = 0; i < 4; ++i) {
            double d = bands[i].dev;
            // The same mapping as DeviationY without its clamps, so a band beyond the plot keeps
            // its true position.
            bandY[i] = d >= 0 ? RoundEven(m - m / e_ * d) : RoundEven(m + m / e_ * -d);
        }
        // On paper, a band line outside the plot and its label are both skipped; on screen, all
        // four are drawn.
        auto shown = [&](int y) { return !f_.Paper() || (y >= 0 && y <= H); };
        for (int i = 0; i < 4; ++i) {
            if (!shown(bandY[i]))
                continue;
            f_.SetPen(bands[i].colour, f_.Paper() ? f_.Mm(1) / 7 : 1, PenStyle::Dotted);
            f_.LineSeg(x0, y0 + bandY[i], x0 + W, y0 + bandY[i]);
        }
        for (int i = 0; i < 4; ++i) {
            if (!shown(bandY[i]))
                continue;
            std::string label = Format("%5.1f", r_.BodyEnergy + bands[i].dev);
            if (f_.Paper())
                f_.TextRight(x0 - f_.Mm(3), y0 + bandY[i] - f_.Mm(2), bands[i].colour, label);
            else
                f_.TextAt(10, bandY[i] - 8, bands[i].colour, label);
        }
        // 8. ticks
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        // Ticks fall every Hs/20; tick 10 is skipped because it lies at H/2, on the zero line.
        for (int i = 1; i <= 18; ++i) {
            if (i == 10)
                continue;
            int y = y0 + RoundEven(Hs / 20 * i);
            f_.LineSeg(x0, y, x0 + (f_.Paper() ? f_.Mm(2) : W / 80), y);
        }
        // 9-10. labels
        DrawColumnLabels(f_.Paper() ? y0 + H - f_.Mm(7) : H - 46, f_.Paper() ? y0 + H - f_.Mm(3) : H - 30,
                         f_.Paper() ? y0 + H + f_.Mm(2) : H - 15);
        // 11. legend
        DrawLegend();
        (void)c;
    }

    void DrawBars() {
        const double Ws = p_.Ws;
        // Each bar fills one slot Ws/24 wide, from the zero line to its deviation, up or down, in
        // its grade's colour.
        f_.SetPen(kBlack, f_.Paper() ? f_.Mm(1) / 5 : 1);
        for (int s = 1; s <= 24; ++s) {
            int p = PointOfSlot(s);
            GradeBrush(r_.PointGrade[p]);
            f_.c.Rectangle(p_.x0 + RoundEven(Ws / 24 * (s - 1)), p_.y0 + p_.m, RoundEven(Ws / 24 * s + p_.x0),
                           p_.y0 + DeviationY(r_.Deviation[p]));
        }
    }

    // A small box centred at y, inset from its slot's edges so neighbouring boxes do not touch; it
    // is 1.2 mm tall on paper and 10 pixels on screen.
    void PointBox(int s, int y, int p, int outline) {
        const double Ws = p_.Ws;
        int inL = f_.Paper() ? f_.Mm(0.3) : 2, inR = f_.Paper() ? f_.Mm(0.3) : 1;
        int half = f_.Paper() ? f_.Mm(0.6) : 5;
        f_.SetPen(kBlack, outline);
        GradeBrush(r_.PointGrade[p]);
        f_.c.Rectangle(p_.x0 + RoundEven(Ws / 24 * (s - 1) + inL), y - half,
                       p_.x0 + RoundEven(Ws / 24 * (s - 1) + Ws / 24 - inR), y + half);
    }

    // Each meridian gets a line from its left point's slot centre to its right point's. The line
    // is blue when the right deviation is higher and red otherwise, equal included, and the two
    // point boxes are drawn over its ends.
    void DrawSlopes() {
        const double Ws = p_.Ws;
        for (int k = 1; k <= 12; ++k) {
            int L = t_.MeridianPointPair[k].first, R = t_.MeridianPointPair[k].second;
            int yL = p_.y0 + DeviationY(r_.Deviation[L]), yR = p_.y0 + DeviationY(r_.Deviation[R]);
            // Wide dotted pens draw continuous lines on the surfaces this chart was designed for.
            f_.SetPen(r_.Deviation[R] > r_.Deviation[L] ? kBlue : kRed, f_.Len(2, 0.3));
            f_.LineSeg(p_.x0 + RoundEven(Ws / 24 * (2 * k - 2) + Ws / 48), yL,
                       p_.x0 + RoundEven(Ws / 24 * (2 * k - 1) + Ws / 48), yR);
            int outline = f_.Len(1, 0.2);
            PointBox(2 * k - 1, yL, L, outline);
            PointBox(2 * k, yR, R, outline);
        }
    }

    // The marker uses the side grade of the meridian in each column's display order; grade 0 draws
    // nothing. A positive grade points the triangle right, a negative one left, with the small bar
    // on the opposite side.
    void DrawSideMarkers(bool ryodoraku) {
        Canvas& c = f_.c;
        for (int k = 1; k <= 12; ++k) {
            int g = r_.SideGrade[t_.MeridianOrder[k]];
            if (g == 0)
                continue;
            bool caution = g == 1 || g == -1;
            // Paper and the Ryodoraku chart use these bright fills; the screen deviation charts
            // use the chart palette.
            Rgb fill = (f_.Paper() || ryodoraku) ? (caution ? Rgb{0xFF, 0xEE, 0} : kRed)
                                                 : (caution ? ChartYellow : ChartRed);
            f_.SetPen(kBlack, 1, PenStyle::None);
            f_.SetGradeBrush(caution ? 1 : 2, fill);
            int x = p_.Cx(k);
            int dir = g > 0 ? 1 : -1;
            if (f_.Paper()) {
                int y0 = p_.y0;
                int a = f_.Mm(0.5), b = f_.Mm(1), tip = f_.Mm(2.5);
                if (dir > 0)
                    c.Rectangle(x - b, y0 + f_.Mm(1), x - a, y0 + f_.Mm(4));
                else
                    c.Rectangle(x + a, y0 + f_.Mm(1), x + b, y0 + f_.Mm(4));
                c.Polygon({{x + dir * tip, y0 + f_.Mm(2.5)}, {x, y0 + f_.Mm(1)}, {x, y0 + f_.Mm(4)}});
            } else {
                if (dir > 0) {
                    // Screen markers use fixed pixel rows near the top of the canvas.
                    c.Rectangle(x - 5, 22, x - 1, 40);
                    c.Polygon({{x + 13, 30}, {x + 1, 22}, {x + 1, 38}});
                } else {
                    c.Rectangle(x + 1, 22, x + 5, 40);
                    c.Polygon({{x - 13, 30}, {x - 1, 22}, {x - 1, 38}});
                }
            }
        }
    }

    // Left x that centres the text on column k.
    int CentredX(int k, const std::string& text) {
        return RoundEven(p_.Ws / 12 * (k - 1) + p_.Ws / 24 - f_.c.TextWidth(text) / 2) + p_.x0;
    }

    void DrawColumnLabels(int nameY, int elementY, int limbY) {
        f_.NoBrush();
        const auto& table = MeridianTable();
        for (int k = 1; k <= 12; ++k) {
            const MeridianInfo& info = table[t_.MeridianOrder[k]];
            std::string name(info.Name), element(info.Element);
            f_.TextAt(CentredX(k, name), nameY, kGreen, name);
            f_.TextAt(CentredX(k, element), elementY, kBlue, element);
        }
        std::string lr = f_.Paper() ? "左   右" : "左    右";
        // "左 右" heads each half at columns 1 and 7; the hand and foot labels sit at columns 4 and
        // 10.
        const std::pair<int, std::string> limbs[4] = {{1, lr}, {7, lr}, {4, "Hand  手"}, {10, "Foot 足"}};
        for (const auto& [k, text] : limbs)
            f_.TextAt(CentredX(k, text), limbY, kRed, text);
    }

    // The three grade boxes with their labels; on screen each on a white ground of its own, so that
    // marks reaching under the legend (bars and points held at the top of the box) do not cover it.
    void DrawLegend() {
        Canvas& c = f_.c;
        const double Ws = p_.Ws;
        const int x0 = p_.x0;
        const char* labels[3] = {"正常", "注意", "警告"};
        // Positions are in 24ths of the plot width, so slot 18 starts three quarters of the way
        // across.
        const int screenSlots[3] = {15, 18, 21}, paperSlots[3] = {14, 18, 22};
        for (int i = 0; i < 3; ++i) {
            std::array<int, 4> box{}; // left, top, right, bottom
            int labelX = 0, labelY = 0;
            if (f_.Paper()) {
                // On paper the legend sits one line above the plot.
                const int top = p_.y0 - f_.Layout().LineHeight;
                const double sk = Ws / 24 * paperSlots[i];
                switch (style_) {
                case Style::Bar:
                    box = {x0 + RoundEven(sk), top, x0 + RoundEven(f_.Mm(5) + sk), top + f_.Mm(4)};
                    labelX = x0 + RoundEven(f_.Mm(8) + sk);
                    labelY = top;
                    break;
                case Style::Slope:
                    box = {x0 + RoundEven(sk), top, x0 + RoundEven(f_.Mm(3) + sk), top + f_.Mm(3)};
                    labelX = x0 + RoundEven(f_.Mm(5) + sk);
                    labelY = top - f_.Mm(1);
                    break;
                case Style::Ryodoraku:
                    box = {x0 + RoundEven(sk) - f_.Mm(3), top + f_.Mm(1) / 2, x0 + RoundEven(f_.Mm(3) + sk),
                           top + f_.Mm(2)};
                    labelX = x0 + RoundEven(f_.Mm(5) + sk);
                    labelY = top - f_.Mm(1);
                    break;
                }
            } else {
                const double sk = Ws / 24 * screenSlots[i];
                switch (style_) {
                case Style::Bar:
                    box = {x0 + RoundEven(sk) + 2, 0, x0 + RoundEven(sk + 25), 20};
                    break;
                case Style::Slope:
                    box = {x0 + RoundEven(sk) + 10, 5, x0 + RoundEven(sk + 23), 17};
                    break;
                case Style::Ryodoraku:
                    box = {x0 + RoundEven(sk) + 7, 7, x0 + RoundEven(sk + 25), 15};
                    break;
                }
                // Screen labels sit 32 pixels right of the slot start, at y 4, whatever the style.
                labelX = x0 + RoundEven(sk + 32);
                labelY = 4;
            }
            if (!f_.Paper()) { // on paper the legend lies above the plot
                const int pad = 2;
                // A white ground 2 pixels wider than the box and label together is painted before
                // the legend.
                f_.SetPen(kWhite, 1, PenStyle::None);
                f_.SetBrushExact(kWhite);
                c.Rectangle(box[0] - pad, std::min(box[1], labelY) - pad,
                            labelX + c.TextWidth(labels[i]) + pad,
                            std::max(box[3], labelY + c.TextHeight(labels[i])) + pad);
            }
            f_.SetPen(kBlack, f_.Paper() ? f_.Mm(1) / 6 : 1);
            // The index is passed as a grade: 0, 1 and 2 map to levels 0, 1 and 2, matching the
            // labels.
            GradeBrush(i);
            c.Rectangle(box[0], box[1], box[2], box[3]);
            f_.NoBrush();
            f_.TextAt(labelX, labelY, f_.Paper() ? kBlack : kBlue, labels[i]);
        }
    }

    // The Ryodoraku chart. Below its plot lies a strip for the column labels (screen 50 pixels,
    // paper 8 mm of the 90 mm box), so that low values never cover the meridian names.
    void DrawRyodoraku() {
        Canvas& c = f_.c;
        // bottom includes the label strip, so the axis and the even column lines reach through it.
        const int x0 = p_.x0, y0 = p_.y0, W = p_.W, H = p_.H, bottom = y0 + H + p_.strip;
        const double Ws = p_.Ws, Hs = p_.Hs;
        const bool paper = f_.Paper();
        // 1. axis
        f_.SetPen(kBlack, f_.Len(3, 0.3));
        f_.LineSeg(x0, y0, x0, bottom);
        // 2. mean line and its value
        int ym = y0 + RoundEven(H - Hs / 150 * r_.BodyEnergy);
        if (paper)
            f_.SetPen(kBlue, f_.Mm(0.3));
        else
            f_.SetPen(kBlue, 2, PenStyle::Dotted);
        f_.LineSeg(x0, ym, x0 + W, ym);
        f_.NoBrush();
        c.font.bold = true;
        const std::string mean = Format("%3.1f", r_.BodyEnergy);
        const Point meanAt = paper ? Point{x0 - f_.Mm(13), ym - f_.Mm(2)} : Point{8, ym - 6};
        // Recorded so step 4 can drop any scale label the mean's text would overprint.
        const TextBox meanBox = BoxOf(meanAt, mean);
        f_.TextAt(meanAt.x, meanAt.y, kRed, mean);
        c.font.bold = false;
        // 3. vertical lines
        const int boxTop = paper ? y0 + (H + p_.strip) / 17 : 0;
        for (int i = 1; i <= 24; ++i) {
            int x = x0 + RoundEven(Ws / 24 * i);
            // Odd lines fall mid-column, between a meridian's left and right points; even lines
            // are column edges.
            if (i % 2 == 1) {
                f_.SetPen(kGrey, f_.Len(1, 0.1), PenStyle::Dotted);
                f_.LineSeg(x, paper ? boxTop : H / 12, x, y0 + H);
                continue;
            }
            if (i == 12)
                f_.SetPen(kGrey, f_.Len(2, 0.3));
            else if (paper)
                f_.SetPen(kBlue, f_.Mm(0.1));
            else
                f_.SetPen(kBlue, 1, PenStyle::Dotted);
            f_.LineSeg(x, paper ? boxTop - f_.Mm(2) : H / 16, x, bottom);
        }
        // 4. y scale; a label the mean's value would overprint is left out
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        // Sixteen labels, 0 to 150 in steps of 10, each Hs/15 apart.
        for (int i = 0; i <= 15; ++i) {
            int y = y0 + H - RoundEven(Hs / 15 * i);
            f_.LineSeg(x0, y, x0 + W / 80, y);
            const std::string label = Format("%3d", i * 10);
            // On screen the top label is held inside the box.
            const Point at = paper ? Point{x0 - f_.Mm(10), y - f_.Mm(2)} : Point{12, std::max(0, y - 6)};
            if (!Overlap(BoxOf(at, label), meanBox))
                f_.TextAt(at.x, at.y, kNavy, label);
        }
        // 5-6. labels, in the strip
        if (paper)
            DrawColumnLabels(bottom - f_.Mm(7), bottom - f_.Mm(3), bottom + f_.Mm(2));
        else
            DrawColumnLabels(H + 4, H + 20, H + 35);
        // 7. band lines, inside the plot only
        struct Band {
            Rgb colour;
            double value;
        };
        const Band bands[4] = {{kRed, r_.BodyEnergy + r_.UpBand2},
                               {kRed, r_.BodyEnergy - r_.DownBand2},
                               {kOlive, r_.BodyEnergy + r_.UpBand1},
                               {kOlive, r_.BodyEnergy - r_.DownBand1}};
        for (const Band& b : bands) {
            // Same scale as the mean line; a band outside 0 to H is skipped.
            int y = RoundEven(H - b.value * Hs / 150);
            if (y < 0 || y > H)
                continue;
            f_.SetPen(b.colour, paper ? f_.Mm(1) / 6 : 1, PenStyle::Dotted);
            f_.LineSeg(x0, y0 + y, x0 + W, y0 + y);
        }
        // 8. points
        int outline = paper ? f_.Mm(1) / 6 : 1;
        for (int s = 1; s <= 24; ++s) {
            int p = PointOfSlot(s);
            // Values that would reach above 5 from the top are held there; no lower limit is
            // applied.
            int y = H - RoundEven(Hs / 150 * r_.Compensated[p]);
            if (y < 5)
                y = 5;
            PointBox(s, y0 + y, p, outline);
        }
        // 9. side markers, then the legend over anything that reaches under it
        DrawSideMarkers(true);
        DrawLegend();
    }

    struct TextBox {
        int l, t, r, b;
    };
    TextBox BoxOf(Point at, const std::string& text) {
        return {at.x, at.y, at.x + f_.c.TextWidth(text), at.y + f_.c.TextHeight(text)};
    }
    static bool Overlap(const TextBox& a, const TextBox& b) {
        // Strict comparisons, so boxes that only share an edge do not count as overlapping.
        return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b;
    }
}; // namespace

// m is H/2 by integer division; Ws and Hs are plain copies of W and H.
Plot MakePlot(int x0, int y0, int W, int H, int strip = 0) {
    return Plot{x0, y0, W, H, static_cast<double>(W), static_cast<double>(H), H / 2, strip};
}

// Any kind that is neither Bar nor Slope draws the Ryodoraku chart.
Style StyleOf(ChartKind kind) {
    return kind == ChartKind::Bar ? Style::Bar : kind == ChartKind::Slope ? Style::Slope : Style::Ryodoraku;
}

} // namespace

// The plot starts 50 pixels from the left for the value labels, at y 0. The Ryodoraku chart takes
// a 50-pixel strip from the height: an 800 by 400 canvas gives W 750, H 350.
void DrawMeridianChartScreen(ChartKind kind, Canvas& canvas, const ChartInput& in) {
    ChartFrame f(canvas);
    Style style = StyleOf(kind);
    const int strip = style == Style::Ryodoraku ? 50 : 0;
    MeridianChart(f, in, style, MakePlot(50, 0, canvas.Width() - 50, canvas.Height() - strip, strip)).Draw();
}

// The plot is 150 by 90 mm and starts 30 mm in, at the y that BeginPaperChart returns. The
// Ryodoraku chart gives 8 mm of the 90 to its label strip. EndPaperChart closes the page
// afterwards.
void PrintMeridianChart(ChartKind kind, PrintLayout& layout, const ChartInput& in) {
    int y0 = BeginPaperChart(layout, ChartPaperTitle(kind));
    ChartFrame f(layout, y0);
    const Style style = StyleOf(kind);
    const int strip = style == Style::Ryodoraku ? f.Mm(8) : 0;
    MeridianChart(f, in, style, MakePlot(f.Mm(30), y0, f.Mm(150), f.Mm(90) - strip, strip)).Draw();
    EndPaperChart(layout);
}

} // namespace oruk
