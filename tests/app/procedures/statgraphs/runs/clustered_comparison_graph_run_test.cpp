// The clustered multiple comparison graph run headless: the family's
// script command with GRAPHTYPE 1, the menu command, the two-way analysis
// of variance's link, re-runs and the stored block; each cell's figures
// against R (r/clustered_comparison_graph.R) at 1e-10, the display order of
// groups and clusters, the category texts, the layout of the clusters, the
// limits and the no-data pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/statgraphs/clustered_comparison_graph.h"
#include "app/procedures/statgraphs/comparison_category.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using R = ClusteredComparisonRecord;
namespace B = ClusteredComparisonBlock;

// Used by ExpectNear as an absolute bound for expected values up to 1 in size and as a relative
// one above that.
constexpr double kTolerance = 1e-10;

// The bound grows with the expected value but never falls below kTolerance: 20 may be off by 2e-9,
// while an expected 0, such as the sd of a cell of equal values, still allows 1e-10 instead of
// demanding an exact match.
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The cast is unchecked, so pass only graphs drawn by the clustered comparison procedure. The
// reference points into the captured graph and is good only as long as that is.
const R& RecordOf(const CapturedGraph& graph) { return *static_cast<const R*>(graph.parameters); }

// Value i belongs to worksheet row i + 1, ten rows to each level of F1. Rows 1 to 3 are all 5 and
// share one cell, which gives a spread of 0; the 7 in row 21 is the only value of its cell.
const std::vector<double> kY = {5, 5, 5, 2.5, 7, -1, 12, 4, 3.25, 6, 1, 2, 8, 3, 9.5,
                                4, 0.5, 6, 2, 11, 7, 1.5, 3, 4.75, 20, 2, 6.5, 8, 1, 10};
// The spellings b, B and " b " must fall into one group, shown as "b", the form that comes first
// (row 11).
const std::vector<std::u16string> kF1 = {u"10", u"10", u"10", u"10", u"10", u"10", u"10", u"10", u"10", u"10",
                                         u"b",  u"B",  u" b ", u"b", u"b",  u"B",  u"b",  u" b ", u"b", u"B",
                                         u"2",  u"2",  u"2",  u"2",  u"2",  u"2",  u"2",  u"2",  u"2",  u"2"};
// None of the b rows (11 to 20) has a 3 here, which leaves cell (b, high) empty. Changing a value
// moves a case to another cell and makes the figures in kCells wrong.
const std::vector<double> kF2 = {1, 1, 1, 2, 2, 2, 3, 3, 3, 2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1,
                                 3, 2, 2, 2, 2, 1, 1, 1, 1, 2};

// Expected figures of one cell. The ci pair is compared with the record's errorLow and errorHigh,
// so it holds only for runs that ask for the mean with its 95% interval.
struct CellOracle {
    int32_t n;
    double mean, sd, se, q1, median, q3, lowerWhisker, upperWhisker, ciLow, ciHigh;
    double logMean, logMedian; // of log10(Y + 2)
};

// fig() of r/clustered_comparison_graph.R per cell, groups 2, 10, b by
// clusters high (3), low (1), 2; n = 0 for the empty cell.
const CellOracle kCells[3][3] = {
    {{1, 7, 0, 0, 7, 7, 7, 7, 7, 7, 7, 0.95424250943932487, 0.95424250943932487},
     {4, 4.375, 3.4003676271838610, 1.7001838135919305, 1.5, 4.25, 7.25, 1, 8, -1.0357436958688035,
      9.7857436958688027, 0.75215004294047938, 0.76573945852112757},
     {5, 7.85, 7.5116576066804317, 3.3593154064481645, 2.625, 4.75, 12.5, 1.5, 20, -1.4769548170485436,
      17.1769548170485429, 0.89878914967743007, 0.82930377283102497}},
    {{3, 6.4166666666666670, 4.8498281756504875, 2.8000496027352408, 3.4375, 4, 10, 3.25, 12, -5.6309743999760142,
      18.4643077333093473, 0.88147952982261280, 0.77815125038364363},
     {3, 5, 0, 0, 5, 5, 5, 5, 5, 5, 5, 0.84509804001425681, 0.84509804001425681},
     {4, 3.625, 3.6371921404658658, 1.8185960702329329, 0.75, 4.25, 6.5, -1, 7, -2.1625843445162678,
      9.4125843445162687, 0.62763625255165301, 0.77815125038364363}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {5, 5.2, 3.56370593624109233, 1.59373774505092269, 2.75, 4, 7.25, 2, 11, 0.77507463878439697,
      9.62492536121560249, 0.81924291706928098, 0.77815125038364363},
     {5, 4.2, 4.2219663665169103, 1.8881207588499205, 0.875, 2, 8.375, 0.5, 9.5, -1.0422636389312050,
      9.4422636389312053, 0.70756381901465482, 0.60205999132796240}},
};

class ClusteredComparisonGraphRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        // The settings outlive a test: the menu command test leaves another style behind. Writing
        // all three here gives each test the same start. StoredBlockAndReruns relies on it, as its
        // line names neither centre nor error bars and it expects 1 for both in the block.
        WriteScriptSetting(ScriptSetting::MultipleGraphStyle, StyleBoxWhisker);
        WriteScriptSetting(ScriptSetting::MultipleGraphCentre, 1);
        WriteScriptSetting(ScriptSetting::MultipleGraphErrorBars, 1);
        ASSERT_TRUE(Build());
    }
    // Loads the 30 rows and labels two of the three levels of F2. Gives false when the worksheet,
    // the list entry or a label can't be made, so callers assert on it. PopUpNamesTheCase calls it
    // again to load the data under the test clock.
    bool Build()
    {
        // F1 mixes number cells (10, 2) and text cells.
        Column f1{u"F1", {}};
        // 10 and 2 go in as number cells so that they sort by value, 2 before 10; as texts "10"
        // would come first. The rest stay text and follow the numbers.
        for (const std::u16string& t : kF1)
            f1.cells.push_back(t == u"10" || t == u"2" ? Cell::Number(t == u"10" ? 10 : 2) : Cell::Text(t));
        if (!harness().BuildWorksheet({NumberColumn(u"Y", kY), f1, NumberColumn(u"F2", kF2)}))
            return false;
        // The labels hang on an entry of the variables list, so F2 is entered there before it is
        // looked up.
        AddVariableOrFilter(kVariablesList, u"F2");
        ListEntry* f2 = FindVariable(u"F2");
        // Level 2 stays without a label on purpose: the labelled levels are expected ahead of it,
        // which gives the cluster order high, low, 2 that kCells follows.
        return f2 && SetValueLabel(f2, 3, WideView(), WideView(u"high")) &&
               SetValueLabel(f2, 1, WideView(), WideView(u"low"));
    }
    // Runs one script line on the fixture's worksheet and gives the last graph it drew, or null if
    // there was none, so callers assert before use. The graph belongs to the capture, which must
    // outlive the pointer.
    const CapturedGraph* Script(RunCapture& capture, const std::u16string& keyword, std::vector<Parameter> extra = {},
                                const std::u16string& variable = u"Y")
    {
        std::vector<Parameter> line = {
            {u"VARIABLE", variable}, {u"FACTOR1", u"F1"}, {u"FACTOR2", u"F2"}, {u"GRAPHTYPE", u"1"}};
        // Options follow the four fixed parameters, so a test states just what differs from the
        // settings written in SetUp.
        for (auto& p : extra) line.push_back(p);
        harness().RunLine(keyword, line, capture);
        // A script line has to run without asking the user; a dialog nobody answered fails the
        // test here, even if a graph came out.
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return capture.LastGraph();
    }
};

// The category must exist, as the pointer is dereferenced unchecked; callers pass only filled
// slots.
std::u16string TextOf(const ComparisonCategory* c)
{
    // Zero filled, so the string built from it below ends properly even if nothing is written.
    WCHAR text[kNameCapacity] = {};
    GetComparisonCategoryText(*c, WideSpan(text, kNameCapacity));
    return std::u16string(text);
}

