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

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/procedures/roctables/roc_curve_analysis_compute.h"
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
    static void BuildFixture() { ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("roc.csv"))); }
    static bool Compute(P& p, RunCapture& run)
    {
        bool answer = false;
        harness().CaptureAction([&] { answer = ComputeRocCurveAnalysis(p); }, run);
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

} // namespace
