// The multiple variables graph and its dot plot run headless: the family's
// script command with GRAPHTYPE 2, the menu commands, the paired t-test's
// link and the re-runs; per variable the figures against R
// (r/multiple_variables_graph.R) at 1e-10, complete cases, the case lines
// across a variable without numbers, the cumulative curves, the category
// layout, the no-data and invalid-row pages and the stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/statgraphs/multiple_graph_family.h"
#include "app/procedures/statgraphs/multiple_variables_graph.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using R = MultipleVariablesRecord;
namespace B = MultipleVariablesBlock;

constexpr double kTolerance = 1e-10;
constexpr double NA = kMissingReal;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

const R& RecordOf(const CapturedGraph& graph) { return *static_cast<const R*>(graph.parameters); }

const std::vector<double> kA = {3.5, -2, 7.25, NA, 4, 6, 30, 0, 1, 12, 3.5, 2};
const std::vector<double> kB = {1, 2, NA, 5, 4.2, 3, 3, 3, 10, 100, 2, 2};
const std::vector<double> kD = {2, 4, 6, 8, NA, 1, 1, 1, 9, 3, 5, 7};
const std::vector<std::u16string> kT = {u"x", u"y", u"", u"z", u"x", u"y", u"", u"z", u"x", u"y", u"", u"z"};

struct VariableOracle {
    int32_t n;
    double mean, sd, q1, median, q3, p10, p90, ciLow, ciHigh;
};

// sapply(df, fig) of the R script.
const VariableOracle kAll[] = {
    {11, 6.11363636363636331, 8.78020759746291368, 1.25, 3.5, 6.9375, -0.79999999999999982, 19.20000000000000639,
     0.21501263830510364, 12.01226008896762210},
    {11, 12.2909090909090910, 29.1905962441829736, 2, 3, 4.7999999999999998, 1.6000000000000001, 46.0000000000000284,
     -7.3196003020871334, 31.9014184839053172},
    {11, 4.2727272727272725, 2.9356739972588608, 1.25, 4, 6.75, 1, 8.4000000000000004, 2.3005146458785806,
     6.2449398995759644},
};
// sapply(df[complete.cases(df), ], fig).
const VariableOracle kComplete[] = {
    {9, 6.2222222222222223, 9.7791586777413748, 0.75, 3.5, 7.5, -1.2000000000000002, 22.7999999999999936,
     -1.2947045610075492, 13.7391490054519938},
    {9, 14, 32.3573793747268752, 2, 3, 4.75, 1.3999999999999999, 63.9999999999999716, -10.8720835474967181,
     38.8720835474967146},
    {9, 3.6666666666666665, 2.8722813232690143, 1, 3, 5.5, 1, 8.1999999999999993, 1.4588357970239865,
     5.8744975363093470},
};

void ExpectFigures(const GroupStatistics& s, const VariableOracle& o, bool mean)
{
    EXPECT_EQ(s.n, o.n);
    ExpectNear(s.mean, o.mean, "mean");
    ExpectNear(s.sd, o.sd, "sd");
    ExpectNear(s.se, o.sd / std::sqrt(o.n), "se");
    ExpectNear(s.q1, o.q1, "Q1");
    ExpectNear(s.median, o.median, "median");
    ExpectNear(s.q3, o.q3, "Q3");
    ExpectNear(s.errorLow, mean ? o.ciLow : o.p10, "error bar low");
    ExpectNear(s.errorHigh, mean ? o.ciHigh : o.p90, "error bar high");
}

class MultipleVariablesGraphRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::MultipleGraphStyle, 3);
        WriteScriptSetting(ScriptSetting::MultipleGraphCentre, 1);
        WriteScriptSetting(ScriptSetting::MultipleGraphErrorBars, 1);
        WriteScriptSetting(ScriptSetting::MultipleVariablesCompleteCases, 0);
        WriteScriptSetting(ScriptSetting::DotPlotStyle, 0);
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"A", kA), NumberColumn(u"B", kB), TextColumn(u"T", kT), NumberColumn(u"D", kD)}));
    }
    const CapturedGraph* Script(RunCapture& capture, const std::vector<std::u16string>& names,
                                std::vector<Parameter> extra, const std::u16string& keyword = u"MULTIBARGRAPH")
    {
        std::vector<Parameter> line = {{u"GRAPHTYPE", u"2"}};
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty()) line.push_back({u"COVARIATE" + std::u16string(1, u'1' + i), names[i]});
        for (auto& p : extra) line.push_back(p);
        harness().RunLine(keyword, line, capture);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return capture.LastGraph();
    }
};

