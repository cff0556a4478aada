// The normal plot run headless as a script line with QQPLOT, a menu command
// with its dialog answered and re-runs of its saved item: the scores, mean,
// standard deviation and standardised values against R (r/normal_plot.R)
// at 1e-10, the normality test's P in the info box and on the information
// page, the stored block, the pages of bad input, Esc, the paint read back
// from SVG (the points and the reference line at their device positions)
// and a paint that comes during another computation, and the pop-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/document/recent_commands.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/normal_plot.h"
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
namespace B = NormalPlotBlock;

constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

NormalPlotRecord& RecordOf(const CapturedGraph& graph) { return *static_cast<NormalPlotRecord*>(graph.parameters); }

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

int32_t BlockInt32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    return static_cast<int32_t>(blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) |
                                (static_cast<uint32_t>(blob[offset + 3]) << 24));
}

std::u16string LegendText(const GraphRecord& graph)
{
    LegendSpec spec{};
    ReadLegendSpec(graph, spec);
    return spec.present ? std::u16string(spec.freeText) : std::u16string();
}

// Ties and negative values, a text and an empty cell: "nine mixed".
Column MixedColumn()
{
    Column c = NumberColumn(u"X", {3.5, -2, 0, 7.25, 3.5, 1, -0.5, 12, 4});
    c.cells.insert(c.cells.begin() + 2, Cell::Text(u"n/a"));
    c.cells.insert(c.cells.begin() + 5, Cell::Empty());
    return c;
}

const std::vector<double> kTwenty = {2.1, 3.4, -1.2, 0.5, 3.4, 7.9, 4.4, 2.2, 1.1, 0.5,
                                     5.6, 3.3, -0.8, 2.9, 12.5, 4.1, 3.0, 2.6, 1.7, 3.4};

class NormalPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::NormalPlotQq, 0);
        WriteScriptSetting(ScriptSetting::NormalPlotTest, 0);
    }
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"NORMALPLOT", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
        return capture.LastGraph();
    }
};

