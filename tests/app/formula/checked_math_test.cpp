// The checked elementary routines: value and recorded code for each edge
// case, with glibc's sqrt, log, exp and pow as the references.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kMax = std::numeric_limits<double>::max();

struct Row {
    const char* call;
    std::function<double()> run;
    // Unlike in the table of builtin_rows.h, a NaN here demands a NaN result.
    double expected;  // NaN: a NaN is expected
    int32_t code;     // the code left in the state, 0 for ok
};

// Values are compared exactly, without a tolerance, so a reference has to agree to the last bit.
// The comparison does not see the sign of a zero: -0 passes for 0.
void CheckRows(const std::vector<Row>& rows, bool clearBefore = true)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        if (clearBefore) ClearMathError();
        const double value = row.run();
        // NaN compares unequal to everything, itself included, so it needs a branch of its own.
        if (std::isnan(row.expected))
            EXPECT_TRUE(std::isnan(value)) << value;
        else
            EXPECT_EQ(value, row.expected);
        EXPECT_EQ(GetMathErrorCode(), row.code);
        // The code and the ok flag are two readings of one state and must agree in every row.
        EXPECT_EQ(IsMathOk(), row.code == 0);
    }
}

TEST(CheckedMathTest, RootsLogarithmsAndExponentials)
{
    // A failure returns 0 and leaves a code of its own: 83 for the root, 85 for the natural and 87
    // for the decimal logarithm, 3 for the exponential. NaN passes through the root and the
    // natural logarithm without a code, but fails the exponential. The exponential stops above
    // 700, although a double would hold results up to about exp(709.78); a result too small for a
    // double is a plain 0 and no failure.
    CheckRows({
        {"CheckedSqrt(0)", [] { return CheckedSqrt(0); }, 0, 0},
        {"CheckedSqrt(-0)", [] { return CheckedSqrt(-0.0); }, 0, 0},
        {"CheckedSqrt(-4)", [] { return CheckedSqrt(-4); }, 0, 83},
        {"CheckedSqrt(2)", [] { return CheckedSqrt(2); }, std::sqrt(2.0), 0},
        {"CheckedSqrt(NaN)", [] { return CheckedSqrt(kNaN); }, kNaN, 0},
        {"CheckedSqrt(inf)", [] { return CheckedSqrt(kInf); }, kInf, 0},
        {"CheckedSqrt(-inf)", [] { return CheckedSqrt(-kInf); }, 0, 83},
        {"CheckedLn(0)", [] { return CheckedLn(0); }, 0, 85},
        {"CheckedLn(-1)", [] { return CheckedLn(-1); }, 0, 85},
        {"CheckedLn(10)", [] { return CheckedLn(10); }, std::log(10.0), 0},
        {"CheckedLn(NaN)", [] { return CheckedLn(kNaN); }, kNaN, 0},
        {"CheckedLn(max)", [] { return CheckedLn(kMax); }, std::log(kMax), 0},
        // The stored divisor, where a library log10 gives exactly 3.
        {"CheckedLog10(1000)", [] { return CheckedLog10(1000); }, 3.000000000000001, 0},
        {"CheckedLog10(-1)", [] { return CheckedLog10(-1); }, 0, 87},
        {"CheckedLog10(0)", [] { return CheckedLog10(0); }, 0, 87},
        {"CheckedExp(700)", [] { return CheckedExp(700); }, std::exp(700.0), 0},
        {"CheckedExp(700.0001)", [] { return CheckedExp(700.0001); }, 0, 3},
        {"CheckedExp(-1000)", [] { return CheckedExp(-1000); }, 0, 0},
        {"CheckedExp(NaN)", [] { return CheckedExp(kNaN); }, 0, 3},
        {"CheckedExp(inf)", [] { return CheckedExp(kInf); }, 0, 3},
        {"CheckedExp(-inf)", [] { return CheckedExp(-kInf); }, 0, 0},
        {"CheckedExp(1)", [] { return CheckedExp(1); }, std::exp(1.0), 0},
    });
}

