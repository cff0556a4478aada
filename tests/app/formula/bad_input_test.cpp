// Every built-in takes any double, the extremes included, without a trap:
// run under the sanitizers, these sweeps catch undefined conversions and
// endless loops. Where a row has a check, a NaN fails it.
#include "app/formula/arithmetic_builtins.h"
#include "app/formula/special_builtins.h"
#include "app/formula/trig_builtins.h"
#include "app/formula/variate_builtins.h"
#include "builtin_rows.h"

namespace {

using namespace builtin_rows;

// Besides NaN, the infinities and the largest finite doubles, the list holds values just outside
// the integer ranges: 2147483648 is 2^31, one above the largest int32, -2147483649 is one below
// the smallest, and 9223372036854775808 is 2^63, one above the largest int64. Casting one of these
// to the type it exceeds, without a range check first, is undefined.
const double kValues[] = {kNaN, kInf, -kInf, kMax, -kMax, 0, -0.0, 0.5, -3, 1e300, 2147483648.0,
                          -2147483649.0, 9223372036854775808.0};

using F1 = double (*)(double);
using F2 = double (*)(double, double);

// The results of the built-ins are thrown away, so a row passes when the call returns and no
// sanitizer stops it. A new built-in is covered only once it is added to the list for its number
// of arguments.
TEST(BadInputTest, EveryBuiltinTakesAnyDouble)
{
    const F1 one[] = {BuiltinAbs, BuiltinSign, BuiltinNot, BuiltinOdd, BuiltinFact, BuiltinIsPrime,
                      BuiltinNextPrime, BuiltinEps, BuiltinLogit, BuiltinALogit, BuiltinFisherR2Z,
                      BuiltinFisherZ2R, BuiltinRnd, BuiltinSin, BuiltinCos, BuiltinTan, BuiltinATan,
                      BuiltinASin, BuiltinACos, BuiltinSinh, BuiltinCosh, BuiltinTanh, BuiltinASinh,
                      BuiltinACosh, BuiltinATanh, BuiltinSec, BuiltinCsc, BuiltinCot, BuiltinSech,
                      BuiltinCsch, BuiltinCoth, BuiltinASec, BuiltinACsc, BuiltinACot, BuiltinASech,
                      BuiltinACsch, BuiltinACoth, BuiltinGamma, BuiltinErf, BuiltinErfc,
                      BuiltinErfInv, BuiltinErfcInv, BuiltinSinIntegral, BuiltinCosIntegral,
                      BuiltinRndStudentT, BuiltinRndChi2, BuiltinRndPoisson, BuiltinRndExponential,
                      CheckedSqrt, CheckedLn, CheckedLog10, CheckedExp, CheckedSquare, FloorReal,
                      CeilReal, TruncReal, CheckedGammaLn};
    const F2 two[] = {BuiltinPrnd, RandomNormal, BuiltinATan2, BuiltinHypot, BuiltinBeta,
                      BuiltinBesselI, BuiltinBesselJ, BuiltinBesselK, BuiltinBesselY,
                      BuiltinRndNormal, BuiltinRndLogNormal, BuiltinRndF, BuiltinRndUniform,
                      BuiltinRndWeibull, BuiltinRndBinomial, BuiltinRndBeta, BuiltinRndGamma,
                      CheckedPower, RoundToDecimals, CheckedMod};
    for (double a : kValues) {
        for (F1 f : one) {
            // A recorded code stays until it is cleared, so each call starts from a clean state
            // and does not depend on the one before.
            ClearMathError();
            f(a);
        }
        // Two-argument functions get every ordered pair, 13 * 13 = 169 calls each, so an extreme
        // meets every other extreme on both sides.
        for (double b : kValues)
            for (F2 f : two) {
                ClearMathError();
                f(a, b);
            }
        // The bound is the lowest 32-bit integer, written as a subtraction because 2147483648 does
        // not fit an int. The point is to run the conversion for each value.
        EXPECT_GE(CeilToInt(a), -2147483647 - 1);
    }
    ClearMathError();
}

TEST(BadInputTest, NaNFailsTheChecks)
{
    // In these rows an expected NaN means that only the code is compared, so FACT just has to
    // leave 0. The others must return 0 and leave their own code.
    CheckRows({
        {"FACT(NaN)", [] { return BuiltinFact(kNaN); }, kNaN, 0},
        {"ACOSH(NaN)", [] { return BuiltinACosh(kNaN); }, 0, 75},
        {"ACOTH(NaN)", [] { return BuiltinACoth(kNaN); }, 0, 4},
        {"BETA(NaN, 1)", [] { return BuiltinBeta(kNaN, 1); }, 0, 140},
        {"BESSELK(NaN, 1)", [] { return BuiltinBesselK(kNaN, 1); }, 0, 107},
        {"RNDPOISSON(NaN)", [] { return BuiltinRndPoisson(kNaN); }, 0, 51},
        {"RNDGAMMA(NaN, 1)", [] { return BuiltinRndGamma(kNaN, 1); }, 0, 128},
    });
}

}  // namespace
