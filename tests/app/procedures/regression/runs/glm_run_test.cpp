// The general linear model's design, estimation and marginal means on
// worksheets built by the harness: the effect-coded columns in the column
// store and their dummy-coded view, the reduced fits, the type III sums of
// squares, the residual statistics, the coefficients and the marginal means
// with their standard errors, against R; the limits of the design, the
// singular designs and sums about the means that keep their digits.
//
// Every expected number is R's (4.2, car 3.1), printed by ../r/glm.R with
// the call beside it; the marginal means are written out in base R there
// (predictions at the covariates' means, cells weighted equally, standard
// errors from vcov), as emmeans would give them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/procedures/regression/fit_reduced_model.h"
#include "app/procedures/regression/glm_design.h"
#include "app/procedures/regression/glm_estimation.h"
#include "app/procedures/regression/glm_marginal_means.h"
#include "app/statsupport/column_store.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using P = GeneralLinearModelParameters;

constexpr double kTolerance = 1e-10;
constexpr double kLargest = std::numeric_limits<double>::max();

struct Free {
    void operator()(P* p) const { FreeGeneralLinearModelRecords(p); }
};
using Record = std::unique_ptr<P, Free>;

const std::vector<std::u16string> kA = {u"lo", u"hi", u"lo", u"hi", u"lo", u"hi", u"lo", u"hi", u"lo",
                                        u"hi", u"lo", u"hi", u"lo", u"lo", u"hi", u"lo", u"hi"};
const std::vector<double> kB = {1, 1, 2, 2, 3, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 3, 1};
const std::vector<double> kX = {4.1, 5.3, 6.2, 3.9, 5.5, 7.1, 4.8, 6.6, 5.0, 3.2, 7.4, 6.1, 5.9, 4.4, 5.7, 6.8, 4.0};
const std::vector<double> kZ = {1.2, 0.7, 2.5, 1.9, 0.3, 1.1, 2.2, 0.9, 1.6, 2.8, 0.5, 1.4, 2.0, 1.3, 0.8, 2.6, 1.7};
const std::vector<double> kY = {10.2, 12.9, 14.1, 11.3, 13.8, 17.2, 11.9, 15.0, 12.7,
                                10.1, 16.3, 15.2, 13.0, 11.1, 14.4, 15.9, 10.8};

std::vector<double> Plus(std::vector<double> v, double shift)
{
    for (double& x : v) x += shift;
    return v;
}

// The values to a multiple of 1/64, which 1e6 + x and 1e8 + y still hold
// exactly: the shifted sheet then holds the same data, and only the sums
// can lose digits.
std::vector<double> Quantised(std::vector<double> v)
{
    for (double& x : v) x = std::round(x * 64.0) / 64.0;
    return v;
}

template <typename T>
std::vector<T> WithRow(std::vector<T> v, T value)
{
    v.push_back(value);
    return v;
}

// Sheet T, and below it a row whose Y is empty and one whose Y is a text.
std::vector<Column> SheetT()
{
    Column y = NumberColumn(u"Y", WithRow(WithRow(kY, kMissingReal), kMissingReal));
    y.cells.back() = TextColumn(u"", {u"n/a"}).cells[0];
    return {TextColumn(u"A", WithRow(WithRow(kA, std::u16string(u"hi")), std::u16string(u"lo"))),
            NumberColumn(u"B", WithRow(WithRow(kB, 1.0), 2.0)),
            NumberColumn(u"X", WithRow(WithRow(kX, 5.0), 5.0)),
            NumberColumn(u"Z", WithRow(WithRow(kZ, 1.0), 1.0)),
            NumberColumn(u"YQ", WithRow(WithRow(Quantised(kY), kMissingReal), kMissingReal)),
            NumberColumn(u"XQ", WithRow(WithRow(Quantised(kX), 5.0), 5.0)),
            NumberColumn(u"Y8", WithRow(WithRow(Plus(Quantised(kY), 1e8), kMissingReal), kMissingReal)),
            NumberColumn(u"X6", WithRow(WithRow(Plus(Quantised(kX), 1e6), 5.0), 5.0)),
            y};
}

void ExpectNear(double actual, double expected, const std::string& what, double tolerance = kTolerance)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fmax(1e-300, std::fabs(expected))) << what;
}

struct Model {
    std::u16string y;
    std::u16string factor1;
    std::u16string factor2;
    std::vector<std::u16string> covariates; // by slot from 1; empty: none
};

