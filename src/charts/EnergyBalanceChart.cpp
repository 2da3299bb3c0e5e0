// The energy balance chart: the left/right and upper/lower ratios as a point in a four-quadrant
// field, the yin/yang bar below it and the body energy and autonomic gauges beside it.
#include "charts/ChartFrame.h"
#include "charts/ChartsInternal.h"

#include <algorithm>
#include <cmath>

namespace oruk {

namespace {

// Fill for markers whose grade is non-zero but no more than 2 in magnitude; grade 0 is lime and
// larger magnitudes red.
constexpr Rgb kMarkerYellow{0xFF, 0xEE, 0};

// Maps an index grade to a marker colour: 0 is lime, a magnitude of 1 or 2 is yellow, 3 or more is
// red. For example, -2 gives yellow and -3 gives red.
Rgb MarkerFill(int grade) {
    if (grade == 0)
        return kLime;
    return std::abs(grade) > 2 ? kRed : kMarkerYellow;
}

// Divides a by b, treating a zero divisor as 1 so the result falls back to a itself; for example,
// Ratio(0.9, 0) gives 0.9 rather than infinity.
double Ratio(double a, double b) {
    return a / (b != 0 ? b : 1.0);
}

// Holds the geometry that all drawing steps share and draws the chart once through Draw. It keeps
// references to the frame, canvas, result and input, so it must not outlive them.
class EnergyBalance {
public:
    // On paper the origin is 30 mm in at the frame's top, and the box is 150 x 90 mm scaled by 4/5
    // and 7/8. On screen the origin stays at 0,0 and the box takes the same fractions of the
    // canvas. For example, an 800 x 480 canvas gives AW_ 640, AH_ 420, F_ 580, G_ 360, hx_ 290 and
    // hy_ 180.
    EnergyBalance(ChartFrame& f, const ChartInput& in) : f_(f), c_(f.c), r_(*in.result), in_(in) {
        paper_ = f.Paper();
        if (paper_) {
            ox_ = f.Mm(30);
            oy_ = f.Top();
            AW_ = f.Mm(150) * 4.0 / 5.0;
            AH_ = f.Mm(90) * 7.0 / 8.0;
            g_ = f.Mm(6);
        } else {
            AW_ = c_.Width() * 4.0 / 5.0;
            AH_ = c_.Height() * 7.0 / 8.0;
            g_ = 30;
        }
        F_ = AW_ - 2 * g_;
        G_ = AH_ - 2 * g_;
        hx_ = F_ / 2;
        hy_ = G_ / 2;
    }

    // The steps share the canvas's pen, brush and font state, and later steps use the font size
    // that Field leaves at 8, so their order matters.
    void Draw() {
        Background();
        Field();
        YinYangBar();
        EnergyGauge();
        AutonomicGauge();
        Values();
        // The next section's title is printed in the report font.
        if (paper_)
            c_.font.size = f_.Layout().FontSize;
    }

private:
    ChartFrame& f_;
    Canvas& c_;
    const AnalysisResult& r_;
    const ChartInput& in_;
    // True when drawing to a print layout; then lengths come from millimetres and the origin is
    // offset into the page.
    bool paper_ = false;
    // Chart origin on the canvas; it stays zero on screen.
    int ox_ = 0, oy_ = 0;
    // AW_ and AH_ are the quadrant field's outer box and g_ its margin. F_ and G_ are the inner
    // width and height, and hx_ and hy_ are their halves. All of these are chart-relative, before
    // the origin offset.
    double AW_, AH_, g_, F_, G_, hx_, hy_;

