// The Mountain plot run headless as a script line (whose dialog opens
// filled with the line's names and is answered here), a menu command with
// its dialog and re-runs of its saved item: the sorted differences, the
// folded percentiles, the extremes and the page's percentiles against R
// (r/mountain_plot.R) at 1e-10, the stored block, the pages of bad input,
// Esc, the pop-up and the paint read back from SVG.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/recent_commands.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/mountain_plot.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
namespace B = MountainPlotBlock;

// The allowance at magnitudes up to 1; ExpectNear widens it in proportion above that.
constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    // The factor never drops below 1, so an expected 0 still leaves 1e-10 instead of demanding
    // equality. An expected 45.83 allows about 4.6e-9, which keeps the relative precision the same
    // for large percentiles.
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The cast checks nothing, so the graph must come from a mountain plot run. The result is the
// graph's own record and not a copy: a reference taken once shows later changes too, such as
// popupRow after a click.
MountainPlotRecord& RecordOf(const CapturedGraph& graph) { return *static_cast<MountainPlotRecord*>(graph.parameters); }

// Reads a name stored as UTF-16, low byte first, in a field of 528 bytes, which is 264 units. It
// ends at the first zero unit, at the field's end or at the blob's end, so a name without a
// terminator is still bounded.
std::u16string BlockName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    // Both bytes of a unit must lie inside the field and the blob, hence i + 1 in each test. A
    // short blob gives a shorter text and no read past its end.
    for (uint32_t i = offset; i + 1 < offset + 528 && i + 1 < blob.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

std::u16string RecordText(const GraphRecord& graph, uint32_t offset)
{
    // The buffer starts as all zeros, so a record text that is empty gives an empty string.
    WCHAR text[kLabelTextCapacity] = {};
    GetRecordText(graph, offset, kLabelTextCapacity, WideSpan(text));
    return text;
}

// "twelve" of r/mountain_plot.R: a reference and two comparison methods.
const std::vector<double> kRef = {5.1, 6.3, 7.0, 8.4, 4.9, 6.6, 7.7, 5.8, 9.1, 6.0, 7.3, 8.8};
// Paired with kRef by position: row 9 gives 9.1 - 9.6 = -0.5, the lowest difference, and row 12
// gives 8.8 - 8.0 = 0.8, the highest. A changed value or a changed order here makes kTwelveA and
// the row checks wrong.
const std::vector<double> kA = {5.3, 6.0, 7.4, 8.1, 5.2, 6.6, 7.2, 6.1, 9.6, 5.7, 7.5, 8.0};
// Rows 3, 5 and 9 all differ from kRef by 0.9, and row 12 gives the lowest, 8.8 - 9.9 = -1.1. Its
// range encloses that of kA, and the case with two comparisons relies on this when it takes both
// axis limits from kTwelveB.
const std::vector<double> kB = {4.6, 6.9, 6.1, 8.9, 4.0, 7.4, 7.9, 5.0, 8.2, 6.8, 7.0, 9.9};

std::vector<Column> TwelveSheet()
{
    return {NumberColumn(u"REF", kRef), NumberColumn(u"A", kA), NumberColumn(u"B", kB)};
}

// R's numbers of one comparison: the sorted differences, the folded
// percentiles, min, max and quantile(type = 5) at 2.5 .. 97.5.
struct Expected {
    // Each vector counts from 0, while the record's arrays count from 1. A folded percentile is
    // 100 (j - 0.5) / n, taken from 100 when above 50: with n = 12, j = 7 gives 54.17 and folds to
    // 45.83. A percentile p interpolates at position n p + 0.5: for kTwelveA the 5th is at 1.1, so
    // -0.5 + 0.1 * 0.1 = -0.49, and positions outside 1 .. n give the extreme. Index 4 is the
    // median.
    std::vector<double> d, folded, percentiles;
};

// mountain("twelve, A", ref, a)
const Expected kTwelveA = {
    {-0.5, -0.40000000000000036, -0.29999999999999982, -0.29999999999999982, -0.20000000000000018,
     -0.20000000000000018, 0, 0.29999999999999982, 0.29999999999999982, 0.30000000000000071, 0.5,
     0.80000000000000071},
    {4.166666666666667, 12.5, 20.833333333333332, 29.166666666666668, 37.5, 45.833333333333336, 45.833333333333336,
     37.5, 29.166666666666671, 20.833333333333329, 12.5, 4.1666666666666714},
    {-0.5, -0.49000000000000005, -0.43000000000000022, -0.29999999999999982, -0.10000000000000009,
     0.30000000000000027, 0.59000000000000041, 0.77000000000000024, 0.80000000000000071}};
// mountain("twelve, B", ref, b)
const Expected kTwelveB = {
    {-1.0999999999999996, -0.80000000000000071, -0.79999999999999982, -0.60000000000000053, -0.5,
     -0.20000000000000018, 0.29999999999999982, 0.5, 0.79999999999999982, 0.90000000000000036, 0.90000000000000036,
     0.90000000000000036},
    kTwelveA.folded,
    {-1.0999999999999996, -1.0699999999999996, -0.89000000000000035, -0.70000000000000018, 0.049999999999999822,
     0.85000000000000009, 0.90000000000000036, 0.90000000000000036, 0.90000000000000036}};
// mountain("three", c(1, 2, 5), c(2, 2, 3)): -1, 0, 2 fold to 16.67, 50, 16.67.
const Expected kThree = {{-1, 0, 2},
                         {16.666666666666668, 50, 16.666666666666671},
                         {-1, -1, -1, -0.75, 0, 1.5, 2, 2, 2}};
// mountain("four", ...): n = 4 has no point at 50.
const Expected kFour = {{-0.5, 0, 0.5, 1}, {12.5, 37.5, 37.5, 12.5}, {-0.5, -0.5, -0.5, -0.25, 0.25, 0.75, 1, 1, 1}};

// mountain("positive", c(3, 4, 7), c(2, 2, 3))
const Expected kPositive = {{1, 2, 4}, kThree.folded, {1, 1, 1, 1.25, 2, 3.5, 4, 4, 4}};

// Checks one comparison of the record against R's numbers. The fatal assertions leave only this
// helper, so the calling test goes on with its other checks after a failure.
void ExpectComparison(const MountainPlotComparison& m, const Expected& e)
{
    // The loop below indexes the expected vectors by the record's n, so a different count has to
    // end the check here, before it reads past their ends.
    ASSERT_EQ(m.n, static_cast<int32_t>(e.d.size()));
    ASSERT_NE(m.differences, nullptr);
    for (int32_t j = 1; j <= m.n; ++j) {
        ExpectNear(m.differences[j], e.d[j - 1], "difference");
        // The folded percentile is not read from the record: it follows from the position j and
        // the count n alone, which is why two comparisons of the same size share one expected
        // list.
        ExpectNear(MountainFoldedPercentile(j, m.n), e.folded[j - 1], "folded percentile");
    }
    ExpectNear(m.minimum, e.d.front(), "minimum");
    ExpectNear(m.maximum, e.d.back(), "maximum");
    for (int32_t k = 0; k < kMountainPercentileCount; ++k) ExpectNear(m.percentiles[k], e.percentiles[k], "percentile");
}

// Runs the procedure with its dialog answered and keeps what came out in the inherited capture.
// The pictures' fixture further down builds on it.
class MountainPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        // The marks setting is saved between runs and some tests turn it off. Putting it to 1
        // before each test makes them independent of their order; the row and pop-up checks need
        // marks on.
        WriteScriptSetting(ScriptSetting::MountainPlotMarks, 1);
    }
    // The line's dialog answered with what it shows.
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters)
    {
        // The answers are queued before the run because the dialog opens and closes inside
        // RunIntoCapture; nothing could answer it afterwards.
        QvAnswerDialog(IDD_VARS_MOUNTAIN);
        QvAnswerPress(IDOK);
        RunIntoCapture(u"MOUNTAINPLOT", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        // A page in place of a graph means the run refused its input, so its text is put into the
        // failure message.
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
        // Answers that were not used up must not reach a dialog of a later run in the same test.
        QvClearDialogAnswers();
        // Null when the run gave no graph. The expectations above do not stop the test, so callers
        // assert the pointer before they use it.
        return capture.LastGraph();
    }
};

