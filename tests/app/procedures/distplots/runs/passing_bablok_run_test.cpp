// Passing-Bablok regression: the estimator against the method written out
// in base R (../r/passing_bablok.R) at 1e-10 on a table of cases (noise,
// y = x, ties, equal X, a slope of exactly -1, slopes below -1 shifting the
// median, N = 4 with the median among the dropped slopes, n = 3, data far
// from zero), the single-precision store, Esc in the bootstrap and in
// Spearman's ranking, and whole runs from a script line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/distplots/passing_bablok_graphs.h"
#include "lang/descriptive_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/dialog_testing.h"
#include "app/graphs/markers.h"
#include "common/test_folder.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "platform/testing.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "app/procedures/distplots/passing_bablok.h"
#include "app/procedures/distplots/passing_bablok_report.h"
#include "app/statsupport/value_buffer.h"
#include "app/statsupport/work_vectors.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// Stands for a result that has no value. The tests compare it with ==, so it has to be an ordinary
// number that equals itself, which a NaN would not.
constexpr double kNA = kMissingReal;

// Paired with kY40 by position. Much below depends on the order as well as the values: the first
// 12 pairs feed the bootstrap comparison, row 2 is the point clicked in the graph, and the R
// results are typed in as literals. Changing one number means recomputing all of those.
const std::vector<double> kX40 = {32.1, 10.8, 24.7, 18.7, 34.5, 75.7, 52.6, 29.9, 80.4, 81.9, 84.9, 35.5, 78.5, 23.9,
                                  47.8, 39.6, 72.8, 20.3, 57.5, 13.7, 48.5, 50.3, 74.1, 95.5, 53.0, 39.4, 42.1, 43.9,
                                  47.4, 39.5, 81.6, 97.0, 51.4, 32.1, 26.7, 91.3, 23.2, 99.8, 42.1, 75.4};
const std::vector<double> kY40 = {30.1, 17.6, 30.1, 21.5, 27.8, 68.8, 44.4, 26.8, 80.0, 85.7, 89.7, 39.6, 73.5, 16.8,
                                  46.4, 39.3, 69.9, 19.8, 63.7, 10.1, 44.8, 50.3, 77.1, 91.7, 51.2, 39.7, 42.9, 40.6,
                                  40.2, 36.5, 83.7, 98.7, 58.8, 35.1, 28.0, 100.2, 24.7, 98.2, 37.3, 77.2};

// One data set with the results R gives for it. The perpendicular flag changes only the residual
// SD: the two noise40 rows share every other number, and 4.4155 / sqrt(1 + 1.0165^2) = 3.0965.
struct EstimatorCase {
    const char* name;
    std::vector<double> x, y;
    bool perpendicular;
    // slopes counts the pairs that give a usable slope, stored those left after the ones below -1
    // are dropped. In "slope -1", 6 cases make 15 pairs; (1,6)-(2,5) has slope exactly -1 and is
    // not counted, leaving 14; -1.4 and -1.8 lie below -1, leaving 12. Two identical points give
    // no slope either: "ties" holds (6, 5.9) twice and has 44 instead of 45. Pairs with equal X
    // but different Y do count, so "equal x" keeps all 28.
    uint64_t slopes, stored;
    // False where the shifted median cannot be taken from the stored slopes. In "N = 4" two of the
    // 6 pairs have slope -1 and are left out, -2 and -1.33 are dropped, and only -0.67 and 0 are
    // stored. All of fit is then missing, while the summaries are still expected.
    bool computable;
    // min, max, mean, median, sd, sem of X and of Y.
    double sx[6], sy[6];
    // a, b, a low, a high, b low, b high, residual SD, linearity P.
    double fit[8];
};

