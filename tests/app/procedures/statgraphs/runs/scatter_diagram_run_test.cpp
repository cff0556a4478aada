// The scatter diagram run headless as a script line, a menu command with
// its dialog answered and re-runs of its saved item: the statistics of
// every group against R (r/scatter_diagram.R) at 1e-10, the info page and
// the info box in their digit rule, the LOESS as painted, the isotonic
// table, the pages of bad input, the stored block, and the pop-up of a
// point with the worksheet's data stamp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/document/document_save.h"
#include "app/document/recent_commands.h"
#include "app/framework/saved_analyses.h"
#include "app/graphs/graph_commands.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/procedures/statgraphs/scatter_diagram.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "common/test_folder.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = ScatterDiagramBlock;

constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The R values of one group.
struct GroupValues {
    int32_t n;
    double meanX, meanY, sdX, sdY;
    double r, p, low, high; // r 0 and the others missing when there is none
    bool valid;
};

void ExpectGroup(const ScatterGroupStatistics& s, const GroupValues& want)
{
    EXPECT_EQ(s.n, want.n);
    ExpectNear(s.meanX, want.meanX, "mean x");
    ExpectNear(s.meanY, want.meanY, "mean y");
    ExpectNear(s.sdX, want.sdX, "sd x");
    ExpectNear(s.sdY, want.sdY, "sd y");
    EXPECT_EQ(s.valid != 0, want.valid);
    if (!want.valid) return;
    ExpectNear(s.r, want.r, "r");
    ExpectNear(s.p, want.p, "p");
    if (want.low != kMissingReal) {
        ExpectNear(s.low, want.low, "low");
        ExpectNear(s.high, want.high, "high");
    }
}

// Ties and negative values, the rows not in X order.
const std::vector<double> kX1 = {3, -2, 0, 5, -1, 0, 2, 6, 3.5, 1};
const std::vector<double> kY1 = {2.4, -3.1, 1.1, 4.4, -0.5, 0.2, 2.5, 6.3, 4.0, 0.9};
// stats("ties and negatives", x1, y1): mean, sd, cor.test(x, y)$estimate
// and $p.value, tanh(atanh(r) + c(-1, 1) * 1.96 / sqrt(n - 3)).
const GroupValues kTies = {10,
                           1.75,
                           1.8200000000000001,
                           2.6167197446845969,
                           2.7050569926220285,
                           0.96930582231610218,
                           3.742097332293138e-06,
                           0.87164133956261003,
                           0.99294044299817008,
                           true};

// Three subgroups, "b" of two points; "A" and "a" are one.
const std::vector<double> kX2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<double> kY2 = {2.1, 3.9, 3.2, 5.5, 4.1, 7.0, 6.2, 8.8, 7.1, 9.9};
const std::vector<std::u16string> kG2 = {u"a", u"b", u"c", u"A", u"b", u"c", u"a", u"c", u"c", u"a"};

ScatterDiagramRecord& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<ScatterDiagramRecord*>(graph.parameters);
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

// In the open dialog: Y and X, and the subgroup variable through the
// Subgroups button's dialog.
void ChooseSubgroups(HWND dialog, const char16_t* subgroup)
{
    SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
    SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
    QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
    QvAnswerSetText(IDC_PROC_VARIABLE, reinterpret_cast<LPCWSTR>(subgroup));
    QvAnswerPress(IDOK);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUBGROUP, BN_CLICKED), 0);
}

class ScatterDiagramRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::ScatterDrawLines, 0);
        WriteScriptSetting(ScriptSetting::ScatterLineKind, 2);
        WriteScriptSetting(ScriptSetting::ScatterWindow, 5);
        WriteScriptSetting(ScriptSetting::ScatterSpan, 80);
        WriteScriptSetting(ScriptSetting::LineOfEquality, 0);
    }
    // The line, which must open one graph and no dialog.
    const CapturedGraph* Diagram(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"SCATTERDIAGRAM", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty());
        return capture.LastGraph();
    }
};