    // A length in pixels on the screen, in millimetres on paper.
    double L(double px, double mm) const { return paper_ ? f_.Mm(mm) : px; }
    // Converts a chart-relative value to a canvas coordinate, rounding with RoundEven and then
    // adding the origin; Y does the same vertically.
    int X(double v) const { return ox_ + RoundEven(v); }
    int Y(double v) const { return oy_ + RoundEven(v); }
    // Maps a ratio on a 0.3 to 1.7 scale across the field, with larger ratios further left: 0.3
    // lands at g_ + F_, 1.0 at the centre and 1.7 at g_. For example, with F_ 580 and g_ 30, a
    // ratio of 1.0 gives 30 + 580 - 290 = 320.
    double XRatio(double r) const { return RoundEven(g_ + F_ - F_ * (r - 0.3) / 1.4); }
    // Same mapping vertically, with larger ratios higher: 0.3 at the bottom g_ + G_, 1.7 at the
    // top g_.
    double YRatio(double r) const { return RoundEven(g_ + G_ - G_ * (r - 0.3) / 1.4); }
    void Seg(double x1, double y1, double x2, double y2) { f_.LineSeg(X(x1), Y(y1), X(x2), Y(y2)); }
    void Rect(double x1, double y1, double x2, double y2) { c_.Rectangle(X(x1), Y(y1), X(x2), Y(y2)); }
    void Txt(double x, double y, Rgb colour, const std::string& t) { f_.TextAt(X(x), Y(y), colour, t); }
    void TxtRight(double xRight, double y, Rgb colour, const std::string& t) {
        f_.TextRight(X(xRight), Y(y), colour, t);
    }
    // Colour output fills solidly; on a monochrome print the given hatch keeps the zones apart.
    void Fill(Rgb colour, BrushStyle monoHatch) {
        f_.SetBrush(colour, f_.Mono() ? monoHatch : BrushStyle::Solid);
    }

    // Only on screen: centres the picture on the field's middle, 10 units lower. It is skipped
    // without error when no path is found or its size cannot be read.
    void Background() {
        if (paper_)
            return;
        std::string path = EnergyBalancePicturePath(in_.workDir);
        int w = 0, h = 0;
        if (path.empty() || !c_.PictureSize(path, w, h))
            return; // the picture is decoration only
        c_.Picture(RoundEven(g_ + hx_ - w / 2.0), RoundEven(g_ + hy_ - h / 2.0 + 10), path);
    }