// Rscript passing_bablok.R: show(name, x, y, ...) prints each line.
const EstimatorCase kCases[] = {
    {"noise40", kX40, kY40, false, 780, 763, true,
     {10.800000000000001, 99.799999999999997, 51.752499999999998, 47.599999999999994, 25.365835973123076, 4.0106908214651273},
     {10.1, 100.2, 51.462499999999999, 43.649999999999999, 26.024216409790128, 4.1147899088033331},
     {-0.89507513661202154, 1.0165300546448086, -4.7668711656441767, 2.2002857142857088, 0.9542857142857144, 1.0858895705521474, 4.4155187970211331, 0.79788116479910887}},
    {"noise40 perpendicular", kX40, kY40, true, 780, 763, true,
     {10.800000000000001, 99.799999999999997, 51.752499999999998, 47.599999999999994, 25.365835973123076, 4.0106908214651273},
     {10.1, 100.2, 51.462499999999999, 43.649999999999999, 26.024216409790128, 4.1147899088033331},
     {-0.89507513661202154, 1.0165300546448086, -4.7668711656441767, 2.2002857142857088, 0.9542857142857144, 1.0858895705521474, 3.0965453570302888, 0.79788116479910887}},
    {"identity", {1,2,3,4,5,6,7,8,9,10}, {1,2,3,4,5,6,7,8,9,10}, false, 45, 45, true,
     {1, 10, 5.5, 5.5, 3.0276503540974917, 0.9574271077563381},
     {1, 10, 5.5, 5.5, 3.0276503540974917, 0.9574271077563381},
     {0, 1, 0, 0, 1, 1, 0, kNA}},
    {"ties", {1, 2, 2, 3, 4, 4, 5, 6, 6, 7}, {1.2, 1.9, 2.4, 3.0, 3.8, 4.1, 5.2, 5.9, 5.9, 7.1}, false, 44, 42, true,
     {1, 7, 4, 4, 2, 0.63245553203367588},
     {1.2, 7.0999999999999996, 4.0499999999999998, 3.9499999999999997, 1.9466495433036848, 0.61558463629662197},
     {0.13749999999999951, 0.97500000000000009, -0.29999999999999982, 0.49999999999999978, 0.90000000000000002, 1.0999999999999999, 0.18508866118701062, 0.99989795068312548}},
    {"equal x", {1, 1, 2, 2, 3, 3, 4, 4}, {1, 1.5, 2.2, 1.8, 3.1, 2.9, 4.2, 3.6}, false, 28, 27, true,
     {1, 4, 2.5, 2.5, 1.1952286093343936, 0.42257712736425823},
     {1, 4.2000000000000002, 2.5375000000000001, 2.5499999999999998, 1.0979689040613647, 0.38819062879687638},
     {0.22499999999999964, 0.92500000000000004, -0.80000000000000016, 0.79999999999999982, 0.70000000000000007, 1.3, 0.27003086243366087, 0.99903523234136404}},
    {"slope -1", {1, 2, 3, 4, 5, 6}, {6, 5, 3.2, 4.1, 5.3, 6.2}, false, 14, 12, true,
     {1, 6, 3.5, 3.5, 1.8708286933869707, 0.76376261582597338},
     {3.2000000000000002, 6.2000000000000002, 4.9666666666666668, 5.1500000000000004, 1.1465891446663301, 0.46809305817445224},
     {0.80000000000000027, 0.89999999999999991, kNA, 6.1750000000000007, -0.45000000000000018, kNA, 2.4713356712514791, 0.9913325254048333}},
    {"below -1", {1, 2, 3, 4, 5, 6, 7, 8}, {9, 1.5, 3.2, 3.9, 5.2, 5.8, 7.1, 8.2}, false, 28, 25, true,
     {1, 8, 4.5, 4.5, 2.4494897427831779, 0.86602540378443849},
     {1.5, 9, 5.4874999999999998, 5.5, 2.5670647495868559, 0.90759444608890616},
     {-0.37500000000000022, 1.0708333333333333, -1.2999999999999992, 1.6500000000000015, 0.69999999999999973, 1.2999999999999998, 3.3978802624250575, 0.99903523234136404}},
    {"N = 4", {0, 1, 3, 4}, {4, 2, 0, 0}, false, 4, 2, false,
     {0, 4, 2, 2, 1.8257418583505538, 0.9128709291752769},
     {0, 4, 1.5, 1, 1.9148542155126762, 0.9574271077563381},
     {kNA, kNA, kNA, kNA, kNA, kNA, kNA, kNA}},
    {"n = 3", {1, 2, 4}, {1.5, 2.1, 4.4}, false, 3, 3, true,
     {1, 4, 2.3333333333333335, 2, 1.5275252316519468, 0.88191710368819698},
     {1.5, 4.4000000000000004, 2.666666666666667, 2.1000000000000001, 1.5307950004273381, 0.883804905570857},
     {0.53333333333333321, 0.96666666666666679, kNA, kNA, kNA, kNA, 0.3666666666666667, kNA}},
    {"far from zero", {1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3, 1e9 + 0.4, 1e9 + 0.5, 1e9 + 0.6}, {1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3, 1e9 + 0.4, 1e9 + 0.5, 1e9 + 0.6}, false, 15, 15, true,
     {1000000000.1, 1000000000.6, 1000000000.35, 1000000000.3499999, 0.18708286296669696, 0.07637625898123919},
     {1000000000.1, 1000000000.6, 1000000000.35, 1000000000.3499999, 0.18708286296669696, 0.07637625898123919},
     {0, 1, 0, 0, 1, 1, 0, kNA}},
    {"far from zero 2", {1e6 + 1.1, 1e6 + 1.2, 1e6 + 1.3, 1e6 + 1.4, 1e6 + 1.5}, {1e6 + 1.1, 1e6 + 1.2, 1e6 + 1.3, 1e6 + 1.4, 1e6 + 1.5}, false, 10, 10, true,
     {1000001.1, 1000001.5, 1000001.3, 1000001.3, 0.15811388302682583, 0.070710678126886542},
     {1000001.1, 1000001.5, 1000001.3, 1000001.3, 0.15811388302682583, 0.070710678126886542},
     {0, 1, 0, 0, 1, 1, 0, kNA}},
};

// Compares with a tolerance of 1e-10 for expected values up to 1 in size and 1e-10 times the value
// above that, so 100.2 may differ by about 1e-8.
void ExpectNear(double actual, double expected, const std::string& what)
{
    // A missing result must be exactly the missing marker; a number that merely comes close to it
    // does not count.
    if (expected == kNA) {
        EXPECT_EQ(actual, kNA) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-10 * std::fmax(1.0, std::fabs(expected))) << what;
}

// Copies a C++ vector into a numbered work vector.
void Fill(int32_t vector, const std::vector<double>& values)
{
    // Work vectors count from 1, hence the shift. Elements beyond the new data keep whatever an
    // earlier case left there, so callers must pass the matching n to the estimator.
    for (size_t i = 0; i < values.size(); ++i) SetWorkValue(vector, static_cast<int32_t>(i) + 1, values[i]);
}

// Calls the estimator directly on work vectors 1 and 2, without a worksheet, dialog or report, so
// that its numbers can be checked at full precision.
class PassingBablokEstimator : public ProcedureTest {
protected:
    // Returns whether the estimator ran to its end, not whether it found a line: data without a
    // computable slope also give true, and line.fitOk tells the two apart.
    bool Estimate(const std::vector<double>& x, const std::vector<double>& y, bool perpendicular,
                  PassingBablokLine& line)
    {
        Fill(1, x);
        Fill(2, y);
        // The result is held in ok so that the long operation is closed before returning. A failed
        // assertion in the calling test therefore cannot leave it open for the next one.
        BeginLongOperation(-1, true);
        const bool ok = EstimatePassingBablokLine(false, 1, 2, static_cast<int32_t>(x.size()), perpendicular, line);
        EndLongOperation();
        return ok;
    }
};

TEST_F(PassingBablokEstimator, AgreesWithTheMethodWrittenOutInR)
{
    for (const EstimatorCase& c : kCases) {
        // Puts the case name into every failure message, as all the cases run through the same
        // assertions.
        SCOPED_TRACE(c.name);
        PassingBablokLine line;
        // Must hold for "N = 4" too, where no line can be computed.
        ASSERT_TRUE(Estimate(c.x, c.y, c.perpendicular, line));
        EXPECT_EQ(line.slopeCount, c.slopes);
        EXPECT_EQ(line.storedCount, c.stored);
        EXPECT_FALSE(line.overflow);
        EXPECT_EQ(line.fitOk, c.computable);
        // The order must match the columns of sx and sy in the table, since values are compared by
        // index only.
        const double sx[6] = {line.xMin, line.xMax, line.meanX, line.medianX, line.sdX, line.semX};
        const double sy[6] = {line.yMin, line.yMax, line.meanY, line.medianY, line.sdY, line.semY};
        for (int k = 0; k < 6; ++k) {
            ExpectNear(sx[k], c.sx[k], "X summary " + std::to_string(k));
            ExpectNear(sy[k], c.sy[k], "Y summary " + std::to_string(k));
        }
        // Without a line there is nothing to compare in fit, but the reason has to be reported
        // through notComputable. The summaries were already checked above.
        if (!c.computable) {
            EXPECT_TRUE(line.notComputable);
            continue;
        }
        // The limits of a come from the opposite limits of b. In "slope -1" the low b is -0.45,
        // and the median of y + 0.45 x is 6.175, the high a; the high b is missing there, and so
        // is the low a.
        const double fit[8] = {line.a, line.b, line.aLow, line.aHigh, line.bLow, line.bHigh, line.residualSd,
                               line.linearityP};
        for (int k = 0; k < 8; ++k) ExpectNear(fit[k], c.fit[k], "fit " + std::to_string(k));
    }
}

