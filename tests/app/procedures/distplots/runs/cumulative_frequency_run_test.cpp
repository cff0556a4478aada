// The cumulative frequency distribution run headless as a script line with
// its three keywords, as a menu command with its dialog answered (with
// subgroups) and as re-runs of its saved item: the percentages, means and
// standard deviations against R (r/cumulative_frequency.R) at 1e-10, the
// fixed percentage axis with the remembered settings, the legend of the
// subgroups, the stored block, the pages of bad input, Esc, the paint read
// back from SVG (polygon, markers and the normal curve at their device
// positions) and the pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/document/recent_commands.h"
#include "app/framework/script_settings.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/cumulative_frequency.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/menu.h"
#include "platform/testing.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "common/test_folder.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
namespace B = CumulativeFrequencyBlock;
using P = CumulativeFrequencyParameters;

// Relative for expected values above 1 in size, absolute below that; ExpectNear does the scaling.
constexpr double kTolerance = 1e-10;

// The allowed difference is 1e-10 times the larger of 1 and the expected size: 8.75e-9 for an
// expected 87.5, but 1e-10 for an expected 0, where a purely relative bound would demand an exact
// match.
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The cast is unchecked, so the graph must come from a cumulative frequency run. The result refers
// to the graph's own record, which is why the tests finish reading it before they close the
// results windows.
P& RecordOf(const CapturedGraph& graph) { return *static_cast<P*>(graph.parameters); }

// Decodes a name stored as UTF-16, low byte first, in a field of 528 bytes, so at most 264
// characters. It stops at the first zero unit, at the end of the field or at the end of the blob,
// whichever comes first.
std::u16string BlockName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    // Testing i + 1 rather than i makes sure that both bytes of a character lie inside the field
    // and the blob.
    for (uint32_t i = offset; i + 1 < offset + 528 && i + 1 < blob.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

// The percentages of one group as the record gives them, in sorted order.
std::vector<double> GroupPercentages(const P& r, int32_t group)
{
    std::vector<double> out;
    // Group 0 stands for the whole sample. Group numbers start at 1 but subgroupStatistics starts
    // at 0, hence the minus 1.
    const int32_t count = group == 0 ? r.n : r.subgroupStatistics[group - 1].count;
    int32_t k = 0;
    // The rank k advances on the group's own points alone. In the twelve values below, -1 is
    // second in the sorted sample but first in "b", so with an offset of 0.5 it gets 100 * (1 -
    // 0.5)/5 = 10.
    for (int32_t i = 1; i <= r.n; ++i) {
        if (group != 0 && r.pointSubgroups[i] != group) continue;
        out.push_back(CumulativePercentage(r, ++k, count));
    }
    return out;
}

// Walks the record in its sorted order, so the values of a subgroup come out ascending too and
// pair up by position with GroupPercentages.
std::vector<double> GroupValues(const P& r, int32_t group)
{
    std::vector<double> out;
    for (int32_t i = 1; i <= r.n; ++i)
        if (group == 0 || r.pointSubgroups[i] == group) out.push_back(CumulativeFrequencyValueAt(r, i));
    return out;
}

// The size check comes first because the loop indexes both vectors. A failed ASSERT leaves this
// helper but not the calling test, which goes on with its next check.
void ExpectSeries(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) ExpectNear(actual[i], expected[i], what);
}

// Ties, negative values and two subgroups of unequal size: "a" 7, "b" 5.
const std::vector<double> kTwelve = {3.5, -2, 0, 7.25, 3.5, 1, -0.5, 12, 4, 2.5, 6, -1};
// Paired with kTwelve by row: the two values of 3.5 both fall in "a", so the tie stays within one
// subgroup.
const std::vector<std::u16string> kGroups = {u"a", u"a", u"b", u"a", u"a", u"b", u"a", u"b", u"a", u"b", u"a", u"b"};

