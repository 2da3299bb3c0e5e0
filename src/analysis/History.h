#pragma once

#include "analysis/Analysis.h"

#include <array>
#include <optional>
#include <vector>

namespace oruk {

// The six courses a subject's history follows, in the order the chart and the table show them.
enum class HistorySeries { BodyEnergy, Balance, UpperLower, LeftRight, YinYang, Autonomic };
inline constexpr int kHistorySeriesCount = 6;
inline constexpr std::array<HistorySeries, kHistorySeriesCount> kAllHistorySeries{
    HistorySeries::BodyEnergy, HistorySeries::Balance, HistorySeries::UpperLower,
    HistorySeries::LeftRight,  HistorySeries::YinYang, HistorySeries::Autonomic};

constexpr int SeriesSlot(HistorySeries s) {
    return static_cast<int>(s);
}

// The analysis index (IndexGrade number) behind a series; 0 for the balance score, which has no grade.
int IndexOfSeries(HistorySeries s);

// Where a series counts as normal (grade 0): [low, high) for the body energy and the three ratios,
// [low, high] for the autonomic ratio. The balance score has no such range.
struct NormalRange {
    double low = 0, high = 0;
};
std::optional<NormalRange> SeriesNormalRange(HistorySeries s, bool male);

// How a value moved since the visit before.
enum class Trend { None, Better, Worse, Same };

// A graded index moved toward normal (its grade nearer 0) or away from it; a grade that jumps
// across normal to the same distance on the other side is no nearer, so the same.
Trend GradeTrend(int before, int after);
// The balance score has no grade: a higher score is better.
Trend BalanceTrend(double before, double after);

// One stored measurement of the subject, as the history shows it.
struct HistoryVisit {
    int mkey = 0;
    double date = 0; // days since 1899-12-30
    bool highVoltage = false;
    PointValues values{};
    int measuredPoints = 0; // values above 0
    // All 24 values measured and analysable: only such a visit is charted and has the fields below.
    bool complete = false;
    std::array<double, kHistorySeriesCount> value{};
    std::array<int, kHistorySeriesCount> grade{}; // the balance score's stays 0
    // From the complete visit before, with its trend; empty for the first complete visit.
    std::array<std::optional<double>, kHistorySeriesCount> change{};
    std::array<Trend, kHistorySeriesCount> trend{};
    double meridianBalance = 0;
    PointValues compensated{};
    OneBased<int, kPointCount> pointGrade{};
    // The normal band of a compensated point value at this visit: [low, high).
    double pointNormalLow = 0, pointNormalHigh = 0;
};

struct History {
    bool male = true;
    double birth = 0;
    std::vector<HistoryVisit> visits; // oldest first
    int CompleteCount() const;
};

// Analyses every visit (records in any order; kept oldest first, equal dates by their key) as the
// analysis window would, with the subject's sex and birth date; each visit's changes are counted
// from the complete visit before it.
History BuildHistory(std::vector<MeasurementRecord> records, bool male, double birth,
                     const DisplayTables& tables);

} // namespace oruk
