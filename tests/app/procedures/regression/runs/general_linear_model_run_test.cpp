// Two-way analysis of variance and analysis of covariance run headless:
// the record the fit leaves (type III effects, Levene's test, the
// homogeneity of slopes, the correlations of the covariates, predicted
// values and residuals), the report cells in the page's digit rule, the
// early stops and their pages, the script lines, the menus with their
// dialogs answered, the re-run from block bytes, the save links and the
// multiple-comparison links, and Esc.
//
// Every expected number is R's (4.2, car 3.1), printed by
// ../r/general_linear_model.R with the call beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/general_linear_model.h"
#include "app/procedures/regression/glm_design.h"
#include "app/procedures/regression/glm_fit.h"
#include "app/statsupport/work_vectors.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using P = GeneralLinearModelParameters;
namespace B = GeneralLinearModelBlock;

constexpr double kTolerance = 1e-10;
constexpr double kLargest = std::numeric_limits<double>::max();

struct Free {
    void operator()(P* p) const { FreeGeneralLinearModelRecords(p); }
};
using Record = std::unique_ptr<P, Free>;

// Sheet T of the R script.
const std::vector<std::u16string> kA = {u"lo", u"hi", u"lo", u"hi", u"lo", u"hi", u"lo", u"hi", u"lo",
                                        u"hi", u"lo", u"hi", u"lo", u"lo", u"hi", u"lo", u"hi"};
const std::vector<double> kB = {1, 1, 2, 2, 3, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 3, 1};
const std::vector<double> kX = {4.1, 5.3, 6.2, 3.9, 5.5, 7.1, 4.8, 6.6, 5.0, 3.2, 7.4, 6.1, 5.9, 4.4, 5.7, 6.8, 4.0};
const std::vector<double> kZ = {1.2, 0.7, 2.5, 1.9, 0.3, 1.1, 2.2, 0.9, 1.6, 2.8, 0.5, 1.4, 2.0, 1.3, 0.8, 2.6, 1.7};
const std::vector<double> kY = {10.2, 12.9, 14.1, 11.3, 13.8, 17.2, 11.9, 15.0, 12.7,
                                10.1, 16.3, 15.2, 13.0, 11.1, 14.4, 15.9, 10.8};

std::vector<double> Scaled(const std::vector<double>& v, double a, double b)
{
    std::vector<double> out;
    for (double x : v) out.push_back(a * x + b);
    return out;
}

// Sheet T, with a constant column K, a column 2x + 1 (X2, r = 1 with X), a
// level column C whose pair (hi, 3) has no case, and a column of 17 levels.
std::vector<Column> SheetT()
{
    std::vector<double> c = kB, many;
    for (size_t i = 0; i < kB.size(); ++i) {
        if (kA[i] == u"hi" && kB[i] == 3) c[i] = 2;
        many.push_back(static_cast<double>(i));
    }
    return {TextColumn(u"A", kA),           NumberColumn(u"B", kB),
            NumberColumn(u"X", kX),         NumberColumn(u"Z", kZ),
            NumberColumn(u"Y", kY),         NumberColumn(u"K", std::vector<double>(kY.size(), 4.0)),
            NumberColumn(u"X2", Scaled(kX, 2.0, 1.0)), NumberColumn(u"C", c),
            NumberColumn(u"M", many)};
}

void ExpectNear(double actual, double expected, const std::string& what, double tolerance = kTolerance)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fmax(1e-300, std::fabs(expected))) << what;
}

struct Model {
    bool twoWay;
    std::u16string y, factor1, factor2;
    std::vector<std::u16string> covariates; // slots from 1
    std::u16string filter;
};

std::vector<Parameter> LineFor(const Model& m)
{
    std::vector<Parameter> line = {{u"VARIABLE", m.y}};
    if (!m.factor1.empty()) line.push_back({u"FACTOR1", m.factor1});
    if (!m.factor2.empty()) line.push_back({u"FACTOR2", m.factor2});
    if (!m.filter.empty()) line.push_back({u"FILTER", m.filter});
    for (size_t i = 0; i < m.covariates.size(); ++i)
        if (!m.covariates[i].empty()) line.push_back({u"COVARIATE" + FromUtf8(std::to_string(i + 1)), m.covariates[i]});
    return line;
}

class GeneralLinearModelRun : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::NormalityTest, 0);
    }

    Record Compute(const Model& m)
    {
        Record p(NewGeneralLinearModelParameters());
        p->twoWay = m.twoWay ? 1 : 0;
        SetGeneralLinearModelIds(*p);
        CopyString(WideSpan(p->dependentName, kNameCapacity), WideView(m.y.c_str()));
        CopyString(WideSpan(p->factorNames[0], kNameCapacity), WideView(m.factor1.c_str()));
        CopyString(WideSpan(p->factorNames[1], kNameCapacity), WideView(m.factor2.c_str()));
        CopyString(WideSpan(p->filterText, kNameCapacity), WideView(m.filter.c_str()));
        for (size_t i = 0; i < m.covariates.size(); ++i)
            CopyString(WideSpan(p->covariateNames[i + 1], kNameCapacity), WideView(m.covariates[i].c_str()));
        computed = ComputeGeneralLinearModel(*p);
        EndLongOperation();
        return p;
    }

    const CapturedPage& Line(const Model& m, std::vector<Parameter> more = {})
    {
        std::vector<Parameter> line = LineFor(m);
        line.insert(line.end(), more.begin(), more.end());
        RunIntoCapture(m.twoWay ? u"2WAYANOVA" : u"ANCOVA", line);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }

    bool computed = false;
};

