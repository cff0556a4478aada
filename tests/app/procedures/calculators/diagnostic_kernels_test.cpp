// The kernels of the diagnostic-accuracy calculators against R
// (tests/app/procedures/calculators/r/diagnostic_calculators.R): the
// statistics of a 2 x 2 table, the interval likelihood ratio of one row
// and the comparison of two ROC curves, to 1e-10 relative where the
// formula is closed and to the exact interval's own search tolerance for
// the Clopper-Pearson limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/base/number_format.h"
#include "app/procedures/calculators/diagnostic_test.h"
#include "app/procedures/calculators/interval_likelihood_ratios.h"
#include "app/procedures/calculators/roc_curves_comparison.h"

namespace {

constexpr double kNone = kMissingReal;
constexpr double kClosed = 1e-10;

void ExpectNear(double actual, double expected, double relative, const char* what)
{
    if (expected == kNone) {
        EXPECT_EQ(actual, kNone) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::fabs(expected))) << what;
}

void ExpectEstimate(const DiagnosticEstimate& e, double value, double lower, double upper, double limits,
                    const char* what)
{
    ExpectNear(e.value, value, kClosed, what);
    ExpectNear(e.lower, lower, limits, what);
    ExpectNear(e.upper, upper, limits, what);
}

TEST(DiagnosticTestKernel, StatisticsOfTablesEqualR)
{
    {
        const DiagnosticTestResult r = ComputeDiagnosticTest(90, 20, 10, 80, kNone);
        ExpectEstimate(r.sensitivity, 0.9, 0.82377740225997726, 0.9509953107785141, kClosed, "sensitivity");
        ExpectEstimate(r.specificity, 0.8, 0.70815731091137195, 0.87334444789804408, kClosed, "specificity");
        ExpectEstimate(r.area, 0.85, 0.7928412963314494, 0.89645047647813747, kClosed, "area");
        ExpectEstimate(r.positiveRatio, 4.5, 3.0242715265035418, 6.6958273496730909, kClosed, "LR+");
        ExpectEstimate(r.negativeRatio, 0.125, 0.06886878375114501, 0.22688073099214867, kClosed, "LR-");
        ExpectEstimate(r.prevalence, 0.5, 0.42865843090683214, 0.57134156909316779, kClosed, "prevalence");
        ExpectEstimate(r.positiveValue, 0.81818181818181813, 0.7515078211263635, 0.87005945500551306, kClosed, "PPV");
        ExpectEstimate(r.negativeValue, 0.888888888888889, 0.81507515338620109, 0.93556853301538737, kClosed, "NPV");
    }
    {
        // A typed prevalence of 10%: no interval of its own.
        const DiagnosticTestResult r = ComputeDiagnosticTest(90, 20, 10, 80, 0.1);
        ExpectEstimate(r.prevalence, 0.1, kNone, kNone, kClosed, "typed prevalence");
        ExpectEstimate(r.positiveValue, 0.33333333333333343, 0.25151390833428316, 0.4265991973855747, kClosed, "PPV");
        ExpectEstimate(r.negativeValue, 0.98630136986301366, 0.97541089588054604, 0.9924060226922083, kClosed, "NPV");
    }
    {
        // x = area N not whole: qbeta written out.
        const DiagnosticTestResult r = ComputeDiagnosticTest(37, 8, 5, 50, kNone);
        ExpectEstimate(r.area, 0.87151067323481113, 0.78973485787116027, 0.93006912070469627, kClosed, "area");
        ExpectEstimate(r.positiveRatio, 6.3869047619047592, 3.3244804720179917, 12.270354054111863, kClosed, "LR+");
        ExpectEstimate(r.negativeRatio, 0.13809523809523813, 0.060268948413131886, 0.31641990256503832, kClosed,
                       "LR-");
    }
}

// N = 2 * 10^9 over the cells, each limit by qbeta as binom.test(x,
// n)$conf.int has it (bench/procedures_diagnostic_calculators_timing.R).
TEST(DiagnosticTestKernel, TablesOfTwoBillionCasesEqualR)
{
    const DiagnosticTestResult r = ComputeDiagnosticTest(900000000, 200000000, 100000000, 800000000, kNone);
    ExpectEstimate(r.sensitivity, 0.9, 0.89998140449126829, 0.90001859319320443, kClosed, "sensitivity");
    ExpectEstimate(r.specificity, 0.8, 0.79997520683041379, 0.80002479143295624, kClosed, "specificity");
    ExpectEstimate(r.area, 0.85, 0.84998435018601659, 0.85001564880095515, kClosed, "area");
    ExpectEstimate(r.prevalence, 0.5, 0.49997808668649885, 0.5000219133135011, kClosed, "prevalence");
    ExpectNear(r.positiveRatio.value, 4.5000000000000009, kClosed, "LR+");
    // x = area N = 1400000000.5.
    const DiagnosticTestResult f = ComputeDiagnosticTest(700000001, 300000000, 299999999, 700000000, kNone);
    ExpectEstimate(f.area, (0.700000001 + 0.7) / 2, 0.69997991630613243, 0.70002008411499683, kClosed, "area");
}