// Boxes, points and centre markers with the mean's 95% interval or the
// median's P10-P90: each variable's figures are R's; the text column keeps
// its slot without values.
TEST_F(MultipleVariablesGraphRuns, FiguresPerVariableEqualR)
{
    for (const bool mean : {true, false}) {
        SCOPED_TRACE(mean ? "mean" : "median");
        RunCapture capture;
        const CapturedGraph* graph =
            Script(capture, {u"A", u"B", u"T", u"D"},
                   {{u"MGRAPH_BARTYPE", u"5"}, {u"MGRAPH_MARKERS", u"1"}, {u"MGRAPH_NOTCHED", u"1"},
                    {u"MGRAPH_MEANMEDIAN", mean ? u"1" : u"2"},
                    {mean ? u"MGRAPH_ERRORBARSMEAN" : u"MGRAPH_ERRORBARSMEDIAN", mean ? u"1" : u"3"}});
        ASSERT_NE(graph, nullptr);
        const R& r = RecordOf(*graph);
        EXPECT_EQ(r.variablesInUse, 4);
        EXPECT_EQ(r.categories[2].inUse, 1);
        EXPECT_EQ(r.categories[2].statistics.n, 0);
        const int32_t slots[] = {0, 1, 3};
        for (int32_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            const VariableCategory& c = r.categories[slots[k]];
            ExpectFigures(c.statistics, kAll[k], mean);
            ASSERT_NE(c.values, nullptr);
            for (int32_t i = 2; i <= c.statistics.n; ++i) EXPECT_LE(c.values[i - 1], c.values[i]);
        }
        // The rows travel with the sorted values: A's -2 is row 2.
        EXPECT_EQ(r.categories[0].values[1], -2);
        EXPECT_EQ(r.categories[0].rows[1], 2);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

// Complete cases: a row missing any variable gives to none.
TEST_F(MultipleVariablesGraphRuns, CompleteCasesEqualR)
{
    WriteScriptSetting(ScriptSetting::MultipleVariablesCompleteCases, 1);
    RunCapture capture;
    // The names stop at the first the line did not give: the fourth is
    // left out.
    const CapturedGraph* graph = Script(capture, {u"A", u"B", u"D", u"", u"T"},
                                        {{u"MGRAPH_BARTYPE", u"5"}, {u"MGRAPH_NOTCHED", u"1"},
                                         {u"MGRAPH_MEANMEDIAN", u"1"}, {u"MGRAPH_ERRORBARSMEAN", u"1"}});
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    EXPECT_EQ(r.variablesInUse, 3);
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ExpectFigures(r.categories[k].statistics, kComplete[k], true);
    }
}

// Case lines across a text column: every filtered row is a case, missing
// cells stay missing, and the paint reads the slot without numbers as all
// missing (the lines run from the first to the third variable).
TEST_F(MultipleVariablesGraphRuns, CaseLinesBridgeAVariableWithoutNumbers)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"A", kA), NumberColumn(u"B", kB), TextColumn(u"T", kT), NumberColumn(u"D", kD)}));
    QvAdvanceTestClock(1);
    RunCapture capture;
    const CapturedGraph* graph = Script(capture, {u"A", u"T", u"D"}, {{u"MGRAPH_BARTYPE", u"7"}});
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    EXPECT_TRUE(r.style & StyleCaseLines);
    EXPECT_EQ(r.largestCount, 12);
    for (int32_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(r.categories[0].values[k], kA[static_cast<size_t>(k) - 1]) << k;
        EXPECT_EQ(r.categories[2].values[k], kD[static_cast<size_t>(k) - 1]) << k;
        EXPECT_EQ(r.categories[0].rows[k], k);
    }
    // The figures count the present values only.
    EXPECT_EQ(r.categories[0].statistics.n, 11);
    // A new graph draws every case with one line and one marker: its paint
    // finds entries 281 and 282 (bytes 280, 281) unset under the default
    // table and makes them 1.
    PaintGraph(*graph);
    const uint8_t* table = GraphStyleTable(*graph->graph);
    EXPECT_EQ(table[280], 1);
    EXPECT_EQ(table[281], 1);
    EXPECT_EQ(table[899 + 2], 1); // the second case's line style, (2 - 1) mod 4
    EXPECT_LT(r.positions[0], r.positions[1]);
    EXPECT_LT(r.positions[1], r.positions[2]);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::ConfigFolder() + "/case_lines.png"));
    // A pop-up on the marker of case 3 in the third variable names row 3.
    const GraphViewState& view = graph->state->view;
    const double yStart = GetRecordDouble(*graph->graph, kYStartOffset);
    const int32_t y = view.plot.bottom - static_cast<int32_t>((kD[2] - yStart) * view.yScale + 0.5);
    EXPECT_TRUE(ClickGraph(*graph, r.positions[2], y));
    EXPECT_EQ(r.popupRow, 3);
    QvReleaseTestClock();
}