// Notched boxes with points and the mean with its 95% interval: every
// cell against R in display order, the empty cell left out; the values of
// each cell lie ascending with their own rows.
TEST_F(ClusteredComparisonGraphRuns, CellFiguresEqualR)
{
    RunCapture capture;
    const CapturedGraph* graph =
        Script(capture, u"MULTIBARGRAPH",
               {{u"MGRAPH_BARTYPE", u"5"}, {u"MGRAPH_NOTCHED", u"1"}, {u"MGRAPH_MARKERS", u"1"},
                {u"MGRAPH_MEANMEDIAN", u"1"}, {u"MGRAPH_ERRORBARSMEAN", u"1"}});
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    EXPECT_EQ(r.notched, 1);
    EXPECT_TRUE(r.style & StyleBoxWhisker);
    EXPECT_EQ(r.caseCount, 30);
    ASSERT_EQ(r.groupCount, 3);
    ASSERT_EQ(r.clusterCount, 3);
    const std::u16string groups[] = {u"2", u"10", u"b"}, clusters[] = {u"high", u"low", u"2"};
    // Groups, clusters and cells are counted from 1 in the record, the expected arrays from 0,
    // hence the i - 1 here and in kCells below.
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(TextOf(r.groups[i]), groups[i - 1]);
    for (int32_t j = 1; j <= 3; ++j) EXPECT_EQ(TextOf(r.clusters[j]), clusters[j - 1]);
    // The categories keep their order of first appearance.
    EXPECT_EQ(r.groups[2]->index, 1);
    // Level 2 of F2 is shown last but was the second to appear, in row 4 after the 1 of row 1.
    // Likewise group 10 is shown second though it came first, so index must not be read as the
    // display position.
    EXPECT_EQ(r.clusters[3]->index, 2);
    ASSERT_NE(r.values, nullptr);
    ASSERT_NE(r.rows, nullptr);
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j) {
            SCOPED_TRACE(testing::Message() << "cell " << i << "," << j);
            const CellOracle& o = kCells[i - 1][j - 1];
            const GroupStatistics* s = r.cells[i][j];
            if (o.n == 0) {
                // An empty cell is a null pointer, not a record with n = 0; code that walks the
                // cells has to test the pointer first.
                EXPECT_EQ(s, nullptr);
                continue;
            }
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->n, o.n);
            ExpectNear(s->mean, o.mean, "mean");
            ExpectNear(s->sd, o.sd, "sd");
            ExpectNear(s->se, o.se, "se");
            ExpectNear(s->q1, o.q1, "Q1");
            ExpectNear(s->median, o.median, "median");
            ExpectNear(s->q3, o.q3, "Q3");
            ExpectNear(s->lowerWhisker, o.lowerWhisker, "lower whisker");
            ExpectNear(s->upperWhisker, o.upperWhisker, "upper whisker");
            // The centre equals the mean because the line sets MGRAPH_MEANMEDIAN to 1.
            ExpectNear(s->centre, o.mean, "centre");
            ExpectNear(s->errorLow, o.ciLow, "CI low");
            ExpectNear(s->errorHigh, o.ciHigh, "CI high");
            // Two cells get here: (2, high) with its single 7, where both whisker positions are 1,
            // and (10, low) with three 5s, where they are 1 and 3.
            if (o.sd == 0) {
                // One value or all equal: whiskers at the ends, no fences.
                EXPECT_EQ(s->lowerWhiskerPosition, 1);
                EXPECT_EQ(s->upperWhiskerPosition, o.n);
                EXPECT_EQ(s->lowerFence, kMissingReal);
                EXPECT_EQ(s->upperFence, kMissingReal);
            }
            // All cells share the two arrays values and rows; a cell owns the elements start + 1
            // to start + n. The row beside a value is its worksheet row counted from 1, which
            // leads back to kY.
            for (int32_t k = 1; k <= s->n; ++k) {
                const double v = r.values[s->start + k];
                const int32_t row = r.rows[s->start + k];
                // Checked before the lookup: a row of 0 less 1 would wrap round as size_t and read
                // far outside kY.
                ASSERT_GE(row, 1);
                EXPECT_EQ(v, kY[static_cast<size_t>(row) - 1]);
                if (k > 1) {
                    // Equal neighbours are allowed, as the three 5s of cell (10, low) need.
                    EXPECT_LE(r.values[s->start + k - 1], v);
                }
            }
        }
    // The display range takes in the data and every interval.
    EXPECT_LE(r.rangeMin, -5.6309743999760142);
    // The two limits come from different sources. The lower is the interval of cell (10, high),
    // far below the smallest value of -1; the upper is the value 20 in cell (2, 2), above the
    // highest interval end of 18.46.
    EXPECT_GE(r.rangeMax, 20);
}

// The log flag: the cells' mean and median of log10 values; an
// expression as the variable.
TEST_F(ClusteredComparisonGraphRuns, LogarithmicCellsEqualR)
{
    RunCapture capture;
    // Adding 2 lifts the smallest value from -1 to 1, so every logarithm exists. The single 7 of
    // cell (2, high) becomes log10(9) = 0.954.
    const CapturedGraph* graph = Script(capture, u"MULTIBOXWHISKER", {{u"LOG", u"1"}}, u"Y+2");
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    EXPECT_EQ(r.logTransform, 1);
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j) {
            const CellOracle& o = kCells[i - 1][j - 1];
            if (o.n == 0) continue;
            ASSERT_NE(r.cells[i][j], nullptr);
            // This is the mean of the logarithms, not the logarithm of the mean: for cell (2, low)
            // 0.7522, whereas log10(4.375 + 2) would be 0.8045.
            ExpectNear(r.cells[i][j]->mean, o.logMean, "log mean");
            ExpectNear(r.cells[i][j]->median, o.logMedian, "log median");
        }
}

