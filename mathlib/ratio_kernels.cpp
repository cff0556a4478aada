// Auxiliary functions of TOMS 708 (A. R. Didonato and A. H. Morris, 1992) and
// TOMS 654 (1986), with the minimax coefficients those algorithms publish.
// Accuracy: about 14 significant digits over the ranges each routine names.
#include "mathlib/ratio_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mathlib {

namespace {

// del(x) = ln Gamma(x) - (x - 0.5) ln x + x - 0.5 ln(2 pi), minimax for x >= 8.
constexpr double kDel0 = .833333333333333e-01;
constexpr double kDel1 = -.277777777760991e-02;
constexpr double kDel2 = .793650666825390e-03;
constexpr double kDel3 = -.595202931351870e-03;
constexpr double kDel4 = .837308034031215e-03;
constexpr double kDel5 = -.165322962780713e-02;

constexpr double kOneOverSqrt2Pi = 0.398942280401432677939946059934;
constexpr double kSqrtPi = 1.772453850905516027298167483341;

// Shared by Rlog and Rlog1: the series of u - ln(1 + u) after reduction.
double ReducedLogSeries(double h, double w1)
{
    constexpr double p0 = .333333333333333;
    constexpr double p1 = -.224696413112536;
    constexpr double p2 = .620886815375787e-02;
    constexpr double q1 = -.127408923933623e+01;
    constexpr double q2 = .354508718369557;
    // With r = h / (h + 2), ln(1 + h) is 2 atanh(r) and h is 2r / (1 - r). The leading terms
    // cancel on paper, so a small h loses no digits to a subtraction of near equals. w1 adds back
    // what the caller's reduction took out.
    const double r = h / (h + 2);
    const double t = r * r;
    const double w = ((p2 * t + p1) * t + p0) / ((q2 * t + q1) * t + 1);
    return 2 * t * (1 / (1 - r) - r * w) + w1;
}

// The coefficients of erf and erfc on |x| <= 0.5, 0.5 < |x| <= 4 and beyond.
constexpr double kErfA[5] = {.771058495001320e-04, -.133733772997339e-02, .323076579225834e-01,
                             .479137145607681e-01, .128379167095513};
constexpr double kErfB[3] = {.301048631703895e-02, .538971687740286e-01, .375795757275549};
constexpr double kErfP[8] = {-1.36864857382717e-07, 5.64195517478974e-01, 7.21175825088309,
                             4.31622272220567e+01,  1.52989285046940e+02, 3.39320816734344e+02,
                             4.51918953711873e+02,  3.00459261020162e+02};
constexpr double kErfQ[8] = {1.00000000000000,     1.27827273196294e+01, 7.70001529352295e+01,
                             2.77585444743988e+02, 6.38980264465631e+02, 9.31354094850610e+02,
                             7.90950925327898e+02, 3.00459260956983e+02};
constexpr double kErfR[5] = {2.10144126479064, 2.62370141675169e+01, 2.13688200555087e+01,
                             4.65807828718470, 2.82094791773523e-01};
constexpr double kErfS[4] = {9.41537750555460e+01, 1.87114811799590e+02, 9.90191814623914e+01,
                             1.80124575948747e+01};
constexpr double kErfC = .564189583547756;  // 1/sqrt(pi)

// The 1 added last makes the ratio to ErfSmallBottom at t = 0 equal to 1.128379..., which is
// 2/sqrt(pi), the slope of erf at 0.
double ErfSmallTop(double t)
{
    return (((kErfA[0] * t + kErfA[1]) * t + kErfA[2]) * t + kErfA[3]) * t + kErfA[4] + 1;
}
double ErfSmallBottom(double t) { return ((kErfB[0] * t + kErfB[1]) * t + kErfB[2]) * t + 1; }
// Approximates exp(x^2) erfc(|x|); the callers multiply by exp(-x^2) themselves, which lets Erfc1
// return the scaled form without ever computing the small factor.
double ErfMiddleRatio(double ax)
{
    double top = kErfP[0];
    double bot = kErfQ[0];
    for (int i = 1; i < 8; ++i) {
        top = top * ax + kErfP[i];
        bot = bot * ax + kErfQ[i];
    }
    return top / bot;
}
// Takes t = 1/x^2, not x. The callers finish the scaled erfc as (kErfC - t * ratio) / |x|, so that
// it tends to 1/(|x| sqrt(pi)) for large |x|.
double ErfLargeRatio(double t)
{
    const double top = (((kErfR[0] * t + kErfR[1]) * t + kErfR[2]) * t + kErfR[3]) * t + kErfR[4];
    const double bot = (((kErfS[0] * t + kErfS[1]) * t + kErfS[2]) * t + kErfS[3]) * t + 1;
    return top / bot;
}

}  // namespace