TEST_F(ScatterDiagramRuns, ScriptLineEqualsRWithTiesAndNegativeValues)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    const ScatterDiagramRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.n, 10);
    EXPECT_EQ(r.subgroups, 0);
    ExpectGroup(r.groups[0], kTies);
    // The points in X order, ties kept, with their rows.
    for (int32_t i = 2; i <= r.n; ++i) EXPECT_LE(r.points[i - 1].x, r.points[i].x);
    EXPECT_EQ(r.points[1].x, -2);
    EXPECT_EQ(r.rows[1], 2);

    // Info box: r with two decimals, P with three digits, n.
    LegendSpec spec;
    ReadLegendSpec(*graph->graph, spec);
    EXPECT_EQ(std::u16string(WideView(spec.freeText, kLegendFreeTextCapacity).view()),
              u"r = 0.97; " +
                  PValueText(true, true, 3.742097332293138e-06, 3) + u"\r\nn = 10");

    // The info page.
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable Y"), u"Y");
    EXPECT_EQ(info.parsed.ValueOf(u"Variable X"), u"X");
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"10");
    EXPECT_EQ(info.parsed.ValueOf(u"Correlation coefficient r"), Fmt(0.96930582231610218, 4));
    EXPECT_EQ(info.parsed.ValueOf(u"Significance level"), PValueText(true, false, 3.742097332293138e-06, 4));
    EXPECT_EQ(info.parsed.ValueOf(u"95% CI"), Interval(0.87164133956261003, 0.99294044299817008));

    // The block at its offsets.
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kScatterDiagramType);
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(std::u16string(graph->item->name), u"Y - X");
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::VariableX), u"X");
    EXPECT_EQ(BlockName(graph->blob, B::VariableY), u"Y");
    EXPECT_EQ(BlockU32(graph->blob, B::LineKind), 2u);
    EXPECT_EQ(BlockU32(graph->blob, B::Window), 5u);
    EXPECT_EQ(BlockU32(graph->blob, B::Span), 80u);
    for (uint32_t at : {B::LogX, B::LogY, B::LineOfEquality, B::DrawLines}) EXPECT_EQ(graph->blob[at], 0) << at;
}

// Y is in X order, not ascending: a group whose first and last Y are
// equal still gets its mean and SD, and the reduced major axis its slope.
TEST_F(ScatterDiagramRuns, EqualFirstAndLastYKeepTheirMeanAndSd)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4}), NumberColumn(u"Y", {5, 9, 7, 5})}));
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    const ScatterGroupStatistics& s = RecordOf(*graph).groups[0];
    // stats("equal first and last y", c(1, 2, 3, 4), c(5, 9, 7, 5))
    ExpectGroup(s, {4, 2.5, 6.5, 1.2909944487358056, 1.9148542155126762, -0.13483997249264842,
                    0.86516002750735155, -0.97019854649024029, 0.94926875377967046, true});
    // sign(r) * sd(y) / sd(x)
    const double slope = (s.r > 0 ? 1 : -1) * s.sdY / s.sdX;
    ExpectNear(slope, -1.4832396974191326, "rma slope");
    ExpectNear(s.meanY - s.meanX * slope, 10.208099243547831, "rma intercept");
}