const Model kTwoWay = {true, u"Y", u"A", u"B", {}, u""};
const Model kAncova = {false, u"Y", u"B", u"", {u"X", u"Z"}, u""};
const Model kTwoFactorAncova = {false, u"Y", u"A", u"B", {u"X"}, u""};

// What R gives for one model: the type III rows (intercept, terms in the
// design's order), Levene's test and the slopes test.
struct Expected {
    std::vector<double> ss;
    double residualSS;
    int32_t residualDf;
    double r2, adjr2, sigma;
    double leveneF;
    int32_t leveneDf1, leveneDf2;
    double slopesSS, slopesResidualSS;
    int32_t slopesDf1, slopesDf2;
    double slopesF;
};

// Anova(lm(y ~ A * B), type = 3); leveneTest(y ~ A * B, center = mean).
const Expected kTwoWayR = {{2.9305078205128216e+03, 5.6538461538465867e-02, 3.4684642857142897e+01,
                            3.9417857142857073e+00},
                           38.145000000000017, 11, 0.50510943891568461, 0.28015918387735939, 1.86218346913704336,
                           0.62115053236835738, 5, 11, 0, 0, 0, 0, kLargest};
// Anova(lm(y ~ B + x + z), type = 3), in the design's order (x, z, B);
// anova(lm(abs(residuals(fc)) ~ B)); anova(lm(y ~ B + x + z), lm(y ~ B * (x + z))).
const Expected kAncovaR = {{9.7836709266115615691, 37.9888006332848107149, 0.0096273112949423201,
                            3.0352568819212399909},
                           2.7217916882763941722, 12, 0.96468766507364712, 0.95291688676486286, 0.47625200684410018,
                           0.19675409463152913, 2, 14, 1.17602191269387135, 1.54576977558252282, 4, 8,
                           1.52160034601619487};
// Anova(lm(y ~ A * B + x), type = 3) as (Intercept), x, A, B, A:B;
// anova(lm(abs(residuals(f2c)) ~ A:B)); anova(lm(y ~ A * B + x), lm(y ~ A * B * x)).
const Expected kTwoFactorAncovaR = {{11.08973251775287672, 37.16683652875884292, 1.62590525636039684,
                                     2.50583006963422417, 0.05183313282960833},
                                    0.97816347124117120, 10, 0.98730937556390808, 0.97969500090225292,
                                    0.31275605049961402, 0.79785282356778209, 5, 11, 0.60790670884869147,
                                    0.37025676239247973, 5, 5, 1.64185173802253992};

TEST_F(GeneralLinearModelRun, RecordEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const struct {
        const char* what;
        const Model* m;
        const Expected* e;
    } cases[] = {{"two-way", &kTwoWay, &kTwoWayR},
                 {"analysis of covariance", &kAncova, &kAncovaR},
                 {"two factors and a covariate", &kTwoFactorAncova, &kTwoFactorAncovaR}};
    for (const auto& c : cases) {
        Record p = Compute(*c.m);
        ASSERT_TRUE(computed) << c.what;
        const Expected& e = *c.e;
        ASSERT_EQ(p->termCount + 1, static_cast<int32_t>(e.ss.size())) << c.what;
        for (size_t t = 0; t < e.ss.size(); ++t) ExpectNear(p->termSS[t], e.ss[t], std::string(c.what) + " term");
        ExpectNear(p->residualSS, e.residualSS, std::string(c.what) + " residual SS");
        EXPECT_EQ(p->residualDf, e.residualDf) << c.what;
        ExpectNear(p->rSquared, e.r2, std::string(c.what) + " R2");
        ExpectNear(p->adjustedRSquared, e.adjr2, std::string(c.what) + " adjusted R2");
        ExpectNear(p->residualSd, e.sigma, std::string(c.what) + " sigma");
        ExpectNear(p->leveneF, e.leveneF, std::string(c.what) + " Levene F");
        EXPECT_EQ(p->leveneDf1, e.leveneDf1) << c.what;
        EXPECT_EQ(p->leveneDf2, e.leveneDf2) << c.what;
        if (e.slopesF == kLargest) {
            EXPECT_EQ(p->slopesF, kLargest) << c.what;
        } else {
            ExpectNear(p->slopesSS, e.slopesSS, std::string(c.what) + " slopes SS", 1e-9);
            ExpectNear(p->slopesResidualSS, e.slopesResidualSS, std::string(c.what) + " slopes RSS", 1e-9);
            EXPECT_EQ(p->slopesDf1, e.slopesDf1) << c.what;
            EXPECT_EQ(p->slopesDf2, e.slopesDf2) << c.what;
            ExpectNear(p->slopesF, e.slopesF, std::string(c.what) + " slopes F", 1e-9);
        }
        EXPECT_NE(p->linkFilePath[0], 0) << c.what;
    }
}