// Pages instead of a graph: empty names, no accepted row, too many
// categories of either factor, a logarithm of a value not above 0.
TEST_F(ClusteredComparisonGraphRuns, BadInputWritesItsPage)
{
    // The values of many are all different, 40 against a limit of 32 groups; few runs through 0 to
    // 8, one more than the 8 clusters allowed. The constant y serves as the other factor, so just
    // one limit is broken in each case.
    std::vector<double> many(40), y(40, 1.0), few(40);
    for (size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<double>(i);
        few[i] = static_cast<double>(i % 9);
    }
    const struct {
        const char* what;
        std::vector<Column> columns;
        std::vector<Parameter> line;
        // A fragment that has to occur somewhere in the text of the page, not the whole message.
        const char* expect;
    } cases[] = {
        {"empty second factor", {NumberColumn(u"Y", {1, 2}), NumberColumn(u"A", {1, 2})},
         {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"A"}}, "too few data"},
        {"no accepted row", {NumberColumn(u"Y", {1, 2}), TextColumn(u"A", {u"", u" "}), NumberColumn(u"B", {1, 2})},
         {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"A"}, {u"FACTOR2", u"B"}}, "Factor"},
        {"33 groups", {NumberColumn(u"Y", y), NumberColumn(u"A", many), NumberColumn(u"B", y)},
         {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"A"}, {u"FACTOR2", u"B"}}, "32"},
        {"9 clusters", {NumberColumn(u"Y", y), NumberColumn(u"A", y), NumberColumn(u"B", few)},
         {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"A"}, {u"FACTOR2", u"B"}}, "second factor"},
        {"log of 0", {NumberColumn(u"Y", {1, 0, 3}), NumberColumn(u"A", {1, 1, 2}), NumberColumn(u"B", {1, 1, 1})},
         {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"A"}, {u"FACTOR2", u"B"}, {u"LOG", u"1"}}, "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.columns));
        std::vector<Parameter> line = c.line;
        // Added here because these cases bypass Script, which would always send F1 and F2 as
        // factors and so could not leave the second one out.
        line.push_back({u"GRAPHTYPE", u"1"});
        RunCapture capture;
        harness().RunLine(u"MULTIBOXWHISKER", line, capture);
        EXPECT_EQ(capture.LastGraph(), nullptr);
        ASSERT_NE(capture.LastPage(), nullptr);
        const std::string text = capture.LastPage()->parsed.CellsText();
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
        // Closes this case's page so that the next case starts without it.
        harness().CloseResultsWindows();
    }
}

// The block bytes at their offsets; re-runs with and without edit, the
// name rebuilt by each edit, Cancel giving no window; a stored block is
// outside input.
TEST_F(ClusteredComparisonGraphRuns, StoredBlockAndReruns)
{
    RunCapture capture;
    const CapturedGraph* graph = Script(capture, u"MULTIBOXWHISKER", {{u"MGRAPH_NOTCHED", u"1"}, {u"LOG", u"1"}},
                                        u"Y+2");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->item.has_value());
    const std::vector<uint8_t>& blob = graph->blob;
    // Stops the test before the reads at fixed offsets below if the block is too short for them.
    ASSERT_GE(blob.size(), 44744u);
    EXPECT_EQ(blob[B::Variable], 'Y');
    EXPECT_EQ(blob[B::Factor], 'F');
    // Names are stored as UTF-16 with the low byte first, so the second character of "F1" is found
    // 2 bytes on, not 1.
    EXPECT_EQ(blob[B::Factor + 2], '1');
    EXPECT_EQ(blob[B::SecondFactor + 2], '2');
    EXPECT_EQ(blob[B::Filter], 0);
    EXPECT_EQ(blob[B::Notched], 1);
    EXPECT_EQ(blob[B::Logarithmic], 1);
    // The style takes two bytes, low byte first. It holds the notched bit although the line set
    // MGRAPH_NOTCHED only, so the block records the notch twice: here and in its own byte.
    EXPECT_EQ(blob[B::Style] | (blob[B::Style + 1] << 8), StyleBoxWhisker | StyleNotchedBox);
    EXPECT_EQ(blob[B::Centre], 1);
    EXPECT_EQ(blob[B::ErrorBars], 1);
    const std::u16string name(graph->item->name);
    EXPECT_NE(name.find(u", F1, F2"), std::u16string::npos);
    const double yStart = GetRecordDouble(*graph->graph, kYStartOffset);
    {
        RunCapture rerun;
        // With edit false the graph is drawn straight from the block without a dialog. The same
        // data must give the same axis start, hence the exact comparison below.
        ASSERT_TRUE(harness().Rerun(*graph->item, blob, false, rerun));
        ASSERT_EQ(rerun.graphs.size(), 1u);
        EXPECT_EQ(GetRecordDouble(*rerun.graphs[0].graph, kYStartOffset), yStart);
        EXPECT_EQ(RecordOf(rerun.graphs[0]).groupCount, 3);
    }
    SavedAnalysis item = *graph->item;
    std::vector<uint8_t> current = blob;
    // Each round feeds on the item and block the round before produced. A name that was added to
    // instead of rebuilt would grow with each edit and differ from the first one after the loop.
    for (int edit = 0; edit < 2; ++edit) {
        RunCapture rerun;
        QvAnswerDialog(IDD_VARS_CLUSTERED_GRAPHS);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(harness().Rerun(item, current, true, rerun));
        ASSERT_EQ(rerun.graphs.size(), 1u);
        item = *rerun.graphs[0].item;
        current = rerun.graphs[0].blob;
    }
    EXPECT_EQ(std::u16string(item.name), name);
    {
        RunCapture cancelled;
        QvAnswerDialog(IDD_VARS_CLUSTERED_GRAPHS);
        QvAnswerPress(IDCANCEL);
        harness().Rerun(item, current, true, cancelled);
        EXPECT_TRUE(cancelled.graphs.empty());
    }
    // Three bytes are set outside their range. The run must still succeed and bring each to a
    // usable value: error bars 9 to 0, notched 5 to 1, centre 7 to the median.
    std::vector<uint8_t> odd = blob;
    odd[B::ErrorBars] = 9;
    odd[B::Notched] = 5;
    odd[B::Centre] = 7;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(*graph->item, odd, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const R& r = RecordOf(rerun.graphs[0]);
    EXPECT_EQ(r.errorBarKind, 0);
    EXPECT_EQ(r.notched, 1);
    EXPECT_EQ(r.centreStatistic, CentreMedian);
}

