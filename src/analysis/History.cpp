/*
 * Builds a subject's history by running each stored measurement through Analyse in date order.
 * BuildHistory sorts the records and makes one visit per record. FillAnalysis fills that visit's
 * series values, grades and point band, but only when the analysis succeeds. Each complete visit
 * is then compared with the complete visit before it. IndexOfSeries ties each series to its
 * analysis index number, for both the normal ranges and the grades.
 */
#include "analysis/History.h"

#include <algorithm>
#include <cstdlib>

namespace oruk {

int IndexOfSeries(HistorySeries s) {
    switch (s) {
    case HistorySeries::BodyEnergy:
        return 1;
    case HistorySeries::Balance:
        return 0;
    case HistorySeries::UpperLower:
        return 2;
    case HistorySeries::LeftRight:
        return 3;
    case HistorySeries::YinYang:
        return 4;
    case HistorySeries::Autonomic:
        return 5;
    }
    // Reached only for a value outside the enumerators, which is treated like the balance score.
    return 0;
}

std::optional<NormalRange> SeriesNormalRange(HistorySeries s, bool male) {
    const int index = IndexOfSeries(s);
    if (index == 0)
        return std::nullopt;
    const auto [low, high] = IndexNormalLimits(index, male);
    return NormalRange{low, high};
}

// Only the distance from normal counts: -2 to 1 is Better, and 2 to -2 is Same.
Trend GradeTrend(int before, int after) {
    const int a = std::abs(before), b = std::abs(after);
    return b < a ? Trend::Better : b > a ? Trend::Worse : Trend::Same;
}

Trend BalanceTrend(double before, double after) {
    return after > before ? Trend::Better : after < before ? Trend::Worse : Trend::Same;
}

int History::CompleteCount() const {
    return static_cast<int>(
        std::count_if(visits.begin(), visits.end(), [](const HistoryVisit& v) { return v.complete; }));
}

namespace {

// On an AnalysisError the visit stays incomplete, with no series values, and is listed without
// being charted. The ratios are stored raw, so a zero GroupMax is not replaced by 1.0 here as it
// is on the index row. The point band runs from the body energy minus DownBand1 to the body energy
// plus UpBand1.
void FillAnalysis(HistoryVisit& v, MeasurementRecord& record, bool male, double birth,
                  const DisplayTables& tables) {
    AnalysisResult r;
    try {
        r = Analyse(record, male, birth, tables);
    } catch (const AnalysisError&) {
        return; // listed, not charted
    }
    v.complete = true;
    v.value[SeriesSlot(HistorySeries::BodyEnergy)] = r.BodyEnergy;
    v.value[SeriesSlot(HistorySeries::Balance)] = r.OverallBalance;
    v.value[SeriesSlot(HistorySeries::UpperLower)] = r.UpperMean / r.LowerMean;
    v.value[SeriesSlot(HistorySeries::LeftRight)] = r.LeftMean / r.RightMean;
    v.value[SeriesSlot(HistorySeries::YinYang)] = r.YinMean / r.YangMean;
    v.value[SeriesSlot(HistorySeries::Autonomic)] = r.GroupMax / r.GroupMin;
    for (HistorySeries s : kAllHistorySeries)
        if (const int index = IndexOfSeries(s))
            v.grade[SeriesSlot(s)] = r.IndexGrade[index];
    v.meridianBalance = r.MeridianBalance;
    // Read after Analyse, which fills record.Compensated.
    v.compensated = record.Compensated;
    v.pointGrade = r.PointGrade;
    v.pointNormalLow = r.BodyEnergy - r.DownBand1;
    v.pointNormalHigh = r.BodyEnergy + r.UpBand1;
}

} // namespace

History BuildHistory(std::vector<MeasurementRecord> records, bool male, double birth,
                     const DisplayTables& tables) {
    // Orders the records by date and then by key. stable_sort keeps the input order for records
    // whose date and key are both equal.
    std::stable_sort(records.begin(), records.end(),
                     [](const MeasurementRecord& a, const MeasurementRecord& b) {
                         return a.MeDate != b.MeDate ? a.MeDate < b.MeDate : a.MKey < b.MKey;
                     });
    History h;
    h.male = male;
    h.birth = birth;
    // Reserving every slot up front means emplace_back never reallocates, so the pointer `before`
    // into visits stays valid.
    h.visits.reserve(records.size());
    const HistoryVisit* before = nullptr;
    for (MeasurementRecord& record : records) {
        HistoryVisit& v = h.visits.emplace_back();
        v.mkey = record.MKey;
        v.date = record.MeDate;
        v.highVoltage = record.HighVoltage;
        v.values = record.Values;
        v.measuredPoints = static_cast<int>(
            std::count_if(record.Values.begin(), record.Values.end(), [](double x) { return x > 0; }));
        FillAnalysis(v, record, male, birth, tables);
        // An incomplete visit keeps empty changes and a None trend, and never becomes the baseline
        // for the next visit.
        if (!v.complete)
            continue;
        if (before) {
            for (HistorySeries s : kAllHistorySeries) {
                const int k = SeriesSlot(s);
                v.change[k] = v.value[k] - before->value[k];
                // The balance score is compared by value; every other series is compared by grade.
                v.trend[k] = s == HistorySeries::Balance ? BalanceTrend(before->value[k], v.value[k])
                                                         : GradeTrend(before->grade[k], v.grade[k]);
            }
        }
        before = &v;
    }
    return h;
}

} // namespace oruk
