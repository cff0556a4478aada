// The reference interval depending on a covariate computed headless on a
// worksheet: the two fitted models, the z-scores and the centiles at the
// tabulation values against R's (tests/app/procedures/anova/r/
// covariate_reference_interval.R, the absolute-residual method step by
// step), the tabulation values, the pages of bad input, the bootstrap
// limits by their properties, the block of the three items, the re-run's
// settings and the dialog of kind 13.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/document/procedure_options.h"
#include "app/document/saved_analyses.h"
#include "app/framework/one_variable_dialog.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/procedures/anova/centile_model_fit.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/anova/covariate_reference_interval.h"
#include "app/statsupport/bootstrap.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;

// Sheet A of the R script: 40 ages in 20..80 and a measurement whose
// spread grows with age.
const std::vector<double> kXA = {21,   23.2, 30,   32.6, 35.1, 35.2, 35.4, 36.3, 36.4, 38,   41.9, 42.5, 44,   44.8,
                                 45.9, 46.5, 53,   55.1, 57.1, 57.3, 57.4, 57.5, 59,   61.9, 63.1, 65.8, 66.3, 67,
                                 67.4, 68.3, 69.3, 70.1, 72.2, 72.4, 74.7, 74.9, 75.3, 75.4, 77.5, 78.5};
const std::vector<double> kYA = {3.28, 3.98, 4.73, 4.17, 3.86, 4.78, 5.21, 4.86, 4.25, 5.11, 5.61, 5.24, 5.81, 5.4,
                                 6.11, 5.46, 4.18, 6.99, 5.75, 4.99, 6.35, 6.12, 4.98, 5.66, 5.66, 7.14, 6.94, 6.05,
                                 5.65, 7.13, 6.38, 7.92, 7.83, 7.32, 6.78, 6.61, 6.34, 6.15, 7.19, 8.64};
// Sheet D: a narrow covariate range, where x .. x^4 are nearly collinear.
const std::vector<double> kXD = {50.25, 50.64, 50.77, 51.06, 51.29, 51.35, 51.7,  52.17, 52.52, 52.76,
                                 52.86, 53.25, 53.26, 53.58, 53.68, 54.26, 54.49, 54.54, 54.64, 54.88,
                                 55.82, 55.86, 55.91, 56.27, 56.49, 57.28, 58.08, 58.4,  58.41, 59.8};
const std::vector<double> kYD = {12.57, 16.97, 13.69, 15.77, 15.1,  16.93, 14.59, 15.92, 14.04, 14.68,
                                 14.62, 14.25, 17.24, 15.69, 16.65, 15.2,  13.08, 14.59, 16.04, 14.88,
                                 16.66, 16.88, 16.81, 14.89, 14.47, 15.57, 15.64, 15.92, 14.9,  17};
// Sheet E: the spread vanishes towards the top, so both the model of the
// absolute residuals and the SD model turn negative inside the range.
const std::vector<double> kXE = {20,   22.1, 24.1, 26.2, 28.3, 30.3, 32.4, 34.5, 36.6, 38.6,
                                 40.7, 42.8, 44.8, 46.9, 49,   51,   53.1, 55.2, 57.2, 59.3,
                                 61.4, 63.4, 65.5, 67.6, 69.7, 71.7, 73.8, 75.9, 77.9, 80};
const std::vector<double> kYE = {10.2,  10.36, -5.71, 13.92, 12.39, 10.15, 11.89, 12.62, 9.7,  6.93,
                                 7.75,  10.69, 11.54, 11.39, 10.31, 10.62, 6.02,  11.1,  11.68, 10.08,
                                 9.37,  11.24, 10.33, 9.75,  9.97,  10,    10,    10,    10,   10};

using Params = CovariateReferenceIntervalParams;

struct ParamsDeleter {
    void operator()(Params* p) const { FreeCovariateReferenceIntervalRecords(p); }
};
using ParamsPtr = std::unique_ptr<Params, ParamsDeleter>;

ParamsPtr NewParams()
{
    ParamsPtr p(NewProcedureParams<Params>());
    StartCovariateReferenceIntervalParams(*p);
    CopyString(WideSpan(p->covariate), WideView(u"X"));
    CopyString(WideSpan(p->measurement), WideView(u"Y"));
    return p;
}

void ExpectRelative(double actual, double expected, const char* what, int index)
{
    EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected)) << what << " " << index;
}

// One fitted model as R's summary.lm gives it (the terms' t and P only).
struct ModelExpect {
    std::vector<double> coefficients;
    std::vector<double> se;
    std::vector<double> t;
    std::vector<double> p;
    double r2;
    double adjusted;
    double sigma;
};

void ExpectModel(const CentileModelFit& fit, const ModelExpect& r)
{
    ASSERT_EQ(fit.currentCount + 1, static_cast<int32_t>(r.coefficients.size()));
    EXPECT_EQ(fit.coefficientsValid, 1);
    for (size_t j = 0; j < r.coefficients.size(); ++j) ExpectRelative(fit.coefficients[j], r.coefficients[j], "b", j);
    for (size_t j = 0; j < r.se.size(); ++j) {
        ExpectRelative(fit.standardErrors[j + 1], r.se[j], "se", j);
        ExpectRelative(fit.t[j + 1], r.t[j], "t", j);
        ExpectRelative(fit.p[j + 1], r.p[j], "P", j);
    }
    ExpectRelative(fit.rSquared, r.r2, "R2", 0);
    ExpectRelative(fit.adjustedRSquared, r.adjusted, "adjusted R2", 0);
    ExpectRelative(fit.residualSd, r.sigma, "sigma", 0);
}

