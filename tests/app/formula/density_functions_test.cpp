// The density, distribution and variate functions on the machine: values
// against R, the codes of domain errors, arguments of the wrong kind and
// FISHER( over the exact test.
#include "app/formula/density_functions.h"
#include "tests/app/formula/machine_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace machine_test;

std::string Name(const char16_t* formula)
{
    return std::string(formula, formula + std::u16string_view(formula).size());
}

class DensityFunctionsTest : public MachineTest
{
};

TEST_F(DensityFunctionsTest, ValuesAgainstR)
{
    // The incomplete gamma and beta functions behind the Poisson, binomial,
    // F and gamma distributions agree with R to about 1e-10.
    const struct
    {
        const char16_t* formula;
        double expected;
    } cases[] = {
        {u"NOT(0)", 1},
        {u"NOT(2)", 0},
        {u"NOT(-0.5)", 0},
        {u"HYPOT(3, 4)", 5},
        {u"PDFNORMAL(0, 0, 1)", 0.3989422804014327}, // R: dnorm(0)
        {u"CDFNORMAL(0, 0, 1)", 0.5},
        {u"CDFNORMAL(1.96, 0, 1)", 0.97500210485177963},     // R: pnorm(1.96)
        {u"PDFNORMAL(1, 2, 3)", 0.12579440923099772},        // R: dnorm(1, 2, 3)
        {u"CDFNORMAL(1, 2, 3)", 0.36944134018176367},        // R: pnorm(1, 2, 3)
        {u"PDFLOGNORMAL(2, 0.5, 0.8)", 0.24217677488483338}, // R: dlnorm(2, 0.5, 0.8)
        {u"CDFLOGNORMAL(2, 0.5, 0.8)", 0.59539060867921489}, // R: plnorm(2, 0.5, 0.8)
        {u"PDFSTUDENTT(1.5, 7)", 0.1262630612859611},        // R: dt(1.5, 7)
        {u"CDFSTUDENTT(2.5, 7)", 0.97950389070712363},       // R: pt(2.5, 7)
        {u"PDFCHI2(3, 4)", 0.1673476201113224},              // R: dchisq(3, 4)
        {u"CDFCHI2(3, 4)", 0.44217459962892536},             // R: pchisq(3, 4)
        {u"PDFF(1.5, 3, 10)", 0.2433877807327666},           // R: df(1.5, 3, 10)
        {u"CDFF(1.5, 3, 10)", 0.72622344402140326},          // R: pf(1.5, 3, 10)
        {u"PDFF(0, 3, 10)", 0},
        {u"CDFF(0, 3, 10)", 0},
        {u"PDFPOISSON(2, 3)", 0.22404180765538773}, // R: dpois(2, 3)
        {u"CDFPOISSON(0, 1)", 0.36787944117144233}, // R: ppois(0, 1)
        {u"CDFPOISSON(2, 1)", 0.91969860292860584}, // R: ppois(2, 1)
        {u"CDFPOISSON(3, 2)", 0.85712346049854704}, // R: ppois(3, 2)
        {u"PDFUNIFORM(1, 0, 4)", 0.25},             // R: dunif(1, 0, 4)
        {u"PDFUNIFORM(5, 0, 4)", 0},
        {u"CDFUNIFORM(5, 10, 0)", 0.5}, // the bounds are put in order
        {u"CDFUNIFORM(-1, 0, 4)", 0},
        {u"CDFUNIFORM(4, 0, 4)", 1},
        {u"PDFBINOMIAL(3, 10, 0.3)", 0.26682793199999993}, // R: dbinom(3, 10, 0.3)
        {u"CDFBINOMIAL(3, 10, 0.3)", 0.64961071840000018}, // R: pbinom(3, 10, 0.3)
        {u"PDFBINOMIAL(0, 5, 0.5)", 0.03125},              // R: dbinom(0, 5, 0.5)
        {u"PDFEXPONENTIAL(0.5, 2)", 0.73575888234288467},  // R: dexp(0.5, 2)
        {u"CDFEXPONENTIAL(0.5, 2)", 0.63212055882855767},  // R: pexp(0.5, 2)
        {u"PDFEXPONENTIAL(0, 2)", 2},
        {u"CDFEXPONENTIAL(-1, 2)", 0},
        {u"PDFWEIBULL(1.2, 2, 1.5)",
         0.56244525231258524}, // R: dweibull(1.2, shape = 2, scale = 1.5)
        {u"CDFWEIBULL(1.2, 2, 1.5)",
         0.4727075759569514},                          // R: pweibull(1.2, shape = 2, scale = 1.5)
        {u"PDFBETA(0.3, 2, 5)", 2.1608999999999998},   // R: dbeta(0.3, 2, 5)
        {u"CDFBETA(0.3, 2, 5)", 0.57982500000000015},  // R: pbeta(0.3, 2, 5)
        {u"PDFGAMMA(2, 3, 1.5)", 0.15620571147598625}, // R: dgamma(2, shape = 3, scale = 1.5)
        {u"CDFGAMMA(2, 3, 1.5)", 0.15063144384932489}, // R: pgamma(2, shape = 3, scale = 1.5)
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.formula);
        ASSERT_EQ(o.kind, kVmNumber) << Name(c.formula) << " code " << o.code;
        const std::u16string_view f(c.formula);
        const bool incomplete = f.starts_with(u"CDFPOISSON") || f.starts_with(u"CDFBINOMIAL") ||
                                f.starts_with(u"CDFF") || f.starts_with(u"CDFGAMMA");
        const double tolerance = incomplete ? 1e-9 : 1e-12;
        EXPECT_NEAR(o.number, c.expected, tolerance * std::max(1.0, std::fabs(c.expected)))
            << Name(c.formula);
    }
}

