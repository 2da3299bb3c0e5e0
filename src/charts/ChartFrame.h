#pragma once

#include "charts/Canvas.h"
#include "charts/ChartMath.h"
#include "charts/Charts.h"
#include "charts/PrintLayout.h"

namespace oruk {

// One chart algorithm draws both copies: the screen copy in pixels of the chart box, the paper
// copy in printer dots at the layout's cursor, with every colour passed through PrintColour.
class ChartFrame {
public:
    // Screen placement.
    explicit ChartFrame(Canvas& canvas) : c(canvas), layout_(nullptr) {}
    // Paper placement; top is the chart area's top (y0).
    ChartFrame(PrintLayout& layout, int top) : c(layout.canvas()), layout_(&layout), top_(top) {}

    Canvas& c;

    bool Paper() const { return layout_ != nullptr; }
    PrintLayout& Layout() const { return *layout_; }
    int Top() const { return top_; }
    int Mm(double mm) const { return layout_->MmToDots(mm); }
    // A length given in pixels for the screen and in millimetres for paper.
    int Len(int px, double mm) const { return Paper() ? Mm(mm) : px; }
    Rgb Col(Rgb colour) const { return Paper() ? layout_->PrintColour(colour) : colour; }
    bool Mono() const { return Paper() && !layout_->ColourMode; }

    void SetPen(Rgb colour, int width, PenStyle style = PenStyle::Solid) {
        c.pen = Pen{Col(colour), width, style};
    }
    void SetBrush(Rgb colour, BrushStyle style = BrushStyle::Solid) { c.brush = Brush{Col(colour), style}; }
    // A brush of exactly this colour: the monochrome fills chosen to stay apart (PrintColour would
    // turn every light colour into the same grey).
    void SetBrushExact(Rgb colour) { c.brush = Brush{colour, BrushStyle::Solid}; }
    // A grade's fill, level 0 normal, 1 caution, 2 warning: the colour, or on a monochrome page
    // one of three greys a reader tells apart, darker as the grade is worse (through PrintColour
    // every light colour would be the same grey).
    void SetGradeBrush(int level, Rgb colour) {
        static constexpr Rgb kMonoGreys[3] = {{0xE0, 0xE0, 0xE0}, {0xA8, 0xA8, 0xA8}, {0x60, 0x60, 0x60}};
        if (Mono())
            SetBrushExact(kMonoGreys[level < 0 ? 0 : level > 2 ? 2 : level]);
        else
            SetBrush(colour);
    }
    // A fill that text is written on (the centre discs): on a monochrome page the light grey of
    // the colour's brightness, so that the text stays on a light ground.
    Rgb GroundCol(Rgb colour) const;
    // Text over a filled or hatched area: on a monochrome page it gets a white ground of its own.
    void GroundedText(int x, int y, Rgb colour, const std::string& text);
    // Text that must end before xLimit (the next text of its line, the edge of the printable area):
    // drawn a point or a few smaller when it is too wide, cut short with "…" when even that is not
    // enough. The font size stays as it was.
    void FitText(int x, int y, int xLimit, Rgb colour, const std::string& text);
    // The font size FitText would draw the text in.
    int FittingSize(const std::string& text, int room);
    void NoBrush() { c.brush.style = BrushStyle::None; }
    void SetFontColour(Rgb colour) { c.font.colour = Col(colour); }
    void TextAt(int x, int y, Rgb colour, const std::string& text) {
        SetFontColour(colour);
        c.Text(x, y, text);
    }
    // Text with its right end at x.
    void TextRight(int xRight, int y, Rgb colour, const std::string& text) {
        SetFontColour(colour);
        c.Text(xRight - c.TextWidth(text), y, text);
    }
    void LineSeg(int x1, int y1, int x2, int y2) {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    }

private:
    PrintLayout* layout_;
    int top_ = 0;
};

// Largest text box top that keeps a text of height h inside a box of the given height, and the
// smallest: screen labels placed near the box's edges are held inside it.
int InsideTop(int y, int h, int boxHeight, int margin = 1);

// The frame every printed chart shares: space check, centred blue title, and the final advance.
// Returns y0 for the drawing: the cursor at the chart's start plus three lines, so that the legend
// line sits right under the title.
int BeginPaperChart(PrintLayout& layout, std::string_view title);
void EndPaperChart(PrintLayout& layout);

} // namespace oruk