struct Case {
    const char* what;
    const std::vector<double>* x;
    const std::vector<double>* y;
    ModelTermSet mean;
    ModelTermSet sd;
    uint8_t log;
    uint8_t power;
    double lambda;
    ModelExpect meanFit;
    ModelExpect sdFit;
    // Cases with a z-score, above 1.645, below -1.645, their mean and SD.
    int32_t zCount, above, below;
    double zMean, zSd;
    std::vector<double> coarse; // the coarse tabulation values 0..count
    // The 2.5th and the 97.5th centile at coarse values 0..count - 1.
    std::vector<double> low, high;
    // Terms dropped for collinearity (term numbers of the mean model).
    std::vector<int32_t> droppedMean;
};

// Rscript covariate_reference_interval.R: run("defaults", ...), run("log",
// ...), run("power -0.5", ...), run("narrow quartic", ...), run("sd to
// zero", ...): the coefficients, summary()$coefficients[-1, 2:4],
// r.squared, adj.r.squared and sigma of the weighted fits, the z-scores
// and the centiles mean + sign z_p sd transformed back.
const Case kCases[] = {
    {"defaults: cubic mean, quadratic SD", &kXA, &kYA, 0xE0, 0x60, 0, 0, 1.0,
     {{-1.1692299191894771, 0.31807677315810623, -0.0055232728972373739, 3.6818186708605925e-05},
      {0.13140459293952123, 0.0030564663595889353, 2.1871217295079395e-05},
      {2.420590985769429, -1.8070779283761527, 1.6834082077767711},
      {0.020666861474402744, 0.079113619298016719, 0.10094991889577591},
      0.83551218995477272, 0.82180487245100375, 1.2615906999642565},
     {{-0.277472480681692, 0.02596986354143567, -0.00014162091607285997},
      {0.017231417215794253, 0.00018453094591521955},
      {1.5071229032532385, -0.76746431537789839},
      {0.14027052101085316, 0.44767561000428424},
      0.43563153848059016, 0.40512513515521675, 1.2172956286699037},
     40, 1, 2, -7.3260990114076735e-06, 0.96039172536770323,
     {30, 40, 50, 60, 70, 80},
     {3.6628695609502984, 4.0249195244272311, 4.2214657688931974, 4.4734174145998367, 5.0016835817987726},
     {5.1295678573945711, 6.1210171173842749, 6.8359338995030816, 7.4952273240026308, 8.3198065111345443},
     {}},
    {"log10: mean in sqrt(x) and x, SD in x", &kXA, &kYA, 0x30, 0x20, 1, 0, 1.0,
     {{0.11872429028995335, 0.11105416159913642, -0.0031898628290279755},
      {0.084255356664248174, 0.0060443562773936218},
      {1.3180664826057249, -0.52774235710729345},
      {0.19558371928613236, 0.60082897042207939},
      0.71756635933221047, 0.70229967605287058, 1.2350590588419528},
     {{0.041389582185510275, 0.0002055877594697925}, {0.00032878100380066952}, {0.62530303482628957},
      {0.5355096021098682}, 0.01018477887503332, -0.015862990101939589, 1.3023428394732048},
     40, 0, 1, 7.6185650406047803e-06, 0.96355657485316981,
     {30, 40, 50, 60, 70, 80},
     {3.4521262504755215, 3.9469178786359196, 4.3977783290122714, 4.8112241404505003, 5.1910051122394849},
     {5.3028278540658773, 6.1764345129027687, 7.0108710251195934, 7.8136350860038357, 8.5883133930583817},
     {}},
    // lambda < 0 reverses the scale: sign -1 keeps the lower centile below.
    {"power -0.5: sign -1", &kXA, &kYA, 0x60, 0x20, 0, 1, -0.5,
     {{0.59784095980438379, -0.0044108454201494595, 1.9926883520085671e-05},
      {0.0018758731241266871, 1.7563931425284554e-05},
      {-2.3513559437570857, 1.1345343498323772},
      {0.024141066115324888, 0.26386739854439673},
      0.69447649489537988, 0.67796171083567069, 1.2350429857886374},
     {{0.032738656374229874, -0.00011810679769418207}, {0.00016818210499995731}, {-0.70225543730833939},
      {0.48679948525479633}, 0.012811696016835801, -0.013166943561668587, 1.2950551594860158},
     40, 1, 0, -4.0506754719629584e-06, 0.95722705250908424,
     {30, 40, 50, 60, 70, 80},
     {3.4208380780507195, 3.8719988715617251, 4.3455590698332083, 4.8259954571166643, 5.2923481891503741},
     {5.5044831108531822, 6.3008402173340805, 7.129214908919935, 7.9506240606972352, 8.7139186979618923},
     {}},
    // car::vif drops x^3 and then x^2 (bits 7 and 6: term numbers 3 and 2).
    {"narrow range: x .. x^4, two terms dropped", &kXD, &kYD, 0x1E0, 0x60, 0, 0, 1.0,
     {{28.507485337785283, -0.35627035418858405, 7.0686945981083131e-07},
      {1.1223868575628801, 1.654452416731364e-06},
      {-0.31742206511770787, 0.42725281952040983},
      {0.75336511172169285, 0.67258327978442989},
      0.083920920568406679, 0.016063210980881149, 1.2405424835871812},
     {{18.620409553313738, -0.53174017124117146, 0.0038722262955419692},
      {2.1938614661454214, 0.019897417759417491},
      {-0.24237636671536522, 0.19460948864629612},
      {0.81032022128326286, 0.8471556084647115},
      0.12748826305433122, 0.062857764021318707, 1.2387604720905658},
     30, 0, 1, 0.00052005089349461573, 0.96104567820259823,
     {51, 52, 53, 54, 55, 56, 57, 58, 59, 60},
     {12.036157917271552, 12.326612545623124, 12.624826239667332, 12.931689654923529, 13.248110411778114,
      13.575013095484522, 13.913339256163217, 14.264047408801705, 14.628113033254527},
     {18.203464583826833, 17.972957398863162, 17.780566976148581, 17.627183971202456, 17.513716004411187,
      17.441087661028195, 17.410240491173962, 17.422133009835978, 17.477740696868789},
     {2, 3}},
    // The fitted SD 1.6153 - 0.0213 x is negative from x = 75.8: the three
    // cases above it have no z-score.
    {"SD negative at the top: no z-scores there", &kXE, &kYE, 0x20, 0x20, 0, 0, 1.0,
     {{9.9702119900960877, 0.00041416981116837893}, {0.012361787809820241}, {0.033504038213579529},
      {0.97351034722865926}, 4.0088413448141113e-05, -0.035672765571785892, 1.1504034844211333},
     {{1.6153097499077207, -0.021317682787954071}, {0.0093981402587857057}, {-2.2682873633456966},
      {0.031217554756341085}, 0.15523028393777322, 0.12505993693555084, 1.4880811423015996},
     27, 9, 5, -0.032346707920847213, 3.9029582588355991,
     {20, 30, 40, 50, 60, 70, 80},
     {7.6481842442075116, 8.0701448505972913, 8.4921054569870709, 8.9140660633768523, 9.3360266697666301,
      9.7579872761564115},
     {12.308806528431399, 11.895129318264988, 11.481452108098575, 11.067774897932162, 10.65409768776575,
      10.240420477599338},
     {}},
};

