// ROC curve analysis run headless on worksheets built by the harness: the
// record's statistics against R on five fixtures (ties across the groups,
// unequal sizes, an area below 0.5, 2 + 2, 300 + 200 with ties), the
// curves without a Youden point, perfect separation, too few cases, the
// record limit of the curve, and the seeded bootstrap placed between runs.
//
// Every expected number is R's, printed by ../r/roc_curve_analysis.R,
// which also wrote ../data/roc.csv: with r <- pROC::roc(controls = neg,
// cases = pos, direction = "<") (">" for the turned curve) the area is
// auc(r), the DeLong error sqrt(pROC::var(r, method = "delong")), the
// Youden point coords(r, "best", best.method = "youden") (the criterion is
// the largest observed value on the negative side of pROC's midpoint
// threshold; of tied optima the lowest), the cost point the same with
// best.weights = c(2, prevalence) for C_FP 1, C_FN 2, C_TP = C_TN = 0; the
// Hanley-McNeil error from its Q1 and Q2 counted in base R, and the P
// values 2 * pnorm(-abs((auc - 0.5) / se)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/framework/report_writer.h"
#include "app/procedures/roctables/roc_curve_analysis_compute.h"
#include "app/procedures/roctables/roc_curve_analysis_report.h"
#include "lang/roctables_ids.h"
#include "app/statsupport/roc_curve.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using P = RocAnalysisParameters;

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

void SetName(WCHAR (&slot)[kNameCapacity], std::u16string_view text)
{
    CopyString(WideSpan(slot, kNameCapacity), WideView(std::u16string(text)));
}

std::unique_ptr<P> Record(std::u16string_view variable, std::u16string_view classification,
                          std::u16string_view filter = u"")
{
    auto p = std::make_unique<P>();
    std::memset(p.get(), 0, sizeof(P));
    SetName(p->variableName, variable);
    SetName(p->classificationName, classification);
    SetName(p->filterText, filter);
    p->areaMethod = 1;
    p->prevalenceSource = kPrevalenceFromSample;
    p->prevalencePercent = kMissingReal;
    p->costFalsePositive = 1.0;
    p->costFalseNegative = 1.0;
    p->bootstrapReplications = 1000;
    p->bootstrapSeed = 978;
    return p;
}

class RocCurveAnalysisRuns : public ProcedureTest
{
protected:
    static bool BuildFixture_() { return harness().BuildWorksheetFromCsv(ReadFixture("roc.csv")); }
    static void BuildFixture() { ASSERT_TRUE(BuildFixture_()); }
    static bool Compute(P& p, RunCapture& run)
    {
        bool answer = false;
        harness().CaptureAction([&] { answer = ComputeRocCurveAnalysis(p); }, run);
        EndLongOperation();
        return answer;
    }
    // The computation and, when it gives a result, its page.
    static bool ComputeAndWrite(P& p, RunCapture& run)
    {
        bool answer = false;
        harness().CaptureAction(
            [&] {
                answer = ComputeRocCurveAnalysis(p);
                if (!answer) return;
                SavedAnalysis* item = nullptr;
                if (!BeginReport(kRocCurveAnalysisReportId, 38, IDS_ROC_ANALYSIS_TITLE, item)) return;
                WriteRocCurveAnalysisReport(p);
                ReportFiles files{};
                EndReport(p.reportWidth, files);
            },
            run);
        EndLongOperation();
        return answer;
    }
    void SetUp() override
    {
        ProcedureTest::SetUp();
        BuildFixture();
    }
};

// Whether the page's text holds the words (the page joins words by &nbsp;).
bool Says(const CapturedPage& page, std::string words)
{
    std::string html = page.html;
    for (size_t at = html.find("&nbsp;"); at != std::string::npos; at = html.find("&nbsp;", at)) html.replace(at, 6, " ");
    return html.find(words) != std::string::npos;
}