TEST(CheckedMathTest, Powers)
{
    // CheckedPower and IntegerPower differ at the edges. 0 to the power 0 gives 1 in both, but
    // only CheckedPower records 79. On overflow CheckedPower returns 0 with 82, while IntegerPower
    // returns infinity with no code. A negative base with exponent 0.5 leaves 83, the code of the
    // square root, and with 1/3 it leaves 82. The exponent -2^31 has its own rows because its
    // negation does not fit 32 bits. CheckedSquare reports overflow and NaN through its value
    // alone, so its callers cannot rely on the state.
    CheckRows({
        {"CheckedPower(0, 0)", [] { return CheckedPower(0, 0); }, 1, 79},
        {"CheckedPower(0, -1)", [] { return CheckedPower(0, -1); }, 0, 79},
        {"CheckedPower(0, 2)", [] { return CheckedPower(0, 2); }, 0, 0},
        {"CheckedPower(-8, 1/3)", [] { return CheckedPower(-8, 1.0 / 3); }, 0, 82},
        {"CheckedPower(4, -0.5)", [] { return CheckedPower(4, -0.5); }, 0.5, 0},
        {"CheckedPower(-4, 0.5)", [] { return CheckedPower(-4, 0.5); }, 0, 83},
        {"CheckedPower(NaN, 1)", [] { return CheckedPower(kNaN, 1); }, kNaN, 0},
        {"CheckedPower(NaN, 0)", [] { return CheckedPower(kNaN, 0); }, 1, 0},
        {"CheckedPower(2.5, 3.7)", [] { return CheckedPower(2.5, 3.7); }, std::pow(2.5, 3.7), 0},
        {"CheckedPower(10, 400)", [] { return CheckedPower(10, 400); }, 0, 82},
        {"CheckedPower(2, NaN)", [] { return CheckedPower(2, kNaN); }, 0, 82},
        {"CheckedPower(max, 2)", [] { return CheckedPower(kMax, 2); }, 0, 82},
        {"CheckedPower(2, -inf)", [] { return CheckedPower(2, -kInf); }, 0, 0},
        {"IntegerPower(0, 0)", [] { return IntegerPower(0, 0); }, 1, 0},
        {"IntegerPower(2, -3)", [] { return IntegerPower(2, -3); }, 0.125, 0},
        {"IntegerPower(0, -1)", [] { return IntegerPower(0, -1); }, 0, 79},
        {"IntegerPower(0, -4)", [] { return IntegerPower(0, -4); }, 0, 79},
        {"IntegerPower(0, 3)", [] { return IntegerPower(0, 3); }, 0, 0},
        {"IntegerPower(-2, 5)", [] { return IntegerPower(-2, 5); }, -32, 0},
        {"IntegerPower(3, 1)", [] { return IntegerPower(3, 1); }, 3, 0},
        {"IntegerPower(4, -1)", [] { return IntegerPower(4, -1); }, 0.25, 0},
        {"IntegerPower(1, -2^31)", [] { return IntegerPower(1, -2147483647 - 1); }, 1, 0},
        {"IntegerPower(-1, -2^31)", [] { return IntegerPower(-1, -2147483647 - 1); }, 1, 0},
        {"IntegerPower(2, -2^31)", [] { return IntegerPower(2, -2147483647 - 1); }, 0, 0},
        {"IntegerPower(2, 2^31-1)", [] { return IntegerPower(2, 2147483647); }, kInf, 0},
        {"CheckedSquare(2e154)", [] { return CheckedSquare(2e154); }, kErrorValue, 0},
        {"CheckedSquare(-2e154)", [] { return CheckedSquare(-2e154); }, kErrorValue, 0},
        {"CheckedSquare(1e154)", [] { return CheckedSquare(1e154); }, 1e154 * 1e154, 0},
        {"CheckedSquare(NaN)", [] { return CheckedSquare(kNaN); }, kErrorValue, 0},
        {"CheckedSquare(-3)", [] { return CheckedSquare(-3); }, 9, 0},
    });
    // The table compares with the same product; this pins the result to the literal. 2e154 squared
    // would be 4e308, above the largest double of about 1.8e308, while 1e308 still fits.
    EXPECT_EQ(CheckedSquare(1e154), 1e308);
}

