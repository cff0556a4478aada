// The regression plot run headless: script lines, the menu command with
// its dialog answered, the regression report's link and re-runs of the
// saved block: the y axis widened to R's bands (r/regression_plot.R) at
// 1e-10, the residual plot's points against R's residuals, the legend's
// r, R² and P, the stored block of both graphs, the pop-up, the pages of
// bad input and Esc, and the paint read back from SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/recent_commands.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/script_settings.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/markers.h"
#include "app/procedures/distplots/regression.h"
#include "app/procedures/distplots/regression_plot.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
using S = ScriptSetting;
namespace K = RegressionPlotBlock;

// The data frame d of r/regression_plot.R: x around 2000 with ties, y with
// negative values, three subgroups.
const std::vector<double> kX = {1995, 1997, 1997, 1999, 2000, 2002, 2003, 2003, 2005, 2006, 2008, 2010};
const std::vector<double> kY = {-1.2, 0.4, 0.1, 1.9, 2.2, 3.8, 3.1, 4.6, 5.0, 6.7, 7.1, 9.3};
// residuals(lm(y ~ x)) in row order.
const double kResiduals[] = {-0.077746773631866731, 0.19361702127688504,  -0.106382978723112,
                             0.36498081618438327,   0.00066271363813114395, 0.27202650854562599,
                             -1.0922915940006261,   0.40770840599937341,  -0.52092779909313069,
                             0.51475409836061692,   -0.41388210673188863, 0.45748168817560836};

std::vector<Column> Sheet()
{
    return {NumberColumn(u"X", kX), NumberColumn(u"Y", kY),
            TextColumn(u"G", {u"A", u"B", u"C", u"A", u"B", u"C", u"A", u"B", u"C", u"A", u"B", u"C"})};
}

// The falling line of r/regression_plot.R.
std::vector<Column> Falling()
{
    return {NumberColumn(u"X", {1, 2, 3, 4, 5, 6}), NumberColumn(u"Y", {10, 9.1, 7.7, 7.2, 5.8, 5.1})};
}

const std::vector<Parameter> kLine = {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}};

void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 1e-10 * std::fmax(1.0, std::fabs(expected))) << what;
}

const RegressionRecord& RecordOf(const CapturedGraph& graph)
{
    return *static_cast<const RegressionRecord*>(graph.parameters);
}

std::u16string LegendText(const GraphRecord& graph)
{
    LegendSpec spec{};
    ReadLegendSpec(graph, spec);
    return spec.present ? std::u16string(spec.freeText) : std::u16string();
}

std::u16string TitleOf(const CapturedGraph& graph, uint32_t offset)
{
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph.graph, offset, kLabelTextCapacity, WideSpan(title));
    return std::u16string(title);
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

int32_t BlockInt32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    return static_cast<int32_t>(blob[offset] | (blob[offset + 1] << 8) | (blob[offset + 2] << 16) |
                                (static_cast<uint32_t>(blob[offset + 3]) << 24));
}

void PutBlockName(std::vector<uint8_t>& blob, uint32_t offset, std::u16string_view name)
{
    std::fill(blob.begin() + offset, blob.begin() + offset + 528, 0);
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

void PutBlockInt32(std::vector<uint8_t>& blob, uint32_t offset, int32_t value)
{
    for (int32_t k = 0; k < 4; ++k) blob[offset + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

struct Settings {
    int32_t model = kRegressionLine;
    uint8_t confidence = 0, prediction = 0, residual = 0, equality = 0;
    int32_t subgroupLines = 0;
};

class RegressionPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Remember(Settings{});
    }
    static void Remember(const Settings& s)
    {
        WriteScriptSetting(S::RegressionModel, s.model);
        WriteScriptSetting(S::RegressionConfidenceBand, s.confidence);
        WriteScriptSetting(S::RegressionPredictionBand, s.prediction);
        WriteScriptSetting(S::RegressionResidualPlot, s.residual);
        WriteScriptSetting(S::LineOfEquality, s.equality);
        WriteScriptSetting(S::RegressionSubgroupLines, s.subgroupLines);
    }
    // The script line's windows: the residual plot first, then the
    // regression plot.
    void Plot(const std::vector<Parameter>& parameters = kLine)
    {
        RunIntoCapture(u"REGRESSIONPLOT", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty()) << (capture.pages.empty() ? "" : capture.pages[0].parsed.CellsText());
    }
    const CapturedGraph* Regression() const { return capture.LastGraph(); }
    const CapturedGraph* Residual() const { return capture.graphs.size() == 2 ? &capture.graphs[0] : nullptr; }
    // The block of the regression plot's item with the subgroups and
    // settings of a dialog, re-run without edit.
    void RerunWith(const std::u16string& subgroups, int32_t subgroupLines, bool throughOrigin, RunCapture& rerun)
    {
        const CapturedGraph* graph = Regression();
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->item.has_value());
        const SavedAnalysis item = *graph->item;
        std::vector<uint8_t> blob = graph->blob;
        PutBlockName(blob, K::Subgroups, subgroups);
        PutBlockInt32(blob, K::SubgroupLines, subgroupLines);
        blob[K::ThroughOrigin] = throughOrigin ? 1 : 0;
        harness().CloseResultsWindows();
        ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    }
};