void ExpectRelative(double actual, double expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

// The area, both errors, the P values and the Youden and cost points equal
// R's on the five fixtures.
TEST_F(RocCurveAnalysisRuns, StatisticsEqualR)
{
    struct Case {
        int32_t k, nPositive, nNegative;
        double area, seDeLong, seHanley, pDeLong, pHanley, youden, youdenCriterion, youdenSensitivity,
            youdenSpecificity, costCriterion, costSensitivity, costSpecificity;
    };
    const Case cases[] = {
    {1, 8, 9, 0.79166666666666663, 0.109534322735583, 0.10937346902710605, 0.0077496249712364117, 0.0076599104193068755, 0.43055555555555558, 3, 87.5, 55.555555555555557, 2, 100, 33.333333333333329},
    {2, 15, 40, 0.80833333333333335, 0.066392905554870152, 0.06534151734455583, 3.4161092476965232e-06, 2.3724381740400991e-06, 0.55833333333333335, 53.170000000000002, 93.333333333333329, 62.5, 53.170000000000002, 93.333333333333329, 62.5},
    {3, 6, 7, 0.90476190476190477, 0.082076692929831233, 0.083804413023582838, 8.1597037293120324e-07, 1.3664281658313149e-06, 0.69047619047619047, 4, 83.333333333333343, 85.714285714285708, 4, 83.333333333333343, 85.714285714285708},
    {4, 2, 2, 0.75, 0.35355339059327379, 0.27950849718747373, 0.47950012218695348, 0.37109336952269756, 0.5, 1, 100, 50, 1, 100, 50},
    {5, 300, 200, 0.62492499999999995, 0.025306221402209707, 0.025291522996289419, 7.9523539178310946e-07, 7.8362502480275974e-07, 0.20500000000000007, 49, 72, 48.5, 31, 99.333333333333329, 3},
    };
    for (const Case& c : cases) {
        for (int32_t method : {1, 0}) {
            SCOPED_TRACE("fixture " + std::to_string(c.k) + (method == 1 ? " DeLong" : " Hanley-McNeil"));
            const std::u16string v = u"v" + FromUtf8(std::to_string(c.k));
            const std::u16string cl = u"c" + FromUtf8(std::to_string(c.k));
            auto p = Record(v, cl);
            p->areaMethod = method;
            p->optimalCostCriterion = true;
            p->costFalseNegative = 2.0;
            RunCapture run;
            ASSERT_TRUE(Compute(*p, run));
            EXPECT_TRUE(run.pages.empty());
            EXPECT_EQ(p->positiveCount, c.nPositive);
            EXPECT_EQ(p->negativeCount, c.nNegative);
            ExpectRelative(p->area, c.area, 1e-14, "area");
            ExpectRelative(p->areaStandardError, method == 1 ? c.seDeLong : c.seHanley, 1e-12, "error");
            ExpectRelative(p->areaPValue, method == 1 ? c.pDeLong : c.pHanley, 1e-10, "P");
            EXPECT_EQ(std::u16string(p->directionText), c.k == 3 ? u"<=" : u">");
            ExpectRelative(p->youdenIndex, c.youden, 1e-12, "Youden index");
            EXPECT_EQ(p->youdenCriterion, c.youdenCriterion);
            ExpectRelative(p->youdenSensitivity, c.youdenSensitivity, 1e-12, "Youden sensitivity");
            ExpectRelative(p->youdenSpecificity, c.youdenSpecificity, 1e-12, "Youden specificity");
            ASSERT_TRUE(p->optimalCostCriterion);
            EXPECT_EQ(p->costCriterion, c.costCriterion);
            ExpectRelative(p->costSensitivity, c.costSensitivity, 1e-12, "cost sensitivity");
            ExpectRelative(p->costSpecificity, c.costSpecificity, 1e-12, "cost specificity");
        }
    }
}

// The other fraction of each fixed-level row equals pROC's linear
// interpolation, coords(r, c(0.8, 0.9, 0.95, 0.975, 0.99), input =
// "sensitivity" (then "specificity"), ret = "specificity" ("sensitivity")).
TEST_F(RocCurveAnalysisRuns, FixedLevelRowsEqualR)
{
    struct Case {
        int32_t k;
        double other[kCriterionTableRows];
    };
    const Case cases[] = {
        {1, {0.5888888888888889, 0.5111111111111111, 0.4222222222222222, 0.3777777777777778, 0.3511111111111111,
             0.55, 0.475, 0.3625, 0.30625, 0.2725}},
        {2, {0.725, 0.625, 0.175, 0.175, 0.175, 0.6, 0.33333333333333331, 0.26666666666666666, 0.26666666666666666,
             0.26666666666666666}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fixture " + std::to_string(c.k));
        auto p = Record(u"v" + FromUtf8(std::to_string(c.k)), u"c" + FromUtf8(std::to_string(c.k)));
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        for (int32_t r = 0; r < kCriterionTableRows; ++r) {
            const CriterionTableRow& row = p->fixedLevelRows[r];
            const double other = r < 5 ? row.Specificity : row.Sensitivity;
            EXPECT_EQ(row.Valid, 1);
            EXPECT_NEAR(other, c.other[r], 1e-9) << "row " << r;
        }
    }
}

// A sheet of its own for the edge cases: columns x and c.
std::string Sheet(const std::vector<double>& positives, const std::vector<double>& negatives)
{
    std::string csv = "x,c\n";
    for (double x : positives) csv += std::to_string(x) + ",1\n";
    for (double x : negatives) csv += std::to_string(x) + ",0\n";
    return csv;
}

// Every case one value: two points, area 0.5, no Youden point, so its
// criterion, sensitivity and specificity are missing rather than another
// point's; perfect separation: area 1 with DeLong error 0 and P 0.
TEST_F(RocCurveAnalysisRuns, TiedAndSeparatedSamples)
{
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(Sheet(std::vector<double>(10, 3.0), std::vector<double>(10, 3.0))));
        auto p = Record(u"x", u"c");
        p->optimalCostCriterion = true;
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        EXPECT_EQ(p->pointCount, 2);
        EXPECT_EQ(p->area, 0.5);
        EXPECT_EQ(p->areaStandardError, 0.0);
        EXPECT_EQ(p->areaPValue, 1.0);
        EXPECT_EQ(p->youdenIndex, 0.0);
        EXPECT_EQ(p->youdenPointIndex, kNoRocPoint);
        EXPECT_EQ(p->youdenCriterion, kMissingReal);
        EXPECT_EQ(p->youdenSensitivity, kMissingReal);
        EXPECT_EQ(p->youdenSpecificity, kMissingReal);
    }
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(Sheet({5, 6, 7}, {1, 2, 3})));
        auto p = Record(u"x", u"c");
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        EXPECT_EQ(p->area, 1.0);
        EXPECT_EQ(p->areaStandardError, 0.0);
        EXPECT_EQ(p->areaPValue, 0.0);
        EXPECT_EQ(p->youdenIndex, 1.0);
        EXPECT_EQ(p->youdenCriterion, 3.0);
        EXPECT_EQ(p->youdenSensitivity, 100.0);
        EXPECT_EQ(p->youdenSpecificity, 100.0);
    }
}

