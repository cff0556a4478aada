// The complex functions through the exports: the documented edge cases,
// the inverse functions on and beside their branch cuts, and extreme
// magnitudes.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "mathlib/complex.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;

using Unary = int (*)(const double*, double*);

// One table row: a function, its argument as {re, im} and the expected {re, im}. The pointer type
// fits only exports with one complex input; the powers and the arithmetic functions take more
// arguments and are tested by direct calls.
struct Case {
    Unary f;
    double z[2];
    double expected[2];
};

// The tolerance scales with the expected value, so 691.12 at 1e-15 allows about 7e-13. When the
// expected value is 0 the tolerance is 0 too, and the result must then be exactly zero, of either
// sign. A NaN result fails, because its difference compares false with the tolerance.
void ExpectClose(double actual, double expected, double relative, const char* what)
{
    EXPECT_NEAR(actual, expected, relative * std::fabs(expected)) << what;
}

TEST(ComplexTest, DivisionBySmith)
{
    // The 7s are stale values: the zeros checked below can only be there if cDiv wrote them.
    double w[2] = {7, 7};
    const double a[2] = {1, 1}, zero[2] = {0, 0};
    // A zero divisor is the failure case: the return value is 0 and the quotient is set to 0 + 0i,
    // not to infinity or NaN.
    EXPECT_EQ(cDiv(a, zero, w), 0);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    const double one[2] = {1, 0}, twoI[2] = {0, 2};
    // 1 / 2i = -i/2. The divisor has no real part, so a method that divides by the real part first
    // would break here. The parts are compared exactly.
    EXPECT_EQ(cDiv(one, twoI, w), 1);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], -0.5);
    // (3 + 4i) / (1 - 2i) = -1 + 2i, by either branch of Smith's method.
    const double n[2] = {3, 4}, d1[2] = {1, -2}, d2[2] = {2, -1};
    // By hand: (3 + 4i)(1 + 2i) / 5 = (-5 + 10i) / 5. In d1 the imaginary part is the larger one
    // and in d2 the real part, which is what selects the branch.
    EXPECT_EQ(cDiv(n, d1, w), 1);
    EXPECT_DOUBLE_EQ(w[0], -1);
    EXPECT_DOUBLE_EQ(w[1], 2);
    EXPECT_EQ(cDiv(n, d2, w), 1);  // (3 + 4i) / (2 - i) = 0.4 + 2.2i
    EXPECT_DOUBLE_EQ(w[0], 0.4);
    EXPECT_DOUBLE_EQ(w[1], 2.2);
    // No overflow for huge parts.
    const double big[2] = {1e300, 1e300}, bigd[2] = {1e300, -1e300};
    // The textbook denominator c*c + d*d would be 2e600, past the largest double of about 1.8e308.
    // The true quotient is only (1 + i) / (1 - i) = i.
    EXPECT_EQ(cDiv(big, bigd, w), 1);
    EXPECT_NEAR(w[0], 0, 1e-16);
    EXPECT_DOUBLE_EQ(w[1], 1);
    const double nan[2] = {kNaN, 1};
    // A NaN divisor is not a zero divisor: the call still returns 1, and the NaN reaches both
    // parts of the quotient.
    EXPECT_EQ(cDiv(a, nan, w), 1);
    EXPECT_TRUE(std::isnan(w[0]) && std::isnan(w[1]));
}

