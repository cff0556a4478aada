// The Youden plot run headless through its menu command with the dialog
// answered, and re-runs of its saved item: the medians, means, SDs, fences
// and sigma against R (r/youden_plot.R) at 1e-10, the widened axis ranges,
// the balancing of the axes against its pass-by-pass loop, the mode
// conversion and the remembered settings, the pages of bad input, the
// information page, print pages, the pop-up, Esc and the paint read back
// from SVG.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/recent_commands.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_print.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/youden_plot.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
namespace B = YoudenPlotBlock;
using S = ScriptSetting;

// Scaled by the size of the expected value in ExpectNear, so it works as a relative bound for
// large figures and an absolute one for small figures.
constexpr double kTolerance = 1e-10;

// Compares with a bound of 1e-10 times the larger of 1 and the expected size. An expected 60
// allows 6e-9, while an expected sigma of 0.1036 still allows 1e-10 and not a tenth of that.
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// Gives the graph's own record and not a copy, so a print page selected through it is what the
// next paint uses. The cast is unchecked: the graph must come from a Youden plot run, and the
// tests finish with the reference before they close the results windows.
YoudenPlotParams& RecordOf(const CapturedGraph& graph) { return *static_cast<YoudenPlotParams*>(graph.parameters); }

// Puts a saved integer together from its lowest byte up, whatever the byte order of the machine;
// bytes 5, 0, 0, 0 give 5. The top byte is made unsigned first so that the shift by 24 does not
// run into the sign bit of an int. The block must reach at least to offset + 3.
int32_t BlockInt32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    return static_cast<int32_t>(blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) |
                                (static_cast<uint32_t>(blob[offset + 3]) << 24));
}

// "ten" of r/youden_plot.R; yOutlier has 60 in case 10.
const std::vector<double> kX = {10.2, 11.5, 9.8, 12.1, 10.9, 11.7, 10.4, 9.5, 11.0, 10.6};
// Paired with kX by position. Index 7 holds both minima (9.5, 18.7) and index 3 both maxima (12.1,
// 24.6), which the picture tests use as the two ends for fitting the scale.
const std::vector<double> kY = {20.5, 22.9, 19.1, 24.6, 21.4, 23.8, 20.2, 18.7, 22.3, 21.0};
// Works on a copy, so kY stays as it is for the other cases. The value 21.0 of the last row
// becomes 60 while its X stays 10.6.
std::vector<double> YWithOutlier()
{
    std::vector<double> y = kY;
    y[9] = 60;
    return y;
}

// The dialog's choices.
struct Choices {
    // The tests fill this struct by position, so the order of the fields matters: radio, coverage,
    // SD set, same scale, exclude, reference line. Fields left out at the end keep the values
    // given here.
    int32_t radio = IDC_VARS_RADIO_7103; // 7101 circles, 7102 none, 7103 rectangles
    // A sum of bits: 2 is 95% alone, 5 is 90% and 99%, 7 is all three.
    int32_t coverage = 2;                // bits 90, 95, 99 %
    // Coded like the coverage set: 5 is 1 and 3 SD, 6 is 2 and 3 SD.
    int32_t sdSet = 2;                   // bits 1, 2, 3 SD
    // With the circles radio this picks the mode: true gives kYoudenCircles, false gives
    // kYoudenStandardisedCircles.
    bool sameScale = false;
    bool exclude = false;
    bool referenceLine = true;
    std::u16string filter;
    // When not empty, Fill also goes through the subgroup dialog.
    std::u16string grouping;
};

// Sets the state without a click notification, so the dialog's own reaction to a click does not
// run. A test that needs the reaction has to send the BN_CLICKED message itself.
void Check(HWND dialog, int32_t id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Runs inside the open dialog and sets the boxes both on and off, so settings remembered from an
// earlier run cannot leak into this one. The worksheet must have columns named X and Y; Y goes
// into the first field.
void Fill(HWND dialog, const Choices& c)
{
    SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
    SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
    SetDlgItemTextW(dialog, IDC_VARS_CRITERION, reinterpret_cast<LPCWSTR>(c.filter.c_str()));
    // Setting one radio this way does not clear its neighbours, so all three are written and
    // exactly the chosen one ends up checked.
    for (int32_t id : {IDC_VARS_RADIO_7101, IDC_VARS_RADIO_7102, IDC_VARS_RADIO_7103}) Check(dialog, id, id == c.radio);
    for (int32_t i = 0; i < 3; ++i) {
        // Relies on the three coverage boxes having consecutive identifiers, and likewise the
        // three SD boxes. A set of 5 is binary 101: boxes 0 and 2 are checked and box 1 is
        // cleared.
        Check(dialog, IDC_VARS_BITS_7411 + i, (c.coverage >> i) & 1);
        Check(dialog, IDC_VARS_BITS_7414 + i, (c.sdSet >> i) & 1);
    }
    Check(dialog, IDC_VARS_BOX_7049, c.sameScale);
    Check(dialog, IDC_VARS_BOX_7050, c.exclude);
    Check(dialog, IDC_VARS_BOX_7051, c.referenceLine);
    if (!c.grouping.empty()) {
        // The answers have to be queued before the button message below, because SendMessageW does
        // not return until the dialog has handled the click, and by then the subgroup dialog must
        // have been answered.
        QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
        QvAnswerSetText(IDC_PROC_VARIABLE, reinterpret_cast<LPCWSTR>(c.grouping.c_str()));
        QvAnswerPress(IDOK);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_VARS_SUBGROUP, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_VARS_SUBGROUP)));
    }
}

