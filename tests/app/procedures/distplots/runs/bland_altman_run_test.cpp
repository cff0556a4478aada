// The Bland-Altman plot run headless as a "BLAND-ALTMAN" script line, from
// its menu command with the dialog answered and from its saved item: every
// difference kind and X axis against R (r/bland_altman.R) at 1e-10, the
// published peak-flow figures, the information page in its digit rule, the
// Y-range rules, the pages of bad input, the stored block, the re-runs,
// the reset of the graph settings, the pop-up, Esc, and the paint read back
// from SVG (the level lines, the interval bars and the cut regression
// line).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/recent_commands.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/bland_altman.h"
#include "app/procedures/distplots/bland_altman_graph.h"
#include "app/shell/command_dispatcher.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/menu.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "common/test_folder.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
namespace B = BlandAltmanPlotBlock;
using P = BlandAltmanParameters;
using S = ScriptSetting;

constexpr double kTolerance = 1e-10;
constexpr double kNone = kMissingReal;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

const P& RecordOf(const CapturedGraph& graph) { return *static_cast<const P*>(graph.parameters); }

std::u16string BlockName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    for (uint32_t i = offset; i + 1 < offset + 528 && i + 1 < blob.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

void SetBlockName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    std::fill(blob.begin() + offset, blob.begin() + offset + 528, 0);
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

void SetBlockInt32(std::vector<uint8_t>& blob, uint32_t offset, int32_t value)
{
    for (int k = 0; k < 4; ++k) blob[offset + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

void SetBlockReal(std::vector<uint8_t>& blob, uint32_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

double BlockReal(const std::vector<uint8_t>& blob, uint32_t offset)
{
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(blob[offset + k]) << (8 * k);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::u16string TitleOf(const CapturedGraph& graph, uint32_t offset)
{
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph.graph, offset, kLabelTextCapacity, WideSpan(title));
    return std::u16string(title);
}

// The nine pairs of the R script: negative differences, a tie in the mean
// (rows 2 and 8) and three ties in B.
const std::vector<double> kA = {10, 13, 9, 15, 11, 14, 8, 12, 16};
const std::vector<double> kB = {11, 12, 11, 14, 12, 13, 10, 13, 15};

std::vector<Column> NinePairs()
{
    return {NumberColumn(u"A", kA), NumberColumn(u"B", kB),
            TextColumn(u"G", {u"a", u"b", u"c", u"a", u"b", u"c", u"a", u"b", u"c"})};
}

std::vector<Column> PartExample() { return {NumberColumn(u"A", {10, 12, 14}), NumberColumn(u"B", {11, 11, 13})}; }

const std::vector<Parameter> kPair = {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}};

std::vector<Parameter> PairWith(std::vector<Parameter> more)
{
    std::vector<Parameter> line = kPair;
    line.insert(line.end(), more.begin(), more.end());
    return line;
}

// What R gives one case (r/bland_altman.R, ba()).
struct Oracle {
    int32_t kind, axis;
    double mean, sd;
    double limits[6]; // lower, upper, lower's CI, upper's CI
    double bias[3];   // the mean (ratios: through exp) and its t interval
    double p;
    double regression[4]; // intercept, slope and their standard errors
    double repeatability;
    double repeatabilityCi[2];
};

void ExpectOracle(const P& r, const Oracle& o)
{
    ExpectNear(r.meanDifference, o.mean, "mean");
    ExpectNear(r.sdDifference, o.sd, "sd");
    ExpectNear(r.lowerLimit, o.limits[0], "lower limit");
    ExpectNear(r.upperLimit, o.limits[1], "upper limit");
    ExpectNear(r.lowerLimitLow, o.limits[2], "lower limit, CI low");
    ExpectNear(r.lowerLimitHigh, o.limits[3], "lower limit, CI high");
    ExpectNear(r.upperLimitLow, o.limits[4], "upper limit, CI low");
    ExpectNear(r.upperLimitHigh, o.limits[5], "upper limit, CI high");
    ASSERT_TRUE(r.regressionValid);
    ExpectNear(r.regression.intercept, o.regression[0], "intercept");
    ExpectNear(r.regression.slope, o.regression[1], "slope");
    ExpectNear(r.regression.seIntercept, o.regression[2], "SE intercept");
    ExpectNear(r.regression.seSlope, o.regression[3], "SE slope");
    ExpectNear(r.repeatability, o.repeatability, "repeatability");
}

// The page's cells of the same case, in their digit rule.
void ExpectPage(const CapturedPage& info, const Oracle& o)
{
    const std::string cells = info.parsed.CellsText();
    const bool ratios = o.kind == 3;
    EXPECT_EQ(info.parsed.ValueOf(ratios ? u"Geometric mean" : u"Arithmetic mean"), Fmt(o.bias[0])) << cells;
    EXPECT_NE(cells.find(Utf8(Interval(o.bias[1], o.bias[2]))), std::string::npos) << cells;
    EXPECT_EQ(info.parsed.ValueOf(ratios ? u"P (H0: Mean ratio = 1)" : u"P (H0: Mean = 0)"), PValueCell(false, o.p))
        << cells;
    EXPECT_EQ(info.parsed.ValueOf(u"Lower limit"), Fmt(o.limits[0]));
    EXPECT_EQ(info.parsed.ValueOf(u"Upper limit"), Fmt(o.limits[1]));
    EXPECT_NE(cells.find(Utf8(Interval(o.limits[2], o.limits[3]))), std::string::npos) << cells;
    EXPECT_NE(cells.find(Utf8(Interval(o.limits[4], o.limits[5]))), std::string::npos) << cells;
    const std::vector<std::u16string>* intercept = info.parsed.FindRow(u"Intercept");
    ASSERT_NE(intercept, nullptr) << cells;
    ASSERT_GE(intercept->size(), 3u);
    EXPECT_EQ((*intercept)[1], Fmt(o.regression[0]));
    EXPECT_EQ((*intercept)[2], Fmt(o.regression[2]));
    EXPECT_EQ(info.parsed.FindRow(u"Coefficient of repeatability") != nullptr, !ratios);
    if (!ratios) {
        EXPECT_EQ(info.parsed.ValueOf(u"Coefficient of repeatability"), Fmt(o.repeatability));
        EXPECT_NE(cells.find(Utf8(Interval(o.repeatabilityCi[0], o.repeatabilityCi[1]))), std::string::npos) << cells;
    }
}

// r/bland_altman.R: ba(c(10, 12, 14), c(11, 11, 13), 1, 0) and ba(A, B, kind,
// axis) for the nine pairs, kind 1..3 and axis 0..6.
const Oracle kPartExample = {1, 0, 0.33333333333333331, 1.1547005383792515, {-1.9298797218899997, 2.5965463885566664, -7.5809153781749581, 3.7211559343949583, -3.0544892677282918, 8.247582044841625}, {0.33333333333333331, -2.5351018198329744, 3.201768486499641}, 0.66666666666666674,
 {-6.4285714285714342, 0.57142857142857173, 5.8884182415785773, 0.49487165930539506}, 1.96, {1.1103195113404027, 7.3079526606223784}};

// The figures of the differences and the percentages that do not depend on
// the axis (ratios likewise), written once.
#define BA_DIFFERENCES -0.33333333333333331, 1.3228756555322954, {-2.9261696181766323, 2.2595029515099654, -4.734023098368235, -1.1183161379850293, 0.45164947131836231, 4.0673564317015689}, {-0.33333333333333331, -1.3501855773394649, 0.68351891067279824}, 0.47136168054729399
#define BA_REPEATABILITY 2.530349119522179, {1.7404632097736872, 4.6194311179291283}
#define BA_RATIOS -0.044277382088007924, 0.12057326724653615, {0.75532966255147271, 1.2117265237488104, 0.6405824290732951, 0.89063151475365043, 1.0276449588032126, 1.4287825340634426}, {0.95668855239720407, 0.87200667550233735, 1.0495940134410182}, 0.30264244487461756
#define BA_RATIO_REPEATABILITY 0.23911257515940906, {0.16447004757105785, 0.43652635197949413}
#define BA_PERCENT_MEAN -4.4095679872415161, 12.027059521130143, {-27.982604648656597, 19.163468674173565, -44.418889737747392, -11.546319559565799, 2.7271835850827664, 35.59975376326436}, {-4.4095679872415161, -13.654384317265764, 4.835248342782732}, 0.30336397146356803
#define BA_PERCENT_A -5.2105147938481275, 12.846546245616462, {-30.389745435256394, 19.968715847560141, -47.945948273712148, -12.833542596800644, 2.4125130091043907, 37.524918686015894}, {-5.2105147938481275, -15.085244382342498, 4.6642147946462433}, 0.25836053122428587
#define BA_PERCENT_B -3.7181337181337182, 11.409970487173887, {-26.081675872994534, 18.645408436727099, -41.674641672807923, -10.488710073181149, 3.0524426369137139, 34.23837423654048}, {-3.7181337181337182, -12.488613426793876, 5.0523459905264403}, 0.35690414004966298
const Oracle kNinePairs[] = {
    {1, 0, BA_DIFFERENCES, {-6.9999999999999929, 0.54794520547945169, 1.345427859546775, 0.10909870735629239}, BA_REPEATABILITY},
    {1, 1, BA_DIFFERENCES, {-5.7333333333333334, 0.44999999999999996, 0.81464765000016592, 0.066368380308411162}, BA_REPEATABILITY},
    {1, 2, BA_DIFFERENCES, {-8.350000000000005, 0.65000000000000024, 2.4735024329307405, 0.19910514092523368}, BA_REPEATABILITY},
    {1, 3, BA_DIFFERENCES, {-6.9496360606235354, 0.54467419909022552, 1.3309425393752603, 0.10807226041455821}, BA_REPEATABILITY},
    {1, 4, BA_DIFFERENCES, {-2.5182072829131652, 0.43697478991596639, 0.44751100638765778, 0.079594643237698798}, BA_REPEATABILITY},
    {1, 5, BA_DIFFERENCES, {-2.583333333333333, 0.44999999999999996, 0.37347573814657203, 0.066368380308411162}, BA_REPEATABILITY},
    {1, 6, BA_DIFFERENCES, {-2.2564102564102559, 0.38461538461538447, 0.6412820000205024, 0.11425988249437521}, BA_REPEATABILITY},
    {2, 0, BA_PERCENT_MEAN, {-65.358799521556776, 5.0095258795327631, 11.98265183683954, 0.97165508861996863}, BA_REPEATABILITY},
    {2, 1, BA_PERCENT_A, {-57.757634340967677, 4.3789266289266289, 7.8039511971424602, 0.63577867187136172}, BA_REPEATABILITY},
    {2, 2, BA_PERCENT_B, {-73.224386724386747, 5.6356421356421373, 21.163330095161548, 1.7035470695097417}, BA_REPEATABILITY},
    {2, 3, -4.4368693074121524, 12.07254470318636, {-28.099056925657418, 19.225318310833114, -44.597502463716793, -11.600611387598047, 2.7268727727737421, 35.723763848892489}, {-4.4368693074121524, -13.716648643407117, 4.8429100285828115}, 0.30228202464570603,
     {-65.20157683104155, 5.0023358615182296, 11.861322666277545, 0.96313696055786047}, BA_REPEATABILITY},
    {2, 4, BA_PERCENT_MEAN, {-24.40478493770814, 3.9990433900933247, 3.9507875815534415, 0.70269004241936728}, BA_REPEATABILITY},
    {2, 5, BA_PERCENT_A, {-27.10514793848127, 4.3789266289266289, 3.5777264364685899, 0.63577867187136172}, BA_REPEATABILITY},
    {2, 6, BA_PERCENT_B, {-20.493950493950493, 3.3551633551633553, 5.4275495637131606, 0.96704909129281102}, BA_REPEATABILITY},
    {3, 0, BA_RATIOS, {0.38684093684093779, 0.047340635011867832, 0.11533720570444446, 0.0093525193217572269}, BA_RATIO_REPEATABILITY},
    {3, 1, BA_RATIOS, {0.49707107707107739, 0.038812298812298786, 0.070273578366541745, 0.0057251052951084172}, BA_RATIO_REPEATABILITY},
    {3, 2, BA_RATIOS, {0.26775613275613264, 0.056356421356421355, 0.21163330095161534, 0.017035470695097407}, BA_RATIO_REPEATABILITY},
    {3, 3, BA_RATIOS, {0.39091730098417399, 0.047080662577751876, 0.11388808392976307, 0.0092476889876476689}, BA_RATIO_REPEATABILITY},
    {3, 4, BA_RATIOS, {0.77385986251532479, 0.03779176006066761, 0.038144770945033088, 0.006784457569572265}, BA_RATIO_REPEATABILITY},
    {3, 5, BA_RATIOS, {0.76875716875716893, 0.038812298812298786, 0.032216967117796029, 0.0057251052951084172}, BA_RATIO_REPEATABILITY},
    {3, 6, BA_RATIOS, {0.79506049506049514, 0.033551633551633528, 0.05427549563713157, 0.0096704909129281032}, BA_RATIO_REPEATABILITY},
};
#undef BA_DIFFERENCES
#undef BA_REPEATABILITY
#undef BA_RATIOS
#undef BA_RATIO_REPEATABILITY
#undef BA_PERCENT_MEAN
#undef BA_PERCENT_A
#undef BA_PERCENT_B

// sort(rank(x, ties.method = "average")) of the rank modes 4, 5, 6.
const std::vector<double> kSortedRanks[3] = {
    {1, 2, 3, 4, 5.5, 5.5, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2.5, 2.5, 4.5, 4.5, 6.5, 6.5, 8, 9}};

class BlandAltmanRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Remember(1, 0, {0, 0, 0, 0, 0});
    }
    // The remembered settings a script line starts from.
    static void Remember(int32_t kind, int32_t axis, std::vector<int32_t> flags)
    {
        WriteScriptSetting(S::BlandAltmanMethod, kind);
        WriteScriptSetting(S::BlandAltmanXAxis, axis);
        const S settings[5] = {S::BlandAltmanLineOfEquality, S::BlandAltmanMeanInterval, S::BlandAltmanRegression,
                               S::BlandAltmanRegressionInterval, S::BlandAltmanLimitIntervals};
        for (int32_t k = 0; k < 5; ++k) WriteScriptSetting(settings[k], flags[k]);
    }
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"BLAND-ALTMAN", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
        return capture.LastGraph();
    }
};

