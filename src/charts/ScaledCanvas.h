#pragma once

#include "charts/Canvas.h"

namespace oruk {

// A chart drawn at its designed size onto a smaller box: the chart sees the designed size and
// draws by its own algorithm, and every coordinate, pen width and font size is multiplied by the
// factor on its way to the real canvas. Text extents come back divided by the factor, so labels
// are placed as they would be at full size.
class ScaledCanvas : public Canvas {
public:
    // factor > 0; the canvas reports target's size divided by it.
    ScaledCanvas(Canvas& target, double factor);

    int Width() const override;
    int Height() const override;
    int Dpi() const override { return target_.Dpi(); }

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Pie(double cx, double cy, double rx, double ry, double fromDeg, double toDeg) override;
    void Polygon(const std::vector<Point>& points) override;
    void Text(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    // Pictures keep their own pixels: only their place scales, and their size is reported in the
    // chart's units, so a centred picture stays centred.
    bool Picture(int x, int y, const std::string& path) override;
    bool PictureSize(const std::string& path, int& width, int& height) override;

private:
    int S(int v) const;    // chart units -> target units
    int Back(int v) const; // target units -> chart units
    void Pass();           // hands the chart's pen, brush and font on, scaled

    Canvas& target_;
    double factor_;
};

// How much a chart designed for designW x designH must shrink to fit a box: 1 when the box holds
// the designed size (the chart then uses the whole box as before), else the smaller of the two
// ratios, so the chart keeps its proportions.
double ChartBoxScale(int boxW, int boxH, int designW, int designH);

} // namespace oruk