// Gives the tests a known set of remembered settings and one way, Plot, to run the command and
// look at what came out.
class YoudenPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        // The command remembers its last settings, so they are put back before each test;
        // otherwise a result could depend on which test ran earlier. The values match the defaults
        // of Choices.
        WriteScriptSetting(S::YoudenPlotStyle, 3);
        WriteScriptSetting(S::YoudenPlotSameScale, 0);
        WriteScriptSetting(S::YoudenPlotExcludeOutliers, 0);
        WriteScriptSetting(S::YoudenPlotReferenceLine, 1);
        WriteScriptSetting(S::YoudenPlotCoverage, 2);
        WriteScriptSetting(S::YoudenPlotSdSet, 2);
    }
    // Kept in the fixture because Plot returns a pointer to a graph held by this capture, and
    // because tests with bad input read its pages after Plot has returned.
    RunCapture menu;
    // Runs the menu command with the dialog filled from the choices and returns the last captured
    // graph. Tests that expect a graph check the pointer for null first. The next call replaces
    // the capture, so a pointer from an earlier call must not be used after it.
    const CapturedGraph* Plot(const Choices& c)
    {
        // Starts from an empty capture so that a graph or page of the previous run cannot be taken
        // for a result of this one.
        menu = RunCapture{};
        harness().RunMenuCommand(ID_GRAPHS_YOUDEN_PLOT, IDD_VARS_YOUDEN_PLOT, menu,
                                 [&c](HWND dialog) { Fill(dialog, c); });
        // An unexpected message or second dialog shows up here, even when a graph was still
        // produced.
        EXPECT_TRUE(menu.unansweredDialogs.empty());
        return menu.LastGraph();
    }
};

// stats() and youden() of r/youden_plot.R.
struct Summary {
    // Without exclusion the expected fences are simply the smallest and largest value. With
    // exclusion they lie three interquartile ranges outside the quartiles: X has quartiles 10.2
    // and 11.5, so 10.2 - 3.9 = 6.3 and 11.5 + 3.9 = 15.4; Y with the outlier has 20.2 and 23.8,
    // giving 9.4 and 34.6.
    double median, mean, sd, lowerFence, upperFence;
};

// Minimum and maximum come separately because they cover all the data, excluded values too. In the
// outlier case Y's upper fence is 34.6 but its maximum stays 60.
void ExpectSummary(const YoudenSampleStatistics& s, const Summary& e, double minimum, double maximum)
{
    ExpectNear(s.median, e.median, "median");
    ExpectNear(s.mean, e.mean, "mean");
    ExpectNear(s.sd, e.sd, "sd");
    ExpectNear(s.lowerFence, e.lowerFence, "lower fence");
    ExpectNear(s.upperFence, e.upperFence, "upper fence");
    ExpectNear(s.minimum, minimum, "minimum");
    ExpectNear(s.maximum, maximum, "maximum");
}

// Checks the whole record for both circle modes, with and without an outlier. Excluding the
// outlier in Y does not take that row's X out of X's statistics: X's mean stays 10.77 over ten
// values, while Y's becomes 21.5 over nine.
TEST_F(YoudenPlotRuns, StatisticsAndSigmaEqualR)
{
    struct Case {
        const char* what;
        std::vector<double> y;
        Choices choices;
        int32_t mode;
        Summary x, yS;
        double yMaximum, sigma;
    };
    const Summary xAll = {10.75, 10.77, 0.83539744366911284, 9.5, 12.1};
    // On the same scale the expected sigma is 0.886 times the mean absolute deviation of Y - X
    // from its own mean. For the ten pairs the mean difference is 10.68 and the mean deviation
    // 0.916, so sigma is 0.811576. With the outlier kept the deviation is 6.964 and sigma
    // 6.170104; with that pair dropped, nine differences remain.
    const std::vector<Case> cases = {
        {"ten, circles on the same scale", kY, {IDC_VARS_RADIO_7101, 2, 2, true}, kYoudenCircles, xAll,
         {21.199999999999999, 21.449999999999999, 1.9443650777453179, 18.699999999999999, 24.600000000000001},
         24.6, 0.8115760000000003},
        {"ten, standardised circles", kY, {IDC_VARS_RADIO_7101, 2, 2, false}, kYoudenStandardisedCircles, xAll,
         {21.199999999999999, 21.449999999999999, 1.9443650777453179, 18.699999999999999, 24.600000000000001},
         24.6, 0.10363364919292462},
        {"an outlier kept", YWithOutlier(), {IDC_VARS_RADIO_7101, 2, 2, true}, kYoudenCircles, xAll,
         {21.850000000000001, 25.350000000000001, 12.328039404364166, 18.699999999999999, 60}, 60,
         6.1701040000000003},
        // The outlier leaves Y's median, mean and SD and sigma; the axes
        // still reach it.
        {"an outlier excluded", YWithOutlier(), {IDC_VARS_RADIO_7101, 2, 2, true, true}, kYoudenCircles,
         {10.75, 10.77, 0.83539744366911284, 6.2999999999999972, 15.400000000000002},
         {21.399999999999999, 21.5, 2.055480479109447, 9.399999999999995, 34.600000000000009}, 60,
         0.8772493827160498},
        {"an outlier excluded, standardised", YWithOutlier(), {IDC_VARS_RADIO_7101, 2, 2, false, true},
         kYoudenStandardisedCircles, {10.75, 10.77, 0.83539744366911284, 6.2999999999999972, 15.400000000000002},
         {21.399999999999999, 21.5, 2.055480479109447, 9.399999999999995, 34.600000000000009}, 60,
         0.11419514359921619},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", c.y)}));
        const CapturedGraph* graph = Plot(c.choices);
        ASSERT_NE(graph, nullptr);
        const YoudenPlotParams& p = RecordOf(*graph);
        EXPECT_EQ(p.mode, c.mode);
        // The count stays 10 in the exclusion cases as well: an excluded point is left out of the
        // statistics but still counts as a point.
        ASSERT_EQ(p.n, 10);
        ExpectSummary(p.x, c.x, 9.5, 12.1);
        ExpectSummary(p.y, c.yS, 18.7, c.yMaximum);
        ExpectNear(p.sigma, c.sigma, "sigma");
        // Just a lower bound, since a figure that reaches beyond the data may push the axis range
        // further out. The exact ranges are checked in the next test.
        EXPECT_GE(p.yMaximum, c.yMaximum);
        EXPECT_EQ(p.print.plotCount, 10);
        ASSERT_NE(p.print.caseIds, nullptr);
        // Row numbers count from 1, and an excluded point keeps its place and its print page.
        for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(p.print.caseIds[k], k + 1);
        harness().CloseResultsWindows();
    }
}

