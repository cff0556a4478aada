#include <cmath>

#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/power_transform.h"
#include "gtest/gtest.h"
#include "lang/resource_ids.h"

namespace {

// The estimate as the statistics support lends it, standing in with the
// maximum-likelihood lambda that R gives for the two fixtures:
// car::powerTransform(c(1.2, 2.5, 3.1, 4.8, 7.9, 12.4, 20.5, 33, 3.3, 5.6)) -0.1239105926;
// car::powerTransform(c(-2, -1, 0.5, 1, 3, 6, 12, 25) + 2.001) 0.3023672628.
double SeenMinimum = 0;
bool EstimateLikeR(const double* values, int32_t n, double minimum, double& lambda, double& shift)
{
    SeenMinimum = minimum;
    shift = minimum > 1e-6 ? 0.0 : std::fabs(minimum) + 0.001;
    lambda = values[1] < 0 ? 0.3023672628 : -0.1239105926;
    return n > 0;
}
bool EstimateFails(const double*, int32_t, double, double&, double&) { return false; }

class Proposal : public ::testing::Test {
protected:
    void TearDown() override { SetDataToolStatistics(DataToolStatistics{}); }
    static void Lend(decltype(DataToolStatistics::EstimateBoxCoxLambda) estimate)
    {
        DataToolStatistics statistics{};
        statistics.EstimateBoxCoxLambda = estimate;
        SetDataToolStatistics(statistics);
    }
};

TEST_F(Proposal, RoundsTheEstimateAndTakesItsShiftFromTheSmallestValue)
{
    Lend(EstimateLikeR);
    const double positive[] = {0, 1.2, 2.5, 3.1, 4.8, 7.9, 12.4, 20.5, 33.0, 3.3, 5.6};
    double lambda = 9, shift = 9;
    ASSERT_EQ(ProposePowerLambda(positive, 10, lambda, shift), 0u);
    EXPECT_DOUBLE_EQ(lambda, -0.124);
    EXPECT_EQ(shift, 0.0);
    EXPECT_EQ(SeenMinimum, 1.2);
    const double withNegatives[] = {0, -1, -2, 0.5, 1, 3, 6, 12, 25};
    ASSERT_EQ(ProposePowerLambda(withNegatives, 8, lambda, shift), 0u);
    EXPECT_EQ(SeenMinimum, -2.0);
    EXPECT_DOUBLE_EQ(shift, 2.001);
    EXPECT_DOUBLE_EQ(lambda, 0.302);
}

TEST_F(Proposal, TooFewValuesNoEstimateOrNoSupportWriteNothing)
{
    const double values[] = {0, 1, 2, 3};
    struct Case {
        decltype(DataToolStatistics::EstimateBoxCoxLambda) estimate;
        int32_t n;
        uint32_t message;
    };
    const Case cases[] = {
        {EstimateLikeR, 2, IDS_FEWER_THAN_3_VALUES},
        {EstimateLikeR, 0, IDS_FEWER_THAN_3_VALUES},
        {EstimateFails, 3, IDS_MESSAGE_20234},
        {nullptr, 3, IDS_NOT_AVAILABLE_YET},
    };
    for (const Case& c : cases) {
        Lend(c.estimate);
        double lambda = 7, shift = 8;
        EXPECT_EQ(ProposePowerLambda(values, c.n, lambda, shift), c.message);
        EXPECT_EQ(lambda, 7.0);
        EXPECT_EQ(shift, 8.0);
    }
}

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