TEST_F(ScatterDiagramRuns, SubgroupsAreCountedLikeTapply)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX2), NumberColumn(u"Y", kY2), TextColumn(u"G", kG2)}));
    RunCapture run;
    // The subgroup variable comes from the dialog only.
    harness().RunMenuCommand(ID_GRAPHS_SCATTER_DIAGRAM, IDD_VARS_SCATTER, run, [](HWND dialog) {
        ChooseSubgroups(dialog, u"G");
    });
    ASSERT_EQ(run.graphs.size(), 1u) << (run.pages.empty() ? "" : run.pages[0].parsed.CellsText());
    const ScatterDiagramRecord& r = RecordOf(run.graphs[0]);
    ASSERT_EQ(r.subgroups, 1);
    ASSERT_EQ(r.groupCount, 3);
    // stats("three subgroups: all", x2, y2) and per subgroup; tapply(y2, g2,
    // length / mean / sd).
    ExpectGroup(r.groups[0], {10, 5.5, 5.7800000000000002, 3.0276503540974917, 2.4974653818087917,
                              0.92280924697423106, 0.00014139434353698186, 0.69975539463632741, 0.98191764584700414,
                              true});
    ExpectGroup(r.groups[1], {4, 5.5, 5.9249999999999998, 3.872983346207417, 3.1983068437325817, 0.97279491101681015,
                              0.027205088983189858, 0.17992119985206706, 0.99945292732059676, true});
    ExpectGroup(r.groups[2], {2, 3.5, 4, 2.1213203435596424, 0.14142135623730931, 0, 0, 0, 0, false});
    ExpectGroup(r.groups[3], {4, 6.5, 6.5250000000000004, 2.6457513110645907, 2.3655513804044364,
                              0.86546738282357127, 0.13453261717642873, -0.56847707314580975, 0.9971423135526204,
                              true});
    for (int32_t i = 1; i <= r.n; ++i) EXPECT_GE(r.groupOfPoint[i], 1);
    // No info box over subgroups; the page lists every group, the two-point
    // one without r.
    LegendSpec spec;
    ReadLegendSpec(*run.graphs[0].graph, spec);
    EXPECT_EQ(spec.freeText[0], 0);
    const CapturedPage info = OpenGraphInformation(run.graphs[0]);
    const std::string cells = info.parsed.CellsText();
    EXPECT_NE(cells.find("All values"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Subgroup G = b"), std::string::npos) << cells;
    int rows = 0;
    for (const PageTable& table : info.parsed.tables)
        for (const auto& row : table.rows)
            if (!row.empty() && row[0] == u"Correlation coefficient r") ++rows;
    EXPECT_EQ(rows, 3);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_SCATTER_DIAGRAM));
    // The subgroup variable is kept in the block.
    EXPECT_EQ(BlockName(run.graphs[0].blob, B::Subgroup), u"G");
}

// Two subgroups over the ties and negative values: markers 500 and 501
// (subgroup bytes 1 and 2) and one LOESS per subgroup.
TEST_F(ScatterDiagramRuns, TwoSubgroupsOverTiesAndNegativeValues)
{
    const std::vector<std::u16string> g = {u"f", u"m", u"f", u"m", u"f", u"m", u"f", u"m", u"f", u"m"};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1), TextColumn(u"G", g)}));
    RunCapture run;
    harness().RunMenuCommand(ID_GRAPHS_SCATTER_DIAGRAM, IDD_VARS_SCATTER, run,
                             [](HWND dialog) { ChooseSubgroups(dialog, u"G"); });
    ASSERT_EQ(run.graphs.size(), 1u);
    const ScatterDiagramRecord& r = RecordOf(run.graphs[0]);
    ASSERT_EQ(r.groupCount, 2);
    // stats(paste("two subgroups", g), x1[g3 == g], y1[g3 == g])
    ExpectGroup(r.groups[1], {5, 1.5, 1.8999999999999999, 1.9364916731037085, 1.6896745248715801,
                              0.95124123907723357, 0.01282953047491334, 0.42905570342339577, 0.99687902304129139,
                              true});
    ExpectGroup(r.groups[2], {5, 2, 1.74, 3.3911649915626341, 3.6868685900096847, 0.98977989742349837,
                              0.0012383683357025464, 0.84822251272436366, 0.99935770013824099, true});
    EXPECT_EQ(std::u16string(r.groupNames[1].data()), u"f");
    EXPECT_EQ(std::u16string(r.groupNames[2].data()), u"m");
    for (int32_t i = 1; i <= r.n; ++i) EXPECT_EQ(r.groupOfPoint[i], g[r.rows[i] - 1] == u"f" ? 1 : 2);
}

