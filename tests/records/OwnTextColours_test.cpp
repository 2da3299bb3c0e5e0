// Every text colour the program chooses itself (not the chart colours of the settings) reads on
// the white of its list or grid.
#include "analysis/AnalysisPage.h"
#include "analysis/ValueGridCells.h"
#include "core/Colours.h"
#include "records/EnergyComparison.h"
#include "records/RecordGrids.h"

#include <gtest/gtest.h>

using namespace oruk;

// Each case pairs a caption with a colour the code picks for text on a white list or grid. The
// caption is streamed into the failure message, so a failing case names itself. Quality cells are
// probed at 59, 70 and 90, one value in each band the captions name. Balance cells are probed at
// 9, 7.5, 5 and 10.
TEST(OwnTextColours, ReachReadableContrastOnWhite) {
    const Rgb white{255, 255, 255};
    const struct {
        const char* what;
        Rgb text;
    } cases[] = {
        {"value grid: quality below 60", QualityCellView(50, 59).colour},
        {"value grid: quality 60 to 80", QualityCellView(50, 70).colour},
        {"value grid: quality 80 and above", QualityCellView(50, 90).colour},
        {"value grid: values", ValueCellView(50).colour},
        {"balance grid: 8 and above", BalanceCellView(9).colour},
        {"balance grid: 7 to 8", BalanceCellView(7.5).colour},
        {"balance grid: below 7", BalanceCellView(5).colour},
        {"balance grid: 10", BalanceCellView(10).colour},
        {"subject list: female", kFemaleColour},
        {"subject list: male", kMaleColour},
        {"measurement list: HI", kListTextRed},
        {"measurement list: NRM", kListTextGreen},
        {"measurement list: average", kBlue},
        {"measurement list: dates", kNavy},
    };
    // ContrastRatio against white must reach kReadableContrast for every case, not just on
    // average.
    for (const auto& c : cases)
        EXPECT_GE(ContrastRatio(c.text, white), kReadableContrast) << c.what;
}

// Each text is measured against the background it really sits on: the window grey or, for a
// selected record list row, that selection's own background. A default ComparisonSide is the
// standard potential; setting highVoltage gives the high one.
TEST(OwnTextColours, ReachReadableContrastOnTheWindowAndTheirSelection) {
    ComparisonSide high, standard;
    high.highVoltage = true;
    const struct {
        const char* what;
        Rgb text, background;
    } cases[] = {
        {"analysis subject panel: female", SexTextColour(false), kWindowGrey},
        {"analysis subject panel: male", SexTextColour(true), kWindowGrey},
        {"analysis subject panel: high potential", PotentialTextColour(true), kWindowGrey},
        {"analysis subject panel: standard potential", PotentialTextColour(false), kWindowGrey},
        {"balance grid: average row title on its header", kAverageTitleOrange, kWindowGrey},
        {"comparison: high potential", BlockTextsOf(high).potentialColour, kWindowGrey},
        {"comparison: standard potential", BlockTextsOf(standard).potentialColour, kWindowGrey},
        {"record list: selected analysed row", RecordListSelection(true).text,
         RecordListSelection(true).background},
        {"record list: selected incomplete row", RecordListSelection(false).text,
         RecordListSelection(false).background},
    };
    for (const auto& c : cases)
        EXPECT_GE(ContrastRatio(c.text, c.background), kReadableContrast) << c.what;
}

TEST(OwnTextColours, KeepTheirHues) {
    // Darker, not another colour: red stays red, green stays green, olive stays olive.
    const Rgb low = QualityColour(59), fair = QualityColour(70), good = QualityColour(90);
    // Only the red channel may be non-zero, so the low quality colour stays pure red however dark
    // it gets.
    EXPECT_TRUE(low.r > 0 && low.g == 0 && low.b == 0);
    // Equal red and green with no blue is the olive of the middle band.
    EXPECT_TRUE(fair.r == fair.g && fair.r > 0 && fair.b == 0);
    // Green must be more than twice each other channel for the good band to stay green.
    EXPECT_TRUE(good.g > 2 * good.r && good.g > 2 * good.b);
    EXPECT_TRUE(kFemaleColour.r > 0 && kFemaleColour.g == 0 && kFemaleColour.b == 0);
    const Rgb female = SexTextColour(false), male = SexTextColour(true), orange = kAverageTitleOrange;
    EXPECT_TRUE(female.r > 0 && female.g == 0 && female.b == 0);
    EXPECT_TRUE(male.g > 0 && male.r == 0 && male.b == 0);
    EXPECT_TRUE(orange.r > orange.g && orange.g > orange.b) << "orange: red over green over blue";
    // The text of a selected analysed row is pinned to exactly pure blue, not merely to a readable
    // contrast.
    EXPECT_EQ(RecordListSelection(true).text, (Rgb{0, 0, 255}));
}