TEST_F(MountainPlotRuns, DifferencesFoldedPercentilesAndPercentilesEqualR)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        // A null pointer is itself an expectation: that comparison must have no differences array
        // at all.
        const Expected* first;  // comparison 1, or none
        const Expected* second; // comparison 2, or none
        // The lowest and highest value over both comparisons, as the record keeps them before the
        // graph's axis is laid out around them.
        double axisMinimum, axisMaximum;
    };
    // The differences can be followed by hand: 1 - 2, 2 - 2 and 5 - 3 give -1, 0, 2, and the four
    // pairs give 0.5, -0.5, 0, 1. In the last case 3 - 2, 4 - 2 and 7 - 3 give 1, 2, 4, yet the
    // range is 0 .. 4.
    const std::vector<Case> cases = {
        {"three pairs",
         {NumberColumn(u"REF", {1, 2, 5}), NumberColumn(u"A", {2, 2, 3})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}},
         &kThree, nullptr, -1, 2},
        {"four pairs",
         {NumberColumn(u"REF", {10, 11, 12, 13}), NumberColumn(u"A", {9.5, 11.5, 12, 12})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}},
         &kFour, nullptr, -0.5, 1},
        {"two comparisons", TwelveSheet(),
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}},
         &kTwelveA, &kTwelveB, kTwelveB.d.front(), kTwelveB.d.back()},
        // Comparison 2 alone widens 0 .. 0: the range holds 0.
        {"comparison 2 alone",
         {NumberColumn(u"REF", {3, 4, 7}), NumberColumn(u"A", {}), NumberColumn(u"B", {2, 2, 3})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE3", u"B"}},
         nullptr, &kPositive, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        const CapturedGraph* graph = Plot(c.line);
        ASSERT_NE(graph, nullptr);
        const MountainPlotRecord& r = RecordOf(*graph);
        if (c.first) ExpectComparison(r.comparison[0], *c.first);
        else EXPECT_EQ(r.comparison[0].differences, nullptr);
        if (c.second) ExpectComparison(r.comparison[1], *c.second);
        else EXPECT_EQ(r.comparison[1].differences, nullptr);
        // The record's range must equal the data's extremes, whereas the graph's axis below may
        // end further out, so that one is checked with inequalities only.
        ExpectNear(r.axisMinimum, c.axisMinimum, "axis minimum");
        ExpectNear(r.axisMaximum, c.axisMaximum, "axis maximum");
        // The percentile axis from 0 to 50; the difference axis holds the data.
        EXPECT_EQ(GetRecordDouble(*graph->graph, kYStartOffset), 0);
        EXPECT_GE(GetRecordDouble(*graph->graph, kYEndOffset), 50);
        EXPECT_LE(GetRecordDouble(*graph->graph, kXStartOffset), c.axisMinimum);
        EXPECT_GE(GetRecordDouble(*graph->graph, kXEndOffset), c.axisMaximum);
        EXPECT_EQ(RecordText(*graph->graph, kLabelText3Offset), u"Folded cumulative percentile");
        harness().CloseResultsWindows();
    }
}

