// The special-function built-ins against R and mpmath.
#include "app/formula/special_builtins.h"

#include "builtin_rows.h"

namespace {

using namespace builtin_rows;

constexpr double kTol = 1e-13;
// The library's I and K come from polynomial approximations good to about
// 1e-7.
constexpr double kBesselIKTol = 1e-7;

TEST(SpecialBuiltinsTest, Table)
{
    CheckRows({
        {"GAMMA(5)", [] { return BuiltinGamma(5); }, 24, 0, kTol},
        {"GAMMA(4.5)", [] { return BuiltinGamma(4.5); }, 11.63172839656745, 0, kTol},  // gamma(4.5)
        {"GAMMA(0.5)", [] { return BuiltinGamma(0.5); }, 1.7724538509055159, 0, kTol},  // gamma(0.5)
        {"GAMMA(-0.5)", [] { return BuiltinGamma(-0.5); }, -3.544907701811032, 0, kTol},  // gamma(-0.5)
        {"GAMMA(-2.5)", [] { return BuiltinGamma(-2.5); }, -0.9453087204829419, 0, kTol},  // gamma(-2.5)
        {"GAMMA(0)", [] { return BuiltinGamma(0); }, kErrorValue, 1},
        {"GAMMA(-1)", [] { return BuiltinGamma(-1); }, kErrorValue, 3},
        {"GAMMA(172)", [] { return BuiltinGamma(172); }, kErrorValue, 1},
        {"GAMMA(NaN)", [] { return BuiltinGamma(kNaN); }, kErrorValue, 1},
        {"GAMMALN(10)", [] { return CheckedGammaLn(10); }, 12.801827480081469, 0, kTol},  // lgamma(10)
        {"GAMMALN(25.3)", [] { return CheckedGammaLn(25.3); }, 55.746181183584589, 0, kTol},  // lgamma(25.3)
        {"GAMMALN(0)", [] { return CheckedGammaLn(0); }, kErrorValue, 1},
        {"BETA(2, 3)", [] { return BuiltinBeta(2, 3); }, 0.08333333333333333, 0, kTol},  // beta(2, 3)
        {"BETA(2.5, 3.5)", [] { return BuiltinBeta(2.5, 3.5); }, 0.036815538909255388, 0, kTol},  // beta(2.5, 3.5)
        {"BETA(0, 0)", [] { return BuiltinBeta(0, 0); }, 0, 140},
        {"BETA(1, 0)", [] { return BuiltinBeta(1, 0); }, 0, 131},
        {"BETA(1e300, 1e300)", [] { return BuiltinBeta(1e300, 1e300); }, 0, 0},  // underflows
        {"ERF(0)", [] { return BuiltinErf(0); }, 0, 0},
        {"ERF(1)", [] { return BuiltinErf(1); }, 0.8427007929497149, 0, kTol},
        {"ERF(0.7)", [] { return BuiltinErf(0.7); }, 0.67780119383741844, 0, kTol},  // 2*pnorm(0.7*sqrt(2)) - 1
        {"ERF(-1.8)", [] { return BuiltinErf(-1.8); }, -0.98909050163573076, 0, kTol},  // 2*pnorm(-1.8*sqrt(2)) - 1
        {"ERF(NaN)", [] { return BuiltinErf(kNaN); }, 0, 99},
        {"ERFC(0)", [] { return BuiltinErfc(0); }, 1, 0},
        {"ERFC(0.7)", [] { return BuiltinErfc(0.7); }, 0.32219880616258151, 0, kTol},  // 2*pnorm(-0.7*sqrt(2))
        {"ERFC(NaN)", [] { return BuiltinErfc(kNaN); }, 0, 100},
        {"ERFINV(0.5)", [] { return BuiltinErfInv(0.5); }, 0.4769362762044698, 0, kTol},
        {"ERFINV(0.3)", [] { return BuiltinErfInv(0.3); }, 0.27246271472675432, 0, kTol},  // qnorm((1 + 0.3)/2)/sqrt(2)
        {"ERFINV(-0.9)", [] { return BuiltinErfInv(-0.9); }, -1.163087153676674, 0, kTol},  // qnorm((1 - 0.9)/2)/sqrt(2)
        {"ERFINV(1)", [] { return BuiltinErfInv(1); }, 0, 101},
        {"ERFINV(NaN)", [] { return BuiltinErfInv(kNaN); }, 0, 101},
        {"ERFCINV(0.4)", [] { return BuiltinErfcInv(0.4); }, 0.59511608144999495, 0, kTol},  // qnorm(0.4/2, lower.tail = FALSE)/sqrt(2)
        {"ERFCINV(0)", [] { return BuiltinErfcInv(0); }, 0, 102},
        {"BESSELI(0, 0)", [] { return BuiltinBesselI(0, 0); }, 1, 0},
        {"BESSELI(0, 2)", [] { return BuiltinBesselI(0, 2); }, 0, 0},
        {"BESSELI(1.5, 2)", [] { return BuiltinBesselI(1.5, 2); }, 0.33783461833568079, 0, kBesselIKTol},  // besselI(1.5, 2)
        {"BESSELI(1.5, 2.9)", [] { return BuiltinBesselI(1.5, 2.9); }, 0.33783461833568079, 0, kBesselIKTol},
        {"BESSELI(-2, 1)", [] { return BuiltinBesselI(-2, 1); }, -1.5906368546373291, 0, kBesselIKTol},  // -besselI(2, 1)
        {"BESSELI(1, NaN)", [] { return BuiltinBesselI(1, kNaN); }, kErrorValue, 103},
        {"BESSELI(1, 1e10)", [] { return BuiltinBesselI(1, 1e10); }, kErrorValue, 103},
        {"BESSELI(0, -inf)", [] { return BuiltinBesselI(0, -kInf); }, kErrorValue, 103},
        {"BESSELJ(2.5, 3)", [] { return BuiltinBesselJ(2.5, 3); }, 0.21660039103911355, 0, kTol},  // besselJ(2.5, 3)
        {"BESSELJ(3, 0)", [] { return BuiltinBesselJ(3, 0); }, -0.26005195490193339, 0, kTol},  // besselJ(3, 0)
        {"BESSELJ(1, -1)", [] { return BuiltinBesselJ(1, -1); }, kErrorValue, 105},
        {"BESSELJ(1, NaN)", [] { return BuiltinBesselJ(1, kNaN); }, kErrorValue, 105},
        {"BESSELJ(1, 2^31)", [] { return BuiltinBesselJ(1, 2147483648.0); }, kErrorValue, 105},
        {"BESSELK(1.5, 2)", [] { return BuiltinBesselK(1.5, 2); }, 0.58365596325665081, 0, kBesselIKTol},  // besselK(1.5, 2)
        {"BESSELK(0, NaN)", [] { return BuiltinBesselK(0, kNaN); }, 0, 107},
        {"BESSELK(1, -1e300)", [] { return BuiltinBesselK(1, -1e300); }, kErrorValue, 108},
        {"BESSELY(2.5, 1)", [] { return BuiltinBesselY(2.5, 1); }, 0.1459181379667859, 0, kTol},  // besselY(2.5, 1)
        {"BESSELY(-1, 0)", [] { return BuiltinBesselY(-1, 0); }, 0, 110},
        {"BESSELY(1, inf)", [] { return BuiltinBesselY(1, kInf); }, kErrorValue, 111},
        {"SININTEGRAL(0)", [] { return BuiltinSinIntegral(0); }, 0, 0},
        {"SININTEGRAL(2.5)", [] { return BuiltinSinIntegral(2.5); }, 1.77852017344382664, 0, kTol},  // mpmath.si(2.5)
        {"SININTEGRAL(-7)", [] { return BuiltinSinIntegral(-7); }, -1.45459661424809359, 0, kTol},  // mpmath.si(-7)
        {"SININTEGRAL(inf)", [] { return BuiltinSinIntegral(kInf); }, 0, 76},
        {"COSINTEGRAL(2.5)", [] { return BuiltinCosIntegral(2.5); }, 0.285871196365383495, 0, kTol},  // mpmath.ci(2.5)
        {"COSINTEGRAL(0.1)", [] { return BuiltinCosIntegral(0.1); }, -1.72786838665729658, 0, kTol},  // mpmath.ci(0.1)
        {"COSINTEGRAL(0)", [] { return BuiltinCosIntegral(0); }, 0, 77},
        {"COSINTEGRAL(NaN)", [] { return BuiltinCosIntegral(kNaN); }, 0, 77},
        {"COSINTEGRAL(inf)", [] { return BuiltinCosIntegral(kInf); }, 0, 78},
    });
}

}  // namespace
