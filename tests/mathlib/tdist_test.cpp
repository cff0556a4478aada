// Student's t: TDist and TDistInv over the distribution engine, and the
// self-contained two-sided pair ReadTTable and ReadTInvTable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathlib/qvmath.h"
#include "near.h"

namespace {

// Tests two routes to Student's t. TDist gives the upper tail for real degrees of freedom and
// TDistInv inverts it, while ReadTTable and ReadTInvTable do the same for the two-sided
// probability with whole degrees of freedom. Reference tables come first, followed by round trips,
// limits and refused arguments. The functions differ in what they leave behind on failure, and the
// tests fix that for each of them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The tolerance belongs to the row because far tails lose digits: most rows hold to 1e-13, the
// smallest probabilities to 1e-11.
struct TailRow {
    double df, t, q, tolerance;
};

// pt(t, df, lower.tail = FALSE)
const TailRow kUpperTail[] = {
    {0.5, -40, 0.94929510003525275, 1e-13},
    {0.5, -2.5, 0.79951473547335339, 1e-13},
    {0.5, -0.29999999999999999, 0.57757042393475455, 1e-13},
    {0.5, 0.69999999999999996, 0.34270033126038335, 1e-13},
    {0.5, 2, 0.22275744509156564, 1e-13},
    {0.5, 8, 0.11325254640378932, 1e-13},
    {0.5, 60, 0.041401455406332673, 1e-13},
    {1, -40, 0.99204391008797421, 1e-13},
    {1, -2.5, 0.87888105840915665, 1e-13},
    {1, -0.29999999999999999, 0.59277357907774231, 1e-13},
    {1, 0.69999999999999996, 0.30559988778578528, 1e-13},
    {1, 2, 0.14758361765043321, 1e-13},
    {1, 8, 0.039583424160565539, 1e-13},
    {1, 60, 0.0053046736326232691, 1e-13},
    {2.5, -40, 0.99992902182854748, 1e-13},
    {2.5, -2.5, 0.94771501846092232, 1e-13},
    {2.5, -0.29999999999999999, 0.60632881425240137, 1e-13},
    {2.5, 0.69999999999999996, 0.27170247159477401, 1e-13},
    {2.5, 2, 0.078695747878982966, 1e-13},
    {2.5, 8, 0.0038283220655217225, 1e-13},
    {2.5, 60, 2.5778805751734255e-05, 1e-13},
    {7, -40, 0.99999999920489102, 1e-13},
    {7, -2.5, 0.97950389070712363, 1e-13},
    {7, -0.29999999999999999, 0.61355497479893284, 1e-13},
    {7, 0.69999999999999996, 0.2532587760977999, 1e-13},
    {7, 2, 0.042809664281487983, 1e-13},
    {7, 8, 4.5574605854376834e-05, 1e-13},
    {7, 60, 4.6888003291645269e-11, 1e-11},
    {30, -40, 1, 1e-13},
    {30, -2.5, 0.99094217546596663, 1e-13},
    {30, -0.29999999999999999, 0.61687694735782361, 1e-13},
    {30, 0.69999999999999996, 0.24466022174983582, 1e-13},
    {30, 2, 0.02731252248149155, 1e-13},
    {30, 8, 3.1329112378503861e-09, 1e-13},
    {30, 60, 4.1556548067661204e-33, 1e-11},
    {1000, -40, 1, 1e-13},
    {1000, -2.5, 0.99371071609945461, 1e-13},
    {1000, -0.29999999999999999, 0.61788024791637786, 1e-13},
    {1000, 0.69999999999999996, 0.24204505699630124, 1e-13},
    {1000, 2, 0.022885173246625829, 1e-13},
    {1000, 8, 1.7133307411957424e-15, 1e-11},
    {1000, 60, 0, 1e-11},
    // far tails: pt(t, df, lower.tail = FALSE)
    {3, 400, 1.7228640336588949e-08, 1e-11},
    {30, 200, 9.5481355861553844e-49, 1e-11},
    {1000000, 30, 6.0100471168316661e-198, 1e-11},
    {2, 1e+20, 4.9999999999999996e-41, 1e-11},
    {100, -50, 1, 1e-11},
};

// q is an upper-tail probability, so a q above 0.5 belongs to a negative t. There is no tolerance
// field, as one bound serves the whole table.
struct QuantileRow {
    double df, q, t;
};

// qt(q, df, lower.tail = FALSE), rows where pt gives q back to 1e-13
const QuantileRow kQuantiles[] = {
    {1, 9.9999999999999995e-21, 3.1830988618379071e+19},
    {1, 1e-08, 31830988.618379056},
    {1, 0.001, 318.30883898555044},
    {1, 0.025000000000000001, 12.706204736174707},
    {1, 0.29999999999999999, 0.72654252800536101},
    {1, 0.80000000000000004, -1.376381920471174},
    {1, 0.97499999999999998, -12.706204736174694},
    {1, 0.99999899999999997, -318309.88617359026},
    {2.5, 9.9999999999999995e-21, 87654378.82280007},
    {2.5, 1e-08, 1389.2275830275426},
    {2.5, 0.001, 13.822193110865999},
    {2.5, 0.025000000000000001, 3.5746548420036932},
    {2.5, 0.29999999999999999, 0.59730773825231553},
    {2.5, 0.80000000000000004, -1.0101638747222388},
    {2.5, 0.97499999999999998, -3.5746548420036919},
    {2.5, 0.99999899999999997, -220.17342917570477},
    {7, 9.9999999999999995e-21, 1445.791980811437},
    {7, 1e-08, 27.802283188119898},
    {7, 0.001, 4.785289628638334},
    {7, 0.025000000000000001, 2.3646242515927844},
    {7, 0.29999999999999999, 0.54910965794728506},
    {7, 0.80000000000000004, -0.89602964431376464},
    {7, 0.97499999999999998, -2.3646242515927844},
    {7, 0.99999899999999997, -14.241469651921152},
    {30, 9.9999999999999995e-21, 22.65887837194018},
    {30, 1e-08, 7.5565346518854017},
    {30, 0.001, 3.3851848668293054},
    {30, 0.025000000000000001, 2.0422724563012382},
    {30, 0.29999999999999999, 0.53001900390650458},
    {30, 0.80000000000000004, -0.85376726147129789},
    {30, 0.97499999999999998, -2.0422724563012378},
    {30, 0.99999899999999997, -5.8711171204086243},
    {1000, 9.9999999999999995e-21, 9.4670448152559246},
    {1000, 1e-08, 5.6579123376791038},
    {1000, 0.001, 3.098402163912922},
    {1000, 0.025000000000000001, 1.9623390808264078},
    {1000, 0.29999999999999999, 0.52456770730922675},
    {1000, 0.80000000000000004, -0.84198082216242875},
    {1000, 0.97499999999999998, -1.9623390808264076},
    {1000, 0.99999899999999997, -4.78160862045244},
};

}  // namespace

