// The two-sample tests from summary data against R's t.test and var.test.
// The P texts are checked for their digits only: the letter comes from the
// interface strings, which this program does not load.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/base/number_format.h"
#include "app/probability/two_sample_summary_tests.h"

namespace {

// x <- c(2.1, -3.5, 4.4, 4.4, 0.7, 5.2, 1.9)
// y <- c(6.3, 2.2, 8.9, 5.5, 5.5, 7.1, 3.0, 9.8, 4.6)
// mean(x), var(x), mean(y), var(y):
constexpr double kMean1 = 2.1714285714285717, kVariance1 = 8.9190476190476193;
constexpr double kMean2 = 5.8777777777777782, kVariance2 = 6.2394444444444455;
constexpr int32_t kN1 = 7, kN2 = 9;

void ExpectRelative(double actual, double expected, double tolerance, const char* what)
{
    // The allowance shrinks with the expected value, so an expected zero would demand an exact
    // match.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

std::u16string Text(const WCHAR* text) { return std::u16string(text); }

// The difference is the second mean minus the first, about 3.706, which is why the R calls name y
// before x. The pooled variance is (6 * 8.919 + 8 * 6.239) / 14 = 7.388, its root 2.718, the
// standard error 2.718 * sqrt(1/7 + 1/9) = 1.370, and t = 3.706 / 1.370 = 2.706.
TEST(TwoSampleSummaryTests, PooledAgainstR)
{
    TwoSampleTTestResult r{};
    WCHAR p[263] = {};
    ComputeTTestEqualVariances(kMean1, kMean2, kVariance1, kVariance2, kN1, kN2, r, p);
    // t.test(y, x, var.equal = TRUE): statistic, parameter, p.value,
    // conf.int, stderr; pooled SD sqrt(((nx-1)var(x) + (ny-1)var(y))/14).
    ExpectRelative(r.difference, kMean2 - kMean1, 1e-12, "difference");
    ExpectRelative(r.t, 2.705812555078754, 1e-10, "t");
    EXPECT_EQ(r.df, 14.0);
    ExpectRelative(r.p, 0.017061305673452359, 1e-10, "P");
    ExpectRelative(r.low, 0.76847813186114877, 1e-10, "low");
    ExpectRelative(r.high, 6.6442202808372643, 1e-10, "high");
    ExpectRelative(r.se, 1.3697730832804609, 1e-10, "se");
    ExpectRelative(r.pooledSd, 2.7180591982126998, 1e-10, "pooled SD");
    EXPECT_NE(Text(p).find(u"0.0171"), std::u16string::npos);
}

// The result reports the fractional df, 11.706, while P and the interval use 12. Recomputing P
// from the reported df therefore gives a slightly different number. The standard error is
// sqrt(8.919/7 + 6.239/9) = 1.403.
TEST(TwoSampleSummaryTests, WelchAgainstRWithRoundedDf)
{
    TwoSampleTTestResult r{};
    // No standard deviation is negative, so this value can only survive if the call does not write
    // the field.
    r.pooledSd = -1.0;
    WCHAR p[263] = {};
    ComputeTTestUnequalVariances(kMean1, kMean2, kVariance1, kVariance2, kN1, kN2, r, p);
    // t.test(y, x): statistic, parameter (unrounded), stderr.
    ExpectRelative(r.t, 2.6423944887875632, 1e-10, "t");
    ExpectRelative(r.df, 11.706320100481845, 1e-10, "df");
    ExpectRelative(r.se, 1.4026479475628291, 1e-10, "se");
    // With the df rounded to 12: 2 * pt(-abs(t), 12) and
    // difference -/+ qt(0.975, 12) * stderr.
    ExpectRelative(r.p, 0.021478589127736897, 1e-10, "P");
    ExpectRelative(r.low, 0.65024186269290851, 1e-10, "low");
    ExpectRelative(r.high, 6.7624565500055045, 1e-10, "high");
    EXPECT_EQ(r.pooledSd, -1.0) << "Welch's test leaves the pooled SD alone";
    EXPECT_NE(Text(p).find(u"0.0215"), std::u16string::npos);
}

TEST(TwoSampleSummaryTests, DegenerateSamples)
{
    // The last four flags say which results exist. An empty sample has no mean, so nothing does.
    // With one value each, pooling has 1 + 1 - 2 = 0 degrees of freedom and no standard error;
    // Welch still has one, but no df for an interval. Without spread the standard error is 0: the
    // interval exists, but t would divide by zero.
    struct Case {
        const char* name;
        bool pooled;
        double variance1, variance2;
        int32_t n1, n2;
        bool difference, se, interval, test;
    } cases[] = {
        {"pooled, empty sample 1", true, 1, 1, 0, 5, false, false, false, false},
        {"Welch, empty sample 2", false, 1, 1, 5, 0, false, false, false, false},
        {"pooled, one value each", true, 0, 0, 1, 1, true, false, false, false},
        {"Welch, one value each", false, 2, 3, 1, 1, true, true, false, false},
        {"Welch, no spread in either", false, 0, 0, 4, 6, true, true, true, false},
    };
    for (const Case& c : cases) {
        TwoSampleTTestResult r{};
        // Old text in the buffer shows that a call without a test result empties it rather than
        // leaving it alone.
        WCHAR p[263] = u"old";
        if (c.pooled)
            ComputeTTestEqualVariances(1.0, 3.5, c.variance1, c.variance2, c.n1, c.n2, r, p);
        else
            ComputeTTestUnequalVariances(1.0, 3.5, c.variance1, c.variance2, c.n1, c.n2, r, p);
        // 3.5 - 1.0 is exact in binary, so plain equality is enough.
        EXPECT_EQ(r.difference == 2.5, c.difference) << c.name;
        EXPECT_EQ(r.se != kMissingReal, c.se) << c.name;
        EXPECT_EQ(r.low != kMissingReal && r.high != kMissingReal, c.interval) << c.name;
        EXPECT_EQ(r.t != kMissingReal, c.test) << c.name;
        EXPECT_EQ(r.p != kMissingReal, c.test) << c.name;
        EXPECT_EQ(p[0] != 0, c.test) << c.name;
    }
    TwoSampleTTestResult r{};
    WCHAR p[263] = {};
    ComputeTTestUnequalVariances(1.0, 3.5, 2.0, 3.0, 1, 1, r, p);
    // The variances are divided by sample sizes of 1: sqrt(2/1 + 3/1).
    EXPECT_DOUBLE_EQ(r.se, std::sqrt(5.0));
    ComputeTTestUnequalVariances(1.0, 3.5, 0.0, 0.0, 4, 6, r, p);
    // A standard error of 0 gives the interval no width, so both limits equal the difference.
    EXPECT_EQ(r.low, 2.5);
    EXPECT_EQ(r.high, 2.5);
}

TEST(TwoSampleSummaryTests, VarianceRatio)
{
    WCHAR p[263] = {};
    // var.test(x, y)$p.value at the F probability's own precision.
    EXPECT_NEAR(ComputeVarianceRatioTest(kVariance1, kVariance2, kN1, kN2, p), 0.62344760403043864, 1e-8);
    EXPECT_NE(Text(p).find(u"0.623"), std::u16string::npos);
    // 2 * pf(4, 9, 19, lower.tail = FALSE), whichever order they come in.
    EXPECT_NEAR(ComputeVarianceRatioTest(4.0, 1.0, 10, 20, p), 0.01057004002709238, 1e-8);
    // Swapping the samples swaps their sizes too, so the larger variance keeps its 9 degrees of
    // freedom and the ratio stays 4.
    EXPECT_NEAR(ComputeVarianceRatioTest(1.0, 4.0, 20, 10, p), 0.01057004002709238, 1e-8);
    // A zero variance on either side gives no usable ratio. P is then 1 and the text a question
    // mark, unlike the t tests, which report a missing P and empty text.
    for (const auto& [v1, v2] : {std::pair{0.0, 2.0}, std::pair{2.0, 0.0}}) {
        EXPECT_EQ(ComputeVarianceRatioTest(v1, v2, 5, 6, p), 1.0) << v1 << " " << v2;
        EXPECT_EQ(Text(p), u"?");
    }
}

} // namespace