// plot() of r/normal_plot.R: qnorm((1:n)/(n + 1)), mean, sd and
// (x - mean(x))/sd(x), in both variants; the score axis' reach.
TEST_F(NormalPlotRuns, ScoresAndStandardisedValuesEqualR)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<double> sorted, scores, standardised;
        double mean, sd, scoreMinimum, scoreMaximum;
    };
    const std::vector<Case> cases = {
        {"two values",
         {NumberColumn(u"X", {7, 3})},
         {3, 7},
         {-0.43072729929545744, 0.43072729929545733},
         {-0.70710678118654746, 0.70710678118654746},
         5, 2.8284271247461903, -1.9, 1.9},
        {"nine with ties, negatives, a text and an empty cell",
         {MixedColumn()},
         {-2, -0.5, 0, 1, 3.5, 3.5, 4, 7.25, 12},
         {-1.2815515655446008, -0.84162123357291418, -0.52440051270804067, -0.25334710313579978, 0,
          0.25334710313579978, 0.52440051270804067, 0.84162123357291441, 1.2815515655446008},
         {-1.1977217380524479, -0.85185556770575166, -0.73656684425685293, -0.50598939735905546,
          0.070454219885438055, 0.070454219885438055, 0.18574294333433677, 0.93511964575217843, 2.030362518516716},
         3.1944444444444446, 4.3369376036297522, -1.9, 2.030362518516716},
        // The score axis reaches the standardised 50, beyond 1.9 and qnorm(10/11).
        {"nine 1s and a 50",
         {NumberColumn(u"X", {1, 1, 1, 1, 50, 1, 1, 1, 1, 1})},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 50},
         {-1.3351777361189365, -0.90845786853738508, -0.60458534658323715, -0.34875569551704472,
          -0.11418529432142835, 0.11418529432142821, 0.34875569551704472, 0.60458534658323715, 0.90845786853738542,
          1.3351777361189365},
         {-0.31622776601683794, -0.31622776601683794, -0.31622776601683794, -0.31622776601683794,
          -0.31622776601683794, -0.31622776601683794, -0.31622776601683794, -0.31622776601683794,
          -0.31622776601683794, 2.8460498941515415},
         5.9000000000000004, 15.495160534825059, -1.9, 2.8460498941515415},
    };
    for (const Case& c : cases) {
        for (const char16_t* qq : {u"0", u"1"}) {
            SCOPED_TRACE(std::string(c.what) + (qq[0] == u'1' ? ", Q-Q" : ""));
            ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
            const CapturedGraph* graph = Plot({{u"QQPLOT", qq}, {u"VARIABLE", u"X"}});
            ASSERT_NE(graph, nullptr);
            const NormalPlotRecord& r = RecordOf(*graph);
            const bool isQq = qq[0] == u'1';
            EXPECT_EQ(r.qq, isQq ? 1 : 0);
            ASSERT_EQ(r.n, static_cast<int32_t>(c.scores.size()));
            ASSERT_NE(r.points, nullptr);
            ExpectNear(r.mean, c.mean, "mean");
            ExpectNear(r.sd, c.sd, "sd");
            for (int32_t i = 1; i <= r.n; ++i) {
                ExpectNear(r.points[i].score, c.scores[i - 1], "score");
                ExpectNear(r.points[i].value, isQq ? c.standardised[i - 1] : c.sorted[i - 1], "value");
            }
            ExpectNear(r.minimum, isQq ? c.standardised.front() : c.sorted.front(), "minimum");
            ExpectNear(r.maximum, isQq ? c.standardised.back() : c.sorted.back(), "maximum");
            ExpectNear(r.scoreAxisMinimum, c.scoreMinimum, "score axis minimum");
            ExpectNear(r.scoreAxisMaximum, c.scoreMaximum, "score axis maximum");
            EXPECT_EQ(r.testP, kMissingReal);
            // The axis titles of the variant; no test, no info box.
            WCHAR title[kLabelTextCapacity] = {};
            GetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
            EXPECT_EQ(std::u16string(title), isQq ? u"Standardized value" : u"Observed value");
            GetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
            EXPECT_EQ(std::u16string(title), u"Normal score");
            EXPECT_EQ(LegendText(*graph->graph), u"");
            EXPECT_LE(GetRecordDouble(*graph->graph, kYStartOffset), c.scoreMinimum);
            EXPECT_GE(GetRecordDouble(*graph->graph, kYEndOffset), c.scoreMaximum);
            harness().CloseResultsWindows();
        }
    }
}

// The chosen test's P (shapiro.test, sf.tied and nortest::lillie.test of
// "twenty", r/normal_plot.R) in the info box, at its emptiest corner, and on the page,
// with the Lilliefors footnote for the Kolmogorov-Smirnov test only.
TEST_F(NormalPlotRuns, TheNormalityTestInTheInfoBoxAndOnThePage)
{
    struct Case {
        int32_t kind;
        const char16_t* name;
        double p;
    } cases[] = {
        {4, u"Shapiro-Wilk test", 0.012484669224537377},
        // sf.tied(twenty): the ties take mean ranks.
        {5, u"Shapiro-Francia test", 0.0089724495359653367},
        {2, u"Kolmogorov-Smirnov test", 0.016389638229694664},
    };
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwenty)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteScriptSetting(ScriptSetting::NormalPlotTest, c.kind);
        const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
        ASSERT_NE(graph, nullptr);
        const NormalPlotRecord& r = RecordOf(*graph);
        EXPECT_EQ(r.normalityTest, c.kind);
        EXPECT_NEAR(r.testP, c.p, kTolerance * c.p);
        const std::u16string legend = LegendText(*graph->graph);
        EXPECT_EQ(legend.rfind(std::u16string(c.name) + u"\r\n" + r.testText1, 0), 0u) << Utf8(legend);
        // About the axes' centres (5.65, 0.59) the points fall 15 lower left,
        // 3 upper left, 2 upper right and none lower right: the box goes
        // there.
        EXPECT_EQ(graph->graph->bytes[kLegendAnchorOffset], kAnchorBottomRight);
        EXPECT_EQ(graph->graph->bytes[kLegendPlacementOffset], kInfoBoxFree);
        EXPECT_EQ(BlockInt32(graph->blob, B::NormalityTest), c.kind);
        const CapturedPage info = OpenGraphInformation(*graph);
        EXPECT_NE(info.parsed.CellsText().find(Utf8(c.name)), std::string::npos) << info.parsed.CellsText();
        EXPECT_EQ(info.html.find("Lilliefors") != std::string::npos, c.kind == 2) << info.html;
        EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"20");
        EXPECT_EQ(info.parsed.ValueOf(u"Arithmetic mean"), Fmt(3.1299999999999999));
        EXPECT_EQ(info.parsed.ValueOf(u"Standard deviation"), Fmt(3.0428691446690488));
        harness().CloseResultsWindows();
    }
}

