// Fallbacks for the routines that the distribution family owns. They are
// weak: the distribution engine's own definitions replace them in the shared
// library as soon as that family is linked in.
#include "mathlib/pending_shared_routines.h"

#include <cmath>

// Seam: a plain ln B from three log-gammas, good to about 1e-15 relative for
// moderate arguments; the distribution engine's form keeps full accuracy for
// large ones.
__attribute__((weak)) double LogBeta(double a, double b)
{
    return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
}

__attribute__((weak)) double LogGammaLanczos(double x)
{
    static const double kCoefficients[6] = {76.18009172947146, -86.50532032941677,
                                            24.01409824083091, -1.231739572450155,
                                            0.1208650973866179e-2, -0.5395239384953e-5};
    const double t = x + 5.5;
    double s = 1.000000000190015;
    for (int j = 0; j < 6; ++j) s += kCoefficients[j] / (x + j + 1);
    return std::log(2.5066282746310007 * s / x) - (t - (x + 0.5) * std::log(t));
}