// Columns longer than a block: blocks whose every cell is a number are
// taken whole, the block with W's empty cell cell by cell, and both read
// the same cases (W is X but for row 450); the range is that of the
// values read. With the log flag the invalid-row page names the first row
// without a logarithm, row 300, in a block taken whole.
TEST_F(MultipleVariablesGraphRuns, BlocksTakenWholeReadAsCellByCell)
{
    constexpr int32_t kRows = 600;
    std::vector<double> x(kRows), w(kRows), p(kRows);
    for (int32_t i = 1; i <= kRows; ++i) {
        x[size_t(i - 1)] = ((i * 37) % 601) / 4.0 - 20;
        p[size_t(i - 1)] = i + 0.5;
    }
    w = x;
    w[449] = NA;
    p[299] = -1;
    ASSERT_TRUE(
        harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"W", w), NumberColumn(u"P", p)}));
    RunCapture capture;
    const CapturedGraph* graph =
        Script(capture, {u"X", u"W"}, {{u"MGRAPH_BARTYPE", u"7"}, {u"FILTER", u"X<100"}});
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    int32_t k = 0;
    double low = 1e300, high = -1e300;
    for (int32_t i = 1; i <= kRows; ++i) {
        const double v = x[size_t(i - 1)];
        if (!(v < 100)) continue;
        ++k;
        ASSERT_EQ(r.categories[0].values[k], v) << i;
        ASSERT_EQ(r.categories[1].values[k], i == 450 ? NA : v) << i;
        ASSERT_EQ(r.categories[0].rows[k], i);
        ASSERT_EQ(r.categories[1].rows[k], i);
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    EXPECT_EQ(r.largestCount, k);
    EXPECT_EQ(r.dataMinimum, low);
    EXPECT_EQ(r.dataMaximum, high);
    RunCapture log;
    EXPECT_EQ(Script(log, {u"X", u"P"}, {{u"MGRAPH_BARTYPE", u"1"}, {u"LOG", u"1"}, {u"FILTER", u"X>0"}}),
              nullptr);
    ASSERT_NE(log.LastPage(), nullptr);
    EXPECT_NE(log.LastPage()->html.find("300"), std::string::npos) << log.LastPage()->html;
}

