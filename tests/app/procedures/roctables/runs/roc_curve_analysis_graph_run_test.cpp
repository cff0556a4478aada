// The ROC curve analysis's graph window, headless: the window a script
// line and the menu open (record, graph record and graph item owned by
// it, the graph record also in the test item's block), its first pop-up at
// the Youden point, clicks on and off the curve, an axis given another
// range, the info box and the information page, the re-run of stored and
// of missing graph settings, and the picture read back from SVG.
//
// The fixture: positives 3, 5, 6, 8 and negatives 1, 2, 5, 7. Its points
// (sensitivity, specificity in percent; criterion) under ">":
//   (100, 0; below all)  (100, 25; 1)  (100, 50; 2)  (75, 50; 3)
//   (50, 75; 5)  (25, 75; 6)  (25, 100; 7)  (0, 100; 8)
// The Youden point is the first with J = 0.5: criterion 2. From R 4.2 with
// pROC 1.18: roc(controls = c(1, 2, 5, 7), cases = c(3, 5, 6, 8),
// direction = "<"): auc 0.71875, sqrt(var(r, method = "delong"))
// 0.20885351724753565, 2 * pnorm(-abs((auc - 0.5) / se)) 0.29492213793372546.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/graphs/markers.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "app/procedures/roctables/roc_curve_analysis_graph.h"
#include "app/procedures/roctables/roc_shared.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
namespace B = RocCurveAnalysisBlob;
using S = ScriptSetting;
using distplots_svg::SvgShape;

const std::vector<Parameter> kLine = {{u"VARIABLE", u"x"}, {u"FACTOR", u"g"}};

std::u16string RecordText(const GraphRecord& g, uint32_t offset, uint32_t capacity)
{
    std::vector<WCHAR> text(capacity + 1, 0);
    GetRecordText(g, offset, capacity, WideSpan(text.data(), capacity + 1));
    return std::u16string(text.data());
}

class RocCurveGraphRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"x", {3, 5, 6, 8, 1, 2, 5, 7}), NumberColumn(u"g", {1, 1, 1, 1, 0, 0, 0, 0})}));
        WriteScriptSetting(S::RocShowGraph, 1);
        WriteScriptSetting(S::RocMarkPoints, 0);
        WriteScriptSetting(S::RocGraphCi, 0);
        WriteScriptSetting(S::RocMarkOptimalPoint, 0);
    }
    void TearDown() override
    {
        WriteScriptSetting(S::RocCriterionList, 1);
        WriteScriptSetting(S::RocShowGraph, 1);
        WriteScriptSetting(S::RocMarkPoints, 0);
        WriteScriptSetting(S::RocGraphCi, 0);
        WriteScriptSetting(S::RocMarkOptimalPoint, 0);
        ProcedureTest::TearDown();
    }
    const CapturedGraph* Graph(const std::vector<Parameter>& extra = {})
    {
        std::vector<Parameter> line = kLine;
        line.insert(line.end(), extra.begin(), extra.end());
        RunIntoCapture(u"ROCC", line);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        return capture.LastGraph();
    }
    static const RocAnalysisParameters& Record(const CapturedGraph& g)
    {
        return *static_cast<const RocAnalysisParameters*>(g.parameters);
    }
    // The device point of a curve position (percent) on the window's plot.
    static POINT At(const CapturedGraph& g, double sensitivity, double specificity)
    {
        const RECT& plot = g.state->view.plot;
        const RocPlotMapping m = RocMappingOf(plot.left, plot.right, plot.bottom, plot.top, *g.graph);
        return RocDevicePoint(m, sensitivity / 100.0, specificity / 100.0);
    }
};

