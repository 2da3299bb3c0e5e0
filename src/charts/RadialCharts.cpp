// The energy composition chart (E.C.I.), the five-element chart and the printed index block.
#include "charts/ChartFrame.h"
#include "charts/ChartsInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace oruk {

namespace {

// Factor that turns the degree angles of the sector tables into radians for std::cos and std::sin.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr Rgb kDiscFill{0xDD, 0xDE, 0xFF};
constexpr Rgb kSectorEdge{0xEE, 0xEE, 0xEE};

// Holds the bounding box (L, R, T, B), the half-axes Rx and Ry, and the centre cx, cy rounded to
// whole dots. MakeEllipse derives the last four fields from the box.
struct Ellipse {
    double L, R, T, B, Rx, Ry;
    int cx, cy;
};

// For example, L=10, R=110, T=30 and B=130 give Rx=50 and Ry=50, and the centre at RoundEven(60),
// RoundEven(80).
Ellipse MakeEllipse(double L, double R, double T, double B) {
    Ellipse e{L, R, T, B, (R - L) / 2, (B - T) / 2, 0, 0};
    e.cx = RoundEven(L + e.Rx);
    e.cy = RoundEven(T + e.Ry);
    return e;
}

// Screen labels around the ellipse keep inside the chart box (the top one would touch its edge).
int LabelTop(const ChartFrame& f, int y) {
    // On screen a label computed at y=-4 is drawn at 2. On paper the y is returned unchanged.
    return f.Paper() ? y : std::max(y, 2);
}

// Draws an ellipse on e's centre with the given half-axes, rounding each corner separately. The
// inner disc and the rings use it.
void DrawEllipseRadii(Canvas& c, const Ellipse& e, double rx, double ry) {
    c.Ellipse(RoundEven(e.cx - rx), RoundEven(e.cy - ry), RoundEven(e.cx + rx), RoundEven(e.cy + ry));
}

// Table colours of a balance score.
Rgb ScoreTextColour(double s) {
    // Scores of 8 and above take the first colour, scores from 7 up to 8 take olive, and lower
    // scores take red. For example, 7.5 is olive.
    return s >= 8 ? Rgb{0x35, 0xD2, 0x2D} : s >= 7 ? kOlive : kRed;
}

// Positions 1-6 read PointIndexByPos 1-6 and positions 7-12 read 13-18. The matching RightScore
// reads 7-12 and 19-24, so k=7 pairs index 13 with index 19.
double LeftScore(const AnalysisResult& r, const DisplayTables& t, int k) {
    return r.PointBalance[t.PointIndexByPos[k <= 6 ? k : k + 6]];
}
double RightScore(const AnalysisResult& r, const DisplayTables& t, int k) {
    return r.PointBalance[t.PointIndexByPos[k <= 6 ? k + 6 : k + 12]];
}

// Draws twelve score sectors, the outer ellipse and inner disc, the overall balance in the centre,
// and a score table beside them. The geometry is in millimetres on paper and in pixels on screen.
void DrawEci(ChartFrame& f, const ChartInput& in) {
    Canvas& c = f.c;
    const AnalysisResult& r = *in.result;
    const DisplayTables& t = *in.tables;
    const bool paper = f.Paper();
    const auto& table = MeridianTable();
    Ellipse e{};
    int top = 0;
    double W = c.Width(), H = c.Height();
    if (paper) {
        top = f.Top();
        double Wp = f.Mm(160);
        // On paper the ellipse runs from 10 mm + Wp/14 to 10 mm + 8.3·Wp/14 across, and from 10 mm
        // to 90 mm below the chart top.
        e = MakeEllipse(f.Mm(10) + RoundEven(Wp / 14), f.Mm(10) + RoundEven(Wp / 14 * 8.3), top + f.Mm(10),
                        top + f.Mm(90));
    } else {
        // On screen it spans W/14 to 8.3·W/14 across, with 30 pixels free above and below.
        e = MakeEllipse(RoundEven(W / 14), RoundEven(W / 14 * 8.3), 30, H - 30);
    }
    // factor puts the names beyond the rim: 1.125 times the half-axes on paper, 1.1 on screen.
    // lift raises names and values by a fixed amount.
    const double factor = paper ? 9.0 / 8.0 : 1.1;
    const int lift = paper ? f.Mm(3) : 5;
    // 1. sectors
    for (int k = 1; k <= 12; ++k) {
        // The sector's score is the mean of the left and right scores. It picks the colour, the
        // monochrome hatch and the sector's radius.
        double s = (LeftScore(r, t, k) + RightScore(r, t, k)) / 2;
        Rgb colour;
        BrushStyle hatch;
        if (s >= 8) {
            colour = paper ? Rgb{0x91, 0xFF, 0x71} : ChartGreen;
            hatch = BrushStyle::HatchCross;
        } else if (s >= 7) {
            colour = paper ? Rgb{0xFE, 0xF9, 0x8D} : ChartYellow;
            hatch = BrushStyle::HatchDown;
        } else {
            colour = paper ? Rgb{0xFF, 0x6F, 0x72} : ChartRed;
            hatch = BrushStyle::HatchUp;
        }
        // Each meridian gets 30 degrees starting at 90: k=1 spans 90-120 and k=12 spans 420-450,
        // so the twelve cover the whole turn.
        double from = (k - 1) * 30 + 90, to = from + 30;
        f.SetPen(colour, 1);
        f.SetBrush(colour, f.Mono() ? hatch : BrushStyle::Solid);
        // The radius is (s+4)/14 of the full half-axes. A score of 10 reaches the outer ellipse
        // and 3 reaches half of it. The disc drawn later at 3/14 covers the centre.
        c.Pie(e.cx, e.cy, e.Rx * (s + 4) / 14, e.Ry * (s + 4) / 14, from, to);
        f.SetPen(kSectorEdge, f.Len(2, 0.3));
        f.NoBrush();
        // The full-size outline, drawn without a brush, marks each sector's bounds even when its
        // score sector is short.
        c.Pie(e.cx, e.cy, e.Rx, e.Ry, from, to);
        // Mid-angle of the sector, for example 105° for k=1.
        double tm = ((k - 1) * 30 + 105) * kDeg;
        std::string name(table[t.MeridianOrder[k]].Name);
        double tw = c.TextWidth(name);
        // cos tm is negative for k 1-6 (105°-255°) and positive for k 7-12. Both branches
        // therefore give the rim point minus tw/2·|cos tm|. A name near the sides is centred on
        // its point; one near the top or bottom starts at it.
        int nx = k <= 6 ? RoundEven(e.cx - (factor * e.Rx - tw / 2) * std::cos(tm))
                        : RoundEven(e.cx - (tw / 2 + factor * e.Rx) * std::cos(tm));
        f.TextAt(nx, LabelTop(f, RoundEven(e.cy - std::sin(tm) * factor * e.Ry) - lift), kBlack, name);
        // The value sits at half the half-axes along the mid-angle, centred on its own width.
        std::string value = Format("%3.1f", s);
        f.GroundedText(RoundEven(e.cx - (std::cos(tm) * e.Rx / 2 + c.TextWidth(value) / 2.0)),
                       RoundEven(e.cy - std::sin(tm) * e.Ry / 2) - lift, kBlack, value);
    }
    // 2. outer ellipse and inner disc
    f.SetPen(kGrey, f.Len(3, 0.4));
    f.NoBrush();
    // The outer ellipse is the full bounding box, the radius a score of 10 would reach.
    c.Ellipse(RoundEven(e.L), RoundEven(e.T), RoundEven(e.R), RoundEven(e.B));
    f.SetPen(paper ? kSilver : kSectorEdge, 1);
    // The disc is drawn after all sectors so it covers their common centre.
    f.SetBrushExact(f.GroundCol(kDiscFill));
    DrawEllipseRadii(c, e, 3 * e.Rx / 14, 3 * e.Ry / 14);
    f.NoBrush();
    // 3. overall balance and its caption
    const int baseSize = paper ? f.Layout().FontSize : 8;
    c.font.name = "Times New Roman";
    c.font.bold = true;
    c.font.size = paper ? baseSize + 4 : 23;
    std::string overall = Format("%3.1f", r.OverallBalance);
    // The value's left edge is half its width left of cx, which centres it. The caption goes 5 mm
    // or 20 pixels above it.
    f.TextAt(e.cx - c.TextWidth(overall) / 2, e.cy, kBlue, overall);
    c.font.name = "Tahoma";
    c.font.bold = false;
    c.font.size = baseSize;
    std::string caption = paper ? "整體指標" : "整體平衡指標";
    f.TextAt(e.cx - c.TextWidth(caption) / 2, paper ? e.cy - f.Mm(5) : e.cy - 20, kBlack, caption);
    // 4. score table
    int TX, TY;
    double TW;
    if (paper) {
        double Wp = f.Mm(160);
        TX = RoundEven(Wp - Wp / 3);
        TY = top + f.Mm(45);
        TW = f.Mm(30) + Wp - TX - f.Mm(10);
    } else {
        TX = RoundEven(W - W / 3 - 50);
        TY = RoundEven(H - H / 3);
        TW = W - TX - 80;
    }
    // The table width is split into sevenths. centred draws a text centred on the x of column col,
    // for example col 4.5 for the title.
    auto colX = [&](double col) { return TX + TW / 7 * col; };
    auto centred = [&](double col, int y, Rgb colour, const std::string& text) {
        f.TextAt(RoundEven(colX(col) - c.TextWidth(text) / 2.0), y, colour, text);
    };
    // Each vertical offset is given both as screen pixels and as paper millimetres, and both go to
    // f.Len.
    auto dy = [&](int px, double mm) { return TY + f.Len(px, mm); };
    // The row labels start left of column 1, which leaves columns 2-7 for the six meridians of
    // each group.
    const int labelX = RoundEven(colX(1)) - f.Len(5, 2);
    centred(4.5, dy(-40, -10), kBlue, "經絡組成平衡指標");
    const int ruleEnd = RoundEven(TX + TW) + f.Len(15, 4);
    f.SetPen(kBlack, f.Len(2, 0.3));
    // Rules go above the first group's score rows and below the second group's. The thinner rule
    // between them separates positions 1-6 from 7-12.
    f.LineSeg(labelX, dy(-20, -3), ruleEnd, dy(-20, -3));
    f.LineSeg(labelX, dy(130, 33), ruleEnd, dy(130, 33));
    f.SetPen(kBlack, f.Len(1, 0.2));
    f.LineSeg(labelX, dy(50, 15), ruleEnd, dy(50, 15));
    f.TextAt(labelX, dy(10, 3), kMaroon, "左側");
    f.TextAt(labelX, dy(30, 8), kMaroon, "右側");
    f.TextAt(labelX, dy(80, 21), kMaroon, "左側");
    f.TextAt(labelX, dy(100, 26), kMaroon, "右側");
    double leftSum = 0, rightSum = 0;
    for (int k = 1; k <= 12; ++k) {
        bool hand = k <= 6;
        // Both groups map to columns 2-7: k=3 goes to column 4 and k=8 goes to column 3.
        int col = hand ? k + 1 : k - 5;
        double ls = LeftScore(r, t, k), rs = RightScore(r, t, k);
        leftSum += ls;
        rightSum += rs;
        c.font.bold = false;
        // Each meridian gets its name in normal type, then its left and right scores in bold. The
        // rows sit at -10/10/30 for k 1-6 and 60/80/100 for k 7-12.
        centred(col, hand ? dy(-10, -2) : dy(60, 16), kNavy, std::string(table[t.MeridianOrder[k]].Name));
        c.font.bold = true;
        centred(col, hand ? dy(10, 3) : dy(80, 21), ScoreTextColour(ls), Format("%2.1f", ls));
        centred(col, hand ? dy(30, 8) : dy(100, 26), ScoreTextColour(rs), Format("%2.1f", rs));
    }
    c.font.bold = false;
    centred(4, dy(140, 36), kBlue, "左側");
    centred(5, dy(140, 36), kBlue, "右側");
    centred(7, dy(140, 36), kBlue, "合併");
    c.font.bold = true;
    f.TextAt(labelX, dy(160, 41), kNavy, "平均");
    // The left and right averages are over 12 scores each, and the combined average is over all
    // 24.
    double lm = leftSum / 12, rm = rightSum / 12, all = (leftSum + rightSum) / 24;
    centred(4, dy(160, 41), ScoreTextColour(lm), Format("%2.1f", lm));
    centred(5, dy(160, 41), ScoreTextColour(rm), Format("%2.1f", rm));
    // The combined average is drawn larger than the others; the font returns to the base size and
    // normal weight afterwards.
    c.font.size = paper ? baseSize + 4 : 14;
    centred(7, dy(160, 41), ScoreTextColour(all), Format("%2.1f", all));
    c.font.size = baseSize;
    c.font.bold = false;
}

// Draws six element sectors whose radius follows each mean against the body energy. Dotted and
// solid rings, two sets of five cycle arrows, and the average in the centre follow.
void DrawFiveElements(ChartFrame& f, const ChartInput& in) {
    Canvas& c = f.c;
    const AnalysisResult& r = *in.result;
    const bool paper = f.Paper();
    Ellipse e{};
    if (paper) {
        int top = f.Top();
        double Wp = f.Mm(160);
        e = MakeEllipse(f.Mm(20) + RoundEven(Wp / 12 * 2.5), f.Mm(10) + RoundEven(Wp / 12 * 9.5),
                        top + f.Mm(10), top + f.Mm(90));
    } else {
        double W = c.Width(), H = c.Height();
        e = MakeEllipse(RoundEven(W / 12 * 2.5) + 30, RoundEven(W / 12 * 9.5) - 30, 30, H - 30);
    }
    // A body energy of zero or below is replaced by 1 so the radius division stays defined.
    const double E = r.BodyEnergy > 0 ? r.BodyEnergy : 1.0;
    // The radius is full·(E+v)/(3E): v=0 gives one third (the disc), v=E gives two thirds (the
    // dotted ring), and v=2E the rim. For E=40 and v=50, the radius is 0.75 of full.
    auto radius = [&](double full, double v) { return full * (2 * E + (v - E)) / (3 * E); };
    struct Sector {
        int row;
        double from, to, label;
        const char* text;
    };
    // The six spans (72, 36, 36, 72, 72 and 72 degrees) cover the whole turn from 54 to 414. Each
    // label angle is its sector's middle, and row 3 is drawn last.
    static constexpr Sector kSectors[6] = {
        {1, 54, 126, 90, "木 - 肝經/膽經"},   {2, 126, 162, 144, "君火 - 心臟/小腸"},
        {4, 198, 270, 234, "土 - 脾經/胃經"}, {5, 270, 342, 306, "金 - 肺經/大腸"},
        {6, 342, 414, 378, "水 - 腎經/膀胱"}, {3, 162, 198, 180, "相火 - 心包/三焦"},
    };
    const double factor = paper ? 8.0 / 7.0 : 1.1;
    const int lift = paper ? f.Mm(2) : 5;
    for (int i = 1; i <= 6; ++i) {
        const Sector& s = kSectors[i - 1];
        double v = r.ElementMean[s.row][1];
        // The grade's sign is ignored: 1 gives yellow, 2 gives red, and any other value gives
        // green.
        int g = std::abs(r.ElementGrade[s.row][1]);
        Rgb colour = g == 1 ? ChartYellow : g == 2 ? ChartRed : ChartGreen;
        BrushStyle hatch = g == 1   ? BrushStyle::HatchDown
                           : g == 2 ? BrushStyle::HatchUp
                                    : BrushStyle::HatchCross;
        f.SetPen(colour, f.Len(2, 0.3));
        f.SetBrush(colour, f.Mono() ? hatch : BrushStyle::Solid);
        c.Pie(e.cx, e.cy, radius(e.Rx, v), radius(e.Ry, v), s.from, s.to);
        f.SetPen(kSectorEdge, f.Len(2, 0.3));
        f.NoBrush();
        c.Pie(e.cx, e.cy, e.Rx, e.Ry, s.from, s.to);
        double th = s.label * kDeg;
        std::string label = s.text;
        double tw = c.TextWidth(label);
        int lx;
        // The first label (at 90°) is centred on cx. Labels 4 and 5 shift by their full width
        // times cos; the others start at the rim point.
        if (i == 1)
            lx = RoundEven(e.cx - tw / 2);
        else if (i == 4 || i == 5)
            lx = RoundEven(e.cx - (tw + factor * e.Rx) * std::cos(th));
        else
            lx = RoundEven(e.cx - std::cos(th) * factor * e.Rx);
        f.TextAt(lx, LabelTop(f, RoundEven(e.cy - std::sin(th) * factor * e.Ry) - lift), kBlue, label);
        std::string value = Format("%3.1f", v);
        f.GroundedText(RoundEven(e.cx - (std::cos(th) * e.Rx / 2 + c.TextWidth(value) / 2.0)),
                       RoundEven(e.cy - std::sin(th) * e.Ry / 2), kBlack, value);
    }
    // 3. rings
    f.SetPen(kRed, f.Len(1, 0.2), PenStyle::Dotted);
    f.NoBrush();
    // The dotted ring at two thirds marks v=E. The disc drawn next at one third marks v=0.
    DrawEllipseRadii(c, e, 2 * e.Rx / 3, 2 * e.Ry / 3);
    f.SetPen(kGrey, f.Len(3, 0.4));
    c.Ellipse(RoundEven(e.L), RoundEven(e.T), RoundEven(e.R), RoundEven(e.B));
    f.SetPen(paper ? kSilver : kSectorEdge, 1);
    f.SetBrushExact(f.GroundCol(kDiscFill));
    DrawEllipseRadii(c, e, e.Rx / 3, e.Ry / 3);
    // 4. cycle arrows
    auto arrow = [&](double phiDeg, const double(*pts)[2]) {
        double phi = phiDeg * kDeg;
        std::vector<Point> poly;
        for (int i = 0; i < 7; ++i) {
            double u = pts[i][0], v = pts[i][1];
            poly.push_back({e.cx + RoundEven(u * std::cos(phi) - v * std::sin(phi)),
                            e.cy + RoundEven(u * std::sin(phi) + v * std::cos(phi))});
        }
        c.Polygon(poly);
    };
    // Returns the pixel amount on screen and the millimetre amount converted by f.Mm on paper.
    auto d = [&](double px, double mm) { return paper ? static_cast<double>(f.Mm(mm)) : px; };
    // On a monochrome page the light arrows keep their own light ground and a visible outline.
    if (f.Mono())
        f.SetPen(kSilver, f.Mm(0.1));
    else
        f.SetPen(kSilver, 1);
    // Five light arrows, 72° apart, lie around radius Rx/3 at the disc's edge. They scale by Rx
    // alone, so they follow a circle even when the ellipse is not one.
    f.SetBrushExact(f.GroundCol(Rgb{0xFF, 0xE8, 0xE8}));
    {
        double r1 = e.Rx / 3;
        const double pts[7][2] = {{r1 - d(20, 3.3), -d(25, 4.1)}, {r1 - d(34, 5.6), -d(35, 5.8)},
                                  {r1 - d(34, 5.6), -d(29, 4.8)}, {d(22, 3.6) - r1, -d(29, 4.8)},
                                  {d(22, 3.6) - r1, -d(21, 3.5)}, {r1 - d(34, 5.6), -d(21, 3.5)},
                                  {r1 - d(34, 5.6), -d(15, 2.5)}};
        for (double phi : {0.0, 72.0, 144.0, 216.0, 288.0})
            arrow(phi, pts);
    }
    f.SetBrush(kBlue);
    {
        // The blue arrows sit at 3/4 of Rx, at 54, 126, 198, 270 and 342 degrees; these are sector
        // boundaries.
        double r2 = 3 * e.Rx / 4;
        const double pts[7][2] = {
            {-r2, -d(20, 3.3)},           {d(15, 2.5) - r2, 0},          {d(8, 1.3) - r2, 0},
            {d(8, 1.3) - r2, d(10, 1.6)}, {-d(8, 1.3) - r2, d(10, 1.6)}, {-d(8, 1.3) - r2, 0},
            {-d(15, 2.5) - r2, 0}};
        for (double phi : {54.0, 126.0, 198.0, 270.0, 342.0})
            arrow(phi, pts);
    }
    // 5. centre
    f.NoBrush();
    c.font.bold = true;
    f.TextAt(e.cx - c.TextWidth("Avg") / 2, paper ? e.cy - f.Mm(6) : e.cy - 15, kRed, "Avg");
    std::string avg = Format("%3.1f", r.BodyEnergy);
    f.TextAt(e.cx - c.TextWidth(avg) / 2, e.cy, kRed, avg);
    c.font.bold = false;
}

// Grade 0 gives green, ±3 gives red, and every other grade gives the fixed third colour.
Rgb IndexGradeColour(int g) {
    if (g == 0)
        return kGreen;
    if (g == 3 || g == -3)
        return kRed;
    return Rgb{0xFB, 0xD6, 0x04};
}

// A zero divisor counts as 1, so 5 over 0 gives 5.
double Ratio(double a, double b) {
    return a / (b != 0 ? b : 1.0);
}

} // namespace

