// The Bland-Altman plot with multiple measurements per subject run headless
// from its menu command with the dialog answered, and re-run from its saved
// item: the estimates and the MOVER intervals of both methods against R
// (tests/app/procedures/anova/r/bland_altman_multiple.R) at 1e-10, the info
// page in its digit rule, the axis ranges, the pop-ups, the stored block,
// the pages of bad input and Esc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_spec.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/anova/bland_altman_multiple.h"
#include "app/procedures/anova/bland_altman_multiple_graph.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = BlandAltmanMultipleBlock;
using P = BlandAltmanMultipleMeasurementsParams;

constexpr double kTolerance = 1e-10;
// The chi-squared quantiles come from a search that stops at a relative
// 1e-8: the intervals of the limits hold to that.
constexpr double kQuantileTolerance = 1e-8;
constexpr double kNone = kMissingReal;

void ExpectNear(double actual, double expected, const char* what, double tolerance = kTolerance)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

const P& RecordOf(const CapturedGraph& graph) { return *static_cast<const P*>(graph.parameters); }

// Sheet "paired" of the R script: five subjects in pairs, subject 4
// measured once, subject 3 first.
const std::vector<double> kS1 = {3, 3, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5};
const std::vector<double> kA1 = {8.7, 9.9, 10.2, 11.5, 9.8, 14.1, 13.0, 10.4, 8.1, 12.2, 15.3, 16.0};
const std::vector<double> kB1 = {8.0, 9.0, 9.7, 11.9, 9.1, 13.2, 13.5, 10.9, 7.6, 11.0, 14.8, 15.1};

std::vector<Column> Paired()
{
    return {NumberColumn(u"Subject", kS1), NumberColumn(u"A", kA1), NumberColumn(u"B", kB1)};
}

// Sheet "replicates": A and B read independently; some rows hold only one
// of them.
std::vector<Column> Replicates()
{
    return {NumberColumn(u"Subject", {3, 3, 3, 1, 1, 1, 2, 2, 2, 4, 4, 4}),
            NumberColumn(u"A", {30.5, 29.1, 31.2, 20.1, 21.4, 19.8, 25.2, 26.0, kNone, 18.0, 18.9, kNone}),
            NumberColumn(u"B", {29.0, 30.2, kNone, 19.0, 20.2, kNone, 24.1, 25.5, 23.9, 17.1, 16.5, 17.8})};
}

// The dialog's choices beyond the three names.
struct Choices {
    bool ratios = false;
    bool constant = false;
    bool lineOfEquality = false;
    bool limitIntervals = false;
    int32_t axis = 0;
    const char16_t* maximum = u"";
    const char16_t* filter = u"";
};

DialogAction Answer(Choices c)
{
    return [c](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"A");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"B");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_3, u"Subject");
        SetDlgItemTextW(dialog, IDC_VARS_CRITERION, reinterpret_cast<LPCWSTR>(c.filter));
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, c.ratios ? BST_UNCHECKED : BST_CHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7042, c.ratios ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7049, c.lineOfEquality ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7330, c.limitIntervals ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_8509, c.constant ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageW(dialog, IDC_VARS_METHOD_LIST, CB_SETCURSEL, static_cast<WPARAM>(c.axis), 0);
        SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7044, reinterpret_cast<LPCWSTR>(c.maximum));
    };
}

// The eight figures the record keeps, in the R script's order.
struct Estimates {
    double mean, sd, lower, upper, lowerLow, lowerHigh, upperLow, upperHigh;
};

