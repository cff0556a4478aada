// Logistic and probit regression run end to end: the script lines
// "LOGISTICREGRESSION" and "PROBITREGRESSION", the menu commands with
// their dialogs answered, the saved block and the re-run from its bytes;
// the report cells against R's.
//
// Every expected number comes from ../r/logistic_report.R (R 4.2, pROC
// 1.18, MASS 7.3): glm(..., family = binomial(link), control =
// glm.control(epsilon = 1e-14, maxit = 100)); the cells are compared as
// the page prints them, at digits coarser than the fit's own bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/procedures/regression/logistic_regression.h"
#include "app/procedures/regression/logistic_report.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = LogisticRegressionBlock;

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

// x with the fixed decimals of the odds-ratio cells.
std::u16string Fixed(double x, int decimals = 4)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return FromUtf8(text);
}

void PutName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

void PutReal(std::vector<uint8_t>& blob, uint32_t offset, double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, 8);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

class LogisticReportRuns : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::SelectionMethod, 0);
        WriteScriptSetting(ScriptSetting::PEnter, 0.05);
        WriteScriptSetting(ScriptSetting::PRemove, 0.1);
        WriteScriptSetting(ScriptSetting::ClassificationCutoff, 0.5);
        WriteScriptSetting(ScriptSetting::LogisticGraph, 0);
        WriteScriptSetting(ScriptSetting::ProbitBinaryData, 1);
        WriteScriptSetting(ScriptSetting::DoseResponsePlot, 1);
    }
    static void BuildCases()
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("logistic_cases.csv")));
        SetVariableOrFilterLabel(kVariablesList, WideView(u"G"), WideView(u""), 1);
    }
    const CapturedPage& Line(const std::u16string& keyword, const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(keyword, parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return LastCapturedPage();
    }
};

// The probabilities of the dose table in their order.
const double kProbabilities[15] = {0.01, 0.02, 0.025, 0.05, 0.10, 0.20, 0.25, 0.50,
                                   0.75, 0.80, 0.90, 0.95, 0.975, 0.98, 0.99};
const std::u16string kProbabilityTexts[15] = {u"0.010", u"0.020", u"0.025", u"0.05", u"0.10", u"0.20", u"0.25", u"0.50",
                                              u"0.75",  u"0.80",  u"0.90",  u"0.95", u"0.975", u"0.980", u"0.990"};

const std::vector<Parameter> kCaseLine = {{u"VARIABLEY", u"Y"}, {u"COVARIATE1", u"X1"}, {u"COVARIATE2", u"G"},
                                          {u"COVARIATE3", u"X2"}};

