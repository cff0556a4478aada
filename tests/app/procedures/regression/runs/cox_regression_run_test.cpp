// The Cox regression computation on worksheets built by the harness: the
// reading and its design (gaps closed, dummy columns, the curve factor),
// the partial-likelihood fit with Breslow's ties, the baseline survival,
// the profile risks, the linear predictor, the failed fits and the pages
// of bad input.
//
// Every expected number is R's (survival 3.5), printed by
// ../r/cox_regression.R: "written out" is the iteration in base R as this
// fit does it (compared at 1e-10), "coxph" is survival::coxph(...,
// ties = "breslow", control = coxph.control(eps = 1e-12, iter.max = 100))
// (coefficients at 1e-6 relative, standard errors at 1e-4: the fit stops
// when -2LL moves by at most 1e-4 and takes its standard errors one step
// before its coefficients).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/variables_list.h"
#include "app/procedures/regression/cox_computation.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/work_vectors.h"
#include "platform/testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using P = CoxParameters;

constexpr double kLargest = std::numeric_limits<double>::max();

struct Free {
    void operator()(P* p) const { FreeCoxRegressionRecords(p); }
};
using Record = std::unique_ptr<P, Free>;

std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<double> kTime = {2, 3, 5, 5, 5, 7, 8, 9, 11, 12};
const std::vector<double> kStatus = {1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
const std::vector<double> kX = {1.2, 0.5, 2.3, 1.1, 0.7, 3.1, 2.2, 0.4, 1.9, 2.8};
const std::vector<double> kZ = {0, 1, 1, 0, 1, 0, 1, 1, 0, 0};
// x on a grid of quarters, exact also after adding 10^9.
const std::vector<double> kXq = {1.25, 0.5, 2.25, 1, 0.75, 3, 2.25, 0.5, 2, 2.75};
const std::vector<std::u16string> kG = {u"A", u"B", u"C", u"B", u"B", u"A", u"C", u"B", u"A", u"C"};

std::vector<double> Plus(std::vector<double> v, double shift)
{
    for (double& x : v) x += shift;
    return v;
}

Record NewRecord(std::initializer_list<std::pair<int, const char16_t*>> covariates)
{
    Record p(NewCoxParameters());
    CopyString(WideSpan(p->timeName, kNameCapacity), WideView(u"Time"));
    CopyString(WideSpan(p->endpointName, kNameCapacity), WideView(u"Status"));
    for (const auto& [slot, name] : covariates)
        CopyString(WideSpan(p->covariateNames[slot], kNameCapacity), WideView(name));
    p->pEnter = 0.05;
    p->pRemove = 0.1;
    return p;
}

void MarkCategorical(const char16_t* name) { SetVariableOrFilterLabel(1, WideView(name), WideView(u""), 1); }

class CoxRuns : public ProcedureTest
{
protected:
    static bool Compute(P& p, RunCapture& run)
    {
        bool result = false;
        harness().CaptureAction([&] { result = ComputeCoxRegression(p); }, run);
        EndLongOperation();
        return result;
    }
    // A computation that must give a report.
    static void ComputeFine(P& p)
    {
        RunCapture run;
        ASSERT_TRUE(Compute(p, run));
        EXPECT_TRUE(run.pages.empty());
    }
    static void BuildHand(double shift = 0.0)
    {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", kTime), NumberColumn(u"Status", kStatus),
                                              NumberColumn(u"X", shift == 0.0 ? kX : Plus(kXq, shift)), NumberColumn(u"Z", kZ),
                                              TextColumn(u"Group", kG)}));
    }
};

void ExpectRelative(double actual, double expected, double bound, const std::string& what)
{
    EXPECT_NEAR(actual, expected, bound * std::fabs(expected)) << what;
}