// All 6 pairs have neither an X nor a Y difference, so none gives a slope. This state differs from
// "N = 4": fitOk is false, but notComputable stays false too, because there were no slopes at all
// instead of too many below -1.
TEST_F(PassingBablokEstimator, AllCasesIdenticalGiveNoSlopes)
{
    PassingBablokLine line;
    ASSERT_TRUE(Estimate({2, 2, 2, 2}, {3, 3, 3, 3}, false, line));
    EXPECT_EQ(line.slopeCount, 0u);
    EXPECT_FALSE(line.fitOk);
    EXPECT_FALSE(line.notComputable);
}

// n = 2,000 with the double array refused: the slopes are kept in single
// precision (R: the slopes through readBin(writeBin(s, raw(), size = 4))).
TEST_F(PassingBablokEstimator, TheSinglePrecisionStoreMatchesRoundedSlopes)
{
    // Repeatable noise without a random generator. X rises by 1.37 or 0.36 from case to case, so
    // no two X are equal and each of the 2000 * 1999 / 2 = 1,999,000 pairs gives a slope to count.
    std::vector<double> x(2000), y(2000);
    for (int i = 1; i <= 2000; ++i) {
        x[i - 1] = i + ((i * 37) % 101) / 100.0;
        y[i - 1] = 0.9 * x[i - 1] + ((i * 53) % 97) / 10.0;
    }
    // Level 1 refuses the double array but leaves the single-precision one; level 2, used in the
    // next test, refuses both. The setting outlives the call, so 0 has to be written back before
    // anything else allocates.
    FailValueBufferAllocation(1);
    PassingBablokLine line;
    ASSERT_TRUE(Estimate(x, y, false, line));
    FailValueBufferAllocation(0);
    EXPECT_EQ(line.slopeCount, 1999000u);
    EXPECT_EQ(line.storedCount, 1997551u);
    // rf <- pb(xf, yf, single = TRUE)
    const double expected[8] = {4.800023003458989,  0.89999997615814209, 4.5462291013599838, 4.985143394231784,
                                0.89981436729431152, 0.90025049448013306, 2.8004816959974321, 0.99986331213901158};
    const double fit[8] = {line.a, line.b, line.aLow, line.aHigh, line.bLow, line.bHigh, line.residualSd,
                           line.linearityP};
    for (int k = 0; k < 8; ++k) ExpectNear(fit[k], expected[k], "fit " + std::to_string(k));
}

// No store can be had: overflow at once, the summaries still computed, no
// line from a cut set.
TEST_F(PassingBablokEstimator, NoStoreIsAnOverflowWithTheSummaries)
{
    // Even here the return value stays true: running out of memory is reported through overflow,
    // not as a cancelled run. The mean of 1 to 2000 is 2001 / 2 = 1000.5, which proves that the
    // summaries do not depend on the slope store.
    std::vector<double> x(2000), y(2000);
    for (int i = 1; i <= 2000; ++i) {
        x[i - 1] = i;
        y[i - 1] = 2.0 * i + (i % 7);
    }
    FailValueBufferAllocation(2);
    PassingBablokLine line;
    ASSERT_TRUE(Estimate(x, y, false, line));
    FailValueBufferAllocation(0);
    EXPECT_TRUE(line.overflow);
    EXPECT_FALSE(line.fitOk);
    EXPECT_EQ(line.storedCount, 0u);
    EXPECT_DOUBLE_EQ(line.meanX, 1000.5);
    EXPECT_DOUBLE_EQ(line.xMax, 2000.0);
}

// --- whole runs ---

std::vector<Column> Sheet()
{
    std::vector<std::u16string> groups;
    for (size_t i = 0; i < kX40.size(); ++i) groups.push_back(i % 3 == 0 ? u"A" : i % 3 == 1 ? u"B" : u"C");
    return {NumberColumn(u"X", kX40), NumberColumn(u"Y", kY40), TextColumn(u"G", groups)};
}

// The place where CancelAt asks for a stop. The hook receives only a stage and an index, so the
// target has to sit outside it and be set before the hook is installed. In the tests below stage 1
// is the bootstrap and stage 2 Spearman's ranking.
int32_t g_cancelStage = 0;
int32_t g_cancelIndex = 0;
bool CancelAt(int32_t stage, int32_t index) { return stage == g_cancelStage && index == g_cancelIndex; }

// Calls the computation on records the tests own, which lets them stop it at a chosen stage and
// read fields that the report only shows rounded. The last tests of the class go through a script
// line instead.
class PassingBablokRuns : public ProcedureTest {
protected:
    // Runs after a failed assertion too, so a hook left installed by a test that ended early
    // cannot cancel runs in later tests. The records go before the base class takes the harness
    // down.
    void TearDown() override
    {
        SetPassingBablokCancelHook(nullptr);
        FreeRecord();
        ProcedureTest::TearDown();
    }
    // Frees both records and clears the pointers, so that calling it twice does not free them
    // twice. The first Compute of a test gets here with both pointers still null, so the free
    // function has to accept null.
    void FreeRecord()
    {
        FreePassingBablokRegressionRecords(record_);
        FreePassingBablokRegressionRecords(residual_);
        record_ = residual_ = nullptr;
    }
    // Starts each time from two new records, so nothing from an earlier call, such as old limits
    // or an old rho, can pass for a new result. Returns false when the computation was stopped.
    bool Compute(bool bootstrap, bool spearman)
    {
        FreeRecord();
        record_ = NewPassingBablokRecord();
        residual_ = NewPassingBablokRecord();
        CopyString(WideSpan(record_->variableX), WideView(u"X"));
        CopyString(WideSpan(record_->variableY), WideView(u"Y"));
        record_->spearmanWanted = spearman ? 1 : 0;
        record_->bootstrapCoefficients = bootstrap ? 1 : 0;
        // Fixed replications and seed make the bootstrap repeatable; the test on equal seeds
        // relies on it.
        record_->replications = 1000;
        record_->seed = 978;
        record_->scatterWanted = record_->residualWanted = 1;
        const bool ok = ComputePassingBablokRegression(*record_, residual_, true, true);
        // Closes the long operation whether or not the computation was stopped. The result is
        // saved first so that this happens on both paths.
        EndLongOperation();
        return ok;
    }
    PassingBablokRecord* record_ = nullptr;
    PassingBablokRecord* residual_ = nullptr;
};

