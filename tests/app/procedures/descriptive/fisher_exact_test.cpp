// Fisher's exact test. Expected P values from R:
// fisher.test(matrix(c(a, b, c, d), 2, byrow = TRUE))$p.value; the table
// probabilities from dhyper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/procedures/descriptive/fisher_exact.h"

namespace {

struct FisherCase {
    double a, b, c, d;
    double p;
};

const FisherCase kCases[] = {
    {4, 1, 1, 2, 0.4642857142857143},
    {1, 9, 11, 3, 0.0027594561852200836},
    {2, 0, 0, 2, 0.33333333333333343},
    {2.9, 0, 0, 2.2, 0.33333333333333343}, // the integer parts: (2, 0 / 0, 2)
    // Tables whose cells rearrange the observed ones are as probable and
    // count in full.
    {1, 2, 2, 1, 1.0},
    {3, 1, 1, 3, 0.48571428571428582},
    {10, 20, 30, 5, 2.5950857028014657e-05},
    {0, 5, 5, 0, 0.0079365079365079395},
};

TEST(FisherExactTest, PValuesAgainstR)
{
    for (const FisherCase& c : kCases)
        EXPECT_NEAR(FisherExactTestOfCounts(c.a, c.b, c.c, c.d), c.p, 1e-12 + 1e-9 * c.p)
            << c.a << " " << c.b << " " << c.c << " " << c.d;
}

TEST(FisherExactTest, TheCallersMathsErrorStays)
{
    ClearMathError();
    SetMathError(2);
    EXPECT_NEAR(FisherExactTestOfCounts(4, 1, 1, 2), 0.4642857142857143, 1e-12);
    EXPECT_EQ(GetMathErrorCode(), 2);
    EXPECT_FALSE(IsMathOk());
    ClearMathError();
    FisherExactTestOfCounts(4, 1, 1, 2);
    EXPECT_TRUE(IsMathOk());
}

TEST(FisherExactTest, TablesWithTheMarginsOfTheObservedOne)
{
    // dhyper(2:5, 5, 3, 5): the tables a = 2 .. 5 of the margins of
    // (4, 1 / 1, 2); the observed one is a = 4.
    const double expected[4] = {0.17857142857142846, 0.5357142857142857, 0.26785714285714313,
                                0.017857142857142856};
    for (int32_t a = 2; a <= 5; ++a)
        EXPECT_NEAR(HypergeometricTableProbability(a, 5 - a, 5 - a, a - 2, 8), expected[a - 2], 1e-12);
}

TEST(FisherExactTest, MarginsAreWrittenIntoTheTable)
{
    int32_t table[9] = {-7, -7, -7, -7, 4, 1, -7, 1, 2};
    int32_t total = 0;
    double p = 0.0;
    ASSERT_TRUE(ComputeFisherExactTest(table, 2, total, p));
    EXPECT_EQ(total, 8);
    EXPECT_EQ(table[0], 8);
    EXPECT_EQ(table[1], 5); // column totals in row 0
    EXPECT_EQ(table[2], 3);
    EXPECT_EQ(table[3], 5); // row totals in column 0
    EXPECT_EQ(table[6], 3);
    EXPECT_NEAR(p, 0.4642857142857143, 1e-12);
}

TEST(FisherExactTest, NoTestWithoutATable)
{
    // An empty row: false with p untouched.
    int32_t table[9] = {0, 0, 0, 0, 0, 0, 0, 3, 4};
    int32_t total = 0;
    double p = 0.25;
    EXPECT_FALSE(ComputeFisherExactTest(table, 2, total, p));
    EXPECT_EQ(p, 0.25);
    int32_t negative[9] = {0, 0, 0, 0, 3, -1, 0, 2, 2};
    EXPECT_FALSE(ComputeFisherExactTest(negative, 2, total, p));
    EXPECT_EQ(p, 0.25);

    const double cases[][4] = {
        {0, 0, 3, 4}, {3, 0, 4, 0}, {0, 0, 0, 0}, {-1, 2, 3, 4}, {1, 2, 3, 3e9},
        {1, 2, 3, std::nan("")}, {2000000000, 2000000000, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FisherExactTestOfCounts(c[0], c[1], c[2], c[3]), kErrorValue)
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
}

TEST(FisherExactTest, ACancelLeavesTheMissingValue)
{
    LongOperation.CancelRequested = true;
    int32_t table[9] = {0, 0, 0, 0, 4, 1, 0, 1, 2};
    int32_t total = 0;
    double p = 0.25;
    EXPECT_FALSE(ComputeFisherExactTest(table, 2, total, p));
    EXPECT_EQ(p, kErrorValue);
    LongOperation.CancelRequested = false;
}

} // namespace