// Y on X1, G (reference C) and X2 of logistic_cases.csv: every cell of the
// page against R's, the highlighted P values, the save links and the
// stored block.
TEST_F(LogisticReportRuns, TheLogisticPageIsRs)
{
    BuildCases();
    const CapturedPage& page = Line(u"LOGISTICREGRESSION", kCaseLine);
    const ParsedPage& r = page.parsed;
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(r.ValueOf(u"Method"), u"Enter");
    EXPECT_EQ(r.ValueOf(u"Sample size"), u"90");
    // fit$null.deviance, deviance(fit), their difference, pchisq(chi2, 4, lower.tail = FALSE)
    EXPECT_EQ(r.ValueOf(u"Null model -2 log likelihood"), Fmt(120.28472597961695, 3));
    EXPECT_EQ(r.ValueOf(u"Full model -2 log likelihood"), Fmt(85.51488350521177, 3));
    const auto chi = RowsOf(r, u"Chi-squared");
    ASSERT_EQ(chi.size(), 2u);
    EXPECT_EQ(chi[0][1], Fmt(34.769842474405181, 3));
    EXPECT_EQ(RowsOf(r, u"Significance level")[0][1], PValueCell(true, 5.1794830004142396e-07));
    // 1 - exp((deviance - null.deviance) / n) and that over 1 - exp(-null.deviance / n)
    EXPECT_EQ(r.ValueOf(u"Cox & Snell R2"), Fmt(0.32045483733782476));
    EXPECT_EQ(r.ValueOf(u"Nagelkerke R2"), Fmt(0.43467094594920558));
    // coef, sqrt(diag(vcov)), (b / se)^2, pchisq(wald, 1, lower.tail = FALSE), exp(b), exp(b -/+ 1.96 se)
    const struct {
        const char16_t* label;
        double b, se, wald, p, ratio, low, high;
    } rows[] = {
        {u"X1", 0.77709063693658087, 0.17894149177601662, 18.859112242694994, 1.4073717400220198e-05,
         2.17513479413787003, 1.53168021572133961, 3.0889028428437628},
        {u"G=\"A\"", -0.23823910165268655, 0.69845855840018878, 0.11634421644630477, 0.73303381156656955,
         0.78801425305649875, 0.20044450048445567, 3.0979471201223956},
        {u"G=\"B\"", -0.97950757523030163, 0.6256421470782374, 2.4511145194893924, 0.11744145512930904,
         0.37549595684340836, 0.11016608552304308, 1.2798604301525704},
        {u"X2", 0.054912655261631908, 0.10290218612737534, 0.2847709511289378, 0.59359108104880487,
         1.05644833544204153, 0.86348769680786175, 1.2925292272075126},
        {u"Constant", -3.3736836421720335, 1.0357235750637215, 10.610136894969115, 1.1246936255917045e-03, 0, 0, 0},
    };
    for (const auto& row : rows) {
        const auto found = RowsOf(r, row.label);
        ASSERT_FALSE(found.empty()) << Utf8(row.label);
        const auto& coefficient = found[0];
        ASSERT_EQ(coefficient.size(), 5u) << Utf8(row.label);
        EXPECT_EQ(coefficient[1], Fmt(row.b, 5)) << Utf8(row.label);
        EXPECT_EQ(coefficient[2], Fmt(row.se, 5)) << Utf8(row.label);
        EXPECT_EQ(coefficient[3], Fmt(row.wald, 4)) << Utf8(row.label);
        EXPECT_EQ(coefficient[4], PValueCell(false, row.p)) << Utf8(row.label);
        if (row.ratio == 0) continue;
        ASSERT_EQ(found.size(), 2u) << Utf8(row.label);
        EXPECT_EQ(found[1][1], Fixed(row.ratio)) << Utf8(row.label);
        EXPECT_EQ(found[1][2], Fixed(row.low) + u" to " + Fixed(row.high)) << Utf8(row.label);
    }
    // The P values below 0.05 are shaded: the model's, X1's and the
    // constant's.
    size_t shaded = 0;
    for (size_t at = page.html.find("background-color:#CCFFCC"); at != std::string::npos;
         at = page.html.find("background-color:#CCFFCC", at + 1))
        ++shaded;
    EXPECT_EQ(shaded, 3u);
    // The Hosmer-Lemeshow test of the computation's script: 10 groups.
    EXPECT_EQ(chi[1][1], Fmt(8.3347658312987054, 4));
    EXPECT_EQ(RowsOf(r, u"DF")[1][1], u"8");
    EXPECT_EQ(RowsOf(r, u"Significance level")[1][1], PValueCell(true, 0.40147096982621516));
    EXPECT_TRUE(Has(page, "id='table1'") || Has(page, "id=\"table1\""));
    const auto first = RowsOf(r, u"1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], (std::vector<std::u16string>{u"1", u"7", u"8.213", u"2", u"0.787", u"9"}));
    // table(d$Y, fitted(fit) > 0.5) with the percentages correct.
    EXPECT_TRUE(Has(page, "Classification table (cut-off value p=0.5)"));
    EXPECT_EQ(RowsOf(r, u"Y = 0")[0], (std::vector<std::u16string>{u"Y = 0", u"25", u"10", Fmt(71.428571428571431, 2)}));
    EXPECT_EQ(RowsOf(r, u"Y = 1")[0], (std::vector<std::u16string>{u"Y = 1", u"6", u"49", Fmt(89.090909090909093, 2)}));
    EXPECT_EQ(r.ValueOf(u"Percent of cases correctly classified"), Fmt(82.222222222222229, 2));
    // pROC::auc; qbeta(0.025, a n, n - a n + 1), qbeta(0.975, a n + 1, n - a n)
    EXPECT_EQ(r.ValueOf(u"Area under the ROC curve (AUC)"), Fmt(0.84207792207792209, 3));
    EXPECT_EQ(r.ValueOf(u"95% CI"), Interval(0.75007229240084705, 0.9104313546365973, 3));
    EXPECT_TRUE(r.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_TRUE(r.HasLink(u"cmd:SAVERESIDUALS"));
    // The stored block: 44,744 bytes, the current layout, the graph's
    // record zero while the graph is not built.
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kLogisticRegressionType);
    EXPECT_EQ(std::u16string(page.item->name), u"Y");
    ASSERT_EQ(page.blob.size(), kLogisticBlockSize);
    EXPECT_EQ(page.blob[B::LayoutMark], 1);
    EXPECT_EQ(page.blob[B::FirstVariable + B::VariableStride], 'G');
    EXPECT_EQ(BlobReal(page.blob, B::Cutoff), 0.5);
    EXPECT_EQ(BlobInt32(page.blob, B::IsProbit), 0);
    EXPECT_EQ(BlobInt32(page.blob, B::DialogChoice), 2);
    EXPECT_EQ(page.blob[B::CaseData], 1);
    for (uint32_t at = B::Graph; at < kLogisticBlockSize; ++at) ASSERT_EQ(page.blob[at], 0) << at;
}

// The save links write the predicted probabilities and the residuals into
// the rows of the cases; the skipped rows stay empty.
TEST_F(LogisticReportRuns, SaveLinksWriteIntoTheCasesRows)
{
    BuildCases();
    const CapturedPage& page = Line(u"LOGISTICREGRESSION", kCaseLine);
    for (const char16_t* link : {u"cmd:SAVEPREDICTED", u"cmd:SAVERESIDUALS"}) {
        QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
        QvAnswerPress(IDOK);
        ClickPageLink(page, link);
    }
    // fitted(fit)[1:3], d$Y[1:3] - fitted(fit)[1:3]
    const double fitted[] = {0.959710963695355579, 0.811102382249234255, 0.084077123517825619};
    const double y[] = {1, 1, 0};
    EXPECT_EQ(harness().CellText(5, 0).substr(0, 7), u"LOGREGR");
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(5, i + 1))), fitted[i], 1e-7) << i;
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(6, i + 1))), y[i] - fitted[i], 1e-7) << i;
    }
    // Rows 91 to 93: a text outcome, an empty X1, an outcome 2.
    for (int32_t row = 91; row <= 93; ++row) {
        EXPECT_EQ(harness().CellText(5, row), u"") << row;
        EXPECT_EQ(harness().CellText(6, row), u"") << row;
    }
}

