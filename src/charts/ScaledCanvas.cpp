/*
 * Draws a chart at its design size onto a smaller target by multiplying every coordinate, pen
 * width and font size by one factor. Before each draw or measure, Pass copies the chart's current
 * pen, brush and font to the target, scaled, so state set between calls takes effect. Measurements
 * and the reported size are divided back into chart units. ChartBoxScale picks the factor from box
 * and design sizes.
 */
#include "charts/ScaledCanvas.h"

#include <algorithm>
#include <cmath>

namespace oruk {

ScaledCanvas::ScaledCanvas(Canvas& target, double factor) : target_(target), factor_(factor) {}

// With factor 0.5, 101 becomes std::lround(50.5), which is 51 because halves round away from zero.
int ScaledCanvas::S(int v) const {
    return static_cast<int>(std::lround(v * factor_));
}

// A target 800 wide with factor 0.5 reports 1600 chart units.
int ScaledCanvas::Back(int v) const {
    return static_cast<int>(std::lround(v / factor_));
}

int ScaledCanvas::Width() const {
    return Back(target_.Width());
}

int ScaledCanvas::Height() const {
    return Back(target_.Height());
}

void ScaledCanvas::Pass() {
    target_.pen = pen;
    // A hairline stays a hairline, however small the box.
    if (pen.width > 0)
        target_.pen.width = std::max(1, S(pen.width));
    target_.brush = brush;
    target_.font = font;
    // The font size is kept at 1 or more so small factors never shrink text to nothing.
    target_.font.size = std::max(1, S(font.size));
}

void ScaledCanvas::Line(int x1, int y1, int x2, int y2) {
    Pass();
    target_.Line(S(x1), S(y1), S(x2), S(y2));
}

void ScaledCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Pass();
    target_.Rectangle(S(x1), S(y1), S(x2), S(y2));
}

void ScaledCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Pass();
    target_.Ellipse(S(x1), S(y1), S(x2), S(y2));
}

void ScaledCanvas::Pie(double cx, double cy, double rx, double ry, double fromDeg, double toDeg) {
    Pass();
    // Pie takes doubles, so its values scale without rounding.
    target_.Pie(cx * factor_, cy * factor_, rx * factor_, ry * factor_, fromDeg, toDeg);
}

void ScaledCanvas::Polygon(const std::vector<Point>& points) {
    Pass();
    std::vector<Point> scaled;
    scaled.reserve(points.size());
    for (const Point& p : points)
        scaled.push_back({S(p.x), S(p.y)});
    target_.Polygon(scaled);
}

void ScaledCanvas::Text(int x, int y, const std::string& text) {
    Pass();
    target_.Text(S(x), S(y), text);
}

int ScaledCanvas::TextWidth(const std::string& text) {
    // Passing first sets the scaled font on the target before measuring.
    Pass();
    return Back(target_.TextWidth(text));
}

int ScaledCanvas::TextHeight(const std::string& text) {
    Pass();
    return Back(target_.TextHeight(text));
}

bool ScaledCanvas::Picture(int x, int y, const std::string& path) {
    Pass();
    // The chart placed the picture by its size in chart units (PictureSize), which is its pixel
    // size divided by the factor: the scaled corner keeps it where the chart meant it.
    return target_.Picture(S(x), S(y), path);
}

bool ScaledCanvas::PictureSize(const std::string& path, int& width, int& height) {
    int w = 0, h = 0;
    // On failure, width and height are left as they were.
    if (!target_.PictureSize(path, w, h))
        return false;
    width = Back(w);
    height = Back(h);
    return true;
}

double ChartBoxScale(int boxW, int boxH, int designW, int designH) {
    if (designW <= 0 || designH <= 0 || (boxW >= designW && boxH >= designH))
        return 1.0;
    // A box of 400x300 for a 800x500 design gives min(0.5, 0.6) = 0.5, and 900x300 gives 0.6. The
    // 0.01 floor keeps the factor above zero for ScaledCanvas.
    return std::max(0.01, std::min(static_cast<double>(boxW) / designW, static_cast<double>(boxH) / designH));
}

} // namespace oruk
