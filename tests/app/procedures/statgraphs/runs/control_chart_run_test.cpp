// The control chart run headless as a script line (its dialog answered
// through the test hook), a menu command with its dialog filled in and
// re-runs of its saved item: the centre, the limits and the statistics of
// the info page against R (r/control_chart.R) at 1e-10, every rule's flag
// and label against the base-R function of the same rules, the lines of
// the paint, the pages of bad input, the stored block, and the pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/markers.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/statgraphs/control_chart.h"
#include "app/shell/language.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"

namespace {

using namespace procedure_harness;
namespace B = ControlChartBlock;

constexpr double kTolerance = 1e-10;

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// x40 of r/control_chart.R.
const std::vector<double> kX40 = {10,   12,   8,    11,  9,   10,   13.5, 13.8, 10.5, 6.5,  6.6, 15.5, 13.4, 6.5,
                                  10.5, 11,   10.2, 11.8, 12, 10.9, 11.7, 10.4, 12.2, 11.3, 10.6, 8.2, 8.3,  8.1,
                                  6.7,  10,   9.5,  10.8, 9.9, 10.1, 4.9, 10,   11,   9.4,  10.6, 10.2};
// mean(x40), sd(x40), 100 * sd(x40) / mean(x40), mean(x40[1:5]), sd(x40[1:5])
constexpr double kMean40 = 10.164999999999999;
constexpr double kSd40 = 2.1620918171162447;
constexpr double kCv40 = 21.269963768974371;
constexpr double kBaselineMean = 10;
constexpr double kBaselineSd = 1.5811388300841898;

ControlChartRecord& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<ControlChartRecord*>(graph.parameters);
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

double BlockReal(const std::vector<uint8_t>& blob, uint32_t offset)
{
    double value = 0;
    std::memcpy(&value, blob.data() + offset, sizeof value);
    return value;
}

// The flagged cases and their labels, as the R function lists them.
using Flags = std::vector<std::pair<int32_t, std::u16string>>;

Flags FlagsOf(const ControlChartRecord& r)
{
    Flags flags;
    for (int32_t j = 1; j <= r.n; ++j) {
        WCHAR text[kNameCapacity] = {};
        if (CheckControlRules(r, j, true, WideSpan(text))) flags.emplace_back(j, std::u16string(text));
    }
    return flags;
}

std::string Describe(const Flags& flags)
{
    std::string text;
    for (const auto& [j, label] : flags) text += std::to_string(j) + " " + Utf8(label) + "; ";
    return text;
}

// The rule switches and n, in the record's order: apply, 1:2S, 1:3S,
// 2:2S, 4:1S, n:X.
std::vector<Parameter> RuleParameters(const char16_t* switches, int32_t n)
{
    static const char16_t* names[6] = {u"CTRL_APPLYRULES", u"CTRL_RULE12S", u"CTRL_RULE13S",
                                       u"CTRL_RULE22S",    u"CTRL_RULE41S", u"CTRL_RULE12X"};
    std::vector<Parameter> line;
    for (int k = 0; k < 6; ++k) line.push_back({names[k], std::u16string(1, switches[k])});
    line.push_back({u"CTRL_RULE12N", std::u16string(FromUtf8(std::to_string(n)))});
    return line;
}

void SetRules(ControlChartRecord& r, const char16_t* switches)
{
    uint8_t* flags[6] = {&r.applyRules, &r.rule12S, &r.rule13S, &r.rule22S, &r.rule41S, &r.ruleNX};
    for (int k = 0; k < 6; ++k) *flags[k] = switches[k] == u'1' ? 1 : 0;
}

class ControlChartRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        ControlChartRuleSettings = ControlChartRuleRecord{{1, 1, 1, 1, 1}, 10};
        WriteScriptSetting(ScriptSetting::ControlChartApplyRules, 1);
    }
    // The line, its dialog answered with what the line filled in: one
    // graph or none, and no dialog left unanswered.
    const CapturedGraph* Chart(std::vector<Parameter> parameters, const char16_t* switches = u"111111",
                               int32_t n = 10)
    {
        for (const Parameter& p : RuleParameters(switches, n)) parameters.push_back(p);
        QvAnswerDialog(IDD_CONTROL_CHART);
        QvAnswerPress(IDOK);
        RunIntoCapture(u"CONTROLCHART", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return capture.LastGraph();
    }
};

