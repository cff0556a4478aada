// The graph windows of the model procedures, headless: the Kaplan-Meier
// survival graph, the Cox survival graph and the dose-response graph of
// logistic and probit regression, each opened by its script line after the
// report. The point arrays a paint builds are compared with the device
// points of R's values under the window's own scales; the axes, titles,
// legends, information pages, the stored graph of a re-run and an axis
// with a step of 0 are checked too.
//
// Every expected number is printed by ../r/model_graphs.R.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/info_box.h"
#include "app/procedures/regression/cox_data.h"
#include "app/procedures/regression/cox_graph.h"
#include "app/procedures/regression/dose_response_graph.h"
#include "app/procedures/regression/kaplan_meier_graph.h"
#include "app/procedures/regression/kaplan_meier_parameters.h"
#include "app/procedures/regression/logistic_parameters.h"
#include "app/procedures/regression/logistic_report.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/user.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;

// The fixtures lie in the data folder beside runs, so the last "/runs/data" of the compiled-in
// path is cut off and "/data/" put in its place. A path without that part makes erase throw
// std::out_of_range. A file that can't be opened fails the test with its name, and the text comes
// back empty.
std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The buffer has one unit more than the capacity and starts out zeroed, so the string still ends
// properly when the text fills the whole field.
std::u16string RecordText(const GraphRecord& g, uint32_t offset, uint32_t capacity)
{
    std::vector<WCHAR> text(capacity + 1, 0);
    GetRecordText(g, offset, capacity, WideSpan(text.data(), capacity));
    return std::u16string(text.data());
}

// The counts are compared first, and a mismatch leaves the function before the loop can read past
// the shorter array. That return ends only this helper: the calling test goes on to its next
// check.
void ExpectPoints(const std::vector<POINT>& expected, const POINT* actual, int32_t count, const std::string& what)
{
    ASSERT_EQ(count, static_cast<int32_t>(expected.size())) << what;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(actual[i].x, expected[static_cast<size_t>(i)].x) << what << " point " << i;
        EXPECT_EQ(actual[i].y, expected[static_cast<size_t>(i)].y) << what << " point " << i;
    }
}

// --- Kaplan-Meier ---------------------------------------------------------

struct KmArm {
    // summary(survfit(Surv(Time, Status) ~ Arm))
    std::vector<double> time, surv, lower, upper;
    // The last time observed in the arm, event or not. In the second arm the last event is at 23
    // and this is 24, so the curve has a flat end from 23 to 24.
    double lastTime;
    // summary(fit, times = c(0, 5, 10, 15, 20, 25) + 1e-9, extend = TRUE)$n.risk
    std::vector<int32_t> atRisk;
};

// Survival is a fraction here, not a percentage. The limits lie evenly around it and are cut to 0
// and 1: in the first arm 0.6364 at time 18 has 0.2843 on either side, while 0.9091 at time 14 has
// 0.1699 below it and is held at 1 above. The arms stand in the order of the curve numbers, so
// curve 1 is element 0.
const KmArm kArms[3] = {
    {{14, 15, 16, 18, 20, 21, 24},
     {0.90909090909090906, 0.81818181818181812, 0.72727272727272718, 0.63636363636363624, 0.45454545454545447,
      0.36363636363636359, 0.090909090909090898},
     {0.73920121137078532, 0.59025087051436553, 0.46408073928782667, 0.35208379835886672, 0.1602878664116818,
      0.079356525631594066, 0},
     {1, 1, 0.99046471525762769, 0.92064347436840577, 0.74880304267922715, 0.64791620164113306, 0.26079878862921463},
     24,
     {12, 12, 11, 9, 5, 0}},
    {{3, 4, 7, 9, 13, 16, 17, 23},
     {0.91666666666666663, 0.83333333333333326, 0.74074074074074059, 0.64814814814814803, 0.55555555555555547,
      0.44444444444444442, 0.33333333333333331, 0.16666666666666666},
     {0.7602869057331314, 0.62247090670648508, 0.48695489599833358, 0.36863000614555647, 0.26292545950620078,
      0.13990143075355604, 0.037123531143094801, 0},
     {1, 1, 0.99452658548314754, 0.92766629015073954, 0.84818565160491022, 0.74898745813533285, 0.62954313552357188,
      0.44105802455526821},
     24,
     {12, 9, 7, 5, 3, 0}},
    {{3, 4, 5, 6, 7, 9, 10, 11},
     {0.83333333333333337, 0.75, 0.66666666666666663, 0.58333333333333326, 0.41666666666666663, 0.33333333333333331,
      0.25, 0.083333333333333329},
     {0.62247090670648508, 0.505, 0.39994445023027614, 0.30438856248221091, 0.13772189581554428, 0.066611116896942824,
      0.0050000000000000044, 0},
     {1, 0.995, 0.93338888310305712, 0.86227810418445561, 0.69561143751778898, 0.60005554976972375, 0.495,
      0.23971309426686854},
     11,
     {12, 8, 3, 0, 0, 0}},
};