double ExpArg(int lower)
{
    // Binary doubles: exponents from -1021 to 1024.
    constexpr double lnb = .69314718055995;
    const int m = lower == 0 ? 1024 : -1021 - 1;
    // The factor 0.99999 keeps a margin inside the double range: lower == 0 gives about 709.78,
    // the largest usable argument of exp, and any other value about -708.39, the smallest for a
    // normal result.
    return 0.99999 * (m * lnb);
}

// Computes exp(mu + x). The sum is formed first only when mu and x have opposite signs (or one is
// 0) and x is at least as large in magnitude; in the other cases the two exponentials are
// multiplied.
double Esum(int mu, double x)
{
    if (x > 0) {
        if (mu <= 0) {
            const double w = mu + x;
            if (w >= 0) return std::exp(w);
        }
    } else if (mu >= 0) {
        const double w = mu + x;
        if (w <= 0) return std::exp(w);
    }
    return std::exp(static_cast<double>(mu)) * std::exp(x);
}

double Alnrel(double a)
{
    constexpr double p1 = -1.29418923021993;
    constexpr double p2 = .405303492862024;
    constexpr double p3 = -.0178874546012214;
    constexpr double q1 = -1.62752256355323;
    constexpr double q2 = .747811014037616;
    constexpr double q3 = -.0845104217945565;
    if (std::fabs(a) <= 0.375) {
        // Near 0, forming 1 + a would lose the low digits of a. With t = a / (a + 2), ln(1 + a) is
        // 2 atanh(t), an odd function, so a ratio in t^2 times 2t is enough.
        const double t = a / (a + 2);
        const double t2 = t * t;
        const double w = (((p3 * t2 + p2) * t2 + p1) * t2 + 1) / (((q3 * t2 + q2) * t2 + q1) * t2 + 1);
        return 2 * t * w;
    }
    const double x = a < 0 ? (a + 0.5) + 0.5 : 1 + a;
    return std::log(x);
}

// Computes x - 1 - ln(x), which has a double zero at x = 1. Outside 0.61 to 1.57 the direct
// formula serves; inside, x is brought close to 1 by dividing by 0.7 or 4/3, or is used as it is,
// before ReducedLogSeries.
double Rlog(double x)
{
    constexpr double a = .566749439387324e-01;
    constexpr double b = .456512608815524e-01;
    if (x < 0.61 || x > 1.57) return (x - 0.5 - 0.5) - std::log(x);
    if (x < 0.82) return ReducedLogSeries((x - 0.7) / 0.7, a - (x - 0.7) / 0.7 * 0.3);
    if (x > 1.18) {
        const double u = 0.75 * x - 1;
        return ReducedLogSeries(u, b + u / 3);
    }
    return ReducedLogSeries(x - 0.5 - 0.5, 0);
}

// The same function as Rlog with the argument shifted: x - ln(1 + x), for callers that hold x
// itself and would lose digits by adding 1.
double Rlog1(double x)
{
    constexpr double a = .566749439387324e-01;
    constexpr double b = .456512608815524e-01;
    if (x < -0.39 || x > 0.57) return x - std::log(x + 0.5 + 0.5);
    if (x < -0.18) {
        // Writes 1 + x as 0.7 (1 + h). Then x - ln(1 + x) is h - ln(1 + h) - 0.3h + a, where a is
        // -0.3 - ln(0.7). For x = -0.3, h is 0 and the result is a.
        const double h = (x + 0.3) / 0.7;
        return ReducedLogSeries(h, a - h * 0.3);
    }
    if (x > 0.18) {
        const double h = 0.75 * x - 0.25;
        return ReducedLogSeries(h, b + h / 3);
    }
    return ReducedLogSeries(x, 0);
}

