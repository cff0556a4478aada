// The F distribution: upper-tail probability and its inverse over the
// distribution engine.
#include <cmath>

#include "mathlib/dist_engine.h"
#include "mathlib/qvmath.h"

extern "C" QVMATH_API int FDist(double df1, double df2, double f, double* q)
{
    if (!(f >= 0) || !(df1 > 0) || !(df2 > 0) || std::isinf(df1) || std::isinf(df2)) {
        *q = 0;
        return 0;
    }
    int which = 1, status = 0;
    double p = 0, qq = 0, bound = 0;
    mathlib::FDistCdf(&which, &p, &qq, &f, &df1, &df2, &status, &bound);
    // Arguments far outside the methods' ranges (a sum beyond the largest
    // double) can leave a NaN: that is a failure, not a probability.
    if (status != 0 || std::isnan(qq)) {
        *q = 0;
        return 0;
    }
    *q = qq;
    return 1;
}

extern "C" QVMATH_API int FDistInv(double df1, double df2, double q, double* f)
{
    if (!(q > 0 && q <= 1) || !(df1 > 0) || !(df2 > 0) || std::isinf(df1) || std::isinf(df2)) return 0;
    int which = 2, status = 0;
    double p = 1 - q, bound = 0;
    double value = *f;
    mathlib::FDistCdf(&which, &p, &q, &value, &df1, &df2, &status, &bound);
    // A variate that is no number has no answer to write.
    if (std::isnan(value)) return 0;
    // A failed search leaves the last value it tried.
    *f = value;
    return status == 0 ? 1 : 0;
}