// Takes the plot rectangle and scales from the window's view and the axis limits from its record,
// so expected and actual points go through the same rounding. The 100 - S choice isn't read from
// the graph: the caller must pass the one the graph was opened with.
SurvivalPlotMapping KmMapping(const CapturedGraph& graph, bool hundredMinus)
{
    const GraphViewState& v = graph.state->view;
    const GraphRecord& g = *graph.graph;
    return SurvivalPlotMapping{v.plot.left,
                               v.plot.bottom,
                               GetRecordDouble(g, kXStartOffset),
                               GetRecordDouble(g, kYStartOffset),
                               GetRecordDouble(g, kYEndOffset),
                               v.xScale,
                               v.yScale,
                               hundredMinus};
}

// The step curve of R's values: from (0, 100 %) a drop at each event time,
// flat to the arm's last time.
std::vector<POINT> KmSteps(const SurvivalPlotMapping& m, const std::vector<double>& time,
                           const std::vector<double>& s, double lastTime, bool band)
{
    // Holds two points for each event and one at either end, so seven events give 16 points.
    std::vector<POINT> points;
    int32_t now = m.OfSurvival(1.0);
    points.push_back({m.X(0.0), now});
    for (size_t i = 0; i < time.size(); ++i) {
        const int32_t next = m.OfSurvival(s[i]);
        // The first point carries the old level along to the event time, the second drops to the
        // new level at the same x. Swapping them would draw a slanted line in place of a step.
        points.push_back({m.X(time[i]), now});
        points.push_back({m.X(time[i]), next});
        now = next;
    }
    // This point is added even when the last event falls on the last time. In the first arm both
    // are 24, so the final two points are equal, and the built array has to hold that repeat as
    // well because the counts are compared.
    points.push_back({m.X(lastTime), now});
    (void)band;
    return points;
}

class ModelGraphs : public ProcedureTest
{
protected:
    // The settings are written after the base set-up and before any worksheet or run, so each test
    // starts from plain survival with band, censor marks and risk table switched on. The logistic
    // and probit tests write their own settings on top.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::HundredMinusSurvival, 0);
        WriteScriptSetting(ScriptSetting::SurvivalConfidenceBand, 1);
        WriteScriptSetting(ScriptSetting::MarkCensored, 1);
        WriteScriptSetting(ScriptSetting::NumberAtRiskTable, 1);
    }
    // Runs one script line, expects it to leave no dialog open and exactly one graph window, and
    // paints that window before handing it back, so the callers can take plot rectangle and scales
    // from its view. The checks here don't stop the test and the result can be null, so callers
    // assert on it first. A test that runs twice takes the new pointer.
    const CapturedGraph* Run(const std::u16string& keyword, const std::vector<Parameter>& line)
    {
        RunIntoCapture(keyword, line);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_EQ(capture.graphs.size(), 1u);
        const CapturedGraph* graph = capture.LastGraph();
        if (graph) PaintGraph(*graph);
        return graph;
    }
    void BuildKm() { ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("km_three.csv"))); }
};

// Shared by several tests, so it stays const; a test that needs another parameter adds it to a
// copy.
const std::vector<Parameter> kKmLine = {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"FACTOR", u"Arm"}};

