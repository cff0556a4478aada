// The predictive values versus prevalence run headless through its menu
// command with its own dialog answered: the balloons of bad entries in
// their order, the remembered values (F7, Repeat last command), the stored
// block and its re-runs, and the curves read back from SVG at the samples
// and values of R (r/predictive_values_plot.R), with the gap where a value
// is undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/dialog_keyboard.h"
#include "app/base/number_format.h"
#include "app/document/recent_commands.h"
#include "app/framework/option_dialogs.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/predictive_values_plot.h"
#include "common/balloons.h"
#include "common/test_folder.h"
#include "lang/base_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "lang/shell_ids.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
namespace B = PredictiveValuesPlotBlock;

PredictiveValuesPlotParams& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<PredictiveValuesPlotParams*>(graph.parameters);
}

double BlockReal(const std::vector<uint8_t>& blob, uint32_t offset)
{
    uint64_t bits = 0;
    for (int32_t k = 7; k >= 0; --k) bits = (bits << 8) | blob[offset + static_cast<uint32_t>(k)];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int32_t BlockInt32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    return static_cast<int32_t>(blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) |
                                (static_cast<uint32_t>(blob[offset + 3]) << 24));
}

std::u16string FieldText(HWND dialog, int32_t id)
{
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

struct Entries {
    std::u16string sensitivity, specificity, positive, negative;
    bool intervals = false;
};

void Type(HWND dialog, const Entries& e)
{
    SetDlgItemTextW(dialog, IDC_PV_PLOT_SENSITIVITY, reinterpret_cast<LPCWSTR>(e.sensitivity.c_str()));
    SetDlgItemTextW(dialog, IDC_PV_PLOT_SPECIFICITY, reinterpret_cast<LPCWSTR>(e.specificity.c_str()));
    SetDlgItemTextW(dialog, IDC_PV_PLOT_POSITIVE_SIZE, reinterpret_cast<LPCWSTR>(e.positive.c_str()));
    SetDlgItemTextW(dialog, IDC_PV_PLOT_NEGATIVE_SIZE, reinterpret_cast<LPCWSTR>(e.negative.c_str()));
    CheckDlgButton(dialog, IDC_PV_PLOT_INTERVALS, e.intervals ? BST_CHECKED : BST_UNCHECKED);
}

class PredictiveValuesPlotRuns : public ProcedureTest {
protected:
    RunCapture menu;
    const CapturedGraph* Plot(const Entries& e)
    {
        menu = RunCapture{};
        harness().RunMenuCommand(ID_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE, IDD_PREDICTIVE_VALUES_PLOT, menu,
                                 [&e](HWND dialog) { Type(dialog, e); });
        EXPECT_TRUE(menu.unansweredDialogs.empty());
        return menu.LastGraph();
    }
};

// Each bad entry keeps the dialog open with its balloon on its field, the
// checks in their order: sensitivity, the first size, specificity, the
// second size, then the sizes the intervals need.
TEST_F(PredictiveValuesPlotRuns, BadEntriesAreRefusedInTheirOrder)
{
    struct Case {
        Entries entries;
        int32_t control;
        uint32_t stringId;
    } cases[] = {
        {{u"", u"x"}, IDC_PV_PLOT_SENSITIVITY, IDS_ERROR_241},
        {{u"0", u"x"}, IDC_PV_PLOT_SENSITIVITY, IDS_ERROR_244},
        {{u"100.5", u"80"}, IDC_PV_PLOT_SENSITIVITY, IDS_ERROR_244},
        {{u"90", u"x", u"2"}, IDC_PV_PLOT_POSITIVE_SIZE, IDS_ERROR_248},
        {{u"90", u"x", u"3"}, IDC_PV_PLOT_SPECIFICITY, IDS_ERROR_242},
        {{u"90", u"-1"}, IDC_PV_PLOT_SPECIFICITY, IDS_ERROR_245},
        {{u"90", u"80", u"", u"1"}, IDC_PV_PLOT_NEGATIVE_SIZE, IDS_ERROR_248},
        {{u"90", u"80", u"", u"50", true}, IDC_PV_PLOT_POSITIVE_SIZE, IDS_PV_PLOT_NEED_SIZE},
        {{u"90", u"80", u"50", u"abc", true}, IDC_PV_PLOT_NEGATIVE_SIZE, IDS_PV_PLOT_NEED_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        qvtest::SeenBalloon seen;
        bool open = false;
        RunCapture run;
        harness().RunMenuCommand(
            ID_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE, IDD_PREDICTIVE_VALUES_PLOT, run,
            [&](HWND dialog) {
                Type(dialog, c.entries);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                open = IsWindow(dialog) != FALSE;
                seen = qvtest::TakeBalloon([&] { AlertProcedureField(dialog, c.control, c.stringId); });
            },
            true);
        EXPECT_TRUE(open);
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.matches);
        EXPECT_TRUE(run.graphs.empty());
    }
}

// OK stores the values in the block and in the remembered values; a new
// dialog shows them on F7, and Repeat last command opens with them.
TEST_F(PredictiveValuesPlotRuns, TheBlockAndTheRememberedValues)
{
    ClearRecentCommands();
    const CapturedGraph* graph = Plot({u"90", u"80", u"50", u"100", true});
    ASSERT_NE(graph, nullptr);
    const PredictiveValuesPlotParams& p = RecordOf(*graph);
    EXPECT_EQ(p.sensitivity, 90);
    EXPECT_EQ(p.specificity, 80);
    EXPECT_EQ(p.nPositive, 50);
    EXPECT_EQ(p.nNegative, 100);
    EXPECT_EQ(p.showIntervals, 1);
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kPredictiveValuesPlotType);
    EXPECT_EQ(std::u16string(graph->item->name), u"Predictive values versus prevalence");
    EXPECT_EQ(BlockReal(graph->blob, B::Sensitivity), 90);
    EXPECT_EQ(BlockReal(graph->blob, B::Specificity), 80);
    EXPECT_EQ(BlockReal(graph->blob, B::Reserved), 1);
    EXPECT_EQ(BlockReal(graph->blob, B::Reserved + 8), 1);
    EXPECT_EQ(BlockReal(graph->blob, B::Reserved + 16), 0);
    EXPECT_EQ(BlockInt32(graph->blob, B::PlotKind), 1);
    EXPECT_EQ(BlockInt32(graph->blob, B::PositiveSize), 50);
    EXPECT_EQ(BlockInt32(graph->blob, B::NegativeSize), 100);
    EXPECT_EQ(graph->blob[B::ShowIntervals], 1);
    for (uint32_t i = 0; i < kParameterAreaSize; ++i)
        if (i < B::Sensitivity || (i >= B::Reserved + 32 && i < B::PlotKind) ||
            (i >= B::NegativeSize + 4 && i < B::ShowIntervals) || i > B::ReservedFlag)
            ASSERT_EQ(graph->blob[i], 0) << i;
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE));
    harness().CloseResultsWindows();

    std::u16string fresh, recalled;
    RunCapture second;
    harness().RunMenuCommand(
        ID_GRAPHS_PREDICTIVE_VALUES_VERSUS_PREVALENCE, IDD_PREDICTIVE_VALUES_PLOT, second,
        [&](HWND dialog) {
            fresh = FieldText(dialog, IDC_PV_PLOT_SENSITIVITY);
            SendMessageW(dialog, kDialogF7Message, 0, 0);
            recalled = FieldText(dialog, IDC_PV_PLOT_SENSITIVITY) + u"/" + FieldText(dialog, IDC_PV_PLOT_NEGATIVE_SIZE);
        },
        true);
    EXPECT_EQ(fresh, u"");
    EXPECT_EQ(recalled, u"90/100");

    std::u16string repeated;
    RunCapture again;
    harness().RunMenuCommand(ID_TOOLS_REPEAT_LAST_COMMAND, IDD_PREDICTIVE_VALUES_PLOT, again, [&](HWND dialog) {
        repeated = FieldText(dialog, IDC_PV_PLOT_SPECIFICITY) + u"/" + FieldText(dialog, IDC_PV_PLOT_POSITIVE_SIZE);
    });
    EXPECT_EQ(repeated, u"80/50");
    ASSERT_EQ(again.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(again.graphs[0]).nNegative, 100);
}