// Negative t gives values above 0.5, so the rows cover both halves of the curve. The largest and
// smallest q differ by almost 200 powers of ten, which calls for a relative comparison.
TEST(TDist, UpperTailMatchesReference)
{
    for (const TailRow& row : kUpperTail) {
        double q = -1;
        ASSERT_EQ(TDist(row.df, row.t, &q), 1) << row.df << " " << row.t;
        EXPECT_TRUE(RelNear(q, row.q, row.tolerance)) << "df " << row.df << " t " << row.t;
    }
}

TEST(TDist, CentreAndInfiniteT)
{
    double q = -1;
    ASSERT_EQ(TDist(10, 0, &q), 1);
    // By symmetry half the area lies above 0. The infinite cases below have exact answers and are
    // compared exactly.
    EXPECT_DOUBLE_EQ(q, 0.5);
    ASSERT_EQ(TDist(4, kInf, &q), 1);
    EXPECT_EQ(q, 0);
    ASSERT_EQ(TDist(4, -kInf, &q), 1);
    EXPECT_EQ(q, 1);
}

TEST(TDist, ArgumentFailuresWriteZero)
{
    // Infinite degrees of freedom are refused, although an infinite t is accepted in the test
    // above.
    const double cases[][2] = {{0, 1}, {-3, 1}, {kNaN, 1}, {kInf, 1}, {5, kNaN}};
    for (const auto& c : cases) {
        // The preset 0.75 must be overwritten with 0, unlike TDistInv, which leaves its output
        // alone when it refuses an argument.
        double q = 0.75;
        EXPECT_EQ(TDist(c[0], c[1], &q), 0) << c[0] << " " << c[1];
        EXPECT_EQ(q, 0);
    }
}

