// Two-sided t probabilities and their inverse from the library's own
// incomplete beta function, without the distribution engine: these keep no
// state at all.
#include <cmath>

#include "mathlib/qvmath.h"
#include "mathlib/regularized_beta.h"

namespace {

// P(|T| >= |u|) for df degrees of freedom.
double TwoSidedP(int32_t df, double u, int* ok)
{
    const double d = df;
    return mathlib::RegularizedBeta(d / 2, 0.5, d / (d + u * u), ok);
}

}  // namespace

extern "C" QVMATH_API int ReadTTable(int32_t df, double t, double* p)
{
    if (df <= 0 || std::isnan(t)) {
        *p = 0;
        return 0;
    }
    int ok = 0;
    *p = TwoSidedP(df, t, &ok);
    return ok;
}

extern "C" QVMATH_API int ReadTInvTable(double p, int32_t df, double* t)
{
    if (df < 1 || !(p > 0 && p <= 1)) {
        *t = 0;
        return 0;
    }
    if (p == 1) {
        *t = 0;
        return 1;
    }
    constexpr int kMaxSteps = 200;
    constexpr double kBracketTolerance = 3e-50;
    constexpr double kBisectionTolerance = 3e-10;
    double lo = 0;
    double hi = 10;
    int ok = 0;
    // Double hi until the probability there falls below p.
    for (int count = 1;; ) {
        const double ph = TwoSidedP(df, hi, &ok);
        if (!ok) {
            *t = 0;
            return 0;
        }
        if (std::fabs(p - ph) < kBracketTolerance) {
            *t = hi;
            return 1;
        }
        if (p >= ph) break;
        if (++count > kMaxSteps) {
            *t = 2 * hi;
            return 1;
        }
        lo = hi;
        hi = 2 * hi;
    }
    for (int step = 0; step < kMaxSteps; ++step) {
        const double mid = (lo + hi) / 2;
        *t = mid;
        const double pm = TwoSidedP(df, mid, &ok);
        if (!ok) {
            *t = 0;
            return 0;
        }
        if (std::fabs(p - pm) < kBisectionTolerance) break;
        if (p >= pm) hi = mid;
        else lo = mid;
    }
    return 1;
}
