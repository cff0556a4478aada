// Bessel functions of integer order through the exports, against R.
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "mathlib/bessel.h"

namespace {

struct Row {
    double x;
    int n;
    double expected;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(BesselITest, MatchesRWithinPolynomialBounds)
{
    // besselI(x, n) in R. The published bounds of the polynomials: 1.6e-7
    // relative below 3.75; above, 1.9e-7 (I0) and 2.2e-7 (I1) absolute on
    // the bracket of about 0.3989, that is up to 5.5e-7 relative.
    const Row rows[] = {
        {0.1, 0, 1.0025015629340956},  {1, 0, 1.2660658777520082},
        {3.7, 0, 8.7386175241693955},  {3.8, 0, 9.5168880260989557},
        {10, 0, 2815.7166284662553},   {50, 0, 2.9325537838493358e+20},
        {0.1, 1, 0.050062526047092701}, {2, 1, 1.5906368546373291},
        {3.75, 1, 7.7800152298244152}, {20, 1, 42454973.385127775},
        {1, 2, 0.13574766976703828},   {5, 2, 17.505614966624236},
        {5, 3, 10.331150169151138},    {0.5, 5, 8.2231713131092646e-06},
        {10, 10, 21.891706163723381},  {30, 7, 341954833059.76935},
        {2, 20, 4.3105605761095475e-19},
    };
    for (const Row& r : rows) {
        int ok = -1;
        const double bound = std::fabs(r.x) < 3.75 ? 2e-7 : 5.5e-7;
        EXPECT_NEAR(BesselI(r.x, r.n, &ok), r.expected, bound * r.expected) << r.x << " " << r.n;
        EXPECT_EQ(ok, 1);
    }
}

TEST(BesselITest, SymmetryAndFailures)
{
    int ok = -1;
    EXPECT_EQ(BesselI(0, 0, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BesselI(2, -1, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BesselI(-5, 1, &ok), -BesselI(5, 1, &ok));
    EXPECT_EQ(BesselI(-5, 2, &ok), BesselI(5, 2, &ok));
    EXPECT_EQ(BesselI(-5, 3, &ok), -BesselI(5, 3, &ok));
    EXPECT_EQ(BesselI(-1, 0, &ok), BesselI(1, 0, &ok));
    // I1 is odd in the asymptotic range too.
    EXPECT_EQ(BesselI(-10, 1, &ok), -BesselI(10, 1, &ok));
}

TEST(BesselITest, ExtremeArgumentsEndQuickly)
{
    int ok = -1;
    // The start index of the recurrence needs 64 bits for the largest order;
    // the value lies far below the smallest double.
    EXPECT_EQ(BesselI(1, INT_MAX, &ok), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(BesselI(-1, INT_MAX, &ok), 0);
    EXPECT_TRUE(std::signbit(BesselI(-1, INT_MAX, &ok)));
    EXPECT_EQ(BesselI(1000, 5, &ok), kInf);
    EXPECT_EQ(BesselI(-1000, 5, &ok), -kInf);
    EXPECT_TRUE(std::isnan(BesselI(kNaN, 5, &ok)));
    EXPECT_FALSE(std::isfinite(BesselI(kInf, 3, &ok)));
}

TEST(BesselKTest, MatchesRWithinPolynomialBounds)
{
    // besselK(x, n) in R
    const Row rows[] = {
        {0.1, 0, 2.4270690247020168},  {1, 0, 0.42102443824070834},
        {2, 0, 0.11389387274953346},   {2.5, 0, 0.062347553200366196},
        {10, 0, 1.7780062316167654e-05}, {0.1, 1, 9.853844780870606},
        {1.9, 1, 0.15966015303266762}, {3, 1, 0.040156431128194191},
        {20, 1, 5.8830579695570373e-10}, {1, 2, 1.6248388986351774},
        {5, 3, 0.0082917684152309309}, {0.5, 5, 12097.979476096394},
        {10, 10, 0.00161425530039067},
    };
    for (const Row& r : rows) {
        int ok = -1;
        EXPECT_NEAR(BesselK(r.x, r.n, &ok), r.expected, 2e-7 * r.expected) << r.x << " " << r.n;
        EXPECT_EQ(ok, 1);
    }
}

TEST(BesselKTest, FailuresAndExtremes)
{
    int ok = -1;
    EXPECT_EQ(BesselK(0, 1, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BesselK(1, -2, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(std::isnan(BesselK(-1, 0, &ok)));
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(std::isnan(BesselK(-1, 4, &ok)));
    EXPECT_EQ(BesselK(1, INT_MAX, &ok), kInf);
    EXPECT_EQ(BesselK(kInf, INT_MAX, &ok), 0);
    EXPECT_EQ(ok, 1);
}

TEST(BesselJTest, MatchesR)
{
    // besselJ(x, n) in R; near a zero the comparison is absolute.
    const Row rows[] = {
        {0, 0, 1},
        {1, 0, 0.76519768655796661},
        {2.4048255576957729, 0, 0},
        {10, 0, -0.24593576445134827},
        {3.8317059702075125, 1, -9.335846914555858e-17},
        {7.5, 1, 0.1352484275797054},
        {1, 2, 0.11490348493190049},
        {10, 5, -0.23406152818679363},
        {50, 20, -0.11670435275957976},
        {0.1, 8, 9.6854292315946486e-16},
    };
    for (const Row& r : rows) {
        int ok = -1;
        const double value = BesselJ(r.x, r.n, &ok);
        EXPECT_EQ(ok, 1);
        EXPECT_NEAR(value, r.expected, std::max(1e-14 * std::fabs(r.expected), 1e-15))
            << r.x << " " << r.n;
    }
    int ok = -1;
    EXPECT_EQ(BesselJ(0, 0, &ok), 1);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(BesselJ(1, -1, &ok), 0);
    EXPECT_EQ(ok, 0);
    // J_n(-x) = (-1)^n J_n(x).
    EXPECT_EQ(BesselJ(-3, 1, &ok), -BesselJ(3, 1, &ok));
    EXPECT_EQ(BesselJ(-4, 2, &ok), BesselJ(4, 2, &ok));
    // An order far above the argument: the value is below the smallest
    // double, and the answer comes at once.
    EXPECT_EQ(BesselJ(5, INT_MAX, &ok), 0);
    EXPECT_EQ(ok, 1);
}

TEST(BesselYTest, MatchesR)
{
    // besselY(x, n) in R
    const Row rows[] = {
        {0.1, 0, -1.5342386513503665},
        {0.89357696627916749, 0, -8.8338905930294849e-19},
        {10, 0, 0.05567116728359961},
        {1, 1, -0.78121282130028891},
        {2.1971413260310171, 1, 2.601530204966047e-17},
        {7.5, 1, -0.25912851048611629},
        {1, 2, -1.6506826068162548},
        {10, 5, 0.13540304768936251},
        {50, 20, 0.016442633948115737},
        {0.5, 8, -106081857.51587981},
    };
    for (const Row& r : rows) {
        int ok = -1;
        const double value = BesselY(r.x, r.n, &ok);
        EXPECT_EQ(ok, 1);
        EXPECT_NEAR(value, r.expected, std::max(1e-14 * std::fabs(r.expected), 1e-15))
            << r.x << " " << r.n;
    }
    int ok = -1;
    EXPECT_EQ(BesselY(0, 0, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(BesselY(1, -3, &ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(std::isnan(BesselY(-1, 2, &ok)));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(BesselY(1, INT_MAX, &ok), -kInf);
}

}  // namespace
