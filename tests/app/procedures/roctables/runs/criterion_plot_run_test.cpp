// The plot versus criterion values, headless, from its menu command with
// the dialog answered: the points, the direction and every plot kind's
// range and optimum against R (r/criterion_plot.R), the working list of
// prevalences with the sample prevalence (the user's values kept in the
// saved block), the vertical axis rules, the legend and information page,
// the item names and block, the pages of too few cases and too many
// values, the bands without memory, and re-runs with and without the
// dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/probability/incomplete_gamma.h"
#include "app/procedures/roctables/criterion_plot.h"
#include "app/procedures/roctables/criterion_plot_graph.h"
#include "app/statsupport/roc_curve.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
namespace B = CriterionPlotBlob;

// The group fixture of the dot diagram: negatives first, then positives.
const std::vector<double> kNegatives = {12.1, 14.3, 9.8, 11.0, 15.2, 13.7, 10.4, 16.8, 12.9, 11.7};
const std::vector<double> kPositives = {15.9, 18.2, 13.1, 20.4, 17.3, 14.8, 19.6, 16.1};

struct Sheet {
    std::vector<double> x, g;
};

Sheet Groups(const std::vector<double>& negatives, const std::vector<double>& positives)
{
    Sheet s;
    for (double v : negatives) {
        s.x.push_back(v);
        s.g.push_back(0);
    }
    for (double v : positives) {
        s.x.push_back(v);
        s.g.push_back(1);
    }
    return s;
}

// n negatives 1..n and m positives n+1..n+m.
Sheet Counted(int32_t n, int32_t m)
{
    std::vector<double> negatives, positives;
    for (int32_t i = 1; i <= n; ++i) negatives.push_back(i);
    for (int32_t i = 1; i <= m; ++i) positives.push_back(n + i);
    return Groups(negatives, positives);
}

std::u16string Text(const WCHAR* text) { return std::u16string(text); }

double BlobDouble(const std::vector<uint8_t>& blob, uint32_t offset)
{
    double v = 0;
    std::memcpy(&v, blob.data() + offset, sizeof v);
    return v;
}

uint32_t BlobU32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, blob.data() + offset, sizeof v);
    return v;
}

void PutBlobDouble(std::vector<uint8_t>& blob, uint32_t offset, double v) { std::memcpy(blob.data() + offset, &v, 8); }

// What the dialog is given.
struct Answer {
    int32_t kind = 0;
    int32_t display = 0;  // 0 none, 1 error bars, 2 bands
    std::vector<double> prevalences;  // up to four
    std::vector<double> costs;        // FP, FN, TP, TN; empty: as the dialog shows them
    bool relative = false;
    bool sample = false;
    bool log = false;
    std::u16string filter;
};