    // Draws the border, axes, normal regions, labels, ticks and finally the measured point, so the
    // point lies on top of everything else.
    void Field() {
        // 2. border
        f_.NoBrush();
        f_.SetPen(kOrange, f_.Len(3, 0.3));
        // A wide orange pen, then a narrower black pen over the same rectangle, gives an orange
        // edge with a black core.
        Rect(1, 1, RoundEven(AW_ - 1), RoundEven(AH_ - 1));
        f_.SetPen(kBlack, f_.Len(2, 0.2));
        Rect(1, 1, RoundEven(AW_ - 1), RoundEven(AH_ - 1));
        // 3. axes
        f_.SetPen(kBlack, f_.Len(2, 0.3));
        // Vertical axis through the centre of the inner field, then the horizontal axis through
        // its middle.
        Seg(RoundEven(g_ + hx_), g_, RoundEven(g_ + hx_), RoundEven(AH_ - g_));
        Seg(g_, RoundEven(g_ + hy_), RoundEven(AW_ - g_), RoundEven(g_ + hy_));
        // 4. normal regions
        const bool male = in_.male;
        struct Region {
            Rgb colour;
            double x1, x2, y1, y2;
        };
        // Two dotted normal boxes in ratio units, an olive inner box and a red outer box. The
        // vertical (upper/lower) limits depend on sex; the horizontal ones do not.
        const Region regions[2] = {
            {kOlive, 0.87, 1.15, male ? 0.87 : 0.77, male ? 1.2 : 1.1},
            {kRed, 0.67, 1.35, male ? 0.73 : 0.64, male ? 1.4 : 1.25},
        };
        for (const Region& rg : regions) {
            f_.SetPen(rg.colour, f_.Len(1, 0.2), PenStyle::Dotted);
            // x2 and y2 are the larger ratios, so they map to the left and top edges and the
            // rectangle runs from its top-left corner.
            Rect(XRatio(rg.x2), YRatio(rg.y2), XRatio(rg.x1), YRatio(rg.y1));
        }
        // 5. direction labels; on paper beside the axis ends, clear of the tick labels
        c_.font.size = 8;
        c_.font.bold = false;
        if (paper_) {
            // The text height centres the upper and lower labels on the axis ends and lifts the
            // side labels above the horizontal axis.
            const int h = c_.TextHeight("X");
            const double ax = g_ + hx_, ay = g_ + hy_, gap = f_.Mm(2);
            TxtRight(ax - gap, g_ - h / 2.0, kBlue, "-上-");
            TxtRight(ax - gap, AH_ - g_ - h / 2.0, kBlue, "-下-");
            Txt(f_.Mm(1.5), ay - f_.Mm(0.6) - h, kBlue, "左");
            TxtRight(AW_ - f_.Mm(1.5), ay - f_.Mm(0.6) - h, kBlue, "右");
        } else {
            Txt(RoundEven(g_ + hx_ - 9), RoundEven(AH_ - 20), kBlue, "-下-");
            Txt(RoundEven(g_ + hx_ - 9), 10, kBlue, "-上-");
            Txt(5, RoundEven(g_ + hy_ - 9), kBlue, "-左-");
            Txt(RoundEven(AW_) - 25, RoundEven(g_ + hy_ - 9), kBlue, "-右-");
        }
        // 6. quadrant numbers
        c_.font.size = paper_ ? f_.Layout().FontSize + 2 : 18;
        if (paper_) {
            Txt(AW_ - L(0, 5), L(0, 3), kGreen, "I");
            Txt(L(0, 4), L(0, 3), kGreen, "II");
            Txt(L(0, 4), AH_ - L(0, 8), kGreen, "III");
            Txt(AW_ - L(0, 8), AH_ - L(0, 8), kGreen, "IV");
        } else {
            Txt(RoundEven(AW_) - g_ - 6, g_, kGreen, "I");
            Txt(g_, g_, kGreen, "II");
            Txt(g_, RoundEven(AH_ - g_ - 30), kGreen, "III");
            Txt(RoundEven(AW_) - g_ - 20, RoundEven(AH_ - g_ - 30), kGreen, "IV");
        }
        c_.font.size = 8;
        c_.font.colour = f_.Col(kMaroon);
        // 7. axis ticks and labels (paper: the vertical axis' labels centred on their ticks)
        const double major = L(6, 1), minor = L(4, 0.7);
        const double ax = g_ + hx_, ay = g_ + hy_;
        const double vLabelX = ax + L(8, 1.2), vLabelLift = paper_ ? c_.TextHeight("X") / 2.0 : 6;
        // Draws fifteen ticks, from 0.3 at i=0 to 1.7 at i=14, 0.1 apart. The centre tick at i=7
        // (1.0) gets no mark or label because the other axis crosses there. Each minor tick sits
        // half a step above or left of its major tick, so none follows i=14.
        for (int i = 0; i <= 14; ++i) {
            double y = g_ + G_ - G_ / 14 * i, x = g_ + F_ - F_ / 14 * i;
            if (i != 7) {
                f_.SetPen(kBlack, f_.Len(1, 0.1));
                Seg(ax - major, y, ax + major, y);
                Seg(x, ay - major, x, ay + major);
            }
            if (i != 14) {
                f_.SetPen(kGrey, f_.Len(1, 0.1));
                Seg(ax - minor, y - G_ / 28, ax + minor, y - G_ / 28);
                Seg(x - F_ / 28, ay - minor, x - F_ / 28, ay + minor);
            }
            if (i != 7) {
                // The label value is (i+3)/10; for example, i=2 gives 0.5. The same text marks
                // both axes.
                std::string label = Format("%1.1f", (i + 3) / 10.0);
                Txt(vLabelX, y - vLabelLift, kMaroon, label);
                Txt(x - L(6, 1.5), ay + L(8, 1.5), kMaroon, label);
            }
        }
        // 8. the point
        double A = std::clamp(XRatio(Ratio(r_.LeftMean, r_.RightMean)), 5.0, AW_ - 5);
        double B = std::clamp(YRatio(Ratio(r_.UpperMean, r_.LowerMean)), 5.0, AH_ - 5);
        int g2 = r_.IndexGrade[2], g3 = r_.IndexGrade[3];
        // Combines grades 2 and 3: lime only when both are 0, red when either exceeds 2 in
        // magnitude, yellow otherwise. For example, grades 1 and -3 give red.
        Rgb fill = (g2 == 0 && g3 == 0)                     ? kLime
                   : (std::abs(g2) > 2 || std::abs(g3) > 2) ? kRed
                                                            : kMarkerYellow;
        // Disc radius, outer ring radius, and the inner and outer ends of the four crosshair
        // strokes around the point.
        double disc = L(12, 2), ring = L(19, 2.8), s1 = L(3, 0.7), s2 = L(23, 3.5);
        f_.SetPen(kBlack, f_.Len(2, 0.2));
        f_.SetBrush(fill);
        c_.Ellipse(X(A - disc), Y(B - disc), X(A + disc), Y(B + disc));
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        Seg(A - s1, B, A - s2, B);
        Seg(A, B - s1, A, B - s2);
        Seg(A + s1, B, A + s2, B);
        Seg(A, B + s1, A, B + s2);
        f_.SetPen(kOrange, f_.Len(2, 0.2));
        f_.NoBrush();
        c_.Ellipse(X(A - ring), Y(B - ring), X(A + ring), Y(B + ring));
    }