// The y axis holds the asked band of each drawn line at both ends of the
// x range, as R's predict gives them; the residual plot's points are R's
// residuals.
TEST_F(RegressionPlotRuns, BandsWidenTheYAxisAndResidualsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    struct Case {
        const char* what;
        uint8_t confidence, prediction;
        double low, high;
    };
    const Case cases[] = {
        {"no band: the y range", 0, 0, -1.2, 9.3},
        // predict(lm(y ~ x), x = 1995, 2010, interval = "confidence"): lwr at 1995, upr at 2010
        {"confidence", 1, 0, -1.730246660617357, 9.5025088640779725},
        // interval = "prediction"
        {"prediction", 0, 1, -2.3989000063282298, 10.1447312413231},
        {"both: the wider", 1, 1, -2.3989000063282298, 10.1447312413231},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remember({kRegressionLine, c.confidence, c.prediction, 0, 0, 0});
        Plot();
        // A script line always asks for the residual plot.
        ASSERT_EQ(capture.graphs.size(), 2u);
        const RegressionRecord& r = RecordOf(*Regression());
        EXPECT_EQ(r.mode, kRegressionPlotMode);
        ExpectNear(r.yAxisMinimum, c.low, "y axis minimum");
        ExpectNear(r.yAxisMaximum, c.high, "y axis maximum");
        const RegressionRecord& e = RecordOf(*Residual());
        EXPECT_EQ(e.mode, kResidualPlotMode);
        ASSERT_EQ(e.n, 12);
        double low = 0, high = 0;
        for (int32_t i = 1; i <= e.n; ++i) {
            ASSERT_GE(e.rows[i], 1);
            ExpectNear(e.points[i].x, kX[e.rows[i] - 1], "x");
            ExpectNear(e.points[i].y, kResiduals[e.rows[i] - 1], "residual");
            low = std::fmin(low, e.points[i].y);
            high = std::fmax(high, e.points[i].y);
        }
        ExpectNear(e.yAxisMinimum, low, "residual axis minimum");
        ExpectNear(e.yAxisMaximum, high, "residual axis maximum");
        EXPECT_NE(TitleOf(*Residual(), kLabelText3Offset).find(u"(residuals)"), std::u16string::npos);
        harness().CloseResultsWindows();
    }
}

// The parabola's bands come from the covariance of all three coefficients,
// as R's predict gives them; the y axis holds them at the ends.
TEST_F(RegressionPlotRuns, ParabolaBandsEqualR)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionParabola, 1, 1, 0, 0, 0});
    Plot();
    ASSERT_NE(Regression(), nullptr);
    const RegressionRecord& r = RecordOf(*Regression());
    // predict(lm(y ~ x + I(x^2)), x = 1995, 2001, 2010, interval = "confidence" / "prediction")
    const struct {
        double x, fit, lowConfidence, highConfidence, lowPrediction, highPrediction;
    } rows[] = {
        {1995, -0.98146965291380184, -1.8572217837277354, -0.10571752209986829, -2.4532008470272704,
         0.49026154119966647},
        {2001, 2.7890484477902646, 2.3161936529235971, 3.2619032426569321, 1.5152185650626266, 4.0628783305179024},
        {2010, 9.0003088922821917, 8.0351735895228806, 9.9654441950415027, 7.4736992284408359, 10.526918556123547},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        ExpectNear(EvaluateRegressionCurve(r, 0, row.x, 0), row.fit, "fit");
        ExpectNear(EvaluateRegressionCurve(r, 0, row.x, -1), row.lowConfidence, "confidence lwr");
        ExpectNear(EvaluateRegressionCurve(r, 0, row.x, 1), row.highConfidence, "confidence upr");
        ExpectNear(EvaluateRegressionCurve(r, 0, row.x, -2), row.lowPrediction, "prediction lwr");
        ExpectNear(EvaluateRegressionCurve(r, 0, row.x, 2), row.highPrediction, "prediction upr");
    }
    ExpectNear(r.yAxisMinimum, -2.4532008470272704, "y axis minimum");
    ExpectNear(r.yAxisMaximum, 10.526918556123547, "y axis maximum");
}

