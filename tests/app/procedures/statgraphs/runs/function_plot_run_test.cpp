// The function plot run headless as a script line, a menu command with its
// dialog answered and re-runs of its saved item: the automatic Y ranges
// against R (r/function_plot.R) at 1e-10, the pieces of curve as drawn
// (domain edges, poles, pens and colours), axes that give no step, the
// seeded formula history and the stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/formula/formula_compiler.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/statgraphs/function_plot.h"
#include "app/shell/history_lists.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/statgraphs/runs/render_now.h"

namespace {

using namespace procedure_harness;
namespace B = FunctionPlotBlock;

constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

FunctionPlotRecord& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<FunctionPlotRecord*>(graph.parameters);
}

double BlockReal(const std::vector<uint8_t>& blob, uint32_t offset)
{
    double value = 0;
    std::memcpy(&value, blob.data() + offset, sizeof value);
    return value;
}

std::u16string BlockName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    for (uint32_t i = offset; i + 1 < offset + 528; i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

// The pieces of curve of the last paint.
struct DrawnPiece {
    int32_t style;
    int32_t colour;
    std::vector<POINT> points;
};
std::vector<DrawnPiece> g_pieces;

std::u16string NumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return FromUtf8(text);
}

void RecordPiece(int32_t style, int32_t colour, const POINT* points, int32_t count)
{
    g_pieces.push_back({style, colour, std::vector<POINT>(points, points + count)});
}

class FunctionPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::FunctionPlotXFrom, -3);
        WriteScriptSetting(ScriptSetting::FunctionPlotXTo, 3);
        WriteScriptSetting(ScriptSetting::FunctionPlotYFrom, -2);
        WriteScriptSetting(ScriptSetting::FunctionPlotYTo, 2);
        WriteScriptSetting(ScriptSetting::FunctionPlotAutomaticY, 1);
        g_pieces.clear();
        SetFunctionPlotPieceHook(RecordPiece);
    }
    void TearDown() override
    {
        SetFunctionPlotPieceHook(nullptr);
        ProcedureTest::TearDown();
    }
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters)
    {
        ClearScriptArguments();
        RunIntoCapture(u"FUNCTIONPLOT", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty());
        return capture.LastGraph();
    }
    // The column of x on the painted axes.
    static int32_t ColumnOf(const CapturedGraph& graph, double x)
    {
        const GraphViewState& view = graph.state->view;
        return view.plot.left + static_cast<int32_t>((x - GetRecordDouble(*graph.graph, kXStartOffset)) *
                                                         view.xScale +
                                                     0.5);
    }
};

// autoRange(f, xfrom, xto) of the R script: the range in force and the one
// handed to the axis.
TEST_F(FunctionPlotRuns, AutomaticRangesEqualR)
{
    struct Case {
        const char16_t* formula;
        double xFrom, xTo;
        double yFrom, yTo; // in force
        double low, high;  // handed to the axis
    };
    const Case cases[] = {
        {u"1/x", -3, 3, -4.9900000000000002, 4.9900000000000002, -5.0399000000000003, 4.9900000000000002},
        {u"exp(x)", 0, 10, 1, 4.99000000000000021, 0.98999999999999999, 4.99000000000000021},
        {u"2", -3, 3, 2, 3, 1.98, 3},
        {u"-2", -3, 3, -2, 2, -2.02, 2},
        {u"sin(x)", -3, 3, -0.99999927558549517, 0.99999927558549506, -1.00999926834135012, 0.99999927558549506},
        {u"sqrt(x)", -3, 3, 5.0222384790751202e-08, 1.7285832349065535, 4.9720160942843692e-08, 1.7285832349065535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.formula));
        const std::u16string xmin = NumberText(c.xFrom), xmax = NumberText(c.xTo);
        const CapturedGraph* graph = Plot({{u"FORMULA", c.formula}, {u"XMIN", xmin}, {u"XMAX", xmax}});
        ASSERT_NE(graph, nullptr);
        const FunctionPlotRecord& r = RecordOf(*graph);
        EXPECT_EQ(r.automaticY, 1);
        ExpectNear(r.yFrom, c.yFrom, "y from");
        ExpectNear(r.yTo, c.yTo, "y to");
        const GraphAxisFields y = ReadGraphAxis(*graph->graph, GraphAxis::Y);
        EXPECT_LE(y.start, c.low + kTolerance);
        EXPECT_GE(y.end, c.high - kTolerance);
        // The widened bound decides the axis: a constant 2 starts below 2.
        if (c.yFrom == 2) {
            EXPECT_LT(y.start, 2);
        }
        EXPECT_EQ(y.dataMinimum, kMissingReal);
        harness().CloseResultsWindows();
    }
}