// The menu command through dialog kind 26: the three names, a filter
// and the notched box with points chosen.
TEST_F(ClusteredComparisonGraphRuns, MenuCommandDrawsTheGraph)
{
    RunCapture menu;
    harness().RunMenuCommand(ID_GRAPHS_CLUSTERED_MULTIPLE_COMPARISON_GRAPHS, IDD_VARS_CLUSTERED_GRAPHS, menu,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"F1");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_3, u"F2");
                                 // Clears whatever the dialog preset from the stored settings, so
                                 // that the result depends only on the two boxes ticked next.
                                 for (int id : {7101, 7102, 7103, 7104, 7105, 7106, 7108})
                                     CheckDlgButton(dialog, id, BST_UNCHECKED);
                                 for (int id : {7102, 7106}) {
                                     CheckDlgButton(dialog, id, BST_CHECKED);
                                     // CheckDlgButton changes the tick without notifying the
                                     // dialog, so the click is sent by hand to make the dialog
                                     // react as it would to a user.
                                     SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                                 }
                             });
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    const CapturedGraph* graph = menu.LastGraph();
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    // The record holds the box bit as well, while the setting saved by the dialog, checked below,
    // keeps only the notch and the points.
    EXPECT_EQ(r.style, StyleBoxWhisker | StyleNotchedBox | StyleDataPoints);
    EXPECT_EQ(r.notched, 1);
    EXPECT_EQ(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::MultipleGraphStyle)),
              static_cast<uint32_t>(StyleNotchedBox | StyleDataPoints));
    EXPECT_EQ(r.groupCount, 3);
    EXPECT_EQ(r.clusterCount, 3);
}