// Each difference keeps its case's row through the sort; equal
// differences stand in the order of their rows.
TEST_F(MountainPlotRuns, TheRowsMoveWithTheirDifferences)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}});
    ASSERT_NE(graph, nullptr);
    const MountainPlotRecord& r = RecordOf(*graph);
    const std::vector<double>* methods[2] = {&kA, &kB};
    for (int32_t c = 0; c < 2; ++c) {
        const MountainPlotComparison& m = r.comparison[c];
        // The row numbers exist only while marks are on, which SetUp arranges; with marks off this
        // pointer is null.
        ASSERT_NE(m.rows, nullptr);
        for (int32_t j = 1; j <= m.n; ++j) {
            const int32_t row = m.rows[j];
            // Rows count from 1. The two bounds are fatal because row - 1 indexes the data vectors
            // just below.
            ASSERT_GE(row, 1);
            ASSERT_LE(row, 12);
            // Compared without a tolerance: the same two doubles subtracted in the same order give
            // the same bits, so a row that moved apart from its difference shows at once.
            EXPECT_EQ(m.differences[j], kRef[row - 1] - (*methods[c])[row - 1]) << c << " " << j;
            // Only differences with identical bits count as equal. Rows 2 and 10 of kA both give
            // 0.29999999999999982 and must stand in that order, while row 4, with 8.4 - 8.1, gives
            // 0.30000000000000071 and sorts after both.
            if (j > 1 && m.differences[j] == m.differences[j - 1]) EXPECT_GT(row, m.rows[j - 1]) << c << " " << j;
        }
    }
}

