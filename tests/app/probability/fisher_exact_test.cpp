// Fisher's exact test. Expected P values from R:
// fisher.test(matrix(c(a, b, c, d), 2, byrow = TRUE))$p.value; the table
// probabilities from dhyper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/probability/fisher_exact.h"

namespace {

// Checks the P value of a 2 x 2 table and the predictive values of a diagnostic test against
// figures from R. Fisher's test is entered at three levels: four counts, a 3 x 3 array that
// receives the margins, and the probability of a single table. The predictive values come with a
// logit interval, and the tests set out when the value or only the interval is missing. Missing
// results are kErrorValue. The maths error and the cancel flag are shared state, so the tests that
// set them also put them back.
struct FisherCase {
    double a, b, c, d;
    double p;
};

// The P value sums the tables with the same margins that are no more probable than the observed
// one. For (2, 0 / 0, 2) there are C(4, 2) = 6 arrangements and two extreme tables of 1/6 each,
// which gives 1/3. For (0, 5 / 5, 0) it is 2/252.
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

// An error code set before the call must survive it, and a call that starts without an error must
// not leave one behind.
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
    // The cell a fixes the other three through the margins 5, 3 and 5, 3. For a = 4 the
    // probability is C(5, 4) * C(3, 1) / C(8, 5) = 15/56 = 0.26786. Adding the less probable a = 2
    // and a = 5 gives the P value 0.46429 used above.
    for (int32_t a = 2; a <= 5; ++a)
        EXPECT_NEAR(HypergeometricTableProbability(a, 5 - a, 5 - a, a - 2, 8), expected[a - 2], 1e-12);
}

TEST(FisherExactTest, MarginsAreWrittenIntoTheTable)
{
    // The array is 3 x 3, row by row, with the counts at 4, 5, 7 and 8. Row 0 and column 0 hold -7
    // so that margins which were not written would show.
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
    // The margins are 2 and 4 by rows and 5 and 1 by columns, all positive, so only a check of the
    // cells themselves can refuse the -1.
    int32_t negative[9] = {0, 0, 0, 0, 3, -1, 0, 2, 2};
    EXPECT_FALSE(ComputeFisherExactTest(negative, 2, total, p));
    EXPECT_EQ(p, 0.25);

    // In turn: an empty row, an empty column, no counts at all, a negative count, a count beyond
    // 32 bits and a NaN. In the last case each count fits in 32 bits, but the first row adds up to
    // 4000000000, which doesn't.
    const double cases[][4] = {
        {0, 0, 3, 4}, {3, 0, 4, 0}, {0, 0, 0, 0}, {-1, 2, 3, 4}, {1, 2, 3, 3e9},
        {1, 2, 3, std::nan("")}, {2000000000, 2000000000, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FisherExactTestOfCounts(c[0], c[1], c[2], c[3]), kErrorValue)
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
}

// A cancel also returns false, but it overwrites p with the missing value, whereas a table that
// can't be tested leaves p alone.
TEST(FisherExactTest, ACancelLeavesTheMissingValue)
{
    LongOperation.CancelRequested = true;
    int32_t table[9] = {0, 0, 0, 0, 4, 1, 0, 1, 2};
    int32_t total = 0;
    double p = 0.25;
    EXPECT_FALSE(ComputeFisherExactTest(table, 2, total, p));
    EXPECT_EQ(p, kErrorValue);
    // The flag is global, so it must be reset or later tests would be cancelled too. The checks
    // above don't end the test on failure, so this line is still reached.
    LongOperation.CancelRequested = false;
}


// The predictive values by Bayes' rule with their logit intervals, written
// out in R:
//   ppv <- se*prev/(se*prev + (1-sp)*(1-prev))
//   npv <- sp*(1-prev)/((1-se)*prev + sp*(1-prev))
//   s1 <- sqrt((1-se)/se/np + sp/(1-sp)/nn); s2 <- sqrt(se/(1-se)/np + (1-sp)/sp/nn)
//   plogis(qlogis(ppv) + c(-1.96, 1.96)*s1); plogis(qlogis(npv) + c(-1.96, 1.96)*s2)
struct PredictiveCase {
    double prevalence, sensitivity, specificity;
    int32_t nPositive, nNegative;
    double ppv, ppvLow, ppvHigh, npv, npvLow, npvHigh;
};
// In the first row ppv = 0.09 / (0.09 + 0.18) = 1/3 and npv = 0.72 / (0.01 + 0.72) = 0.9863. The
// last row is symmetric, so both values and both intervals agree.
const PredictiveCase kPredictiveCases[] = {
    {0.1, 0.9, 0.8, 100, 200, 0.33333333333333343, 0.2733029923210587, 0.39930404040951417, 0.98630136986301364,
     0.97550764254648792, 0.99237550419485465},
    {0.35, 0.72, 0.91, 40, 60, 0.81159420289855078, 0.65315090983723345, 0.90786880181016782, 0.85786802030456855,
     0.78489314208270333, 0.90895781744208159},
    {0.02, 0.995, 0.97, 500, 1000, 0.40365111561866107, 0.32239946910206702, 0.49055529298273315,
     0.99989481434732308, 0.9996378610905553, 0.9999694536994197},
    {0.5, 0.6, 0.6, 3, 3, 0.59999999999999998, 0.22093695229490731, 0.88806681145961708, 0.59999999999999998,
     0.22093695229490731, 0.88806681145961708},
};

// The tolerance shrinks with the expected value, and an expected 0 must be met exactly.
void ExpectRelative(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fabs(expected));
}