// Blocks taken whole go in a variable at a time; the range they give is
// still the one the cell-by-cell reading gives, down to the sign of a zero
// at either end, where row order decides: a -0 in a row before or after a
// 0 of an earlier variable, for the lowest value and for the highest. The
// same zeros are read once in the first block (taken whole) and once in
// the second (cell by cell: V has an empty cell there).
TEST_F(MultipleVariablesGraphRuns, ZerosAtTheEndsOfTheRangeKeepTheSignRowOrderGives)
{
    constexpr int32_t kRows = 600;
    const struct {
        double sign;      // the values' sign: the zeros are the lowest or the highest values
        int32_t plusRow;  // 0 in X
        int32_t minusRow; // -0 in Y
    } cases[] = {{1, 7, 5}, {1, 5, 7}, {-1, 3, 2}, {-1, 2, 3}, {1, 200, 199}, {-1, 31, 180}};
    for (const auto& c : cases) {
        bool signOf[2] = {};
        for (int32_t block = 0; block < 2; ++block) {
            SCOPED_TRACE(testing::Message() << c.sign << " " << c.plusRow << " " << c.minusRow << " " << block);
            std::vector<double> x(kRows), y(kRows), z(kRows), v(kRows);
            for (int32_t i = 1; i <= kRows; ++i) {
                x[size_t(i - 1)] = c.sign * (((i * 37) % 601) + 1);
                y[size_t(i - 1)] = c.sign * (((i * 53) % 601) + 2);
                z[size_t(i - 1)] = c.sign * (i + 0.25);
                v[size_t(i - 1)] = c.sign * (i + 1000.5);
            }
            v[449] = NA;
            x[size_t(c.plusRow - 1 + 256 * block)] = 0.0;
            y[size_t(c.minusRow - 1 + 256 * block)] = -0.0;
            ASSERT_TRUE(harness().BuildWorksheet(
                {NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"Z", z), NumberColumn(u"V", v)}));
            RunCapture capture;
            const CapturedGraph* graph =
                Script(capture, {u"X", u"Y", u"Z", u"V"}, {{u"MGRAPH_BARTYPE", u"7"}});
            ASSERT_NE(graph, nullptr);
            const R& r = RecordOf(*graph);
            const double zero = c.sign > 0 ? r.dataMinimum : r.dataMaximum;
            EXPECT_EQ(zero, 0.0);
            EXPECT_EQ(c.sign > 0 ? r.dataMaximum : r.dataMinimum, c.sign * (kRows + 1000.5));
            signOf[block] = std::signbit(zero);
            ASSERT_EQ(r.largestCount, kRows);
            for (int32_t k = 1; k <= kRows; ++k) {
                ASSERT_EQ(std::memcmp(&r.categories[1].values[k], &y[size_t(k - 1)], sizeof(double)), 0) << k;
                ASSERT_EQ(r.categories[0].values[k], x[size_t(k - 1)]) << k;
                ASSERT_EQ(r.categories[2].rows[k], k);
            }
        }
        EXPECT_EQ(signOf[0], signOf[1]) << c.sign << " " << c.plusRow << " " << c.minusRow;
    }
}

// The range of blocks read whole is the lowest and the highest value read,
// wherever they lie: at each place of four in a row, at the ends of a
// block of rows and of the worksheet, in any variable.
TEST_F(MultipleVariablesGraphRuns, TheRangeIsTheLowestAndHighestValueWhereverTheyLie)
{
    constexpr int32_t kRows = 603;
    const struct {
        int32_t lowRow, lowColumn, highRow, highColumn;
    } cases[] = {{1, 0, 2, 0},     {2, 1, 3, 2},     {3, 3, 4, 1},     {4, 2, 5, 3},     {255, 0, 256, 1},
                 {256, 3, 257, 2}, {257, 1, 600, 0}, {601, 2, 602, 3}, {603, 0, 603, 1}, {602, 3, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowRow << " " << c.lowColumn << " " << c.highRow << " " << c.highColumn);
        std::vector<double> columns[4];
        for (int32_t j = 0; j < 4; ++j) {
            columns[j].resize(kRows);
            for (int32_t i = 1; i <= kRows; ++i) columns[j][size_t(i - 1)] = 10 + ((i * 37 + j * 11) % 500) / 7.0;
        }
        columns[c.lowColumn][size_t(c.lowRow - 1)] = -3.5;
        columns[c.highColumn][size_t(c.highRow - 1)] = 1e6;
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", columns[0]), NumberColumn(u"Y", columns[1]),
                                              NumberColumn(u"Z", columns[2]), NumberColumn(u"V", columns[3])}));
        RunCapture capture;
        const CapturedGraph* graph = Script(capture, {u"X", u"Y", u"Z", u"V"}, {{u"MGRAPH_BARTYPE", u"7"}});
        ASSERT_NE(graph, nullptr);
        const R& r = RecordOf(*graph);
        EXPECT_EQ(r.dataMinimum, -3.5);
        EXPECT_EQ(r.dataMaximum, 1e6);
        EXPECT_EQ(r.largestCount, kRows);
    }
}

