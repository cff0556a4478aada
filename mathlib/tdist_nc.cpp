// The non-central t distribution over Boost.Math with its default error
// policy: every error Boost raises is caught here and turns into a result of
// 0 with the output left as it was.
#include <boost/math/distributions/non_central_t.hpp>
#include <cmath>

#include "mathlib/qvmath.h"

namespace {

bool ValidDegrees(double df) { return df > 0; }  // NaN fails; +infinity is the normal limit

}  // namespace

extern "C" QVMATH_API int TDistNC(double df, double t, double delta, double* p)
{
    if (!ValidDegrees(df) || !std::isfinite(delta) || !std::isfinite(t)) return 0;
    try {
        const boost::math::non_central_t_distribution<double> dist(df, delta);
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
        const boost::math::non_central_t_distribution<double> dist(df, delta);
        const double value = boost::math::quantile(dist, p);
        *t = value;
        return 1;
    } catch (...) {
        return 0;
    }
}
