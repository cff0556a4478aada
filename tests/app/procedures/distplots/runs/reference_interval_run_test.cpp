// The reference interval run headless: script lines with the dialog
// answered through the test hook, the menu command, re-runs of blocks of
// versions 1, 2 and 3, the graph window with its pop-ups and information
// page, and the pages of bad input. Every number comes from
// r/reference_interval.R (the call is written above each literal), at
// 1e-10 relative; report cells at the digits the page prints.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/distplots/reference_interval.h"
#include "app/procedures/distplots/reference_interval_graph.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = ReferenceBlock;
using S = ScriptSetting;
namespace L = ReferenceLimit;

// Scaled by the size of the expected value in ExpectNear, so it is a relative tolerance for
// numbers above 1 and an absolute one below.
constexpr double kTolerance = 1e-10;
// The largest finite double, which stands for "no value" in the record. Tests compare it with
// EXPECT_EQ, as it is stored as it is and never computed.
constexpr double kMissing = 1.7976931348623157e308;

// The allowed difference is 1e-10 times the larger of 1 and the size of the expected value: for a
// variance of 328.08 that is about 3.3e-8, for a P value of 1.8e-7 it stays 1e-10. The floor of 1
// keeps an expected value of 0 or near it from demanding an exact match.
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// x40 of r/reference_interval.R: log-normal scores with a low and a high
// outlier.
const std::vector<double> kX40 = {26.31, 18.8,  12.51, 32.24, 21.46, 15.34, 2,     24.7,  17.8,  10.99,
                                  29.37, 20.35, 14.29, 40.56, 23.3,  16.83, 8.26,  27.22, 19.3,  13.15,
                                  34.16, 22.05, 15.84, 120,   25.47, 18.3,  11.81, 30.68, 20.9,  14.82,
                                  48.84, 23.98, 17.31, 9.95,  28.23, 19.82, 13.74, 36.71, 22.66, 16.33};

// The Create bit makes a run produce a graph beside its page, and Record() depends on that. The
// first test also expects this same mask back from the stored block.
constexpr int32_t kGraphAll = ReferenceGraph::Create | ReferenceGraph::Parametric | ReferenceGraph::NonParametric |
                              ReferenceGraph::Robust | ReferenceGraph::DataPoints | ReferenceGraph::CentralLine |
                              ReferenceGraph::AtMedian;

