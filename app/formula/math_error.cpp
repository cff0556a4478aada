/*
 * Holds the program's current math error as a pass/fail flag with a code, and turns codes into the
 * texts shown to users. The first positive code set stays until the state is cleared or restored,
 * so a failure that follows from an earlier one does not hide its cause. A caller clears the
 * state, runs its calculation, then asks for the flag or the code and passes the code to the
 * message lookup. Saving and restoring let a nested calculation run without disturbing the outer
 * one's error. The lookup reads a table built once from a list of code and text pairs, and neither
 * reads nor changes the error state.
 */
#include "app/formula/math_error.h"

#include <array>
#include <cstddef>

namespace {

// The flag and the code are separate because they can disagree: SetMathError(0) leaves ok false
// with code 0, a failure without a specific reason. Test ok to learn whether something failed, not
// the code.
struct MathErrorState {
    bool ok = true;
    // 0 means that no code is recorded. SetMathError tests for a value above 0, so only positive
    // codes hold their place against later ones.
    int32_t code = 0;
};

// One record for the whole program, not one per thread: every function below that reads or changes
// the error works on it. Its initial values are constants, so it is usable even from the
// constructors of other global objects.
MathErrorState state;

// Pairs a code with its text, so that the list can stand in any order and leave codes out;
// BuildTable puts each text in its slot.
struct MessageEntry {
    int32_t code;
    // Points at a string literal, which lives as long as the program, so the table can copy the
    // pointer instead of the characters.
    const char16_t* text;
};

// The texts as users see them; their spelling is kept as it has always been
// shown, so that scripts and users matching on them keep working.
constexpr MessageEntry kMessages[] = {
    {kMathError, u"Error"},
    {kMathDivisionByZero, u"Division by 0"},
    {kMathOverflow, u"Arithmetic overflow error"},
    {kMathDomainError, u"Function domain error"},
    {kMathPdfNormalSdNotPositive, u"PDFNormal(x,Mean,SD) SD cannot be 0 or less"},
    {kMathCdfNormalSdNotPositive, u"CDFNormal(x,Mean,SD) SD cannot be 0 or less"},
    {kMathPdfLogNormalXNotPositive, u"PDFLogNormal(x,Mu,Sigma) x cannot be 0 or less"},
    {kMathPdfLogNormalSigmaNotPositive, u"PDFLogNormal(x,Mu,Sigma) Sigma cannot be 0 or less"},
    {kMathCdfLogNormalXNotPositive, u"CDFLogNormal(x,Mu,Sigma) x cannot be 0 or less"},
    {kMathCdfLogNormalSigmaNotPositive, u"CDFLogNormal(x,Mu,Sigma) Sigma cannot be 0 or less"},
    {kMathPdfStudentTDfBelowOne, u"PDFStudentT(x,DF) DF cannot be less than 1"},
    {kMathCdfStudentTDfBelowOne, u"CDFStudentT(x,DF) DF cannot be less than 1"},
    {kMathPdfChiSquaredDfBelowOne, u"PDFChi2(x,DF) DF cannot be less than 1"},
    {kMathPdfChiSquaredXNegative, u"PDFChi2(x,DF) x cannot be less than 0"},
    {kMathCdfChiSquaredDfBelowOne, u"CDFChi2(x,DF) DF cannot be less than 1"},
    {kMathCdfChiSquaredXNegative, u"CDFChi2(x,DF) x cannot be less than 0"},
    {kMathPdfFXNegative, u"PDFf(x,DF1,DF2) x cannot be less than 0"},
    {kMathPdfFDf1BelowOne, u"PDFf(x,DF1,DF2) DF1 cannot be less than 1"},
    {kMathPdfFDf2BelowOne, u"PDFf(x,DF1,DF2) DF2 cannot be less than 1"},
    {kMathCdfFXNegative, u"CDFf(x,DF1,DF2) x cannot be less than 0"},
    {kMathCdfFDf1BelowOne, u"CDFf(x,DF1,DF2) DF1 cannot be less than 1"},
    {kMathCdfFDf2BelowOne, u"CDFf(x,DF1,DF2) DF2 cannot be less than 1"},
    {kMathPdfPoissonXNegative, u"PDFPoisson(x,lambda) x cannot be less than 0"},
    {kMathPdfPoissonLambdaNegative, u"PDFPoisson(x,lambda) lambda cannot be less than 0"},
    {kMathPdfUniformAEqualsB, u"PDFUniform(x,a,b) a cannot be equal to b"},
    {kMathCdfUniformAEqualsB, u"CDFUniform(x,a,b) a cannot be equal to b"},
    {kMathPdfBinomialProbabilityOutOfRange,
     u"PDFBinomial(x,trials,probability) probability must be more than 0 and less than 1"},
    {kMathPdfBinomialTrialsNotPositive,
     u"PDFBinomial(x,trials,probability) trials must be more than 0"},
    {kMathPdfBinomialXNegative, u"PDFBinomial(x,trials,probability) x cannot be less than 0"},
    {kMathPdfBinomialXAboveTrials,
     u"PFBinomial(x,trials,probability) x cannot be more than trials"},
    {kMathCdfBinomialProbabilityOutOfRange,
     u"CDFBinomial(x,trials,probability) probability must be more than 0 and less than 1"},
    {kMathCdfBinomialTrialsNotPositive,
     u"CDFBinomial(x,trials,probability) trials must be more than 0"},
    {kMathCdfBinomialXNegative, u"CDFBinomial(x,trials,probability) x cannot be less than 0"},
    {kMathCdfBinomialXAboveTrials,
     u"CDFBinomial(x,trials,probability) x cannot be more than trials"},
    {kMathCdfBinomialFailed,
     u"CDFBinomial(x,trials,probability) unspecified error in evaluation of CDFBinomial function"},
    {kMathPdfExponentialLambdaNotPositive, u"PDFExponential(x,lambda) lambda cannot be 0 or less"},
    {kMathCdfExponentialLambdaNotPositive, u"CDFExponential(x,lambda) lambda cannot be 0 or less"},
    {kMathPdfWeibullAlphaNotPositive, u"PDFWeibull(x,alpha,beta) alpha cannot be 0 or less"},
    {kMathPdfWeibullBetaNotPositive, u"PDFWeibull(x,alpha,beta) beta cannot be 0 or less"},
    {kMathPdfWeibullXNegative, u"PDFWeibull(x,alpha,beta) x cannot be less than 0"},
    {kMathCdfWeibullAlphaNotPositive, u"CDFWeibull(x,alpha,beta) alpha cannot be 0 or less"},
    {kMathCdfWeibullBetaNotPositive, u"CDFWeibull(x,alpha,beta) beta cannot be 0 or less"},
    {kMathCdfWeibullXNegative, u"CDFWeibull(x,alpha,beta) x cannot be less than 0"},
    {kMathRndLogNormalSigmaNotPositive, u"RndLogNormal(mu,sigma) sigma cannot be 0 or less"},
    {kMathRndNormalSdNotPositive, u"RndNormal(Mean,SD) SD cannot be 0 or less"},
    {kMathRndPoissonLambdaNotPositive, u"RndPoisson(lambda) lambda cannot be 0 or less"},
    {kMathRndStudentTDfBelowOne, u"RndStudentT(DF) DF cannot be less than 1"},
    {kMathRndUniformAEqualsB, u"RndUniform(a,b) a cannot be equal to b"},
    {kMathRndChiSquaredDfBelowOne, u"RndChi2(DF) DF cannot be less than 1"},
    {kMathRndExponentialLambdaNotPositive, u"RndExponential(lambda) lambda cannot be 0 or less"},
    {kMathRndFDf1BelowOne, u"RndF(DF1,DF2) DF1 cannot be less than 1"},
    {kMathRndFDf2BelowOne, u"RndF(DF1,DF2) DF2 cannot be less than 1"},
    {kMathRndWeibullAlphaNotPositive, u"RndWeibull(alpha,beta) alpha cannot be 0 or less"},
    {kMathRndWeibullBetaNotPositive, u"RndWeibull(alpha,beta) beta cannot be 0 or less"},
    {kMathRndBinomialProbabilityOutOfRange,
     u"RndBinomial(trials,probability) probability must be more than 0 and less than 1"},
    {kMathRndBinomialTrialsNotPositive,
     u"RndBinomial(trials,probability) trials must be more than 0"},
    {kMathModDivisionByZero, u"Mod(n,d) d cannot be 0 (division by 0 error)"},
    {kMathTanOverflow, u"Tan(x) arithmetic overflow error"},
    {kMathSinhOverflow, u"SinH(x) arithmetic overflow error"},
    {kMathCoshOverflow, u"CosH(x) arithmetic overflow error"},
    {kMathTanhOverflow, u"TanH(x) arithmetic overflow error"},
    {kMathAtan2BothZero, u"Atan2(a,b) a and b cannot both be equal to 0"},
    {kMathAsinXBelowMinusOne, u"ASin(x) x cannot be less than -1"},
    {kMathAsinXAboveOne, u"ASin(x) x cannot be more than 1"},
    {kMathAcosXBelowMinusOne, u"ACos(x) x cannot be less than -1"},
    {kMathAcosXAboveOne, u"ACos(x) x cannot be more than 1"},
    {kMathAtanhOverflow, u"ATanH(x) arithmetic overflow error"},
    {kMathAsinhOverflow, u"ASinH(x) arithmetic overflow error"},
    {kMathAcoshXBelowOne, u"ACosH(x) x cannot be less than 1"},
    {kMathAcoshOverflow, u"ACosH(x) arithmetic overflow error"},
    {kMathSinIntegralOverflow, u"SinIntegral(x) arithmetic overflow error"},
    {kMathCosIntegralXNotPositive, u"CosIntegral(x) x cannot be 0 or less"},
    {kMathCosIntegralOverflow, u"CosIntegral(x) arithmetic overflow error"},
    {kMathPowerZeroToNonPositivePower, u"Power(x,a) if x is 0 then a must larger than 0"},
    {kMathPowerInvalid, u"Power(x,a)"},
    {kMathPowerNegativeToFractionalPower,
     u"Power(x,a) if x is less than 0 then a must be an integer"},
    {kMathPowerFailed, u"Power(x,a) unexpected error in Power function"},
    {kMathSqrtXNegative, u"Sqrt(x) x cannot be less than 0"},
    {kMathSqrtFailed, u"Sqrt(x) unexpected error in Sqrt function"},
    {kMathLnXNotPositive, u"Ln(x) x cannot be 0 or less"},
    {kMathLnFailed, u"Ln(x) unexpected error in Ln function"},
    {kMathLogXNotPositive, u"Log(x) x cannot be 0 or less"},
    {kMathLogFailed, u"Log(x) unexpected error in Ln function"},
    {kMathExpFailed, u"Exp(x) unexpected error in Exp function"},
    {kMathLogitPOutOfRange, u"Logit(p) p must be more than 0 and less than 1"},
    {kMathLogitFailed, u"Logit(x) unexpected error in Logit function"},
    {kMathAlogitOverflow, u"ALogit(x) arithmetic overflow error"},
    {kMathAlogitFailed, u"ALogit(x) unexpected error in ALogit function"},
    {kMathFactOverflow, u"Fact(x) arithmetic overflow error"},
    {kMathFactFailed, u"Fact(x) unexpected error in Fact function"},
    {kMathRoundNNotInteger, u"Round(x,n) n must be an integer"},
    {kMathRoundOverflow, u"Round(x,n) arithmetic overflow error"},
    {kMathErfOverflow, u"Erf(x) arithmetic overflow error"},
    {kMathErfcOverflow, u"Erfc(x) arithmetic overflow error"},
    {kMathErfInvOverflow, u"ErfInv(x) arithmetic overflow error"},
    {kMathErfcInvOverflow, u"ErfcInv(x) arithmetic overflow error"},
    {kMathBesselIOverflow, u"BesselI(x,n) arithmetic overflow error in BesselI function"},
    {kMathBesselIFailed, u"BesselI(x,n) unexpected error in BesselI function"},
    {kMathBesselJOverflow, u"BesselJ(x,n) arithmetic overflow error in BesselJ function"},
    {kMathBesselJFailed, u"BesselJ(x,n) unexpected error in BesselJ function"},
    {kMathBesselKXNotPositive, u"BesselK(x,n) x cannot be 0 or less"},
    {kMathBesselKOverflow, u"BesselK(x,n) arithmetic overflow error in BesselJ function"},
    {kMathBesselKFailed, u"BesselK(x,n) unexpected error in BesselK function"},
    {kMathBesselYXNotPositive, u"BesselY(x,n) x cannot be 0 or less"},
    {kMathBesselYOverflow, u"BesselY(x,n) arithmetic overflow error in BesselY function"},
    {kMathBesselYFailed, u"BesselY(x,n) unexpected error in BesselY function"},
    {kMathPdfBetaANotPositive, u"PDFBeta(x,a,b) a cannot be 0 or less"},
    {kMathPdfBetaBNotPositive, u"PDFBeta(x,a,b) b cannot be 0 or less"},
    {kMathPdfBetaFailed, u"PDFBeta(x,n) unexpected error in PDFBeta function"},
    {kMathCdfBetaANotPositive, u"CDFBeta(x,a,b) a cannot be 0 or less"},
    {kMathCdfBetaBNotPositive, u"CDFBeta(x,a,b) b cannot be 0 or less"},
    {kMathCdfBetaFailed, u"CDFBeta(x,n) unexpected error in PDFBeta function"},
    {kMathRndBetaANotPositive, u"RndBeta(x,a,b) a cannot be 0 or less"},
    {kMathRndBetaBNotPositive, u"RndBeta(x,a,b) b cannot be 0 or less"},
    {kMathRndBetaFailed, u"RndBeta(x,n) unexpected error in PDFBeta function"},
    {kMathPdfGammaANotPositive, u"PDFGamma(x,a,b) a cannot be 0 or less"},
    {kMathPdfGammaBNotPositive, u"PDFGamma(x,a,b) b cannot be 0 or less"},
    {kMathPdfGammaFailed, u"PDFGamma(x,a,b) unexpected error in PDFGamma function"},
    {kMathCdfGammaANotPositive, u"CDFGamma(x,a,b) a cannot be 0 or less"},
    {kMathCdfGammaBNotPositive, u"CDFGamma(x,a,b) b cannot be 0 or less"},
    {kMathCdfGammaFailed, u"CDFGamma(x,a,b) unexpected error in CDFGamma function"},
    {kMathRndGammaANotPositive, u"RndGamma(a,b) a cannot be 0 or less"},
    {kMathRndGammaBNotPositive, u"RndGamma(a,b) b cannot be 0 or less"},
    {kMathRndGammaFailed, u"RndGamma(a,b) unexpected error in RndGamma function"},
    {kMathBetaBNotPositive, u"Beta(a,b) b cannot be 0 or less"},
    {kMathBetaFailed, u"Beta(a,b) unexpected error in Beta function"},
    {kMathFactXNegative, u"Fact(x) x cannot be less than 0;"},
    {kMathPdfBetaXOutOfRange, u"PDFBeta(x,a,b) x must be more than 0 and less than 1"},
    {kMathCdfBetaXOutOfRange, u"CDFBeta(x,a,b) x must be more than 0 and less than 1"},
    {kMathPdfGammaXNegative, u"PDFGamma(x,a,b) x cannot be less than 0"},
    {kMathCdfGammaXNegative, u"CDFGamma(x,a,b) x cannot be less than 0"},
    {kMathCdfPoissonXNegative, u"CDFPoisson(x,lambda) x cannot be less than 0"},
    {kMathCdfPoissonLambdaNegative, u"CDFPoisson(x,lambda) lambda cannot be less than 0"},
    {kMathBetaANotPositive, u"Beta(a,b) a cannot be 0 or less"},
    {kMathFisherR2ZXOutOfRange, u"FisherR2Z(r) x must be more than -1 and less than 1"},
    {kMathScriptBlockRefused, u"SCRIPT{} blocks are disabled in a document opened from a file"},
    {kMathCellOutsideSheet, u"Cell coordinates out or range"},
    {kMathCellExcluded, u"Cell is marked as excluded"},
    {kMathSingularMatrix, u"Matrix is singular"},
};

// The table size follows from kMathSingularMatrix, which therefore has to stay the highest code. A
// new code above it needs this line changed as well: otherwise BuildTable would write past the end
// of the array, and GetMathErrorMessage would treat the code as unknown.
constexpr int32_t kSlots = kMathSingularMatrix + 1;

// The 301 slots indexed by code; a slot without a text of its own says
// "Math error".
std::array<const char16_t*, kSlots> BuildTable()
{
    std::array<const char16_t*, kSlots> table{};
    // Filling comes first so that no slot stays null. GetMathErrorMessage reads through the
    // pointer without testing it, and the steps below replace only the slots that have a text of
    // their own.
    table.fill(u"Math error");
    // Code 0 stands for no error, so it gives an empty text instead of the general one.
    table[0] = u"";
    // The index is not checked, so each listed code has to lie from 0 to kSlots - 1. If a code is
    // listed twice, the later entry wins.
    for (const MessageEntry& e : kMessages) table[static_cast<size_t>(e.code)] = e.text;
    return table;
}

const std::array<const char16_t*, kSlots>& Table()
{
    // Built on the first call and kept from then on. The language runs this initialization once
    // even when several threads arrive together, and building on demand makes the table available
    // whatever order global objects are constructed in.
    static const std::array<const char16_t*, kSlots> table = BuildTable();
    return table;
}

}  // namespace

