// The trigonometric and hyperbolic built-ins against glibc.
#include "app/formula/trig_builtins.h"

#include "builtin_rows.h"

namespace {

using namespace builtin_rows;

// The rows sit on the edges of each function's domain. ASIN and ACOS fail under a different number
// on each side of [-1, 1], so ASIN(1) passes, ASIN(1.0000001) gives 69 and ASIN(-2) gives 68.
// ASEC(0.5) leads to the arc cosine of 1 / 0.5 = 2, yet reports 4, the number that CSC(0) and
// COT(0) give, not ACOS's 71.
TEST(TrigBuiltinsTest, Table)
{
    // A row holds a label, the call, the expected value, the expected error number (0 for none)
    // and, where exact equality is too strict, a tolerance. SIN(-1) is pinned exactly to the sine
    // of -1 + 2 pi, about 5.283185307179585, so changing the argument reduction shows up here; the
    // next row allows 1e-14 against -sin(1). SECH(1000) must be a plain 0 although COSH(-1000)
    // fails with 65.
    CheckRows({
        {"SIN(0)", [] { return BuiltinSin(0); }, 0, 0},
        {"COS(0)", [] { return BuiltinCos(0); }, 1, 0},
        {"SIN(-1)", [] { return BuiltinSin(-1); }, std::sin(5.283185307179585), 0},
        {"SIN(-1) near -sin(1)", [] { return BuiltinSin(-1); }, -0.841470984807897, 0, 1e-14},
        {"TAN(0)", [] { return BuiltinTan(0); }, 0, 0},
        {"TAN(1)", [] { return BuiltinTan(1); }, std::tan(1.0), 0},
        {"TAN(inf)", [] { return BuiltinTan(kInf); }, 0, 63},
        {"CSC(0)", [] { return BuiltinCsc(0); }, 0, 4},
        {"COT(0)", [] { return BuiltinCot(0); }, 0, 4},
        {"SEC(0)", [] { return BuiltinSec(0); }, 1, 0},
        {"SEC(NaN)", [] { return BuiltinSec(kNaN); }, kNaN, 0},
        {"ASIN(1)", [] { return BuiltinASin(1); }, 1.5707963267948966, 0},
        {"ASIN(1.0000001)", [] { return BuiltinASin(1.0000001); }, 0, 69},
        {"ASIN(-2)", [] { return BuiltinASin(-2); }, 0, 68},
        {"ACOS(-2)", [] { return BuiltinACos(-2); }, 0, 70},
        {"ACOS(2)", [] { return BuiltinACos(2); }, 0, 71},
        {"ATAN(1)", [] { return BuiltinATan(1); }, std::atan(1.0), 0},
        {"ATAN2(1, 0)", [] { return BuiltinATan2(1, 0); }, 1.5707963267948966, 0},
        {"ATAN2(0, -1)", [] { return BuiltinATan2(0, -1); }, 3.141592653589793, 0},
        {"ATAN2(0, 0)", [] { return BuiltinATan2(0, 0); }, 0, 67},
        {"HYPOT(3, 4)", [] { return BuiltinHypot(3, 4); }, 5, 0},
        {"SINH(1000)", [] { return BuiltinSinh(1000); }, 0, 64},
        {"SINH(1)", [] { return BuiltinSinh(1); }, std::sinh(1.0), 0, 1e-15},
        {"COSH(-1000)", [] { return BuiltinCosh(-1000); }, 0, 65},
        {"TANH(1000)", [] { return BuiltinTanh(1000); }, 1, 0},
        {"TANH(NaN)", [] { return BuiltinTanh(kNaN); }, 0, 66},
        {"ASINH(max)", [] { return BuiltinASinh(kMax); }, 0, 73},  // x squared overflows inside
        {"ASINH(inf)", [] { return BuiltinASinh(kInf); }, 0, 73},
        {"ACOSH(1)", [] { return BuiltinACosh(1); }, 0, 0},
        {"ACOSH(0.5)", [] { return BuiltinACosh(0.5); }, 0, 74},
        {"ACOSH(inf)", [] { return BuiltinACosh(kInf); }, 0, 75},
        {"ATANH(1)", [] { return BuiltinATanh(1); }, 0, 72},
        {"ATANH(0.5)", [] { return BuiltinATanh(0.5); }, 0.5493061443340549, 0, 1e-15},
        {"SECH(1000)", [] { return BuiltinSech(1000); }, 0, 0},
        {"SECH(1)", [] { return BuiltinSech(1); }, 1 / std::cosh(1.0), 0, 1e-15},
        {"CSCH(0)", [] { return BuiltinCsch(0); }, 0, 4},
        {"CSCH(-1000)", [] { return BuiltinCsch(-1000); }, 0, 0},
        {"COTH(0)", [] { return BuiltinCoth(0); }, 0, 4},
        {"COTH(2)", [] { return BuiltinCoth(2); }, 1 / std::tanh(2.0), 0, 1e-15},
        {"ASEC(2)", [] { return BuiltinASec(2); }, 1.0471975511965979, 0, 1e-15},
        {"ASEC(0.5)", [] { return BuiltinASec(0.5); }, 0, 4},
        {"ACSC(2)", [] { return BuiltinACsc(2); }, std::asin(0.5), 0, 1e-15},
        {"ACSC(-0.5)", [] { return BuiltinACsc(-0.5); }, 0, 4},
        {"ACOT(-1)", [] { return BuiltinACot(-1); }, -0.7853981633974483, 0, 1e-15},
        {"ACOT(0)", [] { return BuiltinACot(0); }, 0, 4},
        {"ASECH(1)", [] { return BuiltinASech(1); }, 0, 0},
        {"ASECH(0)", [] { return BuiltinASech(0); }, 0, 4},
        {"ASECH(NaN)", [] { return BuiltinASech(kNaN); }, 0, 4},
        {"ACSCH(2)", [] { return BuiltinACsch(2); }, std::asinh(0.5), 0, 1e-15},
        {"ACSCH(0)", [] { return BuiltinACsch(0); }, 0, 4},
        {"ACOTH(1)", [] { return BuiltinACoth(1); }, 0, 4},
        {"ACOTH(2)", [] { return BuiltinACoth(2); }, 0.5493061443340549, 0, 1e-15},
    });
}

// The math error state outlives a single call, so a successful built-in has to reset it, or a
// later check would blame it for an earlier failure.
TEST(TrigBuiltinsTest, ReductionClearsAnEarlierFailure)
{
    // Clearing first makes the 3 set next the only failure pending, whatever an earlier test left
    // behind.
    ClearMathError();
    SetMathError(3);
    // Cosine of 0 cannot fail by itself, so an error still present afterwards could only be the 3
    // set above.
    EXPECT_EQ(BuiltinCos(0), 1);
    EXPECT_TRUE(IsMathOk());
}

}  // namespace