// Hand table, x + z: every field of the fit, the baseline and the linear
// predictor. Covariates in slots 2 and 5 move to slots 1 and 2.
TEST_F(CoxRuns, HandFitEqualsTheWrittenOutIterationAndCoxph)
{
    BuildHand();
    Record p = NewRecord({{2, u"X"}, {5, u"Z"}});
    ComputeFine(*p);
    EXPECT_EQ(std::u16string(p->covariateNames[1]), u"X");
    EXPECT_EQ(std::u16string(p->covariateNames[2]), u"Z");
    ASSERT_EQ(p->columnCount, 2);
    ASSERT_EQ(p->caseCount, 10);
    EXPECT_EQ(p->eventCount, 7);
    ASSERT_FALSE(p->fitFailed);
    const CoxFit& f = p->currentFit;
    ASSERT_EQ(p->modelColumnCount, 2);
    EXPECT_EQ(f.iterations, 10);
    // written(hand$time, hand$status, cbind(x, z))
    ExpectRelative(f.minus2LogLikelihood, 18.9863945638294, 1e-10, "-2LL");
    ExpectRelative(f.nullMinus2LogLikelihood, 19.725331116031747, 1e-10, "null -2LL");
    ExpectRelative(f.chiSquared, 0.73893655220234677, 1e-10, "chi-squared");
    const double coef[] = {-0.28727115881109344, 0.29526070353963541};
    const double se[] = {0.57380482922634135, 1.13998545629888492};
    const double pv[] = {0.61662265468960709, 0.79563221485857238};
    // coxph(Surv(time, status) ~ x + z, ties = "breslow")
    const double rCoef[] = {-0.28727115960750349, 0.29526070698348589};
    const double rSe[] = {0.57381279936333396, 1.14001168676252340};
    const double rP[] = {0.61662754854422808, 0.79563681060755564};
    for (int k = 0; k < 2; ++k) {
        ExpectRelative(f.coefficients[k], coef[k], 1e-10, "b");
        ExpectRelative(f.standardErrors[k], se[k], 1e-10, "se");
        ExpectRelative(f.pValues[k], pv[k], 1e-10, "P");
        ExpectRelative(f.coefficients[k], rCoef[k], 1e-6, "coxph b");
        ExpectRelative(f.standardErrors[k], rSe[k], 1e-4, "coxph se");
        ExpectRelative(f.pValues[k], rP[k], 1e-4, "coxph P");
    }
    // -2 * fit$loglik
    EXPECT_NEAR(f.minus2LogLikelihood, 18.986394464849980, 1e-4);
    // colMeans(X), sqrt(colMeans(sweep(X, 2, colMeans(X))^2))
    ExpectRelative(p->columnMean[0], 1.62, 1e-14, "mean x");
    ExpectRelative(p->columnSD[0], 0.92173748974423297, 1e-14, "sd x");
    ExpectRelative(p->columnSD[1], 0.5, 1e-14, "sd z");
    ExpectRelative(p->meanRisk, 0.7277854938532512, 1e-10, "mean risk");
    // The baseline: one row per event time (5 holds a tie of two), the
    // last event alone at risk dropping the survival to 0.
    const double times[] = {2, 5, 7, 9, 11, 12};
    const double survival[] = {0.90612106015818372, 0.70713652944017602, 0.56081127863340696,
                               0.35058649060632352, 0.12349477278233345, 0};
    const double hazard[] = {0.13545524363228212, 0.47614513302052958, 0.79469958753368164,
                             1.44018786895628792, 2.87386388863738285, kLargest};
    ASSERT_EQ(p->baselineRowCount, 6);
    for (int r = 0; r < 6; ++r) {
        const BaselineSurvivalRow& row = p->baselineTable[r];
        EXPECT_EQ(row.time, times[r]);
        if (r == 5) {
            EXPECT_EQ(row.survival, 0.0);
            EXPECT_EQ(row.cumulativeHazard, kLargest);
        } else {
            ExpectRelative(row.survival, survival[r], 1e-10, "S");
            ExpectRelative(row.cumulativeHazard, hazard[r], 1e-10, "H0");
        }
    }
    // The curve range leaves out the row where the survival is 0.
    ExpectRelative(p->curveMin, 100 * survival[4], 1e-10, "curve min");
    ExpectRelative(p->curveMax, 100 * survival[0], 1e-10, "curve max");
    // predict(fit, type = "lp", reference = "zero")
    const double lp[] = {-0.344725391529004166, 0.151625127179734143, -0.365462960113772051, -0.315998275568253884,
                         0.094170895258233467,  -0.890540594783260864, -0.336735844153021879, 0.180352243140484481,
                         -0.545815203254256587, -0.804359246901009683};
    for (int c = 0; c < 10; ++c) {
        ExpectRelative(GetWorkValue(kCoxLinearPredictorVector, c + 1), lp[c], 1e-6, "lp");
        EXPECT_EQ(WorkRowNumbers[c + 1], c + 1);
    }
    EXPECT_EQ(p->minTime, 2.0);
    EXPECT_EQ(p->maxTime, 12.0);
}

