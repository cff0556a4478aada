// The random-variate built-ins: each check code in its order, and accepted
// edge parameters.
#include "app/formula/variate_builtins.h"

#include "builtin_rows.h"

namespace {

using namespace builtin_rows;

// Calls the random-variate built-ins with parameters on and past their limits and expects one
// particular error code for each refusal, then draws uniform numbers to see where they land. Each
// table row pairs a call with its expected result and code, where code 0 marks an accepted call.
// If both parameters are bad, the check made first decides: RNDF(0, 0) gives 56, while RNDF(1, 0)
// gets past that check and gives 57.
TEST(VariateBuiltinsTest, ChecksInTheirOrder)
{
    // RNDBINOMIAL tests its second parameter first: (0, 1.5) gives 60, and only a valid 0.5 lets
    // the count 0 give 61.
    CheckRows({
        {"RNDNORMAL(0, 0)", [] { return BuiltinRndNormal(0, 0); }, 0, 50},
        {"RNDNORMAL(0, NaN)", [] { return BuiltinRndNormal(0, kNaN); }, 0, 50},
        {"RNDLOGNORMAL(0, -1)", [] { return BuiltinRndLogNormal(0, -1); }, 0, 49},
        {"RNDSTUDENTT(0.5)", [] { return BuiltinRndStudentT(0.5); }, 0, 52},
        {"RNDCHI2(0)", [] { return BuiltinRndChi2(0); }, 0, 54},
        {"RNDF(0, 0)", [] { return BuiltinRndF(0, 0); }, 0, 56},
        {"RNDF(1, 0)", [] { return BuiltinRndF(1, 0); }, 0, 57},
        {"RNDPOISSON(0)", [] { return BuiltinRndPoisson(0); }, 0, 51},
        {"RNDUNIFORM(5, 5)", [] { return BuiltinRndUniform(5, 5); }, 0, 53},
        {"RNDEXPONENTIAL(0)", [] { return BuiltinRndExponential(0); }, 0, 55},
        {"RNDWEIBULL(0, 0)", [] { return BuiltinRndWeibull(0, 0); }, 0, 58},
        {"RNDWEIBULL(1, 0)", [] { return BuiltinRndWeibull(1, 0); }, 0, 59},
        {"RNDBINOMIAL(0, 1.5)", [] { return BuiltinRndBinomial(0, 1.5); }, 0, 60},
        {"RNDBINOMIAL(0, 0.5)", [] { return BuiltinRndBinomial(0, 0.5); }, 0, 61},
        {"RNDBETA(0, 0)", [] { return BuiltinRndBeta(0, 0); }, 0, 119},
        {"RNDBETA(1, 0)", [] { return BuiltinRndBeta(1, 0); }, 0, 120},
        {"RNDGAMMA(0, 0)", [] { return BuiltinRndGamma(0, 0); }, 0, 128},
        {"RNDGAMMA(1, 0)", [] { return BuiltinRndGamma(1, 0); }, 0, 129},
        {"RNDBINOMIAL(10, 0)", [] { return BuiltinRndBinomial(10, 0); }, 0, 0},
        {"RNDBINOMIAL(10, 1)", [] { return BuiltinRndBinomial(10, 1); }, 10, 0},
    });
}

TEST(VariateBuiltinsTest, UniformLiesBetweenTheBounds)
{
    for (int i = 0; i < 1000; ++i) {
        // Cleared on each turn, so that IsMathOk below speaks for this draw alone.
        ClearMathError();
        const double u = BuiltinRndUniform(3, 1);
        EXPECT_TRUE(IsMathOk());
        EXPECT_GE(u, 1);
        EXPECT_LE(u, 3);
    }
}

}  // namespace