class GlmRun : public ProcedureTest {
protected:
    // The design built and, when asked, estimated as the fit will run it.
    Record Run(const Model& m, bool estimate = true)
    {
        Record p(NewGeneralLinearModelParameters());
        CopyString(WideSpan(p->dependentName, kNameCapacity), WideView(m.y.c_str()));
        CopyString(WideSpan(p->factorNames[0], kNameCapacity), WideView(m.factor1.c_str()));
        CopyString(WideSpan(p->factorNames[1], kNameCapacity), WideView(m.factor2.c_str()));
        for (size_t i = 0; i < m.covariates.size(); ++i)
            CopyString(WideSpan(p->covariateNames[i + 1], kNameCapacity), WideView(m.covariates[i].c_str()));
        p->hasInteraction = 1;
        p->titleStringId = 323;
        p->factorCount = (m.factor1.empty() ? 0 : 1) + (m.factor2.empty() ? 0 : 1);
        BeginLongOperation(-1, true);
        built = BuildGeneralLinearModelDesign(*p);
        if (built && estimate && p->caseCount > p->columnCount + 1) {
            TakeCovariateMeans(*p);
            EXPECT_TRUE(AllocateGeneralLinearModelArrays(*p));
            estimated = EstimateGeneralLinearModel(*p);
        }
        EndLongOperation();
        return p;
    }
    bool built = false;
    bool estimated = false;
};

// The mean and standard error of a level or cell.
void ExpectLevel(const FactorLevel& level, double mean, double se, const std::string& what, double tolerance = kTolerance)
{
    ExpectNear(level.userMean, mean, what + " mean", tolerance);
    ExpectNear(level.userError, se, what + " se", tolerance);
}

double PairSe(const P& p, int32_t f, int32_t i, int32_t j)
{
    return p.pairSe[f][MatrixIndex(i, j, p.levelCount[f] + 1)];
}

// The stored columns are R's sum-contrast model matrix, in the design's
// order (covariates, A, B, the interaction), and ReadDesignRow gives the
// same with treatment contrasts on the last level.
TEST_F(GlmRun, DesignColumnsAreEffectCodedAndReadBackDummyCoded)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"A", u"B", {u"X", u"Z"}}, false);
    ASSERT_TRUE(built);
    EXPECT_EQ(p->caseCount, 17);
    EXPECT_EQ(p->filteredRows, 19);
    ASSERT_EQ(p->columnCount, 7);
    ASSERT_EQ(p->termCount, 5);
    const int32_t df[] = {1, 1, 1, 1, 2, 2};
    for (int32_t t = 0; t <= 5; ++t) EXPECT_EQ(p->termDf[t], df[t]) << t;
    EXPECT_EQ(std::u16string(p->columnLabels[3]), u"A=\"hi\"");
    EXPECT_EQ(std::u16string(p->columnLabels[4]), u"B=1");
    EXPECT_EQ(std::u16string(p->columnLabels[6]), u"(A=\"hi\")*(B=1)");
    EXPECT_EQ(std::u16string(p->interactionName), u"A*B");
    // model.matrix(~ A * B + x + z, contrasts.arg = list(A = "contr.sum",
    // B = "contr.sum"))[1:6, c("x", "z", "A1", "B1", "B2", "A1:B1", "A1:B2")]
    const double effect[6][7] = {{4.1, 1.2, -1, 1, 0, -1, 0},  {5.3, 0.7, 1, 1, 0, 1, 0},
                                 {6.2, 2.5, -1, 0, 1, 0, -1},  {3.9, 1.9, 1, 0, 1, 0, 1},
                                 {5.5, 0.3, -1, -1, -1, 1, 1}, {7.1, 1.1, 1, -1, -1, -1, -1}};
    RewindColumnStore();
    for (int32_t i = 0; i < 6; ++i)
        for (int32_t k = 1; k <= 7; ++k) EXPECT_EQ(ColumnStoreReadNext(k), effect[i][k - 1]) << i << "," << k;
    // The same with contr.treatment(L, base = L).
    RewindColumnStore();
    for (int32_t i = 0; i < 6; ++i) {
        ReadDesignRow(p->columnCount, p->rowValues, p->levels, p->termOf, p->levelCount, p->hasInteraction);
        EXPECT_EQ(p->rowValues[0], 1.0);
        for (int32_t k = 1; k <= 7; ++k) {
            const double dummy = k <= 2 ? effect[i][k - 1] : (effect[i][k - 1] == -1.0 ? 0.0 : effect[i][k - 1]);
            const double expected = k >= 6 ? p->rowValues[3] * p->rowValues[k - 2] : dummy;
            EXPECT_EQ(p->rowValues[k], expected) << i << "," << k;
        }
    }
    // Cells: (hi, 1) has 3 cases, (lo, 3) 3; column sums count the level's
    // cases.
    EXPECT_EQ(p->levels[2][0].count, 3);
    EXPECT_EQ(p->levels[2][5].count, 3);
    EXPECT_EQ(p->columnSums[3], 8.0);
}

