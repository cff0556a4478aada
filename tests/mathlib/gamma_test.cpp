// Gamma, GammaLn, Gamma2 and Beta through the exports, against R.
#include <cmath>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

#include "mathlib/gamma.h"

namespace {

struct Row {
    double x, expected;
};

// A value formed as exp(v) carries v's rounding times |v|: the tolerance
// grows with the size of the logarithm.
double Tolerance(double expected, double relative)
{
    // For gamma(150), about 3.8e260, the logarithm is about 600, so a relative 1e-14 becomes
    // 6e-12. Near an expected value of 1 the logarithm vanishes and the floor of 1.0 keeps the
    // plain relative tolerance. The expected value must not be 0, whose logarithm is infinite.
    const double logSize = std::fabs(std::log(std::fabs(expected)));
    return relative * std::fabs(expected) * std::max(1.0, logSize);
}

TEST(GammaTest, MatchesR)
{
    // gamma(x) in R
    const Row rows[] = {
        {0.29999999999999999, 2.9915689876875908}, {0.5, 1.7724538509055161},
        {0.999, 1.0005782056293586},               {1.5, 0.88622692545275805},
        {2.7000000000000002, 1.5446858458505939},  {5, 24},
        {7.25, 1155.3810139199895},                {11.5, 11899423.083962262},
        {12, 39916800},                            {20.5, 5.406242982335072e+17},
        {55.299999999999997, 7.6664926826815212e+71}, {100.09999999999999, 1.4784544946513512e+156},
        {150, 3.8089226376305589e+260},            {171.5, 9.4833675668258129e+307},
    };
    for (const Row& r : rows) {
        int ok = -1;
        const double value = Gamma(r.x, &ok);
        EXPECT_EQ(ok, 1) << r.x;
        // Below 12 the plain relative tolerance applies; from 12 on the allowance for a value
        // formed through its logarithm is added. The expected values in this table are positive,
        // so the first branch needs no fabs.
        const double tolerance = r.x < 12 ? 1e-14 * r.expected : Tolerance(r.expected, 1e-14);
        EXPECT_NEAR(value, r.expected, tolerance) << r.x;
    }
}

TEST(GammaTest, EdgeCases)
{
    int ok = -1;
    EXPECT_EQ(Gamma(5, &ok), 24);
    EXPECT_EQ(ok, 1);
    const double x = 0.0005;
    // Close to the pole at 0 a first-order formula is expected: 0.0005 * 1.0002886 inverted gives
    // about 1999.42. EXPECT_DOUBLE_EQ allows 4 units in the last place.
    EXPECT_DOUBLE_EQ(Gamma(x, &ok), 1 / (x * (1 + 0.5772156649015329 * x)));
    EXPECT_EQ(ok, 1);
    // gamma(172) is 171!, about 1.2e309 and beyond the largest double, whereas 171.5 in the table
    // above still fits. Zero, negative and non-finite arguments fail the same way.
    const double failures[] = {172, -1, 0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    for (double f : failures) {
        // Reset for each argument, so that a 0 left by the previous failure cannot pass for a new
        // one.
        ok = -1;
        EXPECT_EQ(Gamma(f, &ok), 0) << f;
        EXPECT_EQ(ok, 0) << f;
    }
}

TEST(GammaLnTest, MatchesR)
{
    // lgamma(x) in R
    const Row rows[] = {
        {0.001, 6.9071788853838534},       {0.29999999999999999, 1.0957979948180756},
        {1.5, -0.12078223763524518},       {3.7000000000000002, 1.4280723266653881},
        {11.5, 16.292000476567242},        {12, 17.50230784587389},
        {30.199999999999999, 71.934602968394969}, {1000, 5905.2204232091808},
        {1000000, 12815504.569147611},     {9.9999999999999997e+199, 4.595170185988091e+202},
    };
    for (const Row& r : rows) {
        int ok = -1;
        EXPECT_NEAR(GammaLn(r.x, &ok), r.expected, 1e-14 * std::fabs(r.expected)) << r.x;
        EXPECT_EQ(ok, 1);
    }
    int ok = -1;
    // A failure returns 0, which is also the true logarithm at 1 and 2, so a caller can tell the
    // two apart only by the flag.
    EXPECT_EQ(GammaLn(-2, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(GammaLn(std::numeric_limits<double>::quiet_NaN(), &ok), 0);
    EXPECT_EQ(ok, 0);
}

TEST(GammaLnTest, SwitchesToStirlingAtTwelve)
{
    // Below 12 the value is ln of Gamma itself, from 12 on Stirling's series;
    // both sides agree with R's lgamma to full precision.
    int ok;
    int inner;
    EXPECT_DOUBLE_EQ(GammaLn(11.5, &ok), std::log(Gamma(11.5, &inner)));
    // gamma(12) is 11! = 39916800, whose logarithm is about 17.5; the tolerance is thus a relative
    // 1e-15.
    EXPECT_NEAR(GammaLn(12, &ok), std::log(39916800.0), 1e-15 * 17.5);
}

TEST(Gamma2Test, MatchesR)
{
    // gamma(x) in R
    const Row rows[] = {
        {-9.5, 2.7721279115751022e-06},   {-5.2999999999999998, 0.019241658279893072},
        {-0.5, -3.5449077018110322},      {-0.01, -100.58719796441079},
        {0.20000000000000001, 4.5908437119988026}, {1, 1},
        {3.2999999999999998, 2.6834373819557684}, {9.9000000000000004, 289867.70384010958},
        {10.5, 1133278.3889487833},       {15.25, 170491265198.1922},
        {33.299999999999997, 7.4875775965225547e+35}, {49, 1.2413915592536073e+61},
        {50.5, 4.2904629123520087e+63},   {77.700000000000003, 3.9389196384290315e+112},
        {120.25, 1.8436071562551269e+197}, {170.5, 5.5620924145600654e+305},
        {-20.5, -2.834656574391336e-19},  {-100.3, -1.0431432495783199e-158},
        {-169.90000000000001, 2.3417755968509504e-306},
    };
    for (const Row& r : rows) {
        // Up to 10 in absolute value the plain relative tolerance holds on both sides of 0. Beyond
        // that the results run from 1e-306 to 1e305, and the tolerance grows with their logarithm.
        const double tolerance =
            std::fabs(r.x) <= 10 ? 1e-14 * std::fabs(r.expected) : Tolerance(r.expected, 1e-14);
        EXPECT_NEAR(Gamma2(r.x), r.expected, tolerance) << r.x;
    }
}

TEST(Gamma2Test, PolesAndLimits)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(Gamma2(-0.5), -2 * std::sqrt(M_PI));
    // The sign of the infinity at a pole is part of the expected behaviour: negative at 0 and -1,
    // positive at -2 and -11.
    EXPECT_EQ(Gamma2(0), -inf);
    EXPECT_EQ(Gamma2(-1), -inf);
    EXPECT_EQ(Gamma2(-2), inf);
    EXPECT_EQ(Gamma2(-11), inf);
    EXPECT_EQ(Gamma2(172), inf);
    // Far on the negative side the expected result is 0, even at an integer such as this one,
    // unlike the poles checked above.
    EXPECT_EQ(Gamma2(-171), 0);
    EXPECT_EQ(Gamma2(inf), inf);
    EXPECT_EQ(Gamma2(-inf), 0);
    EXPECT_TRUE(std::isnan(Gamma2(std::numeric_limits<double>::quiet_NaN())));
    // 29! has more significant bits than a double holds, so the product is rounded on the way. The
    // exact comparison depends on multiplying upwards from 2 in this order.
    double product = 1;
    for (int i = 2; i <= 29; ++i) product *= i;
    EXPECT_EQ(Gamma2(30), product);
}

TEST(BetaTest, MatchesR)
{
    // beta(a, b) in R
    const struct {
        double a, b, expected;
    } rows[] = {
        {0.5, 0.5, 3.1415926535897936},  {1, 1, 1},
        {2.5, 3.5, 0.036815538909255388}, {10, 0.1, 7.5913800009109877},
        {30, 40, 1.0539424603796203e-21}, {0.01, 0.02, 149.95171626299174},
    };
    for (const auto& r : rows) {
        // The result comes back through the pointer and the return value is the status; -1 is not
        // a value any row expects.
        double value = -1;
        EXPECT_EQ(Beta(r.a, r.b, &value), 1);
        // For beta(30, 40), about 1e-21, the logarithm is about -48, so the relative tolerance
        // widens to about 4.8e-13.
        EXPECT_NEAR(value, r.expected, Tolerance(r.expected, 1e-14)) << r.a << " " << r.b;
    }
}

TEST(BetaTest, NaNInEitherArgumentGivesNaN)
{
    // beta(NaN, 1) and beta(1, NaN) are NaN in R; the ordering of the two
    // arguments must not lose the NaN to the other one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is tried in each position, beside a small and a larger partner and beside another NaN,
    // since comparisons with NaN are false and a minimum or maximum may return either argument.
    for (const auto& [a, b] : {std::pair{nan, 1.0}, std::pair{1.0, nan}, std::pair{nan, 20.0},
                               std::pair{20.0, nan}, std::pair{nan, nan}}) {
        double value = -1;
        // The status is not checked here, just the value; the -1 it starts from would fail the
        // test if nothing were written.
        Beta(a, b, &value);
        EXPECT_TRUE(std::isnan(value)) << a << " " << b;
    }
}

}  // namespace
