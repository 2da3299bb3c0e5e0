#pragma once

#include "charts/Charts.h"

#include <optional>
#include <string>

namespace oruk {

// The chart box of the analysis window: five families (1 integrated, 2 meridian, 3 yin-yang,
// 4 qi-blood, 5 five elements), each with up to three charts.
inline constexpr int kChartFamilies = 5;

// Hint of the family button: "整合分析圖" ...
std::string ChartFamilyHint(int family);
// Chart buttons of the family: 3 for families 1 and 2, 1 for the others, 0 outside 1..5.
int ChartChoiceCount(int family);
// The chart of a family and choice; nothing for a family above 5 or a choice not offered.
std::optional<ChartKind> ChartOfChoice(int family, int choice);
// Hint of a chart button: the chart's name as the window lists it.
std::string ChartChoiceHint(int family, int choice);
// The status-bar text while the chart is shown.
std::string ChartStatusText(int family, int choice);

} // namespace oruk