// The two-way fit's predicted values and residuals: fitted(f2) and
// residuals(f2); mean(y), sd(y); the correlation of the covariates.
TEST_F(GeneralLinearModelRun, PredictionsAndDescriptivesEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    Record p = Compute(kTwoWay);
    ASSERT_TRUE(computed);
    const double fitted[] = {11.700000000000005, 11.266666666666667, 13.833333333333334, 13.150000000000000,
                             14.133333333333333, 15.600000000000000, 11.699999999999998, 13.150000000000000,
                             14.133333333333333, 11.266666666666666, 13.833333333333334, 15.600000000000000,
                             11.699999999999998, 13.833333333333332, 15.600000000000000, 14.133333333333335,
                             11.266666666666666};
    for (int32_t i = 1; i <= 17; ++i) {
        ExpectNear(GetWorkValue(kGlmPredictedVector, i), fitted[i - 1], "fitted " + std::to_string(i));
        EXPECT_NEAR(GetWorkValue(kGlmResidualVector, i), kY[i - 1] - fitted[i - 1], 1e-12) << i;
    }
    ExpectNear(p->meanY, 13.288235294117648, "mean");
    ExpectNear(p->sdY, 2.194846906090826, "sd");
    Record c = Compute(kAncova);
    ASSERT_TRUE(computed);
    ASSERT_NE(c->covariateCorrelations, nullptr);
    ExpectNear(c->covariateCorrelations[MatrixIndex(1, 2, 3)], -0.32084068900137303, "cor(x, z)");
    ExpectNear(c->covariateCorrelations[MatrixIndex(2, 1, 3)], -0.32084068900137303, "cor(z, x)");
    EXPECT_EQ(c->collinearCovariates, 0);
    ExpectNear(c->covariateMeans[1], 5.41176470588235325, "mean x");
    ExpectNear(c->covariateSds[1], 1.22570507919991512, "sd x");
    ExpectNear(c->covariateSds[2], 0.75332595866596819, "sd z");
    // leveneTest(y ~ B, center = mean): one factor, no covariate.
    Record one = Compute({true, u"Y", u"B", u"", {}, u""});
    ASSERT_TRUE(computed);
    ExpectNear(one->leveneF, 1.65054301030189632, "one factor Levene");
    EXPECT_EQ(one->leveneDf2, 14);
}

// The early states: what the record holds and which page follows.
TEST_F(GeneralLinearModelRun, EarlyStopsLeaveTheirStatesAndPages)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const struct {
        const char* what;
        Model m;
        bool computed;
        const char* shown; // a text of the page
        const char* warning;
    } cases[] = {
        {"constant dependent", {true, u"K", u"A", u"B", {}, u""}, true, "Terms in the model",
         "The dependent variable has the same value in every case."},
        {"constant covariate", {false, u"Y", u"B", u"", {u"K"}, u""}, true, "Terms in the model",
         "A covariate has the same value in every case."},
        {"n = p + 1", {true, u"Y", u"A", u"B", {}, u"M<4"}, true, "Sample size",
         "There are too few cases for the selected models."},
        {"empty cell", {true, u"Y", u"A", u"C", {}, u""}, true, "Terms in the model",
         "Some combinations of the factors' levels have no cases."},
        {"collinear covariates", {false, u"Y", u"B", u"", {u"X", u"X2"}, u""}, true, "X2",
         "These covariates are collinear (correlation 1):"},
    };
    for (const auto& c : cases) {
        Record p = Compute(c.m);
        EXPECT_EQ(computed, c.computed) << c.what;
        EXPECT_EQ(p->totalSS, 0.0) << c.what;
        EXPECT_EQ(p->linkFilePath[0], 0) << c.what;
        const CapturedPage& page = Line(c.m);
        const std::string cells = page.parsed.CellsText();
        EXPECT_NE(cells.find(c.shown), std::string::npos) << c.what << "\n" << cells;
        EXPECT_NE(cells.find(c.warning), std::string::npos) << c.what << "\n" << cells;
        EXPECT_FALSE(page.parsed.HasLink(u"cmd:SAVEPREDICTED")) << c.what;
            EXPECT_EQ(cells.find("Tests of between-subjects effects"), std::string::npos) << c.what;
    }
    // The empty cell: the interaction left the counts, the zero in the
    // warning class.
    Record e = Compute({true, u"Y", u"A", u"C", {}, u""});
    EXPECT_EQ(e->emptyCells, 1);
    EXPECT_EQ(e->termCount, 2);
    EXPECT_EQ(e->columnCount, 3);
    const CapturedPage& empty = Line({true, u"Y", u"A", u"C", {}, u""});
    EXPECT_TRUE(Has(empty, "<span class='warning'>0</span>") || Has(empty, "class=\"warning\">0<")) << empty.html;
    // Collinear: each name once.
    const CapturedPage& collinear = Line({false, u"Y", u"B", u"", {u"X", u"X2"}, u""});
    bool listed = false;
    for (const PageTable& t : collinear.parsed.tables)
        for (const auto& r : t.rows)
            if (!r.empty() && Utf8(r[0]).find("collinear") != std::string::npos) {
                EXPECT_EQ(Utf8(r[0]), "These covariates are collinear (correlation 1): X X2");
                listed = true;
            }
    EXPECT_TRUE(listed) << collinear.parsed.CellsText();
}