// Any kind other than Eci draws the five-element chart.
void DrawRadialChartScreen(ChartKind kind, Canvas& canvas, const ChartInput& in) {
    ChartFrame f(canvas);
    if (kind == ChartKind::Eci)
        DrawEci(f, in);
    else
        DrawFiveElements(f, in);
}

void PrintRadialChart(ChartKind kind, PrintLayout& layout, const ChartInput& in) {
    // The value BeginPaperChart returns goes to the frame. EndPaperChart follows once the drawing
    // is done.
    ChartFrame f(layout, BeginPaperChart(layout, ChartPaperTitle(kind)));
    if (kind == ChartKind::Eci)
        DrawEci(f, in);
    else
        DrawFiveElements(f, in);
    EndPaperChart(layout);
}

// Prints a headed line with the overall balance, then five index rows of label, formula, value,
// range and text, each followed by AdvanceLine.
void PrintIndexBlock(PrintLayout& layout, const ChartInput& in) {
    if (layout.PrintAborted())
        return;
    const AnalysisResult& r = *in.result;
    Canvas& c = layout.canvas();
    ChartFrame f(layout, layout.CursorY);
    layout.AdvanceLine();
    f.NoBrush();
    f.TextRight(f.Mm(40), layout.CursorY, kBlack, "能量組成(E.C.I.):");
    c.font.name = "Times New Roman";
    c.font.bold = true;
    c.font.size = layout.FontSize + 2;
    // The overall value is set two points larger in bold Times New Roman. The Tahoma layout font
    // comes back before the rows.
    f.TextAt(f.Mm(79), layout.CursorY, Rgb{0xE9, 0x7A, 0x16}, Format("%5.1f", r.OverallBalance));
    c.font.name = "Tahoma";
    c.font.bold = false;
    c.font.size = layout.FontSize;
    layout.AdvanceLine();
    struct Row {
        const char* label;
        std::string formula, range, value;
    };
    // For x=12.3 and y=10.0 this gives "上  12.3 / 下  10.0 =".
    auto formula = [](const char* a, double x, const char* b, double y) {
        return std::string(a) + Format("%6.1f", x) + b + Format("%6.1f", y) + " =";
    };
    // The first row has no formula, so its formula column is skipped. Its range and the mental
    // ratio's range depend on in.male.
    const Row rows[5] = {
        {"身體能量:", "", in.male ? "(30 - 64)" : "(28 - 61)", Format("%5.1f", r.BodyEnergy)},
        {"精神狀態比值:", formula("上", r.UpperMean, " / 下", r.LowerMean),
         in.male ? "(0.88-1.19)" : "(0.78-1.09)", Format("%5.2f", Ratio(r.UpperMean, r.LowerMean))},
        {"左右肌骨系統:", formula("左", r.LeftMean, " / 右", r.RightMean), "(0.88-1.14)",
         Format("%5.2f", Ratio(r.LeftMean, r.RightMean))},
        {"新陳代謝功能:", formula("陰", r.YinMean, " / 陽", r.YangMean), "(0.82-1.24)",
         Format("%5.2f", Ratio(r.YinMean, r.YangMean))},
        {"自律神經平衡度:", formula("高", r.GroupMax, " / 低", r.GroupMin), "(1.0-1.5)",
         Format("%5.2f", Ratio(r.GroupMax, r.GroupMin))},
    };
    // The columns are fixed; a column whose texts are wider than it (the ranges at the normal font
    // size, a formula of large values) is drawn a little smaller, all its rows alike, so that each
    // text ends before the next column.
    const int gap = f.Mm(0.6);
    struct Column {
        int x, limit;
        int size;
    };
    // The columns start at 42, 79 and 89 mm, and each ends a gap before the next column's start.
    // Their size starts at the current font size.
    Column formulaCol{f.Mm(42), f.Mm(79) - gap, c.font.size}, valueCol{f.Mm(79), f.Mm(89) - gap, c.font.size},
        rangeCol{f.Mm(89), f.Mm(109) - gap, c.font.size};
    // Each column takes the smallest size f.FittingSize gives over all five rows, so every row of
    // a column matches.
    for (const Row& row : rows) {
        formulaCol.size =
            std::min(formulaCol.size, f.FittingSize(row.formula, formulaCol.limit - formulaCol.x));
        valueCol.size = std::min(valueCol.size, f.FittingSize(row.value, valueCol.limit - valueCol.x));
        rangeCol.size = std::min(rangeCol.size, f.FittingSize(row.range, rangeCol.limit - rangeCol.x));
    }
    // Sets the column's size only while drawing, so the label and index text keep the layout size.
    auto draw = [&](const Column& col, int y, Rgb colour, const std::string& text) {
        const int size = c.font.size;
        c.font.size = col.size;
        f.FitText(col.x, y, col.limit, colour, text);
        c.font.size = size;
    };
    for (int i = 0; i < 5; ++i) {
        const Row& row = rows[i];
        int y = layout.CursorY;
        f.TextRight(f.Mm(40), y, kBlack, row.label);
        if (!row.formula.empty())
            draw(formulaCol, y, kBlue, row.formula);
        draw(rangeCol, y, kBlue, row.range);
        // The value colour comes from IndexGrade, whose entries for these rows are numbered 1-5.
        draw(valueCol, y, IndexGradeColour(r.IndexGrade[i + 1]), row.value);
        // The index text runs from 109 mm to the layout's right edge.
        f.FitText(f.Mm(109), y, layout.RightEdge, kBlack, r.IndexText[i + 1]);
        layout.AdvanceLine();
    }
}

} // namespace oruk
