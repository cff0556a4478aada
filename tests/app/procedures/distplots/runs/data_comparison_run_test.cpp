// The data comparison graph run headless: the menu command with its
// dialog answered, the "cmd:DATACOMPPLOT" link of an independent-samples
// t-test report and re-runs of its saved item: each sample's quartiles,
// whiskers, fences, notch, mean and error bars against R
// (r/data_comparison.R) at 1e-10, on the logarithms with the logarithmic
// scale, the error bars of one value (none, and the other sample as it
// was), the stored block, the pages of bad input, the paint read back
// from SVG (the samples at 2/7 and 5/7 of the plot width) and the pop-up.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/recent_commands.h"
#include "app/framework/report_links.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/data_comparison.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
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
namespace B = DataComparisonBlock;
namespace E = DataComparisonElement;
using R = DataComparisonRecord;

constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

R& RecordOf(const CapturedGraph& graph) { return *static_cast<R*>(graph.parameters); }

int32_t BlockInt32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    return static_cast<int32_t>(blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) |
                                (static_cast<uint32_t>(blob[offset + 3]) << 24));
}

// A of 8 with ties, negatives and a far-out 30; B of 5.
const std::vector<double> kA = {3.5, -2, 7.25, 3.5, -0.5, 4, 6, 30};
const std::vector<double> kB = {0, 1, 12, 2.5, -1};
// Positive samples for the logarithmic scale.
const std::vector<double> kC = {1, 10, 100, 2, 5};
const std::vector<double> kD = {3, 30, 0.5, 8};

struct Choice {
    int32_t elements;
    int32_t centre;
    int32_t errorBars;
    bool logarithmic;
};

class DataComparisonRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::DataComparisonStyle, 1);
        WriteScriptSetting(ScriptSetting::MultipleGraphCentre, 1);
        WriteScriptSetting(ScriptSetting::MultipleGraphErrorBars, 1);
    }
    // The menu command with both samples typed and the choice set in the
    // dialog's boxes, radios and error-bar list.
    const CapturedGraph* Plot(RunCapture& menu, const char16_t* first, const char16_t* second, const Choice& c)
    {
        harness().RunMenuCommand(ID_GRAPHS_DATA_COMPARISON_GRAPH, IDD_VARS_COMPARISON_GRAPH, menu,
                                 [&](HWND dialog) { Answer(dialog, first, second, c); });
        EXPECT_TRUE(menu.unansweredDialogs.empty());
        return menu.LastGraph();
    }
    static void Answer(HWND dialog, const char16_t* first, const char16_t* second, const Choice& c)
    {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, first);
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, second);
        const struct {
            int id, bit;
        } boxes[] = {{7101, 2}, {7102, 4}, {7103, 8}, {7104, 16}, {7105, 32}, {7106, 64}, {7108, 256}};
        // The dialog hears the clicks of the boxes checked (the plain and
        // the notched box exclude each other).
        for (auto b : boxes) CheckDlgButton(dialog, b.id, BST_UNCHECKED);
        for (auto b : boxes) {
            if (!(c.elements & b.bit)) continue;
            CheckDlgButton(dialog, b.id, BST_CHECKED);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED), 0);
        }
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, c.logarithmic ? BST_CHECKED : BST_UNCHECKED);
        const int radio = c.centre == kDataComparisonMedian ? 7050 : 7049;
        CheckDlgButton(dialog, 7049, radio == 7049 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, 7050, radio == 7050 ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED), 0);
        // The list's position of the kind: the median's 7 stands between 4 and 5.
        int position = c.errorBars;
        if (c.centre == kDataComparisonMedian) position = c.errorBars == 7 ? 5 : c.errorBars >= 5 ? c.errorBars + 1 : c.errorBars;
        SendDlgItemMessageW(dialog, IDC_VARS_OPTION_COMBO, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    }
};

struct SampleOracle {
    int32_t n;
    double q1, median, q3, lowerWhisker, upperWhisker, lowerFar, upperFar, notchLow, notchHigh, mean;
    double ciLow, ciHigh;     // mean -/+ qt(0.975, n - 1) * se
    double twoSdLow, twoSdHigh;
    double p10, p90;
    int32_t first, last;
};