// Runs the procedure by script line (Plot) or by menu and dialog (PlotBySubgroups), from settings
// that SetUp puts into a known state.
class CumulativeRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        // A line that omits a keyword takes the remembered setting, and runs can change what is
        // remembered. Without these writes a test that relies on the normal curve being on could
        // depend on the test before it.
        WriteScriptSetting(ScriptSetting::CumulativeNormalCurve, 1);
        WriteScriptSetting(ScriptSetting::CumulativePolygon, 1);
        WriteScriptSetting(ScriptSetting::CumulativeAllPoints, 0);
        // The fields are step, decimals, tick count and minor tick code. Step and count must
        // agree: 6 ticks at a step of 20 span 0 to 100.
        SetRememberedCumulativeYAxis(RememberedAxisSettings{20, 0, 6, 3});
    }
    // For runs that should succeed: an unanswered dialog or a page of text counts as a failure
    // here. These are EXPECTs, so the caller must still test the returned pointer for null.
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"CUMULATIVE", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
        return capture.LastGraph();
    }
    // The menu road with the subgroup variable chosen through the
    // dialog's Subgroups button.
    const CapturedGraph* PlotBySubgroups(RunCapture& menu, bool points)
    {
        // The run goes into the caller's capture and not into the fixture's, so its results have
        // to be read from there.
        harness().RunMenuCommand(ID_GRAPHS_CUMULATIVE_FREQUENCY_DISTRIBUTION, IDD_CUMULATIVE_DISTRIBUTION, menu,
                                 [points](HWND dialog) {
                                     SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
                                     CheckDlgButton(dialog, IDC_PROC_OPTION_3, points ? BST_CHECKED : BST_UNCHECKED);
                                     // The answer for the subgroup dialog has to be queued before
                                     // the button message is sent: SendMessageW does not return
                                     // until the message is handled, so the inner dialog opens and
                                     // closes within that call.
                                     QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
                                     QvAnswerSetText(IDC_PROC_VARIABLE, u"G");
                                     QvAnswerPress(IDOK);
                                     SendMessageW(dialog, WM_COMMAND, IDC_PROC_SUBGROUP, 0);
                                 });
        // Message boxes are deliberately not checked here, because the test with 33 subgroups
        // expects one.
        EXPECT_TRUE(menu.unansweredDialogs.empty());
        return menu.LastGraph();
    }
};

// r/cumulative_frequency.R: 100 * (k - offset)/n, mean and sd; the offset
// 0.5 only with the normal curve and a usable SD.
TEST_F(CumulativeRuns, PercentagesEqualR)
{
    // The normal member is the keyword's text, "0" or "1"; offset is the rank offset that the run
    // should settle on.
    struct Case {
        const char* what;
        std::vector<double> values;
        const char16_t* normal;
        std::vector<double> percent;
        double mean, sd, offset;
    };
    // For the first of four values the offset turns 100 * 1/4 = 25 into 100 * (1 - 0.5)/4 = 12.5,
    // and the last drops from 100 to 87.5, so the points lie symmetrically about 50%.
    const std::vector<Case> cases = {
        {"1, 2, 3, 4, the polygon alone", {1, 2, 3, 4}, u"0", {25, 50, 75, 100}, 2.5, 1.2909944487358056, 0},
        {"1, 2, 3, 4 with the normal curve", {1, 2, 3, 4}, u"1", {12.5, 37.5, 62.5, 87.5}, 2.5,
         1.2909944487358056, 0.5},
        // SD 0: no normal curve, so no offset.
        {"5, 5, 5", {5, 5, 5}, u"1", {33.333333333333336, 66.666666666666671, 100}, 5, 0, 0},
        {"twelve with ties and negatives", kTwelve, u"0",
         {100.0 / 12, 200.0 / 12, 300.0 / 12, 400.0 / 12, 500.0 / 12, 600.0 / 12, 700.0 / 12, 800.0 / 12,
          900.0 / 12, 1000.0 / 12, 1100.0 / 12, 100},
         3.0208333333333335, 4.0006509886933816, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.values)}));
        const CapturedGraph* graph = Plot({{u"PLOTNORMALCURVE", c.normal}, {u"VARIABLE", u"X"}});
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        // Records what was asked for, not what can be drawn: for 5, 5, 5 it stays 1 while
        // normalUsable is 0.
        EXPECT_EQ(r.normalCurve, c.normal[0] == u'1' ? 1 : 0);
        EXPECT_EQ(r.hasSubgroups, 0);
        ExpectNear(r.mean, c.mean, "mean");
        ExpectNear(r.sd, c.sd, "sd");
        // Exact comparison is fine here, since 0 and 0.5 have exact binary values.
        EXPECT_EQ(r.rankOffset, c.offset);
        // Depends on the SD alone; the cases that switch the curve off still expect 1.
        EXPECT_EQ(r.normalUsable, c.sd != 0 ? 1 : 0);
        ExpectSeries(GroupPercentages(r, 0), c.percent, "percent");
        // The expected order is made from a copy, because the case's values must keep the order in
        // which they were put into the worksheet.
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        ExpectSeries(GroupValues(r, 0), sorted, "sorted");
        EXPECT_EQ(r.lowest, sorted.front());
        EXPECT_EQ(r.highest, sorted.back());
        // Closed only after the last read of r, which refers to this graph's record.
        harness().CloseResultsWindows();
    }
}

