// The Grubbs and generalized ESD tests on sorted values against R:
//   A <- c(2.1, 2.4, 2.5, 2.7, 2.8, 3.0, 3.1, 3.2, 3.3, 3.5, 3.6, 3.9, 4.2, 5.9, 9.8)
//   Grubbs: G <- max(abs(x - mean(x)))/sd(x) against
//     ((n - 1)/sqrt(n)) * sqrt(t^2/(n - 2 + t^2)) with
//     t <- qt(alpha/(2*n), n - 2, lower.tail = FALSE) (two-sided; alpha/n one-sided)
//   Rosner's R_i and lambda_i written out: at step i the value farthest from
//   the mean of those left, R <- abs(y[j] - mean(y))/sd(y),
//   t <- qt(1 - alpha/(2*(n - i + 1)), n - i - 1),
//   lambda <- t*(n - i)/sqrt((n - i - 1 + t^2)*(n - i + 1)).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/common/outlier_tests.h"

namespace {

const std::vector<double> kA = {0,   2.1, 2.4, 2.5, 2.7, 2.8, 3.0, 3.1,
                                3.2, 3.3, 3.5, 3.6, 3.9, 4.2, 5.9, 9.8}; // element 0 unused
constexpr double kMeanA = 3.7333333333333334, kSdA = 1.9111203395864305;

void ExpectRelative(double actual, double expected, double tolerance = 1e-10)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

TEST(OutlierSignificanceLevel, TheEightLevelsAndTheFallback)
{
    const double levels[] = {0.1, 0.05, 0.025, 0.01, 0.005, 0.001, 0.0005, 0.0001};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(OutlierSignificanceLevel(i), levels[i]);
    EXPECT_EQ(OutlierSignificanceLevel(8), 0.05);
    EXPECT_EQ(OutlierSignificanceLevel(-1), 0.05);
}

TEST(GrubbsOutlier, AgainstR)
{
    struct Case {
        int32_t methods;
        double alpha;
        double statistic, critical;
        int32_t position;
    };
    const Case cases[] = {
        {OutlierMethod::GrubbsTwoSided, 0.05, 3.1744032759232232, 2.5483077717433433, 15},
        {OutlierMethod::GrubbsLargest, 0.05, 3.1744032759232232, 2.4090384205900981, 15},
        {OutlierMethod::GrubbsSmallest, 0.05, 0.85464703582548307, 2.4090384205900981, 0},
        // qt(0.0001/(2*15), 13, lower.tail = FALSE): 3.23469 > G, nothing.
        {OutlierMethod::GrubbsTwoSided, 0.0001, 3.1744032759232232, 3.2346899, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.methods);
        GrubbsResult r{};
        ASSERT_TRUE(ComputeGrubbsOutlier(kA.data(), 15, kMeanA, kSdA, c.methods, c.alpha, r));
        ExpectRelative(r.statistic, c.statistic);
        ExpectRelative(r.critical, c.critical, c.alpha == 0.0001 ? 1e-7 : 1e-10);
        EXPECT_EQ(r.position, c.position);
    }
    // Two values: no t quantile for 0 degrees of freedom.
    GrubbsResult r{};
    const double two[] = {0, 1.0, 2.0};
    EXPECT_FALSE(ComputeGrubbsOutlier(two, 2, 1.5, std::sqrt(0.5), OutlierMethod::GrubbsTwoSided, 0.05, r));
    EXPECT_EQ(r.position, 0);
    // Ends equally far from the mean: the largest value is tested.
    std::vector<double> even(21, 5.0);
    even[1] = 1.0;
    even[20] = 9.0;
    ASSERT_TRUE(ComputeGrubbsOutlier(even.data(), 20, 5.0, std::sqrt(32.0 / 19.0), OutlierMethod::GrubbsTwoSided,
                                     0.1, r));
    ExpectRelative(r.statistic, 4.0 / std::sqrt(32.0 / 19.0));
    EXPECT_EQ(r.position, 20);
}

struct EsdRow {
    double value, r, lambda;
};

void ExpectSteps(const std::vector<double>& x, const EsdResult& result, const std::vector<EsdRow>& expected,
                 double tolerance)
{
    ASSERT_EQ(result.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        ExpectRelative(x[static_cast<size_t>(result.steps[i].position)], expected[i].value, 1e-15);
        ExpectRelative(result.steps[i].r, expected[i].r, tolerance);
        ExpectRelative(result.steps[i].lambda, expected[i].lambda);
    }
}

TEST(GeneralizedEsd, StepsAgainstR)
{
    EsdResult result;
    ASSERT_TRUE(ComputeGeneralizedEsd(kA.data(), 15, 0.05, 5, result));
    ExpectSteps(kA, result,
                {{9.8, 3.1744032759232232, 2.5483077717433398},
                 {5.9, 2.7406406388125957, 2.5073208525788404},
                 {4.2, 1.8124756200575962, 2.4620328685426998},
                 {2.1, 1.7085181350558456, 2.4115595184316532},
                 {3.9, 1.721434597784123, 2.3547300515655354}},
                1e-10);
    EXPECT_EQ(result.count, 2);
}

TEST(GeneralizedEsd, OnlyTheSecondStepSignificantReportsBoth)
{
    // B <- c(9.5, 9.8, 10.0, 10.1, 10.2, 10.3, 10.5, 10.6, 10.8, 11.0, 15.0, 15.2)
    const std::vector<double> b = {0, 9.5, 9.8, 10.0, 10.1, 10.2, 10.3, 10.5, 10.6, 10.8, 11.0, 15.0, 15.2};
    EsdResult result;
    ASSERT_TRUE(ComputeGeneralizedEsd(b.data(), 12, 0.05, 3, result));
    ExpectSteps(b, result,
                {{15.2, 2.141820185202111, 2.4115595184316532},
                 {15.0, 2.8831773706400528, 2.3547300515655354},
                 {9.5, 1.6994042142893193, 2.2899540844796036}},
                1e-10);
    EXPECT_EQ(result.count, 2);
}

TEST(GeneralizedEsd, DataFarFromZeroFindTheSameOutliers)
{
    // The same data plus 1e9; R on A + 1e9 itself gives R_1 = 3.174403264857534
    // and R_2 = 2.7406406751136809 (the sums of its own lose digits there).
    std::vector<double> shifted = kA;
    for (size_t i = 1; i < shifted.size(); ++i) shifted[i] += 1e9;
    EsdResult result;
    ASSERT_TRUE(ComputeGeneralizedEsd(shifted.data(), 15, 0.05, 5, result));
    ASSERT_EQ(result.steps.size(), 5u);
    const int32_t positions[] = {15, 14, 13, 1, 12};
    const double r[] = {3.1744032759232232, 2.7406406388125957, 1.8124756200575962, 1.7085181350558456,
                        1.721434597784123};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(result.steps[i].position, positions[i]);
        // Within what the data's own rounding to 1e9 + x leaves.
        ExpectRelative(result.steps[i].r, r[i], 1e-6);
    }
    EXPECT_EQ(result.count, 2);
}