// With subgroups the bands of the subgroup lines widen the axis too; with
// the subgroup lines alone there is no residual plot.
TEST_F(RegressionPlotRuns, SubgroupLinesWidenTheAxisAndDropTheResidualPlot)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionLine, 0, 1, 1, 0, 0});
    struct Case {
        const char* what;
        int32_t lines;
        size_t windows;
        double low, high;
    };
    const Case cases[] = {
        // The all-data line only: its prediction band.
        {"all data", 0, 2, -2.3989000063282298, 10.1447312413231},
        // predict(lm(y ~ x, d[d$g == "A", ]), x = 1995, 2010, interval = "prediction"): the widest.
        {"subgroups", 1, 1, -6.2246259544028426, 14.809977687149992},
        {"both", 2, 2, -6.2246259544028426, 14.809977687149992},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plot();
        RunCapture rerun;
        RerunWith(u"G", c.lines, false, rerun);
        ASSERT_EQ(rerun.graphs.size(), c.windows);
        const RegressionRecord& r = RecordOf(rerun.graphs.back());
        EXPECT_EQ(r.categories, 3);
        ExpectNear(r.yAxisMinimum, c.low, "y axis minimum");
        ExpectNear(r.yAxisMaximum, c.high, "y axis maximum");
        PaintGraph(rerun.graphs.back());
        harness().CloseResultsWindows();
    }
}

// The equation legend: r takes the sign of the slope; through the origin
// a centred R² below 0 shows no r; the parabola shows R².
TEST_F(RegressionPlotRuns, LegendSignsRAndLeavesOutANegativeRSquared)
{
    ASSERT_TRUE(harness().BuildWorksheet(Falling()));
    Plot();
    ASSERT_NE(Regression(), nullptr);
    const std::u16string falling = LegendText(*Regression()->graph);
    // cor(x, y) = -0.99463574572860913; F 369.84 on 1 and 4 df, P 4.3e-05.
    EXPECT_NE(falling.find(u"\r\nn = 6\r\nr = -0.99; P"), std::u16string::npos) << Utf8(falling);
    EXPECT_EQ(falling.find(u"0.99; P = 0.0"), std::u16string::npos) << Utf8(falling);

    // lm(y ~ 0 + x): residual SS 139.13 above Syy 17.59, centred R^2 -6.91.
    RunCapture origin;
    RerunWith(u"", 0, true, origin);
    ASSERT_FALSE(origin.graphs.empty());
    const RegressionRecord& r = RecordOf(origin.graphs.back());
    ExpectNear(r.fits[0].rSquared, -6.9102135427350984, "centred R^2");
    // The re-run keeps the stored legend: the legend of its own fit.
    WCHAR legend[kLegendFreeTextCapacity] = {};
    ComposeRegressionLegend(r, WideSpan(legend));
    const std::u16string through(legend);
    EXPECT_NE(through.find(u"n = 6"), std::u16string::npos) << Utf8(through);
    EXPECT_EQ(through.find(u"r ="), std::u16string::npos) << Utf8(through);
    harness().CloseResultsWindows();

    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionParabola, 0, 0, 0, 0, 0});
    Plot();
    ASSERT_NE(Regression(), nullptr);
    const std::u16string parabola = LegendText(*Regression()->graph);
    // summary(lm(y ~ x + I(x^2)))$r.squared = 0.97721229628520401
    EXPECT_NE(parabola.find(u"\r\nR\u00b2 = 0.98; P"), std::u16string::npos) << Utf8(parabola);
}