// Runs the script line from a fixed set of remembered settings and reads the results in two ways:
// the unrounded numbers from the record behind the graph, and the printed text from the page.
// Tests change a setting first, then call Run, then read Record() or Cells().
class ReferenceIntervalRuns : public ProcedureTest {
protected:
    // Script settings outlive a run, so each one these tests rely on is written here; otherwise a
    // test would inherit what the one before it left. Level 1 is 95%, sides 0 is two-sided, and
    // the outlier test, the transformation, the CLSI rule and the robust method are off.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(S::NormalityTest, 0);
        WriteScriptSetting(S::ReferenceIntervalLevel, 1);
        WriteScriptSetting(S::ReferenceIntervalSides, 0);
        WriteScriptSetting(S::FollowClsi, 0);
        WriteScriptSetting(S::RobustMethod, 0);
        WriteScriptSetting(S::BoxCoxTransform, 0);
        WriteScriptSetting(S::ReferenceOutlierTest, 0);
        // The default flags make no graph, and without a graph Record() returns null.
        WriteScriptSetting(S::ReferenceGraphFlags, kGraphAll);
        WriteScriptSetting(S::ReferenceBootstrapLoops, 10000);
        WriteScriptSetting(S::ReferenceBootstrapSeed, 978);
    }
    // The line with its dialog answered OK as it opens.
    void Run(const std::vector<Parameter>& parameters)
    {
        // The answers are queued before the line runs, because the dialog opens and closes inside
        // RunIntoCapture and leaves no later moment to reach it.
        QvAnswerDialog(IDD_REFERENCE_INTERVAL);
        QvAnswerPress(IDOK);
        RunIntoCapture(u"REFERENCEINTERVAL", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
    }
    // Returns the graph's own parameters, not a copy, and null when the run made no graph. Tests
    // therefore check the pointer or the graph count before they use it, and copy what they need
    // beyond the next run.
    const ReferenceIntervalRecord* Record() const
    {
        const CapturedGraph* graph = capture.LastGraph();
        return graph ? static_cast<const ReferenceIntervalRecord*>(graph->parameters) : nullptr;
    }
    // The text of the cells without markup. Checks on titles, superscripts and footnotes search
    // the page's html instead.
    std::string Cells() const { return LastCapturedPage().parsed.CellsText(); }
};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Follows one run through its three outputs: the record against R, the printed cells against the
// same numbers formatted, and the block stored for a re-run. Level and sides come from SetUp.
TEST_F(ReferenceIntervalRuns, TwoSided95PercentEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    Run({{u"VARIABLE", u"X"}});
    ASSERT_EQ(capture.pages.size(), 1u);
    ASSERT_EQ(capture.graphs.size(), 1u);
    const ReferenceIntervalRecord& r = *Record();
    EXPECT_EQ(r.n, 40);
    // mean(x40), sd(x40), var(x40)
    ExpectNear(r.mean, 23.659500000000001, "mean");
    ExpectNear(r.sd, 18.112999716169288, "sd");
    ExpectNear(r.variance, 328.0807587179487, "variance");
    // quantile(x40, c(0.5, 0.025, 0.975, 0.25, 0.75), type = 5)
    ExpectNear(r.median, 20.085000000000001, "median");
    // Type 5 puts the percentile at rank n p + 0.5: for 2.5% of 40 values that is 1.5, halfway
    // between the two lowest values 2 and 8.26, which gives 5.13. At 97.5% the rank is 39.5,
    // halfway between 48.84 and 120, which gives 84.42.
    ExpectNear(r.percentiles[ReferencePercentileSlot(2.5)], 5.1299999999999999, "p2.5");
    ExpectNear(r.percentiles[ReferencePercentileSlot(97.5)], 84.420000000000002, "p97.5");
    ExpectNear(r.percentiles[ReferencePercentileSlot(25)], 15.08, "p25");
    ExpectNear(r.percentiles[ReferencePercentileSlot(75)], 26.765000000000001, "p75");
    EXPECT_EQ(r.minimum, 2);
    EXPECT_EQ(r.maximum, 120);
    // parametric(x40, 1.959964): mean -/+ z sd, each -/+ 1.644854 sqrt(var (2/(n-1) + 1/n))
    const double parametric[] = {-11.841327375702022, -20.06998356810734, -3.6126711832967047,
                                 59.160327375702025,  50.931671183296707, 67.388983568107335};
    // The array holds limit, low and high for the lower side, then the same for the upper, so side
    // k starts at index 3 k. For the lower limit, 23.6595 - 1.959964 * 18.113 = -11.8413, and its
    // interval reaches 1.644854 * 5.0027 = 8.2287 to either side.
    for (int32_t k = 0; k < 2; ++k) {
        const ReferenceLimitTriple& t = r.limits[k == 0 ? L::ParametricLower : L::ParametricUpper];
        ExpectNear(t.limit, parametric[3 * k], "parametric limit");
        ExpectNear(t.low, parametric[3 * k + 1], "parametric low");
        ExpectNear(t.high, parametric[3 * k + 2], "parametric high");
    }
    // Non-parametric: the type-5 percentiles; percentile_interval(x40,
    // 0.025, 90) is NA (40 values are too few), so the cells are empty.
    ExpectNear(r.limits[L::NonParametricLower].limit, 5.1299999999999999, "np lower");
    ExpectNear(r.limits[L::NonParametricUpper].limit, 84.420000000000002, "np upper");
    // A missing bound has to be exactly the marker; a bound computed from too few values would
    // fail here. The page turns the marker into an empty cell, checked below.
    EXPECT_EQ(r.limits[L::NonParametricLower].low, kMissing);
    EXPECT_EQ(r.limits[L::NonParametricUpper].high, kMissing);
    // moments(x40): G1 G2 zs ps zk pk
    ExpectNear(r.skewness, 4.0507653873758311, "G1");
    ExpectNear(r.kurtosis, 20.958607449150996, "G2");
    ExpectNear(r.skewnessZ, 6.2084814705399651, "zs");
    ExpectNear(r.skewnessP, 5.3499029270766808e-10, "ps");
    ExpectNear(r.kurtosisZ, 5.2182866012436957, "zk");
    ExpectNear(r.kurtosisP, 1.8058588095074466e-07, "pk");

    // The cells at the report's four digits.
    const ParsedPage& page = LastCapturedPage().parsed;
    EXPECT_EQ(page.ValueOf(u"Sample size"), u"40");
    EXPECT_EQ(page.ValueOf(u"Lowest value"), Fmt(2));
    EXPECT_EQ(page.ValueOf(u"Arithmetic mean"), Fmt(23.659500000000001));
    EXPECT_EQ(page.ValueOf(u"Median"), Fmt(20.085000000000001));
    EXPECT_EQ(page.ValueOf(u"Standard deviation"), Fmt(18.112999716169288));
    // The cell joins the coefficient and its P value in one text, with the P value in parentheses
    // formatted by PValueText.
    EXPECT_EQ(page.ValueOf(u"Skewness"), Fmt(4.0507653873758311) + u" (" + PValueText(true, false, 5.3499029270766808e-10) + u")");
    const auto lower = RowsOf(page, u"Lower limit");
    const auto upper = RowsOf(page, u"Upper limit");
    // The labels occur once for the parametric limits and once for the non-parametric ones, in
    // that order. Index 0 is thus the parametric row and index 1 the non-parametric; of the four
    // interval rows the first belongs to the parametric lower limit and the last to the
    // non-parametric upper one.
    const auto intervals = RowsOf(page, u"90% Confidence Interval");
    ASSERT_EQ(lower.size(), 2u);
    ASSERT_EQ(upper.size(), 2u);
    ASSERT_EQ(intervals.size(), 4u);
    EXPECT_EQ(lower[0][1], Fmt(-11.841327375702022));
    EXPECT_EQ(intervals[0][1], Interval(-20.06998356810734, -3.6126711832967047));
    EXPECT_EQ(upper[1][1], Fmt(84.420000000000002));
    EXPECT_EQ(intervals[3][1], u"");
    EXPECT_TRUE(Contains(LastCapturedPage().html, "95% Reference interval, two-sided")) << LastCapturedPage().html;
    EXPECT_TRUE(LastCapturedPage().parsed.HasLink(u"cmd:BOXWHISKERPLOT"));
    // The lowest value, 2, stands in row 7 of the sample, and its link carries that row number.
    EXPECT_TRUE(LastCapturedPage().parsed.HasLink(u"cmd:SHOWXMINMAX?7"));

    // Both items carry the block of version 3.
    ASSERT_TRUE(capture.pages[0].item.has_value());
    const std::vector<uint8_t>& blob = capture.pages[0].blob;
    ASSERT_EQ(blob.size(), kGraphBlobSize);
    EXPECT_EQ(capture.pages[0].item->typeId, kReferenceIntervalType);
    EXPECT_EQ(capture.pages[0].item->kind, 0);
    // A new run writes version 3 of the block. The level is stored as its index, 1 for 95%, not as
    // a percentage, and a run without transformation stores lambda 1.
    EXPECT_EQ(BlobInt32(blob, B::Version), 3);
    EXPECT_EQ(BlobInt32(blob, B::Level), 1);
    EXPECT_EQ(BlobInt32(blob, B::GraphFlags), kGraphAll);
    EXPECT_EQ(BlobInt32(blob, B::Replications), 10000);
    EXPECT_EQ(BlobInt32(blob, B::Seed), 978);
    EXPECT_EQ(BlobReal(blob, B::Lambda), 1.0);
    ASSERT_TRUE(capture.graphs[0].item.has_value());
    EXPECT_EQ(capture.graphs[0].item->kind, 1);
    // Page and graph are two items of one analysis: they share the id and differ in kind, 0 for
    // the page and 1 for the graph.
    EXPECT_EQ(capture.graphs[0].item->id, capture.pages[0].item->id);
}