TEST(ComplexTest, DocumentedValues)
{
    double w[2];
    const double m4[2] = {-4, 0};
    cSqrt(m4, w);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 2);
    const double zero[2] = {0, 0};
    cSqrt(zero, w);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    const double below[2] = {-4, -1e-300};
    // The root is about 2.5e-301 - 2i. Next to 4 the imaginary part 1e-300 vanishes in any sum, so
    // its sign has to be carried over separately to put the root below the axis.
    cSqrt(below, w);
    EXPECT_LT(w[1], 0);
    EXPECT_GE(w[0], 0);
    cLog(zero, w);
    EXPECT_EQ(w[0], -kInf);
    EXPECT_EQ(w[1], 0);
    const double ten[2] = {10, 0};
    cLog10(ten, w);
    EXPECT_DOUBLE_EQ(w[0], 1);
    EXPECT_EQ(w[1], 0);
    const double one[2] = {1, 0};
    cConj(one, w);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 0);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the line above cannot see the sign. It matters
    // because the inverse functions choose the side of a cut by the sign of a zero part.
    EXPECT_TRUE(std::signbit(w[1]));
    const double e[2] = {1, kPi / 2};
    cExp(e, w);
    // e cos(pi/2 rounded to a double), by mpmath
    EXPECT_NEAR(w[0], 1.6644675702013922e-16, 1e-30);
    EXPECT_DOUBLE_EQ(w[1], std::exp(1.0));
    double r;
    const double big[2] = {1e300, 1e300};
    // Squaring 1e300 overflows, so the modulus has to be formed with scaling. cNorm below returns
    // the squared modulus itself, 2e600, and there infinity is the right answer.
    EXPECT_EQ(cAbs(big, &r), 1);
    EXPECT_DOUBLE_EQ(r, 1.4142135623730951e300);
    EXPECT_EQ(cNorm(big), kInf);
    EXPECT_DOUBLE_EQ(cArg(big), kPi / 4);
    cPolar(2, kPi / 2, w);
    // kPi / 2 is not exactly pi/2, so its cosine is about 6e-17 and the real part about 1.2e-16.
    // Hence an absolute tolerance instead of equality.
    EXPECT_NEAR(w[0], 0, 1e-15);
    EXPECT_DOUBLE_EQ(w[1], 2);
}

TEST(ComplexTest, ExtremeMagnitudesWithoutOverflow)
{
    // |z|, ln|z| and sqrt(z) at 1e300 and 1e-300 (ln(sqrt(2) 1e300) and
    // ln(sqrt(2) 1e-300) by mpmath).
    const struct {
        double scale, logModulus;
    } rows[] = {{1e300, 691.12210148849368}, {1e-300, -690.42895430793373}};
    // The two rows fail in opposite ways if the parts are squared without scaling: 1e300 overflows
    // to infinity, 1e-300 underflows to 0, whose logarithm is -infinity.
    for (const auto& row : rows) {
        const double z[2] = {row.scale, row.scale};
        double r, w[2];
        cAbs(z, &r);
        ExpectClose(r, 1.4142135623730951 * row.scale, 1e-15, "abs");
        cLog(z, w);
        ExpectClose(w[0], row.logModulus, 1e-15, "log");
        ExpectClose(w[1], kPi / 4, 1e-15, "arg");
        cSqrt(z, w);
        // sqrt(1 + i) = 1.09868411346781 + 0.45508986056222734 i (mpmath)
        const double root = std::sqrt(row.scale);
        // sqrt(s(1 + i)) = sqrt(s) sqrt(1 + i), so the expected root is the constant for 1 + i
        // times 1e150 or 1e-150.
        ExpectClose(w[0], 1.09868411346781 * root, 1e-15, "sqrt re");
        ExpectClose(w[1], 0.45508986056222734 * root, 1e-15, "sqrt im");
    }
    const double huge[2] = {1.7e308, -1.7e308};
    double w[2];
    // Both parts are finite, but the modulus, about 2.4e308, is not representable. The root itself
    // has a modulus of only about 1.6e154, so an intermediate |z| must not be allowed to overflow.
    cSqrt(huge, w);
    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
    const double tiny[2] = {4.9406564584124654e-324, 0};
    double r;
    // This is the smallest positive double. Its square is 0, and it has to come back unchanged,
    // with no bit lost to scaling.
    cAbs(tiny, &r);
    EXPECT_EQ(r, 4.9406564584124654e-324);
}