// Every difference kind on every X axis, with the regression: the record
// and the page against R.
TEST_F(BlandAltmanRuns, EveryKindOnEveryAxisEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet(PartExample()));
    Remember(1, 0, {0, 0, 1, 0, 0});
    const CapturedGraph* part = Plot(kPair);
    ASSERT_NE(part, nullptr);
    ExpectOracle(RecordOf(*part), kPartExample);
    // The worked figures: differences -1, 1, 1, limits 1/3 -/+ 2.2632.
    ExpectNear(RecordOf(*part).upperLimit - RecordOf(*part).meanDifference, 1.96 * 1.1547005383792515, "1.96 SD");
    ExpectPage(OpenGraphInformation(*part), kPartExample);
    harness().CloseResultsWindows();

    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    for (const Oracle& o : kNinePairs) {
        SCOPED_TRACE(std::to_string(o.kind) + "/" + std::to_string(o.axis));
        Remember(o.kind, o.axis, {0, 0, 1, 0, 0});
        const CapturedGraph* graph = Plot(kPair);
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        EXPECT_EQ(r.n, 9);
        EXPECT_EQ(r.differenceKind, o.kind);
        EXPECT_EQ(r.xAxisKind, o.axis);
        ExpectOracle(r, o);
        if (o.axis >= 4) {
            std::vector<double> x;
            for (int32_t i = 1; i <= r.n; ++i) x.push_back(r.points[i].x);
            EXPECT_EQ(x, kSortedRanks[o.axis - 4]);
        }
        // Each point keeps its own case's values and row in every mode.
        for (int32_t i = 1; i <= r.n; ++i) {
            const int32_t row = r.pointRows[i];
            ASSERT_GE(row, 1);
            ASSERT_LE(row, 9);
            const double a = kA[row - 1], b = kB[row - 1];
            const double expected = o.kind == 3 ? a / b
                                    : o.kind == 2 ? 100 * (a - b) /
                                                        (o.axis % 4 == 1 || o.axis == 5 ? a
                                                         : o.axis == 2 || o.axis == 6 ? b
                                                         : o.axis == 3                ? std::sqrt(a * b)
                                                                                      : (a + b) / 2)
                                                  : a - b;
            ExpectNear(r.points[i].y, expected, "y of its row");
        }
        ExpectPage(OpenGraphInformation(*graph), o);
        harness().CloseResultsWindows();
    }
}