TEST_F(ControlChartRuns, BaselineOfFiveEqualsRAndEveryRuleFlagsWhatRFlags)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"0"}, {u"CTRL_N", u"5"}});
    ASSERT_NE(graph, nullptr) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
    ControlChartRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.chartType, 1);
    EXPECT_EQ(r.n, 40);
    EXPECT_EQ(r.baselineUsed, 5);
    ExpectNear(r.mean, kMean40, "mean");
    ExpectNear(r.sd, kSd40, "sd");
    ExpectNear(r.limitMean, kBaselineMean, "baseline mean");
    ExpectNear(r.limitSd, kBaselineSd, "baseline sd");
    const ControlLevels L = ControlChartLevels(r);
    for (int k = 1; k <= 3; ++k) {
        ExpectNear(L.plus[k], kBaselineMean + k * kBaselineSd, "c + kS");
        ExpectNear(L.minus[k], kBaselineMean - k * kBaselineSd, "c - kS");
    }

    // show(...) of r/control_chart.R: each switch set over the same record.
    struct Case {
        const char* what;
        const char16_t* switches;
        int32_t baseline;
        Flags want;
    };
    const std::vector<Case> cases = {
        {"every rule", u"111111", 5,
         {{8, u"2:2S rule"}, {11, u"2:2S rule"}, {12, u"1:3S rule"}, {13, u"2:2S rule"}, {29, u"4:1S rule"},
          {35, u"1:3S rule"}}},
        {"1:2S and 1:3S only", u"111000", 5, {{12, u"1:3S rule"}, {35, u"1:3S rule"}}},
        {"1:2S off", u"101111", 5,
         {{8, u"2:2S rule"}, {11, u"2:2S rule"}, {12, u"1:3S rule"}, {13, u"2:2S rule"}, {24, u"10:X rule"},
          {25, u"10:X rule"}, {29, u"4:1S rule"}, {35, u"1:3S rule"}}},
        {"N = 20 leaves 1..20 unmarked", u"111111", 20, {{29, u"4:1S rule"}, {35, u"1:3S rule"}}},
        {"rules off", u"011111", 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlChartRecord copy = r;
        SetRules(copy, c.switches);
        copy.baseline = c.baseline;
        const Flags got = FlagsOf(copy);
        EXPECT_EQ(got, c.want) << Describe(got);
    }
    // The paint marks exactly the flagged cases (the points' own check).
    EXPECT_EQ(FlagsOf(r), cases[0].want);

    // The info page in its digit rule.
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"40");
    EXPECT_EQ(info.parsed.ValueOf(u"Mean"), Fmt(kMean40));
    EXPECT_EQ(info.parsed.ValueOf(u"Coefficient of variation (%)"), Fmt(kCv40));
    const std::string cells = info.parsed.CellsText();
    EXPECT_NE(cells.find("based on the first 5 cases"), std::string::npos) << cells;
    EXPECT_EQ(info.parsed.ValueOf(u"Arithmetic mean"), Fmt(kBaselineMean));
    // Both SD rows, all values first, then the baseline's.
    std::vector<std::u16string> sds;
    for (const PageTable& table : info.parsed.tables)
        for (const auto& row : table.rows)
            if (row.size() == 2 && row[0] == u"Standard deviation") sds.push_back(row[1]);
    EXPECT_EQ(sds, (std::vector<std::u16string>{Fmt(kSd40), Fmt(kBaselineSd)})) << cells;

    // The block at its offsets, the rule bytes in the block's order.
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kControlChartType);
    EXPECT_EQ(graph->item->kind, 1);
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Variable), u"X");
    EXPECT_EQ(BlockU32(graph->blob, B::ChartType), 1u);
    EXPECT_EQ(BlockU32(graph->blob, B::Baseline), 5u);
    EXPECT_EQ(BlockU32(graph->blob, B::RunLength), 10u);
    ExpectNear(BlockReal(graph->blob, B::LimitMean), kBaselineMean, "stored mean");
    ExpectNear(BlockReal(graph->blob, B::LimitSd), kBaselineSd, "stored sd");
    for (uint32_t at = B::ApplyRules; at <= B::Rule12S; ++at) EXPECT_EQ(graph->blob[at], 1) << at;
}

// The rule bytes keep their own places: each switch alone lands on its
// byte (1:3S, 2:2S, 4:1S, n:X, then 1:2S).
TEST_F(ControlChartRuns, EachRuleSwitchLandsOnItsBlockByte)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    const struct {
        const char16_t* switches;
        uint32_t byte;
    } cases[] = {{u"110000", B::Rule12S}, {u"101000", B::Rule13S}, {u"100100", B::Rule22S},
                 {u"100010", B::Rule41S}, {u"100001", B::RuleNX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}}, c.switches, 7);
        ASSERT_NE(graph, nullptr);
        for (uint32_t at = B::Rule13S; at <= B::Rule12S; ++at)
            EXPECT_EQ(graph->blob[at], at == c.byte ? 1 : 0) << at;
        EXPECT_EQ(BlockU32(graph->blob, B::RunLength), 7u);
        harness().CloseResultsWindows();
    }
}