class CovariateReferenceRuns : public ProcedureTest
{
protected:
    // The computation of the record on a sheet of X and Y; what it showed
    // goes into the capture.
    bool Compute(Params& p, Params* z, const std::vector<double>& x, const std::vector<double>& y, RunCapture& run,
                 bool centileGraph = false, bool zGraph = false)
    {
        EXPECT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
        bool result = false;
        harness().CaptureAction([&] { result = ComputeCovariateReferenceInterval(p, z, centileGraph, zGraph); }, run);
        EndLongOperation();
        return result;
    }
};

TEST_F(CovariateReferenceRuns, ModelsZScoresAndCentilesEqualR)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ParamsPtr p = NewParams();
        p->meanTerms = c.mean;
        p->sdTerms = c.sd;
        p->logTransformation = c.log;
        p->powerTransformation = c.power;
        p->lambda = c.lambda;
        p->normalityTest = 0;
        RunCapture run;
        ASSERT_TRUE(Compute(*p, nullptr, *c.x, *c.y, run));
        EXPECT_TRUE(run.pages.empty());
        ASSERT_EQ(p->computed, 1);
        EXPECT_EQ(p->sign, c.power && c.lambda < 0 ? -1.0 : 1.0);
        ExpectModel(p->meanModel, c.meanFit);
        ExpectModel(p->sdModel, c.sdFit);
        std::vector<int32_t> dropped;
        for (int32_t j = 1; j <= p->meanModel.termCount; ++j)
            if (p->meanModel.removed[j]) dropped.push_back(j);
        EXPECT_EQ(dropped, c.droppedMean);
        EXPECT_EQ(p->n, static_cast<int32_t>(c.x->size()));
        EXPECT_EQ(p->zCount, c.zCount);
        EXPECT_EQ(p->countAbove, c.above);
        EXPECT_EQ(p->countBelow, c.below);
        EXPECT_EQ(p->zStatistics.n, c.zCount);
        EXPECT_NEAR(p->zStatistics.mean, c.zMean, 1e-9);
        ExpectRelative(p->zStatistics.sd, c.zSd, "z SD", 0);
        ASSERT_NE(p->coarseTicks, nullptr);
        ASSERT_EQ(CountedLength(p->coarseTicks) + 1, static_cast<int64_t>(c.coarse.size()));
        for (size_t j = 0; j < c.coarse.size(); ++j) EXPECT_DOUBLE_EQ(p->coarseTicks[j], c.coarse[j]);
        for (size_t j = 0; j + 1 < c.coarse.size(); ++j) {
            ExpectRelative(CovariateCentileAt(*p, 1, p->coarseTicks[j]), c.low[j], "2.5th centile", j);
            ExpectRelative(CovariateCentileAt(*p, 6, p->coarseTicks[j]), c.high[j], "97.5th centile", j);
            EXPECT_LT(CovariateCentileAt(*p, 1, p->coarseTicks[j]), CovariateCentileAt(*p, 6, p->coarseTicks[j]));
        }
        EXPECT_EQ(p->bootstrapDone, 0);
        EXPECT_EQ(p->lowerLimits, nullptr);
    }
}

// Where the fitted SD is not positive the centile is missing (sheet E's SD
// model is negative from 75.8 on), and the z-scores skip those cases.
TEST_F(CovariateReferenceRuns, NoCentileOrZScoreWhereTheFittedSdIsNotPositive)
{
    ParamsPtr p = NewParams();
    p->meanTerms = p->sdTerms = 0x20;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, nullptr, kXE, kYE, run));
    EXPECT_EQ(CovariateCentileAt(*p, 1, 78.0), kMissingReal);
    EXPECT_EQ(CovariateCentileAt(*p, 6, 76.0), kMissingReal);
    EXPECT_NE(CovariateCentileAt(*p, 6, 75.0), kMissingReal);
    // The saved z-scores carry the 27 cases that have one.
    EXPECT_NE(p->linkValuesPath[0], 0);
    EXPECT_EQ(p->zStatistics.n, 27);
}