// 100 * pnorm((x - m)/s) of R at the sample's and at each subgroup's mean
// and SD (tapply), and no curve for an SD of 0.
TEST_F(CumulativeRuns, TheNormalDistributionFunctionEqualsR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4})}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const P& r = RecordOf(*graph);
    // At 1 the standardised value is (1 - 2.5)/1.29099 = -1.1619, which gives 12.26%. The sample
    // is symmetric about 2.5, so the results at 1 and 4 add up to 100.
    const struct {
        double x, percent;
    } points[] = {{1, 12.263905840338643}, {2.5, 50}, {4, 87.736094159661363}};
    for (const auto& point : points) {
        // Starts outside 0 to 100, so a call that reports success without setting the result
        // cannot pass.
        double percent = -1;
        ASSERT_TRUE(CumulativeNormalPercentage(r, 0, point.x, percent));
        ExpectNear(percent, point.percent, "pnorm");
    }
    double percent = 0;
    // Group 1 is a valid number only in a record with subgroups; here the function must refuse it
    // rather than read empty statistics.
    EXPECT_FALSE(CumulativeNormalPercentage(r, 1, 2.5, percent)) << "no subgroups";
    harness().CloseResultsWindows();

    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    // The curve is switched on by the fixture, so the refusal comes from the SD of 0, by which the
    // formula would have to divide.
    EXPECT_FALSE(CumulativeNormalPercentage(RecordOf(*graph), 0, 5, percent));
}

// The subgroups from the dialog: each group's percentages of its own
// count, means and SDs (tapply), the legend titled by the subgroup
// variable, the options remembered and the command filed.
TEST_F(CumulativeRuns, SubgroupsFromTheMenuCommand)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve), TextColumn(u"G", kGroups)}));
    // Emptied first, so that the entry found at position 0 below can only be the one this run
    // filed.
    ClearRecentCommands();
    RunCapture menu;
    const CapturedGraph* graph = PlotBySubgroups(menu, true);
    ASSERT_NE(graph, nullptr);
    const P& r = RecordOf(*graph);
    ASSERT_EQ(r.hasSubgroups, 1);
    ASSERT_EQ(r.subgroupCount, 2);
    // Names are indexed from 1, like the group numbers, whereas subgroupStatistics is indexed from
    // 0.
    EXPECT_EQ(std::u16string(r.subgroupNames[1].data()), u"a");
    EXPECT_EQ(std::u16string(r.subgroupNames[2].data()), u"b");
    EXPECT_EQ(r.allPoints, 1);
    EXPECT_EQ(r.rankOffset, 0.5);
    // With the shared offset of 0.5 the first percentage is 100 * 0.5/7 = 7.142857 in "a" and 100
    // * 0.5/5 = 10 in "b". The largest value of a group therefore stays below 100%.
    const struct {
        int32_t count;
        double mean, sd, atThree;
        std::vector<double> sorted, percent;
    } groups[] = {
        {7, 3.1071428571428572, 3.3098877840279028, 48.708827765342875, {-2, -0.5, 3.5, 3.5, 4, 6, 7.25},
         {7.1428571428571432, 21.428571428571427, 35.714285714285715, 50, 64.285714285714292, 78.571428571428569,
          92.857142857142861}},
        {5, 2.8999999999999999, 5.2488093888042844, 50.760016448924738, {-1, 0, 1, 2.5, 12}, {10, 30, 50, 70, 90}},
    };
    for (int32_t g = 1; g <= 2; ++g) {
        SCOPED_TRACE(g);
        const auto& e = groups[g - 1];
        EXPECT_EQ(r.subgroupStatistics[g - 1].count, e.count);
        ExpectNear(r.subgroupStatistics[g - 1].mean, e.mean, "mean");
        ExpectNear(r.subgroupStatistics[g - 1].sd, e.sd, "sd");
        // The finished record must hold 0 in the sum field; the result is carried by mean and sd.
        EXPECT_EQ(r.subgroupStatistics[g - 1].sum, 0);
        ExpectSeries(GroupValues(r, g), e.sorted, "sorted");
        ExpectSeries(GroupPercentages(r, g), e.percent, "percent");
        double percent = 0;
        ASSERT_TRUE(CumulativeNormalPercentage(r, g, 3, percent));
        ExpectNear(percent, e.atThree, "pnorm at 3");
    }
    LegendSpec legend{};
    ReadLegendSpec(*graph->graph, legend);
    EXPECT_EQ(legend.present, 1);
    EXPECT_EQ(legend.anchor, kAnchorBottomRight);
    EXPECT_EQ(legend.initialised, 1);
    EXPECT_EQ(std::u16string(legend.entries[0]), u"G");
    // SetUp stored 0, so a 1 here shows that the ticked box of the dialog was written back.
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::CumulativeAllPoints), 1);
    EXPECT_EQ(BlockName(graph->blob, B::Subgroups), u"G");
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_CUMULATIVE_FREQUENCY_DISTRIBUTION));
    // No output is compared; this makes sure that a graph with subgroups and a legend can be
    // painted at all. The pictures are checked further down.
    PaintGraph(*graph);
}

