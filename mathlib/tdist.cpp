// Student's t: upper-tail probability and its inverse over the distribution
// engine. Arguments the engine would take but that give no number (NaN, an
// infinite df) are refused here, like the other argument failures.
#include <cmath>

#include "mathlib/dist_engine.h"
#include "mathlib/qvmath.h"

extern "C" QVMATH_API int TDist(double df, double t, double* q)
{
    if (!(df > 0) || std::isinf(df) || std::isnan(t)) {
        *q = 0;
        return 0;
    }
    int which = 1, status = 0;
    double p = 0, qq = 0, bound = 0;
    mathlib::TDistCdf(&which, &p, &qq, &t, &df, &status, &bound);
    // Arguments far outside the methods' ranges (a sum beyond the largest
    // double) can leave a NaN: that is a failure, not a probability.
    if (status != 0 || std::isnan(qq)) {
        *q = 0;
        return 0;
    }
    *q = qq;
    return 1;
}

extern "C" QVMATH_API int TDistInv(double df, double q, double* t)
{
    if (!(q > 0 && q < 1) || !(df > 0) || std::isinf(df)) return 0;
    int which = 2, status = 0;
    double p = 1 - q, bound = 0;
    double value = *t;
    mathlib::TDistCdf(&which, &p, &q, &value, &df, &status, &bound);
    // A start value that is no number (df so small that its powers underflow)
    // ends the search at once; there is no answer to write.
    if (std::isnan(value)) return 0;
    // A failed search leaves the last value it tried.
    *t = value;
    return status == 0 ? 1 : 0;
}