// A categorical covariate with levels A, B, C whose reference is B (the
// most frequent) gives the columns A and C; as the curve factor it gives
// one profile per level, whichever case the curve factor's name is typed
// in.
TEST_F(CoxRuns, CategoricalCovariateAndCurveFactorProfiles)
{
    for (const char16_t* curveName : {u"Group", u"group"}) {
        SCOPED_TRACE(std::u16string(curveName).size());
        BuildHand();
        MarkCategorical(u"Group");
        Record p = NewRecord({{1, u"X"}, {2, u"Group"}});
        CopyString(WideSpan(p->curveFactorName, kNameCapacity), WideView(curveName));
        ComputeFine(*p);
        ASSERT_EQ(p->columnCount, 3);
        EXPECT_EQ(std::u16string(p->columnLabels[1]), u"Group=\"A\"");
        EXPECT_EQ(std::u16string(p->columnLabels[2]), u"Group=\"C\"");
        EXPECT_EQ(p->curveFactorIndex, 2);
        ASSERT_EQ(p->curveFactorLevelCount, 3);
        EXPECT_TRUE(p->curvesPerLevel);
        EXPECT_TRUE(p->curveFactorIsCategorical);
        ASSERT_FALSE(p->fitFailed);
        // written out, x + g: coef; coxph(Surv(time, status) ~ x + g), reference B
        const double coef[] = {-0.82130078575695842, 1.46475672196438356, 0.59752046335598563};
        const double se[] = {1.1174407919028100, 1.8889762605071825, 2.4853971270942710};
        const double rCoef[] = {-0.82130080576502518, 1.46475674445614734, 0.59752032026309165};
        const double rSe[] = {1.1175112088155339, 1.8890043090130517, 2.4856032224329287};
        for (int k = 0; k < 3; ++k) {
            ExpectRelative(p->currentFit.coefficients[k], coef[k], 1e-10, "b");
            ExpectRelative(p->currentFit.standardErrors[k], se[k], 1e-10, "se");
            ExpectRelative(p->currentFit.coefficients[k], rCoef[k], 1e-6, "coxph b");
            ExpectRelative(p->currentFit.standardErrors[k], rSe[k], 1e-4, "coxph se");
        }
        EXPECT_NEAR(p->currentFit.minus2LogLikelihood, 17.735651010993028, 1e-10 * 17.7);
        // exp(sum(coef * profile)) for A, B, C, x at its mean
        const double risk[] = {1.14367807346035599, 0.26434313316821295, 0.48047176713069784};
        for (int l = 0; l < 3; ++l) ExpectRelative(CoxProfileRisk(*p, l), risk[l], 1e-10, "profile");
    }
}

// Fourteen continuous covariates before a categorical curve factor of four
// levels: its columns 15 to 17 still belong to it, so the curves per level
// stay and each profile adds its own dummy's coefficient.
TEST_F(CoxRuns, CurveFactorBeyondFifteenColumnsKeepsItsColumns)
{
    const int n = 40;
    std::vector<Column> columns;
    std::vector<double> time(n), status(n);
    std::vector<std::u16string> level(n);
    for (int i = 0; i < n; ++i) {
        time[static_cast<size_t>(i)] = 1 + (i * 7) % 23;
        status[static_cast<size_t>(i)] = i % 4 == 3 ? 0 : 1;
        // Levels in runs of three: a level (i * 3) % 4 orders the events
        // within the risk sets (monotone likelihood: the fit fails).
        level[static_cast<size_t>(i)] = std::u16string(1, static_cast<char16_t>(u'A' + (i / 3) % 4));
    }
    columns.push_back(NumberColumn(u"Time", time));
    columns.push_back(NumberColumn(u"Status", status));
    std::vector<std::u16string> names;
    for (int c = 0; c < 14; ++c) {
        std::vector<double> v(n);
        for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = std::sin(1.0 + i * (c + 1) * 0.37) + 0.01 * c;
        names.push_back(u"V" + std::u16string(1, static_cast<char16_t>(u'a' + c)));
        columns.push_back(NumberColumn(names.back(), v));
    }
    columns.push_back(TextColumn(u"F", level));
    ASSERT_TRUE(harness().BuildWorksheet(columns));
    MarkCategorical(u"F");
    Record p = NewRecord({});
    for (int c = 0; c < 14; ++c)
        CopyString(WideSpan(p->covariateNames[c + 1], kNameCapacity), WideView(names[static_cast<size_t>(c)]));
    CopyString(WideSpan(p->covariateNames[15], kNameCapacity), WideView(u"F"));
    CopyString(WideSpan(p->curveFactorName, kNameCapacity), WideView(u"F"));
    ComputeFine(*p);
    ASSERT_EQ(p->columnCount, 17);
    for (int j = 15; j <= 17; ++j) EXPECT_TRUE(CoxColumnOfSlot(*p, j, 15)) << j;
    EXPECT_FALSE(CoxColumnOfSlot(*p, 14, 15));
    ASSERT_FALSE(p->fitFailed);
    EXPECT_TRUE(p->curvesPerLevel);
    int32_t reference = -1;
    for (int l = 0; l < 4; ++l)
        if (p->curveFactorLevels[l].isReference) reference = l;
    ASSERT_GE(reference, 0);
    double base = 0.0;
    for (int k = 0; k < 14; ++k) base += p->currentFit.coefficients[k] * p->columnMean[k];
    for (int l = 0; l < 4; ++l) {
        double lp = base;
        if (l != reference) lp += p->currentFit.coefficients[14 + (l > reference ? l - 1 : l)];
        ExpectRelative(CoxProfileRisk(*p, l), std::exp(lp), 1e-12, "profile");
    }
}