// The 17 subjects of the peak-flow comparison (Bland and Altman, Lancet
// 1986; Wright and mini Wright meters, first readings): the paper prints a
// mean difference of -2.1 and an SD of the differences of 38.8 l/min.
TEST_F(BlandAltmanRuns, PeakFlowDataGiveThePublishedFigures)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"A", {494, 395, 516, 434, 476, 557, 413, 442, 650, 433, 417, 656, 267, 478, 178, 423, 427}),
         NumberColumn(u"B", {512, 430, 520, 428, 500, 600, 364, 380, 658, 445, 432, 626, 260, 477, 259, 350, 451})}));
    const CapturedGraph* graph = Plot(kPair);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(std::round(RecordOf(*graph).meanDifference * 10) / 10, -2.1);
    EXPECT_EQ(std::round(RecordOf(*graph).sdDifference * 10) / 10, 38.8);
}

// Subgroups from the stored item (a script line has none): each point its
// own case's subgroup after the rank sort, the names for the legend.
TEST_F(BlandAltmanRuns, SubgroupsFollowTheirCasesThroughTheRankSort)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    Remember(1, 6, {0, 0, 0, 0, 0});
    const CapturedGraph* first = Plot(kPair);
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    harness().CloseResultsWindows();
    SetBlockName(blob, B::Subgroup, u"G");
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const P& r = RecordOf(rerun.graphs[0]);
    ASSERT_TRUE(r.hasSubgroups);
    EXPECT_EQ(r.subgroupCount, 3);
    EXPECT_EQ(std::u16string(r.subgroupNames[0].data()), u"G");
    EXPECT_EQ(std::u16string(r.subgroupNames[1].data()), u"a");
    EXPECT_EQ(std::u16string(r.subgroupNames[3].data()), u"c");
    for (int32_t i = 1; i <= r.n; ++i) EXPECT_EQ(r.pointSubgroups[i], (r.pointRows[i] - 1) % 3 + 1) << i;
    PaintGraph(rerun.graphs[0]);
}