// Reduced fits: deviance(lm(y ~ 0 + X[, kept])) for the effect-coded model
// matrix of ~ A * B + x + z.
TEST_F(GlmRun, ReducedFitsGiveRsDeviances)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"A", u"B", {u"X", u"Z"}}, false);
    ASSERT_TRUE(built);
    ASSERT_TRUE(AllocateGeneralLinearModelArrays(*p));
    const struct {
        const char* what;
        std::vector<int32_t> excluded;
        bool dummy;
        double deviance;
    } cases[] = {
        {"full", {}, false, 0.87960566285234432},
        {"full, dummy coded", {}, true, 0.87960566285234432},
        {"without A", {3}, false, 2.59123425319602818},
        {"without x", {1}, false, 37.22193442622953796},
        {"without the constant", {0}, false, 8.24768497754860341},
    };
    for (const auto& c : cases) {
        GlmColumnSet set;
        ClearColumnSet(set);
        for (int32_t k : c.excluded) AddToColumnSet(set, k);
        double rss = 0.0;
        ASSERT_TRUE(FitReducedModel(p->caseCount, p->columnCount, p->matrixWidth, p->crossProducts, p->rowValues,
                                    p->coefficients, p->levels, p->termOf, p->levelCount, p->hasInteraction,
                                    p->sumY2, set, c.dummy, rss));
        ExpectNear(rss, c.deviance, c.what, 1e-9);
    }
}

// lm(y ~ A * B + x, contrasts = list(A = contr.sum, B = contr.sum)):
// car::Anova(fit, type = 3), summary(fit), and the marginal means.
TEST_F(GlmRun, TwoWayWithCovariateEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"A", u"B", {u"X"}});
    ASSERT_TRUE(built);
    ASSERT_TRUE(estimated);
    // (Intercept), x, A, B, A:B
    const double ss[] = {11.08973251775287672, 37.16683652875884292, 1.62590525636039684, 2.50583006963422417,
                         0.05183313282960833};
    for (int32_t t = 0; t <= 4; ++t) ExpectNear(p->termSS[t], ss[t], "term " + std::to_string(t));
    ExpectNear(p->residualSS, 0.97816347124117120, "residual SS");
    EXPECT_EQ(p->residualDf, 10);
    ExpectNear(p->rSquared, 0.98730937556390808, "R2");
    ExpectNear(p->adjustedRSquared, 0.97969500090225292, "adjusted R2");
    ExpectNear(p->residualSd, 0.31275605049961402, "sigma");
    // Cells in R's grid order (A fastest): (hi,1) (lo,1) (hi,2) (lo,2) ...
    const double cellMean[] = {13.235454383569776, 12.456510555786393, 13.405787380542531,
                               12.903197404087770, 14.195494746839200, 13.572151322688510};
    const double cellSe[] = {0.20689781184626030, 0.18469342187599028, 0.22154089012809089,
                             0.18676823558631919, 0.19441467341304958, 0.18285041690251300};
    for (int32_t a = 0; a < 2; ++a)
        for (int32_t b = 0; b < 3; ++b)
            ExpectLevel(p->levels[2][3 * a + b], cellMean[2 * b + a], cellSe[2 * b + a],
                        "cell " + std::to_string(a) + "," + std::to_string(b));
    ExpectLevel(p->levels[0][0], 13.612245503650502, 0.11347491524103685, "A hi");
    ExpectLevel(p->levels[0][1], 12.977286427520891, 0.10500654788100472, "A lo");
    ExpectLevel(p->levels[1][0], 12.845982469678084, 0.14556619598086196, "B 1");
    ExpectLevel(p->levels[1][1], 13.154492392315150, 0.14379710636197940, "B 2");
    ExpectLevel(p->levels[1][2], 13.883823034763855, 0.13727713661486685, "B 3");
    ExpectNear(PairSe(*p, 0, 0, 1), 0.15574131525683024, "A pair");
    ExpectNear(PairSe(*p, 0, 1, 0), 0.15574131525683024, "A pair");
    ExpectNear(PairSe(*p, 1, 0, 1), 0.21044121256349471, "B 1-2");
    ExpectNear(PairSe(*p, 1, 0, 2), 0.21698839755642801, "B 1-3");
    ExpectNear(PairSe(*p, 1, 2, 1), 0.19436642176057597, "B 2-3");
    ExpectNear(p->grandMarginalMean, 13.294765965585697, "grand mean");
}