TEST_F(ScatterDiagramRuns, LogarithmsOfBothAxes)
{
    const std::vector<double> x = {1.5, 3, 12, 40, 7, 110, 0.8}, y = {2.2, 5.1, 30, 61, 9.5, 260, 1.1};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const CapturedGraph* graph =
        Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"1"}, {u"LOGY", u"1"}});
    ASSERT_NE(graph, nullptr);
    const ScatterDiagramRecord& r = RecordOf(*graph);
    // stats("log10 both", log10(x4), log10(y4))
    ExpectGroup(r.groups[0], {7, 0.87486206618790807, 1.1066476550097804, 0.76627476574968134, 0.83708507285016376,
                              0.99443435874288977, 4.4253308314931031e-06, 0.96114715467699541, 0.99921415373084521,
                              true});
    ExpectNear(r.xMinimum, std::log10(0.8), "log x minimum");
    EXPECT_EQ(GetRecordInt32(*graph->graph, kXScaleKindOffset), kScaleLogarithmic);
    EXPECT_EQ(std::u16string(graph->item->name), u"Y (log) - X (log)");
}

// The line of equality puts both axes on one scale over both ranges; the
// graph record keeps each variable's own data range.
TEST_F(ScatterDiagramRuns, TheLineOfEqualityPutsBothAxesOnOneScale)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4, 5}), NumberColumn(u"Y", {2, 9, 20, 33, 50})}));
    const CapturedGraph* graph =
        Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LINEOFEQUALITY", u"1"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).lineOfEquality, 1);
    const GraphAxisFields x = ReadGraphAxis(*graph->graph, GraphAxis::X);
    const GraphAxisFields y = ReadGraphAxis(*graph->graph, GraphAxis::Y);
    EXPECT_EQ(x.start, y.start);
    EXPECT_EQ(x.end, y.end);
    EXPECT_EQ(x.step, y.step);
    EXPECT_LE(x.start, 1);
    EXPECT_GE(x.end, 50);
    EXPECT_EQ(x.dataMinimum, 1);
    EXPECT_EQ(x.dataMaximum, 5);
    EXPECT_EQ(y.dataMinimum, 2);
    EXPECT_EQ(y.dataMaximum, 50);
    EXPECT_EQ(graph->blob[B::LineOfEquality], 1);
}

// A correlation report's link opens the dialog with the report's pair; OK
// draws the diagram and files the command as a recent one.
TEST_F(ScatterDiagramRuns, TheCorrelationReportsLinkDrawsTheDiagram)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    RunIntoCapture(u"CORRELATION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(LastCapturedPage().window, nullptr);
    const CapturedPage page = LastCapturedPage();
    ClearRecentCommands();
    RunCapture linked;
    QvAnswerDialog(IDD_VARS_SCATTER);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:SCATTERPLOT"); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u);
    const ScatterDiagramRecord& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(std::u16string(r.variableX), u"X");
    EXPECT_EQ(std::u16string(r.variableY), u"Y");
    // The link chose no kind: the dialog made it LOESS.
    EXPECT_EQ(r.lineKind, 2);
    ExpectGroup(r.groups[0], kTies);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_SCATTER_DIAGRAM));
}

// The diagram kept in the document (the window's store command), the
// document saved and opened again: the navigator's re-run draws the same
// diagram on the stored axes.
TEST_F(ScatterDiagramRuns, AStoredDiagramReRunsAfterTheDocumentIsSavedAndOpened)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(SendMessageW(graph->window, kGraphCommandMessage, kCmdStoreAnalysis, 0), -1);
    const double xStart = GetRecordDouble(*graph->graph, kXStartOffset);
    const std::string document = qvtest::ConfigFolder() + "/scatter_diagram_saved.qv1";
    ASSERT_TRUE(SaveDocument(false, true, WideView(FromUtf8(document))));
    harness().CloseResultsWindows();

    RunCapture open;
    ASSERT_TRUE(harness().OpenDocument(FromUtf8(document), open));
    const SavedAnalysis* stored = nullptr;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0 && node->item->typeId == kScatterDiagramType) stored = node->item;
    ASSERT_NE(stored, nullptr);
    RunCapture rerun;
    harness().CaptureAction([&] { RecallSavedAnalysis(true, stored, false); }, rerun);
    ASSERT_EQ(rerun.graphs.size(), 1u);
    ExpectGroup(RecordOf(rerun.graphs[0]).groups[0], kTies);
    EXPECT_EQ(GetRecordDouble(*rerun.graphs[0].graph, kXStartOffset), xStart);
    std::remove(document.c_str());
}