// With equal differences the SD is 0: the limits on the mean, the Y range
// at half and one and a half times the mean (-1..1 about 0), no P and the
// bias interval mean..mean; the limits' intervals do not widen the range.
TEST_F(BlandAltmanRuns, EqualDifferencesHaveNoSpread)
{
    struct Case {
        double shift, low, high;
    } cases[] = {{2, 1, 3}, {0, -1, 1}, {-2, -3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {5 + c.shift, 7 + c.shift, 9 + c.shift, 4 + c.shift}),
                                              NumberColumn(u"B", {5, 7, 9, 4})}));
        Remember(1, 0, {0, 0, 0, 0, 1});
        const CapturedGraph* graph = Plot(kPair);
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        EXPECT_EQ(r.sdDifference, 0);
        EXPECT_EQ(r.lowerLimit, c.shift);
        EXPECT_EQ(r.upperLimit, c.shift);
        ExpectNear(r.yMin, c.low, "Y minimum");
        ExpectNear(r.yMax, c.high, "Y maximum");
        const CapturedPage info = OpenGraphInformation(*graph);
        const std::vector<std::u16string>* p = info.parsed.FindRow(u"P (H0: Mean = 0)");
        ASSERT_NE(p, nullptr) << info.parsed.CellsText();
        ASSERT_GE(p->size(), 2u);
        EXPECT_EQ(Trim((*p)[1]), u"");
        EXPECT_NE(info.parsed.CellsText().find(Utf8(Interval(c.shift, c.shift))), std::string::npos)
            << info.parsed.CellsText();
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

// The script line: CTRL_MEAN -3 is a maximum allowed difference of 3; the
// BA_ keywords set the run and become the next defaults.
TEST_F(BlandAltmanRuns, TheScriptLineWithItsKeywords)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    const CapturedGraph* graph = Plot(PairWith({{u"CTRL_MEAN", u"-3"}, {u"BA_METHOD", u"DIFFERENCES%"},
                                                {u"BA_X_AXIS", u"GEOMETRICMEAN"}, {u"BA_LINEOFEQUALITY", u"1"},
                                                {u"BA_CIMEAN", u"1"}, {u"BA_CILIMITS", u"1"}, {u"BA_REGRESSION", u"1"},
                                                {u"BA_REGRESSIONCI", u"1"}, {u"FILTER", u"A>8"}}));
    ASSERT_NE(graph, nullptr);
    const P& r = RecordOf(*graph);
    EXPECT_EQ(r.maxAllowedDifference, 3);
    EXPECT_EQ(r.differenceKind, 2);
    EXPECT_EQ(r.xAxisKind, 3);
    for (uint8_t flag : {r.lineOfEquality, r.meanInterval, r.limitIntervals, r.regressionLine, r.regressionInterval})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(r.n, 8);
    EXPECT_LE(r.yMin, -3);
    EXPECT_GE(r.yMax, 3);
    EXPECT_LE(r.yMin, r.lowerLimitLow);
    EXPECT_GE(r.yMax, r.upperLimitHigh);
    EXPECT_EQ(ReadScriptSetting(S::BlandAltmanMethod), 2);
    EXPECT_EQ(ReadScriptSetting(S::BlandAltmanXAxis), 3);
    EXPECT_EQ(ReadScriptSetting(S::BlandAltmanRegressionInterval), 1);
    EXPECT_EQ(TitleOf(*graph, kLabelText2Offset), u"Geometric mean of A and B\rA>8");
    EXPECT_EQ(TitleOf(*graph, kLabelText3Offset), u"(A - B) / Geometric mean (%)");
    EXPECT_EQ(BlockReal(graph->blob, B::MaximumDifference), 3);
    EXPECT_EQ(BlobInt32(graph->blob, B::DifferenceKind), 2);
    EXPECT_EQ(BlobInt32(graph->blob, B::XAxisKind), 3);
    for (uint32_t offset : {B::LineOfEquality, B::MeanInterval, B::RegressionLine, B::RegressionInterval,
                            B::LimitIntervals})
        EXPECT_EQ(graph->blob[offset], 1) << offset;
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"A>8");
    EXPECT_EQ(std::u16string(graph->item->name), u"A - B; A>8");
    harness().CloseResultsWindows();

    // The keywords are the menu dialog's next defaults; the maximum is not.
    RunCapture menu;
    bool shown = false;
    harness().RunMenuCommand(ID_GRAPHS_BLAND_ALTMAN_PLOT, IDD_VARS_BLAND_ALTMAN, menu, [&shown](HWND dialog) {
        shown = true;
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_VARS_BOX_7041), BST_CHECKED);
        for (int32_t id : {IDC_VARS_BOX_7049, IDC_VARS_BOX_7050, IDC_VARS_BOX_7051, IDC_VARS_BOX_7307,
                           IDC_VARS_BOX_7330})
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), BST_CHECKED) << id;
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_VARS_METHOD_LIST, CB_GETCURSEL, 0, 0), 3);
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"A");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"B");
    });
    EXPECT_TRUE(shown);
    ASSERT_EQ(menu.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(menu.graphs[0]).maxAllowedDifference, kMissingReal);
    harness().CloseResultsWindows();

    // Ratios and a maximum of 2: the range holds 0.5..2, the name has " / ".
    const CapturedGraph* ratios = Plot(PairWith({{u"CTRL_MEAN", u"2"}, {u"BA_METHOD", u"RATIOS"}}));
    ASSERT_NE(ratios, nullptr);
    EXPECT_LE(RecordOf(*ratios).yMin, 0.5);
    EXPECT_GE(RecordOf(*ratios).yMax, 2);
    EXPECT_EQ(std::u16string(ratios->item->name), u"A / B");
    EXPECT_EQ(TitleOf(*ratios, kLabelText3Offset), u"A / B");
    EXPECT_EQ(ratios->item->typeId, kBlandAltmanPlotType);
    harness().CloseResultsWindows();

    // Without CTRL_MEAN no maximum.
    const CapturedGraph* plain = Plot(kPair);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(RecordOf(*plain).maxAllowedDifference, kMissingReal);
}

