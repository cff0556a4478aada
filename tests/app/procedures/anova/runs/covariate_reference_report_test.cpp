// The report, the centile workbook and the two graph windows of the
// reference interval depending on a covariate, run headless: the report's
// cells against R's (tests/app/procedures/anova/r/covariate_reference_report.R
// and covariate_reference_interval.R) in the report's digit rule, the
// workbook read back by openpyxl with its formulas recomputed, the menu
// command end to end with its three items and their re-runs, and what the
// graph windows show that can be checked without pixels.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/anova/covariate_reference_graphs.h"
#include "app/procedures/anova/covariate_reference_interval.h"
#include "app/procedures/anova/covariate_reference_report.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"
#include "lang/worksheet_ids.h"
#include "app/graphs/draw_context.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "tests/platform/peer_process.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"

namespace {

using namespace procedure_harness;
using Params = CovariateReferenceIntervalParams;

// Sheet A of the R scripts.
const std::vector<double> kXA = {21,   23.2, 30,   32.6, 35.1, 35.2, 35.4, 36.3, 36.4, 38,   41.9, 42.5, 44,   44.8,
                                 45.9, 46.5, 53,   55.1, 57.1, 57.3, 57.4, 57.5, 59,   61.9, 63.1, 65.8, 66.3, 67,
                                 67.4, 68.3, 69.3, 70.1, 72.2, 72.4, 74.7, 74.9, 75.3, 75.4, 77.5, 78.5};
const std::vector<double> kYA = {3.28, 3.98, 4.73, 4.17, 3.86, 4.78, 5.21, 4.86, 4.25, 5.11, 5.61, 5.24, 5.81, 5.4,
                                 6.11, 5.46, 4.18, 6.99, 5.75, 4.99, 6.35, 6.12, 4.98, 5.66, 5.66, 7.14, 6.94, 6.05,
                                 5.65, 7.13, 6.38, 7.92, 7.83, 7.32, 6.78, 6.61, 6.34, 6.15, 7.19, 8.64};
// The same with row 3 moved down to 1.2 and row 39 up to 14.
std::vector<double> Outlying()
{
    std::vector<double> y = kYA;
    y[2] = 1.2;
    y[38] = 14;
    return y;
}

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
    p->bootstrapLevel = 0;
    p->normalityTest = 0;
    return p;
}

// The fixed text of a number with the decimals.
std::u16string Fixed(double x, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, x);
    return std::u16string(text, text + std::strlen(text));
}

// A term of an equation or a coefficient table as the page reads it
// ("X", "X2", "Log(X)", "X-0.5").
std::u16string Term(double exponent)
{
    if (exponent == 0.0) return u"Log(X)";
    if (exponent == 1.0) return u"X";
    char text[16];
    std::snprintf(text, sizeof text, "X%g", exponent);
    return std::u16string(text, text + std::strlen(text));
}

// "b0 + b1 X - b2 X2 ...", 4 decimals each.
std::u16string Equation(const std::vector<double>& b, const std::vector<double>& exponents)
{
    std::u16string out = Fmt(b[0]);
    for (size_t j = 1; j < b.size(); ++j)
        out += (b[j] < 0 ? u" - " : u" + ") + Fmt(std::fabs(b[j])) + u" " + Term(exponents[j - 1]);
    return out;
}

// One model as R's summary.lm gives it.
struct Model {
    std::vector<double> exponents;
    std::vector<double> b, se, t, p;
};

struct ReportCase {
    const char* what;
    std::vector<double> y;
    ModelTermSet mean, sd;
    uint8_t log, power;
    double lambda;
    uint32_t outliers;
    Model meanFit, sdFit;
    double zMin, zMax, skewness, skewnessP, kurtosis, kurtosisP;
    // The listed outliers, "value" texts in page order.
    std::u16string outlierCell;
};

