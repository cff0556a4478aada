// The box-and-whisker plot run headless as a script line, a menu command
// with its dialog answered, the recent command replayed, the link of a
// Summary statistics report and re-runs of its saved item: the quartiles,
// whisker ends and fences against R (r/box_whisker.R) at 1e-10, also on
// log10, the information page, the stored block, the pages of bad input,
// the paint read back from SVG (the box, the stacked markers and the
// far-out markers, horizontal and vertical) and the pop-up of a stacked
// marker on the layout of the last screen paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/recent_commands.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/box_whisker.h"
#include "app/shell/command_dispatcher.h"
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
namespace B = BoxAndWhiskerBlock;

constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

BoxAndWhiskerRecord& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<BoxAndWhiskerRecord*>(graph.parameters);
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

// What R gives one fixture (r/box_whisker.R, box()).
struct Oracle {
    int32_t n;
    double minimum, maximum;
    double q1, median, q3;
    double lowerWhisker, upperWhisker;
    double lowerFence, upperFence;
    int32_t beyondWhiskers, farOut;
};

void ExpectOracle(const BoxAndWhiskerRecord& r, const Oracle& o)
{
    EXPECT_EQ(r.n, o.n);
    ExpectNear(r.values[1], o.minimum, "minimum");
    ExpectNear(r.values[r.n], o.maximum, "maximum");
    ExpectNear(r.q1, o.q1, "Q1");
    ExpectNear(r.median, o.median, "median");
    ExpectNear(r.q3, o.q3, "Q3");
    ExpectNear(r.lowerWhisker, o.lowerWhisker, "lower whisker");
    ExpectNear(r.upperWhisker, o.upperWhisker, "upper whisker");
    ExpectNear(r.lowerOuterFence, o.lowerFence, "lower fence");
    ExpectNear(r.upperOuterFence, o.upperFence, "upper fence");
    // The whisker ends are values, found by their indices.
    EXPECT_EQ(r.values[r.lowerWhiskerIndex], r.lowerWhisker);
    EXPECT_EQ(r.values[r.upperWhiskerIndex], r.upperWhisker);
    EXPECT_EQ(r.lowerWhiskerIndex - 1 + r.n - r.upperWhiskerIndex, o.beyondWhiskers);
    int32_t farOut = 0;
    for (int32_t i = 1; i <= r.n; ++i) farOut += r.values[i] < r.lowerOuterFence || r.values[i] > r.upperOuterFence;
    EXPECT_EQ(farOut, o.farOut);
    for (int32_t i = 2; i <= r.n; ++i) EXPECT_LE(r.values[i - 1], r.values[i]);
}

// Ties and negative values, a text and an empty cell.
Column MixedColumn()
{
    Column c{u"X", {}};
    for (double v : {3.5, -2.0, 0.0, 7.25, 3.5, 1.0, -0.5, 12.0, 4.0, 4.0, 2.2, 9.0, 40.0, -30.0})
        c.cells.push_back(Cell::Number(v));
    c.cells.insert(c.cells.begin() + 3, Cell::Text(u"n/a"));
    c.cells.insert(c.cells.begin() + 7, Cell::Empty());
    return c;
}

std::vector<double> ManyValues()
{
    std::vector<double> v;
    for (int64_t i = 1; i <= 3000; ++i) v.push_back(std::floor(static_cast<double>((i * 7919) % 10007) / 13) - 300);
    v.insert(v.end(), {2000, 2100, -2500});
    return v;
}

const std::vector<double> kPositive = {1.5, 3, 12, 40, 7, 110, 0.8, 3, 3, 2500};

class BoxAndWhiskerRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::BoxPlotAllPoints, 0);
        WriteScriptSetting(ScriptSetting::BoxPlotVertical, 0);
    }
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"BOXANDWHISKER", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
        return capture.LastGraph();
    }
};

