// The one- and two-argument maths functions on the machine over the fake
// sheet: numbers, complex values, matrices and ranges, the missing value
// for failing elements and the codes domain errors leave.
#include "app/formula/random_numbers.h"
#include "tests/app/formula/machine_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace machine_test;

const double kE = std::exp(1.0);

double gUniform = 0.0;
double FixedUniform()
{
    return gUniform;
}

class ScalarFunctionsTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // A20:B21 holds 1, e / 0, 1; A22:B22 a text and -4; K4 the number 4
        // beside the complex 1 + 2i in L4.
        Sheet()[{0, 20}] = Number(1);
        Sheet()[{1, 20}] = Number(kE);
        Sheet()[{0, 21}] = Number(0);
        Sheet()[{1, 21}] = Number(1);
        Sheet()[{0, 22}] = Text(u"x");
        Sheet()[{1, 22}] = Number(-4);
        Sheet()[{10, 4}] = Number(4);
        // H1 holds the 2 x 2 matrix 1, e / 0, 1; I1 the row 4, -4, -9.
        Sheet()[{7, 1}] = Matrix(2, 2, {1, kE, 0, 1});
        Sheet()[{8, 1}] = Matrix(1, 3, {4, -4, -9});
    }
    void TearDown() override
    {
        SetUniformSourceForTesting(nullptr);
        MachineTest::TearDown();
    }
    // The complex elements of the last matrix result.
    static std::vector<ComplexNumber> ComplexResult()
    {
        std::vector<ComplexNumber> out;
        if (VmResultMatrix == nullptr || VmResultMatrix->kind != kComplexMatrixKind) return out;
        for (uint64_t k = 0; k < ElementCount(VmResultMatrix); ++k)
            out.push_back(ComplexElements(VmResultMatrix)[k]);
        return out;
    }
};

struct NumberCase
{
    const char16_t* formula;
    double expected;
};

void ExpectNumbers(const std::vector<NumberCase>& cases, double tolerance)
{
    for (const NumberCase& c : cases) {
        const Outcome o = MachineTest::Run(c.formula);
        const std::string name(c.formula, c.formula + std::u16string_view(c.formula).size());
        ASSERT_EQ(o.kind, kVmNumber) << name << " code " << o.code;
        EXPECT_NEAR(o.number, c.expected, tolerance * std::max(1.0, std::fabs(c.expected))) << name;
    }
}

TEST_F(ScalarFunctionsTest, RealArguments)
{
    ExpectNumbers(
        {
            {u"LOG(100)", 2},
            {u"LN(EXP(1))", 1},
            {u"SQRT(16)", 4},
            {u"SQRTX(2.25)", 1.5},
            {u"CSQRT(9)", 3},
            {u"ABS(-3.5)", 3.5},
            {u"INT(-2.5)", -3},
            {u"TRUNC(-2.5)", -2},
            {u"CEIL(2.1)", 3},
            {u"FLOOR(2.9)", 2},
            {u"SIGN(-0.1)", -1},
            {u"ODD(3.7)", 1},
            {u"FACT(0)", 1},
            {u"FACT(3.9)", 6},
            {u"GAMMA(5)", 24},
            {u"GAMMALN(10)", 12.801827480081469}, // R: lgamma(10)
            {u"ERF(0.5)", 0.52049987781304652},   // R: 2*pnorm(0.5*sqrt(2))-1
            {u"DEGREES(PI())", 180},
            {u"RE(7)", 7},
            {u"IM(7)", 0},
            {u"CONJ(7)", 7},
            {u"PHASE(2)", 0},
            {u"PHASE(-2)", M_PI},
            {u"SQUARE(-3)", 9},
            {u"ISPRIME(97)", 1},
            {u"ISPRIME(91)", 0},
            {u"NEXTPRIME(90)", 97},
            {u"EPS(1)", 2.2204460492503131e-16}, // R: .Machine$double.eps
            {u"EPS()", 2.2204460492503131e-16},
            {u"FISHERZ2R(FISHERR2Z(0.3))", 0.3},
            {u"ROUND(2.5, 0)", 3},
            {u"ROUND(-2.5, 0)", -2},
            {u"ROUND(3.14159, 2)", 3.14},
            {u"MOD(-7, 3)", 2},
            {u"MOD(7, -3)", -2},
            {u"POWER(2, 10)", 1024},
            {u"POWER(9, 0.5)", 3},
            {u"BETA(2, 3)", 0.083333333333333329},   // R: beta(2, 3)
            {u"BESSELJ(1, 0)", 0.76519768655796661}, // R: besselJ(1, 0)
            {u"RNDNORM(5, 0)", 5},
        },
        1e-13);
}