// Rscript covariate_reference_report.R: report("defaults", ...), report("log",
// ...), report("power -0.5", ...), report("outliers", ...) and
// report("outliers, power -0.5", ...): coef, se, t, 2 * pt(-abs(t), df) of
// both weighted fits, range(z), shape(z) (G1, its P, G2, its P), the Reed
// and Tukey listings.
const ReportCase kReportCases[] = {
    {"defaults, Tukey: none", kYA, 0xE0, 0x60, 0, 0, 1.0, CovariateOutlierMethod::Tukey,
     {{1, 2, 3},
      {-1.1692299191894771, 0.31807677315810623, -0.0055232728972373739, 3.6818186708605925e-05},
      {0.13140459293952123, 0.0030564663595889353, 2.1871217295079395e-05},
      {2.420590985769429, -1.8070779283761527, 1.6834082077767711},
      {0.020666861474402744, 0.079113619298016719, 0.10094991889577591}},
     {{1, 2},
      {-0.277472480681692, 0.02596986354143567, -0.00014162091607285997},
      {0.017231417215794253, 0.00018453094591521955},
      {1.5071229032532385, -0.76746431537789839},
      {0.14027052101085316, 0.44767561000428424}},
     -2.1042798719571154, 1.7177673271354801, -0.27986539741722699, 0.43418178775730792, -0.66235115797455357,
     0.29822479477528435, u"No outliers found"},
    {"log10, Reed: none", kYA, 0x30, 0x20, 1, 0, 1.0, CovariateOutlierMethod::Reed,
     {{0.5, 1},
      {0.11872429028995335, 0.11105416159913642, -0.0031898628290279755},
      {0.084255356664248174, 0.0060443562773936218},
      {1.3180664826057249, -0.52774235710729345},
      {0.19558371928613236, 0.60082897042207939}},
     {{1}, {0.041389582185510275, 0.0002055877594697925}, {0.00032878100380066952}, {0.62530303482628957},
      {0.5355096021098682}},
     -2.6196778676545223, 1.4645213032309643, -0.56769410570148904, 0.124036898273146, -0.087098972482073655,
     0.925493795112171, u"No outliers found"},
    // lambda < 0: the fences change places; 3.28 (row 1) lies below.
    {"power -0.5, Tukey: one", kYA, 0x60, 0x20, 0, 1, -0.5, CovariateOutlierMethod::Tukey,
     {{1, 2},
      {0.59784095980438379, -0.0044108454201494595, 1.9926883520085671e-05},
      {0.0018758731241266871, 1.7563931425284554e-05},
      {-2.3513559437570857, 1.1345343498323772},
      {0.024141066115324888, 0.26386739854439673}},
     {{1}, {0.032738656374229874, -0.00011810679769418207}, {0.00016818210499995731}, {-0.70225543730833939},
      {0.48679948525479633}},
     -1.4563739012573043, 2.6086797040401004, 0.58868789461976712, 0.11175358440655653, -0.12736742125614375,
     0.97643468597253336, u"3.2800"},
    {"outliers, Reed: the high end", Outlying(), 0xE0, 0x60, 0, 0, 1.0, CovariateOutlierMethod::Reed,
     {{1, 2, 3},
      {-12.450767026605453, 1.009581943063657, -0.019247564726377991, 0.00012522490446160097},
      {0.4007478220641203, 0.0080791611776249057, 5.2793998186425261e-05},
      {2.5192449901876754, -2.3823716724062618, 2.3719534182542672},
      {0.016341308017369428, 0.022605375508132085, 0.023161627597853181}},
     {{1, 2},
      {4.6429638369086597, -0.17606186508327526, 0.0018414331334223051},
      {0.07324913271602293, 0.00071729933296424343},
      {-2.4036034087371863, 2.5671753043636225},
      {0.021360294231325141, 0.014430372501730212}},
     -3.0019880681370634, 2.683611366944163, -0.2134812502286855, 0.54901729410206856, 1.4923768811814662,
     0.082504139891392728, u"14.0000"},
    {"outliers, Tukey: both", Outlying(), 0xE0, 0x60, 0, 0, 1.0, CovariateOutlierMethod::Tukey,
     {{1, 2, 3},
      {-12.450767026605453, 1.009581943063657, -0.019247564726377991, 0.00012522490446160097},
      {0.4007478220641203, 0.0080791611776249057, 5.2793998186425261e-05},
      {2.5192449901876754, -2.3823716724062618, 2.3719534182542672},
      {0.016341308017369428, 0.022605375508132085, 0.023161627597853181}},
     {{1, 2},
      {4.6429638369086597, -0.17606186508327526, 0.0018414331334223051},
      {0.07324913271602293, 0.00071729933296424343},
      {-2.4036034087371863, 2.5671753043636225},
      {0.021360294231325141, 0.014430372501730212}},
     -3.0019880681370634, 2.683611366944163, -0.2134812502286855, 0.54901729410206856, 1.4923768811814662,
     0.082504139891392728, u"1.2000 14.0000"},
    // Reed judges the raw low end by the transformed gap: 1.2 (row 3).
    {"outliers, power -0.5, Reed: the low end", Outlying(), 0x60, 0x20, 0, 1, -0.5, CovariateOutlierMethod::Reed,
     {{1, 2},
      {0.58130562035876154, -0.001950878197429849, -1.3634718926763616e-05},
      {0.0050931470801216109, 4.3277435232829559e-05},
      {-0.38303983111818307, -0.31505376539551816},
      {0.70388212856237864, 0.75449084253714049}},
     {{1}, {0.080420645711478306, -0.00060785621328550269}, {0.0010286639683354526}, {-0.59091815402955539},
      {0.55807391352085167}},
     -2.4303043931292461, 6.4704215652665678, 3.1978447414927778, 3.4617955774140165e-08, 16.077099236832794,
     1.0271266297812073e-06, u"1.2000"},
    {"outliers, power -0.5, Tukey: three", Outlying(), 0x60, 0x20, 0, 1, -0.5, CovariateOutlierMethod::Tukey,
     {{1, 2},
      {0.58130562035876154, -0.001950878197429849, -1.3634718926763616e-05},
      {0.0050931470801216109, 4.3277435232829559e-05},
      {-0.38303983111818307, -0.31505376539551816},
      {0.70388212856237864, 0.75449084253714049}},
     {{1}, {0.080420645711478306, -0.00060785621328550269}, {0.0010286639683354526}, {-0.59091815402955539},
      {0.55807391352085167}},
     -2.4303043931292461, 6.4704215652665678, 3.1978447414927778, 3.4617955774140165e-08, 16.077099236832794,
     1.0271266297812073e-06, u"1.2000 3.2800 14.0000"},
};

class CovariateReferenceReport : public ProcedureTest
{
protected:
    // The computation on a sheet of X and Y and the report written from
    // it, as a run writes it.
    bool Report(Params& p, const std::vector<double>& x, const std::vector<double>& y, RunCapture& run,
                Params* z = nullptr)
    {
        EXPECT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
        bool computed = false;
        harness().CaptureAction(
            [&] {
                computed = ComputeCovariateReferenceInterval(p, z, z != nullptr, z != nullptr);
                if (!computed) return;
                SavedAnalysis* item = NewProcedureItem(kCovariateReferenceSpec, &p);
                if (!BeginReport(kCovariateReferenceReportId, kCovariateReferenceHelpId, IDS_TITLE_COVARIATE_REFERENCE,
                                 item))
                    return;
                RegisterReportLinkContext(WideSpan(p.linkContextPath), WideView(p.covariate), WideView(p.measurement),
                                          nullptr, WideView(p.filter), WideView(), WideView(), 0, -1, -1, -1, false,
                                          false);
                WriteCovariateReferenceIntervalReport(p);
                ReportFiles files{};
                CopyString(files.Path[0], WideView(p.linkValuesPath));
                CopyString(files.Path[1], WideView(p.linkContextPath));
                EndReport(kCovariateReferenceWidth, files);
            },
            run);
        EndLongOperation();
        return computed;
    }
};