// The sum of squares less the squared sum would cancel here; the
// deviations give sd(1e9 + 1:5), and no case within 1 SD is marked.
TEST_F(ControlChartRuns, LargeValuesBesideTheirSpreadKeepTheirSd)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4, 1e9 + 5})}));
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"0"}, {u"CTRL_N", u"0"}}, u"101111");
    ASSERT_NE(graph, nullptr);
    const ControlChartRecord& r = RecordOf(*graph);
    // sd(1e9 + 1:5), mean(1e9 + 1:5)
    ExpectNear(r.limitSd, 1.5811388300841898, "baseline sd");
    ExpectNear(r.limitMean, 1000000003, "baseline mean");
    ExpectNear(r.sd, 1.5811388300841898, "sd");
    for (int32_t j = 1; j <= r.n; ++j) {
        if (std::fabs(r.values[j] - r.limitMean) < r.limitSd) {
            EXPECT_FALSE(CheckControlRules(r, j, false, WideSpan())) << j;
        }
    }
}

// N of 0: all cases form the baseline and are checked; N above n: the
// baseline is all n cases. The dialog takes an N of 1 as no N (its field
// shows sizes from 2), so N = 1, which leaves case 1 unchecked, is set on
// the record.
TEST_F(ControlChartRuns, BaselineCountsAtTheEdges)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {30, 10, 10, 10, 11, 9})}));
    const struct {
        const char16_t* n;
        int32_t used;
    } cases[] = {{u"0", 0}, {u"50", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.n));
        const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_N", c.n}}, u"101000");
        ASSERT_NE(graph, nullptr);
        const ControlChartRecord& r = RecordOf(*graph);
        EXPECT_EQ(r.baselineUsed, c.used);
        // mean(x), sd(x) of all six values.
        ExpectNear(r.limitMean, 13.333333333333334, "mean");
        ExpectNear(r.limitSd, 8.1894240741743651, "sd");
        const CapturedPage info = OpenGraphInformation(*graph);
        const std::string cells = info.parsed.CellsText();
        if (c.used > 1) {
            EXPECT_NE(cells.find("based on the first 6 cases"), std::string::npos) << cells;
        } else {
            EXPECT_NE(cells.find("Control limits from all cases"), std::string::npos) << cells;
        }
        // 30 lies beyond 3 SD of the other five as their baseline.
        ControlChartRecord copy = r;
        copy.limitMean = 10;
        copy.limitSd = 1;
        copy.baseline = 0;
        EXPECT_TRUE(CheckControlRules(copy, 1, false, WideSpan()));
        copy.baseline = 1;
        EXPECT_FALSE(CheckControlRules(copy, 1, false, WideSpan()));
        harness().CloseResultsWindows();
    }
}

// A constant baseline: SD 0, every level on the centre, every case off it
// marked after the baseline.
TEST_F(ControlChartRuns, AConstantBaselineMarksEveryCaseOffTheCentre)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {5, 5, 5, 5, 7, 5, 3})}));
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_N", u"4"}}, u"111000");
    ASSERT_NE(graph, nullptr);
    const ControlChartRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.limitSd, 0);
    EXPECT_EQ(FlagsOf(r), (Flags{{5, u"1:3S rule"}, {7, u"1:3S rule"}}));
    const CapturedPage info = OpenGraphInformation(*graph);
    std::vector<std::u16string> sds;
    for (const PageTable& table : info.parsed.tables)
        for (const auto& row : table.rows)
            if (row.size() == 2 && row[0] == u"Standard deviation") sds.push_back(row[1]);
    ASSERT_EQ(sds.size(), 2u);
    EXPECT_EQ(sds[1], Fmt(0.0));
}

// A mean of 0 leaves the coefficient of variation blank.
TEST_F(ControlChartRuns, NoCoefficientOfVariationAboutAMeanOfZero)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {-2, -1, 1, 2})}));
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    const auto* row = info.parsed.FindRow(u"Coefficient of variation (%)");
    ASSERT_NE(row, nullptr) << info.parsed.CellsText();
    EXPECT_TRUE(row->size() < 2 || (*row)[1].empty());
    // sd(c(-2, -1, 1, 2))
    ExpectNear(RecordOf(*graph).sd, 1.8257418583505538, "sd");
}