// More than 32 subgroups: the reader's warning and one curve for all.
TEST_F(CumulativeRuns, MoreThanThirtyTwoSubgroupsGiveOneCurve)
{
    std::vector<double> x;
    std::vector<std::u16string> g;
    // One group more than the limit, with one value each. The names differ throughout: i = 0 gives
    // "gAa", 25 gives "gZa", 26 starts again with "gAb" and 32 gives "gGb".
    for (int32_t i = 0; i < 33; ++i) {
        x.push_back(i);
        g.push_back(u"g" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                    std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), TextColumn(u"G", g)}));
    RunCapture menu;
    const CapturedGraph* graph = PlotBySubgroups(menu, false);
    ASSERT_NE(graph, nullptr);
    // The warning does not stop the run: a graph is still made, with the subgroups dropped and all
    // 33 values kept.
    EXPECT_FALSE(menu.messageBoxes.empty());
    const P& r = RecordOf(*graph);
    EXPECT_EQ(r.hasSubgroups, 0);
    EXPECT_EQ(r.n, 33);
}

// The Y axis: 0..100 with the remembered step, decimals, ticks and minor
// ticks, which an edit of a graph's axis in the Format graph dialog
// changes for the next run.
TEST_F(CumulativeRuns, ThePercentageAxisFollowsTheRememberedSettings)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve)}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const GraphRecord& g = *graph->graph;
    EXPECT_EQ(GetRecordInt32(g, kYScaleKindOffset), kScaleLinear);
    EXPECT_EQ(GetRecordDouble(g, kYStartOffset), 0);
    EXPECT_EQ(GetRecordDouble(g, kYEndOffset), 100);
    EXPECT_EQ(GetRecordDouble(g, kYStepOffset), 20);
    EXPECT_EQ(GetRecordInt32(g, kYTickCountOffset), 6);
    EXPECT_EQ(GetRecordInt32(g, kYMinorTickCodeOffset), 3);
    // The ends of the X axis are chosen by the run, so the test asks only that they enclose the
    // data, which reach from -2 to 12.
    EXPECT_LE(GetRecordDouble(g, kXStartOffset), -2);
    EXPECT_GE(GetRecordDouble(g, kXEndOffset), 12);
    WCHAR title[kLabelTextCapacity] = {};
    // Label text 3 is the title of the Y axis and label text 2, read next into the same buffer,
    // that of the X axis.
    GetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Cumulative frequency (%)");
    GetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"X");
    harness().CloseResultsWindows();

    // Must come before the next run, which reads the remembered values. They differ from the first
    // set in all four fields and again span the axis: 4 intervals of 25 make 100.
    SetRememberedCumulativeYAxis(RememberedAxisSettings{25, 1, 5, 4});
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::CumulativeAxisStep), 25);
    graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kYStepOffset), 25);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kYDecimalsOffset), 1);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kYTickCountOffset), 5);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kYMinorTickCodeOffset), 4);
}

// Follows one filtered run into three places: the information page, the saved item and the bytes
// of its stored block.
TEST_F(CumulativeRuns, TheInformationPageAndTheStoredBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve)}));
    // POLYGON and PLOTALLPOINTS are given the opposite of what SetUp stored, so the block shows
    // that keywords override the settings. PLOTNORMALCURVE is left out and must come from the
    // setting, 1.
    const CapturedGraph* graph =
        Plot({{u"VARIABLE", u"X"}, {u"FILTER", u"X<>4"}, {u"POLYGON", u"0"}, {u"PLOTALLPOINTS", u"1"}});
    ASSERT_NE(graph, nullptr);
    const P& r = RecordOf(*graph);
    // The filter removes the single 4 from the twelve values.
    EXPECT_EQ(r.n, 11);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(info.parsed.ValueOf(u"Filter"), u"X<>4");
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"11");
    EXPECT_EQ(info.parsed.ValueOf(u"Lowest value"), Fmt(-2));
    EXPECT_EQ(info.parsed.ValueOf(u"Highest value"), Fmt(12));
    // Compares the page with the record, so it tests the display alone; the mean and SD themselves
    // are held against R in the tests above.
    EXPECT_EQ(info.parsed.ValueOf(u"Arithmetic mean"), Fmt(r.mean));
    EXPECT_EQ(info.parsed.ValueOf(u"Standard deviation"), Fmt(r.sd));

    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kCumulativeFrequencyType);
    EXPECT_EQ(graph->item->kind, 1);
    // The item's name joins variable and filter with a semicolon.
    EXPECT_EQ(std::u16string(graph->item->name), u"X; X<>4") << Utf8(graph->item->name);
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Variable), u"X");
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"X<>4");
    EXPECT_EQ(graph->blob[B::NormalCurve], 1);
    EXPECT_EQ(graph->blob[B::Polygon], 0);
    EXPECT_EQ(graph->blob[B::AllPoints], 1);
    // Outside the option bytes, the parameter area from byte 1056 on must be zero, so that
    // leftover memory never gets into a saved block. The range also relies on nothing but options
    // lying between NormalCurve and AllPoints.
    for (uint32_t i = 1056; i < kParameterAreaSize; ++i)
        if (i < B::NormalCurve || i > B::AllPoints) {
            ASSERT_EQ(graph->blob[i], 0) << i;
        }
}