void ExpectCoefficientRows(const ParsedPage& page, size_t table, const Model& m, int df)
{
    ASSERT_LT(table, page.tables.size());
    const auto& rows = page.tables[table].rows;
    ASSERT_EQ(rows.size(), m.b.size() + 1) << page.CellsText();
    EXPECT_EQ(rows[0], (std::vector<std::u16string>{u"Term", u"Coefficient", u"Std. error", u"t", u"P"}))
        << page.CellsText();
    EXPECT_EQ(rows[1][0], u"Constant");
    EXPECT_EQ(rows[1][1], Fmt(m.b[0]));
    for (size_t j = 1; j < m.b.size(); ++j) {
        SCOPED_TRACE(j);
        ASSERT_EQ(rows[j + 1].size(), 5u);
        EXPECT_EQ(rows[j + 1][0], Term(m.exponents[j - 1]));
        EXPECT_EQ(rows[j + 1][1], Fmt(m.b[j]));
        EXPECT_EQ(rows[j + 1][2], Fmt(m.se[j - 1]));
        EXPECT_EQ(rows[j + 1][3], Fmt(m.t[j - 1], 3));
        EXPECT_EQ(rows[j + 1][4], PValueText(false, false, m.p[j - 1]));
    }
    (void)df;
}

// The report's sections: the equations, both coefficient tables, the
// z-scores with their skewness and kurtosis tests, and Reed's or Tukey's
// outliers, each equal to R in the report's digits.
TEST_F(CovariateReferenceReport, CellsEqualR)
{
    for (const ReportCase& c : kReportCases) {
        SCOPED_TRACE(c.what);
        ParamsPtr p = NewParams();
        p->meanTerms = c.mean;
        p->sdTerms = c.sd;
        p->logTransformation = c.log;
        p->powerTransformation = c.power;
        p->lambda = c.lambda;
        p->outlierMethod = static_cast<int32_t>(c.outliers);
        RunCapture run;
        ASSERT_TRUE(Report(*p, kXA, c.y, run));
        ASSERT_EQ(run.pages.size(), 1u);
        const ParsedPage& page = run.pages[0].parsed;
        EXPECT_EQ(page.ValueOf(u"Mean"), Equation(c.meanFit.b, c.meanFit.exponents)) << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"SD"), Equation(c.sdFit.b, c.sdFit.exponents));
        EXPECT_EQ(page.ValueOf(u"Lowest value"), Fmt(c.zMin));
        EXPECT_EQ(page.ValueOf(u"Highest value"), Fmt(c.zMax));
        EXPECT_EQ(page.ValueOf(u"Skewness"), Fmt(c.skewness) + u" " + PValueText(true, false, c.skewnessP));
        EXPECT_EQ(page.ValueOf(u"Kurtosis"), Fmt(c.kurtosis) + u" " + PValueText(true, false, c.kurtosisP));
        // The outliers' table is the one after the sample size.
        bool found = false;
        for (const PageTable& t : page.tables)
            if (t.rows.size() == 1 && t.rows[0].size() == 1 && t.rows[0][0] == c.outlierCell) found = true;
        EXPECT_TRUE(found) << Utf8(c.outlierCell) << "\n" << page.CellsText();
        size_t coefficients = 0;
        for (size_t i = 0; i < page.tables.size(); ++i)
            if (!page.tables[i].rows.empty() && page.tables[i].rows[0][0] == u"Term") {
                ExpectCoefficientRows(page, i, coefficients == 0 ? c.meanFit : c.sdFit, 0);
                ++coefficients;
            }
        EXPECT_EQ(coefficients, 2u);
        const std::string& html = run.pages[0].html;
        EXPECT_NE(html.find(c.outliers == CovariateOutlierMethod::Reed ? "Reed, 1971." : "Tukey, 1977."),
                  std::string::npos);
        EXPECT_TRUE(page.HasLink(u"cmd:SAVERESIDUALS"));
        harness().CloseResultsWindows();
    }
}

// The centile table: the coarse values with the 2.5th and 97.5th centiles
// (covariate_reference_interval.R, run("defaults", ...)), and with the
// bootstrap their intervals and the footnote.
TEST_F(CovariateReferenceReport, CentileTableOfTheCoarseValues)
{
    const double low[] = {3.6628695609502984, 4.0249195244272311, 4.2214657688931974, 4.4734174145998367,
                          5.0016835817987726};
    const double high[] = {5.1295678573945711, 6.1210171173842749, 6.8359338995030816, 7.4952273240026308,
                           8.3198065111345443};
    ParamsPtr p = NewParams();
    RunCapture run;
    ASSERT_TRUE(Report(*p, kXA, kYA, run));
    ASSERT_EQ(run.pages.size(), 1u);
    const ParsedPage& page = run.pages[0].parsed;
    const std::vector<std::u16string>* header = page.FindRow(u"X");
    ASSERT_NE(header, nullptr) << page.CellsText();
    EXPECT_EQ(*header, (std::vector<std::u16string>{u"X", u"0.025", u"0.975"}));
    for (int i = 0; i < 5; ++i) {
        const std::vector<std::u16string>* row = page.FindRow(Fixed(30 + 10 * i, 0));
        ASSERT_NE(row, nullptr) << i << page.CellsText();
        EXPECT_EQ(*row, (std::vector<std::u16string>{Fixed(30 + 10 * i, 0), Fmt(low[i]), Fmt(high[i])}));
    }
    EXPECT_EQ(page.FindRow(u"80"), nullptr);
    harness().CloseResultsWindows();

    // 90% limits by 200 resamples of seed 978: in the cells beside each
    // centile, the centile inside them.
    ParamsPtr b = NewParams();
    b->bootstrapLevel = 1;
    b->bootstrapReplications = 200;
    RunCapture boot;
    ASSERT_TRUE(Report(*b, kXA, kYA, boot));
    ASSERT_EQ(boot.pages.size(), 1u);
    const ParsedPage& bp = boot.pages[0].parsed;
    header = bp.FindRow(u"X");
    ASSERT_NE(header, nullptr) << bp.CellsText();
    EXPECT_EQ(*header, (std::vector<std::u16string>{u"X", u"0.025 (90% CIa)", u"0.975 (90% CIa)"}));
    const std::vector<std::u16string>* row = bp.FindRow(u"30");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((*row)[1], Fmt(low[0]) + u" (" + Interval(b->lowerLimits[0], b->upperLimits[0]) + u")");
    EXPECT_EQ((*row)[2], Fmt(high[0]) + u" (" + Interval(b->lowerLimits[1], b->upperLimits[1]) + u")");
    EXPECT_LT(b->lowerLimits[0], low[0]);
    EXPECT_GT(b->upperLimits[0], low[0]);
    EXPECT_NE(boot.pages[0].html.find("200"), std::string::npos);
}