void SetNumber(HWND d, int32_t id, double v)
{
    if (v == kMissingReal) {
        SetDlgItemTextW(d, id, u"");
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    const std::string s(text);
    SetDlgItemTextW(d, id, std::u16string(s.begin(), s.end()).c_str());
}

void Fill(HWND d, const Answer& a)
{
    SetDlgItemTextW(d, IDC_VARS_NAME_1, u"x");
    SetDlgItemTextW(d, IDC_VARS_NAME_7, u"g");
    SetDlgItemTextW(d, IDC_VARS_CRITERION, a.filter.c_str());
    const struct {
        int32_t id, kind;
    } kinds[] = {{IDC_VARS_BOX_7040, 0}, {IDC_VARS_BOX_7041, 1}, {IDC_VARS_BOX_7042, 3}, {IDC_VARS_BOX_7043, 4},
                 {IDC_VARS_BOX_7157, 5}, {IDC_VARS_BOX_7381, 6}, {IDC_VARS_BOX_24710, 2}};
    for (auto k : kinds) CheckDlgButton(d, k.id, k.kind == a.kind ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_VARS_RADIO_7382, a.display == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_VARS_RADIO_7383, a.display == 2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_VARS_RADIO_7384, a.display == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_VARS_BOX_7430, a.log ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_VARS_BOX_7050, a.relative ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(d, IDC_VARS_BOX_7051, a.sample ? BST_CHECKED : BST_UNCHECKED);
    const int32_t prevalenceIds[] = {IDC_VARS_NUMBER_7044, IDC_VARS_NUMBER_7131, IDC_VARS_NUMBER_7132,
                                     IDC_VARS_NUMBER_7133};
    for (size_t i = 0; i < 4; ++i)
        SetNumber(d, prevalenceIds[i], i < a.prevalences.size() ? a.prevalences[i] : kMissingReal);
    const int32_t costIds[] = {IDC_VARS_NUMBER_7045, IDC_VARS_NUMBER_7128, IDC_VARS_NUMBER_7129, IDC_VARS_NUMBER_7130};
    for (size_t i = 0; i < a.costs.size() && i < 4; ++i) SetNumber(d, costIds[i], a.costs[i]);
}

class CriterionPlotRuns : public ProcedureTest {
protected:
    void Build(const Sheet& s)
    {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", s.x), NumberColumn(u"g", s.g)}));
    }
    const CapturedGraph* Run(RunCapture& run, const Answer& a, bool cancel = false)
    {
        harness().RunMenuCommand(
            ID_GRAPHS_PLOT_VERSUS_CRITERION_VALUES, IDD_VARS_CRITERION_PLOT, run, [&](HWND d) { Fill(d, a); },
            cancel);
        return run.LastGraph();
    }
    static CriterionPlotParams& Record(const CapturedGraph& g)
    {
        return *static_cast<CriterionPlotParams*>(g.parameters);
    }
    static std::vector<double> Working(const CriterionPlotParams& p)
    {
        return std::vector<double>(p.workingPrevalences, p.workingPrevalences + p.workingCount);
    }
    static std::vector<std::u16string> Legend(const CriterionPlotParams& p)
    {
        std::vector<std::u16string> texts;
        for (int32_t s = 0; s < p.workingCount; ++s) {
            WCHAR text[kNameCapacity] = {};
            ComposeCriterionPlotPrevalenceText(p, s, WideSpan(text));
            texts.push_back(Text(text));
        }
        return texts;
    }
};

// R: sens = mean(pos > c), spec = mean(neg <= c) over the sorted distinct
// values, point 1 below every value; which.max(abs(J)).
TEST_F(CriterionPlotRuns, PointsAndDirectionAgainstR)
{
    struct PointCase {
        int32_t k;
        double criterion, sensitivity, specificity;
    };
    const PointCase plain[] = {
        {1, kBelowAllCriterion, 1.0, 0.0}, {6, 12.1, 1.0, 0.5}, {12, 15.2, 0.75, 0.9}, {19, 20.4, 0.0, 1.0}};
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "groups exchanged" : "positives higher");
        Build(turned ? Groups(kPositives, kNegatives) : Groups(kNegatives, kPositives));
        RunCapture run;
        const CapturedGraph* graph = Run(run, Answer{});
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(run.pages.empty());
        EXPECT_EQ(graph->state->graphType, kCriterionPlotGraphType);
        const CriterionPlotParams& p = Record(*graph);
        ASSERT_EQ(p.pointCount, 19);
        EXPECT_EQ(Text(p.directionText), turned ? u"<=" : u">");
        EXPECT_EQ(p.optimalPointIndex, 10);
        EXPECT_EQ(p.optimalCriterion, 14.3);
        for (const PointCase& c : plain) {
            SCOPED_TRACE(c.k);
            EXPECT_EQ(p.points[c.k].Value, c.criterion);
            // Turned, the positives are the old negatives at or below c.
            EXPECT_NEAR(PointSensitivity(p, c.k), turned ? c.specificity : c.sensitivity, 1e-15);
            EXPECT_NEAR(PointSpecificity(p, c.k), turned ? c.sensitivity : c.specificity, 1e-15);
        }
        EXPECT_EQ(p.valueMinimum, 0.0);
        EXPECT_EQ(p.valueMaximum, 100.0);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

// Each kind's range and optimum against r/criterion_plot.R, and the
// vertical axis it gets.
TEST_F(CriterionPlotRuns, RangesOptimaAndAxesByKind)
{
    struct KindCase {
        const char* what;
        Answer answer;
        double low, high;                  // value range
        std::vector<double> best, criteria;  // per working slot
        double axisStart, axisEnd;         // kMissingReal: chosen, not fixed
    };
    const double M = kMissingReal;
    const KindCase cases[] = {
        {"cost at 30%, costs 1 2 0.5 0.25", {1, 0, {30}, {1, 2, 0.5, 0.25}}, 0.48625, 0.85, {0.48625}, {14.3}, M, M},
        {"relative cost at 30%", {1, 0, {30}, {1, 2, 0.5, 0.25}, true}, 0.215, 0.7, {0.215}, {14.3}, M, M},
        {"accuracy at 10% and 50%", {3, 0, {50, 10}}, 0.1, 0.95, {0.95, 0.8375}, {16.8, 14.3}, 0.0, 1.0},
        {"positive predictive value at 20%", {4, 0, {20}}, 20, 100, {}, {}, 0.0, 100.0},
        {"Youden index", {6}, 0.0, 0.675, {0.675}, {14.3}, 0.0, 1.0},
        {"likelihood ratios (log10)", {2, 1}, -1.6137154999614347, 1.7010782555600374, {}, {}, M, M},
    };
    Build(Groups(kNegatives, kPositives));
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunCapture run;
        const CapturedGraph* graph = Run(run, c.answer);
        ASSERT_NE(graph, nullptr);
        const CriterionPlotParams& p = Record(*graph);
        EXPECT_NEAR(p.valueMinimum, c.low, 1e-12);
        EXPECT_NEAR(p.valueMaximum, c.high, 1e-12);
        for (size_t s = 0; s < c.best.size(); ++s) {
            EXPECT_NEAR(p.bestValues[s], c.best[s], 1e-12) << s;
            EXPECT_EQ(p.bestCriteria[s], c.criteria[s]) << s;
        }
        const double start = GetRecordDouble(*graph->graph, kYStartOffset);
        const double end = GetRecordDouble(*graph->graph, kYEndOffset);
        if (c.axisStart != M) {
            EXPECT_EQ(start, c.axisStart);
            EXPECT_EQ(end, c.axisEnd);
        } else {
            EXPECT_LE(start, c.low);
            EXPECT_GE(end, c.high);
        }
        EXPECT_EQ(GetRecordInt32(*graph->graph, kYScaleKindOffset),
                  c.answer.kind == 2 ? kScaleLogarithmic : kScaleLinear);
        PaintGraph(*graph);
        harness().CloseResultsWindows();
    }
}

// R: p = 0.2, ppv = 100 p sens / (p sens + (1 - p)(1 - spec)); the
// likelihood ratios and their limits exp(log(lr) +- 1.96 se) at point 12;
// binom.test(5, 8) and binom.test(7, 10) for the error bars.
TEST_F(CriterionPlotRuns, PointFormulasAgainstR)
{
    Build(Groups(kNegatives, kPositives));
    RunCapture run;
    const CapturedGraph* graph = Run(run, Answer{4, 0, {20}});
    ASSERT_NE(graph, nullptr);
    const CriterionPlotParams& p = Record(*graph);
    double v = 0;
    ASSERT_TRUE(PrevalenceCurveValue(p, 4, 20, 6, v));
    EXPECT_NEAR(v, 33.333333333333329, 1e-12);
    ASSERT_TRUE(PrevalenceCurveValue(p, 5, 20, 6, v));
    EXPECT_NEAR(v, 100.0, 1e-12);
    // Point 1 calls everything positive: no negative predictive value.
    EXPECT_FALSE(PrevalenceCurveValue(p, 5, 20, 1, v));
    // The last point calls everything negative: no positive one.
    EXPECT_FALSE(PrevalenceCurveValue(p, 4, 20, 19, v));

    double ratio = 0, se = 0;
    ASSERT_TRUE(LikelihoodRatioAt(p, 0, 12, ratio, se));
    EXPECT_NEAR(ratio, 7.5000000000000018, 1e-12);
    EXPECT_NEAR(std::exp(std::log(ratio) - 1.96 * se), 1.1195520028324768, 1e-12);
    EXPECT_NEAR(std::exp(std::log(ratio) + 1.96 * se), 50.243311483242429, 1e-12);
    ASSERT_TRUE(LikelihoodRatioAt(p, 1, 12, ratio, se));
    EXPECT_NEAR(ratio, 0.27777777777777779, 1e-12);
    EXPECT_NEAR(std::exp(std::log(ratio) - 1.96 * se), 0.082180642136818138, 1e-12);
    EXPECT_NEAR(std::exp(std::log(ratio) + 1.96 * se), 0.93891325038200779, 1e-12);
    // Undefined: LR+ with spec 1 (the last point), LR- with sens 1 (point 6).
    EXPECT_FALSE(LikelihoodRatioAt(p, 0, 19, ratio, se));
    EXPECT_FALSE(LikelihoodRatioAt(p, 1, 6, ratio, se));

    double lower = 0, upper = 0;
    BinomialExactConfidenceInterval(95.0, 8, 5.0 / 8, lower, upper);
    EXPECT_NEAR(lower, 0.24486321636655164, 1e-10);
    EXPECT_NEAR(upper, 0.91476658586274640, 1e-10);
    BinomialExactConfidenceInterval(95.0, 10, 0.7, lower, upper);
    EXPECT_NEAR(lower, 0.34754714994000269, 1e-10);
    EXPECT_NEAR(upper, 0.93326048882226553, 1e-10);
    harness().CloseResultsWindows();
}

// The sample prevalence joins a working list; the user's prevalences stay
// as given in the record and the block, and a re-run on changed data takes
// the new sample prevalence.
TEST_F(CriterionPlotRuns, TheSamplePrevalenceNeverReplacesAUserPrevalence)
{
    Build(Counted(12, 4));  // 25% positive
    RunCapture run;
    const CapturedGraph* graph = Run(run, Answer{1, 0, {40, 10, 30, 20}, {}, false, true});
    ASSERT_NE(graph, nullptr);
    const CriterionPlotParams& p = Record(*graph);
    EXPECT_EQ(p.samplePrevalence, 25.0);
    EXPECT_EQ(Working(p), (std::vector<double>{10, 20, 25, 30, 40}));
    EXPECT_EQ(Legend(p), (std::vector<std::u16string>{u"10 %", u"20 %", u"25 % (*)", u"30 %", u"40 %"}));
    EXPECT_EQ(std::vector<double>(p.prevalences, p.prevalences + 4), (std::vector<double>{10, 20, 30, 40}));
    ASSERT_NE(graph->item, std::nullopt);
    const std::vector<uint8_t> blob = graph->blob;
    EXPECT_EQ(BlobDouble(blob, B::Prevalence1), 10.0);
    EXPECT_EQ(BlobDouble(blob, B::Prevalence2), 20.0);
    EXPECT_EQ(BlobDouble(blob, B::Prevalence3), 30.0);
    EXPECT_EQ(BlobDouble(blob, B::Prevalence4), 40.0);
    EXPECT_EQ(blob[B::IncludeSamplePrevalence], 1);
    PaintGraph(*graph);
    const CapturedPage info = OpenGraphInformation(*graph);
    const std::string cells = info.parsed.CellsText();
    for (const char* text : {"Prevalence 10 %", "Prevalence 25 % (*)", "Prevalence 40 %", "Minimum",
                             "Associated criterion"})
        EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << cells;
    const SavedAnalysis item = *graph->item;
    harness().CloseResultsWindows();

    Build(Counted(13, 7));  // 35% positive
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_NE(rerun.LastGraph(), nullptr);
    EXPECT_EQ(Working(Record(*rerun.LastGraph())), (std::vector<double>{10, 20, 30, 35, 40}));
    harness().CloseResultsWindows();
}

TEST_F(CriterionPlotRuns, APrevalenceAlmostEqualToTheSampleAddsNoCurve)
{
    Build(Counted(12, 4));
    RunCapture run;
    const CapturedGraph* graph = Run(run, Answer{3, 0, {25}, {}, false, true});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Working(Record(*graph)), (std::vector<double>{25}));
    EXPECT_EQ(Legend(Record(*graph)), (std::vector<std::u16string>{u"25 % (*)"}));
    ASSERT_NE(graph->item, std::nullopt);
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();

    // Stored prevalences of 0 and -5 count as empty; two units in the last
    // place above 25 is almost the sample prevalence but not equal to it:
    // no curve added, and no mark.
    const double almost = std::nextafter(std::nextafter(25.0, 30.0), 30.0);
    PutBlobDouble(blob, B::Prevalence1, 0.0);
    PutBlobDouble(blob, B::Prevalence2, -5.0);
    PutBlobDouble(blob, B::Prevalence3, almost);
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_NE(rerun.LastGraph(), nullptr);
    const CriterionPlotParams& p = Record(*rerun.LastGraph());
    EXPECT_EQ(Working(p), (std::vector<double>{almost}));
    EXPECT_EQ(Legend(p), (std::vector<std::u16string>{u"25 %"}));
    EXPECT_EQ(p.prevalences[0], almost);
    EXPECT_EQ(p.prevalences[1], kMissingReal);
    EXPECT_EQ(p.prevalences[2], kMissingReal);
    harness().CloseResultsWindows();
}