// The R squared in one exponent each: with 5,000 cases exp(-D0 / 2) is 0,
// and the two-step form would make Nagelkerke's equal Cox and Snell's.
TEST_F(LogisticReportRuns, RSquaredKeepTheirDigitsInLargeSamples)
{
    const struct {
        const char* what;
        double d1, d0;
        int32_t n;
        double coxSnell, nagelkerke;
    } cases[] = {
        // glm(y ~ u + v + w) of logit5000.csv; glm(y ~ u) of its first 20 rows
        {"5000 cases", 6298.3808640108673, 6687.4808685180942, 5000, 0.074869065708315086, 0.101517667140019793},
        {"20 cases", 23.411920477941177, 25.897865561385295, 20, 0.11688270843672055, 0.1609793010063017},
    };
    for (const auto& c : cases) {
        double coxSnell = 0, nagelkerke = 0;
        LogisticRSquared(c.d1, c.d0, c.n, coxSnell, nagelkerke);
        EXPECT_NEAR(coxSnell, c.coxSnell, 1e-12 * c.coxSnell) << c.what;
        EXPECT_NEAR(nagelkerke, c.nagelkerke, 1e-12 * c.nagelkerke) << c.what;
    }
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("logit5000.csv")));
    const CapturedPage& page = Line(u"LOGISTICREGRESSION", {{u"VARIABLEY", u"y"}, {u"COVARIATE1", u"u"},
                                                            {u"COVARIATE2", u"v"}, {u"COVARIATE3", u"w"}});
    EXPECT_EQ(page.parsed.ValueOf(u"Cox & Snell R2"), Fmt(0.074869065708315086));
    EXPECT_EQ(page.parsed.ValueOf(u"Nagelkerke R2"), Fmt(0.101517667140019793));
}