// The tabulation values: Rscript covariate_reference_interval.R, ticks().
TEST(CovariateTicks, RoundValuesUpToTheFirstNotBelowTheMaximum)
{
    struct TickCase {
        int32_t wanted;
        double a, b;
        std::vector<double> values;
        int32_t decimals;
    };
    const TickCase cases[] = {
        // Step 10: 80 is the first value not below the maximum.
        {10, 20, 80, {20, 30, 40, 50, 60, 70, 80}, 0},
        // The start step shrinks to 0.001.
        {10, 0.003, 0.0049, {0.0030000000000000001, 0.0040000000000000001, 0.0050000000000000001}, 3},
        {10, 0, 1,
         {0, 0.10000000000000001, 0.20000000000000001, 0.30000000000000004, 0.40000000000000002, 0.5,
          0.59999999999999998, 0.69999999999999996, 0.79999999999999993, 0.89999999999999991, 0.99999999999999989,
          1.0999999999999999},
         1},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.b);
        double* ticks = nullptr;
        int32_t decimals = -1;
        MakeCovariateTicks(c.wanted, c.a, c.b, ticks, decimals);
        ASSERT_NE(ticks, nullptr);
        ASSERT_EQ(CountedLength(ticks) + 1, static_cast<int64_t>(c.values.size()));
        for (size_t j = 0; j < c.values.size(); ++j) EXPECT_DOUBLE_EQ(ticks[j], c.values[j]);
        EXPECT_EQ(decimals, c.decimals);
        FreeCounted(ticks);
    }
    // ticks(100, 20, 80): 60 values of step 1 below 80.
    double* fine = nullptr;
    int32_t decimals = -1;
    MakeCovariateTicks(100, 20, 80, fine, decimals);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(CountedLength(fine), 60);
    EXPECT_EQ(decimals, 0);
    FreeCounted(fine);
}

// The term list: every term of the set in bit order, k the count; one
// term alone has VIF 1.
TEST_F(CovariateReferenceRuns, AllNineTermsAndASingleOne)
{
    ASSERT_TRUE(WorkVectorsAllocated());
    static CentileModelFit fit;
    std::memset(&fit, 0, sizeof fit);
    fit.terms = 0x1FF;
    const double x[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    BuildModelTerms(fit, 12, x, true);
    EXPECT_EQ(fit.termCount, 9);
    EXPECT_EQ(fit.currentCount, 9);
    for (int32_t j = 1; j <= 9; ++j) EXPECT_EQ(fit.exponents[j], kModelExponents[j - 1]);
    EXPECT_DOUBLE_EQ(GetWorkValue(4, 3), std::log10(3.0));
    EXPECT_DOUBLE_EQ(GetWorkValue(1, 2), 0.25);
    EXPECT_DOUBLE_EQ(GetWorkValue(9, 2), 16.0);
    fit.terms = 0x20;
    const double y[] = {0, 2, 4, 5, 9, 9, 13, 14, 15, 19, 21, 22, 24};
    BuildModelTerms(fit, 12, x, true);
    fit.coefficientsValid = 1;
    ASSERT_TRUE(FitModelLeastSquares(false, y, 12, fit));
    EXPECT_EQ(fit.vif[1], 1.0);
    EXPECT_FALSE(DropCollinearTerm(fit, y, 12, false));
    // A singular model: x twice (x and x^1 cannot both be chosen, so the
    // same column is listed twice by hand).
    fit.terms = 0x60;
    BuildModelTerms(fit, 12, x, true);
    for (int32_t i = 1; i <= 12; ++i) SetWorkValue(2, i, 3.0 * x[i]);
    ASSERT_TRUE(FitModelLeastSquares(false, y, 12, fit));
    EXPECT_EQ(fit.coefficientsValid, 0);
}

// A fitted absolute residual of 0 gets the weight 1 + the largest finite
// weight: sheet E's model of the absolute residuals is negative at the
// top. The run equals R (ModelsZScoresAndCentilesEqualR) only with this
// rule; here the weights themselves.
TEST_F(CovariateReferenceRuns, ZeroFittedResidualsTakeOnePlusTheLargestWeight)
{
    ParamsPtr p = NewParams();
    p->meanTerms = p->sdTerms = 0x20;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, nullptr, kXE, kYE, run));
    // The weights left in work vector 26 are the SD model's second stage.
    double largestFinite = 0.0, top = 0.0;
    int32_t marked = 0;
    for (int32_t i = 1; i <= p->n; ++i) {
        const double w = GetWorkValue(kWeightsVector, i);
        if (w > top) top = w;
    }
    for (int32_t i = 1; i <= p->n; ++i) {
        const double w = GetWorkValue(kWeightsVector, i);
        if (w == top) ++marked;
        else if (w > largestFinite) largestFinite = w;
    }
    EXPECT_GT(marked, 0);
    EXPECT_DOUBLE_EQ(top, 1.0 + largestFinite);
}

// Bad input: each page and answer of the computation.
TEST_F(CovariateReferenceRuns, BadInputPagesAndAnswers)
{
    struct BadCase {
        const char* what;
        std::vector<double> x, y;
        ModelTermSet mean, sd;
        uint8_t log;
        bool answer;
        bool page;
        // The page's variable and row (empty: the no-data page).
        std::u16string variable, row;
    };
    const std::vector<double> y5 = {1, 2, 3, 4, 5};
    const BadCase cases[] = {
        {"one case", {30}, {2}, 0xE0, 0x60, 0, false, true, u"", u""},
        {"a negative covariate with no term that needs it", {10, 20, -1, 30, 40}, y5, 0x20, 0x20, 0, false, true,
         u"X", u"3"},
        {"x^-1 in the SD model and a case at 0", {10, 20, 0, 30, 40}, y5, 0x20, 0x02, 0, false, true, u"X", u"3"},
        {"x^-0.5 in the mean model and a case at 0", {10, 20, 30, 0, 40}, y5, 0x04, 0x20, 0, false, true, u"X",
         u"4"},
        {"the log term and a case at 0", {10, 0, 20, 30, 40}, y5, 0x08, 0x20, 0, false, true, u"X", u"2"},
        {"a measurement of 0 under the log", {10, 20, 30, 40, 50}, {1, 2, 0, 4, 5}, 0x20, 0x20, 1, false, true,
         u"Y", u"3"},
        {"all measurements equal", {10, 20, 30, 40, 50}, {3, 3, 3, 3, 3}, 0xE0, 0x60, 0, true, false, u"", u""},
        {"all covariate values equal", {20, 20, 20, 20, 20}, y5, 0xE0, 0x60, 0, true, false, u"", u""},
        {"0 accepted without a term that needs it", {0, 10, 20, 30, 40}, y5, 0x20, 0x20, 0, true, false, u"", u""},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ParamsPtr p = NewParams();
        p->meanTerms = c.mean;
        p->sdTerms = c.sd;
        p->logTransformation = c.log;
        RunCapture run;
        EXPECT_EQ(Compute(*p, nullptr, c.x, c.y, run), c.answer);
        EXPECT_EQ(run.pages.size(), c.page ? 1u : 0u);
        if (c.page && !run.pages.empty() && !c.row.empty()) {
            EXPECT_EQ(run.pages[0].parsed.ValueOf(u"Variable:"), c.variable);
            EXPECT_EQ(run.pages[0].parsed.ValueOf(u"Row:"), c.row);
        }
        if (c.answer && std::string(c.what).rfind("all", 0) == 0) EXPECT_EQ(p->computed, 0);
        harness().CloseResultsWindows();
    }
}