// A Youden index below 0 somewhere takes the axis off the fixed 0..1.
TEST_F(CriterionPlotRuns, ANegativeYoudenIndexChoosesTheAxis)
{
    Build(Groups({2, 3}, {1, 4, 5, 6}));
    RunCapture run;
    const CapturedGraph* graph = Run(run, Answer{6});
    ASSERT_NE(graph, nullptr);
    const CriterionPlotParams& p = Record(*graph);
    EXPECT_EQ(Text(p.directionText), u">");
    EXPECT_NEAR(p.valueMinimum, -0.25, 1e-15);
    EXPECT_NEAR(p.valueMaximum, 0.75, 1e-15);
    EXPECT_LE(GetRecordDouble(*graph->graph, kYStartOffset), -0.25);
    EXPECT_EQ(GetRecordDouble(*graph->graph, kYDataMinimumOffset), -0.25);
    PaintGraph(*graph);
    const std::string cells = OpenGraphInformation(*graph).parsed.CellsText();
    EXPECT_NE(cells.find("Maximum | 0.75"), std::string::npos) << cells;
    EXPECT_NE(cells.find(">3"), std::string::npos) << cells;
    harness().CloseResultsWindows();
}

TEST_F(CriterionPlotRuns, ItemNamesAndBlockByKind)
{
    struct NameCase {
        Answer answer;
        std::u16string name;
    };
    const NameCase cases[] = {
        {{0, 2, {}, {}, false, false, false, u"x>0"}, u"x - Sensitivity and specificity, x>0"},
        {{1, 0, {30}}, u"x - Cost"},
        {{1, 0, {30}, {}, true}, u"x - Relative cost"},
        {{2, 1}, u"x - Likelihood ratio"},
        {{3, 0, {30}}, u"x - Accuracy"},
        {{4, 0, {30}}, u"x - Positive predictive value"},
        {{5, 0, {30}}, u"x - Negative predictive value"},
        {{6}, u"x - Youden index"},
    };
    Build(Groups(kNegatives, kPositives));
    for (const NameCase& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        RunCapture run;
        const CapturedGraph* graph = Run(run, c.answer);
        ASSERT_NE(graph, nullptr);
        ASSERT_NE(graph->item, std::nullopt);
        EXPECT_EQ(graph->item->typeId, kCriterionPlotType);
        EXPECT_EQ(graph->item->kind, 1);
        EXPECT_EQ(Text(graph->item->name), c.name);
        const std::vector<uint8_t>& blob = graph->blob;
        ASSERT_EQ(blob.size(), 44744u);
        EXPECT_EQ(BlobU32(blob, B::PlotKind), static_cast<uint32_t>(c.answer.kind));
        EXPECT_EQ(BlobU32(blob, B::ConfidenceDisplay), static_cast<uint32_t>(c.answer.display));
        EXPECT_EQ(blob[B::RelativeCosts], c.answer.relative ? 1 : 0);
        EXPECT_EQ(BlobDouble(blob, B::FalsePositiveCost), 1.0);
        EXPECT_EQ(BlobDouble(blob, B::FalseNegativeCost), 1.0);
        EXPECT_EQ(BlobDouble(blob, B::TruePositiveCost), 0.0);
        EXPECT_EQ(BlobDouble(blob, B::Prevalence1), c.answer.prevalences.empty() ? kMissingReal : 30.0);
        EXPECT_EQ(BlobDouble(blob, B::Prevalence2), kMissingReal);
        harness().CloseResultsWindows();
    }
}