// The second run, without the hook, has to succeed on the same sheet. It shows that the first one
// failed because of the stop and that the stop left nothing behind that blocks a later run.
TEST_F(PassingBablokRuns, EscDuringTheBootstrapEndsTheRun)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    g_cancelStage = 1;
    g_cancelIndex = 3;
    SetPassingBablokCancelHook(CancelAt);
    EXPECT_FALSE(Compute(true, false));
    SetPassingBablokCancelHook(nullptr);
    EXPECT_TRUE(Compute(true, false));
    EXPECT_NE(record_->interceptLow, kNA);
}

// A stop in this stage does not end the run, unlike one in the bootstrap: the line is kept and
// only the correlation is missing. The repeat without the hook then has to give the full Spearman
// results.
TEST_F(PassingBablokRuns, EscDuringSpearmanLeavesRhoMissing)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    g_cancelStage = 2;
    g_cancelIndex = 0;
    SetPassingBablokCancelHook(CancelAt);
    ASSERT_TRUE(Compute(false, true));
    EXPECT_EQ(record_->spearmanRho, kNA);
    EXPECT_TRUE(record_->fitOk);
    SetPassingBablokCancelHook(nullptr);
    ASSERT_TRUE(Compute(false, true));
    // cor.test(x40, y40, method = "spearman", exact = FALSE); the limits
    // tanh(atanh(rho) -/+ 1.96 / sqrt(37)).
    ExpectNear(record_->spearmanRho, 0.98414411141734548, "rho");
    ExpectNear(record_->spearmanP, 3.743629440546845e-30, "P");
    ExpectNear(record_->spearmanLow, 0.97001082817867401, "low");
    ExpectNear(record_->spearmanHigh, 0.99164491641710062, "high");
}

// The limits must be equal to the last bit, not just close: the same seed has to draw the same
// resamples in the same order. The last two checks place the estimated slope strictly between
// them.
TEST_F(PassingBablokRuns, TheSameSeedRepeatsTheBootstrapLimits)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    ASSERT_TRUE(Compute(true, false));
    const double low = record_->slopeLow, high = record_->slopeHigh;
    ASSERT_TRUE(Compute(true, false));
    EXPECT_EQ(record_->slopeLow, low);
    EXPECT_EQ(record_->slopeHigh, high);
    EXPECT_LT(low, 1.0165300546448086);
    EXPECT_GT(high, 1.0165300546448086);
}

TEST_F(PassingBablokRuns, AScriptLineWritesTheReport)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Spearman is a remembered setting, not part of the script line, so the test switches it on
    // beforehand and has to switch it off again at its end, or later tests would inherit it.
    WriteScriptSetting(ScriptSetting::PassingBablokSpearman, 1);
    RunIntoCapture(u"PASSING-BABLOK", {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}});
    EXPECT_TRUE(capture.unansweredDialogs.empty());
    ReadMissedPages(capture);
    const ParsedPage& p = LastCapturedPage().parsed;
    EXPECT_EQ(p.ValueOf(u"Sample size"), u"40");
    // The report rounds to four decimals: -0.89507513661 becomes -0.8951 and 1.01653005464 becomes
    // 1.0165.
    EXPECT_EQ(p.ValueOf(u"Intercept"), u"-0.8951");
    EXPECT_EQ(p.ValueOf(u"Slope"), u"1.0165");
    EXPECT_TRUE(p.HasLink(u"cmd:SAVEPREDICTED"));
    EXPECT_TRUE(p.HasLink(u"cmd:SAVERESIDUALS"));
    EXPECT_EQ(capture.graphs.size(), 2u);
    WriteScriptSetting(ScriptSetting::PassingBablokSpearman, 0);
}

// Two pairs are one short of the three the method needs. The run still has to produce exactly one
// page, so the user is told instead of seeing nothing happen.
TEST_F(PassingBablokRuns, TwoCasesGiveTheNoDataPage)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2}), NumberColumn(u"Y", {1, 3})}));
    RunIntoCapture(u"PASSING-BABLOK", {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}});
    ReadMissedPages(capture);
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_EQ(capture.pages.size(), 1u);
}


// The first 12 pairs of x40, 100 replications of seed 978: the resamples
// are passing_bablok_bootstrap_indexes.txt, and R takes the estimate of
// each and quantile(type = 5) of the 100 (the bootstrap block of
// passing_bablok.R).
TEST_F(PassingBablokEstimator, TheBootstrapLimitsAgreeWithR)
{
    Fill(1, std::vector<double>(kX40.begin(), kX40.begin() + 12));
    Fill(2, std::vector<double>(kY40.begin(), kY40.begin() + 12));
    // Four X values to predict at, with their limits still missing. The first is 0, where a + b *
    // 0 is just a, so its limits must equal those of the intercept; the table below repeats the
    // same two numbers.
    PassingBablokPrediction t[4] = {{0, kNA, kNA}, {-10, kNA, kNA}, {30, kNA, kNA}, {75, kNA, kNA}};
    double aLow = kNA, aHigh = kNA, bLow = kNA, bHigh = kNA;
    BeginLongOperation(-1, true);
    ASSERT_TRUE(BootstrapPassingBablokLine(true, true, 100, 978, 1, 2, 12, aLow, aHigh, bLow, bHigh, t));
    EndLongOperation();
    ExpectNear(aLow, -6.7644090909090977, "a low");
    ExpectNear(aHigh, 10.380882352941175, "a high");
    ExpectNear(bLow, 0.64114832535885169, "b low");
    ExpectNear(bHigh, 1.1287878787878787, "b high");
    const double limits[4][2] = {{-6.7644090909090977, 10.380882352941175},
                                 {-18.126530303030311, 3.6858851674641118},
                                 {25.028270042194091, 34.800718132854577},
                                 {58.183492822966507, 79.046223564954673}};
    for (int k = 0; k < 4; ++k) {
        ExpectNear(t[k].lower, limits[k][0], "prediction low " + std::to_string(k));
        ExpectNear(t[k].upper, limits[k][1], "prediction high " + std::to_string(k));
    }
    // Seed 0 draws a fresh seed: other resamples, other limits.
    double low0 = kNA, high0 = kNA, b0 = kNA, b1 = kNA;
    BeginLongOperation(-1, true);
    // Predictions are switched off in this call, so no array is passed for them.
    ASSERT_TRUE(BootstrapPassingBablokLine(true, false, 100, 0, 1, 2, 12, low0, high0, b0, b1, nullptr));
    EndLongOperation();
    // Fails only if all four limits agree with the seeded run. One limit may coincide by chance,
    // since both runs resample the same 12 pairs.
    EXPECT_FALSE(low0 == aLow && high0 == aHigh && b0 == bLow && b1 == bHigh);
}

