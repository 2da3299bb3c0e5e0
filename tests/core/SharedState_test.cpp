#include "core/SharedState.h"

#include <gtest/gtest.h>

namespace oruk {
namespace {

// The analysis window remembers its page and chart choices only for the data it was shown.
TEST(SharedStateTest, NewMeasurementDataForgetsTheAnalysisPageAndChartChoices) {
    for (const bool clearRecord : {false, true}) {
        SharedState state;
        state.AnalysisLastPage = 4;
        state.AnalysisChartFlags = OneBased<int, 7>{{{3, 2, 1, 3, 2, 1, 2}}};
        state.current.MKey = 17;
        if (clearRecord)
            state.ClearCurrentRecord();
        else
            state.NewMeasurementData();
        EXPECT_EQ(state.AnalysisLastPage, 0) << clearRecord;
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(state.AnalysisChartFlags[k], 1) << clearRecord << " flag " << k;
        EXPECT_EQ(state.current.MKey, clearRecord ? 0 : 17);
    }
}

} // namespace
} // namespace oruk