// The category layout: K equal slots, a single variable in the middle.
TEST(MultipleVariablesLayout, CategoryPositions)
{
    const struct {
        int32_t width, count;
        std::vector<int32_t> x;
        int32_t slot;
    } cases[] = {
        {600, 1, {300}, 300},
        {600, 2, {150, 450}, 300},
        {600, 5, {60, 180, 300, 420, 540}, 120},
        {1000, 1, {500}, 500},
        {1000, 2, {250, 750}, 500},
        {1000, 5, {100, 300, 500, 700, 900}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width * 100 + c.count);
        for (int32_t k = 1; k <= c.count; ++k) {
            const CategorySlot s = MultipleVariablesCategoryPosition(10, c.width, c.count, k);
            EXPECT_EQ(s.x, 10 + c.x[static_cast<size_t>(k) - 1]);
            EXPECT_EQ(s.width, c.slot);
        }
    }
    // 24 variables: w = W div 24, x = trunc(3w / 2) + trunc((k - 2) W / 24).
    EXPECT_EQ(MultipleVariablesCategoryPosition(0, 600, 24, 1).x, 12);
    EXPECT_EQ(MultipleVariablesCategoryPosition(0, 600, 24, 24).x, 587);
    EXPECT_EQ(MultipleVariablesCategoryPosition(0, 1000, 24, 1).x, 20);
    EXPECT_EQ(MultipleVariablesCategoryPosition(0, 1000, 24, 24).x, 977);
    EXPECT_EQ(MultipleVariablesCategoryPosition(0, 1000, 24, 24).width, 41);
}

// No number in any variable, and the log of 0: a page and no graph.
TEST_F(MultipleVariablesGraphRuns, NoDataAndInvalidRowPages)
{
    RunCapture none;
    EXPECT_EQ(Script(none, {u"T"}, {{u"MGRAPH_BARTYPE", u"1"}}), nullptr);
    ASSERT_NE(none.LastPage(), nullptr);
    // The page names the variable, and whether only complete cases counted.
    const auto* complete = none.LastPage()->parsed.FindRow(u"Complete cases only");
    ASSERT_NE(complete, nullptr) << none.LastPage()->html;
    EXPECT_EQ(complete->back(), u"No");
    const auto* variable = none.LastPage()->parsed.FindRow(u"Variable");
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->back(), u"T");
    RunCapture log;
    EXPECT_EQ(Script(log, {u"A", u"D"}, {{u"MGRAPH_BARTYPE", u"1"}, {u"LOG", u"1"}}), nullptr);
    EXPECT_NE(log.LastPage(), nullptr);
}

// log10 values with the log flag (B alone: its values are all positive).
TEST_F(MultipleVariablesGraphRuns, LogarithmsEqualR)
{
    RunCapture capture;
    const CapturedGraph* graph = Script(capture, {u"B"}, {{u"MGRAPH_BARTYPE", u"1"}, {u"LOG", u"1"}});
    ASSERT_NE(graph, nullptr);
    const GroupStatistics& s = RecordOf(*graph).categories[0].statistics;
    ExpectNear(s.mean, 0.60515209508044088, "mean");
    ExpectNear(s.sd, 0.52947996703788780, "sd");
    ExpectNear(s.median, 0.47712125471966244, "median");
    ExpectNear(s.q3, 0.68003982585148925, "Q3");
}