TEST_F(BlandAltmanRuns, TheXAxisTitles)
{
    struct Case {
        int32_t axis;
        const char16_t* x;
        const char16_t* percentY;
    } cases[] = {
        {0, u"Mean of A and B", u"(A - B) / Mean (%)"}, {1, u"A", u"(A - B) / A (%)"},
        {2, u"B", u"(A - B) / B (%)"}, {4, u"Rank of the mean", u"(A - B) / Mean (%)"},
        {5, u"Rank of A", u"(A - B) / A (%)"}, {6, u"Rank of B", u"(A - B) / B (%)"},
    };
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Remember(2, c.axis, {0, 0, 0, 0, 0});
        const CapturedGraph* graph = Plot(kPair);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(TitleOf(*graph, kLabelText2Offset), c.x);
        EXPECT_EQ(TitleOf(*graph, kLabelText3Offset), c.percentY);
        EXPECT_EQ(TitleOf(*graph, kLabelText1Offset), u"");
        harness().CloseResultsWindows();
    }
}

// The Y range holds what is drawn: the line of equality, the interval of
// the mean, the maximum allowed difference.
TEST_F(BlandAltmanRuns, TheYRangeHoldsWhatIsDrawn)
{
    // Differences 2..4 (ratios 1.4..2), all above the reference.
    const std::vector<Column> above = {NumberColumn(u"A", {7, 8, 9, 10, 12}), NumberColumn(u"B", {5, 5, 6, 6, 8})};
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<int32_t> flags;
        std::vector<Parameter> more;
        std::vector<double> held;
    } cases[] = {
        {"line of equality", 1, {1, 0, 0, 0, 0}, {}, {0}},
        {"line of equality, ratios", 3, {1, 0, 0, 0, 0}, {}, {1}},
        {"maximum 5", 1, {0, 0, 0, 0, 0}, {{u"CTRL_MEAN", u"5"}}, {-5, 5}},
        {"ratios, maximum 2", 3, {0, 0, 0, 0, 0}, {{u"CTRL_MEAN", u"2"}}, {0.5, 2}},
    };
    ASSERT_TRUE(harness().BuildWorksheet(above));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remember(c.kind, 0, c.flags);
        const CapturedGraph* graph = Plot(PairWith(c.more));
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        for (double v : c.held) {
            EXPECT_LE(r.yMin, v);
            EXPECT_GE(r.yMax, v);
            EXPECT_LE(GetRecordDouble(*graph->graph, kYStartOffset), v);
            EXPECT_GE(GetRecordDouble(*graph->graph, kYEndOffset), v);
        }
        // The room for the labels: an eighth of the X range.
        EXPECT_GT(r.xMax, r.xMaxData);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

TEST_F(BlandAltmanRuns, BadInputGivesItsPageAndNoWindow)
{
    std::vector<double> many, manyA, manyB;
    for (int32_t k = 1; k <= 25; ++k) {
        many.push_back(k);
        manyA.push_back(10 + k);
        manyB.push_back(9 + k + (k % 3));
    }
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        int32_t kind, axis;
        std::vector<Parameter> line;
        const char* onPage;
    } cases[] = {
        {"exactly two pairs", {NumberColumn(u"A", {1, 2}), NumberColumn(u"B", {1, 3})}, 1, 0, kPair, "2"},
        {"empty", {NumberColumn(u"A", {kNone, kNone, kNone}), NumberColumn(u"B", {1, 2, 3})}, 1, 0, kPair, "0"},
        {"texts", {TextColumn(u"A", {u"a", u"b", u"c"}), NumberColumn(u"B", {1, 2, 3})}, 1, 0, kPair, "too few data"},
        {"a filter that selects nothing", {NumberColumn(u"A", {1, 2, 3}), NumberColumn(u"B", {1, 2, 3})}, 1, 0,
         PairWith({{u"FILTER", u"A>5"}}), "A&gt;5"},
        {"ratios, 0 in B (row 3)", {NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"B", {1, 2, 0, 4})}, 3, 0, kPair,
         ">3<"},
        {"ratios, -2 in A (row 2)", {NumberColumn(u"A", {1, -2, 3, 4}), NumberColumn(u"B", {1, -4, 3, 4})}, 3, 0,
         kPair, "logarithmic"},
        {"ratios, -4 in B (row 4)", {NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"B", {1, 2, 3, -4})}, 3, 0, kPair,
         ">4<"},
        {"percentages of B, B 0 (row 2)", {NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"B", {1, 0, 3, 4})}, 2, 2,
         kPair, ">2<"},
        {"geometric mean of -1 and 2 (row 3)", {NumberColumn(u"A", {1, 2, -1, 4}), NumberColumn(u"B", {1, 2, 2, 4})},
         1, 3, kPair, ">3<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        Remember(c.kind, c.axis, {0, 0, 0, 0, 0});
        RunIntoCapture(u"BLAND-ALTMAN", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find("Bland-Altman"), std::string::npos);
        EXPECT_NE(capture.pages[0].html.find(c.onPage), std::string::npos) << capture.pages[0].html;
        harness().CloseResultsWindows();
    }

    // 25 subgroups stop the run; 24 draw 24 marker styles.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", manyA), NumberColumn(u"B", manyB),
                                          NumberColumn(u"G", many)}));
    const CapturedGraph* first = Plot(kPair);
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    harness().CloseResultsWindows();
    SetBlockName(blob, B::Subgroup, u"G");
    RunCapture tooMany;
    harness().Rerun(item, blob, false, tooMany);
    EXPECT_TRUE(tooMany.graphs.empty());
    ASSERT_EQ(tooMany.pages.size(), 1u);
    EXPECT_NE(tooMany.pages[0].parsed.CellsText().find("24"), std::string::npos);
    harness().CloseResultsWindows();
    SetBlockName(blob, B::Filter, u"G<25");
    RunCapture allowed;
    ASSERT_TRUE(harness().Rerun(item, blob, false, allowed));
    ASSERT_EQ(allowed.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(allowed.graphs[0]).subgroupCount, 24);
    PaintGraph(allowed.graphs[0]);
}

