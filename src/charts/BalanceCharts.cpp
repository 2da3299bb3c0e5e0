// The yin-yang and qi-blood pair charts and the autonomic nerve balance chart.
#include "charts/ChartFrame.h"
#include "charts/ChartsInternal.h"

#include <cmath>
#include <numbers>

namespace oruk {

namespace {

// Converts degrees to radians; only the autonomic chart's label angle uses it.
constexpr double kDeg = std::numbers::pi / 180.0;

// Yin meridian and its yang partner, in the charts' fixed order: LR-GB, HT-SI, PC-TE, SP-ST, LU-LI, KI-BL.
constexpr std::pair<int, int> kPairs[6] = {{8, 11}, {3, 4}, {2, 5}, {7, 12}, {1, 6}, {9, 10}};

// A zero divisor is replaced by 1, so a zero minimum yields the maximum itself rather than a
// division by zero. For example, Ratio(30, 0) is 30.
double Ratio(double a, double b) {
    return a / (b != 0 ? b : 1.0);
}

// In the yin-yang form, series A is the mean of the yin meridian's left and right deviations and B
// the same for its yang partner. In the other form, A is the left side of yin and yang together
// and B the right side. The box is x0, y0, W, H, and m = H/2 is the zero line.
void DrawPairChart(ChartFrame& f, const ChartInput& in, bool yinYang, int x0, int y0, int W, int H) {
    Canvas& c = f.c;
    const AnalysisResult& r = *in.result;
    const auto& table = MeridianTable();
    const double Ws = W, Hs = H;
    const int m = H / 2;
    const bool paper = f.Paper();
    // Column j is centred at j·W/6 − W/12. With W = 600 the columns fall at 50, 150, … 550 from
    // x0.
    auto xj = [&](int j) { return x0 + RoundEven(Ws / 6 * j) - RoundEven(Ws / 12); };
    // A deviation of +50 maps to the box top and −50 to its bottom. With H = 400, a value of 10
    // lands at 200 − 40 = 160.
    auto yv = [&](double v) { return RoundEven(m - Hs / 100 * v); };
    auto dev = [&](int meridian) {
        return (r.Deviation[LeftPointOf(meridian)] + r.Deviation[RightPointOf(meridian)]) / 2;
    };
    // The arrays are indexed 1 to 6 like the columns; slot 0 stays unused.
    double A[7] = {}, B[7] = {};
    std::string labelA[7], labelB[7], labelE[7];
    for (int j = 1; j <= 6; ++j) {
        auto [yin, yang] = kPairs[j - 1];
        std::string yinName(table[yin].Name), yangName(table[yang].Name);
        if (yinYang) {
            A[j] = dev(yin);
            B[j] = dev(yang);
            labelA[j] = yinName + "-LR";
            labelB[j] = yangName + "-LR";
        } else {
            A[j] = (r.Deviation[LeftPointOf(yin)] + r.Deviation[LeftPointOf(yang)]) / 2;
            B[j] = (r.Deviation[RightPointOf(yin)] + r.Deviation[RightPointOf(yang)]) / 2;
            labelA[j] = yinName + "+" + yangName + "-L";
            labelB[j] = yinName + "+" + yangName + "-R";
        }
        // The element caption comes from the yin meridian of the pair.
        labelE[j] = "- " + std::string(table[yin].Element) + " -";
    }
    // 1. axes
    f.SetPen(kBlack, f.Len(3, 0.3));
    f.LineSeg(x0, y0, x0, y0 + H);
    f.LineSeg(x0, y0 + m, x0 + W, y0 + m);
    // 2. body energy
    f.NoBrush();
    std::string energy = Format("%3.1f", r.BodyEnergy);
    if (paper)
        f.TextRight(x0 - f.Mm(3), y0 + m - f.Mm(2), kRed, energy);
    else
        f.TextAt(10, m - 8, kRed, energy);
    // 3. pair lines
    f.SetPen(kGrey, f.Len(1, 0.1), PenStyle::Dotted);
    for (int j = 1; j <= 6; ++j) {
        // On paper the dotted guides run from H/20 below the box top to 2·(H/20) above its bottom.
        // On screen the same span is drawn without y0.
        if (paper)
            f.LineSeg(xj(j), y0 + H / 20, xj(j), y0 + H - 2 * (H / 20));
        else
            f.LineSeg(xj(j), H / 20, xj(j), H - H / 10);
    }
    // 4-5. points, series lines and pair markers
    const int half = f.Len(6, 1);
    // Pass 0 draws series A as red markers, ellipses on a monochrome device. Pass 1 draws B as
    // green squares joined by a solid blue line.
    for (int series = 0; series < 2; ++series) {
        const double* v = series == 0 ? A : B;
        Pen linePen = series == 0 ? Pen{f.Col(kBlack), f.Len(1, 0.2), PenStyle::Dotted}
                                  : Pen{f.Col(kBlue), paper ? f.Mm(1) / 5 : 1, PenStyle::Solid};
        Point last{};
        // Each point after the first is joined to the previous one through last. The first point
        // only moves the pen.
        for (int j = 1; j <= 6; ++j) {
            int x = xj(j), y = y0 + yv(v[j]);
            f.SetPen(kBlack, f.Len(1, 0.2));
            f.SetBrush(series == 0 ? ChartRed : ChartGreen);
            if (series == 0 && f.Mono())
                c.Ellipse(x - half, y - half, x + half, y + half);
            else
                c.Rectangle(x - half, y - half, x + half, y + half);
            // The difference markers are drawn during pass 0 only, from both series. A difference
            // of at least DiffBand1 gets a yellow grade-1 mark, and at least DiffBand2 a red
            // grade-2 mark. With bands 10 and 20, a difference of 15 is yellow.
            if (series == 0) {
                double diff = std::fabs(A[j] - B[j]);
                if (diff >= r.DiffBand1) {
                    Rgb fill = diff >= r.DiffBand2 ? kRed : (paper ? Rgb{0xFF, 0xEE, 0} : Rgb{0xFF, 0xFF, 0});
                    f.SetPen(kBlack, 1, PenStyle::None);
                    f.SetGradeBrush(diff >= r.DiffBand2 ? 2 : 1, fill);
                    int xm = x0 + RoundEven(Ws / 6) * j - RoundEven(Ws / 12);
                    if (paper) {
                        c.Rectangle(xm - f.Mm(2), y0 + f.Mm(3.5), xm + f.Mm(2), y0 + f.Mm(4));
                        c.Polygon({{x + f.Mm(2), y0 + f.Mm(3)}, {x, y0}, {x - f.Mm(2), y0 + f.Mm(3)}});
                    } else {
                        c.Rectangle(xm - 8, 19, xm + 9, 23);
                        c.Polygon({{xm + 8, 17}, {xm, 3}, {xm - 8, 17}});
                    }
                }
            }
            // The pen is assigned whole, not through SetPen, so the series line keeps its own
            // colour, width and style.
            c.pen = linePen;
            if (j == 1)
                c.MoveTo(x, y);
            else {
                c.MoveTo(last.x, last.y);
                c.LineTo(x, y);
            }
            last = {x, y};
        }
    }
    // 6. band lines
    const int bandWidth = paper ? f.Mm(1) / 5 : 1;
    f.SetPen(kRed, bandWidth, PenStyle::Dotted);
    // Up bands are measured above the zero line and down bands below it, so DownBand values are
    // taken as distances downward. The red lines mark band 2 and the olive lines band 1.
    f.LineSeg(x0, y0 + RoundEven(m - Hs / 100 * r.UpBand2), x0 + W, y0 + RoundEven(m - Hs / 100 * r.UpBand2));
    f.LineSeg(x0, y0 + RoundEven(Hs / 100 * r.DownBand2 + m), x0 + W,
              y0 + RoundEven(Hs / 100 * r.DownBand2 + m));
    f.SetPen(kOlive, bandWidth, PenStyle::Dotted);
    f.LineSeg(x0, y0 + RoundEven(m - Hs / 100 * r.UpBand1), x0 + W, y0 + RoundEven(m - Hs / 100 * r.UpBand1));
    f.LineSeg(x0, y0 + RoundEven(Hs / 100 * r.DownBand1 + m), x0 + W,
              y0 + RoundEven(Hs / 100 * r.DownBand1 + m));
    // 7. scale
    f.SetPen(kBlack, f.Len(1, 0.1));
    f.NoBrush();
    // Ticks sit at each tenth of the height except the middle one, which is the horizontal axis.
    // The labels read +40, +30 … down to −40, since i = 1 gives 50 − 10 and i = 9 gives 90 − 50.
    for (int i = 1; i <= 9; ++i) {
        if (i == 5)
            continue;
        int y = y0 + RoundEven(Hs / 10 * i);
        f.LineSeg(x0, y, x0 + W / 80, y);
        // Appended, not "+" + ...: that form trips a false GCC 12 -Wrestrict warning.
        std::string label =
            std::string(i < 5 ? "+" : "-").append(Format("%4d", i < 5 ? 50 - 10 * i : 10 * i - 50));
        if (paper)
            f.TextRight(x0 - f.Mm(3), y0 + RoundEven(Hs / 10 * i - 8) - f.Mm(2), kBlack, label);
        else
            f.TextAt(5, RoundEven(Hs / 10 * i - 8), kBlack, label);
    }
    // 8. pair labels
    const int ly[3] = {paper ? y0 + H - f.Mm(10) : H - 46, paper ? y0 + H - f.Mm(6) : H - 30,
                       paper ? y0 + H - f.Mm(2) : H - 15};
    // Each of the three caption rows is centred on its column by half its text width.
    for (int j = 1; j <= 6; ++j) {
        f.TextAt(xj(j) - c.TextWidth(labelA[j]) / 2, ly[0], kRed, labelA[j]);
        f.TextAt(xj(j) - c.TextWidth(labelB[j]) / 2, ly[1], kGreen, labelB[j]);
        f.TextAt(xj(j) - c.TextWidth(labelE[j]) / 2, ly[2], kBlue, labelE[j]);
    }
    // 9. legend, from the box's left edge
    const std::string legendA = yinYang ? "陰臟" : "左側", legendB = yinYang ? "陽腑" : "右側";
    // On paper the legend's two rows are 7 mm apart. Each row has a line sample, a marker in the
    // series' shape and the caption.
    if (paper) {
        for (int s = 0; s < 2; ++s) {
            int ly0 = y0 + f.Mm(s == 0 ? 7 : 14);
            if (s == 0)
                f.SetPen(kBlack, f.Mm(0.2), PenStyle::Dotted);
            else
                f.SetPen(kBlue, f.Mm(1) / 5);
            f.LineSeg(W + f.Mm(2), ly0, W - f.Mm(6), ly0);
            f.SetPen(kBlack, f.Mm(0.2));
            f.SetBrush(s == 0 ? ChartRed : ChartGreen);
            int top = y0 + f.Mm(s == 0 ? 6 : 13), bottom = y0 + f.Mm(s == 0 ? 8 : 15);
            if (s == 0 && f.Mono())
                c.Ellipse(W - f.Mm(3), top, W - f.Mm(1), bottom);
            else
                c.Rectangle(W - f.Mm(3), top, W - f.Mm(1), bottom);
            f.NoBrush();
            f.TextAt(W + f.Mm(6), y0 + f.Mm(s == 0 ? 4 : 11), s == 0 ? kRed : kGreen,
                     s == 0 ? legendA : legendB);
        }
    } else {
        f.SetPen(kBlack, 1, PenStyle::Dotted);
        f.LineSeg(W - 135, 45, W - 95, 45);
        f.SetPen(kBlack, 1);
        f.SetBrush(ChartRed);
        c.Rectangle(W - 121, 38, W - 109, 52);
        f.NoBrush();
        f.TextAt(W - 80, 39, kRed, legendA);
        f.SetPen(kBlue, 1);
        f.LineSeg(W - 135, 80, W - 95, 80);
        f.SetPen(kBlack, 1);
        f.SetBrush(ChartGreen);
        c.Rectangle(W - 121, 73, W - 109, 87);
        f.NoBrush();
        f.TextAt(W - 80, 74, kGreen, legendB);
    }
}

// The autonomic chart on a box of width Wp whose top is `top` (screen: the whole chart box).
void DrawAutonomic(ChartFrame& f, const ChartInput& in) {
    Canvas& c = f.c;
    const AnalysisResult& r = *in.result;
    const bool paper = f.Paper();
    // L, R, T and Bt bound the outer ellipse. On paper they sit in a 160 × 90 mm area starting at
    // the current layout top; on screen they are inset 30 pixels into the canvas.
    double L, R, T, Bt, Wp, Hp;
    int areaTop = 0;
    if (paper) {
        areaTop = f.Top();
        Wp = f.Mm(160);
        Hp = f.Mm(90);
        L = f.Mm(20) + RoundEven(Wp / 12 * 2.5);
        R = f.Mm(10) + RoundEven(Wp / 12 * 9.5);
        T = areaTop + f.Mm(10);
        Bt = areaTop + f.Mm(90);
    } else {
        Wp = c.Width();
        Hp = c.Height();
        L = RoundEven(Wp / 12 * 2.5) + 30;
        R = RoundEven(Wp / 12 * 9.5) - 30;
        T = 30;
        Bt = Hp - 30;
    }
    const double Rx = (R - L) / 2, Ry = (Bt - T) / 2;
    const int cx = RoundEven(L + Rx), cy = RoundEven(T + Ry);
    // A GroupMax of zero or less is replaced by 1 so the radius scale below never divides by zero.
    const double M = r.GroupMax > 0 ? r.GroupMax : 1.0;
    // The radius is proportional to 3M/14 + v, scaled so that v = M reaches the outer semi-axis. A
    // value of 0 gets 3/17 of it. With M = 60 and v = 30, that is Rx·(12.86 + 30)/72.86 ≈ 0.59·Rx.
    auto rx = [&](double v) { return Rx / (M + 3 * M / 14) * (3 * M / 14 + v); };
    auto ry = [&](double v) { return Ry / (M + 3 * M / 14) * (3 * M / 14 + v); };

    // 1.
    f.SetPen(kBlack, f.Len(2, 0.2));
    c.brush.style = BrushStyle::Solid;
    c.font.size = paper ? f.Layout().FontSize : 8;
    // 2. sectors
    static constexpr int kGroupOfSector[8] = {3, 4, 7, 8, 6, 5, 2, 1};
    static const char* kGroupNames[9] = {"",         "左手三陰", "左手三陽", "右手三陰", "右手三陽",
                                         "左腳三陰", "左腳三陽", "右腳三陰", "右腳三陽"};
    std::string maxName, minName;
    const double factor = paper ? 7.0 / 6.0 : 1.1;
    const int lift = paper ? f.Mm(2) : 5;
    for (int i = 1; i <= 8; ++i) {
        int g = kGroupOfSector[i - 1];
        double v = r.GroupMean[g];
        Rgb colour = ChartGreen;
        BrushStyle hatch = BrushStyle::HatchUp;
        // The comparisons are exact. Every group equal to the maximum is coloured as the maximum,
        // and the name kept is the last such sector's. When the maximum equals the minimum, the
        // maximum colouring wins.
        if (v == r.GroupMax) {
            colour = ChartBlue;
            hatch = BrushStyle::HatchCross;
            maxName = kGroupNames[g];
        } else if (v == r.GroupMin) {
            colour = ChartOrange;
            hatch = BrushStyle::HatchDown;
            minName = kGroupNames[g];
        }
        // Sector i covers 45 degrees starting at 90 + 45·(i − 1), so sector 1 spans 90 to 135.
        double from = (i - 1) * 45 + 90, to = (i - 1) * 45 + 135;
        f.SetPen(colour, 1);
        f.SetBrush(colour, f.Mono() ? hatch : BrushStyle::Solid);
        // The filled pie's radius follows the group value. The grey outline pie that follows
        // always uses the full semi-axes, showing the scale.
        c.Pie(cx, cy, rx(v), ry(v), from, to);
        f.SetPen(Rgb{0xEE, 0xEE, 0xEE}, f.Len(2, 0.3));
        f.NoBrush();
        c.Pie(cx, cy, Rx, Ry, from, to);
        // Names sit along the 112-degree line of the sector, at factor times the outer radius. For
        // sectors 5 to 8 the text width is folded into that offset, so the name is pulled toward
        // the centre by its own width.
        double tm = ((i - 1) * 45 + 112) * kDeg;
        std::string name = kGroupNames[g];
        int ny = RoundEven(cy - std::sin(tm) * factor * Ry) - lift;
        int nx = i <= 4 ? RoundEven(cx - std::cos(tm) * factor * Rx)
                        : RoundEven(cx - (c.TextWidth(name) + factor * Rx) * std::cos(tm));
        f.TextAt(nx, ny, kNavy, name);
        std::string value = Format("%3.1f", v);
        // The value is centred at half the outer radius along the same direction.
        f.GroundedText(RoundEven(cx - (std::cos(tm) * Rx / 2 + c.TextWidth(value) / 2.0)),
                       RoundEven(cy - std::sin(tm) * Ry / 2), kBlack, value);
    }
    // 3. body energy ring
    f.SetPen(kRed, f.Len(1, 0.2), PenStyle::Dotted);
    f.NoBrush();
    // The dotted ring uses the same radius scale as the sectors, so a sector that crosses it lies
    // above the body energy.
    double ex = rx(r.BodyEnergy), ey = ry(r.BodyEnergy);
    c.Ellipse(RoundEven(cx - ex), RoundEven(cy - ey), RoundEven(cx + ex), RoundEven(cy + ey));
    // 4. outer ellipse
    f.SetPen(kGrey, f.Len(3, 0.4));
    c.Ellipse(RoundEven(L), RoundEven(T), RoundEven(R), RoundEven(Bt));
    // 5. zero disc
    f.SetPen(paper ? kSilver : Rgb{0xEE, 0xEE, 0xEE}, 1);
    f.SetBrushExact(f.GroundCol(Rgb{0xDD, 0xDE, 0xFF}));
    c.Ellipse(RoundEven(cx - 3 * Rx / 14), RoundEven(cy - 3 * Ry / 14), RoundEven(cx + 3 * Rx / 14),
              RoundEven(cy + 3 * Ry / 14));
    // 6. ratio
    f.NoBrush();
    // With a maximum of 45 and a minimum of 30, the ratio prints as 1.50.
    const double ratio = Ratio(r.GroupMax, r.GroupMin);
    const int g5 = r.IndexGrade[5];
    // IndexGrade[5] chooses the colour: 0 is green, ±3 is red, and any other grade is yellow.
    Rgb ratioColour = g5 == 0 ? kGreen : (g5 == 3 || g5 == -3) ? kRed : Rgb{0xFB, 0xD6, 0x04};
    // The font is saved so that step 7 starts from the same font before setting its own name,
    // weight and size.
    Font saved = c.font;
    c.font.name = "Times New Roman";
    c.font.bold = true;
    c.font.size = paper ? f.Layout().FontSize + 4 : 23;
    std::string ratioText = Format("%1.2f", ratio);
    f.TextAt(cx - c.TextWidth(ratioText) / 2, paper ? cy - f.Mm(5) : cy - 20, ratioColour, ratioText);
    // 7. average
    c.font = saved;
    c.font.name = "Tahoma";
    c.font.bold = false;
    c.font.size = paper ? f.Layout().FontSize - 2 : 8;
    std::string avg = "Avg: " + Format("%3.1f", r.BodyEnergy);
    f.TextAt(cx - c.TextWidth(avg) / 2, paper ? cy + f.Mm(2) : cy + 25, kBlack, avg);
    // 8. summary, in the font of step 7
    int sx = paper ? f.Mm(10) + RoundEven(Wp - Wp / 12) : RoundEven(Wp - Wp / 8);
    int sy = paper ? areaTop + RoundEven(Hp - Hp / 5) : RoundEven(Hp - Hp / 5);
    // The four summary lines are spaced evenly downward from sy.
    const int step[4] = {0, f.Len(20, 5), f.Len(40, 10), f.Len(60, 15)};
    f.TextAt(sx, sy + step[0], kBlue, "平均: " + Format("%3.1f", r.BodyEnergy));
    f.TextAt(sx, sy + step[1], kBlue, "最高: " + maxName + " " + Format("%3.1f", r.GroupMax));
    f.TextAt(sx, sy + step[2], kBlue, "最低: " + minName + " " + Format("%3.1f", r.GroupMin));
    f.TextAt(sx, sy + step[3], kBlue, "比值: " + Format("%1.2f", ratio) + (paper ? " (1~1.5)" : "  (1~1.5)"));
    if (paper)
        c.font.size = f.Layout().FontSize; // the next section's title is in the report font
}

} // namespace

// The pair chart's box starts 50 pixels in, leaving room for the body energy text and the scale
// labels drawn at x = 10 and x = 5.
void DrawBalanceChartScreen(ChartKind kind, Canvas& canvas, const ChartInput& in) {
    ChartFrame f(canvas);
    if (kind == ChartKind::Autonomic)
        DrawAutonomic(f, in);
    else
        DrawPairChart(f, in, kind == ChartKind::YinYang, 50, 0, canvas.Width() - 50, canvas.Height());
}

// BeginPaperChart prints the chart's title and returns the top of the chart area. The pair chart
// then fills a 150 × 90 mm box 30 mm from the left, and EndPaperChart must follow the drawing.
void PrintBalanceChart(ChartKind kind, PrintLayout& layout, const ChartInput& in) {
    int y0 = BeginPaperChart(layout, ChartPaperTitle(kind));
    ChartFrame f(layout, y0);
    if (kind == ChartKind::Autonomic)
        DrawAutonomic(f, in);
    else
        DrawPairChart(f, in, kind == ChartKind::YinYang, f.Mm(30), y0, f.Mm(150), f.Mm(90));
    EndPaperChart(layout);
}

} // namespace oruk