// The lung data: sex and ecog (categorical, reference 1, the most
// frequent), the end point coded 2 = event, 1 = censored; the case whose
// ecog is missing is not a case.
TEST_F(CoxRuns, LungFitEqualsCoxph)
{
    std::string csv = ReadFixture("lung.csv");
    csv.replace(0, csv.find('\n'), "Time,Status,Ecog,Sex");
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    MarkCategorical(u"Ecog");
    Record p = NewRecord({{1, u"Sex"}, {2, u"Ecog"}});
    ValueCodingTable& c = p->endpointCoding;
    c.valueCount = 2;
    c.values[0] = 2;
    c.valueCodes[0] = 1;
    c.values[1] = 1;
    c.valueCodes[1] = 0;
    ComputeFine(*p);
    EXPECT_EQ(p->caseCount, 227);
    ASSERT_EQ(p->columnCount, 4);
    ASSERT_FALSE(p->fitFailed);
    const CoxFit& f = p->currentFit;
    // lung written out: coef, se
    const double coef[] = {-0.54429887668548449, -0.41782539642109928, 0.52796675470594834, 1.63194252760384728};
    const double se[] = {0.16814139028248992, 0.19945027838565463, 0.18744132656081933, 1.01869571799430703};
    // coxph(Surv(time, event) ~ sex + factor(ecog), ref 1, ties = "breslow")
    const double rCoef[] = {-0.54429887668548538, -0.41782539642110023, 0.52796675470594800, 1.63194252760384817};
    const double rSe[] = {0.16814139048265633, 0.19945027886098399, 0.18744132654048520, 1.01869572318859647};
    for (int k = 0; k < 4; ++k) {
        ExpectRelative(f.coefficients[k], coef[k], 1e-10, "b");
        ExpectRelative(f.standardErrors[k], se[k], 1e-10, "se");
        ExpectRelative(f.coefficients[k], rCoef[k], 1e-6, "coxph b");
        ExpectRelative(f.standardErrors[k], rSe[k], 1e-4, "coxph se");
    }
    EXPECT_EQ(f.iterations, 11);
    ExpectRelative(f.minus2LogLikelihood, 1459.965535710385, 1e-10, "-2LL");
    ExpectRelative(f.nullMinus2LogLikelihood, 1489.3856385323218, 1e-10, "null -2LL");
    // -2 * fitl$loglik
    EXPECT_NEAR(f.minus2LogLikelihood, 1459.9655357103868, 1e-4);
    // lung written out: first baseline rows (time, S, H0)
    ASSERT_GT(p->baselineRowCount, 3);
    const double rows[3][3] = {{5, 0.99603040155348233, 0.0084421090718910779},
                               {11, 0.98420490538243588, 0.0337921518216796404},
                               {12, 0.98021224178195121, 0.0424199616372577526}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(p->baselineTable[r].time, rows[r][0]);
        ExpectRelative(p->baselineTable[r].survival, rows[r][1], 1e-10, "S");
        ExpectRelative(p->baselineTable[r].cumulativeHazard, rows[r][2], 1e-10, "H0");
    }
}