// The block of type 260: the settings at their offsets, both graph records,
// two items of one id (kinds 1 and 2).
TEST_F(RegressionPlotRuns, BlockHoldsTheSettingsAndBothGraphs)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionLogX, 1, 1, 1, 1, 2});
    Plot({{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"FILTER", u"X>1996"}});
    ASSERT_EQ(capture.graphs.size(), 2u);
    const CapturedGraph& plot = *Regression();
    const CapturedGraph& residual = *Residual();
    ASSERT_TRUE(plot.item.has_value());
    ASSERT_TRUE(residual.item.has_value());
    EXPECT_EQ(plot.item->typeId, kRegressionPlotType);
    EXPECT_EQ(plot.item->kind, 1);
    EXPECT_EQ(residual.item->kind, 2);
    EXPECT_EQ(plot.item->id, residual.item->id);
    for (const CapturedGraph* graph : {&plot, &residual}) {
        const std::vector<uint8_t>& blob = graph->blob;
        ASSERT_EQ(blob.size(), 56376u);
        EXPECT_EQ(BlockName(blob, K::VariableX), u"X");
        EXPECT_EQ(BlockName(blob, K::VariableY), u"Y");
        EXPECT_EQ(BlockName(blob, K::Filter), u"X>1996");
        EXPECT_EQ(BlockName(blob, K::Subgroups), u"");
        EXPECT_EQ(BlockInt32(blob, K::Model), kRegressionLogX);
        EXPECT_EQ(BlockInt32(blob, K::SubgroupLines), 2);
        EXPECT_EQ(blob[K::ConfidenceBand], 1);
        EXPECT_EQ(blob[K::PredictionBand], 1);
        EXPECT_EQ(blob[K::ResidualPlot], 1);
        EXPECT_EQ(blob[K::ThroughOrigin], 0);
        // Both graph records, prepared (a text size set).
        EXPECT_NE(BlockInt32(blob, K::RegressionGraph + kTextSizeOffset), 0);
        EXPECT_NE(BlockInt32(blob, K::ResidualGraph + kTextSizeOffset), 0);
        // The line of equality is not kept; the rest of the area is zero.
        for (uint32_t offset = 2640; offset < K::Model; offset += 997) EXPECT_EQ(blob[offset], 0) << offset;
    }
    EXPECT_NE(std::u16string(plot.item->name).find(u"Y"), std::u16string::npos);
}

// Re-runs: without edit the stored scales stay and the line of equality is
// off; a block without a residual graph builds it from the regression
// plot's; with edit and Cancel nothing opens.
TEST_F(RegressionPlotRuns, RerunsKeepScalesAndBuildAMissingResidualGraph)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionLine, 1, 0, 1, 1, 0});
    Plot();
    ASSERT_EQ(capture.graphs.size(), 2u);
    const SavedAnalysis item = *Regression()->item;
    std::vector<uint8_t> blob = Regression()->blob;
    // A wider stored X scale than the data need: kept.
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + K::RegressionGraph, kGraphRecordSize, stored));
    SetRecordDouble(stored, kXStartOffset, 1980.0);
    WriteGraphRecordBytes(stored, blob.data() + K::RegressionGraph);
    std::fill(blob.begin() + K::ResidualGraph, blob.end(), 0);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 2u);
    EXPECT_EQ(GetRecordDouble(*kept.graphs[1].graph, kXStartOffset), 1980.0);
    EXPECT_EQ(RecordOf(kept.graphs[1]).lineOfEquality, 0);
    EXPECT_NE(GetRecordInt32(*kept.graphs[0].graph, kTextSizeOffset), 0);
    EXPECT_NE(TitleOf(kept.graphs[0], kLabelText3Offset).find(u"(residuals)"), std::u16string::npos);
    EXPECT_EQ(kept.graphs[1].item->id, item.id);
    PaintGraph(kept.graphs[0]);
    PaintGraph(kept.graphs[1]);
    harness().CloseResultsWindows();

    RunCapture cancelled;
    QvAnswerDialog(IDD_VARS_REGRESSION_PLOT);
    QvAnswerPress(IDCANCEL);
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_TRUE(cancelled.graphs.empty());
}

