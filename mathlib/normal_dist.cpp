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

double InverseNormal(double p, double q)
{
    constexpr int kMaxSteps = 100;
    constexpr double kTolerance = 1e-13;
    const bool lowerTail = p <= q;
    const double r = lowerTail ? p : q;
    double z = OdehEvans(r);
    bool converged = false;
    for (int i = 0; i < kMaxSteps; ++i) {
        double cum, ccum;
        CumNormal(z, &cum, &ccum);
        const double dz = (cum - r) / (kOneOverSqrt2Pi * std::exp(-0.5 * z * z));
        z -= dz;
        if (std::fabs(dz / z) < kTolerance) {
            converged = true;
            break;
        }
    }
    // A refinement that does not settle (the tail beyond the smallest
    // normal double, where the distribution function is 0 and the density
    // underflows) has no quantile to give: the start value is no answer.
    if (!converged) return std::numeric_limits<double>::quiet_NaN();
    return lowerTail ? z : -z;
}

}  // namespace mathlib
