// The compact incomplete beta of the two-sided t functions, and the Lanczos
// log-gamma that the binomial variate shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mathlib/regularized_beta.h"

using namespace mathlib;

TEST(LogGammaLanczos, MatchesReference)
{
    // lgamma(x); the six-term approximation is good to about 2e-10
    const double rows[][2] = {
        {0.1, 2.252712651734206},   {0.5, 0.57236494292470008},        {1, 0},
        {3.7, 1.4280723266653881},  {25, 54.784729398112312},          {170.5, 704.00442773420468},
        {100000, 1051287.7089736569},
    };
    for (const auto& r : rows) EXPECT_NEAR(LogGammaLanczos(r[0]), r[1], 2e-10 * std::max(1.0, std::fabs(r[1]))) << r[0];
}

TEST(RegularizedBeta, ValueAndDomain)
{
    int ok = -1;
    // pbeta(0.3, 2.5, 4)
    EXPECT_NEAR(RegularizedBeta(2.5, 4, 0.3, &ok), 0.35219758590676714, 1e-9);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(RegularizedBeta(2.5, 4, 1, &ok), 1);
    EXPECT_EQ(ok, 1);
    for (double x : {0.0, -0.5, 1.5, std::nan("")}) {
        ok = -1;
        EXPECT_EQ(RegularizedBeta(2.5, 4, x, &ok), 0) << x;
        EXPECT_EQ(ok, 0) << x;
    }
}

TEST(BetaContinuedFraction, GivesUpAfter200Iterations)
{
    // Near the mean of a very concentrated beta the fraction needs far more
    // than 200 terms.
    int ok = -1;
    EXPECT_EQ(BetaContinuedFraction(1e7, 1e7, 0.499999, &ok), 0);
    EXPECT_EQ(ok, 0);
    double p = -1;
    ok = -1;
    p = RegularizedBeta(1e7, 1e7, 0.499999, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(std::isnan(p));
}