TEST_F(BoxAndWhiskerRuns, QuartilesWhiskersAndFencesEqualR)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        Oracle oracle;
    };
    // box("part example"), box("part example 2"), box("mixed"), box("many")
    const std::vector<Case> cases = {
        {"1..7, 100", {NumberColumn(u"X", {3, 1, 100, 2, 7, 4, 6, 5})}, {8, 1, 100, 2.5, 4.5, 6.5, 1, 7, -9.5, 18.5, 1, 1}},
        {"1, 2, 3, 4, 100", {NumberColumn(u"X", {100, 4, 3, 2, 1})}, {5, 1, 100, 1.75, 3, 28, 1, 4, -77, 106.75, 1, 0}},
        {"ties, negatives, a text and an empty cell", {MixedColumn()},
         {14, -30, 40, 0, 3.5, 7.25, -2, 12, -21.75, 29, 2, 2}},
        {"three thousand values with ties", {NumberColumn(u"X", ManyValues())},
         {3003, -2500, 2100, -108, 84, 277, -300, 469, -1263, 1432, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
        ASSERT_NE(graph, nullptr);
        const BoxAndWhiskerRecord& r = RecordOf(*graph);
        ExpectOracle(r, c.oracle);
        // Without logarithms the page's figures are the plot's.
        EXPECT_EQ(r.rawQ1, r.q1);
        EXPECT_EQ(r.rawQ3, r.q3);
        EXPECT_EQ(r.minimum, c.oracle.minimum);
        harness().CloseResultsWindows();
    }
}

TEST_F(BoxAndWhiskerRuns, TheInformationPageAndTheStoredBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"FILTER", u"X<>4"}});
    ASSERT_NE(graph, nullptr);
    const BoxAndWhiskerRecord& r = RecordOf(*graph);
    // "mixed without 4: quartiles": -0.25, 2.85, 8.125
    EXPECT_EQ(r.n, 12);
    ExpectNear(r.q1, -0.25, "Q1");
    ExpectNear(r.median, 2.8500000000000001, "median");
    ExpectNear(r.q3, 8.125, "Q3");
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(info.parsed.ValueOf(u"Filter"), u"X<>4");
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"12");
    EXPECT_EQ(info.parsed.ValueOf(u"Lowest value"), Fmt(-30));
    EXPECT_EQ(info.parsed.ValueOf(u"Highest value"), Fmt(40));
    EXPECT_EQ(info.parsed.ValueOf(u"Median"), Fmt(2.8500000000000001));
    EXPECT_EQ(info.parsed.ValueOf(u"25th percentile"), Fmt(-0.25));
    EXPECT_EQ(info.parsed.ValueOf(u"75th percentile"), Fmt(8.125)) << info.parsed.CellsText();

    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kBoxAndWhiskerType);
    EXPECT_EQ(graph->item->kind, 1);
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Variable), u"X");
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"X<>4");
    EXPECT_EQ(graph->blob[B::PlotAllPoints], 0);
    EXPECT_EQ(graph->blob[B::Logarithmic], 0);
    EXPECT_EQ(graph->blob[B::Vertical], 0);
    // Nothing else in the parameter area.
    for (uint32_t i = 1056; i < kParameterAreaSize; ++i) ASSERT_EQ(graph->blob[i], 0) << i;
}

// The script's LOG, PLOTALLPOINTS and VERTICAL: the plot on log10, the
// page in the values themselves, the flags remembered and stored.
TEST_F(BoxAndWhiskerRuns, LogarithmsAllPointsAndVerticalFromTheScript)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kPositive)}));
    const CapturedGraph* graph =
        Plot({{u"VARIABLE", u"X"}, {u"LOG", u"1"}, {u"PLOTALLPOINTS", u"1"}, {u"VERTICAL", u"1"}});
    ASSERT_NE(graph, nullptr);
    const BoxAndWhiskerRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.logarithmic, 1);
    EXPECT_EQ(r.plotAllPoints, 1);
    EXPECT_EQ(r.vertical, 1);
    // box("log10", log10(positive))
    ExpectOracle(r, {10, -0.096910013008056392, 3.3979400086720375, 0.47712125471966244, 0.66110964736695965,
                     1.6020599913279625, -0.096910013008056392, 2.0413926851582249, -2.897694955105238,
                     4.9768762011528631, 1, 0});
    // quantile(positive, c(.25, .5, .75), type = 5): 3, 5, 40
    ExpectNear(r.rawQ1, 3, "raw Q1");
    ExpectNear(r.rawMedian, 5, "raw median");
    ExpectNear(r.rawQ3, 40, "raw Q3");
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Lowest value"), Fmt(0.8));
    EXPECT_EQ(info.parsed.ValueOf(u"Highest value"), Fmt(2500));
    EXPECT_EQ(info.parsed.ValueOf(u"75th percentile"), Fmt(40));
    // The value axis is Y, logarithmic; X has no scale.
    EXPECT_EQ(GetRecordInt32(*graph->graph, kYScaleKindOffset), kScaleLogarithmic);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kXScaleKindOffset), kScaleNotSet);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"X");
    EXPECT_EQ(std::u16string(graph->item->name), u"X (log)");
    EXPECT_EQ(graph->blob[B::Logarithmic], 1);
    EXPECT_EQ(graph->blob[B::PlotAllPoints], 1);
    EXPECT_EQ(graph->blob[B::Vertical], 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::BoxPlotAllPoints), 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::BoxPlotVertical), 1);
}