// Three arms with band, censor marks and the number-at-risk table: R's
// steps and band, the axes from 0 to 25 by 5 and 0 to 100, the titles, the
// numbers at risk at every tick.
TEST_F(ModelGraphs, KaplanMeierCurvesBandAndNumbersAtRiskAreRs)
{
    BuildKm();
    const CapturedGraph* graph = Run(u"KAPLAN-MEIER", kKmLine);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->parameters, nullptr);
    // The window carries its parameters without their type, and the keyword that was run decides
    // the cast: this structure for KAPLAN-MEIER, CoxParameters for COXREGRESSION, and
    // LogisticParameters for both logistic and probit regression.
    const auto& p = *static_cast<const KaplanMeierParameters*>(graph->parameters);
    const GraphRecord& g = *graph->graph;
    const GraphAxisFields x = ReadGraphAxis(g, GraphAxis::X);
    const GraphAxisFields y = ReadGraphAxis(g, GraphAxis::Y);
    EXPECT_EQ(x.start, 0.0);
    EXPECT_EQ(x.end, 25.0);
    EXPECT_EQ(x.step, 5.0);
    EXPECT_EQ(y.start, 0.0);
    EXPECT_EQ(y.end, 100.0);
    // The three label fields are, in order, the graph title, the X title and the Y title.
    EXPECT_EQ(RecordText(g, kLabelText1Offset, kLabelTextCapacity), u"Status");
    EXPECT_EQ(RecordText(g, kLabelText2Offset, kLabelTextCapacity), u"Time");
    EXPECT_EQ(RecordText(g, kLabelText3Offset, kLabelTextCapacity), u"Survival probability (%)");
    EXPECT_EQ(RecordText(g, kElement262TextOffset, kShortTextCapacity), u"Number at risk");

    const SurvivalPlotMapping m = KmMapping(*graph, false);
    // With a scale of 0 the times could not be told apart on the device, and the point comparisons
    // below would prove little.
    ASSERT_GT(m.xScale, 0.0);
    // Room for two points per time row plus the start and the end; how much of it an arm fills
    // comes back in the counts. The other two arrays take their size from the first, so it has to
    // be declared before them.
    std::vector<POINT> curve(2 * static_cast<size_t>(p.timeRowCount) + 2), lower(curve.size()), upper(curve.size());
    const double ticks[] = {0, 5, 10, 15, 20, 25};
    double made[8] = {};
    // The array has room for 8 ticks but only 0, 5, 10, 15, 20 and 25 fit the axis. The asserted
    // count also keeps the loop below within what was filled.
    ASSERT_EQ(KaplanMeierRiskTicks(x.start, x.end, x.step, p.xMaximum, made, 8), 6);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(made[i], ticks[i]);
    for (int32_t arm = 1; arm <= 3; ++arm) {
        const KmArm& r = kArms[arm - 1];
        const std::string what = "arm " + std::to_string(arm);
        // One call fills all three arrays and returns the curve's and the band's counts
        // separately. The curves are numbered from 1, unlike the Cox levels further down, which
        // start at 0.
        const SurvivalCurvePoints n = BuildKaplanMeierCurvePoints(p, arm, m, curve.data(), lower.data(), upper.data());
        ExpectPoints(KmSteps(m, r.time, r.surv, r.lastTime, false), curve.data(), n.curve, what);
        ExpectPoints(KmSteps(m, r.time, r.lower, r.lastTime, true), lower.data(), n.band, what + " lower");
        ExpectPoints(KmSteps(m, r.time, r.upper, r.lastTime, true), upper.data(), n.band, what + " upper");
        int32_t atRisk[6] = {};
        // A case whose time equals the tick no longer counts as at risk there, which is what the
        // 1e-9 in R's call stands for. In the third arm two of 12 end at 3, one at 4 and one at 5,
        // so tick 5 expects 8; counting the case at 5 would give 9.
        CountKaplanMeierAtRisk(p, arm, ticks, 6, atRisk);
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(atRisk[i], r.atRisk[static_cast<size_t>(i)]) << what << " tick " << ticks[i];
    }
    LegendSpec legend{};
    ReadLegendSpec(g, legend);
    // The count is that of the curves. The heading sits in entry 0 and is not counted, so the
    // third curve's text is in entry 3.
    EXPECT_EQ(legend.count, 3);
    EXPECT_EQ(std::u16string(legend.entries[0]), u"Arm");
    EXPECT_EQ(std::u16string(legend.entries[1]), u"1");
    EXPECT_EQ(std::u16string(legend.entries[3]), u"3");
    // Only the saving is checked; no pixels are compared.
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::KeptPicturePath("model_graphs_km_three.png")));
}

// 100 - S: the axis from 0, the curves rising from 0 to 100 - 100 S.
TEST_F(ModelGraphs, KaplanMeierHundredMinusSurvivalRisesFromZero)
{
    BuildKm();
    std::vector<Parameter> line = kKmLine;
    line.push_back({u"SURVIVALGRAPH", u"100_SURVIVAL"});
    const CapturedGraph* graph = Run(u"KAPLAN-MEIER", line);
    ASSERT_NE(graph, nullptr);
    const auto& p = *static_cast<const KaplanMeierParameters*>(graph->parameters);
    const GraphRecord& g = *graph->graph;
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::Y).start, 0.0);
    EXPECT_EQ(RecordText(g, kLabelText3Offset, kLabelTextCapacity), u"100 - Survival probability (%)");
    const SurvivalPlotMapping m = KmMapping(*graph, true);
    std::vector<POINT> curve(2 * static_cast<size_t>(p.timeRowCount) + 2);
    // With no arrays for the limits only the curve is built, and the band count is expected to be
    // 0 although the band setting is still on from the set-up.
    const SurvivalCurvePoints n = BuildKaplanMeierCurvePoints(p, 3, m, curve.data(), nullptr, nullptr);
    // Survival 1 at time 0 is 100 - 100 = 0 on this axis, so the curve has to begin at the device
    // row of 0.
    EXPECT_EQ(curve[0].y, m.Y(0.0));
    // The expected values are the same survival fractions as in the plain graph; the mapping turns
    // them over. The third arm's last value of 0.0833 ends at about 91.67.
    ExpectPoints(KmSteps(m, kArms[2].time, kArms[2].surv, kArms[2].lastTime, false), curve.data(), n.curve, "arm 3");
    EXPECT_EQ(n.band, 0);
}

// A stored X step of 0 (a degenerate axis) paints and returns, without a
// table row; no tick is made of it.
TEST_F(ModelGraphs, KaplanMeierAxisStepOfZeroPaintsAndReturns)
{
    BuildKm();
    const CapturedGraph* graph = Run(u"KAPLAN-MEIER", kKmLine);
    ASSERT_NE(graph, nullptr);
    double ticks[4] = {};
    // Adding a step of 0, NaN or a negative number would never bring a tick to the axis end, so
    // such steps must give no ticks at all. The fourth call has a valid step but a thousand
    // million ticks to make, and has to stop at the size of the array.
    EXPECT_EQ(KaplanMeierRiskTicks(0.0, 25.0, 0.0, 24.0, ticks, 4), 0);
    EXPECT_EQ(KaplanMeierRiskTicks(0.0, 25.0, NAN, 24.0, ticks, 4), 0);
    EXPECT_EQ(KaplanMeierRiskTicks(0.0, 25.0, -5.0, 24.0, ticks, 4), 0);
    EXPECT_EQ(KaplanMeierRiskTicks(0.0, 1e9, 1.0, 1e9, ticks, 4), 4) << "no more ticks than asked for";
    // The step goes straight into the window's record, past the set-up that would choose a usable
    // one. Nothing is compared after the second paint: a paint that loops forever or crashes is
    // what fails this test.
    SetRecordDouble(*graph->graph, kXStepOffset, 0.0);
    PaintGraph(*graph);
    SUCCEED();
}

