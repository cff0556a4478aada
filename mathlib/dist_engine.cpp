// The cdf routines of DCDFLIB over the incomplete beta (TOMS 708) and gamma
// (TOMS 654) ratios. Searches use the tolerances 1e-50 absolute and 1e-8
// relative; the t search runs over [-1e30, 1e30], F and chi-square over
// [0, 1e300]. The t quantile first takes Newton's steps from the
// Cornish-Fisher start and the F quantile from Paulson's start, each running
// the search only where the steps do not settle.
#include "mathlib/dist_engine.h"

#include <cmath>

#include "mathlib/beta_ratio.h"
#include "mathlib/gamma_ratio.h"
#include "mathlib/normal_dist.h"
#include "mathlib/ratio_kernels.h"
#include "mathlib/root_finder.h"

namespace mathlib {

namespace {

constexpr double kAbsTol = 1e-50;
constexpr double kRelTol = 1e-8;
constexpr double kTRange = 1e30;
constexpr double kPositiveRange = 1e300;
constexpr double kStep = 0.5;
constexpr double kStepMultiplier = 5;
constexpr double kFirstGuess = 5;

// The engine's work values live here for the length of one call.
double cum, ccum, fx;
bool qleft, qhi;

// The comparisons are written so that NaN fails them.
bool CheckWhich(int which, int highest, int* status, double* bound)
{
    if (which >= 1 && which <= highest) return true;
    *bound = which < 1 ? 1 : highest;
    *status = -1;
    return false;
}

// p or q in [0, 1] (closed) or (0, 1] (open at 0).
bool CheckProbability(double v, bool openAtZero, int code, int* status, double* bound)
{
    const bool ok = openAtZero ? (v > 0 && v <= 1) : (v >= 0 && v <= 1);
    if (ok) return true;
    // NaN reports the lower bound.
    *bound = (openAtZero ? !(v > 0) : !(v >= 0)) ? 0 : 1;
    *status = code;
    return false;
}

bool CheckSum(double a, double b, int code, int* status, double* bound)
{
    const double sum = a + b;
    if (std::fabs((sum - 0.5) - 0.5) <= 3 * kMachineEpsilon) return true;
    *bound = sum < 0 ? 0 : 1;
    *status = code;
    return false;
}

bool CheckPositive(double v, int code, int* status, double* bound)
{
    if (v > 0) return true;
    *bound = 0;
    *status = code;
    return false;
}

bool CheckNonNegative(double v, int code, int* status, double* bound)
{
    if (v >= 0) return true;
    *bound = 0;
    *status = code;
    return false;
}

void NotOffered(int* status, double* bound)
{
    *status = -1;
    *bound = 2;
}

// Drives the search for g(v) = cum(v) - p (p <= q) or ccum(v) - q (p > q).
template <typename Cumulative>
void Search(double* v, double p, double q, double low, double high, Cumulative cumulative, bool gammaCheck,
            int* status, double* bound)
{
    const bool usePLower = p <= q;
    const double porq = usePLower ? p : q;
    SetInvertMonotone(low, high, kStep, kStep, kStepMultiplier, kAbsTol, kRelTol);
    *status = 0;
    InvertMonotone(status, v, fx, &qleft, &qhi);
    while (*status == 1) {
        cumulative(*v, &cum, &ccum);
        fx = usePLower ? cum - p : ccum - q;
        // The incomplete gamma routine reports its failure as a value of 2.
        if (gammaCheck && fx + porq > 1.5) {
            *status = 10;
            return;
        }
        InvertMonotone(status, v, fx, &qleft, &qhi);
    }
    if (*status == -1) {
        if (qleft) {
            *status = 1;
            *bound = low;
        } else {
            *status = 2;
            *bound = high;
        }
    }
}

}  // namespace

void CumBeta(double x, double y, double a, double b, double* p, double* q)
{
    if (x <= 0) {
        *p = 0;
        *q = 1;
        return;
    }
    if (y <= 0) {
        *p = 1;
        *q = 0;
        return;
    }
    int error = 0;
    BetaRatio(a, b, x, y, p, q, &error);
}

void CumT(double t, double df, double* p, double* q)
{
    const double tt = t * t;
    const double dfptt = df + tt;
    const double xx = df / dfptt;
    const double yy = tt / dfptt;
    double a, oma;
    CumBeta(xx, yy, 0.5 * df, 0.5, &a, &oma);
    if (t <= 0) {
        *p = 0.5 * a;
        *q = oma + *p;
    } else {
        *q = 0.5 * a;
        *p = oma + *q;
    }
}

void CumF(double f, double df1, double df2, double* p, double* q)
{
    if (f <= 0) {
        *p = 0;
        *q = 1;
        return;
    }
    // The smaller of xx and yy is formed directly so that it keeps its digits.
    const double prod = df1 * f;
    const double sum = df2 + prod;
    double xx = df2 / sum;
    double yy;
    if (xx > 0.5) {
        yy = prod / sum;
        xx = 1 - yy;
    } else {
        yy = 1 - xx;
    }
    int error = 0;
    BetaRatio(df2 * 0.5, df1 * 0.5, xx, yy, q, p, &error);
}

void CumGamma(double x, double a, double* p, double* q)
{
    if (x <= 0) {
        *p = 0;
        *q = 1;
        return;
    }
    if (std::isinf(x)) {
        *p = 1;
        *q = 0;
        return;
    }
    GammaRatio(a, x, p, q, 0);
    // An indeterminate ratio is marked in both tails, so that neither reads
    // as a probability.
    if (*p > 1.5) *q = 2;
}

void CumChi2(double x, double df, double* p, double* q) { CumGamma(x * 0.5, df * 0.5, p, q); }

double TStartValue(double p, double q, double df)
{
    static const double coef[4][5] = {
        {1, 1, 0, 0, 0}, {3, 16, 5, 0, 0}, {-15, 17, 19, 3, 0}, {-945, -1920, 1482, 776, 79}};
    static const double denom[4] = {4, 96, 384, 92160};
    static const int degree[4] = {2, 3, 4, 5};
    // Only a start for the search: where the normal quantile cannot be
    // refined, its rough value does as well.
    double x = std::fabs(InverseNormal(p, q));
    if (std::isnan(x)) x = std::fabs(InverseNormalStart(p, q));
    const double xx = x * x;
    double sum = x;
    double denpow = 1;
    for (int i = 0; i < 4; ++i) {
        double term = coef[i][degree[i] - 1];
        for (int j = degree[i] - 2; j >= 0; --j) term = coef[i][j] + term * xx;
        term *= x;
        denpow *= df;
        sum += term / (denpow * denom[i]);
    }
    return p >= 0.5 ? sum : -sum;
}

namespace {

// Newton's method on the smaller tail from the start value, with the t
// density: from the expansion's start it settles in two to four cdf
// evaluations where the bracketing search takes eight to twelve. True with
// t set when a step falls below 1e-12 of t within six steps, inside the
// search range; otherwise (a heavy tail that throws the steps about, a
// density that underflows) the caller runs the search as before.
bool NewtonTQuantile(double p, double q, double df, double* t)
{
    constexpr int kMaxSteps = 6;
    constexpr double kStepTolerance = 1e-12;
    const bool lower = p <= q;
    const double target = lower ? p : q;
    const double logConstant =
        -0.5 * std::log(df) - (std::lgamma(0.5) + std::lgamma(0.5 * df) - std::lgamma(0.5 * (df + 1)));
    double v = *t;
    for (int i = 0; i < kMaxSteps; ++i) {
        double c = 0, cc = 0;
        CumT(v, df, &c, &cc);
        const double g = lower ? c - target : cc - target;
        if (g == 0) {
            *t = v;
            return true;
        }
        const double density = std::exp(logConstant - 0.5 * (df + 1) * std::log1p(v * v / df));
        const double step = lower ? g / density : -g / density;
        if (!std::isfinite(step)) return false;
        v -= step;
        if (!(std::fabs(v) < kTRange)) return false;
        if (std::fabs(step) <= kStepTolerance * std::fabs(v)) {
            *t = v;
            return true;
        }
    }
    return false;
}

// Newton's method on log F from Paulson's normal approximation (the cube
// roots of chi-square variates by Wilson and Hilferty): with a and b
// 2 / (9 df), ((1 - b) F^(1/3) - (1 - a)) / sqrt(b F^(2/3) + a) is about
// standard normal. True with f set when a step falls below 1e-12 within
// eight steps; otherwise, or without a start (the approximation has no
// root there), the caller runs the search as before.
bool NewtonFQuantile(double p, double q, double df1, double df2, double* f)
{
    constexpr int kMaxSteps = 8;
    constexpr double kStepTolerance = 1e-12;
    if (!(p > 0 && q > 0)) return false;
    const double z = InverseNormal(p, q);
    if (!std::isfinite(z)) return false;
    const double a = 2 / (9 * df1), b = 2 / (9 * df2);
    const double denominator = (1 - b) * (1 - b) - b * z * z;
    const double discriminant = b * (1 - a) * (1 - a) + a * (1 - b) * (1 - b) - a * b * z * z;
    if (!(denominator > 0) || !(discriminant >= 0)) return false;
    const double root = ((1 - a) * (1 - b) + z * std::sqrt(discriminant)) / denominator;
    if (!(root > 0)) return false;
    const bool lower = p <= q;
    const double target = lower ? p : q;
    const double logConstant = 0.5 * df1 * std::log(df1 / df2) -
                               (std::lgamma(0.5 * df1) + std::lgamma(0.5 * df2) - std::lgamma(0.5 * (df1 + df2)));
    double u = 3 * std::log(root);
    for (int i = 0; i < kMaxSteps; ++i) {
        const double v = std::exp(u);
        if (!(v > 0 && v < kPositiveRange)) return false;
        double c = 0, cc = 0;
        CumF(v, df1, df2, &c, &cc);
        const double g = lower ? c - target : cc - target;
        if (g == 0) {
            *f = v;
            return true;
        }
        // The density times F, the derivative of the cdf in log F.
        const double slope =
            std::exp(logConstant + 0.5 * df1 * u - 0.5 * (df1 + df2) * std::log1p(df1 * v / df2));
        const double step = lower ? g / slope : -g / slope;
        if (!std::isfinite(step)) return false;
        u -= step;
        if (std::fabs(step) <= kStepTolerance) {
            *f = std::exp(u);
            return *f > 0 && *f < kPositiveRange;
        }
    }
    return false;
}

}  // namespace

void TDistCdf(int* which, double* p, double* q, double* t, double* df, int* status, double* bound)
{
    *bound = 0;
    if (!CheckWhich(*which, 3, status, bound)) return;
    if (*which != 1) {
        if (!CheckProbability(*p, true, -2, status, bound)) return;
        if (!CheckProbability(*q, true, -3, status, bound)) return;
    }
    if (*which != 3 && !CheckPositive(*df, -5, status, bound)) return;
    if (*which != 1 && !CheckSum(*p, *q, 3, status, bound)) return;
    switch (*which) {
    case 1:
        CumT(*t, *df, p, q);
        *status = 0;
        return;
    case 2: {
        *t = TStartValue(*p, *q, *df);
        double newton = *t;
        if (std::isfinite(newton) && NewtonTQuantile(*p, *q, *df, &newton)) {
            *t = newton;
            *status = 0;
            return;
        }
        const double dfv = *df;
        Search(t, *p, *q, -kTRange, kTRange, [dfv](double v, double* c, double* cc) { CumT(v, dfv, c, cc); },
               false, status, bound);
        return;
    }
    default:
        NotOffered(status, bound);
    }
}

void FDistCdf(int* which, double* p, double* q, double* f, double* df1, double* df2, int* status, double* bound)
{
    *bound = 0;
    if (!CheckWhich(*which, 4, status, bound)) return;
    if (*which != 1) {
        if (!CheckProbability(*p, false, -2, status, bound)) return;
        if (!CheckProbability(*q, true, -3, status, bound)) return;
    }
    if (*which != 2 && !CheckNonNegative(*f, -4, status, bound)) return;
    if (*which != 3 && !CheckPositive(*df1, -5, status, bound)) return;
    if (*which != 4 && !CheckPositive(*df2, -6, status, bound)) return;
    if (*which != 1 && !CheckSum(*p, *q, 3, status, bound)) return;
    switch (*which) {
    case 1:
        CumF(*f, *df1, *df2, p, q);
        *status = 0;
        return;
    case 2: {
        double newton = 0;
        if (NewtonFQuantile(*p, *q, *df1, *df2, &newton)) {
            *f = newton;
            *status = 0;
            return;
        }
        *f = kFirstGuess;
        const double d1 = *df1, d2 = *df2;
        Search(f, *p, *q, 0, kPositiveRange,
               [d1, d2](double v, double* c, double* cc) { CumF(v, d1, d2, c, cc); }, false, status, bound);
        return;
    }
    default:
        NotOffered(status, bound);
    }
}

void Chi2DistCdf(int* which, double* p, double* q, double* x, double* df, int* status, double* bound)
{
    *bound = 0;
    if (!CheckWhich(*which, 3, status, bound)) return;
    if (*which != 1) {
        if (!CheckProbability(*p, false, -2, status, bound)) return;
        if (!CheckProbability(*q, true, -3, status, bound)) return;
    }
    if (*which != 2 && !CheckNonNegative(*x, -4, status, bound)) return;
    if (*which != 3 && !CheckPositive(*df, -5, status, bound)) return;
    if (*which != 1 && !CheckSum(*p, *q, 3, status, bound)) return;
    switch (*which) {
    case 1:
        CumChi2(*x, *df, p, q);
        *status = *p > 1.5 ? 10 : 0;
        return;
    case 2: {
        *x = kFirstGuess;
        const double d = *df;
        Search(x, *p, *q, 0, kPositiveRange, [d](double v, double* c, double* cc) { CumChi2(v, d, c, cc); },
               true, status, bound);
        return;
    }
    default:
        NotOffered(status, bound);
    }
}

void BetaDistCdf(int* which, double* p, double* q, double* x, double* y, double* a, double* b, int* status,
                 double* bound)
{
    *bound = 0;
    if (!CheckWhich(*which, 4, status, bound)) return;
    if (*which != 1) {
        if (!CheckProbability(*p, false, -2, status, bound)) return;
        if (!CheckProbability(*q, false, -3, status, bound)) return;
    }
    if (*which != 2) {
        if (!CheckProbability(*x, false, -4, status, bound)) return;
        if (!CheckProbability(*y, false, -5, status, bound)) return;
    }
    if (*which != 3 && !CheckPositive(*a, -6, status, bound)) return;
    if (*which != 4 && !CheckPositive(*b, -7, status, bound)) return;
    if (*which != 1 && !CheckSum(*p, *q, 3, status, bound)) return;
    if (*which != 2 && !CheckSum(*x, *y, 4, status, bound)) return;
    if (*which == 1) {
        CumBeta(*x, *y, *a, *b, p, q);
        *status = 0;
        return;
    }
    NotOffered(status, bound);
}

void GammaDistCdf(int* which, double* p, double* q, double* x, double* shape, double* rate, int* status,
                  double* bound)
{
    *bound = 0;
    if (!CheckWhich(*which, 4, status, bound)) return;
    if (*which != 1) {
        if (!CheckProbability(*p, false, -2, status, bound)) return;
        if (!CheckProbability(*q, true, -3, status, bound)) return;
    }
    if (*which != 2 && !CheckNonNegative(*x, -4, status, bound)) return;
    if (*which != 3 && !CheckPositive(*shape, -5, status, bound)) return;
    if (*which != 4 && !CheckPositive(*rate, -6, status, bound)) return;
    if (*which != 1 && !CheckSum(*p, *q, 3, status, bound)) return;
    if (*which == 1) {
        CumGamma(*x * *rate, *shape, p, q);
        *status = *p > 1.5 ? 10 : 0;
        return;
    }
    NotOffered(status, bound);
}

}  // namespace mathlib