// widen() of r/youden_plot.R: the axis data ranges about the medians.
TEST_F(YoudenPlotRuns, TheFiguresWidenTheAxisRanges)
{
    // A figure widens a side just where it passes the data. The 2 SD rectangle reaches 10.75 - 2 *
    // 0.8354 = 9.079, below X's minimum of 9.5. The 95% circle has a radius of 1.987: it passes
    // X's data on both sides, but in Y it covers 19.21 to 23.19, inside 18.7 to 24.6, so Y keeps
    // its data range. For standardised circles the data range is expected unchanged.
    struct Case {
        const char* what;
        Choices choices;
        double xLow, xHigh, yLow, yHigh;
    } cases[] = {
        {"2 SD rectangles", {IDC_VARS_RADIO_7103, 2, 2}, 9.079205112661775, 12.420794887338225, 17.311269844509365,
         25.088730155490634},
        {"95% circles", {IDC_VARS_RADIO_7101, 2, 2, true}, 8.7632619519999988, 12.736738048000001, 18.7, 24.6},
        {"95% standardised circles", {IDC_VARS_RADIO_7101, 2, 2, false}, 9.5, 12.1, 18.7, 24.6},
        {"no figures", {IDC_VARS_RADIO_7102, 2, 2}, 9.5, 12.1, 18.7, 24.6},
    };
    // One worksheet serves all the cases because they differ in the dialog's choices alone.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CapturedGraph* graph = Plot(c.choices);
        ASSERT_NE(graph, nullptr);
        const YoudenPlotParams& p = RecordOf(*graph);
        ExpectNear(p.xMinimum, c.xLow, "x low");
        ExpectNear(p.xMaximum, c.xHigh, "x high");
        ExpectNear(p.yMinimum, c.yLow, "y low");
        ExpectNear(p.yMaximum, c.yHigh, "y high");
        harness().CloseResultsWindows();
    }
}

// The balancing loop as it runs pass by pass, for the widths where it ends
// soon.
void BalanceByPasses(double& xl, double& xh, double& yl, double& yh)
{
    // The step is fixed from the width at the start and does not grow with the range. For X 1 to 2
    // and Y 0 to 2 it is 1/16; ten passes bring X to 0.375 to 2.625, a width of 2.25, and 2 / 2.25
    // = 0.889 ends the loop.
    double step = (xh - xl) / 16;
    bool widened = false;
    while ((yh - yl) / (xh - xl) > 0.9) {
        // The low bound moves just while it stays above 0, so a positive range does not reach 0
        // and a low bound at or below 0 stays put. From there on the high bound moves alone and
        // each pass widens the range by one step instead of two.
        if (xl - step > 0) xl -= step;
        xh += step;
        widened = true;
    }
    // At most one axis is widened: once X has moved, Y is left alone.
    if (widened) return;
    step = (yh - yl) / 16;
    // The same scheme with the axes exchanged and the step taken from Y's width. For X 1 to 2 and
    // Y 1 to 1.85 the ratio is 1.176; one pass of 0.053125 at both ends makes Y 0.956 wide and the
    // ratio 1.046, which ends it.
    while ((xh - xl) / (yh - yl) > 1.1) {
        if (yl - step > 0) yl -= step;
        yh += step;
    }
}