// Esc at any poll of the computation reports nothing.
TEST_F(CovariateReferenceRuns, EscAtAnyPollReportsNothing)
{
    // Enough cases for the throttled polls: sheet A repeated.
    std::vector<double> x, y;
    for (int32_t r = 0; r < 300; ++r) {
        x.insert(x.end(), kXA.begin(), kXA.end());
        y.insert(y.end(), kYA.begin(), kYA.end());
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    ParamsPtr count = NewParams();
    const uint64_t before = LongOperationPollCount();
    RunCapture first;
    harness().CaptureAction([&] { ComputeCovariateReferenceInterval(*count, nullptr, false, false); }, first);
    EndLongOperation();
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_GT(polls, 0u);
    for (uint64_t at : {uint64_t{1}, polls / 2 + 1, polls}) {
        SCOPED_TRACE(at);
        ParamsPtr p = NewParams();
        RunCapture run;
        bool answer = true;
        harness().CaptureAction(
            [&] {
                PressEscAtPoll(at);
                answer = ComputeCovariateReferenceInterval(*p, nullptr, false, false);
            },
            run);
        PressEscAtPoll(0);
        EndLongOperation();
        EXPECT_FALSE(answer);
        EXPECT_TRUE(run.pages.empty());
    }
}

// The bootstrap: BCa limits of every tabulated centile for one or two
// centiles, none for three; a seed gives the same limits again.
TEST_F(CovariateReferenceRuns, BootstrapLimitsForOneOrTwoCentilesOnly)
{
    struct BootCase {
        int32_t selection;
        bool done;
    };
    std::vector<double> firstLimits;
    for (const BootCase& c : {BootCase{0x42, true}, BootCase{0x02, true}, BootCase{0x46, false}, BootCase{0x42, true}}) {
        SCOPED_TRACE(c.selection);
        ParamsPtr p = NewParams();
        p->centileSelection = c.selection;
        p->bootstrapLevel = 2;
        p->bootstrapReplications = 200;
        p->bootstrapSeed = 978;
        RunCapture run;
        ASSERT_TRUE(Compute(*p, nullptr, kXA, kYA, run, true));
        ASSERT_EQ(p->bootstrapDone, c.done ? 1 : 0);
        if (!c.done) {
            EXPECT_EQ(p->lowerLimits, nullptr);
            continue;
        }
        const int32_t count = CountBootstrapStatistics(*p);
        const int32_t m = c.selection == 0x42 ? 2 : 1;
        EXPECT_EQ(count, (CountedLength(p->coarseTicks) + CountedLength(p->fineTicks) + 300) * m);
        ASSERT_EQ(CountedLength(p->lowerLimits), count);
        for (int32_t s = 0; s < count; ++s) EXPECT_LT(p->lowerLimits[s], p->upperLimits[s]) << s;
        // The first coarse value's centiles lie inside their limits.
        for (int32_t k = 0, s = 0; k < 8; ++k) {
            if (!((c.selection >> k) & 1)) continue;
            const double centile = CovariateCentileAt(*p, k, p->coarseTicks[0]);
            EXPECT_LT(p->lowerLimits[s], centile);
            EXPECT_GT(p->upperLimits[s], centile);
            ++s;
        }
        if (c.selection == 0x42) {
            std::vector<double> limits(p->lowerLimits, p->lowerLimits + count);
            if (firstLimits.empty()) firstLimits = limits;
            else EXPECT_EQ(limits, firstLimits);
        }
    }
}

// The bootstrap's statistic on a given sample: both models refitted
// without collinearity removal, the centiles point by point at the coarse
// values, then the grid (Rscript covariate_reference_interval.R,
// boot_stat(): sample 1 sheet A, sample 2 its cases ((i * i) mod 40) + 1,
// also under log10).
TEST_F(CovariateReferenceRuns, BootstrapStatisticEqualsRsRefit)
{
    struct StatisticCase {
        const char* what;
        bool resample;
        uint8_t log;
        std::vector<double> expected; // coarse values 30..70 by 2.5th, 97.5th, then the grid's first 2.5th
    };
    const StatisticCase cases[] = {
        {"sheet A", false, 0,
         {3.6628695609502984, 5.1295678573945711, 4.0249195244272311, 6.1210171173842749, 4.2214657688931974,
          6.8359338995030816, 4.4734174145998367, 7.4952273240026308, 5.0016835817987726, 8.3198065111345443,
          3.0129375261787019}},
        {"a resample", true, 0,
         {3.4615569079941446, 5.6525546963310935, 3.5722960423120655, 6.8049432934307079, 3.659525101606234,
          7.2376205081188099, 4.0333638017344402, 7.260706056253186, 5.0039318585544521, 7.1843196536916096,
          3.0854766278062531}},
        {"a resample under log10", true, 1,
         {3.3906834300207489, 5.4428607559381819, 3.6465351558653598, 6.6414965322029538, 3.9553662002969419,
          7.2951472775094501, 4.4420613140166649, 7.4047430180995635, 5.3021545519705402, 7.1297147772018192,
          3.1305731661278671}},
    };
    ParamsPtr p = NewParams();
    RunCapture run;
    ASSERT_TRUE(Compute(*p, nullptr, kXA, kYA, run, true));
    const int32_t count = CountBootstrapStatistics(*p);
    const int64_t gridFirst = 2 * (CountedLength(p->coarseTicks) + CountedLength(p->fineTicks));
    ASSERT_EQ(count, gridFirst + 600);
    for (const StatisticCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> x(41), y(41);
        for (int32_t i = 1; i <= 40; ++i) {
            const int32_t from = c.resample ? (i * i) % 40 : i - 1;
            x[i] = kXA[from];
            y[i] = kYA[from];
        }
        p->logTransformation = c.log;
        std::vector<double> statistics(count);
        bool ok = false;
        ComputeBootstrapCentiles(2, p.get(), x.data(), y.data(), 40, 40, ok, statistics.data());
        ASSERT_TRUE(ok);
        for (int32_t s = 0; s < 10; ++s) ExpectRelative(statistics[s], c.expected[s], "statistic", s);
        ExpectRelative(statistics[gridFirst], c.expected[10], "grid statistic", 0);
    }
}

// The resamples the engine draws for sheet A at seed 978 (30 of them, by
// case), printed as the 1-based rows of sheet A, one resample a line: the
// fixture tests/app/procedures/anova/data/covariate_bootstrap_resamples.txt
// was made by running this once by hand
// (anova_run_tests --gtest_also_run_disabled_tests
//  --gtest_filter='*PrintBootstrapResamples'), and the R script refits each.
std::vector<std::vector<int32_t>> g_resamples;
void RecordResample(uint8_t phase, void* context, const double* x, const double* y, uint32_t n1, uint32_t n2,
                    bool& ok, double* statistics)
{
    if (phase == 2) {
        std::vector<int32_t> rows;
        for (uint32_t i = 1; i <= n1; ++i)
            for (size_t r = 0; r < kXA.size(); ++r)
                if (kXA[r] == x[i] && kYA[r] == y[i]) rows.push_back(static_cast<int32_t>(r + 1));
        g_resamples.push_back(rows);
    }
    ComputeBootstrapCentiles(phase, context, x, y, n1, n2, ok, statistics);
}

TEST_F(CovariateReferenceRuns, DISABLED_PrintBootstrapResamples)
{
    ParamsPtr p = NewParams();
    p->centileSelection = 0x02;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, nullptr, kXA, kYA, run, true));
    const int32_t count = CountBootstrapStatistics(*p);
    std::vector<double> a(count), b(count), c(count), d(count);
    g_resamples.clear();
    ASSERT_TRUE(RunBootstrap(95, 30, 978, RecordResample, p.get(), GetWorkVector(20), GetWorkVector(21), true, 40, 40,
                             count, a.data(), b.data(), c.data(), d.data()));
    for (const auto& rows : g_resamples) {
        for (size_t i = 0; i < rows.size(); ++i) std::printf("%s%d", i ? " " : "", rows[i]);
        std::printf("\n");
    }
}