void ExpectEstimates(const P& r, const Estimates& e)
{
    ExpectNear(r.meanDifference, e.mean, "mean");
    ExpectNear(r.sd, e.sd, "sd");
    ExpectNear(r.lowerLimit, e.lower, "lower limit");
    ExpectNear(r.upperLimit, e.upper, "upper limit");
    ExpectNear(r.lowerLimitLow, e.lowerLow, "lower limit, CI low", kQuantileTolerance);
    ExpectNear(r.lowerLimitHigh, e.lowerHigh, "lower limit, CI high", kQuantileTolerance);
    ExpectNear(r.upperLimitLow, e.upperLow, "upper limit, CI low", kQuantileTolerance);
    ExpectNear(r.upperLimitHigh, e.upperHigh, "upper limit, CI high", kQuantileTolerance);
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

void SetBlobReal(std::vector<uint8_t>& blob, uint32_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

class BlandAltmanMultipleRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::BlandAltmanXAxis, 0);
        WriteScriptSetting(ScriptSetting::BlandAltmanLineOfEquality, 0);
        WriteScriptSetting(ScriptSetting::BlandAltmanMeanInterval, 0);
        WriteScriptSetting(ScriptSetting::BlandAltmanLimitIntervals, 0);
        WriteScriptSetting(ScriptSetting::BlandAltmanMultipleMethod, 0);
        WriteScriptSetting(ScriptSetting::BlandAltmanMultipleDifference, 1);
    }
    // The menu command with the dialog answered: its one graph, or none.
    const CapturedGraph* Plot(const Choices& choices)
    {
        capture = RunCapture{};
        harness().RunMenuCommand(ID_GRAPHS_BLAND_ALTMAN_PLOT_MULTIPLE_MEASUREMENTS, IDD_VARS_BLAND_ALTMAN_MULTIPLE,
                                 capture, Answer(choices));
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return capture.LastGraph();
    }
};

// Both methods, differences and ratios: every figure the record keeps
// against R, the components' degrees of freedom, the info page's cells.
TEST_F(BlandAltmanMultipleRuns, BothMethodsEqualR)
{
    struct Case {
        const char* what;
        std::vector<Column> (*sheet)();
        Choices choices;
        int32_t n, m, df[3];
        Estimates e;
        const char16_t* lowerCell; // the info page's row and its interval
        const char16_t* upperInterval;
    } cases[] = {
        // r/bland_altman_multiple.R, show("paired differences", varies(a1, b1, s1))
        {"varies, differences", Paired, {}, 12, 5, {4, 7, 0},
         {0.55333333333333323, 0.60683932655519957, -0.636071746714858, 1.7427384133815245, -2.0760676821936741,
          -0.17714022606309354, 1.2838068927297601, 3.1827343488603406},
         u"-0.6361", u"1.2838 to 3.1827"},
        // show("paired ratios", varies(a1, b1, s1, TRUE))
        {"varies, ratios", Paired, {.ratios = true}, 12, 5, {4, 7, 0},
         {1.0496442353438182, 0.053502838466174499, 0.94514749895302153, 1.1656942667794874,
          0.83813916706343583, 0.98266757928539394, 1.1211858862706297, 1.3145227714994983},
         u"0.9451", u"1.1212 to 1.3145"},
        // show("replicates differences", constant(xA, sA, xB, sB))
        {"constant, differences", Replicates, {.constant = true}, 20, 4, {3, 6, 6},
         {0.97916666666666607, 0.94128556693413623, -0.86575304452424096, 2.8240863778575731,
          -2.6171868738646804, -0.38162964080350764, 2.33996297413684, 4.5755202071980126},
         u"-0.8658", u"2.3400 to 4.5755"},
        // show("replicates ratios", constant(xA, sA, xB, sB, TRUE))
        {"constant, ratios", Replicates, {.ratios = true, .constant = true}, 20, 4, {3, 6, 6},
         {1.0465590182537756, 0.044573723376387056, 0.9590070615664994, 1.142103976689391,
          0.86470967945870791, 0.98546181211487383, 1.1114441627501956, 1.2666514608393593},
         u"0.9590", u"1.1114 to 1.2667"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet()));
        const CapturedGraph* graph = Plot(c.choices);
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(capture.pages.empty());
        const P& r = RecordOf(*graph);
        EXPECT_EQ(r.n, c.n);
        EXPECT_EQ(r.m, c.m);
        EXPECT_EQ(r.differenceKind, c.choices.ratios ? 3 : 1);
        EXPECT_EQ(r.estimationMethod != 0, c.choices.constant);
        for (int32_t j = 0; j < r.componentCount; ++j) EXPECT_EQ(r.componentDf[j], c.df[j]) << j;
        EXPECT_EQ(r.componentCount, c.choices.constant ? 3 : 2);
        ExpectEstimates(r, c.e);
        // The varying method plots each pair, the constant one each subject.
        EXPECT_EQ(r.pointCount, c.choices.constant ? c.m : c.n);
        EXPECT_EQ(r.rows != nullptr, !c.choices.constant);
        // The remembered settings follow the dialog.
        EXPECT_EQ(ReadScriptSetting(ScriptSetting::BlandAltmanMultipleMethod), c.choices.constant ? 1 : 0);
        EXPECT_EQ(ReadScriptSetting(ScriptSetting::BlandAltmanMultipleDifference), c.choices.ratios ? 3 : 1);

        PaintGraph(*graph);
        const CapturedPage info = OpenGraphInformation(*graph);
        EXPECT_EQ(info.parsed.ValueOf(u"Method A"), u"A");
        EXPECT_EQ(info.parsed.ValueOf(u"Method B"), u"B");
        EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), FromUtf8(std::to_string(c.n)));
        EXPECT_EQ(info.parsed.ValueOf(u"Lower limit"), c.lowerCell) << info.parsed.CellsText();
        EXPECT_NE(info.parsed.CellsText().find(Utf8(c.upperInterval)), std::string::npos) << info.parsed.CellsText();
        EXPECT_NE(info.parsed.FindRow(c.choices.ratios ? u"Geometric mean" : u"Arithmetic mean"), nullptr);
        EXPECT_NE(info.parsed.FindRow(c.choices.ratios ? u"Ratios" : u"Differences"), nullptr);
        harness().CloseResultsWindows();
    }
}

