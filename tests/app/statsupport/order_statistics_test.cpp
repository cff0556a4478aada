// The work-vector percentiles under both rank rules, the median notch and
// the confidence intervals of percentiles by the table, the binomial search
// and the continuous solver, with the inputs they must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/number_format.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"

namespace {

class OrderStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
    }
    static void Put(int32_t v, const std::vector<double>& values)
    {
        for (size_t k = 0; k < values.size(); ++k) SetWorkValue(v, static_cast<int32_t>(k + 1), values[k]);
    }
    // x[i] = i, so that the values of an interval are its ranks.
    static void PutRanks(int32_t v, int32_t n)
    {
        for (int32_t i = 1; i <= n; ++i) SetWorkValue(v, i, i);
    }
};

// The sorted sample of 1001 values with ties used for the large case.
std::vector<double> TiedThousand()
{
    std::vector<double> x;
    for (int i = 1; i <= 1001; ++i) x.push_back(std::floor(((i * 7919) % 1009) / 2) / 3.0);
    std::sort(x.begin(), x.end());
    return x;
}

TEST_F(OrderStatisticsTest, BothRankRulesMatchQuantileTypesFiveAndSix)
{
    // R: ps <- c(2.5, 10, 25, 50, 75, 97.5) / 100
    //    quantile(x, ps, type = 5) for rule 2, quantile(x, ps, type = 6) for rule 1
    //    large sample: sort(floor(((1:1001) * 7919) %% 1009 / 2) / 3)
    struct Case {
        std::vector<double> x;
        double rule2[6];
        double rule1[6];
    };
    const Case cases[] = {
        {{4.5}, {4.5, 4.5, 4.5, 4.5, 4.5, 4.5}, {4.5, 4.5, 4.5, 4.5, 4.5, 4.5}},
        {{3, 3}, {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}},
        {{1, 2, 2}, {1, 1, 1.25, 2, 2, 2}, {1, 1, 1, 2, 2, 2}},
        {{1.5, 2, 2, 2, 3.25, 4, 4, 7, 9.5, 12},
         {1.5, 1.75, 2, 3.625, 7, 12},
         {1.5, 1.55, 2, 3.625, 7.625, 12}},
        {TiedThousand(),
         {4.1750000000000007, 16.866666666666671, 42, 84, 126, 163.82499999999999},
         {4.0166666666666666, 16.733333333333334, 42, 84, 126, 163.98333333333332}},
    };
    const double ps[] = {2.5, 10, 25, 50, 75, 97.5};
    for (const Case& c : cases) {
        Put(5, c.x);
        const int32_t n = static_cast<int32_t>(c.x.size());
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "n " << n << " p " << ps[k]);
            double value = 0.0;
            WorkVectorPercentile(5, n, ps[k], value);
            EXPECT_NEAR(value, c.rule2[k], 1e-15 * std::fabs(c.rule2[k]));
            WorkVectorPercentile(5, n, -ps[k], value);
            EXPECT_NEAR(value, c.rule1[k], 1e-15 * std::fabs(c.rule1[k]));
            PercentileByRankRule(1, 5, n, ps[k], value);
            EXPECT_NEAR(value, c.rule1[k], 1e-15 * std::fabs(c.rule1[k]));
        }
    }
}