// Whole runs as a user starts them, by script line, menu, page link or re-run, judged by the
// captured pages, the graphs and the stored block.
class PassingBablokPages : public ProcedureTest {
protected:
    // Settings are remembered between runs, so each test starts by fixing the ones it depends on:
    // both graphs, residuals by rank, perpendicular residuals, and no bootstrap limits. The base
    // set-up comes first.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        for (ScriptSetting k : {ScriptSetting::PassingBablokScatter, ScriptSetting::PassingBablokResiduals,
                                ScriptSetting::PassingBablokByRank, ScriptSetting::PassingBablokPerpendicular})
            WriteScriptSetting(k, 1);
        WriteScriptSetting(ScriptSetting::PassingBablokBootstrapLimits, 0);
    }
    // Runs the script line for X and Y, with any further keywords added behind, and returns the
    // last page. A dialog that opened without a prepared answer fails the test here, since a
    // script run should not ask anything.
    const CapturedPage& Line(std::vector<Parameter> extra = {})
    {
        std::vector<Parameter> line = {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}};
        line.insert(line.end(), extra.begin(), extra.end());
        RunIntoCapture(u"PASSING-BABLOK", line);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
};

// The graph carries its record as an untyped pointer, so this is valid only for graphs of this
// procedure. The record still belongs to the graph; changes made by painting or clicking show
// through the reference.
const PassingBablokRecord& RecordOf(const CapturedGraph& g) { return *static_cast<const PassingBablokRecord*>(g.parameters); }

TEST_F(PassingBablokPages, TheSaveLinksMakeThePredictedValuesAndResiduals)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& page = Line();
    ASSERT_NE(page.window, nullptr);
    // The answer is prepared before the click, because the dialog opens and has to be answered
    // while the click is being handled. OK without a choice takes the column the dialog proposes,
    // here the first free one: 4, then 5.
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVEPREDICTED");
    QvAnswerDialog(IDD_ASK_TARGET_COLUMN);
    QvAnswerPress(IDOK);
    ClickPageLink(page, u"cmd:SAVERESIDUALS");
    EXPECT_EQ(harness().CellText(4, 0), u"PASSING_BABLOK_Pred1");
    EXPECT_EQ(harness().CellText(5, 0), u"PASSING_BABLOK_Resid1");
    // a and b of pb(x40, y40); the residuals perpendicular (the remembered
    // default): (y - a - b x) / sqrt(1 + b^2).
    const double a = -0.89507513661202154, b = 1.0165300546448086;
    // Row 0 holds the column name, so case i is in row i + 1. For the first case, X 32.1 and Y
    // 30.1, the predicted value is about 31.7355 and the residual -1.6355 / 1.42595, about
    // -1.1470.
    for (int32_t i : {0, 7, 39}) {
        const double fit = a + b * kX40[i];
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(4, i + 1))), fit, 1e-9) << i;
        EXPECT_NEAR(std::stod(Utf8(harness().CellText(5, i + 1))), (kY40[i] - fit) / std::sqrt(1 + b * b), 1e-9) << i;
    }
}

// Both axes must cover the same values for the line to be compared with y = x by eye. The data
// span 90.1, a third of that is about 30, and the minimum of 10.1 lies below it, hence the start
// at 0.
TEST_F(PassingBablokPages, TheScatterDiagramHasOneRangeForBothAxes)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Line();
    ASSERT_EQ(capture.graphs.size(), 2u);
    for (const CapturedGraph& g : capture.graphs) {
        const PassingBablokRecord& r = RecordOf(g);
        if (r.graphKind != kPassingBablokScatterKind) {
            // By rank: 1..n along X, every residual inside the Y range.
            EXPECT_EQ(r.xAxisMin <= 1 && r.xAxisMax >= 40, true);
            continue;
        }
        // Data from 10.1 to 100.2: the minimum lies within a third of the
        // range of 0, so both axes start at 0 and end together.
        EXPECT_EQ(GetRecordDouble(*g.graph, kXStartOffset), 0.0);
        EXPECT_EQ(GetRecordDouble(*g.graph, kYStartOffset), 0.0);
        EXPECT_EQ(GetRecordDouble(*g.graph, kXEndOffset), GetRecordDouble(*g.graph, kYEndOffset));
    }
}

TEST_F(PassingBablokPages, TheKeywordsSetTheOptionTheirNamesSay)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // SetUp put both options at 1, so a 0 afterwards can only come from the keywords. They change
    // the remembered settings as well as this run's records.
    Line({{u"PB_RESIDUALSBYRANK", u"0"}, {u"PB_PERPENDICULARRESIDUALS", u"0"}});
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PassingBablokByRank), 0);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PassingBablokPerpendicular), 0);
    ASSERT_EQ(capture.graphs.size(), 2u);
    for (const CapturedGraph& g : capture.graphs) {
        EXPECT_EQ(RecordOf(g).residualsByRank, 0);
        EXPECT_EQ(RecordOf(g).perpendicular, 0);
    }
    // Ordinary residuals: pb(x40, y40)$residualSd.
    ExpectNear(RecordOf(capture.graphs[0]).residualSd, 4.4155187970211331, "residual SD");
}

TEST_F(PassingBablokPages, BothGraphsOffStillWriteTheReport)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    WriteScriptSetting(ScriptSetting::PassingBablokScatter, 0);
    WriteScriptSetting(ScriptSetting::PassingBablokResiduals, 0);
    // The residual SD also proves that the option reached the computation: perpendicular residuals
    // would give 3.0965 for the same data.
    const CapturedPage& page = Line();
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_EQ(page.parsed.ValueOf(u"Slope"), u"1.0165");
    // The block keeps its full size even without graphs. The part reserved for them has to be all
    // zero, so that a re-run does not take leftover bytes for a stored graph.
    ASSERT_EQ(page.blob.size(), kTwoGraphBlobSize);
    for (uint32_t at = PassingBablokBlock::ScatterGraph; at < kTwoGraphBlobSize; ++at)
        ASSERT_EQ(page.blob[at], 0) << at;
}