// The information page: the names, the groups' sizes and, with three
// groups, the logrank rows.
TEST_F(ModelGraphs, KaplanMeierInformationPage)
{
    BuildKm();
    const CapturedGraph* graph = Run(u"KAPLAN-MEIER", kKmLine);
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    const std::string cells = info.parsed.CellsText();
    EXPECT_EQ(info.parsed.ValueOf(u"Survival time"), u"Time") << cells;
    EXPECT_EQ(info.parsed.ValueOf(u"Endpoint"), u"Status");
    EXPECT_NE(cells.find("Comparison of survival curves (logrank test)"), std::string::npos) << cells;
    // The logrank test has one degree of freedom fewer than there are groups, so three arms give
    // 2.
    EXPECT_EQ(info.parsed.ValueOf(u"DF"), u"2");
}

// A re-run without the dialog keeps the stored scales even where the data
// would choose others; with the dialog the graph is set up afresh.
// SURVIVALGRAPH NONE opens no window.
TEST_F(ModelGraphs, KaplanMeierRerunKeepsStoredScales)
{
    BuildKm();
    const CapturedGraph* graph = Run(u"KAPLAN-MEIER", kKmLine);
    ASSERT_NE(graph, nullptr);
    const CapturedPage* page = capture.LastPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->item.has_value());
    // The saved bytes hold the parameter area first and the graph record right behind it. They are
    // copied so that the edit below changes only what the re-runs are given; the size is checked
    // before the record is read at its offset.
    std::vector<uint8_t> blob = page->blob;
    ASSERT_GE(blob.size(), kParameterAreaSize + kGraphRecordSize);
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + kParameterAreaSize, kGraphRecordSize, stored));
    GraphAxisFields x = ReadGraphAxis(stored, GraphAxis::X);
    ASSERT_EQ(x.scaleKind, kScaleLinear) << "the report's item keeps the graph's scales";
    // The data lead to an axis that ends at 25, so an end of 50 shows which scales a re-run used.
    // The three fields are changed together to agree with each other: 0 to 50 by 10 makes 6 ticks.
    x.end = 50.0;
    x.step = 10.0;
    x.tickCount = 6;
    WriteGraphAxis(stored, GraphAxis::X, x);
    WriteGraphRecordBytes(stored, blob.data() + kParameterAreaSize);
    const SavedAnalysis item = *page->item;
    // Both turns get the same edited bytes. Without the dialog the end has to be the stored 50,
    // with it the 25 chosen from the data.
    for (bool withDialog : {false, true}) {
        if (withDialog) {
            // The answer is queued before the re-run because the dialog opens and closes inside
            // that call.
            QvAnswerDialog(IDD_VARS_SURVIVAL);
            QvAnswerPress(IDOK);
        }
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, blob, withDialog, rerun)) << withDialog;
        ASSERT_EQ(rerun.graphs.size(), 1u);
        EXPECT_EQ(ReadGraphAxis(*rerun.graphs[0].graph, GraphAxis::X).end, withDialog ? 25.0 : 50.0);
        harness().CloseResultsWindows();
    }

    // Run() expects one graph window, so this line, which must open none, goes to the capture
    // directly.
    RunIntoCapture(u"KAPLAN-MEIER", {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"}, {u"SURVIVALGRAPH", u"NONE"}});
    EXPECT_TRUE(capture.graphs.empty());
}

// The menu road opens the graph after the dialog's OK; the reset callback
// puts the set-up's titles and scales back over the user's.
TEST_F(ModelGraphs, KaplanMeierMenuRoadAndReset)
{
    BuildKm();
    RunCapture menu;
    // This fills in the variable names while the dialog is up; the run takes its time, endpoint
    // and factor from these three fields.
    harness().RunMenuCommand(ID_STATISTICS_KAPLAN_MEIER_SURVIVAL_ANALYSIS, IDD_VARS_SURVIVAL, menu, [](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"Time");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"Status");
        SetDlgItemTextW(d, IDC_VARS_NAME_10, u"Arm");
    });
    ASSERT_EQ(menu.graphs.size(), 1u);
    const CapturedGraph& graph = menu.graphs[0];
    GraphRecord& g = *graph.graph;
    // The X title is "Time", then the criterion's label when the dialog
    // remembered one.
    const std::u16string title = RecordText(g, kLabelText2Offset, kLabelTextCapacity);
    EXPECT_EQ(title.substr(0, 4), u"Time");
    // Title and axis end are both changed after their first values were kept, so the comparison
    // below proves that the callback restored them and did not just leave them alone.
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(u"my own"));
    GraphAxisFields x = ReadGraphAxis(g, GraphAxis::X);
    const double end = x.end;
    x.end = 99.0;
    WriteGraphAxis(g, GraphAxis::X, x);
    ASSERT_NE(graph.state->callbacks.setUpGraphRecord, nullptr);
    // The callback works on the record alone, from the parameters; no repaint is needed before the
    // fields are read back.
    graph.state->callbacks.setUpGraphRecord(graph.parameters, graph.graph);
    EXPECT_EQ(RecordText(g, kLabelText2Offset, kLabelTextCapacity), title);
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::X).end, end);
    harness().CloseResultsWindows();
}