// The limits of 30 resamples at seed 978 equal R's refits of the same
// resamples under the engine's BCa rule (Rscript
// covariate_reference_interval.R, "bca 1" and "bca 2": the 2.5th centile
// at 30 and at 70; boot.ci, which interpolates between order statistics
// on the normal scale, gives the same lower limits and upper limits of
// 4.0659 and 5.3916).
TEST_F(CovariateReferenceRuns, BootstrapLimitsEqualRsRefitsOfTheSameResamples)
{
    ParamsPtr p = NewParams();
    p->centileSelection = 0x02;
    p->bootstrapLevel = 2;
    p->bootstrapReplications = 30;
    p->bootstrapSeed = 978;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, nullptr, kXA, kYA, run, true));
    ASSERT_EQ(p->bootstrapDone, 1);
    ExpectRelative(p->lowerLimits[0], 3.312862982960195, "lower at 30", 0);
    ExpectRelative(p->upperLimits[0], 4.0559650707716504, "upper at 30", 0);
    ExpectRelative(p->lowerLimits[4], 4.7197791720129656, "lower at 70", 0);
    ExpectRelative(p->upperLimits[4], 5.3626483048544866, "upper at 70", 0);
}

// The graphs' data: the centile graph's points are (covariate, raw
// measurement) by case, the z-score graph's copy has (covariate, z) in
// covariate order and no tabulation.
TEST_F(CovariateReferenceRuns, GraphDataOfBothRecords)
{
    ParamsPtr p = NewParams();
    ParamsPtr z(NewProcedureParams<Params>());
    RunCapture run;
    ASSERT_TRUE(Compute(*p, z.get(), kXA, kYA, run, true, true));
    ASSERT_NE(p->points, nullptr);
    ASSERT_EQ(CountedLength(p->points), 40);
    EXPECT_EQ(p->graphKind, 1u);
    EXPECT_EQ(z->graphKind, 2u);
    EXPECT_EQ(z->coarseTicks, nullptr);
    EXPECT_EQ(z->grid, nullptr);
    ASSERT_NE(p->grid, nullptr);
    EXPECT_EQ(CountedLength(p->grid), 300);
    EXPECT_DOUBLE_EQ(p->grid[300], 78.5);
    ASSERT_EQ(CountedLength(z->points), 40);
    for (int32_t i = 1; i < 40; ++i) EXPECT_LE(z->points[i].x, z->points[i + 1].x);
    // Case rows: the sheet's rows of each point.
    for (int32_t i = 1; i <= 40; ++i) {
        const int32_t row = p->caseRows[i];
        EXPECT_EQ(p->points[i].x, kXA[row - 1]);
        EXPECT_EQ(p->points[i].y, kYA[row - 1]);
        EXPECT_EQ(z->points[i].x, kXA[z->caseRows[i] - 1]);
    }
    EXPECT_LE(z->yAxisMinimum, 0.0);
    EXPECT_GE(z->yAxisMaximum, 0.0);
}

