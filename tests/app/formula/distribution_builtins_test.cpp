// The distribution built-ins against R: densities and distribution
// functions, each check code, and the order of the checks.
#include "app/formula/density_functions.h"
#include "app/formula/distribution_builtins.h"

#include "builtin_rows.h"

namespace {

using namespace builtin_rows;

// Calls the distribution built-ins directly, without parsing a formula, and compares each result
// and error code with tabled values, most of them taken from R. Fixed rows go through CheckRows,
// which gets a label, a call to make, the expected value, the expected code and, where rounding
// matters, a tolerance. Two sweeps instead feed every combination of a few edge values to arrays
// of function pointers. The built-ins report failure through a math error state outside their
// return value, so the sweeps clear it before each call and once more at the end.
constexpr double kTol = 1e-13;
// The incomplete-function fractions stop at 3e-9.
constexpr double kFractionTol = 1e-8;

// Ordinary arguments, where each function should give its textbook value with code 0. Several rows
// can be checked by hand: PDFBINOMIAL(2, 4, 0.5) is 6/16 = 0.375, CDFBINOMIAL(2, 4, 0.5) is (1 + 4
// + 6)/16 = 0.6875, and PDFF(1, 2, 2) is 1/(1 + 1)^2 = 0.25.
TEST(DistributionBuiltinsTest, ValuesAgainstR)
{
    // Rows that give no tolerance expect values a double holds exactly, such as 0, 0.25, 0.5 or 1.
    // BuiltinCdfPoisson leaves out the count x itself: for (3, 2) it sums counts 0 to 2, e^-2 * (1
    // + 2 + 2) = 0.67668, and for x = 0 nothing is left to sum, so it is 0. Uniform bounds may
    // come in either order: PDFUNIFORM(0.5, 1, 0) is 1/(1 - 0) = 1.
    CheckRows({
        {"PDFNORMAL(0, 0, 1)", [] { return BuiltinPdfNormal(0, 0, 1); }, 0.3989422804014327, 0, kTol},
        {"PDFNORMAL(1.3, 0.5, 2)", [] { return BuiltinPdfNormal(1.3, 0.5, 2); }, 0.18413507015166167, 0, kTol},  // dnorm(1.3, 0.5, 2)
        {"CDFNORMAL(0, 0, 1)", [] { return BuiltinCdfNormal(0, 0, 1); }, 0.5, 0},
        {"CDFNORMAL(1.3, 0.5, 2)", [] { return BuiltinCdfNormal(1.3, 0.5, 2); }, 0.65542174161032418, 0, kTol},  // pnorm(1.3, 0.5, 2)
        {"CDFNORMAL(-2.2, 1, 1.5)", [] { return BuiltinCdfNormal(-2.2, 1, 1.5); }, 0.016448695822745329, 0, kTol},  // pnorm(-2.2, 1, 1.5)
        {"PDFLOGNORMAL(2, 0.3, 0.8)", [] { return BuiltinPdfLogNormal(2, 0.3, 0.8); }, 0.22097718044811374, 0, kTol},  // dlnorm(2, 0.3, 0.8)
        {"CDFLOGNORMAL(2, 0.3, 0.8)", [] { return BuiltinCdfLogNormal(2, 0.3, 0.8); }, 0.68844023054500658, 0, kTol},  // plnorm(2, 0.3, 0.8)
        {"PDFSTUDENTT(1.5, 4)", [] { return BuiltinPdfStudentT(1.5, 4); }, 0.12287999999999999, 0, kTol},  // dt(1.5, 4)
        {"PDFSTUDENTT(0, 1)", [] { return BuiltinPdfStudentT(0, 1); }, 0.3183098861837907, 0, kTol},  // dt(0, 1)
        {"CDFSTUDENTT(1.5, 4)", [] { return BuiltinCdfStudentT(1.5, 4); }, 0.89600000000000013, 0, kTol},  // pt(1.5, 4)
        {"CDFSTUDENTT(-2.3, 7.5)", [] { return BuiltinCdfStudentT(-2.3, 7.5); }, 0.026286448052184511, 0, 1e-12},  // pt(-2.3, 7.5)
        {"CDFSTUDENTT(0, 10)", [] { return BuiltinCdfStudentT(0, 10); }, 0.5, 0},
        {"PDFCHI2(3, 5)", [] { return BuiltinPdfChi2(3, 5); }, 0.15418032980376928, 0, kTol},  // dchisq(3, 5)
        {"PDFCHI2(2, 2)", [] { return BuiltinPdfChi2(2, 2); }, 0.18393972058572117, 0, kTol},  // dchisq(2, 2)
        {"CDFCHI2(3, 5)", [] { return BuiltinCdfChi2(3, 5); }, 0.3000141641213725, 0, kTol},  // pchisq(3, 5)
        {"CDFCHI2(3.841458820694124, 1)", [] { return BuiltinCdfChi2(3.841458820694124, 1); }, 0.95, 0, kTol},
        {"PDFF(1.7, 3, 8)", [] { return BuiltinPdfF(1.7, 3, 8); }, 0.19562967800274064, 0, kTol},  // df(1.7, 3, 8)
        {"PDFF(0.4, 5, 2)", [] { return BuiltinPdfF(0.4, 5, 2); }, 0.55242717280199016, 0, kTol},  // df(0.4, 5, 2)
        {"PDFF(1, 2, 2)", [] { return BuiltinPdfF(1, 2, 2); }, 0.25, 0, kTol},
        {"PDFF(0, 2, 2)", [] { return BuiltinPdfF(0, 2, 2); }, 0, 0},
        {"CDFF(1.7, 3, 8)", [] { return BuiltinCdfF(1.7, 3, 8); }, 0.75630318510644789, 0, kFractionTol},  // pf(1.7, 3, 8)
        {"CDFF(1, 2, 2)", [] { return BuiltinCdfF(1, 2, 2); }, 0.5, 0, kFractionTol},
        {"PDFPOISSON(4, 2.5)", [] { return BuiltinPdfPoisson(4, 2.5); }, 0.13360188578108531, 0, kTol},  // dpois(4, 2.5)
        {"PDFPOISSON(2, 3)", [] { return BuiltinPdfPoisson(2, 3); }, 0.22404180765538775, 0, kTol},  // dpois(2, 3)
        // Q(x, lambda): P(X <= x - 1), as stored formulas have always had it.
        {"CDFPOISSON(4, 2.5)", [] { return BuiltinCdfPoisson(4, 2.5); }, 0.75757613313306593, 0, kFractionTol},  // pgamma(2.5, 4, lower.tail = FALSE)
        {"CDFPOISSON(3, 3)", [] { return BuiltinCdfPoisson(3, 3); }, 0.42319008112684348, 0, kFractionTol},  // pgamma(3, 3, lower.tail = FALSE)
        {"CDFPOISSON(3, 2)", [] { return BuiltinCdfPoisson(3, 2); }, 0.6766764161830635, 0, kFractionTol},  // ppois(2, 2)
        {"CDFPOISSON(0, 2)", [] { return BuiltinCdfPoisson(0, 2); }, 0, 0},
        {"PDFUNIFORM(0.5, 1, 0)", [] { return BuiltinPdfUniform(0.5, 1, 0); }, 1, 0},
        {"PDFUNIFORM(0.5, 0, 2)", [] { return BuiltinPdfUniform(0.5, 0, 2); }, 0.5, 0},  // dunif(0.5, 0, 2)
        {"PDFUNIFORM(3, 0, 2)", [] { return BuiltinPdfUniform(3, 0, 2); }, 0, 0},
        {"CDFUNIFORM(0.5, 0, 2)", [] { return BuiltinCdfUniform(0.5, 0, 2); }, 0.25, 0},  // punif(0.5, 0, 2)
        {"CDFUNIFORM(2, 0, 2)", [] { return BuiltinCdfUniform(2, 0, 2); }, 1, 0},
        {"CDFUNIFORM(-1, 2, 0)", [] { return BuiltinCdfUniform(-1, 2, 0); }, 0, 0},
        {"PDFBINOMIAL(3, 10, 0.3)", [] { return BuiltinPdfBinomial(3, 10, 0.3); }, 0.26682793199999993, 0, kTol},  // dbinom(3, 10, 0.3)
        {"PDFBINOMIAL(2, 4, 0.5)", [] { return BuiltinPdfBinomial(2, 4, 0.5); }, 0.375, 0, kTol},
        {"PDFBINOMIAL(0, 4, 0.5)", [] { return BuiltinPdfBinomial(0, 4, 0.5); }, 0.0625, 0, kTol},
        {"CDFBINOMIAL(3, 10, 0.3)", [] { return BuiltinCdfBinomial(3, 10, 0.3); }, 0.64961071840000018, 0, kFractionTol},  // pbinom(3, 10, 0.3)
        {"CDFBINOMIAL(7, 12, 0.45)", [] { return BuiltinCdfBinomial(7, 12, 0.45); }, 0.88826002365968504, 0, kFractionTol},  // pbinom(7, 12, 0.45)
        {"CDFBINOMIAL(2, 4, 0.5)", [] { return BuiltinCdfBinomial(2, 4, 0.5); }, 0.6875, 0, kFractionTol},
        {"CDFBINOMIAL(4, 4, 0.5)", [] { return BuiltinCdfBinomial(4, 4, 0.5); }, 1, 0},
        {"CDFBINOMIAL(4, 4, 1)", [] { return BuiltinCdfBinomial(4, 4, 1); }, 1, 0},
        {"CDFBINOMIAL(3, 4, 1)", [] { return BuiltinCdfBinomial(3, 4, 1); }, 0, 0},
        {"PDFEXPONENTIAL(0.7, 1.5)", [] { return BuiltinPdfExponential(0.7, 1.5); }, 0.52490662366673302, 0, kTol},  // dexp(0.7, 1.5)
        {"PDFEXPONENTIAL(-1, 2)", [] { return BuiltinPdfExponential(-1, 2); }, 0, 0},
        {"CDFEXPONENTIAL(0.7, 1.5)", [] { return BuiltinCdfExponential(0.7, 1.5); }, 0.65006225088884473, 0, kTol},  // pexp(0.7, 1.5)
        {"PDFWEIBULL(1.2, 2, 1.5)", [] { return BuiltinPdfWeibull(1.2, 2, 1.5); }, 0.56244525231258524, 0, kTol},  // dweibull(1.2, 2, 1.5)
        {"CDFWEIBULL(1.2, 2, 1.5)", [] { return BuiltinCdfWeibull(1.2, 2, 1.5); }, 0.4727075759569514, 0, kTol},  // pweibull(1.2, 2, 1.5)
        {"CDFWEIBULL(1, 1, 1)", [] { return BuiltinCdfWeibull(1, 1, 1); }, 0.6321205588285577, 0, kTol},
        {"CDFWEIBULL(0, 2, 1)", [] { return BuiltinCdfWeibull(0, 2, 1); }, 0, 0},
        {"PDFBETA(0.3, 2.5, 4)", [] { return BuiltinPdfBeta(0.3, 2.5, 4); }, 2.03426725306907, 0, kTol},  // dbeta(0.3, 2.5, 4)
        {"PDFBETA(0.5, 2, 2)", [] { return BuiltinPdfBeta(0.5, 2, 2); }, 1.5, 0, kTol},
        {"CDFBETA(0.3, 2.5, 4)", [] { return BuiltinCdfBeta(0.3, 2.5, 4); }, 0.35219758590676714, 0, kTol},  // pbeta(0.3, 2.5, 4)
        {"CDFBETA(0.5, 2, 2)", [] { return BuiltinCdfBeta(0.5, 2, 2); }, 0.5, 0, kTol},
        {"PDFGAMMA(2.5, 3, 1.5)", [] { return BuiltinPdfGamma(2.5, 3, 1.5); }, 0.17488481744218695, 0, kTol},  // dgamma(2.5, 3, scale = 1.5)
        {"PDFGAMMA(1, 1, 1)", [] { return BuiltinPdfGamma(1, 1, 1); }, 0.36787944117144233, 0, kTol},
        {"CDFGAMMA(2.5, 3, 1.5)", [] { return BuiltinCdfGamma(2.5, 3, 1.5); }, 0.23400449960322153, 0, kFractionTol},  // pgamma(2.5, 3, scale = 1.5)
        {"CDFGAMMA(1, 1, 1)", [] { return BuiltinCdfGamma(1, 1, 1); }, 0.6321205588285577, 0, kFractionTol},
    });
}

// Large parameters and far tails, where a formula that is right on paper can fail in doubles. 171!
// already exceeds the largest double, so a binomial with n = 2000 cannot be built from plain
// factorials, and a tail of 1e-19 vanishes if it is computed as 1 minus a number near 1. A change
// to the shared numerics is likely to show here before it shows in the ordinary rows.
TEST(DistributionBuiltinsTest, ExtremeArgumentsAgainstR)
{
    // Shapes, means and counts up to 1e7 and the far tails: every value to
    // 1e-12 relative unless the row says otherwise. CDFPOISSON( is
    // PoissonAtMost, R's ppois; each row names the R call.
    constexpr double k12 = 1e-12;
    // The labels are R calls, and their arguments do not always match the built-in's order:
    // pgamma(2, 5, lower.tail = FALSE) is BuiltinCdfPoisson(5, 2), e^-2 * (1 + 2 + 2 + 4/3 + 2/3)
    // = 0.94735. Some rows confirm each other: dgamma(1e7, 1e7) equals dpois(1e7, 1e7), and
    // dchisq(2e7, 2e7) is half of that. Expected zeros are underflow, not failure, so their code
    // is 0; an expected 1, as in pnorm(9), means the missing part is too small for a double to
    // show.
    CheckRows({
        {"ppois(10000, 10000)", [] { return PoissonAtMost(10000, 10000); }, 0.50265958121900767, 0, k12},
        {"ppois(3000, 3000)", [] { return PoissonAtMost(3000, 3000); }, 0.50485556398892018, 0, k12},
        {"ppois(1000, 1000)", [] { return PoissonAtMost(1000, 1000); }, 0.50840936716850604, 0, k12},
        {"ppois(1e7, 1e7)", [] { return PoissonAtMost(1e7, 1e7); }, 0.500084104416326, 0, k12},
        {"ppois(1e6 - 3000, 1e6)", [] { return PoissonAtMost(1e6 - 3000, 1e6); }, 0.0013462037182411051, 0, k12},
        {"ppois(150, 120)", [] { return PoissonAtMost(150, 120); }, 0.99644803489476474, 0, k12},
        {"ppois(800, 1000)", [] { return PoissonAtMost(800, 1000); }, 3.2298887227290205e-11, 0, k12},
        {"ppois(10, 100)", [] { return PoissonAtMost(10, 100); }, 1.1376879516952979e-30, 0, k12},
        {"ppois(0, 700)", [] { return PoissonAtMost(0, 700); }, 9.8596765437597708e-305, 0, k12},
        {"ppois(9e6, 1e7): below the smallest double", [] { return PoissonAtMost(9e6, 1e7); }, 0, 0},
        {"pgamma(2, 5, lower.tail = FALSE)", [] { return BuiltinCdfPoisson(5, 2); }, 0.94734698265628881, 0, k12},
        {"pgamma(10000, 10000)", [] { return BuiltinCdfGamma(10000, 10000, 1); }, 0.50132980833995511, 0, k12},
        {"pgamma(1e7, 1e7)", [] { return BuiltinCdfGamma(1e7, 1e7, 1); }, 0.50004205220872378, 0, k12},
        {"pgamma(2.5e6, 2.5e6 + 5000)", [] { return BuiltinCdfGamma(2.5e6, 2.5e6 + 5000, 1); }, 0.00078610524254989385, 0, k12},
        {"pgamma(0.001, 0.1)", [] { return BuiltinCdfGamma(0.001, 0.1, 1); }, 0.52676856839244501, 0, k12},
        {"pgamma(1e-5, 2)", [] { return BuiltinCdfGamma(1e-5, 2, 1); }, 4.9999666667916669e-11, 0, k12},
        {"pgamma(30, 3)", [] { return BuiltinCdfGamma(30, 3, 1); }, 0.99999999995498978, 0, k12},
        {"pchisq(400, 400)", [] { return BuiltinCdfChi2(400, 400); }, 0.50940341800723643, 0, k12},
        {"pchisq(1e7, 1e7)", [] { return BuiltinCdfChi2(1e7, 1e7); }, 0.50005947080393787, 0, k12},
        {"pchisq(0.001, 10)", [] { return BuiltinCdfChi2(0.001, 10); }, 2.6030818297031978e-19, 0, k12},
        {"pchisq(1e-8, 3)", [] { return BuiltinCdfChi2(1e-8, 3); }, 2.6596151946973723e-13, 0, k12},
        {"pchisq(500, 2)", [] { return BuiltinCdfChi2(500, 2); }, 1, 0},
        {"dbinom(1000, 2000, 0.5)", [] { return BuiltinPdfBinomial(1000, 2000, 0.5); }, 0.01783901114585432, 0, k12},
        {"dbinom(500000, 1e6, 0.5)", [] { return BuiltinPdfBinomial(500000, 1e6, 0.5); }, 0.0007978843613317499, 0, k12},
        {"dbinom(299000, 1e6, 0.3)", [] { return BuiltinPdfBinomial(299000, 1e6, 0.3); }, 8.0449410686188509e-05, 0, k12},
        {"dbinom(3, 1e6, 1e-6)", [] { return BuiltinPdfBinomial(3, 1e6, 1e-6); }, 0.061313209538546187, 0, k12},
        {"dbinom(1e6, 1e6, 0.999999)", [] { return BuiltinPdfBinomial(1e6, 1e6, 0.999999); }, 0.36787925722106646, 0, k12},
        {"dbinom(7, 20, 0.01)", [] { return BuiltinPdfBinomial(7, 20, 0.01); }, 6.802542970288018e-10, 0, k12},
        {"dbinom(0, 1e6, 1e-3): below the smallest double", [] { return BuiltinPdfBinomial(0, 1e6, 1e-3); }, 0, 0},
        {"dpois(150, 120)", [] { return BuiltinPdfPoisson(150, 120); }, 0.0010114761989159756, 0, k12},
        {"dpois(1e7, 1e7)", [] { return BuiltinPdfPoisson(1e7, 1e7); }, 0.00012615662504970279, 0, k12},
        {"dpois(5e6, 5e6 + 3000)", [] { return BuiltinPdfPoisson(5e6, 5e6 + 3000); }, 7.2563178572360921e-05, 0, k12},
        {"dpois(0, 700)", [] { return BuiltinPdfPoisson(0, 700); }, 9.8596765437597708e-305, 0, k12},
        {"dpois(1000, 10)", [] { return BuiltinPdfPoisson(1000, 10); }, 0, 0},
        {"dgamma(200, 150)", [] { return BuiltinPdfGamma(200, 150, 1); }, 2.5928107665078455e-05, 0, k12},
        {"dgamma(1e7, 1e7)", [] { return BuiltinPdfGamma(1e7, 1e7, 1); }, 0.00012615662504970279, 0, k12},
        {"dgamma(3e6, 3e6, scale = 1.0001)", [] { return BuiltinPdfGamma(3e6, 3e6, 1.0001); }, 0.00022690072191863995, 0, 1e-11},  // the scale's own rounding, times 3e6
        {"dgamma(0.5, 0.3, scale = 2)", [] { return BuiltinPdfGamma(0.5, 0.3, 2); }, 0.34350997700814478, 0, k12},
        {"dgamma(1e-200, 0.5)", [] { return BuiltinPdfGamma(1e-200, 0.5, 1); }, 5.6418958354775629e+99, 0, k12},
        {"dgamma(800, 2)", [] { return BuiltinPdfGamma(800, 2, 1); }, 0, 0},
        {"dchisq(400, 400)", [] { return BuiltinPdfChi2(400, 400); }, 0.014098863842960409, 0, k12},
        {"dchisq(2e7, 2e7)", [] { return BuiltinPdfChi2(2e7, 2e7); }, 6.3078312524851397e-05, 0, k12},
        {"dchisq(0.01, 1)", [] { return BuiltinPdfChi2(0.01, 1); }, 3.9695254747701179, 0, k12},
        {"dchisq(1000, 3)", [] { return BuiltinPdfChi2(1000, 3); }, 8.9881252187332339e-217, 0, k12},
        {"dchisq(4, 2.5)", [] { return BuiltinPdfChi2(4, 2.5); }, 0.088780473249985253, 0, k12},
        {"dbeta(0.5, 1000, 1000)", [] { return BuiltinPdfBeta(0.5, 1000, 1000); }, 35.678022291708636, 0, k12},
        {"dbeta(0.25, 5e6, 1.5e7)", [] { return BuiltinPdfBeta(0.25, 5e6, 1.5e7); }, 4120.2580805204652, 0, k12},
        {"dbeta(0.01, 0.5, 0.5)", [] { return BuiltinPdfBeta(0.01, 0.5, 0.5); }, 3.1991347258556524, 0, k12},
        {"dbeta(0.999, 0.5, 1e6)", [] { return BuiltinPdfBeta(0.999, 0.5, 1e6); }, 0, 0},
        {"dt(0.5, 1e7)", [] { return BuiltinPdfStudentT(0.5, 1e7); }, 0.35206531411195208, 0, k12},
        {"dt(3, 1e6)", [] { return BuiltinPdfStudentT(3, 1e6); }, 0.0044319171056720428, 0, k12},
        {"dt(1e10, 3)", [] { return BuiltinPdfStudentT(1e10, 3); }, 3.3079733725307368e-40, 0, k12},
        {"dt(-40, 5)", [] { return BuiltinPdfStudentT(-40, 5); }, 1.1476745739098749e-08, 0, k12},
        {"dt(0, 1e300)", [] { return BuiltinPdfStudentT(0, 1e300); }, 0.3989422804014327, 0, k12},
        {"df(1.0001, 1e7, 1e7)", [] { return BuiltinPdfF(1.0001, 1e7, 1e7); }, 622.88589106663153, 0, 1e-11},  // x's rounding, times 1e7
        {"df(1e5, 2, 3)", [] { return BuiltinPdfF(1e5, 2, 3); }, 8.7138857545747094e-13, 0, k12},
        {"df(0.2, 4000, 30)", [] { return BuiltinPdfF(0.2, 4000, 30); }, 4.9112700176883865e-15, 0, k12},
        {"df(50, 300, 7)", [] { return BuiltinPdfF(50, 300, 7); }, 5.23332264296312e-07, 0, k12},
        {"df(1.5, 1e6, 1e6)", [] { return BuiltinPdfF(1.5, 1e6, 1e6); }, 0, 0},
        {"pbinom(450000, 1e6, 0.45)", [] { return BuiltinCdfBinomial(450000, 1e6, 0.45); }, 0.50041431703140105, 0, k12},
        {"pbinom(440000, 1e6, 0.45)", [] { return BuiltinCdfBinomial(440000, 1e6, 0.45); }, 2.7851342105636981e-90, 0, 1e-11},  // 1 - p's rounding, times 1e6
        {"pbinom(3, 1e6, 1e-5)", [] { return BuiltinCdfBinomial(3, 1e6, 1e-5); }, 0.010335785844433468, 0, k12},
        {"pbinom(100, 1000, 0.3)", [] { return BuiltinCdfBinomial(100, 1000, 0.3); }, 1.7183404003297771e-52, 0, k12},
        {"pf(0.01, 10, 20)", [] { return BuiltinCdfF(0.01, 10, 20); }, 5.8783147970150013e-09, 0, k12},
        {"pf(1e-6, 3, 7)", [] { return BuiltinCdfF(1e-6, 3, 7); }, 1.5241689050875828e-09, 0, k12},
        {"pf(0.3, 1e5, 50)", [] { return BuiltinCdfF(0.3, 1e5, 50); }, 1.8871436366602137e-14, 0, k12},
        {"pf(1.002, 1e6, 1e6)", [] { return BuiltinCdfF(1.002, 1e6, 1e6); }, 0.84110289620850476, 0, k12},
        {"pf(3, 5, 1000)", [] { return BuiltinCdfF(3, 5, 1000); }, 0.9892501103121093, 0, k12},
        {"pbeta(0.5005, 1e6, 1e6)", [] { return BuiltinCdfBeta(0.5005, 1e6, 1e6); }, 0.92135042241907406, 0, k12},
        {"pbeta(1e-10, 0.5, 3)", [] { return BuiltinCdfBeta(1e-10, 0.5, 3); }, 1.8749999998749995e-05, 0, k12},
        {"pbeta(0.3, 2000, 3000)", [] { return BuiltinCdfBeta(0.3, 2000, 3000); }, 2.5269670383280855e-51, 0, k12},
        {"pnorm(-9)", [] { return BuiltinCdfNormal(-9, 0, 1); }, 1.1285884059538408e-19, 0, k12},
        {"pnorm(-20, 1, 2)", [] { return BuiltinCdfNormal(-20, 1, 2); }, 4.319006317809231e-26, 0, k12},
        {"pnorm(-37.5)", [] { return BuiltinCdfNormal(-37.5, 0, 1); }, 4.6053530095819552e-308, 0, 1e-11},  // next to the smallest double
        {"pnorm(-1e-10)", [] { return BuiltinCdfNormal(-1e-10, 0, 1); }, 0.49999999996010575, 0, k12},
        {"pnorm(9)", [] { return BuiltinCdfNormal(9, 0, 1); }, 1, 0},
        {"plnorm(1e-5)", [] { return BuiltinCdfLogNormal(1e-5, 0, 1); }, 5.6779792968409916e-31, 0, k12},
        {"pt(-40, 5)", [] { return BuiltinCdfStudentT(-40, 5); }, 9.2059810858864758e-08, 0, k12},
        {"pt(-3, 2.5)", [] { return BuiltinCdfStudentT(-3, 2.5); }, 0.036288047774515921, 0, k12},
    });
}

// Infinite, NaN and huge arguments in two parts: rows with an agreed outcome, then a sweep over
// combinations. An infinite argument is not an error in itself. PDFGAMMA(Inf, 2, 1) has the limit
// 0 and code 0, while PDFBINOMIAL(1, Inf, 0.5) fails with 4. At x = 0 the chi-square density
// depends on the power v/2 - 1: for v = 3 it is 0^0.5 = 0, for v = 1 it is 0^-0.5, which has no
// finite value and gives 79.
TEST(DistributionBuiltinsTest, EdgeArgumentsGiveACodeOrTheLimit)
{
    // From 2^53 on, neighbouring doubles are more than 1 apart, so adding 1 to a count may change
    // nothing; a loop stepping through counts could not be relied on here. The Poisson row at this
    // size expects 1 / sqrt(2 pi 2^53), about 4.2e-9. Its lambda has to capture k53, because a
    // const double, unlike a const int, cannot be read inside a lambda without a capture.
    const double k53 = 9007199254740992.0;  // 2^53
    CheckRows({
        {"dbinom(0, 2^53, 0.5): below the smallest double", [] { return BuiltinPdfBinomial(0, 9007199254740992.0, 0.5); }, 0, 0},
        {"PDFBINOMIAL(1, Inf, 0.5)", [] { return BuiltinPdfBinomial(1, kInf, 0.5); }, 0, 4},
        {"PDFBINOMIAL(NaN, 4, 0.5)", [] { return BuiltinPdfBinomial(kNaN, 4, 0.5); }, 0, 4},
        {"dpois(2^53, 2^53) = 1 / sqrt(2 pi 2^53)", [k53] { return BuiltinPdfPoisson(k53, k53); }, 4.203539964167448e-09, 0, 1e-12},
        {"PDFPOISSON(1, Inf)", [] { return BuiltinPdfPoisson(1, kInf); }, 0, 0},
        {"PDFGAMMA(1e-300, 0.001, 1e300): beyond the largest double", [] { return BuiltinPdfGamma(1e-300, 0.001, 1e300); }, 0, 3},
        {"PDFGAMMA(Inf, 2, 1)", [] { return BuiltinPdfGamma(kInf, 2, 1); }, 0, 0},
        {"PDFCHI2(0, 3)", [] { return BuiltinPdfChi2(0, 3); }, 0, 0},
        {"PDFCHI2(0, 1)", [] { return BuiltinPdfChi2(0, 1); }, 0, 79},
        {"PDFSTUDENTT(Inf, 3)", [] { return BuiltinPdfStudentT(kInf, 3); }, 0, 0},
        {"PDFF(1e300, 1e10, 3)", [] { return BuiltinPdfF(1e300, 1e10, 3); }, 0, 0},
        {"PDFWEIBULL(Inf, 2, 1)", [] { return BuiltinPdfWeibull(kInf, 2, 1); }, 0, 0},
        {"CDFPOISSON(1e300, 1e300)", [] { return BuiltinCdfPoisson(1e300, 1e300); }, kNaN, 0},
        {"CDFGAMMA(1, Inf, 1)", [] { return BuiltinCdfGamma(1, kInf, 1); }, 0, 127},
        {"CDFNORMAL(NaN, 0, 1)", [] { return BuiltinCdfNormal(kNaN, 0, 1); }, kNaN, 99},
        {"PDFUNIFORM(NaN, 0, 1)", [] { return BuiltinPdfUniform(kNaN, 0, 1); }, 0, 4},
        {"CDFUNIFORM(0.5, NaN, 1)", [] { return BuiltinCdfUniform(0.5, kNaN, 1); }, 0, 4},
        {"PDFEXPONENTIAL(1, Inf)", [] { return BuiltinPdfExponential(1, kInf); }, 0, 0},
    });
    // Over the edges of every argument, a result without a code is a finite
    // number: NaN or infinity never passes for a value.
    using F3 = double (*)(double, double, double);
    using F2 = double (*)(double, double);
    // The three-argument built-ins as plain function pointers, so one loop can call them all. A
    // failure in the sweep prints only "three" and a position in this array, counted from 0:
    // "three 4" is BuiltinPdfF. Reordering the entries changes what those numbers mean.
    const F3 three[] = {BuiltinPdfNormal, BuiltinCdfNormal, BuiltinPdfLogNormal, BuiltinCdfLogNormal,
                        BuiltinPdfF, BuiltinCdfF, BuiltinPdfUniform, BuiltinCdfUniform,
                        BuiltinPdfBinomial, BuiltinCdfBinomial, BuiltinPdfWeibull, BuiltinCdfWeibull,
                        BuiltinPdfBeta, BuiltinCdfBeta, BuiltinPdfGamma, BuiltinCdfGamma};
    // The two-argument functions, reported as "two" and a position. PoissonAtMost stands beside
    // BuiltinCdfPoisson because the two differ: the first includes the count x, the second stops
    // at x - 1. "two 6" is PoissonAtMost.
    const F2 two[] = {BuiltinPdfStudentT, BuiltinCdfStudentT, BuiltinPdfChi2, BuiltinCdfChi2,
                      BuiltinPdfPoisson, BuiltinCdfPoisson, PoissonAtMost, BuiltinPdfExponential,
                      BuiltinCdfExponential};
    // Twelve values, used in every argument position. They give 144 pairs for 9 functions and 1728
    // triples for 16 functions, nearly 29,000 calls in all, so each value added here makes the
    // sweep noticeably longer. Zero and -1 run into the checks on ranges, 0.5 and 1 are valid
    // almost anywhere, and 1e-300 next to 1e300 pushes products and quotients out of range.
    const double values[] = {kNaN, kInf, -kInf, kMax, 1e300, k53, 1e7, 1, 0.5, 0, -1, 1e-300};
    // Judges one result by the error state as it stands on entry, so the call that produced r must
    // be the last one made. A result with a code is skipped, whatever its value, since the code
    // already tells the caller not to use it. EXPECT lets the sweep go on after a failure. The
    // message names the array and position but not the arguments, so to find them, print a, b and
    // c while debugging.
    const auto check = [](double r, const char* what, int f) {
        if (IsMathOk()) {
            EXPECT_TRUE(std::isfinite(r)) << what << " " << f;
        }
    };
    // The outer two loops fix a and b. The two-argument functions run once for each such pair,
    // before the loop over c starts; inside that loop they would only repeat the same calls twelve
    // times.
    for (double a : values)
        for (double b : values) {
            // Loops by index rather than over the elements because the position is what identifies
            // the function in a failure message.
            for (size_t f = 0; f < std::size(two); ++f) {
                // Without this, a code still set from an earlier call would make IsMathOk false,
                // and check would skip the result in silence. The sweep would then pass while
                // testing very little.
                ClearMathError();
                check(two[f](a, b), "two", static_cast<int>(f));
            }
            // The third argument takes the same twelve values, so NaN, infinities and zeros also
            // meet in all three places at once.
            for (double c : values)
                for (size_t f = 0; f < std::size(three); ++f) {
                    // Cleared for every function, not once for each triple, because one built-in
                    // rejecting the arguments must not hide a NaN returned by the next. The call
                    // is then an argument of check, so it has finished, and set any code, before
                    // check reads the state.
                    ClearMathError();
                    check(three[f](a, b, c), "three", static_cast<int>(f));
                }
        }
    // The last calls of the sweep may end with a code set. Clearing it keeps that code from
    // reaching a test that runs later in the same process.
    ClearMathError();
}

// Pins which code wins when several arguments are bad, by repairing one argument at a time. For
// the Weibull density, (-1, 0, 0) gives 43 for the first parameter, (-1, 1, 0) gives 44 for the
// second, and (-1, 1, 1) gives 45 for x. The order is not the same for all functions: PDFF tests x
// first, PDFCHI2 tests it last. PDFEXPONENTIAL(-1, 0) gives 41 although a negative x with a valid
// rate is simply 0, so the rate is checked before that shortcut.
TEST(DistributionBuiltinsTest, ChecksInTheirOrder)
{
    // Each check code once; where two rows break two checks at once, the
    // first check of the row wins.
    CheckRows({
        {"PDFNORMAL(0, 0, 0)", [] { return BuiltinPdfNormal(0, 0, 0); }, 0, 10},
        {"CDFNORMAL(0, 0, -1)", [] { return BuiltinCdfNormal(0, 0, -1); }, 0, 11},
        {"PDFLOGNORMAL(0, 0, 0)", [] { return BuiltinPdfLogNormal(0, 0, 0); }, 0, 12},
        {"PDFLOGNORMAL(1, 0, 0)", [] { return BuiltinPdfLogNormal(1, 0, 0); }, 0, 13},
        {"CDFLOGNORMAL(-1, 0, -1)", [] { return BuiltinCdfLogNormal(-1, 0, -1); }, 0, 14},
        {"CDFLOGNORMAL(1, 0, -1)", [] { return BuiltinCdfLogNormal(1, 0, -1); }, 0, 15},
        {"PDFSTUDENTT(0, 0.5)", [] { return BuiltinPdfStudentT(0, 0.5); }, 0, 16},
        {"CDFSTUDENTT(1, 0.5)", [] { return BuiltinCdfStudentT(1, 0.5); }, 0, 17},
        {"PDFCHI2(-1, 0.5)", [] { return BuiltinPdfChi2(-1, 0.5); }, 0, 18},
        {"PDFCHI2(-1, 2)", [] { return BuiltinPdfChi2(-1, 2); }, 0, 19},
        {"CDFCHI2(-1, 0)", [] { return BuiltinCdfChi2(-1, 0); }, 0, 20},
        {"CDFCHI2(-1, 2)", [] { return BuiltinCdfChi2(-1, 2); }, 0, 21},
        {"PDFF(-1, 0, 0)", [] { return BuiltinPdfF(-1, 0, 0); }, 0, 22},
        {"PDFF(1, 0, 0)", [] { return BuiltinPdfF(1, 0, 0); }, 0, 23},
        {"PDFF(1, 2, 0)", [] { return BuiltinPdfF(1, 2, 0); }, 0, 24},
        {"CDFF(-1, 0, 0)", [] { return BuiltinCdfF(-1, 0, 0); }, 0, 25},
        {"CDFF(1, 0, 0)", [] { return BuiltinCdfF(1, 0, 0); }, 0, 26},
        {"CDFF(1, 2, 0)", [] { return BuiltinCdfF(1, 2, 0); }, 0, 27},
        {"PDFPOISSON(-1, -1)", [] { return BuiltinPdfPoisson(-1, -1); }, 0, 28},
        {"PDFPOISSON(1, -1)", [] { return BuiltinPdfPoisson(1, -1); }, 0, 29},
        {"PDFUNIFORM(1, 3, 3)", [] { return BuiltinPdfUniform(1, 3, 3); }, 0, 30},
        {"CDFUNIFORM(1, 3, 3)", [] { return BuiltinCdfUniform(1, 3, 3); }, 0, 31},
        {"PDFBINOMIAL(-1, 0, 1.5)", [] { return BuiltinPdfBinomial(-1, 0, 1.5); }, 0, 32},
        {"PDFBINOMIAL(-1, 0, 0.5)", [] { return BuiltinPdfBinomial(-1, 0, 0.5); }, 0, 33},
        {"PDFBINOMIAL(-1, 4, 0.5)", [] { return BuiltinPdfBinomial(-1, 4, 0.5); }, 0, 34},
        {"PDFBINOMIAL(5, 4, 0.5)", [] { return BuiltinPdfBinomial(5, 4, 0.5); }, 0, 35},
        {"CDFBINOMIAL(1, 4, 1.5)", [] { return BuiltinCdfBinomial(1, 4, 1.5); }, 0, 36},
        {"CDFBINOMIAL(-1, 0, 0.5)", [] { return BuiltinCdfBinomial(-1, 0, 0.5); }, 0, 37},
        {"CDFBINOMIAL(-1, 4, 0.5)", [] { return BuiltinCdfBinomial(-1, 4, 0.5); }, 0, 38},
        {"CDFBINOMIAL(5, 4, 0.5)", [] { return BuiltinCdfBinomial(5, 4, 0.5); }, 0, 39},
        {"PDFEXPONENTIAL(-1, 0)", [] { return BuiltinPdfExponential(-1, 0); }, 0, 41},
        {"CDFEXPONENTIAL(1, 0)", [] { return BuiltinCdfExponential(1, 0); }, 0, 42},
        {"PDFWEIBULL(-1, 0, 0)", [] { return BuiltinPdfWeibull(-1, 0, 0); }, 0, 43},
        {"PDFWEIBULL(-1, 1, 0)", [] { return BuiltinPdfWeibull(-1, 1, 0); }, 0, 44},
        {"PDFWEIBULL(-1, 1, 1)", [] { return BuiltinPdfWeibull(-1, 1, 1); }, 0, 45},
        {"CDFWEIBULL(-1, 0, 0)", [] { return BuiltinCdfWeibull(-1, 0, 0); }, 0, 46},
        {"CDFWEIBULL(-1, 1, 0)", [] { return BuiltinCdfWeibull(-1, 1, 0); }, 0, 47},
        {"CDFWEIBULL(-1, 1, 1)", [] { return BuiltinCdfWeibull(-1, 1, 1); }, 0, 48},
        {"PDFBETA(0, 0, 0)", [] { return BuiltinPdfBeta(0, 0, 0); }, 0, 134},
        {"PDFBETA(0.5, 0, 0)", [] { return BuiltinPdfBeta(0.5, 0, 0); }, 0, 113},
        {"PDFBETA(0.5, 1, 0)", [] { return BuiltinPdfBeta(0.5, 1, 0); }, 0, 114},
        {"CDFBETA(1, 0, 0)", [] { return BuiltinCdfBeta(1, 0, 0); }, 0, 135},
        {"CDFBETA(0.5, 0, 0)", [] { return BuiltinCdfBeta(0.5, 0, 0); }, 0, 116},
        {"CDFBETA(0.5, 1, 0)", [] { return BuiltinCdfBeta(0.5, 1, 0); }, 0, 117},
        {"PDFGAMMA(-1, 0, 0)", [] { return BuiltinPdfGamma(-1, 0, 0); }, 0, 136},
        {"PDFGAMMA(1, 0, 0)", [] { return BuiltinPdfGamma(1, 0, 0); }, 0, 122},
        {"PDFGAMMA(1, 1, 0)", [] { return BuiltinPdfGamma(1, 1, 0); }, 0, 123},
        {"CDFGAMMA(-1, 0, 0)", [] { return BuiltinCdfGamma(-1, 0, 0); }, 0, 137},
        {"CDFGAMMA(1, 0, 0)", [] { return BuiltinCdfGamma(1, 0, 0); }, 0, 125},
        {"CDFGAMMA(1, 1, 0)", [] { return BuiltinCdfGamma(1, 1, 0); }, 0, 126},
        {"CDFPOISSON(-1, -1)", [] { return BuiltinCdfPoisson(-1, -1); }, 0, 138},
        {"CDFPOISSON(1, -1)", [] { return BuiltinCdfPoisson(1, -1); }, 0, 139},
    });
}

// Each row brings a base and a power to zero together. PDFCHI2(0, 2) has x = 0 and power 2/2 - 1 =
// 0; PDFBINOMIAL(0, 4, 0) has p^x = 0^0, and PDFBINOMIAL(4, 4, 1) has (1 - p)^(n - x) = 0^0. The
// mathematical densities are finite, 0.5 and 1 for these, but the expected result is NaN with code
// 79. std::pow(0, 0) returns 1, so using it directly in a density would turn these failures into
// values.
TEST(DistributionBuiltinsTest, ZeroToTheZeroFailsWith79)
{
    // Kept as it has always been: 0^0 inside a density is a failure even
    // where the density is finite.
    CheckRows({
        {"PDFCHI2(0, 2)", [] { return BuiltinPdfChi2(0, 2); }, kNaN, 79},
        {"PDFPOISSON(0, 0)", [] { return BuiltinPdfPoisson(0, 0); }, kNaN, 79},
        {"PDFBINOMIAL(0, 4, 0)", [] { return BuiltinPdfBinomial(0, 4, 0); }, kNaN, 79},
        {"PDFBINOMIAL(4, 4, 1)", [] { return BuiltinPdfBinomial(4, 4, 1); }, kNaN, 79},
        {"PDFWEIBULL(0, 1, 2)", [] { return BuiltinPdfWeibull(0, 1, 2); }, kNaN, 79},
        {"PDFGAMMA(0, 1, 2)", [] { return BuiltinPdfGamma(0, 1, 2); }, kNaN, 79},
    });
}

// Makes calls with extreme arguments and asserts nothing about what comes back; it passes when
// every call returns. What it catches is a crash or a loop that never ends, for example a series
// whose stopping test is never true for NaN. Whether results without a code are finite is checked
// by the sweep in EdgeArgumentsGiveACodeOrTheLimit.
TEST(DistributionBuiltinsTest, AnyDoubleGivesAValueOrACode)
{
    using F3 = double (*)(double, double, double);
    using F2 = double (*)(double, double);
    // The same sixteen functions as in the edge sweep, held in a separate list. A new
    // three-argument built-in has to be added in both places to be covered by both tests.
    const F3 three[] = {BuiltinPdfNormal, BuiltinCdfNormal, BuiltinPdfLogNormal, BuiltinCdfLogNormal,
                        BuiltinPdfF, BuiltinCdfF, BuiltinPdfUniform, BuiltinCdfUniform,
                        BuiltinPdfBinomial, BuiltinCdfBinomial, BuiltinPdfWeibull, BuiltinCdfWeibull,
                        BuiltinPdfBeta, BuiltinCdfBeta, BuiltinPdfGamma, BuiltinCdfGamma};
    // Eight functions here, against nine in the edge sweep: PoissonAtMost is not in this list.
    const F2 two[] = {BuiltinPdfStudentT, BuiltinCdfStudentT, BuiltinPdfChi2, BuiltinCdfChi2,
                      BuiltinPdfPoisson, BuiltinCdfPoisson, BuiltinPdfExponential,
                      BuiltinCdfExponential};
    // Differs from the edge sweep by including -kMax, so that kMax and -kMax can meet with
    // opposite signs in one call. With eight values this makes 64 * 8 = 512 two-argument calls and
    // 512 * 16 = 8192 three-argument calls.
    const double values[] = {kNaN, kInf, -kInf, kMax, -kMax, 0, 0.5, 3};
    // Arguments are combined without regard to whether they make sense together, such as a NaN
    // count with an infinite mean. A built-in therefore cannot count on one bad argument being
    // caught by the check on another.
    for (double a : values)
        for (double b : values) {
            // The position is not needed here because no message is printed, and the returned
            // value is dropped on purpose. If a call hangs or crashes, a debugger is needed to see
            // which function and arguments were in use.
            for (F2 f : two) {
                ClearMathError();
                f(a, b);
            }
            // As in the edge sweep, the pair functions are finished before c varies, so they are
            // not called again for each value of c.
            for (double c : values)
                for (F3 f : three) {
                    // Each call starts with no code set, so what a built-in does cannot depend on
                    // a failure left by the function before it in the list.
                    ClearMathError();
                    f(a, b, c);
                }
        }
    // Leaves the error state clear for whatever test runs next, since the final triple may have
    // been rejected with a code.
    ClearMathError();
}

}  // namespace