// No case, or a factor of 64 levels or more: no report from the fit (the
// no-data page, the message page), and no saved item.
TEST_F(GeneralLinearModelRun, BadInputGivesItsOwnPage)
{
    std::vector<double> many;
    for (int32_t i = 0; i < 70; ++i) many.push_back(i % 64);
    std::vector<Column> sheet = SheetT();
    sheet.push_back(NumberColumn(u"L", many));
    sheet.push_back(NumberColumn(u"YL", Scaled(many, 0.5, 1.0)));
    sheet.push_back(TextColumn(u"T", std::vector<std::u16string>(17, u"text")));
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    const struct {
        const char* what;
        Model m;
        const char* shown;
    } cases[] = {
        {"text dependent", {true, u"T", u"A", u"B", {}, u""}, "Dependent variable"},
        {"a filter that selects nothing", {true, u"Y", u"A", u"B", {}, u"Y>100"}, "Dependent variable"},
        {"64 levels", {true, u"YL", u"L", u"", {}, u""}, "64"},
    };
    for (const auto& c : cases) {
        Record p = Compute(c.m);
        EXPECT_FALSE(computed) << c.what;
        const CapturedPage& page = Line(c.m);
        EXPECT_NE(page.parsed.CellsText().find(c.shown), std::string::npos) << c.what << "\n" << page.parsed.CellsText();
        EXPECT_FALSE(page.item.has_value()) << c.what;
        EXPECT_FALSE(Has(page, "Tests of between-subjects effects")) << c.what;
    }
}