// The menu command with the dialog of kind 6: the boxes as labelled, the
// settings remembered, the recent command.
TEST_F(RegressionPlotRuns, MenuCommandWithItsDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    ClearRecentCommands();
    RunCapture menu;
    harness().RunMenuCommand(ID_GRAPHS_SCATTER_DIAGRAM_AND_REGRESSION_LINE, IDD_VARS_REGRESSION_PLOT, menu,
                             [](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Y");
                                 SetDlgItemTextW(dialog, IDC_VARS_NAME_2, u"X");
                                 CheckRadioButton(dialog, IDC_VARS_RADIO_7101, IDC_VARS_RADIO_7105,
                                                  IDC_VARS_RADIO_7102);
                                 CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_CHECKED);
                                 CheckDlgButton(dialog, IDC_VARS_BOX_7041, BST_UNCHECKED);
                                 CheckDlgButton(dialog, IDC_VARS_BOX_7042, BST_CHECKED);
                                 CheckDlgButton(dialog, IDC_VARS_BOX_7109, BST_CHECKED);
                             });
    EXPECT_TRUE(menu.unansweredDialogs.empty());
    ASSERT_EQ(menu.graphs.size(), 2u);
    const RegressionRecord& r = RecordOf(menu.graphs[1]);
    EXPECT_EQ(r.confidenceBand, 1);
    EXPECT_EQ(r.predictionBand, 0);
    EXPECT_EQ(r.lineOfEquality, 1);
    EXPECT_EQ(r.residualPlot, 1);
    ExpectNear(r.yAxisMaximum, 9.5025088640779725, "confidence band at 2010");
    EXPECT_EQ(ReadScriptSetting(S::RegressionConfidenceBand), 1);
    EXPECT_EQ(ReadScriptSetting(S::RegressionPredictionBand), 0);
    EXPECT_EQ(ReadScriptSetting(S::RegressionResidualPlot), 1);
    EXPECT_EQ(ReadScriptSetting(S::LineOfEquality), 1);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_GRAPHS_SCATTER_DIAGRAM_AND_REGRESSION_LINE));
    PaintGraph(menu.graphs[1]);
    const CapturedPage info = OpenGraphInformation(menu.graphs[1]);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable Y"), u"Y");
    EXPECT_FALSE(info.parsed.ValueOf(u"Sample size").empty()) << info.parsed.CellsText();
}

// The regression report's link opens the plot of its variables and model.
TEST_F(RegressionPlotRuns, ReportLinkOpensThePlotOfItsModel)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionLogX, 0, 0, 0, 0, 0});
    RunIntoCapture(u"REGRESSION", {{u"VARIABLEX", u"X"}, {u"VARIABLEY", u"Y"}, {u"FILTER", u"X<2009"}});
    ReadMissedPages(capture);
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage page = *capture.LastPage();
    ASSERT_TRUE(page.parsed.HasLink(u"cmd:SCATTERPLOT2"));
    // The remembered model is another: the link's wins.
    WriteScriptSetting(S::RegressionModel, kRegressionLine);
    RunCapture linked;
    QvAnswerDialog(IDD_VARS_REGRESSION_PLOT);
    QvAnswerPress(IDOK);
    harness().CaptureAction([&] { ClickPageLink(page, u"cmd:SCATTERPLOT2"); }, linked);
    ASSERT_FALSE(linked.graphs.empty());
    const RegressionRecord& r = RecordOf(linked.graphs.back());
    EXPECT_EQ(std::u16string(r.variableX), u"X");
    EXPECT_EQ(std::u16string(r.variableY), u"Y");
    EXPECT_EQ(std::u16string(r.filter), u"X<2009");
    EXPECT_EQ(r.model, kRegressionLogX);
    EXPECT_EQ(r.n, 11);
}