// The menu road with the dialog answered: ratios against the rank of A,
// every option, a maximum difference; the settings are remembered, the
// command filed.
TEST_F(BlandAltmanRuns, MenuCommandWithItsDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    ClearRecentCommands();
    RunCapture menu;
    harness().RunMenuCommand(ID_GRAPHS_BLAND_ALTMAN_PLOT, IDD_VARS_BLAND_ALTMAN, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"A");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"B");
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7042, BST_CHECKED);
        for (int32_t id : {IDC_VARS_BOX_7049, IDC_VARS_BOX_7050, IDC_VARS_BOX_7051, IDC_VARS_BOX_7307,
                           IDC_VARS_BOX_7330})
            CheckDlgButton(dialog, id, BST_CHECKED);
        SendDlgItemMessageW(dialog, IDC_VARS_METHOD_LIST, CB_SETCURSEL, 5, 0);
        SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7044, u"1.5");
    });
    ASSERT_EQ(menu.graphs.size(), 1u);
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    const P& r = RecordOf(menu.graphs[0]);
    EXPECT_EQ(r.differenceKind, 3);
    EXPECT_EQ(r.xAxisKind, 5);
    EXPECT_EQ(r.maxAllowedDifference, 1.5);
    for (uint8_t flag : {r.lineOfEquality, r.meanInterval, r.limitIntervals, r.regressionLine, r.regressionInterval})
        EXPECT_EQ(flag, 1);
    ExpectOracle(r, kNinePairs[19]);
    EXPECT_EQ(ReadScriptSetting(S::BlandAltmanMethod), 3);
    EXPECT_EQ(ReadScriptSetting(S::BlandAltmanXAxis), 5);
    EXPECT_EQ(ReadScriptSetting(S::BlandAltmanLimitIntervals), 1);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_BLAND_ALTMAN_PLOT));
    PaintGraph(menu.graphs[0]);
}

// The dialog's Subgroups button: three subgroups stored with the item;
// more values than the category table holds give the reader's message and
// a plot without subgroups.
TEST_F(BlandAltmanRuns, SubgroupsFromTheDialog)
{
    auto choose = [](const char16_t* subgroup) {
        return [subgroup](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"A");
            SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"B");
            QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
            QvAnswerSetText(IDC_PROC_VARIABLE, reinterpret_cast<LPCWSTR>(subgroup));
            QvAnswerPress(IDOK);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUBGROUP, BN_CLICKED), 0);
        };
    };
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    RunCapture three;
    harness().RunMenuCommand(ID_GRAPHS_BLAND_ALTMAN_PLOT, IDD_VARS_BLAND_ALTMAN, three, choose(u"G"));
    ASSERT_EQ(three.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(three.graphs[0]).subgroupCount, 3);
    EXPECT_EQ(BlockName(three.graphs[0].blob, B::Subgroup), u"G");
    harness().CloseResultsWindows();

    std::vector<double> a, b, g;
    for (int32_t k = 0; k < 130; ++k) {
        a.push_back(10 + k);
        b.push_back(10 + k + (k % 7) - 3);
        g.push_back(k);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b), NumberColumn(u"G", g)}));
    RunCapture overflow;
    harness().RunMenuCommand(ID_GRAPHS_BLAND_ALTMAN_PLOT, IDD_VARS_BLAND_ALTMAN, overflow, choose(u"G"));
    EXPECT_EQ(overflow.messageBoxes.size(), 1u);
    ASSERT_EQ(overflow.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(overflow.graphs[0]).hasSubgroups, 0);
    EXPECT_EQ(RecordOf(overflow.graphs[0]).subgroupCount, 0);
    EXPECT_EQ(RecordOf(overflow.graphs[0]).n, 130);
    PaintGraph(overflow.graphs[0]);
}

// A re-run without edit keeps the stored axes; with an edit the dialog's
// choices are stored in the same item, which is renamed.
TEST_F(BlandAltmanRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    const CapturedGraph* first = Plot(kPair);
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    SetRecordDouble(*first->graph, kYStartOffset, -20);
    SetRecordDouble(*first->graph, kYEndOffset, 20);
    SetRecordDouble(*first->graph, kYStepOffset, 10);
    SetRecordInt32(*first->graph, kYTickCountOffset, 5);
    std::vector<uint8_t> blob = first->blob;
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kYStartOffset), -20);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kYEndOffset), 20);
    ExpectNear(RecordOf(kept.graphs[0]).meanDifference, -1.0 / 3, "mean");
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_VARS_BLAND_ALTMAN);
    QvAnswerSetCheck(IDC_VARS_BOX_7040, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_VARS_BOX_7042, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).differenceKind, 3);
    EXPECT_EQ(BlobInt32(edited.graphs[0].blob, B::DifferenceKind), 3);
    EXPECT_EQ(std::u16string(edited.graphs[0].item->name), u"A / B");
    EXPECT_EQ(edited.graphs[0].item->id, item.id);
    // The scales chosen again for ratios.
    EXPECT_LT(GetRecordDouble(*edited.graphs[0].graph, kYEndOffset), 20);
}