// The two-way page: the effects table, Levene's row, the marginal means
// with their intervals and the Bonferroni pairs, each cell R's value in
// the page's digits.
TEST_F(GeneralLinearModelRun, TwoWayReportCellsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const CapturedPage& page = Line(kTwoWay, {{u"COVARIATE1", u"X"}});
    const ParsedPage& pp = page.parsed;
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(pp.ValueOf(u"Sample size"), u"17");
    // car::Anova(f2, type = 3): SS, df, MS, F, P.
    const struct {
        const char16_t* name;
        double ss;
        int32_t df;
        double f, p;
    } rows[] = {{u"A", 5.6538461538465867e-02, 1, 0.016304183429627063, 9.0070042329595035e-01},
                {u"B", 3.4684642857142897e+01, 2, 5.001062674381592466, 2.8524097635893940e-02},
                {u"A*B", 3.9417857142857073e+00, 2, 0.568352901522385157, 5.8224428277718854e-01}};
    for (const auto& r : rows) {
        const auto* row = pp.FindRow(r.name);
        ASSERT_NE(row, nullptr) << Utf8(r.name);
        ASSERT_EQ(row->size(), 6u) << Utf8(r.name);
        EXPECT_EQ((*row)[1], Fmt(r.ss, 3)) << Utf8(r.name);
        EXPECT_EQ((*row)[2], FromUtf8(std::to_string(r.df)));
        EXPECT_EQ((*row)[3], Fmt(r.ss / r.df, 3));
        EXPECT_EQ((*row)[4], Fmt(r.f, 3));
        EXPECT_EQ((*row)[5], PValueCell(false, r.p, 3)) << Utf8(r.name);
    }
    const auto* residual = pp.FindRow(u"Residual");
    ASSERT_NE(residual, nullptr);
    EXPECT_EQ((*residual)[1], Fmt(38.145000000000017, 3));
    EXPECT_EQ(AsCell((*residual)[4]), u"");
    // No corrected model, intercept or total rows, no slopes, no fit summary.
    EXPECT_EQ(pp.FindRow(u"Corrected model"), nullptr);
    EXPECT_EQ(pp.FindRow(u"Intercept"), nullptr);
    EXPECT_FALSE(Has(page, "Homogeneity of regression slopes"));
    EXPECT_EQ(pp.FindRow(u"R2"), nullptr);
    // leveneTest(y ~ A * B, center = mean): F 4 digits, P 3 digits.
    bool levene = false;
    for (const PageTable& t : pp.tables)
        for (const auto& r : t.rows)
            if (r.size() == 4 && r[0] == Fmt(0.62115053236835738) && r[1] == u"5" && r[2] == u"11") {
                EXPECT_EQ(r[3], PValueCell(false, 0.68713019516273299, 3));
                levene = true;
            }
    EXPECT_TRUE(levene) << pp.CellsText();
    // emmeans(f2, ~ B) with confint: level 1, and the pairs 1 - 3, 3 - 1.
    const auto means = RowsOf(pp, u"1");
    bool mean1 = false;
    for (const auto& r : means)
        if (r.size() == 5 && r[2] == Fmt(11.483333333333334)) {
            EXPECT_EQ(r[1], u"6");
            EXPECT_EQ(r[3], Fmt(0.76023321780526365));
            EXPECT_EQ(r[4], Interval(9.8100713027352349, 13.156595363931434));
            mean1 = true;
        }
    EXPECT_TRUE(mean1) << pp.CellsText();
    // summary(pairs(emm, adjust = "bonferroni"), infer = TRUE).
    bool pair13 = false, pair31 = false;
    for (const PageTable& t : pp.tables)
        for (const auto& r : t.rows) {
            if (r.size() != 7 || r[1] != u"-") continue;
            if (r[3] == Fmt(-3.383333333333334192) && r[2] == u"3") {
                EXPECT_EQ(r[4], Fmt(1.075132127186743114));
                EXPECT_EQ(r[5], PValueCell(false, 0.027880169411857871, 4));
                EXPECT_EQ(r[6], Interval(-6.415242163950058085, -0.351424502716610299));
                pair13 = true;
            }
            if (r[0] == u"3" && r[3] == Fmt(3.383333333333334192)) pair31 = true;
            // A two-level factor: P = the unadjusted P, and 0.9007 < 1.
            if (r[2] == u"lo") {
                EXPECT_EQ(r[5], PValueCell(false, 0.90070042329595335, 4));
            }
            // 2 - 3 of B: 3 x 0.2532 = 0.7596.
            if (r[3] == Fmt(-1.37499999999999889)) {
                EXPECT_EQ(r[5], PValueCell(false, 0.75960622037866865, 4));
            }
        }
    EXPECT_TRUE(pair13 && pair31) << pp.CellsText();
    // The cells: emmeans(f2, ~ A:B) for (hi, 1).
    bool cell = false;
    for (const PageTable& t : pp.tables)
        for (const auto& r : t.rows)
            if (r.size() == 6 && r[0] == u"hi" && r[1] == u"1") {
                EXPECT_EQ(r[2], u"3");
                EXPECT_EQ(r[3], Fmt(11.266666666666669));
                EXPECT_EQ(r[4], Fmt(1.0751321271867431));
                EXPECT_EQ(r[5], Interval(8.9003168095908904, 13.633016523742448));
                cell = true;
            }
    EXPECT_TRUE(cell) << pp.CellsText();
    // The descriptive table: mean(y), sd(y).
    const auto* y = pp.FindRow(u"Y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ((*y)[1], Fmt(13.288235294117648));
    EXPECT_EQ((*y)[2], Fmt(2.194846906090826));
    // Links: the save links and the clustered graph.
    EXPECT_TRUE(pp.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_TRUE(pp.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_TRUE(pp.HasLink(u"cmd:CLUSTMULTCOMPPLOT"));
    EXPECT_FALSE(pp.HasLink(u"cmd:MULTCOMPPLOT"));
    // COVARIATE1 was not taken by the two-way analysis.
    EXPECT_FALSE(Has(page, ">X<"));
}

// The analysis of covariance page: corrected model, intercept, the terms,
// the residual, the total and the corrected total; the slopes rows; R2.
TEST_F(GeneralLinearModelRun, CovarianceReportCellsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const CapturedPage& page = Line(kAncova);
    const ParsedPage& pp = page.parsed;
    const struct {
        const char16_t* name;
        double ss;
        int32_t df;
        double f, p; // f < 0: no F
    } rows[] = {
        // anova(lm(y ~ 1), fc)
        {u"Corrected model", 7.4355855370547175e+01, 4, 8.1956149352818997e+01, 1.3161594438204745e-08},
        {u"Intercept", 9.7836709266115615691, 1, 43.134840783383459950, 2.6598156297610639e-05},
        {u"X", 37.9888006332848107149, 1, 167.487324457258466737, 2.0750275471954918e-08},
        {u"Z", 0.0096273112949423201, 1, 0.042445472971690608, 8.4022689072806922e-01},
        {u"B", 3.0352568819212399909, 2, 6.691012163043273731, 1.1166830916447356e-02},
        // sum(y^2), sum((y - mean(y))^2)
        {u"Total", 3078.88999999999987, 17, -1, 0},
    };
    for (const auto& r : rows) {
        const auto* row = pp.FindRow(r.name);
        ASSERT_NE(row, nullptr) << Utf8(r.name) << "\n" << pp.CellsText();
        EXPECT_EQ((*row)[1], Fmt(r.ss, 3)) << Utf8(r.name);
        EXPECT_EQ((*row)[2], FromUtf8(std::to_string(r.df))) << Utf8(r.name);
        if (r.f < 0) continue;
        EXPECT_EQ((*row)[4], Fmt(r.f, 3)) << Utf8(r.name);
        EXPECT_EQ((*row)[5], PValueCell(false, r.p, 3)) << Utf8(r.name);
    }
    const auto* corrected = pp.FindRow(u"Corrected total");
    ASSERT_NE(corrected, nullptr);
    EXPECT_EQ((*corrected)[1], Fmt(77.07764705882353, 3));
    EXPECT_EQ((*corrected)[2], u"16");
    EXPECT_EQ(AsCell((*corrected)[3]), u"");
    // anova(lm(y ~ B + x + z), lm(y ~ B * (x + z))).
    const auto* slopes = pp.FindRow(u"Covariates by factors");
    ASSERT_NE(slopes, nullptr);
    EXPECT_EQ((*slopes)[1], Fmt(1.17602191269387135, 3));
    EXPECT_EQ((*slopes)[2], u"4");
    EXPECT_EQ((*slopes)[4], Fmt(1.52160034601619487, 3));
    EXPECT_EQ((*slopes)[5], PValueCell(false, 0.28382635236930487, 3));
    EXPECT_EQ(pp.ValueOf(u"R2"), Fmt(0.96468766507364712));
    EXPECT_EQ(pp.ValueOf(u"R2-adjusted"), Fmt(0.95291688676486286));
    // emmeans(fc, ~ B): level 3, and the pair 2 - 3 with P 0.0535.
    bool level3 = false;
    for (const auto& r : RowsOf(pp, u"3"))
        if (r.size() == 5 && r[2] == Fmt(13.918896778595942)) {
            EXPECT_EQ(r[3], Fmt(0.20816489241343061));
            EXPECT_EQ(r[4], Interval(13.465344440319260, 14.372449116872623));
            level3 = true;
        }
    EXPECT_TRUE(level3) << pp.CellsText();
    bool pair = false;
    for (const PageTable& t : pp.tables)
        for (const auto& r : t.rows)
            if (r.size() == 7 && r[3] == Fmt(-0.798840726163316805)) {
                EXPECT_EQ(r[4], Fmt(0.291208773218760264));
                EXPECT_EQ(r[5], PValueCell(false, 0.053477267353325461, 4));
                EXPECT_EQ(r[6], Interval(-1.608247678327533681, 0.010566226000899959));
                pair = true;
            }
    EXPECT_TRUE(pair) << pp.CellsText();
    // With covariates: no multiple-comparison graph link.
    EXPECT_FALSE(pp.HasLink(u"cmd:MULTCOMPPLOT"));
    EXPECT_FALSE(pp.HasLink(u"cmd:CLUSTMULTCOMPPLOT"));
    EXPECT_TRUE(pp.HasLink(u"cmd:SAVEPREDICTED"));
}

// Covariates only: the coefficient table and the regression's analysis of
// variance: summary(lm(y ~ x + z))$coefficients, anova.
TEST_F(GeneralLinearModelRun, CovariatesOnlyIsTheRegression)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const CapturedPage& page = Line({false, u"Y", u"", u"", {u"X", u"Z"}, u""});
    const ParsedPage& pp = page.parsed;
    const auto* constant = pp.FindRow(u"Constant");
    ASSERT_NE(constant, nullptr) << pp.CellsText();
    EXPECT_EQ((*constant)[1], Fmt(4.053968842440236031));
    const auto* x = pp.FindRow(u"X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ((*x)[1], Fmt(1.715718362194163626));
    EXPECT_EQ((*x)[2], Fmt(0.13809530154880584));
    EXPECT_EQ((*x)[3], Fmt(12.42416174157664521, 3));
    EXPECT_EQ((*x)[4], PValueCell(false, 5.9810128330503751e-09, 4));
    EXPECT_EQ(pp.ValueOf(u"R2"), Fmt(0.92530845465736622));
    EXPECT_EQ(pp.ValueOf(u"Multiple correlation coefficient"), Fmt(0.96192954765791772));
    EXPECT_EQ(pp.ValueOf(u"Residual standard deviation"), Fmt(0.64126262561770830));
    EXPECT_TRUE(Has(page, "71.3")) << pp.CellsText();
    EXPECT_FALSE(Has(page, "Tests of between-subjects effects"));
    EXPECT_FALSE(pp.HasLink(u"cmd:MULTCOMPPLOT"));
}

// Script lines: covariate slots closed up, FACTOR2 for the analysis of
// covariance, one factor giving the plain graph link, the remembered
// normality test.
TEST_F(GeneralLinearModelRun, ScriptLines)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    WriteScriptSetting(ScriptSetting::NormalityTest, 4);
    const CapturedPage& gaps = Line({false, u"Y", u"B", u"", {u"", u"X", u"", u"", u"Z"}, u""});
    const auto* x = gaps.parsed.FindRow(u"X");
    ASSERT_NE(x, nullptr) << gaps.parsed.CellsText();
    EXPECT_EQ((*x)[1], Fmt(37.9888006332848107149, 3));
    EXPECT_NE(gaps.parsed.CellsText().find("Shapiro-Wilk"), std::string::npos) << gaps.parsed.CellsText();
    // The block keeps the covariates as the design used them, closed up.
    ASSERT_EQ(gaps.blob.size(), B::Size);
    EXPECT_EQ(gaps.blob[B::FirstCovariate], 'X');
    EXPECT_EQ(gaps.blob[B::FirstCovariate + B::CovariateStride], 'Z');
    EXPECT_EQ(gaps.blob[B::FirstCovariate + 4 * B::CovariateStride], 0);
    EXPECT_EQ(gaps.blob[B::LayoutMark], 1);
    EXPECT_EQ(BlobInt32(gaps.blob, B::NormalityTest), 4);

    const CapturedPage& two = Line(kTwoFactorAncova);
    const auto* ab = two.parsed.FindRow(u"A*B");
    ASSERT_NE(ab, nullptr) << two.parsed.CellsText();
    EXPECT_EQ((*ab)[1], Fmt(0.05183313282960833, 3));
    const auto* slopes = two.parsed.FindRow(u"Covariates by factors");
    ASSERT_NE(slopes, nullptr);
    EXPECT_EQ((*slopes)[1], Fmt(0.60790670884869147, 3));
    // Its df (5) equals the denominator's (5): the row shows no F, as any
    // term whose df equals the residual df.
    EXPECT_EQ(AsCell((*slopes)[4]), u"");
    EXPECT_EQ(AsCell((*slopes)[5]), u"");

    const CapturedPage& one = Line({true, u"Y", u"B", u"", {}, u""});
    EXPECT_TRUE(one.parsed.HasLink(u"cmd:MULTCOMPPLOT"));
    EXPECT_FALSE(one.parsed.HasLink(u"cmd:CLUSTMULTCOMPPLOT"));
    ASSERT_TRUE(one.item.has_value());
    EXPECT_EQ(one.item->typeId, kTwoWayAnovaType);
    EXPECT_EQ(std::u16string(one.item->name).find(u"Y"), 0u);
}

// A script that names the same factor twice (the second line of a script
// keeps the first line's FACTOR2) runs the one factor; it once read columns
// the design never filled.
TEST_F(GeneralLinearModelRun, TheSameFactorTwiceIsOneFactor)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    for (bool twoWay : {true, false}) {
        const CapturedPage& page = Line({twoWay, u"Y", u"B", u"B", {u"X"}, u""});
        const auto* b = page.parsed.FindRow(u"B");
        ASSERT_NE(b, nullptr) << page.parsed.CellsText();
        EXPECT_EQ(page.parsed.FindRow(u"B*B"), nullptr);
        EXPECT_TRUE(page.parsed.HasLink(u"cmd:SAVEPREDICTED"));
    }
    // leveneTest(y ~ B, center = mean).
    Record p = Compute({true, u"Y", u"B", u"B", {}, u""});
    ASSERT_TRUE(computed);
    EXPECT_EQ(p->factorCount, 1);
    ExpectNear(p->leveneF, 1.65054301030189632, "Levene");
}

// The save links write the predicted values and residuals into the cases'
// rows (a filtered row stays empty).
TEST_F(GeneralLinearModelRun, SaveLinksWriteEachCaseInItsRow)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const CapturedPage& page = Line({true, u"Y", u"A", u"B", {}, u"Y<>12.9"});
    ASSERT_NE(page.window, nullptr);
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVEPREDICTED");
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVERESIDUALS");
    const int32_t first = static_cast<int32_t>(SheetT().size()) + 1;
    EXPECT_EQ(harness().CellText(first, 0), u"ANOVA_Pred1");
    EXPECT_EQ(harness().CellText(first + 1, 0), u"ANOVA_Resid1");
    EXPECT_EQ(harness().CellText(first, 2), u"");
    // The cell (hi, 1) without its 12.9: the mean of 10.1 and 10.8.
    EXPECT_NEAR(std::stod(Utf8(harness().CellText(first, 10))), 10.45, 1e-12);
    EXPECT_NEAR(std::stod(Utf8(harness().CellText(first + 1, 10))), 10.1 - 10.45, 1e-12);
    EXPECT_NEAR(std::stod(Utf8(harness().CellText(first, 1))), 11.7, 1e-12);
}

