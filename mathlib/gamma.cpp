// Gamma and its relatives.
//  - Gamma: W. J. Cody's rational approximation on [1, 2] (SPECFUN GAMMA,
//    1988) with the recurrence below 12 and Stirling's series above;
//    about 1e-15 relative.
//  - Gamma2: W. Fullerton's Chebyshev-series gamma (SLATEC DGAMMA, 1982)
//    with C. Loader's Stirling error (2000) for |x| > 10; full double
//    accuracy, infinities at the poles and on overflow, never an error stop.
#include "mathlib/gamma.h"

#include <cmath>

#include "mathlib/ratio_kernels.h"

namespace {

const double kEulerGamma = 0.5772156649015329;
const double kLnSqrt2Pi = 0.9189385332046728;  // ln sqrt(2 pi)
const double kGammaLimit = 171.624;           // Gamma overflows just above

// Clenshaw's recurrence for a Chebyshev series whose first term is halved.
double ChebyshevSeries(double x, const double* c, int terms)
{
    // The terms are summed from the highest down, so the halving of c[0] falls out of the final
    // difference. With one term b0 = c[0] and b2 = 0, giving c[0] / 2; with two the result is c[0]
    // / 2 + c[1] x. x must lie in [-1, 1], which the callers arrange by rescaling.
    const double twox = 2 * x;
    double b0 = 0, b1 = 0, b2 = 0;
    for (int i = terms - 1; i >= 0; --i) {
        b2 = b1;
        b1 = b0;
        b0 = twox * b1 - b2 + c[i];
    }
    return (b0 - b2) * 0.5;
}

// Gamma(y) for y in [1, 2] (Cody).
double CodyGamma12(double y)
{
    static const double p[8] = {-1.71618513886549492533811e+0, 2.47656508055759199108314e+1,
                                -3.79804256470945635097577e+2, 6.29331155312818442661052e+2,
                                8.66966202790413211295064e+2, -3.14512729688483675254357e+4,
                                -3.61444134186911729807069e+4, 6.64561438202405440627855e+4};
    static const double q[8] = {-3.08402300119738975254353e+1, 3.15350626979604161529144e+2,
                                -1.01515636749021914166146e+3, -3.10777167157231109440444e+3,
                                2.25381184209801510330112e+4, 4.75584627752788110767815e+3,
                                -1.34659959864969306392456e+5, -1.15132259675553483497211e+5};
    const double z = y - 1;
    double num = 0, den = 1;
    for (int i = 0; i < 8; ++i) {
        // num gains a factor z at every step and so has no constant term: at y = 1 it is 0 and the
        // result is exactly 1. The arrays run from the highest power down.
        num = (num + p[i]) * z;
        den = den * z + q[i];
    }
    return num / den + 1;
}

// ln Gamma(x) by Stirling's series, for x >= 12.
double StirlingLogGamma(double x)
{
    // B_2k / (2k (2k - 1)), k = 1..8.
    static const double c[8] = {1.0 / 12, -1.0 / 360, 1.0 / 1260, -1.0 / 1680,
                                1.0 / 1188, -691.0 / 360360, 1.0 / 156, -3617.0 / 122400};
    const double r = 1 / (x * x);
    double s = c[7];
    // Horner's rule in 1 / x^2; the remaining odd factor 1 / x is applied to the whole sum in the
    // return.
    for (int i = 6; i >= 0; --i) s = s * r + c[i];
    return (x - 0.5) * std::log(x) - x + kLnSqrt2Pi + s / x;
}

}  // namespace

// For x >= 10 the argument 2 (10 / x)^2 - 1 stays inside [-1, 1]: it is 1 at x = 10 and nears -1
// as x grows. There the series tends to 0.08333..., so the result approaches the leading Stirling
// term 1 / (12 x).
double LogGammaCorrection(double x)
{
    static const double algmcs[5] = {
        +.1666389480451863247205729650822e+0, -.1384948176067563840732986059135e-4,
        +.9810825646924729426157171547487e-8, -.1809129475572494194263306266719e-10,
        +.6221098041892605227126015543416e-13};
    const double t = 10 / x;
    return ChebyshevSeries(t * t * 2 - 1, algmcs, 5) / x;
}

