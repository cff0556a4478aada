// Kendall's tau with its normal approximation (as Numerical Recipes' kendl1),
// ties counted per sample. The continuity correction moves S toward 0 for
// either sign, so an association and its mirror image get the same P.
#include <cmath>

#include "mathlib/qvmath.h"

namespace {

// erfc(x) for x >= 0 by the Chebyshev fit of Numerical Recipes' erfcc
// (relative error below 1.2e-7).
double Erfcc(double u)
{
    const double t = 1 / (1 + 0.5 * u);
    return t * std::exp(-u * u - 1.26551223 +
                        t * (1.00002368 +
                             t * (0.37409196 +
                                  t * (0.09678418 +
                                       t * (-0.18628806 +
                                            t * (0.27886807 +
                                                 t * (-1.13520398 +
                                                      t * (1.48851587 + t * (-0.82215223 + 0.17087277 * t)))))))));
}

}  // namespace

extern "C" QVMATH_API int KendallTau(const double* x, const double* y, uint32_t n, double* tau, double* z,
                                     double* p)
{
    double s = 0;
    double nx = 0;
    double ny = 0;
    for (uint32_t j = 1; j < n; ++j) {
        for (uint32_t k = j + 1; k <= n; ++k) {
            const double dx = x[j] - x[k];
            const double dy = y[j] - y[k];
            const double product = dx * dy;
            if (product != 0) {
                nx += 1;
                ny += 1;
                s += product > 0 ? 1 : -1;
            } else {
                if (dx != 0) nx += 1;
                if (dy != 0) ny += 1;
            }
        }
    }
    const double dn = n;
    const double scale = std::sqrt(ny) * std::sqrt(nx);
    *tau = s / scale;
    if (s == 0) {
        *z = 0;
        *p = 1;
        return 1;
    }
    const double corrected = s > 0 ? s - 1 : s + 1;
    const double var = (4 * dn + 10) / (9 * dn * (dn - 1));
    *z = (corrected / scale) / std::sqrt(var);
    *p = Erfcc(std::fabs(*z) / 1.4142136);
    return 1;
}