// Too few cases in a group: the no-data page names the positive group
// when it is short (also when the negatives are), else the negative one.
TEST_F(RocCurveAnalysisRuns, TooFewCasesPage)
{
    struct Case {
        const char* what;
        std::vector<double> positives, negatives;
        const char* message;
    };
    const Case cases[] = {
        {"one positive", {4}, {1, 2, 3}, "no positive case"},
        {"one negative", {4, 5}, {1}, "no negative case"},
        {"both short", {4}, {1}, "no positive case"},
        {"no case", {}, {}, "no positive case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(Sheet(c.positives, c.negatives)));
        auto p = Record(u"x", u"c");
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run));
        ASSERT_EQ(run.pages.size(), 1u);
        EXPECT_TRUE(Says(run.pages[0], c.message));
        EXPECT_FALSE(run.pages[0].item.has_value());
    }
    // Codes the classification does not know and texts are skipped rows.
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("x,c\n1,1\n2,2\nabc,1\n3,0\n4,0\n5,1\n,1\n"));
    auto p = Record(u"x", u"c");
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    EXPECT_EQ(p->positiveCount, 2);
    EXPECT_EQ(p->negativeCount, 2);
}

// More distinct values than the curve's records hold: a page that names
// the limit and no result, not an area of the lower values only.
TEST_F(RocCurveAnalysisRuns, PointLimitPage)
{
    for (bool bootstrap : {false, true}) {
        SCOPED_TRACE(bootstrap ? "with the bootstrap" : "without the bootstrap");
        SetRocPointLimitForTesting(20);
        auto p = Record(u"v2", u"c2");
        p->bootstrapYouden = bootstrap;
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run));
        SetRocPointLimitForTesting(0);
        ASSERT_EQ(run.pages.size(), 1u);
        EXPECT_TRUE(Says(run.pages[0], "each different value of the diagnostic variable is a category"));
        EXPECT_TRUE(Says(run.pages[0], "may not exceed 1048575"));
    }
}

