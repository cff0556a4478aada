#include <cmath>

#include "app/worksheet/power_transform.h"
#include "gtest/gtest.h"

namespace {

TEST(PowerTransformValue, PowerBoxCoxAndLogarithmWithUndefinedValuesLeftOut)
{
    // R: f <- function(x, l, s, bc) { y <- x + s; if (l == 0) ifelse(y > 0, log10(y), NA)
    //      else { p <- y^l; if (bc) (p - 1) / l else p } }
    // f(c(4, 9, -4), 0.5, 0, FALSE) = 2 3 NaN; f(c(100, 0, -1), 0, c(0, 0, 2), FALSE) = 2 NA 0;
    // f(c(2, 0), -1, 0, TRUE) = 0.5 -Inf; f(3, 2, 0, TRUE) = 4; f(3, 0, 7, TRUE) = 1
    struct Case {
        double x, lambda, shift;
        bool boxCox;
        bool defined;
        double y;
    };
    const Case cases[] = {
        {4, 0.5, 0, false, true, 2},
        {9, 0.5, 0, false, true, 3},
        {-4, 0.5, 0, false, false, 0}, // root of a negative number
        {100, 0, 0, false, true, 2},
        {0, 0, 0, false, false, 0},    // log of 0
        {-1, 0, 2, false, true, 0},
        {3, 0, 7, true, true, 1},      // lambda 0 is log10 in the Box-Cox form too
        {2, -1, 0, true, true, 0.5},
        {0, -1, 0, true, false, 0},    // 0 to a negative power
        {3, 2, 0, true, true, 4},
        {5, 1, -5, false, true, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        double y = -99.0;
        EXPECT_EQ(TransformPowerValue(c.x, c.lambda, c.shift, c.boxCox, y), c.defined) << "case " << index;
        if (c.defined) {
            EXPECT_NEAR(y, c.y, 1e-15) << "case " << index;
        }
        ++index;
    }
    double y = 0;
    EXPECT_FALSE(TransformPowerValue(0, -1, 0, false, y));
    EXPECT_TRUE(TransformPowerValue(4, 0.5, 0, false, y)) << "an earlier failure does not carry over";
}

TEST(PowerTransformValue, ProposalRoundsToThreeDecimalsBelowOneElseTwo)
{
    struct Case {
        double lambda, shown;
    };
    const Case cases[] = {
        {0.3023672628, 0.302}, {-0.1239105926, -0.124}, {0.9996, 1.0}, {0.0004, 0.0},
        {1.23456, 1.23},       {-2.3471, -2.35},        {-1.0, -1.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundProposedLambda(c.lambda), c.shown) << c.lambda;
}

} // namespace
