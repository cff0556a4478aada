// The multiple line graph run headless as a script line, a menu command
// with its dialog answered and re-runs of its saved item: the plotted rows
// and values under the any/all rule, the log Y range and the smoothers as
// painted against R (r/multiple_line_graph.R) at 1e-10, the pages of bad
// input, the stored block, the pop-up and one labelled case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/statgraphs/multiple_line_graph.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/statgraphs/runs/render_now.h"

namespace {

using namespace procedure_harness;
namespace B = MultipleLineGraphBlock;

constexpr double kTolerance = 1e-10;
constexpr double M = kMissingReal;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The sheet of the R script: three series with missing cells, a category
// with empty texts, a filter that leaves out row 5.
const std::vector<double> kA = {1.5, 2.5, M, 3.2, 4.8, M, 2.2, 6.1, 5.0, 7.3};
const std::vector<double> kB = {2.0, M, M, 4.1, 3.3, M, 5.5, 2.8, 6.6, 1.2};
const std::vector<double> kC = {M, 3.1, M, 2.2, 5.0, M, 1.9, 4.4, 3.7, 6.0};
const std::vector<std::u16string> kCat = {u"a", u"b", u"c", u"", u"e", u"", u"g", u"h", u"i", u"j"};
const std::vector<double> kF = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1};

std::vector<Column> Sheet()
{
    return {NumberColumn(u"A", kA), NumberColumn(u"B", kB), NumberColumn(u"C", kC), TextColumn(u"Cat", kCat),
            NumberColumn(u"F", kF)};
}

const std::vector<Parameter> kLine = {{u"VARIABLE", u"Cat"},   {u"COVARIATE1", u"A"}, {u"COVARIATE2", u"B"},
                                      {u"COVARIATE3", u"C"},   {u"FILTER", u"F=1"}};

MultipleLineGraphRecord& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<MultipleLineGraphRecord*>(graph.parameters);
}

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

uint32_t BlockU32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    return blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) | (uint32_t(blob[offset + 3]) << 24);
}

void SetBlockU32(std::vector<uint8_t>& blob, uint32_t offset, uint32_t value)
{
    for (int k = 0; k < 4; ++k) blob[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

std::vector<std::u16string> Labels(const MultipleLineGraphRecord& r)
{
    std::vector<std::u16string> labels;
    for (const PointLabel* label = r.labels; label; label = label->next)
        labels.emplace_back(reinterpret_cast<const char16_t*>(label->text), label->length - 1);
    return labels;
}

class MultipleLineGraphRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::MultipleLineType, 64);
        WriteScriptSetting(ScriptSetting::MultipleLineCompleteCases, 0);
        WriteScriptSetting(ScriptSetting::MultipleLineSmoothing, 0);
        WriteScriptSetting(ScriptSetting::MultipleLineMethod, 1);
        WriteScriptSetting(ScriptSetting::ScatterWindow, 5);
        WriteScriptSetting(ScriptSetting::ScatterSpan, 80);
    }
    const CapturedGraph* Graph(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"MULTILINEGRAPH", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
        return capture.LastGraph();
    }
    // The menu command over the sheet with the dialog's rows filled.
    const CapturedGraph* FromMenu(RunCapture& run, const std::vector<const char16_t*>& variables,
                                  const char16_t* category, const char16_t* filter)
    {
        harness().RunMenuCommand(ID_GRAPHS_MULTIPLE_LINE_GRAPH, IDD_MULTI_LINE_GRAPH, run, [&](HWND dialog) {
            for (size_t i = 0; i < variables.size(); ++i)
                SetDlgItemTextW(dialog, IDC_MULTI_ROW_1 + static_cast<int>(i), variables[i]);
            SetDlgItemTextW(dialog, IDC_MULTI_MAIN, category);
            SetDlgItemTextW(dialog, IDC_MULTI_FILTER, filter);
        });
        EXPECT_EQ(run.graphs.size(), 1u) << (run.pages.empty() ? "" : run.pages[0].parsed.CellsText());
        return run.graphs.empty() ? nullptr : &run.graphs[0];
    }
};