// Esc at any poll of the reading, sorting, transformation or statistics
// shows nothing and makes no poll after it.
TEST_F(ScatterDiagramRuns, EscStopsTheDiagramAtEveryStage)
{
    std::vector<double> x(20000), y(20000);
    for (int i = 0; i < 20000; ++i) {
        x[i] = (i * 7919) % 20011;
        y[i] = x[i] / 3 + (i % 17);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    const std::vector<Parameter> line = {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"1"}};
    const int32_t polls = harness().CountLinePolls(u"SCATTERDIAGRAM", line);
    ASSERT_GT(polls, 3);
    for (int32_t poll : {1, polls / 3, 2 * polls / 3, polls}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"SCATTERDIAGRAM", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// Bad input: the short page and no window.
TEST_F(ScatterDiagramRuns, BadInputShowsItsPageAndNoWindow)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char16_t* pageText;
    };
    std::vector<std::u16string> many;
    for (int k = 0; k < 25; ++k) many.push_back(std::u16string(1, static_cast<char16_t>(u'A' + k)));
    std::vector<double> manyX, manyY;
    for (int k = 0; k < 25; ++k) {
        manyX.push_back(k);
        manyY.push_back(k * 0.5);
    }
    const std::vector<Case> cases = {
        {"an empty sheet", {NumberColumn(u"X", {}), NumberColumn(u"Y", {})}, {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}},
         u"X"},
        {"texts only", {TextColumn(u"X", {u"a", u"b"}), NumberColumn(u"Y", {1, 2})},
         {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}}, u"X"},
        {"a filter that selects nothing", {NumberColumn(u"X", {1, 2, 3}), NumberColumn(u"Y", {1, 2, 3})},
         {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"FILTER", u"X>10"}}, u"X&gt;10"},
        {"log X of a zero", {NumberColumn(u"X", {3, 0, 2}), NumberColumn(u"Y", {1, 2, -3})},
         {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"1"}, {u"LOGY", u"1"}}, u"X"},
        {"log Y of a negative", {NumberColumn(u"X", {3, 1, 2}), NumberColumn(u"Y", {1, 2, -3})},
         {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"LOGX", u"1"}, {u"LOGY", u"1"}}, u"Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        RunIntoCapture(u"SCATTERDIAGRAM", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].html.find(Utf8(c.pageText)), std::string::npos);
        harness().CloseResultsWindows();
    }
}

TEST_F(ScatterDiagramRuns, TwentyFourSubgroupsDrawAndTwentyFiveAreRefused)
{
    for (int groups : {24, 25}) {
        SCOPED_TRACE(groups);
        std::vector<double> x, y;
        std::vector<std::u16string> g;
        for (int k = 0; k < groups; ++k) {
            x.push_back(k);
            y.push_back(k % 7);
            g.push_back(u"g" + std::u16string(1, static_cast<char16_t>(u'A' + k)));
        }
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), TextColumn(u"G", g)}));
        RunCapture run;
        harness().RunMenuCommand(ID_GRAPHS_SCATTER_DIAGRAM, IDD_VARS_SCATTER, run, [](HWND dialog) {
            ChooseSubgroups(dialog, u"G");
        });
        if (groups == 24) {
            ASSERT_EQ(run.graphs.size(), 1u);
            EXPECT_EQ(RecordOf(run.graphs[0]).groupCount, 24);
        } else {
            EXPECT_TRUE(run.graphs.empty());
            ASSERT_EQ(run.pages.size(), 1u);
            EXPECT_NE(run.pages[0].html.find("24"), std::string::npos);
        }
        harness().CloseResultsWindows();
    }
}

