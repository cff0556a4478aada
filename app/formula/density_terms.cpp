// Loader's saddle-point method (2000): a density written as
// exp(-(StirlingError terms) - Deviance(x, mean)) / sqrt(2 pi x ...). The
// Stirling series coefficients are 1/12, 1/360, 1/1260, 1/1680 and 1/1188;
// below 15 the error is taken from the log-gamma function itself, whose
// value is small enough there for its rounding not to matter.
#include "app/formula/density_terms.h"

#include <cmath>

namespace density_terms {

namespace {

constexpr double kLnSqrt2Pi = 0.918938533204672741780329736406;  // ln sqrt(2 pi)
constexpr double kLn2Pi = 1.83787706640934548356065947281;       // ln (2 pi)
constexpr double kS0 = 1.0 / 12.0;
constexpr double kS1 = 1.0 / 360.0;
constexpr double kS2 = 1.0 / 1260.0;
constexpr double kS3 = 1.0 / 1680.0;
constexpr double kS4 = 1.0 / 1188.0;

}  // namespace

double StirlingError(double n)
{
    if (n <= 15.0) return std::lgamma(n + 1.0) - (n + 0.5) * std::log(n) + n - kLnSqrt2Pi;
    const double nn = n * n;
    // Each range takes as many terms as its last digit needs.
    if (n > 500.0) return (kS0 - kS1 / nn) / n;
    if (n > 80.0) return (kS0 - (kS1 - kS2 / nn) / nn) / n;
    if (n > 35.0) return (kS0 - (kS1 - (kS2 - kS3 / nn) / nn) / nn) / n;
    return (kS0 - (kS1 - (kS2 - (kS3 - kS4 / nn) / nn) / nn) / nn) / n;
}

double Deviance(double x, double np)
{
    if (std::fabs(x - np) < 0.1 * (x + np)) {
        // The series 2 x (v^3 / 3 + v^5 / 5 + ...) in v = (x - np) / (x + np),
        // summed until a term no longer changes the sum.
        const double v = (x - np) / (x + np);
        double s = (x - np) * v;
        double ej = 2.0 * x * v;
        const double v2 = v * v;
        for (int j = 1; j < 1000; ++j) {
            ej *= v2;
            const double next = s + ej / (2 * j + 1);
            if (next == s) return next;
            s = next;
        }
        return s;
    }
    return x * std::log(x / np) + np - x;
}

// The error of Stirling's formula for ln Gamma(z) is StirlingError(z)
// itself, so the log-gammas of large shapes are written as their Stirling
// parts, whose large terms cancel exactly in the logarithms of p / (p + q)
// and q / (p + q).
double LogBeta(double a, double b)
{
    const double p = std::fmin(a, b), q = std::fmax(a, b);
    const double r = p / (p + q);
    if (p >= 10.0) {
        const double corr = StirlingError(p) + StirlingError(q) - StirlingError(p + q);
        return -0.5 * std::log(q) + kLnSqrt2Pi + corr + (p - 0.5) * std::log(r) +
               q * std::log1p(-r);
    }
    if (q >= 10.0) {
        const double corr = StirlingError(q) - StirlingError(p + q);
        return std::lgamma(p) + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-r);
    }
    return std::lgamma(p) + std::lgamma(q) - std::lgamma(p + q);
}

double LogPoisson(double x, double lambda)
{
    if (x == 0.0) return -lambda;
    return -StirlingError(x) - Deviance(x, lambda) - 0.5 * (kLn2Pi + std::log(x));
}

double LogBinomial(double x, double n, double p, double q)
{
    // The smaller of p and q is the exact one.
    if (x == 0.0) return p < 0.5 ? n * std::log1p(-p) : n * std::log(q);
    if (x == n) return q < 0.5 ? n * std::log1p(-q) : n * std::log(p);
    const double lc = StirlingError(n) - StirlingError(x) - StirlingError(n - x) -
                      Deviance(x, n * p) - Deviance(n - x, n * q);
    // ln(2 pi x (n - x) / n), the last factor as 1 - x / n.
    const double lf = kLn2Pi + std::log(x) + std::log1p(-x / n);
    return lc - 0.5 * lf;
}

double LogBetaDensity(double a, double b, double t, double u)
{
    // Small shapes: the powers and the log-beta directly. Otherwise the
    // beta density is (a + b - 1) times the binomial density of a - 1
    // successes in a + b - 2 trials at t.
    if (a <= 2.0 || b <= 2.0)
        return (a - 1.0) * std::log(t) + (b - 1.0) * std::log(u) - LogBeta(a, b);
    return std::log(a + b - 1.0) + LogBinomial(a - 1.0, a + b - 2.0, t, u);
}

double LogGammaDensity(double k, double y)
{
    // y^(k - 1) e^-y / Gamma(k) is the Poisson density of k - 1 at mean y;
    // below shape 1, that of k times k / y.
    if (k < 1.0) return LogPoisson(k, y) + std::log(k / y);
    return LogPoisson(k - 1.0, y);
}

}  // namespace density_terms