// Type 3 in the dialog: only one pair of limits given. A pair not given
// applies none of its rules: the marks are those of the R function.
TEST_F(ControlChartRuns, GivenLimitsWithOnePairMarkWhatRMarks)
{
    const std::vector<double> x3 = {10, 12.5, 12.6, 7, 9, 15, 5, 7.5, 10, 11, 13, 13.5, 8.5, 6.5};
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x3)}));
    struct Case {
        const char* what;
        const char16_t* limits[5];
        Flags want;
    };
    const std::vector<Case> cases = {
        {"warning pair only", {u"", u"12", u"10", u"8", u""},
         {{3, u"2:2S rule"}, {8, u"2:2S rule"}, {12, u"2:2S rule"}}},
        {"control pair only", {u"14", u"", u"10", u"", u"6"}, {{6, u"1:3S rule"}, {7, u"1:3S rule"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCapture run;
        harness().RunMenuCommand(ID_GRAPHS_CONTROL_CHART, IDD_CONTROL_CHART, run, [&](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
            for (int i = 0; i < 5; ++i) SetDlgItemTextW(dialog, IDC_PROC_LIMIT_FIRST + i, c.limits[i]);
            CheckRadioButton(dialog, IDC_PROC_OPTION_1, IDC_PROC_OPTION_3, IDC_PROC_OPTION_3);
        });
        ASSERT_EQ(run.graphs.size(), 1u);
        const ControlChartRecord& r = RecordOf(run.graphs[0]);
        EXPECT_EQ(r.chartType, 3);
        const Flags got = FlagsOf(r);
        EXPECT_EQ(got, c.want) << Describe(got);
        // The Y range covers the data and the given limits.
        EXPECT_LE(r.yMinimum, 5);
        EXPECT_GE(r.yMaximum, 15);
        harness().CloseResultsWindows();
    }
}

// Limits that do not decrease are refused by the dialog: no chart.
TEST_F(ControlChartRuns, TheDialogRefusesLimitsThatDoNotDecrease)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    RunCapture run;
    harness().RunMenuCommand(ID_GRAPHS_CONTROL_CHART, IDD_CONTROL_CHART, run, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
        const char16_t* limits[5] = {u"14", u"15", u"10", u"8", u"6"};
        for (int i = 0; i < 5; ++i) SetDlgItemTextW(dialog, IDC_PROC_LIMIT_FIRST + i, limits[i]);
        CheckRadioButton(dialog, IDC_PROC_OPTION_1, IDC_PROC_OPTION_3, IDC_PROC_OPTION_3);
    });
    EXPECT_TRUE(run.graphs.empty());
}

// No usable value of a chart whose lines are given: the question, and on
// Yes the lines over cases 1..10. Type 3 without control limits spans the
// warning limits and the reference; the info pages list what the lines
// come from.
TEST_F(ControlChartRuns, AnEmptyChartShowsItsLinesOnly)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3})}));
    RunCapture run;
    harness().RunMenuCommand(ID_GRAPHS_CONTROL_CHART, IDD_CONTROL_CHART, run, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
        SetDlgItemTextW(dialog, IDC_PROC_CHART_CRITERION, u"X>10");
        const char16_t* limits[5] = {u"", u"12", u"10", u"8", u""};
        for (int i = 0; i < 5; ++i) SetDlgItemTextW(dialog, IDC_PROC_LIMIT_FIRST + i, limits[i]);
        CheckRadioButton(dialog, IDC_PROC_OPTION_1, IDC_PROC_OPTION_3, IDC_PROC_OPTION_3);
    });
    ASSERT_EQ(run.messageBoxes.size(), 1u);
    ASSERT_EQ(run.graphs.size(), 1u);
    const ControlChartRecord& r = RecordOf(run.graphs[0]);
    EXPECT_EQ(r.emptyChart, 1);
    const GraphAxisFields y = ReadGraphAxis(*run.graphs[0].graph, GraphAxis::Y);
    EXPECT_LE(y.start, 8);
    EXPECT_GE(y.end, 12);
    EXPECT_LT(y.end - y.start, 100);
    const GraphAxisFields x = ReadGraphAxis(*run.graphs[0].graph, GraphAxis::X);
    EXPECT_EQ(x.start, 1);
    EXPECT_GE(x.end, 10);
    EXPECT_FALSE(ClickGraph(run.graphs[0], 10, 10));
    PaintGraph(run.graphs[0]);
    CapturedPage info = OpenGraphInformation(run.graphs[0]);
    EXPECT_EQ(info.parsed.ValueOf(u"Upper warning limit"), Fmt(12.0));
    EXPECT_EQ(info.parsed.ValueOf(u"Reference value"), Fmt(10.0));
    const auto* upper = info.parsed.FindRow(u"Upper control limit");
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(upper->size() < 2 || (*upper)[1].empty());
    harness().CloseResultsWindows();

    // Type 2 from a script with no usable value: its own block.
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"FILTER", u"X>10"}, {u"CTRL_TYPE", u"1"},
                                        {u"CTRL_MEAN", u"100"}, {u"CTRL_SD", u"4"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).emptyChart, 1);
    info = OpenGraphInformation(*graph);
    const std::string cells = info.parsed.CellsText();
    EXPECT_NE(cells.find("given mean and standard deviation"), std::string::npos) << cells;
    EXPECT_EQ(info.parsed.ValueOf(u"Arithmetic mean"), Fmt(100.0));
    EXPECT_EQ(info.parsed.ValueOf(u"Standard deviation"), Fmt(4.0));
    for (const char16_t* label : {u"Upper control limit", u"Upper warning limit", u"Reference value",
                                  u"Lower warning limit", u"Lower control limit"})
        EXPECT_EQ(info.parsed.FindRow(label), nullptr) << Utf8(label);
    const GraphAxisFields y2 = ReadGraphAxis(*graph->graph, GraphAxis::Y);
    EXPECT_LE(y2.start, 100 - 3.1 * 4);
    EXPECT_GE(y2.end, 100 + 3.1 * 4);
}