// The ovarian data, age + ecog.ps: no tied times, so the baseline survival
// at the covariate means is the Kalbfleisch-Prentice estimate.
TEST_F(CoxRuns, OvarianFitAndBaselineEqualCoxphAndSurvfit)
{
    std::string csv = ReadFixture("ovarian.csv");
    csv.replace(0, csv.find('\n'), "Time,Status,Age,Ecog");
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    Record p = NewRecord({{1, u"Age"}, {2, u"Ecog"}});
    ComputeFine(*p);
    EXPECT_EQ(p->caseCount, 26);
    EXPECT_EQ(p->eventCount, 12);
    ASSERT_EQ(p->columnCount, 2);
    ASSERT_FALSE(p->fitFailed);
    const CoxFit& f = p->currentFit;
    // ovarian written out: m2ll, coef, se
    const double coef[] = {0.161501220364659609, 0.018661860233260372};
    const double se[] = {0.049922579290851678, 0.599084573488196770};
    // coxph(Surv(futime, fustat) ~ age + ecog.ps, ties = "breslow")
    const double rCoef[] = {0.161501220364668380, 0.018661860233281993};
    const double rSe[] = {0.049922587261013826, 0.599084587762435894};
    for (int k = 0; k < 2; ++k) {
        ExpectRelative(f.coefficients[k], coef[k], 1e-10, "b");
        ExpectRelative(f.standardErrors[k], se[k], 1e-10, "se");
        ExpectRelative(f.coefficients[k], rCoef[k], 1e-6, "coxph b");
        ExpectRelative(f.standardErrors[k], rSe[k], 1e-4, "coxph se");
    }
    ExpectRelative(f.minus2LogLikelihood, 55.675323392027714, 1e-10, "-2LL");
    // -2 * fito$loglik
    EXPECT_NEAR(f.minus2LogLikelihood, 55.675323392026499, 1e-4);
    EXPECT_NEAR(f.nullMinus2LogLikelihood, 69.969880742325117, 1e-4);
    // ovarian written out: baseline rows (time, S, H0), and
    // survfit(fito, newdata = means, stype = 1): survival
    const double rows[12][4] = {
        {59, 0.98690926512474697, 1.4742934351284824e-06, 0.98690927387781491},
        {115, 0.97039571386358037, 3.3622149603352500e-06, 0.97039573255080724},
        {156, 0.95017766656299130, 5.7178933719106262e-06, 0.95017769610486968},
        {268, 0.92279033508799835, 8.9901094288634150e-06, 0.92279037439157019},
        {329, 0.88701703782437069, 1.3413699187998231e-05, 0.88701708243301247},
        {353, 0.85024539493096640, 1.8150707322204538e-05, 0.85024544417425607},
        {365, 0.80905130734997921, 2.3707084791880835e-05, 0.80905135985854937},
        {431, 0.76028807046252300, 3.0662244996178075e-05, 0.76028812646837107},
        {464, 0.70879707310596218, 3.8508346605112346e-05, 0.70879713296561209},
        {475, 0.65535679193764540, 4.7278745448133252e-05, 0.65535685488549744},
        {563, 0.57658642499664159, 6.1605793864251589e-05, 0.57658648339615282},
        {638, 0.49790375722426244, 7.8021000956167658e-05, 0.49790381042216642}};
    ASSERT_EQ(p->baselineRowCount, 12);
    for (int r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(p->baselineTable[r].time, rows[r][0]);
        ExpectRelative(p->baselineTable[r].survival, rows[r][1], 1e-10, "S");
        ExpectRelative(p->baselineTable[r].cumulativeHazard, rows[r][2], 1e-10, "H0");
        ExpectRelative(p->baselineTable[r].survival, rows[r][3], 1e-6, "survfit S");
    }
}

// The labels of the design columns come back whole from the work file that
// describes the design, a name of 263 characters included.
TEST_F(CoxRuns, DesignLabelsKeepLongNames)
{
    const std::u16string name(kNameLength, u'x');
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", kTime), NumberColumn(u"Status", kStatus),
                                          NumberColumn(name, kX), TextColumn(u"Group", kG)}));
    MarkCategorical(u"Group");
    Record p = NewRecord({{1, name.c_str()}, {2, u"Group"}});
    ComputeFine(*p);
    ASSERT_EQ(p->columnCount, 3);
    EXPECT_EQ(std::u16string(p->columnLabels[0]), name);
    EXPECT_EQ(std::u16string(p->columnLabels[1]), u"Group=\"A\"");
    EXPECT_EQ(std::u16string(p->columnLabels[2]), u"Group=\"C\"");
    EXPECT_FALSE(p->fitFailed);
}

// A covariate around 10^9 with a spread of a few units keeps its digits:
// the fit equals the one on the unshifted covariate.
TEST_F(CoxRuns, LargeMeanCovariateFitsLikeTheUnshiftedOne)
{
    BuildHand(1e-300);
    Record a = NewRecord({{1, u"X"}, {2, u"Z"}});
    ComputeFine(*a);
    BuildHand(1e9);
    Record b = NewRecord({{1, u"X"}, {2, u"Z"}});
    ComputeFine(*b);
    ASSERT_FALSE(a->fitFailed);
    ASSERT_FALSE(b->fitFailed);
    for (int k = 0; k < 2; ++k) {
        ExpectRelative(b->currentFit.coefficients[k], a->currentFit.coefficients[k], 1e-9, "b");
        ExpectRelative(b->currentFit.standardErrors[k], a->currentFit.standardErrors[k], 1e-9, "se");
    }
    ExpectRelative(b->columnSD[0], a->columnSD[0], 1e-9, "sd");
}