// One value and equal values: box, whiskers and median at one place, no
// fences, the whisker indices 0, and every value in one stack of plain
// markers, drawn whatever the all-points flag.
TEST_F(BoxAndWhiskerRuns, OneValueAndEqualValuesCollapse)
{
    for (const std::vector<double>& values : {std::vector<double>{20}, std::vector<double>{5, 5, 5, 5}}) {
        SCOPED_TRACE(values.size());
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", values)}));
        const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
        ASSERT_NE(graph, nullptr);
        const BoxAndWhiskerRecord& r = RecordOf(*graph);
        for (double v : {r.q1, r.median, r.q3, r.lowerWhisker, r.upperWhisker}) EXPECT_EQ(v, values[0]);
        EXPECT_EQ(r.lowerOuterFence, kMissingReal);
        EXPECT_EQ(r.upperOuterFence, kMissingReal);
        EXPECT_EQ(r.lowerWhiskerIndex, 0);
        EXPECT_EQ(r.upperWhiskerIndex, 0);
        // FixAxisRange: v x 0.9 .. v x 1.1.
        ExpectNear(r.axisMinimum, values[0] * 0.9, "axis minimum");
        ExpectNear(r.axisMaximum, values[0] * 1.1, "axis maximum");
        const CapturedPage info = OpenGraphInformation(*graph);
        EXPECT_EQ(info.parsed.FindRow(u"25th percentile") != nullptr, values.size() > 1);
        harness().CloseResultsWindows();
    }
}

TEST_F(BoxAndWhiskerRuns, BadInputGivesItsPageAndNoWindow)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* pageText;
    } cases[] = {
        {"an empty column", {NumberColumn(u"X", {kMissingReal, kMissingReal})}, {{u"VARIABLE", u"X"}}, "X"},
        {"texts only", {TextColumn(u"X", {u"a", u"b"})}, {{u"VARIABLE", u"X"}}, "X"},
        {"a filter that selects nothing", {NumberColumn(u"X", {1, 2, 3})},
         {{u"VARIABLE", u"X"}, {u"FILTER", u"X>5"}}, "X&gt;5"},
        // The first row of 0 or below is named, not the later negative one.
        {"log of a zero before a negative", {NumberColumn(u"X", {3, 5, 0, 2, -4})},
         {{u"VARIABLE", u"X"}, {u"LOG", u"1"}}, ">3<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        RunIntoCapture(u"BOXANDWHISKER", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find("Box-and-whisker plot"), std::string::npos);
        EXPECT_NE(capture.pages[0].html.find(c.pageText), std::string::npos) << capture.pages[0].html;
        EXPECT_FALSE(capture.pages[0].item.has_value());
        harness().CloseResultsWindows();
    }
}