TEST_F(CriterionPlotRuns, PagesOfTooFewCasesAndTooManyValues)
{
    Build(Groups({1}, {2, 3}));
    {
        RunCapture run;
        EXPECT_EQ(Run(run, Answer{}), nullptr);
        ASSERT_EQ(run.pages.size(), 1u);
        const std::string text = run.pages[0].parsed.CellsText() + run.pages[0].html;
        EXPECT_NE(text.find("Plot versus criterion values"), std::string::npos) << text;
        harness().CloseResultsWindows();
    }
    Build(Groups(kNegatives, kPositives));
    SetCriterionPlotPointLimitForTesting(10);
    RunCapture run;
    EXPECT_EQ(Run(run, Answer{6}), nullptr);
    SetCriterionPlotPointLimitForTesting(0);
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_NE(run.pages[0].parsed.CellsText().find("10"), std::string::npos);
    harness().CloseResultsWindows();
}

// Bands without memory: drawn without limits, and the display stays 0.
TEST_F(CriterionPlotRuns, BandsWithoutMemoryDropToNoLimits)
{
    Build(Groups(kNegatives, kPositives));
    for (int32_t kind : {0, 2}) {
        SCOPED_TRACE(kind);
        RunCapture run;
        const CapturedGraph* graph = Run(run, Answer{kind, 2});
        ASSERT_NE(graph, nullptr);
        PaintGraph(*graph);
        EXPECT_EQ(Record(*graph).confidenceDisplay, 2);
        FailCriterionPlotBandsForTesting(true);
        InvalidateRect(graph->window, nullptr, FALSE);
        DiscardGraphCache(graph->state);
        PaintGraph(*graph);
        FailCriterionPlotBandsForTesting(false);
        EXPECT_EQ(Record(*graph).confidenceDisplay, 0);
        DiscardGraphCache(graph->state);
        PaintGraph(*graph);
        EXPECT_EQ(Record(*graph).confidenceDisplay, 0);
        harness().CloseResultsWindows();
    }
}

