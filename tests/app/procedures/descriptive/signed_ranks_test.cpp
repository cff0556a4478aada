// The signed ranks of the differences from a test value: tied absolute
// differences share the mean of their ranks, and each member of a tie adds
// that mean rank to the sum of its own sign.
#include "app/procedures/descriptive/signed_rank_sum_test.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SignedRanks, TiesShareTheirMeanRankOnEachSide)
{
    const struct
    {
        const char* what;
        std::vector<double> absolute; // ascending, element 0 unused
        std::vector<double> signs;
        int positive, negative;
        double rankSumPositive, rankSumNegative;
    } cases[] = {
        // differences 1, -1, 2: ranks 1.5, 1.5, 3
        {"a tie across the signs", {0, 1, 1, 2}, {0, 1, 0, 1}, 2, 1, 4.5, 1.5},
        // sum(rank(abs(d))[d > 0]) for d = c(-1, -1, 1, 1, -2, 2, 3)
        {"two ties", {0, 1, 1, 1, 1, 2, 2, 3}, {0, 0, 0, 1, 1, 0, 1, 1}, 4, 3, 17.5, 10.5},
        {"no ties", {0, 0.5, 1, 4}, {0, 0, 0, 0}, 0, 3, 0, 6},
        {"all tied", {0, 2, 2, 2, 2}, {0, 1, 1, 1, 1}, 4, 0, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SignedRankCounts counts;
        const int k = static_cast<int>(c.absolute.size()) - 1;
        ASSERT_TRUE(SumSignedRanks(c.absolute.data(), c.signs.data(), k, counts));
        EXPECT_EQ(counts.positive, c.positive);
        EXPECT_EQ(counts.negative, c.negative);
        EXPECT_DOUBLE_EQ(counts.rankSumPositive, c.rankSumPositive);
        EXPECT_DOUBLE_EQ(counts.rankSumNegative, c.rankSumNegative);
    }
}

TEST(SignedRanks, NoDifferencesGiveEmptySums)
{
    SignedRankCounts counts;
    counts.positive = 7;
    ASSERT_TRUE(SumSignedRanks(nullptr, nullptr, 0, counts));
    EXPECT_EQ(counts.positive + counts.negative, 0);
    EXPECT_EQ(counts.rankSumPositive + counts.rankSumNegative, 0.0);
}

} // namespace