// A click near a point names its case; a double click then shows it; after
// a data change neither.
TEST_F(RegressionPlotRuns, PopUpUntilTheDataChange)
{
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    QvAdvanceTestClock(1);
    Plot();
    const CapturedGraph* graph = Regression();
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const RegressionRecord& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Row 5: x 2000, y 2.2.
    const int32_t x = view.plot.left + static_cast<int32_t>(std::trunc(
                                           (2000 - GetRecordDouble(*graph->graph, kXStartOffset)) * view.xScale + 0.5));
    const int32_t y = view.plot.bottom - static_cast<int32_t>(std::trunc(
                                             (2.2 - GetRecordDouble(*graph->graph, kYStartOffset)) * view.yScale + 0.5));
    EXPECT_TRUE(ClickGraph(*graph, x + 1, y - 1));
    EXPECT_EQ(r.popupRow, 5);
    EXPECT_NE(GraphPopupText(*graph).find(u"5"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    EXPECT_EQ(r.popup, nullptr);
    QvReleaseTestClock();
}

// Bad input gives the computation's pages under the plot's title and no
// window; a constant X leaves the plot without line or residual plot.
TEST_F(RegressionPlotRuns, BadInputPagesAndAConstantX)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"X", {1, 2, kMissingReal, 4}), NumberColumn(u"Y", {1, kMissingReal, 3, 5}),
         NumberColumn(u"C", {2, 2, 2, 2}), NumberColumn(u"N", {-1, 2, 3, 4})}));
    RunIntoCapture(u"REGRESSIONPLOT", kLine);
    ReadMissedPages(capture);
    EXPECT_TRUE(capture.graphs.empty());
    ASSERT_NE(capture.LastPage(), nullptr);
    EXPECT_NE(capture.LastPage()->parsed.CellsText().find("Scatter Diagram"), std::string::npos)
        << capture.LastPage()->parsed.CellsText();
    harness().CloseResultsWindows();

    Remember({kRegressionLogX, 0, 0, 0, 0, 0});
    RunIntoCapture(u"REGRESSIONPLOT", {{u"VARIABLEX", u"N"}, {u"VARIABLEY", u"C"}});
    ReadMissedPages(capture);
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_FALSE(capture.pages.empty());
    harness().CloseResultsWindows();

    Remember({kRegressionLine, 1, 1, 0, 0, 0});
    Plot({{u"VARIABLEX", u"C"}, {u"VARIABLEY", u"N"}});
    ASSERT_EQ(capture.graphs.size(), 1u);
    const RegressionRecord& r = RecordOf(capture.graphs[0]);
    EXPECT_EQ(r.fits[0].ok, 0);
    EXPECT_EQ(r.residualPlot, 0);
    EXPECT_TRUE(std::isfinite(r.yAxisMinimum) && std::isfinite(r.yAxisMaximum));
    PaintGraph(capture.graphs[0]);
}

TEST_F(RegressionPlotRuns, EscAtAnyStageGivesNoWindow)
{
    std::vector<double> x, y;
    for (int32_t i = 0; i < 20000; ++i) {
        x.push_back(i % 997);
        y.push_back((i * 37) % 101 + 0.01 * (i % 997));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y)}));
    Remember({kRegressionLine, 1, 1, 1, 0, 0});
    const int32_t polls = harness().CountLinePolls(u"REGRESSIONPLOT", kLine);
    ASSERT_GT(polls, 10);
    // The paint's markers poll as well, after the computation's polls: the
    // first half of them are the computation's.
    for (int32_t poll : {1, 2, polls / 4, polls / 2}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"REGRESSIONPLOT", kLine, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

} // namespace