// A re-run without edit keeps stored axes that span 0 to 100; a block
// with values outside their ranges and reserved reals of 0 reads them as
// not given and as 1.
TEST_F(PredictiveValuesPlotRuns, ReRunsAndAForeignBlock)
{
    const CapturedGraph* graph = Plot({u"90", u"80"});
    ASSERT_NE(graph, nullptr);
    const SavedAnalysis item = *graph->item;
    SetRecordDouble(*graph->graph, kXStartOffset, 0);
    SetRecordDouble(*graph->graph, kXEndOffset, 200);
    SetRecordDouble(*graph->graph, kXStepOffset, 50);
    SetRecordInt32(*graph->graph, kXTickCountOffset, 5);
    std::vector<uint8_t> blob = graph->blob;
    WriteGraphRecordBytes(*graph->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXEndOffset), 200);
    EXPECT_EQ(RecordOf(kept.graphs[0]).sensitivity, 90);
    harness().CloseResultsWindows();

    std::vector<uint8_t> foreign = blob;
    const double outside = 150, zero = 0;
    std::memcpy(foreign.data() + B::Sensitivity, &outside, 8);
    std::memcpy(foreign.data() + B::Reserved, &zero, 8);
    RunCapture odd;
    ASSERT_TRUE(harness().Rerun(item, foreign, false, odd));
    ASSERT_EQ(odd.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(odd.graphs[0]).sensitivity, kMissingReal);
    EXPECT_EQ(RecordOf(odd.graphs[0]).reserved[0], 1);
    PaintGraph(odd.graphs[0]);
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_PREDICTIVE_VALUES_PLOT);
    QvAnswerSetText(IDC_PV_PLOT_SPECIFICITY, reinterpret_cast<LPCWSTR>(u"70"));
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    QvClearDialogAnswers();
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).specificity, 70);
    EXPECT_EQ(BlockReal(edited.graphs[0].blob, B::Specificity), 70);
    EXPECT_EQ(GetRecordDouble(*edited.graphs[0].graph, kXEndOffset), 100);
}