TEST(ComplexTest, SpecialParts)
{
    double r, w[2];
    const double infNan[2] = {kNaN, kInf};
    // An infinite part wins over a NaN part, as in C's hypot: whatever the NaN stands for, the
    // modulus is infinite. With a finite other part, as in the next case, the NaN remains.
    cAbs(infNan, &r);
    EXPECT_EQ(r, kInf);
    const double nanPart[2] = {kNaN, 1};
    cAbs(nanPart, &r);
    EXPECT_TRUE(std::isnan(r));
    cLog(nanPart, w);
    EXPECT_TRUE(std::isnan(w[0]) && std::isnan(w[1]));
    const double infinite[2] = {kInf, 1};
    cLog(infinite, w);
    EXPECT_EQ(w[0], kInf);
    EXPECT_EQ(w[1], 0);
    cSqrt(infinite, w);
    EXPECT_EQ(w[0], kInf);
    EXPECT_EQ(w[1], kInf);
    // e^710 overflows, but e^710 cos(pi/2 - tiny) does not.
    const double large[2] = {710, 1.5707963267948966};
    // e^710 is about 2.2e308 and overflows, while cos of this angle is about 6e-17, so the real
    // part is about 1.4e292. Forming e^710 first would give infinity. The imaginary part, with a
    // sine of 1, really does overflow.
    cExp(large, w);
    EXPECT_TRUE(std::isfinite(w[0]));
    EXPECT_EQ(w[1], kInf);
    const double far[2] = {1e-300, 720};
    cSin(far, w);  // sin(1e-300) cosh(720) is about 1e13
    // exp(720) would be infinite, so the expected value is built from two factors exp(360) of
    // about 2e156. The order of the factors matters: multiplying the two exponentials together
    // first would overflow.
    EXPECT_NEAR(w[0], 1e-300 * std::exp(360.0) / 2 * std::exp(360.0), 1e3);
    const double t[2] = {1000, 1};
    // sinh and cosh of 1000 both overflow, and their quotient would be NaN. The limit is 1 for the
    // real part, and the imaginary part is far below the smallest double, so it is exactly 0.
    cTanh(t, w);
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[1], 0);
}

TEST(ComplexTest, ElementaryFunctionsMatchMpmath)
{
    // mpmath.sin, cos, tan, sinh, cosh, tanh, exp, log at 0.5 + 2i
    const Case cases[] = {
        {cSin, {0.5, 2}, {1.8036926955321817, 3.1828694483371488}},
        {cCos, {0.5, 2}, {3.3016373329140946, -1.7388095044743163}},
        {cTan, {0.5, 2}, {0.030215987322877575, 0.97994084996173806}},
        {cSinh, {0.5, 2}, {-0.21685216292078971, 1.0253473885839877}},
        {cCosh, {0.5, 2}, {-0.46925797822905341, 0.47383062041640699}},
        {cTanh, {0.5, 2}, {1.3212865837711917, -0.85087812114493769}},
        {cExp, {0.5, 2}, {-0.68611014114984312, 1.4991780090003947}},
        {cLog, {0.5, 2}, {0.72345949146816273, 1.3258176636680325}},
        {cSqrt, {0.5, 2}, {1.1317139242778694, 0.88361553087551327}},
    };
    // Each row must report success with 1 as well as match in both parts.
    for (const Case& c : cases) {
        double w[2];
        EXPECT_EQ(c.f(c.z, w), 1);
        ExpectClose(w[0], c.expected[0], 1e-14, "re");
        ExpectClose(w[1], c.expected[1], 1e-14, "im");
    }
}