// Bad input: a page and no chart.
TEST_F(ControlChartRuns, BadInputShowsItsPageAndNoChart)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
        const char* pageText;
    };
    const std::vector<Case> cases = {
        {"one value", {NumberColumn(u"X", {4})}, {{u"VARIABLE", u"X"}}, "X"},
        {"texts only, type 1", {TextColumn(u"X", {u"a", u"b"})}, {{u"VARIABLE", u"X"}}, "X"},
        {"one value, type 2", {NumberColumn(u"X", {4})},
         {{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"1"}, {u"CTRL_MEAN", u"4"}, {u"CTRL_SD", u"1"}}, "X"},
        {"SD 0, type 2", {NumberColumn(u"X", {4, 5, 6})},
         {{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"1"}, {u"CTRL_MEAN", u"5"}, {u"CTRL_SD", u"0"}},
         "The standard deviation must be above 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        EXPECT_EQ(Chart(c.line), nullptr);
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_NE(capture.pages[0].parsed.CellsText().find(c.pageText), std::string::npos)
            << capture.pages[0].parsed.CellsText();
        harness().CloseResultsWindows();
    }
}

// Cancel in the dialog of a script line ends the run without output.
TEST_F(ControlChartRuns, CancelOfTheScriptDialogEndsTheRun)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerCancel();
    RunIntoCapture(u"CONTROLCHART", {{u"VARIABLE", u"X"}});
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_TRUE(capture.pages.empty());
}

// The dialog opens filled in with the script's values.
TEST_F(ControlChartRuns, TheScriptDialogShowsTheLinesValues)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    static std::u16string seen[3];
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerCall(
        [](HWND dialog, void*) {
            WCHAR text[kNameCapacity] = {};
            GetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, text, kNameCapacity);
            seen[0] = text;
            GetDlgItemTextW(dialog, IDC_PROC_NUMBER_2, text, kNameCapacity);
            seen[1] = text;
            seen[2] = IsDlgButtonChecked(dialog, IDC_PROC_OPTION_2) == BST_CHECKED ? u"2" : u"";
        },
        nullptr);
    QvAnswerPress(IDOK);
    RunIntoCapture(u"CONTROLCHART",
                   {{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"1"}, {u"CTRL_MEAN", u"10"}, {u"CTRL_SD", u"2.5"}});
    EXPECT_EQ(seen[0], u"X");
    EXPECT_EQ(seen[1], u"2.5");
    EXPECT_EQ(seen[2], u"2");
    ASSERT_NE(capture.LastGraph(), nullptr);
    const ControlChartRecord& r = RecordOf(*capture.LastGraph());
    EXPECT_EQ(r.chartType, 2);
    EXPECT_EQ(r.limitMean, 10);
    EXPECT_EQ(r.limitSd, 2.5);
}

// The lines in drawing order with their pens; the 1S lines carry no value
// and type 3 has none.
TEST_F(ControlChartRuns, TheLinesInTheirOrderWithTheirPens)
{
    ControlChartRecord r{};
    r.chartType = 2;
    r.limitMean = 10;
    r.limitSd = 2;
    ControlLine lines[7];
    ASSERT_EQ(ControlChartLines(r, lines), 7);
    const ControlLine want[7] = {{10, 102, 108, 96, true}, {6, 104, 111, 98, true}, {14, 104, 111, 98, true},
                                 {4, 103, 109, 97, true},  {16, 103, 109, 97, true}, {8, 105, 112, 99, false},
                                 {12, 105, 112, 99, false}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].value, want[i].value);
        EXPECT_EQ(lines[i].penStyle, want[i].penStyle);
        EXPECT_EQ(lines[i].penWidth, want[i].penWidth);
        EXPECT_EQ(lines[i].colour, want[i].colour);
        EXPECT_EQ(lines[i].withValue, want[i].withValue);
    }
    r.chartType = 3;
    const double given[5] = {kMissingReal, 12, 10, 8, kMissingReal};
    std::memcpy(r.limits, given, sizeof given);
    ASSERT_EQ(ControlChartLines(r, lines), 3);
    EXPECT_EQ(lines[0].value, 10);
    EXPECT_EQ(lines[1].value, 8);
    EXPECT_EQ(lines[2].value, 12);
    EXPECT_EQ(lines[2].colour, 98);
}