    // Draws a bar under the field on the same 0.3 to 1.7 x scale as the horizontal axis, silver on
    // the left half and white on the right. The yin/yang ratio appears as a marker, with dotted
    // limit lines.
    void YinYangBar() {
        const double top = AH_ + L(10, 3), bottom = AH_ + L(30, 7);
        f_.NoBrush();
        f_.SetPen(kOrange, f_.Len(3, 0.3));
        Rect(g_, top, AW_ - g_, bottom);
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        Fill(kSilver, BrushStyle::HatchCross);
        Rect(g_, top, AW_ / 2, bottom);
        if (f_.Mono())
            f_.NoBrush(); // the white half stays unfilled on a monochrome print
        else
            f_.SetBrush(kWhite);
        Rect(AW_ / 2, top, AW_ - g_, bottom);
        // centre mark
        f_.SetPen(kBlack, f_.Len(3, 0.3));
        double mx = paper_ ? AW_ / 2 - f_.Mm(0.15) : RoundEven(AW_ / 2) - 1;
        Seg(mx, AH_ + L(6, 2.5), mx, AH_ + L(34, 7.5));
        // limit marks
        const std::pair<Rgb, double> marks[4] = {{kOlive, 1.25}, {kOlive, 0.81}, {kRed, 1.45}, {kRed, 0.61}};
        for (const auto& [colour, ratio] : marks) {
            f_.SetPen(colour, f_.Len(1, 0.2), PenStyle::Dotted);
            Seg(XRatio(ratio), top, XRatio(ratio), bottom);
        }
        f_.NoBrush();
        Txt(L(7, 1.5), AH_ + L(15, 3.5), kBlue, "陰");
        Txt(paper_ ? AW_ - f_.Mm(4.5) : RoundEven(AW_) - 18, AH_ + L(15, 3.5), kBlue, "陽");
        // scale
        const double sy = AH_ + L(45, 9.2);
        f_.SetPen(kBlack, f_.Len(2, 0.2));
        Seg(g_, sy, AW_ - g_, sy);
        // On screen the labels under the bar keep inside the box.
        const double labelY =
            paper_ ? AH_ + f_.Mm(12.5) : InsideTop(RoundEven(AH_ + 57), c_.TextHeight("X"), c_.Height(), 0);
        // Uses the same fifteen ticks as the field's x axis, but here every label is printed,
        // including 1.0 at i=7, computed as 0.3 + 0.1i.
        for (int i = 0; i <= 14; ++i) {
            double x = g_ + F_ - F_ / 14 * i;
            f_.SetPen(kBlack, f_.Len(1, 0.1));
            Seg(x, sy, x, AH_ + L(55, 11.5));
            if (i != 14) {
                f_.SetPen(kGrey, f_.Len(1, 0.1));
                Seg(x - F_ / 28, sy, x - F_ / 28, AH_ + L(52, 10.7));
            }
            Txt(x - L(6, 1.5), labelY, kMaroon, Format("%1.1f", 0.3 + 0.1 * i));
        }
        // marker
        double E = std::clamp(XRatio(Ratio(r_.YinMean, r_.YangMean)), 5.0, AW_ - 5);
        f_.SetPen(kBlack, f_.Len(2, 0.35));
        f_.SetBrush(MarkerFill(r_.IndexGrade[4]));
        Rect(E - L(6, 1.2), AH_ + L(9, 3), E + L(6, 1.2), AH_ + L(31, 7));
        f_.SetPen(kOrange, f_.Len(2, 0.2));
        f_.NoBrush();
        Rect(E - L(10, 2.2), AH_ + L(5, 2), E + L(11, 2.2), AH_ + L(36, 8));
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        Seg(E, AH_ + L(9, 3), E, AH_ + L(2, 1.3));
        Seg(E, AH_ + L(31, 7), E, AH_ + L(38, 8.7));
    }