TEST_F(PassingBablokPages, AVersionOneBlockRerunsWithTheDefaultBootstrap)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& first = Line();
    ASSERT_TRUE(first.item.has_value());
    const SavedAnalysis item = *first.item;
    // A copy to change, so the captured page keeps its own block.
    std::vector<uint8_t> blob = first.blob;
    ASSERT_EQ(blob.size(), kTwoGraphBlobSize);
    // Version 1, bootstrap limits on, replications and seed as a newer
    // block would hold them.
    blob[PassingBablokBlock::Version] = 1;
    blob[PassingBablokBlock::BootstrapLimits] = 1;
    // The two bytes make 0x012C = 300, low byte first. Version 1 does not carry this field, so the
    // 300 must be ignored and the report must show the default of 1000 with seed 978.
    blob[PassingBablokBlock::Replications] = 0x2C;
    blob[PassingBablokBlock::Replications + 1] = 0x01;
    harness().CloseResultsWindows();
    RunCapture rerun;
    // The third argument is the edit switch: false repeats the analysis without opening its
    // dialog.
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    const std::string& html = rerun.LastPage()->html;
    EXPECT_NE(html.find("1000 replications, random-number seed 978"), std::string::npos);
    EXPECT_EQ(rerun.graphs.size(), 2u);
}

TEST_F(PassingBablokPages, ARerunKeepsTheStoredGraphs)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& first = Line();
    ASSERT_TRUE(first.item.has_value());
    const SavedAnalysis item = *first.item;
    const std::vector<uint8_t> blob = first.blob;
    // The report's block holds both graph records of the run.
    EXPECT_NE(blob[PassingBablokBlock::ScatterGraph + PassingBablokBlock::GraphPresentField] |
                  blob[PassingBablokBlock::ScatterGraph + PassingBablokBlock::GraphPresentField + 1],
              0);
    harness().CloseResultsWindows();
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(rerun.LastPage()->parsed.ValueOf(u"Intercept"), u"-0.8951");
    ASSERT_EQ(rerun.graphs.size(), 2u);
}

// Spearman needs only ranks, so it can still be given where no line exists. X ranks 1, 2, 3, 4 and
// Y ranks 4, 3, 1.5, 1.5 give -4.5 / sqrt(5 * 4.5) = -0.949.
TEST_F(PassingBablokPages, NotComputableShowsTheMessageAndSpearman)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {0, 1, 3, 4}), NumberColumn(u"Y", {4, 2, 0, 0})}));
    const CapturedPage& page = Line();
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_NE(page.html.find("more than half of the slopes lie below -1"), std::string::npos);
    // cor.test(c(0, 1, 3, 4), c(4, 2, 0, 0), method = "spearman", exact = FALSE)
    EXPECT_NE(page.html.find("-0.949"), std::string::npos);
}


// The menu road: kind 18 with the subgroup and bootstrap sub-dialogs
// answered; the predictions at X = 0 (no relative difference) and X = -10.
TEST_F(PassingBablokPages, TheMenuRunTakesTheBootstrapDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture menu;
    // The callback fills in the main dialog while it is open. Each sub-dialog gets its answers
    // before its button is pressed, because SendMessage returns only after the click has been
    // handled, and by then the sub-dialog has come and gone.
    harness().RunMenuCommand(ID_STATISTICS_PASSING_BABLOK_REGRESSION, IDD_VARS_PASSING_BABLOK, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"X");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"Y");
        QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
        QvAnswerSetText(IDC_PROC_VARIABLE, reinterpret_cast<LPCWSTR>(u"G"));
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUBGROUP, BN_CLICKED), 0);
        QvAnswerDialog(IDD_PASSING_BABLOK_BOOTSTRAP);
        QvAnswerSetCheck(IDC_PROC_CHOICE_1, BST_CHECKED);
        QvAnswerSetCheck(IDC_PROC_CHOICE_2, BST_CHECKED);
        // Only two of the prediction fields are filled. The next one stays empty and has to arrive
        // in the record as a missing X, not as 0, which is a valid X and is asked for in the first
        // field.
        QvAnswerSetText(IDC_PROC_NUMBER_1, reinterpret_cast<LPCWSTR>(u"0"));
        QvAnswerSetText(IDC_PROC_NUMBER_2, reinterpret_cast<LPCWSTR>(u"-10"));
        QvAnswerSetText(IDC_PROC_REPLICATIONS, reinterpret_cast<LPCWSTR>(u"200"));
        QvAnswerSetText(IDC_PROC_SEED, reinterpret_cast<LPCWSTR>(u"978"));
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUB_DIALOG, BN_CLICKED), 0);
    });
    ReadMissedPages(menu);
    ASSERT_NE(menu.LastPage(), nullptr);
    const std::string& html = menu.LastPage()->html;
    EXPECT_NE(html.find("Predicted&nbsp;values&nbsp;with"), std::string::npos);
    EXPECT_NE(html.find("200 replications, random-number seed 978"), std::string::npos);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PassingBablokReplications), 200);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PassingBablokBootstrapLimits), 1);
    ASSERT_EQ(menu.graphs.size(), 2u);
    const PassingBablokRecord& r = RecordOf(menu.graphs[0]);
    EXPECT_EQ(r.subgroupCount, 3);
    EXPECT_EQ(r.bootstrapPredictions, 1);
    EXPECT_EQ(r.bootstrapCoefficients, 1);
    EXPECT_EQ(r.predictions[0].x, 0.0);
    EXPECT_EQ(r.predictions[1].x, -10.0);
    EXPECT_EQ(r.predictions[2].x, kNA);
    EXPECT_LT(r.predictions[1].lower, r.predictions[1].upper);
    // The stored block keeps the X values and the version.
    const std::vector<uint8_t>& blob = menu.LastPage()->blob;
    EXPECT_EQ(blob[PassingBablokBlock::Version], 2);
    double x1 = 0;
    // The X values are stored as 8-byte doubles one after another, so 8 bytes on is the second.
    // memcpy is used because a position in a byte block need not be aligned for a double.
    std::memcpy(&x1, blob.data() + PassingBablokBlock::PredictionX + 8, 8);
    EXPECT_EQ(x1, -10.0);
    // Remembered residual options are not written back by the dialog.
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PassingBablokByRank), 1);
    // The dialog's choices were remembered by the run, so both bootstrap options are switched off
    // again for the tests that follow.
    WriteScriptSetting(ScriptSetting::PassingBablokBootstrapLimits, 0);
    WriteScriptSetting(ScriptSetting::PassingBablokBootstrapPredictions, 0);
}