TEST_F(DensityFunctionsTest, DomainErrorsLeaveTheirCodes)
{
    const struct
    {
        const char16_t* formula;
        int32_t code;
    } cases[] = {
        {u"PDFNORMAL(0, 0, 0)", 10},      {u"CDFNORMAL(0, 0, -1)", 11},
        {u"PDFLOGNORMAL(0, 0, 1)", 12},   {u"CDFLOGNORMAL(1, 0, 0)", 15},
        {u"PDFSTUDENTT(0, 0.5)", 16},     {u"CDFSTUDENTT(0, 0)", 17},
        {u"PDFCHI2(-1, 2)", 19},          {u"CDFCHI2(1, 0.5)", 20},
        {u"PDFF(-1, 2, 2)", 22},          {u"CDFF(1, 2, 0)", 27},
        {u"PDFPOISSON(-1, 1)", 28},       {u"CDFPOISSON(-1, 1)", 138},
        {u"CDFPOISSON(-0.5, 1)", 138},    {u"CDFPOISSON(1, -1)", 139},
        {u"PDFUNIFORM(1, 2, 2)", 30},     {u"CDFUNIFORM(1, 2, 2)", 31},
        {u"PDFBINOMIAL(6, 5, 0.5)", 35},  {u"PDFBINOMIAL(1, 5, 1.5)", 32},
        {u"CDFBINOMIAL(-1, 5, 0.5)", 38}, {u"PDFEXPONENTIAL(1, 0)", 41},
        {u"PDFWEIBULL(-1, 1, 1)", 45},    {u"CDFWEIBULL(1, 1, 0)", 47},
        {u"PDFBETA(0, 2, 2)", 134},       {u"PDFBETA(1, 2, 2)", 134},
        {u"CDFBETA(0.5, 0, 2)", 116},     {u"PDFGAMMA(-1, 2, 2)", 136},
        {u"CDFGAMMA(1, 2, 0)", 126},      {u"RNDUNIFORM(3, 3)", 53},
        {u"RNDNORMAL(0, 0)", 50},         {u"RNDPOISSON(0)", 51},
        {u"RNDSTUDENTT(0.5)", 52},        {u"RNDCHI2(0)", 54},
        {u"RNDEXPONENTIAL(0)", 55},       {u"RNDF(1, 0)", 57},
        {u"RNDWEIBULL(0, 1)", 58},        {u"RNDBINOMIAL(10, 2)", 60},
        {u"RNDLOGNORMAL(0, 0)", 49},      {u"RNDBETA(1, 0)", 120},
        {u"RNDGAMMA(0, 1)", 128},
    };
    for (const auto& c : cases) {
        const Outcome o = Run(c.formula);
        EXPECT_EQ(o.kind, 0) << Name(c.formula);
        EXPECT_EQ(o.code, c.code) << Name(c.formula);
    }
}