// Each case leaves fewer than three usable numbers: two, none, none and two. Three are enough, as
// the runs with 5, 5, 5 show.
TEST_F(CumulativeRuns, BadInputGivesItsPageAndNoWindow)
{
    // pageText is searched for in the raw HTML, so the greater-than sign of the filter has to be
    // given in its escaped form.
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* pageText;
    } cases[] = {
        {"two values", {NumberColumn(u"X", {4, 5, kMissingReal})}, {{u"VARIABLE", u"X"}}, "X"},
        {"an empty column", {NumberColumn(u"X", {kMissingReal, kMissingReal})}, {{u"VARIABLE", u"X"}}, "X"},
        {"texts only", {TextColumn(u"X", {u"a", u"b", u"c"})}, {{u"VARIABLE", u"X"}}, "X"},
        {"a filter that selects two values", {NumberColumn(u"X", {1, 2, 7, 8})},
         {{u"VARIABLE", u"X"}, {u"FILTER", u"X>5"}}, "X&gt;5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        // Runs the line directly because Plot would report the expected page as a failure.
        RunIntoCapture(u"CUMULATIVE", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        // Has to be fatal, since the next lines index the first page.
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find("Cumulative frequency distribution"), std::string::npos);
        EXPECT_NE(capture.pages[0].html.find(c.pageText), std::string::npos) << capture.pages[0].html;
        harness().CloseResultsWindows();
    }
}

// A re-run without edit keeps the stored X axis; a stored graph without a
// Y axis gets the fixed 0..100 by 20 whatever is remembered; with an edit
// the dialog's choices are stored and the axes set again.
TEST_F(CumulativeRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve)}));
    const CapturedGraph* first = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(first, nullptr);
    // Item and blob are copied because they are used for the re-runs after the first graph's
    // windows are closed.
    const SavedAnalysis item = *first->item;
    // An axis this data would not lead to by itself, yet consistent: -50 to 50 by 25 makes 5
    // ticks. Finding it again proves that it was kept and not computed anew.
    SetRecordDouble(*first->graph, kXStartOffset, -50);
    SetRecordDouble(*first->graph, kXEndOffset, 50);
    SetRecordDouble(*first->graph, kXStepOffset, 25);
    SetRecordInt32(*first->graph, kXTickCountOffset, 5);
    // Marks the Y axis as not set. The step of 7 is there to be discarded with it.
    SetRecordInt32(*first->graph, kYScaleKindOffset, kScaleNotSet);
    SetRecordDouble(*first->graph, kYStepOffset, 7);
    std::vector<uint8_t> blob = first->blob;
    // The edits were made in the live record only; this puts them into the copied blob, and it has
    // to happen before the windows close.
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();
    // Different from both the stored step of 7 and the fixed 20, so the step found after a re-run
    // tells which source was used.
    SetRememberedCumulativeYAxis(RememberedAxisSettings{10, 0, 11, 1});

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    // The re-run stays tied to the saved item it was started from and does not take a new id.
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    const GraphRecord& g = *kept.graphs[0].graph;
    EXPECT_EQ(GetRecordDouble(g, kXStartOffset), -50);
    EXPECT_EQ(GetRecordDouble(g, kXEndOffset), 50);
    EXPECT_EQ(GetRecordInt32(g, kYScaleKindOffset), kScaleLinear);
    EXPECT_EQ(GetRecordDouble(g, kYStepOffset), 20);
    EXPECT_EQ(GetRecordInt32(g, kYTickCountOffset), 6);
    EXPECT_EQ(GetRecordInt32(g, kYMinorTickCodeOffset), 3);
    harness().CloseResultsWindows();

    RunCapture edited;
    // Queued before Rerun, because the dialog opens and must be answered inside that call.
    QvAnswerDialog(IDD_CUMULATIVE_DISTRIBUTION);
    QvAnswerSetCheck(IDC_PROC_OPTION_1, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).normalCurve, 0);
    // Switching the curve off also takes away the offset, so the percentages of the same data
    // change with this option.
    EXPECT_EQ(RecordOf(edited.graphs[0]).rankOffset, 0);
    EXPECT_EQ(edited.graphs[0].blob[B::NormalCurve], 0);
    // The stored end of 50 is gone, since an edit sets the X axis from the data again, and the Y
    // step now comes from the remembered 10.
    EXPECT_LT(GetRecordDouble(*edited.graphs[0].graph, kXEndOffset), 50);
    EXPECT_EQ(GetRecordDouble(*edited.graphs[0].graph, kYStepOffset), 10);
}