TEST(ComplexTest, InverseFunctionsBesideTheirCuts)
{
    // The points lie 1e-10 beside the cut, or at 1e5 far out along it, and the sign of the small
    // part decides the sign or branch of the result. The offset shows in the digits: asin(2 +
    // 1e-10i) has the real part pi/2 - 1e-10 / sqrt(3) = 1.5707963267371616.
    const Case cases[] = {
    // cAsinh: mpmath
    {cAsinh, {1e-10, 2}, {1.3169578969248167, 1.5707963267371616}},
    {cAsinh, {-1e-10, 2}, {-1.3169578969248167, 1.5707963267371616}},
    {cAsinh, {1e-10, -2}, {1.3169578969248167, -1.5707963267371616}},
    {cAsinh, {-1e-10, -2}, {-1.3169578969248167, -1.5707963267371616}},
    {cAsinh, {1e-10, 100000.0}, {12.206072645505174, 1.5707963267948956}},
    {cAsinh, {-1e-10, -100000.0}, {-12.206072645505174, -1.5707963267948956}},
    // cAsin: mpmath
    {cAsin, {2, 1e-10}, {1.5707963267371616, 1.3169578969248167}},
    {cAsin, {2, -1e-10}, {1.5707963267371616, -1.3169578969248167}},
    {cAsin, {-2, 1e-10}, {-1.5707963267371616, 1.3169578969248167}},
    {cAsin, {-2, -1e-10}, {-1.5707963267371616, -1.3169578969248167}},
    {cAsin, {100000.0, 1e-10}, {1.5707963267948956, 12.206072645505174}},
    {cAsin, {-100000.0, -1e-10}, {-1.5707963267948956, -12.206072645505174}},
    // cAcos: mpmath
    {cAcos, {2, 1e-10}, {5.7735026918962579e-11, -1.3169578969248167}},
    {cAcos, {2, -1e-10}, {5.7735026918962579e-11, 1.3169578969248167}},
    {cAcos, {-2, 1e-10}, {3.1415926535320582, -1.3169578969248167}},
    {cAcos, {-2, -1e-10}, {3.1415926535320582, 1.3169578969248167}},
    {cAcos, {100000.0, 1e-10}, {1.00000000005e-15, -12.206072645505174}},
    {cAcos, {-100000.0, -1e-10}, {3.1415926535897922, 12.206072645505174}},
    // cAcosh: mpmath
    {cAcosh, {0.5, 1e-10}, {1.1547005383792516e-10, 1.0471975511965977}},
    {cAcosh, {0.5, -1e-10}, {1.1547005383792516e-10, -1.0471975511965977}},
    {cAcosh, {-2, 1e-10}, {1.3169578969248167, 3.1415926535320582}},
    {cAcosh, {-2, -1e-10}, {1.3169578969248167, -3.1415926535320582}},
    {cAcosh, {-100000.0, 1e-10}, {12.206072645505174, 3.1415926535897922}},
    {cAcosh, {0, 1e-10}, {1.0e-10, 1.5707963267948966}},
    // cAtanh: mpmath
    {cAtanh, {2, 1e-10}, {0.54930614433405485, 1.5707963267615633}},
    {cAtanh, {2, -1e-10}, {0.54930614433405485, -1.5707963267615633}},
    {cAtanh, {-2, 1e-10}, {-0.54930614433405485, 1.5707963267615633}},
    {cAtanh, {-2, -1e-10}, {-0.54930614433405485, -1.5707963267615633}},
    {cAtanh, {100000.0, 1e-10}, {1.0000000000333333e-5, 1.5707963267948966}},
    {cAtanh, {-100000.0, -1e-10}, {-1.0000000000333333e-5, -1.5707963267948966}},
    // cAtan: mpmath
    {cAtan, {1e-10, 2}, {1.5707963267615633, 0.54930614433405485}},
    {cAtan, {-1e-10, 2}, {-1.5707963267615633, 0.54930614433405485}},
    {cAtan, {1e-10, -2}, {1.5707963267615633, -0.54930614433405485}},
    {cAtan, {-1e-10, -2}, {-1.5707963267615633, -0.54930614433405485}},
    {cAtan, {1e-10, 100000.0}, {1.5707963267948966, 1.0000000000333333e-5}},
    {cAtan, {-1e-10, -100000.0}, {-1.5707963267948966, -1.0000000000333333e-5}},
    };
    for (const Case& c : cases) {
        double w[2];
        EXPECT_EQ(c.f(c.z, w), 1);
        // The tolerance is relative per part, which is strict for small parts: the real part
        // 5.77e-11 of acos(2 + 1e-10i) must be right to about 6e-24. Computing it as pi/2 - asin
        // would leave an error near 1e-16 and fail.
        ExpectClose(w[0], c.expected[0], 1e-13, "re");
        ExpectClose(w[1], c.expected[1], 1e-13, "im");
    }
}

