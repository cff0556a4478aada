// Lower-tail probabilities of the beta and gamma distributions over the
// distribution engine.
#include <cmath>

#include "mathlib/dist_engine.h"
#include "mathlib/qvmath.h"

extern "C" QVMATH_API int cdfBeta(double a, double b, double x, double* p)
{
    if (!(x >= 0 && x <= 1) || !(a > 0) || !(b > 0) || std::isinf(a) || std::isinf(b)) {
        *p = 0;
        return 0;
    }
    int which = 1, status = 0;
    double pp = 0, q = 0, y = 1 - x, bound = 0;
    mathlib::BetaDistCdf(&which, &pp, &q, &x, &y, &a, &b, &status, &bound);
    // Arguments far outside the methods' ranges (a sum beyond the largest
    // double) can leave a NaN: that is a failure, not a probability.
    if (status != 0 || std::isnan(pp)) {
        *p = 0;
        return 0;
    }
    *p = pp;
    return 1;
}

extern "C" QVMATH_API int cdfGamma(double shape, double rate, double x, double* p)
{
    if (!(x >= 0) || !(shape > 0) || !(rate > 0) || std::isinf(shape) || std::isinf(rate)) {
        *p = 0;
        return 0;
    }
    int which = 1, status = 0;
    double pp = 0, q = 0, bound = 0;
    mathlib::GammaDistCdf(&which, &pp, &q, &x, &shape, &rate, &status, &bound);
    // Arguments far outside the methods' ranges (a sum beyond the largest
    // double) can leave a NaN: that is a failure, not a probability.
    if (status != 0 || std::isnan(pp)) {
        *p = 0;
        return 0;
    }
    *p = pp;
    return 1;
}