// "three pairs" with -1, 0, 2 has its peak of 50 at the median 0; the
// percentiles of the page; the titles and the legend of two comparisons.
TEST_F(MountainPlotRuns, TheInformationPageTitlesAndTheStoredBlock)
{
    // The filter REF>0 holds for all twelve rows, so the page and the block must name it while the
    // numbers stay those of the unfiltered data.
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    const CapturedGraph* graph =
        Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}, {u"FILTER", u"REF>0"}});
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Reference method"), u"REF");
    EXPECT_EQ(info.parsed.ValueOf(u"Comparison method 1"), u"A");
    EXPECT_EQ(info.parsed.ValueOf(u"Comparison method 2"), u"B");
    EXPECT_EQ(info.parsed.ValueOf(u"Filter"), u"REF>0");
    const std::string cells = info.parsed.CellsText();
    EXPECT_NE(cells.find("Differences with comparison method 1"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Differences with comparison method 2"), std::string::npos) << cells;
    // Each block in its order: n, lowest, highest, median, then 2.5 .. 97.5
    // without the 50th.
    const std::vector<std::u16string> labels = {u"Lowest value", u"Highest value", u"Median", u"2.5", u"5",
                                                u"10", u"25", u"75", u"90", u"95", u"97.5"};
    for (const Expected* e : {&kTwelveA, &kTwelveB}) {
        // Put in the order of the labels: the two extremes, then the median from index 4, then the
        // other eight percentiles with index 4 left out.
        const std::vector<double> values = {e->d.front(), e->d.back(), e->percentiles[4], e->percentiles[0],
                                            e->percentiles[1], e->percentiles[2], e->percentiles[3],
                                            e->percentiles[5], e->percentiles[6], e->percentiles[7],
                                            e->percentiles[8]};
        for (size_t k = 0; k < labels.size(); ++k) {
            // A label and its value have to be neighbours in the page's text. The value goes
            // through the harness's Fmt, so this compares the number as displayed, not at 1e-10.
            const std::string want = Utf8(labels[k]) + " | " + Utf8(Fmt(values[k]));
            EXPECT_NE(cells.find(want), std::string::npos) << want << " in " << cells;
        }
    }
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the title open.
    EXPECT_EQ(RecordText(*graph->graph, kLabelText2Offset).rfind(u"Difference with REF", 0), 0u)
        << Utf8(RecordText(*graph->graph, kLabelText2Offset));
    LegendSpec legend{};
    ReadLegendSpec(*graph->graph, legend);
    EXPECT_TRUE(legend.present);

    // The item is optional; the checks below dereference it, so its absence has to end the test
    // here.
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kMountainPlotType);
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_NE(std::u16string(graph->item->name).find(u"A, B"), std::u16string::npos) << Utf8(graph->item->name);
    // A fatal check, since the marks byte and the loop below index the blob directly.
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Reference), u"REF");
    EXPECT_EQ(BlockName(graph->blob, B::Comparison1), u"A");
    EXPECT_EQ(BlockName(graph->blob, B::Comparison2), u"B");
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"REF>0");
    EXPECT_EQ(graph->blob[B::Marks], 1);
    // Four names of 528 bytes take up 2112 bytes. From there to the end of the parameter area the
    // marks byte alone may be set, so stray data in the stored block fails at its first byte.
    for (uint32_t i = 2112; i < kParameterAreaSize; ++i)
        if (i != B::Marks) ASSERT_EQ(graph->blob[i], 0) << i;
    harness().CloseResultsWindows();

    // One comparison: "reference - comparison" on the X axis, no legend.
    graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordText(*graph->graph, kLabelText2Offset), u"REF - A");
    // A fresh value, so that the legend found on the first graph cannot be mistaken for one on
    // this graph.
    legend = LegendSpec{};
    ReadLegendSpec(*graph->graph, legend);
    EXPECT_FALSE(legend.present);
    EXPECT_EQ(OpenGraphInformation(*graph).parsed.CellsText().find("comparison method 2"), std::string::npos);
}

// Two pairs or fewer in either comparison: the no-data page and no graph,
// also when the other comparison has enough.
TEST_F(MountainPlotRuns, TooFewPairsGiveTheNoDataPage)
{
    // A pair needs both numbers in a row that the filter selects, and three pairs are the least
    // accepted. In the last case B lacks row 2 and keeps two pairs, which refuses the whole plot
    // although A has three.
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
    } cases[] = {
        {"two pairs", {NumberColumn(u"REF", {1, 2}), NumberColumn(u"A", {1, 3})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}}},
        {"an empty comparison", {NumberColumn(u"REF", {1, 2, 3}), NumberColumn(u"A", {kMissingReal, kMissingReal})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}}},
        {"texts", {NumberColumn(u"REF", {1, 2, 3}), TextColumn(u"A", {u"a", u"b", u"c"})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}}},
        {"a filter that selects nothing", {NumberColumn(u"REF", {1, 2, 3}), NumberColumn(u"A", {1, 2, 3})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"FILTER", u"REF>5"}}},
        {"comparison 2 short, comparison 1 enough",
         {NumberColumn(u"REF", {1, 2, 3}), NumberColumn(u"A", {1, 2, 3}), NumberColumn(u"B", {1, kMissingReal, 2})},
         {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        // The run is written out here because Plot expects a graph and treats a page as a failure.
        QvAnswerDialog(IDD_VARS_MOUNTAIN);
        QvAnswerPress(IDOK);
        RunIntoCapture(u"MOUNTAINPLOT", c.line);
        QvClearDialogAnswers();
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find("Mountain Plot"), std::string::npos);
        // Even without a graph the page names the methods. The check reads the raw HTML, where the
        // label's space is written as a non-breaking one.
        EXPECT_NE(capture.pages[0].html.find("Reference&nbsp;method"), std::string::npos) << capture.pages[0].html;
        harness().CloseResultsWindows();
    }
}

// Identical methods: every difference 0, the difference axis 0 .. 1, the
// curve one pixel column; the paint draws it.
TEST_F(MountainPlotRuns, IdenticalMethods)
{
    // With 4 - 4, 5 - 5 and so on the range of the data is 0 .. 0, which has no width to scale by;
    // the record must hold 0 .. 1 instead.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"REF", {4, 5, 6, 7}), NumberColumn(u"A", {4, 5, 6, 7})}));
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    ASSERT_NE(graph, nullptr);
    const MountainPlotRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.axisMinimum, 0);
    EXPECT_EQ(r.axisMaximum, 1);
    for (int32_t j = 1; j <= 4; ++j) EXPECT_EQ(r.comparison[0].differences[j], 0);
    // No pixel is examined: the paint has only to get through a curve without horizontal extent.
    PaintGraph(*graph);
}