// A block from elsewhere: option bytes of any value count as on, an
// unterminated name is cut at its field.
TEST_F(CumulativeRuns, AForeignBlockIsReadSafely)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve)}));
    const CapturedGraph* first = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    harness().CloseResultsWindows();
    // Neither 0 nor 1; the record must still hold a plain 1 after the re-run.
    blob[B::AllPoints] = 0x7F;
    // Fills the whole field with 264 letters and no terminating zero, so a reader that waits for a
    // zero would run on into the bytes behind it.
    for (uint32_t i = B::Subgroups; i < B::Subgroups + 528; i += 2) blob[i] = 'Z', blob[i + 1] = 0;
    RunCapture unknown;
    EXPECT_FALSE(harness().Rerun(item, blob, false, unknown)) << "an unknown subgroup variable";
    EXPECT_TRUE(unknown.graphs.empty());
    // Either a page or a message box will do, but the refusal must not be silent.
    EXPECT_FALSE(unknown.pages.empty() && unknown.messageBoxes.empty()) << "the run says why";
    harness().CloseResultsWindows();
    // An all-zero field means no subgroup variable. The same blob then runs, which shows that the
    // name alone caused the refusal.
    for (uint32_t i = B::Subgroups; i < B::Subgroups + 528; ++i) blob[i] = 0;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(rerun.graphs[0]).allPoints, 1);
}

// Esc at the computation's polls: no window, no page.
TEST_F(CumulativeRuns, EscStopsTheRunWithoutAWindow)
{
    // Enough values to make the computation poll several times. They are spread over 10 to 111
    // with repeats out of order: i = 14 gives 102.2, less 101, plus 10, so 11.2.
    std::vector<double> x;
    for (int32_t i = 0; i < 20000; ++i) x.push_back(10 + std::fmod(i * 7.3, 101.0));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const std::vector<Parameter> line = {{u"VARIABLE", u"X"}, {u"PLOTALLPOINTS", u"1"}};
    // Counts the polls of the complete line, painting included, which is why the paint is measured
    // separately below.
    const int32_t polls = harness().CountLinePolls(u"CUMULATIVE", line);
    const CapturedGraph* graph = Plot(line);
    ASSERT_NE(graph, nullptr);
    // Without this the paint could use what is cached and would poll less than the first paint of
    // a run.
    DiscardGraphCache(graph->state);
    const uint64_t before = LongOperationPollCount();
    PaintGraph(*graph);
    const int32_t paintPolls = static_cast<int32_t>(LongOperationPollCount() - before);
    harness().CloseResultsWindows();
    // Makes the poll numbers below meaningful: with more than 3 polls in total, a third of them is
    // at least 1.
    ASSERT_GT(polls - paintPolls, 3);
    // Stops at the first poll, at about one and two thirds, and at the last one before the paint.
    // With 30 polls of which 6 paint, these are 1, 10, 20 and 24.
    for (int32_t poll : {1, polls / 3, 2 * polls / 3, polls - paintPolls}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        // Starts at -1 so that the 0 expected below must have been written by the call.
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"CUMULATIVE", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// Spoils the Y title and the end of the Y axis, then expects the reset to bring back the values
// that a new graph gets.
TEST_F(CumulativeRuns, ResetFormatSetsTheAxesAgain)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve)}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    SetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideView(u"changed"));
    SetRecordDouble(*graph->graph, kYEndOffset, 1000);
    // Sent and not posted, so the reset is complete when the record is read on the next line.
    SendMessageW(graph->window, kGraphCommandMessage, kCmdResetFormat, 0);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kYEndOffset), 100);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Cumulative frequency (%)");
}