TEST(ComplexTest, InverseFunctionsOnTheirCutsFollowTheSignOfZero)
{
    // On a cut the sign of the zero part says from which side the value is
    // taken (C99 Annex G); the values are the limits from that side.
    const double a = 1.3169578969248167;   // acosh(2)
    // atanh(2) has the real part ln|(1 + 2) / (1 - 2)| / 2 = ln(3) / 2, which equals atanh(1/2).
    const double b = 0.54930614433405485;  // atanh(1/2)
    const double h = kPi / 2;
    const double third = 1.0471975511965977;  // acos(1/2)
    // 0.0 and -0.0 compare equal, so a test such as im < 0 cannot separate the paired rows; only
    // the sign bit can. asin(2 + 0i) is h + ai, but asin(2 - 0i) is h - ai.
    const Case cases[] = {
        {cAsinh, {0.0, 2}, {a, h}},     {cAsinh, {-0.0, 2}, {-a, h}},
        {cAsinh, {0.0, -2}, {a, -h}},   {cAsinh, {-0.0, -2}, {-a, -h}},
        {cAsin, {2, 0.0}, {h, a}},      {cAsin, {2, -0.0}, {h, -a}},
        {cAsin, {-2, 0.0}, {-h, a}},    {cAsin, {-2, -0.0}, {-h, -a}},
        {cAcos, {2, 0.0}, {0, -a}},     {cAcos, {2, -0.0}, {0, a}},
        {cAcos, {-2, 0.0}, {kPi, -a}},  {cAcos, {-2, -0.0}, {kPi, a}},
        {cAcosh, {0.5, 0.0}, {0, third}}, {cAcosh, {0.5, -0.0}, {0, -third}},
        {cAcosh, {-2, 0.0}, {a, kPi}},  {cAcosh, {-2, -0.0}, {a, -kPi}},
        {cAtanh, {2, 0.0}, {b, h}},     {cAtanh, {2, -0.0}, {b, -h}},
        {cAtanh, {-2, 0.0}, {-b, h}},   {cAtanh, {-2, -0.0}, {-b, -h}},
        {cAtan, {0.0, 2}, {h, b}},      {cAtan, {-0.0, 2}, {-h, b}},
        {cAtan, {0.0, -2}, {h, -b}},    {cAtan, {-0.0, -2}, {-h, -b}},
    };
    for (const Case& c : cases) {
        double w[2];
        c.f(c.z, w);
        ExpectClose(w[0], c.expected[0], 1e-15, "re");
        ExpectClose(w[1], c.expected[1], 1e-15, "im");
        // An expected zero real part must be +0. ExpectClose would accept -0.0 as well, so the
        // sign bit is checked on its own.
        if (c.expected[0] == 0) { EXPECT_FALSE(std::signbit(w[0])); }
    }
}