// A model whose collinear terms were dropped lists them under their own
// table with footnote a, and its equation skips them (sheet D of
// covariate_reference_interval.R: car::vif drops x^3 and x^2).
TEST_F(CovariateReferenceReport, RemovedTermsAreListedAndLeftOutOfTheEquation)
{
    const std::vector<double> xd = {50.25, 50.64, 50.77, 51.06, 51.29, 51.35, 51.7,  52.17, 52.52, 52.76,
                                    52.86, 53.25, 53.26, 53.58, 53.68, 54.26, 54.49, 54.54, 54.64, 54.88,
                                    55.82, 55.86, 55.91, 56.27, 56.49, 57.28, 58.08, 58.4,  58.41, 59.8};
    const std::vector<double> yd = {12.57, 16.97, 13.69, 15.77, 15.1,  16.93, 14.59, 15.92, 14.04, 14.68,
                                    14.62, 14.25, 17.24, 15.69, 16.65, 15.2,  13.08, 14.59, 16.04, 14.88,
                                    16.66, 16.88, 16.81, 14.89, 14.47, 15.57, 15.64, 15.92, 14.9,  17};
    ParamsPtr p = NewParams();
    p->meanTerms = 0x1E0;
    RunCapture run;
    ASSERT_TRUE(Report(*p, xd, yd, run));
    ASSERT_EQ(run.pages.size(), 1u);
    const ParsedPage& page = run.pages[0].parsed;
    // run("narrow quartic", ...): the mean model keeps x and x^4.
    EXPECT_EQ(page.ValueOf(u"Mean"),
              Equation({28.507485337785283, -0.35627035418858405, 7.0686945981083131e-07}, {1, 4}));
    const std::vector<std::u16string>* removed = page.FindRow(u"Terms not in the model");
    ASSERT_NE(removed, nullptr) << page.CellsText();
    EXPECT_NE(page.FindRow(u"X2a"), nullptr) << page.CellsText();
    EXPECT_NE(page.FindRow(u"X3a"), nullptr);
    EXPECT_NE(run.pages[0].html.find("collinearity"), std::string::npos);
}

// Too few cases for the models and identical values give their warnings
// instead of the result sections.
TEST_F(CovariateReferenceReport, TooFewCasesAndIdenticalValues)
{
    struct Case {
        const char* what;
        std::vector<double> x, y;
        ModelTermSet mean;
        const char* warning;
    } cases[] = {
        {"4 cases for a quartic mean", {1, 2, 3, 4}, {1, 3, 2, 5}, 0x1E0, "too few cases"},
        {"identical measurements", {1, 2, 3, 4, 5}, {2, 2, 2, 2, 2}, 0x20, "does not vary"},
        {"identical covariate", {3, 3, 3, 3, 3}, {1, 2, 3, 4, 5}, 0x20, "does not vary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamsPtr p = NewParams();
        p->meanTerms = c.mean;
        p->sdTerms = 0x20;
        RunCapture run;
        ASSERT_TRUE(Report(*p, c.x, c.y, run));
        ASSERT_EQ(run.pages.size(), 1u);
        const std::string text = run.pages[0].parsed.CellsText();
        EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        EXPECT_EQ(run.pages[0].parsed.FindRow(u"Mean"), nullptr);
        EXPECT_EQ(run.pages[0].html.find("cmd:SAVEFILE"), std::string::npos);
        harness().CloseResultsWindows();
    }
}

// --- the workbook ----------------------------------------------------------

// Every cell openpyxl reads, "row column value" (formulas as their text)
// and the column widths; then, with data_only, the cached values.
constexpr const char* kReadBook = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
for key, dim in sorted(sheet.column_dimensions.items()):
    print('width', key, dim.width)
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is not None:
            print('cell', cell.row, cell.column, repr(cell.value))
cached = openpyxl.load_workbook(sys.argv[1], data_only=True).active
for row in cached.iter_rows(min_row=3):
    for cell in row:
        if isinstance(cell.value, float):
            print('cached', cell.row, cell.column, repr(cell.value))
)";

// Each centile formula evaluated in Python from its own text, beside its
// cached value: the largest relative difference.
constexpr const char* kRecompute = R"(
import sys, math, re, openpyxl
book = openpyxl.load_workbook(sys.argv[1]).active
cached = openpyxl.load_workbook(sys.argv[1], data_only=True).active
worst = 0.0
count = 0
for row in book.iter_rows(min_row=3):
    x = row[0].value
    for cell in row[1:]:
        if not isinstance(cell.value, str) or not cell.value.startswith('='):
            continue
        text = cell.value[1:].replace('^', '**')
        text = re.sub(r'[A-Z]+[0-9]+', '(%r)' % x, text)
        value = eval(text, {'Power': lambda a, b: a ** b, 'Log': math.log10})
        old = cached.cell(row=cell.row, column=cell.column).value
        worst = max(worst, abs(value - old) / abs(old))
        count += 1
print(count, repr(worst))
)";