// A script line opens the window after the report: it owns the record and
// a graph item of kind 1; the test item's block keeps the graph record at
// 33,112; the window opens with the Youden point's pop-up.
TEST_F(RocCurveGraphRuns, TheLineOpensTheWindowWithTheYoudenPopup)
{
    const CapturedGraph* graph = Graph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(capture.pages.size(), 1u);
    EXPECT_EQ(graph->state->graphType, kRocCurveAnalysisGraphType);
    const RocAnalysisParameters& p = Record(*graph);
    EXPECT_TRUE(p.enoughData);
    EXPECT_EQ(p.pointCount, 8);
    EXPECT_EQ(p.youdenPointIndex, 3);
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(graph->item->typeId, kRocCurveAnalysisType);
    ASSERT_TRUE(capture.pages[0].item.has_value());
    EXPECT_EQ(capture.pages[0].item->kind, 0);
    EXPECT_EQ(GraphPopupText(*graph), u"Sensitivity: 100.0\rSpecificity: 50.0\rCriterion: >2");

    const std::vector<uint8_t>& blob = capture.pages[0].blob;
    ASSERT_EQ(blob.size(), 44744u);
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
    EXPECT_NE(GetRecordInt32(stored, B::GraphStoredMark - B::Graph), 0);
    EXPECT_EQ(RecordText(stored, kLabelText1Offset, kLabelTextCapacity), u"x");
    EXPECT_EQ(RecordText(stored, kLabelText2Offset, kLabelTextCapacity), u"100-Specificity");
    EXPECT_EQ(RecordText(stored, kLabelText3Offset, kLabelTextCapacity), u"Sensitivity");
    for (GraphAxis axis : {GraphAxis::X, GraphAxis::Y}) {
        const GraphAxisFields f = ReadGraphAxis(stored, axis);
        EXPECT_EQ(f.start, 0.0);
        EXPECT_EQ(f.end, 100.0);
        EXPECT_EQ(f.dataMinimum, 0.0);
        EXPECT_EQ(f.dataMaximum, 100.0);
        EXPECT_EQ(f.step, 20.0);
        EXPECT_EQ(f.decimals, 0);
        EXPECT_EQ(f.tickCount, 6);
        EXPECT_EQ(f.minorTickCode, 3);
        EXPECT_EQ(f.scaleKind, kScaleLinear);
    }
    // The info box: the area with 3 decimals and P with 3 digits, as the
    // report gives them.
    EXPECT_EQ(RecordText(*graph->graph, kLegendFreeTextOffset, kLegendFreeTextCapacity),
              u"AUC = 0.719\r\nP = 0.295");
    const std::string cells = capture.pages[0].parsed.CellsText();
    EXPECT_NE(cells.find("| 0.719"), std::string::npos) << cells;
}

TEST_F(RocCurveGraphRuns, TheMenuOpensTheWindowAndShowGraphOffOpensNone)
{
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_ROC_CURVE_ANALYSIS, IDD_VARS_ROC_CURVE, menu, [](HWND d) {
        SetDlgItemTextW(d, IDC_VARS_NAME_1, u"x");
        SetDlgItemTextW(d, IDC_VARS_NAME_7, u"g");
    });
    ASSERT_NE(menu.LastGraph(), nullptr);
    EXPECT_EQ(menu.LastGraph()->state->graphType, kRocCurveAnalysisGraphType);
    EXPECT_EQ(LastRocCurveAnalysisGraph(), menu.LastGraph()->window);
    harness().CloseResultsWindows();

    EXPECT_EQ(Graph({{u"ROCC_SHOWGRAPH", u"0"}}), nullptr);
    EXPECT_EQ(capture.pages.size(), 1u);
    EXPECT_EQ(LastRocCurveAnalysisGraph(), nullptr);
}

// Clicks on the curve read the position and the criterion interpolated
// between the points around it; off the curve or off the plot nothing.
TEST_F(RocCurveGraphRuns, ClicksOnTheCurve)
{
    const CapturedGraph* graph = Graph();
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const RECT& plot = graph->state->view.plot;
    ASSERT_GT(plot.right - plot.left, 100);

    // A point: its own criterion.
    POINT at = At(*graph, 75, 50);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(GraphPopupText(*graph), u"Sensitivity: 75.0\rSpecificity: 50.0\rCriterion: >3");

    // The top right corner: the lowest value with the sign U+2265.
    EXPECT_TRUE(ClickGraph(*graph, plot.right, plot.top));
    EXPECT_EQ(GraphPopupText(*graph), u"Sensitivity: 100.0\rSpecificity: 0.0\rCriterion: \u22651");

    // Halfway down the vertical segment from (100, 50) to (75, 50): the
    // sensitivity S read from the pixel row, the criterion 2 + (100 - S) / 25.
    const POINT top = At(*graph, 100, 50), bottom = At(*graph, 75, 50);
    const int32_t y = (top.y + bottom.y) / 2;
    EXPECT_TRUE(ClickGraph(*graph, top.x, y));
    const std::u16string text = GraphPopupText(*graph);
    EXPECT_EQ(text.find(u"Sensitivity: 8"), 0u) << Utf8(text);
    EXPECT_NE(text.find(u"\rSpecificity: 50.0\rCriterion: >2."), std::u16string::npos) << Utf8(text);

    // Far from the curve (bottom right) and off the plot.
    at = At(*graph, 10, 10);
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(GraphPopupText(*graph), u"");
    EXPECT_FALSE(ClickGraph(*graph, plot.left - 20, plot.top - 20));
}

