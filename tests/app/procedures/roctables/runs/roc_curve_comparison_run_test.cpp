// The comparison of ROC curves, headless: the areas and their DeLong and
// Hanley-McNeil pair statistics against R, the report's cells, the script
// line "COMPAREROCC" and its keywords, the menu with the dialog of kind 16,
// the stored block at its offsets and its re-runs, too few cases, Esc and
// the graph window.
//
// Expected numbers: tests/app/procedures/roctables/r/roc_curve_comparison.R
// (R 4.2, pROC 1.18), the call beside each table. The fixture has 14 usable
// rows, 7 positives and 7 negatives interleaved, and two rows every
// variable drops (a text in x2, x1 empty); x5 is x1 again and x3 a variable
// whose lower values mean positive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/probability/probability.h"
#include "app/procedures/roctables/roc_curve_comparison.h"
#include "app/procedures/roctables/roc_curve_comparison_graph.h"
#include "app/procedures/roctables/roc_curve_comparison_report.h"
#include "app/statsupport/statistical_tables.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
namespace B = RocCurveComparisonBlob;
using S = ScriptSetting;

constexpr double kMissing = 1.7976931348623157e308;

Column Numbers(std::u16string name, std::vector<double> values, Cell last1, Cell last2)
{
    Column c = NumberColumn(std::move(name), values);
    c.cells.push_back(std::move(last1));
    c.cells.push_back(std::move(last2));
    return c;
}

std::u16string TextAt(const std::vector<uint8_t>& b, uint32_t at)
{
    std::u16string s;
    for (uint32_t i = at; b[i] != 0 || b[i + 1] != 0; i += 2) s.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
    return s;
}

class RocCurveComparisonRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        const std::vector<double> g = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
        const std::vector<double> x1 = {5, 3, 7, 5, 7, 6, 9, 4, 6, 7, 8, 2, 6, 5};
        const std::vector<double> x2 = {2.1, 2.0, 3.5, 2.9, 3.3, 1.5, 4.0, 3.3, 2.8, 2.2, 3.1, 1.8, 2.5, 2.6};
        const std::vector<double> x3 = {1, 4, 3, 2, 2, 5, 4, 6, 1, 3, 2, 5, 5, 4};
        const std::vector<double> one(14, 3.0);
        ASSERT_TRUE(harness().BuildWorksheet({
            Numbers(u"x1", x1, Cell::Number(9), Cell::Empty()),
            Numbers(u"x2", x2, Cell::Text(u"n/a"), Cell::Number(1)),
            Numbers(u"x3", x3, Cell::Number(1), Cell::Number(1)),
            Numbers(u"x5", x1, Cell::Number(9), Cell::Number(1)),
            Numbers(u"g", g, Cell::Number(1), Cell::Number(0)),
            Numbers(u"flat", one, Cell::Number(3), Cell::Number(3)),
        }));
        WriteScriptSetting(S::RocComparisonShowGraph, 1);
        WriteScriptSetting(S::RocMethod, 1);
        WriteScriptSetting(S::RocCiMethod, 0);
        WriteScriptSetting(S::RocMarkPoints, 0);
        WriteScriptSetting(S::RocMarkOptimalPoint, 1);
    }
    void TearDown() override
    {
        WriteScriptSetting(S::RocComparisonShowGraph, 1);
        WriteScriptSetting(S::RocMethod, 1);
        WriteScriptSetting(S::RocCiMethod, 0);
        WriteScriptSetting(S::RocMarkPoints, 0);
        WriteScriptSetting(S::RocMarkOptimalPoint, 0);
        ProcedureTest::TearDown();
    }
    // A line over the variables and the classification g.
    void Line(const std::vector<std::u16string>& variables, const std::vector<Parameter>& extra = {})
    {
        std::vector<Parameter> line;
        for (size_t i = 0; i < variables.size(); ++i)
            line.push_back({u"COVARIATE" + std::u16string(1, static_cast<char16_t>(u'1' + i)), variables[i]});
        line.push_back({u"FACTOR", u"g"});
        line.insert(line.end(), extra.begin(), extra.end());
        RunIntoCapture(u"COMPAREROCC", line);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
    }
    const RocComparisonParameters* Record() const
    {
        const CapturedGraph* g = capture.LastGraph();
        return g ? static_cast<const RocComparisonParameters*>(g->parameters) : nullptr;
    }
};