TEST(YoudenAxisBalance, CountedPassesEqualTheLoopsBounds)
{
    struct Case {
        double xl, xh, yl, yh;
    } cases[] = {
        {1, 2, 0, 2},        // Y twice as wide, X's low bound stops at 0
        {5, 6, 10, 20},      // 10 times, the low bound moves for a while
        {50, 51, 0, 100},    // 100 times
        {0, 1, 3, 4.5},      // X's low bound never moves
        {2, 10, 4, 5},       // X 8 times as wide: Y widens
        {0.5, 0.6, 1, 1.05}, // X twice as wide
        {1, 2, 1, 1.85},     // already balanced
    };
    for (const Case& c : cases) {
        // Both functions change their arguments in place, so each gets its own copy of the same
        // starting bounds.
        double xl = c.xl, xh = c.xh, yl = c.yl, yh = c.yh;
        double rxl = c.xl, rxh = c.xh, ryl = c.yl, ryh = c.yh;
        BalanceYoudenAxisRanges(xl, xh, yl, yh);
        BalanceByPasses(rxl, rxh, ryl, ryh);
        // The bound is not exact equality, because adding a step many times gathers rounding that
        // a counted result need not share.
        for (auto [got, want] : {std::pair{xl, rxl}, {xh, rxh}, {yl, ryl}, {yh, ryh}})
            EXPECT_NEAR(got, want, 1e-12 * std::fmax(1.0, std::fabs(want))) << c.xl << " " << c.yh;
    }
}

// Y wider than X by 10^12: the loop would run about 10^13 passes (and the
// test would not end); counted, the passes come out at once.
TEST(YoudenAxisBalance, AHugeRatioReturnsAtOnce)
{
    double xl = 0.5, xh = 1.5, yl = 0, yh = 1e12;
    BalanceYoudenAxisRanges(xl, xh, yl, yh);
    EXPECT_LE(1e12 / (xh - xl), 0.9);
    // By the end the low bound no longer moves, so the last pass added a single step of 1/16 to
    // the width. Taking it away gives the range before that pass, which must still be out of
    // balance.
    EXPECT_GT(1e12 / (xh - xl - 1.0 / 16), 0.9) << "one pass fewer would not do";
    // 0.5 is eight steps of 1/16. Seven can be taken; the eighth would land on 0, which is not
    // above 0, so the bound stays at 0.0625. These values are exact in binary, so plain equality
    // holds.
    EXPECT_EQ(xl, 0.5 - 7 * (1.0 / 16)) << "the low bound moved while it stayed above 0";
}

// Mode 1 without the same scale is mode 2 in the record and its block; the
// remembered mode stays 1. Rectangles remember their SD set and leave the
// coverage set as it was.
TEST_F(YoudenPlotRuns, TheModeConversionAndTheRememberedSettings)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    // Style, coverage, exclusion and reference line all differ from what SetUp wrote, so a setting
    // that the command failed to store would show up below.
    const CapturedGraph* graph = Plot({IDC_VARS_RADIO_7101, 5, 2, false, true, false});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).mode, kYoudenStandardisedCircles);
    // Compared with the plain number, since this is what a saved item holds and what a later
    // re-run reads back.
    EXPECT_EQ(BlockInt32(graph->blob, B::Mode), 2);
    EXPECT_EQ(BlockInt32(graph->blob, B::Coverage), 5);
    EXPECT_EQ(graph->blob[B::ExcludeOutliers], 1);
    EXPECT_EQ(graph->blob[B::ReferenceLine], 0);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotStyle), 1);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotCoverage), 5);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotSameScale), 0);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotExcludeOutliers), 1);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotReferenceLine), 0);
    // Bytes that belong to none of the named fields must be 0, so that a saved block carries no
    // leftover memory. Mode up to the end of SdSet is taken as one run; the two flags are skipped
    // one by one. ASSERT stops at the first wrong byte, with its offset.
    for (uint32_t i = 2112; i < kParameterAreaSize; ++i)
        if ((i < B::Mode || i >= B::SdSet + 4) && i != B::ExcludeOutliers && i != B::ReferenceLine)
            ASSERT_EQ(graph->blob[i], 0) << i;
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kYoudenPlotType);
    EXPECT_EQ(std::u16string(graph->item->name).find(u"X"), 0u) << Utf8(graph->item->name);
    harness().CloseResultsWindows();

    // The dialog is given coverage 1 here, yet the remembered coverage must still be the 5 of the
    // run above.
    graph = Plot({IDC_VARS_RADIO_7103, 1, 6, false, false, true});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).mode, kYoudenSdRectangles);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotStyle), 3);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotSdSet), 6);
    EXPECT_EQ(ReadScriptSetting(S::YoudenPlotCoverage), 5);
    int32_t code = 0, title = 0;
    // Index 0 must hold the command that was just run.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_YOUDEN_PLOT));
}

// The dialog enables the coverage boxes and the same-scale box only for
// circles or none, the SD boxes only for rectangles, as the radios change.
TEST_F(YoudenPlotRuns, TheDialogEnablesTheBoxesOfTheChosenFigures)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    // Index 0 is what the dialog shows after the rectangles radio, index 1 after the circles
    // radio.
    struct Seen {
        bool coverage[2], sd[2], sameScale[2];
    } seen{};
    harness().RunMenuCommand(ID_GRAPHS_YOUDEN_PLOT, IDD_VARS_YOUDEN_PLOT, menu, [&seen](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
        // Rectangles first and circles second, within one open dialog, so the boxes have to change
        // over in response to a click and not just be right when it opens.
        const int32_t radios[2] = {IDC_VARS_RADIO_7103, IDC_VARS_RADIO_7101};
        for (int32_t k = 0; k < 2; ++k) {
            for (int32_t id : {IDC_VARS_RADIO_7101, IDC_VARS_RADIO_7102, IDC_VARS_RADIO_7103})
                Check(dialog, id, id == radios[k]);
            // Changing the check mark does not notify the dialog, so the click is sent as a button
            // would send it.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(radios[k], BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, radios[k])));
            // The first box of each group stands for its group.
            seen.coverage[k] = IsWindowEnabled(GetDlgItem(dialog, IDC_VARS_BITS_7411));
            seen.sd[k] = IsWindowEnabled(GetDlgItem(dialog, IDC_VARS_BITS_7414));
            seen.sameScale[k] = IsWindowEnabled(GetDlgItem(dialog, IDC_VARS_BOX_7049));
        }
    });
    EXPECT_FALSE(seen.coverage[0]);
    EXPECT_TRUE(seen.sd[0]);
    EXPECT_FALSE(seen.sameScale[0]);
    EXPECT_TRUE(seen.coverage[1]);
    EXPECT_FALSE(seen.sd[1]);
    EXPECT_TRUE(seen.sameScale[1]);
}