// Two subjects of two pairs each: degrees of freedom 1 and 2 for the
// quantiles, the widest intervals.
TEST_F(BlandAltmanMultipleRuns, TwoSubjectsOfTwoPairsUseOneAndTwoDegreesOfFreedom)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Subject", {1, 1, 2, 2}), NumberColumn(u"A", {5, 7, 10, 9}),
                                          NumberColumn(u"B", {4, 7.5, 8, 9.5})}));
    const CapturedGraph* graph = Plot({});
    ASSERT_NE(graph, nullptr);
    const P& r = RecordOf(*graph);
    EXPECT_EQ(r.componentDf[0], 1);
    EXPECT_EQ(r.componentDf[1], 2);
    // show("two by two", r2)
    ExpectEstimates(r, {0.5, 1.0897247358851685, -1.6358604823349303, 2.6358604823349303, -22.258870252335115,
                        -0.62331291756088825, 1.6233129175608882, 23.258870252335115});
}

TEST(BlandAltmanMover, IntervalOfAnExactComponentIsTheMeansAlone)
{
    // Within variance 0 (every subject once bar one): only the between
    // component widens the limits.
    // qchisq(c(0.025, 0.975), 3, lower.tail = FALSE): 9.3484036044961449, 0.21579528262389794
    const double components[2] = {4.0, 0.0};
    const int32_t df[2] = {3, 1};
    const BlandAltmanLimitIntervals ci = ComputeMoverLimitIntervals(components, df, 2, 4, 2.0, -3.92, 3.92);
    const double lv = 4.0 - (1 - 3 / 9.3484036044961449) * 4.0;
    const double uv = 4.0 + (3 / 0.21579528262389794 - 1) * 4.0;
    const double a = std::sqrt(3.8416 * std::pow(std::sqrt(uv) - 2.0, 2) + 3.8416);
    const double b = std::sqrt(3.8416 * std::pow(2.0 - std::sqrt(lv), 2) + 3.8416);
    ExpectNear(ci.lowerLow, -3.92 - a, "lower low", kQuantileTolerance);
    ExpectNear(ci.lowerHigh, -3.92 + b, "lower high", kQuantileTolerance);
    ExpectNear(ci.upperLow, 3.92 - b, "upper low", kQuantileTolerance);
    ExpectNear(ci.upperHigh, 3.92 + a, "upper high", kQuantileTolerance);
}