// Re-runs: a stored scale kept while the values fit it; stored costs of 0
// read as 1; with the dialog a new kind renames the item; Cancel runs
// nothing.
TEST_F(CriterionPlotRuns, ReRuns)
{
    Build(Groups(kNegatives, kPositives));
    RunCapture run;
    const CapturedGraph* graph = Run(run, Answer{1, 0, {30}, {1, 2, 0.5, 0.25}});
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->item, std::nullopt);
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();

    struct AxisCase {
        double start, step;
        int32_t ticks;
        bool kept;
    };
    for (const AxisCase& a : {AxisCase{0, 0.25, 5, true}, AxisCase{0.6, 0.07, 3, false}}) {
        GraphRecord stored{};
        ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
        SetRecordDouble(stored, kYStartOffset, a.start);
        SetRecordDouble(stored, kYStepOffset, a.step);
        SetRecordDouble(stored, kYEndOffset, a.start + a.step * (a.ticks - 1));
        SetRecordInt32(stored, kYTickCountOffset, a.ticks);
        std::vector<uint8_t> edited = blob;
        WriteGraphRecordBytes(stored, edited.data() + B::Graph);
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, edited, false, rerun));
        const CapturedGraph* again = rerun.LastGraph();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(GetRecordDouble(*again->graph, kYStartOffset) == a.start, a.kept) << a.start;
        EXPECT_EQ(GetRecordDouble(*again->graph, kYStepOffset) == a.step, a.kept) << a.step;
        harness().CloseResultsWindows();
    }

    std::vector<uint8_t> zero = blob;
    PutBlobDouble(zero, B::FalsePositiveCost, 0.0);
    PutBlobDouble(zero, B::FalseNegativeCost, 0.0);
    RunCapture zeroRun;
    ASSERT_TRUE(harness().Rerun(item, zero, false, zeroRun));
    ASSERT_NE(zeroRun.LastGraph(), nullptr);
    EXPECT_EQ(Record(*zeroRun.LastGraph()).falsePositiveCost, 1.0);
    EXPECT_EQ(Record(*zeroRun.LastGraph()).falseNegativeCost, 1.0);
    EXPECT_EQ(Record(*zeroRun.LastGraph()).truePositiveCost, 0.5);
    harness().CloseResultsWindows();

    RunCapture edited;
    QvAnswerDialog(IDD_VARS_CRITERION_PLOT);
    QvAnswerSetCheck(IDC_VARS_BOX_7041, BST_UNCHECKED);
    QvAnswerSetCheck(IDC_VARS_BOX_7381, BST_CHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_NE(edited.LastGraph(), nullptr);
    ASSERT_NE(edited.LastGraph()->item, std::nullopt);
    EXPECT_EQ(Text(edited.LastGraph()->item->name), u"x - Youden index");
    harness().CloseResultsWindows();

    RunCapture cancelled;
    QvAnswerDialog(IDD_VARS_CRITERION_PLOT);
    QvAnswerCancel();
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_EQ(cancelled.LastGraph(), nullptr);
}