// A block from another document: kinds outside their lists are the first
// of them, a stored 0 is no maximum, names without terminator are cut.
TEST_F(BlandAltmanRuns, AForeignBlockIsReadSafely)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    const CapturedGraph* first = Plot(kPair);
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    harness().CloseResultsWindows();
    SetBlockInt32(blob, B::DifferenceKind, 77);
    SetBlockInt32(blob, B::XAxisKind, -5);
    SetBlockReal(blob, B::MaximumDifference, 0.0);
    blob[B::LineOfEquality] = 0xFF;
    RunCapture odd;
    ASSERT_TRUE(harness().Rerun(item, blob, false, odd));
    ASSERT_EQ(odd.graphs.size(), 1u);
    const P& r = RecordOf(odd.graphs[0]);
    EXPECT_EQ(r.differenceKind, 1);
    EXPECT_EQ(r.xAxisKind, 0);
    EXPECT_EQ(r.maxAllowedDifference, kMissingReal);
    EXPECT_NE(r.lineOfEquality, 0);
    PaintGraph(odd.graphs[0]);
    harness().CloseResultsWindows();

    for (uint32_t i = B::VariableB; i < B::VariableB + 528; i += 2) {
        blob[i] = 'B';
        blob[i + 1] = 0;
    }
    RunCapture unterminated;
    harness().Rerun(item, blob, false, unterminated);
    EXPECT_TRUE(unterminated.graphs.empty());
    ASSERT_EQ(unterminated.pages.size(), 1u);
}

TEST_F(BlandAltmanRuns, ResetFormatSetsTitlesAndScalesAgain)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    const CapturedGraph* graph = Plot(kPair);
    ASSERT_NE(graph, nullptr);
    const double end = GetRecordDouble(*graph->graph, kYEndOffset);
    SetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideView(u"changed"));
    SetRecordDouble(*graph->graph, kYEndOffset, 1000);
    SendMessageW(graph->window, kGraphCommandMessage, kCmdResetFormat, 0);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kYEndOffset), end);
    EXPECT_EQ(TitleOf(*graph, kLabelText3Offset), u"A - B");
    EXPECT_EQ(TitleOf(*graph, kLabelText2Offset), u"Mean of A and B");
}

// A click near a point names its case; a double click then shows it; after
// a data change neither.
TEST_F(BlandAltmanRuns, PopUpUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot(kPair);
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const P& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Row 4: A 15, B 14, mean 14.5, difference 1.
    int32_t index = 0;
    for (int32_t i = 1; i <= r.n; ++i)
        if (r.pointRows[i] == 4) index = i;
    ASSERT_GT(index, 0);
    const int32_t x = view.plot.left + static_cast<int32_t>(std::trunc(
                                           (14.5 - GetRecordDouble(*graph->graph, kXStartOffset)) * view.xScale + 0.5));
    const int32_t y = view.plot.bottom - static_cast<int32_t>(std::trunc(
                                             (1 - GetRecordDouble(*graph->graph, kYStartOffset)) * view.yScale + 0.5));
    EXPECT_TRUE(ClickGraph(*graph, x + 2, y - 2));
    EXPECT_EQ(r.pointedRow, 4);
    EXPECT_NE(GraphPopupText(*graph).find(u"4"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.pointedRow, 0);
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    EXPECT_EQ(r.popup, nullptr);
    QvReleaseTestClock();
}

TEST_F(BlandAltmanRuns, EscStopsTheRunWithoutAWindow)
{
    std::vector<double> a, b;
    for (int32_t i = 0; i < 20000; ++i) {
        a.push_back(10 + std::fmod(i * 7.3, 101.0));
        b.push_back(11 + std::fmod(i * 3.1, 97.0));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b)}));
    Remember(1, 4, {0, 0, 1, 0, 0});
    const int32_t polls = harness().CountLinePolls(u"BLAND-ALTMAN", kPair);
    ASSERT_GT(polls, 3);
    // The paint's markers poll too, one pass over the points against seven
    // of the computation (reading, ranking, sorting, the sums, the SD, the
    // fit and the copies): the first three quarters of the polls are the
    // computation's.
    for (int32_t poll : {1, polls / 4, polls / 2, 3 * polls / 4}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"BLAND-ALTMAN", kPair, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// --- the paint, read back from SVG ---

class BlandAltmanPictures : public BlandAltmanRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// The horizontal lines of the picture: device row, left and right end.
struct Level {
    int32_t y, left, right;
};

std::vector<Level> LevelsOf(const std::vector<SvgShape>& shapes, bool frame)
{
    std::vector<Level> levels;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line")) {
        if (s.Number("y1") != s.Number("y2") || s.Number("x1") == s.Number("x2")) continue;
        // The frame, its axes and ticks are drawn in the frame colour.
        if ((s.Attribute("style").find("#333333") != std::string::npos) != frame) continue;
        levels.push_back({static_cast<int32_t>(s.Number("y1")),
                          static_cast<int32_t>(std::min(s.Number("x1"), s.Number("x2"))),
                          static_cast<int32_t>(std::max(s.Number("x1"), s.Number("x2")))});
    }
    return levels;
}