// No formula with a value: 0..1; a bound that is no number, or a step too
// small to move x, still ends after its samples.
TEST_F(FunctionPlotRuns, RangesThatCannotBeSampledStillEnd)
{
    FunctionPlotRecord r = {};
    CopyString(WideSpan(r.formulas[0]), WideView(u"sqrt(-1-x^2)"));
    r.xFrom = -3;
    r.xTo = 3;
    ComputeFunctionPlotYRange(r);
    EXPECT_EQ(r.yFrom, 0);
    EXPECT_EQ(r.yTo, 1);
    CopyString(WideSpan(r.formulas[0]), WideView(u"x"));
    r.xFrom = 1e17;
    r.xTo = 1e17 + 100;
    ComputeFunctionPlotYRange(r);
    EXPECT_EQ(r.yFrom, 1e17);
    EXPECT_EQ(r.yTo, 1e17);
    r.xFrom = -3;
    r.xTo = std::nan("");
    ComputeFunctionPlotYRange(r);
    EXPECT_EQ(r.yFrom, -3);
    // x from above x to takes no sample.
    r.xFrom = 5;
    r.xTo = 1;
    ComputeFunctionPlotYRange(r);
    EXPECT_EQ(r.yFrom, 0);
    EXPECT_EQ(r.yTo, 1);
}

// XMIN 5 and XMAX 1 give 1..5; YMIN and YMAX absent make the range
// automatic; non-finite bounds take -1 and 1; a single formula titles the
// graph.
TEST_F(FunctionPlotRuns, TheScriptLineOrdersItsRange)
{
    const CapturedGraph* graph =
        Plot({{u"FORMULA", u"sin(x)"}, {u"XMIN", u"5"}, {u"XMAX", u"1"}, {u"AUTOY", u"0"}});
    ASSERT_NE(graph, nullptr);
    const FunctionPlotRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.xFrom, 1);
    EXPECT_EQ(r.xTo, 5);
    EXPECT_EQ(r.automaticY, 1);
    EXPECT_EQ(r.enteredYFrom, kMissingReal);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText1Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"sin(x)");
    // The block and the name.
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kFunctionPlotType);
    EXPECT_EQ(std::u16string(graph->item->name), u"sin(x)");
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::FirstFormula), u"sin(x)");
    EXPECT_EQ(BlockReal(graph->blob, B::XFrom), 1);
    EXPECT_EQ(BlockReal(graph->blob, B::XTo), 5);
    EXPECT_EQ(BlockReal(graph->blob, B::YFrom), r.yFrom);
    EXPECT_EQ(BlockReal(graph->blob, B::YTo), r.yTo);
    EXPECT_EQ(BlockReal(graph->blob, B::EnteredYFrom), kMissingReal);
    EXPECT_EQ(graph->blob[B::AutomaticY], 1);
    harness().CloseResultsWindows();

    // A given Y range, out of order.
    graph = Plot({{u"FORMULA", u"x"}, {u"XMIN", u"0"}, {u"XMAX", u"2"}, {u"YMIN", u"3"}, {u"YMAX", u"-1"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).automaticY, 0);
    EXPECT_EQ(RecordOf(*graph).yFrom, -1);
    EXPECT_EQ(RecordOf(*graph).yTo, 3);
}