// A click near a point names its case; a double click then shows it; after
// a data change neither.
TEST_F(PassingBablokPages, PopUpUntilTheDataChange)
{
    // With a clock under the test's control, the order of data change and run does not depend on
    // how fast the machine is.
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    // Moves the run to a later time than the building of the sheet. Otherwise the graph could look
    // as if its data had changed since it was drawn.
    QvAdvanceTestClock(1);
    Line();
    ASSERT_EQ(capture.graphs.size(), 2u);
    const CapturedGraph* graph = &capture.graphs[0];
    // The test needs the scatter diagram and does not rely on which of the two graphs comes first.
    if (RecordOf(*graph).graphKind != kPassingBablokScatterKind) graph = &capture.graphs[1];
    // The graph has to be painted first: the plot rectangle and the scales used below to find the
    // point belong to the painted view.
    PaintGraph(*graph);
    const PassingBablokRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Row 2: X 10.8, Y 17.6.
    const int32_t x = view.plot.left + static_cast<int32_t>(std::trunc(
                                           (10.8 - GetRecordDouble(*graph->graph, kXStartOffset)) * view.xScale + 0.5));
    const int32_t y = view.plot.bottom - static_cast<int32_t>(std::trunc(
                                             (17.6 - GetRecordDouble(*graph->graph, kYStartOffset)) * view.yScale + 0.5));
    // One pixel off in both directions, so a near hit has to be enough.
    EXPECT_TRUE(ClickGraph(*graph, x + 1, y - 1));
    EXPECT_EQ(r.pointedRow, 2);
    // The position -1, -1 stands for the double click: it names no place and acts on the case the
    // click before it selected.
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // Far outside the plot nothing is hit, and the earlier selection has to be cleared, not kept.
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.pointedRow, 0);
    // Selects the case again, so the refusal of the double click below is due to the data change
    // and not to an empty selection.
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    QvAdvanceTestClock(1);
    // Marks the data as changed one tick after the run. The row numbers kept with the graph may no
    // longer fit the sheet, so neither click may name or show a case.
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    QvReleaseTestClock();
}

TEST_F(PassingBablokPages, EscBeforeTheEntryStopsIt)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    ExpectEscBeforeTheEntryStopsIt(u"PASSING-BABLOK", {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}});
}


// The paint read back from SVG: residuals as filled circles and the marked
// ones as filled squares; a residual exactly 4 residual SDs out is an
// ordinary point, only one beyond is marked.
TEST_F(PassingBablokPages, OnlyResidualsBeyondFourSdsAreMarked)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Line({{u"PB_RESIDUALSBYRANK", u"0"}});
    ASSERT_EQ(capture.graphs.size(), 2u);
    const CapturedGraph* graph = &capture.graphs[0];
    if (RecordOf(*graph).graphKind != kPassingBablokResidualKind) graph = &capture.graphs[1];
    // Needs write access, since the test moves the limit by changing the record's residual SD
    // between paints. This works because the painting reads the SD from the record each time.
    auto& r = *static_cast<PassingBablokRecord*>(graph->parameters);
    ASSERT_EQ(r.graphKind, kPassingBablokResidualKind);
    double largest = 0;
    // points counts from 1. The largest distance from zero decides which residual crosses the
    // limit first.
    for (int32_t i = 1; i <= r.n; ++i) largest = std::fmax(largest, std::fabs(r.points[i].y));
    // Ordinary and marked residuals get different shapes here, which is what lets the SVG tell
    // them apart.
    GraphStyleTable(*graph->graph)[500] = kMarkerFilledCircle;
    GraphStyleTable(*graph->graph)[1300] = kMarkerFilledSquare;
    // Paints the graph and counts the small squares. A square may be written as a rect or as a
    // polygon, so both are counted. The 40-unit limit keeps out large rectangles, and a shape
    // without points needs a positive width.
    auto squares = [&](const char* name) {
        const std::vector<distplots_svg::SvgShape> shapes =
            distplots_svg::RenderGraphSvg(graph->window, 1200, 900, qvtest::ConfigFolder() + "/" + name + ".svg");
        int32_t count = 0;
        for (const char* kind : {"rect", "polygon"})
            for (const distplots_svg::SvgShape& s : distplots_svg::Named(shapes, kind))
                if (s.Number("width") < 40 && s.Number("height") < 40 && (s.Has("points") || s.Number("width") > 0)) ++count;
        return count;
    };
    const double kept = r.residualSd;
    // Counted with the SD unchanged. The tests below compare with this number instead of 0, so
    // other small shapes in the picture do not matter.
    const int32_t ordinary = squares("pb_ordinary");
    // Four times this SD is exactly the largest residual, as dividing and multiplying by 4 loses
    // nothing in binary. The point lies on the limit and must stay ordinary.
    r.residualSd = largest / 4;
    EXPECT_EQ(squares("pb_exactly_four"), ordinary);
    // Lowers the limit by one part in a billion, just enough to put the largest residual outside
    // it and no other.
    r.residualSd = largest / 4 * (1 - 1e-9);
    EXPECT_EQ(squares("pb_beyond_four"), ordinary + 1);
    // The record belongs to the captured graph, so it gets its real SD back.
    r.residualSd = kept;
}