// The re-run keeps the item; a stored n of 0, a chart type out of range
// and a rule byte above 1 take the remembered n, type 1 and on; Cancel of
// an edit frees the item.
TEST_F(ControlChartRuns, ReRunWithAndWithoutEdit)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    const CapturedGraph* first = Chart({{u"VARIABLE", u"X"}, {u"CTRL_N", u"5"}});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->item.has_value());
    const SavedAnalysis item = *first->item;
    std::vector<uint8_t> blob = first->blob;
    const GraphAxisFields x = ReadGraphAxis(*first->graph, GraphAxis::X);
    harness().CloseResultsWindows();

    SetBlockU32(blob, B::RunLength, 0);
    SetBlockU32(blob, B::ChartType, 9);
    blob[B::Rule22S] = 5;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const ControlChartRecord& r = RecordOf(rerun.graphs[0]);
    EXPECT_EQ(r.runLength, 10);
    EXPECT_EQ(r.chartType, 1);
    EXPECT_EQ(r.rule22S, 1);
    ExpectNear(r.limitSd, kBaselineSd, "baseline sd");
    EXPECT_EQ(rerun.graphs[0].item->id, item.id);
    const GraphAxisFields kept = ReadGraphAxis(*rerun.graphs[0].graph, GraphAxis::X);
    EXPECT_EQ(kept.start, x.start);
    EXPECT_EQ(kept.end, x.end);
    harness().CloseResultsWindows();

    // An edit: N 10 now, the block rewritten.
    RunCapture changed;
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerSetText(IDC_PROC_SUBGROUP_SIZE, u"10");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, first->blob, true, changed));
    ASSERT_EQ(changed.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(changed.graphs[0]).baseline, 10);
    EXPECT_EQ(BlockU32(changed.graphs[0].blob, B::Baseline), 10u);
    harness().CloseResultsWindows();

    SavedAnalysis* copy = NewProcedureAnalysis(kControlChartType, kGraphBlobSize);
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy->blob, first->blob.data(), kGraphBlobSize);
    RunCapture cancelled;
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerCancel();
    HWND window = nullptr;
    harness().CaptureAction([&] { window = RerunControlChart(copy, true); }, cancelled);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(copy, nullptr);
}

// The pop-up names the case and its rule; of two points under the mouse
// the lower-numbered case; nothing after an edit of the worksheet.
TEST_F(ControlChartRuns, PopUpNamesTheCaseAndItsRule)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_N", u"5"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const ControlChartRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    const POINT at = ControlChartDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, 12, r.values[12]);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 12);
    const std::u16string text = GraphPopupText(*graph);
    EXPECT_NE(text.find(u"12"), std::u16string::npos) << Utf8(text);
    EXPECT_NE(text.find(u"\rOut-of control: 1:3S rule"), std::u16string::npos) << Utf8(text);
    // Case 6, in control, names no rule.
    const POINT six = ControlChartDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, 6, r.values[6]);
    EXPECT_TRUE(ClickGraph(*graph, six.x, six.y));
    EXPECT_EQ(r.popupRow, 6);
    EXPECT_EQ(GraphPopupText(*graph).find(u"Out-of control"), std::u16string::npos);
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popup, nullptr);
    QvReleaseTestClock();
}

// Of several points under the mouse the lower-numbered case is shown: 400
// cases of one value lie closer together than the tolerance.
TEST_F(ControlChartRuns, OfPointsUnderTheMouseTheLowerCaseWins)
{
    std::vector<double> x(400, 10.0);
    x[0] = 4;
    x[1] = 16;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const ControlChartRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    const POINT at = ControlChartDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, 200, 10.0);
    const POINT before = ControlChartDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, 199, 10.0);
    ASSERT_LE(std::abs(at.x - before.x), 1);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_LT(r.popupRow, 200);
    EXPECT_GT(r.popupRow, 2);
    // The case shown is the first whose point lies within the tolerance.
    const POINT shown =
        ControlChartDevicePoint(*graph->graph, view.plot, view.xScale, view.yScale, r.popupRow - 1, 10.0);
    EXPECT_GE(std::abs(shown.x - at.x), GraphHitTolerance(view));
}