// What the plotted X is by the mean-axis choice, and the X title.
TEST_F(BlandAltmanMultipleRuns, EachMeanAxisKindPlotsItsMean)
{
    struct Case {
        int32_t axis;
        double x; // of the first pair, A 8.7 and B 8.0
        const char16_t* title;
    } cases[] = {
        {0, (8.7 + 8.0) / 2, u"Mean of A and B"},
        {1, 8.7, u"A"},
        {2, 8.0, u"B"},
        {3, std::sqrt(8.7 * 8.0), u"Geometric mean of A and B"},
    };
    ASSERT_TRUE(harness().BuildWorksheet(Paired()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        const CapturedGraph* graph = Plot({.axis = c.axis});
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        EXPECT_EQ(r.meanAxisKind, c.axis);
        ExpectNear(r.points[1].x, c.x, "x");
        WCHAR title[kLabelTextCapacity] = {};
        GetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
        EXPECT_EQ(std::u16string(title), c.title);
        GetRecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
        EXPECT_EQ(std::u16string(title), u"A - B");
        EXPECT_EQ(BlobInt32(graph->blob, B::MeanAxisKind), c.axis);
        harness().CloseResultsWindows();
    }
}

// The Y range: the line of equality keeps its reference (0, or 1 for
// ratios) in sight, the maximum allowed difference its lines, the
// intervals of the limits their far ends; equal differences give a range
// in increasing order whatever their sign.
TEST_F(BlandAltmanMultipleRuns, TheYRangeHoldsWhatIsDrawn)
{
    // Differences 1.5 .. 2.5 and ratios 0.5 .. 0.8, all on one side of the
    // reference.
    const std::vector<Column> above = {NumberColumn(u"Subject", {1, 1, 2, 2, 3, 3}),
                                       NumberColumn(u"A", {3.5, 4.5, 3.9, 4.0, 4.2, 4.6}),
                                       NumberColumn(u"B", {2, 2, 2, 2, 2, 2.1})};
    const std::vector<Column> below = {NumberColumn(u"Subject", {1, 1, 2, 2, 3, 3}),
                                       NumberColumn(u"A", {1, 1.6, 1.4, 1.5, 1.2, 1.3}),
                                       NumberColumn(u"B", {2, 2, 2, 2, 2, 2})};
    struct Case {
        const char* what;
        const std::vector<Column>* sheet;
        Choices choices;
        double mustHold;
    } cases[] = {
        {"line of equality, differences", &above, {.lineOfEquality = true}, 0.0},
        {"line of equality, ratios", &below, {.ratios = true, .lineOfEquality = true}, 1.0},
        {"maximum allowed difference 5", &above, {.maximum = u"5"}, -5.0},
        {"maximum allowed ratio 4", &below, {.ratios = true, .maximum = u"4"}, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(*c.sheet));
        const CapturedGraph* graph = Plot(c.choices);
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        EXPECT_LE(r.yMinimum, c.mustHold);
        EXPECT_GE(r.yMaximum, c.mustHold);
        const GraphAxisFields y = ReadGraphAxis(*graph->graph, GraphAxis::Y);
        EXPECT_LE(y.start, c.mustHold);
        EXPECT_GE(y.end, c.mustHold);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }

    // The intervals of the limits: their far ends inside the range.
    ASSERT_TRUE(harness().BuildWorksheet(Paired()));
    const CapturedGraph* withBars = Plot({.limitIntervals = true});
    ASSERT_NE(withBars, nullptr);
    EXPECT_LE(RecordOf(*withBars).yMinimum, RecordOf(*withBars).lowerLimitLow);
    EXPECT_GE(RecordOf(*withBars).yMaximum, RecordOf(*withBars).upperLimitHigh);
    EXPECT_EQ(withBars->blob[B::LimitIntervals], 1);
    PaintGraph(*withBars);
    harness().CloseResultsWindows();

    // Every difference -2 (and every difference 3): SD 0, the limits on
    // the mean, the range from half to one and a half times the mean.
    struct Flat {
        double shift, low, high;
    } flats[] = {{-2, -3, -1}, {3, 1.5, 4.5}};
    for (const Flat& f : flats) {
        SCOPED_TRACE(f.shift);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Subject", {1, 1, 2, 2, 3}),
                                              NumberColumn(u"A", {5 + f.shift, 6 + f.shift, 7 + f.shift, 8 + f.shift,
                                                                  9 + f.shift}),
                                              NumberColumn(u"B", {5, 6, 7, 8, 9})}));
        const CapturedGraph* graph = Plot({});
        ASSERT_NE(graph, nullptr);
        const P& r = RecordOf(*graph);
        EXPECT_EQ(r.sd, 0);
        ExpectNear(r.lowerLimit, f.shift, "lower limit");
        ExpectNear(r.upperLimit, f.shift, "upper limit");
        ExpectNear(r.yMinimum, f.low, "Y minimum");
        ExpectNear(r.yMaximum, f.high, "Y maximum");
        const GraphAxisFields y = ReadGraphAxis(*graph->graph, GraphAxis::Y);
        EXPECT_LT(y.start, y.end);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

