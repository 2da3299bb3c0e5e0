/*
 * Maps the analysis window's chart box, five families each offering one or three chart buttons, to
 * the chart each button shows, its hint and its status-bar text. ChartChoiceCount is the one range
 * check: Find uses it for both family and choice, so the table is only ever indexed for a button
 * that exists. Rows with fewer than three charts leave their unused slots value-initialised, and
 * Find never reaches them.
 */
#include "charts/ChartChoice.h"

namespace oruk {

namespace {

struct Choice {
    ChartKind kind;
    const char* hint;
    const char* status;
};

// Shared by the three meridian charts of family 2.
constexpr const char* kMeridianStatus = "【平均體能】為基準中線的數據,每一受測者均不相同";

// Rows are families 1..5 and columns are choices 1..3, both offset by one. Only rows 1 and 2 fill
// all three columns.
constexpr Choice kChoices[kChartFamilies][3] = {
    {{ChartKind::EnergyBalance, "能量平衡分析圖", "五大辨證系數的平衡狀態分析"},
     {ChartKind::Eci, "能量組成分析圖 - E.C.I.", "身體能量評分系統"},
     {ChartKind::Autonomic, "自律神經平衡圖", "本圖比較身體自律神經平衡度"}},
    {{ChartKind::Bar, "經絡虛實分析圖-長條", kMeridianStatus},
     {ChartKind::Slope, "經絡虛實分析圖-斜率曲線", kMeridianStatus},
     {ChartKind::Ryodoraku, "良導絡分析圖", kMeridianStatus}},
    {{ChartKind::YinYang, "陰陽平衡圖(A)", "本圖為比較陰臟與陽腑間的氣血平衡狀態，兩點之間差距越小越好"}},
    {{ChartKind::QiBlood, "氣血平衡圖(A)",
      "本圖為比較身體左側與右側表裡經絡的氣血平衡狀態，兩點之間差距越小越好"}},
    {{ChartKind::FiveElements, "五行分析圖 - 整合", "本圖為比較十二經絡之五行能量狀態"}},
};

// Family 0 or 6 gives a count of 0, so every choice fails the test and the out-of-range row is
// never indexed. Family 3 with choice 2 also fails, because its count is 1.
const Choice* Find(int family, int choice) {
    if (choice < 1 || choice > ChartChoiceCount(family))
        return nullptr;
    return &kChoices[family - 1][choice - 1];
}

} // namespace

std::string ChartFamilyHint(int family) {
    static const char* const kHints[] = {"整合分析圖", "經絡分析圖", "陰陽分析圖", "氣血分析圖",
                                         "五行分析圖"};
    return family >= 1 && family <= kChartFamilies ? kHints[family - 1] : "";
}

int ChartChoiceCount(int family) {
    if (family == 1 || family == 2)
        return 3;
    return family >= 3 && family <= kChartFamilies ? 1 : 0;
}

std::optional<ChartKind> ChartOfChoice(int family, int choice) {
    if (const Choice* c = Find(family, choice))
        return c->kind;
    return std::nullopt;
}

std::string ChartChoiceHint(int family, int choice) {
    const Choice* c = Find(family, choice);
    return c ? c->hint : "";
}

std::string ChartStatusText(int family, int choice) {
    const Choice* c = Find(family, choice);
    return c ? c->status : "";
}

} // namespace oruk