bool IsMathOk() { return state.ok; }

void ClearMathError()
{
    // Both members are reset together: with a positive code left behind, SetMathError would ignore
    // the next failure and the flag would go on reading true.
    state.ok = true;
    state.code = 0;
}

void SetMathError(int32_t code)
{
    // The first positive code wins. After SetMathError(kMathDivisionByZero), a call with
    // kMathOverflow changes nothing and the division is still what gets reported. A code of 0 or
    // below does not block, so a more specific one can still replace it.
    if (state.code > 0) return;
    state.ok = false;
    state.code = code;
}

int32_t GetMathErrorCode() { return state.code; }

// Copies the state without clearing it. A nested calculation that needs to record its own error
// has to call ClearMathError after this, since a positive code still held would keep its codes
// out.
MathErrorSnapshot SaveMathErrorState() { return {state.ok, state.code}; }

// Overwrites the state in both directions, past the first-code rule of SetMathError. An error
// raised since the snapshot is lost, so read its code before restoring if it matters.
void RestoreMathErrorState(const MathErrorSnapshot& snapshot)
{
    state.ok = snapshot.ok;
    state.code = snapshot.code;
}

// lastIndex is the highest index that may be written, not a length: the buffer needs lastIndex + 1
// elements. A longer text is cut to fit and still terminated. With lastIndex 4, "Division by 0"
// becomes "Divi" with the terminator at index 4; with lastIndex 0 only the terminator is written.
void GetMathErrorMessage(int32_t code, char16_t* text, int32_t lastIndex)
{
    // Without room for even the terminator nothing is written, so the caller's buffer keeps its
    // old content.
    if (text == nullptr || lastIndex < 0) return;
    // The range test comes before the lookup because the array index is unchecked. Negative codes
    // and codes past the table get the same general text as slots without their own.
    const char16_t* message = (code >= 0 && code < kSlots) ? Table()[static_cast<size_t>(code)]
                                                            : u"Math error";
    int32_t i = 0;
    for (; i < lastIndex && message[i] != u'\0'; ++i) text[i] = message[i];
    // The loop ends with i at most lastIndex, so the terminator always lands inside the buffer.
    text[i] = u'\0';
}

// Does the same as ClearMathError, so calling it again later drops whatever error is held.
void InitMathErrorState() { ClearMathError(); }