// Computes exp(x) - 1. Up to |x| = 0.15 a rational function times x keeps the relative accuracy
// that the subtraction would lose.
double Rexp(double x)
{
    constexpr double p1 = .914041914819518e-09;
    constexpr double p2 = .238082361044469e-01;
    constexpr double q1 = -.499999999085958;
    constexpr double q2 = .107141568980644;
    constexpr double q3 = -.119041179760821e-01;
    constexpr double q4 = .595130811860248e-03;
    if (std::fabs(x) <= 0.15)
        return x * (((p2 * x + p1) * x + 1) / ((((q4 * x + q3) * x + q2) * x + q1) * x + 1));
    const double w = std::exp(x);
    if (x <= 0) return w - 0.5 - 0.5;
    // Factoring out w turns w - 1 into w (1 - 1/w), with the 1 taken as two halves to protect the
    // last digits.
    return w * (0.5 + (0.5 - 1 / w));
}

double ErfKernel(double x)
{
    const double ax = std::fabs(x);
    if (ax <= 0.5) {
        const double t = x * x;
        return x * (ErfSmallTop(t) / ErfSmallBottom(t));
    }
    if (ax <= 4) {
        const double r = 0.5 + (0.5 - std::exp(-(x * x)) * ErfMiddleRatio(ax));
        return x < 0 ? -r : r;
    }
    if (ax < 5.8) {
        const double x2 = x * x;
        const double t = 1 / x2;
        double r = (kErfC - ErfLargeRatio(t) / x2) / ax;
        r = 0.5 + (0.5 - std::exp(-x2) * r);
        return x < 0 ? -r : r;
    }
    // From |x| = 5.8 on, erfc(|x|) is far below the spacing of doubles near 1, so erf rounds to
    // exactly 1 or -1.
    return x < 0 ? -1.0 : 1.0;
}

// Gives erfc(x), or exp(x^2) erfc(x) when scaled is not 0. The scaled form stays representable for
// large positive x, where erfc itself underflows.
double Erfc1(int scaled, double x)
{
    const double ax = std::fabs(x);
    if (ax <= 0.5) {
        const double t = x * x;
        double r = 0.5 + (0.5 - x * (ErfSmallTop(t) / ErfSmallBottom(t)));
        if (scaled != 0) r = std::exp(t) * r;
        return r;
    }
    double r;
    if (ax <= 4) {
        r = ErfMiddleRatio(ax);
    } else {
        // Below -5.6, erfc(x) equals 2 to double precision, so the scaled value needs only 2
        // exp(x^2).
        if (x <= -5.6) return scaled != 0 ? 2 * std::exp(x * x) : 2.0;
        // Past this point exp(-x^2) leaves the normal range and the result is 0. Testing x > 100
        // first avoids squaring a huge x. The scaled form skips the test because it does not
        // underflow here.
        if (scaled == 0 && (x > 100 || x * x > -ExpArg(1))) return 0;
        const double t = (1 / x) * (1 / x);
        r = (kErfC - t * ErfLargeRatio(t)) / ax;
    }
    if (scaled != 0) {
        // r was computed for |x|; erfc(-|x|) = 2 - erfc(|x|), multiplied through by exp(x^2),
        // gives the value for negative x.
        if (x < 0) r = 2 * std::exp(x * x) - r;
        return r;
    }
    const double w = x * x;
    r = std::exp(-w) * r;
    if (x < 0) r = 2 - r;
    return r;
}

// Computes 1/Gamma(1 + a) - 1 for a from -0.5 to 1.5. The value is 0 at both a = 0 and a = 1, and
// those zeros are kept as explicit factors so that results near them keep their relative accuracy.
double Gam1(double a)
{
    constexpr double s1 = .273076135303957;
    constexpr double s2 = .559398236957378e-01;
    constexpr double p[7] = {.577215664901533,     -.409078193005776,    -.230975380857675,
                             .597275330452234e-01, .766968181649490e-02, -.514889771323592e-02,
                             .589597428611429e-03};
    constexpr double q[5] = {.100000000000000e+01, .427569613095214, .158451672430138,
                             .261132021441447e-01, .423244297896961e-02};
    constexpr double r[9] = {-.422784335098468,    -.771330383816272,    -.244757765222226,
                             .118378989872749,     .930357293360349e-03, -.118290993445146e-01,
                             .223047661158249e-02, .266505979058923e-03, -.132674909766242e-03};
    double t = a;
    const double d = a - 0.5;
    // For a above 0.5 the fit is made at t = a - 1, within -0.5 to 0.5, and Gamma(1 + a) = a
    // Gamma(1 + t) leads back, hence the divisions by a below. For a = 1, t is 0 and the answer is
    // exactly 0.
    if (d > 0) t = d - 0.5;
    if (t == 0) return 0;
    if (t > 0) {
        const double top = (((((p[6] * t + p[5]) * t + p[4]) * t + p[3]) * t + p[2]) * t + p[1]) * t + p[0];
        const double bot = (((q[4] * t + q[3]) * t + q[2]) * t + q[1]) * t + 1;
        const double w = top / bot;
        return d <= 0 ? a * w : t / a * ((w - 0.5) - 0.5);
    }
    const double top =
        (((((((r[8] * t + r[7]) * t + r[6]) * t + r[5]) * t + r[4]) * t + r[3]) * t + r[2]) * t + r[1]) * t +
        r[0];
    const double bot = (s2 * t + s1) * t + 1;
    const double w = top / bot;
    return d <= 0 ? a * ((w + 0.5) + 0.5) : t * w / a;
}