TEST(TDistInv, QuantilesMatchReferenceToSearchTolerance)
{
    for (const QuantileRow& row : kQuantiles) {
        double t = 0;
        ASSERT_EQ(TDistInv(row.df, row.q, &t), 1) << row.df << " " << row.q;
        // The bound is looser than for TDist, as a quantile is found by a search that stops within
        // a tolerance.
        EXPECT_TRUE(RelNear(t, row.t, 1e-8)) << "df " << row.df << " q " << row.q;
    }
}

// These rows ask for 1e-13 rather than 1e-8, so they would fail if the result were merely as good
// as the wider search tolerance.
TEST(TDistInv, NewtonStepsFromTheStartReachFullAccuracy)
{
    // R: qt(q, df, lower.tail = FALSE)
    const struct {
        double df, q, t;
    } rows[] = {
        {30, 0.05, 1.697260886593958},      {5, 0.001, 5.8934295313560101},
        {2.5, 0.3, 0.59730773825231553},    {1, 0.01, 31.820515953773956},
        {100, 0.5, 0},                      {10, 0.975, -2.2281388519862739},
    };
    for (const auto& row : rows) {
        double t = 1;
        ASSERT_EQ(TDistInv(row.df, row.q, &t), 1) << row.df << " " << row.q;
        // A relative comparison with 0 has no scale, so the median must come out as exactly 0. The
        // preset 1 shows that it was written.
        if (row.t == 0) EXPECT_EQ(t, 0.0);
        else EXPECT_TRUE(RelNear(t, row.t, 1e-13)) << row.df << " " << row.q << " " << t;
    }
}

// Needs no reference values: t goes to q and back. A negative t passes through q above 0.5, so
// both sides of the median are inverted.
TEST(TDistInv, InvertsTDist)
{
    const double dfs[] = {1.5, 4, 25};
    const double ts[] = {-6, -1.2, 0.4, 3.3};
    for (double df : dfs) {
        for (double t : ts) {
            double q = 0, back = 0;
            ASSERT_EQ(TDist(df, t, &q), 1);
            ASSERT_EQ(TDistInv(df, q, &back), 1);
            EXPECT_TRUE(RelNear(back, t, 1e-8)) << df << " " << t;
        }
    }
}

TEST(TDistInv, ArgumentFailuresLeaveTUnwritten)
{
    // q must lie strictly between 0 and 1, because the ends would need an infinite t. Degrees of
    // freedom must be positive and finite.
    const double cases[][2] = {{5, 0}, {5, 1}, {5, -0.2}, {5, 1.5}, {0, 0.5}, {-1, 0.5},
                               {kNaN, 0.5}, {kInf, 0.5}, {5, kNaN}};
    for (const auto& c : cases) {
        double t = 123.5;
        EXPECT_EQ(TDistInv(c[0], c[1], &t), 0) << c[0] << " " << c[1];
        // A refused argument leaves the caller's value in place, so the return value has to be
        // checked before t is used.
        EXPECT_EQ(t, 123.5);
    }
}