// The menu road with the dialog answered: vertical, all points; the two
// flags are remembered and the command is filed; the recent command runs
// it again through the same dialog.
TEST_F(BoxAndWhiskerRuns, MenuCommandWithItsDialogAndTheRecentCommand)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    ClearRecentCommands();
    RunCapture menu;
    harness().RunMenuCommand(ID_GRAPHS_BOX_AND_WHISKER_PLOT, IDD_BOX_AND_WHISKER, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        CheckRadioButton(dialog, IDC_PROC_CHOICE_1, IDC_PROC_CHOICE_2, IDC_PROC_CHOICE_1);
        CheckDlgButton(dialog, IDC_PROC_OPTION_3, BST_CHECKED);
    });
    ASSERT_EQ(menu.graphs.size(), 1u);
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    const BoxAndWhiskerRecord& r = RecordOf(menu.graphs[0]);
    EXPECT_EQ(r.vertical, 1);
    EXPECT_EQ(r.plotAllPoints, 1);
    EXPECT_EQ(r.logarithmic, 0);
    ExpectNear(r.q3, 7.25, "Q3");
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::BoxPlotVertical), 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::BoxPlotAllPoints), 1);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_BOX_AND_WHISKER_PLOT));
    harness().CloseResultsWindows();

    RunCapture repeat;
    QvTestAnswerPopupMenu(ID_GRAPHS_BOX_AND_WHISKER_PLOT);
    harness().RunMenuCommand(kRecentCommandsMenuCommand, IDD_BOX_AND_WHISKER, repeat,
                             [](HWND dialog) { SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X"); });
    ASSERT_EQ(repeat.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(repeat.graphs[0]).vertical, 1);
    EXPECT_EQ(RecordOf(repeat.graphs[0]).n, 14);
}

// The link of a Summary statistics report opens the dialog with the
// report's variable, filter and logarithmic flag; OK draws the plot.
TEST_F(BoxAndWhiskerRuns, TheSummaryStatisticsLinkDrawsThePlot)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kPositive)}));
    RunIntoCapture(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}, {u"FILTER", u"X<1000"}, {u"LOG", u"1"}});
    ASSERT_NE(LastCapturedPage().window, nullptr);
    const CapturedPage page = LastCapturedPage();
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:BOXWHISKERPLOT"));
    ClearRecentCommands();
    RunCapture linked;
    QvAnswerDialog(IDD_BOX_AND_WHISKER);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:BOXWHISKERPLOT"); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u);
    const BoxAndWhiskerRecord& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(std::u16string(r.variable), u"X");
    EXPECT_EQ(std::u16string(r.filter), u"X<1000");
    EXPECT_EQ(r.logarithmic, 1);
    // box("log10 below 1000")
    ExpectOracle(r, {9, -0.096910013008056392, 2.0413926851582249, 0.40186375580366718, 0.47712125471966244,
                     1.2099009323677092, -0.096910013008056392, 2.0413926851582249, -2.0222477738884588,
                     3.6340124620598351, 0, 0});
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_BOX_AND_WHISKER_PLOT));
}

// A re-run without edit keeps the stored value axis and the item; with an
// edit the dialog's flags are stored and the scales chosen again.
TEST_F(BoxAndWhiskerRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 1, 100, 2, 7, 4, 6, 5})}));
    const CapturedGraph* first = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->item.has_value());
    const SavedAnalysis item = *first->item;
    // The stored graph record with a wider X axis of the user's.
    SetRecordDouble(*first->graph, kXStartOffset, -50);
    SetRecordDouble(*first->graph, kXEndOffset, 150);
    SetRecordDouble(*first->graph, kXStepOffset, 50);
    SetRecordInt32(*first->graph, kXTickCountOffset, 5);
    std::vector<uint8_t> blob = first->blob;
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXStartOffset), -50);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXEndOffset), 150);
    ExpectNear(RecordOf(kept.graphs[0]).q3, 6.5, "Q3");
    harness().CloseResultsWindows();

    // Data beyond the stored axis: a new scale.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 1, 300, 2, 7, 4, 6, 5})}));
    RunCapture wider;
    ASSERT_TRUE(harness().Rerun(item, blob, false, wider));
    ASSERT_EQ(wider.graphs.size(), 1u);
    EXPECT_GE(GetRecordDouble(*wider.graphs[0].graph, kXEndOffset), 300);
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_BOX_AND_WHISKER);
    QvAnswerSetCheck(IDC_PROC_CHOICE_1, BST_CHECKED);
    QvAnswerSetCheck(IDC_PROC_OPTION_2, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    const BoxAndWhiskerRecord& r = RecordOf(edited.graphs[0]);
    EXPECT_EQ(r.vertical, 1);
    EXPECT_EQ(r.logarithmic, 1);
    EXPECT_EQ(edited.graphs[0].blob[B::Vertical], 1);
    EXPECT_EQ(edited.graphs[0].blob[B::Logarithmic], 1);
    EXPECT_EQ(std::u16string(edited.graphs[0].item->name), u"X (log)");
    EXPECT_EQ(GetRecordInt32(*edited.graphs[0].graph, kYScaleKindOffset), kScaleLogarithmic);
    EXPECT_EQ(GetRecordInt32(*edited.graphs[0].graph, kXScaleKindOffset), kScaleNotSet);
}