// Kinds 1, 3, 4 and 5 with no prevalence (only possible from a stored
// block) draw the frame on the kind's fixed axis and no curve.
TEST_F(CriterionPlotRuns, WithoutPrevalencesTheFixedAxis)
{
    Build(Groups(kNegatives, kPositives));
    RunCapture run;
    const CapturedGraph* graph = Run(run, Answer{3, 0, {30}});
    ASSERT_NE(graph, nullptr);
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();
    for (uint32_t kind : {1u, 3u}) {
        SCOPED_TRACE(kind);
        std::memcpy(blob.data() + B::PlotKind, &kind, 4);
        PutBlobDouble(blob, B::Prevalence1, kMissingReal);
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
        const CapturedGraph* again = rerun.LastGraph();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Record(*again).workingCount, 0);
        PaintGraph(*again);
        harness().CloseResultsWindows();
    }
}

// The pictures of the four main drawings, for looking at.
TEST_F(CriterionPlotRuns, PicturesOfTheDrawings)
{
    Build(Groups(kNegatives, kPositives));
    const struct {
        Answer answer;
        const char* file;
    } shots[] = {{{0, 2}, "bands"}, {{1, 0, {10, 30, 60}}, "cost"}, {{2, 1}, "ratios"}, {{6}, "youden"}};
    for (const auto& s : shots) {
        RunCapture run;
        const CapturedGraph* graph = Run(run, s.answer);
        ASSERT_NE(graph, nullptr);
        PaintGraph(*graph);
        const char* folder = std::getenv("QV_CRITERION_PLOT_SHOTS");
        const std::string path = (folder ? std::string(folder) : qvtest::ConfigFolder()) + "/" + s.file + ".png";
        EXPECT_TRUE(SaveGraphPicture(*graph, path));
        harness().CloseResultsWindows();
    }
}

} // namespace