void ExpectSample(const R& r, int32_t s, const SampleOracle& o, bool notched = true)
{
    SCOPED_TRACE(s);
    const DataComparisonSummary& m = r.summary[s];
    EXPECT_EQ(r.n[s], o.n);
    ExpectNear(m.q1, o.q1, "Q1");
    ExpectNear(m.median, o.median, "median");
    ExpectNear(m.q3, o.q3, "Q3");
    ExpectNear(m.lowerWhisker, o.lowerWhisker, "lower whisker");
    ExpectNear(m.upperWhisker, o.upperWhisker, "upper whisker");
    ExpectNear(m.lowerFarFence, o.lowerFar, "lower far-out fence");
    ExpectNear(m.upperFarFence, o.upperFar, "upper far-out fence");
    if (notched) {
        ExpectNear(m.notchLow, o.notchLow, "notch low");
        ExpectNear(m.notchHigh, o.notchHigh, "notch high");
    } else {
        EXPECT_EQ(m.notchLow, kMissingReal);
    }
    EXPECT_EQ(r.firstInside[s], o.first);
    EXPECT_EQ(r.lastInside[s], o.last);
}

// sample("A"), sample("B"), sample("log10(C)"), sample("log10(D)") of
// r/data_comparison.R.
const SampleOracle kOracleA = {8, 1.5, 3.75, 6.625, -2, 7.25, -13.875, 22, 0.89783896708898414, 6.6021610329110159,
                               6.46875, -1.8828239602762977, 14.820323960276298, -13.510592009757406,
                               26.448092009757406, -1.5499999999999998, 23.175000000000004, 1, 7};
const SampleOracle kOracleB = {5, -0.25, 1, 4.875, -1, 12, -15.625, 20.25, -2.6077300470309104, 4.6077300470309108,
                               2.8999999999999999, -3.6172576515121837, 9.417257651512184, -7.5976187776085684,
                               13.397618777608569, -1, 12, 1, 5};
const SampleOracle kOracleLogC = {5, 0.22577249674798588, 0.69897000433601886, 1.25, 0, 2, -2.8469100130080562,
                                  4.3226825097560422, -0.022032208049881707, 1.4199722167219195, 0.80000000000000004,
                                  -0.15760757416895821, 1.7576075741689583, -0.742458467917678, 2.3424584679176781,
                                  0, 2, 1, 5};
const SampleOracle kOracleLogD = {4, 0.088045629527840619, 0.69010562085580296, 1.190105620855803,
                                  -0.3010299956639812, 1.4771212547196624, -3.218134344456046, 4.4962855948396898,
                                  -0.17725640935601916, 1.5574676510676251, 0.63907562519182182,
                                  -0.55241369040535726, 1.8305649407890008, -0.85850102032014142,
                                  2.1366522707037849, -0.3010299956639812, 1.4771212547196624, 1, 4};