// More subgroup values than the category table holds: the reader says so
// and the diagram is drawn without subgroups.
TEST_F(ScatterDiagramRuns, MoreValuesThanTheCategoryTableHoldsDrawNoSubgroups)
{
    std::vector<double> x, y, g;
    for (int k = 0; k < 130; ++k) {
        x.push_back(k);
        y.push_back(k % 11);
        g.push_back(k);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)}));
    RunCapture run;
    harness().RunMenuCommand(ID_GRAPHS_SCATTER_DIAGRAM, IDD_VARS_SCATTER, run,
                             [](HWND dialog) { ChooseSubgroups(dialog, u"G"); });
    EXPECT_EQ(run.messageBoxes.size(), 1u);
    ASSERT_EQ(run.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(run.graphs[0]).subgroups, 0);
    EXPECT_EQ(RecordOf(run.graphs[0]).groupCount, 0);
    EXPECT_EQ(RecordOf(run.graphs[0]).groups[0].n, 130);
}

// LOESS as painted: the y work vector holds lowess(x, y, f = span / 100,
// iter = 3, delta = 0.01 * diff(range(x)))$y of the points in X order.
TEST_F(ScatterDiagramRuns, TheLoessCurveIsRsLowess)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    WriteScriptSetting(ScriptSetting::ScatterDrawLines, 1);
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderKindOffset), 2);
    EXPECT_EQ(GetRecordInt32(*graph->graph, kSliderValueOffset), 80);
    PaintGraph(*graph);
    // lowess(x1[o], y1[o], f = 80 / 100, iter = 3, delta = 0.01 * diff(range(x1)))$y
    const double want[] = {-2.4344515181447801, -1.0691843536455019, 0.24585314395163521, 0.24585314395163521,
                           1.2975616854364016,  2.1456739875980904,  3.0161162564954442,  3.4628845232736025,
                           4.9620464162359266,  5.9553229381752413};
    for (int i = 0; i < 10; ++i) ExpectNear(GetWorkValue(28, i + 1), want[i], "lowess");
}

// The isotonic table: its flat segments are Iso::pava(ybar, w) over the
// distinct x (ybar <- tapply(y1, x1, mean); w <- tapply(y1, x1, length)).
TEST_F(ScatterDiagramRuns, TheIsotonicTableHoldsThePavaLevels)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    WriteScriptSetting(ScriptSetting::ScatterDrawLines, 1);
    WriteScriptSetting(ScriptSetting::ScatterLineKind, 4);
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    ASSERT_NE(RecordOf(*graph).groups[0].isotonic, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_TRUE(info.parsed.ValueOf(u"Correlation coefficient r").empty());
    // Iso::pava: -3.1, -0.5, 0.65, 0.9, 2.45, 2.45, 4, 4.4, 6.3; a flat
    // segment has slope 0 and its level as intercept.
    std::vector<std::u16string> flat;
    for (const PageTable& table : info.parsed.tables)
        for (const auto& row : table.rows)
            if (row.size() == 4 && row[3] == Fmt(0.0, 5)) flat.push_back(row[2]);
    EXPECT_FALSE(flat.empty()) << info.parsed.CellsText();
    for (const std::u16string& level : flat) {
        bool known = false;
        for (double v : {-3.1, -0.5, 0.65, 0.9, 2.45, 4.0, 4.4, 6.3}) known = known || level == Fmt(v, 5);
        EXPECT_TRUE(known) << Utf8(level);
    }
}