// The script line's dialog opens filled with the line's names; its answer
// decides; PLOTALLPOINTS sets the marks flag, which the dialog shows.
TEST_F(MountainPlotRuns, TheScriptLineOpensItsDialogFilledWithItsNames)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    // Filled while the dialog is open and examined after the run. It has to live until
    // RunIntoCapture returns, since the callback writes through a pointer to it.
    struct Seen {
        std::u16string names[3];
        bool marks = false;
    } seen;
    QvAnswerDialog(IDD_VARS_MOUNTAIN);
    // The callback captures nothing and gets its target through the context pointer. It is queued
    // before the OK press, so it sees the dialog as it opened and can still change the answer.
    QvAnswerCall(
        [](HWND dialog, void* context) {
            Seen& s = *static_cast<Seen*>(context);
            for (int32_t k = 0; k < 3; ++k) {
                WCHAR text[300] = {};
                // The three name fields are reached by counting up from the first one's control
                // number, so those numbers must stay consecutive.
                GetDlgItemTextW(dialog, IDC_VARS_NAME_1 + k, text, 300);
                s.names[k] = text;
            }
            s.marks = IsDlgButtonChecked(dialog, IDC_VARS_BOX_7040) == BST_CHECKED;
            // The line names B, the answer removes it. That comparison 2 is missing from the
            // record then shows that the dialog decides and not the line.
            SetDlgItemTextW(dialog, IDC_VARS_NAME_3, u"");
        },
        &seen);
    QvAnswerPress(IDOK);
    // PLOTALLPOINTS is 0 while the saved setting is 1, so the unchecked box and the record's marks
    // flag can only come from the line.
    RunIntoCapture(u"MOUNTAINPLOT",
                   {{u"PLOTALLPOINTS", u"0"}, {u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}});
    QvClearDialogAnswers();
    EXPECT_EQ(seen.names[0], u"REF");
    EXPECT_EQ(seen.names[1], u"A");
    EXPECT_EQ(seen.names[2], u"B");
    EXPECT_FALSE(seen.marks);
    ASSERT_EQ(capture.graphs.size(), 1u);
    const MountainPlotRecord& r = RecordOf(capture.graphs[0]);
    EXPECT_EQ(r.marks, 0);
    // With marks off there is no point to click, and the record keeps no row numbers.
    EXPECT_EQ(r.comparison[0].rows, nullptr);
    EXPECT_EQ(r.method2[0], 0);
    EXPECT_EQ(r.comparison[1].differences, nullptr);
    harness().CloseResultsWindows();

    // Cancel on the script road: nothing.
    QvAnswerDialog(IDD_VARS_MOUNTAIN);
    // The same line gives a graph when answered with OK, so an empty capture here is the effect of
    // Cancel alone.
    QvAnswerPress(IDCANCEL);
    RunIntoCapture(u"MOUNTAINPLOT", {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    QvClearDialogAnswers();
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_TRUE(capture.pages.empty());
}

TEST_F(MountainPlotRuns, MenuCommandWithItsDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    // Emptied first, so that the command found at position 0 below must have been entered by this
    // run.
    ClearRecentCommands();
    RunCapture menu;
    harness().RunMenuCommand(ID_GRAPHS_MOUNTAIN_PLOT, IDD_VARS_MOUNTAIN, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"REF");
        // The first comparison stays empty and B goes into the third field. Its results must
        // appear in comparison[1]: a lone second comparison does not move up into the first place.
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_3, u"B");
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_UNCHECKED);
    });
    ASSERT_EQ(menu.graphs.size(), 1u);
    const MountainPlotRecord& r = RecordOf(menu.graphs[0]);
    ExpectComparison(r.comparison[1], kTwelveB);
    EXPECT_EQ(r.marks, 0);
    // The unchecked box must reach the saved setting as well as this graph's record; SetUp had put
    // the setting to 1.
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MountainPlotMarks), 0);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_MOUNTAIN_PLOT));
}