// rows (any) and df[keepAny, ] of the R script; the any rule, then the all
// rule (rows (all)).
TEST_F(MultipleLineGraphRuns, PlottedRowsAndValuesFollowTheAnyAndAllRules)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    struct Case {
        uint8_t completeCases;
        std::vector<int32_t> rows;
        std::vector<std::u16string> labels;
    };
    const std::vector<Case> cases = {
        {0, {1, 2, 3, 4, 7, 8, 9, 10}, {u"a", u"b", u"c", u"", u"g", u"h", u"i", u"j"}},
        {1, {7, 8, 9, 10}, {u"g", u"h", u"i", u"j"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completeCases);
        WriteScriptSetting(ScriptSetting::MultipleLineCompleteCases, c.completeCases);
        const CapturedGraph* graph = Graph(kLine);
        ASSERT_NE(graph, nullptr);
        const MultipleLineGraphRecord& r = RecordOf(*graph);
        ASSERT_EQ(r.n, static_cast<int32_t>(c.rows.size()));
        EXPECT_EQ(r.seriesCount, 3);
        EXPECT_EQ(Labels(r), c.labels);
        const std::vector<double>* columns[3] = {&kA, &kB, &kC};
        for (int32_t j = 1; j <= r.n; ++j) {
            EXPECT_EQ(r.rows[j], c.rows[j - 1]);
            for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(r.series[s].values[j], (*columns[s])[c.rows[j - 1] - 1]);
        }
        // The fixed axis over the cases.
        EXPECT_EQ(GetRecordDouble(*graph->graph, kXStartOffset), 1.0);
        EXPECT_EQ(GetRecordDouble(*graph->graph, kXEndOffset), static_cast<double>(r.n));
        // range(v[keep, ], na.rm = TRUE)
        EXPECT_EQ(r.yMinimum, 1.2);
        EXPECT_EQ(r.yMaximum, 7.3);
        harness().CloseResultsWindows();
    }
}

// The block at its offsets, the name, the info page.
TEST_F(MultipleLineGraphRuns, TheBlockHoldsTheSettingsAtTheirOffsets)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedGraph* graph = Graph(kLine);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kMultipleLineGraphType);
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(std::u16string(graph->item->name).rfind(u"Cat", 0), 0u) << Utf8(graph->item->name);
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"F=1");
    EXPECT_EQ(BlockName(graph->blob, B::Category), u"Cat");
    EXPECT_EQ(BlockName(graph->blob, B::FirstVariable), u"A");
    EXPECT_EQ(BlockName(graph->blob, B::FirstVariable + B::VariableStride), u"B");
    EXPECT_EQ(BlockName(graph->blob, B::FirstVariable + 2 * B::VariableStride), u"C");
    EXPECT_EQ(BlockName(graph->blob, B::FirstVariable + 3 * B::VariableStride), u"");
    EXPECT_EQ(BlockU32(graph->blob, B::OptionWord), 64u);
    EXPECT_EQ(BlockU32(graph->blob, B::Window), 5u);
    EXPECT_EQ(BlockU32(graph->blob, B::Method), 1u);
    EXPECT_EQ(BlockU32(graph->blob, B::Span), 80u);
    EXPECT_EQ(graph->blob[B::LogScale], 0);
    EXPECT_EQ(graph->blob[B::CompleteCases], 0);
    EXPECT_EQ(graph->blob[B::Smoothing], 0);
    EXPECT_EQ(graph->blob[33094], 0);
    EXPECT_EQ(graph->blob[B::LayoutMark], 1);
    const CapturedPage info = OpenGraphInformation(*graph);
    const std::string cells = info.parsed.CellsText();
    EXPECT_NE(cells.find("F=1"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Variable"), std::string::npos) << cells;
}

// MULTILINEGRAPHTYPE off, LOG and the category: range(log10(v[keep, ]),
// na.rm = TRUE) on a logarithmic axis, no markers.
TEST_F(MultipleLineGraphRuns, TheLogScaleTakesBase10Logarithms)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    std::vector<Parameter> line = kLine;
    line.push_back({u"MULTILINEGRAPHTYPE", u"NO"});
    line.push_back({u"LOG", u"1"});
    const CapturedGraph* graph = Graph(line);
    ASSERT_NE(graph, nullptr);
    const MultipleLineGraphRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.optionWord, 0);
    EXPECT_EQ(r.logScale, 1);
    ExpectNear(r.yMinimum, 0.079181246047624818, "log minimum");
    ExpectNear(r.yMaximum, 0.863322860120455893, "log maximum");
    ExpectNear(r.series[0].values[1], std::log10(1.5), "log value");
    EXPECT_EQ(GetRecordInt32(*graph->graph, kYScaleKindOffset), kScaleLogarithmic);
    EXPECT_EQ(graph->blob[B::LogScale], 1);
    RenderGraphNow(*graph);
}

// Bad input: its page and no window.
TEST_F(MultipleLineGraphRuns, BadInputShowsItsPageAndNoWindow)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char16_t* pageText;
    };
    const std::vector<Case> cases = {
        {"no variable", Sheet(), {{u"VARIABLE", u"Cat"}}, u"Cat"},
        {"texts only", {TextColumn(u"T", {u"x", u"y"})}, {{u"COVARIATE1", u"T"}}, u"T"},
        {"all missing", {NumberColumn(u"A", {M, M, M})}, {{u"COVARIATE1", u"A"}}, u"A"},
        {"a filter that selects nothing", Sheet(), {{u"COVARIATE1", u"A"}, {u"FILTER", u"F>5"}}, u"F&gt;5"},
        {"log of a zero", {NumberColumn(u"A", {3, 0, 2})}, {{u"COVARIATE1", u"A"}, {u"LOG", u"1"}}, u"A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        ClearScriptArguments();
        RunIntoCapture(u"MULTILINEGRAPH", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find(Utf8(c.pageText)), std::string::npos) << capture.pages[0].html;
        harness().CloseResultsWindows();
    }
}

