/*
 * Keeps the fixed name, caption and paper title of each chart kind, and finds the energy-balance
 * picture under a working folder. Implements ChartFrame's monochrome and fitting text helpers, and
 * the frame shared by all printed charts. Routes screen drawing and printing to the four chart
 * groups. A printed chart is BeginPaperChart, then drawing from the y0 it returns, then
 * EndPaperChart, which moves the cursor past the chart.
 */
#include "charts/Charts.h"

#include "charts/ChartFrame.h"
#include "charts/ChartsInternal.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace oruk {

namespace {
struct KindInfo {
    ChartKind kind;
    std::string_view name, caption, paperTitle;
};
constexpr std::array<KindInfo, 9> kKinds{{
    {ChartKind::EnergyBalance, "energy-balance", "能量平衡分析圖", "能量平衡分析圖"},
    {ChartKind::Eci, "eci", "能量組成分析圖 - E.C.I.", "能量組成分析圖 - E.C.I."},
    {ChartKind::Autonomic, "autonomic", "自律神經平衡圖", "自律神經平衡圖"},
    {ChartKind::Bar, "bar", "經絡虛實分析圖-長條", "經絡虛實分析圖 - 長條"},
    {ChartKind::Slope, "slope", "經絡虛實分析圖-斜率曲線", "經絡虛實分析圖 - 斜率曲線"},
    {ChartKind::Ryodoraku, "ryodoraku", "良導絡分析圖", "良導絡分析圖"},
    {ChartKind::YinYang, "yin-yang", "經絡陰陽平衡圖(A)", "經絡陰陽平衡圖(A)"},
    {ChartKind::QiBlood, "qi-blood", "經絡氣血平衡圖(A)", "經絡氣血平衡圖(A)"},
    {ChartKind::FiveElements, "five-elements", "五行分析圖 - 整合", "五行分析圖 - 整合"},
}};

// A kind missing from the table falls back to the first entry, so the three lookups below never
// fail.
const KindInfo& Info(ChartKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind)
            return k;
    return kKinds[0];
}
} // namespace

std::string_view ChartCaption(ChartKind kind) {
    return Info(kind).caption;
}
std::string_view ChartPaperTitle(ChartKind kind) {
    return Info(kind).paperTitle;
}
std::string_view ChartName(ChartKind kind) {
    return Info(kind).name;
}

// Names match exactly and case-sensitively; an unknown name gives nothing.
std::optional<ChartKind> ChartKindFromName(std::string_view name) {
    for (const KindInfo& k : kKinds)
        if (k.name == name)
            return k.kind;
    return std::nullopt;
}

std::string EnergyBalancePicturePath(const std::string& workDir) {
    if (workDir.empty())
        return {};
    // The picture folder is "Data"; a folder written as "DATA" (case-blind systems) is found too.
    const std::filesystem::path dir(workDir);
    const std::filesystem::path data = dir / "Data" / "mebkmg.msi", upper = dir / "DATA" / "mebkmg.msi";
    // With an error code, exists reports failure as false instead of throwing. "DATA" is used only
    // when "Data" is missing and "DATA" exists. Otherwise the "Data" path comes back even if
    // neither exists.
    std::error_code ec;
    if (!std::filesystem::exists(data, ec) && std::filesystem::exists(upper, ec))
        return upper.string();
    return data.string();
}

Rgb ChartFrame::GroundCol(Rgb colour) const {
    if (!Mono())
        return colour;
    // On a monochrome page the fill becomes the mean of the three channels. For example, (255,
    // 128, 0) sums to 383, and 383 / 3 = 127, giving grey (127, 127, 127).
    auto g = static_cast<std::uint8_t>((colour.r + colour.g + colour.b) / 3);
    return {g, g, g};
}

void ChartFrame::GroundedText(int x, int y, Rgb colour, const std::string& text) {
    // Mono implies paper, so Mm has a layout to convert with. Pen and brush are saved and
    // restored, so the white patch leaves no drawing state behind for the caller.
    if (Mono()) {
        const Pen pen = c.pen;
        const Brush brush = c.brush;
        const int pad = Mm(0.3);
        c.pen.style = PenStyle::None;
        c.brush = Brush{kWhite, BrushStyle::Solid};
        c.Rectangle(x - pad, y, x + c.TextWidth(text) + pad, y + c.TextHeight(text));
        c.pen = pen;
        c.brush = brush;
    }
    TextAt(x, y, colour, text);
}