// Fewer than 3 complete pairs: the no-data page naming both variables, no
// graph; texts, missing values and a filter that selects nothing alike.
TEST_F(PassingBablokPages, TooFewPairsGiveTheNoDataPage)
{
    struct Case {
        const char* name;
        std::vector<Column> sheet;
        std::vector<Parameter> extra;
    };
    const std::vector<Case> cases = {
        {"texts", {TextColumn(u"X", {u"a", u"b", u"c"}), NumberColumn(u"Y", {1, 2, 3})}, {}},
        {"two complete", {NumberColumn(u"X", {1, 2, 3}), TextColumn(u"Y", {u"1", u"", u"3"})}, {}},
        {"filter selects nothing", {NumberColumn(u"X", {1, 2, 3, 4}), NumberColumn(u"Y", {1, 2, 3, 5})},
         {{u"FILTER", u"X>10"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        // Starts each case with an empty capture; otherwise graphs or pages of the case before
        // would be judged again.
        capture = RunCapture{};
        const CapturedPage& page = Line(c.extra);
        EXPECT_TRUE(capture.graphs.empty());
        // Both names must appear even though nothing was computed, so the user can see which
        // variables had no usable pairs.
        EXPECT_EQ(page.parsed.ValueOf(u"Method X"), u"X");
        EXPECT_EQ(page.parsed.ValueOf(u"Method Y"), u"Y");
        harness().CloseResultsWindows();
    }
}

// More than 24 subgroups: the short page and no graph.
TEST_F(PassingBablokPages, MoreThanTwentyFourSubgroupsStopTheRun)
{
    // G takes 30 different values, 0 to 29, so each case is its own subgroup and the limit of 24
    // is passed by six.
    std::vector<double> x, y, g;
    for (int32_t k = 0; k < 30; ++k) {
        x.push_back(10 + k);
        y.push_back(11 + k + (k % 5) * 0.3);
        g.push_back(k);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)}));
    RunCapture menu;
    // Goes through the menu, as the subgroup variable is chosen in a sub-dialog. Its answers are
    // prepared before the button is pressed.
    harness().RunMenuCommand(ID_STATISTICS_PASSING_BABLOK_REGRESSION, IDD_VARS_PASSING_BABLOK, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"X");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"Y");
        QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
        QvAnswerSetText(IDC_PROC_VARIABLE, reinterpret_cast<LPCWSTR>(u"G"));
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUBGROUP, BN_CLICKED), 0);
    });
    ReadMissedPages(menu);
    EXPECT_TRUE(menu.graphs.empty());
    ASSERT_NE(menu.LastPage(), nullptr);
    EXPECT_NE(menu.LastPage()->html.find("Passing-Bablok"), std::string::npos);
    // The page has to state the limit itself, not just stop.
    EXPECT_NE(menu.LastPage()->html.find("24"), std::string::npos);
}


// Esc while reading, in the pair loop, the sort or the residuals: no
// report and no graph.
TEST_F(PassingBablokPages, EscAtAnyStageGivesNoReport)
{
    std::vector<double> x, y;
    // 600 cases give 179,700 pairs, enough work for the run to look for Esc many times in its
    // different stages.
    for (int32_t i = 1; i <= 600; ++i) {
        x.push_back(i + ((i * 37) % 101) / 100.0);
        y.push_back(0.9 * x.back() + ((i * 53) % 97) / 10.0);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const std::vector<Parameter> line = {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}};
    // An undisturbed run first counts how often Esc is looked for; the stops are then placed at
    // chosen polls of the same line. This needs the same number of polls in every run, so data and
    // settings must not change in between.
    const int32_t polls = harness().CountLinePolls(u"PASSING-BABLOK", line);
    // Above 20, the five stopping points are all different: 21 polls would give 1, 2, 7, 10 and
    // 20.
    ASSERT_GT(polls, 20);
    ExpectEscStopsAtPolls(u"PASSING-BABLOK", line, polls, {1, 2, polls / 3, polls / 2, polls - 1});
}


// No store for the slopes: the summary table and the message, no line and
// no graph.
TEST_F(PassingBablokPages, NoStoreShowsTheSummaryAndTheMessage)
{
    std::vector<double> x, y;
    for (int32_t i = 1; i <= 2000; ++i) {
        x.push_back(i);
        y.push_back(2.0 * i + (i % 7));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    // Refuses both the double and the single-precision store, and is lifted right after the run so
    // that later allocations succeed.
    FailValueBufferAllocation(2);
    const CapturedPage& page = Line();
    FailValueBufferAllocation(0);
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_NE(page.html.find("do not fit in the memory available"), std::string::npos);
    // No slope may be shown, not even one from part of the pairs, and without a line there is
    // nothing to save, so the link has to be absent as well.
    EXPECT_EQ(page.parsed.FindRow(u"Slope"), nullptr);
    EXPECT_NE(page.parsed.FindRow(u"Arithmetic mean"), nullptr);
    EXPECT_FALSE(page.parsed.HasLink(u"cmd:SAVEPREDICTED"));
}


// A re-run with edit: the dialog shows the item's settings, its choices go
// into the same item (id kept) and the graphs get fresh defaults; Cancel
// shows nothing.
TEST_F(PassingBablokPages, ARerunWithEditStoresTheDialogsChoices)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedPage& first = Line();
    ASSERT_TRUE(first.item.has_value());
    const SavedAnalysis item = *first.item;
    const std::vector<uint8_t> blob = first.blob;
    harness().CloseResultsWindows();
    RunCapture edited;
    // Prepared before the re-run, because the dialog opens inside it. Only the two boxes named
    // here change; the others keep what the item stored.
    QvAnswerDialog(IDD_VARS_PASSING_BABLOK);
    QvAnswerSetCheck(IDC_VARS_BOX_7040, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_VARS_BOX_7381, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ReadMissedPages(edited);
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).graphKind, kPassingBablokResidualKind);
    ASSERT_NE(edited.LastPage(), nullptr);
    // The same id means the edited result replaces the stored analysis instead of adding a second
    // one.
    EXPECT_EQ(edited.LastPage()->item->id, item.id);
    // The block must hold the new choices, or the next re-run would fall back to the old ones: the
    // scatter diagram is off, which leaves one graph, and Spearman is on, which puts 0.984 in the
    // report.
    EXPECT_EQ(edited.LastPage()->blob[PassingBablokBlock::Scatter], 0);
    EXPECT_EQ(edited.LastPage()->blob[PassingBablokBlock::Spearman], 1);
    EXPECT_NE(edited.LastPage()->html.find("0.984"), std::string::npos);
    harness().CloseResultsWindows();
    RunCapture cancelled;
    QvAnswerDialog(IDD_VARS_PASSING_BABLOK);
    QvAnswerCancel();
    // Starts from the first item and block again. Cancel has to report false and leave no page or
    // graph.
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_TRUE(cancelled.pages.empty());
    EXPECT_TRUE(cancelled.graphs.empty());
    // The edited run remembered Spearman as switched on, so it is switched off again for later
    // tests.
    WriteScriptSetting(ScriptSetting::PassingBablokSpearman, 0);
}

} // namespace