// Walks through the level indexes 0 to 4 with a mix of sides, to show that level and side together
// select the z value and the percentile. A one-sided limit puts the whole tail on its side: 95%
// upper only reads percentile 95 with z 1.644854, where the two-sided 95% run reads 97.5 with
// 1.959964.
TEST_F(ReferenceIntervalRuns, EachLevelAndSideReadsItsTables)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    struct Case {
        // Sides is 0 for two-sided, 1 for the lower limit only and 2 for the upper limit only.
        int32_t level, sides;
        const char* title;
        // Signed, so that mean + z * sd fits either side: negative for a lower limit, positive for
        // an upper one.
        double z;
        double percentile;
        // Which limit the case checks. A two-sided case checks its lower limit.
        bool lower;
    } cases[] = {
        {0, 1, "90% Reference interval, lower limit only", -1.281552, 10, true},
        {1, 2, "95% Reference interval, upper limit only", 1.644854, 95, false},
        {2, 0, "99% Reference interval, two-sided", -2.575829, 0.5, true},
        {3, 0, "99.9% Reference interval, two-sided", -3.290526731, 0.05, true},
        {4, 2, "99.99% Reference interval, upper limit only", 3.719016485, 99.99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WriteScriptSetting(S::ReferenceIntervalLevel, c.level);
        WriteScriptSetting(S::ReferenceIntervalSides, c.sides);
        Run({{u"VARIABLE", u"X"}});
        ASSERT_NE(Record(), nullptr);
        const ReferenceIntervalRecord& r = *Record();
        EXPECT_TRUE(Contains(LastCapturedPage().html, c.title));
        const ReferenceLimitTriple& t = r.limits[c.lower ? L::ParametricLower : L::ParametricUpper];
        // mean(x40) + z * sd(x40)
        ExpectNear(t.limit, 23.659500000000001 + c.z * 18.112999716169288, "parametric");
        // The expected value is the record's own percentile, not a number from R: what is tested
        // is that the level picks the right slot. The method behind the percentiles is checked
        // against R in the test before.
        ExpectNear(r.limits[c.lower ? L::NonParametricLower : L::NonParametricUpper].limit,
                   r.percentiles[ReferencePercentileSlot(c.percentile)], "non-parametric");
        if (c.sides != 0) {
            // The other limit is not written and keeps its zeros.
            EXPECT_EQ(r.limits[c.lower ? L::ParametricUpper : L::ParametricLower].limit, 0);
            // No row at all under the other label, so it is absent from both the parametric and
            // the non-parametric part of the page.
            EXPECT_EQ(RowsOf(LastCapturedPage().parsed, c.lower ? u"Upper limit" : u"Lower limit").size(), 0u);
        }
        harness().CloseResultsWindows();
    }
    // parametric(x40, 1.281552)[1:3]: the 90 % lower limit and its interval.
    WriteScriptSetting(S::ReferenceIntervalLevel, 0);
    WriteScriptSetting(S::ReferenceIntervalSides, 1);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    // One-sided 90% has its whole tail of 10% below the limit: 23.6595 - 1.281552 * 18.113 =
    // 0.4467.
    ExpectNear(Record()->limits[L::ParametricLower].limit, 0.44674898774381688, "90% lower");
    ExpectNear(Record()->limits[L::ParametricLower].low, -7.7819072046615005, "90% lower low");
    ExpectNear(Record()->limits[L::ParametricLower].high, 8.6754051801491343, "90% lower high");
}

// Three runs separate the two things the CLSI setting changes: the type of the percentile and the
// source of its interval. At 120 values the setting gives type 6 and ranks from a table, without
// it type 5 and interpolated ranks; at 119 values with the setting, type 6 remains but there is no
// interval.
TEST_F(ReferenceIntervalRuns, ClsiRanksFor120ValuesAndNoneFor119)
{
    // x120 of r/reference_interval.R.
    std::vector<double> x120 = {
#include "reference_interval_x120.inc"
    };
    // The values come from an included list, and the ranks expected below hold for exactly 120 of
    // them.
    ASSERT_EQ(x120.size(), 120u);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x120)}));
    WriteScriptSetting(S::FollowClsi, 1);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    const ReferenceIntervalRecord& r = *Record();
    // quantile(x120, c(0.025, 0.975), type = 6)
    ExpectNear(r.limits[L::NonParametricLower].limit, 29.667900000000003, "clsi lower");
    ExpectNear(r.limits[L::NonParametricUpper].limit, 70.332099999999983, "clsi upper");
    // sort(x120)[c(1, 7, 114, 120)]: the table's ranks for 120 values.
    EXPECT_EQ(r.limits[L::NonParametricLower].low, 23.617000000000001);
    // Compared exactly, because a bound taken by rank is a sample value itself, with no arithmetic
    // on it. The ranks mirror each other: 1 and 7 from below, 121 - 7 = 114 and 121 - 1 = 120 from
    // above.
    EXPECT_EQ(r.limits[L::NonParametricLower].high, 33.942999999999998);
    EXPECT_EQ(r.limits[L::NonParametricUpper].low, 66.057000000000002);
    EXPECT_EQ(r.limits[L::NonParametricUpper].high, 76.382999999999996);
    EXPECT_TRUE(Contains(Cells(), "CLSI")) << Cells();
    harness().CloseResultsWindows();

    // Without the CLSI rule: type 5 and the interpolated order statistics,
    // percentile_interval(x120, 0.025, 90) and (x120, 0.975, 90).
    WriteScriptSetting(S::FollowClsi, 0);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    const ReferenceIntervalRecord& plain = *Record();
    // The same sample gives another limit because the rank differs: type 6 uses (n + 1) p = 121 *
    // 0.025 = 3.025 and gives 29.6679, type 5 uses n p + 0.5 = 3.5 and gives 30.35, halfway
    // between the third and fourth values.
    ExpectNear(plain.limits[L::NonParametricLower].limit, 30.350000000000001, "type 5 lower");
    ExpectNear(plain.limits[L::NonParametricUpper].limit, 69.650000000000006, "type 5 upper");
    ExpectNear(plain.limits[L::NonParametricLower].low, 23.70361046379292, "interpolated low");
    ExpectNear(plain.limits[L::NonParametricLower].high, 33.564059372420679, "interpolated high");
    ExpectNear(plain.limits[L::NonParametricUpper].low, 66.435940627579328, "interpolated low");
    ExpectNear(plain.limits[L::NonParametricUpper].high, 76.296389536207087, "interpolated high");
    harness().CloseResultsWindows();

    // 119 values: the limits, but no table interval.
    x120.pop_back();
    // The worksheet has to be built again, as the run reads its column and not this vector. With
    // 119 values the type 6 rank is 120 * 0.025 = 3, so the lower limit is the third value itself.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x120)}));
    WriteScriptSetting(S::FollowClsi, 1);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    // quantile(x119, c(0.025, 0.975), type = 6)
    ExpectNear(Record()->limits[L::NonParametricLower].limit, 29.632000000000001, "119 lower");
    ExpectNear(Record()->limits[L::NonParametricUpper].limit, 70.367999999999995, "119 upper");
    EXPECT_EQ(Record()->limits[L::NonParametricLower].low, kMissing);
    EXPECT_EQ(Record()->limits[L::NonParametricUpper].high, kMissing);
}