// --- Cox --------------------------------------------------------------------

// The hand table of cox_regression.R, x + g (g categorical, reference B).
const double kCoxTime[] = {2, 3, 5, 5, 5, 7, 8, 9, 11, 12};
// 1 marks an event and 0 a censored time. Times 3 and 8 occur only with 0, which is why they have
// no row among the curve times below.
const double kCoxStatus[] = {1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
const double kCoxX[] = {1.2, 0.5, 2.3, 1.1, 0.7, 3.1, 2.2, 0.4, 1.9, 2.8};
const std::vector<std::u16string> kCoxG = {u"A", u"B", u"C", u"B", u"B", u"A", u"C", u"B", u"A", u"C"};

// written(...)$times with S > 0, and 100 * exp(-H0 * exp(lp)) per level.
const double kCoxRowTimes[] = {2, 5, 7, 9, 11};
const struct {
    const char16_t* level;
    double v[5];
} kCoxCurves[] = {
    {u"A", {79.977539814553239, 43.037140193810231, 26.029965746536444, 11.636171727822815, 1.2245030786613704}},
    {u"B", {94.966972755897189, 82.294096780650619, 73.264897927759193, 60.824249133864747, 36.146155206277527}},
    {u"C", {91.04074525235562, 70.173571029135232, 56.811206675193027, 40.507601909452404, 15.730077664902032}},
};

// Three curves of the curve factor's levels: R's steps (the row whose
// survival reached 0 left out, the curve flat to the largest time), the
// legend of the levels under the factor's name, no graph title.
TEST_F(ModelGraphs, CoxCurvesPerLevelAreRs)
{
    std::vector<double> time(std::begin(kCoxTime), std::end(kCoxTime));
    std::vector<double> status(std::begin(kCoxStatus), std::end(kCoxStatus));
    std::vector<double> x(std::begin(kCoxX), std::end(kCoxX));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Time", time), NumberColumn(u"Status", status),
                                          NumberColumn(u"X", x), TextColumn(u"G", kCoxG)}));
    SetVariableOrFilterLabel(1, WideView(u"G"), WideView(u""), 1);
    // G is named twice on purpose: as a covariate it enters the model, as the factor it asks for
    // one curve per level.
    const CapturedGraph* graph = Run(u"COXREGRESSION", {{u"TIME", u"Time"}, {u"ENDPOINT", u"Status"},
                                                        {u"COVARIATE1", u"X"}, {u"COVARIATE2", u"G"},
                                                        {u"FACTOR", u"G"}});
    ASSERT_NE(graph, nullptr);
    const auto& p = *static_cast<const CoxParameters*>(graph->parameters);
    ASSERT_TRUE(p.curvesPerLevel);
    ASSERT_EQ(p.curveFactorLevelCount, 3);
    const GraphRecord& g = *graph->graph;
    EXPECT_EQ(RecordText(g, kLabelText1Offset, kLabelTextCapacity), u"");
    EXPECT_EQ(RecordText(g, kLabelText2Offset, kLabelTextCapacity), u"Time");
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::Y).end, 100.0);
    const GraphViewState& v = graph->state->view;
    // The members are filled by position, and the order differs from the Kaplan-Meier mapping:
    // this one also takes the top edge and the end of the X axis.
    const CoxPlotMapping m{v.plot.left,
                           v.plot.top,
                           v.plot.bottom,
                           GetRecordDouble(g, kXStartOffset),
                           GetRecordDouble(g, kXEndOffset),
                           GetRecordDouble(g, kYStartOffset),
                           GetRecordDouble(g, kYEndOffset),
                           v.xScale,
                           v.yScale};
    std::vector<POINT> points(2 * static_cast<size_t>(p.baselineRowCount) + 2);
    LegendSpec legend{};
    ReadLegendSpec(g, legend);
    EXPECT_EQ(legend.count, 3);
    EXPECT_EQ(std::u16string(legend.entries[0]), u"G");
    for (int32_t level = 0; level < 3; ++level) {
        const std::u16string text(p.curveFactorLevels[level].text);
        EXPECT_EQ(std::u16string(legend.entries[level + 1]), text);
        // The expected curve is found by the level's text, so the order in which the procedure
        // keeps its levels doesn't matter. Starting at the first entry keeps the pointer valid
        // when no text matches.
        const auto* r = &kCoxCurves[0];
        for (const auto& c : kCoxCurves)
            if (text == c.level) r = &c;
        std::vector<POINT> expected;
        int32_t now = m.Y(100.0);
        // The curve starts at time 0 only if the axis reaches below 0; otherwise it starts at the
        // plot's left edge.
        expected.push_back({m.xMinimum < 0.0 ? m.X(0.0) : m.left, now});
        for (int32_t i = 0; i < 5; ++i) {
            // Device rows grow downwards, so the smaller row is the higher one. A value below the
            // start of the Y axis is held on the bottom edge and doesn't leave the plot.
            const int32_t next = std::min(m.Y(r->v[i]), m.bottom);
            expected.push_back({m.X(kCoxRowTimes[i]), now});
            expected.push_back({m.X(kCoxRowTimes[i]), next});
            now = next;
        }
        // 12 is the largest time in the table. With the start, two points for each of the five
        // rows and this end, a level has 12 points.
        expected.push_back({m.X(12.0), now});
        const int32_t n = BuildCoxCurvePoints(p, level, m, points.data());
        ExpectPoints(expected, points.data(), n, "level " + std::string(text.begin(), text.end()));
    }
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::KeptPicturePath("model_graphs_cox_levels.png")));

    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Survival time"), u"Time") << info.parsed.CellsText();
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"10");
}