std::vector<std::string> Lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A model's formula at A3 with each coefficient the shortest text that
// reads back as the very double of the fit.
std::string Shortest(double x)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, x);
    return std::string(text, r.ptr);
}
std::string ModelText(const CentileModelFit& fit)
{
    static const char* const kTerms[] = {"A3^-2", "A3^-1", "A3^-0.5", "Log(A3)", "A3^0.5", "A3", "A3^2", "A3^3", "A3^4"};
    std::string out = "(" + Shortest(fit.coefficients[0]);
    for (int32_t j = 1; j <= fit.currentCount; ++j) {
        const double b = fit.coefficients[j];
        int32_t kind = 0;
        while (kind < kModelTermKinds && kModelExponents[kind] != fit.exponents[fit.termColumn[j]]) ++kind;
        out += (b < 0 ? "-" : "+") + Shortest(std::fabs(b)) + "*" + kTerms[kind];
    }
    return out + ")";
}

// A path as the program writes it, with the separators the system reads.
std::string Narrow(const WCHAR* w)
{
    std::string s;
    for (; *w; ++w) s.push_back(*w == u'\\' ? '/' : static_cast<char>(*w));
    return s;
}

// The workbook of the fine table: the column widths, the two header rows,
// the fine values, a formula per centile whose numbers read back as the
// very doubles of the fit (recomputed in Python it gives the cached value
// to 1e-12), and the cached values themselves; with bootstrap limits a
// column of intervals beside each centile.
TEST_F(CovariateReferenceReport, WorkbookOfTheFineTable)
{
    ParamsPtr p = NewParams();
    RunCapture run;
    ASSERT_TRUE(Report(*p, kXA, kYA, run));
    ASSERT_EQ(run.pages.size(), 1u);
    ASSERT_NE(p->workbookPath[0], 0) << run.pages[0].parsed.CellsText();
    const std::string path = Narrow(p->workbookPath);
    EXPECT_TRUE(run.pages[0].parsed.HasLink(u"cmd:SAVEFILE?" + std::u16string(p->workbookPath)));
    EXPECT_NE(path.find("RefInterval"), std::string::npos);
    const std::vector<std::string> lines = Lines(qvtest::RunProgram({"/usr/bin/python3", "-c", kReadBook, path}));
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_TRUE(has("width A 12.0")) << path << "\n" << all;
    EXPECT_TRUE(has("width B 12.0")) << all;
    EXPECT_TRUE(has("width C 12.0")) << all;
    EXPECT_TRUE(has("cell 1 1 'X'")) << all;
    EXPECT_TRUE(has("cell 1 2 'Centiles of Y'")) << all;
    EXPECT_TRUE(has("cell 2 1 'X'")) << all;
    EXPECT_TRUE(has("cell 2 2 '0.025'")) << all;
    EXPECT_TRUE(has("cell 2 3 '0.975'")) << all;
    // ticks(100, 21, 78.5): 21, 22, ..., 78 and 79 as the last value.
    EXPECT_TRUE(has("cell 3 1 21")) << all;
    EXPECT_TRUE(has("cell 60 1 78")) << all;
    EXPECT_FALSE(has("cell 61 1 79")) << all;
    // The formula of the 2.5th centile at row 3: the mean model, minus
    // 1.959964 times the SD model, both in A3.
    bool formulaFound = false;
    for (const std::string& l : lines)
        if (l.rfind("cell 3 2 '", 0) == 0) {
            formulaFound = true;
            EXPECT_EQ(l, "cell 3 2 '=" + ModelText(p->meanModel) + "-1.959964*" + ModelText(p->sdModel) + "'");
        }
    EXPECT_TRUE(formulaFound) << all;
    // The cached value of the 2.5th centile at 30 (row 12).
    bool cachedFound = false;
    for (const std::string& l : lines)
        if (l.rfind("cached 12 2 ", 0) == 0) {
            cachedFound = true;
            EXPECT_NEAR(std::stod(l.substr(12)), 3.6628695609502984, 1e-9 * 3.66) << l;
        }
    EXPECT_TRUE(cachedFound) << all;
    const std::vector<std::string> recomputed = Lines(qvtest::RunProgram({"/usr/bin/python3", "-c", kRecompute, path}));
    ASSERT_EQ(recomputed.size(), 1u);
    int count = 0;
    double worst = 1;
    std::sscanf(recomputed[0].c_str(), "%d %lf", &count, &worst);
    EXPECT_EQ(count, 2 * 58) << recomputed[0];
    EXPECT_LT(worst, 1e-12) << recomputed[0];
    if (const char* peer = std::getenv("QV_OFFICE_PEER_COPY")) {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(std::string(peer) + "/covariate_centiles.xlsx", std::ios::binary);
        out << in.rdbuf();
    }
    harness().CloseResultsWindows();
}

// LibreOffice computed the formulas of this workbook (data/README.md): each
// centile it gave equals the cached value of a fresh run's workbook to
// 1e-12, as the formulas carry the fit's exact numbers.
TEST_F(CovariateReferenceReport, LibreOfficeRecomputesTheCachedValues)
{
    ParamsPtr p = NewParams();
    RunCapture run;
    ASSERT_TRUE(Report(*p, kXA, kYA, run));
    ASSERT_NE(p->workbookPath[0], 0);
    std::string data = QV_TEST_DATA_DIR;
    data = data.substr(0, data.rfind("/runs/data")) + "/data/covariate_centiles_libreoffice.csv";
    std::ifstream in(data);
    ASSERT_TRUE(in.good()) << data;
    std::vector<std::string> computed;
    for (std::string line; std::getline(in, line);) computed.push_back(line);
    ASSERT_EQ(computed.size(), 60u);
    std::map<std::pair<int, int>, double> cached;
    for (const std::string& l : Lines(qvtest::RunProgram({"/usr/bin/python3", "-c", kReadBook, Narrow(p->workbookPath)}))) {
        int row = 0, column = 0;
        double value = 0;
        if (std::sscanf(l.c_str(), "cached %d %d %lf", &row, &column, &value) == 3) cached[{row, column}] = value;
    }
    ASSERT_EQ(cached.size(), 2u * 58);
    for (int row = 3; row <= 60; ++row) {
        std::istringstream fields(computed[row - 1]);
        std::string x, low, high;
        std::getline(fields, x, ',');
        std::getline(fields, low, ',');
        std::getline(fields, high, ',');
        const double a = cached[{row, 2}], b = cached[{row, 3}];
        EXPECT_NEAR(std::stod(low), a, 1e-12 * std::fabs(a)) << row;
        EXPECT_NEAR(std::stod(high), b, 1e-12 * std::fabs(b)) << row;
    }
    harness().CloseResultsWindows();
}