TEST_F(NormalPlotRuns, TheInformationPageAndTheStoredBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"FILTER", u"X<>4"}, {u"QQPLOT", u"1"}});
    ASSERT_NE(graph, nullptr);
    const NormalPlotRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.n, 8);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(info.parsed.ValueOf(u"Filter"), u"X<>4");
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"8");
    // The page shows the plotted (standardised) extremes.
    EXPECT_EQ(info.parsed.ValueOf(u"Lowest value"), Fmt(r.minimum));
    EXPECT_EQ(info.parsed.ValueOf(u"Highest value"), Fmt(r.maximum));
    EXPECT_EQ(info.parsed.FindRow(u"Shapiro-Wilk test"), nullptr);

    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kNormalPlotType);
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(std::u16string(graph->item->name), u"X; X<>4") << Utf8(graph->item->name);
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Variable), u"X");
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"X<>4");
    EXPECT_EQ(BlockInt32(graph->blob, B::QqPlot), 1);
    EXPECT_EQ(BlockInt32(graph->blob, B::NormalityTest), 0);
    for (uint32_t i = 1056; i < kParameterAreaSize; ++i)
        if (i < B::QqPlot || i >= B::NormalityTest + 4) ASSERT_EQ(graph->blob[i], 0) << i;
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::NormalPlotQq), 1);
}

TEST_F(NormalPlotRuns, BadInputGivesItsPageAndNoWindow)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* pageText;
    } cases[] = {
        {"one value", {NumberColumn(u"X", {4, kMissingReal})}, {{u"VARIABLE", u"X"}}, "X"},
        {"an empty column", {NumberColumn(u"X", {kMissingReal, kMissingReal})}, {{u"VARIABLE", u"X"}}, "X"},
        {"texts only", {TextColumn(u"X", {u"a", u"b"})}, {{u"VARIABLE", u"X"}}, "X"},
        {"a filter that selects one value", {NumberColumn(u"X", {1, 2, 7})},
         {{u"VARIABLE", u"X"}, {u"FILTER", u"X>5"}}, "X&gt;5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        RunIntoCapture(u"NORMALPLOT", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find("Normal plot"), std::string::npos);
        EXPECT_NE(capture.pages[0].html.find(c.pageText), std::string::npos) << capture.pages[0].html;
        harness().CloseResultsWindows();
    }
}

// Equal values: a standard deviation of 0, no reference line, every Q-Q
// value at 0; the score axis keeps its reach of 1.9.
TEST_F(NormalPlotRuns, EqualValues)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    for (const char16_t* qq : {u"0", u"1"}) {
        const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"QQPLOT", qq}});
        ASSERT_NE(graph, nullptr);
        const NormalPlotRecord& r = RecordOf(*graph);
        EXPECT_EQ(r.sd, 0);
        for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(r.points[i].value, qq[0] == u'1' ? 0.0 : 5.0);
        ExpectNear(r.scoreAxisMinimum, -1.9, "score minimum");
        ExpectNear(r.scoreAxisMaximum, 1.9, "score maximum");
        EXPECT_LT(r.valueAxisMinimum, r.valueAxisMaximum);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