// Too few data, too few subjects or measurements, a value a ratio cannot
// take and more subjects than the table holds: a page each, no graph, the
// worksheet as it was.
TEST_F(BlandAltmanMultipleRuns, BadInputShowsItsPageAndNoGraph)
{
    std::vector<double> many, manyA, manyB;
    for (int32_t s = 1; s <= 129; ++s)
        for (int32_t k = 0; k < 2; ++k) {
            many.push_back(s);
            manyA.push_back(10 + s + k);
            manyB.push_back(10 + s);
        }
    std::vector<Column> overflow = {NumberColumn(u"Subject", many), NumberColumn(u"A", manyA),
                                    NumberColumn(u"B", manyB)};
    std::vector<Column> overflow128 = overflow;
    for (Column& c : overflow128) c.cells.resize(256);
    std::vector<Column> negative = Paired();
    negative[1].cells[4] = Cell::Number(-4); // row 5
    std::vector<Column> negativeReplicate = Replicates();
    negativeReplicate[1].cells[1] = Cell::Number(-4);
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        Choices choices;
        const char* onPage; // a text of the page
    } cases[] = {
        {"two pairs", {NumberColumn(u"Subject", {1, 1}), NumberColumn(u"A", {1, 2}), NumberColumn(u"B", {1, 3})}, {},
         "2"},
        {"one subject", {NumberColumn(u"Subject", {1, 1, 1}), NumberColumn(u"A", {1, 2, 3}),
                         NumberColumn(u"B", {1, 3, 2})}, {}, "at least two subjects"},
        {"every subject once", {NumberColumn(u"Subject", {1, 2, 3}), NumberColumn(u"A", {1, 2, 3}),
                                NumberColumn(u"B", {1, 3, 2})}, {}, "measured more than once"},
        {"constant, a subject once by B", {NumberColumn(u"Subject", {1, 1, 2, 2, 3}), NumberColumn(u"A", {1, 2, 3, 4, 5}),
                                           NumberColumn(u"B", {1, 2, 3, 4, kNone})}, {.constant = true},
         "measured more than once"},
        {"constant, two values of B", {NumberColumn(u"Subject", {1, 1, 2, 2}), NumberColumn(u"A", {1, 2, 3, 4}),
                                       NumberColumn(u"B", {1, kNone, kNone, 4})}, {.constant = true}, "2"},
        {"ratios, -4 in A (varies)", negative, {.ratios = true}, "5"},
        {"ratios, -4 in A (constant)", negativeReplicate, {.ratios = true, .constant = true}, "A"},
        {"129 subjects", overflow, {}, "127"},
        {"128 subjects", overflow128, {}, "127"},
        {"128 subjects (constant)", overflow128, {.constant = true}, "127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        const std::u16string before = harness().CellText(2, 5);
        EXPECT_EQ(Plot(c.choices), nullptr);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].parsed.CellsText().find(c.onPage), std::string::npos) << capture.pages[0].parsed.CellsText();
        EXPECT_EQ(harness().CellText(2, 5), before);
        harness().CloseResultsWindows();
    }
    // The invalid row names variable A and its row in the varying method.
    ASSERT_TRUE(harness().BuildWorksheet(negative));
    Plot({.ratios = true});
    ASSERT_EQ(capture.pages.size(), 1u);
    EXPECT_EQ(capture.pages[0].parsed.ValueOf(u"Variable:"), u"A") << capture.pages[0].parsed.CellsText();
    EXPECT_NE(capture.pages[0].parsed.CellsText().find("Row: | 5"), std::string::npos)
        << capture.pages[0].parsed.CellsText();
}