// Under a decimal comma the formulas still take ".", and the log and the
// power transformations are taken back in the formula.
TEST_F(CovariateReferenceReport, WorkbookFormulasInAnyLocaleAndTransformed)
{
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    const WCHAR list = NumberFormat.ListSeparator;
    NumberFormat.DecimalSymbol = u',';
    NumberFormat.ListSeparator = u';';
    struct Case {
        const char* what;
        uint8_t log, power;
        double lambda, shift;
        const char* start;
    } cases[] = {
        {"log10", 1, 0, 1.0, 0.0, "=Power(10,("},
        {"power -0.5, shift 1", 0, 1, -0.5, 1.0, "=Power(("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamsPtr p = NewParams();
        p->meanTerms = 0x30;
        p->sdTerms = 0x20;
        p->logTransformation = c.log;
        p->powerTransformation = c.power;
        p->lambda = c.lambda;
        p->shift = c.shift;
        RunCapture run;
        ASSERT_TRUE(Report(*p, kXA, kYA, run));
        ASSERT_NE(p->workbookPath[0], 0);
        const std::string path = Narrow(p->workbookPath);
        const std::string out = qvtest::RunProgram({"/usr/bin/python3", "-c", kReadBook, path});
        EXPECT_NE(out.find(std::string("cell 3 2 '") + c.start), std::string::npos) << out;
        const std::vector<std::string> recomputed = Lines(qvtest::RunProgram({"/usr/bin/python3", "-c", kRecompute, path}));
        ASSERT_EQ(recomputed.size(), 1u);
        double worst = 1;
        int count = 0;
        std::sscanf(recomputed[0].c_str(), "%d %lf", &count, &worst);
        EXPECT_GT(count, 0);
        EXPECT_LT(worst, 1e-12) << recomputed[0];
        harness().CloseResultsWindows();
    }
    NumberFormat.DecimalSymbol = decimal;
    NumberFormat.ListSeparator = list;
}

// --- the menu command, the items and the graphs ----------------------------

const Params& RecordOf(const CapturedGraph& g) { return *static_cast<const Params*>(g.parameters); }

class CovariateReferenceRun : public CovariateReferenceReport
{
protected:
    // The menu command on sheet A with Y and X chosen in the dialog.
    void RunMenu(RunCapture& run, bool build = true)
    {
        if (build) ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kXA), NumberColumn(u"Y", kYA)}));
        harness().RunMenuCommand(ID_STATISTICS_AGE_RELATED_REFERENCE_INTERVAL, IDD_COVARIATE_REFERENCE_INTERVALS, run,
                                 [](HWND dialog) {
                                     SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"Y");
                                     SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
                                 });
        EndLongOperation();
    }
    const CapturedGraph* GraphOfKind(const RunCapture& run, uint32_t kind)
    {
        for (const CapturedGraph& g : run.graphs)
            if (RecordOf(g).graphKind == kind) return &g;
        return nullptr;
    }
};

