// The chi-square distribution: upper-tail probability and its inverse over
// the distribution engine.
#include <cmath>

#include "mathlib/dist_engine.h"
#include "mathlib/qvmath.h"

extern "C" QVMATH_API int Chi2(double df, double x, double* q)
{
    if (!(x >= 0) || !(df > 0) || std::isinf(df)) {
        *q = 0;
        return 0;
    }
    int which = 1, status = 0;
    double p = 0, qq = 0, bound = 0;
    mathlib::Chi2DistCdf(&which, &p, &qq, &x, &df, &status, &bound);
    // Arguments far outside the methods' ranges (a sum beyond the largest
    // double) can leave a NaN: that is a failure, not a probability.
    if (status != 0 || std::isnan(qq)) {
        *q = 0;
        return 0;
    }
    *q = qq;
    return 1;
}

extern "C" QVMATH_API int Chi2Inv(double df, double q, double* x)
{
    if (!(q > 0 && q <= 1) || !(df > 0) || std::isinf(df)) return 0;
    int which = 2, status = 0;
    double p = 1 - q, bound = 0;
    double value = *x;
    mathlib::Chi2DistCdf(&which, &p, &q, &value, &df, &status, &bound);
    // A variate that is no number has no answer to write.
    if (std::isnan(value)) return 0;
    // A failed search leaves the last value it tried.
    *x = value;
    return status == 0 ? 1 : 0;
}