// Runs through four inputs in turn, closing the results windows after the first three so that the
// next starts afresh. Bad input must end in a page or a plainer plot.
TEST_F(YoudenPlotRuns, BadInput)
{
    // Three points: the no-data page.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, kMissingReal}), NumberColumn(u"Y", {1, 2, 3, 4})}));
    // The fourth row has no X, so Y's four values make just three complete pairs. The result is
    // one page and no graph.
    Plot({});
    EXPECT_TRUE(menu.graphs.empty());
    ASSERT_EQ(menu.pages.size(), 1u);
    EXPECT_NE(menu.pages[0].html.find("Youden plot"), std::string::npos);
    harness().CloseResultsWindows();

    // More than 24 groups: the limit's page.
    std::vector<double> x, y, g;
    // G takes 30 different values, which makes 30 groups of one row, well over the limit.
    for (int32_t i = 0; i < 30; ++i) {
        x.push_back(i);
        y.push_back(i * 1.5 + (i % 3));
        g.push_back(i);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), NumberColumn(u"G", g)}));
    Choices grouped;
    grouped.grouping = u"G";
    Plot(grouped);
    EXPECT_TRUE(menu.graphs.empty());
    ASSERT_EQ(menu.pages.size(), 1u);
    EXPECT_NE(menu.pages[0].html.find("24"), std::string::npos);
    harness().CloseResultsWindows();

    // All X equal: an SD of 0, no figures and no information page; the
    // points and the median lines are drawn.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5, 5}), NumberColumn(u"Y", {1, 2, 3, 4})}));
    const CapturedGraph* graph = Plot({IDC_VARS_RADIO_7101, 2, 2, true});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).mode, kYoudenNoFigures);
    EXPECT_TRUE(OpenGraphInformation(*graph).html.empty());
    // Nothing is compared here; the paint has to get through an X with no spread, where the data
    // alone give an axis range of width 0.
    PaintGraph(*graph);
    harness().CloseResultsWindows();

    // A block from elsewhere with mode 7: drawn as mode 0.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    graph = Plot({});
    ASSERT_NE(graph, nullptr);
    // Item and block are copied because they are needed after the windows of the first run are
    // closed.
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();
    // The mode is a four-byte integer stored lowest byte first. The other three bytes are 0 for
    // the small mode already there, so changing one byte makes the whole value 7.
    blob[B::Mode] = 7;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(rerun.graphs[0]).mode, kYoudenNoFigures);
    PaintGraph(rerun.graphs[0]);
}

TEST_F(YoudenPlotRuns, TheInformationPage)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    // The cases cover singular and plural wording, the note that goes with each circle mode, and
    // both sentences about outliers. Rectangles have no note to look for.
    struct Case {
        Choices choices;
        const char* levels;
        const char* note; // or none
    } cases[] = {
        {{IDC_VARS_RADIO_7101, 7, 2, true}, "The circles show 90%, 95% and 99% coverage probability.",
         "same size in both"},
        {{IDC_VARS_RADIO_7101, 2, 2, false}, "The circle shows 95% coverage probability.", "standardized"},
        {{IDC_VARS_RADIO_7103, 2, 5}, "The rectangles show 1 and 3 SD", nullptr},
        {{IDC_VARS_RADIO_7103, 2, 2, false, true}, "The rectangle shows 2 SD", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        const CapturedGraph* graph = Plot(c.choices);
        ASSERT_NE(graph, nullptr);
        const CapturedPage info = OpenGraphInformation(*graph);
        const std::string cells = info.parsed.CellsText();
        EXPECT_EQ(info.parsed.ValueOf(u"Variable Y"), u"Y") << cells;
        EXPECT_EQ(info.parsed.ValueOf(u"Variable X"), u"X") << cells;
        EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"10");
        EXPECT_NE(cells.find(c.levels), std::string::npos) << cells;
        if (c.note) EXPECT_NE(cells.find(c.note), std::string::npos) << cells;
        // The two wordings cannot be confused in the search: "were excluded" does not occur inside
        // "were not excluded".
        EXPECT_NE(cells.find(c.choices.exclude ? "were excluded" : "were not excluded"), std::string::npos) << cells;
        harness().CloseResultsWindows();
    }
}