double StirlingError(double y)
{
    // The values at y = 0, 0.5, ..., 15 from the definition (0 at y = 0).
    static const double table[31] = {
        0.0,
        0.1534264097200273452913839,
        0.08106146679532725821967026,
        0.0548141210519176538961387,
        0.04134069595540929409382208,
        0.03316287351993628748511051,
        0.02767792568499833914878929,
        0.02374616365629749597133028,
        0.02079067210376509311152277,
        0.01848845053267318523077936,
        0.01664469118982119216319487,
        0.01513497322191737887351384,
        0.01387612882307074799874573,
        0.01281046524292022692425066,
        0.01189670994589177009505572,
        0.01110455975820691732663076,
        0.01041126526197209649747857,
        0.009799416126158803298390373,
        0.009255462182712732917728637,
        0.008768700134139385462955047,
        0.008330563433362871256469319,
        0.007934114564314020547249562,
        0.007573675487951840794972024,
        0.007244554301320383179546197,
        0.006942840107209529865664153,
        0.006665247032707682442356181,
        0.006408994188004207068439631,
        0.006171712263039457647534605,
        0.005951370112758847735624416,
        0.005746216513010115682026102,
        0.00555473355196280137103869,
    };
    const double s0 = 1.0 / 12, s1 = 1.0 / 360, s2 = 1.0 / 1260, s3 = 1.0 / 1680,
                 s4 = 1.0 / 1188;
    if (y <= 15) {
        const double twice = y + y;
        // Integers and half-integers are looked up at index 2y, for instance y = 2.5 at table[5].
        // A negative y would index before the table, hence the requirement y >= 0.
        if (twice == std::trunc(twice)) return table[static_cast<int>(twice)];
        return (y + 0.5) * std::log(y + 1) - (y + 1) + kLnSqrt2Pi + LogGammaCorrection(y + 1) -
               (y + 0.5) * std::log(y) + y - kLnSqrt2Pi;
    }
    const double u = y * y;
    // The larger y is, the fewer terms are needed, so the tests must run from the highest bound
    // down. At y = 100, u is 10000 and three terms are used.
    if (y > 500) return (s0 - s1 / u) / y;
    if (y > 80) return (s0 - (s1 - s2 / u) / u) / y;
    if (y > 35) return (s0 - (s1 - (s2 - s3 / u) / u) / u) / y;
    return (s0 - (s1 - (s2 - (s3 - s4 / u) / u) / u) / u) / y;
}

// Works through the logarithm so that large arguments do not overflow on the way: Gamma(200) is
// beyond a double, yet Beta(200, 200) is not. The return value is 1 for every input, so only
// *result can show a bad argument.
int Beta(double a, double b, double* result)
{
    *result = std::exp(mathlib::LogBeta(a, b));
    return 1;
}

double Gamma(double x, int* ok)
{
    *ok = 1;
    // The negated test also sends NaN to the failure.
    if (!(x > 0) || x > kGammaLimit) {
        *ok = 0;
        return 0;
    }
    if (x < 0.001) return 1 / (x * (1 + kEulerGamma * x));
    // The argument is shifted into [1, 2] and the recurrence Gamma(y + 1) = y Gamma(y) undoes the
    // shift. For x = 4.5, k = 3 and y = 1.5, and the loop multiplies by 1.5, 2.5 and 3.5. Below 1
    // the shift goes up instead, and Gamma(x + 1) is divided by x.
    if (x < 12) {
        double y;
        int k;
        if (x < 1) {
            y = x + 1;
            k = 0;
        } else {
            k = static_cast<int>(std::floor(x)) - 1;
            y = x - k;
        }
        double g = CodyGamma12(y);
        if (x < 1) return g / x;
        for (int i = 0; i < k; ++i) g *= y + i;
        return g;
    }
    // Gamma and GammaLn call each other, but only across x = 12: from here GammaLn takes its
    // Stirling branch and does not come back. Moving one of the two bounds alone could make the
    // recursion endless. The inner flag needs no test because x is already known to be positive.
    int inner;
    return std::exp(GammaLn(x, &inner));
}