// --- logistic and probit ------------------------------------------------------

DoseResponseMapping DoseMapping(const CapturedGraph& graph)
{
    // The X values are in the units of the fitted model. On the probit test's logarithmic axis
    // that is log10 of the dose, so a dose of 1 is looked up at 0 and a dose of 10 at 1.
    const GraphViewState& v = graph.state->view;
    const GraphRecord& g = *graph.graph;
    return DoseResponseMapping{v.plot.left,     v.plot.right, v.plot.bottom, GetRecordDouble(g, kXStartOffset),
                               GetRecordDouble(g, kYStartOffset), v.xScale, v.yScale};
}

// One design column: the curve is plogis(a + b x) of R's coefficients at
// every second device unit; the markers of cases on one point stack.
TEST_F(ModelGraphs, LogisticCurveIsRsAndCoincidentMarkersStack)
{
    // These settings must be written before the run, since the set-up of the fixture covers only
    // the survival graph.
    WriteScriptSetting(ScriptSetting::LogisticGraph, 1);
    WriteScriptSetting(ScriptSetting::LogisticDataPoints, 1);
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("one_column.csv")));
    const CapturedGraph* graph = Run(u"LOGISTICREGRESSION", {{u"VARIABLEY", u"y"}, {u"COVARIATE1", u"x"}});
    ASSERT_NE(graph, nullptr);
    const auto& p = *static_cast<const LogisticParameters*>(graph->parameters);
    // coef(glm(y ~ x, binomial))
    const double a = -0.88843525242767019, b = 0.59387572624258711;
    EXPECT_NEAR(p.currentFit.coefficients[0], a, 1e-8);
    EXPECT_NEAR(p.currentFit.coefficients[1], b, 1e-8);
    const DoseResponseMapping m = DoseMapping(*graph);
    std::vector<POINT> curve(static_cast<size_t>(m.CurvePointCount()));
    const int32_t n = ComputeLogisticCurvePoints(p, m, curve.data());
    ASSERT_EQ(n, m.CurvePointCount());
    for (int32_t i = 0; i < n; i += 7) {
        // Point i lies 2 * i device units to the right of the axis start, so dividing by the scale
        // gives back its x: point 7 is 14 units in.
        const double xi = 2.0 * i / m.xScale + m.xMinimum;
        const POINT at = m.At(xi, 1.0 / (1.0 + std::exp(-(a + b * xi))));
        EXPECT_EQ(curve[static_cast<size_t>(i)].x, at.x) << i;
        // The x must match exactly, but the coefficients agree with R's only to about 1e-8, so a
        // height close to a rounding edge may come out one unit apart.
        EXPECT_NEAR(curve[static_cast<size_t>(i)].y, at.y, 1) << i;
    }
    EXPECT_EQ(OpenGraphInformation(*graph).html, "") << "the dose-response graph has no information page";
    harness().CloseResultsWindows();

    // Repeated cases: three at (1, 0) form a column upwards from y = 0,
    // three at (3, 1) one downwards from y = 1, each one marker size on.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"y", {0, 0, 0, 1, 0, 1, 1, 1, 0, 1}),
                                          NumberColumn(u"x", {1, 1, 1, 2, 2, 3, 3, 3, 4, 5})}));
    // The second run opens another window with its own parameters and scales, so the graph, the
    // parameters and the mapping are all taken afresh.
    graph = Run(u"LOGISTICREGRESSION", {{u"VARIABLEY", u"y"}, {u"COVARIATE1", u"x"}});
    ASSERT_NE(graph, nullptr);
    const auto& q = *static_cast<const LogisticParameters*>(graph->parameters);
    const DoseResponseMapping mq = DoseMapping(*graph);
    std::vector<POINT> markers(16);
    std::vector<double> factors(16);
    const int32_t size = 7;
    // Ten cases give ten markers: cases on one point are moved apart, not merged into one.
    ASSERT_EQ(ComputeDoseResponseMarkers(q, mq, size, markers.data(), factors.data()), 10);
    std::vector<int32_t> zeroColumn, oneColumn;
    for (int32_t i = 0; i < 10; ++i) {
        // The cases at x = 1 all have y = 0 and those at x = 3 all have y = 1, so the device
        // column alone picks out each stack. The case order is kept and is part of the comparison.
        if (markers[static_cast<size_t>(i)].x == mq.At(1.0, 0.0).x) zeroColumn.push_back(markers[static_cast<size_t>(i)].y);
        if (markers[static_cast<size_t>(i)].x == mq.At(3.0, 1.0).x) oneColumn.push_back(markers[static_cast<size_t>(i)].y);
        EXPECT_EQ(factors[static_cast<size_t>(i)], 1.0);
    }
    const int32_t y0 = mq.At(1.0, 0.0).y, y1 = mq.At(3.0, 1.0).y;
    // Rows grow downwards, so subtracting moves up: with a marker size of 7 the stack stands at
    // y0, y0 - 7 and y0 - 14. Both stacks grow into the plot, away from its edges.
    EXPECT_EQ(zeroColumn, (std::vector<int32_t>{y0, y0 - size, y0 - 2 * size}));
    EXPECT_EQ(oneColumn, (std::vector<int32_t>{y1, y1 + size, y1 + 2 * size}));
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::KeptPicturePath("model_graphs_logistic.png")));
}