// The menus with their dialogs answered: kind 8 for the two-way analysis,
// kind 34 for the analysis of covariance with 24 covariates; Cancel.
TEST_F(GeneralLinearModelRun, MenuRunsWithTheDialogsAnswered)
{
    std::vector<Column> sheet = SheetT();
    for (int32_t v = 1; v <= 24; ++v) {
        std::vector<double> c;
        for (int32_t i = 0; i < 60; ++i) c.push_back(std::sin(1.0 + v * 0.37 * (i + 1)) + 0.01 * v * i);
        sheet.push_back(NumberColumn(u"V" + FromUtf8(std::to_string(v)), c));
    }
    std::vector<double> many, yy;
    for (int32_t i = 0; i < 60; ++i) {
        many.push_back(i % 2);
        yy.push_back(std::cos(i * 0.91) * 5.0);
    }
    sheet.push_back(NumberColumn(u"G", many));
    sheet.push_back(NumberColumn(u"W", yy));
    ASSERT_TRUE(harness().BuildWorksheet(sheet));
    harness().RunMenuCommand(ID_STATISTICS_TWO_WAY_ANALYSIS_OF_VARIANCE, IDD_VARS_TWO_WAY_ANOVA, capture,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"A");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_3, u"B");
                                 SendDlgItemMessageW(dialog, IDC_VARS_FIVE_CHOICE, CB_SETCURSEL, 4, 0);
                             });
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage& page = *capture.LastPage();
    const auto* b = page.parsed.FindRow(u"B");
    ASSERT_NE(b, nullptr) << page.parsed.CellsText();
    EXPECT_EQ((*b)[1], Fmt(3.4684642857142897e+01, 3));
    const int32_t chosen = static_cast<int32_t>(ReadScriptSetting(ScriptSetting::NormalityTest));
    EXPECT_NE(chosen, 0);
    ASSERT_EQ(page.blob.size(), B::Size);
    EXPECT_EQ(page.blob[B::Factor2], 'B');
    EXPECT_EQ(BlobInt32(page.blob, B::NormalityTest), chosen);

    harness().CloseResultsWindows();
    RunCapture ancova;
    harness().RunMenuCommand(ID_STATISTICS_ANALYSIS_OF_COVARIANCE, IDD_MULTI_ANCOVA, ancova, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_MAIN, u"W");
        SetDlgItemTextW(dialog, IDC_MULTI_SECOND, u"G");
        // Six rows show at a time: a page of names, then the next page.
        for (int page = 0; page < 4; ++page) {
            for (int i = 0; i < 6; ++i)
                SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + i,
                                reinterpret_cast<LPCWSTR>((u"V" + FromUtf8(std::to_string(6 * page + i + 1))).c_str()));
            SendMessageW(dialog, WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_MULTI_SCROLL)));
        }
    });
    ASSERT_NE(ancova.LastPage(), nullptr);
    const CapturedPage& a = *ancova.LastPage();
    for (int v = 1; v <= 24; ++v)
        EXPECT_NE(a.parsed.FindRow(u"V" + FromUtf8(std::to_string(v))), nullptr) << v << "\n" << a.parsed.CellsText();
    EXPECT_EQ(a.blob[B::FirstCovariate + 23 * B::CovariateStride], 'V');

    // Cancel: nothing computed, the remembered test unchanged.
    harness().CloseResultsWindows();
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_TWO_WAY_ANALYSIS_OF_VARIANCE, IDD_VARS_TWO_WAY_ANOVA, cancelled,
                             [](HWND dialog) { SendDlgItemMessageW(dialog, IDC_VARS_FIVE_CHOICE, CB_SETCURSEL, 1, 0); },
                             true);
    EXPECT_EQ(cancelled.LastPage(), nullptr);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::NormalityTest), chosen);
}

