// Random variates.
//  - Uniform: G. Marsaglia's multiply-with-carry pair (period about 2^60).
//  - Normal: Box-Muller, sine branch.
//  - Gamma: G. Marsaglia and W. W. Tsang (2000), with the u^(1/a) boost for
//    shapes below 1.
//  - Poisson: multiplication of uniforms below 30, A. C. Atkinson's rejection
//    method PA (1979) above.
//  - Binomial: after Numerical Recipes' bnldev (direct count, waiting times,
//    Lorentzian rejection).
// A uniform that is 0 would make a logarithm or a quotient infinite; where
// one follows, a draw of 0 is replaced by the next draw.
#include "mathlib/variates.h"

#include <cmath>
#include <deque>
#include <limits>

#include "mathlib/mersenne_twister.h"
#include "mathlib/regularized_beta.h"
#include "mathlib/tick_count.h"

namespace {

const double kTwoPi = 6.283185307179586;
const double kToUnit = 2.328306435996595e-10;  // just below 2^-32, so U < 1
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kLambdaBeyondResolution = 1e36;

struct MwcState {
    uint32_t w, z;
};

bool mwcCreated = false;
MwcState mwc;
std::deque<uint32_t> scriptedMwc;

// The words made from a 32-bit value: the tick count on first use, or the
// seed a caller asks for.
void SeedMwcState(uint32_t value)
{
    mwc.w = 521288629u;
    mwc.z = 362436069u;
    const int32_t t = static_cast<int32_t>(value);
    const int32_t u = t >> 16;  // arithmetic: keeps the sign
    if (u != 0) mwc.w = static_cast<uint32_t>(u);
    if (t != 0) mwc.z = static_cast<uint32_t>(t);
    mwcCreated = true;
}

void CreateMwcState()
{
    if (mwcCreated) return;
    SeedMwcState(TickCount());
}

uint32_t MwcStep()
{
    if (!scriptedMwc.empty()) {
        const uint32_t x = scriptedMwc.front();
        scriptedMwc.pop_front();
        return x;
    }
    mwc.z = 36969u * (mwc.z & 65535u) + (mwc.z >> 16);
    mwc.w = 18000u * (mwc.w & 65535u) + (mwc.w >> 16);
    return (mwc.z << 16) + mwc.w;
}

double Uniform() { return MwcStep() * kToUnit; }

// A uniform in (0, 1), for use under a logarithm or as a divisor.
double PositiveUniform()
{
    double u;
    do {
        u = Uniform();
    } while (u == 0);
    return u;
}

double StandardNormal()
{
    const double u1 = PositiveUniform();
    const double u2 = Uniform();
    return std::sqrt(-2 * std::log(u1)) * std::sin(kTwoPi * u2);
}

double MwcGamma(double shape, double scale)
{
    if (std::isnan(shape)) return kNaN;
    if (shape <= 0) return 0;
    if (shape < 1) {
        const double g = MwcGamma(shape + 1, 1);
        const double u = Uniform();
        return scale * g * std::pow(u, 1 / shape);
    }
    const double d = shape - 1.0 / 3.0;
    const double c = 1 / std::sqrt(9 * d);
    for (;;) {
        double x, v;
        do {
            x = StandardNormal();
            v = 1 + c * x;
        } while (v <= 0);
        v = v * v * v;
        const double u = PositiveUniform();
        const double x2 = x * x;
        if (u < 1 - 0.0331 * x2 * x2) return scale * d * v;
        if (std::log(u) < x2 / 2 + d * (1 - v + std::log(v))) return scale * d * v;
    }
}

double AtkinsonPoisson(double lambda)
{
    const double c = 0.767 - 3.36 / lambda;
    const double beta = M_PI / std::sqrt(3 * lambda);
    const double alpha = beta * lambda;
    const double k = std::log(c) - lambda - std::log(beta);
    const double logLambda = std::log(lambda);
    for (;;) {
        const double u = PositiveUniform();
        const double x = (alpha - std::log((1 - u) / u)) / beta;
        const double n = std::floor(x + 0.5);
        if (n < 0) continue;
        const double v = PositiveUniform();
        const double y = alpha - beta * x;
        const double e = 1 + std::exp(y);
        if (y + std::log(v / (e * e)) <= k + n * logLambda - LogFactorial(n)) return n;
    }
}

}  // namespace

double LogFactorial(double n)
{
    static double table[255];
    static bool filled = false;
    if (!(n >= 0)) return 0;
    if (n <= 254) {
        if (!filled) {
            for (int i = 0; i < 255; ++i) table[i] = std::lgamma(i + 1.0);
            filled = true;
        }
        return table[static_cast<int>(n)];
    }
    const double x = n + 1;
    return (x - 0.5) * std::log(x) - x + 0.5 * std::log(kTwoPi) + 1 / (12 * x);
}