// The block's bytes at their offsets; a block of format 0 with six names
// reopens with them, a cumulative block with a never-set axis from 0 to
// 100 and its curves' values ascending.
TEST_F(MultipleVariablesGraphRuns, StoredBlockAndReruns)
{
    RunCapture capture;
    const CapturedGraph* graph =
        Script(capture, {u"A", u"B"}, {{u"MGRAPH_BARTYPE", u"1"}, {u"MGRAPH_NOTCHED", u"1"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->item.has_value());
    const std::vector<uint8_t>& blob = graph->blob;
    ASSERT_GE(blob.size(), 44744u);
    EXPECT_EQ(graph->item->typeId, kMultipleVariablesGraphAnalysisType);
    EXPECT_EQ(blob[B::FirstVariable], 'A');
    EXPECT_EQ(blob[B::FirstVariable + B::VariableStride], 'B');
    EXPECT_EQ(blob[B::Format], 1);
    EXPECT_EQ(blob[B::Notched], 1);
    EXPECT_EQ(blob[B::Style] | (blob[B::Style + 1] << 8), StyleBoxWhisker | StyleNotchedBox);
    EXPECT_EQ(blob[B::Centre], 1);
    EXPECT_EQ(std::u16string(graph->item->name), u"A, B");

    // Format 0: six names from offset 0, the filter at 3,168; mode 7 is 0.
    std::vector<uint8_t> old(blob.size(), 0);
    std::memcpy(old.data() + kParameterAreaSize, blob.data() + kParameterAreaSize, blob.size() - kParameterAreaSize);
    const char16_t* names[] = {u"A", u"B", u"D", u"A", u"B", u"D"};
    for (int32_t i = 0; i < 6; ++i) std::memcpy(old.data() + 528 * i, names[i], 2);
    old[B::Style] = StyleBoxWhisker;
    old[B::Mode] = 7;
    SavedAnalysis item = *graph->item;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, old, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const R& r = RecordOf(rerun.graphs[0]);
    EXPECT_EQ(r.variablesInUse, 6);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(std::u16string(r.variables[5]), u"D");

    // The cumulative mode: sorted values, a percentage axis 0..100.
    std::vector<uint8_t> cumulative = blob;
    cumulative[B::Cumulative] = 1;
    std::memset(cumulative.data() + kParameterAreaSize, 0, cumulative.size() - kParameterAreaSize);
    RunCapture curves;
    ASSERT_TRUE(harness().Rerun(item, cumulative, false, curves));
    ASSERT_EQ(curves.graphs.size(), 1u);
    const R& c = RecordOf(curves.graphs[0]);
    EXPECT_EQ(c.style, 0);
    ASSERT_NE(c.categories[1].values, nullptr);
    const double sortedB[] = {1, 2, 2, 2, 3, 3, 3, 4.2, 5, 10, 100};
    for (int32_t i = 1; i <= 11; ++i) EXPECT_EQ(c.categories[1].values[i], sortedB[i - 1]);
    EXPECT_EQ(GetRecordDouble(*curves.graphs[0].graph, kYStartOffset), 0.0);
    EXPECT_EQ(GetRecordDouble(*curves.graphs[0].graph, kYEndOffset), 100.0);
    PaintGraph(curves.graphs[0]);
    EXPECT_TRUE(SaveGraphPicture(curves.graphs[0], qvtest::ConfigFolder() + "/cumulative.png"));
    harness().CloseResultsWindows();
}

// The paired t-test's link: its two names become variables 1 and 2, the
// mask of case lines alone forces complete cases, and the remembered mask
// and complete-cases byte are as before.
TEST_F(MultipleVariablesGraphRuns, PairedTTestLinkKeepsTheRememberedChoices)
{
    RunIntoCapture(u"PAIRED-T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}});
    const CapturedPage page = LastCapturedPage();
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:MULTVARPLOT")) << page.parsed.CellsText();
    RunCapture linked;
    QvAnswerDialog(IDD_MULTI_VARIABLES_GRAPH);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:MULTVARPLOT"); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u);
    const R& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(std::u16string(r.variables[0]), u"A");
    EXPECT_EQ(std::u16string(r.variables[1]), u"B");
    EXPECT_EQ(r.completeCases, 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleGraphStyle), 3);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleVariablesCompleteCases), 0);
}