// A block from elsewhere: flags of any byte value count as on, names
// without their terminator are cut.
TEST_F(BoxAndWhiskerRuns, AForeignBlockIsReadSafely)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 1, 100, 2, 7, 4, 6, 5})}));
    const CapturedGraph* first = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    harness().CloseResultsWindows();
    blob[B::PlotAllPoints] = 0x7F;
    blob[B::Vertical] = 0xFF;
    // The filter's 264 units all 'A': no terminator.
    for (uint32_t i = B::Filter; i < B::Filter + 528; i += 2) {
        blob[i] = 'A';
        blob[i + 1] = 0;
    }
    RunCapture rerun;
    harness().Rerun(item, blob, false, rerun);
    // The filter AAAA... is no variable: the no-data page, no window.
    EXPECT_TRUE(rerun.graphs.empty());
    ASSERT_EQ(rerun.pages.size(), 1u);
    std::fill(blob.begin() + B::Filter, blob.begin() + B::Filter + 528, 0);
    RunCapture flags;
    ASSERT_TRUE(harness().Rerun(item, blob, false, flags));
    ASSERT_EQ(flags.graphs.size(), 1u);
    EXPECT_NE(RecordOf(flags.graphs[0]).vertical, 0);
    EXPECT_NE(RecordOf(flags.graphs[0]).plotAllPoints, 0);
    PaintGraph(flags.graphs[0]);
}

// Esc while reading, sorting, taking logarithms and copying: no window.
// (The values lie within the whiskers: the paint draws no markers, whose
// drawing polls too.)
TEST_F(BoxAndWhiskerRuns, EscStopsTheRunWithoutAWindow)
{
    std::vector<double> x;
    for (int32_t i = 0; i < 20000; ++i) x.push_back(10 + std::fmod(i * 7.3, 101.0));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const std::vector<Parameter> line = {{u"VARIABLE", u"X"}, {u"LOG", u"1"}};
    const int32_t polls = harness().CountLinePolls(u"BOXANDWHISKER", line);
    ASSERT_GT(polls, 3);
    for (int32_t poll : {1, polls / 3, 2 * polls / 3, polls}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"BOXANDWHISKER", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// The window's reset of the graph settings sets the axes and titles again.
TEST_F(BoxAndWhiskerRuns, ResetFormatSetsTheAxesAgain)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {3, 1, 100, 2, 7, 4, 6, 5})}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const double end = GetRecordDouble(*graph->graph, kXEndOffset);
    SetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideView(u"changed"));
    SetRecordDouble(*graph->graph, kXEndOffset, 1000);
    SendMessageW(graph->window, kGraphCommandMessage, kCmdResetFormat, 0);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kXEndOffset), end);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"X");
}

// --- the paint, read back from SVG ---

// Values 1..100 in rows 1..100, `copies` values at 500 (500, 500.001, ...
// so that each has its own place in the order) and 2000: Q1 and Q3 lie
// among 1..100 and the rest is far out.
std::vector<double> StackSheet(int32_t copies)
{
    std::vector<double> v;
    for (int32_t i = 1; i <= 100; ++i) v.push_back(i);
    for (int32_t k = 0; k < copies; ++k) v.push_back(500 + 0.001 * k);
    v.push_back(2000);
    return v;
}

// A marker in the picture: plain markers are drawn as filled circles and
// far-out ones as filled diamonds (the style the tests give elements 500
// and 1300).
struct Marker {
    int32_t x, y;
    bool farOut;
};

std::vector<Marker> MarkersOf(const std::vector<SvgShape>& shapes)
{
    std::vector<Marker> markers;
    for (const SvgShape& s : shapes) {
        if (s.name == "ellipse") {
            markers.push_back({static_cast<int32_t>(s.Number("cx")), static_cast<int32_t>(s.Number("cy")), false});
        } else if (s.name == "polyline" && s.Attribute("style").find("fill:none") == std::string::npos) {
            int32_t left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
            std::string points = s.Attribute("points");
            for (char& c : points)
                if (c == ',') c = ' ';
            std::istringstream in(points);
            int32_t x = 0, y = 0;
            while (in >> x >> y) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            markers.push_back({(left + right) / 2, (top + bottom) / 2, true});
        }
    }
    return markers;
}