// Designs without a model: the fit fails with its reason, never a P of 0
// with a standard error of 0.
TEST_F(CoxRuns, DesignsWithoutAModelFailWithTheirReason)
{
    struct Case {
        const char* what;
        std::vector<double> status;
        std::vector<double> second;
        CoxFitFailure failure;
    };
    const std::vector<double> copy = kX;
    const std::vector<double> twice = Plus(Plus(kX, 0), 0);
    std::vector<double> doubled = kX;
    for (double& v : doubled) v = 2 * v + 1;
    const Case cases[] = {
        {"a covariate copying another", kStatus, copy, CoxFitFailure::kSingularInformation},
        {"a linear function of another", kStatus, doubled, CoxFitFailure::kSingularInformation},
        {"all cases censored", std::vector<double>(10, 0.0), kZ, CoxFitFailure::kSingularInformation},
        {"a constant covariate", kStatus, std::vector<double>(10, 3.0), CoxFitFailure::kConstantColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"Time", kTime), NumberColumn(u"Status", c.status), NumberColumn(u"X", kX),
             NumberColumn(u"W", c.second)}));
        Record p = NewRecord({{1, u"X"}, {2, u"W"}});
        ComputeFine(*p);
        EXPECT_TRUE(p->fitFailed);
        EXPECT_EQ(p->fitFailure, c.failure);
        harness().CloseResultsWindows();
    }
    (void)twice;
}

// A covariate that orders the events perfectly: the likelihood grows
// without bound as its coefficient does. The stop on -2LL ends the
// iteration where the likelihood flattens (b 1.4, SE 30.5 for the first
// table), so the fit fails with its reason and names the column, never a
// finite coefficient with a huge standard error reported as a result. R
// agrees (coxph "Ran out of iterations and did not converge", or "Loglik
// converged before variable ...; coefficient may be infinite"; script
// ../r/cox_regression.R). The ordinary fits of the other tests are not
// flagged.
TEST_F(CoxRuns, AMonotoneLikelihoodFailsTheFitAndNamesItsColumn)
{
    struct Case {
        const char* what;
        std::vector<double> time;
        std::vector<double> status;
        std::vector<double> x;
        std::vector<double> z; // empty: x alone
        int32_t column;
    };
    const Case cases[] = {
        // The earlier the time, the larger x: every event has the largest risk.
        {"x alone orders the events", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, {60, 50, 40, 30, 20, 10}, {}, 0},
        // z falls with time, the censored case at 5 below the events there;
        // x is the hand table's.
        {"the second covariate orders the events", kTime, kStatus, kX, {10, 9, 8, 7.5, 8, 6, 5, 4, 3, 2}, 1},
        // Three cases: the first event has the smallest x of its risk set,
        // the last is alone in its own.
        {"three cases", {1, 2, 3}, {1, 0, 1}, {1, 3, 2}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Column> columns = {NumberColumn(u"Time", c.time), NumberColumn(u"Status", c.status),
                                       NumberColumn(u"X", c.x)};
        if (!c.z.empty()) columns.push_back(NumberColumn(u"Z", c.z));
        ASSERT_TRUE(harness().BuildWorksheet(columns));
        Record p = c.z.empty() ? NewRecord({{1, u"X"}}) : NewRecord({{1, u"X"}, {2, u"Z"}});
        ComputeFine(*p);
        EXPECT_TRUE(p->fitFailed);
        EXPECT_EQ(p->fitFailure, CoxFitFailure::kMonotoneLikelihood);
        EXPECT_EQ(p->currentFit.failedColumn, c.column);
    }
}

// The rule alone, in standardised units: the last Newton step, the
// coefficient and its standard error must all point to a coefficient
// growing without bound.
TEST(CoxMonotoneRule, FlagsOnlyAStepThatStaysLargeWithAnInfiniteLookingError)
{
    const struct {
        double step, coefficient, standardError;
        bool flagged;
    } cases[] = {
        {1.70782, 23.9988, 521.463, true},    // the first table above, at its stop
        {-0.816475, -9.42596, 159.087, true}, // three cases
        {-3e-4, -0.757, 1.03, false},         // the largest last step of the ordinary fits here
        {0.5, 0.2, 3.0, false},               // a large step with an ordinary standard error
        {0.04, 0.2, 500.0, false},            // an almost flat likelihood that has converged
        {0.5, 80.0, 500.0, false},            // a step small beside a large coefficient
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoxStepLooksMonotone(c.step, c.coefficient, c.standardError), c.flagged)
            << c.step << " " << c.coefficient << " " << c.standardError;
}

// Fewer than 3 cases give the no-data page and false; 3 are enough. A
// curve factor of 9 levels gives its message page only.
TEST_F(CoxRuns, BadInputPages)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", {1, 2}), NumberColumn(u"Status", {1, 0}),
                                          NumberColumn(u"X", {1, 2})}));
    {
        Record p = NewRecord({{1, u"X"}});
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run));
        ASSERT_EQ(run.pages.size(), 1u);
        EXPECT_EQ(run.pages[0].parsed.ValueOf(u"Survival time"), u"Time") << run.pages[0].parsed.CellsText();
        harness().CloseResultsWindows();
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", {1, 2, 3}), NumberColumn(u"Status", {1, 0, 1}),
                                          NumberColumn(u"X", {1, 3, 2})}));
    {
        Record p = NewRecord({{1, u"X"}});
        RunCapture run;
        EXPECT_TRUE(Compute(*p, run));
        EXPECT_TRUE(run.pages.empty());
        EXPECT_EQ(p->caseCount, 3);
    }
    std::vector<double> t(18), s(18), f(18);
    for (int i = 0; i < 18; ++i) {
        t[static_cast<size_t>(i)] = i + 1;
        s[static_cast<size_t>(i)] = i % 2;
        f[static_cast<size_t>(i)] = i % 9;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", t), NumberColumn(u"Status", s),
                                          NumberColumn(u"F", f)}));
    {
        Record p = NewRecord({{1, u"F"}});
        CopyString(WideSpan(p->curveFactorName, kNameCapacity), WideView(u"F"));
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run));
        EXPECT_EQ(p->curveFactorState, 1);
        EXPECT_EQ(run.pages.size(), 1u);
        harness().CloseResultsWindows();
    }
}