// Probit on log10 dose: the curve pnorm(a + b x), the band the report's
// dose limits at each point's probability, markers 0.8 to 1.4.
TEST_F(ModelGraphs, ProbitCurveAndBandFollowTheDoseTable)
{
    WriteScriptSetting(ScriptSetting::DoseResponsePlot, 1);
    WriteScriptSetting(ScriptSetting::DoseResponsePlotMarkers, 1);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Dose", {1, 2, 4, 8, 16}), NumberColumn(u"N", {40, 40, 40, 40, 40}),
                                          NumberColumn(u"R", {2, 9, 20, 30, 38})}));
    const CapturedGraph* graph = Run(u"PROBITREGRESSION", {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"},
                                                           {u"VARIABLE3", u"R"}, {u"PROBITBINARYDATA", u"0"},
                                                           {u"LOGX", u"1"}});
    ASSERT_NE(graph, nullptr);
    const auto& p = *static_cast<const LogisticParameters*>(graph->parameters);
    // coef(glm(cbind(r, n - r) ~ log10(dose), binomial(probit)))
    const double a = -1.5877540056347317, b = 2.6037984182307898;
    EXPECT_NEAR(p.currentFit.coefficients[0], a, 1e-8);
    EXPECT_NEAR(p.currentFit.coefficients[1], b, 1e-8);
    // pnorm(a + b * c(0, 0.5, 1))
    EXPECT_NEAR(FittedProbitProbability(p, 0.0), 0.056170987843082686, 1e-8);
    // The argument is log10 of the dose, so this is dose 10: -1.5878 + 2.6038 = 1.0160, and pnorm
    // of that is 0.8452.
    EXPECT_NEAR(FittedProbitProbability(p, 1.0), 0.84519588110464161, 1e-8);
    const GraphRecord& g = *graph->graph;
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::X).scaleKind, kScaleLogarithmic);
    EXPECT_EQ(RecordText(g, kLabelText1Offset, kLabelTextCapacity), u"Dose-response curve");
    EXPECT_EQ(RecordText(g, kLabelText3Offset, kLabelTextCapacity), u"Probability");
    ASSERT_TRUE(HasProbitBand(p));
    const DoseResponseMapping m = DoseMapping(*graph);
    std::vector<POINT> curve(static_cast<size_t>(m.CurvePointCount())), lower(curve.size());
    // The third argument picks the line to compute: 0 gives the fitted curve and -2 the lower
    // limit of the band.
    const int32_t n = ComputeProbitCurvePoints(p, m, 0, curve.data());
    const int32_t nl = ComputeProbitCurvePoints(p, m, -2, lower.data());
    ASSERT_EQ(n, m.CurvePointCount());
    ASSERT_EQ(nl, n);
    for (int32_t i = 0; i < n; i += 9) {
        const double xi = 2.0 * i / m.xScale + m.xMinimum;
        // pnorm(z) written as 0.5 * erfc(-z / sqrt(2)), which gives 0.5 at z = 0.
        EXPECT_NEAR(curve[static_cast<size_t>(i)].y, m.At(xi, 0.5 * std::erfc(-(a + b * xi) / std::sqrt(2.0))).y, 1) << i;
        double lo = 0, hi = 0;
        // The band runs sideways: at a given probability it limits the dose, not the probability
        // at a given dose. A point of the lower line therefore has the same row as the curve's
        // point and differs only in x.
        ASSERT_TRUE(ProbitDoseLimits(p, FittedProbitProbability(p, xi), lo, hi));
        EXPECT_NEAR(lower[static_cast<size_t>(i)].x, m.At(lo, 0).x, 1) << i;
        EXPECT_EQ(lower[static_cast<size_t>(i)].y, curve[static_cast<size_t>(i)].y) << i;
    }
    std::vector<POINT> markers(8);
    std::vector<double> factors(8);
    ASSERT_EQ(ComputeDoseResponseMarkers(p, m, 7, markers.data(), factors.data()), 5);
    // All five groups have 40 cases, so they share one size factor, the top of the range.
    for (double factor : std::vector<double>(factors.begin(), factors.begin() + 5)) EXPECT_DOUBLE_EQ(factor, 1.4);
    EXPECT_EQ(markers[0].x, m.At(0.0, 0).x);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::KeptPicturePath("model_graphs_probit.png")));
}