TEST(CheckedMathTest, IntegerPowerKeepsAnEarlierFailure)
{
    ClearMathError();
    // The code of an earlier step must survive a later success, so that a chain of calls can be
    // checked once at its end. The power is still computed.
    SetMathError(85);
    EXPECT_EQ(IntegerPower(2, 3), 8);
    EXPECT_EQ(GetMathErrorCode(), 85);
    ClearMathError();
}

TEST(CheckedMathTest, RoundingAndRemainders)
{
    // Halves round upwards, as in floor(x * 10^n + 0.5) / 10^n: 2.5 gives floor(3.0) = 3 and -2.5
    // gives floor(-2.0) = -2. A count of decimals that is not whole leaves the value as it is and
    // records 97. A power of ten that overflows gives 0 with 82, but one that vanishes, as for
    // -400, gives the value back. The remainder takes the sign of the divisor, unlike std::fmod:
    // for -7 and 3 the quotient is floored to -3, and -7 + 9 = 2.
    CheckRows({
        {"RoundToDecimals(2.345, 2)", [] { return RoundToDecimals(2.345, 2); }, 2.35, 0},
        {"RoundToDecimals(0.125, 2)", [] { return RoundToDecimals(0.125, 2); }, 0.13, 0},
        {"RoundToDecimals(-2.5, 0)", [] { return RoundToDecimals(-2.5, 0); }, -2, 0},
        {"RoundToDecimals(2.5, 0)", [] { return RoundToDecimals(2.5, 0); }, 3, 0},
        {"RoundToDecimals(1234, -2)", [] { return RoundToDecimals(1234, -2); }, 1200, 0},
        {"RoundToDecimals(1.5, 0.5)", [] { return RoundToDecimals(1.5, 0.5); }, 1.5, 97},
        {"RoundToDecimals(1.5, NaN)", [] { return RoundToDecimals(1.5, kNaN); }, 1.5, 97},
        {"RoundToDecimals(0.1234567891, 9)", [] { return RoundToDecimals(0.1234567891, 9); },
         std::floor(0.1234567891 * std::pow(10.0, 9) + 0.5) / std::pow(10.0, 9), 0},
        {"RoundToDecimals(1, 400)", [] { return RoundToDecimals(1, 400); }, 0, 82},
        {"RoundToDecimals(1, inf)", [] { return RoundToDecimals(1, kInf); }, 0, 82},
        {"RoundToDecimals(5, -400)", [] { return RoundToDecimals(5, -400); }, 5, 0},
        {"CheckedMod(5.5, 2)", [] { return CheckedMod(5.5, 2); }, 1.5, 0},
        {"CheckedMod(1, 0)", [] { return CheckedMod(1, 0); }, 0, 62},
        {"CheckedMod(7, 3)", [] { return CheckedMod(7, 3); }, 1, 0},
        {"CheckedMod(-7, 3)", [] { return CheckedMod(-7, 3); }, 2, 0},
        {"CheckedMod(7, -3)", [] { return CheckedMod(7, -3); }, -2, 0},
        {"CheckedMod(-7, -3)", [] { return CheckedMod(-7, -3); }, -1, 0},
        {"CheckedMod(NaN, 3)", [] { return CheckedMod(kNaN, 3); }, kNaN, 0},
        {"CheckedGammaLn(0)", [] { return CheckedGammaLn(0); }, kErrorValue, 1},
        {"CheckedGammaLn(-1)", [] { return CheckedGammaLn(-1); }, kErrorValue, 1},
    });
}

TEST(CheckedMathTest, LogGammaDoesNotClear)
{
    ClearMathError();
    SetMathError(3);
    // LogGamma must leave the earlier code 3 in place. The reference is ln(9!) = ln(362880).
    EXPECT_NEAR(LogGamma(10), 12.801827480081469, 1e-13);  // lgamma(10)
    EXPECT_EQ(GetMathErrorCode(), 3);
    EXPECT_NEAR(CheckedGammaLn(10), 12.801827480081469, 1e-13);
    // CheckedGammaLn clears the state before it computes, so the 3 set above is gone. Calling it
    // in the middle of a chain drops an earlier failure.
    EXPECT_TRUE(IsMathOk());
    SetMathError(3);
    EXPECT_EQ(GetMathErrorCode(), 3);
    ClearMathError();
    // LogGamma records its own failure too; what it does not do is clear.
    EXPECT_EQ(LogGamma(0), kErrorValue);
    EXPECT_EQ(GetMathErrorCode(), 1);
    ClearMathError();
}

