/*
 * Gives tail probabilities and critical values of the normal, chi-squared, F, t and binomial
 * distributions. Most routines check their arguments, call the numeric library and turn its zero
 * status into a false flag, so a result counts only when the flag is true. Binomial and F tails
 * both pass through the incomplete beta ratio, and the 95% t value falls back on a table when the
 * library search fails. The complementary error function, its inverse and the log gamma function
 * are computed here from fixed coefficients.
 */
#include "app/probability/probability.h"

#include <cmath>

#include "app/formula/checked_math.h"
#include "mathlib/qvmath.h"

namespace {

// The order matters: ChebyshevErfc runs from the last coefficient down to index 1 and adds half of
// the first.
constexpr double kErfcCoefficients[28] = {
    -1.3026537197817099,     0.6419697923564904,     0.01947647320418584,
    -0.009561514786808634,   -0.000946595344482036,  0.0003668394978527611,
    4.252332480690701e-05,   -2.0278578112534e-05,   -1.6242900046470002e-06,
    1.30365583558e-06,       1.5626441722e-08,       -8.523809591500001e-08,
    6.5290544389999984e-09,  5.059343495000002e-09,  -9.91364156e-10,
    -2.27365122e-10,         9.646791099999998e-11,  2.394038e-12,
    -6.8860270000000006e-12, 8.944869999999997e-13,  3.1309200000000003e-13,
    -1.1270800000000001e-13, 3.81e-16,               7.106e-15,
    -1.5229999999999999e-15, -9.400000000000001e-17, 1.21e-16,
    -2.8e-17};

constexpr double kLanczos[6] = {76.18009172947144,     -86.50532032941676,
                                24.01409824083091,     -1.2317395724501548,
                                0.0012086509738661792, -5.395239384953e-06};

}  // namespace

// Rows must stay in ascending df, because the lookup stops at the first row not below the
// requested df and interpolates from the row before it.
const TCriticalValueEntry kTCriticalValueTable[kTCriticalValueCount] = {
    {12.706f, 1},  {4.303f, 2},   {3.182f, 3},   {2.776f, 4},   {2.571f, 5},   {2.447f, 6},
    {2.365f, 7},   {2.306f, 8},   {2.262f, 9},   {2.228f, 10},  {2.201f, 11},  {2.179f, 12},
    {2.160f, 13},  {2.145f, 14},  {2.131f, 15},  {2.120f, 16},  {2.110f, 17},  {2.101f, 18},
    {2.093f, 19},  {2.086f, 20},  {2.080f, 21},  {2.074f, 22},  {2.069f, 23},  {2.064f, 24},
    {2.060f, 25},  {2.056f, 26},  {2.052f, 27},  {2.048f, 28},  {2.045f, 29},  {2.042f, 30},
    {2.040f, 31},  {2.037f, 32},  {2.035f, 33},  {2.032f, 34},  {2.030f, 35},  {2.028f, 36},
    {2.026f, 37},  {2.024f, 38},  {2.023f, 39},  {2.021f, 40},  {2.014f, 45},  {2.009f, 50},
    {2.004f, 55},  {2.000f, 60},  {1.994f, 70},  {1.990f, 80},  {1.987f, 90},  {1.984f, 100},
    {1.982f, 110}, {1.980f, 120}, {1.978f, 130}, {1.977f, 140}, {1.976f, 150}, {1.972f, 200},
    {1.960f, 500}};

// The cap keeps the result finite, at most e^40, for large arguments; smaller ones are unaffected.
double BoundedExp(double x) { return std::exp(x > 40.0 ? 40.0 : x); }

