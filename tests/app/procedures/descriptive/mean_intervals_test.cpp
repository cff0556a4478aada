// The trimmed mean with its winsorized standard error and interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/descriptive/mean_intervals.h"

namespace {

std::vector<double> Sorted(std::vector<double> x)
{
    std::sort(x.begin(), x.end());
    x.insert(x.begin(), 0.0);
    return x;
}

TEST(TrimmedMean, YuenStatisticsAgainstR)
{
    const std::vector<double> x =
        Sorted({2.1, 3.5, 1.2, 8.8, 4.4, 5.0, 7.7, 6.1, 9.3, 0.4, 2.2, 3.3});
    // R, with g values cut from each end and w the winsorized sample:
    //   mean(x[(g+1):(n-g)]); sqrt((n-1)*var(w))/sqrt(h*(h-1));
    //   that -/+ qt(1 - (1 - level)/2, h-1) * se
    const struct {
        double trim, level;
        int32_t count;
        double mean, se, low, high;
    } rows[] = {
        // 0.2 of all values is one from each end: mean(x, trim = 0.1)
        {0.2, 95, 10, 4.4299999999999997, 0.97355305739109854, 2.2276699778586342, 6.6323300221413657},
        {1, 90, 10, 4.4299999999999997, 0.97355305739109854, 2.645367299869358, 6.2146327001306414},
        {2, 95, 8, 4.2874999999999996, 1.0225071311894764, 1.869654840162799, 6.7053451598372007},
        {2.9, 90, 8, 4.2874999999999996, 1.0225071311894764, 2.3502798656964572, 6.2247201343035421},
    };
    for (const auto& r : rows) {
        TrimmedMeanResult t{};
        ASSERT_TRUE(ComputeTrimmedMean(x.data(), 12, r.trim, r.level, t));
        EXPECT_EQ(t.count, r.count) << r.trim;
        EXPECT_NEAR(t.mean, r.mean, 1e-14) << r.trim;
        EXPECT_NEAR(t.standardError, r.se, 1e-13) << r.trim;
        EXPECT_NEAR(t.low, r.low, 1e-9) << r.trim;
        EXPECT_NEAR(t.high, r.high, 1e-9) << r.trim;
    }
}

TEST(TrimmedMean, NothingTrimmedNothingLeftOrOneLeft)
{
    std::vector<double> x(21);
    for (int i = 1; i <= 20; ++i) x[i] = i;
    TrimmedMeanResult t{};
    // 0.1 of 19 values cuts none.
    ASSERT_TRUE(ComputeTrimmedMean(x.data(), 19, 0.1, 95, t));
    EXPECT_EQ(t.count, 19);
    EXPECT_EQ(t.mean, kMissingReal);
    ASSERT_TRUE(ComputeTrimmedMean(x.data(), 20, 0.1, 95, t));
    EXPECT_EQ(t.count, 18);
    EXPECT_EQ(t.mean, 10.5);
    // Two from each end of five leaves one value: a mean but no spread,
    // instead of a division by zero.
    ASSERT_TRUE(ComputeTrimmedMean(x.data(), 5, 2, 95, t));
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.mean, 3);
    EXPECT_EQ(t.standardError, kMissingReal);
    EXPECT_EQ(t.low, kMissingReal);
    EXPECT_EQ(t.high, kMissingReal);
    // Three from each end of five leaves nothing.
    ASSERT_TRUE(ComputeTrimmedMean(x.data(), 5, 3, 95, t));
    EXPECT_EQ(t.mean, kMissingReal);
    ASSERT_TRUE(ComputeTrimmedMean(x.data(), 5, 0, 95, t));
    EXPECT_EQ(t.mean, kMissingReal);
}

TEST(TrimmedMean, AStoppedOperationAnswersFalse)
{
    std::vector<double> x = {0, 1, 2, 3, 4, 5};
    LongOperation.CancelRequested = true;
    TrimmedMeanResult t{};
    EXPECT_FALSE(ComputeTrimmedMean(x.data(), 5, 1, 95, t));
    LongOperation.CancelRequested = false;
}

} // namespace