// Quartiles, whiskers, fences, notch and the mean's error bars of each
// kind against R, on the values and on their logarithms.
TEST_F(DataComparisonRuns, SampleFiguresEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"B", kB), NumberColumn(u"C", kC),
                                          NumberColumn(u"D", kD)}));
    const int32_t all = E::NotchedBox | E::CentreMarker | E::AllPoints;
    const struct {
        const char* what;
        const char16_t *first, *second;
        bool logarithmic;
        const SampleOracle *a, *b;
    } samples[] = {{"A and B", u"A", u"B", false, &kOracleA, &kOracleB},
                   {"C and D on the logarithmic scale", u"C", u"D", true, &kOracleLogC, &kOracleLogD}};
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.what);
        // Kind 1: mean -/+ t SE; 3: mean -/+ 2 SD.
        for (int32_t kind : {1, 3}) {
            SCOPED_TRACE(kind);
            RunCapture menu;
            const CapturedGraph* graph =
                Plot(menu, sample.first, sample.second, {all, kDataComparisonMean, kind, sample.logarithmic});
            ASSERT_NE(graph, nullptr);
            const R& r = RecordOf(*graph);
            EXPECT_EQ(r.elements, all);
            EXPECT_EQ(r.logarithmic, sample.logarithmic ? 1 : 0);
            ExpectSample(r, 0, *sample.a);
            ExpectSample(r, 1, *sample.b);
            const SampleOracle* o[2] = {sample.a, sample.b};
            for (int32_t s = 0; s < 2; ++s) {
                ExpectNear(r.summary[s].centre, o[s]->mean, "mean");
                ExpectNear(r.summary[s].errorLow, kind == 1 ? o[s]->ciLow : o[s]->twoSdLow, "error low");
                ExpectNear(r.summary[s].errorHigh, kind == 1 ? o[s]->ciHigh : o[s]->twoSdHigh, "error high");
                EXPECT_LE(r.minimum, r.summary[s].errorLow);
                EXPECT_GE(r.maximum, r.summary[s].errorHigh);
            }
            harness().CloseResultsWindows();
        }
    }
    // The median with its 10th to 90th percentiles (kind 3).
    RunCapture menu;
    const CapturedGraph* graph = Plot(menu, u"A", u"B", {E::CentreMarker, kDataComparisonMedian, 3, false});
    ASSERT_NE(graph, nullptr);
    const R& r = RecordOf(*graph);
    EXPECT_EQ(r.centre, kDataComparisonMedian);
    EXPECT_EQ(r.errorBars, 3);
    ExpectNear(r.summary[0].centre, kOracleA.median, "median");
    ExpectNear(r.summary[0].errorLow, kOracleA.p10, "10th");
    ExpectNear(r.summary[0].errorHigh, kOracleA.p90, "90th");
    ExpectNear(r.summary[1].errorLow, kOracleB.p10, "10th");
}

// The median's list holds 2.5-97.5 (kind 7) between 5-95 and 1-99: each
// position gives its kind and its percentiles (quantile type 5 of R,
// clamped to the ends for A's 8 values); Reset format sets the axis again.
TEST_F(DataComparisonRuns, TheMediansPercentileKindsAndResetFormat)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"B", kB)}));
    const struct {
        int32_t kind;
        double low, high;
    } cases[] = {{7, -2, 30}, {5, -2, 30}, {3, -1.5499999999999998, 23.175000000000004}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        RunCapture menu;
        const CapturedGraph* graph = Plot(menu, u"A", u"B", {E::HorizontalLine, kDataComparisonMedian, c.kind, false});
        ASSERT_NE(graph, nullptr);
        const R& r = RecordOf(*graph);
        EXPECT_EQ(r.errorBars, c.kind);
        ExpectNear(r.summary[0].errorLow, c.low, "low");
        ExpectNear(r.summary[0].errorHigh, c.high, "high");
        const double end = GetRecordDouble(*graph->graph, kYEndOffset);
        SetRecordDouble(*graph->graph, kYEndOffset, 1000);
        SendMessageW(graph->window, kGraphCommandMessage, kCmdResetFormat, 0);
        EXPECT_EQ(GetRecordDouble(*graph->graph, kYEndOffset), end);
        harness().CloseResultsWindows();
    }
}

// With the logarithmic scale the page shows the values as read; the block
// keeps names, elements, kinds and the flag; the item's name.
TEST_F(DataComparisonRuns, TheInformationPageAndTheStoredBlock)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"C", kC), NumberColumn(u"D", kD)}));
    RunCapture menu;
    const CapturedGraph* graph = Plot(menu, u"C", u"D", {E::Box | E::Bar, kDataComparisonMean, 2, true});
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    const std::vector<std::u16string>* lowest = info.parsed.FindRow(u"Lowest value");
    ASSERT_NE(lowest, nullptr) << info.parsed.CellsText();
    // C as read: 1, 100, median 5, P25 1.75, P75 32.5.
    EXPECT_EQ(info.parsed.ValueOf(u"Lowest value"), Fmt(1));
    EXPECT_EQ(info.parsed.ValueOf(u"Highest value"), Fmt(100));
    EXPECT_EQ(info.parsed.ValueOf(u"Median"), Fmt(5));
    EXPECT_NE(info.parsed.CellsText().find(Utf8(Fmt(32.5))), std::string::npos) << info.parsed.CellsText();
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kDataComparisonType);
    EXPECT_EQ(std::u16string(graph->item->name), u"C, D (log)") << Utf8(graph->item->name);
    EXPECT_EQ(BlockInt32(graph->blob, B::Elements), E::Box | E::Bar);
    EXPECT_EQ(BlockInt32(graph->blob, B::Centre), 1);
    EXPECT_EQ(BlockInt32(graph->blob, B::ErrorBars), 2);
    EXPECT_EQ(graph->blob[B::Logarithmic], 1);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::DataComparisonStyle), E::Box | E::Bar);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleGraphErrorBars), 2);
}