TEST(TDistInv, AnswerBeyondTheSearchRangeFails)
{
    // qt(1e-300, 1, lower.tail = FALSE) is 3.18e299, far beyond 1e30: the
    // search stops at its upper end and reports the failure.
    double t = 0;
    EXPECT_EQ(TDistInv(1, 1e-300, &t), 0);
    // Unlike a refused argument, a failed search does write t, and what it leaves is the end of
    // its range.
    EXPECT_EQ(t, 1e30);
}

TEST(TDistInv, FarTailWhereTheFunctionValuesUnderflow)
{
    // qt(1e-300, 1000, lower.tail = FALSE): near the root g is about 1e-300,
    // and products of two such values underflow.
    double t = 0;
    // The product of two values near 1e-300 would be 1e-600, far below the smallest double, and
    // becomes 0. A sign test by multiplication would then find no change of sign, yet the search
    // must still succeed.
    ASSERT_EQ(TDistInv(1000, 1e-300, &t), 1);
    EXPECT_TRUE(RelNear(t, 54.291388553051739, 1e-8));
}

namespace {

// df is a whole number here, to match ReadTTable. p counts both tails, so it is twice the upper
// tail for a positive t.
struct TwoSidedRow {
    int32_t df;
    double t, p;
};

// 2 * pt(-abs(t), df)
const TwoSidedRow kTwoSided[] = {
    {1, 0.40000000000000002, 0.75776211681831329},
    {1, 1.5, 0.3743340836219976},
    {1, 2.2000000000000002, 0.27159949756018364},
    {1, 4, 0.15595826075473865},
    {1, 9, 0.070446574954554544},
    {2, 0.40000000000000002, 0.72783447302409132},
    {2, 1.5, 0.27239312489100093},
    {2, 2.2000000000000002, 0.15880897580794015},
    {2, 4, 0.05719095841793663},
    {2, 9, 0.012121660092786868},
    {5, 0.40000000000000002, 0.70567311483311457},
    {5, 1.5, 0.19390368024247315},
    {5, 2.2000000000000002, 0.079093897903182275},
    {5, 4, 0.010323415480831452},
    {5, 9, 0.00028267997424389691},
    {17, 0.40000000000000002, 0.69413786213959594},
    {17, 1.5, 0.15195704882910008},
    {17, 2.2000000000000002, 0.04192465641606237},
    {17, 4, 0.00092720597282103083},
    {17, 9, 7.0861849205578626e-08},
    {60, 0.40000000000000002, 0.69057705897836907},
    {60, 1.5, 0.13885835431817978},
    {60, 2.2000000000000002, 0.031669247472576899},
    {60, 4, 0.00017632238706397416},
    {60, 9, 9.8704960356601348e-13},
};

// A fixed error in p means a larger error in t where the curve is flat. For p = 0.05 and df = 1
// the density at 12.706 is about 0.00196, so 4e-10 / (2 * 0.00196) gives the 1.02e-7 of that row.
struct TwoSidedQuantileRow {
    double p;
    int32_t df;
    double t, tolerance;
};

// qt(p / 2, df, lower.tail = FALSE); the tolerance is the bisection's 3e-10
// in P (plus the continued fraction's error) turned into t units:
// 4e-10 / (2 * dt(t, df))
const TwoSidedQuantileRow kTwoSidedQuantiles[] = {
    {0.90000000000000002, 1, 0.15838444032453633, 6.44e-10},
    {0.5, 1, 1, 1.26e-09},
    {0.050000000000000003, 1, 12.706204736174707, 1.02e-07},
    {0.01, 1, 63.656741162871583, 2.55e-06},
    {0.0001, 1, 6366.1976713159365, 0.0255},
    {0.90000000000000002, 3, 0.13659819935369893, 5.51e-10},
    {0.5, 3, 0.76489232840434518, 7.77e-10},
    {0.050000000000000003, 3, 3.1824463052837091, 1.04e-08},
    {0.01, 3, 5.8409093097333562, 8.33e-08},
    {0.0001, 3, 28.000130010948968, 3.74e-05},
    {0.90000000000000002, 10, 0.12889018929327373, 5.19e-10},
    {0.5, 10, 0.69981206131243168, 6.69e-10},
    {0.050000000000000003, 10, 2.2281388519862744, 4.72e-09},
    {0.01, 10, 3.1692726726169504, 2.35e-08},
    {0.0001, 10, 6.2110508912906628, 3.06e-06},
    {0.90000000000000002, 40, 0.12646171836510639, 5.09e-10},
    {0.5, 40, 0.6806727171644491, 6.39e-10},
    {0.050000000000000003, 40, 2.0210753903062737, 3.7e-09},
    {0.01, 40, 2.7044592674331627, 1.58e-08},
    {0.0001, 40, 4.3206999584969434, 1.3e-06},
};

}  // namespace

