// The shared probability functions against R.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/formula/math_error.h"
#include "app/probability/probability.h"

namespace {

// NaN makes every ordered comparison false, so a check written as p <= 0 || p >= 1 would accept
// it; a domain check has to reject it explicitly or be phrased as "not inside".
const double kNaN = std::numeric_limits<double>::quiet_NaN();

::testing::AssertionResult RelNear(double actual, double expected, double tolerance)
{
    // An expected value of zero cannot scale an error, so the tolerance is then absolute.
    const double scale = std::fabs(expected) > 1e-300 ? std::fabs(expected) : 1.0;
    const double error = std::fabs(actual - expected) / scale;
    // Equality is tested first because two equal infinities give a NaN error. A NaN result fails
    // both conditions and so is reported as a failure.
    if (actual == expected || error <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << ", expected " << expected
                                         << ", relative error " << error;
}

TEST(ErrorFunctionTest, ComplementaryAndInverse)
{
    const struct {
        double x, expected;
    } rows[] = {
        {0.5, 0.47950012218695348},     // 2*pnorm(-0.5*sqrt(2))
        {1.3, 0.065992055059347549},    // 2*pnorm(-1.3*sqrt(2))
        {-2, 1.9953222650189528},       // 2*pnorm(2*sqrt(2))
        {3, 2.2090496998585394e-05},    // 2*pnorm(-3*sqrt(2))
        {0, 1},
    };
    for (const auto& row : rows) EXPECT_TRUE(RelNear(ComplementaryErrorFunction(row.x), row.expected, 1e-13)) << row.x;
    // Exact equality: the reflection must hold to the last bit, not merely within a tolerance.
    EXPECT_EQ(ComplementaryErrorFunction(-0.7), 2 - ComplementaryErrorFunction(0.7));
    // The exponent is capped at 40, so 100 gives e^40.
    EXPECT_EQ(BoundedExp(100), std::exp(40.0));
    // The sign is ignored here, unlike in ComplementaryErrorFunction, which gives about 1.995 for
    // -2.
    EXPECT_EQ(ChebyshevErfc(-0.5), ChebyshevErfc(0.5));

    bool ok = false;
    // qnorm(0.3/2, lower.tail = FALSE)/sqrt(2)
    EXPECT_TRUE(RelNear(InverseComplementaryErrorFunction(0.3, ok), 0.73286907795921663, 1e-12));
    EXPECT_TRUE(ok);
    // 1.7 is 2 - 0.3, so the root is that of 0.3 with its sign reversed.
    EXPECT_TRUE(RelNear(InverseComplementaryErrorFunction(1.7, ok), -0.73286907795921663, 1e-12));
    // qnorm(1e-10/2, lower.tail = FALSE)/sqrt(2)
    EXPECT_TRUE(RelNear(InverseComplementaryErrorFunction(1e-10, ok), 4.5728249673894839, 1e-12));
    EXPECT_NEAR(InverseComplementaryErrorFunction(1, ok), 0, 1e-15);
    EXPECT_TRUE(ok);
    // The domain is the open interval from 0 to 2, since the inverse is infinite at both ends. The
    // flag enters the loop true from the call before, so the first bad value has to clear it.
    for (double p : {0.0, 2.0, -1.0, 3.0, kNaN}) {
        EXPECT_EQ(InverseComplementaryErrorFunction(p, ok), -100) << p;
        EXPECT_FALSE(ok);
    }
}

TEST(LogGammaTest, LanczosSeries)
{
    EXPECT_TRUE(RelNear(LogGammaLanczos(0.5), 0.57236494292470008, 1e-9));  // lgamma(0.5)
    EXPECT_TRUE(RelNear(LogGammaLanczos(3.7), 1.4280723266653881, 1e-9));   // lgamma(3.7)
    EXPECT_TRUE(RelNear(LogGammaLanczos(100), 359.1342053695754, 1e-12));   // lgamma(100)
}

TEST(IncompleteBetaTest, AgainstR)
{
    // The first row can be checked by hand: for whole a and b the value is a binomial tail, 1 -
    // (0.7^6 + 6 * 0.3 * 0.7^5) = 0.579825. The ends 0 and 1 are valid arguments.
    const struct {
        double a, b, x, expected;
    } rows[] = {
        {2, 5, 0.3, 0.57982500000000015},    // pbeta(0.3, 2, 5)
        {0.5, 0.5, 0.9, 0.79516723530086664},  // pbeta(0.9, 0.5, 0.5)
        {10, 20, 0.5, 0.96928582713007927},  // pbeta(0.5, 10, 20)
        {3, 4, 0, 0},
        {3, 4, 1, 1},
    };
    for (const auto& row : rows) {
        bool ok = false;
        EXPECT_TRUE(RelNear(RegularizedIncompleteBeta(row.a, row.b, row.x, ok), row.expected, 1e-8));
        EXPECT_TRUE(ok);
    }
    // Starts true so that the first failure must clear it. The returned 0 is also the valid answer
    // at x = 0, so only the flag tells the two apart.
    bool ok = true;
    EXPECT_EQ(RegularizedIncompleteBeta(2, 3, -0.1, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(RegularizedIncompleteBeta(2, 3, 1.1, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(RegularizedIncompleteBeta(2, 3, kNaN, ok), 0);
    EXPECT_FALSE(ok);
}

TEST(NormalTest, TailsAndQuantiles)
{
    EXPECT_TRUE(RelNear(NormalTailProbability(1.96), 0.024997895148220428, 1e-13));  // pnorm(1.96, lower.tail = FALSE)
    // The tail is taken from the magnitude of z: -1.96 gives 0.025, not 0.975.
    // NormalCumulativeProbability below keeps the sign.
    EXPECT_EQ(NormalTailProbability(-1.96), NormalTailProbability(1.96));
    EXPECT_EQ(NormalTailProbability(0), 0.5);
    EXPECT_TRUE(RelNear(NormalCumulativeProbability(-1.2), 0.11506967022170828, 1e-13));  // pnorm(-1.2)
    EXPECT_TRUE(RelNear(NormalCumulativeProbability(2.5), 0.99379033467422384, 1e-13));   // pnorm(2.5)
    bool ok = false;
    EXPECT_TRUE(RelNear(NormalQuantile(0.975, ok), 1.9599639845400536, 1e-13));  // qnorm(0.975)
    EXPECT_TRUE(ok);
    EXPECT_TRUE(RelNear(NormalQuantile(0.01, ok), -2.3263478740408408, 1e-13));  // qnorm(0.01)
    // The failure value 0 is also the true quantile of 0.5, so a caller has to read the flag.
    for (double p : {0.0, 1.0, kNaN}) {
        EXPECT_EQ(NormalQuantile(p, ok), 0);
        EXPECT_FALSE(ok);
    }
}

TEST(ChiSquaredTest, UpperTailAndQuantile)
{
    double p = -1;
    EXPECT_TRUE(ChiSquaredUpperTail(1, 3.84, p));
    EXPECT_TRUE(RelNear(p, 0.050043521248705224, 1e-12));  // pchisq(3.84, 1, lower.tail = FALSE)
    // The statistic counts by its magnitude: -10 gives the tail of 10.
    EXPECT_TRUE(ChiSquaredUpperTail(5, -10, p));
    EXPECT_TRUE(RelNear(p, 0.075235246146512197, 1e-12));  // pchisq(10, 5, lower.tail = FALSE)
    EXPECT_FALSE(ChiSquaredUpperTail(0, 3, p));
    EXPECT_EQ(p, 0);
    bool ok = false;
    EXPECT_TRUE(RelNear(ChiSquaredQuantile(3, 0.05, ok), 7.8147279032511801, 1e-10));  // qchisq(0.05, 3, lower.tail = FALSE)
    EXPECT_TRUE(ok);
    // A tail area of 1 is refused although the quantile would be 0, whereas TTwoSidedCriticalValue
    // accepts a probability of 1.
    EXPECT_EQ(ChiSquaredQuantile(3, 1, ok), 0);
    EXPECT_FALSE(ok);
}

TEST(FDistributionTest, TailsAndCriticalValue)
{
    double p = -1;
    EXPECT_TRUE(FProbability(false, 3, 10, 2.5, p));
    EXPECT_TRUE(RelNear(p, 0.11903956265827811, 1e-8));  // pf(2.5, 3, 10, lower.tail = FALSE)
    EXPECT_TRUE(FProbabilityRealDf(false, 2.5, 7.5, 1.7, p));
    EXPECT_TRUE(RelNear(p, 0.24778068385803192, 1e-8));  // pf(1.7, 2.5, 7.5, lower.tail = FALSE)
    // Two-sided below 1: twice the lower tail, 2*pf(0.5, 4, 12).
    EXPECT_TRUE(FProbability(true, 4, 12, 0.5, p));
    EXPECT_TRUE(RelNear(p, 0.52702773261384062, 1e-8));
    // Doubling the wrong tail would break this bound: the upper tail is about 0.736, and twice
    // that is 1.47.
    EXPECT_LE(p, 1);
    EXPECT_FALSE(FProbability(false, 0, 12, 0.5, p));
    EXPECT_EQ(p, 0);
    // A negative F puts the beta argument beyond 1.
    EXPECT_FALSE(FProbabilityRealDf(false, 2, 3, -5, p));
    EXPECT_EQ(p, 0);
    double f = -1;
    EXPECT_TRUE(FCriticalValue(3, 10, 0.05, f));
    EXPECT_TRUE(RelNear(f, 3.7082648190468457, 1e-10));  // qf(0.05, 3, 10, lower.tail = FALSE)
    // No finite F leaves an upper tail of 0, so the call fails and overwrites the -1 with 0.
    EXPECT_FALSE(FCriticalValue(3, 10, 0, f));
    EXPECT_EQ(f, 0);
}

TEST(StudentTTest, TwoSidedProbabilityAndCriticalValues)
{
    double p = -1;
    TTwoSidedProbability(15, -2.1, p);
    EXPECT_TRUE(RelNear(p, 0.053055256152042762, 1e-12));  // 2*pt(2.1, 15, lower.tail = FALSE)
    // Without degrees of freedom p is set to 0, which reads like an extremely significant result;
    // callers must check the degrees of freedom themselves.
    TTwoSidedProbability(0, 2.1, p);
    EXPECT_EQ(p, 0);
    bool ok = false;
    // The probability is split over both tails, so 0.05 asks for the 1 - 0.05/2 = 0.975 quantile.
    EXPECT_TRUE(RelNear(TTwoSidedCriticalValue(0.05, 10, ok), 2.2281388519862739, 1e-10));  // qt(0.975, 10)
    EXPECT_TRUE(ok);
    EXPECT_TRUE(RelNear(TTwoSidedCriticalValue(0.01, 4, ok), 4.6040948713499921, 1e-10));  // qt(0.995, 4)
    EXPECT_TRUE(RelNear(TTwoSidedCriticalValueRealDf(0.05, 7.5, ok), 2.3330396268649736, 1e-8));  // qt(0.975, 7.5)
    // Both tails together hold the whole area at t = 0, so this 0 is a real answer and the flag
    // stays true. The same 0 below, with the flag false, means failure.
    EXPECT_EQ(TTwoSidedCriticalValue(1, 5, ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TTwoSidedCriticalValue(0.05, 0, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TTwoSidedCriticalValue(1.5, 5, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TTwoSidedCriticalValueRealDf(0.05, kNaN, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(RelNear(TCriticalValue95(10), 2.2281388519862739, 1e-10));
    EXPECT_EQ(TCriticalValue95(0), 0);
    EXPECT_EQ(TCriticalValue95(-3), 0);
}

TEST(StudentTTest, TableOfFivePercentPoints)
{
    EXPECT_EQ(kTCriticalValueTable[0].df, 1);
    // The suffix matters: 12.706 has no exact binary form, so the float and double literals
    // differ.
    EXPECT_EQ(kTCriticalValueTable[0].t, 12.706f);
    EXPECT_EQ(kTCriticalValueTable[kTCriticalValueCount - 1].df, 500);
    EXPECT_EQ(kTCriticalValueTable[kTCriticalValueCount - 1].t, 1.960f);
    // The last row, 500, stands for the normal limit 1.960.
    for (int i = 1; i < kTCriticalValueCount - 1; ++i) {
        // Degrees of freedom must rise strictly, because interpolation divides by the difference
        // of two rows. The t values may repeat, since neighbours can agree to three decimals.
        EXPECT_LT(kTCriticalValueTable[i - 1].df, kTCriticalValueTable[i].df);
        EXPECT_GE(kTCriticalValueTable[i - 1].t, kTCriticalValueTable[i].t);
        // Each row is R's qt(0.975, df) to the three decimals printed.
        bool ok = false;
        const double t = TTwoSidedCriticalValue(0.05, kTCriticalValueTable[i].df, ok);
        // Allows slightly more than one unit in the third decimal. The last row would fail this,
        // as the quantile for 500 is about 1.965, so the loop stops before it.
        EXPECT_NEAR(kTCriticalValueTable[i].t, t, 0.0011) << kTCriticalValueTable[i].df;
    }
    // Works out to 2.009 + (-3) * 0.005 / (-5) = 2.012. The comparison is exact, so reordering the
    // arithmetic in the function could break it.
    EXPECT_EQ(InterpolateBetweenTablePoints(50, 45, 2.009, 2.014, 47), 2.009 + (47 - 50) * (2.014 - 2.009) / (45 - 50));
}

TEST(ProbabilityTest, StateOnlyRecordsDomainErrors)
{
    // The error state outlives a single call, so it is cleared first; otherwise a domain error
    // recorded earlier could fail this test. Both calls below use arguments inside their domains.
    ClearMathError();
    bool ok = false;
    RegularizedIncompleteBeta(2, 3, 0.4, ok);
    NormalQuantile(0.3, ok);
    EXPECT_TRUE(IsMathOk());
}

}  // namespace