TEST(DiagnosticTestKernel, UndefinedStatisticsAreMissing)
{
    {
        // Specificity 1: no LR+; PPV exactly 1 without an interval.
        const DiagnosticTestResult r = ComputeDiagnosticTest(45, 0, 5, 50, kNone);
        ExpectEstimate(r.positiveRatio, kNone, kNone, kNone, kClosed, "LR+");
        ExpectEstimate(r.negativeRatio, 0.099999999999999978, 0.043537063565769009, 0.22968935387416642, kClosed,
                       "LR-");
        ExpectEstimate(r.positiveValue, 1, kNone, kNone, kClosed, "PPV");
    }
    {
        // c = 0: LR- is 0 and has no interval; sensitivity 1 leaves the NPV
        // without one.
        const DiagnosticTestResult r = ComputeDiagnosticTest(12, 30, 0, 58, kNone);
        ExpectEstimate(r.negativeRatio, 0, kNone, kNone, kClosed, "LR-");
        ExpectEstimate(r.negativeValue, 1, kNone, kNone, kClosed, "NPV");
    }
    {
        // Specificity 0: no LR-.
        const DiagnosticTestResult r = ComputeDiagnosticTest(10, 5, 10, 0, kNone);
        ExpectEstimate(r.negativeRatio, kNone, kNone, kNone, kClosed, "LR-");
        ExpectNear(r.positiveRatio.value, 0.5, kClosed, "LR+");
    }
    {
        // No diseased case and an empty table.
        const DiagnosticTestResult r = ComputeDiagnosticTest(0, 5, 0, 5, kNone);
        ExpectEstimate(r.sensitivity, kNone, kNone, kNone, kClosed, "sensitivity");
        ExpectEstimate(r.area, kNone, kNone, kNone, kClosed, "area");
        ExpectEstimate(r.positiveValue, kNone, kNone, kNone, kClosed, "PPV");
        ExpectEstimate(r.prevalence, 0, 0, 0.30849710781876083, kClosed, "prevalence");
        const DiagnosticTestResult empty = ComputeDiagnosticTest(0, 0, 0, 0, kNone);
        ExpectEstimate(empty.specificity, kNone, kNone, kNone, kClosed, "specificity");
        ExpectEstimate(empty.prevalence, kNone, kNone, kNone, kClosed, "prevalence");
    }
}

TEST(IntervalLikelihoodRatioKernel, RowsEqualR)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        double p, q, tp, tn, ratio, lower, upper;
    } cases[] = {
        {40, 10, 50, 50, 4, 2.2588618391297635, 7.0832132018149769},
        {10, 40, 50, 50, 0.25, 0.14117886494561022, 0.44270082511343606},
        // The row holds every case: 6.5 and 2.5.
        {7, 3, 7, 3, 1, 0.64534186817952999, 1.9239920951724307},
        // No negative case: q' = 0.5, unbounded above.
        {5, 0, 25, 30, kInf, 0.68840357841372601, kInf},
        {0, 0, 25, 30, kInf, 0, kInf},
        {20, 30, 25, 30, 0.80000000000000004, 0.6576097877425493, 0.97322152426745301},
        {10, 3, 20, 63, 10.5, 3.2003256009711585, 34.449619740736374},
    };
    for (const auto& c : cases) {
        const IntervalLikelihoodRatio lr = ComputeIntervalLikelihoodRatio(c.p, c.q, c.tp, c.tn);
        for (const auto& [actual, expected] : {std::pair{lr.ratio, c.ratio}, std::pair{lr.lower, c.lower},
                                               std::pair{lr.upper, c.upper}}) {
            if (std::isinf(expected))
                EXPECT_EQ(actual, kInfiniteRatio) << c.p << "/" << c.q;
            else
                EXPECT_NEAR(actual, expected, kClosed * std::max(1.0, expected)) << c.p << "/" << c.q;
        }
    }
}

TEST(RocCurveComparisonKernel, EqualsR)
{
    const RocCurveComparisonResult r = ComputeRocCurveComparison(0.85, 0.03, 0.75, 0.04);
    EXPECT_NEAR(r.difference, 0.099999999999999978, 1e-15);
    EXPECT_NEAR(r.se, 0.050000000000000003, 1e-15);
    EXPECT_NEAR(r.z, 1.9999999999999996, 1e-12);
    EXPECT_NEAR(r.p, 0.045500263896358466, 1e-12);
    const RocCurveComparisonResult swapped = ComputeRocCurveComparison(0.75, 0.04, 0.85, 0.03);
    EXPECT_DOUBLE_EQ(swapped.z, -r.z);
    EXPECT_DOUBLE_EQ(swapped.p, r.p);
    const RocCurveComparisonResult edge = ComputeRocCurveComparison(0.5, 0, 1, 0.1);
    EXPECT_NEAR(edge.z, -5, 1e-12);
    EXPECT_NEAR(edge.p, 5.7330314375838782e-07, 5.7330314375838782e-07 * kClosed);
}

} // namespace