namespace {

// --- the paint, read back from SVG ---

class RegressionPlotPictures : public RegressionPlotRuns {
protected:
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// The drawn strokes of one element name: not the frame's, the grid's or
// the background's.
std::vector<SvgShape> Strokes(const std::vector<SvgShape>& shapes, const std::string& name)
{
    std::vector<SvgShape> drawn;
    for (const SvgShape& s : distplots_svg::Named(shapes, name)) {
        const std::string& style = s.Attribute("style");
        if (style.find("#333333") != std::string::npos || style.find("#969696") != std::string::npos ||
            style.find("#FFFFFF") != std::string::npos)
            continue;
        drawn.push_back(s);
    }
    return drawn;
}

// The plot area as the horizontal grid lines span it.
struct Area {
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    bool Holds(double x, double y) const
    {
        return x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
    }
};

Area AreaOf(const std::vector<SvgShape>& shapes)
{
    Area a;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line")) {
        // The horizontal grid lines: from the first to the last tick.
        if (s.Attribute("style").find("#969696") == std::string::npos || s.Number("y1") != s.Number("y2")) continue;
        for (const char* x : {"x1", "x2"}) {
            a.left = std::fmin(a.left, s.Number(x));
            a.right = std::fmax(a.right, s.Number(x));
        }
        for (const char* y : {"y1", "y2"}) {
            a.top = std::fmin(a.top, s.Number(y));
            a.bottom = std::fmax(a.bottom, s.Number(y));
        }
    }
    return a;
}

struct Vertex {
    double x, y;
};

std::vector<Vertex> PointsOf(const SvgShape& polyline)
{
    std::vector<Vertex> points;
    const std::string& text = polyline.Attribute("points");
    size_t at = 0;
    while (at < text.size()) {
        double x = 0, y = 0;
        int used = 0;
        if (std::sscanf(text.c_str() + at, " %lf,%lf%n", &x, &y, &used) != 2) break;
        points.push_back({x, y});
        at += static_cast<size_t>(used);
    }
    return points;
}

// A Y scale narrower than the data (2 .. 6): the straight line is one
// segment clipped to the plot, the bands are polylines inside it that end
// where they leave it.
TEST_F(RegressionPlotPictures, StraightLineClippedAndBandsBrokenAtThePlotEdge)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionLine, 1, 1, 0, 0, 0});
    Plot();
    ASSERT_NE(Regression(), nullptr);
    double low = 2, high = 6;
    ChooseNiceAxisScale(kRegressionGraphType, kAxisArgumentY, false, false, -1, low, high, *Regression()->graph);
    const std::vector<SvgShape> shapes = Picture(*Regression(), "regression-narrow");
    const Area area = AreaOf(shapes);
    ASSERT_LT(area.left, area.right);
    const std::vector<SvgShape> lines = Strokes(shapes, "line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(area.Holds(lines[0].Number("x1"), lines[0].Number("y1")));
    EXPECT_TRUE(area.Holds(lines[0].Number("x2"), lines[0].Number("y2")));
    // Rising from 2 to 6 within the data's x range: it meets the bottom and
    // the top edge.
    EXPECT_NEAR(std::fmax(lines[0].Number("y1"), lines[0].Number("y2")), area.bottom, 2);
    EXPECT_NEAR(std::fmin(lines[0].Number("y1"), lines[0].Number("y2")), area.top, 2);
    const std::vector<SvgShape> bands = Strokes(shapes, "polyline");
    ASSERT_GE(bands.size(), 4u);
    for (const SvgShape& band : bands) {
        const std::vector<Vertex> points = PointsOf(band);
        ASSERT_GE(points.size(), 2u);
        for (const Vertex& v : points) EXPECT_TRUE(area.Holds(v.x, v.y)) << v.x << ", " << v.y;
        // Each limit leaves the plot before the data's ends.
        EXPECT_GT(points.front().x, area.left + 20);
        EXPECT_LT(points.back().x, area.right - 20);
    }
}

// The parabola is a sampled polyline across the data, no straight segment;
// with both bands four more polylines.
TEST_F(RegressionPlotPictures, ParabolaAndBandsAreSampledPolylines)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionParabola, 1, 1, 0, 0, 0});
    Plot();
    ASSERT_NE(Regression(), nullptr);
    const std::vector<SvgShape> shapes = Picture(*Regression(), "regression-parabola");
    const Area area = AreaOf(shapes);
    EXPECT_TRUE(Strokes(shapes, "line").empty());
    const std::vector<SvgShape> curves = Strokes(shapes, "polyline");
    ASSERT_EQ(curves.size(), 5u);
    const std::vector<Vertex> curve = PointsOf(curves[0]);
    ASSERT_GT(curve.size(), 50u);
    // Steps of max(4, 1200 / 100) device units from the first x.
    EXPECT_EQ(curve[1].x - curve[0].x, 12);
    for (const Vertex& v : curve) EXPECT_TRUE(area.Holds(v.x, v.y)) << v.x << ", " << v.y;
}

// With subgroups each case has the marker its subgroup shows in the series
// legend: subgroup A (4 cases) the first series' filled circle, B and C
// hollow squares. (The re-run keeps the stored info box of the first run,
// which has no samples.) Only the subgroups' lines are drawn.
TEST_F(RegressionPlotPictures, SubgroupMarkersMatchTheSeriesLegend)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    Remember({kRegressionLine, 0, 0, 0, 0, 1});
    Plot();
    RunCapture rerun;
    RerunWith(u"G", 1, false, rerun);
    ASSERT_EQ(rerun.graphs.size(), 1u);
    uint8_t* styles = GraphStyleTable(*rerun.graphs[0].graph);
    styles[500] = kMarkerFilledCircle;
    styles[501] = styles[502] = kMarkerHollowSquare;
    const std::vector<SvgShape> shapes = Picture(rerun.graphs[0], "regression-subgroups");
    EXPECT_EQ(distplots_svg::Named(shapes, "ellipse").size(), 4u);
    // The subgroup lines alone: three straight lines, none for all data.
    EXPECT_EQ(Strokes(shapes, "line").size(), 3u);
}

} // namespace