// The menu command gives the report and both graph windows with the three
// items of one analysis; the centile graph's legend joins a symmetric pair
// into one entry and keeps an unpaired centile apart.
TEST_F(CovariateReferenceRun, MenuCommandGivesTheReportBothGraphsAndThreeItems)
{
    const double centiles = ReadScriptSetting(ScriptSetting::CovariateCentiles);
    struct Case {
        int32_t selection;
        std::vector<std::u16string> legend;
    } cases[] = {
        {0x42, {u"Centiles", u"0.025 - 0.975"}},
        {0x84, {u"Centiles", u"0.05", u"0.99"}},
        {0xFF, {u"Centiles", u"0.01 - 0.99", u"0.025 - 0.975", u"0.05 - 0.95", u"0.1 - 0.9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        WriteScriptSetting(ScriptSetting::CovariateCentiles, c.selection);
        RunCapture run;
        RunMenu(run);
        ASSERT_EQ(run.pages.size(), 1u) << (run.messageBoxes.empty() ? "" : Utf8(run.messageBoxes[0]));
        ASSERT_EQ(run.graphs.size(), 2u);
        const CapturedGraph* centile = GraphOfKind(run, 1);
        const CapturedGraph* z = GraphOfKind(run, 2);
        ASSERT_NE(centile, nullptr);
        ASSERT_NE(z, nullptr);
        ASSERT_TRUE(run.pages[0].item.has_value());
        ASSERT_TRUE(centile->item.has_value());
        ASSERT_TRUE(z->item.has_value());
        EXPECT_EQ(run.pages[0].item->kind, 0);
        EXPECT_EQ(centile->item->kind, 1);
        EXPECT_EQ(z->item->kind, 2);
        for (const SavedAnalysis* item : std::vector<const SavedAnalysis*>{&*run.pages[0].item, &*centile->item, &*z->item}) {
            EXPECT_EQ(item->typeId, kCovariateReferenceType);
            EXPECT_EQ(item->id, run.pages[0].item->id);
            EXPECT_EQ(item->blobSize, kCovariateReferenceBlobSize);
        }
        // Each item keeps both graph records.
        EXPECT_NE(ReadBlobInt32(run.pages[0].blob.data(), kCovariateReferenceBlobSize,
                                CovariateReferenceBlob::CentileGraph + CovariateReferenceBlob::GraphPresentWord),
                  0);
        EXPECT_NE(ReadBlobInt32(run.pages[0].blob.data(), kCovariateReferenceBlobSize,
                                CovariateReferenceBlob::ZScoreGraph + CovariateReferenceBlob::GraphPresentWord),
                  0);
        PaintGraph(*centile);
        const Params& r = RecordOf(*centile);
        ASSERT_EQ(r.legendCount + 1, static_cast<int32_t>(c.legend.size()));
        for (size_t i = 0; i < c.legend.size(); ++i) EXPECT_EQ(std::u16string(r.legendTexts[i]), c.legend[i]);
        harness().CloseResultsWindows();
    }
    WriteScriptSetting(ScriptSetting::CovariateCentiles, centiles);
}

// A pop-up names the row of the case under the mouse, in either graph;
// none beside it; the (-1, -1) request shows the case in the data window;
// after a data change neither.
TEST_F(CovariateReferenceRun, PopUpsUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    RunCapture run;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kXA), NumberColumn(u"Y", kYA)}));
    QvAdvanceTestClock(1);
    RunMenu(run, false);
    ASSERT_EQ(run.graphs.size(), 2u);
    for (uint32_t kind : {1u, 2u}) {
        SCOPED_TRACE(kind);
        const CapturedGraph* g = GraphOfKind(run, kind);
        ASSERT_NE(g, nullptr);
        PaintGraph(*g);
        const Params& r = RecordOf(*g);
        const GraphViewState& view = g->state->view;
        // The case of the largest covariate, 78.5 at row 40, lies alone.
        int32_t i = 1;
        while (i <= static_cast<int32_t>(CountedLength(r.points)) && r.caseRows[i] != 40) ++i;
        ASSERT_EQ(r.caseRows[i], 40);
        const int32_t x = view.plot.left + DeviceUnits(0.5 + view.xScale * (r.points[i].x - GetRecordDouble(*g->graph, kXStartOffset)));
        const int32_t y = view.plot.bottom - DeviceUnits(0.5 + view.yScale * (r.points[i].y - GetRecordDouble(*g->graph, kYStartOffset)));
        EXPECT_TRUE(ClickGraph(*g, x, y));
        EXPECT_EQ(r.popupRow, 40);
        EXPECT_NE(GraphPopupText(*g).find(u"40"), std::u16string::npos) << Utf8(GraphPopupText(*g));
        EXPECT_TRUE(ClickGraph(*g, -1, -1));
        EXPECT_FALSE(ClickGraph(*g, x + 40, view.plot.top + 2));
        EXPECT_EQ(r.popupRow, 0);
        EXPECT_FALSE(ClickGraph(*g, view.plot.left - 100, view.plot.top - 100));
        EXPECT_TRUE(ClickGraph(*g, x, y));
    }
    QvAdvanceTestClock(1);
    StampDataChange();
    for (const CapturedGraph& g : run.graphs) {
        EXPECT_FALSE(ClickGraph(g, -1, -1));
        const Params& r = RecordOf(g);
        EXPECT_EQ(r.popupWindow, nullptr);
    }
    QvReleaseTestClock();
}

// The info pages: the variables and n, the model's equations, and for the
// z-score graph the cases beyond +-1.645 beside the 5% expected each
// (covariate_reference_interval.R, run("defaults", ...): 1 above, 2 below).
TEST_F(CovariateReferenceRun, InfoPagesOfBothGraphs)
{
    RunCapture run;
    RunMenu(run);
    ASSERT_EQ(run.graphs.size(), 2u);
    const CapturedPage centile = OpenGraphInformation(*GraphOfKind(run, 1));
    EXPECT_EQ(centile.parsed.ValueOf(u"Measurement"), u"Y") << centile.parsed.CellsText();
    EXPECT_EQ(centile.parsed.ValueOf(u"Covariate"), u"X");
    EXPECT_EQ(centile.parsed.ValueOf(u"Sample size"), u"40");
    EXPECT_EQ(centile.parsed.ValueOf(u"Mean"),
              Equation({-1.1692299191894771, 0.31807677315810623, -0.0055232728972373739, 3.6818186708605925e-05},
                       {1, 2, 3}));
    const CapturedPage z = OpenGraphInformation(*GraphOfKind(run, 2));
    const std::vector<std::u16string>* below = z.parsed.FindRow(u"z < -1.645");
    ASSERT_NE(below, nullptr) << z.parsed.CellsText();
    EXPECT_EQ(*below, (std::vector<std::u16string>{u"z < -1.645", u"2 (5.0%)", u"2.0 (5%)"}));
    const std::vector<std::u16string>* above = z.parsed.FindRow(u"z > 1.645");
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(*above, (std::vector<std::u16string>{u"z > 1.645", u"1 (2.5%)", u"2.0 (5%)"}));
}

// The z-score paint smooths its own copy of the points: work vectors 28
// and 29, which another computation may hold while the paint runs, keep
// what they held.
TEST_F(CovariateReferenceRun, TheZScorePaintLeavesTheWorkVectors)
{
    RunCapture run;
    RunMenu(run);
    const CapturedGraph* z = GraphOfKind(run, 2);
    ASSERT_NE(z, nullptr);
    for (int32_t v : {28, 29}) {
        double* values = GetWorkVector(v);
        ASSERT_NE(values, nullptr);
        for (int32_t i = 1; i <= 100; ++i) values[i] = v * 1000.0 + i;
    }
    PaintGraph(*z);
    for (int32_t v : {28, 29}) {
        const double* values = GetWorkVector(v);
        for (int32_t i = 1; i <= 100; ++i) ASSERT_EQ(values[i], v * 1000.0 + i) << v << " " << i;
    }
}

// The save link writes each case's z-score in its row.
TEST_F(CovariateReferenceRun, SaveLinkWritesTheZScores)
{
    RunCapture run;
    RunMenu(run);
    ASSERT_EQ(run.pages.size(), 1u);
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(run.pages[0], u"cmd:SAVERESIDUALS");
    EXPECT_EQ(harness().CellText(3, 0), u"REFINT_zscores1");
    // Rscript covariate_reference_report.R, report("defaults", ...): the
    // z of row 1 (the smallest measurement) and of row 40 (the largest).
    EXPECT_NEAR(std::stod(Utf8(harness().CellText(3, 1))), -0.66000929204079251, 1e-9);
    EXPECT_NEAR(std::stod(Utf8(harness().CellText(3, 40))), 1.1994780616558245, 1e-9);
    for (int32_t row = 1; row <= 40; ++row) EXPECT_FALSE(harness().CellText(3, row).empty()) << row;
}