// Computes ln Gamma(1 + a) for a from -0.2 to 1.25. Each branch factors out the zero nearest to
// it, a = 0 below 0.6 and a = 1 above, so the result stays accurate where it is small.
double GamLn1(double a)
{
    constexpr double p0 = .577215664901533, p1 = .844203922187225, p2 = -.168860593646662;
    constexpr double p3 = -.780427615533591, p4 = -.402055799310489, p5 = -.673562214325671e-01;
    constexpr double p6 = -.271935708322958e-02;
    constexpr double q1 = .288743195473681e+01, q2 = .312755088914843e+01, q3 = .156875193295039e+01;
    constexpr double q4 = .361951990101499, q5 = .325038868253937e-01, q6 = .667465618796164e-03;
    constexpr double r0 = .422784335098467, r1 = .848044614534529, r2 = .565221050691933;
    constexpr double r3 = .156513060486551, r4 = .170502484022650e-01, r5 = .497958207639485e-03;
    constexpr double s1 = .124313399877507e+01, s2 = .548042109832463, s3 = .101552187439830;
    constexpr double s4 = .713309612391000e-02, s5 = .116165475989616e-03;
    if (a < 0.6) {
        const double w = ((((((p6 * a + p5) * a + p4) * a + p3) * a + p2) * a + p1) * a + p0) /
                         ((((((q6 * a + q5) * a + q4) * a + q3) * a + q2) * a + q1) * a + 1);
        return -a * w;
    }
    const double x = (a - 0.5) - 0.5;
    const double w = (((((r5 * x + r4) * x + r3) * x + r2) * x + r1) * x + r0) /
                     (((((s5 * x + s4) * x + s3) * x + s2) * x + s1) * x + 1);
    return x * w;
}

double GamLn(double a)
{
    constexpr double d = .418938533204673;  // 0.5 (ln(2 pi) - 1)
    if (a <= 0.8) return GamLn1(a) - std::log(a);
    if (a <= 2.25) return GamLn1((a - 0.5) - 0.5);
    if (a < 10) {
        // Steps the argument down until GamLn1 can take it. For a = 5.5, n is 4, w becomes 4.5 *
        // 3.5 * 2.5 * 1.5 and t ends at 1.5, so the answer is GamLn1(0.5) + ln(w).
        const int n = static_cast<int>(a - 1.25);
        double t = a;
        double w = 1;
        for (int i = 0; i < n; ++i) {
            t -= 1;
            w *= t;
        }
        return GamLn1(t - 1) + std::log(w);
    }
    const double t = (1 / a) * (1 / a);
    const double w = (((((kDel5 * t + kDel4) * t + kDel3) * t + kDel2) * t + kDel1) * t + kDel0) / a;
    return (d + w) + (a - 0.5) * (std::log(a) - 1);
}

