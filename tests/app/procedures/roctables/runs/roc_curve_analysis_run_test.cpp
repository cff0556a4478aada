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

} // namespace