// The sensitivity axis at 50..100: the point of sensitivity 75 sits at
// mid-height, and a click there reads 75.
TEST_F(RocCurveGraphRuns, AnAxisOfAnotherRangeKeepsCurveAndClicksTogether)
{
    const CapturedGraph* graph = Graph();
    ASSERT_NE(graph, nullptr);
    GraphAxisFields y = ReadGraphAxis(*graph->graph, GraphAxis::Y);
    y.start = y.dataMinimum = 50;
    y.step = 10;
    WriteGraphAxis(*graph->graph, GraphAxis::Y, y);
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    const RECT& plot = graph->state->view.plot;
    const POINT at = At(*graph, 75, 50);
    EXPECT_LE(std::abs(at.y - (plot.top + plot.bottom) / 2), 1);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(GraphPopupText(*graph), u"Sensitivity: 75.0\rSpecificity: 50.0\rCriterion: >3");
}

// The information page: the names (no filter row without a filter), both
// groups' sizes, the area with its error, interval and P.
TEST_F(RocCurveGraphRuns, TheInformationPage)
{
    const CapturedGraph* graph = Graph();
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    const std::string cells = info.parsed.CellsText();
    // The interval: x = 0.71875 x 8, qbeta(0.025, x, 8 - x + 1) and
    // qbeta(0.975, x + 1, 8 - x) = 0.3214 and 0.9568.
    EXPECT_EQ(cells,
              "table 1\nVariable | x\nClassification variable | g\ntable 2\nPositive group\nSample size | 4\n"
              "Negative group\nSample size | 4\ntable 3\nArea under the ROC curve (AUC) | 0.7188\n"
              "Standard error | 0.2089\n95% CI | 0.3214 to 0.9568\nSignificance level P (Area=0.5) | 0.2949\n");
}

// A turned curve (the positives lie lower): its Youden point's pop-up
// shows the sign "<=" as U+2264. Positives 1, 2, 5, 7, negatives 3, 5, 6,
// 8: at criterion 2, 2 of 4 positives at or below it and 4 of 4 negatives
// above it, J = 0.5, the first largest.
TEST_F(RocCurveGraphRuns, ATurnedCurveShowsTheLessOrEqualSign)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"x", {1, 2, 5, 7, 3, 5, 6, 8}), NumberColumn(u"g", {1, 1, 1, 1, 0, 0, 0, 0})}));
    const CapturedGraph* graph = Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(std::u16string(Record(*graph).directionText), u"<=");
    EXPECT_EQ(GraphPopupText(*graph), u"Sensitivity: 50.0\rSpecificity: 100.0\rCriterion: \u22642");
    // The curve starts at the bottom left: a click there reads "<" and the
    // lowest value.
    PaintGraph(*graph);
    const RECT& plot = graph->state->view.plot;
    EXPECT_TRUE(ClickGraph(*graph, plot.left, plot.bottom));
    EXPECT_EQ(GraphPopupText(*graph), u"Sensitivity: 0.0\rSpecificity: 100.0\rCriterion: <1");
}

// Without a Youden point (every value equal) the window opens without a
// pop-up.
TEST_F(RocCurveGraphRuns, NoYoudenPointNoFirstPopup)
{
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"x", {3, 3, 3, 3, 3, 3}), NumberColumn(u"g", {1, 1, 1, 0, 0, 0})}));
    const CapturedGraph* graph = Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Record(*graph).youdenPointIndex, 2147483647);
    EXPECT_EQ(GraphPopupText(*graph), u"");
}

