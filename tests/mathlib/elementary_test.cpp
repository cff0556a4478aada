// Eps, AlmostEqual and the C-library wrappers through the exports.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "mathlib/elementary.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal even to itself, so results that should be NaN are tested with isnan instead
// of EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EpsTest, SpacingAboveTheMagnitude)
{
    EXPECT_EQ(Eps(1), std::ldexp(1.0, -52));
    EXPECT_EQ(Eps(0), std::numeric_limits<double>::denorm_min());
    // 1e20 lies between 2^66 and 2^67, where neighbouring doubles are 2^(66 - 52) = 2^14 = 16384
    // apart.
    EXPECT_EQ(Eps(1e20), 16384);
    EXPECT_EQ(Eps(-2), std::ldexp(1.0, -51));
    EXPECT_EQ(Eps(2), std::ldexp(1.0, -51));
    // The next value above the largest double is infinity, so the gap is infinite too.
    EXPECT_EQ(Eps(std::numeric_limits<double>::max()), kInf);
}

TEST(AlmostEqualTest, FourUnitsInTheLastPlace)
{
    const double one = 1;
    // The limit is inclusive: 4 steps apart still counts as equal, 5 does not. Infinity is one
    // step above the largest double and so equals it here, while NaN equals nothing.
    const struct {
        double a, b;
        int expected;
    } rows[] = {
        {0.1 + 0.2, 0.3, 1},
        {one, one + 4 * std::ldexp(1.0, -52), 1},
        {one, one + 5 * std::ldexp(1.0, -52), 0},
        {0.0, -0.0, 1},
        // Across zero: the two smallest subnormals of each sign are 4 apart.
        {2 * std::numeric_limits<double>::denorm_min(), -2 * std::numeric_limits<double>::denorm_min(), 1},
        {3 * std::numeric_limits<double>::denorm_min(), -2 * std::numeric_limits<double>::denorm_min(), 0},
        {kInf, std::numeric_limits<double>::max(), 1},
        {kInf, -kInf, 0},
        {-1.0, 1.0, 0},
        {kNaN, kNaN, 0},
        {kNaN, 1.0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(AlmostEqual(r.a, r.b), r.expected) << r.a << " " << r.b;
        // The swapped call checks that the order of the arguments does not matter.
        EXPECT_EQ(AlmostEqual(r.b, r.a), r.expected) << r.b << " " << r.a;
    }
}

TEST(ElementaryWrappersTest, OkAlwaysSetAndCLibraryValues)
{
    // The flag is set to -1 before these calls so that a 1 proves it was written, even where the
    // result is NaN or infinite.
    int ok = -1;
    EXPECT_TRUE(std::isnan(Pow(-8, 1.0 / 3, &ok)));
    EXPECT_EQ(ok, 1);
    ok = -1;
    EXPECT_TRUE(std::isnan(ACos(2, &ok)));
    EXPECT_EQ(ok, 1);
    ok = -1;
    EXPECT_EQ(Cosh(1000, &ok), kInf);
    EXPECT_EQ(ok, 1);
    ok = -1;
    EXPECT_TRUE(std::isnan(ASin(-1.5, &ok)));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(ATan(1, &ok), std::atan(1.0));
    EXPECT_EQ(Sinh(0.5, &ok), std::sinh(0.5));
    EXPECT_EQ(Tanh(-0.5, &ok), std::tanh(-0.5));
    // The remainder takes the sign of the dividend: -7 = -2 * 3 - 1.
    EXPECT_EQ(Mod(-7, 3), -1);
    EXPECT_EQ(Mod(7, -3), 1);
    EXPECT_EQ(Ceil(-1.5), -1);
    EXPECT_EQ(Floor(-1.5), -2);
    EXPECT_EQ(Atan2(1, -1), 3 * M_PI / 4);
    // The squares would be near 1e601 and overflow, although the result itself fits.
    EXPECT_EQ(Hypot(3e300, 4e300), 5e300);
}

TEST(ElementaryWrappersTest, InverseHyperbolicByTheirLogarithms)
{
    // asinh(0.5), acosh(2), atanh(0.5) in R
    int ok = -1;
    EXPECT_NEAR(ASinh(0.5, &ok), 0.48121182505960347, 1e-15);
    EXPECT_NEAR(ACosh(2, &ok), 1.3169578969248166, 1e-15);
    EXPECT_NEAR(ATanh(0.5, &ok), 0.54930614433405478, 1e-15);
    EXPECT_EQ(ok, 1);
    // The ends of the domains: atanh reaches infinity at 1, and acosh has no real value below 1.
    // The flag stays 1 in both cases.
    EXPECT_EQ(ATanh(1, &ok), kInf);
    EXPECT_TRUE(std::isnan(ACosh(0.5, &ok)));
    EXPECT_EQ(ok, 1);
}

}  // namespace