// The smoothers as painted over series A (the valid points of the plotted
// rows at their positions): LOESS leaves R's lowess in vector 28, the
// isotonic cache holds Iso::pava's levels.
TEST_F(MultipleLineGraphRuns, TheSmoothersArePaintedAsRComputesThem)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    WriteScriptSetting(ScriptSetting::MultipleLineSmoothing, 1);
    WriteScriptSetting(ScriptSetting::MultipleLineMethod, 2);
    RunCapture loess;
    const CapturedGraph* graph = FromMenu(loess, {u"A"}, u"Cat", u"F=1");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderKindOffset), 2);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderValueOffset), 80);
    RenderGraphNow(*graph);
    // x = jj: the positions of the valid points.
    const double positions[] = {1, 2, 4, 5, 6, 7, 8};
    const double lowess[] = {1.6617402007891391, 2.2235806380256271, 3.2000000000000002, 3.8000000000000003,
                             5.0000000000000000, 4.9999999999999902, 7.2999999999999927};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(GetWorkValue(29, i + 1), positions[i]);
        ExpectNear(GetWorkValue(28, i + 1), lowess[i], "lowess");
    }
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleLineSmoothing), 1);
    harness().CloseResultsWindows();

    WriteScriptSetting(ScriptSetting::MultipleLineMethod, 4);
    RunCapture isotonic;
    graph = FromMenu(isotonic, {u"A"}, u"Cat", u"F=1");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderKindOffset), 0);
    RenderGraphNow(*graph);
    const IsotonicCache cache = RecordOf(*graph).series[0].isotonic;
    ASSERT_NE(cache, nullptr);
    // pava(yy), increasing by the thirds rule: 1.5 2.5 2.7 2.7 5.55 5.55 7.3
    const double levels[] = {1.5, 2.5, 2.7000000000000002, 5.5499999999999998, 7.2999999999999998};
    for (const IsotonicPoint* p = cache; p->x != kGraphMissingValue; ++p) {
        bool known = false;
        for (double level : levels) known = known || std::fabs(p->y - level) < kTolerance * 10;
        EXPECT_TRUE(known) << p->x << " " << p->y;
    }
}

// A click on the LOESS button over the remembered moving average makes the
// method LOESS, and the moving average's button no longer shows checked.
TEST_F(MultipleLineGraphRuns, TheClickedMethodIsTheOne)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    WriteScriptSetting(ScriptSetting::MultipleLineSmoothing, 1);
    WriteScriptSetting(ScriptSetting::MultipleLineMethod, 1);
    RunCapture run;
    bool averageAfterClick = true;
    harness().RunMenuCommand(ID_GRAPHS_MULTIPLE_LINE_GRAPH, IDD_MULTI_LINE_GRAPH, run, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_MULTI_ROW_1, u"A");
        CheckDlgButton(dialog, IDC_MULTI_LINE_MOVING, BST_CHECKED);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_MULTI_LINE_MOVING, BN_CLICKED), 0);
        averageAfterClick = IsDlgButtonChecked(dialog, IDC_MULTI_LINE_AVERAGE) == BST_CHECKED;
    });
    ASSERT_EQ(run.graphs.size(), 1u);
    EXPECT_FALSE(averageAfterClick);
    EXPECT_EQ(RecordOf(run.graphs[0]).method, kLineLoess);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleLineMethod), 2);
}

// The moving average's window comes from the slider.
TEST_F(MultipleLineGraphRuns, TheMovingAverageTakesTheSlidersWindow)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    WriteScriptSetting(ScriptSetting::MultipleLineSmoothing, 1);
    WriteScriptSetting(ScriptSetting::MultipleLineMethod, 1);
    WriteScriptSetting(ScriptSetting::ScatterWindow, 3);
    RunCapture run;
    const CapturedGraph* graph = FromMenu(run, {u"A", u"B"}, u"", u"");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderKindOffset), 1);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderValueOffset), 3);
    SetRecordInt32(*graph->graph, kSliderValueOffset, 4);
    RenderGraphNow(*graph);
    // The last series' valid points went to the curve: B of the rows with a
    // value of A or B, at their positions.
    const double positions[] = {1, 3, 4, 5, 6, 7, 8};
    const double values[] = {2.0, 4.1, 3.3, 5.5, 2.8, 6.6, 1.2};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(GetWorkValue(29, i + 1), positions[i]);
        EXPECT_EQ(GetWorkValue(28, i + 1), values[i]);
    }
    // Without a category the X axis is a nice one over 1..n.
    EXPECT_LE(GetRecordDouble(*graph->graph, kXStartOffset), 1.0);
    EXPECT_GE(GetRecordDouble(*graph->graph, kXEndOffset), RecordOf(*graph).n);
}