// Computes Gamma(a) and returns 0 where it has no usable value, at a pole or on overflow. Below
// |a| = 15 the recurrence moves the argument into 0 to 1 for a rational fit; beyond, the
// asymptotic series for ln Gamma is used, with reflection for negative a.
double GammaKernel(double a)
{
    constexpr double d = .41893853320467274178;
    constexpr double pi = 3.1415926535898;
    constexpr double r1 = .820756370353826e-03, r2 = -.595156336428591e-03, r3 = .793650663183693e-03;
    constexpr double r4 = -.277777777770481e-02, r5 = .833333333333333e-01;
    constexpr double p[7] = {.539637273585445e-03, .261939260042690e-02, .204493667594920e-01,
                             .730981088720487e-01, .279648642639792,     .553413866010467,
                             1};
    constexpr double q[7] = {-.832979206704073e-03, .470059485860584e-02, .225211131035340e-01,
                             -.170458969313360,     -.567902761974940e-01, .113062953091122e+01,
                             1};
    double x = a;
    if (std::fabs(a) < 15) {
        double t = 1;
        const long m = static_cast<long>(a) - 1;
        if (m >= 0) {
            // Gamma(a) = (a-1)(a-2)...(a-m) Gamma(1 + x) with 0 <= x < 1.
            for (long j = 0; j < m; ++j) {
                x -= 1;
                t *= x;
            }
            x -= 1;
        } else {
            t = a;
            if (a <= 0) {
                // Climbs from a negative a to an x between 0 and 1, collecting the factors to
                // divide by. For a = -2.5, k is 2 and t is (-2.5)(-1.5)(-0.5)(0.5) = -0.9375 with
                // x = 0.5, so Gamma(a) is Gamma(1.5) / t, about -0.945. At a negative integer or 0
                // a factor is 0, which marks the pole.
                const long k = -m - 1;
                for (long j = 0; j < k; ++j) {
                    x += 1;
                    t *= x;
                }
                x += 0.5 + 0.5;
                t *= x;
                if (t == 0) return 0;
            }
            if (std::fabs(t) < 1e-30) {
                // A product this small arises only for a next to 0, where Gamma(a) is 1/a to
                // double precision. The test comes before the division because 1 / t would
                // overflow for the tiniest t.
                if (std::fabs(t) * std::numeric_limits<double>::max() <= 1.0001) return 0;
                return 1 / t;
            }
        }
        double top = p[0];
        double bot = q[0];
        for (int i = 1; i < 7; ++i) {
            top = p[i] + x * top;
            bot = q[i] + x * bot;
        }
        const double g = top / bot;
        return a >= 1 ? g * t : g / t;
    }
    if (std::fabs(a) >= 1e3) return 0;
    double s = 0;
    if (a <= 0) {
        x = -a;
        const long n = static_cast<long>(x);
        double t = x - n;
        // sin(pi t) is the same for t and 1 - t, so close to the next integer the smaller angle is
        // taken for accuracy. The parity of n then supplies the sign of the reflection.
        if (t > 0.9) t = 1 - t;
        s = std::sin(pi * t) / pi;
        if (n % 2 == 0) s = -s;
        if (s == 0) return 0;
    }
    const double t = 1 / (x * x);
    double g = ((((r1 * t + r2) * t + r3) * t + r4) * t + r5) / x;
    g = d + g + (x - 0.5) * (std::log(x) - 1);
    if (g > 0.99999 * ExpArg(0)) return 0;
    double result = std::exp(g);
    // Reflection: Gamma(-x) = 1 / (s x Gamma(x)), where s already holds -sin(pi x) / pi with its
    // sign. For a = -15.5, n is 15 and s is 1/pi, so the result is positive.
    if (a < 0) result = 1 / (result * s) / x;
    return result;
}