// The two-way analysis of variance's link opens the dialog prefilled with
// its variable and both factors (every combination of levels has cases,
// or the analysis gives no link).
TEST_F(ClusteredComparisonGraphRuns, TwoWayAnovaLinkPrefillsTheDialog)
{
    // The remainders by 3 and 2 pair up to 6 combinations over 30 rows, 5 cases each. The
    // fixture's own data would not do, as its cell (b, high) is empty.
    std::vector<double> a(kY.size()), b(kY.size());
    for (size_t i = 0; i < kY.size(); ++i) {
        a[i] = static_cast<double>(i % 3);
        b[i] = static_cast<double>(i % 2);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", kY), NumberColumn(u"F1", a), NumberColumn(u"F2", b)}));
    RunIntoCapture(u"2WAYANOVA", {{u"VARIABLE", u"Y"}, {u"FACTOR1", u"F1"}, {u"FACTOR2", u"F2"}});
    const CapturedPage page = LastCapturedPage();
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:CLUSTMULTCOMPPLOT")) << page.parsed.CellsText();
    RunCapture linked;
    // The answers are queued before the click, since the dialog opens while the click is being
    // handled. Only OK is pressed and nothing is typed, so the names checked below must come from
    // the link.
    QvAnswerDialog(IDD_VARS_CLUSTERED_GRAPHS);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:CLUSTMULTCOMPPLOT"); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u);
    const R& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(std::u16string(r.variable), u"Y");
    EXPECT_EQ(std::u16string(r.factor), u"F1");
    EXPECT_EQ(std::u16string(r.secondFactor), u"F2");
    EXPECT_EQ(r.caseCount, 30);
}

// The info page names the variable, both factors and the case count.
TEST_F(ClusteredComparisonGraphRuns, InfoPageNamesTheFactors)
{
    RunCapture capture;
    const CapturedGraph* graph = Script(capture, u"MULTIBOXWHISKER");
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    const std::string text = info.parsed.CellsText();
    for (const char* expected : {"Y", "F1", "F2", "30"}) EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

// The pop-up over the one value of cell (2, high) names its row; none
// once the data changed.
TEST_F(ClusteredComparisonGraphRuns, PopUpNamesTheCase)
{
    // The clock is fixed before the data are loaded and moved on before the graph is drawn, so the
    // graph is clearly newer than its data. The later step and StampDataChange turn that round,
    // and the same click must then find nothing.
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(Build());
    QvAdvanceTestClock(1);
    RunCapture capture;
    const CapturedGraph* graph = Script(capture, u"MULTIBOXWHISKER", {{u"MGRAPH_MARKERS", u"1"}});
    ASSERT_NE(graph, nullptr);
    // Painted before the plot rectangle and the scale are read from the view for the click
    // position.
    PaintGraph(*graph);
    const R& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    const ClusteredLayout l = ComputeClusteredComparisonLayout(r, view.plot.right - view.plot.left, r.minimumGap);
    // Group 1 is "2" and cluster 1 is "high" in display order: the cell with one value.
    const int32_t x = ClusteredSlotCentre(l, view.plot.left, 1, 1);
    const double yStart = GetRecordDouble(*graph->graph, kYStartOffset);
    // Pixels count downwards, so the height of the value is taken off the bottom edge. With a
    // start of -5 and 10 pixels per unit, 7 would lie 120 pixels above it.
    const int32_t y = view.plot.bottom - static_cast<int32_t>((7 - yStart) * view.yScale + 0.5);
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    EXPECT_EQ(r.popupRow, 21);
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    // Gives the clock back so that later tests don't run on the fixed time.
    QvReleaseTestClock();
}

// Pictures to look at: clustered bars with 95% intervals, boxes with
// points, the line mode with error bars.
TEST_F(ClusteredComparisonGraphRuns, PicturesAreWritten)
{
    const struct {
        const char* file;
        const char16_t* keyword;
        std::vector<Parameter> extra;
    } cases[] = {
        {"clustered_bars.png", u"MULTIBARGRAPH",
         {{u"MGRAPH_BARTYPE", u"3"}, {u"MGRAPH_MEANMEDIAN", u"1"}, {u"MGRAPH_ERRORBARSMEAN", u"1"}}},
        {"clustered_boxes.png", u"MULTIBOXWHISKER", {{u"MGRAPH_MARKERS", u"1"}}},
        {"clustered_lines.png", u"MULTIBARGRAPH",
         {{u"MGRAPH_BARTYPE", u"4"}, {u"MGRAPH_MEANMEDIAN", u"1"}, {u"MGRAPH_ERRORBARSMEAN", u"5"}}},
    };
    for (const auto& c : cases) {
        RunCapture capture;
        const CapturedGraph* graph = Script(capture, c.keyword, c.extra);
        ASSERT_NE(graph, nullptr);
        // Checks only that a picture could be written; how it looks is left to the eye.
        EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::KeptPicturePath(c.file))) << c.file;
        harness().CloseResultsWindows();
    }
}