// Esc at any poll of the reading, the sorting, the bootstrap, the area or
// the copy of the curve: no result and no page.
TEST_F(RocCurveAnalysisRuns, EscStopsTheComputation)
{
    auto make = [] {
        auto p = Record(u"v5", u"c5");
        p->bootstrapYouden = p->showSummaryTable = p->showGraph = true;
        p->bootstrapReplications = 100;
        return p;
    };
    int32_t polls = 0;
    {
        auto p = make();
        RunCapture run;
        const uint64_t before = LongOperationPollCount();
        ASSERT_TRUE(Compute(*p, run));
        polls = static_cast<int32_t>(LongOperationPollCount() - before);
        ASSERT_NE(p->curvePoints, nullptr);
        EXPECT_EQ(p->curvePoints[0].FirstCount, p->pointCount);
        std::free(p->curvePoints);
    }
    ASSERT_GT(polls, 0);
    for (int32_t at : PollsToStopAt(polls)) {
        SCOPED_TRACE("Esc at poll " + std::to_string(at) + " of " + std::to_string(polls));
        auto p = make();
        RunCapture run;
        PressEscAtPoll(static_cast<uint64_t>(at));
        EXPECT_FALSE(Compute(*p, run));
        PressEscAtPoll(0);
        LongOperation.CancelRequested = false;
        EXPECT_TRUE(run.pages.empty());
        std::free(p->curvePoints);
    }
}

// A stored or scripted replication count outside the dialog's range is
// brought to the nearer bound; 0 is the default.
TEST(RocCurveAnalysisReplications, BroughtIntoRange)
{
    const struct {
        int32_t stored, used;
    } cases[] = {{0, 1000}, {50, 100}, {-5, 100}, {100, 100}, {2000, 2000}, {1048576, 1048576},
                 {2147483647, 1048576}};
    for (const auto& c : cases) EXPECT_EQ(UsableRocReplications(c.stored), c.used) << c.stored;
}

// The seeded bootstrap: its intervals hold the sample's statistics, and two
// runs with one seed give the same numbers.
TEST_F(RocCurveAnalysisRuns, SeededBootstrapRepeats)
{
    std::unique_ptr<P> runs[2];
    for (auto& p : runs) {
        p = Record(u"v1", u"c1");
        p->bootstrapYouden = true;
        p->showSummaryTable = true;
        p->optimalCostCriterion = true;
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
    }
    const P& a = *runs[0];
    const P& b = *runs[1];
    EXPECT_LE(a.bootAreaLower, a.area);
    EXPECT_GE(a.bootAreaUpper, a.area);
    EXPECT_LE(a.bootYoudenLower, a.youdenIndex);
    EXPECT_GE(a.bootYoudenUpper, a.youdenIndex);
    EXPECT_EQ(a.bootAreaLower, b.bootAreaLower);
    EXPECT_EQ(a.bootAreaUpper, b.bootAreaUpper);
    EXPECT_EQ(a.bootCriterionLower, b.bootCriterionLower);
    EXPECT_EQ(a.bootCostCriterionUpper, b.bootCostCriterionUpper);
    for (int32_t r = 0; r < kCriterionTableRows; ++r) EXPECT_EQ(a.fixedLevelLower[r], b.fixedLevelLower[r]);
    // The bootstrap ran before the curve: the area and the points are the
    // sample's, not the last resample's.
    EXPECT_NEAR(a.area, 0.79166666666666663, 1e-14);
}