// The record keeps its limits on the transformed scale, and BackTransformReferenceValue brings
// them to the measured one, as the page prints them. The three runs cover the logarithm, a power
// whose lower limit has no measured value, and a decreasing power that swaps the sides.
TEST_F(ReferenceIntervalRuns, TransformationsBackTransformEveryMeasuredNumber)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    Run({{u"VARIABLE", u"X"}, {u"LOG", u"1"}});
    ASSERT_NE(Record(), nullptr);
    const ReferenceIntervalRecord& r = *Record();
    // mean(log10(x40)), sd(log10(x40))
    ExpectNear(r.mean, 1.2972484984550872, "log mean");
    ExpectNear(r.sd, 0.26379848030474512, "log sd");
    // 10^parametric(log10(x40), 1.959964)
    ExpectNear(BackTransformReferenceValue(r, r.limits[L::ParametricLower].limit), 6.0285514791745811, "lower");
    // The back-transformation applies to the ends of the intervals as well as to the limits, so
    // one end is checked too.
    ExpectNear(BackTransformReferenceValue(r, r.limits[L::ParametricUpper].limit), 65.205469018304584, "upper");
    ExpectNear(BackTransformReferenceValue(r, r.limits[L::ParametricUpper].high), 85.926379599392035, "upper high");
    // 10^quantile(log10(x40), c(0.025, 0.975), type = 5)
    ExpectNear(BackTransformReferenceValue(r, r.limits[L::NonParametricLower].limit), 4.0644802865803156, "np");
    const std::string cells = Cells();
    EXPECT_TRUE(Contains(cells, "Logarithmic transformation")) << cells;
    EXPECT_TRUE(Contains(cells, "Geometric mean")) << cells;
    EXPECT_EQ(RowsOf(LastCapturedPage().parsed, u"Lower limit")[0][1], Fmt(6.0285514791745811));
    // The record still holds the standard deviation of the logarithms, checked above, but the page
    // prints no row for it.
    EXPECT_FALSE(Contains(cells, "Standard deviation")) << cells;
    harness().CloseResultsWindows();

    // lambda 0.5: the lower parametric limit lies below 0 on the square-root
    // scale and has no measured value; its cell is empty.
    const std::vector<double> xp = {0.01, 0.02, 0.05, 0.1, 0.3, 0.8, 1.5, 3, 6, 12, 25, 40};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", xp)}));
    // Stays on for both power runs below; the lambda and the shift come from their script lines.
    WriteScriptSetting(S::BoxCoxTransform, 1);
    Run({{u"VARIABLE", u"X"}, {u"LAMBDA", u"0.5"}, {u"SHIFT", u"0"}});
    ASSERT_NE(Record(), nullptr);
    const ReferenceIntervalRecord& p = *Record();
    // mean(sqrt(xp)), sd(sqrt(xp)); parametric(sqrt(xp), 1.959964)
    ExpectNear(p.mean, 1.8681956688106138, "sqrt mean");
    ExpectNear(p.limits[L::ParametricLower].limit, -2.1787703529420126, "sqrt lower");
    // Squaring -2.17877 would give 4.747, a plausible number but not a lower limit, so a negative
    // value on the square-root scale has to come back as missing.
    EXPECT_EQ(BackTransformReferenceValue(p, p.limits[L::ParametricLower].limit), kMissing);
    // The upper limit lies as far above the mean of the roots as the lower one lies below it:
    // 1.8682 + 4.0470 = 5.9152, and its square is 34.989.
    ExpectNear(BackTransformReferenceValue(p, p.limits[L::ParametricUpper].limit), 34.989137825506972, "^2");
    const std::vector<std::vector<std::u16string>> lower = RowsOf(LastCapturedPage().parsed, u"Lower limit");
    // The row has to exist with both its cells: a limit without a measured value empties the cell
    // but does not remove the row. The asserts also guard the indexing below.
    ASSERT_FALSE(lower.empty());
    ASSERT_EQ(lower[0].size(), 2u);
    EXPECT_EQ(lower[0][1], u"");
    EXPECT_EQ(RowsOf(LastCapturedPage().parsed, u"Upper limit")[0][1], Fmt(34.989137825506972));
    EXPECT_TRUE(Contains(Cells(), "Power transformation")) << Cells();
    // The graph draws no mark for the limit without a measured value.
    PaintGraph(*capture.LastGraph());
    harness().CloseResultsWindows();

    // lambda -1: a decreasing transformation; the lower limit comes from
    // m + z s of 1/x, 1 / (mean(1 / xp) + 1.959964 * sd(1 / xp)).
    Run({{u"VARIABLE", u"X"}, {u"LAMBDA", u"-1"}, {u"SHIFT", u"0"}});
    ASSERT_NE(Record(), nullptr);
    // The slots follow the measured scale. On the 1/x scale this limit is the larger one, about
    // 74.98, and becomes the smaller one, 0.01334, when inverted; taking the sides from the
    // transformed scale would exchange the two limits.
    ExpectNear(BackTransformReferenceValue(*Record(), Record()->limits[L::ParametricLower].limit),
               0.013336965564506302, "1/x lower");
}

TEST_F(ReferenceIntervalRuns, MomentTestsAndTheKurtosisOfFourValues)
{
    // moments(c(1, 2, 3, 4)): G1 = 0, G2 = -1.2, and the base of the cube
    // root is -0.22516589690867289: no kurtosis test, no P.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4})}));
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    ExpectNear(Record()->kurtosis, -1.1999999999999975, "G2");
    // The coefficient is reported although its test cannot be computed: the two are separate
    // fields, and the one can be missing without the other.
    EXPECT_EQ(Record()->kurtosisP, kMissing);
    EXPECT_EQ(Record()->skewnessP, kMissing);
    const std::vector<std::vector<std::u16string>> kurtosis = RowsOf(LastCapturedPage().parsed, u"Kurtosis");
    ASSERT_EQ(kurtosis.size(), 1u);
    // The cell ends after the coefficient, without the parentheses that hold a P value in the
    // first test.
    EXPECT_EQ(kurtosis[0][1], Fmt(-1.1999999999999975));
    harness().CloseResultsWindows();

    // Two different values: mean and SD, no moments.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 5})}));
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    // The sum and the mean of 3 and 5 are exact in binary, so no tolerance is needed; the standard
    // deviation is the root of 2.
    EXPECT_EQ(Record()->mean, 4);
    ExpectNear(Record()->sd, std::sqrt(2.0), "sd");
    // With two values the row is left out as a whole, unlike the four values above, which keep
    // their kurtosis row without a P value.
    EXPECT_TRUE(RowsOf(LastCapturedPage().parsed, u"Skewness").empty());
}