void PutName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

// Re-runs of both types from block bytes, without and with the dialog (the
// name recomposed), and a block too short.
TEST_F(GeneralLinearModelRun, RerunFromBlockBytes)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    const CapturedPage& first = Line(kTwoWay);
    ASSERT_TRUE(first.item.has_value());
    SavedAnalysis item = *first.item;

    std::vector<uint8_t> block(B::Size, 0);
    PutName(block, B::Dependent, u"Y");
    PutName(block, B::Factor1, u"B");
    PutName(block, B::FirstCovariate, u"X");
    PutName(block, B::FirstCovariate + B::CovariateStride, u"Z");
    block[B::LayoutMark] = 1;
    item.typeId = kAncovaType;
    RunCapture ancova;
    ASSERT_TRUE(harness().Rerun(item, block, false, ancova));
    ASSERT_NE(ancova.LastPage(), nullptr);
    const auto* corrected = ancova.LastPage()->parsed.FindRow(u"Corrected model");
    ASSERT_NE(corrected, nullptr);
    EXPECT_EQ((*corrected)[1], Fmt(7.4355855370547175e+01, 3));

    item.typeId = kTwoWayAnovaType;
    PutName(block, B::Factor2, u"A");
    RunCapture twoWay;
    ASSERT_TRUE(harness().Rerun(item, block, false, twoWay));
    ASSERT_NE(twoWay.LastPage(), nullptr);
    EXPECT_EQ(twoWay.LastPage()->parsed.FindRow(u"Corrected model"), nullptr);
    EXPECT_NE(twoWay.LastPage()->parsed.FindRow(u"B*A"), nullptr) << twoWay.LastPage()->parsed.CellsText();

    // With the dialog: factor 2 cleared, the name recomposed.
    RunCapture edited;
    QvAnswerDialog(IDD_VARS_TWO_WAY_ANOVA);
    QvAnswerSetText(IDC_VARS_NAME_3, u"A");
    QvAnswerSetText(IDC_VARS_NAME_2, u"B");
    QvAnswerSetText(IDC_VARS_NAME_1, u"X");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, block, true, edited));
    ASSERT_NE(edited.LastPage(), nullptr);
    ASSERT_TRUE(edited.LastPage()->item.has_value());
    EXPECT_EQ(std::u16string(edited.LastPage()->item->name).find(u"X"), 0u) << Utf8(edited.LastPage()->item->name);

    // Too short: nothing runs, a message says so.
    std::vector<uint8_t> shorter(block.begin(), block.begin() + 30000);
    RunCapture damaged;
    harness().Rerun(item, shorter, false, damaged);
    EXPECT_TRUE(damaged.pages.empty());
    ASSERT_FALSE(damaged.messageBoxes.empty());
    EXPECT_NE(Utf8(damaged.messageBoxes.back()).find("damaged"), std::string::npos);
}