// The record with every block and column of the page, on fixture 1.
std::unique_ptr<P> FullRecord()
{
    auto p = Record(u"v1", u"c1");
    p->bootstrapYouden = p->showSummaryTable = p->optimalCostCriterion = true;
    p->costFalseNegative = 2.0;
    p->criterionList = p->listSensSpec = p->listSensSpecCi = p->listLikelihoodRatios = true;
    p->listLikelihoodRatioCi = p->listPredictiveValues = p->listPredictiveValueCi = true;
    return p;
}

// The table whose first row begins with the header.
const PageTable* TableStartingWith(const ParsedPage& page, const std::u16string& header)
{
    for (const PageTable& table : page.tables)
        if (!table.rows.empty() && !table.rows[0].empty() && table.rows[0][0] == header) return &table;
    return nullptr;
}

const double M = kMissingReal;

std::u16string Cell(double x, int32_t digits) { return x == M ? u"" : Fmt(x, digits); }
std::u16string Percent(double x, int32_t digits) { return x == M ? u"" : Fmt(100.0 * x, digits); }
std::u16string Range(double low, double high, int32_t digits) { return low == M ? u"" : Fmt(low, digits) + u" - " + Fmt(high, digits); }

// The blocks of the page on fixture 1 in their digits: the area with its
// exact interval, qbeta(0.025, x, n - x + 1) and qbeta(0.975, x + 1, n - x)
// with x = area n, n = 17; the Youden point; every criterion row (all points
// listed) against ../r/roc_curve_analysis.R: coords(r, "all"),
// binom.test(TP, n)$conf.int, the likelihood ratios with their log
// intervals, the predictive values and the expected cost in base R.
TEST_F(RocCurveAnalysisRuns, ReportCellsEqualR)
{
    auto p = FullRecord();
    p->listAllCriterionValues = true;
    RunCapture run;
    ASSERT_TRUE(ComputeAndWrite(*p, run));
    ASSERT_EQ(run.pages.size(), 1u);
    const ParsedPage& page = run.pages[0].parsed;
    EXPECT_EQ(page.ValueOf(u"Area under the ROC curve (AUC)"), u"0.792");
    EXPECT_EQ(page.ValueOf(u"Standard error a"), Fmt(0.109534322735583, 3));
    EXPECT_EQ(page.ValueOf(u"95% CI b"), Interval(0.53008969088697444, 0.9463894593584804, 3));
    EXPECT_EQ(page.ValueOf(u"z statistic"), Fmt((0.79166666666666663 - 0.5) / 0.109534322735583, 3));
    EXPECT_EQ(page.ValueOf(u"Significance level P (Area=0.5)"), AsCell(PValueText(false, false, 0.0077496249712364117)));
    EXPECT_FALSE(page.ValueOf(u"95% Bootstrap CI c").empty());
    EXPECT_EQ(page.ValueOf(u"Prevalence (%)"), Fmt(100.0 * 8 / 17, 1));
    EXPECT_EQ(page.ValueOf(u"Youden index J"), Fmt(0.43055555555555558, 4));
    EXPECT_EQ(page.ValueOf(u"Associated criterion"), u">3");
    EXPECT_EQ(RowsOf(page, u"Sensitivity").at(0).at(1), u"87.50");
    EXPECT_EQ(page.ValueOf(u"Optimal criterion taking into account costs a"), u">2");
    EXPECT_TRUE(Says(run.pages[0], "Hanley") == false && Says(run.pages[0], "DeLong et al., 1988"));

    struct Row {
        const char16_t* criterion;
        double se, seLow, seHigh, sp, spLow, spHigh, plr, plrLow, plrHigh, nlr, nlrLow, nlrHigh, ppv, npv, cost;
    };
    const Row rows[] = {
        {u"≥1", 1, 0.63058335244718078, 1, 0, 0, 0.33626711687994293, 1, 1, 1, M, M, M, 0.47058823529411764, M, 0.52941176470588236},
        {u">1", 1, 0.63058335244718078, 1, 0.1111111111111111, 0.0028091367465992146, 0.48249651491733703, 1.125, 0.89296742268119045, 1.4173249413734286, 0, M, M, 0.5, 1, 0.47058823529411764},
        {u">2", 1, 0.63058335244718078, 1, 0.33333333333333331, 0.074854631419691828, 0.70070494379145964, 1.4999999999999998, 0.94505578426060788, 2.380811839335339, 0, M, M, 0.5714285714285714, 1, 0.35294117647058826},
        {u">3", 0.875, 0.47349032912479344, 0.99684027646874807, 0.55555555555555558, 0.21200850677886807, 0.86300433773483343, 1.96875, 0.90611594788500194, 4.2775723918633783, 0.22499999999999998, 0.032845497598631444, 1.5413071410466122, 0.63636363636363646, 0.83333333333333326, 0.3529411764705882},
        {u">4", 0.625, 0.24486321636655164, 0.9147665858627464, 0.66666666666666663, 0.29929505620854041, 0.92514536858030816, 1.8749999999999998, 0.64407125160972523, 5.4584411137951099, 0.5625, 0.20551866291699089, 1.5395499635368719, 0.625, 0.66666666666666674, 0.52941176470588236},
        {u">5", 0.5, 0.15701277048705803, 0.84298722951294192, 0.88888888888888884, 0.51750348508266297, 0.99719086325340078, 4.4999999999999982, 0.62532311495315285, 32.383258375979025, 0.5625, 0.27095215661248895, 1.1677568983240045, 0.79999999999999993, 0.66666666666666674, 0.52941176470588236},
        {u">6", 0.25, 0.031854026249944226, 0.65085579441282415, 1, 0.66373288312005707, 1, M, M, M, 0.75, 0.50269814563221915, 1.1189617564484367, 1, 0.59999999999999998, 0.70588235294117641},
        {u">7", 0.125, 0.0031597235312519093, 0.52650967087520661, 1, 0.66373288312005707, 1, M, M, M, 0.875, 0.67337869568253206, 1.1369902328495376, 1, 0.5625, 0.82352941176470584},
        {u">8", 0, 0, 0.36941664755281922, 1, 0.66373288312005707, 1, M, M, M, 1, 1, 1, M, 0.52941176470588236, 0.94117647058823528},
    };
    const PageTable* table = TableStartingWith(page, u"Criterion");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), std::size(rows) + 1);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const auto& cells = table->rows[i + 1];
        SCOPED_TRACE(Utf8(r.criterion));
        ASSERT_EQ(cells.size(), 14u);
        EXPECT_EQ(cells[0], r.criterion);
        EXPECT_EQ(cells[1], Percent(r.se, 2));
        EXPECT_EQ(cells[2], Range(100 * r.seLow, 100 * r.seHigh, 1));
        EXPECT_EQ(cells[3], Percent(r.sp, 2));
        EXPECT_EQ(cells[4], Range(100 * r.spLow, 100 * r.spHigh, 1));
        EXPECT_EQ(cells[5], Cell(r.plr, 2));
        EXPECT_EQ(cells[6], Range(r.plrLow, r.plrHigh, 1));
        EXPECT_EQ(cells[7], Cell(r.nlr, 2));
        EXPECT_EQ(cells[8], Range(r.nlrLow, r.nlrHigh, 1));
        EXPECT_EQ(cells[9], Percent(r.ppv, 1));
        EXPECT_EQ(cells[11], Percent(r.npv, 1));
        EXPECT_EQ(cells[13], Fmt(r.cost, 3));
    }
}