// The subjects' markers: each its own series, the 101st the first's again.
TEST(BlandAltmanMarkers, SubjectsBeyondAHundredFoldOntoTheSeries)
{
    EXPECT_EQ(BlandAltmanSubjectSeries(1), 0);
    EXPECT_EQ(BlandAltmanSubjectSeries(100), 99);
    EXPECT_EQ(BlandAltmanSubjectSeries(101), 0);
    EXPECT_EQ(BlandAltmanSubjectSeries(127), 26);
}

// A pop-up names the row of the pair under the mouse; none in the
// constant method, none after the worksheet changed.
TEST_F(BlandAltmanMultipleRuns, PopUpsOfPairsUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet(Paired()));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot({});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const P& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Pair 6 (row 6, subject 2) lies alone.
    const POINT at =
        BlandAltmanDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, r.points[6].x, r.points[6].y);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 6);
    EXPECT_NE(GraphPopupText(*graph).find(u"6"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popup, nullptr);
    EXPECT_EQ(r.popupRow, 0);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popup, nullptr);
    harness().CloseResultsWindows();

    ASSERT_TRUE(harness().BuildWorksheet(Replicates()));
    QvAdvanceTestClock(1);
    const CapturedGraph* constant = Plot({.constant = true});
    ASSERT_NE(constant, nullptr);
    PaintGraph(*constant);
    const P& c = RecordOf(*constant);
    const GraphViewState& v = constant->state->view;
    const POINT subject =
        BlandAltmanDevicePoint(*constant->graph, v.plot, v.xScale, v.yScale, c.points[1].x, c.points[1].y);
    EXPECT_FALSE(ClickGraph(*constant, subject.x, subject.y));
    EXPECT_EQ(c.popup, nullptr);
    QvReleaseTestClock();
}

