#include "app/formula/math_error.h"

#include <array>
#include <cstddef>

namespace {

struct MathErrorState {
    bool ok = true;
    int32_t code = 0;
};

MathErrorState state;

struct MessageEntry {
    int32_t code;
    const char16_t* text;
};

// The texts as users see them; their spelling is kept as it has always been
// shown, so that scripts and users matching on them keep working.
constexpr MessageEntry kMessages[] = {
    {1, u"Error"},
    {2, u"Division by 0"},
    {3, u"Arithmetic overflow error"},
    {4, u"Function domain error"},
    {10, u"PDFNormal(x,Mean,SD) SD cannot be 0 or less"},
    {11, u"CDFNormal(x,Mean,SD) SD cannot be 0 or less"},
    {12, u"PDFLogNormal(x,Mu,Sigma) x cannot be 0 or less"},
    {13, u"PDFLogNormal(x,Mu,Sigma) Sigma cannot be 0 or less"},
    {14, u"CDFLogNormal(x,Mu,Sigma) x cannot be 0 or less"},
    {15, u"CDFLogNormal(x,Mu,Sigma) Sigma cannot be 0 or less"},
    {16, u"PDFStudentT(x,DF) DF cannot be less than 1"},
    {17, u"CDFStudentT(x,DF) DF cannot be less than 1"},
    {18, u"PDFChi2(x,DF) DF cannot be less than 1"},
    {19, u"PDFChi2(x,DF) x cannot be less than 0"},
    {20, u"CDFChi2(x,DF) DF cannot be less than 1"},
    {21, u"CDFChi2(x,DF) x cannot be less than 0"},
    {22, u"PDFf(x,DF1,DF2) x cannot be less than 0"},
    {23, u"PDFf(x,DF1,DF2) DF1 cannot be less than 1"},
    {24, u"PDFf(x,DF1,DF2) DF2 cannot be less than 1"},
    {25, u"CDFf(x,DF1,DF2) x cannot be less than 0"},
    {26, u"CDFf(x,DF1,DF2) DF1 cannot be less than 1"},
    {27, u"CDFf(x,DF1,DF2) DF2 cannot be less than 1"},
    {28, u"PDFPoisson(x,lambda) x cannot be less than 0"},
    {29, u"PDFPoisson(x,lambda) lambda cannot be less than 0"},
    {30, u"PDFUniform(x,a,b) a cannot be equal to b"},
    {31, u"CDFUniform(x,a,b) a cannot be equal to b"},
    {32, u"PDFBinomial(x,trials,probability) probability must be more than 0 and less than 1"},
    {33, u"PDFBinomial(x,trials,probability) trials must be more than 0"},
    {34, u"PDFBinomial(x,trials,probability) x cannot be less than 0"},
    {35, u"PFBinomial(x,trials,probability) x cannot be more than trials"},
    {36, u"CDFBinomial(x,trials,probability) probability must be more than 0 and less than 1"},
    {37, u"CDFBinomial(x,trials,probability) trials must be more than 0"},
    {38, u"CDFBinomial(x,trials,probability) x cannot be less than 0"},
    {39, u"CDFBinomial(x,trials,probability) x cannot be more than trials"},
    {40, u"CDFBinomial(x,trials,probability) unspecified error in evaluation of CDFBinomial function"},
    {41, u"PDFExponential(x,lambda) lambda cannot be 0 or less"},
    {42, u"CDFExponential(x,lambda) lambda cannot be 0 or less"},
    {43, u"PDFWeibull(x,alpha,beta) alpha cannot be 0 or less"},
    {44, u"PDFWeibull(x,alpha,beta) beta cannot be 0 or less"},
    {45, u"PDFWeibull(x,alpha,beta) x cannot be less than 0"},
    {46, u"CDFWeibull(x,alpha,beta) alpha cannot be 0 or less"},
    {47, u"CDFWeibull(x,alpha,beta) beta cannot be 0 or less"},
    {48, u"CDFWeibull(x,alpha,beta) x cannot be less than 0"},
    {49, u"RndLogNormal(mu,sigma) sigma cannot be 0 or less"},
    {50, u"RndNormal(Mean,SD) SD cannot be 0 or less"},
    {51, u"RndPoisson(lambda) lambda cannot be 0 or less"},
    {52, u"RndStudentT(DF) DF cannot be less than 1"},
    {53, u"RndUniform(a,b) a cannot be equal to b"},
    {54, u"RndChi2(DF) DF cannot be less than 1"},
    {55, u"RndExponential(lambda) lambda cannot be 0 or less"},
    {56, u"RndF(DF1,DF2) DF1 cannot be less than 1"},
    {57, u"RndF(DF1,DF2) DF2 cannot be less than 1"},
    {58, u"RndWeibull(alpha,beta) alpha cannot be 0 or less"},
    {59, u"RndWeibull(alpha,beta) beta cannot be 0 or less"},
    {60, u"RndBinomial(trials,probability) probability must be more than 0 and less than 1"},
    {61, u"RndBinomial(trials,probability) trials must be more than 0"},
    {62, u"Mod(n,d) d cannot be 0 (division by 0 error)"},
    {63, u"Tan(x) arithmetic overflow error"},
    {64, u"SinH(x) arithmetic overflow error"},
    {65, u"CosH(x) arithmetic overflow error"},
    {66, u"TanH(x) arithmetic overflow error"},
    {67, u"Atan2(a,b) a and b cannot both be equal to 0"},
    {68, u"ASin(x) x cannot be less than -1"},
    {69, u"ASin(x) x cannot be more than 1"},
    {70, u"ACos(x) x cannot be less than -1"},
    {71, u"ACos(x) x cannot be more than 1"},
    {72, u"ATanH(x) arithmetic overflow error"},
    {73, u"ASinH(x) arithmetic overflow error"},
    {74, u"ACosH(x) x cannot be less than 1"},
    {75, u"ACosH(x) arithmetic overflow error"},
    {76, u"SinIntegral(x) arithmetic overflow error"},
    {77, u"CosIntegral(x) x cannot be 0 or less"},
    {78, u"CosIntegral(x) arithmetic overflow error"},
    {79, u"Power(x,a) if x is 0 then a must larger than 0"},
    {80, u"Power(x,a)"},
    {81, u"Power(x,a) if x is less than 0 then a must be an integer"},
    {82, u"Power(x,a) unexpected error in Power function"},
    {83, u"Sqrt(x) x cannot be less than 0"},
    {84, u"Sqrt(x) unexpected error in Sqrt function"},
    {85, u"Ln(x) x cannot be 0 or less"},
    {86, u"Ln(x) unexpected error in Ln function"},
    {87, u"Log(x) x cannot be 0 or less"},
    {88, u"Log(x) unexpected error in Ln function"},
    {90, u"Exp(x) unexpected error in Exp function"},
    {91, u"Logit(p) p must be more than 0 and less than 1"},
    {92, u"Logit(x) unexpected error in Logit function"},
    {93, u"ALogit(x) arithmetic overflow error"},
    {94, u"ALogit(x) unexpected error in ALogit function"},
    {95, u"Fact(x) arithmetic overflow error"},
    {96, u"Fact(x) unexpected error in Fact function"},
    {97, u"Round(x,n) n must be an integer"},
    {98, u"Round(x,n) arithmetic overflow error"},
    {99, u"Erf(x) arithmetic overflow error"},
    {100, u"Erfc(x) arithmetic overflow error"},
    {101, u"ErfInv(x) arithmetic overflow error"},
    {102, u"ErfcInv(x) arithmetic overflow error"},
    {103, u"BesselI(x,n) arithmetic overflow error in BesselI function"},
    {104, u"BesselI(x,n) unexpected error in BesselI function"},
    {105, u"BesselJ(x,n) arithmetic overflow error in BesselJ function"},
    {106, u"BesselJ(x,n) unexpected error in BesselJ function"},
    {107, u"BesselK(x,n) x cannot be 0 or less"},
    {108, u"BesselK(x,n) arithmetic overflow error in BesselJ function"},
    {109, u"BesselK(x,n) unexpected error in BesselK function"},
    {110, u"BesselY(x,n) x cannot be 0 or less"},
    {111, u"BesselY(x,n) arithmetic overflow error in BesselY function"},
    {112, u"BesselY(x,n) unexpected error in BesselY function"},
    {113, u"PDFBeta(x,a,b) a cannot be 0 or less"},
    {114, u"PDFBeta(x,a,b) b cannot be 0 or less"},
    {115, u"PDFBeta(x,n) unexpected error in PDFBeta function"},
    {116, u"CDFBeta(x,a,b) a cannot be 0 or less"},
    {117, u"CDFBeta(x,a,b) b cannot be 0 or less"},
    {118, u"CDFBeta(x,n) unexpected error in PDFBeta function"},
    {119, u"RndBeta(x,a,b) a cannot be 0 or less"},
    {120, u"RndBeta(x,a,b) b cannot be 0 or less"},
    {121, u"RndBeta(x,n) unexpected error in PDFBeta function"},
    {122, u"PDFGamma(x,a,b) a cannot be 0 or less"},
    {123, u"PDFGamma(x,a,b) b cannot be 0 or less"},
    {124, u"PDFGamma(x,a,b) unexpected error in PDFGamma function"},
    {125, u"CDFGamma(x,a,b) a cannot be 0 or less"},
    {126, u"CDFGamma(x,a,b) b cannot be 0 or less"},
    {127, u"CDFGamma(x,a,b) unexpected error in CDFGamma function"},
    {128, u"RndGamma(a,b) a cannot be 0 or less"},
    {129, u"RndGamma(a,b) b cannot be 0 or less"},
    {130, u"RndGamma(a,b) unexpected error in RndGamma function"},
    {131, u"Beta(a,b) b cannot be 0 or less"},
    {132, u"Beta(a,b) unexpected error in Beta function"},
    {133, u"Fact(x) x cannot be less than 0;"},
    {134, u"PDFBeta(x,a,b) x must be more than 0 and less than 1"},
    {135, u"CDFBeta(x,a,b) x must be more than 0 and less than 1"},
    {136, u"PDFGamma(x,a,b) x cannot be less than 0"},
    {137, u"CDFGamma(x,a,b) x cannot be less than 0"},
    {138, u"CDFPoisson(x,lambda) x cannot be less than 0"},
    {139, u"CDFPoisson(x,lambda) lambda cannot be less than 0"},
    {140, u"Beta(a,b) a cannot be 0 or less"},
    {141, u"FisherR2Z(r) x must be more than -1 and less than 1"},
    {150, u"SCRIPT{} blocks are disabled in a document opened from a file"},
    {200, u"Cell coordinates out or range"},
    {201, u"Cell is marked as excluded"},
    {300, u"Matrix is singular"},
};

constexpr int32_t kSlots = 301;

// The 301 slots indexed by code; a slot without a text of its own says
// "Math error".
std::array<const char16_t*, kSlots> BuildTable()
{
    std::array<const char16_t*, kSlots> table{};
    table.fill(u"Math error");
    table[0] = u"";
    for (const MessageEntry& e : kMessages) table[static_cast<size_t>(e.code)] = e.text;
    return table;
}

const std::array<const char16_t*, kSlots>& Table()
{
    static const std::array<const char16_t*, kSlots> table = BuildTable();
    return table;
}

}  // namespace

bool IsMathOk() { return state.ok; }

void ClearMathError()
{
    state.ok = true;
    state.code = 0;
}

void SetMathError(int32_t code)
{
    if (state.code > 0) return;
    state.ok = false;
    state.code = code;
}

int32_t GetMathErrorCode() { return state.code; }

void GetMathErrorMessage(int32_t code, char16_t* text, int32_t lastIndex)
{
    if (text == nullptr || lastIndex < 0) return;
    const char16_t* message = (code >= 0 && code < kSlots) ? Table()[static_cast<size_t>(code)]
                                                            : u"Math error";
    int32_t i = 0;
    for (; i < lastIndex && message[i] != u'\0'; ++i) text[i] = message[i];
    text[i] = u'\0';
}

void InitMathErrorState() { ClearMathError(); }