// Esc while reading or sorting: no window and no page.
TEST_F(ClusteredComparisonGraphRuns, EscShowsNothing)
{
    std::vector<double> y(20000), a(20000), b(20000);
    for (int i = 0; i < 20000; ++i) {
        // 7919 and 20011 share no factor, so the 20000 values are all different and well out of
        // order, which gives the sort real work. The largest product, about 158 million, still
        // fits an int.
        y[static_cast<size_t>(i)] = (i * 7919) % 20011;
        // 32 groups and, below, 8 clusters are the most the graph accepts. As 8 divides 32, each
        // group meets a single cluster: 32 filled cells of 625 values.
        a[static_cast<size_t>(i)] = i % 32;
        b[static_cast<size_t>(i)] = i % 8;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", y), NumberColumn(u"A", a), NumberColumn(u"B", b)}));
    const std::vector<Parameter> line = {
        {u"VARIABLE", u"Y"}, {u"FACTOR1", u"A"}, {u"FACTOR2", u"B"}, {u"GRAPHTYPE", u"1"}};
    // A full run counts how often the line polls for Esc; the loop then stops it at the first
    // poll, a quarter of the way and halfway.
    const int32_t polls = harness().CountLinePolls(u"MULTIBOXWHISKER", line);
    // With at least 4 polls, polls / 4 is 1 or more, so the loop never asks for a poll 0.
    ASSERT_GT(polls, 3);
    for (int32_t poll : {1, polls / 4, polls / 2}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        // Starts at -1 so that the 0 expected below must have been set by the run.
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"MULTIBOXWHISKER", line, poll, stopped, after));
        EXPECT_EQ(after, 0);
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        harness().CloseResultsWindows();
    }
}

// The layout against its formula: d = min(64, 3k / 2) with k = max(2, G) x
// max(2, C), gap = W / d raised to the minimum, groupWidth = (W - gap (G +
// 1)) / G, barWidth = groupWidth / C.
TEST(ClusteredComparisonLayout, FollowsTheFormula)
{
    // All divisions drop the remainder. For 3 x 3 at 800: k = 9, d = 13, gap 61, group (800 - 244)
    // / 3 = 185, bar 61. For 32 x 8 at 1200, d is held at 64 and 1200 / 64 = 18 is raised to the
    // minimum of 20, leaving 540 / 32 = 16 for a group and 2 for a bar.
    const struct {
        int32_t groups, clusters, width, minimumGap, gap, groupWidth, barWidth;
    } cases[] = {
        {1, 1, 800, 3, 133, 534, 534},   {3, 3, 800, 3, 61, 185, 61},    {32, 8, 800, 3, 12, 12, 1},
        {1, 1, 1200, 20, 200, 800, 800}, {3, 3, 1200, 20, 92, 277, 92},  {32, 8, 1200, 20, 20, 16, 2},
        {1, 1, 800, 150, 150, 500, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << "x" << c.clusters << " W " << c.width);
        R r{};
        r.groupCount = c.groups;
        r.clusterCount = c.clusters;
        const ClusteredLayout l = ComputeClusteredComparisonLayout(r, c.width, c.minimumGap);
        EXPECT_EQ(l.gap, c.gap);
        EXPECT_EQ(l.groupWidth, c.groupWidth);
        EXPECT_EQ(l.innerGap, 0);
        EXPECT_EQ(l.barWidth, c.barWidth);
    }
    // Slot centres: group 2 of 3x3 at W 800 starts at 100 + 61 + 185 + 61.
    R r{};
    r.groupCount = r.clusterCount = 3;
    const ClusteredLayout l = ComputeClusteredComparisonLayout(r, 800, 3);
    // The last 30 is half a bar of 61, rounded down; slot 3 below lies two whole bars, 122,
    // further right.
    EXPECT_EQ(ClusteredSlotCentre(l, 100, 2, 1), 100 + 61 + 185 + 61 + 30);
    EXPECT_EQ(ClusteredSlotCentre(l, 100, 2, 3), 100 + 61 + 185 + 61 + 122 + 30);
}

// Line mode: with error bars cluster j of L is moved by ((2j - 1 - L) x
// capOffset) / 2 from the group centre; without them all share it.
TEST(ClusteredComparisonLayout, LinePointsSpreadWithErrorBars)
{
    // The halving cuts towards zero, so the points stay symmetric: 2 clusters with an offset of 7
    // give -7 / 2 = -3 and 3, and 8 with 5 give -17 and 17. A shift that rounds down would give -4
    // and -18.
    const struct {
        int32_t clusters, capOffset, j, dx;
    } cases[] = {{3, 7, 1, -7}, {3, 7, 2, 0}, {3, 7, 3, 7}, {2, 7, 1, -3}, {2, 7, 2, 3},
                 {8, 5, 1, -17}, {8, 5, 8, 17}, {3, 0, 1, 0}, {8, 0, 8, 0}};
    for (const auto& c : cases) {
        // Plot 100..700, 3 groups: step 200, group 2 centred at 400.
        EXPECT_EQ(ClusteredLinePointX(100, 700, 3, c.clusters, c.capOffset, 2, c.j), 400 + c.dx)
            << c.clusters << " " << c.j;
    }
}