// Points that cannot be had drop their graph, after the out-of-memory
// message, and keep the rest: the counted arrays come in the order coarse
// and fine tabulation, grid, the centile graph's rows and points, the
// z-score graph's rows and points.
TEST_F(CovariateReferenceRuns, AGraphWhosePointsCannotBeHadIsDropped)
{
    struct DropCase {
        int32_t failAt;
        uint8_t centileKept, zKept;
    };
    for (const DropCase& c : {DropCase{5, 0, 1}, DropCase{7, 1, 0}}) {
        SCOPED_TRACE(c.failAt);
        ParamsPtr p = NewParams();
        ParamsPtr z(NewProcedureParams<Params>());
        RunCapture run;
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kXA), NumberColumn(u"Y", kYA)}));
        bool answer = false;
        harness().CaptureAction(
            [&] {
                FailCountedAllocationAt(c.failAt);
                answer = ComputeCovariateReferenceInterval(*p, z.get(), true, true);
                FailCountedAllocationAt(0);
            },
            run);
        EndLongOperation();
        EXPECT_TRUE(answer);
        EXPECT_EQ(p->computed, 1);
        EXPECT_EQ(run.messageBoxes.size(), 1u);
        EXPECT_EQ(p->centileGraphWanted, c.centileKept);
        EXPECT_EQ(z->zScoreGraphWanted, c.zKept);
        EXPECT_EQ(p->points != nullptr, c.centileKept == 1);
        EXPECT_EQ(z->points != nullptr, c.zKept == 1);
        EXPECT_NE(p->coarseTicks, nullptr);
    }
}

// The block: each setting at its offset, the packer's 1 at 33105, zero
// elsewhere; the three items of a run with kinds 0, 1, 2; a block with 0
// replications re-reads the current settings.
TEST_F(CovariateReferenceRuns, BlockOfTheThreeItems)
{
    ParamsPtr p = NewParams();
    p->lambda = -0.25;
    p->shift = 1.5;
    p->normalityTest = 4;
    p->centileSelection = 0x81;
    p->bootstrapLevel = 1;
    p->outlierMethod = 2;
    p->meanTerms = 0x121;
    p->sdTerms = 0x30;
    p->bootstrapSeed = 77;
    p->bootstrapReplications = 1234;
    p->logTransformation = 0;
    p->centileGraphWanted = 1;
    p->zScoreGraphWanted = 0;
    p->powerTransformation = 1;
    CopyString(WideSpan(p->filter), WideView(u"X>1"));
    SavedAnalysis* items[3] = {};
    MakeCovariateReferenceIntervalAnalysis(*p, items[0], items[1], items[2]);
    for (uint16_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_NE(items[kind], nullptr);
        const SavedAnalysis& item = *items[kind];
        EXPECT_EQ(item.typeId, 1120u);
        EXPECT_EQ(item.kind, kind);
        ASSERT_EQ(item.blobSize, 56376u);
        const uint8_t* b = item.blob;
        auto u32 = [&](uint32_t at) { return ReadBlobInt32(b, item.blobSize, at); };
        EXPECT_EQ(ReadBlobInt16(b, item.blobSize, 0), u'Y');
        EXPECT_EQ(ReadBlobInt16(b, item.blobSize, 528), u'X');
        EXPECT_EQ(ReadBlobInt16(b, item.blobSize, 1056 + 2), u'>');
        EXPECT_EQ(ReadBlobReal(b, item.blobSize, 32976), -0.25);
        EXPECT_EQ(ReadBlobReal(b, item.blobSize, 32984), 1.5);
        EXPECT_EQ(u32(33048), 4);
        EXPECT_EQ(u32(33052), 0x81);
        EXPECT_EQ(u32(33056), 1);
        EXPECT_EQ(u32(33064), 2);
        EXPECT_EQ(u32(33068), 0x121);
        EXPECT_EQ(u32(33072), 0x30);
        EXPECT_EQ(u32(33076), 77);
        EXPECT_EQ(u32(33080), 1234);
        EXPECT_EQ(b[33092], 0);
        EXPECT_EQ(b[33093], 1);
        EXPECT_EQ(b[33094], 0);
        EXPECT_EQ(b[33095], 1);
        EXPECT_EQ(b[33105], 1);
        // Nothing else is written.
        size_t nonZero = 0;
        for (uint32_t i = 33096; i < 56376; ++i) nonZero += b[i] != 0 && i != 33105;
        for (uint32_t i = 1056 + 8; i < 32976; ++i) nonZero += b[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(item.id, items[0]->id);
    }
    // Read back; then with the replications cleared the current settings.
    Params back{};
    UnpackCovariateReferenceIntervalAnalysis(items[0]->blob, items[0]->blobSize, back);
    EXPECT_EQ(back.meanTerms, 0x121);
    EXPECT_EQ(back.bootstrapReplications, 1234);
    EXPECT_EQ(back.lambda, -0.25);
    std::memset(items[0]->blob + 33080, 0, 4);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapLoops, 321);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapSeed, 55);
    UnpackCovariateReferenceIntervalAnalysis(items[0]->blob, items[0]->blobSize, back);
    EXPECT_EQ(back.bootstrapReplications, 321);
    EXPECT_EQ(back.bootstrapSeed, 55);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapLoops, 5000);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapSeed, 978);
    for (SavedAnalysis*& item : items) FreeSavedAnalysis(item);
}