// The box: the one rectangle that is not the background.
RECT BoxOf(const std::vector<SvgShape>& shapes, int32_t width, int32_t height)
{
    std::vector<RECT> boxes;
    for (const SvgShape& s : distplots_svg::Named(shapes, "rect")) {
        const RECT r{static_cast<LONG>(s.Number("x")), static_cast<LONG>(s.Number("y")),
                     static_cast<LONG>(s.Number("x") + s.Number("width")),
                     static_cast<LONG>(s.Number("y") + s.Number("height"))};
        if (r.right - r.left < width && r.bottom - r.top < height) boxes.push_back(r);
    }
    EXPECT_EQ(boxes.size(), 1u);
    return boxes.empty() ? RECT{} : boxes[0];
}

class BoxAndWhiskerPictures : public BoxAndWhiskerRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
        GraphStyleTable(*graph.graph)[1300] = kMarkerFilledDiamond;
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// The X axis as its tick labels place it: the device x of a value.
int32_t TickX(const std::vector<SvgShape>& shapes, double v)
{
    std::vector<std::pair<double, double>> ticks;
    for (const SvgShape& s : distplots_svg::Named(shapes, "text")) {
        char* end = nullptr;
        const double value = std::strtod(s.text.c_str(), &end);
        if (!s.text.empty() && end && *end == 0) ticks.push_back({value, s.Number("x")});
    }
    if (ticks.size() < 2) return -1;
    const auto [v0, x0] = ticks.front();
    const auto [v1, x1] = ticks.back();
    return static_cast<int32_t>(x0 + std::trunc((v - v0) * (x1 - x0) / (v1 - v0) + 0.5));
}

// The two worked examples, horizontal: the box from Q1 to Q3 across half
// the plot's height, 100 far out beyond Q3 + 3 IQR = 18.5 but a plain
// marker below Q3 + 3 IQR = 106.75; only the values beyond the whiskers
// unless all points are asked for, each at its own place on the centre line.
TEST_F(BoxAndWhiskerPictures, TheExamplesMarkersHorizontal)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        const char16_t* allPoints;
        double q1, q3;
        size_t plain, farOut;
    } cases[] = {
        {"1..7, 100", {3, 1, 100, 2, 7, 4, 6, 5}, u"0", 2.5, 6.5, 0, 1},
        {"1..7, 100, all points", {3, 1, 100, 2, 7, 4, 6, 5}, u"1", 2.5, 6.5, 7, 1},
        {"1, 2, 3, 4, 100", {100, 4, 3, 2, 1}, u"0", 1.75, 28, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.values)}));
        const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"PLOTALLPOINTS", c.allPoints}});
        ASSERT_NE(graph, nullptr);
        const std::vector<SvgShape> shapes = Picture(*graph, "box-examples");
        const RECT box = BoxOf(shapes, kWidth, kHeight);
        EXPECT_NEAR(box.left, TickX(shapes, c.q1), 1);
        EXPECT_NEAR(box.right, TickX(shapes, c.q3), 1);
        const int32_t centre = (box.top + box.bottom) / 2;
        const std::vector<Marker> markers = MarkersOf(shapes);
        size_t plain = 0, farOut = 0;
        for (const Marker& m : markers) {
            (m.farOut ? farOut : plain) += 1;
            EXPECT_EQ(m.y, centre);
        }
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(farOut, c.farOut);
        ASSERT_FALSE(markers.empty());
        EXPECT_NEAR(markers.back().x, TickX(shapes, 100), 1);
        harness().CloseResultsWindows();
    }
}