// The band's doses at the 15 probabilities of the dose table are the
// table's limits: Fieller's, and the interval at g = 0 where Fieller's
// fails (the flat slope). R: model_graphs.R's band().
TEST_F(ModelGraphs, ProbitBandIsTheDoseTablesLimits)
{
    WriteScriptSetting(ScriptSetting::DoseResponsePlot, 1);
    // Fieller's limits are lopsided: in the first set the dose -1.64 has 18.25 below it and 2.43
    // above. In the flat set they lie evenly, 285.74 on either side of -58.83. There the lower
    // limit also turns back beyond the middle dose, from -3.53 to -62.16, so the limits can't be
    // expected to rise with the dose.
    const struct {
        const char* what;
        std::vector<double> dose, cases, responses;
        bool fiellerFailed;
        double x[15], lower[15], upper[15];
    } cases[] = {
        {"doses 1..6 of 50", {1, 2, 3, 4, 5, 6}, {50, 50, 50, 50, 50, 50}, {5, 20, 12, 35, 30, 48}, false,
         {-1.6398967515370977, -1.0389382882500311, -0.83218458545243679, -0.13750756286179605, 0.66341055436709118,
          1.6332596431121129, 2.0017096113767625, 3.4886570256724148, 4.975604439968067, 5.3440544082327168,
          6.3139034969777379, 7.1148216142066225, 7.8094986367972661, 8.0162523395948586, 8.6172108028819263},
         {-19.892397525984613, -17.201085132534548, -16.276650424714816, -13.178352656484766, -9.6291508424142531,
          -5.4011492886253833, -3.837177687343714, 1.5323475234338044, 3.7401693591790814, 4.0494464741993532,
          4.7503716893107057, 5.2707470191125658, 5.7019785319764633, 5.8280000668645577, 6.1899477627137713},
         {0.7929812059959751, 1.1547938009207357, 1.2807559757701181, 1.7117133991891089, 2.2315167938622156,
          2.9307617449379126, 3.2386729338938753, 5.4234739941098926, 10.769978429358151, 12.332584104575513,
          16.558905394328725, 20.107535273270468, 23.205558952055625, 24.129934299836638, 26.821111592362257}},
        {"flat, doses 1..5 of 20", {1, 2, 3, 4, 5}, {20, 20, 20, 20, 20}, {9, 11, 8, 12, 10}, true,
         {-58.82695036074432, -51.582119126439075, -49.08960795413072, -40.714956296026422, -31.059519279493319,
          -19.367541547338416, -14.925707375036549, 3.0001289829958213, 20.925965341028189, 25.367799513330063,
          37.059777245484959, 46.71521426201803, 55.08986592012235, 57.582377092430704, 64.827208326735956},
         {-344.56513238505579, -303.856393015104, -289.85159836130163, -242.79990939759398, -188.56267135342037,
          -122.92011808137767, -98.00631227877038, -3.5317102000076175, -62.155825328222861, -78.185964099366743,
          -120.44456325242876, -155.37092766532552, -185.67331349649507, -194.69308584473373, -220.91216283401764},
         {226.91123166356715, 200.69215476222587, 191.6723824530402, 161.36999680554112, 126.44363279443374,
          84.185034986700828, 68.154897528697276, 9.5319681659992597, 104.00775601027924, 128.92156312602688,
          194.56411774339867, 248.8013561893616, 295.8530453367398, 309.85784002959514, 350.56657948748955}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Dose", c.dose), NumberColumn(u"N", c.cases),
                                              NumberColumn(u"R", c.responses)}));
        const CapturedGraph* graph = Run(u"PROBITREGRESSION", {{u"VARIABLEX", u"Dose"}, {u"VARIABLEY", u"N"},
                                                               {u"VARIABLE3", u"R"}, {u"PROBITBINARYDATA", u"0"}});
        ASSERT_NE(graph, nullptr) << c.what;
        const auto& p = *static_cast<const LogisticParameters*>(graph->parameters);
        EXPECT_EQ(p.fiellerFailed != 0, c.fiellerFailed) << c.what;
        // The band must be there for both sets: a failed Fieller interval changes how the limits
        // are computed but doesn't take the band away.
        EXPECT_TRUE(HasProbitBand(p)) << c.what;
        for (int32_t k = 0; k < 15; ++k) {
            double lower = 0, upper = 0;
            // This takes the dose itself, where ProbitDoseLimits takes a probability. No log was
            // asked for in these runs, so the values are plain doses, and negative ones are just
            // the line extended below 0.
            ASSERT_TRUE(ProbitDoseLimitsAt(p, c.x[k], lower, upper)) << c.what << " " << k;
            // The tolerance grows with the value: about 1e-6 near 0 and about 3.5e-4 at -344.57.
            EXPECT_NEAR(lower, c.lower[k], 1e-6 * (1 + std::fabs(c.lower[k]))) << c.what << " " << k;
            EXPECT_NEAR(upper, c.upper[k], 1e-6 * (1 + std::fabs(c.upper[k]))) << c.what << " " << k;
        }
        harness().CloseResultsWindows();
    }
}

} // namespace