TEST(GeneralizedEsd, TheStepCountIsBoundedByTheValues)
{
    // MAXOUTLIERS taken as typed: the loop stops when two values remain,
    // and the arrays hold no more than those steps.
    std::vector<double> x = {0};
    for (int32_t i = 1; i <= 20; ++i) x.push_back(i * i * 0.5);
    EsdResult result;
    ASSERT_TRUE(ComputeGeneralizedEsd(x.data(), 20, 0.05, 2147483647, result));
    EXPECT_EQ(result.steps.size(), 18u);
    EXPECT_LE(result.steps.capacity(), 19u);
    // 0 or below: no step at all.
    for (int32_t none : {0, -3}) {
        ASSERT_TRUE(ComputeGeneralizedEsd(x.data(), 20, 0.05, none, result));
        EXPECT_TRUE(result.steps.empty());
        EXPECT_EQ(result.count, 0);
    }
    // Equal values left: the loop stops at an SD of 0.
    const double flat[] = {0, 1, 1, 1, 1, 1, 1, 1, 9};
    ASSERT_TRUE(ComputeGeneralizedEsd(flat, 8, 0.05, 5, result));
    EXPECT_EQ(result.steps.size(), 1u);
    EXPECT_EQ(result.steps[0].position, 8);
}

TEST(GeneralizedEsd, AFailedAllocationIsReported)
{
    FailNextEsdAllocation();
    EsdResult result;
    EXPECT_FALSE(ComputeGeneralizedEsd(kA.data(), 15, 0.05, 5, result));
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(ComputeGeneralizedEsd(kA.data(), 15, 0.05, 5, result));
}

} // namespace