// Runs the same sample through both outlier tests, which disagree: Reed compares the gap at an end
// with the range and finds 120 alone, Tukey's fences also shut out 48.84. The last run has no
// outlier.
TEST_F(ReferenceIntervalRuns, ReedAndTukeyOutliers)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    // Reed: (x(40) - x(39)) / R > 1/3 only at the high end.
    WriteScriptSetting(S::ReferenceOutlierTest, 1);
    // With a range of 118, the gap at the top is (120 - 48.84) / 118 = 0.60 and the one at the
    // bottom (8.26 - 2) / 118 = 0.05.
    Run({{u"VARIABLE", u"X"}});
    const CapturedPage& reed = LastCapturedPage();
    EXPECT_TRUE(Contains(reed.html, "Reed, 1971.")) << reed.html;
    // The superscript stands on the page when outliers were found; the run without any, at the end
    // of this test, must not have it.
    EXPECT_TRUE(Contains(reed.html, "<sup>a,b</sup>"));
    // The outlier 120 stands in row 24.
    EXPECT_TRUE(reed.parsed.HasLink(u"cmd:SHOWXMINMAX?24"));
    // The link to row 7 may be there without any outlier, as the lowest value carries it. It
    // counts as a failure only together with cells that list 2 beside 120.
    EXPECT_FALSE(reed.parsed.HasLink(u"cmd:SHOWXMINMAX?7") && Contains(reed.parsed.CellsText(), "| 2 120"));
    harness().CloseResultsWindows();
    // Tukey with the type-5 quartiles: fences -2.4475 and 44.2925; outside
    // them 48.84 and 120.
    WriteScriptSetting(S::ReferenceOutlierTest, 2);
    Run({{u"VARIABLE", u"X"}});
    const std::string cells = Cells();
    // The quartiles are 15.08 and 26.765, so the fences lie 1.5 * 11.685 = 17.5275 beyond them.
    // The value 2 stays inside the lower fence, and 40.56 inside the upper one. The outliers are
    // listed in ascending order.
    EXPECT_TRUE(Contains(cells, "48.84 120")) << cells;
    EXPECT_TRUE(Contains(LastCapturedPage().html, "Tukey, 1977."));
    harness().CloseResultsWindows();
    // No outliers: the "none" label and only the citation.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4, 5, 6, 7, 8})}));
    Run({{u"VARIABLE", u"X"}});
    EXPECT_FALSE(Contains(LastCapturedPage().html, "<sup>a,b</sup>"));
    EXPECT_TRUE(Contains(LastCapturedPage().html, "Tukey, 1977."));
}

// Calls ComputeBiweightReferenceLimits directly instead of through a run, so that the iteration
// can be tested on samples whose results are known by symmetry as well as from R. The worksheet
// built first is not read by these calls.
TEST_F(ReferenceIntervalRuns, BiweightLimitsEqualTheIterationWrittenOut)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1})}));
    // The sample may stand in any order, as the loop sorts it. The t value is the 0.975 quantile
    // at n - 1 degrees of freedom: 11 for the samples of 12 values, 10 for the one of 11.
    struct Case {
        const char* what;
        std::vector<double> x;
        double t;
        double lower, upper;
    } cases[] = {
        // biweight(xb, qt(0.975, 11)); a negative location.
        {"negative sample",
         {-14.2, -11.5, -10.9, -10.1, -9.8, -9.5, -9.1, -8.8, -8.2, -7.9, -6.5, -3.0},
         2.2009851600916388,
         -17.383496082510089,
         -1.4397953816645908},
        // biweight(-xb, qt(0.975, 11)): the limits change sign.
        {"its negation",
         {14.2, 11.5, 10.9, 10.1, 9.8, 9.5, 9.1, 8.8, 8.2, 7.9, 6.5, 3.0},
         2.2009851600916388,
         1.4397953816645908,
         17.383496082510089},
        // biweight(xsym, qt(0.975, 10)): a location of exactly 0 converges.
        {"symmetric about 0", {-5, -3, -2, -1, -0.5, 0, 0.5, 1, 2, 3, 5}, 2.2281388519862739, -9.2020960475135887,
         9.2020960475135887},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> sorted = c.x;
        std::sort(sorted.begin(), sorted.end());
        const int32_t n = static_cast<int32_t>(sorted.size());
        // The function takes its values from index 1 on, so the vector starts with a filler 0 that
        // is not part of the sample, and n does not count it.
        std::vector<double> x(1, 0);
        x.insert(x.end(), sorted.begin(), sorted.end());
        // quantile(x, 0.5, type = 5)
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        // The call takes the upper limit before the lower one. Two swapped arguments would still
        // compile, as both are doubles.
        double upper = 0, lower = 0;
        ASSERT_TRUE(ComputeBiweightReferenceLimits(x.data(), n, median, c.t, upper, lower));
        ExpectNear(lower, c.lower, "lower");
        ExpectNear(upper, c.upper, "upper");
    }
    // More than half the values equal: no scale, no limits, at once.
    std::vector<double> flat = {0, 4, 4, 4, 4, 4, 5, 9};
    double upper = 0, lower = 0;
    // The leading 0 is the filler, so the sample is the seven values after it. Five of them equal
    // the median 4, and the median distance from it is 0. The call still returns true; that there
    // are no limits shows in the missing values, not in the return value.
    ASSERT_TRUE(ComputeBiweightReferenceLimits(flat.data(), 7, 4, 2.4, upper, lower));
    EXPECT_EQ(upper, kMissing);
    EXPECT_EQ(lower, kMissing);
}

