// The standard normal tail away from 0 and the normal quantile.
#include <cmath>
#include <limits>

#include "mathlib/normal_dist.h"
#include "mathlib/qvmath.h"

extern "C" QVMATH_API int NormDist(double z, double* p)
{
    if (std::isnan(z)) {
        *p = 0;
        return 0;
    }
    double cum, ccum;
    mathlib::CumNormal(z, &cum, &ccum);
    *p = z < 0 ? cum : ccum;
    return 1;
}

extern "C" QVMATH_API int NormDistInv(double p, double* z)
{
    // Outside the open interval there is no finite quantile: the value is
    // NaN and the result says so.
    if (!(p > 0 && p < 1)) {
        *z = std::numeric_limits<double>::quiet_NaN();
        return 0;
    }
    // Beyond the smallest normal double there is no quantile: NaN, a failure.
    *z = mathlib::InverseNormal(p, 1 - p);
    return std::isnan(*z) ? 0 : 1;
}