TEST_F(ScalarFunctionsTest, DomainErrorsLeaveTheirCodes)
{
    const struct
    {
        const char16_t* formula;
        int32_t code;
    } cases[] = {
        {u"LOG(0)", 87},          {u"LN(-1)", 85},       {u"EXP(701)", 3},
        {u"SQRT(-4)", 83},        {u"SQRT(-4+0i)", 83},  {u"ASIN(2)", 69},
        {u"ACOS(-2)", 70},        {u"FACT(171)", 3},     {u"FACT(-1)", 133},
        {u"LOGIT(1)", 91},        {u"ACOSH(0.5)", 74},   {u"COSINTEGRAL(0)", 77},
        {u"FISHERR2Z(1)", 141},   {u"ACOT(0)", 4},       {u"ROUND(2.5, 0.5)", 97},
        {u"MOD(1, 0)", 62},       {u"POWER(0, -1)", 79}, {u"POWER(-4, 0.5)", 83},
        {u"ATAN2(0, 0)", 67},     {u"BETA(0, 1)", 140},  {u"BESSELK(0, 1)", 107},
        {u"BESSELY(-1, 0)", 110},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.formula);
        const std::string name(c.formula, c.formula + std::u16string_view(c.formula).size());
        EXPECT_EQ(o.kind, 0) << name;
        EXPECT_EQ(o.code, c.code) << name;
    }
}

TEST_F(ScalarFunctionsTest, WrongKindsFail)
{
    for (const char16_t* formula :
         {u"LN(\"a\")", u"ABS(A2)", u"FLOOR(1.5+2i)", u"INT(1+1i)", u"FACT(2i)", u"POWER(\"a\", 2)",
          u"MOD(2, \"b\")", u"MOD(1+1i, 2)", u"ATAN2(B1, 1+1i)", u"LN(LOG(0))"}) {
        const std::string name(formula, formula + std::u16string_view(formula).size());
        EXPECT_EQ(Run(formula).kind, 0) << name;
    }
    // The inner failure's code survives the outer call.
    EXPECT_EQ(Run(u"LN(LOG(0))").code, 87);
}