TEST(ComplexTest, PowersAndPrincipalRoots)
{
    double w[2];
    const double third[2] = {1.0 / 3, 0};
    // The principal cube root of -8 is 2 exp(i pi/3) = 1 + i sqrt(3), not the real root -2.
    cPowRC(-8, third, w);
    EXPECT_NEAR(w[0], 1, 1e-15);
    EXPECT_NEAR(w[1], std::sqrt(3.0), 2e-15);
    const double half[2] = {0.5, 0};
    cPowRC(4, half, w);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[1], 0);
    const double exponent[2] = {0.5, 1.5};
    const double two[2] = {2, 0};
    double v[2];
    // A base of 2 + 0i and the real base 2 must agree to the last bit, so these two exports cannot
    // round differently on this input.
    cPow2C(two, exponent, w);
    cPowRC(2, exponent, v);
    EXPECT_EQ(w[0], v[0]);
    EXPECT_EQ(w[1], v[1]);
    // (1 + i)^(0.5 + 1.5i), (1 + i)^2.5, exp((0.5 + 1.5i) log(-2)) and
    // 2^(0.5 + 1.5i) by mpmath.
    const double z[2] = {1, 1};
    cPow2C(z, exponent, w);
    ExpectClose(w[0], 0.22396038172782222, 1e-14, "pow2c re");
    ExpectClose(w[1], 0.2896225592609714, 1e-14, "pow2c im");
    cPowCR(z, 2.5, w);
    ExpectClose(w[0], -0.91017972112445468, 1e-14, "powcr re");
    ExpectClose(w[1], 2.1973682269356199, 1e-14, "powcr im");
    // A negative real base uses log(-2) = ln 2 + i pi. The imaginary exponent turns that pi into a
    // factor exp(-1.5 pi), about 0.009, which is why the result is so small.
    cPowRC(-2, exponent, w);
    ExpectClose(w[0], -0.010954438924909593, 1e-13, "powrc re");
    ExpectClose(w[1], 0.0064342290121688054, 1e-13, "powrc im");
    cPowRC(2, exponent, w);
    ExpectClose(w[0], 0.71624407992961352, 1e-14, "powrc2 re");
    ExpectClose(w[1], 1.2194238057237448, 1e-14, "powrc2 im");
    const double minus8[2] = {-8, 0};
    cPowCR(minus8, 1.0 / 3, w);
    EXPECT_NEAR(w[0], 1, 1e-15);
    EXPECT_NEAR(w[1], std::sqrt(3.0), 2e-15);
}

TEST(ComplexTest, OutputMayAliasAnInput)
{
    // With the output placed on the input, a function must read both parts before it writes
    // either. If the real part were stored first, the imaginary part would be computed from the
    // new value.
    const Unary functions[] = {cExp, cLog, cLog10, cSqrt, cSin, cCos, cTan, cSinh, cCosh,
                               cTanh, cAsin, cAcos, cAtan, cAsinh, cAcosh, cAtanh, cConj};
    for (Unary f : functions) {
        const double z[2] = {0.3, -1.7};
        double separate[2];
        f(z, separate);
        double same[2] = {0.3, -1.7};
        f(same, same);
        // Exact equality is fair here: the same function runs on the same input, and only the
        // place of the output differs.
        EXPECT_EQ(same[0], separate[0]);
        EXPECT_EQ(same[1], separate[1]);
    }
    double a[2] = {1, 2};
    const double b[2] = {3, -1};
    cMul(a, b, a);  // (1 + 2i)(3 - i) = 5 + 5i
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[1], 5);
    // The dividend is the product just stored in a, so this undoes the multiplication: (5 + 5i)(3
    // + i) / 10 = 1 + 2i.
    cDiv(a, b, a);
    EXPECT_DOUBLE_EQ(a[0], 1);
    EXPECT_DOUBLE_EQ(a[1], 2);
    double c[2] = {1, 1};
    const double e[2] = {0.5, 1.5};
    cPow2C(c, e, c);
    ExpectClose(c[0], 0.22396038172782222, 1e-14, "aliased pow");
    double s[2] = {1, 2};
    // Both inputs and the output are the same array.
    cAdd(s, s, s);
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], 4);
    cSub(s, b, s);
    EXPECT_EQ(s[0], -1);
    EXPECT_EQ(s[1], 5);
}

}  // namespace