// roc(controls = x[neg], cases = x[pos], direction = "<") (x3: ">"), auc and
// sqrt(var(r, method = "delong")).
struct AreaRow {
    double area;
    double se;
    const char16_t* direction;
};
const AreaRow kDeLongAreas[] = {
    {0.85714285714285721, 0.09980544728653884, u">"},
    {0.78571428571428570, 0.12662932291827406, u">"},
    {0.78571428571428570, 0.12566634831232087, u"<="},
};

// sqrt(var(a) + var(b) - 2 * pROC::cov(a, b, method = "delong")) and
// roc.test(a, b, method = "delong", paired = TRUE): |z| and P.
struct PairRow {
    int32_t c, d;
    double difference, se, z, p;
};
const PairRow kDeLongPairs[] = {
    {0, 1, 0.071428571428571508, 0.144547818781467885, 0.494151845601762063, 0.621198945056130825},
    {0, 2, 0.071428571428571508, 0.156647332512509591, 0.455983324343344487, 0.648401969671734357},
    {1, 2, 0.0, 0.17356939894113027, 0.0, 1.0},
};

TEST_F(RocCurveComparisonRuns, DeLongAreasAndPairsAgreeWithR)
{
    Line({u"x1", u"x2", u"x3"});
    const RocComparisonParameters* p = Record();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->caseCount, 14);
    EXPECT_EQ(p->positiveCount, 7);
    EXPECT_EQ(p->negativeCount, 7);
    ASSERT_EQ(p->curveCount, 3);
    for (int32_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(p->curves[c]->area, kDeLongAreas[c].area, 1e-14);
        EXPECT_NEAR(p->curves[c]->standardError, kDeLongAreas[c].se, 1e-12);
        EXPECT_EQ(std::u16string(p->curves[c]->direction), kDeLongAreas[c].direction);
    }
    for (const PairRow& row : kDeLongPairs) {
        SCOPED_TRACE(std::to_string(row.c) + "~" + std::to_string(row.d));
        const double se = p->pairStatistics[row.c][row.d].differenceStandardError;
        const double d = std::fabs(p->curves[row.c]->area - p->curves[row.d]->area);
        EXPECT_NEAR(d, row.difference, 1e-14);
        EXPECT_NEAR(se, row.se, 1e-12);
        EXPECT_NEAR(RocDifferenceZ(d, se), row.z, 1e-10);
        EXPECT_NEAR(RocDifferenceP(d, se), row.p, 1e-10);
    }
}

