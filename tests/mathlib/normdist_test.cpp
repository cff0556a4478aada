// The standard normal tail away from 0 and the normal quantile.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathlib/qvmath.h"
#include "near.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TailRow {
    double z, p, tolerance;
};

// pnorm(-abs(z)): both signs give the tail beyond z away from 0
const TailRow kTails[] = {
    {-38, 0, 1e-11},
    {-9, 1.1285884059538408e-19, 1e-11},
    {-5.9000000000000004, 1.8175078630994284e-09, 1e-13},
    {-5.6568542480000001, 7.70862901714047e-09, 1e-13},
    {-3, 0.0013498980316300946, 1e-13},
    {-1.96, 0.024997895148220428, 1e-13},
    {-0.66291, 0.25369409838974, 1e-13},
    {-0.29999999999999999, 0.38208857781104733, 1e-13},
    {0.5, 0.30853753872598694, 1e-13},
    {0.69999999999999996, 0.24196365222307298, 1e-13},
    {1.96, 0.024997895148220428, 1e-13},
    {5.5999999999999996, 1.071759025831093e-08, 1e-13},
    {6, 9.8658764503769809e-10, 1e-13},
    {12, 1.776482112077679e-33, 1e-11},
    {37, 5.7255712225245771e-300, 1e-11},
};

struct QuantileRow {
    double p, z;
};

// qnorm(p)
const QuantileRow kQuantiles[] = {
    {2.5e-308, -37.516276341499839},
    {1e-300, -37.047096299361201},
    {1e-50, -14.933337534788489},
    {1e-15, -7.9413453261709952},
    {1e-10, -6.3613409024040557},
    {0.0001, -3.71901648545568},
    {0.025000000000000001, -1.9599639845400538},
    {0.29999999999999999, -0.52440051270804067},
    {0.80000000000000004, 0.84162123357291441},
    {0.97499999999999998, 1.9599639845400536},
    {0.99999000000000005, 4.2648907939238399},
    {1 - 1e-15, 7.9414444874159766},
};

}  // namespace

TEST(NormDist, TailAwayFromZeroMatchesReference)
{
    for (const TailRow& row : kTails) {
        double p = -1;
        ASSERT_EQ(NormDist(row.z, &p), 1);
        EXPECT_TRUE(RelNear(p, row.p, row.tolerance)) << row.z;
    }
}

TEST(NormDist, SymmetricAndCentre)
{
    double lower = 0, upper = 0, centre = 0;
    ASSERT_EQ(NormDist(-1.96, &lower), 1);
    ASSERT_EQ(NormDist(1.96, &upper), 1);
    EXPECT_EQ(lower, upper);
    EXPECT_NEAR(lower, 0.0249979, 5e-8);
    ASSERT_EQ(NormDist(0, &centre), 1);
    EXPECT_EQ(centre, 0.5);
}

TEST(NormDist, BeyondTheSmallestNormalIsZero)
{
    double p = -1;
    ASSERT_EQ(NormDist(-40, &p), 1);
    EXPECT_EQ(p, 0);
    ASSERT_EQ(NormDist(kInf, &p), 1);
    EXPECT_EQ(p, 0);
}

TEST(NormDist, NaNFails)
{
    double p = 0.3;
    EXPECT_EQ(NormDist(kNaN, &p), 0);
    EXPECT_EQ(p, 0);
}

TEST(NormDistInv, QuantilesMatchReference)
{
    for (const QuantileRow& row : kQuantiles) {
        double z = 0;
        ASSERT_EQ(NormDistInv(row.p, &z), 1) << row.p;
        // Newton's method stops at a relative step below 1e-13.
        EXPECT_TRUE(RelNear(z, row.z, 1e-12)) << row.p;
    }
    double z = 0;
    ASSERT_EQ(NormDistInv(0.975, &z), 1);
    EXPECT_NEAR(z, 1.959964, 5e-7);
}

TEST(NormDistInv, DirectApproximationHoldsFullDoubleAccuracy)
{
    // The rational approximation reaches about 1e-16 in every region: the
    // centre, the near tail (r <= 5) and the far tail, either side.
    for (const QuantileRow& row : kQuantiles) {
        double z = 0;
        ASSERT_EQ(NormDistInv(row.p, &z), 1) << row.p;
        EXPECT_TRUE(RelNear(z, row.z, 2e-15)) << row.p;
    }
    // R: qnorm(0.075), the edge of the centre, and qnorm(0.5)
    double z = 1;
    ASSERT_EQ(NormDistInv(0.075, &z), 1);
    EXPECT_TRUE(RelNear(z, -1.4395314709384557, 2e-15));
    ASSERT_EQ(NormDistInv(0.5, &z), 1);
    EXPECT_EQ(z, 0.0);
}

TEST(NormDistInv, ARefinementThatCannotSettleFails)
{
    // Below the smallest normal double the distribution function is 0 to
    // the library and Newton's steps never settle (R: qnorm(1e-320) is
    // -38.269125343032648): a failure with NaN, never the rough start value.
    for (double p : {1e-320, 4.9406564584124654e-324}) {
        double z = 0;
        EXPECT_EQ(NormDistInv(p, &z), 0) << p;
        EXPECT_TRUE(std::isnan(z)) << p;
    }
}

TEST(NormDistInv, OutsideTheOpenIntervalFailsWithNaN)
{
    // Once "success" whatever p was; the caller could not tell NaN from a value.
    for (double p : {0.0, 1.0, -0.5, 1.5, kNaN, kInf}) {
        double z = 0;
        EXPECT_EQ(NormDistInv(p, &z), 0) << p;
        EXPECT_TRUE(std::isnan(z)) << p;
    }
}