// --- the curves, read back from SVG ---

std::vector<POINT> PointsOf(const SvgShape& polyline)
{
    std::vector<POINT> points;
    std::string text = polyline.Attribute("points");
    for (char& c : text)
        if (c == ',') c = ' ';
    std::istringstream in(text);
    double x = 0, y = 0;
    while (in >> x >> y) points.push_back({static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
    return points;
}

std::vector<std::vector<POINT>> CurvesOf(const CapturedGraph& graph, int32_t width, const std::string& name)
{
    const std::vector<SvgShape> shapes =
        distplots_svg::RenderGraphSvg(graph.window, width, width * 3 / 4, qvtest::ConfigFolder() + "/" + name + ".svg");
    std::vector<std::vector<POINT>> curves;
    for (const SvgShape& s : distplots_svg::Named(shapes, "polyline"))
        if (s.Attribute("style").find("fill:none") != std::string::npos) curves.push_back(PointsOf(s));
    return curves;
}

// 600 units: 300 samples per curve at prevalence 100 i / 300, each value at
// R's height (one device unit for the rounding); the PPV starts at 0 and
// the NPV at 100 at prevalence 0, which fix the map of the Y axis.
TEST_F(PredictiveValuesPlotRuns, ThreeHundredSamplesAtRsValues)
{
    const CapturedGraph* graph = Plot({u"90", u"80", u"50", u"100", true});
    ASSERT_NE(graph, nullptr);
    const std::vector<std::vector<POINT>> curves = CurvesOf(*graph, 600, "pv-600");
    // PPV, NPV, then the limits of PPV and of NPV. At prevalence 0 the
    // PPV is 0 and has no interval, the NPV 1 and has none either.
    ASSERT_EQ(curves.size(), 6u);
    EXPECT_EQ(curves[0].size(), 300u);
    EXPECT_EQ(curves[1].size(), 300u);
    EXPECT_EQ(curves[2].size(), 299u);
    EXPECT_EQ(curves[5].size(), 299u);
    const double y0 = curves[0][0].y, y100 = curves[1][0].y;
    const double perUnit = (y0 - y100) / 100;
    auto yOf = [&](double percent) { return y0 - percent * perUnit; };
    // pv("se 90, sp 80, 50 and 100 cases") at samples 1, 30, 150, 299.
    const int32_t samples[4] = {1, 30, 150, 299};
    const double expected[6][4] = {
        {1.482701812191104, 33.333333333333343, 81.818181818181813, 99.925733382844413},
        {99.958211450062677, 98.630136986301366, 88.8888888888889, 2.6058631921823854},
        {0.99605954449823986, 25.051098382055748, 75.05102884894589, 99.888943949643433},
        {2.20181400213129, 42.790460525106674, 87.066136967489342, 99.950341673848357},
        {99.903515014909416, 96.89120557885515, 77.593441047246316, 1.1449265361975229},
        {99.981906603589138, 99.402381336903431, 94.866845544389307, 5.8211945859142391},
    };
    for (int32_t c = 0; c < 6; ++c) {
        // The limits have no point at sample 0.
        const int32_t shift = c >= 2 ? 1 : 0;
        for (int32_t k = 0; k < 4; ++k) {
            const POINT at = curves[static_cast<size_t>(c)][static_cast<size_t>(samples[k] - shift)];
            EXPECT_NEAR(at.y, yOf(expected[c][k]), 1.01) << c << " " << samples[k];
            EXPECT_EQ(at.x, curves[0][static_cast<size_t>(samples[k])].x);
        }
    }
    // Sample 150 lies at prevalence 50, halfway; the last one step short of
    // the end.
    const double left = curves[0][0].x;
    const double half = curves[0][150].x - left;
    EXPECT_NEAR(curves[0][299].x - left, half * 299 / 150, 1.01);
}

// Sensitivity and specificity 100 %: the PPV at prevalence 0 is 0/0 and
// adds no point; every other sample of both is 100 %.
TEST_F(PredictiveValuesPlotRuns, AnUndefinedSampleLeavesAGap)
{
    const CapturedGraph* graph = Plot({u"100", u"100"});
    ASSERT_NE(graph, nullptr);
    const std::vector<std::vector<POINT>> curves = CurvesOf(*graph, 600, "pv-perfect");
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].size(), 299u);
    EXPECT_EQ(curves[1].size(), 300u);
    // The PPV starts at the second sample.
    EXPECT_EQ(curves[0][0].x, curves[1][1].x);
    EXPECT_EQ(curves[0].back().x, curves[1].back().x);
    for (const POINT& p : curves[0]) EXPECT_EQ(p.y, curves[1][0].y);
    for (const POINT& p : curves[1]) EXPECT_EQ(p.y, curves[1][0].y);
}

} // namespace