// A re-run without edit keeps the stored axes; with an edit the dialog
// shows the item's settings (a stored 2 as circles without the same scale)
// and the axes are set again.
TEST_F(YoudenPlotRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    const CapturedGraph* first = Plot({IDC_VARS_RADIO_7101, 2, 2, false});
    ASSERT_NE(first, nullptr);
    const SavedAnalysis item = *first->item;
    // The axis is set by hand to 0 to 20 in steps of 5, which takes five ticks. X's data end at
    // 12.1, so an end of 20 in a re-run can be recognised as the stored axis.
    SetRecordDouble(*first->graph, kXStartOffset, 0);
    SetRecordDouble(*first->graph, kXEndOffset, 20);
    SetRecordDouble(*first->graph, kXStepOffset, 5);
    SetRecordInt32(*first->graph, kXTickCountOffset, 5);
    std::vector<uint8_t> blob = first->blob;
    // The captured block predates the axis change, so the changed graph record is written over its
    // part of the copy. This has to happen before the windows are closed, while the record can
    // still be read.
    WriteGraphRecordBytes(*first->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(kept.graphs[0]).mode, kYoudenStandardisedCircles);
    // The statistics must be right in a re-run too, even though the axes come from the block.
    ExpectNear(RecordOf(kept.graphs[0]).sigma, 0.10363364919292462, "sigma");
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kXEndOffset), 20);
    harness().CloseResultsWindows();

    // Both start at the opposite of what is expected, so the test also fails if the callback never
    // ran.
    struct Seen {
        bool circles = false, sameScale = true;
    } seen;
    RunCapture edited;
    // Queued before the re-run, in the order they are used: the dialog, the look at its controls,
    // then OK without a change.
    QvAnswerDialog(IDD_VARS_YOUDEN_PLOT);
    QvAnswerCall(
        [](HWND dialog, void* context) {
            Seen& s = *static_cast<Seen*>(context);
            s.circles = IsDlgButtonChecked(dialog, IDC_VARS_RADIO_7101) == BST_CHECKED;
            s.sameScale = IsDlgButtonChecked(dialog, IDC_VARS_BOX_7049) == BST_CHECKED;
        },
        &seen);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    // Drops any answers left over, so they cannot be used up by a dialog of a later run.
    QvClearDialogAnswers();
    EXPECT_TRUE(seen.circles);
    EXPECT_FALSE(seen.sameScale);
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(edited.graphs[0]).mode, kYoudenStandardisedCircles);
    // Accepting the dialog unchanged is enough to have the axes worked out again, so the hand-set
    // end of 20 is gone.
    EXPECT_LT(GetRecordDouble(*edited.graphs[0].graph, kXEndOffset), 20);
}

// The print pages: a position selects its point, a row number the point of
// that case; a position past the points paints the normal display.
TEST_F(YoudenPlotRuns, PrintPagesSelectTheirPoint)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    const CapturedGraph* graph = Plot({});
    ASSERT_NE(graph, nullptr);
    YoudenPlotParams& p = RecordOf(*graph);
    EXPECT_EQ(GetYoudenPlotPageCount(p.print), 10);
    // A negative number is a position and a positive one a row number, so -3 selects the third
    // point. Here rows and positions agree, because no row is left out.
    EXPECT_TRUE(SelectYoudenPlotPage(p.print, -3));
    EXPECT_EQ(p.print.currentPosition, 3);
    EXPECT_TRUE(SelectYoudenPlotPage(p.print, 7));
    EXPECT_EQ(p.print.currentPosition, 7);
    // The picture is cached; without discarding it the paint could show the old picture instead of
    // the new selection.
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    // With ten points this is position 11, the first one past the end. It is accepted, and the
    // paint has to cope with it.
    EXPECT_TRUE(SelectYoudenPlotPage(p.print, -(p.n + 1)));
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    // The extreme case: the negation of INT32_MIN does not fit in 32 bits, so neither selecting
    // nor painting may rely on turning it into a positive position.
    EXPECT_TRUE(SelectYoudenPlotPage(p.print, INT32_MIN));
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
}

TEST_F(YoudenPlotRuns, PopUpOfAPointUntilTheDataChange)
{
    // The test clock fixes the order of events: worksheet first, plot one tick later, data change
    // one tick after that. With the real clock these could fall on the same time.
    QvSetTestClock(1000000, nullptr);
    // Cases 2 and 4 at one point: the first in reading order answers.
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"X", {1, 3, 2, 3, 5}), NumberColumn(u"Y", {2, 4, 1, 4, 6})}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot({});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const YoudenPlotParams& p = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Works out where the shared point (3, 4) lies from the axis starts and scales of the painted
    // view, so the graph has to be painted before this.
    const POINT at = YoudenPlotDevicePoint(view.plot, GetRecordDouble(*graph->graph, kXStartOffset),
                                           GetRecordDouble(*graph->graph, kYStartOffset), view.xScale, view.yScale,
                                           3, 4);
    // One unit below the point's centre, to show that a click need not hit it exactly.
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y + 1));
    EXPECT_EQ(p.popupRow, 2);
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // A click well outside the plot finds no point and also takes the open pop-up away, which
    // resets the row to 0.
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(p.popupRow, 0);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    QvAdvanceTestClock(1);
    // Once the data have changed after the plot was made, row numbers may no longer match the
    // points, so even a click right on a point must be refused.
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    QvReleaseTestClock();
}