// lm(y ~ A * B) without covariates: the type III table, the dummy-coded
// coefficients (contr.treatment(L, base = L)) and the means; an unbalanced
// design whose type III sums do not add up to the model sum.
TEST_F(GlmRun, TwoWayWithoutCovariateEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"A", u"B", {}});
    ASSERT_TRUE(estimated);
    const double ss[] = {2.9305078205128216e+03, 5.6538461538465867e-02, 3.4684642857142897e+01,
                         3.9417857142857073e+00};
    for (int32_t t = 0; t <= 3; ++t) ExpectNear(p->termSS[t], ss[t], "term " + std::to_string(t));
    ExpectNear(p->residualSS, 38.145000000000017, "residual SS");
    EXPECT_EQ(p->residualDf, 11);
    EXPECT_GT(std::fabs(ss[1] + ss[2] + ss[3] - p->modelSS), 0.2);
    ExpectNear(p->rSquared, 0.50510943891568461, "R2");
    ExpectNear(p->adjustedRSquared, 0.28015918387735939, "adjusted R2");
    ExpectNear(p->residualSd, 1.86218346913704336, "sigma");
    const double b[] = {14.13333333333333464, 1.46666666666666634, -2.43333333333333490,
                        -0.29999999999999932, -1.89999999999999813, -2.14999999999999858};
    const double se[] = {0, 1.5204664356105273, 1.5204664356105277, 1.5204664356105275, 2.1502642543734867,
                         2.2806996534157906};
    const double t[] = {0, 0.96461627321470056, -1.60038608965166329, -0.19730787406664288, -0.88361232631548958,
                        -0.94269317609618442};
    const double pv[] = {0, 3.5546491641661415e-01, 1.3781780632813623e-01, 8.4718517420773787e-01,
                         3.9580713327870565e-01, 3.6608162711334247e-01};
    for (int32_t k = 0; k <= 5; ++k) {
        const std::string at = "coefficient " + std::to_string(k);
        ExpectNear(p->coefficients[k], b[k], at, 1e-9);
        if (k == 0) {
            EXPECT_EQ(p->coefficientSe[0], 0.0);
            EXPECT_EQ(p->coefficientT[0], 0.0);
            EXPECT_EQ(p->coefficientP[0], 0.0);
            continue;
        }
        ExpectNear(p->coefficientSe[k], se[k], at + " se");
        ExpectNear(p->coefficientT[k], t[k], at + " t", 1e-9);
        ExpectNear(p->coefficientP[k], pv[k], at + " P", 1e-8);
    }
    ExpectLevel(p->levels[0][0], 13.338888888888890, 0.67046267757437628, "A hi");
    ExpectLevel(p->levels[0][1], 13.222222222222223, 0.62072782304568108, "A lo");
    const double cellMean[] = {11.266666666666669, 11.699999999999999, 13.150000000000002,
                               13.833333333333336, 15.600000000000000, 14.133333333333335};
    const double cellSe[] = {1.0751321271867431, 1.0751321271867429, 1.3167625588402934,
                             1.0751321271867431, 1.0751321271867433, 1.0751321271867431};
    for (int32_t a = 0; a < 2; ++a)
        for (int32_t c = 0; c < 3; ++c)
            ExpectLevel(p->levels[2][3 * a + c], cellMean[2 * c + a], cellSe[2 * c + a], "cell");
}

