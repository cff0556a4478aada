#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/worksheet/group_tools.h"
#include "app/worksheet/rank_tools.h"

namespace {

// A 1-based copy of the values sorted ascending, as the tools hand them on.
std::vector<double> SortedOneBased(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    values.insert(values.begin(), 0.0);
    return values;
}

// The results of the sorted values put back in the order of the input.
template <typename Compute>
std::vector<double> InInputOrder(const std::vector<double>& x, Compute compute)
{
    const std::vector<double> sorted = SortedOneBased(x);
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<double> out(n + 1);
    compute(sorted.data(), n, out.data());
    std::vector<double> result;
    for (double value : x) {
        const auto at = std::find(sorted.begin() + 1, sorted.end(), value) - sorted.begin();
        result.push_back(out[at]);
    }
    return result;
}

const std::vector<double> kTies = {3.5, 1, 2, 2, 7, 7, 7, 4, 10, 2, 5, 6};
const std::vector<double> kSmallTies = {0.25, -1.5, 0.25, 8, -1.5, 0.25, 3};

struct RankCase {
    std::vector<double> x;
    std::vector<double> expected;
};

TEST(RankComputations, TiedValuesShareTheMeanOfTheirRanks)
{
    // rank(x, ties.method = "average")
    const RankCase cases[] = {
        {{3, 1, 4, 1, 5}, {3, 1.5, 4, 1.5, 5}},
        {kTies, {5, 1, 3, 3, 10, 10, 10, 6, 12, 3, 7, 8}},
        {kSmallTies, {4, 1.5, 4, 7, 1.5, 4, 6}},
        {{9, 9}, {1.5, 1.5}},
    };
    for (const RankCase& c : cases)
        EXPECT_EQ(InInputOrder(c.x, AverageRanksOfSorted), c.expected);
}

TEST(RankComputations, PercentileRanksCountTheValuesAtOrBelow)
{
    // (rank(x, ties.method = "max") - 0.5) / length(x) * 100
    const RankCase cases[] = {
        {{10, 20, 20, 30}, {12.5, 62.5, 62.5, 87.5}},
        {kTies,
         {37.5, 4.1666666666666661, 29.1666666666666679, 29.1666666666666679, 87.5, 87.5, 87.5,
          45.8333333333333286, 95.8333333333333428, 29.1666666666666679, 54.1666666666666643, 62.5}},
        {kSmallTies,
         {64.285714285714292, 21.428571428571427, 64.285714285714292, 92.857142857142861,
          21.428571428571427, 64.285714285714292, 78.571428571428569}},
    };
    for (const RankCase& c : cases) {
        const std::vector<double> got = InInputOrder(c.x, PercentileRanksOfSorted);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
    }
}

TEST(RankComputations, SampleMeanAndDeviationGiveTheZScores)
{
    // as.vector(scale(x))
    const RankCase cases[] = {
        {{2, 4, 6}, {-1, 0, 1}},
        {kTies,
         {-0.43928393965773216, -1.34814726308752308, -0.98460193371560667, -0.98460193371560667,
          0.83312471314397507, 0.83312471314397507, 0.83312471314397507, -0.25751127497177395,
          1.92376070125972420, -0.98460193371560667, 0.10603405440014238, 0.46957938377205871}},
        {kSmallTies,
         {-0.29981267559834457, -0.82448485789544756, -0.29981267559834457, 2.02373556028882584,
          -0.82448485789544756, -0.29981267559834457, 0.52467218229710300}},
    };
    for (const RankCase& c : cases) {
        std::vector<double> values = c.x;
        values.insert(values.begin(), 0.0);
        double mean = 0, sd = 0;
        ASSERT_TRUE(SampleMeanAndDeviation(values.data(), static_cast<int32_t>(c.x.size()), mean, sd));
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR((c.x[i] - mean) / sd, c.expected[i], 1e-14) << i;
    }
    const double one[] = {0.0, 5.0};
    double mean = 0, sd = 0;
    EXPECT_FALSE(SampleMeanAndDeviation(one, 1, mean, sd));
}

TEST(RankComputations, ExtremeValuesTakeHalfThePercentageAtEachEndRoundingHalvesDown)
{
    struct {
        int32_t n;
        double percentage;
        int32_t perEnd;
    } const cases[] = {
        {100, 10, 5}, {19, 10, 1}, {10, 5, 0}, {2, 100, 0}, {3, 100, 1},
        {30, 5, 1},  // 0.75 per end rounds up
        {20, 5, 0},  // 0.5 per end rounds down
        {100, 0, 0},  {100, -10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtremeValuesPerEnd(c.n, c.percentage), c.perEnd) << c.n << " " << c.percentage;
}

TEST(GroupComputations, AValueOnACutPointStaysInTheLowerGroup)
{
    // Cut points quantile(x, seq_len(k - 1) / k, type = 5), groups
    // findInterval(x, cuts, left.open = TRUE) + 1.
    struct {
        std::vector<double> x;
        std::vector<double> cuts; // 1-based
        std::vector<int32_t> groups;
    } const cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 3, 5.5, 8}, {1, 1, 1, 2, 2, 3, 3, 3, 4, 4}},
        {{1, 1, 1, 1, 2}, {0, 1}, {1, 1, 1, 1, 2}},
        {kTies, {0, 2, 3.6500000000000004, 5.6999999999999993, 7},
         {2, 1, 1, 1, 4, 4, 4, 3, 5, 1, 3, 4}},
        {kTies, {0}, std::vector<int32_t>(12, 1)},
    };
    for (const auto& c : cases) {
        const int32_t k = static_cast<int32_t>(c.cuts.size());
        std::vector<int32_t> got;
        for (double x : c.x) got.push_back(QuantileGroupOf(x, c.cuts.data(), k));
        EXPECT_EQ(got, c.groups);
    }
}

TEST(GroupComputations, DealtGroupsDifferInSizeByAtMostOne)
{
    struct {
        int32_t count, k;
        std::vector<int32_t> sizes;
    } const cases[] = {{10, 3, {4, 3, 3}}, {3, 5, {1, 1, 1, 0, 0}}, {6, 1, {6}}, {7, 7, {1, 1, 1, 1, 1, 1, 1}}};
    for (const auto& c : cases) {
        std::vector<double> groups(c.count + 1, 0.0);
        DealGroupNumbers(groups.data(), c.count, c.k);
        std::vector<int32_t> sizes(c.k, 0);
        for (int32_t i = 1; i <= c.count; ++i) sizes[static_cast<int32_t>(groups[i]) - 1]++;
        EXPECT_EQ(sizes, c.sizes);
    }
}

} // namespace