// The menu road with the dialog answered: Q-Q and the Shapiro-Wilk test
// (found by its name in the list), both remembered; the command is
// filed.
TEST_F(NormalPlotRuns, MenuCommandWithItsDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwenty)}));
    ClearRecentCommands();
    RunCapture menu;
    harness().RunMenuCommand(ID_GRAPHS_NORMAL_PLOT, IDD_NORMAL_PLOT, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        CheckDlgButton(dialog, IDC_PROC_OPTION_1, BST_CHECKED);
        const LRESULT entry = SendDlgItemMessageW(dialog, IDC_PROC_SECOND_FIVE_CHOICE, CB_FINDSTRINGEXACT,
                                                  static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(u"Shapiro-Wilk test"));
        SendDlgItemMessageW(dialog, IDC_PROC_SECOND_FIVE_CHOICE, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    });
    ASSERT_EQ(menu.graphs.size(), 1u);
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    const NormalPlotRecord& r = RecordOf(menu.graphs[0]);
    EXPECT_EQ(r.qq, 1);
    EXPECT_EQ(r.normalityTest, 4);
    EXPECT_NEAR(r.testP, 0.012484669224537377, kTolerance * 0.012484669224537377);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::NormalPlotQq), 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::NormalPlotTest), 4);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_NORMAL_PLOT));
}

// A re-run without edit keeps the stored axes, the stored info box and the
// item; with an edit the dialog's choices are stored and the axes and box
// set again.
TEST_F(NormalPlotRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwenty)}));
    WriteScriptSetting(ScriptSetting::NormalPlotTest, 4);
    const CapturedGraph* first = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    SetRecordDouble(*first->graph, kXStartOffset, -50);
    SetRecordDouble(*first->graph, kXEndOffset, 50);
    SetRecordDouble(*first->graph, kXStepOffset, 25);
    SetRecordInt32(*first->graph, kXTickCountOffset, 5);
    std::vector<uint8_t> blob = first->blob;
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    const std::u16string legend = LegendText(*first->graph);
    harness().CloseResultsWindows();
    WriteScriptSetting(ScriptSetting::NormalPlotTest, 0);

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    EXPECT_EQ(RecordOf(kept.graphs[0]).normalityTest, 4);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXStartOffset), -50);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXEndOffset), 50);
    EXPECT_EQ(LegendText(*kept.graphs[0].graph), legend);
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_NORMAL_PLOT);
    QvAnswerSetCheck(IDC_PROC_OPTION_1, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    const NormalPlotRecord& r = RecordOf(edited.graphs[0]);
    EXPECT_EQ(r.qq, 1);
    EXPECT_EQ(BlockInt32(edited.graphs[0].blob, B::QqPlot), 1);
    EXPECT_LT(GetRecordDouble(*edited.graphs[0].graph, kXEndOffset), 50);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*edited.graphs[0].graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Standardized value");
}

// A block from elsewhere: a test choice outside 0..5 runs no test, a Q-Q
// flag of any value counts as on.
TEST_F(NormalPlotRuns, AForeignBlockIsReadSafely)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwenty)}));
    const CapturedGraph* first = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    harness().CloseResultsWindows();
    blob[B::NormalityTest] = 9;
    blob[B::QqPlot] = 0x7F;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(rerun.graphs[0]).normalityTest, 0);
    EXPECT_EQ(RecordOf(rerun.graphs[0]).qq, 1);
    EXPECT_EQ(RecordOf(rerun.graphs[0]).testP, kMissingReal);
}

// Esc at the computation's polls: no window, no page.
TEST_F(NormalPlotRuns, EscStopsTheRunWithoutAWindow)
{
    std::vector<double> x;
    for (int32_t i = 0; i < 20000; ++i) x.push_back(10 + std::fmod(i * 7.3, 101.0));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const std::vector<Parameter> line = {{u"VARIABLE", u"X"}};
    const int32_t polls = harness().CountLinePolls(u"NORMALPLOT", line);
    // The window's first paint polls too: the computation's last poll
    // comes before those of one paint.
    const CapturedGraph* graph = Plot(line);
    ASSERT_NE(graph, nullptr);
    DiscardGraphCache(graph->state);
    const uint64_t before = LongOperationPollCount();
    PaintGraph(*graph);
    const int32_t paintPolls = static_cast<int32_t>(LongOperationPollCount() - before);
    harness().CloseResultsWindows();
    ASSERT_GT(polls - paintPolls, 3);
    for (int32_t poll : {1, polls / 3, 2 * polls / 3, polls - paintPolls}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"NORMALPLOT", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

TEST_F(NormalPlotRuns, ResetFormatSetsTheAxesAgain)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwenty)}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const double end = GetRecordDouble(*graph->graph, kYEndOffset);
    SetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideView(u"changed"));
    SetRecordDouble(*graph->graph, kYEndOffset, 1000);
    SendMessageW(graph->window, kGraphCommandMessage, kCmdResetFormat, 0);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kYEndOffset), end);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Normal score");
}