// A design description that cannot be read back, a column store that
// refuses a write while the cases are read or a read while the model is
// fitted, and each block of the computation's own that
// cannot be had: the out-of-memory message, and the run ends with false. A
// failure of the reading leaves no cases, so the no-data page follows the
// message; a later one shows nothing more.
TEST_F(CoxRuns, AFailedStoreOrAllocationShowsItsMessageAndEndsTheRun)
{
    BuildHand();
    {
        // The design description cannot be read back.
        Record p = NewRecord({{1, u"X"}, {2, u"Z"}});
        RunCapture run;
        QvFailFileCall(QV_FAULT_READFILE, 1);
        EXPECT_FALSE(Compute(*p, run));
        QvFailFileCall(QV_FAULT_READFILE, 0);
        EXPECT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(run.pages.size(), 1u) << "the no-data page";
        harness().CloseResultsWindows();
    }
    for (uint64_t write : {uint64_t{1}, uint64_t{9}, uint64_t{20}}) {
        SCOPED_TRACE(write);
        Record p = NewRecord({{1, u"X"}, {2, u"Z"}});
        RunCapture run;
        FailColumnStoreWrite(write);
        EXPECT_FALSE(Compute(*p, run));
        FailColumnStoreWrite(0);
        EXPECT_EQ(run.messageBoxes.size(), 1u);
        ASSERT_EQ(run.pages.size(), 1u) << "the no-data page";
        EXPECT_EQ(run.pages[0].parsed.ValueOf(u"Survival time"), u"Time") << run.pages[0].parsed.CellsText();
        harness().CloseResultsWindows();
    }
    // The store in files, too long for its buffers: a read the disk refuses
    // while the model is fitted, in the first fit or a later one.
    std::vector<double> t(9000), s(9000), x(9000), z(9000);
    for (size_t i = 0; i < t.size(); ++i) {
        t[i] = static_cast<double>(i % 700 + 1);
        s[i] = i % 3 == 0 ? 0 : 1;
        x[i] = static_cast<double>(i * 37 % 101) / 10.0;
        z[i] = static_cast<double>(i * 11 % 7);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", t), NumberColumn(u"Status", s),
                                          NumberColumn(u"X", x), NumberColumn(u"Z", z)}));
    for (UINT read : {4u, 12u}) {
        SCOPED_TRACE(read);
        Record p = NewRecord({{1, u"X"}, {2, u"Z"}});
        p->selectionMethod = 3;
        RunCapture run;
        FailColumnStoreAllocation(1);
        QvFailFileCall(QV_FAULT_READFILE, read);
        EXPECT_FALSE(Compute(*p, run));
        QvFailFileCall(QV_FAULT_READFILE, 0);
        FailColumnStoreAllocation(0);
        EXPECT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_TRUE(run.pages.empty());
    }
    BuildHand();
    uint32_t nth = 1;
    for (;; ++nth) {
        SCOPED_TRACE(nth);
        ASSERT_LT(nth, 200u);
        Record p = NewRecord({{1, u"X"}, {2, u"Z"}});
        RunCapture run;
        FailCoxAllocation(nth);
        const bool answer = Compute(*p, run);
        FailCoxAllocation(0);
        if (answer) {
            // Past the last allocation: the run is whole again.
            EXPECT_TRUE(run.messageBoxes.empty());
            EXPECT_TRUE(run.pages.empty());
            EXPECT_FALSE(p->fitFailed);
            break;
        }
        EXPECT_EQ(run.messageBoxes.size(), 1u);
        // The reading's own blocks (labels, owners) come first.
        EXPECT_EQ(run.pages.size(), nth <= 2 ? 1u : 0u);
        harness().CloseResultsWindows();
    }
    EXPECT_GT(nth, 20u) << "the fits, the means, the work arrays and the baseline table were all tried";
}