// lm(y ~ B + x, contrasts = list(B = contr.sum)): analysis of covariance;
// and the same with x + 1e6 and y + 1e8, which must give the same sums of
// squares, adjusted means (shifted) and standard errors (on the data to a
// multiple of 1/64, which both forms hold exactly).
TEST_F(GlmRun, CovarianceAnalysisEqualsRAndKeepsItsDigitsWhenShifted)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"B", u"", {u"X"}});
    ASSERT_TRUE(estimated);
    // (Intercept), x, B
    const double ss[] = {13.7977328407071376, 39.4822476670953932, 3.0349709769360915};
    for (int32_t t = 0; t <= 2; ++t) ExpectNear(p->termSS[t], ss[t], "term " + std::to_string(t));
    ExpectNear(p->residualSS, 2.7314189995713365, "residual SS");
    EXPECT_EQ(p->residualDf, 13);
    ExpectNear(p->rSquared, 0.96456276101050686, "R2");
    ExpectNear(p->residualSd, 0.45837665059771504, "sigma");
    const double mean[] = {12.802534918408952, 13.118765340145355, 13.915160631469917};
    const double se[] = {0.21042659836815630, 0.20750393887979895, 0.19959004406923966};
    for (int32_t j = 0; j < 3; ++j) ExpectLevel(p->levels[0][j], mean[j], se[j], "B " + std::to_string(j));
    ExpectNear(PairSe(*p, 0, 0, 1), 0.30583070042508792, "1-2");
    ExpectNear(PairSe(*p, 0, 0, 2), 0.31221020405113648, "1-3");
    ExpectNear(PairSe(*p, 0, 1, 2), 0.28004579527482648, "2-3");

    p = Run({u"YQ", u"B", u"", {u"XQ"}});
    ASSERT_TRUE(estimated);
    Record s = Run({u"Y8", u"B", u"", {u"X6"}});
    ASSERT_TRUE(estimated);
    for (int32_t t = 1; t <= 2; ++t) ExpectNear(s->termSS[t], p->termSS[t], "shifted term " + std::to_string(t), 1e-9);
    ExpectNear(s->residualSS, p->residualSS, "shifted residual SS", 1e-9);
    ExpectNear(s->totalSS, p->totalSS, "shifted total SS", 1e-9);
    ExpectNear(s->rSquared, p->rSquared, "shifted R2", 1e-9);
    for (int32_t j = 0; j < 3; ++j) {
        ExpectNear(s->levels[0][j].userMean - 1e8, p->levels[0][j].userMean, "shifted mean", 1e-9);
        ExpectNear(s->levels[0][j].userError, p->levels[0][j].userError, "shifted se", 1e-9);
        for (int32_t k = 0; k < 3; ++k)
            if (k != j) {
                ExpectNear(PairSe(*s, 0, j, k), PairSe(*p, 0, j, k), "shifted pair", 1e-9);
            }
    }
    for (int32_t k = 1; k <= p->columnCount; ++k)
        ExpectNear(s->coefficientSe[k], p->coefficientSe[k], "shifted coefficient se", 1e-9);
}

// One factor of three levels: the one-way anova(lm(y ~ B)) between and
// within sums; the level means are the raw means, SE s / sqrt(n_j), the
// pair error sqrt(MSE / n_i + MSE / n_j).
TEST_F(GlmRun, OneFactorIsTheOneWayAnalysis)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"B", u"", {}});
    ASSERT_TRUE(estimated);
    ExpectNear(p->termSS[1], 34.863980392156876, "between");
    ExpectNear(p->residualSS, 42.213666666666697, "within");
    const double s = p->residualSd;
    for (int32_t j = 0; j < 3; ++j) {
        double sum = 0.0;
        int32_t n = 0;
        for (size_t i = 0; i < kB.size(); ++i)
            if (kB[i] == j + 1) sum += kY[i], ++n;
        ExpectLevel(p->levels[0][j], sum / n, s / std::sqrt(n), "B " + std::to_string(j));
    }
    const double mse = p->residualMeanSquare;
    ExpectNear(PairSe(*p, 0, 0, 1),
               std::sqrt(mse / p->levels[0][0].count + mse / p->levels[0][1].count), "pair");
}

// A sheet of n rows: a factor with the given level of each row, a second
// one and a Y that varies.
std::vector<Column> LevelsSheet(int32_t levels1, int32_t levels2)
{
    std::vector<double> f, g, y;
    const int32_t n = levels1 * levels2 + 3;
    for (int32_t i = 0; i < n; ++i) {
        f.push_back(i % levels1);
        g.push_back((i / levels1) % levels2);
        y.push_back(std::sin(i + 1.0) * 10);
    }
    return {NumberColumn(u"F", f), NumberColumn(u"G", g), NumberColumn(u"Y", y)};
}