// Computes the digamma function, the derivative of ln Gamma. An argument below 0.5 is reflected to
// 1 - x with the cotangent term kept in aug. Up to 3 a rational fit is used, and beyond that ln(x)
// plus a correction in 1/x^2. It returns 0 at the poles.
double Psi(double xx)
{
    constexpr double dx0 = 1.461632144968362341262659542325721325;
    constexpr double piov4 = .785398163397448;
    constexpr double p1[7] = {.895385022981970e-02, .477762828042627e+01, .142441585084029e+03,
                              .118645200713425e+04, .363351846806499e+04, .413810161269013e+04,
                              .130560269827897e+04};
    constexpr double p2[4] = {-.212940445131011e+01, -.701677227766759e+01, -.448616543918019e+01,
                              -.648157123766197};
    constexpr double q1[6] = {.448452573429826e+02, .520752771467162e+03, .221000799247830e+04,
                              .364127349079381e+04, .190831076596300e+04, .691091682714533e-05};
    constexpr double q2[4] = {.322703493791143e+02, .892920700481861e+02, .546117738103215e+02,
                              .777788548522962e+01};
    // The largest argument with an exact integer representation in a 32-bit
    // int, below which the reflection and the asymptotic form are used.
    constexpr double xmax1 = 2147483647.0;
    constexpr double xsmall = 1e-9;

    double x = xx;
    double aug = 0;
    if (x < 0.5) {
        // psi(1 - x) = psi(x) + pi cot(pi x)
        if (std::fabs(x) <= xsmall) {
            if (x == 0) return 0;
            aug = -1 / x;
        } else {
            double w = -x;
            double sgn = piov4;
            if (w <= 0) {
                w = -w;
                sgn = -sgn;
            }
            if (w >= xmax1) return 0;
            // The cotangent has period 1 in w, so only the fraction counts. nq becomes its
            // quarter, 0 to 3, and w the position within that quarter.
            long nq = static_cast<long>(w);
            w -= static_cast<double>(nq);
            nq = static_cast<long>(w * 4);
            w = 4 * (w - static_cast<double>(nq) * .25);
            long n = nq / 2;
            if (n + n != nq) w = 1 - w;
            const double z = piov4 * w;
            long m = n / 2;
            if (m + m != n) sgn = -sgn;
            n = (nq + 1) / 2;
            m = n / 2;
            m += m;
            // Quarters 0 and 3 take the cotangent and 1 and 2 the tangent, which keeps z within 0
            // to pi/4. For x = 0.25, nq is 1, w is folded to 1 and z is pi/4, so aug is -pi and
            // psi(0.25) = psi(0.75) - pi.
            if (m == n) {
                // z is 0 here only when x is a negative integer, a pole.
                if (z == 0) return 0;
                aug = sgn * (std::cos(z) / std::sin(z) * 4);
            } else {
                aug = sgn * (std::sin(z) / std::cos(z) * 4);
            }
        }
        x = 1 - x;
    }
    if (x <= 3) {
        double den = x;
        double upper = p1[0] * x;
        for (int i = 1; i <= 5; ++i) {
            den = (den + q1[i - 1]) * x;
            upper = (upper + p1[i]) * x;
        }
        den = (upper + p1[6]) / (den + q1[5]);
        // dx0 is the positive zero of psi. Multiplying by x - dx0 makes the fit vanish exactly
        // there and keeps relative accuracy around it.
        return den * (x - dx0) + aug;
    }
    if (x < xmax1) {
        const double w = 1 / (x * x);
        double den = w;
        double upper = p2[0] * w;
        for (int i = 1; i <= 3; ++i) {
            den = (den + q2[i - 1]) * w;
            upper = (upper + p2[i]) * w;
        }
        aug = upper / (den + q2[3]) - 0.5 / x + aug;
    }
    return aug + std::log(x);
}

namespace {

// w = del(b) - del(a + b) where x = b / (a + b) and c = a / (a + b).
double DelDifference(double b, double x, double c)
{
    const double x2 = x * x;
    // Each s is a sum of powers, s3 = 1 + x + x^2 up to s11 with x^10, which equals (1 - x^n) / (1
    // - x). They let the two series for del be subtracted term by term on paper, with c = 1 - x
    // factored out, so no digits cancel when a is small beside b.
    const double s3 = 1 + (x + x2);
    const double s5 = 1 + (x + x2 * s3);
    const double s7 = 1 + (x + x2 * s5);
    const double s9 = 1 + (x + x2 * s7);
    const double s11 = 1 + (x + x2 * s9);
    const double t = (1 / b) * (1 / b);
    const double w =
        ((((kDel5 * s11 * t + kDel4 * s9) * t + kDel3 * s7) * t + kDel2 * s5) * t + kDel1 * s3) * t + kDel0;
    return w * (c / b);
}

}  // namespace

// Computes ln(Gamma(b) / Gamma(a + b)) for b of at least 8, the range of the del series.
// Subtracting two separate log-gammas would cancel badly for large b; here the large parts are
// combined into u and v beforehand.
double Algdiv(double a, double b)
{
    double c, x, d;
    if (a > b) {
        const double h = b / a;
        c = 1 / (1 + h);
        x = h / (1 + h);
        d = a + (b - 0.5);
    } else {
        const double h = a / b;
        c = h / (1 + h);
        x = 1 / (1 + h);
        d = b + (a - 0.5);
    }
    const double w = DelDifference(b, x, c);
    const double u = d * Alnrel(a / b);
    const double v = a * (std::log(b) - 1);
    // The smaller of u and v is subtracted first, to limit the rounding error. Bracketing it the
    // other way gives the same value on paper but not in doubles.
    return u > v ? (w - v) - u : (w - u) - v;
}