// A re-run without edit keeps the stored difference axis (the percentile
// axis as stored); with an edit the dialog's names are stored and the axes
// set again.
TEST_F(MountainPlotRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    const CapturedGraph* first = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    ASSERT_NE(first, nullptr);
    // The item and, below, the blob are copied before the windows are closed, as both re-runs
    // start from these copies.
    const SavedAnalysis item = *first->item;
    // An axis the data would not produce: the differences run from -0.5 to 0.8. Five ticks at
    // steps of 2.5 fit -5 .. 5 exactly, so finding these limits again proves they were taken from
    // the store.
    SetRecordDouble(*first->graph, kXStartOffset, -5);
    SetRecordDouble(*first->graph, kXEndOffset, 5);
    SetRecordDouble(*first->graph, kXStepOffset, 2.5);
    SetRecordInt32(*first->graph, kXTickCountOffset, 5);
    std::vector<uint8_t> blob = first->blob;
    // The axis was changed in the open graph only. Writing its record into the copied blob makes
    // the change part of what the re-runs load.
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    // No answer was queued for this run, so a dialog that opened would be listed here: a re-run
    // without edit must not ask.
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    ExpectComparison(RecordOf(kept.graphs[0]).comparison[0], kTwelveA);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXStartOffset), -5);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXEndOffset), 5);
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_VARS_MOUNTAIN);
    // Only the third name is typed. REF and A have to come from the stored block, otherwise the
    // run would have no reference for B.
    QvAnswerSetText(IDC_VARS_NAME_3, reinterpret_cast<LPCWSTR>(u"B"));
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    QvClearDialogAnswers();
    ASSERT_EQ(edited.graphs.size(), 1u);
    const MountainPlotRecord& r = RecordOf(edited.graphs[0]);
    ExpectComparison(r.comparison[1], kTwelveB);
    EXPECT_EQ(BlockName(edited.graphs[0].blob, B::Comparison2), u"B");
    // The stored start was -5 and the data now begin at -1.1, so a start above -5 shows that the
    // edit laid the axis out again.
    EXPECT_GT(GetRecordDouble(*edited.graphs[0].graph, kXStartOffset), -5);
    EXPECT_NE(std::u16string(edited.graphs[0].item->name).find(u"A, B"), std::u16string::npos);
}

// Every paint puts the lower end of the percentile axis back to 0.
TEST_F(MountainPlotRuns, EveryPaintStartsThePercentileAxisAtZero)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    ASSERT_NE(graph, nullptr);
    // Stands for an axis start altered after the first paint.
    SetRecordDouble(*graph->graph, kYStartOffset, 20);
    // Without this the paint could reuse the picture it already has and never come to the step
    // that puts the start back.
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kYStartOffset), 0);
}

// The pop-up: the first point in order (comparison 1 before 2) within the
// tolerance; the double click's request; none after a data change, none
// with marks off.
TEST_F(MountainPlotRuns, PopUpOfAPointUntilTheDataChange)
{
    // The clock is moved by hand so that building the sheet, plotting and changing the data carry
    // times in a known order, however fast the test runs.
    QvSetTestClock(1000000, nullptr);
    // REF - A = -1, 0, 2 (rows 1..3); REF - B the same: both curves
    // coincide, the click names comparison 1's row.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"REF", {1, 2, 5}), NumberColumn(u"A", {2, 2, 3}),
                                          NumberColumn(u"B", {2, 2, 3})}));
    // Puts the plot later than the building of its sheet, so the graph does not count as older
    // than its data.
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}});
    ASSERT_NE(graph, nullptr);
    // The paint must come before the pixel below is worked out, as it is the view's plot area and
    // scales that the conversion uses.
    PaintGraph(*graph);
    const MountainPlotRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // The peak: difference 0 of row 2.
    const POINT peak = MountainPlotDevicePoint(view.plot, GetRecordDouble(*graph->graph, kXStartOffset),
                                               GetRecordDouble(*graph->graph, kYStartOffset), view.xScale,
                                               view.yScale, 0.0, 50.0);
    // Sorted, the differences are -1, 0, 2 from rows 1, 2, 3, so position 2 holds row 2; its
    // folded percentile is 100 * 1.5 / 3 = 50, the peak.
    ASSERT_EQ(r.comparison[0].rows[2], 2);
    // One pixel off in both directions, so the hit depends on the tolerance and not on an exact
    // match.
    EXPECT_TRUE(ClickGraph(*graph, peak.x + 1, peak.y - 1));
    EXPECT_EQ(r.popupRow, 2);
    EXPECT_NE(GraphPopupText(*graph).find(u"2"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    // The position -1, -1 carries the double click's request; it is accepted while a point's
    // pop-up is open.
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // A click far outside the plot area hits no point and also takes the open pop-up away, which
    // the row going back to 0 shows.
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popupRow, 0);
    // Opened again, so that the data change below has a pop-up to end.
    EXPECT_TRUE(ClickGraph(*graph, peak.x, peak.y));
    // The time moves on before the change is stamped, which makes the data newer than the graph.
    // From then on both the request and a click on the same point must be refused.
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, peak.x, peak.y));
    EXPECT_EQ(r.popup, nullptr);
    harness().CloseResultsWindows();

    WriteScriptSetting(ScriptSetting::MountainPlotMarks, 0);
    graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    EXPECT_FALSE(ClickGraph(*graph, peak.x, peak.y));
    // The test clock is shared by the whole process and must not stay in force for later tests.
    QvReleaseTestClock();
}