// Variable selection on the veteran data: trt, karno, diagtime, age,
// prior and celltype (categorical: the dummies adeno, large, squamous,
// reference smallcell), celltype also the curve factor.
TEST_F(CoxRuns, SelectionEqualsTheBaseRLoopOverCoxph)
{
    struct Case {
        const char* what;
        int32_t method;
        std::vector<int32_t> columns;
    };
    // veteran forward / stepwise / backward: design columns (from 1), less 1
    const Case cases[] = {
        {"forward", 1, {1, 5, 7}},
        {"stepwise", 3, {1, 5, 7}},
        {"backward", 2, {0, 1, 6, 7}},
        {"enter", 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    std::string csv = ReadFixture("veteran.csv");
    csv.replace(0, csv.find('\n'), "Trt,Celltype,Time,Status,Karno,Diagtime,Age,Prior");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
        MarkCategorical(u"Celltype");
        Record p = NewRecord(
            {{1, u"Trt"}, {2, u"Karno"}, {3, u"Diagtime"}, {4, u"Age"}, {5, u"Prior"}, {6, u"Celltype"}});
        CopyString(WideSpan(p->curveFactorName, kNameCapacity), WideView(u"Celltype"));
        p->selectionMethod = c.method;
        ComputeFine(*p);
        ASSERT_EQ(p->columnCount, 8);
        EXPECT_EQ(std::u16string(p->columnLabels[5]), u"Celltype=\"adeno\"");
        ASSERT_FALSE(p->fitFailed);
        ASSERT_EQ(p->modelColumnCount, static_cast<int32_t>(c.columns.size()));
        for (size_t k = 0; k < c.columns.size(); ++k) EXPECT_EQ(p->currentFit.modelColumns[k], c.columns[k]);
        const bool allCells = c.method == 0;
        EXPECT_EQ(p->curveFactorState, allCells ? 0 : 2);
        EXPECT_EQ(p->curvesPerLevel, allCells);
        if (c.method == 3) {
            // veteran stepwise final: coef, se
            const double coef[] = {-0.03295349184270150, 0.58658855012974476, -0.54074457750699845};
            const double se[] = {0.0049937487292484014, 0.2394403126698404216, 0.2280440301061886221};
            for (int k = 0; k < 3; ++k) {
                ExpectRelative(p->currentFit.coefficients[k], coef[k], 1e-6, "b");
                ExpectRelative(p->currentFit.standardErrors[k], se[k], 1e-4, "se");
            }
        }
    }
}

// Esc at any poll of the computation ends it with false and no page; the
// record stays releasable.
TEST_F(CoxRuns, EscAtAnyPollReportsNothing)
{
    std::string csv = ReadFixture("lung.csv");
    csv.replace(0, csv.find('\n'), "Time,Status,Ecog,Sex");
    const std::string rows = csv.substr(csv.find('\n') + 1);
    for (int k = 0; k < 19; ++k) csv += rows;
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    auto make = [] {
        Record p = NewRecord({{1, u"Sex"}, {2, u"Ecog"}});
        p->selectionMethod = 3;
        p->endpointCoding.valueCount = 2;
        p->endpointCoding.values[0] = 2;
        p->endpointCoding.valueCodes[0] = 1;
        p->endpointCoding.values[1] = 1;
        return p;
    };
    const uint64_t before = LongOperationPollCount();
    Record count = make();
    RunCapture first;
    ASSERT_TRUE(Compute(*count, first));
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_GT(polls, 2u);
    for (uint64_t at : {uint64_t{1}, polls / 3, polls / 2 + 1, polls}) {
        SCOPED_TRACE(at);
        Record p = make();
        RunCapture run;
        bool answer = true;
        harness().CaptureAction(
            [&] {
                PressEscAtPoll(at);
                answer = ComputeCoxRegression(*p);
            },
            run);
        PressEscAtPoll(0);
        EndLongOperation();
        EXPECT_FALSE(answer);
        EXPECT_TRUE(run.pages.empty());
    }
}

} // namespace

namespace {

// A row whose categorical covariate is empty is left out; read as all its
// dummies 0 it would be counted at the reference level.
TEST_F(CoxRuns, ARowWithoutTheCategoricalCovariateIsLeftOut)
{
    std::vector<std::u16string> g = kG;
    g[3] = u"";
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", kTime), NumberColumn(u"Status", kStatus),
                                          TextColumn(u"Group", g)}));
    MarkCategorical(u"Group");
    Record p = NewRecord({{1, u"Group"}});
    ComputeFine(*p);
    EXPECT_EQ(p->caseCount, 9);
}

} // namespace