// Differences with all options: the equality line at 0 ends in the middle
// of the margin, the mean and both limits reach the plot's right edge with
// their names; three interval bars near the left edge.
TEST_F(BlandAltmanPictures, LevelLinesAndIntervalBars)
{
    ASSERT_TRUE(harness().BuildWorksheet(NinePairs()));
    Remember(1, 0, {1, 1, 0, 0, 1});
    const CapturedGraph* graph = Plot(kPair);
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const std::vector<SvgShape> shapes = Picture(*graph, "ba-levels");
    const P& r = RecordOf(*graph);
    // The SVG is drawn at its own size: the rows come from its own scale,
    // read from the mean and the limits' lines, which are evenly spaced in
    // value (m - 1.96 s, m, m + 1.96 s).
    const std::vector<Level> levels = LevelsOf(shapes, false);
    std::vector<Level> full;
    int32_t rightEdge = 0;
    for (const Level& l : levels) rightEdge = std::max(rightEdge, l.right);
    for (const Level& l : levels)
        if (l.right == rightEdge && l.right - l.left > kWidth / 3) full.push_back(l);
    std::sort(full.begin(), full.end(), [](const Level& a, const Level& b) { return a.y < b.y; });
    // Upper limit, mean, lower limit from the top, evenly spaced; the
    // equality line stops short of the edge.
    ASSERT_EQ(full.size(), 3u);
    const Level& upper = full[0];
    const Level& mean = full[1];
    const Level& lower = full[2];
    EXPECT_NEAR(mean.y - upper.y, lower.y - mean.y, 1);
    // The equality line at 0: its row by the same scale, its right end in
    // the middle of the margin.
    const double unitsPerValue = (lower.y - upper.y) / (r.upperLimit - r.lowerLimit);
    const int32_t zeroY = static_cast<int32_t>(mean.y + r.meanDifference * unitsPerValue + 0.5);
    const Level* equality = nullptr;
    for (const Level& l : levels)
        if (std::abs(l.y - zeroY) <= 1 && l.right < rightEdge) equality = &l;
    ASSERT_NE(equality, nullptr);
    // The plot's X extent in SVG units is mean.left - 1 .. rightEdge + 1.
    const double plotLeft = mean.left - 1, plotRight = rightEdge + 1;
    const double xStart = GetRecordDouble(*graph->graph, kXStartOffset);
    const double xEnd = GetRecordDouble(*graph->graph, kXEndOffset);
    const double labelColumn = r.xMaxData + (r.xMax - r.xMaxData) / 2;
    const double expectedEnd = plotLeft + (labelColumn - xStart) * (plotRight - plotLeft) / (xEnd - xStart);
    EXPECT_NEAR(equality->right, expectedEnd, 2);
    // The names of the lines at the right edge.
    int32_t names = 0;
    for (const SvgShape& s : distplots_svg::Named(shapes, "text"))
        if (s.text == "Mean" || s.text == "-1.96 SD" || s.text == "+1.96 SD") ++names;
    EXPECT_EQ(names, 3);
    // Three interval bars: vertical lines near the left edge.
    std::vector<int32_t> bars;
    int32_t lineWidth = 0;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line")) {
        if (s.Number("x1") != s.Number("x2") || s.Number("y1") == s.Number("y2")) continue;
        const double x = s.Number("x1");
        if (x > plotLeft && x < plotLeft + (plotRight - plotLeft) / 10) {
            bars.push_back(static_cast<int32_t>(x));
            const std::string& style = s.Attribute("style");
            const size_t at = style.find("stroke-width:");
            if (at != std::string::npos) lineWidth = std::atoi(style.c_str() + at + 13);
        }
    }
    std::sort(bars.begin(), bars.end());
    bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
    // The mean's interval (-1.35 .. 0.68) meets the lower limit's (up to
    // -1.12): its bar stands two line widths to the right of the limits'.
    ASSERT_EQ(bars.size(), 2u);
    ASSERT_GT(lineWidth, 0);
    EXPECT_EQ(bars[1] - bars[0], 2 * lineWidth);
}

// A regression line that leaves the plot at the top is cut at the top
// edge, where it reaches the Y axis' last value.
TEST_F(BlandAltmanPictures, ARegressionLineIsCutAtTheTop)
{
    // Differences rising steeply with the mean, the Y axis held low by a
    // re-run with a stored scale.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {2, 4, 7, 11, 16, 22}),
                                          NumberColumn(u"B", {1, 2, 3, 4, 5, 6})}));
    Remember(1, 1, {0, 0, 1, 0, 0});
    const CapturedGraph* graph = Plot(kPair);
    ASSERT_NE(graph, nullptr);
    const P& r = RecordOf(*graph);
    ASSERT_TRUE(r.regressionValid);
    // The stored Y axis ends at 8: the line y = a + b x passes it.
    SetRecordDouble(*graph->graph, kYEndOffset, 8);
    SetRecordDouble(*graph->graph, kYStepOffset, 2);
    SetRecordInt32(*graph->graph, kYTickCountOffset, 5);
    const double topX = (8 - r.regression.intercept) / r.regression.slope;
    ASSERT_LT(topX, r.xMaxData);
    const std::vector<SvgShape> shapes = Picture(*graph, "ba-regression");
    // The X axis as its tick labels place it.
    std::vector<std::pair<double, double>> ticks;
    for (const SvgShape& s : distplots_svg::Named(shapes, "text")) {
        char* end = nullptr;
        const double value = std::strtod(s.text.c_str(), &end);
        if (!s.text.empty() && end && *end == 0 && s.Attribute("text-anchor") == "middle")
            ticks.push_back({value, s.Number("x")});
    }
    ASSERT_GE(ticks.size(), 2u);
    const double unitsPerX = (ticks.back().second - ticks.front().second) / (ticks.back().first - ticks.front().first);
    const double expectedX = ticks.front().second + (topX - ticks.front().first) * unitsPerX;
    // The regression line: the one sloping line; its upper end where it
    // reaches the Y axis' last value, its lower end at the first x.
    bool cut = false;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line")) {
        if (s.Number("x1") == s.Number("x2") || s.Number("y1") == s.Number("y2")) continue;
        const bool firstUp = s.Number("y1") < s.Number("y2");
        const double upperX = firstUp ? s.Number("x1") : s.Number("x2");
        EXPECT_NEAR(upperX, expectedX, 2);
        const double lowerX = firstUp ? s.Number("x2") : s.Number("x1");
        EXPECT_NEAR(lowerX, ticks.front().second + (r.xMin - ticks.front().first) * unitsPerX, 2);
        cut = true;
    }
    EXPECT_TRUE(cut);
    PaintGraph(*graph);
}

} // namespace