TEST_F(ScalarFunctionsTest, ComplexArguments)
{
    const struct
    {
        const char16_t* formula;
        double re, im;
    } cases[] = {
        {u"CSQRT(-4)", 0, 2},   // R: sqrt(as.complex(-4))
        {u"CSQRT(3+4i)", 2, 1}, // R: sqrt(3+4i)
        {u"SQRT(3+4i)", 2, 1},
        {u"LN(3+4i)", 1.6094379124341003, 0.92729521800161219},       // R: log(3+4i)
        {u"LOG(3+4i)", 0.69897000433601875, 0.4027191962733731},      // R: log10(3+4i)
        {u"EXP(1+1i)", 1.4686939399158851, 2.2873552871788423},       // R: exp(1+1i)
        {u"SIN(1+2i)", 3.1657785132161682, 1.9596010414216063},       // R: sin(1+2i)
        {u"COSH(1+2i)", -0.64214812471551996, 1.0686074213827783},    // R: cosh(1+2i)
        {u"ATANH(0.5+1i)", 0.23887786125685911, 0.84757566067082901}, // R: atanh(0.5+1i)
        {u"SQUARE(1+2i)", -3, 4},                                     // R: (1+2i)^2
        {u"CONJ(3+4i)", 3, -4},
        {u"TRUNC(1.5-2.7i)", 1, -2},
        {u"POWER(1+2i, 2)", -3, 4},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.formula);
        const std::string name(c.formula, c.formula + std::u16string_view(c.formula).size());
        ASSERT_EQ(o.kind, kVmComplex) << name << " code " << o.code;
        EXPECT_NEAR(o.complex.re, c.re, 1e-14) << name;
        EXPECT_NEAR(o.complex.im, c.im, 1e-14) << name;
    }
    ExpectNumbers(
        {
            {u"ABS(3+4i)", 5},
            {u"RE(3+4i)", 3},
            {u"IM(3+4i)", 4},
            {u"PHASE(3+4i)", 0.92729521800161219}, // R: Arg(3+4i)
            {u"ABS(L4)", 2.2360679774997898},      // R: Mod(1+2i)
            {u"TRUNC(3.5+0.5i)", 3},               // no imaginary part left
        },
        1e-14);
}

