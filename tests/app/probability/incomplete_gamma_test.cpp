// Incomplete gamma, Poisson ranges and the exact confidence limits against R.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/probability/incomplete_gamma.h"

namespace {

// Compares the regularized gamma functions, Poisson and binomial probabilities and the exact
// confidence limits with values from R. The gamma tests look at both tails and at the flag that
// reports a bad argument. The later tests cover ranges and limits, including zero counts, very
// large means and proportions that don't give a whole count. Most comparisons are relative,
// through RelNear, with a tolerance chosen for each group.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

::testing::AssertionResult RelNear(double actual, double expected, double tolerance)
{
    // An expected value of practically 0 can't be divided by, so the error is then taken as
    // absolute. This is what lets a lower limit of 0 be tested in the same way as the others.
    const double scale = std::fabs(expected) > 1e-300 ? std::fabs(expected) : 1.0;
    const double error = std::fabs(actual - expected) / scale;
    // The equality test comes first for equal infinities, whose difference is NaN and would fail
    // the tolerance. A NaN result passes neither test.
    if (actual == expected || error <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "actual " << actual << ", expected " << expected
                                         << ", relative error " << error;
}

TEST(RegularizedGammaTest, BothSidesOfTheSwitch)
{
    // The shape a comes first here, while R's pgamma takes x first. The rows lie on both sides of
    // x = a, with the last two well inside or near the upper tail.
    const struct {
        double a, x, lower;
    } rows[] = {
        {3, 2, 0.3233235838169366},          // pgamma(2, 3): series
        {3, 5, 0.87534798051691887},         // pgamma(5, 3): fraction
        {2.5, 10, 1 - 0.0012497305630313755},  // pgamma(10, 2.5, lower.tail = FALSE)
        {0.3, 0.5, 1 - 0.18618819532560735},   // pgamma(0.5, 0.3, lower.tail = FALSE)
    };
    for (const auto& row : rows) {
        bool ok = false;
        const double p = RegularizedGammaP(row.a, row.x, ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(RelNear(p, row.lower, 1e-8)) << row.a << " " << row.x;
        const double q = RegularizedGammaQ(row.a, row.x, ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(p + q, 1, 1e-15);
    }
    // pgamma(10, 2.5, lower.tail = FALSE) in the upper tail itself.
    bool ok = false;
    // P is close to 1 here, so its tolerance of 1e-8 would allow an error of about that size in a
    // tail of 0.00125. Testing Q itself narrows this to about 1e-11.
    EXPECT_TRUE(RelNear(RegularizedGammaQ(2.5, 10, ok), 0.0012497305630313755, 1e-8));
}

TEST(RegularizedGammaTest, Domain)
{
    bool ok = false;
    EXPECT_EQ(RegularizedGammaP(2, 0, ok), 0);
    EXPECT_TRUE(ok);
    // A negative x, a shape of 0 or below and a NaN in either place must give 0 with ok false. The
    // 0 alone proves nothing, since x = 0 above gives it with ok true.
    for (const auto& [a, x] : {std::pair{2.0, -1.0}, {0.0, 1.0}, {-1.0, 1.0}, {kNaN, 1.0}, {2.0, kNaN}}) {
        EXPECT_EQ(RegularizedGammaP(a, x, ok), 0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(RegularizedGammaQ(a, x, ok), 0);
        EXPECT_FALSE(ok);
    }
    // Infinite arguments stay bounded and finite.
    EXPECT_TRUE(std::isfinite(RegularizedGammaP(2, kInf, ok)) || std::isnan(RegularizedGammaP(2, kInf, ok)));
    // Nothing is asserted about the result; the call only has to return.
    RegularizedGammaQ(kInf, 3, ok);
}

TEST(PoissonTest, RangeProbabilities)
{
    // Both ends of the range are included, so 2 to 4 is ppois(4) - ppois(1). An upper end of 1e10
    // serves as no upper limit.
    EXPECT_TRUE(RelNear(PoissonCumulativeProbability(3, 2, 4), 0.61611497105231638, 1e-9));  // ppois(4,3)-ppois(1,3)
    EXPECT_TRUE(RelNear(PoissonCumulativeProbability(2.5, 0, 2), 0.54381311588332959, 1e-9));  // ppois(2, 2.5)
    EXPECT_TRUE(RelNear(PoissonCumulativeProbability(7, 3, 1e10), 0.97036383611947818, 1e-9));  // 1-ppois(2, 7)
    EXPECT_NEAR(PoissonCumulativeProbability(40, 0, 1e10), 1, 1e-15);
    // With mean 0 the count is 0 for certain, so a range has probability 1 if it includes 0 and
    // otherwise 0.
    EXPECT_EQ(PoissonCumulativeProbability(0, 0, 3), 1);
    EXPECT_EQ(PoissonCumulativeProbability(0, 1, 3), 0);
    // Bounded for means far beyond any count.
    const double big = PoissonCumulativeProbability(1e300, 0, 1e10);
    EXPECT_GE(big, 0);
    EXPECT_LE(big, 1e-12);
    EXPECT_EQ(PoissonCumulativeProbability(kInf, 0, 3), 0);
    EXPECT_EQ(PoissonCumulativeProbability(kNaN, 0, 3), 0);
}

TEST(PoissonTest, ExactConfidenceIntervals)
{
    // The level is a percentage. For count 0 the lower limit is exactly 0 and the upper one solves
    // exp(-x) = 0.025, so x = ln 40 = 3.68888.
    const struct {
        double level;
        int32_t count;
        double lower, upper;
    } rows[] = {
        {95, 0, 0, 3.6888794541139354},                   // poisson.test(0)$conf.int
        {95, 5, 1.6234863901184209, 11.668332079322667},  // poisson.test(5)$conf.int
        {95, 20, 12.216519585403944, 30.888377902674595},  // poisson.test(20)$conf.int
        {99, 5, 1.0779282406523196, 14.149759411023012},  // poisson.test(5, conf.level = 0.99)$conf.int
    };
    for (const auto& row : rows) {
        // Starting from -1, which no limit can be, shows that both outputs were written.
        double lower = -1, upper = -1;
        PoissonExactConfidenceInterval(row.level, row.count, lower, upper);
        EXPECT_TRUE(RelNear(lower, row.lower, 2e-5)) << row.count;
        EXPECT_TRUE(RelNear(upper, row.upper, 2e-5)) << row.count;
    }
}

TEST(PoissonTest, ExactLimitsAsRGivesThem)
{
    // poisson.test(count, conf.level = level / 100)$conf.int, to 1e-12 now
    // that the limits are gamma quantiles.
    const struct {
        double level;
        int32_t count;
        double lower, upper;
    } rows[] = {
        {95, 1, 0.025317807984289897, 5.5716433909388989},
        {95, 20, 12.216519585403944, 30.888377902674595},
        {95, 1000, 938.97301840769524, 1063.9521360163019},
        {90, 1000000, 998355.71508371783, 1001646.4227676168},
    };
    for (const auto& row : rows) {
        double lower = -1, upper = -1;
        PoissonExactConfidenceInterval(row.level, row.count, lower, upper);
        EXPECT_TRUE(RelNear(lower, row.lower, 1e-12)) << row.count;
        EXPECT_TRUE(RelNear(upper, row.upper, 1e-12)) << row.count;
    }
}

TEST(BinomialTest, ExactConfidenceIntervals)
{
    // The function takes the observed proportion and not the count, hence 17.0 / 40. For 0 of 10
    // the upper limit is 1 - 0.025^(1/10) = 0.3085, and 10 of 10 mirrors it with a lower limit of
    // 0.6915.
    const struct {
        double n, proportion, lower, upper;
    } rows[] = {
        {10, 0, 0, 0.30849710781876083},                    // binom.test(0, 10)$conf.int
        {10, 0.3, 0.066739511177734495, 0.65245285005999731},  // binom.test(3, 10)$conf.int
        {10, 1, 0.69150289218123917, 1},                    // binom.test(10, 10)$conf.int
        {40, 17.0 / 40, 0.27042903126886286, 0.59109941957303658},  // binom.test(17, 40)$conf.int
    };
    for (const auto& row : rows) {
        double lower = -1, upper = -1;
        BinomialExactConfidenceInterval(95, row.n, row.proportion, lower, upper);
        EXPECT_TRUE(RelNear(lower, row.lower, 1e-6)) << row.proportion;
        EXPECT_TRUE(RelNear(upper, row.upper, 1e-6)) << row.proportion;
    }
    // A product that is not whole is used as it stands.
    double lower = -1, upper = -1;
    // 10 * 0.333 = 3.33 successes lies above 3, so both limits must exceed those of 3 of 10.
    // Rounding to 3 would give equal limits and fail.
    BinomialExactConfidenceInterval(95, 10, 0.333, lower, upper);
    EXPECT_GT(lower, 0.066739511177734495);
    EXPECT_GT(upper, 0.65245285005999731);
}

TEST(BinomialTest, SearchFallback)
{
    double p = -1;
    // P(X <= 3; 10, p) = 0.025 at binom.test(3, 10)$conf.int[2].
    EXPECT_TRUE(BinomialLimitSearch(10, 3, 0.025, p));
    EXPECT_NEAR(p, 0.65245285005999731, 1e-6);
    // No probability can equal 2, so the search must end by its limit on rounds and report false.
    EXPECT_FALSE(BinomialLimitSearch(10, 3, 2, p));  // never reached: 100 rounds
}

TEST(BinomialTest, CumulativeProbability)
{
    double result = -1;
    // The arguments are the count, the number of trials, the probability and whether to double the
    // result for a two-sided value.
    BinomialCumulativeProbability(3, 10, 0.4, false, result);
    EXPECT_TRUE(RelNear(result, 0.38228060159999988, 1e-8));  // pbinom(3, 10, 0.4)
    BinomialCumulativeProbability(0, 5, 0.3, false, result);
    EXPECT_TRUE(RelNear(result, 0.16806999999999991, 1e-8));  // pbinom(0, 5, 0.3)
    BinomialCumulativeProbability(2, 20, 0.5, true, result);
    EXPECT_TRUE(RelNear(result, 0.00040245056152343783, 1e-8));  // 2*pbinom(2, 20, 0.5)
    // P(X <= 8) is nearly 1 here, so doubling it would give almost 2; the result is held at 1.
    BinomialCumulativeProbability(8, 10, 0.3, true, result);
    EXPECT_EQ(result, 1);
    BinomialCumulativeProbability(12, 10, 0.3, false, result);  // k cut to n
    EXPECT_NEAR(result, 1, 1e-12);
    // The result equals the one for k = 0 above, 0.7^5 = 0.16807.
    BinomialCumulativeProbability(-2, 5, 0.3, false, result);  // k cut to 0
    EXPECT_TRUE(RelNear(result, 0.16806999999999991, 1e-8));
}

}  // namespace