// 63 levels are accepted, 64 refused; a design of more than 127 columns
// (20 x 10 levels with the interaction: 199) is refused before it is read,
// 63 x 2 with the interaction (125 columns) accepted.
TEST_F(GlmRun, DesignLimits)
{
    const struct {
        int32_t l1, l2;
        bool twoFactors;
        bool accepted;
        int32_t columns;
    } cases[] = {
        {63, 1, false, true, 62},
        {64, 1, false, false, 0},
        {20, 10, true, false, 0},
        {63, 2, true, true, 125},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(harness().BuildWorksheet(LevelsSheet(c.l1, c.l2)));
        Record p = Run({u"Y", u"F", c.twoFactors ? u"G" : u"", {}}, false);
        const std::string what = std::to_string(c.l1) + " x " + std::to_string(c.l2);
        EXPECT_EQ(built, c.accepted) << what;
        if (c.accepted) {
            EXPECT_EQ(p->columnCount, c.columns) << what;
        }
    }
}

// Designs singular in exact arithmetic that rounding keeps from an exact
// zero pivot: a covariate -1 times another plus a constant, a covariate
// twice a level's indicator, a factor of one level. The estimation stops
// with nothing reported from the singular fit.
TEST_F(GlmRun, SingularDesignsEndInTheFailedState)
{
    std::vector<double> negative, twice, one;
    for (size_t i = 0; i < kX.size(); ++i) {
        negative.push_back(0.3 - kX[i]);
        twice.push_back(kB[i] == 1 ? 2.0 : 0.0);
        one.push_back(7.0);
    }
    std::vector<Column> sheet = {TextColumn(u"A", kA), NumberColumn(u"B", kB), NumberColumn(u"X", kX),
                                 NumberColumn(u"N", negative), NumberColumn(u"T", twice),
                                 NumberColumn(u"O", one), NumberColumn(u"Y", kY)};
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    const Model models[] = {
        {u"Y", u"B", u"", {u"X", u"N"}},
        {u"Y", u"B", u"", {u"X", u"T"}},
        {u"Y", u"O", u"", {u"X"}},
    };
    for (const Model& m : models) {
        Record p = Run(m);
        ASSERT_TRUE(built);
        EXPECT_TRUE(estimated);
        EXPECT_EQ(p->totalSS, 0.0);
        EXPECT_EQ(p->residualSS, 0.0);
        EXPECT_EQ(p->rSquared, 0.0);
        for (int32_t t = 0; t <= p->termCount; ++t) EXPECT_LT(p->termSS[t], 1e6) << t;
    }
}

// Covariate slots 2 and 5 filled become covariates 1 and 2, in order, and
// the first design columns.
TEST_F(GlmRun, CovariateSlotsCloseUp)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Run({u"Y", u"B", u"", {u"", u"Z", u"", u"", u"X"}}, false);
    ASSERT_TRUE(built);
    EXPECT_EQ(p->covariateCount, 2);
    EXPECT_EQ(std::u16string(p->covariateNames[1]), u"Z");
    EXPECT_EQ(std::u16string(p->covariateNames[2]), u"X");
    EXPECT_EQ(p->covariateNames[5][0], 0);
    EXPECT_EQ(std::u16string(p->columnLabels[1]), u"Z");
    EXPECT_EQ(std::u16string(p->columnLabels[2]), u"X");
    EXPECT_EQ(std::u16string(p->columnLabels[3]), u"B=1");
    double sumX = 0.0;
    for (double x : kX) sumX += x;
    ExpectNear(p->covariateMeans[2], sumX, "sum of X");
}

// Esc at any poll of the design or the estimation stops the run: the
// design or the estimation answers false.
TEST_F(GlmRun, EscAtAnyPollStops)
{
    std::vector<double> f, x, y;
    for (int32_t i = 0; i < 20000; ++i) {
        f.push_back(i % 3);
        x.push_back(std::cos(i * 0.7));
        y.push_back(std::sin(i * 1.3) + 0.1 * (i % 3));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"F", f), NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const Model m = {u"Y", u"F", u"", {u"X"}};
    const uint64_t before = LongOperationPollCount();
    Record whole = Run(m);
    ASSERT_TRUE(built && estimated);
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_GT(polls, 4u);
    for (uint64_t at = 1; at <= polls; ++at) {
        PressEscAtPoll(at);
        Record p = Run(m);
        EXPECT_FALSE(built && estimated) << "poll " << at << " of " << polls;
        PressEscAtPoll(0);
    }
}

// A factor whose rows all fail (every Y empty): true with no case.
TEST_F(GlmRun, NoCaseIsNoError)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"B", kB), NumberColumn(u"Y", std::vector<double>(kB.size(), kMissingReal))}));
    Record p = Run({u"Y", u"B", u"", {}}, false);
    EXPECT_TRUE(built);
    EXPECT_EQ(p->caseCount, 0);
}

} // namespace