TEST_F(ScalarFunctionsTest, MatrixElementsThatFailAreMissing)
{
    Outcome o = Run(u"LN(H1)");
    ASSERT_EQ(o.kind, kVmMatrix) << o.code;
    ASSERT_EQ(o.rows, 2);
    ASSERT_EQ(o.cols, 2);
    EXPECT_DOUBLE_EQ(o.matrix[0], 0);
    EXPECT_DOUBLE_EQ(o.matrix[1], 1);
    EXPECT_EQ(o.matrix[2], kErrorValue);
    EXPECT_DOUBLE_EQ(o.matrix[3], 0);
    // A missing element stays missing rather than being taken as a number.
    o = Run(u"ABS(G1)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_EQ(o.matrix, (std::vector<double>{1, kErrorValue, 3, 4}));
    // The failed element recorded a code, which does not fail a later call.
    o = Run(u"LN(H1) + ABS(-1)");
    EXPECT_EQ(o.kind, kVmMatrix);
}

TEST_F(ScalarFunctionsTest, CsqrtOfNegativeElementsMakesTheMatrixComplex)
{
    const Outcome o = Run(u"CSQRT(I1)");
    ASSERT_EQ(o.kind, kVmMatrix) << o.code;
    const std::vector<ComplexNumber> z = ComplexResult();
    ASSERT_EQ(z.size(), 3u);
    EXPECT_DOUBLE_EQ(z[0].re, 2);
    EXPECT_DOUBLE_EQ(z[0].im, 0);
    EXPECT_NEAR(z[1].re, 0, 1e-15);
    EXPECT_DOUBLE_EQ(z[1].im, 2); // R: sqrt(as.complex(-4))
    EXPECT_DOUBLE_EQ(z[2].im, 3);
    // SQRT( has no complex result for a real: the negatives are missing.
    const Outcome s = Run(u"SQRT(I1)");
    ASSERT_EQ(s.kind, kVmMatrix);
    EXPECT_EQ(s.matrix, (std::vector<double>{2, kErrorValue, kErrorValue}));
}

TEST_F(ScalarFunctionsTest, Ranges)
{
    Outcome o = Run(u"LN(A20:B21)");
    ASSERT_EQ(o.kind, kVmMatrix) << o.code;
    EXPECT_EQ(o.rows, 2);
    EXPECT_EQ(o.cols, 2);
    EXPECT_DOUBLE_EQ(o.matrix[1], 1);
    EXPECT_EQ(o.matrix[2], kErrorValue);
    // One cell is a plain number.
    o = Run(u"LN(B20:B20)");
    ASSERT_EQ(o.kind, kVmNumber);
    EXPECT_DOUBLE_EQ(o.number, 1);
    // A text cell is missing; a complex cell takes the complex form.
    o = Run(u"ABS(A22:B22)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_EQ(o.matrix, (std::vector<double>{kErrorValue, 4}));
    o = Run(u"ABS(K4:L4)");
    ASSERT_EQ(o.kind, kVmMatrix);
    ASSERT_EQ(o.matrix.size(), 2u);
    EXPECT_DOUBLE_EQ(o.matrix[0], 4);
    EXPECT_DOUBLE_EQ(o.matrix[1], 2.2360679774997898); // R: Mod(1+2i)
    // An excluded cell is missing too (L5 holds an excluded 7).
    o = Run(u"ABS(L4:L5)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_EQ(o.matrix, (std::vector<double>{2.2360679774997898, kErrorValue}));
    o = Run(u"EXP(K4:L4)");
    ASSERT_EQ(o.kind, kVmMatrix);
    std::vector<ComplexNumber> z = ComplexResult();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_NEAR(z[0].re, 54.598150033144236, 1e-12);  // R: exp(4)
    EXPECT_NEAR(z[1].re, -1.1312043837568135, 1e-14); // R: exp(1+2i)
    EXPECT_NEAR(z[1].im, 2.4717266720048188, 1e-14);
    // A complex element without a complex form is missing.
    o = Run(u"FLOOR(K4:L4)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_EQ(o.matrix, (std::vector<double>{4, kErrorValue}));
    o = Run(u"CONJ(K4:L4)");
    z = ComplexResult();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_DOUBLE_EQ(z[1].im, -2);
}

TEST_F(ScalarFunctionsTest, TwoArgumentsOverMatricesAndRanges)
{
    Outcome o = Run(u"MOD(A20:B21, 0.5)");
    ASSERT_EQ(o.kind, kVmMatrix) << o.code;
    EXPECT_NEAR(o.matrix[1], kE - 2.5, 1e-15);
    o = Run(u"POWER(2, A20:B20)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_NEAR(o.matrix[1], std::pow(2.0, kE), 1e-13);
    // Text cells are missing, failing elements too.
    o = Run(u"MOD(A22:B22, 0)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_EQ(o.matrix, (std::vector<double>{kErrorValue, kErrorValue}));
    o = Run(u"ROUND(H1, 1)");
    ASSERT_EQ(o.kind, kVmMatrix);
    EXPECT_DOUBLE_EQ(o.matrix[1], 2.7);
    // A one-cell range with a number is one number.
    o = Run(u"POWER(B22:B22, 2)");
    ASSERT_EQ(o.kind, kVmNumber);
    EXPECT_DOUBLE_EQ(o.number, 16);
    // Matrices of different shapes fail.
    EXPECT_EQ(Run(u"MOD(H1, I1)").kind, 0);
}

TEST_F(ScalarFunctionsTest, RandomNumbers)
{
    SetUniformSourceForTesting(FixedUniform);
    const struct
    {
        double u;
        const char16_t* formula;
        double expected;
    } cases[] = {
        {0.0, u"RND(6)", 1},     {0.5, u"RND(6)", 4},        {0.9999999, u"RND(6)", 6},
        {0.25, u"RND(1)", 0.25}, {0.25, u"RAND(0.5)", 0.25},
    };
    for (const auto& c : cases) {
        gUniform = c.u;
        const Outcome o = Run(c.formula);
        ASSERT_EQ(o.kind, kVmNumber);
        EXPECT_DOUBLE_EQ(o.number, c.expected) << c.u;
    }
    // Over a matrix every element gets a draw of its own.
    SetUniformSourceForTesting(nullptr);
    const Outcome o = Run(u"RND(H1)");
    ASSERT_EQ(o.kind, kVmMatrix);
    for (double x : o.matrix) {
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 3.0);
    }
}

} // namespace