// sqrt(x) from -3 to 3: the curve starts at the column of x = 0, the edge
// found within 1e-13 of 0; 1/x has no piece across the pole.
TEST_F(FunctionPlotRuns, CurvesBreakAtDomainEdgesAndPoles)
{
    FormulaCode code = {};
    uint16_t length = 0;
    ASSERT_TRUE(CompileFormula(kCompileXMode, 1, 1, WideView(u"sqrt(x)"), code, kFormulaCodeCapacity, length));
    for (double x : {0.004, 1e-5, 3e-9}) {
        double at = x, y = 0;
        ASSERT_TRUE(FindDomainStart(code, length, 0.01, at, y));
        EXPECT_GE(at, 0.0);
        EXPECT_LT(at, 1e-13);
        EXPECT_EQ(y, std::sqrt(at));
    }
    // A sample with a value right at the edge moves no further.
    double zero = 0, y = 0;
    EXPECT_FALSE(FindDomainStart(code, length, 0.01, zero, y));
    EXPECT_EQ(zero, 0.0);
    ASSERT_TRUE(CompileFormula(kCompileXMode, 1, 1, WideView(u"sqrt(1-x)"), code, kFormulaCodeCapacity, length));
    double end = 0.995;
    ASSERT_TRUE(FindDomainEnd(code, length, 0.01, end, y));
    EXPECT_LE(end, 1.0);
    EXPECT_GT(end, 1.0 - 1e-13);

    const CapturedGraph* graph = Plot({{u"FORMULA", u"sqrt(x)"}, {u"XMIN", u"-3"}, {u"XMAX", u"3"}});
    ASSERT_NE(graph, nullptr);
    g_pieces.clear();
    RenderGraphNow(*graph);
    ASSERT_FALSE(g_pieces.empty());
    EXPECT_EQ(g_pieces.front().points.front().x, ColumnOf(*graph, 0.0));
    for (const DrawnPiece& piece : g_pieces)
        for (const POINT& p : piece.points) EXPECT_GE(p.x, ColumnOf(*graph, 0.0));
    harness().CloseResultsWindows();

    graph = Plot({{u"FORMULA", u"1/x"}, {u"XMIN", u"-3"}, {u"XMAX", u"3"}});
    ASSERT_NE(graph, nullptr);
    g_pieces.clear();
    RenderGraphNow(*graph);
    ASSERT_GE(g_pieces.size(), 2u);
    const int32_t pole = ColumnOf(*graph, 0.0);
    for (const DrawnPiece& piece : g_pieces) {
        bool left = false, right = false;
        for (const POINT& p : piece.points) {
            left = left || p.x < pole;
            right = right || p.x > pole;
        }
        EXPECT_FALSE(left && right) << piece.points.size();
    }
}

// Formulas in slots 1, 3 and 6 from the menu: three curves with pens 900
// to 902 and colours 700 to 702, no graph title; the remembered ranges are
// written back; the seven seeded formulas newest first.
TEST_F(FunctionPlotRuns, ThreeFormulasFromTheMenu)
{
    ClearHistoryList(kHistoryListExpressions);
    g_pieces.clear();
    RunCapture run;
    harness().RunMenuCommand(ID_GRAPHS_FUNCTION_PLOT, IDD_VARS_FUNCTION_PLOT, run, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"x^2");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 2, u"1/(x-1)");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 5, u"sqrt(x)");
        SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7044, u"-2");
        SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7045, u"4");
    });
    ASSERT_EQ(run.graphs.size(), 1u) << (run.pages.empty() ? "" : run.pages[0].parsed.CellsText());
    const CapturedGraph& graph = run.graphs[0];
    const FunctionPlotRecord& r = RecordOf(graph);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.xFrom, -2);
    EXPECT_EQ(r.xTo, 4);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::FunctionPlotXFrom), -2);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::FunctionPlotXTo), 4);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph.graph, kLabelText1Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(title[0], 0);
    // The pieces of the paint that opened the window (and of any later one),
    // each formula's codes once in the order of their first piece.
    RenderGraphNow(graph);
    std::vector<std::pair<int32_t, int32_t>> codes;
    for (const DrawnPiece& piece : g_pieces) {
        bool seen = false;
        for (const auto& code : codes) seen = seen || code.first == piece.style;
        if (!seen) codes.push_back({piece.style, piece.colour});
    }
    const std::vector<std::pair<int32_t, int32_t>> want = {{900, 700}, {901, 701}, {902, 702}};
    EXPECT_EQ(codes, want);

    const CapturedPage info = OpenGraphInformation(graph);
    const std::string cells = info.parsed.CellsText();
    EXPECT_NE(cells.find("1/(x-1)"), std::string::npos) << cells;

    std::vector<std::u16string> history;
    ForEachHistoryEntry(
        kHistoryListExpressions,
        [](WideView text, int32_t, void* context) {
            static_cast<std::vector<std::u16string>*>(context)->emplace_back(text.view());
        },
        &history);
    ASSERT_GE(history.size(), 7u);
    const std::vector<std::u16string> seeded(history.end() - 7, history.end());
    const std::vector<std::u16string> expected = {u"(x^2-6*x-1)/(x^2+2*x+3)",
                                                  u"(x+1)^3/x^2",
                                                  u"(x-1)^2*(x-3)",
                                                  u"exp(x)-3*x",
                                                  u"sin(x)/(2^((x-(pi()/2))/pi()))",
                                                  u"exp(-x^2/2)/sqrt(2*pi())",
                                                  u"sin(x)"};
    EXPECT_EQ(seeded, expected);
}