TEST_F(YoudenPlotRuns, EscDuringTheComputationGivesNoGraph)
{
    // Enough points for the computation to poll for Esc several times. The remainders spread X
    // over 10 to 111 and Y over 12 to 109.
    std::vector<double> x, y;
    for (int32_t i = 0; i < 20000; ++i) {
        x.push_back(10 + std::fmod(i * 7.3, 101.0));
        y.push_back(12 + std::fmod(i * 3.1, 97.0));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    // Stops the run at its first, second and third poll, so that more than one stage of the work
    // is interrupted.
    for (uint64_t poll : {1, 2, 3}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        harness().RunMenuCommand(ID_GRAPHS_YOUDEN_PLOT, IDD_VARS_YOUDEN_PLOT, stopped, [poll](HWND dialog) {
            Fill(dialog, Choices{IDC_VARS_RADIO_7101, 2, 2, true, true});
            // Set at the end of the dialog's filling, so that the key press falls into the work
            // that follows the dialog.
            PressEscAtPoll(poll);
        });
        // Turns the simulated key off, and the next line clears the request to cancel; otherwise
        // the next run could be stopped by what this one left behind.
        PressEscAtPoll(0);
        LongOperation.CancelRequested = false;
        EXPECT_TRUE(stopped.graphs.empty());
        // A cancelled run is silent: it leaves no page either.
        EXPECT_TRUE(stopped.pages.empty());
        harness().CloseResultsWindows();
    }
}

// --- the paint, read back from SVG ---

class YoudenPlotPictures : public YoudenPlotRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        // Makes the markers filled circles, which appear in the SVG as ellipses with a centre and
        // radius to read. This changes the graph's own record before it is drawn.
        GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// The affine map of data to device units that the markers show.
struct Map {
    // Device x is ax + bx * x, and device y is ay + by * y. Device y grows downwards, so by is
    // negative.
    double ax, bx, ay, by;
};

// Solves the map from two points, i and j, which must differ in both X and Y or the slopes divide
// by 0. The markers must be in worksheet order. Callers pass 7 and 3, the lowest and highest
// point, so that rounding of the marker positions weighs least on the slopes.
Map FitMarkers(const std::vector<SvgShape>& markers, const std::vector<double>& x, const std::vector<double>& y,
               size_t i, size_t j)
{
    Map m{};
    m.bx = (markers[j].Number("cx") - markers[i].Number("cx")) / (x[j] - x[i]);
    m.ax = markers[i].Number("cx") - m.bx * x[i];
    m.by = (markers[j].Number("cy") - markers[i].Number("cy")) / (y[j] - y[i]);
    m.ay = markers[i].Number("cy") - m.by * y[i];
    return m;
}

// Mode 1: one X unit as long as one Y unit, each circle's radius k sigma
// in those units about the medians; mode 3 rectangles of i SD; the
// reference line inside the plot.
TEST_F(YoudenPlotPictures, FiguresAndTheReferenceLineAtTheirPositions)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    // Coverage 7 asks for all three circles, so each of the factors is checked in one picture.
    const CapturedGraph* graph = Plot({IDC_VARS_RADIO_7101, 7, 2, true});
    ASSERT_NE(graph, nullptr);
    const YoudenPlotParams& p = RecordOf(*graph);
    std::vector<SvgShape> shapes = Picture(*graph, "youden-circles");
    std::vector<SvgShape> ellipses = distplots_svg::Named(shapes, "ellipse");
    // Three circles, then the ten markers.
    ASSERT_EQ(ellipses.size(), 13u);
    // The figures are drawn before the points, so the first three ellipses are circles and the
    // rest are markers in worksheet order.
    const std::vector<SvgShape> markers(ellipses.begin() + 3, ellipses.end());
    const Map m = FitMarkers(markers, kX, kY, 7, 3);
    EXPECT_NEAR(m.bx, -m.by, 0.02 * m.bx) << "one X unit as long as one Y unit";
    // The circles come in the order of the coverage factors. Centre and radius are allowed one
    // device unit of rounding.
    for (int32_t i = 0; i < 3; ++i) {
        const SvgShape& c = ellipses[static_cast<size_t>(i)];
        EXPECT_NEAR(c.Number("cx"), m.ax + m.bx * p.x.median, 1.01);
        EXPECT_NEAR(c.Number("cy"), m.ay + m.by * p.y.median, 1.01);
        EXPECT_NEAR(c.Number("rx"), kYoudenCoverageFactors[i] * p.sigma * m.bx, 1.01) << i;
    }
    const std::vector<SvgShape> lines = distplots_svg::Named(shapes, "line");
    const SvgShape* slanted = nullptr;
    // Median lines and tick marks run along an axis, so the line whose ends differ in both
    // coordinates is the reference line.
    for (const SvgShape& s : lines)
        if (s.Number("x1") != s.Number("x2") && s.Number("y1") != s.Number("y2")) slanted = &s;
    ASSERT_NE(slanted, nullptr);
    // y = x + (Y median - X median), inside the plot.
    for (const char* end : {"1", "2"}) {
        // Takes the end of the line back from device to data units. With medians 10.75 and 21.2
        // the line is y = x + 10.45, so x = 10 must give y = 20.45.
        const double dx = (slanted->Number(std::string("x") + end) - m.ax) / m.bx;
        const double dy = (slanted->Number(std::string("y") + end) - m.ay) / m.by;
        EXPECT_NEAR(dy, dx + p.y.median - p.x.median, 0.05) << end;
        EXPECT_GE(dx, GetRecordDouble(*graph->graph, kXStartOffset) - 0.02);
        EXPECT_LE(dx, GetRecordDouble(*graph->graph, kXEndOffset) + 0.02);
    }
    harness().CloseResultsWindows();

    graph = Plot({IDC_VARS_RADIO_7103, 2, 5});
    ASSERT_NE(graph, nullptr);
    const YoudenPlotParams& q = RecordOf(*graph);
    shapes = Picture(*graph, "youden-rectangles");
    const std::vector<SvgShape> points = distplots_svg::Named(shapes, "ellipse");
    ASSERT_EQ(points.size(), 10u);
    const Map r = FitMarkers(points, kX, kY, 7, 3);
    // Keeps the unfilled rectangles, which leaves filled backgrounds out of the search.
    std::vector<SvgShape> boxes;
    for (const SvgShape& s : distplots_svg::Named(shapes, "rect"))
        if (s.Attribute("style").find("fill:none") != std::string::npos || s.Attribute("fill") == "none")
            boxes.push_back(s);
    ASSERT_GE(boxes.size(), 2u);
    // Other unfilled rectangles may come earlier, so the two SD rectangles are taken from the end,
    // with 1 SD before 3 SD.
    const SvgShape& one = boxes[boxes.size() - 2];
    const SvgShape& three = boxes[boxes.size() - 1];
    // A rectangle of i SD reaches i SD to either side of the median, so its width is 2 * i SD:
    // 1.67 X units here and 5.01 for 3 SD. Both edges may be rounded, hence the doubled allowance.
    EXPECT_NEAR(one.Number("width"), 2 * q.x.sd * r.bx, 2.01);
    EXPECT_NEAR(three.Number("width"), 6 * q.x.sd * r.bx, 2.01);
    EXPECT_NEAR(three.Number("height"), -6 * q.y.sd * r.by, 2.01);
}