// Equal values beyond a whisker stand in one stack across the value axis,
// centred on the box's centre line; thirty of them shrink their spacing to
// S / 30 with S = 4/5 of the box's extent across the axis.
TEST_F(BoxAndWhiskerPictures, EqualValuesAreStackedWithinTheBox)
{
    for (const bool vertical : {false, true}) {
        for (const int32_t copies : {6, 30}) {
            SCOPED_TRACE(std::string(vertical ? "vertical, " : "horizontal, ") + std::to_string(copies));
            ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", StackSheet(copies))}));
            const CapturedGraph* graph =
                Plot({{u"VARIABLE", u"X"}, {u"VERTICAL", vertical ? u"1" : u"0"}, {u"PLOTALLPOINTS", u"0"}});
            ASSERT_NE(graph, nullptr);
            const std::vector<SvgShape> shapes = Picture(*graph, "box-stack");
            const RECT box = BoxOf(shapes, kWidth, kHeight);
            // Horizontal: the box is yc - q .. yc + q; vertical: the category
            // element's box, centre -/+ half, drawn one pixel wider.
            const int32_t half = vertical ? (box.right - box.left - 1) / 2 : (box.bottom - box.top) / 2;
            const int32_t centre = vertical ? box.left + half : box.top + half;
            const double room = 0.8 * 2 * half;
            std::vector<Marker> markers = MarkersOf(shapes);
            ASSERT_EQ(markers.size(), static_cast<size_t>(copies) + 1);
            for (const Marker& m : markers) EXPECT_TRUE(m.farOut);
            // The last marker is 2000, alone on the centre line.
            EXPECT_EQ(vertical ? markers.back().x : markers.back().y, centre);
            markers.pop_back();
            std::vector<int32_t> across;
            for (const Marker& m : markers) {
                EXPECT_EQ(vertical ? m.y : m.x, vertical ? markers[0].y : markers[0].x);
                across.push_back(vertical ? m.x : m.y);
            }
            for (size_t j = 1; j < across.size(); ++j) EXPECT_GT(across[j], across[j - 1]);
            EXPECT_LE(std::abs(across.front() + across.back() - 2 * centre), 1);
            EXPECT_LE(across.back() - across.front(), room);
            if (copies == 30) {
                const double s = room / 30;
                for (int32_t j = 0; j < 30; ++j)
                    EXPECT_EQ(across[j], centre - static_cast<int32_t>(29 * s / 2) + static_cast<int32_t>(j * s)) << j;
            }
            harness().CloseResultsWindows();
        }
    }
}

// One value: its marker is drawn with all points off, as a plain marker on
// the collapsed box.
TEST_F(BoxAndWhiskerPictures, OneValueIsDrawnWhateverTheAllPointsFlag)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"PLOTALLPOINTS", u"0"}});
    ASSERT_NE(graph, nullptr);
    const std::vector<Marker> markers = MarkersOf(Picture(*graph, "box-constant"));
    ASSERT_EQ(markers.size(), 3u);
    for (const Marker& m : markers) {
        EXPECT_FALSE(m.farOut);
        EXPECT_EQ(m.x, markers[0].x);
    }
}

// The pop-up of the fourth marker of a stack, found on the layout of the
// last screen paint; the double click's request; neither after the data
// change.
TEST_F(BoxAndWhiskerRuns, PopUpOfAStackedMarkerUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", StackSheet(6))}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const BoxAndWhiskerRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    ASSERT_GT(r.layout.edgeHigh, r.layout.edgeLow);
    // The stack of six: spacing m, or S / 6 where six markers exceed S.
    const double m = view.markerExtent;
    const double room = 0.8 * (r.layout.edgeHigh - r.layout.edgeLow);
    const double s = 6 * m > room ? room / 6 : m;
    const int32_t x = view.plot.left + static_cast<int32_t>(
                                           std::trunc((500.003 - GetRecordDouble(*graph->graph, kXStartOffset)) *
                                                          view.xScale +
                                                      0.5));
    const int32_t y = r.layout.centre - static_cast<int32_t>(5 * s / 2) + static_cast<int32_t>(3 * s);
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    EXPECT_EQ(r.popupRow, 104);
    EXPECT_NE(GraphPopupText(*graph).find(u"104"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // A value inside the box has no marker with all points off.
    const int32_t inside =
        view.plot.left + static_cast<int32_t>(std::trunc((50 - GetRecordDouble(*graph->graph, kXStartOffset)) *
                                                             view.xScale +
                                                         0.5));
    EXPECT_FALSE(ClickGraph(*graph, inside, r.layout.centre));
    EXPECT_EQ(r.popupRow, 0);
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    EXPECT_EQ(r.popup, nullptr);
    QvReleaseTestClock();
}

} // namespace
