#pragma once

#include "charts/Canvas.h"
#include "charts/painter/KeptTexts.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <map>
#include <string>

namespace oruk {

// The families a font name of the charts maps to: the Windows faces the charts were designed with
// are not on Linux, so each maps to an installed face plus a CJK face covering Traditional Chinese.
// Screen and paper use the same faces; paper puts the copy of the CJK face whose PDF text is the
// printed text (PaperFonts.h) in front of the CJK face.
QStringList FontFamiliesFor(const std::string& name);
QStringList PaperFontFamiliesFor(const std::string& name, bool bold);
QFont MakeQFont(const Font& font, bool paper = false);

// The drawing canvas over a QPainter: a widget, an image, an SVG file, a PDF file or a printer.
class PainterCanvas : public Canvas {
public:
    // The painter must be active on a device of width x height device units at dpi.
    PainterCanvas(QPainter& painter, int width, int height, int dpi);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int Dpi() const override { return dpi_; }

    void Line(int x1, int y1, int x2, int y2) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Pie(double cx, double cy, double rx, double ry, double fromDeg, double toDeg) override;
    void Polygon(const std::vector<Point>& points) override;
    void Text(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    bool Picture(int x, int y, const std::string& path) override;
    bool PictureSize(const std::string& path, int& width, int& height) override;

    // Sets the painter's hints; called again once a painter that was not yet active has begun.
    void Activate();
    // Printed pages (PDF files, printers) draw their texts with the paper faces.
    void SetPaperFonts(bool paper) { paperFonts_ = paper; }

    // Every shape and text drawn and measured by Qt afresh, none copied from a kept picture
    // (ShapeSprites.h) or kept layout (KeptTexts.h): the plain way the kept ones are measured and
    // compared against.
    void SetPlainQt(bool on) { plainQt_ = plainTexts_ = on; }
    // Only the texts drawn and measured afresh (shapes still kept): the way before texts were kept.
    void SetPlainTexts(bool on) { plainTexts_ = on; }

    void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    void ApplyPen();
    void ApplyBrush();
    void ApplyFont();
    QPen MakePen() const;
    const QImage* LoadPicture(const std::string& path);
    bool RasterDevice() const;
    // The kept measures of a text in the current font, with its glyph runs when shaped is asked.
    KeptTexts::Layout& KeptText(const std::string& text, bool shaped);
    // Draws the ellipse (span16 == 0) or pie from a kept picture when it has been drawn before;
    // false when it is to be drawn directly.
    bool DrawKept(const QRectF& box, int start16, int span16);
    // Draws a pie outlined in its own fill colour as one fill of the pie widened by half the pen.
    bool FillWidenedPie(const QRectF& box, int start16, int span16);

    QPainter& p_;
    int width_, height_, dpi_;
    bool paperFonts_ = false;
    bool plainQt_ = false;
    bool plainTexts_ = false;
    std::map<std::string, QImage> pictures_;
};

} // namespace oruk