// Each chart type from the menu, its dialog filled in, and type 3 from a
// script line with all five limits (CTRL_TYPE 2).
TEST_F(ControlChartRuns, EachChartTypeFromTheMenuAndTheScript)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    struct Case {
        const char* what;
        int32_t option;
        std::vector<std::pair<int, const char16_t*>> fields;
        int32_t type;
        double centre, sd;
    };
    const std::vector<Case> cases = {
        {"type 1, N 5", IDC_PROC_OPTION_1, {{IDC_PROC_SUBGROUP_SIZE, u"5"}}, 1, kBaselineMean, kBaselineSd},
        {"type 2", IDC_PROC_OPTION_2, {{IDC_PROC_NUMBER_1, u"10.5"}, {IDC_PROC_NUMBER_2, u"2"}}, 2, 10.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunCapture run;
        harness().RunMenuCommand(ID_GRAPHS_CONTROL_CHART, IDD_CONTROL_CHART, run, [&](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
            for (const auto& [id, text] : c.fields) SetDlgItemTextW(dialog, id, text);
            CheckRadioButton(dialog, IDC_PROC_OPTION_1, IDC_PROC_OPTION_3, c.option);
        });
        ASSERT_EQ(run.graphs.size(), 1u);
        const ControlChartRecord& r = RecordOf(run.graphs[0]);
        EXPECT_EQ(r.chartType, c.type);
        ExpectNear(r.limitMean, c.centre, "centre");
        ExpectNear(r.limitSd, c.sd, "sd");
        harness().CloseResultsWindows();
    }
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"2"}, {u"CTRL_UCLIM", u"15"},
                                        {u"CTRL_UWLIM", u"13"}, {u"CTRL_REFVAL", u"10"}, {u"CTRL_LWLIM", u"7"},
                                        {u"CTRL_LCLIM", u"5"}},
                                       u"111100");
    ASSERT_NE(graph, nullptr);
    const ControlChartRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.chartType, 3);
    EXPECT_EQ(r.limits[kUpperControlLimit], 15);
    EXPECT_EQ(r.limits[kLowerWarningLimit], 7);
    EXPECT_EQ(BlockU32(graph->blob, B::ChartType), 3u);
    ExpectNear(BlockReal(graph->blob, B::Limits + 8 * kReferenceValue), 10, "stored reference");
    // show("x40, type 3, 15/13/10/7/5, 1:2S, 1:3S, 2:2S") of r/control_chart.R.
    const Flags got = FlagsOf(r);
    EXPECT_EQ(got, (Flags{{8, u"2:2S rule"}, {11, u"2:2S rule"}, {12, u"1:3S rule"}, {13, u"2:2S rule"},
                          {35, u"1:3S rule"}}))
        << Describe(got);
}

// Case labels from a second variable: kept in row order, the longest
// counted; the chart with flagged cases and labels drawn to PNG.
TEST_F(ControlChartRuns, CaseLabelsAndThePicture)
{
    std::vector<std::u16string> labels;
    for (int i = 1; i <= 40; ++i) labels.push_back(u"run " + FromUtf8(std::to_string(i)));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40), TextColumn(u"L", labels)}));
    const CapturedGraph* graph =
        Chart({{u"VARIABLE", u"X"}, {u"VARIABLE2", u"L"}, {u"CTRL_N", u"5"}});
    ASSERT_NE(graph, nullptr);
    const ControlChartRecord& r = RecordOf(*graph);
    EXPECT_EQ(r.longestLabel, 7);
    int count = 0;
    for (const ControlChartLabel* node = r.labels; node; node = node->next) {
        ++count;
        if (count == 12) {
            EXPECT_EQ(std::u16string(node->text), u"run 12");
        }
    }
    EXPECT_EQ(count, 40);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::ConfigFolder() + "/control_chart_labels.png"));
}