// The re-run keeps the item; a stored window and span of 0 (an older item)
// and a kind out of range take the remembered or default values.
TEST_F(ScatterDiagramRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    const CapturedGraph* first = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->item.has_value());
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    const double xStart = GetRecordDouble(*first->graph, kXStartOffset);
    harness().CloseResultsWindows();

    SetBlockU32(blob, B::Window, 0);
    SetBlockU32(blob, B::Span, 0);
    SetBlockU32(blob, B::LineKind, 9);
    WriteScriptSetting(ScriptSetting::ScatterWindow, 7);
    WriteScriptSetting(ScriptSetting::ScatterSpan, 60);
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const ScatterDiagramRecord& r = RecordOf(rerun.graphs[0]);
    EXPECT_EQ(r.window, 7);
    EXPECT_EQ(r.span, 60);
    EXPECT_EQ(r.lineKind, 2);
    ExpectGroup(r.groups[0], kTies);
    EXPECT_EQ(rerun.graphs[0].item->id, item.id);
    EXPECT_EQ(GetRecordDouble(*rerun.graphs[0].graph, kXStartOffset), xStart);
    harness().CloseResultsWindows();

    // An edit in the dialog: log Y now, the block and the name rewritten.
    const std::vector<double> positive = {3, 2, 1, 5, 4, 1, 2, 6, 3.5, 1};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", positive)}));
    RunCapture changed;
    QvAnswerDialog(IDD_VARS_SCATTER);
    QvAnswerSetCheck(IDC_VARS_BOX_7040, BST_CHECKED); // log Y
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, first->blob, true, changed));
    ASSERT_EQ(changed.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(changed.graphs[0]).logY, 1);
    EXPECT_EQ(changed.graphs[0].blob[B::LogY], 1);
    EXPECT_EQ(std::u16string(changed.graphs[0].item->name), u"Y (log) - X");
}

// Cancel in the dialog of a re-run removes the item: the caller's pointer
// comes back none.
TEST_F(ScatterDiagramRuns, CancelOfAReRunDialogFreesTheItem)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    const CapturedGraph* first = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(first, nullptr);
    SavedAnalysis* item = NewProcedureAnalysis(kScatterDiagramType, kGraphBlobSize);
    ASSERT_NE(item, nullptr);
    std::memcpy(item->blob, first->blob.data(), kGraphBlobSize);
    harness().CloseResultsWindows();
    RunCapture cancelled;
    QvAnswerDialog(IDD_VARS_SCATTER);
    QvAnswerCancel();
    HWND window = nullptr;
    harness().CaptureAction([&] { window = RerunScatterDiagram(item, true); }, cancelled);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(cancelled.graphs.empty());
}

// The pop-up of the first point in X order, the double click's request,
// and neither once the worksheet changed.
TEST_F(ScatterDiagramRuns, PopUpOfAPointUntilTheDataChange)
{
    // The stamps of the edit and of the read are a millisecond apart.
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const ScatterDiagramRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    const POINT at = ScatterDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, r.points[1].x,
                                        r.points[1].y);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 2);
    EXPECT_NE(r.popup, nullptr);
    // Without an identification expression the label names the row.
    EXPECT_NE(GraphPopupText(*graph).find(u"2"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // Far from every point: no pop-up, the standard dialog's turn.
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popup, nullptr);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popup, nullptr);
    QvReleaseTestClock();
}

// The stamp is the 64-bit tick count: a diagram drawn just before the
// 32-bit count wraps does not accept rows after a later edit.
TEST_F(ScatterDiagramRuns, TheDataStampSurvivesTheWrapOfThe32BitTickCount)
{
    const ULONGLONG belowWrap = 0xFFFFFFFFull - 2000;
    QvSetTestClock(belowWrap, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX1), NumberColumn(u"Y", kY1)}));
    QvSetTestClock(belowWrap + 1000, nullptr);
    const CapturedGraph* graph = Diagram({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const ScatterDiagramRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    const POINT at = ScatterDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, r.points[1].x,
                                        r.points[1].y);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    QvSetTestClock(belowWrap + 5000, nullptr); // past 2^32 ms
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    QvReleaseTestClock();
}

} // namespace
