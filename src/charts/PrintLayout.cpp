/*
 * Wraps a PrintDevice with the page state a report needs: resolution, usable right edge, cursor,
 * line height, page number and abort status. StartJob must succeed before anything is drawn; it
 * resets the geometry and measures the line height. EndJob closes the job and reports whether the
 * device finished it. PrintAborted polls the observer and turns a requested cancel into one device
 * abort. NewPage, AdvanceLine and the space checks move the cursor and begin a new page when the
 * next content would cross the bottom margin.
 */
#include "charts/PrintLayout.h"

#include "charts/ChartMath.h"

#include <algorithm>

namespace oruk {

PrintLayout::PrintLayout(PrintDevice& device, PrintObserver* observer)
    : device_(device), observer_(observer) {
    Dpi = device.Dpi();
    // Capped at eight inches: 2400 dots at 300 dpi, even on wider paper.
    RightEdge = std::min(device.PageWidth(), 8 * Dpi);
}

int PrintLayout::MmToDots(double mm) const {
    return RoundEven(Dpi * mm / 25.4);
}

Rgb PrintLayout::PrintColour(Rgb colour) const {
    if (ColourMode)
        return colour;
    // Grey is the channel average, capped at 112: yellow 255,255,0 averages 170 and prints as 112,
    // as does white.
    int g = (colour.r + colour.g + colour.b) / 3;
    if (g > 112)
        g = 112;
    auto v = static_cast<std::uint8_t>(g);
    return {v, v, v};
}

std::string PageNumberText(int page) {
    return "第" + Format("%4d", page) + " 頁";
}

bool PrintLayout::StartJob(const std::string& title, int fontSize, bool colourMode, double topMarginMm) {
    FontSize = fontSize;
    ColourMode = colourMode;
    Dpi = device_.Dpi();
    RightEdge = std::min(device_.PageWidth(), 8 * Dpi);
    CursorY = MmToDots(10);
    if (!device_.Begin(title))
        return false;
    started_ = true;
    if (observer_)
        observer_->JobStarted(title);
    Canvas& c = canvas();
    c.font.size = FontSize;
    TopMarginMm = topMarginMm;
    Font saved = c.font;
    c.font.name = "Tahoma";
    c.font.bold = false;
    // One millimetre plus the height of "X" in Tahoma at the job's size; the caller's font is
    // restored afterwards.
    LineHeight = MmToDots(1) + c.TextHeight("X");
    c.font = saved;
    return true;
}

bool PrintLayout::EndJob() {
    if (observer_)
        observer_->JobEnded();
    // The observer is told of the end even when no job started; the call then returns false.
    if (!started_)
        return false;
    started_ = false;
    if (aborted_)
        return false;
    return device_.End();
}

void PrintLayout::Abort() {
    if (aborted_)
        return;
    // Repeated calls do nothing, and the device is aborted only for a started job.
    aborted_ = true;
    if (started_)
        device_.Abort();
}

bool PrintLayout::PrintAborted() {
    if (!aborted_ && observer_ && observer_->AbortRequested())
        Abort();
    return aborted_;
}

void PrintLayout::NewPage() {
    // The cursor is reset even after an abort, so layout code can keep advancing without drawing.
    CursorY = MmToDots(15) + MmToDots(TopMarginMm);
    if (PrintAborted())
        return;
    Canvas& c = canvas();
    c.brush.style = BrushStyle::None;
    device_.NewPage();
    ++PageNumber;
    c.font.colour = PrintColour(kBlack);
    std::string text = PageNumberText(PageNumber);
    c.Text(RightEdge - 30 - c.TextWidth(text), 40, text);
    PrintPageOwner();
}

void PrintLayout::PrintPageOwner() {
    if (!PageOwner.empty())
        canvas().Text(MmToDots(10), 40, PageOwner);
}

void PrintLayout::ReserveChartSpace() {
    // A chart needs 86 mm plus five lines above a 5 mm bottom margin, or a new page is started.
    if (PageHeight() - MmToDots(5) < CursorY + MmToDots(86) + 5 * LineHeight)
        NewPage();
}

void PrintLayout::AdvanceLine() {
    CursorY += LineHeight;
    if (CursorY > PageHeight() - MmToDots(20))
        NewPage();
}

void PrintLayout::KeepLinesTogether(int lines) {
    // One line never forces a break; for 3 lines, the two after the current one must fit above the
    // 20 mm margin.
    if (lines > 1 && CursorY + (lines - 1) * LineHeight > PageHeight() - MmToDots(20))
        NewPage();
}

void PrintLayout::PrintTextLine(const std::string& text) {
    if (!PrintAborted())
        canvas().Text(MmToDots(20), CursorY, text);
    // Advances even after an abort; NewPage then only resets the cursor.
    AdvanceLine();
}

} // namespace oruk