// The legend's symbol kind: the first row the style matches, then the two
// corrections.
TEST(ClusteredComparisonLayout, LegendSymbolKinds)
{
    // Points turn a box from 7 into 8, but a notch changes nothing. The centre marker matters for
    // a level line, 1 to 6, and not for a bar or a line. The legend flag is varied only for the
    // empty style, which gives 2 with it and 1 without.
    const struct {
        uint16_t style;
        bool legend;
        uint8_t kind;
    } cases[] = {
        {StyleBoxWhisker, true, 7},
        {StyleBoxWhisker | StyleDataPoints, true, 8},
        {StyleBoxWhisker | StyleNotchedBox, true, 7},
        {StyleBar, true, 2},
        {StyleBar | StyleCentreMarker, true, 2},
        {StyleLine, true, 4},
        {StyleLine | StyleCentreMarker, true, 4},
        {StyleCentreMarker, true, 5},
        {StyleDataPoints, true, 3},
        {StyleLevelLine, true, 1},
        {StyleLevelLine | StyleCentreMarker, true, 6},
        {StyleNone, true, 2},
        {StyleNone, false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClusteredLegendSymbolKind(c.style, c.legend), c.kind) << c.style;
}

// Texts of categories: the label, the raw text, or the number with at
// most 6 decimals (sprintf("%.6f") in R, trailing zeros dropped).
TEST(ComparisonCategories, TextsAndOrder)
{
    // Slot 0 stays unused: categories are numbered from 1, so 9 pointers hold the 8 that the calls
    // below allow.
    ComparisonCategory* table[9] = {};
    int32_t count = 0;
    // The rows build on each other in one table. The second 2 must find slot 2 again, and "B"
    // finds slot 4 and keeps showing the "b" stored first. 1e-7 is a category of its own although
    // six decimals show it as 0.
    const struct {
        bool number;
        const char16_t* text;
        double value;
        int32_t index;
        const char16_t* shown;
    } cases[] = {
        {true, u"", 1.5, 1, u"1.5"},  {true, u"", 2, 2, u"2"},       {true, u"", 1e-7, 3, u"0"},
        {false, u"b", 0, 4, u"b"},    {false, u"B", 0, 4, u"b"},     {true, u"", 2, 2, u"2"},
        {false, u"a", 0, 5, u"a"},    {true, u"", -3, 6, u"-3"},
    };
    for (const auto& c : cases) {
        // The count is raised only when a category is added, so the eight calls leave it at 6.
        const int32_t k = FindOrAddComparisonCategory(table, 8, nullptr, c.number, WideView(c.text), c.value, count);
        EXPECT_EQ(k, c.index) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << c.value;
        EXPECT_EQ(TextOf(table[k]), c.shown);
    }
    EXPECT_EQ(count, 6);
    // A labelled category comes first, then numbers ascending, then texts.
    table[7] = static_cast<ComparisonCategory*>(std::calloc(1, sizeof(ComparisonCategory)));
    // Filled by hand to get a labelled category. By its number 9 it would come after all the other
    // numbers, so its first place in the order below can only come from the label.
    table[7]->number = 9;
    table[7]->labelPosition = 0;
    table[7]->index = 7;
    table[7]->label = CopyGroupLabel(u"nine");
    EXPECT_EQ(TextOf(table[7]), u"nine");
    std::vector<int32_t> order = {1, 2, 3, 4, 5, 6, 7};
    std::sort(order.begin(), order.end(),
              [&](int32_t i, int32_t j) { return ComparisonCategoryAscending(*table[i], *table[j]); });
    // By content: nine, -3, 1e-7, 1.5, 2, a, b. The tiny number sorts by its value, not by the 0
    // it shows.
    EXPECT_EQ(order, (std::vector<int32_t>{7, 6, 3, 1, 2, 5, 4}));
    std::sort(order.begin(), order.end(),
              [&](int32_t i, int32_t j) { return ComparisonCategoryDescending(*table[i], *table[j]); });
    // The exact reverse, so the labelled category goes last here instead of keeping its place in
    // front.
    EXPECT_EQ(order, (std::vector<int32_t>{4, 5, 2, 1, 3, 6, 7}));
    // Full: a new category finds no slot and nothing is stored.
    table[8] = nullptr;
    // Slots 1 to 7 are taken and the capacity passed is 7, so 42, which matches none of them, has
    // nowhere to go.
    int32_t full = 7;
    EXPECT_EQ(FindOrAddComparisonCategory(table, 7, nullptr, true, WideView(), 42, full), kNoComparisonCategory);
    EXPECT_EQ(full, 7);
    // Runs over all 9 slots, including 0 and 8, which hold null, so freeing has to accept a null
    // pointer.
    for (auto& c : table) FreeComparisonCategory(c);
    FreeComparisonCategory(table[0]);
}

} // namespace
