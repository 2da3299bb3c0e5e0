#pragma once

#include "analysis/History.h"
#include "charts/PrintLayout.h"
#include "core/SharedState.h"

#include <string>

namespace oruk {

// Everything the printed history report reads.
struct HistoryReportInput {
    SubjectInfo subject;
    const History* history = nullptr;
    int meridian = 0; // what the chart follows, as HistoryChartInput
    std::string orgName, orgUnit;
    double now = 0; // printing time, days since 1899-12-30
};

inline constexpr const char* kHistoryJobPrefix = "O.R.U.K. 歷程報告_";

// How many of the latest visits the report's table lists for a page of that height (dots) at
// that resolution; the chart above it shows every complete visit.
int HistoryReportTableRows(int pageHeight, int dpi);

// The one-page history report, always in colour: subject header, chart, the table of the latest
// visits that fit (saying how many are left out), page footer. True when the job ended normally;
// error says why it did not (empty for an abort).
bool PrintHistoryReport(PrintDevice& device, const HistoryReportInput& input,
                        PrintObserver* observer = nullptr, std::string* error = nullptr);

} // namespace oruk