// The pop-up of stacked points is the first of them; the double click's
// request; nothing after the data change.
TEST_F(CumulativeRuns, PopUpOfAPointUntilTheDataChange)
{
    // Whether the data changed after the run is a matter of time stamps. A clock moved by hand
    // puts worksheet, run and change at distinct times, however fast the test runs.
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {8, 2, 8, 5})}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"PLOTNORMALCURVE", u"0"}});
    ASSERT_NE(graph, nullptr);
    // The click positions are worked out from the view's plot area and scales, so the graph is
    // painted first.
    PaintGraph(*graph);
    P& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Sorted, the values are 2, 5, 8, 8. The third has 100 * 3/4 = 75%, without an offset because
    // the curve is off, and shares its x with the fourth at 100%.
    const POINT third = CumulativeFrequencyDevicePoint(view.plot, GetRecordDouble(*graph->graph, kXStartOffset),
                                                       GetRecordDouble(*graph->graph, kYStartOffset), view.xScale,
                                                       view.yScale, r.sortedValues[3], CumulativePercentage(r, 3, 4));
    EXPECT_TRUE(ClickGraph(*graph, third.x, third.y));
    EXPECT_EQ(r.pointedRow, r.valueRows[3]);
    // The value 8 stands in rows 1 and 3, and the test does not prescribe which of them is sorted
    // first.
    EXPECT_TRUE(r.pointedRow == 1 || r.pointedRow == 3);
    EXPECT_NE(GraphPopupText(*graph).find(r.pointedRow == 1 ? u"1" : u"3"), std::u16string::npos);
    // The position -1, -1 asks again for the point already picked; the click outside the plot that
    // follows clears the pick.
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.pointedRow, 0);
    // Picks the point again, so that the refusals below are due to the data change and not to an
    // empty pick.
    EXPECT_TRUE(ClickGraph(*graph, third.x, third.y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, third.x, third.y));
    EXPECT_EQ(r.popup, nullptr);
    // Gives the clock back, so that later tests do not run on the halted time.
    QvReleaseTestClock();
}

// A paint during another computation leaves its Esc, throttle and stop
// hint as they were.
TEST_F(CumulativeRuns, APaintLeavesTheLongOperationStateAsItWas)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve)}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"PLOTALLPOINTS", u"1"}});
    ASSERT_NE(graph, nullptr);
    const int32_t cursor = CurrentCursorKind();
    PaintGraph(*graph);
    EXPECT_EQ(CurrentCursorKind(), cursor);
    // Stands in for a computation that is in progress while the window gets painted.
    BeginLongOperation(-1, true);
    LongOperation.CancelRequested = true;
    // Two recognisable values that differ from each other, so that a reset, an increment or a swap
    // of the throttles would show.
    LongOperation.PollThrottle[0] = 0x5A5A;
    LongOperation.PollThrottle[1] = 0xA5A5;
    const LongOperationState before = LongOperation;
    // Forces the paint to compute afresh, which is where it could disturb the state of the outer
    // operation.
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    EXPECT_TRUE(LongOperation.CancelRequested);
    EXPECT_EQ(LongOperation.PollThrottle[0], before.PollThrottle[0]);
    EXPECT_EQ(LongOperation.PollThrottle[1], before.PollThrottle[1]);
    EXPECT_EQ(LongOperation.StartTick, before.StartTick);
    // Ends the operation begun above, whose pending cancel must not reach later tests.
    EndLongOperation();
}

// --- the paint, read back from SVG ---

class CumulativePictures : public CumulativeRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        // Sets the marker style of the first four groups to a filled circle, because MarkersOf
        // finds markers by looking for ellipses.
        for (int32_t g = 0; g < 4; ++g) GraphStyleTable(*graph.graph)[500 + g] = kMarkerFilledCircle;
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// Cuts the centres to whole units while PolylinesOf rounds, so the two can differ by 1 for the
// same point; the comparisons allow 1.01 for that.
std::vector<POINT> MarkersOf(const std::vector<SvgShape>& shapes)
{
    std::vector<POINT> markers;
    for (const SvgShape& s : distplots_svg::Named(shapes, "ellipse"))
        markers.push_back({static_cast<LONG>(s.Number("cx")), static_cast<LONG>(s.Number("cy"))});
    return markers;
}