// Each item re-runs: without edit the centile graph keeps its stored,
// formatted graph record; after an edit it starts afresh.
TEST_F(CovariateReferenceRun, ItemsRerunWithAndWithoutEdit)
{
    RunCapture run;
    RunMenu(run);
    ASSERT_EQ(run.graphs.size(), 2u);
    const CapturedGraph* centile = GraphOfKind(run, 1);
    ASSERT_NE(centile, nullptr);
    const SavedAnalysis item = *centile->item;
    std::vector<uint8_t> stored = centile->blob;
    // The user's own graph title, kept in the stored record.
    GraphRecord formatted = *centile->graph;
    SetRecordText(formatted, kLabelText1Offset, kLabelTextCapacity, WideView(u"My centiles"));
    WriteGraphRecordBytes(formatted, stored.data() + CovariateReferenceBlob::CentileGraph);
    const SavedAnalysis report = *run.pages[0].item;
    const std::vector<uint8_t> reportBlob = run.pages[0].blob;
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, stored, false, kept));
    EXPECT_EQ(kept.pages.size(), 1u);
    ASSERT_EQ(kept.graphs.size(), 2u);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*GraphOfKind(kept, 1)->graph, kLabelText1Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"My centiles");
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_COVARIATE_REFERENCE_INTERVALS);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, stored, true, edited));
    ASSERT_EQ(edited.graphs.size(), 2u);
    GetRecordText(*GraphOfKind(edited, 1)->graph, kLabelText1Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"");
    harness().CloseResultsWindows();

    RunCapture again;
    ASSERT_TRUE(harness().Rerun(report, reportBlob, false, again));
    EXPECT_EQ(again.pages.size(), 1u);
    EXPECT_EQ(again.graphs.size(), 2u);
}

// A centile curve that leaves the plot is cut where it leaves: sheet A's
// 97.5th centile passes the top of the Y axis near 76, and no piece of any
// curve runs along the plot's top edge.
TEST_F(CovariateReferenceRun, ACurveThatLeavesThePlotIsCutNotDrawnAlongTheBorder)
{
    RunCapture run;
    RunMenu(run);
    const CapturedGraph* centile = GraphOfKind(run, 1);
    ASSERT_NE(centile, nullptr);
    const std::string file = qvtest::ConfigFolder() + "/centiles.svg";
    const std::vector<distplots_svg::SvgShape> lines =
        distplots_svg::Named(distplots_svg::RenderGraphSvg(centile->window, 1200, 900, file), "polyline");
    std::vector<std::vector<std::pair<int, int>>> curves;
    int top = 1 << 30;
    for (const distplots_svg::SvgShape& l : lines) {
        std::string points = l.Attribute("points");
        for (char& c : points)
            if (c == ',') c = ' ';
        std::istringstream in(points);
        std::vector<std::pair<int, int>> curve;
        for (double x = 0, y = 0; in >> x >> y;) curve.emplace_back(static_cast<int>(x), static_cast<int>(y));
        // The curves are the lines of many points; the frame and ticks are few.
        if (curve.size() < 10) continue;
        for (const auto& point : curve) top = std::min(top, point.second);
        curves.push_back(curve);
    }
    ASSERT_GE(curves.size(), 3u);
    int reachTop = 0, alongTop = 0;
    for (const auto& curve : curves) {
        reachTop += curve.back().second == top;
        for (size_t i = 1; i < curve.size(); ++i) alongTop += curve[i].second == top && curve[i - 1].second == top;
    }
    EXPECT_EQ(reachTop, 1);
    EXPECT_EQ(alongTop, 0);
}

// The first paint with bootstrap bands gives the bands the colours of their
// centiles' curves in the graph record (entry 5 marks it done); a colour
// the user gave a band afterwards stays.
TEST_F(CovariateReferenceRun, TheBandsTakeTheirCentilesColoursOnce)
{
    const double level = ReadScriptSetting(ScriptSetting::CovariateBootstrapLevel);
    const double loops = ReadScriptSetting(ScriptSetting::CovariateBootstrapLoops);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapLevel, 1);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapLoops, 50);
    RunCapture run;
    RunMenu(run);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapLevel, level);
    WriteScriptSetting(ScriptSetting::CovariateBootstrapLoops, loops);
    const CapturedGraph* centile = GraphOfKind(run, 1);
    ASSERT_NE(centile, nullptr);
    ASSERT_EQ(RecordOf(*centile).bootstrapDone, 1);
    PaintGraph(*centile);
    const uint8_t* table = GraphStyleTable(*centile->graph);
    EXPECT_EQ(table[5], 1);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(table[990 + j], 1) << j;
        EXPECT_EQ(table[390 + j], 1) << j;
        EXPECT_EQ(table[790 + j], table[700 + (j < 4 ? 7 - j : j)]) << j;
    }
    GraphStyleTable(*centile->graph)[796] = static_cast<uint8_t>(table[796] + 1);
    const uint8_t mine = table[796];
    PaintGraph(*centile);
    EXPECT_EQ(GraphStyleTable(*centile->graph)[796], mine);
}

// Fewer than 10 cases open no graph window; the report still shows.
TEST_F(CovariateReferenceRun, NoGraphBelowTenCases)
{
    RunCapture run;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                          NumberColumn(u"Y", {2, 1, 4, 3, 6, 5, 8, 7, 10})}));
    harness().RunMenuCommand(ID_STATISTICS_AGE_RELATED_REFERENCE_INTERVAL, IDD_COVARIATE_REFERENCE_INTERVALS, run,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"Y");
                                 SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
                             });
    EndLongOperation();
    EXPECT_EQ(run.pages.size(), 1u);
    EXPECT_TRUE(run.graphs.empty());
}

} // namespace
