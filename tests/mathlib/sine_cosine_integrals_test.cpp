// Si and Ci through the exports, against mpmath.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "mathlib/sine_cosine_integrals.h"

namespace {

// Compares SinIntegral and CosIntegral with reference values from 1e-200 to 1e6, and then checks
// zero, NaN and infinity. Both functions return 1 on success and write the result through a
// pointer. Negative arguments are compared with the positive results just computed.
TEST(SineCosineIntegralsTest, MatchMpmath)
{
    // mpmath.si(x), mpmath.ci(x) at 30 digits
    const struct {
        double x, si, ci;
    } rows[] = {
        {1e-200, 1.0e-200, -459.9398029339076},
        {1e-5, 9.9999999999444444e-6, -10.935709800093696},
        {0.1, 0.09994446110827695, -1.7278683866572966},
        {0.5, 0.49310741804306669, -0.1777840788066129},
        {1, 0.94608307036718301, 0.33740392290096813},
        {1.9, 1.5577753137488185, 0.44194034968159885},
        {2, 1.6054129768026948, 0.422980828774865},
        {2.1, 1.6486986362444188, 0.40051198784439639},
        {3, 1.8486525279994683, 0.11962978600800033},
        {5, 1.5499312449446741, -0.19002974965664388},
        {10, 1.658347594218874, -0.045456433004455373},
        {25, 1.5314825509999613, -0.0068485971797025909},
        {100, 1.5622254668890563, -0.0051488251426104921},
        {1000, 1.5702331219687712, 0.00082631551109068228},
        {1e6, 1.5707953900431191, -3.4999443892272049e-7},
    };
    for (const auto& r : rows) {
        double si = -1, ci = -1;
        EXPECT_EQ(SinIntegral(r.x, &si), 1);
        EXPECT_EQ(CosIntegral(r.x, &ci), 1);
        // The tolerance scales with the value, so small results such as Ci(1e6), about -3.5e-7,
        // are held to 14 digits too.
        EXPECT_NEAR(si, r.si, 1e-14 * std::fabs(r.si)) << r.x;
        EXPECT_NEAR(ci, r.ci, 1e-14 * std::fabs(r.ci)) << r.x;
        // Si is odd, Ci even.
        double sn, cn;
        SinIntegral(-r.x, &sn);
        CosIntegral(-r.x, &cn);
        // The comparison is exact: changing the sign of x must change nothing but the sign of Si.
        EXPECT_EQ(sn, -si);
        EXPECT_EQ(cn, ci);
    }
}

TEST(SineCosineIntegralsTest, ZeroAndNonFinite)
{
    double v = -1;
    EXPECT_EQ(CosIntegral(0, &v), 1);
    // Ci tends to minus infinity at 0, but the function answers with this finite number and still
    // reports success.
    EXPECT_EQ(v, -3.991680619069439e292);
    EXPECT_EQ(SinIntegral(0, &v), 1);
    EXPECT_EQ(v, 0);
    // No convergence: the flag says so and the value is 0.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double x : bad) {
        // The preset of -1 shows that the 0 was written by this call.
        v = -1;
        EXPECT_EQ(SinIntegral(x, &v), 0);
        EXPECT_EQ(v, 0);
        v = -1;
        EXPECT_EQ(CosIntegral(x, &v), 0);
        EXPECT_EQ(v, 0);
    }
}

}  // namespace
