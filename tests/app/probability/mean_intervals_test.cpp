// The trimmed mean with its winsorized standard error and interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/probability/mean_intervals.h"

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

TEST(MeanWithInterval, ThreeKindsAgainstR)
{
    // r/means_ranks_solve.R, x <- c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9),
    // t <- qt(0.975, 7): geometric 10^mean(log10(x)) with
    // 10^(m -/+ t * sd(log10(x))/sqrt(8)); harmonic 1/mean(1/x) with the
    // reciprocals 1/(m + h), 1/(m - h) of the interval of mean(1/x);
    // arithmetic mean(x) -/+ t * sd(x)/sqrt(8).
    const double x[] = {0, 3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9};
    const struct {
        int32_t kind;
        double mean, low, high;
    } rows[] = {
        {kGeometricMean, 4.5608154507745224, 2.4529155187247231, 8.4801280016517353},
        {kHarmonicMean, 3.5838716199455569, 2.1837414267131505, 9.9874128778540481},
        {0, 5.7, 2.4271393970396464, 8.9728606029603544},
        {7, 5.7, 2.4271393970396464, 8.9728606029603544},
    };
    for (const auto& r : rows) {
        double mean = 0, low = 0, high = 0;
        ASSERT_TRUE(ComputeMeanWithInterval(r.kind, x, 8, mean, low, high));
        EXPECT_NEAR(mean, r.mean, 1e-10 * r.mean) << r.kind;
        EXPECT_NEAR(low, r.low, 1e-10 * r.low) << r.kind;
        EXPECT_NEAR(high, r.high, 1e-10 * r.high) << r.kind;
    }
    // R: y <- c(1, 10, 100): 10, and 10^(1 -/+ qt(0.975, 2) * 1/sqrt(3))
    const double y[] = {0, 1, 10, 100};
    double mean = 0, low = 0, high = 0;
    ASSERT_TRUE(ComputeMeanWithInterval(kGeometricMean, y, 3, mean, low, high));
    EXPECT_NEAR(mean, 10.0, 1e-13);
    EXPECT_NEAR(low, 0.032799127287756621, 1e-10 * 0.0328);
    EXPECT_NEAR(high, 3048.8616091114218, 1e-10 * 3048.9);
}

TEST(MeanWithInterval, MissingWhereNoIntervalExists)
{
    double mean = 0, low = 0, high = 0;
    // The harmonic interval of 1/x reaches below 0 (R: -2.1746128959789859):
    // the mean stands, both limits are missing.
    const double wide[] = {0, 0.5, 40, 1000};
    ASSERT_TRUE(ComputeMeanWithInterval(kHarmonicMean, wide, 3, mean, low, high));
    EXPECT_NEAR(mean, 1.4807502467917077, 1e-10 * 1.48); // R: 1/mean(1/z)
    EXPECT_EQ(low, kMissingReal);
    EXPECT_EQ(high, kMissingReal);
    // A value <= 0 gives no geometric or harmonic mean at all.
    const double withZero[] = {0, 2, 0, 8};
    for (int32_t kind : {kGeometricMean, kHarmonicMean}) {
        ASSERT_TRUE(ComputeMeanWithInterval(kind, withZero, 3, mean, low, high));
        EXPECT_EQ(mean, kMissingReal);
        EXPECT_EQ(low, kMissingReal);
    }
    // One value: a mean and no interval; none: nothing.
    const double one[] = {0, 4};
    ASSERT_TRUE(ComputeMeanWithInterval(kGeometricMean, one, 1, mean, low, high));
    EXPECT_NEAR(mean, 4.0, 1e-14);
    EXPECT_EQ(high, kMissingReal);
    ASSERT_TRUE(ComputeMeanWithInterval(0, one, 0, mean, low, high));
    EXPECT_EQ(mean, kMissingReal);
    // Values near the end of the range give missing, never an infinity.
    const double huge[] = {0, 1e308, 1.7e308, 1e308};
    ASSERT_TRUE(ComputeMeanWithInterval(0, huge, 3, mean, low, high));
    EXPECT_TRUE(std::isfinite(mean));
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high));
}

TEST(ArrayMeanAndSd, AgainstRAndAtTheEdges)
{
    // R: x <- c(3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9); var(x); sd(x)
    const double x[] = {0, 3.1, 4.7, 2.2, 9.8, 5.5, 6.0, 1.4, 12.9};
    double mean, variance, sd, se, minimum, maximum;
    ASSERT_TRUE(ComputeArrayMeanAndSd(x, 8, mean, variance, sd, se, minimum, maximum));
    EXPECT_NEAR(mean, 5.7, 1e-15);
    EXPECT_NEAR(variance, 15.325714285714287, 1e-10 * 15.3);
    EXPECT_NEAR(sd, 3.9148070560008814, 1e-10 * 3.9);
    EXPECT_NEAR(se, 1.3840933081675837, 1e-10 * 1.38);
    EXPECT_EQ(minimum, 1.4);
    EXPECT_EQ(maximum, 12.9);
    const double same[] = {0, 0.3, 0.3, 0.3};
    ASSERT_TRUE(ComputeArrayMeanAndSd(same, 3, mean, variance, sd, se, minimum, maximum));
    EXPECT_EQ(mean, 0.3);
    EXPECT_EQ(variance, 0.0);
    EXPECT_EQ(sd, 0.0);
    EXPECT_EQ(se, 0.0);
    ASSERT_TRUE(ComputeArrayMeanAndSd(same, 0, mean, variance, sd, se, minimum, maximum));
    for (double v : {mean, variance, sd, se, minimum, maximum}) EXPECT_EQ(v, kMissingReal);
    // A variance beyond a double is missing; the sd is still there.
    const double huge[] = {0, -1e300, 1e300};
    ASSERT_TRUE(ComputeArrayMeanAndSd(huge, 2, mean, variance, sd, se, minimum, maximum));
    EXPECT_EQ(variance, kMissingReal);
    EXPECT_NEAR(sd, 1.4142135623730951e300, 1e-14 * 1.41e300);
}

} // namespace