// Computes del(a0) + del(b0) - del(a0 + b0), the correction LogBeta needs when both arguments are
// at least 8. The order of the arguments does not matter.
double Bcorr(double a0, double b0)
{
    const double a = std::min(a0, b0);
    const double b = std::max(a0, b0);
    const double h = a / b;
    const double w = DelDifference(b, 1 / (1 + h), h / (1 + h));
    const double t = (1 / a) * (1 / a);
    return (((((kDel5 * t + kDel4) * t + kDel3) * t + kDel2) * t + kDel1) * t + kDel0) / a + w;
}

// Computes ln Gamma(a + b) for a and b both from 1 to 2. The branches use Gamma(x + 1) = x
// Gamma(x) none, one or two times, so that GamLn1 receives an argument no larger than 1.25.
double GsumLn(double a, double b)
{
    const double x = a + b - 2;
    if (x <= 0.25) return GamLn1(1 + x);
    if (x <= 1.25) return GamLn1(x) + Alnrel(x);
    return GamLn1(x - 1) + std::log(x * (1 + x));
}

double LogBeta(double a0, double b0)
{
    constexpr double e = .918938533204673;  // 0.5 ln(2 pi)
    // min and max would drop a NaN in favour of the other argument.
    if (std::isnan(a0) || std::isnan(b0)) return a0 + b0;
    double a = std::min(a0, b0);
    double b = std::max(a0, b0);
    if (a >= 8) {
        const double w = Bcorr(a, b);
        const double h = a / b;
        const double c = h / (1 + h);
        // c is a / (a + b), so u and v are the two large terms of Stirling's formula for ln B,
        // both with a minus sign. The smaller is again taken off first.
        const double u = -((a - 0.5) * std::log(c));
        const double v = b * Alnrel(h);
        return u > v ? (((-0.5 * std::log(b) + e) + w) - v) - u : (((-0.5 * std::log(b) + e) + w) - u) - v;
    }
    if (a < 1) {
        if (b < 8) return GamLn(a) + (GamLn(b) - GamLn(a + b));
        return GamLn(a) + Algdiv(a, b);
    }
    // 1 <= a < 8
    double w = 0;
    if (a <= 2) {
        if (b <= 2) return GamLn(a) + GamLn(b) - GsumLn(a, b);
        if (b >= 8) return GamLn(a) + Algdiv(a, b);
    } else if (b <= 1000) {
        // Lowers a into 1 to 2 by B(a, b) = B(a - 1, b) (a - 1) / (a - 1 + b), gathering the
        // factors in w. For a = 3, b = 4 they are 2/6 and 1/5, so w is 1/15 and a ends at 1.
        const int n = static_cast<int>(a - 1);
        w = 1;
        for (int i = 0; i < n; ++i) {
            a -= 1;
            const double h = a / b;
            w *= h / (1 + h);
        }
        w = std::log(w);
        if (b >= 8) return w + GamLn(a) + Algdiv(a, b);
    } else {
        const int n = static_cast<int>(a - 1);
        w = 1;
        for (int i = 0; i < n; ++i) {
            a -= 1;
            // For b above 1000 each factor is tiny, so the division by b is left out of the
            // product and put back as n ln(b) in the return.
            w *= a / (1 + a / b);
        }
        return (std::log(w) - n * std::log(b)) + (GamLn(a) + Algdiv(a, b));
    }
    // Reduce b below 2 while it is under 8.
    const int n = static_cast<int>(b - 1);
    // Continuing a = 3, b = 4: with a now 1, b falls from 4 to 1 and z collects 3/4, 2/3 and 1/2,
    // which is 1/4. B(1, 1) is 1, so the result is ln(1/15 * 1/4) = ln(1/60), the exact ln B(3,
    // 4). Both arguments now lie in the range GsumLn requires.
    double z = 1;
    for (int i = 0; i < n; ++i) {
        b -= 1;
        z *= b / (a + b);
    }
    return w + std::log(z) + (GamLn(a) + (GamLn(b) - GsumLn(a, b)));
}

}  // namespace mathlib