// Esc at the computation's polls: no window, no page.
TEST_F(MountainPlotRuns, EscStopsTheRunWithoutAWindow)
{
    // Enough rows for the computation to poll for Esc many times. The two remainders run through
    // their cycles at different speeds, so the differences arrive unsorted and the sort has real
    // work.
    std::vector<double> ref, a;
    for (int32_t i = 0; i < 20000; ++i) {
        ref.push_back(10 + std::fmod(i * 7.3, 101.0));
        a.push_back(10 + std::fmod(i * 3.1, 97.0));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"REF", ref), NumberColumn(u"A", a)}));
    const std::vector<Parameter> line = {{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}};
    QvAnswerDialog(IDD_VARS_MOUNTAIN);
    QvAnswerPress(IDOK);
    // Counts the polls of a whole run, the first paint included; the paint's share is measured
    // separately below and subtracted.
    const int32_t polls = harness().CountLinePolls(u"MOUNTAINPLOT", line);
    const CapturedGraph* graph = Plot(line);
    ASSERT_NE(graph, nullptr);
    // The graph was already painted once. Dropping the cache makes the next paint do its full
    // work, so its polls match those of the first paint.
    DiscardGraphCache(graph->state);
    const uint64_t before = LongOperationPollCount();
    PaintGraph(*graph);
    const int32_t paintPolls = static_cast<int32_t>(LongOperationPollCount() - before);
    harness().CloseResultsWindows();
    // The computation's polls come before those of the first paint.
    const int32_t computed = polls - paintPolls;
    // More than three polls make computed / 3 at least 1, so each place tried below is a real
    // poll.
    ASSERT_GT(computed, 3);
    // With 30 polls, for example, Esc falls at 1, 10, 20 and 30: the start, two places inside and
    // the last poll of the computation. A later Esc would meet the paint, when the window already
    // exists.
    for (int32_t poll : {1, computed / 3, 2 * computed / 3, computed}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        // Starts at -1, so the 0 expected below has to be set by the stopped run.
        int32_t after = -1;
        QvAnswerDialog(IDD_VARS_MOUNTAIN);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"MOUNTAINPLOT", line, poll, stopped, after));
        QvClearDialogAnswers();
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// --- the paint, read back from SVG ---

