// The arithmetic built-ins: values, each check code, and the order of the
// checks where an argument breaks two of them.
#include "app/formula/arithmetic_builtins.h"

#include "app/formula/random_numbers.h"
#include "builtin_rows.h"

namespace {

using namespace builtin_rows;

// Each row gives the formula as a label, the call, the expected value, the expected check code,
// where 0 means no error, and for some rows a tolerance. A value and a code are checked together
// because they do not exclude each other: POWER(0, 0) returns 1 and also reports 79, while
// SQUARE(2e154) returns kErrorValue with code 0.
TEST(ArithmeticBuiltinsTest, Table)
{
    // Some rows fix a choice that is easy to lose. MOD takes the sign of the divisor: -7 - 3 *
    // floor(-7 / 3) = 2. ROUND sends halves upwards, so -2.5 becomes -2. FACT drops the fraction
    // of 3.7 and gives 6, yet refuses 170.5, so its upper limit is tested before the fraction is
    // dropped. FACT(-inf) reports 133 and FACT(inf) reports 3. NEXTPRIME(999999999989) fails
    // because no further prime lies below 1e12.
    CheckRows({
        {"INT(-2.5)", [] { return FloorReal(-2.5); }, -3, 0},
        {"TRUNC(-2.5)", [] { return TruncReal(-2.5); }, -2, 0},
        {"CEIL(-2.5)", [] { return CeilReal(-2.5); }, -2, 0},
        {"FLOOR(2.5)", [] { return FloorToWhole(2.5); }, 2, 0},
        {"MOD(-7, 3)", [] { return CheckedMod(-7, 3); }, 2, 0},
        {"MOD(7, -3)", [] { return CheckedMod(7, -3); }, -2, 0},
        {"MOD(5, 0)", [] { return CheckedMod(5, 0); }, 0, 62},
        {"ABS(-3)", [] { return BuiltinAbs(-3); }, 3, 0},
        {"SIGN(-0.0)", [] { return BuiltinSign(-0.0); }, 0, 0},
        {"SIGN(NaN)", [] { return BuiltinSign(kNaN); }, 0, 0},
        {"SIGN(-2)", [] { return BuiltinSign(-2); }, -1, 0},
        {"NOT(0.0001)", [] { return BuiltinNot(0.0001); }, 0, 0},
        {"NOT(0)", [] { return BuiltinNot(0); }, 1, 0},
        {"ODD(-3)", [] { return BuiltinOdd(-3); }, 1, 0},
        {"ODD(2.9)", [] { return BuiltinOdd(2.9); }, 0, 0},
        {"ODD(-2^63 + 1024)", [] { return BuiltinOdd(-9223372036854774784.0); }, 0, 0},
        {"ODD(NaN)", [] { return BuiltinOdd(kNaN); }, 0, 0},
        {"ODD(inf)", [] { return BuiltinOdd(kInf); }, 0, 0},
        {"ODD(-2^63)", [] { return BuiltinOdd(-9223372036854775808.0); }, 0, 0},
        {"ODD(max)", [] { return BuiltinOdd(kMax); }, 0, 0},
        {"ODD(2^53 - 1)", [] { return BuiltinOdd(9007199254740991.0); }, 1, 0},
        {"FACT(0)", [] { return BuiltinFact(0); }, 1, 0},
        {"FACT(3.7)", [] { return BuiltinFact(3.7); }, 6, 0},
        // factorial(170)
        {"FACT(170)", [] { return BuiltinFact(170); }, 7.257415615307994e306, 0, 1e-13},
        {"FACT(170.5)", [] { return BuiltinFact(170.5); }, 0, 3},
        {"FACT(171)", [] { return BuiltinFact(171); }, 0, 3},
        {"FACT(-1)", [] { return BuiltinFact(-1); }, 0, 133},
        {"FACT(-inf)", [] { return BuiltinFact(-kInf); }, 0, 133},
        {"FACT(inf)", [] { return BuiltinFact(kInf); }, 0, 3},
        {"ISPRIME(7)", [] { return BuiltinIsPrime(7); }, 1, 0},
        {"ISPRIME(7.5)", [] { return BuiltinIsPrime(7.5); }, 0, 0},
        {"ISPRIME(1e12)", [] { return BuiltinIsPrime(1e12); }, 0, 1},
        {"NEXTPRIME(1)", [] { return BuiltinNextPrime(1); }, 2, 0},
        {"NEXTPRIME(7)", [] { return BuiltinNextPrime(7); }, 11, 0},
        {"NEXTPRIME(999999999989)", [] { return BuiltinNextPrime(999999999989.0); }, 0, 1},
        {"PRND(24, 28)", [] { return BuiltinPrnd(24, 28); }, 0, 1},
        {"EPS(0)", [] { return BuiltinEps(0); }, 4.9406564584124654e-324, 0},
        {"EPS(1)", [] { return BuiltinEps(1); }, 2.220446049250313e-16, 0},
        {"SQRT(-1)", [] { return CheckedSqrt(-1); }, 0, 83},
        {"SQUARE(2e154)", [] { return CheckedSquare(2e154); }, kErrorValue, 0},
        {"POWER(0, 0)", [] { return CheckedPower(0, 0); }, 1, 79},
        {"POWER(2, 10)", [] { return CheckedPower(2, 10); }, 1024, 0},
        {"ROUND(2.5, 0)", [] { return RoundToDecimals(2.5, 0); }, 3, 0},
        {"ROUND(-2.5, 0)", [] { return RoundToDecimals(-2.5, 0); }, -2, 0},
        {"LOG(0)", [] { return CheckedLog10(0); }, 0, 87},
        {"LN(-1)", [] { return CheckedLn(-1); }, 0, 85},
        {"EXP(701)", [] { return CheckedExp(701); }, 0, 3},
        {"LOGIT(0.5)", [] { return BuiltinLogit(0.5); }, 0, 0},
        {"LOGIT(1)", [] { return BuiltinLogit(1); }, 0, 91},
        {"LOGIT(NaN)", [] { return BuiltinLogit(kNaN); }, 0, 91},
        {"ALOGIT(0)", [] { return BuiltinALogit(0); }, 0.5, 0},
        {"ALOGIT(800)", [] { return BuiltinALogit(800); }, 0, 93},
        {"ALOGIT(NaN)", [] { return BuiltinALogit(kNaN); }, 0, 3},
        // atanh(0.5)
        {"FISHERR2Z(0.5)", [] { return BuiltinFisherR2Z(0.5); }, 0.5493061443340549, 0, 1e-15},
        {"FISHERR2Z(1)", [] { return BuiltinFisherR2Z(1); }, 0, 141},
        {"FISHERR2Z(NaN)", [] { return BuiltinFisherR2Z(kNaN); }, 0, 141},
        {"FISHERZ2R(0)", [] { return BuiltinFisherZ2R(0); }, 0, 0},
        // tanh(0.5)
        {"FISHERZ2R(0.5)", [] { return BuiltinFisherZ2R(0.5); }, 0.46211715726000974, 0, 1e-15},
        {"FISHERZ2R(400)", [] { return BuiltinFisherZ2R(400); }, kErrorValue, 3},
        {"FISHERZ2R(NaN)", [] { return BuiltinFisherZ2R(kNaN); }, kErrorValue, 3},
        {"PHASE(-1)", [] { return BuiltinPhase(-1); }, 0, 0},
        {"IM(5)", [] { return BuiltinIm(5); }, 0, 0},
        {"RE(5)", [] { return BuiltinRe(5); }, 5, 0},
        {"CONJ(5)", [] { return BuiltinConj(5); }, 5, 0},
    });
}

// Uniforms scripted into the main generator.
std::vector<double> scripted;
// Also tells a test how many numbers were drawn since the last Script().
size_t nextScripted = 0;
// Past the end of the script it gives 0.5 and not 0, so code that draws again after a zero can
// finish.
double Scripted() { return nextScripted < scripted.size() ? scripted[nextScripted++] : 0.5; }

// Starts the script from its first number and makes it the source of uniforms. The source stays in
// place after the test, so each test has to set it back to nullptr.
void Script(std::vector<double> values)
{
    scripted = std::move(values);
    nextScripted = 0;
    SetUniformSourceForTesting(Scripted);
}

// Above 1 the result is trunc(u * n + 1), limited to n. With n = 6, a uniform of 0.0 gives 1 and
// 0.99999 gives trunc(6.99994) = 6. For 1, 0 and NaN the uniform itself is returned. Every call
// uses up one number of the script, so the order of the calls must match it.
TEST(RandomBuiltinsTest, RndRanges)
{
    Script({0.0, 0.99999, 0.5, 0.999, 0.25});
    EXPECT_EQ(BuiltinRnd(6), 1);
    EXPECT_EQ(BuiltinRnd(6), 6);
    EXPECT_EQ(BuiltinRnd(1), 0.5);
    EXPECT_EQ(BuiltinRnd(5.5), 5.5);  // trunc(5.4945 + 1) = 6, limited to 5.5
    EXPECT_EQ(BuiltinRnd(kNaN), 0.25);
    SetUniformSourceForTesting(nullptr);
    // A fixed seed makes the thousand draws the same on every run, so a failure can be repeated.
    SeedRandom(7);
    for (int i = 0; i < 1000; ++i) {
        const double die = BuiltinRnd(6);
        EXPECT_EQ(die, std::floor(die));
        EXPECT_GE(die, 1);
        EXPECT_LE(die, 6);
        const double u = BuiltinRnd(0);
        EXPECT_GE(u, 0);
        EXPECT_LT(u, 1);
    }
}

// The first uniform goes into a logarithm, where 0 would give an infinite result, so a zero there
// is thrown away and drawn again. With 0.3 and 0.8 the root is about 1.5518 and the sine about
// -0.9511, so mean 2 and deviation 3 give about -2.4274.
TEST(RandomBuiltinsTest, RndNormRedrawsAZeroUniform)
{
    const double a = 0.3, b = 0.8;
    const double expected = 2 + 3 * std::sqrt(-2 * std::log(a)) * std::sin(6.283185307179585 * b);
    Script({a, b});
    // The error code stays set until it is cleared, so it is reset to make the check below speak
    // of this call alone.
    ClearMathError();
    EXPECT_NEAR(RandomNormal(2, 3), expected, 1e-15);
    EXPECT_TRUE(IsMathOk());
    // The leading zero is used up by the redraw; a and b then take their usual places and the
    // result must be the same as before.
    Script({0.0, a, b});
    ClearMathError();
    EXPECT_NEAR(RandomNormal(2, 3), expected, 1e-15);
    EXPECT_TRUE(IsMathOk());
    // sd 0 draws nothing.
    Script({a, b});
    EXPECT_EQ(RandomNormal(3, 0), 3);
    EXPECT_EQ(nextScripted, 0u);
    // A source that gives nothing but 0 still ends, failing with 85.
    Script({});
    // Filled after Script() has reset the position. The drawing has to give up within these 1000
    // zeros, since the source would answer 0.5 after them and no error would appear.
    scripted.assign(1000, 0.0);
    ClearMathError();
    RandomNormal(0, 1);
    EXPECT_EQ(GetMathErrorCode(), 85);
    SetUniformSourceForTesting(nullptr);
    // Removes the 85 set on purpose above, which would otherwise fail the last check.
    ClearMathError();
    // A negative sd is accepted.
    RandomNormal(0, -1);
    EXPECT_TRUE(IsMathOk());
}

}  // namespace