    // One gauge column with its zones: zones run from their y to the given bottom.
    void Column(double x1, double x2) {
        // Draws only the column's frame, orange and then black, over zone fills that the caller
        // has already painted.
        f_.NoBrush();
        f_.SetPen(kOrange, f_.Len(3, 0.3));
        Rect(x1, g_, x2, AH_ - g_);
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        Rect(x1, g_, x2, AH_ - g_);
    }

    // Draws a filled bar 12 units tall centred on y between x1 and x2, an orange frame from frameL
    // to frameR around it, and a stroke from each end of the bar out to strokeL and strokeR.
    void Marker(double x1, double x2, double frameL, double frameR, double strokeL, double strokeR, double y,
                Rgb fill) {
        f_.SetPen(kBlack, f_.Len(2, 0.35));
        f_.SetBrush(fill);
        Rect(x1, y - L(6, 1.2), x2, y + L(6, 1.2));
        f_.SetPen(kOrange, f_.Len(2, 0.2));
        f_.NoBrush();
        Rect(frameL, y - L(10, 2.2), frameR, y + L(11, 2.2));
        f_.SetPen(kBlack, f_.Len(1, 0.1));
        Seg(x1, y, strokeL, y);
        Seg(x2, y, strokeR, y);
    }

    void EnergyGauge() {
        // Maps body energy from 0 to 140 onto the field height, with 0 at g_ + G_ and 140 at g_.
        // For example, with G_ 360 and g_ 30, 70 maps to 210.
        auto yv = [&](double v) { return static_cast<double>(RoundEven(g_ + G_ - G_ * v / 140)); };
        const double x1 = AW_ + L(10, 3), x2 = AW_ + L(30, 7);
        // The red fill covers the whole column, then the yellow and narrower green bands paint
        // over it, so red shows only outside the yellow band. The band limits depend on sex.
        f_.SetPen(ChartRed, 1);
        Fill(ChartRed, BrushStyle::HatchUp);
        Rect(x1, g_, x2, AH_ - g_);
        const bool male = in_.male;
        f_.SetPen(ChartYellow, 1);
        Fill(ChartYellow, BrushStyle::HatchDown);
        Rect(x1, yv(male ? 75 : 72), x2, yv(male ? 19 : 18));
        f_.SetPen(ChartGreen, 1);
        Fill(ChartGreen, BrushStyle::HatchCross);
        Rect(x1, yv(male ? 65 : 62), x2, yv(male ? 30 : 28));
        Column(x1, x2);
        const double sx = AW_ + L(45, 9);
        f_.SetPen(kBlack, f_.Len(2, 0.2));
        Seg(sx, g_, sx, AH_ - g_);
        // Ticks every 10 from 0 to 140; the fourteen steps match yv's divisor, so tick i lies at
        // yv(10i).
        for (int i = 0; i <= 14; ++i) {
            double y = g_ + G_ - G_ / 14 * i;
            f_.SetPen(kBlack, f_.Len(1, 0.1));
            Seg(sx, y, AW_ + L(55, 11.3), y);
            if (i != 14) {
                f_.SetPen(kGrey, f_.Len(1, 0.1));
                Seg(sx, y - G_ / 28, AW_ + L(51, 10.4), y - G_ / 28);
            }
            Txt(AW_ + L(60, 12.5), y - L(6, 1.5), kMaroon, Format("%3d", i * 10));
        }
        Txt(x1, AH_ - L(20, 3.5), kBlue, "身體能量");
        // The body energy marker is clamped 5 units inside the box, and its fill comes from grade
        // 1.
        double I = std::clamp(yv(r_.BodyEnergy), 5.0, AH_ - 5);
        Marker(AW_ + L(9, 3), AW_ + L(31, 7), AW_ + L(5, 2), AW_ + L(36, 8), AW_ + L(1, 1.3),
               AW_ + L(38, 8.7), I, MarkerFill(r_.IndexGrade[1]));
    }

