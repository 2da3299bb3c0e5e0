/*
 * Prints the analysis report through a PrintLayout: PrintAnalysisReport builds a Report, whose Run
 * starts the job, prints the page header, then each section the options switch on, in a fixed
 * order, and ends the job. The text sections gather their reference texts into Items and Blocks,
 * wrap them with WrapText to the boxes' printed widths, and ask the layout to keep headings and
 * first lines together so they are not stranded at a page end. The free helpers format dates,
 * times and ages and fit labelled fields into a column by shrinking the font or wrapping. Run
 * checks PrintAborted before each section, and the text sections between items, so a cancelled job
 * stops early.
 */
#include "charts/AnalysisReport.h"

#include "charts/ChartFrame.h"
#include "charts/Charts.h"
#include "core/OleDate.h"

#include <algorithm>
#include <cmath>

namespace oruk {

namespace {

std::string Trim(const std::string& s) {
    // An all-blank string has no first non-blank, so it yields an empty string; otherwise both
    // ends are cut, e.g. "  A1 \r" gives "A1".
    std::size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Length in bytes of the UTF-8 sequence starting with c.
std::size_t CharLen(unsigned char c) {
    // Classifies by the lead byte: below 0x80 is ASCII; 0xC3 >> 5 is 6, two bytes; 0xE3 >> 4 is
    // 14, three bytes (CJK); anything else is taken as four.
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
}

// Punctuation that never starts a line: a break before it moves one character back.
bool ClosesLine(const std::string& text, std::size_t at) {
    static const char* kClosing[] = {"、", "，", "。", "：", "；", "！", "？",
                                     "）", "】", "」", "』", "》", "〉", "…"};
    // A byte comparison at the given offset against each mark; the marks are multi-byte UTF-8, so
    // their byte lengths are used.
    for (const char* p : kClosing)
        if (text.compare(at, std::char_traits<char>::length(p), p) == 0)
            return true;
    return false;
}

// A reference text begins its paragraphs with a heading in brackets, "【肺經實證】兩側…"; the
// heading is a line of its own, so that "first line red" colours the heading and not a sentence
// cut where the box happened to wrap.
std::string HeadingsOnTheirOwnLines(const std::string& text) {
    static const std::string kOpen = "【", kClose = "】";
    std::string out;
    std::size_t start = 0;
    // The loop splits on newlines and puts them back, so the line structure is kept and an empty
    // text gives an empty result.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        const std::size_t close = para.find(kClose);
        // Only a paragraph that begins with the opening bracket and contains a closing one is
        // split; blanks after the heading are dropped, e.g. "【A】  text" becomes "【A】\ntext", and a
        // heading with nothing after it stays as it is.
        if (para.compare(0, kOpen.size(), kOpen) == 0 && close != std::string::npos) {
            const std::size_t after = close + kClose.size();
            const std::size_t rest = para.find_first_not_of(" \t\r", after);
            if (rest != std::string::npos)
                para = para.substr(0, after) + "\n" + para.substr(rest);
        }
        out += para;
        if (nl == std::string::npos)
            break;
        out += '\n';
        start = nl + 1;
    }
    return out;
}

bool IsBracketHeading(const std::string& line) {
    static const std::string kOpen = "【", kClose = "】";
    // The line must be longer than the two brackets, so a bare "【】" is not a heading; it must
    // start with the opening and end with the closing bracket.
    return line.size() > kOpen.size() + kClose.size() && line.compare(0, kOpen.size(), kOpen) == 0 &&
           line.compare(line.size() - kClose.size(), kClose.size(), kClose) == 0;
}

// Screen pixel widths of the hidden wrapping boxes.
constexpr int kMainBoxPx = 700;
// Converted to printer dots in Box at 96 pixels an inch.
constexpr int kNoteBoxPx = 600;

} // namespace

std::string ReportDateText(double days) {
    CivilDateTime t = FromOleDate(days);
    // days is an OLE date, days counted as a double; only the calendar date is printed.
    return Format("%04d/%02d/%02d", t.year, t.month, t.day);
}

std::string ReportTimeText(double days) {
    CivilDateTime t = FromOleDate(days);
    // The small epsilon lifts a second just below a whole number, e.g. 12.9999995 from the date
    // conversion, to 13 instead of printing 12.
    return Format("%02d:%02d:%02d", t.hour, t.minute, static_cast<int>(std::floor(t.second + 1e-6)));
}

std::string AgeText(double birth, double date) {
    // The negated test catches zero, negative and NaN birth dates alike.
    if (!(birth > 0))
        return "N.A.";
    // Age in years of 365 days with one decimal: 3650 days gives "10.0".
    return Format("%3.1f", (date - birth) / 365.0);
}

std::vector<std::string> WrapText(Canvas& canvas, const std::string& text, int maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // A CR before the newline is dropped, so CRLF text wraps like LF text; an empty paragraph
        // still gives one empty line, which keeps blank lines in the output.
        if (!para.empty() && para.back() == '\r')
            para.pop_back();
        if (para.empty())
            lines.emplace_back();
        while (!para.empty()) {
            if (canvas.TextWidth(para) <= maxWidth) {
                lines.push_back(para);
                break;
            }
            // Longest prefix that fits; break after the last blank or before a wide character.
            std::size_t fit = 0, lastBreak = 0;
            // Measures growing prefixes one UTF-8 character at a time; the first character is
            // taken even if it alone is too wide, so every line holds at least one character and
            // the loop ends.
            for (std::size_t i = 0; i < para.size();) {
                std::size_t len = CharLen(static_cast<unsigned char>(para[i]));
                if (i > 0 && canvas.TextWidth(para.substr(0, i + len)) > maxWidth)
                    break;
                bool wide = len >= 3;
                // A break point before a wide character, unless that character is closing
                // punctuation.
                if (wide && i > 0 && !ClosesLine(para, i))
                    lastBreak = i; // a CJK character may start a line
                i += len;
                fit = i;
                // A break point after a blank, or after a wide character unless the next one
                // closes a line; so in "…甲乙，" neither side of "乙" is a break, and "乙" goes down
                // with the comma.
                if (para[i - 1] == ' ' || (wide && !(i < para.size() && ClosesLine(para, i))))
                    lastBreak = i;
            }
            // Without a break point the line is cut at the fitting prefix, mid-word if need be.
            std::size_t cut = (lastBreak > 0 && fit < para.size()) ? lastBreak : fit;
            if (cut == 0)
                cut = CharLen(static_cast<unsigned char>(para[0]));
            std::string line = para.substr(0, cut);
            // Blanks at the cut are trimmed from the line's end and from the start of the rest, so
            // no line starts with a blank.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            para.erase(0, cut);
            std::size_t lead = para.find_first_not_of(' ');
            para.erase(0, lead == std::string::npos ? para.size() : lead);
        }
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

int PrintWholeField(Canvas& canvas, int x, int y, int xLimit, int lineStep, const std::string& label,
                    const std::string& value) {
    const std::string whole = label + value;
    // The font size is changed on the canvas itself and put back at the end, so callers keep their
    // own size.
    const int room = xLimit - x, size = canvas.font.size;
    // Down to three quarters of the size at most: smaller is hard to read on paper.
    const int smallest = std::max(6, (3 * size + 3) / 4);
    while (canvas.font.size > smallest && canvas.TextWidth(whole) > room)
        --canvas.font.size;
    int lines = 1;
    // Still too wide at the floor: the value wraps at the room left after the label, at least 1
    // dot, and continuation lines sit under the value's start, lineStep apart.
    if (canvas.TextWidth(whole) <= room) {
        canvas.Text(x, y, whole);
    } else {
        const int indent = canvas.TextWidth(label);
        const std::vector<std::string> parts = WrapText(canvas, value, std::max(room - indent, 1));
        // At least one line is reported, even when the value wraps to nothing.
        lines = std::max<int>(1, static_cast<int>(parts.size()));
        canvas.Text(x, y, label + (parts.empty() ? std::string() : parts[0]));
        for (std::size_t i = 1; i < parts.size(); ++i)
            canvas.Text(x + indent, y + static_cast<int>(i) * lineStep, parts[i]);
    }
    canvas.font.size = size;
    return lines;
}

namespace {

// One print job of the analysis report; it keeps references to the input, so the input must
// outlive it.
class Report {
public:
    Report(PrintDevice& device, const ReportInput& in, PrintObserver* observer)
        : in_(in), o_(in.options), layout_(device, observer) {
        // The chart input points into the report input; the chart sections read the result and
        // tables through it.
        chart_.result = &in.result;
        chart_.tables = &in.tables;
        chart_.male = in.subject.Male;
        chart_.workDir = in.workDir;
    }

    bool Run(std::string* error) {
        std::string title = kReportJobPrefix + Trim(in_.subject.CustNo);
        // A failed start still ends the job and reports the device's error text, if asked for.
        if (!layout_.StartJob(title, o_.FontSize(), o_.colour, o_.TopMarginMm())) {
            if (error)
                *error = layout_.device().ErrorText();
            layout_.EndJob();
            return false;
        }
        // Set before the first page header, which prints it.
        layout_.PageOwner = PageOwnerText();
        PageHeader();
        struct Section {
            bool on;
            void (Report::*print)();
        };
        // The print order is fixed by this table, whatever order the options come in.
        const Section sections[] = {
            {o_.subjectData, &Report::SubjectBlock},
            {o_.measuredValues, &Report::MeasurementTable},
            {o_.barChart, &Report::BarChart},
            {o_.slopeChart, &Report::SlopeChart},
            {o_.yinYangChart, &Report::YinYangChart},
            {o_.qiBloodChart, &Report::QiBloodChart},
            {o_.eciChart, &Report::EciChart},
            {o_.ryodorakuChart, &Report::RyodorakuChart},
            {o_.autonomicChart, &Report::AutonomicChart},
            {o_.energyBalanceChart, &Report::EnergyBalanceChart},
            {o_.fiveElementsChart, &Report::FiveElementsChart},
            {o_.indexBlock, &Report::IndexBlock},
            {o_.findings, &Report::Findings},
            {o_.treatmentRecord, &Report::TreatmentRecord},
            {o_.prescriptions, &Report::Prescriptions},
            {o_.diet, &Report::Diet},
            {o_.expertPrograms, &Report::ExpertPrograms},
        };
        for (const Section& s : sections) {
            if (layout_.PrintAborted())
                break;
            if (s.on)
                (this->*s.print)();
        }
        bool ok = layout_.EndJob();
        // An aborted job returns false without touching *error, so the caller can tell a cancel
        // from a device failure.
        if (!ok && error && !layout_.PrintAborted())
            *error = layout_.device().ErrorText();
        return ok;
    }

private:
    const ReportInput& in_;
    const ReportOptions& o_;
    PrintLayout layout_;
    ChartInput chart_;

    Canvas& C() { return layout_.canvas(); }
    int Mm(double mm) const { return layout_.MmToDots(mm); }
    void Colour(Rgb c) { C().font.colour = layout_.PrintColour(c); }
    void ReportFont() {
        C().font.name = "Tahoma";
        C().font.size = layout_.FontSize;
        C().font.bold = false;
    }
    void Text(int x, int y, Rgb colour, const std::string& t) {
        Colour(colour);
        C().Text(x, y, t);
    }
    void Centred(int y, Rgb colour, const std::string& t) {
        Colour(colour);
        // Centred on half the right edge, i.e. across the printable width from its left margin.
        C().Text(layout_.RightEdge / 2 - C().TextWidth(t) / 2, y, t);
    }
    void Right(int xRight, int y, Rgb colour, const std::string& t) {
        Colour(colour);
        C().Text(xRight - C().TextWidth(t), y, t);
    }

    // The short form of the report leaves the name off the paper, so its pages do too.
    std::string PageOwnerText() const {
        std::string owner = "編號: " + Trim(in_.subject.CustNo);
        if (o_.subjectComplete)
            owner += "  姓名: " + Trim(in_.subject.Name);
        return owner + "  測量日期: " + ReportDateText(in_.record.MeDate);
    }

    void PageHeader() {
        ReportFont();
        Colour(kBlack);
        C().brush.style = BrushStyle::None;
        // The font and brush are set first, so an aborted job still leaves the canvas in the
        // report's state.
        if (layout_.PrintAborted())
            return;
        const int L = layout_.LineHeight;
        Right(layout_.RightEdge - 30, 40, kBlack,
              ReportDateText(in_.today) + " Printed.  第" + Format("%4d", layout_.PageNumber) + " 頁");
        layout_.PrintPageOwner();
        if (o_.headerSpace)
            layout_.CursorY += Mm(o_.headerSpaceMm);
        if (o_.reportTitle) {
            std::string title = Trim(in_.reportTitle);
            // A blank report title prints the default title instead.
            if (title.empty())
                title = kDefaultReportTitle;
            C().font.size = layout_.FontSize + 4;
            Centred(layout_.CursorY, kBlack, title);
            layout_.CursorY += Mm(4) + L;
            C().font.size = layout_.FontSize + 2;
            Centred(layout_.CursorY, kBlue, in_.orgName);
            layout_.CursorY += L;
            Centred(layout_.CursorY, kBlue, in_.orgUnit);
            layout_.CursorY += L;
        }
        C().font.size = layout_.FontSize;
        Right(layout_.RightEdge - Mm(10), layout_.CursorY, kBlack,
              "測量日期: " + ReportDateText(in_.record.MeDate) + " : " + ReportTimeText(in_.record.MeDate));
        Text(Mm(20), layout_.CursorY, kRed, std::string(kProductName) + " Version: 6");
        layout_.CursorY += L;
        // A rule a fifth of a millimetre thick.
        C().pen = Pen{layout_.PrintColour(kBlack), Mm(1) / 5, PenStyle::Solid};
        C().MoveTo(Mm(10), layout_.CursorY);
        C().LineTo(layout_.RightEdge - Mm(2), layout_.CursorY);
        // The odd part of the line height is added as one more dot below the rule.
        layout_.CursorY += Mm(3) + (L % 2);
    }

    void Sex(int x) {
        Text(x, layout_.CursorY, kBlack, "性別:");
        int sx = x + C().TextWidth("性別: ");
        if (in_.subject.Male)
            Text(sx, layout_.CursorY, kGreen, "男 性");
        else
            Text(sx, layout_.CursorY, kRed, "女 性");
        Colour(kBlack);
    }

    // The subject's own data may be longer than their column: each field ends before the next,
    // taking more lines when it must. Returns the lines it took.
    int Field(double xMm, double nextMm, const std::string& label, const std::string& value) {
        // A field stops 1 mm before the next column; nextMm of 0 marks the last column, which runs
        // to the right edge.
        const int limit = nextMm > 0 ? Mm(nextMm) - Mm(1) : layout_.RightEdge;
        Colour(kBlack);
        return PrintWholeField(C(), Mm(xMm), layout_.CursorY, limit, layout_.LineHeight, label, value);
    }

    void SubjectBlock() {
        ReportFont();
        C().brush.style = BrushStyle::None;
        const SubjectInfo& s = in_.subject;
        const int L = layout_.LineHeight;
        const std::string ageAtMeasurement = AgeText(s.Birth, in_.record.MeDate);
        // The rows in their drawing order; a wrapped field pushes what follows down.
        int lines = 0;
        // Each row advances by its tallest field: a name wrapped to two lines moves the next row
        // down by 2 L.
        auto field = [&](double xMm, double nextMm, const char* label, const std::string& value) {
            lines = std::max(lines, Field(xMm, nextMm, label, value));
        };
        if (o_.subjectComplete) {
            field(20, 70, "編號:  ", s.CustNo);
            field(70, 115, "姓名:  ", s.Name);
            // The sex field is one line and does not count towards the row's height.
            Sex(Mm(115));
            std::string birth = s.Birth > 0 ? ReportDateText(s.Birth) : std::string();
            // Without a birth date the date part is empty and the age reads "N.A.", giving "
            // (N.A.)".
            field(160, 0, "生日:  ", birth + " (" + AgeText(s.Birth, in_.today) + ")");
            layout_.CursorY += lines * L;
            lines = 0;
            field(20, 115, "地址:  ", s.Addr);
            field(115, 160, "電話:  ", s.Tel);
            field(160, 0, "受測時年齡:  ", ageAtMeasurement);
        } else {
            field(20, 70, "編號:  ", s.CustNo);
            Sex(Mm(70));
            field(115, 0, "受測時年齡:  ", ageAtMeasurement);
        }
        Colour(kBlack);
        // Ends the last row: lines × L plus 3 mm of space, e.g. 2 L + 3 mm after a two-line row.
        layout_.CursorY += (lines - 1) * L + Mm(3) + L;
    }

    void MeasurementTable() {
        Canvas& c = C();
        c.font.name = "Tahoma";
        c.brush.style = BrushStyle::None;
        Colour(kBlack);
        const bool comp = o_.compensatedValues;
        int Y = layout_.CursorY;
        const int L = layout_.LineHeight;
        // Twelve equal columns fill 160 mm, from 28 mm to 188 mm; x(col) is a column's left edge.
        const int cw = Mm(160) / 12;
        auto x = [&](int col) { return Mm(28) + cw * (col - 1); };
        // 1. mode line
        Text(Mm(20), Y, kBlack, "測量方式:");
        int mx = Mm(20) + c.TextWidth("測量方式: ");
        if (in_.record.HighVoltage)
            Text(mx, Y, kRed, "高電位量測值 (擴大測量法)");
        else
            Text(mx, Y, kGreen, "標準電位測值 (一般測量法)");
        Text(Mm(173), Y, kBlack, "單位: uA");
        Y += L;
        // 2. header frame
        const int frameBottom = Y + RoundEven(1.6 * L);
        c.pen = Pen{layout_.PrintColour(kBlack), Mm(0.3), PenStyle::Solid};
        c.Rectangle(Mm(28), Y + Mm(1), Mm(188), frameBottom);
        // 3. side labels and rule
        Text(Mm(20), comp ? Y + 2 * L + L / 2 : Y + 2 * L, kGreen, "左側");
        Text(Mm(20), comp ? Y + 5 * L + L / 2 : Y + 4 * L, kGreen, "右側");
        int ruleY = comp ? Y + 4 * L + L / 2 : Y + 3 * L + L / 2;
        c.MoveTo(Mm(28), ruleY);
        c.LineTo(Mm(188), ruleY);
        // 4. columns
        auto centred = [&](int col, int y, Rgb colour, const std::string& t) {
            int w = c.TextWidth(t);
            // Text wider than its column starts at the column's left edge instead of spilling out
            // on both sides.
            Text(w > cw ? x(col) : x(col) + (cw - w) / 2, y, colour, t);
        };
        const auto& table = MeridianTable();
        for (int col = 1; col <= 12; ++col) {
            int meridian = in_.tables.MeridianOrder[col];
            // Positions 1–6 and 13–18 hold the left points, 7–12 and 19–24 the right ones: column
            // 2 reads positions 2 and 8, column 7 reads 13 and 19.
            int left = in_.tables.PointIndexByPos[col <= 6 ? col : col + 6];
            int right = in_.tables.PointIndexByPos[col <= 6 ? col + 6 : col + 12];
            // The line before column 7 is thicker, dividing the two halves of six meridians.
            c.pen = Pen{layout_.PrintColour(kBlack), Mm(col == 7 ? 0.4 : 0.2), PenStyle::Solid};
            c.MoveTo(x(col), Y + Mm(1));
            c.LineTo(x(col), frameBottom);
            centred(col, Y + L / 2, kBlue, std::string(table[meridian].Name));
            centred(col, Y + 2 * L, kBlack, Trim(Format("%5.1f", in_.record.Values[left])));
            centred(col, comp ? Y + 5 * L : Y + 4 * L, kBlack,
                    Trim(Format("%5.1f", in_.record.Values[right])));
            if (comp) {
                // Appended, not "[" + ...: that form trips a false GCC 12 -Wrestrict warning.
                centred(
                    col, Y + 3 * L, kMaroon,
                    std::string("[").append(Trim(Format("%5.1f", in_.result.Compensated[left]))).append("]"));
                centred(col, Y + 6 * L, kMaroon,
                        std::string("[")
                            .append(Trim(Format("%5.1f", in_.result.Compensated[right])))
                            .append("]"));
            }
        }
        // 5. row tags
        const int tx = Mm(28) + 12 * cw;
        Text(tx, Y + 2 * L, kGreen, "org.");
        Text(tx, comp ? Y + 5 * L : Y + 4 * L, kGreen, "org.");
        if (comp) {
            Text(tx, Y + 3 * L, kRed, "cmp.");
            Text(tx, Y + 6 * L, kRed, "cmp.");
        }
        Colour(kBlack);
        // The cursor moves past the value rows: 4 L in the plain table, 6 L with compensated
        // values, plus 3 mm.
        layout_.CursorY = Y + Mm(3) + (comp ? 6 : 4) * L;
    }

    void BarChart() { PrintChart(ChartKind::Bar, layout_, chart_); }
    void SlopeChart() { PrintChart(ChartKind::Slope, layout_, chart_); }
    void YinYangChart() { PrintChart(ChartKind::YinYang, layout_, chart_); }
    void QiBloodChart() { PrintChart(ChartKind::QiBlood, layout_, chart_); }
    void EciChart() { PrintChart(ChartKind::Eci, layout_, chart_); }
    void RyodorakuChart() { PrintChart(ChartKind::Ryodoraku, layout_, chart_); }
    void AutonomicChart() { PrintChart(ChartKind::Autonomic, layout_, chart_); }
    void EnergyBalanceChart() { PrintChart(ChartKind::EnergyBalance, layout_, chart_); }
    void FiveElementsChart() { PrintChart(ChartKind::FiveElements, layout_, chart_); }
    void IndexBlock() {
        ReportFont();
        PrintIndexBlock(layout_, chart_);
    }

    // --- text sections ---

    std::vector<std::string> Box(const std::vector<std::string>& texts, int screenPx) {
        ReportFont();
        // The boxes' screen widths at 96 pixels an inch, but never past the printable line: the
        // main box alone would reach 5 mm beyond it on A4.
        int width = std::min(static_cast<int>(std::lround(screenPx * layout_.Dpi / 96.0)),
                             layout_.RightEdge - Mm(20));
        std::vector<std::string> lines;
        // Texts wrap one by one and their lines follow in order; an empty text gives one empty
        // line, which is how the callers make blank lines inside a box.
        for (const std::string& t : texts)
            for (std::string& l : WrapText(C(), t, width))
                lines.push_back(std::move(l));
        return lines;
    }
    // A box of reference texts: their bracketed headings on lines of their own.
    std::vector<std::string> ReferenceBox(std::vector<std::string> texts, int screenPx) {
        // Taken by value so the headings can be split on the copy.
        for (std::string& t : texts)
            t = HeadingsOnTheirOwnLines(t);
        return Box(texts, screenPx);
    }

    // One box of an item as printed: black lines and a blank line (the main-box pattern), or the
    // first line red and a blank line, then (when the rest is shown) the other lines black and a
    // blank line, that one also when the box has no other line (the note pattern).
    struct Block {
        std::vector<std::string> lines;
        bool redFirst = false;
        bool rest = true;
    };
    // One list item: its item line "[ n ]..." and its boxes.
    struct Item {
        std::string line;
        Rgb colour;
        std::vector<Block> blocks;
    };

    // How many lines from its start a block keeps on one page: a red first line with its blank
    // line and the next line; a bracketed heading with the line after it.
    static int BlockKeep(const Block& b) {
        // An empty block keeps nothing, so it does not hold its item's line on the page.
        if (b.lines.empty())
            return 0;
        if (b.redFirst)
            return b.rest && b.lines.size() > 1 ? 3 : 1;
        return b.lines.size() > 1 && IsBracketHeading(b.lines.front()) ? 2 : 1;
    }
    // An item line, its blank line and what its first box keeps.
    static int ItemKeep(const Item& item) {
        // The first box with lines decides: an item line, its blank and a red-first box of several
        // lines keep 2 + 3 = 5 lines together; with no such box the item line keeps only itself.
        for (const Block& b : item.blocks)
            if (!b.lines.empty())
                return 2 + BlockKeep(b);
        return 1;
    }

    // A section heading stays on one page with its blank line and what its first item keeps.
    void Heading(const std::string& heading, int keepAfter) {
        Colour(kBlack);
        layout_.AdvanceLine();
        ReportFont();
        // The heading, its blank line and what the first item keeps: 2 + 5 = 7 lines for the item
        // above; an empty section keeps only the heading line.
        layout_.KeepLinesTogether(keepAfter > 0 ? 2 + keepAfter : 1);
        Colour(kBlue);
        layout_.PrintTextLine(heading);
        layout_.AdvanceLine();
    }

    void Lines(const std::vector<std::string>& lines, Rgb colour) {
        Colour(colour);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A heading line of a reference text stays with the line after it.
            if (i + 1 < lines.size() && IsBracketHeading(lines[i]))
                layout_.KeepLinesTogether(2);
            layout_.PrintTextLine(lines[i]);
        }
    }

    void PrintBlock(const Block& b) {
        // An empty block prints nothing, not even its blank line.
        if (b.lines.empty())
            return;
        if (!b.redFirst) {
            Lines(b.lines, kBlack);
            layout_.AdvanceLine();
            return;
        }
        layout_.KeepLinesTogether(BlockKeep(b));
        Lines({b.lines.front()}, kRed);
        layout_.AdvanceLine();
        if (b.rest) {
            Lines(std::vector<std::string>(b.lines.begin() + 1, b.lines.end()), kBlack);
            layout_.AdvanceLine();
        }
    }

    // A text section: heading, then each item with its boxes, unless the job was aborted.
    void PrintSection(const std::string& heading, const std::vector<Item>& items) {
        // The heading prints even when the section has no items.
        Heading(heading, items.empty() ? 0 : ItemKeep(items.front()));
        for (const Item& item : items) {
            // Aborts are checked before each item and again after its item line, so a cancel stops
            // before the item's boxes.
            if (layout_.PrintAborted())
                return;
            layout_.KeepLinesTogether(ItemKeep(item));
            Colour(item.colour);
            layout_.PrintTextLine(item.line);
            layout_.AdvanceLine();
            if (layout_.PrintAborted())
                return;
            for (const Block& b : item.blocks)
                PrintBlock(b);
        }
    }

    static std::string ItemText(std::size_t n, const std::string& text) {
        // The number counts every item, texted or not: the third gives "[ 3 ]" and then the item's
        // text.
        return "[ " + std::to_string(n) + " ]" + text;
    }

    // The reference texts of an item; nullptr when the topic has no row (only the item line prints).
    const ReferenceTopic* TextsFor(int code) const {
        auto it = in_.texts.find(code);
        return it == in_.texts.end() ? nullptr : &it->second;
    }

    // +1 excess (both points above 0), -1 deficiency (both below), 0 neither or not a meridian.
    int StateSign(int code) const {
        // Codes outside the twelve meridians give 0 without asking StateOfMeridian.
        if (code < 1 || code > 12)
            return 0;
        const MeridianState state = StateOfMeridian(in_.result, code);
        return state == MeridianState::Excess ? 1 : state == MeridianState::Deficiency ? -1 : 0;
    }

    void Findings() {
        std::vector<Item> items;
        for (const EvaluationItem& item : in_.findings) {
            Item out{ItemText(items.size() + 1, item.Item), kBlue, {}};
            if (const ReferenceTopic* found = TextsFor(item.Code)) {
                const ReferenceTopic& t = *found;
                std::vector<std::string> main, note;
                bool meridianItem = item.Code >= 1 && item.Code <= 12;
                // Codes 13 to 17 are the index items, graded by IndexGrade[1] to IndexGrade[5]: a
                // grade of 0 takes the general text, a positive grade the high one, a negative
                // grade the low one.
                if (item.Code >= 13 && item.Code <= 17) {
                    int i = item.Code - 12;
                    if (o_.detailed)
                        main.push_back(t.DtMA[1]);
                    int g = in_.result.IndexGrade[i];
                    note.push_back(g == 0 ? t.DtMA[2] : g > 0 ? t.DtMH[1] : t.DtML[1]);
                    // A grade of -3 on the first index adds the low-energy warning to the main
                    // box, in the short form too.
                    if (item.Code == 13 && in_.result.IndexGrade[1] == -3) {
                        main.emplace_back();
                        main.emplace_back(kLowEnergyWarning);
                    }
                } else if (meridianItem) {
                    if (o_.detailed) {
                        main.push_back(t.DtMA[2]);
                        main.emplace_back();
                        main.push_back(t.DtMA[1]);
                        main.emplace_back();
                    }
                    int state = StateSign(item.Code);
                    // A meridian in neither excess nor deficiency gets no note box; other codes
                    // get neither box, so only their item line prints.
                    if (state != 0) {
                        note.push_back(state > 0 ? t.DtMH[1] : t.DtML[1]);
                        if (o_.ryodorakuFindings) {
                            note.emplace_back();
                            note.push_back(state > 0 ? t.DtMH[5] : t.DtML[5]);
                        }
                    }
                }
                out.blocks = {{ReferenceBox(main, kMainBoxPx), false, true},
                              {ReferenceBox(note, kNoteBoxPx), true, o_.detailed || meridianItem}};
            }
            items.push_back(std::move(out));
        }
        PrintSection("經絡能量辨證  **本資料僅供學術研究參考**", items);
    }

    void TreatmentRecord() {
        // With no record the block is empty: the heading keeps only itself and prints alone.
        const Block record{in_.treatmentRecord.empty() ? std::vector<std::string>()
                                                       : Box({in_.treatmentRecord}, kNoteBoxPx),
                           false, true};
        Heading("症狀描述與處置", BlockKeep(record));
        if (!layout_.PrintAborted())
            PrintBlock(record);
    }

    void Prescriptions() {
        std::vector<Item> items;
        for (const EvaluationItem& item : in_.prescriptions) {
            Item out{ItemText(items.size() + 1, item.Item), kBlue, {}};
            if (const ReferenceTopic* found = TextsFor(item.Code)) {
                const ReferenceTopic& t = *found;
                std::vector<std::string> main;
                int state = StateSign(item.Code);
                if (state != 0) {
                    main.push_back(state > 0 ? t.DtMH[3] : t.DtML[3]);
                    if (o_.singleCompound) {
                        main.emplace_back();
                        main.push_back(state > 0 ? t.DtMH[2] : t.DtML[2]);
                    }
                }
                // The prescription's first line prints red; the single compound follows in black
                // after a blank line when that option is set.
                out.blocks = {{ReferenceBox(main, kMainBoxPx), true, true}};
            }
            items.push_back(std::move(out));
        }
        PrintSection("醫方建議  **本資料僅供學術研究參考**", items);
    }

    void Diet() {
        std::vector<Item> items;
        for (const EvaluationItem& item : in_.diet) {
            Item out{ItemText(items.size() + 1, item.Item), kBlue, {}};
            if (const ReferenceTopic* found = TextsFor(item.Code)) {
                const ReferenceTopic& t = *found;
                std::vector<std::string> note;
                int state = StateSign(item.Code);
                if (o_.detailed && state != 0)
                    note.push_back(state > 0 ? t.DtMH[4] : t.DtML[4]);
                // The diet box holds the general text whatever the state; the state's note is
                // added only in the detailed form.
                out.blocks = {{ReferenceBox({t.DtMA[3]}, kMainBoxPx), false, true},
                              {ReferenceBox(note, kNoteBoxPx), true, true}};
            }
            items.push_back(std::move(out));
        }
        PrintSection("養生食療建議", items);
    }

    void ExpertPrograms() {
        std::vector<Item> items;
        for (const ReportProgram& p : in_.programs) {
            // Program item lines print red; their data shows only in the detailed form.
            Item out{ItemText(items.size() + 1, Trim(p.name)), kRed, {}};
            if (o_.detailed)
                out.blocks = {{Box({p.data}, kNoteBoxPx), false, true}};
            items.push_back(std::move(out));
        }
        PrintSection("專家療程建議", items);
    }
};

} // namespace

bool PrintAnalysisReport(PrintDevice& device, const ReportInput& input, PrintObserver* observer,
                         std::string* error) {
    // A Report lives only for this call, so the input need only last until it returns.
    Report report(device, input, observer);
    return report.Run(error);
}

} // namespace oruk