TEST(PredictiveValuesTest, ValuesAndLogitIntervals)
{
    for (const PredictiveCase& c : kPredictiveCases) {
        SCOPED_TRACE(c.prevalence);
        double value = 0, low = 0, high = 0;
        ComputePositivePredictiveValue(c.prevalence, c.sensitivity, c.specificity, c.nPositive, c.nNegative, value,
                                       low, high);
        ExpectRelative(value, c.ppv);
        ExpectRelative(low, c.ppvLow);
        ExpectRelative(high, c.ppvHigh);
        ComputeNegativePredictiveValue(c.prevalence, c.sensitivity, c.specificity, c.nPositive, c.nNegative, value,
                                       low, high);
        ExpectRelative(value, c.npv);
        ExpectRelative(low, c.npvLow);
        ExpectRelative(high, c.npvHigh);
    }
}

TEST(PredictiveValuesTest, AnUnknownOrEmptySizeGivesTheValueWithoutInterval)
{
    // Either count may be unknown, zero or negative. One such count is enough to drop the
    // interval, while the value, which doesn't depend on the counts, is still given.
    const int32_t sizes[][2] = {{100, kUnknownCaseCount}, {kUnknownCaseCount, 200}, {0, 200}, {100, -5}};
    for (const auto& n : sizes) {
        double value = 0, low = 0, high = 0;
        ComputePositivePredictiveValue(0.1, 0.9, 0.8, n[0], n[1], value, low, high);
        ExpectRelative(value, 0.33333333333333343);
        EXPECT_EQ(low, kErrorValue);
        EXPECT_EQ(high, kErrorValue);
        ComputeNegativePredictiveValue(0.1, 0.9, 0.8, n[0], n[1], value, low, high);
        ExpectRelative(value, 0.98630136986301364);
        EXPECT_EQ(low, kErrorValue);
        EXPECT_EQ(high, kErrorValue);
    }
}

TEST(PredictiveValuesTest, DegenerateInputsGiveMissingOutputs)
{
    // The value where it exists; no interval for a value of 0 or 1.
    struct Degenerate {
        double prevalence, sensitivity, specificity;
        double ppv, npv; // kErrorValue: missing
    };
    const double nan = std::nan("");
    // A value is missing when its denominator is 0. With sensitivity 0 and specificity 1 the ppv
    // is 0 / 0, but npv = 0.9 / (0.1 + 0.9) = 0.9. With prevalence 0 the ppv is 0 and the npv 0.8
    // / 0.8 = 1, where the logit is infinite.
    const Degenerate cases[] = {
        {0.1, 0.0, 1.0, kErrorValue, 0.9},       // never positive
        {0.1, 1.0, 0.0, 0.1, kErrorValue},       // never negative
        {0.0, 0.9, 0.8, 0.0, 1.0},               // value 0 or 1: no interval
        {1.5, 0.9, 0.8, kErrorValue, kErrorValue}, // proportions outside 0..1
        {0.1, -0.2, 0.8, kErrorValue, kErrorValue},
        {0.1, 0.9, 1.01, kErrorValue, kErrorValue},
        {nan, 0.9, 0.8, kErrorValue, kErrorValue},
        {0.1, nan, 0.8, kErrorValue, kErrorValue},
        {0.1, 0.9, nan, kErrorValue, kErrorValue},
    };
    for (const Degenerate& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prevalence << " " << c.sensitivity << " " << c.specificity);
        double value = 0, low = 0, high = 0;
        ComputePositivePredictiveValue(c.prevalence, c.sensitivity, c.specificity, 100, 200, value, low, high);
        if (c.ppv == kErrorValue) EXPECT_EQ(value, kErrorValue);
        else ExpectRelative(value, c.ppv);
        // The limits are tested only where they must be missing. For a value strictly between 0
        // and 1, such as the npv of 0.9 in the first row, nothing is asked of them.
        if (c.ppv == kErrorValue || c.ppv == 0.0 || c.ppv == 1.0) {
            EXPECT_EQ(low, kErrorValue);
            EXPECT_EQ(high, kErrorValue);
        }
        ComputeNegativePredictiveValue(c.prevalence, c.sensitivity, c.specificity, 100, 200, value, low, high);
        if (c.npv == kErrorValue) EXPECT_EQ(value, kErrorValue);
        else ExpectRelative(value, c.npv);
        if (c.npv == kErrorValue || c.npv == 0.0 || c.npv == 1.0) {
            EXPECT_EQ(low, kErrorValue);
            EXPECT_EQ(high, kErrorValue);
        }
    }
}

} // namespace
