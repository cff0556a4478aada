// The distribution engine under the exports: the which/status/bound
// interface of each distribution, the normal routines, the incomplete beta
// and gamma ratios, and the reverse-communication root finder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathlib/beta_ratio.h"
#include "mathlib/dist_engine.h"
#include "mathlib/gamma_ratio.h"
#include "mathlib/normal_dist.h"
#include "mathlib/ratio_kernels.h"
#include "mathlib/root_finder.h"
#include "near.h"

using namespace mathlib;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The arguments of one call. With which = 1 the routines compute p and q from the variate v; with
// which = 2 they search for v from p and q. a and b are the distribution's parameters in the order
// of the call.
struct Call {
    int which;
    double p, q, v, a, b;  // b unused by one-parameter distributions
};

// What a call reports: 0 for success, a negative status for an argument out of range, a positive
// one for other conditions, and in bound the limit concerned.
struct Outcome {
    int status;
    double bound;
};

// c is a copy, so the routine can write through the pointers without changing the table. 99 and
// -99 are values no row expects; if status or bound is left unwritten, the row fails.
Outcome RunT(Call c)
{
    int status = 99;
    double bound = -99;
    TDistCdf(&c.which, &c.p, &c.q, &c.v, &c.a, &status, &bound);
    return {status, bound};
}

// Both parameters are passed, a as the first and b as the second degrees of freedom.
Outcome RunF(Call c)
{
    int status = 99;
    double bound = -99;
    FDistCdf(&c.which, &c.p, &c.q, &c.v, &c.a, &c.b, &status, &bound);
    return {status, bound};
}

Outcome RunChi2(Call c)
{
    int status = 99;
    double bound = -99;
    Chi2DistCdf(&c.which, &c.p, &c.q, &c.v, &c.a, &status, &bound);
    return {status, bound};
}

Outcome RunGamma(Call c)
{
    int status = 99;
    double bound = -99;
    GammaDistCdf(&c.which, &c.p, &c.q, &c.v, &c.a, &c.b, &status, &bound);
    return {status, bound};
}

struct CheckRow {
    Call call;
    Outcome expected;
};

// The run function adapts one distribution to the common Call shape. The row number in a message
// counts from 0 through the table in reading order, with two rows to most source lines.
void ExpectChecks(Outcome (*run)(Call), const CheckRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Outcome o = run(rows[i].call);
        EXPECT_EQ(o.status, rows[i].expected.status) << "row " << i;
        EXPECT_EQ(o.bound, rows[i].expected.bound) << "row " << i;
    }
}

}  // namespace

TEST(TDistCdf, EntryChecks)
{
    // Status -k names the k-th argument and bound the limit it broke, so which = 4 gives {-1, 3}.
    // NaN counts as below the lower limit. which = 3 passes that first check but is still refused,
    // with bound 2. Status 3 means that p + q is not 1, as in 0.3 + 0.6.
    const CheckRow rows[] = {
        {{0, 0.5, 0.5, 1, 5, 0}, {-1, 1}},      {{4, 0.5, 0.5, 1, 5, 0}, {-1, 3}},
        {{2, 0, 1, 1, 5, 0}, {-2, 0}},          {{2, 1.5, 0.5, 1, 5, 0}, {-2, 1}},
        {{2, kNaN, 0.5, 1, 5, 0}, {-2, 0}},     {{2, 0.5, 0, 1, 5, 0}, {-3, 0}},
        {{1, 0.5, 0.5, 1, 0, 0}, {-5, 0}},      {{1, 0.5, 0.5, 1, kNaN, 0}, {-5, 0}},
        {{2, 0.3, 0.6, 1, 5, 0}, {3, 1}},       {{3, 0.5, 0.5, 1, 5, 0}, {-1, 2}},
    };
    ExpectChecks(RunT, rows, std::size(rows));
}