double RndUniform()
{
    CreateMwcState();
    return Uniform();
}

double RndNormal(double mean, double sd)
{
    CreateMwcState();
    if (sd <= 0) return 0;
    return mean + sd * StandardNormal();
}

double RndLogNormal(double mu, double sigma)
{
    CreateMwcState();
    if (sigma <= 0) return 1;
    return std::exp(mu + sigma * StandardNormal());
}

double RndGamma(double shape, double scale)
{
    CreateMwcState();
    return MwcGamma(shape, scale);
}

double RndChiSquare(double df)
{
    CreateMwcState();
    return MwcGamma(df / 2, 2);
}

double RndStudentT(double df)
{
    CreateMwcState();
    if (std::isnan(df)) return kNaN;
    if (df <= 0) return 0;
    const double z = StandardNormal();
    const double x = MwcGamma(df / 2, 2);
    return z / std::sqrt(x / df);
}

double RndF(double df1, double df2)
{
    CreateMwcState();
    const double x1 = MwcGamma(df1 / 2, 2);
    const double x2 = MwcGamma(df2 / 2, 2);
    return (x1 * df2) / (x2 * df1);
}

double RndBeta(double a, double b)
{
    CreateMwcState();
    if (std::isnan(a) || std::isnan(b)) return kNaN;
    if (a <= 0 || b <= 0) return 0;
    const double x = MwcGamma(a, 1);
    const double y = MwcGamma(b, 1);
    return x / (x + y);
}

double RndExponential(double mean)
{
    CreateMwcState();
    if (mean <= 0) return 0;
    return -mean * std::log(PositiveUniform());
}

double RndWeibull(double shape, double scale)
{
    CreateMwcState();
    if (shape <= 0 || scale <= 0) return 0;
    return scale * std::pow(-std::log(PositiveUniform()), 1 / shape);
}

double RndPoisson(double lambda)
{
    CreateMwcState();
    if (std::isnan(lambda)) return kNaN;
    if (lambda < 30) {
        const double limit = std::exp(-lambda);
        double k = 0, p = 1;
        do {
            k += 1;
            p *= Uniform();
        } while (p > limit);
        return k - 1;
    }
    // Above about 1e34 the spread sqrt(lambda) is below the spacing of the
    // doubles near lambda, so every draw would round to lambda itself; the
    // rejection method's constants would overflow on the way (3 lambda).
    if (lambda > kLambdaBeyondResolution) return lambda;
    return AtkinsonPoisson(lambda);
}

double RndBinomial(double n, double p)
{
    if (!(n >= 1)) return 0;
    if (std::isnan(p)) return kNaN;
    const int count = n >= 2147483647.0 ? 2147483647 : static_cast<int>(n);
    const double pp = p < 0.5 ? p : 1 - p;
    const double mean = count * pp;
    double result;
    if (count < 25) {
        int hits = 0;
        for (int j = 1; j <= count; ++j) {
            if (CanonicalUniform53() < p) ++hits;
        }
        return hits;
    }
    if (mean < 1) {
        // Waiting times of a Poisson process; a count above N cannot be a
        // binomial outcome, so the count stops there.
        const double g = std::exp(-mean);
        double t = CanonicalUniform53();
        int j = 0;
        while (t > g && j < count) {
            ++j;
            t *= CanonicalUniform53();
        }
        result = j;
    } else {
        const double en = count;
        const double oldg = mathlib::LogGammaLanczos(en + 1);
        const double plog = std::log(pp), pclog = std::log(1 - pp);
        const double sq = std::sqrt(2 * mean * (1 - pp));
        double k, t;
        do {
            double y, e;
            do {
                y = std::tan(M_PI * CanonicalUniform53());
                e = sq * y + mean;
                k = std::trunc(e);
            } while (k < 0 || k > en);
            t = 1.2 * sq * (1 + y * y) *
                std::exp(oldg - mathlib::LogGammaLanczos(k + 1) - mathlib::LogGammaLanczos(en - k + 1) +
                         k * plog + (en - k) * pclog);
        } while (CanonicalUniform53() > t);
        result = k;
    }
    if (p != pp) result = count - result;
    return result;
}

int RndRandomize(uint32_t seed)
{
    // The binomial draws from the load-time twister: seeding it too makes
    // every variate repeat after the same seed.
    SeedMwcState(seed);
    SeedLoadTimeTwister(seed);
    return 1;
}

void DropMwcStateForTesting()
{
    mwcCreated = false;
    scriptedMwc.clear();
}

void ScriptMwcForTesting(const std::vector<uint32_t>& outputs)
{
    scriptedMwc.assign(outputs.begin(), outputs.end());
}
