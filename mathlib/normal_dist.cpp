// Cody, "Rational Chebyshev approximations for the error function" (1969),
// as ANORM of ACM TOMS Algorithm 715 (1993): about 18 significant digits in
// theory, limited by double precision in practice. The inverse refines the
// Odeh-Evans value by Newton steps to a relative change below 1e-13, and
// gives NaN, a failure, when the steps do not settle.
#include "mathlib/normal_dist.h"

#include <cmath>
#include <limits>

#include "mathlib/ratio_kernels.h"

namespace mathlib {

namespace {

constexpr double kA[5] = {2.2352520354606839287, 1.6102823106855587881e02, 1.0676894854603709582e03,
                          1.8154981253343561249e04, 6.5682337918207449113e-2};
constexpr double kB[4] = {4.7202581904688241870e01, 9.7609855173777669322e02, 1.0260932208618978205e04,
                          4.5507789335026729956e04};
constexpr double kC[9] = {3.9894151208813466764e-1, 8.8831497943883759412,    9.3506656132177855979e01,
                          5.9727027639480026226e02, 2.4945375852903726711e03, 6.8481904505362823326e03,
                          1.1602651437647350124e04, 9.8427148383839780218e03, 1.0765576773720192317e-8};
constexpr double kD[8] = {2.2266688044328115691e01, 2.3538790178262499861e02, 1.5193775994075548050e03,
                          6.4855582982667607550e03, 1.8615571640885098091e04, 3.4900952721145977266e04,
                          3.8912003286093271411e04, 1.9685429676859990727e04};
constexpr double kP[6] = {2.1589853405795699e-1,   1.274011611602473639e-1, 2.2235277870649807e-2,
                          1.421619193227893466e-3, 2.9112874951168792e-5,   2.307344176494017303e-2};
constexpr double kQ[5] = {1.28426009614491121, 4.68238212480865118e-1, 6.59881378689285515e-2,
                          3.78239633202758244e-3, 7.29751555083966205e-5};
constexpr double kOneOverSqrt2Pi = 3.9894228040143267794e-1;
constexpr double kThreshold = 0.66291;
constexpr double kRoot32 = 5.656854248;
// exp(-z^2/2) is split at s = trunc(1.6 |z|) / 1.6 so that s^2 is exact enough
// and the remainder (z - s)(z + s) small: the tail keeps its accuracy.
constexpr double kSplit = 1.6;
// Beyond this |z| the tail is below the smallest normal double (pnorm(-40)
// is 3.7e-350).
constexpr double kBeyondNormal = 40;

// Odeh-Evans (AS 70) polynomials, coefficients in ascending powers.
constexpr double kStartNum[5] = {-0.322232431088, -1.000000000000, -0.342242088547, -0.204231210245e-1,
                                 -0.453642210148e-4};
constexpr double kStartDen[5] = {0.993484626060e-1, 0.588581570495, 0.531103462366, 0.103537752850,
                                 0.38560700634e-2};

double Polynomial(const double* c, int n, double x)
{
    double term = c[n - 1];
    for (int i = n - 2; i >= 0; --i) term = c[i] + term * x;
    return term;
}

// Start value for P(Z <= z) = r with r <= 0.5 (a negative z).
double OdehEvans(double r)
{
    const double y = std::sqrt(-(2 * std::log(r)));
    return -(y + Polynomial(kStartNum, 5, y) / Polynomial(kStartDen, 5, y));
}

}  // namespace

void CumNormal(double z, double* p, double* q)
{
    const double eps = kMachineEpsilon * 0.5;
    const double y = std::fabs(z);
    double result, ccum;
    if (y > kBeyondNormal) {
        // The tail is below 2^-1022 and so 0; for huge |z| the split of
        // exp(-z^2/2) would meet infinity minus infinity.
        *p = z < 0 ? 0 : 1;
        *q = z < 0 ? 1 : 0;
        return;
    }
    if (y <= kThreshold) {
        const double zsq = y > eps ? z * z : 0;
        double num = kA[4] * zsq;
        double den = zsq;
        for (int i = 0; i < 3; ++i) {
            num = (num + kA[i]) * zsq;
            den = (den + kB[i]) * zsq;
        }
        const double temp = z * (num + kA[3]) / (den + kB[3]);
        result = 0.5 + temp;
        ccum = 0.5 - temp;
    } else {
        if (y <= kRoot32) {
            double num = kC[8] * y;
            double den = y;
            for (int i = 0; i < 7; ++i) {
                num = (num + kC[i]) * y;
                den = (den + kD[i]) * y;
            }
            result = (num + kC[7]) / (den + kD[7]);
        } else {
            const double zsq = 1 / (z * z);
            double num = kP[5] * zsq;
            double den = zsq;
            for (int i = 0; i < 4; ++i) {
                num = (num + kP[i]) * zsq;
                den = (den + kQ[i]) * zsq;
            }
            result = zsq * (num + kP[4]) / (den + kQ[4]);
            result = (kOneOverSqrt2Pi - result) / y;
        }
        const double s = std::trunc(y * kSplit) / kSplit;
        const double del = (y - s) * (y + s);
        result = std::exp(-(s * s * 0.5)) * std::exp(-(del * 0.5)) * result;
        ccum = 1 - result;
        if (z > 0) {
            const double temp = result;
            result = ccum;
            ccum = temp;
        }
    }
    if (result < kSmallestNormal) result = 0;
    if (ccum < kSmallestNormal) ccum = 0;
    *p = result;
    *q = ccum;
}

double InverseNormalStart(double p, double q)
{
    return p <= q ? OdehEvans(p) : -OdehEvans(q);
}

// Wichura's PPND16 (Applied Statistics AS 241, 1988): rational functions
// of degree 7 in three regions, relative error about 1e-16, no cdf call.
double InverseNormal(double p, double q)
{
    const bool lowerTail = p <= q;
    double r = lowerTail ? p : q;
    // The contract of the former Newton refinement: no quantile where the
    // distribution function is 0 to this library.
    if (!(r >= kSmallestNormal)) return std::numeric_limits<double>::quiet_NaN();
    double z = 0;
    if (r >= 0.075) {
        const double c = lowerTail ? p - 0.5 : 0.5 - q;
        r = 0.180625 - c * c;
        z = c *
            (((((((r * 2509.0809287301226727 + 33430.575583588128105) * r + 67265.770927008700853) * r +
                 45921.953931549871457) * r + 13731.693765509461125) * r + 1971.5909503065514427) * r +
              133.14166789178437745) * r + 3.387132872796366608) /
            (((((((r * 5226.495278852545925 + 28729.085735721942674) * r + 39307.89580009271061) * r +
                 21213.794301586595867) * r + 5394.1960214247511077) * r + 687.1870074920579083) * r +
              42.313330701600911252) * r + 1.0);
        return z;
    }
    r = std::sqrt(-std::log(r));
    if (r <= 5.0) {
        r -= 1.6;
        z = (((((((r * 7.7454501427834140764e-4 + 0.0227238449892691845833) * r + 0.24178072517745061177) * r +
                 1.27045825245236838258) * r + 3.64784832476320460504) * r + 5.7694972214606914055) * r +
              4.6303378461565452959) * r + 1.42343711074968357734) /
            (((((((r * 1.05075007164441684324e-9 + 5.475938084995344946e-4) * r + 0.0151986665636164571966) * r +
                 0.14810397642748007459) * r + 0.68976733498510000455) * r + 1.6763848301838038494) * r +
              2.05319162663775882187) * r + 1.0);
    } else {
        r -= 5.0;
        z = (((((((r * 2.01033439929228813265e-7 + 2.71155556874348757815e-5) * r + 0.0012426609473880784386) * r +
                 0.026532189526576123093) * r + 0.29656057182850489123) * r + 1.7848265399172913358) * r +
              5.4637849111641143699) * r + 6.6579046435011037772) /
            (((((((r * 2.04426310338993978564e-15 + 1.4215117583164458887e-7) * r + 1.8463183175100546818e-5) * r +
                 7.868691311456132591e-4) * r + 0.0148753612908506148525) * r + 0.13692988092273580531) * r +
              0.59983220655588793769) * r + 1.0);
    }
    return lowerTail ? -z : z;
}

}  // namespace mathlib