// The polylines of the picture as point lists.
std::vector<std::vector<POINT>> PolylinesOf(const std::vector<SvgShape>& shapes)
{
    std::vector<std::vector<POINT>> lines;
    for (const SvgShape& s : distplots_svg::Named(shapes, "polyline")) {
        std::vector<POINT> points;
        const std::string text = s.Attribute("points");
        double x = 0, y = 0;
        int used = 0;
        // The %n stores how many characters were read and is not counted in the result, so 2 means
        // a full pair. For "10,20 30,40" the steps are 5 and then 6 with the blank, and at the end
        // of the text the scan fails and ends the loop.
        for (const char* at = text.c_str(); std::sscanf(at, " %lf,%lf%n", &x, &y, &used) == 2; at += used)
            points.push_back({static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
        lines.push_back(points);
    }
    return lines;
}

// 1, 2, 3, 4 with polygon, points and the normal curve: the markers at
// (value, 12.5 .. 87.5) on a 0..100 axis whose device map the markers
// give; the polygon through them; the normal curve passes 50% at 2.5.
TEST_F(CumulativePictures, PolygonPointsAndNormalCurveAtTheirPositions)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4})}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"PLOTALLPOINTS", u"1"}});
    ASSERT_NE(graph, nullptr);
    const std::vector<SvgShape> shapes = Picture(*graph, "cumulative");
    const std::vector<POINT> markers = MarkersOf(shapes);
    ASSERT_EQ(markers.size(), 4u);
    const double percent[] = {12.5, 37.5, 62.5, 87.5};
    // Device per unit from the first and last marker.
    const double xs = (markers[3].x - markers[0].x) / 3.0;
    // Negative, because device y grows downwards while the percentage grows upwards.
    const double ys = (markers[3].y - markers[0].y) / (percent[3] - percent[0]);
    // Checks that the two middle markers lie on the map fixed by the outer ones, which holds only
    // if both axes are linear and the percentages equally spaced.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(markers[i].x, markers[0].x + i * xs, 1.01) << i;
        EXPECT_NEAR(markers[i].y, markers[0].y + (percent[i] - percent[0]) * ys, 1.01) << i;
    }
    const auto deviceX = [&](double v) { return markers[0].x + (v - 1) * xs; };
    const auto deviceY = [&](double pc) { return markers[0].y + (pc - percent[0]) * ys; };
    const std::vector<std::vector<POINT>> lines = PolylinesOf(shapes);
    bool polygon = false, normal = false;
    for (const std::vector<POINT>& line : lines) {
        // The lines are told apart by length: the polygon has one point per value, the normal
        // curve is drawn from many more. Lines of other lengths are ignored.
        if (line.size() == 4) {
            polygon = true;
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(line[i].x, markers[i].x, 1.01);
                EXPECT_NEAR(line[i].y, markers[i].y, 1.01);
            }
        } else if (line.size() > 10) {
            normal = true;
            // Where the curve crosses x = 2.5 it stands at 50%.
            for (size_t k = 1; k < line.size(); ++k) {
                if (line[k - 1].x <= deviceX(2.5) && line[k].x >= deviceX(2.5)) {
                    // Interpolates between the two points around x = 2.5. The lower bound of 1
                    // avoids a division by zero when both have the same device x.
                    const double t = (deviceX(2.5) - line[k - 1].x) / std::max<double>(1, line[k].x - line[k - 1].x);
                    EXPECT_NEAR(line[k - 1].y + t * (line[k].y - line[k - 1].y), deviceY(50), 3);
                }
                // With y growing downwards, 0% is the largest allowed y and 100% the smallest, so
                // the two comparisons look reversed.
                EXPECT_LE(line[k].y, deviceY(0) + 1.01);
                EXPECT_GE(line[k].y, deviceY(100) - 1.01);
            }
        }
    }
    EXPECT_TRUE(polygon);
    EXPECT_TRUE(normal);
}

// Two subgroups: two polygons, each ending at its own largest value, and
// markers of both series; equal values draw no normal curve.
TEST_F(CumulativePictures, SubgroupsAndEqualValues)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwelve), TextColumn(u"G", kGroups)}));
    RunCapture menu;
    const CapturedGraph* graph = PlotBySubgroups(menu, true);
    ASSERT_NE(graph, nullptr);
    std::vector<SvgShape> shapes = Picture(*graph, "cumulative-subgroups");
    // Twelve points, and the legend's two line samples with a marker at
    // each end.
    EXPECT_EQ(MarkersOf(shapes).size(), 12u + 4u);
    EXPECT_EQ(PolylinesOf(shapes).size(), 2u + 2u) << "a normal curve and a polygon for each subgroup";
    harness().CloseResultsWindows();

    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    shapes = Picture(*graph, "cumulative-constant");
    // Three values make a polygon of at most three points, so a longer line could only be a normal
    // curve, which must not be drawn for an SD of 0.
    for (const std::vector<POINT>& line : PolylinesOf(shapes)) EXPECT_LE(line.size(), 3u);
}

} // namespace