// A re-run keeps the stored graph's title and axes; a block without stored
// graph settings starts from the defaults; an edit renews them.
TEST_F(RocCurveGraphRuns, RerunsWithAndWithoutStoredGraphSettings)
{
    ASSERT_NE(Graph(), nullptr);
    const SavedAnalysis item = *capture.pages[0].item;
    std::vector<uint8_t> blob = capture.pages[0].blob;
    harness().CloseResultsWindows();
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
    SetRecordText(stored, kLabelText1Offset, kLabelTextCapacity, WideView(u"My curve"));
    GraphAxisFields x = ReadGraphAxis(stored, GraphAxis::X);
    x.step = 25;
    x.tickCount = 5;
    WriteGraphAxis(stored, GraphAxis::X, x);
    GraphAxisFields y = ReadGraphAxis(stored, GraphAxis::Y);
    y.scaleKind = kScaleNotSet;
    y.step = 7;
    WriteGraphAxis(stored, GraphAxis::Y, y);
    WriteGraphRecordBytes(stored, blob.data() + B::Graph);

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_NE(kept.LastGraph(), nullptr);
    const GraphRecord& g = *kept.LastGraph()->graph;
    EXPECT_EQ(RecordText(g, kLabelText1Offset, kLabelTextCapacity), u"My curve");
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::X).step, 25.0);
    // The axis not marked as set gets the new graph's axis.
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::Y).step, 20.0);
    EXPECT_EQ(ReadGraphAxis(g, GraphAxis::Y).scaleKind, kScaleLinear);
    EXPECT_EQ(kept.LastGraph()->item->kind, 1);
    EXPECT_FALSE(GraphPopupText(*kept.LastGraph()).empty());
    harness().CloseResultsWindows();

    std::vector<uint8_t> none = blob;
    std::memset(none.data() + B::Graph, 0, kGraphRecordSize);
    RunCapture fresh;
    ASSERT_TRUE(harness().Rerun(item, none, false, fresh));
    ASSERT_NE(fresh.LastGraph(), nullptr);
    EXPECT_EQ(RecordText(*fresh.LastGraph()->graph, kLabelText1Offset, kLabelTextCapacity), u"x");
    harness().CloseResultsWindows();

    QvAnswerDialog(IDD_VARS_ROC_CURVE);
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_NE(edited.LastGraph(), nullptr);
    EXPECT_EQ(RecordText(*edited.LastGraph()->graph, kLabelText1Offset, kLabelTextCapacity), u"x");
    EXPECT_EQ(ReadGraphAxis(*edited.LastGraph()->graph, GraphAxis::X).step, 20.0);
}

// The picture: one marker per point with the markers on (none merged), one
// more at the Youden point with the graph's option, and two band lines
// with the bands on.
TEST_F(RocCurveGraphRuns, MarkersAndBandsInThePicture)
{
    const CapturedGraph* graph = Graph({{u"ROCC_MARKPOINTS", u"1"}});
    ASSERT_NE(graph, nullptr);
    GraphStyleTable(*graph->graph)[500] = kMarkerFilledCircle;
    GraphStyleTable(*graph->graph)[501] = kMarkerFilledCircle;
    const std::string folder = qvtest::ConfigFolder() + "/";
    auto ellipses = [&](const char* name) {
        return distplots_svg::Named(distplots_svg::RenderGraphSvg(graph->window, 1200, 900, folder + name),
                                    "ellipse")
            .size();
    };
    EXPECT_EQ(ellipses("markers.svg"), 8u);
    SetRecordByte(*graph->graph, kGraphTypeOptionOffset, 1);
    EXPECT_EQ(ellipses("optimal.svg"), 9u);
    // The paint keeps the graph's option for the next graph.
    EXPECT_EQ(ReadScriptSetting(S::RocMarkOptimalPoint), 1.0);
    harness().CloseResultsWindows();

    const CapturedGraph* plain = Graph();
    ASSERT_NE(plain, nullptr);
    const size_t lines =
        distplots_svg::Named(distplots_svg::RenderGraphSvg(plain->window, 1200, 900, folder + "plain.svg"), "polyline")
            .size();
    harness().CloseResultsWindows();
    const CapturedGraph* banded = Graph({{u"ROCC_GRAPHCI", u"1"}});
    ASSERT_NE(banded, nullptr);
    const size_t withBands =
        distplots_svg::Named(distplots_svg::RenderGraphSvg(banded->window, 1200, 900, folder + "bands.svg"),
                             "polyline")
            .size();
    EXPECT_EQ(withBands, lines + 2);
}

// Ten thousand points with markers draw ten thousand and one markers,
// though many fall on one pixel: markers are never merged.
TEST_F(RocCurveGraphRuns, EveryPointHasItsMarker)
{
    std::vector<double> x(10000), g(10000);
    for (int32_t i = 0; i < 10000; ++i) {
        x[i] = i + (i < 5000 ? 0.5 : 0.0);
        g[i] = i < 5000 ? 1 : 0;
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", x), NumberColumn(u"g", g)}));
    const CapturedGraph* graph = Graph({{u"ROCC_MARKPOINTS", u"1"}, {u"ROCC_CRITERIONLIST", u"0"}});
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Record(*graph).pointCount, 10001);
    GraphStyleTable(*graph->graph)[501] = kMarkerFilledCircle;
    const std::vector<SvgShape> shapes =
        distplots_svg::RenderGraphSvg(graph->window, 600, 450, qvtest::ConfigFolder() + "/many.svg");
    EXPECT_EQ(distplots_svg::Named(shapes, "ellipse").size(), 10001u);
}

} // namespace