TEST_F(ReferenceIntervalRuns, RobustMethodOnTheSampleAndTheSameSeedTwice)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    WriteScriptSetting(S::RobustMethod, 1);
    WriteScriptSetting(S::ReferenceBootstrapLoops, 200);
    WriteScriptSetting(S::ReferenceBootstrapSeed, 5);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    // A copy, because the record is compared with that of a second run, after the windows of this
    // one are closed.
    const ReferenceIntervalRecord first = *Record();
    // 1 when the robust limits could be computed; the flat sample at the end of this test gives 0.
    EXPECT_EQ(first.robustResult, 1);
    // biweight(x40, qt(1 - 0.025, 39))
    ExpectNear(first.robustLower, -21.313613810847198, "robust lower");
    ExpectNear(first.robustUpper, 61.332669791635624, "robust upper");
    ASSERT_NE(first.robustLowerLow, kMissing);
    EXPECT_LT(first.robustLowerLow, first.robustLowerHigh);
    EXPECT_LT(first.robustUpperLow, first.robustUpperHigh);
    EXPECT_TRUE(Contains(LastCapturedPage().html, "200")) << "the footnote names R";
    harness().CloseResultsWindows();
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    // Compared exactly: the same seed has to draw the same resamples, and any difference, however
    // small, means that the draws or their order changed.
    EXPECT_EQ(Record()->robustLowerLow, first.robustLowerLow);
    EXPECT_EQ(Record()->robustUpperHigh, first.robustUpperHigh);
    harness().CloseResultsWindows();
    // A flat sample: the robust method fails and says so.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {0, 4, 4, 4, 4, 4, 5, 9})}));
    // Here the 0 is a value like the others, as it comes from the worksheet: eight values, five of
    // them 4, which is still more than half.
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->robustResult, 0);
    EXPECT_TRUE(Contains(Cells(), "robust method did not give")) << Cells();
}

// Esc at any poll, those of the bootstrap among them, ends the run
// without a report.
TEST_F(ReferenceIntervalRuns, EscDuringTheBootstrapStopsWithoutReport)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    WriteScriptSetting(S::RobustMethod, 1);
    // Enough resamples for the bootstrap to poll while it runs; the loop below then stops the run
    // at each poll in turn.
    WriteScriptSetting(S::ReferenceBootstrapLoops, 1000);
    const std::vector<Parameter> line = {{u"VARIABLE", u"X"}};
    QvAnswerDialog(IDD_REFERENCE_INTERVAL);
    QvAnswerPress(IDOK);
    // A first run to its end tells how many polls there are, so the loop covers them without a
    // fixed number here that would go stale. It needs its own dialog answer.
    const int32_t polls = harness().CountLinePolls(u"REFERENCEINTERVAL", line);
    ASSERT_GT(polls, 2);
    for (int32_t at = 1; at <= polls; ++at) {
        SCOPED_TRACE(at);
        // Each run opens the dialog again and uses up an answer, so a new one is queued in every
        // pass.
        QvAnswerDialog(IDD_REFERENCE_INTERVAL);
        QvAnswerPress(IDOK);
        RunCapture stopped;
        // Starts at -1, a value the check for 0 below rejects, so that check also proves that the
        // harness filled it in.
        int32_t after = -1;
        harness().RunLineWithEscAtPoll(u"REFERENCEINTERVAL", line, at, stopped, after);
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// The bootstrap intervals against R on the resamples the seeded generator
// draws (r/reference_bootstrap_indexes.txt): 100 resamples of xb, seed 978.
TEST_F(ReferenceIntervalRuns, BootstrapIntervalsEqualROnTheSameResamples)
{
    const std::vector<double> xb = {-14.2, -11.5, -10.9, -10.1, -9.8, -9.5, -9.1, -8.8, -8.2, -7.9, -6.5, -3.0};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", xb)}));
    WriteScriptSetting(S::RobustMethod, 1);
    // The four interval ends below depend on the seed, the number of resamples and the order in
    // which the generator draws. A change to any of these needs new indexes for the R script, not
    // a wider tolerance.
    WriteScriptSetting(S::ReferenceBootstrapLoops, 100);
    WriteScriptSetting(S::ReferenceBootstrapSeed, 978);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_NE(Record(), nullptr);
    const ReferenceIntervalRecord& r = *Record();
    // biweight(xb, qt(0.975, 11))
    ExpectNear(r.robustLower, -17.383496082510089, "lower");
    ExpectNear(r.robustUpper, -1.4397953816645908, "upper");
    // quantile(boot[2, ], c(0.05, 0.95), type = 5), the same of boot[1, ]
    ExpectNear(r.robustUpperLow, -5.2128419093947906, "upper low");
    // With 100 resamples the type 5 ranks are 100 * 0.05 + 0.5 = 5.5 and 95.5, so each end is the
    // mean of two neighbouring sorted bootstrap limits. This end lies above the largest value, -3,
    // which is no error: the limits are estimates and can leave the range of the sample.
    ExpectNear(r.robustUpperHigh, 3.70356248996542, "upper high");
    ExpectNear(r.robustLowerLow, -21.655992643396875, "lower low");
    ExpectNear(r.robustLowerHigh, -13.449249936106085, "lower high");
}

TEST_F(ReferenceIntervalRuns, BadInputGivesItsPage)
{
    // The text is what the cells must contain; null skips that check and leaves those on the page
    // and the graph. In the logarithm case it is the 2 of the row where the zero stands.
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* text;
    } cases[] = {
        {"one value", {NumberColumn(u"X", {3})}, {{u"VARIABLE", u"X"}}, nullptr},
        {"texts only", {TextColumn(u"X", {u"a", u"b"})}, {{u"VARIABLE", u"X"}}, nullptr},
        {"a filter that selects nothing",
         {NumberColumn(u"X", {1, 2, 3})},
         {{u"VARIABLE", u"X"}, {u"FILTER", u"X>5"}},
         nullptr},
        {"a zero under the logarithm", {NumberColumn(u"X", {4, 0, 2})}, {{u"VARIABLE", u"X"}, {u"LOG", u"1"}}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        Run(c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        // The page of bad input carries no saved item, so there is no block to run again.
        EXPECT_FALSE(capture.pages[0].item.has_value());
        if (c.text) {
            EXPECT_TRUE(Contains(Cells(), c.text)) << Cells();
        }
        harness().CloseResultsWindows();
    }
    // All values equal: the page ends after the mean.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    // Equal values are not refused like the cases above: a report appears, but it stops before the
    // median and carries no link to the box-and-whisker plot.
    Run({{u"VARIABLE", u"X"}});
    const std::string cells = Cells();
    EXPECT_EQ(LastCapturedPage().parsed.ValueOf(u"Arithmetic mean"), Fmt(5)) << cells;
    EXPECT_FALSE(Contains(cells, "Median")) << cells;
    EXPECT_FALSE(LastCapturedPage().parsed.HasLink(u"cmd:BOXWHISKERPLOT"));
}

TEST_F(ReferenceIntervalRuns, ScriptValuesFillTheDialogAndTheLevelStaysRemembered)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    int32_t seenLevel = -1, seenClsi = -1;
    // The callback is a lambda without captures, which gets its data through the context pointer;
    // this struct hands it the two variables to fill. It lives on the stack and so has to outlast
    // the run below.
    struct Seen {
        int32_t* level;
        int32_t* clsi;
    } seen{&seenLevel, &seenClsi};
    QvAnswerDialog(IDD_REFERENCE_INTERVAL);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            auto* s = static_cast<Seen*>(context);
            *s->level = static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_PROC_OPTION_4, CB_GETCURSEL, 0, 0));
            *s->clsi = static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_PROC_OPTION_1, BM_GETCHECK, 0, 0));
        },
        &seen);
    // Queued after the callback, so that the controls are read while the dialog is still open.
    QvAnswerPress(IDOK);
    // INTERVAL takes the index of the level, so 2 selects 99%.
    RunIntoCapture(u"REFERENCEINTERVAL", {{u"VARIABLE", u"X"}, {u"INTERVAL", u"2"}, {u"FOLLOWCLSI", u"1"}});
    EXPECT_EQ(seenLevel, 2);
    EXPECT_EQ(seenClsi, 1);
    ASSERT_EQ(capture.pages.size(), 1u);
    EXPECT_TRUE(Contains(LastCapturedPage().html, "99% Reference interval"));
    harness().CloseResultsWindows();
    // The menu command opens the dialog at the remembered level.
    WriteScriptSetting(S::ReferenceGraphFlags, ReferenceGraph::Default);
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_REFERENCE_INTERVAL, IDD_REFERENCE_INTERVAL, menu, [](HWND dialog) {
        // SetUp wrote level 1, so a 2 here can only have come from the script line above: its
        // INTERVAL value was remembered when the dialog was answered with OK.
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PROC_OPTION_4, CB_GETCURSEL, 0, 0), 2);
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
    });
    ASSERT_EQ(menu.pages.size(), 1u);
    EXPECT_TRUE(menu.graphs.empty()) << "the default graph flags make no graph";
    EXPECT_TRUE(Contains(menu.pages[0].html, "99% Reference interval"));
    // Cancel shows nothing.
    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_REFERENCE_INTERVAL, IDD_REFERENCE_INTERVAL, cancelled, {}, true);
    EXPECT_TRUE(cancelled.pages.empty());
}