// The report's cells: areas with their exact intervals (qbeta with x =
// area x 14), each pair's D, SE, D +- 1.96 SE, z and P.
TEST_F(RocCurveComparisonRuns, ReportCells)
{
    Line({u"x1", u"x2", u"x3"});
    ASSERT_EQ(capture.pages.size(), 1u);
    const ParsedPage& page = capture.pages[0].parsed;
    const std::string cells = page.CellsText();
    // qbeta(0.025, x, n - x + 1), qbeta(0.975, x + 1, n - x).
    const auto* x1 = page.FindRow(u"x1");
    ASSERT_NE(x1, nullptr) << cells;
    ASSERT_EQ(x1->size(), 4u) << cells;
    EXPECT_EQ((*x1)[1], Fmt(0.857142857142857, 3));
    EXPECT_EQ((*x1)[2], Fmt(0.0998054472865388, 3));
    EXPECT_EQ((*x1)[3], Interval(0.57187083909030101, 0.98220548451680845, 3));
    const auto* x2 = page.FindRow(u"x2");
    ASSERT_NE(x2, nullptr) << cells;
    EXPECT_EQ((*x2)[3], Interval(0.49202432295152809, 0.95342071211013268, 3));
    EXPECT_NE(cells.find("x1 ~ x2"), std::string::npos) << cells;
    const std::vector<std::vector<std::u16string>> differences = RowsOf(page, u"Difference between areas");
    ASSERT_EQ(differences.size(), 3u) << cells;
    EXPECT_EQ(differences[0][1], Fmt(0.0714285714285715, 3));
    const std::vector<std::vector<std::u16string>> intervals = RowsOf(page, u"95% confidence interval");
    ASSERT_EQ(intervals.size(), 3u);
    EXPECT_EQ(intervals[0][1], Interval(-0.211885153383105540, 0.354742296240248556, 3));
    const std::vector<std::vector<std::u16string>> z = RowsOf(page, u"z statistic");
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[0][1], Fmt(0.494151845601762063, 3));
    const std::vector<std::vector<std::u16string>> p = RowsOf(page, u"Significance level");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0][1], AsCell(PValueCell(true, 0.621198945056130825)));
    EXPECT_EQ(p[2][1], AsCell(PValueCell(true, 1.0)));
    EXPECT_TRUE(Has(capture.pages[0], "DeLong&nbsp;et&nbsp;al.,&nbsp;1988"));
}

// Two identical variables: the variance of the difference is 0, so no z
// row and P = 1.
TEST_F(RocCurveComparisonRuns, IdenticalVariablesHaveNoDifference)
{
    Line({u"x1", u"x5"});
    const RocComparisonParameters* p = Record();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pairStatistics[0][1].differenceStandardError, 0.0);
    const ParsedPage& page = capture.pages[0].parsed;
    EXPECT_TRUE(RowsOf(page, u"z statistic").empty());
    const auto rows = RowsOf(page, u"Significance level");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], AsCell(PValueCell(true, 1.0)));
}

// cor(a[k], b[k], method = "spearman") over the positives and the
// negatives. The pairs are computed (2, 3), then (1, 2), then (1, 3): each
// on copies, so the last still sees its cases together.
struct RankRow {
    int32_t c, d;
    double positive, negative;
};
const RankRow kRanks[] = {
    {0, 1, 0.872871560943969560, 0.018018749253911177},
    {0, 2, 0.444444444444444531, -0.412861411922385346},
    {1, 2, 0.418250956285652120, -0.163663417676994299},
};

TEST_F(RocCurveComparisonRuns, HanleyMcNeilRankCorrelationsAgreeWithR)
{
    Line({u"x1", u"x2", u"x3"}, {{u"ROCC_METHOD", u"HANLEY"}});
    const RocComparisonParameters* p = Record();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->standardErrorMethod, kRocComparisonHanleyMcNeil);
    for (const RankRow& row : kRanks) {
        SCOPED_TRACE(std::to_string(row.c) + "~" + std::to_string(row.d));
        const RocPairStatistics& s = p->pairStatistics[row.c][row.d];
        EXPECT_NEAR(s.rankCorrelationPositive, row.positive, 1e-12);
        EXPECT_NEAR(s.rankCorrelationNegative, row.negative, 1e-12);
        // sqrt(se1^2 + se2^2 - 2 r se1 se2), r from the table at R's
        // correlations.
        const double a1 = p->curves[row.c]->area, a2 = p->curves[row.d]->area;
        const double s1 = p->curves[row.c]->standardError, s2 = p->curves[row.d]->standardError;
        const double r =
            LookupRocAreaCorrelation((std::fabs(row.positive) + std::fabs(row.negative)) / 2.0, (a1 + a2) / 2.0);
        EXPECT_NEAR(s.differenceStandardError, std::sqrt(s1 * s1 + s2 * s2 - 2.0 * r * s1 * s2), 1e-12);
    }
    // The areas are the same as under DeLong; the variables stay as read.
    EXPECT_NEAR(p->curves[0]->area, kDeLongAreas[0].area, 1e-14);
    EXPECT_TRUE(Has(capture.pages[0], "Hanley&nbsp;and&nbsp;McNeil,&nbsp;1983"));
}

