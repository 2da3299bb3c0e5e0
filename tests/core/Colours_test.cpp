#include "core/Colours.h"

#include <gtest/gtest.h>

namespace oruk {
namespace {

TEST(Colours, ContrastRatioFollowsRelativeLuminance) {
    const struct {
        Rgb a, b;
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0}, // the extremes, either order
        {{255, 255, 255}, {0, 0, 0}, 21.0},
        {{119, 119, 119}, {119, 119, 119}, 1.0},  // a colour on itself
        {{118, 118, 118}, {255, 255, 255}, 4.54}, // the lightest grey that still reads on white
        {{255, 0, 0}, {255, 255, 255}, 4.00},     // pure red: too light for text on white
        {{53, 210, 45}, {255, 255, 255}, 2.02},   // the bright green the value grid once used
        {{0, 0, 255}, {255, 255, 255}, 8.59},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
            << int(c.a.r) << "," << int(c.a.g) << "," << int(c.a.b);
}

} // namespace
} // namespace oruk