// The menu command with the bootstrap settings and the graph settings
// answered inside its dialog.
TEST_F(ReferenceIntervalRuns, MenuWithTheBootstrapAndGraphSettings)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    WriteScriptSetting(S::ReferenceGraphFlags, ReferenceGraph::Default);
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_REFERENCE_INTERVAL, IDD_REFERENCE_INTERVAL, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        // The check box of the robust method; it shows as the Robust byte of the block below.
        SendDlgItemMessageW(dialog, IDC_PROC_OPTION_3, BM_SETCHECK, BST_CHECKED, 0);
        // The answer for an inner dialog is queued before the button that opens it is sent,
        // because SendMessageW returns only after that dialog has closed. The graph settings below
        // follow the same order.
        QvAnswerDialog(IDD_ADVANCED_BOOTSTRAP);
        QvAnswerSetText(IDC_PROC_REPLICATIONS, u"300");
        QvAnswerSetText(IDC_PROC_SEED, u"7");
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, IDC_PROC_ADVANCED, 0);
        QvAnswerDialog(IDD_REFERENCE_GRAPH);
        QvAnswerSetCheck(IDC_REFGRAPH_SHOW, BST_CHECKED);
        QvAnswerSetCheck(IDC_REFGRAPH_ROBUST, BST_CHECKED);
        QvAnswerSetCheck(IDC_REFGRAPH_POINTS, BST_CHECKED);
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, IDC_PROC_GRAPH, 0);
    });
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    ASSERT_EQ(menu.pages.size(), 1u);
    ASSERT_EQ(menu.graphs.size(), 1u);
    const std::vector<uint8_t>& blob = menu.pages[0].blob;
    // 300 and 7 replace the 10000 and 978 from SetUp, so the block proves that the inner dialog's
    // values reached the run.
    EXPECT_EQ(BlobInt32(blob, B::Replications), 300);
    EXPECT_EQ(BlobInt32(blob, B::Seed), 7);
    EXPECT_EQ(blob[B::Robust], 1);
    // The bits are tested one by one, as the dialog started from the default flags and may keep
    // others of them set.
    const int32_t flags = BlobInt32(blob, B::GraphFlags);
    EXPECT_TRUE(flags & ReferenceGraph::Create);
    EXPECT_TRUE(flags & ReferenceGraph::Robust);
    EXPECT_TRUE(flags & ReferenceGraph::DataPoints);
    // The settings stay remembered.
    EXPECT_EQ(ReadScriptSetting(S::ReferenceBootstrapLoops), 300);
    EXPECT_EQ(ReadScriptSetting(S::ReferenceGraphFlags), flags);
    // The footnote names R and the seed; the graph draws the robust limits.
    EXPECT_TRUE(Contains(menu.pages[0].html, "300 replications")) << menu.pages[0].html;
    const auto* r = static_cast<const ReferenceIntervalRecord*>(menu.graphs[0].parameters);
    EXPECT_EQ(r->robustResult, 1);
    // A limit that is not written keeps its 0, so any other value shows that the robust limits
    // reached the list the graph draws from.
    EXPECT_NE(r->limits[L::RobustLower].limit, 0);
    PaintGraph(menu.graphs[0]);
}

