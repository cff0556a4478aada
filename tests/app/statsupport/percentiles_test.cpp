// Percentiles, percent ranks and medians of 1-based samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/base/number_format.h"
#include "app/statsupport/percentiles.h"

namespace {

// x = c(2.1, 3.5, 1.2, 8.8, 4.4, 5.0, 7.7, 6.1, 9.3, 0.4, 2.2, 3.3), with a
// leading unused element.
std::vector<double> Sample(bool sorted)
{
    std::vector<double> x = {0, 2.1, 3.5, 1.2, 8.8, 4.4, 5.0, 7.7, 6.1, 9.3, 0.4, 2.2, 3.3};
    // The sort starts at element 1, so the unused slot at index 0 never takes part and the ranks
    // keep matching the indices.
    if (sorted) std::sort(x.begin() + 1, x.end());
    return x;
}

TEST(Percentiles, RankRuleTwoMatchesQuantileTypeFive)
{
    // R: quantile(x, c(0.1, 0.25, 0.5, 0.9), type = 5)
    const struct {
        // With n = 12 the rank is 12p/100 + 0.5. For p = 10 that is 1.7, so the value lies 0.7 of
        // the way from 0.4 to 1.2, which is 0.96.
        double p, value;
    } rows[] = {{10, 0.96000000000000019}, {25, 2.15000000000000036},
                {50, 3.95000000000000018}, {90, 8.95000000000000107}};
    const std::vector<double> x = Sample(true);
    for (const auto& r : rows) {
        double v = 0;
        EXPECT_TRUE(SortedArrayPercentile(x.data(), 12, r.p, v)) << r.p;
        EXPECT_NEAR(v, r.value, 1e-14) << r.p;
        // The percent rank is its inverse.
        double rank = 0;
        EXPECT_TRUE(PercentRankOfValue(x.data(), 12, r.value, rank));
        EXPECT_NEAR(rank, r.p, 1e-12) << r.p;
    }
}

// Selecting the order statistics gives exactly what the sorted sample
// gives, inside and outside the ranks, ties included.
TEST(Percentiles, SelectionAgreesWithTheSortedSample)
{
    std::vector<double> tied = Sample(false);
    // Together with the 3.5 already at index 2 this makes four equal values, which take ranks 6 to
    // 9 once sorted. The percentiles 50 (rank 6.5) and 62.5 (rank 8) then fall inside the tie.
    tied[4] = tied[7] = tied[9] = 3.5;
    for (const std::vector<double>& x : {Sample(false), tied}) {
        std::vector<double> sorted = x;
        std::sort(sorted.begin() + 1, sorted.end());
        // Ranks 1 to 12 correspond to p from about 4.17 to 95.83, so 0, 3, 96 and 100 fall
        // outside, while 4.5 is just inside at rank 1.04.
        for (double p : {0.0, 3.0, 4.5, 10.0, 25.0, 50.0, 62.5, 90.0, 96.0, 100.0}) {
            double expected = 0, value = 0;
            const bool inside = SortedArrayPercentile(sorted.data(), 12, p, expected);
            // Each p starts from a fresh unsorted copy, so any reordering done by one selection
            // cannot help or disturb the next.
            std::vector<double> work = x;
            EXPECT_EQ(SelectedPercentile(work.data(), 12, p, value), inside) << p;
            EXPECT_EQ(value, expected) << p;
        }
    }
    double value = 0;
    EXPECT_FALSE(SelectedPercentile(nullptr, 0, 50, value));
    EXPECT_EQ(value, kMissingReal);
}

TEST(Percentiles, RanksOutsideTheSampleGiveTheEndsAndFalse)
{
    const double a[] = {0, 1, 2, 3, 4};
    double v = 0;
    EXPECT_FALSE(SortedArrayPercentile(a, 4, 10, v)); // rank 0.9
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(SortedArrayPercentile(a, 4, 100, v)); // rank 4.5
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(SortedArrayPercentile(a, 4, 50, v));
    EXPECT_EQ(v, 2.5);
    EXPECT_TRUE(SortedArrayPercentile(a, 4, 25, v)); // a whole rank
    EXPECT_EQ(v, 1.5);
    double b[] = {0, 3, 1, 4, 2};
    EXPECT_FALSE(SortedArrayPercentile(a, 4, std::nan(""), v));
    EXPECT_EQ(v, kMissingReal);
    // Cleared because the check above left the missing value in v, which would let the next one
    // pass even if nothing were written.
    v = 0;
    EXPECT_FALSE(SelectedPercentile(b, 4, std::nan(""), v));
    EXPECT_EQ(v, kMissingReal);
}

TEST(Percentiles, PercentRankEdges)
{
    const double a[] = {0, 1, 2, 3, 4};
    const struct {
        int32_t n;
        // Inside the sample the percent rank is 100 (rank - 0.5) / n, so x = 4 with n = 4 gives
        // 87.5. Values below or above the sample give 0 and 100.
        double x, rank;
    } rows[] = {
        {4, 4, 87.5}, {3, 0, 0}, {3, 5, 100}, {4, 1, 12.5}, {4, 2.5, 50}, {4, 3, 62.5},
    };
    for (const auto& r : rows) {
        double rank = -1;
        EXPECT_TRUE(PercentRankOfValue(a, r.n, r.x, rank)) << r.x;
        EXPECT_DOUBLE_EQ(rank, r.rank) << r.x;
    }
    // An empty sample leaves the output as it was, unlike the percentile calls, which store the
    // missing value.
    double rank = -1;
    EXPECT_FALSE(PercentRankOfValue(a, 0, 1, rank));
    EXPECT_EQ(rank, -1);
}

TEST(Percentiles, MedianOfAnUnsortedArray)
{
    // Twelve values have no single middle one, so the result is the mean of the 6th and 7th in
    // order, 3.5 and 4.4.
    std::vector<double> x = Sample(false);
    // R: median(x)
    EXPECT_NEAR(MedianOfArray(x.data(), 12), 3.95, 1e-15);
    std::vector<double> odd = {0, 5, 1, 4, 2, 3};
    EXPECT_EQ(MedianOfArray(odd.data(), 5), 3);
    double one[] = {0, 8};
    EXPECT_EQ(MedianOfArray(one, 1), 8);
    EXPECT_EQ(MedianOfArray(one, 0), kMissingReal);
}

} // namespace