TEST_F(RocCurveComparisonRuns, AnotherMethodWordGivesDeLong)
{
    WriteScriptSetting(S::RocMethod, 0);
    Line({u"x1", u"x2"}, {{u"ROCC_METHOD", u"BOOTSTRAP"}});
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->standardErrorMethod, kRocComparisonDeLong);
    EXPECT_NEAR(Record()->pairStatistics[0][1].differenceStandardError, kDeLongPairs[0].se, 1e-12);
}

// COVARIATE1..8: the first six are compared, the other two ignored.
TEST_F(RocCurveComparisonRuns, SixOfEightCovariatesAreTaken)
{
    Line({u"x1", u"x2", u"x3", u"x5", u"x1+1", u"x2*2", u"x3-1", u"x1*3"});
    const RocComparisonParameters* p = Record();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->curveCount, 6);
    EXPECT_EQ(std::u16string(p->curves[5]->name), u"x2*2");
    // A shift or a scale leaves the curve as it is.
    EXPECT_NEAR(p->curves[4]->area, kDeLongAreas[0].area, 1e-14);
    EXPECT_NEAR(p->pairStatistics[1][5].differenceStandardError, 0.0, 1e-12);
}

TEST_F(RocCurveComparisonRuns, OneVariableHasAnEmptyPairTable)
{
    Line({u"x2"});
    const RocComparisonParameters* p = Record();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->curveCount, 1);
    const ParsedPage& page = capture.pages[0].parsed;
    EXPECT_NE(page.FindRow(u"x2"), nullptr);
    EXPECT_TRUE(RowsOf(page, u"Difference between areas").empty());
}

// A variable of one value: area 0.5, no Youden point, hence no marker.
TEST_F(RocCurveComparisonRuns, AVariableOfOneValue)
{
    Line({u"flat", u"x1"});
    const RocComparisonParameters* p = Record();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->curves[0]->area, 0.5);
    EXPECT_EQ(p->curves[0]->optimalPoint, kNoComparedRocPoint);
}

// Fewer than 2 positives after the filter: the no-data page with the
// count 1, no item and no graph.
TEST_F(RocCurveComparisonRuns, TooFewPositives)
{
    Line({u"x1", u"x2"}, {{u"FILTER", u"x1<6"}});
    EXPECT_EQ(capture.graphs.size(), 0u);
    ASSERT_EQ(capture.pages.size(), 1u);
    EXPECT_FALSE(capture.pages[0].item.has_value());
    const std::string cells = capture.pages[0].parsed.CellsText();
    EXPECT_NE(cells.find("no positive case"), std::string::npos) << cells;
    EXPECT_NE(cells.find(": | 1\n"), std::string::npos) << cells;
}

// Without the graph: the report and its item only.
TEST_F(RocCurveComparisonRuns, WithoutTheGraphOnlyTheReport)
{
    Line({u"x1", u"x2"}, {{u"ROCC_SHOWGRAPH", u"0"}});
    EXPECT_EQ(capture.graphs.size(), 0u);
    ASSERT_EQ(capture.pages.size(), 1u);
    ASSERT_TRUE(capture.pages[0].item.has_value());
    EXPECT_EQ(capture.pages[0].item->typeId, kRocCurveComparisonType);
    EXPECT_EQ(LastRocCurveComparisonGraph(), nullptr);
}