// Of a horizontal or vertical run of the curve only its two ends are
// listed unless every value is asked for; two runs with one seed give the
// same page.
TEST_F(RocCurveAnalysisRuns, CornerPointsAndRepeatablePage)
{
    std::string html[2];
    for (auto& text : html) {
        auto p = FullRecord();
        RunCapture run;
        ASSERT_TRUE(ComputeAndWrite(*p, run));
        ASSERT_EQ(run.pages.size(), 1u);
        const PageTable* table = TableStartingWith(run.pages[0].parsed, u"Criterion");
        ASSERT_NE(table, nullptr);
        std::vector<std::u16string> criteria;
        for (size_t i = 1; i < table->rows.size(); ++i) criteria.push_back(table->rows[i][0]);
        // >1 lies inside the run of full sensitivity, >7 inside the run of
        // full specificity.
        EXPECT_EQ(criteria, (std::vector<std::u16string>{u"≥1", u">2", u">3", u">4", u">5", u">6", u">8"}));
        text = run.pages[0].parsed.CellsText();
    }
    EXPECT_EQ(html[0], html[1]);
}

// Without a Youden point its criterion, sensitivity and specificity print
// "-" (the index row shows 0); an unknown prevalence hides the predictive
// values and the cost; without the bootstrap there is no bootstrap row;
// a turned curve prints its criteria with "<=" and the lowest with "<".
TEST_F(RocCurveAnalysisRuns, ReportEdgeCases)
{
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(Sheet(std::vector<double>(10, 3.0), std::vector<double>(10, 3.0))));
        auto p = Record(u"x", u"c");
        RunCapture run;
        ASSERT_TRUE(ComputeAndWrite(*p, run));
        ASSERT_EQ(run.pages.size(), 1u);
        const ParsedPage& page = run.pages[0].parsed;
        EXPECT_EQ(page.ValueOf(u"Youden index J"), u"0.0000");
        EXPECT_EQ(page.ValueOf(u"Associated criterion"), u"-");
        EXPECT_EQ(RowsOf(page, u"Sensitivity").at(0).at(1), u"-");
        EXPECT_EQ(RowsOf(page, u"Specificity").at(0).at(1), u"-");
        EXPECT_EQ(page.ValueOf(u"Area under the ROC curve (AUC)"), u"0.500");
        EXPECT_EQ(page.FindRow(u"z statistic"), nullptr);
        EXPECT_EQ(page.FindRow(u"95% Bootstrap CI c"), nullptr);
    }
    {
        ASSERT_TRUE(BuildFixture_());
        auto p = FullRecord();
        p->prevalenceSource = kPrevalenceGiven;
        p->prevalencePercent = 150.0;
        p->bootstrapYouden = p->showSummaryTable = false;
        p->areaMethod = 0;
        p->areaCiMethod = 1;
        SetName(p->variableName, u"v3");
        SetName(p->classificationName, u"c3");
        RunCapture run;
        ASSERT_TRUE(ComputeAndWrite(*p, run));
        ASSERT_EQ(run.pages.size(), 1u);
        const ParsedPage& page = run.pages[0].parsed;
        EXPECT_EQ(page.ValueOf(u"Prevalence (%)"), u"Unknown");
        EXPECT_EQ(page.FindRow(u"Optimal criterion taking into account costs a"), nullptr);
        EXPECT_EQ(page.FindRow(u"95% Bootstrap CI c"), nullptr);
        EXPECT_TRUE(Says(run.pages[0], "Hanley and McNeil, 1982"));
        const double area = 0.90476190476190477;
        const double se = 0.083804413023582838;
        EXPECT_EQ(page.ValueOf(u"95% CI b"), Interval(area - 1.96 * se, std::min(1.0, area + 1.96 * se), 3));
        EXPECT_EQ(page.ValueOf(u"Associated criterion"), u"≤4");
        const PageTable* table = TableStartingWith(page, u"Criterion");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows[0].size(), 9u);  // no predictive values, no cost
        EXPECT_EQ(table->rows[1][0], u"<1.5");
        EXPECT_EQ(table->rows.back()[0], u"≤8");
    }
}

} // namespace