// The defaults of a fresh start: 2.5th and 97.5th centiles, cubic mean,
// quadratic SD, no transformation, lambda 1 and shift 0, 5000 replications
// with seed 978, no bootstrap.
TEST_F(CovariateReferenceRuns, DefaultsOfAFreshStart)
{
    Params p{};
    StartCovariateReferenceIntervalParams(p);
    EXPECT_EQ(p.centileSelection, 0x42);
    EXPECT_EQ(p.meanTerms, 0xE0);
    EXPECT_EQ(p.sdTerms, 0x60);
    EXPECT_EQ(p.bootstrapReplications, 5000);
    EXPECT_EQ(p.bootstrapSeed, 978);
    EXPECT_EQ(p.bootstrapLevel, 0);
    EXPECT_EQ(p.lambda, 1.0);
    EXPECT_EQ(p.shift, 0.0);
    EXPECT_EQ(p.logTransformation, 0);
    EXPECT_EQ(p.popupRow, -1);
    EXPECT_EQ(p.centileGraphWanted, 1);
    EXPECT_EQ(p.zScoreGraphWanted, 1);
    EXPECT_EQ(p.meanModel.exponents[1], kMissingReal);
}

// The dialog of kind 13 answered through the test hook: the record's
// settings shown and read back, the bootstrap options enabled only with
// one or two centiles; Cancel changes nothing.
TEST_F(CovariateReferenceRuns, DialogOfKindThirteen)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kXA), NumberColumn(u"Y", kYA)}));
    ParamsPtr p = NewParams();
    std::vector<bool> advancedEnabled;
    // The bootstrap options: 90%, 1000 replications, seed 5.
    QvAnswerDialog(IDD_ADVANCED_COVARIATE_BOOTSTRAP);
    QvAnswerChooseItem(IDC_PROC_FIVE_CHOICE, 1);
    QvAnswerSetText(IDC_PROC_REPLICATIONS, u"1000");
    QvAnswerSetText(IDC_PROC_SEED, u"5");
    QvAnswerPress(IDOK);
    QvAnswerDialog(IDD_COVARIATE_REFERENCE_INTERVALS);
    QvAnswerCall(
        [](HWND d, void* context) {
            auto& seen = *static_cast<std::vector<bool>*>(context);
            seen.push_back(IsWindowEnabled(GetDlgItem(d, IDC_PROC_ADVANCED)) != 0);
        },
        &advancedEnabled);
    QvAnswerPress(IDC_PROC_ADVANCED);
    // A third centile: no bootstrap.
    QvAnswerSetCheck(IDC_PROC_GROUP_A_FIRST + 0, BST_CHECKED);
    QvAnswerCall(
        [](HWND d, void* context) {
            static_cast<std::vector<bool>*>(context)->push_back(IsWindowEnabled(GetDlgItem(d, IDC_PROC_ADVANCED)) != 0);
        },
        &advancedEnabled);
    // x^4 into the mean model.
    QvAnswerSetCheck(IDC_PROC_GROUP_B_FIRST + 8, BST_CHECKED);
    QvAnswerPress(IDOK);
    bool accepted = false;
    RunCapture run;
    harness().CaptureAction([&] { accepted = AskCovariateReferenceIntervalVariables(*p); }, run);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(advancedEnabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(p->centileSelection, 0x43);
    EXPECT_EQ(p->meanTerms, 0x1E0);
    EXPECT_EQ(p->sdTerms, 0x60);
    EXPECT_EQ(p->bootstrapLevel, 1);
    EXPECT_EQ(p->bootstrapReplications, 1000);
    EXPECT_EQ(p->bootstrapSeed, 5);
    EXPECT_EQ(std::u16string(p->covariate), u"X");
    EXPECT_EQ(std::u16string(p->measurement), u"Y");

    const Params before = *p;
    QvAnswerDialog(IDD_COVARIATE_REFERENCE_INTERVALS);
    QvAnswerSetCheck(IDC_PROC_GROUP_C_FIRST + 8, BST_CHECKED);
    QvAnswerCancel();
    harness().CaptureAction([&] { accepted = AskCovariateReferenceIntervalVariables(*p); }, run);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(std::memcmp(&before, p.get(), sizeof before), 0);
}

// The menu entry and the re-run show the report; the dialog's OK writes
// the settings back, and a re-run's Cancel runs nothing and frees the item
// (the caller's pointer comes back none).
TEST_F(CovariateReferenceRuns, RunWritesTheSettingsBackAndCancelRunsNothing)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kXA), NumberColumn(u"Y", kYA)}));
    const double centiles = ReadScriptSetting(ScriptSetting::CovariateCentiles);
    QvAnswerDialog(IDD_COVARIATE_REFERENCE_INTERVALS);
    QvAnswerSetText(IDC_PROC_VARIABLE, u"Y");
    QvAnswerSetText(IDC_PROC_SECOND_VARIABLE, u"X");
    QvAnswerSetCheck(IDC_PROC_GROUP_A_FIRST + 7, BST_CHECKED);
    QvAnswerPress(IDOK);
    RunCapture run;
    harness().CaptureAction([] { RunCovariateReferenceInterval(); }, run);
    EndLongOperation();
    EXPECT_EQ(run.pages.size(), 1u);
    EXPECT_TRUE(run.messageBoxes.empty());
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::CovariateCentiles), 0xC2);
    WriteScriptSetting(ScriptSetting::CovariateCentiles, centiles);
    harness().CloseResultsWindows();

    ParamsPtr p = NewParams();
    SavedAnalysis* items[3] = {};
    MakeCovariateReferenceIntervalAnalysis(*p, items[0], items[1], items[2]);
    ASSERT_NE(items[1], nullptr);
    QvAnswerDialog(IDD_COVARIATE_REFERENCE_INTERVALS);
    QvAnswerCancel();
    RunCapture cancelled;
    HWND window = reinterpret_cast<HWND>(1);
    harness().CaptureAction([&] { window = RerunCovariateReferenceInterval(items[1], true); }, cancelled);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(items[1], nullptr);
    EXPECT_TRUE(cancelled.messageBoxes.empty());
    EXPECT_TRUE(cancelled.pages.empty());
    for (SavedAnalysis*& item : items) FreeSavedAnalysis(item);
}

} // namespace