// Takes the block of one run and changes single bytes to imitate older and odd blocks. The
// settings behind it, 150 resamples and seed 11, differ from the defaults 10000 and 978, so the
// results show whether a value was read from the block or filled in.
TEST_F(ReferenceIntervalRuns, RerunOfBlocksOfEachVersion)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    WriteScriptSetting(S::RobustMethod, 1);
    WriteScriptSetting(S::ReferenceBootstrapLoops, 150);
    WriteScriptSetting(S::ReferenceBootstrapSeed, 11);
    Run({{u"VARIABLE", u"X"}});
    ASSERT_EQ(capture.pages.size(), 1u);
    ASSERT_TRUE(capture.pages[0].item.has_value());
    // Item, block and one bound are copied before the windows are closed, as the re-runs below
    // start from them.
    const SavedAnalysis item = *capture.pages[0].item;
    const std::vector<uint8_t> blob = capture.pages[0].blob;
    const double lowerLow = Record()->robustLowerLow;
    harness().CloseResultsWindows();

    // Version 3 without edit: the same settings, the same intervals, a graph.
    RunCapture v3;
    // With false the block runs without its dialog, so no answer is queued.
    ASSERT_TRUE(harness().Rerun(item, blob, false, v3));
    ASSERT_EQ(v3.graphs.size(), 1u);
    const auto* r3 = static_cast<const ReferenceIntervalRecord*>(v3.graphs[0].parameters);
    EXPECT_EQ(r3->replications, 150);
    EXPECT_EQ(r3->seed, 11);
    // Equal to the last bit, because the seed and the number of resamples came back from the
    // block.
    EXPECT_EQ(r3->robustLowerLow, lowerLow);
    harness().CloseResultsWindows();

    // Version 2: no bootstrap settings (10,000 and 978); the block is kept.
    std::vector<uint8_t> v2blob = blob;
    // One byte is enough: the version is a small integer stored low byte first, and its other
    // bytes are 0.
    v2blob[B::Version] = 2;
    RunCapture v2;
    ASSERT_TRUE(harness().Rerun(item, v2blob, false, v2));
    ASSERT_EQ(v2.graphs.size(), 1u);
    const auto* r2 = static_cast<const ReferenceIntervalRecord*>(v2.graphs[0].parameters);
    // The block still holds 150 and 11 in its bytes. Under version 2 they do not count, and the
    // defaults are used.
    EXPECT_EQ(r2->replications, 10000);
    EXPECT_EQ(r2->seed, 978);
    ASSERT_EQ(v2.pages.size(), 1u);
    EXPECT_EQ(BlobInt32(v2.pages[0].blob, B::Version), 2);
    harness().CloseResultsWindows();

    // Version 1: no graph settings: the report only, rewritten as version 3.
    std::vector<uint8_t> v1blob = blob;
    v1blob[B::Version] = 1;
    RunCapture v1;
    ASSERT_TRUE(harness().Rerun(item, v1blob, false, v1));
    EXPECT_TRUE(v1.graphs.empty());
    ASSERT_EQ(v1.pages.size(), 1u);
    // Unlike version 2, which stays as it is, a version 1 block is written again as version 3,
    // with graph flags 0 in place of those still in its bytes and with the default number of
    // resamples.
    EXPECT_EQ(BlobInt32(v1.pages[0].blob, B::Version), 3);
    EXPECT_EQ(BlobInt32(v1.pages[0].blob, B::GraphFlags), 0);
    EXPECT_EQ(BlobInt32(v1.pages[0].blob, B::Replications), 10000);
    harness().CloseResultsWindows();

    // A level outside the tables: no limits, the robust failure text.
    std::vector<uint8_t> odd = blob;
    // The tables have the levels 0 to 4. With 9 the re-run still succeeds and makes its page, so a
    // strange block leads to a report without limits rather than to a failed call.
    odd[B::Level] = 9;
    RunCapture bad;
    ASSERT_TRUE(harness().Rerun(item, odd, false, bad));
    ASSERT_EQ(bad.pages.size(), 1u);
    EXPECT_TRUE(Contains(bad.pages[0].parsed.CellsText(), "robust method did not give"));
    harness().CloseResultsWindows();

    // Edit, then Cancel: nothing shows.
    RunCapture cancelled;
    QvAnswerDialog(IDD_REFERENCE_INTERVAL);
    QvAnswerCancel();
    // With true the dialog opens on the settings of the block. Rerun returns false when it is
    // cancelled, in contrast to the re-runs above.
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_TRUE(cancelled.pages.empty());
}

TEST_F(ReferenceIntervalRuns, GraphPopupsAndInformationPage)
{
    // The record keeps the low 32 bits of the tick count: read just before
    // the count passes 2^32, the result stays current after it.
    const ULONGLONG belowWrap = 0xFFFFFFFFull - 2000;
    // The clock stands still at the set time. The worksheet is built first and the run follows
    // 1000 ms later, so the data counts as older than the record, and both moments lie below 2^32.
    QvSetTestClock(belowWrap, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    QvSetTestClock(belowWrap + 1000, nullptr);
    Run({{u"VARIABLE", u"X"}});
    const CapturedGraph* graph = capture.LastGraph();
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    // The value axis covers the limits drawn and the data.
    const double start = GetRecordDouble(*graph->graph, kYStartOffset);
    const double end = GetRecordDouble(*graph->graph, kYEndOffset);
    // The lowest thing drawn is the low end of the interval of the parametric lower limit, far
    // below the lowest value, 2; the highest is the data value 120.
    EXPECT_LE(start, -20.06998356810734);
    EXPECT_GE(end, 120);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"40");
    EXPECT_EQ(info.parsed.ValueOf(u"Median"), Fmt(20.085000000000001));
    // (-1, -1) before any point was shown: nothing to show.
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    // The highest value, 120 in row 24, stands alone at the top of the
    // data column.
    const GraphViewState& view = graph->state->view;
    const int32_t x = view.plot.left + (view.plot.right - view.plot.left) / 2;
    // Screen coordinates grow downwards, so the height of the value above the start of the axis is
    // taken from the bottom of the plot. Adding 0.5 rounds to the nearest pixel.
    const int32_t y = view.plot.bottom - static_cast<int32_t>((120 - start) * view.yScale + 0.5);
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    const auto& r = *static_cast<const ReferenceIntervalRecord*>(graph->parameters);
    // The click leaves the row it found in the record. That is why (-1, -1), refused before,
    // succeeds below: it now has a row to show again.
    EXPECT_EQ(r.lastPopupRow, 24);
    EXPECT_NE(GraphPopupText(*graph).find(u"24"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    QvSetTestClock(belowWrap + 5000, nullptr); // past 2^32 ms
    // The clock is now 2999 ms past 2^32, so its low 32 bits are far smaller than the count kept
    // in the record. Comparing the two by size would make the record look out of date and refuse
    // this click.
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    // After a data change no pop-up shows and the request does nothing.
    QvAdvanceTestClock(1);
    // Stamped one millisecond after the last click, so the change is later than the time at which
    // the record was read. Both the repeat request and the click on the point are then refused.
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    // Ends the use of the test clock, which is not part of the fixture and would otherwise stay
    // set for the tests that follow.
    QvReleaseTestClock();
}

} // namespace