// The block at its offsets; the graph item a copy of kind 1.
TEST_F(RocCurveComparisonRuns, TheBlockAtItsOffsets)
{
    WriteScriptSetting(S::RocMarkPoints, 1);
    Line({u"x1", u"x2", u"x3"}, {{u"FILTER", u"x1>0"}, {u"ROCC_METHOD", u"HANLEY"}, {u"ROCC_BINOMIALCI", u"NO"}});
    ASSERT_EQ(capture.pages.size(), 1u);
    const std::vector<uint8_t>& b = capture.pages[0].blob;
    ASSERT_EQ(b.size(), 44744u);
    EXPECT_EQ(TextAt(b, B::FirstVariable), u"x1");
    EXPECT_EQ(TextAt(b, B::FirstVariable + B::VariableStride), u"x2");
    EXPECT_EQ(TextAt(b, B::FirstVariable + 2 * B::VariableStride), u"x3");
    EXPECT_EQ(TextAt(b, B::FirstVariable + 3 * B::VariableStride), u"");
    EXPECT_EQ(TextAt(b, B::Filter), u"x1>0");
    EXPECT_EQ(TextAt(b, B::Classification), u"g");
    EXPECT_EQ(BlobInt32(b, B::StandardErrorMethod), 0);
    EXPECT_EQ(BlobInt32(b, B::IntervalMethod), 1);
    EXPECT_EQ(b[B::ShowGraph], 1);
    EXPECT_EQ(b[B::MarkPoints], 1);
    EXPECT_NE(BlobInt32(b, B::GraphStoredMark), 0);
    EXPECT_EQ(std::u16string(capture.pages[0].item->name), u"x1, x2, x3 - g, x1>0");
    ASSERT_NE(capture.LastGraph(), nullptr);
    ASSERT_TRUE(capture.LastGraph()->item.has_value());
    EXPECT_EQ(capture.LastGraph()->item->kind, 1);
}

// The re-run of the block with and without stored graph settings, with
// and without the dialog.
TEST_F(RocCurveComparisonRuns, Reruns)
{
    Line({u"x1", u"x2"});
    ASSERT_EQ(capture.pages.size(), 1u);
    const SavedAnalysis item = *capture.pages[0].item;
    std::vector<uint8_t> blob = capture.pages[0].blob;
    const std::string cells = capture.pages[0].parsed.CellsText();
    // A stored graph whose X axis the user gave steps of 25 keeps them.
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
    GraphAxisFields x = ReadGraphAxis(stored, GraphAxis::X);
    x.step = 25;
    x.tickCount = 5;
    WriteGraphAxis(stored, GraphAxis::X, x);
    WriteGraphRecordBytes(stored, blob.data() + B::Graph);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.pages.size(), 1u);
    EXPECT_EQ(kept.pages[0].parsed.CellsText(), cells);
    ASSERT_NE(kept.LastGraph(), nullptr);
    EXPECT_EQ(ReadGraphAxis(*kept.LastGraph()->graph, GraphAxis::X).step, 25.0);
    harness().CloseResultsWindows();

    // Never stored: the graph starts from the defaults.
    std::vector<uint8_t> none = blob;
    std::fill(none.begin() + B::Graph, none.end(), uint8_t{0});
    RunCapture fresh;
    ASSERT_TRUE(harness().Rerun(item, none, false, fresh));
    ASSERT_NE(fresh.LastGraph(), nullptr);
    EXPECT_EQ(ReadGraphAxis(*fresh.LastGraph()->graph, GraphAxis::X).step, 20.0);
    harness().CloseResultsWindows();

    // With the dialog answered OK: the axes renewed.
    QvAnswerDialog(IDD_VARS_ROC_COMPARISON);
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_NE(edited.LastGraph(), nullptr);
    EXPECT_EQ(ReadGraphAxis(*edited.LastGraph()->graph, GraphAxis::X).step, 20.0);
    ASSERT_EQ(edited.pages.size(), 1u);
    EXPECT_EQ(edited.pages[0].parsed.CellsText(), cells);
}