TEST_F(OrderStatisticsTest, RanksAndTheirAnswers)
{
    Put(5, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512});
    struct Case {
        int32_t rule;
        int32_t n;
        double p;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {2, 10, 25, true, 4},        // rank 3.0 exactly
        {1, 10, 25, true, 3.5},      // rank 2.75: 2 + 0.75 (4 - 2)
        {2, 10, 0, false, 1},        // rank 0.5
        {2, 10, 100, false, 512},    // rank 10.5
        {1, 10, 100, false, 512},    // rank 11
        {2, 1, 50, true, 1},
        {2, 1, 10, false, 1},
        {2, 0, 50, false, kMissingReal},
        {1, 0, 50, false, kMissingReal},
        {2, 10, std::nan(""), false, kMissingReal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " n " << c.n << " p " << c.p);
        double value = -7.0;
        EXPECT_EQ(PercentileByRankRule(c.rule, 5, c.n, c.p, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(OrderStatisticsTest, MedianNotch)
{
    double low = 0.0, high = 0.0;
    ComputeMedianNotch(4.0, 10.0, 0, low, high);
    EXPECT_EQ(low, kMissingReal);
    EXPECT_EQ(high, kMissingReal);
    // 1.58 IQR / sqrt(n) in the rounded form of McGill, Tukey and Larsen.
    ComputeMedianNotch(4.0, 10.0, 16, low, high);
    EXPECT_NEAR(low, 10.0 - 1.574074074074074, 1e-14);
    EXPECT_NEAR(high, 10.0 + 1.574074074074074, 1e-14);
}

TEST_F(OrderStatisticsTest, IntegerRanksMatchTheBinomialDistribution)
{
    // R, a <- (1 - L/100) / 2:
    //   r = max(k[pbinom(k, n, q) <= a]) + 1, s = min(k[1 - pbinom(k - 1, n, q) <= a]), k = 0:n
    //   0, 0 where q < qbeta(1 - a, 1, n) or q > 1 - that (no interval)
    struct Case {
        int32_t n;
        double p;
        int32_t level;
        int32_t r, s;
    };
    const Case cases[] = {
        {10, 2.5, 95, 0, 0},     {10, 50, 95, 2, 9},       {20, 50, 95, 6, 15},
        {50, 50, 95, 18, 33},    {50, 97.5, 95, 0, 0},     {119, 2.5, 95, 0, 0},
        {119, 5, 95, 2, 12},     {119, 50, 95, 49, 71},    {119, 95, 95, 108, 118},
        {120, 5, 95, 2, 12},     {120, 50, 95, 49, 72},    {120, 95, 95, 109, 119},
        {200, 2.5, 95, 1, 11},   {200, 5, 95, 4, 17},      {200, 50, 95, 86, 115},
        {200, 95, 95, 184, 197}, {200, 97.5, 95, 190, 200}, {369, 2.5, 95, 4, 17},
        {369, 50, 95, 166, 204}, {369, 97.5, 95, 353, 366}, {370, 2.5, 95, 4, 17},
        {370, 50, 95, 166, 205}, {370, 95, 95, 343, 360},  {1000, 2.5, 95, 16, 36},
        {1000, 5, 95, 37, 65},   {1000, 50, 95, 469, 532}, {1000, 95, 95, 936, 964},
        {1000, 97.5, 95, 965, 985},
        {10, 50, 90, 2, 9},      {50, 50, 90, 19, 32},     {119, 2.5, 90, 1, 7},
        {119, 97.5, 90, 113, 119}, {120, 5, 90, 2, 11},    {200, 2.5, 90, 2, 10},
        {200, 97.5, 90, 191, 199}, {369, 2.5, 90, 5, 15},  {370, 97.5, 90, 356, 366},
        {1000, 2.5, 90, 17, 34}, {1000, 50, 90, 474, 527}, {1000, 97.5, 90, 967, 984},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " p " << c.p << " level " << c.level);
        double low = 0.0, high = 0.0;
        // A negative vector number asks for the ranks, never the table's.
        const bool found = ComputePercentileCI(-1, c.level, c.p, c.n, false, low, high);
        EXPECT_EQ(found, c.r != 0);
        EXPECT_EQ(low, found ? c.r : kMissingReal);
        EXPECT_EQ(high, found ? c.s : kMissingReal);
    }
}

TEST_F(OrderStatisticsTest, ReferenceTableServesTheNinetyPercentIntervalOnly)
{
    // The published table of nonparametric 90% limits of the 2.5th and
    // 97.5th percentiles for reference intervals (rows at their ends).
    struct Case {
        int32_t n;
        double p;
        int32_t level;
        bool found;
        double low, high;
    };
    const Case cases[] = {
        {119, 2.5, 90, false, kMissingReal, kMissingReal},
        {120, 2.5, 90, true, 1, 7},
        {131, 2.5, 90, true, 1, 7},
        {132, 2.5, 90, true, 1, 8},
        {189, 2.5, 90, true, 1, 10},
        {190, 2.5, 90, true, 2, 10},
        {200, 2.5, 90, true, 2, 10},
        {310, 2.5, 90, true, 3, 14},
        {369, 2.5, 90, true, 5, 15},
        {120, 97.5, 90, true, 114, 120},
        {200, 97.5, 90, true, 191, 199},
        // Beyond the table, and at any other level, the binomial search
        // (R pbinom as above).
        {370, 2.5, 90, true, 5, 15},
        {200, 2.5, 95, true, 1, 11},
        {200, 97.5, 95, true, 190, 200},
    };
    PutRanks(7, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " p " << c.p << " level " << c.level);
        double low = 0.0, high = 0.0;
        EXPECT_EQ(ComputePercentileCI(7, c.level, c.p, c.n, false, low, high), c.found);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
}

TEST_F(OrderStatisticsTest, InterpolatedRanksSolveTheBetaQuantiles)
{
    // R, a <- 1 - L/100:
    //   r = uniroot(function(P) qbeta(1 - a/2, P*N + 1, N - P*N) - q, c(1e-9, 1 - 1e-9), tol = 1e-14)$root * N + 1
    //   s = uniroot(function(P) qbeta(a/2, P*N, N - P*N + 1) - q, ...)$root * N
    struct Case {
        int32_t n;
        double p;
        int32_t level;
        double r, s;
    };
    const Case cases[] = {
        {200, 2.5, 90, 2.18969499696, 9.36085335665},
        {1000, 50, 95, 469.517587614, 531.482412386},
        {120, 97.5, 90, 114.467827935, 119.978178266},
        {50, 50, 95, 18.6033985064, 32.3966014936},
        {370, 5, 95, 11.2494541924, 27.6101375371},
        {1000, 2.5, 90, 17.6712408744, 33.8712307255},
    };
    PutRanks(7, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " p " << c.p << " level " << c.level);
        double low = 0.0, high = 0.0;
        ASSERT_TRUE(ComputePercentileCI(7, c.level, c.p, c.n, true, low, high));
        EXPECT_NEAR(low, c.r, 1e-8 * c.r);
        EXPECT_NEAR(high, c.s, 1e-8 * c.s);
    }
}

TEST_F(OrderStatisticsTest, RefusedRequestsLeaveBothLimitsMissing)
{
    PutRanks(7, 200);
    struct Case {
        int32_t v;
        int32_t level;
        double p;
        int32_t n;
        bool interpolate;
    };
    const Case cases[] = {
        {7, 0, 50, 200, false},   {7, 100, 50, 200, false}, {7, -5, 50, 200, true},
        {7, 95, -1, 200, false},  {7, 95, 101, 200, true},  {7, 95, std::nan(""), 200, false},
        {7, 95, 50, 0, false},    {7, 95, 50, -3, true},    {-1, 95, 50, 200, true},
        {7, 95, 0, 200, false},   {7, 95, 100, 200, true},  {7, 95, 2.5, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.v << " level " << c.level << " p " << c.p
                                        << " n " << c.n);
        double low = 0.0, high = 0.0;
        EXPECT_FALSE(ComputePercentileCI(c.v, c.level, c.p, c.n, c.interpolate, low, high));
        EXPECT_EQ(low, kMissingReal);
        EXPECT_EQ(high, kMissingReal);
    }
}

TEST_F(OrderStatisticsTest, SearchesEndWhereverTheyStart)
{
    // The median of n = 50 at 95%: ranks 18 and 33 (R pbinom as above).
    for (int32_t start : {-10, 0, 1, 25, 49, 50, 80}) {
        int32_t r = 0, s = 0;
        ASSERT_TRUE(SearchOrderStatisticRank(95, 50, 0.5, start, false, r));
        ASSERT_TRUE(SearchOrderStatisticRank(95, 50, 0.5, start, true, s));
        EXPECT_EQ(r, 18);
        EXPECT_EQ(s, 33);
    }
    int32_t rank = -1;
    // q below every upper limit: no k fits, from either end.
    EXPECT_FALSE(SearchOrderStatisticRank(95, 10, 0.001, 10, false, rank));
    EXPECT_FALSE(SearchOrderStatisticRank(95, 10, 0.999, 0, true, rank));
    EXPECT_FALSE(SearchOrderStatisticRank(std::nan(""), 50, 0.5, 25, false, rank));
    EXPECT_FALSE(SearchOrderStatisticRank(95, 0, 0.5, 0, false, rank));
    EXPECT_EQ(rank, -1);

    double proportion = -1.0;
    EXPECT_FALSE(SolveBinomialLimitProportion(95, 50, 1.5, 0.5, true, proportion));
    EXPECT_FALSE(SolveBinomialLimitProportion(95, 50, -0.5, 0.5, false, proportion));
    EXPECT_FALSE(SolveBinomialLimitProportion(std::nan(""), 50, 0.5, 0.5, true, proportion));
    EXPECT_FALSE(SolveBinomialLimitProportion(95, 50, 0.5, std::nan(""), true, proportion));
    EXPECT_EQ(proportion, -1.0);
    // From the far end the bracket walks back: (18.6033985064 - 1) / 50, R uniroot above.
    ASSERT_TRUE(SolveBinomialLimitProportion(95, 50, 0.5, 0.99, true, proportion));
    EXPECT_NEAR(proportion, 17.6033985064 / 50, 1e-9);
}

} // namespace