struct DoseCase {
    const char* what;
    std::vector<double> dose, cases, responses;
    bool logDose;
    // The doses, lower and upper limits of the 15 rows (back-transformed).
    std::vector<double> estimate, lower, upper;
    // The rows inside the observed doses.
    std::vector<int> inside;
};

// doseTable(...) of the R script: qnorm(p), x = (z - a) / b, 10^x with the
// log option, Fieller's limits from the weighted sums with qt(0.975, k - 2)
// when h > 1, else 1.959964; the flat slope's limits (g above 1) are the
// interval at g = 0, 1.959964 times MASS::dose.p's standard error.
const DoseCase kDoseCases[] = {
    {"log10 of doses 1 2 4 8 16, 40 each",
     {1, 2, 4, 8, 16}, {40, 40, 40, 40, 40}, {2, 9, 20, 30, 38}, true,
     {0.52040306157366445, 0.66226628935440235, 0.71953372445251851, 0.95075943620747416, 1.31098694297808493,
      1.93444107644258745, 2.24255483773627473, 4.07177494891325154, 7.39306390890016196, 8.57061579000727924,
      12.64646556809732125, 17.43800860997141555, 23.04179869708326578, 25.03426718391415307, 31.85867351445369167},
     {0.27345761143663122, 0.37210707686328975, 0.41360415940743206, 0.58928193679942564, 0.88325968655346410,
      1.42938054245556301, 1.70908156465865813, 3.36107918144884454, 6.00684976213127175, 6.86080605160421531,
      9.63104927744963035, 12.65490732711421451, 15.99004970719442831, 17.13673337037446842, 20.94332660159037118},
     {0.79007444486794742, 0.96561938009710457, 1.03488688950997454, 1.30774184629866186, 1.71861643429885191,
      2.41346910431031159, 2.75721859979554695, 4.93589459777295936, 9.72318351913900614, 11.62852122509914743,
      18.82557576253216425, 28.22182684650931961, 40.21255291458084002, 44.69791847821617381, 60.82548013159934186},
     {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    {"doses 1 to 6, 50 each, heterogeneous",
     {1, 2, 3, 4, 5, 6}, {50, 50, 50, 50, 50, 50}, {5, 20, 12, 35, 30, 48}, false,
     {-1.63989675153709769, -1.03893828825003109, -0.83218458545243679, -0.13750756286179605, 0.66341055436709118,
      1.63325964311211291, 2.00170961137676251, 3.48865702567241476, 4.97560443996806701, 5.34405440823271682,
      6.31390349697773789, 7.11482161420662251, 7.80949863679726608, 8.01625233959485861, 8.61721080288192631},
     {-19.8923975259846131, -17.2010851325345477, -16.2766504247148163, -13.1783526564847655, -9.6291508424142531,
      -5.4011492886253833, -3.8371776873437140, 1.5323475234338044, 3.7401693591790814, 4.0494464741993532,
      4.7503716893107057, 5.2707470191125658, 5.7019785319764633, 5.8280000668645577, 6.1899477627137713},
     {0.7929812059959751, 1.1547938009207357, 1.2807559757701181, 1.7117133991891089, 2.2315167938622156,
      2.9307617449379126, 3.2386729338938753, 5.4234739941098926, 10.7699784293581509, 12.3325841045755134,
      16.5589053943287254, 20.1075352732704680, 23.2055589520556254, 24.1299342998366377, 26.8211115923622572},
     {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
    {"doses 1 to 5, 20 each, a flat slope",
     {1, 2, 3, 4, 5}, {20, 20, 20, 20, 20}, {9, 11, 8, 12, 10}, false,
     {-58.8269503607443198, -51.5821191264390748, -49.0896079541307202, -40.7149562960264220, -31.0595192794933190,
      -19.3675415473384156, -14.9257073750365485, 3.0001289829958213, 20.9259653410281885, 25.3677995133300627,
      37.0597772454849590, 46.7152142620180300, 55.0898659201223495, 57.5823770924307041, 64.8272083267359562},
     // dose.p(fit, p) -/+ 1.959964 * attr(, "SE")
     {-58.8269503607443198 - 285.738182024214609, -51.5821191264390748 - 252.274273888579643,
      -49.0896079541307202 - 240.761990407089513, -40.7149562960264220 - 202.084953101499366,
      -31.0595192794933190 - 157.503152073874162, -19.3675415473384156 - 103.552576534004828,
      -14.9257073750365485 - 83.080604903706444, 3.0001289829958213 - 6.531839183002127,
      20.9259653410281885 - 83.081790669221675, 25.3677995133300627 - 103.553763612660404,
      37.0597772454849590 - 157.504340497858834, 46.7152142620180300 - 202.086141927273417,
      55.0898659201223495 - 240.763179416534001, 57.5823770924307041 - 252.275462937077066,
      64.8272083267359562 - 285.739371160654798},
     {-58.8269503607443198 + 285.738182024214609, -51.5821191264390748 + 252.274273888579643,
      -49.0896079541307202 + 240.761990407089513, -40.7149562960264220 + 202.084953101499366,
      -31.0595192794933190 + 157.503152073874162, -19.3675415473384156 + 103.552576534004828,
      -14.9257073750365485 + 83.080604903706444, 3.0001289829958213 + 6.531839183002127,
      20.9259653410281885 + 83.081790669221675, 25.3677995133300627 + 103.553763612660404,
      37.0597772454849590 + 157.504340497858834, 46.7152142620180300 + 202.086141927273417,
      55.0898659201223495 + 240.763179416534001, 57.5823770924307041 + 252.275462937077066,
      64.8272083267359562 + 285.739371160654798},
     {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
};

// The probit dose table of grouped rows: all 15 rows, those outside the
// observed doses light and grey.
TEST_F(LogisticReportRuns, TheProbitDoseTableIsRs)
{
    for (const DoseCase& c : kDoseCases) {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Dose", c.dose), NumberColumn(u"N", c.cases),
                                              NumberColumn(u"R", c.responses)}));
        std::vector<Parameter> line = {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"}, {u"VARIABLE3", u"R"},
                                       {u"PROBITBINARYDATA", u"0"}};
        if (c.logDose) line.push_back({u"LOGX", u"1"});
        const CapturedPage& page = Line(u"PROBITREGRESSION", line);
        ASSERT_FALSE(page.html.empty()) << c.what;
        EXPECT_EQ(page.parsed.ValueOf(u"Number of responses"), u"R") << c.what;
        int light = 0;
        for (int k = 0; k < 15; ++k) {
            const auto rows = RowsOf(page.parsed, kProbabilityTexts[k]);
            ASSERT_EQ(rows.size(), 1u) << c.what << " " << k;
            const std::vector<std::u16string> expected = {kProbabilityTexts[k], Fmt(c.estimate[k], 5),
                                                          Fmt(c.lower[k], 5), Fmt(c.upper[k], 5)};
            EXPECT_EQ(rows[0], expected) << c.what << " p = " << kProbabilities[k];
            light += c.inside[k] ? 0 : 1;
        }
        size_t lightCells = 0;
        for (size_t at = page.html.find(" light'>"); at != std::string::npos; at = page.html.find(" light'>", at + 1))
            ++lightCells;
        EXPECT_EQ(lightCells, static_cast<size_t>(4 * light)) << c.what;
        // The graph asked for (the remembered flag is on) opens after the
        // report.
        EXPECT_EQ(capture.graphs.size(), 1u) << c.what;
        EXPECT_EQ(page.item->typeId, kProbitRegressionType);
        EXPECT_EQ(BlobInt32(page.blob, B::IsProbit), 1);
        EXPECT_EQ(page.blob[B::LogDose], c.logDose ? 1 : 0);
        EXPECT_EQ(page.blob[B::CaseData], 0);
    }
    // "SURVIVALGRAPH" "NONE": the report alone.
    const CapturedPage& page = Line(u"PROBITREGRESSION", {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"},
                                                          {u"VARIABLE3", u"R"}, {u"PROBITBINARYDATA", u"0"},
                                                          {u"SURVIVALGRAPH", u"NONE"}});
    ASSERT_FALSE(page.html.empty());
    EXPECT_TRUE(capture.graphs.empty());
}

// The lines' parameters: COVARIATE2 without COVARIATE1, the selection
// method's words, a fit that fails says why.
TEST_F(LogisticReportRuns, ScriptLinesAndTheirPages)
{
    BuildCases();
    const CapturedPage& second = Line(u"LOGISTICREGRESSION", {{u"VARIABLEY", u"Y"}, {u"COVARIATE2", u"X1"}});
    EXPECT_EQ(RowsOf(second.parsed, u"X1").size(), 2u);
    // The reading closes the empty slot up before the block is stored.
    EXPECT_EQ(second.blob[B::FirstVariable], 'X');
    // Stepwise from 0.05 / 0.1: X1 alone enters (the computation's loop).
    const CapturedPage& stepwise = Line(u"LOGISTICREGRESSION",
                                        {{u"VARIABLEY", u"Y"}, {u"COVARIATE1", u"X1"}, {u"COVARIATE2", u"G"},
                                         {u"COVARIATE3", u"X2"}, {u"SELECTMETHOD", u"STEPWISE"}});
    EXPECT_EQ(stepwise.parsed.ValueOf(u"Method"), u"Stepwise");
    EXPECT_EQ(stepwise.parsed.ValueOf(u"Enter variable if P<"), u"0.05");
    EXPECT_EQ(stepwise.parsed.ValueOf(u"Remove variable if P>"), u"0.1");
    EXPECT_TRUE(stepwise.parsed.FindRow(u"Terms not in the model") != nullptr);
    // A constant covariate beside X1: the fit says which column it is.
    WriteScriptSetting(ScriptSetting::SelectionMethod, 0);
    const std::vector<double> y = {1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0};
    const std::vector<double> x = {8.16, 6.29, 2.14, 5.53, 5.46, 4.66, 8.41, 7.27, 4.14, 5.9,
                                   6.81, 7.29, 3.68, 8.69, 4.05, 2.69, 1.15, 6.93, 8.22, 4.48};
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Y", y), NumberColumn(u"X1", x), NumberColumn(u"K", std::vector<double>(20, 5.0))}));
    const CapturedPage& failed =
        Line(u"LOGISTICREGRESSION", {{u"VARIABLEY", u"Y"}, {u"COVARIATE1", u"X1"}, {u"COVARIATE2", u"K"}});
    const std::string cells = failed.parsed.CellsText();
    EXPECT_NE(cells.find("The model cannot be fitted."), std::string::npos) << cells;
    EXPECT_NE(cells.find("The variable K has the same value in every case."), std::string::npos) << cells;
    EXPECT_EQ(failed.parsed.FindRow(u"Coefficient"), nullptr);
}

// Menu 1915 with the dialog of kind 22: a remembered cut-off of 0 shows
// as 0.5, what the dialog confirms is remembered; Cancel changes nothing.
TEST_F(LogisticReportRuns, LogisticMenuRunWithItsDialog)
{
    BuildCases();
    WriteScriptSetting(ScriptSetting::ClassificationCutoff, 0.0);
    harness().RunMenuCommand(ID_STATISTICS_LOGISTIC_REGRESSION, IDD_MULTI_LOGISTIC, capture, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_MAIN, u"Y");
        const char16_t* names[] = {u"X1", u"G", u"X2"};
        for (int v = 0; v < 3; ++v) SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + v, reinterpret_cast<LPCWSTR>(names[v]));
        SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, 2, 0);
    });
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage& page = *capture.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Method"), u"Backward");
    EXPECT_TRUE(Has(page, "Classification table (cut-off value p=0.5)"));
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::ClassificationCutoff), 0.5);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SelectionMethod), 2);
    ASSERT_EQ(page.blob.size(), kLogisticBlockSize);
    EXPECT_EQ(BlobInt32(page.blob, B::Method), 2);
    EXPECT_EQ(BlobReal(page.blob, B::Cutoff), 0.5);

    harness().CloseResultsWindows();
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_LOGISTIC_REGRESSION, IDD_MULTI_LOGISTIC, cancelled,
                             [](HWND dialog) { SendDlgItemMessageW(dialog, IDC_MULTI_METHOD, CB_SETCURSEL, 3, 0); },
                             true);
    EXPECT_EQ(cancelled.LastPage(), nullptr);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::SelectionMethod), 2);
}