// The correlation matrices cannot be had: the out-of-memory message, no
// report.
TEST_F(GeneralLinearModelRun, CorrelationMatricesOutOfMemory)
{
    ASSERT_TRUE(harness().BuildWorksheet(SheetT()));
    FailNextCovariateCorrelationAllocation();
    RunIntoCapture(u"ANCOVA", LineFor(kAncova));
    EXPECT_TRUE(capture.pages.empty());
    EXPECT_FALSE(capture.messageBoxes.empty());
}

// Esc at any poll gives no report.
TEST_F(GeneralLinearModelRun, EscStopsTheRun)
{
    std::vector<double> f, g, x, y;
    for (int32_t i = 0; i < 20000; ++i) {
        f.push_back(i % 3);
        g.push_back((i / 3) % 2);
        x.push_back(std::cos(i * 0.7));
        y.push_back(std::sin(i * 1.3) + 0.1 * (i % 3));
    }
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"F", f), NumberColumn(u"G", g), NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const std::vector<Parameter> line = {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"F"}, {u"FACTOR2", u"G"},
                                         {u"COVARIATE1", u"X"}};
    const int32_t polls = harness().CountLinePolls(u"ANCOVA", line);
    ASSERT_GT(polls, 10);
    ExpectEscStopsAtPolls(u"ANCOVA", line, polls, {1, 2, polls / 3, polls / 2, polls - 1});
    ExpectEscBeforeTheEntryStopsIt(u"ANCOVA", line);
}

} // namespace