    void AutonomicGauge() {
        // Maps the autonomic ratio from 0 to 5 onto the field height; for example, 2.5 sits at the
        // middle, g_ + G_/2.
        auto ya = [&](double v) { return static_cast<double>(RoundEven(g_ + G_ - G_ * v / 5)); };
        const double x1 = AW_ + L(110, 23), x2 = AW_ + L(130, 27);
        f_.SetPen(ChartRed, 1);
        Fill(ChartRed, BrushStyle::HatchUp);
        Rect(x1, g_, x2, AH_ - g_);
        // Yellow from 2.0 downward and green from 1.5 downward paint over the red, so red remains
        // only above 2.0.
        f_.SetPen(ChartYellow, 1);
        Fill(ChartYellow, BrushStyle::HatchDown);
        Rect(x1, ya(2.0), x2, AH_ - g_);
        f_.SetPen(ChartGreen, 1);
        Fill(ChartGreen, BrushStyle::HatchCross);
        Rect(x1, ya(1.5), x2, AH_ - g_);
        Column(x1, x2);
        const double sx = AW_ + L(145, 29.2);
        f_.SetPen(kBlack, f_.Len(2, 0.2));
        Seg(sx, g_, sx, AH_ - g_);
        // Ticks run from 1.0 at i=2 to 5.0 at i=10 in steps of 0.5, with i/2.0 as the label; for
        // example, i=3 is 1.5.
        for (int i = 2; i <= 10; ++i) {
            double y = g_ + G_ - G_ / 10 * i;
            f_.SetPen(kBlack, f_.Len(1, 0.1));
            Seg(sx, y, AW_ + L(155, 31.5), y);
            if (i != 10) {
                f_.SetPen(kGrey, f_.Len(1, 0.1));
                Seg(sx, y - G_ / 20, AW_ + L(151, 30.6), y - G_ / 20);
            }
            Txt(AW_ + L(160, 33), y - L(6, 1.5), kMaroon, Format("%1.1f", i / 2.0));
        }
        // A solid grey block covers the scale from 1.0 down to one unit past the bottom edge.
        f_.SetPen(kGrey, 1);
        f_.SetBrush(kGrey);
        Rect(sx, ya(1.0), AW_ + L(150, 30.4), AH_ - g_ + 1);
        f_.NoBrush();
        Txt(x1, AH_ - L(20, 3.5), kBlue, "自律神經");
        // GroupMax over GroupMin on the 0 to 5 scale, clamped 5 units inside the box.
        double Lm = std::clamp(ya(Ratio(r_.GroupMax, r_.GroupMin)), 5.0, AH_ - 5);
        int g5 = r_.IndexGrade[5];
        // Same grading as MarkerFill, applied to grade 5: 0 is lime, a magnitude of 3 or more is
        // red, otherwise yellow.
        Rgb fill = g5 == 0 ? kLime : std::abs(g5) >= 3 ? kRed : kMarkerYellow;
        Marker(AW_ + L(109, 23), AW_ + L(131, 27), AW_ + L(105, 22), AW_ + L(136, 28), AW_ + L(102, 21.3),
               AW_ + L(138, 28.7), Lm, fill);
    }

    // Prints the ratios to two decimals and body energy to one. Each ratio goes through Ratio, so
    // a zero divisor prints the dividend.
    void Values() {
        f_.NoBrush();
        Txt(AW_ + L(20, 2), AH_ + L(15, 3.5), kNavy,
            "上/下 : " + Format("%1.2f", Ratio(r_.UpperMean, r_.LowerMean)));
        Txt(AW_ + L(20, 2), AH_ + L(32, 7.8), kNavy,
            "左/右 : " + Format("%1.2f", Ratio(r_.LeftMean, r_.RightMean)));
        Txt(AW_ + L(20, 2), AH_ + L(49, 12.1), kNavy,
            "陰/陽 : " + Format("%1.2f", Ratio(r_.YinMean, r_.YangMean)));
        Txt(AW_ + L(100, 24), AH_ + L(15, 3.5), kNavy, "身體能量 : " + Format("%3.1f", r_.BodyEnergy));
        Txt(AW_ + L(100, 24), AH_ + L(32, 7.8), kNavy,
            "自律神經 : " + Format("%1.2f", Ratio(r_.GroupMax, r_.GroupMin)));
    }
};

} // namespace

// On screen the frame wraps the canvas directly, and no call follows the drawing.
void DrawEnergyBalanceScreen(Canvas& canvas, const ChartInput& in) {
    ChartFrame f(canvas);
    EnergyBalance(f, in).Draw();
}

// On paper the drawing sits between BeginPaperChart, which places the section title, and
// EndPaperChart.
void PrintEnergyBalance(PrintLayout& layout, const ChartInput& in) {
    ChartFrame f(layout, BeginPaperChart(layout, ChartPaperTitle(ChartKind::EnergyBalance)));
    EnergyBalance(f, in).Draw();
    EndPaperChart(layout);
}

} // namespace oruk