// Menu 2045 with the dialog of kind 51, grouped rows: the Response box
// names the responses, the Total box the cases.
TEST_F(LogisticReportRuns, ProbitMenuRunWithItsDialog)
{
    const DoseCase& c = kDoseCases[0];
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Dose", c.dose), NumberColumn(u"N", c.cases), NumberColumn(u"R", c.responses)}));
    harness().RunMenuCommand(ID_STATISTICS_PROBIT_REGRESSION, IDD_VARS_PROBIT, capture, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Dose");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 1, u"R");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 2, u"N");
        CheckDlgButton(dialog, IDC_VARS_BOX_7049, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7050, BST_CHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7430, BST_CHECKED);
    });
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage& page = *capture.LastPage();
    EXPECT_EQ(page.parsed.ValueOf(u"Number of cases"), u"N") << page.parsed.CellsText();
    EXPECT_EQ(page.parsed.ValueOf(u"Number of responses"), u"R");
    const auto row = RowsOf(page.parsed, u"0.50");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][1], Fmt(c.estimate[7], 5));
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::ProbitBinaryData), 0);
    EXPECT_EQ(page.blob[B::LogDose], 1);
}

// Re-runs from block bytes: thresholds out of order and a method out of
// range set right (logistic), the older layout with its six slots, a
// probit block, and a block shorter than its layout.
TEST_F(LogisticReportRuns, RerunsFromBlockBytes)
{
    BuildCases();
    const CapturedPage& page = Line(u"LOGISTICREGRESSION", kCaseLine);
    ASSERT_TRUE(page.item.has_value());
    const SavedAnalysis item = *page.item;
    const std::u16string full = page.parsed.ValueOf(u"Full model -2 log likelihood");

    std::vector<uint8_t> current(kLogisticBlockSize, 0);
    PutName(current, B::Dependent, u"Y");
    PutName(current, B::FirstVariable, u"X1");
    PutName(current, B::FirstVariable + B::VariableStride, u"G");
    PutName(current, B::FirstVariable + 2 * B::VariableStride, u"X2");
    PutReal(current, B::PEnter, 0.2);
    PutReal(current, B::PRemove, 0.1);
    PutReal(current, B::Cutoff, 0.3);
    current[B::Method] = 7;
    current[B::LayoutMark] = 1;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, current, false, rerun));
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Method"), u"Enter");
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Full model -2 log likelihood"), full);
    EXPECT_TRUE(Has(*rerun.LastPage(), "cut-off value p=0.3"));

    current[B::Method] = 2;
    RunCapture backward;
    ASSERT_TRUE(harness().Rerun(item, current, false, backward));
    EXPECT_EQ(backward.LastPage()->parsed.ValueOf(u"Method"), u"Backward");
    EXPECT_EQ(backward.LastPage()->parsed.ValueOf(u"Enter variable if P<"), u"0.05");
    EXPECT_EQ(backward.LastPage()->parsed.ValueOf(u"Remove variable if P>"), u"0.1");

    std::vector<uint8_t> older(kLogisticBlockSize, 0);
    PutName(older, 0, u"Y");
    PutName(older, 528, u"X1");
    PutName(older, 528 * 2, u"G");
    PutName(older, 528 * 6, u"X2");
    PutName(older, B::OlderFilter, u"X1<100");
    PutName(older, B::FirstVariable, u"X9"); // not a slot of this layout
    PutReal(older, B::Cutoff, 0.5);
    RunCapture old;
    ASSERT_TRUE(harness().Rerun(item, older, false, old));
    EXPECT_EQ(old.LastPage()->parsed.ValueOf(u"Full model -2 log likelihood"), full);
    EXPECT_EQ(old.LastPage()->parsed.ValueOf(u"Filter"), u"X1<100");

    // With the dialog: X2 left out, the block and the name rewritten, the
    // item's id kept.
    RunCapture edited;
    QvAnswerDialog(IDD_MULTI_LOGISTIC);
    QvAnswerSetText(IDC_MULTI_ROW_1 + 2, u"");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, current, true, edited));
    const CapturedPage& e = *edited.LastPage();
    EXPECT_EQ(RowsOf(e.parsed, u"X2").size(), 0u) << e.parsed.CellsText();
    EXPECT_EQ(RowsOf(e.parsed, u"X1").size(), 2u);
    ASSERT_TRUE(e.item.has_value());
    EXPECT_EQ(e.item->id, item.id);
    EXPECT_EQ(e.blob[B::FirstVariable + 2 * B::VariableStride], 0);

    std::vector<uint8_t> shorter(current.begin(), current.begin() + kParameterAreaSize);
    RunCapture none;
    EXPECT_FALSE(harness().Rerun(item, shorter, false, none));
    EXPECT_EQ(none.LastPage(), nullptr);
    ASSERT_EQ(none.messageBoxes.size(), 1u);

    const DoseCase& c = kDoseCases[0];
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Dose", c.dose), NumberColumn(u"N", c.cases), NumberColumn(u"R", c.responses)}));
    const CapturedPage& probit = Line(u"PROBITREGRESSION", {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"},
                                                            {u"VARIABLE3", u"R"}, {u"PROBITBINARYDATA", u"0"},
                                                            {u"LOGX", u"1"}});
    ASSERT_TRUE(probit.item.has_value());
    RunCapture again;
    ASSERT_TRUE(harness().Rerun(*probit.item, probit.blob, false, again));
    EXPECT_EQ(again.LastPage()->parsed.CellsText(), probit.parsed.CellsText());
}

// Esc at any poll of either line gives no report.
TEST_F(LogisticReportRuns, EscStopsEitherRun)
{
    BuildCases();
    const int32_t polls = harness().CountLinePolls(u"LOGISTICREGRESSION", kCaseLine);
    ASSERT_GT(polls, 0);
    ExpectEscStopsAtPolls(u"LOGISTICREGRESSION", kCaseLine, polls, PollsToStopAt(polls));
    const DoseCase& c = kDoseCases[0];
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Dose", c.dose), NumberColumn(u"N", c.cases), NumberColumn(u"R", c.responses)}));
    const std::vector<Parameter> line = {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"}, {u"VARIABLE3", u"R"},
                                         {u"PROBITBINARYDATA", u"0"}};
    const int32_t probitPolls = harness().CountLinePolls(u"PROBITREGRESSION", line);
    ASSERT_GT(probitPolls, 0);
    ExpectEscStopsAtPolls(u"PROBITREGRESSION", line, probitPolls, PollsToStopAt(probitPolls));
}

} // namespace