double GammaLn(double x, int* ok)
{
    *ok = 1;
    if (!(x > 0)) {
        *ok = 0;
        // 0 is also the true value at x = 1 and x = 2, so callers can tell a failure only by ok.
        return 0;
    }
    if (x < 12) {
        int inner;
        return std::log(std::fabs(Gamma(x, &inner)));
    }
    return StirlingLogGamma(x);
}

double Gamma2(double x)
{
    static const double gamcs[22] = {
        +.8571195590989331421920062399942e-2, +.4415381324841006757191315771652e-2,
        +.5685043681599363378632664588789e-1, -.4219835396418560501012500186624e-2,
        +.1326808181212460220584006796352e-2, -.1893024529798880432523947023886e-3,
        +.3606925327441245256578082217225e-4, -.6056761904460864218485548290365e-5,
        +.1055829546302283344731823509093e-5, -.1811967365542384048291855891166e-6,
        +.3117724964715322277790254593169e-7, -.5354219639019687140874081024347e-8,
        +.9193275519859588946887786825940e-9, -.1577941280288339761767423273953e-9,
        +.2707980622934954543266540433089e-10, -.4646818653825730144081661058933e-11,
        +.7973350192007419656460767175359e-12, -.1368078209830916025799499172309e-12,
        +.2347319486563800657233471771688e-13, -.4027432614949066932766570534699e-14,
        +.6910051747372100912138336975257e-15, -.1185584500221992907052387126192e-15};
    // The infinity of the error cases, formed as an overflow.
    const double infinity = std::exp(1000.0);
    if (std::isnan(x)) return x;

    if (std::fabs(x) <= 10) {
        // Splits x into n + y, with y from 0 to 1. The cast truncates toward 0, so a negative x
        // needs one more step down: x = -0.5 gives n = -1 and y = 0.5. Gamma(1.5) is then divided
        // by -0.5 and 0.5, which yields -3.5449.
        int n = static_cast<int>(x);
        if (x < 0) --n;
        const double y = x - n;
        // This is Gamma(y + 1); y * 2 - 1 maps [0, 1] onto the [-1, 1] that the series expects. At
        // y = 0 the series adds 0.0625 and gives 1.
        double value = 0.9375 + ChebyshevSeries(y * 2 - 1, gamcs, 22);
        if (n == 1) return value;
        if (n >= 2) {
            // For x = 4.5 (n = 4, y = 0.5) the factors are 1.5, 2.5 and 3.5.
            for (int i = 1; i < n; ++i) value *= y + i;
            return value;
        }
        if (y < 2.2474362225598545e-308) return x > 0 ? infinity : -infinity;
        // n <= 0: Gamma(x) = Gamma(x + 1 - n) / (x (x + 1) ... (x - n)).
        for (int i = 0; i <= -n; ++i) value /= x + i;
        return value;
    }
    if (x > 171.61447887182297) return infinity;
    if (x < -170.5674972726612) return 0;

    const double y = std::fabs(x);
    double value;
    // For these whole numbers Gamma(y) = (y - 1)! is a plain product: y = 11 multiplies 2 to 10
    // and gives 3628800, with no error from exp and log.
    if (y <= 50 && y == std::trunc(y)) {
        value = 1;
        for (int i = 2; i < static_cast<int>(y); ++i) value *= i;
    } else {
        // StirlingError is defined for ln Gamma(y + 1); taking off ln y turns its factor y + 0.5
        // into y - 0.5.
        value = std::exp((y - 0.5) * std::log(y) - y + kLnSqrt2Pi + StirlingError(y));
    }
    if (x > 0) return value;
    if (y == std::trunc(y)) return infinity;  // a pole
    // Reflection formula for negative x. The pole test has to come first: M_PI is rounded, so the
    // sine of a whole multiple is not exactly 0 and a pole would come out as a large finite
    // number.
    const double s = std::sin(M_PI * y);
    return -M_PI / (s * y * value);
}