TEST(TDistCdf, Values)
{
    int which = 1, status = 99;
    double p = 0, q = 0, t = 0, df = 10, bound = 0;
    TDistCdf(&which, &p, &q, &t, &df, &status, &bound);
    // At t = 0 symmetry makes both tails one half, and they are compared exactly.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(p, 0.5);
    EXPECT_EQ(q, 0.5);
    // pt(-1e10, 3): far lower tail, and its complement exactly 1
    t = -1e10;
    df = 3;
    TDistCdf(&which, &p, &q, &t, &df, &status, &bound);
    // The lower tail must be computed directly. q is rounded to 1, so 1 - q would give 0 instead
    // of 1.1e-30.
    EXPECT_TRUE(RelNear(p, 1.1026577908435765e-30, 1e-11));
    EXPECT_EQ(q, 1);
    // qt(1e-40, 4)
    which = 2;
    p = 1e-40;
    q = 1;
    df = 4;
    // p = 1e-40 and q = 1 pass the sum check, since their sum is 1 in double. Only p carries
    // information here, so the search has to work on the smaller of the two.
    TDistCdf(&which, &p, &q, &t, &df, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(RelNear(t, -13160740129.524939, 1e-8));
}

TEST(TDistCdf, AnswersBeyondTheSearchRange)
{
    // qt(1e-300, 1) is about -3.2e299.
    int which = 2, status = 99;
    double p = 1e-300, q = 1, t = 0, df = 1, bound = 0;
    TDistCdf(&which, &p, &q, &t, &df, &status, &bound);
    // Status 1 says the answer lies below the search range, and bound gives the end that was
    // reached. Swapping p and q below mirrors the case: status 2 and the upper end.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(bound, -1e30);
    p = 1;
    q = 1e-300;
    TDistCdf(&which, &p, &q, &t, &df, &status, &bound);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(bound, 1e30);
}

TEST(TDistCdf, StartValueBeyondTheSearchRangeIsReturned)
{
    // With df = 1e-5 the series of the start value explodes below -1e30; it
    // is returned as it stands.
    int which = 2, status = 99;
    double p = 1e-300, q = 1, t = 0, df = 1e-5, bound = 0;
    const double start = TStartValue(p, q, df);
    // This guards the premise: with a start value inside the range the checks below would no
    // longer test the intended case.
    ASSERT_LT(start, -1e30);
    TDistCdf(&which, &p, &q, &t, &df, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t, start);
}

TEST(FDistCdf, EntryChecks)
{
    // p = 0 is a legal input here, as the Values test shows, while TDistCdf rejects it. q = 0 is
    // rejected in both. The two degrees of freedom are arguments 5 and 6, hence -5 and -6.
    const CheckRow rows[] = {
        {{0, 0.5, 0.5, 1, 4, 9}, {-1, 1}},   {{5, 0.5, 0.5, 1, 4, 9}, {-1, 4}},
        {{2, -0.1, 1, 1, 4, 9}, {-2, 0}},    {{2, 1.2, 0.5, 1, 4, 9}, {-2, 1}},
        {{2, 1, 0, 1, 4, 9}, {-3, 0}},       {{1, 0.5, 0.5, -1, 4, 9}, {-4, 0}},
        {{1, 0.5, 0.5, 1, 0, 9}, {-5, 0}},   {{1, 0.5, 0.5, 1, 4, -1}, {-6, 0}},
        {{2, 0.5, 0.6, 1, 4, 9}, {3, 1}},    {{3, 0.5, 0.5, 1, 4, 9}, {-1, 2}},
    };
    ExpectChecks(RunF, rows, std::size(rows));
}

TEST(FDistCdf, Values)
{
    // pf(3.5, 4, 9) and its upper tail; qf(0.9, 4, 9)
    int which = 1, status = 99;
    double p = 0, q = 0, f = 3.5, df1 = 4, df2 = 9, bound = 0;
    FDistCdf(&which, &p, &q, &f, &df1, &df2, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(RelNear(p, 0.94516136380206195, 1e-13));
    EXPECT_TRUE(RelNear(q, 0.054838636197937989, 1e-13));
    which = 2;
    p = 0.9;
    // Deriving q from p keeps the sum at 1, which the call checks before it searches.
    q = 1 - p;
    FDistCdf(&which, &p, &q, &f, &df1, &df2, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(RelNear(f, 2.6926800625023417, 1e-8));
    // q = 1, p = 0: the variate is at or next to 0.
    p = 0;
    q = 1;
    FDistCdf(&which, &p, &q, &f, &df1, &df2, &status, &bound);
    EXPECT_EQ(status, 0);
    // The search ends within a tolerance, so the result is only required to be tiny and not
    // negative.
    EXPECT_GE(f, 0);
    EXPECT_LT(f, 1e-8);
    // qf(1e-300, 0.7, 0.5, lower.tail = FALSE) is infinite in double.
    p = 1;
    q = 1e-300;
    df1 = 0.7;
    df2 = 0.5;
    FDistCdf(&which, &p, &q, &f, &df1, &df2, &status, &bound);
    // The range for F ends at 1e300, against 1e30 for t.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(bound, 1e300);
}

TEST(Chi2DistCdf, EntryChecks)
{
    // Range checks come before the sum check: p = 0.5 with q = 1.5 is reported as a bad q, not as
    // a bad sum. p = q = 0.1 are both in range, so there the sum of 0.2 is what fails.
    const CheckRow rows[] = {
        {{0, 0.5, 0.5, 1, 3, 0}, {-1, 1}},   {{4, 0.5, 0.5, 1, 3, 0}, {-1, 3}},
        {{2, -1, 1, 1, 3, 0}, {-2, 0}},      {{2, 0.5, 1.5, 1, 3, 0}, {-3, 1}},
        {{1, 0.5, 0.5, -2, 3, 0}, {-4, 0}},  {{1, 0.5, 0.5, 2, 0, 0}, {-5, 0}},
        {{2, 0.1, 0.1, 1, 3, 0}, {3, 1}},
    };
    ExpectChecks(RunChi2, rows, std::size(rows));
}

TEST(Chi2DistCdf, Values)
{
    // pchisq(7.5, 3); qchisq(1e-30, 3, lower.tail = FALSE)
    int which = 1, status = 99;
    double p = 0, q = 0, x = 7.5, df = 3, bound = 0;
    Chi2DistCdf(&which, &p, &q, &x, &df, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(RelNear(p, 0.94244154802736357, 1e-13));
    EXPECT_TRUE(RelNear(q, 0.057558451972636406, 1e-13));
    which = 2;
    p = 1;
    q = 1e-30;
    Chi2DistCdf(&which, &p, &q, &x, &df, &status, &bound);
    EXPECT_EQ(status, 0);
    // With p equal to 1 the quantile can only be found from q.
    EXPECT_TRUE(RelNear(x, 142.67798622346098, 1e-8));
    p = 0;
    q = 1;
    Chi2DistCdf(&which, &p, &q, &x, &df, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_LT(x, 1e-8);
}

TEST(Chi2DistCdf, IndeterminateGammaRatioIsStatusTen)
{
    int which = 1, status = 99;
    double p = 0, q = 0, x = 2e30, df = 2e30, bound = 0;
    // Halving gives the gamma ratio at a = x = 1e30, the same point at which GammaRatio reports p
    // = 2 further below. The distribution routine turns that into status 10.
    Chi2DistCdf(&which, &p, &q, &x, &df, &status, &bound);
    EXPECT_EQ(status, 10);
}

TEST(BetaDistCdf, EntryChecks)
{
    // The beta distribution takes both x and y = 1 - x, one argument more than Call can hold.
    struct Row {
        int which;
        double p, q, x, y, a, b;
        Outcome expected;
    };
    // Status 3 is a bad p + q and status 4 a bad x + y, as in 0.3 + 0.6. which = 2 still has p and
    // q checked; the last row shows that with valid arguments it is refused with {-1, 2}. For
    // which = 1, p and q are outputs, so zeros in both are fine.
    const Row rows[] = {
        {0, 0.5, 0.5, 0.4, 0.6, 2, 3, {-1, 1}},  {5, 0.5, 0.5, 0.4, 0.6, 2, 3, {-1, 4}},
        {2, -1, 0.5, 0.4, 0.6, 2, 3, {-2, 0}},   {2, 0.5, 2, 0.4, 0.6, 2, 3, {-3, 1}},
        {1, 0, 0, 1.5, 0.6, 2, 3, {-4, 1}},      {1, 0, 0, -0.5, 0.6, 2, 3, {-4, 0}},
        {1, 0, 0, 0.4, -0.1, 2, 3, {-5, 0}},     {1, 0, 0, 0.4, 1.2, 2, 3, {-5, 1}},
        {1, 0, 0, 0.4, 0.6, 0, 3, {-6, 0}},      {1, 0, 0, 0.4, 0.6, 2, -3, {-7, 0}},
        {2, 0.5, 0.4, 0.4, 0.6, 2, 3, {3, 0 + 1}}, {1, 0, 0, 0.3, 0.6, 2, 3, {4, 1}},
        {2, 0.5, 0.5, 0.4, 0.6, 2, 3, {-1, 2}},
    };
    for (const Row& r : rows) {
        // The routine takes pointers it may write through, so it gets a copy and r keeps the
        // values for the messages.
        Row c = r;
        int status = 99;
        double bound = -99;
        BetaDistCdf(&c.which, &c.p, &c.q, &c.x, &c.y, &c.a, &c.b, &status, &bound);
        EXPECT_EQ(status, r.expected.status) << r.which << " " << r.x << " " << r.y;
        EXPECT_EQ(bound, r.expected.bound) << r.which << " " << r.x << " " << r.y;
    }
    // pbeta(0.4, 2.5, 6)
    int which = 1, status = 99;
    double p = 0, q = 0, x = 0.4, y = 0.6, a = 2.5, b = 6, bound = 0;
    BetaDistCdf(&which, &p, &q, &x, &y, &a, &b, &status, &bound);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(RelNear(p, 0.76644490473709603, 1e-13));
    EXPECT_TRUE(RelNear(q, 0.23355509526290402, 1e-13));
}

TEST(GammaDistCdf, EntryChecksAndValues)
{
    // which = 2 is handled as in BetaDistCdf: a bad sum of p and q is reported first, and a valid
    // call is still refused with {-1, 2}.
    const CheckRow rows[] = {
        {{0, 0.5, 0.5, 1, 2, 1}, {-1, 1}},   {{5, 0.5, 0.5, 1, 2, 1}, {-1, 4}},
        {{1, 0.5, 0.5, -1, 2, 1}, {-4, 0}},  {{1, 0.5, 0.5, 1, 0, 1}, {-5, 0}},
        {{1, 0.5, 0.5, 1, 2, 0}, {-6, 0}},   {{2, 0.2, 0.2, 1, 2, 1}, {3, 1}},
        {{2, 0.5, 0.5, 1, 2, 1}, {-1, 2}},
    };
    ExpectChecks(RunGamma, rows, std::size(rows));
    // pgamma(3 * 0.5, 4): the probability is that of x * rate
    int which = 1, status = 99;
    double p = 0, q = 0, x = 3, shape = 4, rate = 0.5, bound = 0;
    GammaDistCdf(&which, &p, &q, &x, &shape, &rate, &status, &bound);
    EXPECT_EQ(status, 0);
    // For shape 4 the upper tail at 1.5 has a closed form: exp(-1.5)(1 + 1.5 + 1.125 + 0.5625) =
    // 0.93436, which leaves 0.06564 for p.
    EXPECT_TRUE(RelNear(p, 0.065642454378450135, 1e-13));
    EXPECT_TRUE(RelNear(q, 0.93435754562154982, 1e-13));
}

TEST(CumNormal, CentreAndFarTail)
{
    double p = -1, q = -1;
    CumNormal(0, &p, &q);
    EXPECT_EQ(p, 0.5);
    EXPECT_EQ(q, 0.5);
    // The true lower tail is about 3.7e-350, below the smallest positive double, so an exact 0 is
    // correct.
    CumNormal(-40, &p, &q);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(q, 1);
    CumNormal(40, &p, &q);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(q, 0);
}

TEST(InverseNormal, EitherTailKeepsItsDigits)
{
    // qnorm(1e-10); qnorm(1e-20, lower.tail = FALSE), reachable only through q
    EXPECT_TRUE(RelNear(InverseNormal(1e-10, 1 - 1e-10), -6.3613409024040557, 1e-12));
    EXPECT_TRUE(RelNear(InverseNormal(1, 1e-20), 9.2623400897984052, 1e-12));
}

TEST(LogBeta, MatchesReference)
{
    // lbeta(a, b)
    const double rows[][3] = {
        {0.5, 0.5, 1.1447298858494004}, {3, 1000, -20.033116159382221},  {0.001, 7, 6.9053060242800868},
        {20, 25, -31.192657564045085},  {1.5, 2.5, -1.627858836390381},  {5, 1500, -33.394708114962654},
        {300, 400, -479.68845103713204},
    };
    // The columns are a, b and ln B(a, b). The first row can be checked by hand: B(1/2, 1/2) = pi,
    // and ln pi = 1.14473.
    for (const auto& r : rows) EXPECT_TRUE(RelNear(LogBeta(r[0], r[1]), r[2], 1e-13)) << r[0] << " " << r[1];
}

TEST(BetaRatio, ErrorCodes)
{
    // The columns are a, b, x, y and the error code. Codes 1 and 2 reject the parameters, 3 and 4
    // an x or y out of range, and 5 a sum other than 1, as in 0.5 + 0.6. Codes 6 and 7 are the
    // undefined corners x = a = 0 and y = b = 0.
    const double rows[][5] = {
        {-1, 2, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5, 2}, {2, 3, 1.5, -0.5, 3}, {2, 3, 0.5, -1, 4},
        {2, 3, 0.5, 0.6, 5},  {0, 3, 0, 1, 6},     {2, 0, 1, 0, 7},
    };
    for (const auto& r : rows) {
        // Starting from -1 shows that a failing call sets both ratios to 0.
        double w = -1, w1 = -1;
        int error = -1;
        BetaRatio(r[0], r[1], r[2], r[3], &w, &w1, &error);
        EXPECT_EQ(error, static_cast<int>(r[4]));
        EXPECT_EQ(w, 0);
        EXPECT_EQ(w1, 0);
    }
}

TEST(BetaRatio, BothTailsKeepTheirDigits)
{
    double w = 0, w1 = 0;
    int error = -1;
    // pbeta(0.9999, 2, 3, lower.tail = FALSE), from y = 1e-4 as given
    BetaRatio(2, 3, 1 - 1e-4, 1e-4, &w, &w1, &error);
    EXPECT_EQ(error, 0);
    // For a = 2, b = 3 the upper tail is 4y^3 - 3y^4 = 4e-12 - 3e-16. Taken as 1 - w it would keep
    // only four or five digits.
    EXPECT_TRUE(RelNear(w1, 3.9996999999986732e-12, 1e-9));
    // pbeta(1e-4, 0.5, 200)
    BetaRatio(0.5, 200, 1e-4, 1 - 1e-4, &w, &w1, &error);
    EXPECT_TRUE(RelNear(w, 0.15842559673566936, 1e-13));
}

TEST(GammaRatio, ValuesAndError)
{
    double p = 0, q = 0;
    // pgamma(0.3, 2.5) and its upper tail; pgamma(80, 30, lower.tail = FALSE)
    GammaRatio(2.5, 0.3, &p, &q, 0);
    EXPECT_TRUE(RelNear(p, 0.011996757205906266, 1e-13));
    EXPECT_TRUE(RelNear(q, 0.98800324279409379, 1e-13));
    GammaRatio(30, 80, &p, &q, 0);
    EXPECT_TRUE(RelNear(q, 4.903229555810752e-11, 1e-11));
    p = 0;
    GammaRatio(-1, 2, &p, &q, 0);
    // A p of 2 is the error mark, since no probability can reach it. It stands for a negative
    // parameter here and, below, for a ratio that cannot be determined. p is set to 0 before each
    // call so that an old mark cannot pass.
    EXPECT_EQ(p, 2);
    p = 0;
    GammaRatio(1e30, 1e30, &p, &q, 0);
    EXPECT_EQ(p, 2);
}

namespace {

// Runs one InvertMonotone search on g.
template <typename G>
int Solve(G g, double* x, double low, double high, bool* qleft, bool* qhi)
{
    // InvertMonotone has no arguments for the range and the tolerances; they are set here, so this
    // must come before the first call of a search.
    SetInvertMonotone(low, high, 0.5, 0.5, 5, 1e-50, 1e-8);
    int status = 0;
    double fx = 0;
    // Status 0 on entry starts a search. No function value has been asked for yet, so fx is only a
    // placeholder.
    InvertMonotone(&status, x, fx, qleft, qhi);
    // Status 1 asks for the function at *x; another value ends the search. If the cap of 10000 is
    // hit, 1 is returned, and the callers' checks for 0 or -1 fail instead of the test hanging.
    for (int calls = 0; status == 1 && calls < 10000; ++calls) {
        fx = g(*x);
        InvertMonotone(&status, x, fx, qleft, qhi);
    }
    return status;
}

}  // namespace

TEST(InvertMonotone, FindsRootsOfIncreasingAndDecreasingFunctions)
{
    bool qleft = false, qhi = false;
    double x = 5;
    ASSERT_EQ(Solve([](double v) { return v * v * v - 2; }, &x, -100, 100, &qleft, &qhi), 0);
    EXPECT_TRUE(RelNear(x, std::cbrt(2.0), 1e-8));
    x = -50;
    ASSERT_EQ(Solve([](double v) { return std::exp(-v) - 0.25; }, &x, -100, 100, &qleft, &qhi), 0);
    EXPECT_TRUE(RelNear(x, std::log(4.0), 1e-8));
}

TEST(InvertMonotone, NoRootInTheRange)
{
    bool qleft = false, qhi = false;
    double x = 3;
    // Increasing and positive everywhere: the root lies to the left.
    EXPECT_EQ(Solve([](double v) { return v + 1000; }, &x, -100, 100, &qleft, &qhi), -1);
    // Over the range the function runs from 900 to 1100 and its root is at -1000. qleft says the
    // search ended at the left end, and qhi that the function value was too high there.
    EXPECT_TRUE(qleft);
    EXPECT_TRUE(qhi);
    // Increasing and negative everywhere: to the right.
    EXPECT_EQ(Solve([](double v) { return v - 1000; }, &x, -100, 100, &qleft, &qhi), -1);
    EXPECT_FALSE(qleft);
    EXPECT_FALSE(qhi);
}

TEST(InvertMonotone, StartOutsideTheRangeEndsAtOnce)
{
    bool qleft = false, qhi = false;
    double x = 500;
    // Solve takes the function by value, so the counter is captured by reference for the copy to
    // count into it.
    int evaluations = 0;
    EXPECT_EQ(Solve([&](double v) { ++evaluations; return v; }, &x, -100, 100, &qleft, &qhi), 0);
    // The start value comes back unchanged and with success, without one evaluation, so status 0
    // alone does not prove that a root was found. TDistCdf shows the same with its own start value
    // above.
    EXPECT_EQ(x, 500);
    EXPECT_EQ(evaluations, 0);
}

TEST(FindBracketedZero, ConvergesWhereFunctionValuesUnderflowTogether)
{
    // g is about 1e-300 on both sides of its root; the product of two such
    // values is 0 in double and must not read as "same sign".
    auto g = [](double v) { return (v - 1.5) * 1e-300; };
    SetFindBracketedZero(0, 4, 1e-50, 1e-8);
    int status = 0;
    double x = 0, xlo = 0, xhi = 0;
    bool qleft = false, qhi = false;
    // As with InvertMonotone, the settings come first and status 0 starts the search; the 0 passed
    // as function value is a placeholder.
    FindBracketedZero(&status, &x, 0, &xlo, &xhi, &qleft, &qhi);
    // At the ends g is -1.5e-300 and 2.5e-300. Their product, -3.75e-600, underflows to zero, so
    // the signs have to be compared one by one.
    for (int calls = 0; status == 1 && calls < 10000; ++calls) FindBracketedZero(&status, &x, g(x), &xlo, &xhi, &qleft, &qhi);
    ASSERT_EQ(status, 0);
    // On success the root is read from xlo; xhi is the other end of the final bracket.
    EXPECT_TRUE(RelNear(xlo, 1.5, 1e-8));
}