TEST_F(DensityFunctionsTest, OnlyNumbersAreArguments)
{
    // B1 holds a matrix, L4 a complex value, A2 a text.
    for (const char16_t* formula :
         {u"NOT(\"a\")", u"NOT(B1)", u"NOT(1+2i)", u"HYPOT(A2, 1)", u"PDFNORMAL(B1, 0, 1)",
          u"CDFNORMAL(0, L4, 1)", u"FISHER(1, 2, 3, \"x\")", u"PDFNORMAL(LN(0), 0, 1)"})
        EXPECT_EQ(Run(formula).kind, 0) << Name(formula);
    // A failed argument keeps its own code.
    EXPECT_EQ(Run(u"PDFNORMAL(LN(0), 0, 1)").code, 85);
    // Numbers from cells and expressions are fine.
    const Outcome o = Run(u"HYPOT(Weight/10, 4)");
    ASSERT_EQ(o.kind, kVmNumber);
    EXPECT_DOUBLE_EQ(o.number, 5);
}

TEST_F(DensityFunctionsTest, Variates)
{
    for (int i = 0; i < 200; ++i) {
        Outcome o = Run(u"RNDUNIFORM(5, 1)");
        ASSERT_EQ(o.kind, kVmNumber);
        EXPECT_GE(o.number, 1.0);
        EXPECT_LE(o.number, 5.0);
        o = Run(u"RNDBINOMIAL(10, 0.5)");
        ASSERT_EQ(o.kind, kVmNumber);
        EXPECT_EQ(o.number, std::trunc(o.number));
        EXPECT_GE(o.number, 0.0);
        EXPECT_LE(o.number, 10.0);
        o = Run(u"RNDBETA(2, 3)");
        ASSERT_EQ(o.kind, kVmNumber);
        EXPECT_GT(o.number, 0.0);
        EXPECT_LT(o.number, 1.0);
        o = Run(u"RNDCHI2(3)");
        ASSERT_EQ(o.kind, kVmNumber);
        EXPECT_GE(o.number, 0.0);
    }
    // The exponential variate takes lambda as its mean (unlike the density
    // and distribution, which take it as the rate).
    double sum = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i)
        sum += Run(u"RNDEXPONENTIAL(2)").number;
    EXPECT_NEAR(sum / n, 2.0, 0.2);
}

TEST_F(DensityFunctionsTest, Fisher)
{
    Outcome o = Run(u"FISHER(1, 9, 11, 3)");
    ASSERT_EQ(o.kind, kVmNumber);
    // R: fisher.test(matrix(c(1, 11, 9, 3), 2))$p.value
    EXPECT_NEAR(o.number, 0.0027594561852200836, 1e-12);
    // The integer parts of the cells.
    o = Run(u"FISHER(2.9, 0, 0, 2.2)");
    ASSERT_EQ(o.kind, kVmNumber);
    EXPECT_NEAR(o.number, 0.33333333333333343, 1e-12); // R: fisher.test(matrix(c(2, 0, 0, 2), 2))
    // A test that cannot be computed, and counts no table holds, give the
    // missing value without failing.
    for (const char16_t* formula :
         {u"FISHER(0, 0, 0, 0)", u"FISHER(-1, 2, 3, 4)", u"FISHER(1, 2, 3, 1E10)"}) {
        o = Run(formula);
        ASSERT_EQ(o.kind, kVmNumber) << Name(formula);
        EXPECT_EQ(o.number, kErrorValue) << Name(formula);
    }
}

} // namespace
