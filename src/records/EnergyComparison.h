#pragma once

#include "charts/Comparison.h"
#include "core/SharedState.h"
#include "records/Records.h"

#include <string>

namespace oruk {

inline constexpr const char* kComparisonStatusText = "請雙擊 [數據資料] 欄更改或載入欲比對資料";

// One block of the comparison window's data panel, as its six value labels show it.
struct ComparisonBlockTexts {
    std::string number, name, energy, potential, date, time;
    Rgb potentialColour{};
};
ComparisonBlockTexts BlockTextsOf(const ComparisonSide& side);

// The current measurement of the shared state, the left side of every comparison.
ComparisonSide SourceSideOf(const SharedState& state);
// A stored measurement chosen from the list: number and name come from the selected subject row.
ComparisonSide ComparisonSideOf(const Subject& subject, const StoredMeasurement& stored,
                                const DisplayTables& tables);

} // namespace oruk