// The re-run keeps the item and the stored axes; a stored window and span
// of 0 take the remembered ones; Cancel of an edit frees the item.
TEST_F(MultipleLineGraphRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    const CapturedGraph* first = Graph({{u"COVARIATE1", u"A"}, {u"COVARIATE2", u"B"}});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->item.has_value());
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    const double yStart = GetRecordDouble(*first->graph, kYStartOffset);
    harness().CloseResultsWindows();

    SetBlockU32(blob, B::Window, 0);
    SetBlockU32(blob, B::Span, 0);
    WriteScriptSetting(ScriptSetting::ScatterWindow, 7);
    WriteScriptSetting(ScriptSetting::ScatterSpan, 60);
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const MultipleLineGraphRecord& r = RecordOf(rerun.graphs[0]);
    EXPECT_EQ(r.window, 7);
    EXPECT_EQ(r.span, 60);
    EXPECT_EQ(r.n, 8);
    EXPECT_EQ(rerun.graphs[0].item->id, item.id);
    EXPECT_EQ(GetRecordDouble(*rerun.graphs[0].graph, kYStartOffset), yStart);
    harness().CloseResultsWindows();

    // An edit: the log scale now, the block rewritten.
    QvAnswerDialog(IDD_MULTI_LINE_GRAPH);
    QvAnswerSetCheck(IDC_MULTI_BOX_7040, BST_CHECKED);
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, first->blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).logScale, 1);
    EXPECT_EQ(edited.graphs[0].blob[B::LogScale], 1);
    harness().CloseResultsWindows();

    QvAnswerDialog(IDD_MULTI_LINE_GRAPH);
    QvAnswerCancel();
    SavedAnalysis* kept = NewProcedureAnalysis(kMultipleLineGraphType, kGraphBlobSize);
    ASSERT_NE(kept, nullptr);
    std::memcpy(kept->blob, first->blob.data(), kGraphBlobSize);
    RunCapture cancelled;
    HWND window = nullptr;
    harness().CaptureAction([&] { window = RerunMultipleLineGraph(kept, true); }, cancelled);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(kept, nullptr);
    EXPECT_TRUE(cancelled.graphs.empty());
}

// The pop-up names the case under the mouse; after a data change neither
// the click nor the double click's request does anything.
TEST_F(MultipleLineGraphRuns, PopUpOfAPointUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Graph(kLine);
    ASSERT_NE(graph, nullptr);
    RenderGraphNow(*graph);
    const MultipleLineGraphRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Case 2 (row 2): A is 2.5, B missing, C 3.1; series A comes first.
    const POINT at = MultipleLineDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, 2, 2.5);
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 2);
    EXPECT_NE(r.popup, nullptr);
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popup, nullptr);
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 0);
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    QvReleaseTestClock();
}

// One labelled case: the fixed axis runs 1..2, the point and its label are
// painted and the pop-up finds it.
TEST_F(MultipleLineGraphRuns, OneLabelledCaseHasAnAxisOfItsOwn)
{
    QvSetTestClock(2000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {4.5}), TextColumn(u"Cat", {u"only"})}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Graph({{u"VARIABLE", u"Cat"}, {u"COVARIATE1", u"A"}});
    ASSERT_NE(graph, nullptr);
    const MultipleLineGraphRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.n, 1);
    EXPECT_EQ(r.xMaximum, 2.0);
    RenderGraphNow(*graph);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kXStartOffset), 1.0);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kXEndOffset), 2.0);
    const GraphViewState& view = graph->state->view;
    EXPECT_GT(view.xScale, 0.0);
    const POINT at = MultipleLineDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, 1, 4.5);
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 1);
    QvReleaseTestClock();
}

// Esc at a poll of the reading shows nothing and makes no poll after it
// (the later polls are the first paint's).
TEST_F(MultipleLineGraphRuns, EscStopsTheReading)
{
    std::vector<double> x(30000), y(30000);
    for (int i = 0; i < 30000; ++i) {
        x[i] = (i * 7919) % 20011;
        y[i] = i % 17;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const std::vector<Parameter> line = {{u"COVARIATE1", u"X"}, {u"COVARIATE2", u"Y"}};
    const int32_t polls = harness().CountLinePolls(u"MULTILINEGRAPH", line);
    ASSERT_GT(polls, 3);
    for (int32_t poll : {1, 4}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"MULTILINEGRAPH", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

} // namespace
