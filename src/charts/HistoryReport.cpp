/*
 * Prints a one-page history report through a PrintLayout: it starts a colour job, then draws the
 * subject header, the history chart, a table of the latest visits and a footer. Each block is
 * skipped once the layout reports an abort. The page's height is split by the millimetre constants
 * below, which HistoryReportTableRows and the print routine both use, so the number of table rows
 * and the chart's place follow the same budget. A null history is read as an empty one. EndJob is
 * called on the failed start as well as at the end.
 */
#include "charts/HistoryReport.h"

#include "analysis/HistoryTable.h"
#include "charts/AnalysisReport.h"
#include "charts/ChartMath.h"
#include "charts/HistoryChart.h"
#include "core/OleDate.h"

#include <algorithm>

namespace oruk {

namespace {

// Millimetres of the page the parts take.
constexpr double kTopMm = 10, kChartMm = 105, kRowMm = 3.6, kFooterMm = 14;
constexpr double kHeaderMm = 44; // title, organisation, subject lines
constexpr double kTableHeadMm = 8;

// Converts millimetres to dots at the given resolution, rounded by RoundEven; at 300 dpi, 25.4 mm
// gives 300 dots.
int Mm(int dpi, double mm) {
    return RoundEven(dpi * mm / 25.4);
}

} // namespace

// The fixed parts are summed first and converted once. At 300 dpi, 181 mm gives 2138 dots and a
// 3.6 mm row gives 43, so a 3508-dot page leaves 1370 dots, or 31 rows. The result is never
// negative.
int HistoryReportTableRows(int pageHeight, int dpi) {
    const int room = pageHeight - Mm(dpi, kTopMm + kHeaderMm + kChartMm + kTableHeadMm + kFooterMm);
    return std::max(0, room / Mm(dpi, kRowMm));
}

bool PrintHistoryReport(PrintDevice& device, const HistoryReportInput& in, PrintObserver* observer,
                        std::string* error) {
    PrintLayout layout(device, observer);
    // Font size 10, colour on, no top margin. On failure the device's error text is returned, and
    // EndJob still runs so the observer hears the job end; it returns false because nothing
    // started.
    if (!layout.StartJob(kHistoryJobPrefix + in.subject.CustNo, 10, true, 0)) {
        if (error)
            *error = device.ErrorText();
        layout.EndJob();
        return false;
    }
    // Used when in.history is null, so the counts, the period line and the chart all work on zero
    // visits.
    const History empty;
    const History& h = in.history ? *in.history : empty;
    auto mm = [&](double v) { return layout.MmToDots(v); };
    Canvas& c = layout.canvas();
    c.font.name = "Tahoma";
    c.font.bold = false;
    c.brush.style = BrushStyle::None;
    // Set by StartJob from Tahoma at the job's font size, so it is valid only after a successful
    // start.
    const int L = layout.LineHeight;
    // RightEdge is at most eight inches of dots; chart, rules and table all stop 3 mm inside it.
    const int right = layout.RightEdge - mm(3);
    int y = mm(kTopMm);
    // Centres on half of RightEdge, not on the page width.
    auto centred = [&](int size, Rgb colour, const std::string& t) {
        c.font.size = size;
        c.font.colour = colour;
        c.Text(layout.RightEdge / 2 - c.TextWidth(t) / 2, y, t);
    };
    auto text = [&](double xmm, Rgb colour, const std::string& t) {
        c.font.colour = colour;
        c.Text(mm(xmm), y, t);
    };
    // PrintAborted also polls the observer, so a cancel made between blocks stops the drawing that
    // follows.
    if (!layout.PrintAborted()) {
        centred(14, kBlack, "O.R.U.K. 能量歷程報表");
        y += mm(3) + L;
        centred(11, kBlue, in.orgName + (in.orgUnit.empty() ? "" : "  " + in.orgUnit));
        y += mm(2) + L;
        c.font.size = 10;
        c.font.colour = kBlack;
        // Number and name are printed side by side; the larger line count the two calls return
        // sets how far y moves down.
        const int lines =
            std::max(PrintWholeField(c, mm(10), y, mm(70) - mm(1), L, "編號:  ", in.subject.CustNo),
                     PrintWholeField(c, mm(70), y, mm(140) - mm(1), L, "姓名:  ", in.subject.Name));
        text(140, kBlack, std::string("性別:  ") + (in.subject.Male ? "男" : "女"));
        y += lines * L;
        // A birth value of zero or less is shown as N.A.
        text(10, kBlack,
             "出生日期:  " + (in.subject.Birth > 0 ? FormatIsoDate(in.subject.Birth) : std::string("N.A.")));
        const int complete = h.CompleteCount();
        text(70, kBlack,
             "檢測次數:  " + std::to_string(h.visits.size()) + "（完整 " + std::to_string(complete) +
                 " 次）");
        y += L;
        // With no visits the period line is left out; otherwise the first and last stored visits
        // give the period's ends.
        if (!h.visits.empty())
            text(10, kBlack,
                 "期間:  " + FormatIsoDate(h.visits.front().date) + " 至 " +
                     FormatIsoDate(h.visits.back().date));
        text(140, kBlack, "列印時間:  " + ReportDateText(in.now) + " " + ReportTimeText(in.now));
        // y is reset to a fixed place, 3 mm above the chart, however many lines the header took,
        // so the chart's position never depends on the subject's data.
        y = mm(kTopMm + kHeaderMm) - mm(3);
        c.pen = Pen{kBlack, mm(0.3), PenStyle::Solid};
        c.Line(mm(8), y, right, y);
    }
    const int chartTop = mm(kTopMm + kHeaderMm);
    if (!layout.PrintAborted()) {
        c.font.size = 10;
        y = chartTop;
        text(10, kBlue, HistoryChartCaption(in.meridian));
        const HistoryChartInput chart{&h, in.meridian};
        // The chart box starts one line below the caption. The unit is dpi over 96, so pen widths
        // given in screen pixels scale to the printer: at 600 dpi, one pixel becomes 6.25 dots.
        DrawHistoryChart(c, chart, ChartBox{mm(8), chartTop + L, right, chartTop + mm(kChartMm)},
                         layout.Dpi / 96.0);
    }
    if (!layout.PrintAborted()) {
        y = chartTop + mm(kChartMm) + mm(2);
        // Uses the same constants as the layout above, so the listed rows fit between the table
        // head and the footer.
        const int rows = HistoryReportTableRows(layout.PageHeight(), layout.Dpi);
        const int total = static_cast<int>(h.visits.size());
        const int shown = std::min(rows, total);
        c.font.size = 9;
        // When fewer rows fit than there are visits, the caption names both counts, e.g. 31 of 40.
        text(10, kBlue,
             shown < total ? "檢測紀錄（僅列出最近 " + std::to_string(shown) + " 次，共 " +
                                 std::to_string(total) + " 次）"
                           : "檢測紀錄（共 " + std::to_string(total) + " 次）");
        y += mm(kTableHeadMm) - mm(3.5);
        // The date column is wider; the others share the rest of the line.
        const int x0 = mm(8), dateWidth = mm(24);
        // The date column takes 24 mm; the rest of the line is split evenly, and any remainder of
        // the integer division is left at the right edge.
        const int colWidth = (right - x0 - dateWidth) / (kHistoryTableColumns - 1);
        // Column 0 starts at x0, and column 2 starts at x0 plus dateWidth plus one colWidth.
        auto columnX = [&](int column) {
            return column == 0 ? x0 : x0 + dateWidth + (column - 1) * colWidth;
        };
        c.font.size = 6;
        const auto& headers = HistoryTableHeaders();
        for (int col = 0; col < kHistoryTableColumns; ++col) {
            c.font.colour = kBlack;
            c.Text(columnX(col), y, headers[static_cast<std::size_t>(col)]);
        }
        y += mm(kRowMm);
        c.pen = Pen{kGrey, mm(0.1), PenStyle::Solid};
        c.Line(x0, y - mm(0.5), right, y - mm(0.5));
        // Starts at total minus shown, so the latest visits are listed in stored order; when no
        // rows fit, nothing is listed.
        for (int i = total - shown; i < total; ++i) {
            const HistoryVisit& v = h.visits[static_cast<std::size_t>(i)];
            for (int col = 0; col < kHistoryTableColumns; ++col) {
                const std::string cell = HistoryCellText(v, col);
                // Empty cells draw nothing and leave their column blank.
                if (cell.empty())
                    continue;
                c.font.colour = HistoryCellColour(v, col);
                c.Text(columnX(col), y, cell);
            }
            y += mm(kRowMm);
        }
    }
    if (!layout.PrintAborted()) {
        // The footer text sits 10 mm above the page bottom, and its rule 1 mm above that.
        const int footY = layout.PageHeight() - mm(kFooterMm) + mm(4);
        c.pen = Pen{kBlack, mm(0.2), PenStyle::Solid};
        c.Line(mm(8), footY - mm(1), right, footY - mm(1));
        c.font.size = 8;
        c.font.colour = kBlack;
        const std::string owner = in.subject.CustNo + "  " + in.subject.Name;
        c.Text(mm(10), footY, owner);
        const std::string product = kProductName;
        c.Text(layout.RightEdge / 2 - c.TextWidth(product) / 2, footY, product);
        // The report is always a single page.
        const std::string page = PageNumberText(1);
        c.Text(right - c.TextWidth(page), footY, page);
    }
    const bool done = layout.EndJob();
    // The error is filled only for a failure that is not an abort; after an abort it is left as it
    // was.
    if (!done && error && !layout.PrintAborted())
        *error = device.ErrorText();
    return done;
}

} // namespace oruk
