/*
 * Checks the chart selection tables and the report option flag string. The first test walks every
 * family and button pair through ChartOfChoice and ChartStatusText, then probes the hint texts,
 * the per-family button counts and the empty results past the valid range. The second round-trips
 * flag strings through ReportOptions::Parse and ToFlags, and pins how fixed positions, the header
 * space and short strings are written back.
 */
#include "charts/ChartChoice.h"
#include "charts/ReportOptions.h"

#include <gtest/gtest.h>

namespace oruk {
namespace {

TEST(ChartChoice, EachFamilyAndButtonShowsItsChartWithItsStatusText) {
    // All three meridian charts of family 2 share one status text, so it is held once and reused
    // in their rows.
    const std::string meridian = "【平均體能】為基準中線的數據,每一受測者均不相同";
    struct Case {
        int family, choice;
        ChartKind kind;
        std::string status;
    };
    // Each row holds family, button, chart kind and status text; the streamed "family/choice"
    // names the failing row.
    const Case cases[] = {
        {1, 1, ChartKind::EnergyBalance, "五大辨證系數的平衡狀態分析"},
        {1, 2, ChartKind::Eci, "身體能量評分系統"},
        {1, 3, ChartKind::Autonomic, "本圖比較身體自律神經平衡度"},
        {2, 1, ChartKind::Bar, meridian},
        {2, 2, ChartKind::Slope, meridian},
        {2, 3, ChartKind::Ryodoraku, meridian},
        {3, 1, ChartKind::YinYang, "本圖為比較陰臟與陽腑間的氣血平衡狀態，兩點之間差距越小越好"},
        {4, 1, ChartKind::QiBlood, "本圖為比較身體左側與右側表裡經絡的氣血平衡狀態，兩點之間差距越小越好"},
        {5, 1, ChartKind::FiveElements, "本圖為比較十二經絡之五行能量狀態"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartOfChoice(c.family, c.choice), c.kind) << c.family << "/" << c.choice;
        EXPECT_EQ(ChartStatusText(c.family, c.choice), c.status) << c.family << "/" << c.choice;
    }
    EXPECT_EQ(ChartChoiceHint(1, 2), "能量組成分析圖 - E.C.I.");
    EXPECT_EQ(ChartChoiceHint(3, 1), "陰陽平衡圖(A)");
    EXPECT_EQ(ChartFamilyHint(4), "氣血分析圖");
    // Families 3-5 offer one chart; above 5 no chart at all.
    EXPECT_EQ(ChartChoiceCount(2), 3);
    EXPECT_EQ(ChartChoiceCount(3), 1);
    EXPECT_EQ(ChartChoiceCount(6), 0);
    // An invalid pair yields an empty result: button 2 of a one-chart family, family 6, and button
    // 4 of a three-chart family.
    EXPECT_FALSE(ChartOfChoice(3, 2));
    EXPECT_FALSE(ChartOfChoice(6, 1));
    EXPECT_FALSE(ChartOfChoice(1, 4));
}

TEST(ReportOptionsString, WritesBackWhatItReads) {
    for (const char* flags :
         {"011100000000000000000000000000100000201111", "111111111110011111100000010100111102501111",
          "000000000000000000000000000000000001000000"}) {
        // Each string must come back unchanged after a parse and rewrite.
        EXPECT_EQ(ReportOptions::Parse(flags).ToFlags(), flags);
    }
    // Positions that are always "0" are written as "0"; the header space as three digits.
    ReportOptions o = ReportOptions::Parse("111111111111111111111111111111111111111111");
    // 25.4 mm is written as the three digits "025" at characters 35 to 37, so the fraction is not
    // kept.
    o.headerSpaceMm = 25.4;
    EXPECT_EQ(o.ToFlags(), "111111111110011111100000010100111110251111");
    o.headerSpaceMm = 5;
    EXPECT_EQ(o.ToFlags().substr(35, 3), "005");
    // A short string reads the missing positions as unticked and the header space as 20.
    const ReportOptions shortOne = ReportOptions::Parse("1111");
    EXPECT_TRUE(shortOne.indexBlock);
    EXPECT_FALSE(shortOne.findings);
    EXPECT_DOUBLE_EQ(shortOne.headerSpaceMm, 20);
    // The default header space of 20 comes back as "020" at characters 35 to 37.
    EXPECT_EQ(shortOne.ToFlags(), "111100000000000000000000000000000000200000");
}

} // namespace
} // namespace oruk