// Axes from the format dialog or a stored document that give no step:
// the frame is painted and the paint returns.
TEST_F(FunctionPlotRuns, AxesWithoutAStepPaintTheFrameAndReturn)
{
    const CapturedGraph* graph = Plot({{u"FORMULA", u"sin(x)"}});
    ASSERT_NE(graph, nullptr);
    struct Axis {
        double start, end;
    };
    for (const Axis& a : {Axis{5, 5}, Axis{5, 1}, Axis{1e17, 1e17 + 1000}, Axis{0, std::nan("")}}) {
        SCOPED_TRACE(a.start);
        SetRecordDouble(*graph->graph, kXStartOffset, a.start);
        SetRecordDouble(*graph->graph, kXEndOffset, a.end);
        g_pieces.clear();
        RenderGraphNow(*graph);
        size_t points = 0;
        for (const DrawnPiece& piece : g_pieces) points += piece.points.size();
        EXPECT_LT(points, 100000u);
    }
}

// A re-run without edit shows the stored axes; Cancel of an edit frees the
// item.
TEST_F(FunctionPlotRuns, ReRunWithAndWithoutEdit)
{
    const CapturedGraph* first = Plot({{u"FORMULA", u"x^3"}, {u"XMIN", u"-2"}, {u"XMAX", u"2"}});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->item.has_value());
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    // The window's graph record as the document keeps it, its X axis
    // changed in the format dialog.
    GraphAxisFields x = ReadGraphAxis(*first->graph, GraphAxis::X);
    x.start = -1.5;
    x.end = 1.5;
    x.step = 0.5;
    x.tickCount = 7;
    WriteGraphAxis(*first->graph, GraphAxis::X, x);
    WriteGraphRecordBytes(*first->graph, blob.data() + kParameterAreaSize);
    harness().CloseResultsWindows();

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    EXPECT_EQ(GetRecordDouble(*rerun.graphs[0].graph, kXStartOffset), -1.5);
    EXPECT_EQ(GetRecordDouble(*rerun.graphs[0].graph, kXEndOffset), 1.5);
    EXPECT_EQ(RecordOf(rerun.graphs[0]).xFrom, -1.5);
    EXPECT_EQ(rerun.graphs[0].item->id, item.id);
    harness().CloseResultsWindows();

    QvAnswerDialog(IDD_VARS_FUNCTION_PLOT);
    QvAnswerCancel();
    SavedAnalysis* kept = NewProcedureAnalysis(kFunctionPlotType, kGraphBlobSize);
    ASSERT_NE(kept, nullptr);
    std::memcpy(kept->blob, blob.data(), kGraphBlobSize);
    RunCapture cancelled;
    HWND window = nullptr;
    harness().CaptureAction([&] { window = RerunFunctionPlot(kept, true); }, cancelled);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(kept, nullptr);
}

} // namespace