int ChartFrame::FittingSize(const std::string& text, int room) {
    // The font shrinks one point at a time but never below max(6, size - 3). A 10-point font can
    // go down to 7, and a 6-point font cannot shrink at all, so the size returned may still not
    // fit.
    const int size = c.font.size, smallest = std::max(6, size - 3);
    while (c.font.size > smallest && c.TextWidth(text) > room)
        --c.font.size;
    const int fitting = c.font.size;
    c.font.size = size;
    return fitting;
}

void ChartFrame::FitText(int x, int y, int xLimit, Rgb colour, const std::string& text) {
    const int size = c.font.size, room = xLimit - x;
    c.font.size = FittingSize(text, room);
    std::string shown = text;
    if (c.TextWidth(shown) > room) {
        // Whole characters (UTF-8 sequences) come off the end until the text and "…" fit.
        while (!shown.empty() && c.TextWidth(shown + "…") > room) {
            std::size_t cut = shown.size() - 1;
            // UTF-8 continuation bytes have the form 10xxxxxx. Stepping back over them lands on
            // the lead byte, so a three-byte CJK character is erased whole. If every character
            // goes, only "…" is drawn.
            while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
                --cut;
            shown.erase(cut);
        }
        shown += "…";
    }
    TextAt(x, y, colour, shown);
    c.font.size = size;
}

int InsideTop(int y, int h, int boxHeight, int margin) {
    // Clamps y into [margin, boxHeight - h - margin]. With a box of 100, h 12 and margin 1, y 95
    // becomes 87 and y -3 becomes 1. When the box is too small, max wins and the label sits at the
    // margin.
    return std::max(margin, std::min(y, boxHeight - h - margin));
}

int BeginPaperChart(PrintLayout& layout, std::string_view title) {
    // Space is reserved before y0 is read, so y0 comes from the cursor's position after any change
    // ReserveChartSpace makes.
    layout.ReserveChartSpace();
    const int y0 = layout.CursorY + 3 * layout.LineHeight;
    Canvas& c = layout.canvas();
    c.brush.style = BrushStyle::None;
    // The title is drawn one line below the chart's start and the cursor is left two lines down.
    // y0 is a third line down, directly under the legend line.
    layout.CursorY += layout.LineHeight;
    std::string t(title);
    c.font.colour = layout.PrintColour(kBlue);
    c.Text(layout.RightEdge / 2 - c.TextWidth(t) / 2, layout.CursorY, t);
    layout.CursorY += layout.LineHeight;
    return y0;
}

void EndPaperChart(PrintLayout& layout) {
    // Advances past the 90 mm drawing area and two further lines, measured from where
    // BeginPaperChart left the cursor.
    layout.CursorY += layout.MmToDots(90) + 2 * layout.LineHeight;
}

void DrawScreenChart(ChartKind kind, Canvas& canvas, const ChartInput& input) {
    switch (kind) {
    case ChartKind::Bar:
    case ChartKind::Slope:
    case ChartKind::Ryodoraku:
        DrawMeridianChartScreen(kind, canvas, input);
        break;
    case ChartKind::YinYang:
    case ChartKind::QiBlood:
    case ChartKind::Autonomic:
        DrawBalanceChartScreen(kind, canvas, input);
        break;
    case ChartKind::Eci:
    case ChartKind::FiveElements:
        DrawRadialChartScreen(kind, canvas, input);
        break;
    case ChartKind::EnergyBalance:
        DrawEnergyBalanceScreen(canvas, input);
        break;
    }
}

void PrintChart(ChartKind kind, PrintLayout& layout, const ChartInput& input) {
    // Once printing is aborted, no chart draws anything further.
    if (layout.PrintAborted())
        return;
    switch (kind) {
    case ChartKind::Bar:
    case ChartKind::Slope:
    case ChartKind::Ryodoraku:
        PrintMeridianChart(kind, layout, input);
        break;
    case ChartKind::YinYang:
    case ChartKind::QiBlood:
    case ChartKind::Autonomic:
        PrintBalanceChart(kind, layout, input);
        break;
    case ChartKind::Eci:
    case ChartKind::FiveElements:
        PrintRadialChart(kind, layout, input);
        break;
    case ChartKind::EnergyBalance:
        PrintEnergyBalance(layout, input);
        break;
    }
}

} // namespace oruk