// One value has no SD or SE: every error-bar kind of the mean made from
// them leaves both bounds missing and the axis unwidened, the range kind
// gives the value itself; the other sample is as without it.
TEST_F(DataComparisonRuns, OneValueHasNoErrorBarsOfItsSdOrSe)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"ONE", {4})}));
    for (int32_t kind = 1; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        RunCapture menu;
        const CapturedGraph* graph = Plot(menu, u"A", u"ONE", {E::Bar | E::CentreMarker, kDataComparisonMean, kind, false});
        ASSERT_NE(graph, nullptr);
        const R& r = RecordOf(*graph);
        EXPECT_EQ(r.n[1], 1);
        ExpectNear(r.summary[1].centre, 4, "the one value");
        if (kind == 6) {
            EXPECT_EQ(r.summary[1].errorLow, 4);
            EXPECT_EQ(r.summary[1].errorHigh, 4);
        } else {
            EXPECT_EQ(r.summary[1].errorLow, kMissingReal);
            EXPECT_EQ(r.summary[1].errorHigh, kMissingReal);
        }
        EXPECT_EQ(r.firstInside[1], 1);
        EXPECT_EQ(r.lastInside[1], 1);
        EXPECT_EQ(r.summary[1].lowerFarFence, kMissingReal);
        ExpectNear(r.summary[0].centre, kOracleA.mean, "the other sample's mean");
        if (kind == 1) {
            ExpectNear(r.summary[0].errorLow, kOracleA.ciLow, "the other sample's interval");
            ExpectNear(r.summary[0].errorHigh, kOracleA.ciHigh, "the other sample's interval");
        }
        EXPECT_LT(r.maximum, 1e300);
        EXPECT_GT(r.minimum, -1e300);
        EXPECT_LT(GetRecordDouble(*graph->graph, kYEndOffset), 1e300);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

TEST_F(DataComparisonRuns, BadInputGivesItsPageAndNoWindow)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"E", {kMissingReal, kMissingReal}),
                                          TextColumn(u"T", {u"a", u"b"}), NumberColumn(u"Z", {3, 0, 2})}));
    const struct {
        const char* what;
        const char16_t *first, *second;
        bool logarithmic;
        const char* pageText;
    } cases[] = {
        {"an empty second sample", u"A", u"E", false, "E"},
        {"texts only", u"T", u"A", false, "T"},
        {"a 0 on the logarithmic scale", u"A", u"Z", true, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunCapture menu;
        Plot(menu, c.first, c.second, {E::Box, kDataComparisonMean, 1, c.logarithmic});
        EXPECT_TRUE(menu.graphs.empty());
        ASSERT_EQ(menu.pages.size(), 1u);
        EXPECT_NE(menu.pages[0].html.find("Data comparison graph"), std::string::npos);
        EXPECT_NE(menu.pages[0].html.find(c.pageText), std::string::npos) << menu.pages[0].html;
        harness().CloseResultsWindows();
    }
}

// The t-test report's link opens the dialog with its two samples; OK
// draws the graph and the command is filed.
TEST_F(DataComparisonRuns, TheTTestReportsLinkDrawsTheGraph)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"B", kB)}));
    RunIntoCapture(u"T-TEST", {{u"VARIABLE1", u"A"}, {u"VARIABLE2", u"B"}});
    ASSERT_NE(LastCapturedPage().window, nullptr);
    const CapturedPage page = LastCapturedPage();
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:DATACOMPPLOT"));
    ClearRecentCommands();
    RunCapture linked;
    QvAnswerDialog(IDD_VARS_COMPARISON_GRAPH);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:DATACOMPPLOT"); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u) << (linked.messageBoxes.empty() ? "" : Utf8(linked.messageBoxes[0]));
    const R& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(std::u16string(r.variable1), u"A");
    EXPECT_EQ(std::u16string(r.variable2), u"B");
    // The t-test hands over the bar with the mean's 95% interval.
    EXPECT_EQ(r.elements, E::Bar);
    EXPECT_EQ(r.centre, kDataComparisonMean);
    EXPECT_EQ(r.errorBars, 1);
    ExpectSample(r, 0, kOracleA, false);
    ExpectNear(r.summary[0].errorLow, kOracleA.ciLow, "interval");
    ExpectNear(r.summary[1].errorHigh, kOracleB.ciHigh, "interval");
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_DATA_COMPARISON_GRAPH));
}