// The pop-up of equal values is the first of them in ascending order; the
// double click's request; nothing after the data change.
TEST_F(NormalPlotRuns, PopUpOfAPointUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    // Rows 1..4: 8, 2, 8, 5; the two 8s are points 3 and 4, rows 1 and 3 in
    // the order the sort left them.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {8, 2, 8, 5})}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const NormalPlotRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    ASSERT_TRUE((r.rows[3] == 1 && r.rows[4] == 3) || (r.rows[3] == 3 && r.rows[4] == 1));
    const POINT third = NormalPlotDevicePoint(view.plot, GetRecordDouble(*graph->graph, kXStartOffset),
                                              GetRecordDouble(*graph->graph, kYStartOffset), view.xScale,
                                              view.yScale, r.points[3]);
    EXPECT_TRUE(ClickGraph(*graph, third.x, third.y));
    const int32_t row = r.rows[3];
    EXPECT_EQ(r.popupRow, row);
    EXPECT_NE(GraphPopupText(*graph).find(row == 1 ? u"1" : u"3"), std::u16string::npos)
        << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popupRow, 0);
    EXPECT_TRUE(ClickGraph(*graph, third.x, third.y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, third.x, third.y));
    EXPECT_EQ(r.popup, nullptr);
    QvReleaseTestClock();
}

// A paint that comes while another procedure computes (a poll of that
// computation serves it) leaves that computation's state as it was: an Esc
// just pressed stays pressed, the throttle keeps its phase, no long operation
// begins (the stop hint's clock and state stay); a paint on its own leaves
// the cursor as it was.
TEST_F(NormalPlotRuns, APaintLeavesTheLongOperationStateAsItWas)
{
    std::vector<double> x;
    for (int32_t i = 0; i < 10000; ++i) x.push_back(std::fmod(i * 7.3, 101.0));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const int32_t cursor = CurrentCursorKind();
    PaintGraph(*graph);
    EXPECT_EQ(CurrentCursorKind(), cursor);

    BeginLongOperation(-1, true);
    LongOperation.CancelRequested = true;
    LongOperation.PollThrottle[0] = 0x5A5A;
    LongOperation.PollThrottle[1] = 0xA5A5;
    const LongOperationState before = LongOperation;
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    EXPECT_TRUE(LongOperation.CancelRequested);
    EXPECT_EQ(LongOperation.PollThrottle[0], before.PollThrottle[0]);
    EXPECT_EQ(LongOperation.PollThrottle[1], before.PollThrottle[1]);
    EXPECT_EQ(LongOperation.StopHintPending, before.StopHintPending);
    EXPECT_EQ(LongOperation.StopAllowed, before.StopAllowed);
    EXPECT_EQ(LongOperation.StartTick, before.StartTick);
    EndLongOperation();
}

// --- the paint, read back from SVG ---

class NormalPlotPictures : public NormalPlotRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

std::vector<POINT> MarkersOf(const std::vector<SvgShape>& shapes)
{
    std::vector<POINT> markers;
    for (const SvgShape& s : distplots_svg::Named(shapes, "ellipse"))
        markers.push_back({static_cast<LONG>(s.Number("cx")), static_cast<LONG>(s.Number("cy"))});
    return markers;
}

// The affine map of plot values to device units that the markers show:
// found from two markers of distinct values, checked on every other.
struct DeviceMap {
    double origin = 0, scale = 0;
    double At(double v) const { return origin + v * scale; }
};

DeviceMap FitMap(const std::vector<double>& values, const std::vector<LONG>& device)
{
    const size_t a = 0, b = values.size() - 1;
    DeviceMap m;
    m.scale = (device[b] - device[a]) / (values[b] - values[a]);
    m.origin = device[a] - values[a] * m.scale;
    return m;
}