// The stored block at its offsets; a re-run without edit keeps the scales
// and reads a stored 0.0 as no maximum; an edit rewrites block and name.
TEST_F(BlandAltmanMultipleRuns, StoredBlockAndReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet(Paired()));
    const CapturedGraph* first =
        Plot({.ratios = true, .lineOfEquality = true, .limitIntervals = true, .axis = 3, .maximum = u"1.5",
              .filter = u"Subject<5"});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->item.has_value());
    EXPECT_EQ(first->item->typeId, kBlandAltmanMultipleType);
    EXPECT_EQ(first->item->kind, 1);
    ASSERT_EQ(first->blob.size(), kGraphBlobSize);
    const std::vector<uint8_t>& blob = first->blob;
    EXPECT_EQ(BlockName(blob, B::MethodA), u"A");
    EXPECT_EQ(BlockName(blob, B::MethodB), u"B");
    EXPECT_EQ(BlockName(blob, B::Filter), u"Subject<5");
    EXPECT_EQ(BlockName(blob, B::Subject), u"Subject");
    EXPECT_EQ(BlobReal(blob, B::MaximumDifference), 1.5);
    EXPECT_EQ(BlobInt32(blob, B::DifferenceKind), 3);
    EXPECT_EQ(BlobInt32(blob, B::MeanAxisKind), 3);
    EXPECT_EQ(blob[B::LineOfEquality], 1);
    EXPECT_EQ(blob[B::MeanInterval], 0);
    EXPECT_EQ(blob[B::EstimationMethod], 0);
    EXPECT_EQ(blob[B::LimitIntervals], 1);
    // The filter leaves subject 5 out: 10 pairs of 4 subjects.
    EXPECT_EQ(RecordOf(*first).n, 10);
    EXPECT_EQ(RecordOf(*first).m, 4);
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> stored = blob;
    WriteGraphRecordBytes(*first->graph, stored.data() + kGraphRecordBlockOffset);
    const double yStart = GetRecordDouble(*first->graph, kYStartOffset);
    const Estimates firstFigures = {RecordOf(*first).meanDifference, RecordOf(*first).sd,
                                    RecordOf(*first).lowerLimit,     RecordOf(*first).upperLimit,
                                    RecordOf(*first).lowerLimitLow,  RecordOf(*first).lowerLimitHigh,
                                    RecordOf(*first).upperLimitLow,  RecordOf(*first).upperLimitHigh};
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, stored, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    ExpectEstimates(RecordOf(kept.graphs[0]), firstFigures);
    EXPECT_EQ(RecordOf(kept.graphs[0]).maximumDifference, 1.5);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[0].graph, kYStartOffset), yStart);
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    harness().CloseResultsWindows();

    std::vector<uint8_t> zero = stored;
    SetBlobReal(zero, B::MaximumDifference, 0.0);
    RunCapture unset;
    ASSERT_TRUE(harness().Rerun(item, zero, false, unset));
    ASSERT_EQ(unset.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(unset.graphs[0]).maximumDifference, kMissingReal);
    PaintGraph(unset.graphs[0]);
    harness().CloseResultsWindows();

    // The edit: differences by the constant method without the filter, on
    // the replicate sheet.
    ASSERT_TRUE(harness().BuildWorksheet(Replicates()));
    RunCapture edited;
    QvAnswerDialog(IDD_VARS_BLAND_ALTMAN_MULTIPLE);
    QvAnswerSetCheck(IDC_VARS_BOX_7042, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_VARS_BOX_7040, BST_CHECKED);
    QvAnswerSetCheck(IDC_VARS_BOX_8509, BST_CHECKED);
    QvAnswerSetText(IDC_VARS_CRITERION, u"");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, stored, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    const P& e = RecordOf(edited.graphs[0]);
    EXPECT_EQ(e.estimationMethod, 1);
    EXPECT_EQ(e.differenceKind, 1);
    ExpectNear(e.meanDifference, 0.97916666666666607, "mean");
    EXPECT_EQ(edited.graphs[0].blob[B::EstimationMethod], 1);
    EXPECT_EQ(BlobInt32(edited.graphs[0].blob, B::DifferenceKind), 1);
    EXPECT_EQ(BlockName(edited.graphs[0].blob, B::Filter), u"");
    EXPECT_EQ(edited.graphs[0].item->id, item.id);
}

// Esc at any poll of the varying method's reading, passes and points: no
// graph, no page.
TEST_F(BlandAltmanMultipleRuns, EscStopsTheVaryingMethod)
{
    std::vector<double> s, a, b;
    for (int32_t i = 0; i < 30000; ++i) {
        s.push_back(i % 40);
        a.push_back(std::fmod(i * 7.3, 101.0));
        b.push_back(std::fmod(i * 5.1, 97.0));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Subject", s), NumberColumn(u"A", a), NumberColumn(u"B", b)}));
    // The polls of the computation alone, on a record as the dialog leaves it.
    P record{};
    CopyString(WideSpan(record.methodA), WideView(u"A"));
    CopyString(WideSpan(record.methodB), WideView(u"B"));
    CopyString(WideSpan(record.subject), WideView(u"Subject"));
    record.differenceKind = 1;
    record.maximumDifference = kMissingReal;
    const uint64_t before = LongOperationPollCount();
    ASSERT_TRUE(ComputeBlandAltmanMultipleMeasurements(record));
    EndLongOperation();
    const int32_t polls = static_cast<int32_t>(LongOperationPollCount() - before);
    kBlandAltmanMultipleSpec.release(&record);
    ASSERT_GT(polls, 6);
    for (int32_t poll : {1, polls / 3, 2 * polls / 3, polls}) {
        SCOPED_TRACE(poll);
        PressEscAtPoll(static_cast<uint64_t>(poll));
        EXPECT_EQ(Plot({}), nullptr);
        PressEscAtPoll(0);
        EndLongOperation();
        EXPECT_TRUE(capture.pages.empty());
        harness().CloseResultsWindows();
    }
}

} // namespace