// The menu: the dialog of kind 16 with slots 2 and 4 filled gives two
// curves numbered 1 and 2.
TEST_F(RocCurveComparisonRuns, TheMenuWithSlotsTwoAndFour)
{
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_COMPARISON_OF_ROC_CURVES, IDD_VARS_ROC_COMPARISON, menu, [](HWND d) {
        for (int id : {IDC_VARS_NAME_1, IDC_VARS_NAME_3, IDC_VARS_NAME_5, IDC_VARS_NAME_6})
            SetDlgItemTextW(d, id, u"");
        SetDlgItemTextW(d, IDC_VARS_NAME_2, u"x1");
        SetDlgItemTextW(d, IDC_VARS_NAME_4, u"x2");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"g");
    });
    EXPECT_TRUE(LastRocCurveComparisonDialogConfirmed());
    ASSERT_NE(menu.LastGraph(), nullptr);
    EXPECT_EQ(menu.LastGraph()->state->graphType, kRocComparisonGraphType);
    const auto* p = static_cast<const RocComparisonParameters*>(menu.LastGraph()->parameters);
    ASSERT_EQ(p->curveCount, 2);
    EXPECT_EQ(std::u16string(p->curves[0]->name), u"x1");
    EXPECT_EQ(std::u16string(p->curves[1]->name), u"x2");
    ASSERT_EQ(menu.pages.size(), 1u);
    const ParsedPage& page = menu.pages[0].parsed;
    EXPECT_NE(page.FindRow(u"Variable 1"), nullptr) << page.CellsText();
    EXPECT_NE(page.FindRow(u"Variable 2"), nullptr);
    EXPECT_EQ(page.FindRow(u"Variable 3"), nullptr);
}

// The graph's information page: the curve labels with their numbers and
// always the exact intervals.
TEST_F(RocCurveComparisonRuns, TheGraphInformationPage)
{
    Line({u"x1", u"x2"}, {{u"ROCC_BINOMIALCI", u"NO"}});
    ASSERT_NE(capture.LastGraph(), nullptr);
    const CapturedPage info = OpenGraphInformation(*capture.LastGraph());
    const std::string cells = info.parsed.CellsText();
    EXPECT_EQ(info.parsed.ValueOf(u"Variable 1"), u"x1") << cells;
    EXPECT_EQ(info.parsed.ValueOf(u"Variable 2"), u"x2") << cells;
    EXPECT_NE(cells.find(Utf8(Interval(0.57187083909030101, 0.98220548451680845))), std::string::npos) << cells;
}

// Esc at any poll of the reading, the sorts or the rank correlations: no
// page. 3,000 cases, so that the throttle polls; without the graph, whose
// paint polls only to keep the window answering.
TEST_F(RocCurveComparisonRuns, EscStopsWithoutAPage)
{
    std::vector<double> x(3000), y(3000), g(3000);
    for (int32_t i = 0; i < 3000; ++i) {
        g[i] = i % 2;
        x[i] = (i * 7919) % 3001 + 500.0 * g[i];
        y[i] = (i * 104729) % 3001 + 300.0 * g[i];
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x1", x), NumberColumn(u"x2", y), NumberColumn(u"g", g)}));
    for (const char16_t* method : {u"HANLEY", u"DELONG"}) {
        const std::vector<Parameter> line = {
            {u"COVARIATE1", u"x1"}, {u"COVARIATE2", u"x2"}, {u"FACTOR", u"g"}, {u"ROCC_METHOD", method},
            {u"ROCC_SHOWGRAPH", u"0"}};
        const int32_t polls = harness().CountLinePolls(u"COMPAREROCC", line);
        ASSERT_GT(polls, 3);
        for (int32_t at : PollsToStopAt(polls)) {
            SCOPED_TRACE(at);
            RunCapture run;
            int32_t after = -1;
            ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"COMPAREROCC", line, at, run, after));
            EXPECT_TRUE(run.pages.empty());
            EXPECT_TRUE(run.graphs.empty());
            EXPECT_EQ(after, 0);
            harness().CloseResultsWindows();
        }
    }
}

} // namespace