// Also extrapolates outside x1..x2; the two points must differ in x, or the division is by zero.
double InterpolateBetweenTablePoints(double x1, double x2, double y1, double y2, double x)
{
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

double ChebyshevErfc(double z)
{
    z = std::fabs(z);
    // Maps z from 0 to infinity onto t from 1 down to 0, so ty, twice the Chebyshev argument,
    // stays within -2..2.
    const double t = 2.0 / (2.0 + z);
    const double ty = 4.0 * t - 2.0;
    double d = 0.0, dd = 0.0;
    // Clenshaw's recurrence sums the series without forming the polynomials; d and dd hold the
    // last two partial results.
    for (int j = 27; j >= 1; --j) {
        const double previous = d;
        d = ty * d - dd + kErfcCoefficients[j];
        dd = previous;
    }
    return t * BoundedExp(-z * z + 0.5 * (kErfcCoefficients[0] + ty * d) - dd);
}

double ComplementaryErrorFunction(double x)
{
    // The series covers only x >= 0; the other side follows from erfc(-x) = 2 - erfc(x).
    return x >= 0.0 ? ChebyshevErfc(x) : 2.0 - ChebyshevErfc(-x);
}

double InverseComplementaryErrorFunction(double p, bool& ok)
{
    ok = true;
    if (p >= 2.0 || p <= 0.0 || std::isnan(p)) {
        ok = false;
        return -100.0;
    }
    // The search works on the half with x >= 0 and the sign is restored at the end: p = 1.5 is
    // solved as 0.5, giving 0.4769, and returned as -0.4769.
    const double pp = p < 1.0 ? p : 2.0 - p;
    const double t = CheckedSqrt(-2.0 * CheckedLn(pp / 2.0));
    double x = -0.70711 * ((2.30753 + 0.27061 * t) / (1.0 + t * (0.99229 + 0.04481 * t)) - t);
    for (int j = 0; j < 2; ++j) {
        const double err = ComplementaryErrorFunction(x) - pp;
        // A Halley step: 1.12838 is 2 / sqrt(pi), the size of the slope of erfc at 0, and x * err
        // corrects for curvature. Two steps refine the rational starting value.
        x += err / (1.1283791670955126 * BoundedExp(-x * x) - x * err);
    }
    return p < 1.0 ? x : -x;
}

// Lanczos' approximation of ln Gamma(x) for x > 0; dividing the series by x steps back from
// Gamma(x + 1) to Gamma(x).
double LogGammaLanczos(double x)
{
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * CheckedLn(tmp);
    double ser = 1.0000000001900151;
    double y = x;
    for (double c : kLanczos) {
        y += 1.0;
        ser += c / y;
    }
    return -tmp + CheckedLn(2.5066282746310002 * ser / x);
}

// The numeric library's incomplete beta ratio (Didonato and Morris, ACM TOMS
// Algorithm 708), good to about 14 digits for every shape and argument; the
// continued fraction once used here stopped at 3e-9 and after 200 terms.
// Shape 0 is the limit: I_x(0, b) = 1 and I_x(a, 0) = 0 for 0 < x < 1.
double RegularizedIncompleteBeta(double a, double b, double x, bool& ok)
{
    ok = false;
    if (x < 0.0 || x > 1.0 || std::isnan(x) || std::isnan(a) || std::isnan(b)) return 0.0;
    // The end points are settled before the shapes are checked, so x = 0 or 1 returns x even with
    // a zero or negative shape.
    if (x == 0.0 || x == 1.0) {
        ok = true;
        return x;
    }
    if (!(a >= 0.0) || !(b >= 0.0) || (a == 0.0 && b == 0.0)) return 0.0;
    ok = true;
    if (a == 0.0) return 1.0;
    if (b == 0.0) return 0.0;
    double p = 0.0;
    if (cdfBeta(a, b, x, &p) == 0) {
        ok = false;
        return 0.0;
    }
    return p;
}

double BinomialLowerTail(double k, double n, double p, bool& ok)
{
    // Above 0.99 the complement would keep fewer digits than 1 - p costs.
    const double upper = RegularizedIncompleteBeta(k + 1.0, n - k, p, ok);
    if (ok && upper <= 0.99) return 1.0 - upper;
    return RegularizedIncompleteBeta(n - k, k + 1.0, 1.0 - p, ok);
}

double NormalTailProbability(double z)
{
    if (z == 0.0) return 0.5;
    double q = 0.0;
    NormDist(-std::fabs(z), &q);
    return q;
}

double NormalCumulativeProbability(double z)
{
    if (z == 0.0) return 0.5;
    double q = 0.0;
    // Asking for the tail at -|z| keeps small probabilities precise; only a positive z takes the
    // complement, which rounds to exactly 1 by z = 10.
    NormDist(-std::fabs(z), &q);
    return z > 0.0 ? 1.0 - q : q;
}

double NormalQuantile(double p, bool& ok)
{
    if (!(p > 0.0 && p < 1.0)) {
        ok = false;
        return 0.0;
    }
    double z = 0.0;
    ok = NormDistInv(p, &z) != 0;
    return z;
}

bool ChiSquaredUpperTail(int32_t df, double x, double& p)
{
    if (df == 0) {
        p = 0.0;
        return false;
    }
    p = 0.0;
    return Chi2(df, std::fabs(x), &p) != 0;
}

// p is the area above the quantile, not below it: df = 1 with p = 0.05 gives 3.841.
double ChiSquaredQuantile(int32_t df, double p, bool& ok)
{
    if (!(p > 0.0 && p < 1.0)) {
        ok = false;
        return 0.0;
    }
    double x = 0.0;
    ok = Chi2Inv(df, p, &x) != 0;
    return x;
}

bool FProbabilityRealDf(bool twoSided, double df1, double df2, double f, double& p)
{
    if (df1 == 0.0 || df2 == 0.0) {
        p = 0.0;
        return false;
    }
    bool ok = false;
    // The upper tail of F as a beta ratio; f = 0 makes the argument 1 and p = 1.
    p = RegularizedIncompleteBeta(df2 / 2.0, df1 / 2.0, df2 / (df2 + df1 * f), ok);
    if (!ok) {
        p = 0.0;
        return false;
    }
    if (twoSided) {
        p *= 2.0;
        // Folds the doubled tail so that the smaller side counts: an upper tail of 0.8 becomes 1.6
        // and then 0.4, twice the lower tail of 0.2.
        if (p > 1.0) p = 2.0 - p;
    }
    return true;
}

bool FProbability(bool twoSided, int32_t df1, int32_t df2, double f, double& p)
{
    return FProbabilityRealDf(twoSided, df1, df2, f, p);
}

bool FCriticalValue(double df1, double df2, double p, double& f)
{
    f = 0.0;
    if (!(p > 0.0 && p < 1.0)) return false;
    double value = 0.0;
    const bool ok = FDistInv(df1, df2, p, &value) != 0;
    // f takes whatever the search left even when it fails, so callers must test the return value
    // first.
    f = value;
    return ok;
}

// There is no failure flag: p is 0 when df is below 1 or the library reports failure.
void TTwoSidedProbability(int32_t df, double t, double& p)
{
    p = 0.0;
    if (df < 1) return;
    double q = 0.0;
    if (TDist(df, std::fabs(t), &q) == 0) return;
    p = 2.0 * q;
}

double TTwoSidedCriticalValue(double p, int32_t df, bool& ok)
{
    return TTwoSidedCriticalValueRealDf(p, static_cast<double>(df), ok);
}

double TTwoSidedCriticalValueRealDf(double p, double df, bool& ok)
{
    if (!(df >= 1.0) || !(p > 0.0) || p > 1.0) {
        ok = false;
        return 0.0;
    }
    ok = true;
    // The whole area lies outside t = 0, so the answer is exact without a search.
    if (p == 1.0) return 0.0;
    double t = 0.0;
    // The library works with one tail, hence half of p: p = 0.05 with df = 10 searches for 0.025
    // and gives 2.228.
    ok = TDistInv(df, p / 2.0, &t) != 0;
    return t;
}

double TCriticalValue95(int32_t df)
{
    bool ok = false;
    const double t = TTwoSidedCriticalValue(0.05, df, ok);
    if (ok) return t;
    return TCriticalValue95FromTable(df);
}

double TCriticalValue95FromTable(int32_t df)
{
    if (df < 1) return 0.0;
    // From the last row on, the normal distribution's value replaces the table.
    if (df >= 500) return 1.959963984540054;
    int i = 0;
    while (i < kTCriticalValueCount - 1 && kTCriticalValueTable[i].df < df) ++i;
    const TCriticalValueEntry& entry = kTCriticalValueTable[i];
    if (entry.df == df || i == 0) return entry.t;
    const TCriticalValueEntry& previous = kTCriticalValueTable[i - 1];
    // df = 42 lies between the rows 40 (2.021) and 45 (2.014): 2.014 + (42 - 45) * 0.007 / (40 -
    // 45) = 2.0182.
    return InterpolateBetweenTablePoints(entry.df, previous.df, entry.t, previous.t, df);
}