// One variable under two filters: each sample keeps its own criterion.
TEST_F(DataComparisonRuns, TheLinkOfOneVariableUnderTwoFilters)
{
    std::vector<double> w = kA, g(kA.size(), 1);
    w.insert(w.end(), kB.begin(), kB.end());
    g.resize(w.size(), 2);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"W", w), NumberColumn(u"G", g)}));
    RunIntoCapture(u"T-TEST", {{u"VARIABLE1", u"W"}, {u"VARIABLE2", u"W"}, {u"FILTER", u"G=1"}, {u"FILTER2", u"G=2"}});
    ASSERT_NE(LastCapturedPage().window, nullptr);
    const CapturedPage page = LastCapturedPage();
    RunCapture linked;
    QvAnswerDialog(IDD_VARS_COMPARISON_GRAPH);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:DATACOMPPLOT"); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u);
    const R& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(std::u16string(r.criterion1), u"G=1");
    EXPECT_EQ(std::u16string(r.criterion2), u"G=2");
    ExpectSample(r, 0, kOracleA, false);
    ExpectSample(r, 1, kOracleB, false);
}

// A link's context from elsewhere: its texts are cut at 263 units, its
// kinds of -1 leave the remembered ones.
TEST_F(DataComparisonRuns, ALinkContextIsReadSafely)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"B", kB)}));
    WriteScriptSetting(ScriptSetting::MultipleGraphErrorBars, 3);
    ReportLinkContext context{};
    for (WCHAR& c : context.OptionText1) c = u'Z';
    CopyString(WideSpan(context.FirstVariable), WideView(u"A"));
    CopyString(WideSpan(context.SecondVariable), WideView(u"B"));
    context.OptionNumber[0] = E::CentreMarker | 0x4000;
    context.OptionNumber[1] = -1;
    context.OptionNumber[2] = -1;
    RunCapture linked;
    QvAnswerDialog(IDD_VARS_COMPARISON_GRAPH);
    QvAnswerSetText(IDC_VARS_NAME_10, u"");
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { RunDataComparisonFromLink(context); }, linked);
    ASSERT_EQ(linked.graphs.size(), 1u);
    const R& r = RecordOf(linked.graphs[0]);
    EXPECT_EQ(r.errorBars, 3);
    EXPECT_EQ(r.centre, 1);
    ExpectNear(r.summary[0].errorLow, kOracleA.twoSdLow, "the remembered kind 3");
}

// A re-run without edit keeps the stored axis and the bar; one stored
// before the bar element had bit 8 shows all points; with an edit the
// dialog's choice is stored.
TEST_F(DataComparisonRuns, ReRunWithAndWithoutEditAndOldElementBits)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", kA), NumberColumn(u"B", kB)}));
    RunCapture menu;
    const CapturedGraph* first = Plot(menu, u"A", u"B", {E::Bar, kDataComparisonMean, 1, false});
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    SetRecordDouble(*first->graph, kYStartOffset, -100);
    SetRecordDouble(*first->graph, kYEndOffset, 100);
    SetRecordDouble(*first->graph, kYStepOffset, 50);
    SetRecordInt32(*first->graph, kYTickCountOffset, 5);
    std::vector<uint8_t> blob = first->blob;
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(kept.graphs[0]).elements, E::Bar);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kYStartOffset), -100);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kYEndOffset), 100);
    harness().CloseResultsWindows();

    // This program's own stamp keeps the bar; a stamp from before its
    // numbering (below its first release's 100) means all points.
    EXPECT_EQ(BlockInt32(blob, kGraphRecordBlockOffset + kVersionStampOffset), 100);
    std::vector<uint8_t> old = blob;
    const uint32_t stamp = kGraphRecordBlockOffset + kVersionStampOffset;
    const uint32_t version = 99;
    for (int k = 0; k < 4; ++k) old[stamp + k] = static_cast<uint8_t>(version >> (8 * k));
    RunCapture upgraded;
    ASSERT_TRUE(harness().Rerun(item, old, false, upgraded));
    ASSERT_EQ(upgraded.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(upgraded.graphs[0]).elements, E::AllPoints);
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_VARS_COMPARISON_GRAPH);
    QvAnswerSetCheck(7106, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).elements, E::Bar | E::AllPoints);
    EXPECT_EQ(BlockInt32(edited.graphs[0].blob, B::Elements), E::Bar | E::AllPoints);
}