std::vector<SvgShape> LinesOfColour(const std::vector<SvgShape>& shapes, const std::string& colour)
{
    std::vector<SvgShape> lines;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line"))
        if (s.Attribute("stroke") == colour || s.Attribute("style").find(colour) != std::string::npos)
            lines.push_back(s);
    return lines;
}

// The points at their device positions, in one run of markers, and the
// reference line from the value axis' minimum to its maximum at the
// standardised scores, or the line of identity in the Q-Q variant.
TEST_F(NormalPlotPictures, PointsAndTheReferenceLineAtTheirPositions)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kTwenty)}));
    for (const char16_t* qq : {u"0", u"1"}) {
        SCOPED_TRACE(qq[0] == u'1' ? "Q-Q" : "plain");
        const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"QQPLOT", qq}});
        ASSERT_NE(graph, nullptr);
        const NormalPlotRecord& r = RecordOf(*graph);
        const std::vector<SvgShape> shapes = Picture(*graph, "normal-plot");
        std::vector<POINT> markers = MarkersOf(shapes);
        ASSERT_EQ(markers.size(), 20u);
        std::vector<double> u, v;
        std::vector<LONG> x, y;
        for (int32_t i = 1; i <= r.n; ++i) {
            u.push_back(r.points[i].value);
            v.push_back(r.points[i].score);
            x.push_back(markers[i - 1].x);
            y.push_back(markers[i - 1].y);
        }
        const DeviceMap mx = FitMap(u, x), my = FitMap(v, y);
        EXPECT_GT(mx.scale, 0);
        EXPECT_LT(my.scale, 0);
        for (size_t i = 0; i < u.size(); ++i) {
            EXPECT_NEAR(x[i], mx.At(u[i]), 1.01) << i;
            EXPECT_NEAR(y[i], my.At(v[i]), 1.01) << i;
        }
        // The reference line: the one line that is neither horizontal nor
        // vertical.
        std::vector<SvgShape> slanted;
        for (const SvgShape& s : distplots_svg::Named(shapes, "line"))
            if (s.Number("x1") != s.Number("x2") && s.Number("y1") != s.Number("y2")) slanted.push_back(s);
        ASSERT_EQ(slanted.size(), 1u);
        const SvgShape& line = slanted[0];
        const double u1 = r.valueAxisMinimum, u2 = r.valueAxisMaximum;
        double v1 = (u1 - r.mean) / r.sd, v2 = (u2 - r.mean) / r.sd;
        if (r.qq) v1 = u1, v2 = u2;
        EXPECT_NEAR(line.Number("x1"), mx.At(u1), 1.01);
        EXPECT_NEAR(line.Number("y1"), my.At(v1), 1.01);
        EXPECT_NEAR(line.Number("x2"), mx.At(u2), 1.01);
        EXPECT_NEAR(line.Number("y2"), my.At(v2), 1.01);
        harness().CloseResultsWindows();
    }
}

// Equal values draw their markers and no reference line; an Esc during
// the paint ends it without markers.
TEST_F(NormalPlotPictures, NoLineForEqualValuesAndEscEndsThePaint)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5})}));
    const CapturedGraph* graph = Plot({{u"VARIABLE", u"X"}, {u"QQPLOT", u"1"}});
    ASSERT_NE(graph, nullptr);
    std::vector<SvgShape> shapes = Picture(*graph, "normal-constant");
    EXPECT_EQ(MarkersOf(shapes).size(), 3u);
    for (const SvgShape& s : distplots_svg::Named(shapes, "line"))
        EXPECT_TRUE(s.Number("x1") == s.Number("x2") || s.Number("y1") == s.Number("y2"));
    harness().CloseResultsWindows();

    std::vector<double> many;
    for (int32_t i = 0; i < 10000; ++i) many.push_back(std::fmod(i * 7.3, 101.0));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", many)}));
    graph = Plot({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(MarkersOf(Picture(*graph, "normal-many")).size(), 10000u);
    PressEscAtPoll(1);
    EXPECT_TRUE(MarkersOf(Picture(*graph, "normal-stopped")).empty());
    PressEscAtPoll(0);
    LongOperation.CancelRequested = false;
}

} // namespace
