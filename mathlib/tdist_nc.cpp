// The non-central t distribution over Boost.Math with its default error
// policy: every error Boost raises is caught here and turns into a result of
// 0 with the output left as it was. It computes in double rather than
// Boost's default long double: over t in [-40, 40], df in [1, 1000] and
// delta in [-5, 10] the two differ by at most 4.1e-15 in the probability,
// well inside the gap between either and R's pt(ncp =) in the far tails
// (1e-7 relative and more), and the x87 long double arithmetic was most of
// the time of a call.
#include <boost/math/distributions/non_central_t.hpp>
#include <cmath>

#include "mathlib/qvmath.h"

namespace {

using DoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;
using NonCentralT = boost::math::non_central_t_distribution<double, DoublePolicy>;

bool ValidDegrees(double df) { return df > 0; }  // NaN fails; +infinity is the normal limit

}  // namespace

extern "C" QVMATH_API int TDistNC(double df, double t, double delta, double* p)
{
    if (!ValidDegrees(df) || !std::isfinite(delta) || !std::isfinite(t)) return 0;
    try {
        const NonCentralT dist(df, delta);
        const double value = boost::math::cdf(dist, t);
        *p = value;
        return 1;
    } catch (...) {
        return 0;
    }
}

extern "C" QVMATH_API int TDistInvNC(double p, double df, double delta, double* t)
{
    if (!ValidDegrees(df) || !std::isfinite(delta)) return 0;
    try {
        const NonCentralT dist(df, delta);
        const double value = boost::math::quantile(dist, p);
        *t = value;
        return 1;
    } catch (...) {
        return 0;
    }
}