// --- the paint, read back from SVG ---

class DataComparisonPictures : public DataComparisonRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// All points and the joining line: the markers of each sample stand about
// the frame's mark of its position (2/7 and 5/7 of the plot, symmetric
// about its middle); the line joins the two means.
TEST_F(DataComparisonPictures, TheSamplesStandAtTheFramesTwoPositions)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"B", {5, 6, 7})}));
    RunCapture menu;
    const CapturedGraph* graph = Plot(menu, u"A", u"B", {E::AllPoints | E::JoiningLine, kDataComparisonMean, 0, false});
    ASSERT_NE(graph, nullptr);
    GraphStyleTable(*graph->graph)[500] = kMarkerFilledCircle;
    GraphStyleTable(*graph->graph)[1300] = kMarkerFilledCircle;
    const std::vector<SvgShape> shapes = Picture(*graph, "data-comparison");
    // The frame's own marks of the two samples (the vertical lines below
    // the plot), the X axis line, and the line joining the means.
    std::vector<double> marks;
    std::optional<SvgShape> join, axis;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line")) {
        const double x1 = s.Number("x1"), x2 = s.Number("x2"), y1 = s.Number("y1"), y2 = s.Number("y2");
        if (x1 == x2 && (marks.empty() || marks.back() != x1) && std::fabs(y1 - y2) < 40) marks.push_back(x1);
        if (y1 == y2 && (!axis || x2 - x1 > axis->Number("x2") - axis->Number("x1"))) axis = s;
        if (x1 != x2 && y1 != y2) join = s;
    }
    ASSERT_EQ(marks.size(), 2u);
    ASSERT_TRUE(join.has_value()) << "the line joining the means 2.5 and 6";
    EXPECT_EQ(join->Number("x1"), marks[0]);
    EXPECT_EQ(join->Number("x2"), marks[1]);
    // Symmetric about the middle of the X axis.
    EXPECT_NEAR(marks[0] + marks[1], axis->Number("x1") + axis->Number("x2"), 3.01);
    EXPECT_GT(join->Number("y1"), join->Number("y2")) << "the second mean is higher";
    // Every point about its sample's position.
    const std::vector<SvgShape> markers = distplots_svg::Named(shapes, "ellipse");
    ASSERT_EQ(markers.size(), 7u);
    for (size_t k = 0; k < markers.size(); ++k) {
        const double x = markers[k].Number("cx");
        EXPECT_NEAR(x, marks[k < 4 ? 0 : 1], 30) << k;
    }
}

// A click on a point pops up its case; the double click asks for its row;
// nothing after the data change.
TEST_F(DataComparisonRuns, PopUpOfAPointUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {1, 2, 3, 4}), NumberColumn(u"B", {5, 6, 70})}));
    QvAdvanceTestClock(1);
    RunCapture menu;
    const CapturedGraph* graph = Plot(menu, u"A", u"B", {E::AllPoints, kDataComparisonMean, 0, false});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    R& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    int32_t x1 = 0, x2 = 0;
    DataComparisonPositions(view.plot.left, view.plot.right, x1, x2);
    // 70 stands alone at the second sample's position.
    const int32_t y = view.plot.bottom -
                      static_cast<int32_t>((70 - GetRecordDouble(*graph->graph, kYStartOffset)) * view.yScale + 0.5);
    EXPECT_TRUE(ClickGraph(*graph, x2, y));
    EXPECT_EQ(r.popupRow, 3);
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popupRow, 0);
    EXPECT_TRUE(ClickGraph(*graph, x2, y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x2, y));
    QvReleaseTestClock();
}

} // namespace