TEST(ReadTTable, TwoSidedProbabilityMatchesReference)
{
    for (const TwoSidedRow& row : kTwoSided) {
        double p = -1;
        ASSERT_EQ(ReadTTable(row.df, row.t, &p), 1) << row.df << " " << row.t;
        // The Lanczos log-gamma and the 3e-9 fraction limit the accuracy.
        EXPECT_TRUE(RelNear(p, row.p, 1e-8)) << row.df << " " << row.t;
        // The sign of t must not matter to the last bit, so the mirrored result is compared
        // exactly.
        double mirrored = -1;
        ASSERT_EQ(ReadTTable(row.df, -row.t, &mirrored), 1);
        EXPECT_EQ(mirrored, p);
    }
}

TEST(ReadTTable, EdgeCases)
{
    double p = -1;
    EXPECT_EQ(ReadTTable(7, 0, &p), 1);
    // At t = 0 the two tails together cover the whole curve.
    EXPECT_DOUBLE_EQ(p, 1);
    p = -1;
    // Zero or negative degrees of freedom and a NaN t return 0 and also write 0. The preset -1
    // before each call makes that write visible.
    EXPECT_EQ(ReadTTable(0, 2, &p), 0);
    EXPECT_EQ(p, 0);
    p = -1;
    EXPECT_EQ(ReadTTable(-4, 2, &p), 0);
    EXPECT_EQ(p, 0);
    p = -1;
    EXPECT_EQ(ReadTTable(5, kNaN, &p), 0);
    EXPECT_EQ(p, 0);
}

TEST(ReadTInvTable, QuantilesWithinBisectionTolerance)
{
    for (const TwoSidedQuantileRow& row : kTwoSidedQuantiles) {
        double t = -1;
        ASSERT_EQ(ReadTInvTable(row.p, row.df, &t), 1) << row.p << " " << row.df;
        // The tolerance is absolute, in units of t, and comes from the row: 5.09e-10 in the middle
        // of the curve but 0.0255 for p = 0.0001 with df = 1.
        EXPECT_NEAR(t, row.t, row.tolerance) << row.p << " " << row.df;
    }
}

TEST(ReadTInvTable, EdgeCases)
{
    double t = -1;
    // p = 1 is a valid input with the answer 0, whereas p = 0 below is refused, since its t would
    // be infinite.
    EXPECT_EQ(ReadTInvTable(1, 5, &t), 1);
    EXPECT_EQ(t, 0);
    const double failing[][2] = {{0.05, 0}, {0.05, -2}, {0, 5}, {-0.1, 5}, {1.2, 5}, {kNaN, 5}};
    for (const auto& c : failing) {
        t = -1;
        // The table stores df as a double beside p. The NaN is in the p column, so the cast to an
        // integer sees whole numbers alone.
        EXPECT_EQ(ReadTInvTable(c[0], static_cast<int32_t>(c[1]), &t), 0) << c[0] << " " << c[1];
        // A refusal writes 0 here, where TDistInv would keep the old value.
        EXPECT_EQ(t, 0);
    }
}