TEST(CheckedMathTest, FloorsCeilingsAndIntegers)
{
    EXPECT_EQ(FloorReal(-2.5), -3);
    EXPECT_EQ(FloorToWhole(2.5), 2);
    EXPECT_EQ(CeilReal(-2.5), -2);
    EXPECT_EQ(TruncReal(-2.5), -2);
    EXPECT_EQ(TruncReal(2.5), 2);
    EXPECT_EQ(CeilToInt(3), 3);
    EXPECT_EQ(CeilToInt(3.01), 4);
    // The results match truncation plus one whenever there is a fraction: 3.01 gives 3 + 1 = 4 and
    // -1.5 gives -1 + 1 = 0. CeilReal differs here, as its -2 for -2.5 shows.
    EXPECT_EQ(CeilToInt(-1.5), 0);
    // Beyond 32 bits it saturates; NaN has no integer and gives 0.
    EXPECT_EQ(CeilToInt(1e300), 2147483647);
    EXPECT_EQ(CeilToInt(kInf), 2147483647);
    EXPECT_EQ(CeilToInt(-kInf), -2147483647 - 1);
    EXPECT_EQ(CeilToInt(-1e300), -2147483647 - 1);
    EXPECT_EQ(CeilToInt(kNaN), 0);
    // The largest integer reached by rounding up and not by saturation.
    EXPECT_EQ(CeilToInt(2147483646.5), 2147483647);
    EXPECT_EQ(SignOfInt(-5), -1);
    // Zero counts as positive, so a caller cannot tell it from 7 by the sign.
    EXPECT_EQ(SignOfInt(0), 1);
    EXPECT_EQ(SignOfInt(7), 1);
}

TEST(CheckedMathTest, TolerantAndValidityTests)
{
    const double one = 1;
    // 2^-52 is the distance from 1 to the next double. The tolerance is four such steps,
    // inclusive: four pass and five do not.
    const double ulp = std::ldexp(1.0, -52);
    EXPECT_TRUE(IsAlmostEqual(one, one + 4 * ulp));
    EXPECT_FALSE(IsAlmostEqual(one, one + 5 * ulp));
    EXPECT_FALSE(IsAlmostEqual(kNaN, kNaN));
    EXPECT_TRUE(IsAlmostZero(-0.0));
    // Near zero the steps are those of the smallest subnormal number, so even 1e-300 is far from
    // zero by this measure.
    EXPECT_TRUE(IsAlmostZero(4 * std::numeric_limits<double>::denorm_min()));
    EXPECT_FALSE(IsAlmostZero(5 * std::numeric_limits<double>::denorm_min()));
    EXPECT_FALSE(IsAlmostZero(1e-300));
    EXPECT_TRUE(IsNonFinite(kInf));
    EXPECT_TRUE(IsNonFinite(-kNaN));
    EXPECT_FALSE(IsNonFinite(kMax));
    // The largest finite double counts as invalid in either sign, although IsNonFinite accepts it
    // as finite. The two tests are not interchangeable.
    EXPECT_TRUE(IsInvalidReal(1.7976931348623157e308));
    EXPECT_TRUE(IsInvalidReal(-1.7976931348623157e308));
    EXPECT_TRUE(IsInvalidReal(-kInf));
    EXPECT_FALSE(IsInvalidReal(1e308));
}

TEST(CheckedMathTest, InitialiserClearsTheState)
{
    SetMathError(5);
    // Setting up the generator also resets the maths error state, so a code that is still needed
    // must be read before this call.
    InitRandomGenerator();
    EXPECT_TRUE(IsMathOk());
}

}  // namespace