// Both menu commands: the dot plot shows its points though not chosen, and
// remembers the choice as made; its items are of type 115.
TEST_F(MultipleVariablesGraphRuns, MenuCommandsOfBothModes)
{
    const struct {
        uint32_t command;
        int32_t dialog;
        uint32_t type;
    } cases[] = {
        {ID_GRAPHS_MULTIPLE_VARIABLES_GRAPHS, IDD_MULTI_VARIABLES_GRAPH, kMultipleVariablesGraphAnalysisType},
        {ID_GRAPHS_MULTIPLE_COMPARISON_DOT_PLOTS, IDD_MULTI_DOT_PLOT, kDotPlotAnalysisType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RunCapture run;
        // The dot plot's dialog has one variable row.
        const int32_t rows = c.type == kDotPlotAnalysisType ? 1 : 3;
        harness().RunMenuCommand(c.command, c.dialog, run, [&](HWND dialog) {
            const char16_t* names[] = {u"A", u"B", u"D"};
            for (int32_t i = 0; i < rows; ++i) SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + i, names[i]);
        });
        EXPECT_TRUE(run.unansweredDialogs.empty());
        ASSERT_EQ(run.graphs.size(), 1u) << (run.pages.empty() ? "" : run.pages[0].parsed.CellsText());
        const R& r = RecordOf(run.graphs[0]);
        EXPECT_EQ(r.variablesInUse, rows);
        ASSERT_TRUE(run.graphs[0].item.has_value());
        EXPECT_EQ(run.graphs[0].item->typeId, c.type);
        if (c.type == kDotPlotAnalysisType) {
            EXPECT_TRUE(r.style & StyleDataPoints);
            EXPECT_FALSE(static_cast<uint32_t>(ReadScriptSetting(ScriptSetting::DotPlotStyle)) & StyleDataPoints);
        }
        PaintGraph(run.graphs[0]);
        const CapturedPage info = OpenGraphInformation(run.graphs[0]);
        EXPECT_NE(info.parsed.CellsText().find("11"), std::string::npos) << info.parsed.CellsText();
        harness().CloseResultsWindows();
    }
}

// Boxes take the default element colours whether or not the points are
// drawn; only the points take each variable's series. The pixel on each
// box's median line, a sixth of a slot right of its centre, is one colour
// in all three boxes, with and without points.
TEST_F(MultipleVariablesGraphRuns, BoxesKeepTheDefaultColoursBesideTheirPoints)
{
    std::vector<COLORREF> seen;
    for (const char16_t* markers : {u"0", u"1"}) {
        RunCapture capture;
        const CapturedGraph* graph =
            Script(capture, {u"A", u"B", u"D"}, {{u"MGRAPH_BARTYPE", u"1"}, {u"MGRAPH_MARKERS", markers}});
        ASSERT_NE(graph, nullptr);
        PaintGraph(*graph);
        const R& r = RecordOf(*graph);
        const GraphViewState& view = graph->state->view;
        const double yStart = GetRecordDouble(*graph->graph, kYStartOffset);
        HDC dc = GetDC(graph->window);
        for (int32_t s = 0; s < 3; ++s) {
            const double median = r.categories[s].statistics.median;
            const int32_t y = view.plot.bottom - static_cast<int32_t>((median - yStart) * view.yScale + 0.5);
            seen.push_back(GetPixel(dc, r.positions[s] + r.slotWidth / 6, y));
        }
        ReleaseDC(graph->window, dc);
        harness().CloseResultsWindows();
    }
    ASSERT_EQ(seen.size(), 6u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[0]) << i;
}

// A picture to look at: boxes of five variables with their points.
TEST_F(MultipleVariablesGraphRuns, PictureOfFiveBoxes)
{
    RunCapture capture;
    const CapturedGraph* graph =
        Script(capture, {u"A", u"B", u"D", u"A", u"B"}, {{u"MGRAPH_BARTYPE", u"1"}, {u"MGRAPH_MARKERS", u"1"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::ConfigFolder() + "/boxes.png"));
}

} // namespace