// Standardised circles with X centred on 0: the reference line through the
// origin and the centre is the vertical x = 0.
TEST_F(YoudenPlotPictures, AnXMedianOfZeroGivesTheVerticalLine)
{
    // The medians are 0 and 10. The slope of the line from the origin to the centre would be 10 /
    // 0, so this case cannot be drawn from a slope.
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"X", {-2, -1, 0, 0, 1, 2}), NumberColumn(u"Y", {8, 9, 10, 10, 12, 11})}));
    const CapturedGraph* graph = Plot({IDC_VARS_RADIO_7101, 2, 2, false});
    ASSERT_NE(graph, nullptr);
    const YoudenPlotParams& p = RecordOf(*graph);
    EXPECT_EQ(p.mode, kYoudenStandardisedCircles);
    EXPECT_EQ(p.x.median, 0);
    const std::vector<SvgShape> shapes = Picture(*graph, "youden-vertical");
    const std::vector<SvgShape> ellipses = distplots_svg::Named(shapes, "ellipse");
    // One circle and six markers. The two rows at (0, 10) are both drawn, and the circle comes
    // first, so its centre is read from index 0.
    ASSERT_EQ(ellipses.size(), 7u);
    const double centreX = ellipses[0].Number("cx");
    int32_t vertical = 0;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line"))
        if (std::fabs(s.Number("x1") - centreX) <= 1 && s.Number("x1") == s.Number("x2") &&
            std::fabs(s.Number("y2") - s.Number("y1")) > 100)
            ++vertical;
    // The median line and the reference line (the tick mark at 0 is short).
    EXPECT_EQ(vertical, 2);
    // No slanted line may be left over from treating the reference line as one with a slope.
    for (const SvgShape& s : distplots_svg::Named(shapes, "line"))
        EXPECT_TRUE(s.Number("x1") == s.Number("x2") || s.Number("y1") == s.Number("y2"));
}

// A printed page draws its point large, last, and no other point twice; a
// position past the points draws every point as usual.
TEST_F(YoudenPlotPictures, ThePrintedPointIsDrawnLargeAndAPositionPastThePointsIsIgnored)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    // Drawn without figures, so that the ellipses in the picture are the points alone.
    const CapturedGraph* graph = Plot({IDC_VARS_RADIO_7102});
    ASSERT_NE(graph, nullptr);
    YoudenPlotParams& p = RecordOf(*graph);
    GraphStyleTable(*graph->graph)[251] = kMarkerFilledCircle;
    const std::vector<SvgShape> normal = distplots_svg::Named(Picture(*graph, "youden-normal"), "ellipse");
    ASSERT_EQ(normal.size(), 10u);
    SelectYoudenPlotPage(p.print, -4);
    const std::vector<SvgShape> page = distplots_svg::Named(Picture(*graph, "youden-page"), "ellipse");
    // Still ten: the selected point is left out of the ordinary pass and added once, large, at the
    // end, where no other marker covers it.
    ASSERT_EQ(page.size(), 10u);
    // Position 4 is index 3 of the normal picture; its centre must not move when it is drawn
    // large.
    EXPECT_NEAR(page.back().Number("cx"), normal[3].Number("cx"), 2.01);
    EXPECT_GT(page.back().Number("rx"), normal[3].Number("rx"));
    SelectYoudenPlotPage(p.print, -(p.n + 1));
    const std::vector<SvgShape> past = distplots_svg::Named(Picture(*graph, "youden-past"), "ellipse");
    ASSERT_EQ(past.size(), 10u);
    // No point may differ in size from the normal picture, so a position that matches nothing
    // neither enlarges nor drops one.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(past[i].Number("rx"), normal[i].Number("rx"));
}

} // namespace