class MountainPlotPictures : public MountainPlotRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        // Filled circles come out as ellipses in the SVG, which lets the tests tell markers from
        // the curves' polylines by shape name. This changes the graph's own style table and must
        // precede the rendering.
        GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
        GraphStyleTable(*graph.graph)[501] = kMarkerFilledCircle;
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// Turns a polyline's "10,20 30,40" into the points (10, 20) and (30, 40), rounded to whole pixels
// so that neighbours can be compared exactly. A missing attribute gives no points.
std::vector<POINT> PointsOf(const SvgShape& polyline)
{
    std::vector<POINT> points;
    std::string text = polyline.Attribute("points");
    // With the commas gone one stream reads x and y alike; it stops at the first incomplete pair.
    for (char& c : text)
        if (c == ',') c = ' ';
    std::istringstream in(text);
    double x = 0, y = 0;
    while (in >> x >> y) points.push_back({static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
    return points;
}

// Keeps the polylines drawn without a fill, in the order they were drawn; filled ones are not
// curves. The result is empty when the paint ended before any curve.
std::vector<SvgShape> Curves(const std::vector<SvgShape>& shapes)
{
    std::vector<SvgShape> curves;
    for (const SvgShape& s : distplots_svg::Named(shapes, "polyline"))
        if (s.Attribute("style").find("fill:none") != std::string::npos) curves.push_back(s);
    return curves;
}

// The markers at (difference, folded percentile) by one affine map on each
// axis; each curve joins its markers in order; two comparisons draw two
// curves in colours of their own.
TEST_F(MountainPlotPictures, MarkersAndCurvesAtTheirPositions)
{
    ASSERT_TRUE(harness().BuildWorksheet(TwelveSheet()));
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}, {u"VARIABLE3", u"B"}});
    ASSERT_NE(graph, nullptr);
    const std::vector<SvgShape> shapes = Picture(*graph, "mountain-two");
    // The 24 points' markers, then two on each of the legend's two line
    // samples.
    std::vector<SvgShape> markers = distplots_svg::Named(shapes, "ellipse");
    // 2 comparisons of 12 points and 2 legend samples of 2 markers make 28. The count is fatal
    // because fixed positions are used below.
    ASSERT_EQ(markers.size(), 28u);
    // The legend's markers come last in drawing order and are cut off: they stand at no data
    // position.
    markers.resize(24);
    const std::vector<SvgShape> curves = Curves(shapes);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_NE(curves[0].Attribute("style"), curves[1].Attribute("style"));
    const MountainPlotRecord& r = RecordOf(*graph);
    // x = a + b d and y = c - e f, from the first comparison's extremes.
    const Expected* expected[2] = {&kTwelveA, &kTwelveB};
    // The map is measured from the picture itself, so no margin or scale is assumed. The lowest
    // and highest difference lie furthest apart, which keeps the effect of pixel rounding on the
    // slope small.
    const double x0 = markers[0].Number("cx"), x11 = markers[11].Number("cx");
    const double bx = (x11 - x0) / (kTwelveA.d[11] - kTwelveA.d[0]);
    const double ax = x0 - bx * kTwelveA.d[0];
    // Position 5 has the folded percentile 45.83 and position 0 has 4.17, the widest span
    // available among twelve points.
    const double y0 = markers[0].Number("cy"), y5 = markers[5].Number("cy");
    const double by = (y5 - y0) / (kTwelveA.folded[5] - kTwelveA.folded[0]);
    const double ay = y0 - by * kTwelveA.folded[0];
    EXPECT_GT(bx, 0);
    // Device rows count downwards, so a higher percentile must have a smaller y.
    EXPECT_LT(by, 0);
    for (int32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const std::vector<POINT> line = PointsOf(curves[c]);
        for (int32_t j = 0; j < 12; ++j) {
            // The first twelve markers belong to comparison 1 and the next twelve to comparison 2.
            // Both are held to the map taken from comparison 1, which proves that the two curves
            // share their axes.
            const SvgShape& m = markers[static_cast<size_t>(12 * c + j)];
            // The allowance covers one pixel of rounding between the measured map and the marker.
            EXPECT_NEAR(m.Number("cx"), ax + bx * expected[c]->d[j], 1.01) << j;
            EXPECT_NEAR(m.Number("cy"), ay + by * expected[c]->folded[j], 1.01) << j;
        }
        // The curve from the first to the last marker, no two neighbours on
        // one pixel.
        ASSERT_GE(line.size(), 2u);
        // The curve may have fewer points than there are markers, so only its two ends are matched
        // with markers by position.
        EXPECT_NEAR(line.front().x, markers[12 * c].Number("cx"), 1.01);
        EXPECT_NEAR(line.back().x, markers[12 * c + 11].Number("cx"), 1.01);
        for (size_t k = 1; k < line.size(); ++k)
            EXPECT_FALSE(line[k].x == line[k - 1].x && line[k].y == line[k - 1].y) << k;
    }
    EXPECT_EQ(r.comparison[0].n, 12);
}

// Many equal differences fall on few pixels: the curve keeps one point of
// each run; marks off draw no markers; Esc ends the paint.
TEST_F(MountainPlotPictures, RunsOnOnePixelCollapseAndMarksOffDrawNone)
{
    // The remainder by 5 against a constant 0 gives the differences 0, 1, 2, 3 and 4, each 2,000
    // times.
    std::vector<double> ref, a;
    for (int32_t i = 0; i < 10000; ++i) {
        ref.push_back(i % 5);
        a.push_back(0);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"REF", ref), NumberColumn(u"A", a)}));
    // Has to be written before the run: the line has no PLOTALLPOINTS, so the saved setting
    // decides.
    WriteScriptSetting(ScriptSetting::MountainPlotMarks, 0);
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"REF"}, {u"VARIABLE2", u"A"}});
    ASSERT_NE(graph, nullptr);
    std::vector<SvgShape> shapes = Picture(*graph, "mountain-runs");
    EXPECT_TRUE(distplots_svg::Named(shapes, "ellipse").empty());
    const std::vector<SvgShape> curves = Curves(shapes);
    ASSERT_EQ(curves.size(), 1u);
    const std::vector<POINT> line = PointsOf(curves[0]);
    // Five columns of 2,000 points each over a few hundred rows: far fewer
    // points than 10,000, none repeated next to each other.
    EXPECT_LT(line.size(), 5000u);
    // Each of the five differences has a column of its own and must keep at least one point.
    EXPECT_GE(line.size(), 5u);
    for (size_t k = 1; k < line.size(); ++k)
        EXPECT_FALSE(line[k].x == line[k - 1].x && line[k].y == line[k - 1].y) << k;
    // Esc at the first poll of the paint: the picture is still written, but it must hold no curve,
    // not even a partial one.
    PressEscAtPoll(1);
    const std::vector<SvgShape> stopped = Curves(Picture(*graph, "mountain-stopped"));
    EXPECT_TRUE(stopped.empty()) << (stopped.empty() ? "" : stopped[0].Attribute("points").substr(0, 200));
    // Takes back the arranged key press.
    PressEscAtPoll(0);
    // The flag belongs to the whole process. Left set, it would make the next long operation count
    // as cancelled.
    LongOperation.CancelRequested = false;
}

} // namespace