// Esc at a poll of the reading or computing shows nothing.
TEST_F(ControlChartRuns, EscStopsTheChartAtEveryStage)
{
    std::vector<double> x(20000);
    for (int i = 0; i < 20000; ++i) x[i] = (i * 7919) % 101;
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    std::vector<Parameter> line = {{u"VARIABLE", u"X"}};
    for (const Parameter& p : RuleParameters(u"111111", 10)) line.push_back(p);
    QvAnswerDialog(IDD_CONTROL_CHART);
    QvAnswerPress(IDOK);
    const int32_t polls = harness().CountLinePolls(u"CONTROLCHART", line);
    ASSERT_GT(polls, 3);
    // The last polls are the paint's markers, after the chart is shown.
    for (int32_t poll : {1, polls / 3, 2 * polls / 3}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        QvAnswerDialog(IDD_CONTROL_CHART);
        QvAnswerPress(IDOK);
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"CONTROLCHART", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// The markers and line values of a paint read back from SVG: plain
// markers drawn as filled circles and the marks of the cases out of
// control as filled diamonds (the style the test gives elements 500 and
// 1300), each with its device x; the texts of the lines' values with
// theirs.
struct Picture {
    std::vector<int32_t> circles;
    std::vector<int32_t> diamonds;
    std::vector<std::pair<std::string, double>> values;
};

Picture PictureOf(const CapturedGraph& graph, const std::string& name)
{
    GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
    GraphStyleTable(*graph.graph)[1300] = kMarkerFilledDiamond;
    const std::vector<distplots_svg::SvgShape> shapes =
        distplots_svg::RenderGraphSvg(graph.window, 1200, 900, qvtest::ConfigFolder() + "/" + name + ".svg");
    Picture picture;
    for (const distplots_svg::SvgShape& s : shapes) {
        if (s.name == "ellipse") {
            picture.circles.push_back(static_cast<int32_t>(s.Number("cx")));
        } else if (s.name == "polyline" && s.Attribute("style").find("fill:none") == std::string::npos) {
            std::string points = s.Attribute("points");
            for (char& c : points)
                if (c == ',') c = ' ';
            std::istringstream in(points);
            int32_t x = 0, y = 0, left = 1 << 30, right = -(1 << 30);
            while (in >> x >> y) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
            picture.diamonds.push_back((left + right) / 2);
        } else if (s.name == "text") {
            for (const char* v : {"14.7", "13.2", "10.0", "6.8", "5.3"})
                if (s.text == v) picture.values.emplace_back(v, s.Number("x"));
        }
    }
    return picture;
}

// Exactly the flagged cases carry the mark; the lines' values stand right
// of every point, and left of them under a right-to-left report language.
TEST_F(ControlChartRuns, ThePaintMarksExactlyTheFlaggedCases)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    const CapturedGraph* graph = Chart({{u"VARIABLE", u"X"}, {u"CTRL_N", u"5"}});
    ASSERT_NE(graph, nullptr);
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        RightToLeftReports = rightToLeft ? 1 : 0;
        const Picture picture = PictureOf(*graph, rightToLeft ? "control_chart_rtl" : "control_chart");
        RightToLeftReports = 0;
        EXPECT_EQ(picture.circles.size(), 34u);
        // Cases 8, 11, 12, 13, 29 and 35, in case order along X.
        ASSERT_EQ(picture.diamonds.size(), 6u);
        for (size_t k = 1; k < picture.diamonds.size(); ++k) EXPECT_LT(picture.diamonds[k - 1], picture.diamonds[k]);
        std::vector<int32_t> all = picture.circles;
        all.insert(all.end(), picture.diamonds.begin(), picture.diamonds.end());
        const int32_t left = *std::min_element(all.begin(), all.end());
        const int32_t right = *std::max_element(all.begin(), all.end());
        // One decimal beyond the Y axis' integers: 10 + k * 1.58 for k =
        // -3, -2, 0, 2, 3.
        EXPECT_EQ(picture.values.size(), 5u);
        for (const auto& [text, x] : picture.values) {
            if (rightToLeft) {
                EXPECT_LT(x, left) << text;
            } else {
                EXPECT_GT(x, right) << text;
            }
        }
    }
}

// The info pages of types 2 and 3 with data: the given mean and SD, or the
// five limits with a blank for a pair not given.
TEST_F(ControlChartRuns, TheInfoPagesOfGivenLines)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX40)}));
    const CapturedGraph* graph =
        Chart({{u"VARIABLE", u"X"}, {u"CTRL_TYPE", u"1"}, {u"CTRL_MEAN", u"10.5"}, {u"CTRL_SD", u"1.25"}});
    ASSERT_NE(graph, nullptr);
    CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"40");
    EXPECT_EQ(info.parsed.ValueOf(u"Arithmetic mean"), Fmt(10.5));
    EXPECT_NE(info.parsed.CellsText().find("given mean and standard deviation"), std::string::npos);
    EXPECT_EQ(info.parsed.FindRow(u"Reference value"), nullptr);
    harness().CloseResultsWindows();

    RunCapture run;
    harness().RunMenuCommand(ID_GRAPHS_CONTROL_CHART, IDD_CONTROL_CHART, run, [&](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_SECOND_VARIABLE, u"X");
        const char16_t* limits[5] = {u"15", u"", u"10", u"", u"5"};
        for (int i = 0; i < 5; ++i) SetDlgItemTextW(dialog, IDC_PROC_LIMIT_FIRST + i, limits[i]);
        CheckRadioButton(dialog, IDC_PROC_OPTION_1, IDC_PROC_OPTION_3, IDC_PROC_OPTION_3);
    });
    ASSERT_EQ(run.graphs.size(), 1u);
    info = OpenGraphInformation(run.graphs[0]);
    EXPECT_NE(info.parsed.CellsText().find("Given control limits"), std::string::npos) << info.parsed.CellsText();
    EXPECT_EQ(info.parsed.ValueOf(u"Upper control limit"), Fmt(15.0));
    EXPECT_EQ(info.parsed.ValueOf(u"Lower control limit"), Fmt(5.0));
    const auto* warning = info.parsed.FindRow(u"Upper warning limit");
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->size() < 2 || (*warning)[1].empty());
    // mean(x40), sd(x40) over all values.
    EXPECT_EQ(info.parsed.ValueOf(u"Mean"), Fmt(kMean40));
    // show("x40, type 3, control limits 15 and 5 only", ...): without the
    // warning pair the gate lets every case on to the runs.
    EXPECT_EQ(FlagsOf(RecordOf(run.graphs[0])),
              (Flags{{12, u"1:3S rule"}, {24, u"10:X rule"}, {25, u"10:X rule"}, {35, u"1:3S rule"}}));
}

} // namespace
