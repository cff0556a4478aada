/*
 * Draws all compared ROC curves in one graph window and connects that drawing to the shared
 * graph-procedure skeleton through a table of callbacks. Creating the window fills the graph
 * record with titles, axes and the optimal-point flag, then hands the computed parameters over.
 * Painting draws the frame first, takes the plot mapping, and then adds the diagonal, the curves
 * and the legend box. Each curve is first turned into a plan of codes, positions and counts, which
 * the drawing step then carries out. The optimal-point flag travels from the script setting to the
 * graph record and back at every paint.
 */
#include "app/procedures/roctables/roc_curve_comparison_graph.h"

#include <algorithm>
#include <cstdlib>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/roctables/roc_curve_analysis_graph.h"
#include "app/procedures/roctables/roc_curve_comparison.h"
#include "app/procedures/roctables/roc_curve_comparison_report.h"
#include "lang/descriptive_ids.h"
#include "lang/roctables_ids.h"

namespace {

using P = RocComparisonParameters;

// The skeleton passes the record as an untyped pointer. The cast is unchecked, so only a
// RocComparisonParameters may be handed to these callbacks.
P& Of(void* record) { return *static_cast<P*>(record); }

constexpr int32_t kDiagonalColour = 46;
constexpr int32_t kDiagonalStyle = 47;
constexpr int32_t kDiagonalWidth = 48;
constexpr int32_t kSeriesKind = 3;
// Style and colour bases are added to a 1-based curve number, the point symbol and colour bases
// below to a 0-based index. The first curve thus has style 900, colour 700, symbol 501 and point
// colour 601.
constexpr int32_t kSeriesStyle = 899;  // + curve number
constexpr int32_t kSeriesColour = 699; // + curve number
constexpr int32_t kSeriesWidth = 208;
constexpr int32_t kPointSymbol = 501;  // + curve index
constexpr int32_t kPointColour = 601;  // + curve index
constexpr int32_t kOptimalSymbol = 500;
constexpr int32_t kOptimalColour = 600;

// The range test also rejects kNoComparedRocPoint, which is far above any point count, so the
// marker code never indexes points with it.
bool HasOptimalPoint(const RocCurveResult& curve)
{
    return curve.points && curve.optimalPoint >= 1 && curve.optimalPoint <= curve.pointCount;
}

// The legend's names: entry 0 empty, then each variable's label (its name
// without one); none without memory.
InfoBoxLabel* NewLegendNames(const P& p)
{
    // Zeroed memory keeps entry 0 empty, and the capacity less one leaves a terminating zero after
    // each label. The caller frees the array.
    auto* names = static_cast<InfoBoxLabel*>(std::calloc(static_cast<size_t>(p.curveCount) + 1, sizeof(InfoBoxLabel)));
    if (!names) return nullptr;
    for (int32_t c = 1; c <= p.curveCount; ++c)
        GetVariableOrFilterLabel(kVariablesList, true, WideView(p.curves[c - 1]->name),
                                 WideSpan(names[c], kInfoBoxLabelCapacity - 1));
    return names;
}

// Sizes the one line buffer that all curves share; curves without kept points do not count, and
// the result is 0 when none has any.
int32_t LongestCurve(const P& p)
{
    int32_t longest = 0;
    for (int32_t c = 0; c < p.curveCount; ++c)
        if (p.curves[c] && p.curves[c]->points) longest = std::max(longest, p.curves[c]->pointCount);
    return longest;
}

} // namespace

constexpr GraphProcedureSpec kRocCurveComparisonGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kRocCurveComparisonSpec;
    g.graphType = kRocComparisonGraphType;
    g.helpId = kRocCurveComparisonHelpId;
    g.titleId = IDS_VARS_TITLE_ROC_COMPARISON;
    g.paint = DrawRocCurveComparison;
    g.freeRecords = FreeRocCurveComparisonGraphRecord;
    g.writeGraphInfo = WriteRocCurveComparisonGraphInfo;
    // Wrapped because the set-up loads interface texts. CreateRocCurveComparisonWindow calls the
    // set-up directly and therefore selects the language itself.
    g.resetScales = InInterfaceLanguage<SetupRocCurveComparisonGraph>;
    g.restoreScales = [](void*, GraphRecord& graph) { CompleteStoredRocAxes(graph); };
    return g;
}();

void SetupRocCurveComparisonGraph(void* record, GraphRecord* graph)
{
    const P& p = Of(record);
    GraphRecord& g = *graph;
    SetRecordByte(g, kGraphTypeOptionOffset, ReadScriptSetting(ScriptSetting::RocMarkOptimalPoint) != 0 ? 1 : 0);
    WCHAR title[kLabelTextCapacity] = {};
    if (p.filterText[0] != 0)
        GetVariableOrFilterLabel(kFiltersList, true, WideView(p.filterText), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(title));
    WCHAR axis[kLabelTextCapacity] = {};
    LoadUiString(IDS_ROC_GRAPH_X_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(axis));
    // The buffer is reused, so it is emptied first and nothing of the x title can remain behind
    // the y title.
    std::fill(std::begin(axis), std::end(axis), WCHAR{0});
    LoadUiString(IDS_ROC_GRAPH_Y_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(axis));
    SetRocPercentAxis(g, GraphAxis::X, RememberedRocAxes[0]);
    SetRocPercentAxis(g, GraphAxis::Y, RememberedRocAxes[1]);
    InitLegendSpec(g, WideView(), kInfoBoxFree, 4);
}

ComparedRocCurvePlan PlanComparedRocCurve(const RocPlotMapping& m, const RocCurveResult& curve, int32_t index,
                                          int32_t n1, int32_t n2, bool markPoints, bool markOptimal, POINT* line)
{
    ComparedRocCurvePlan plan{};
    plan.styleCode = kSeriesStyle + index + 1;
    plan.lineColourCode = kSeriesColour + index + 1;
    plan.markerSymbol = kPointSymbol + index;
    plan.markerColour = kPointColour + index;
    // The codes are already set at this point, so a curve without points still yields a valid plan
    // whose counts are 0 and which draws nothing.
    if (!curve.points || curve.pointCount < 1) return plan;
    plan.lineCount = FillRocCurvePositions(m, curve.points, curve.pointCount, n1, n2, WideView(curve.direction), line);
    // Markers are counted per curve point, not per line position, since points that share a pixel
    // are merged in the line.
    plan.markerCount = markPoints ? curve.pointCount : 0;
    plan.optimalMarker = markOptimal && HasOptimalPoint(curve);
    if (plan.optimalMarker) {
        const WorkPair& y = curve.points[curve.optimalPoint];
        const POINT at = RocDevicePoint(m, RocPointSensitivity(y, n1), RocPointSpecificity(y, n2));
        // Device y grows downwards, so subtracting 1 moves the marker up: a point at (100, 50) is
        // marked at (101, 49).
        plan.optimalAt = POINT{at.x + 1, at.y - 1};
    }
    return plan;
}

void DrawComparedRocCurve(DrawContext* context, const RocPlotMapping& m, const RocCurveResult& curve, int32_t index,
                          int32_t n1, int32_t n2, bool markPoints, bool markOptimal, POINT* line)
{
    const ComparedRocCurvePlan plan = PlanComparedRocCurve(m, curve, index, n1, n2, markPoints, markOptimal, line);
    SetSeriesPen(context, kSeriesKind, plan.styleCode, kSeriesWidth);
    // A line needs two positions. The optimal marker is drawn last so that the line and the point
    // markers do not cover it.
    if (plan.lineCount >= 2) DrawClippedPolyline(context, line, plan.lineCount, plan.lineColourCode);
    if (plan.markerCount > 0)
        DrawRocMarkers(context, m, curve.points, curve.pointCount, n1, n2, plan.markerSymbol, plan.markerColour);
    if (plan.optimalMarker)
        DrawMarker(context, plan.optimalAt.x, plan.optimalAt.y, kOptimalSymbol, kOptimalColour);
}

void DrawRocCurveComparison(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    // A curve needs one position more than its points, for the start corner. With a longest curve
    // of 40 points that is 41 positions, and 42 are allocated, so the size is never 0.
    const size_t capacity = static_cast<size_t>(LongestCurve(p)) + 2;
    POINT* line = static_cast<POINT*>(std::malloc(capacity * sizeof(POINT)));
    if (!line) return;
    // Without memory for the names the graph is still painted, only with no legend entries;
    // without the line buffer nothing is painted.
    InfoBoxLabel* names = NewLegendNames(p);
    SetRecordInt32(g, kLegendWidthEntryOffset, kSeriesWidth);
    const FrameLayoutArguments layout{0,     0.0, 0.0, names ? static_cast<uint8_t>(kInfoBoxLine) : uint8_t{kInfoBoxNoSymbol},
                                      names ? p.curveCount : 0, names, 0};
    const FrameAxisSwitches axis{true, true, false};
    PaintGraphFrame(kRocComparisonGraphType, context, g, view, axis, axis, layout);
    std::free(names);
    const RocPlotMapping m = RocMappingOf(context, g);

    SetElementPen(context, kDiagonalStyle, kDiagonalWidth);
    // Arguments are sensitivity, then specificity, so the line runs from the lower left to the
    // upper right corner. The ends are left unclipped and the line is clipped when drawn, which
    // keeps its slope when the axes show only part of the range.
    const POINT from = RocDevicePointUnclipped(m, 0.0, 1.0), to = RocDevicePointUnclipped(m, 1.0, 0.0);
    DrawClippedLine(context, from.x, from.y, to.x, to.y, -kDiagonalColour);

    const uint8_t markOptimal = GetRecordByte(g, kGraphTypeOptionOffset) != 0 ? 1 : 0;
    // Saves the choice of the graph just painted, so that SetupRocCurveComparisonGraph starts the
    // next graph with it.
    WriteScriptSetting(ScriptSetting::RocMarkOptimalPoint, markOptimal);
    for (int32_t c = 0; c < p.curveCount; ++c)
        if (p.curves[c])
            DrawComparedRocCurve(context, m, *p.curves[c], c, p.positiveCount, p.negativeCount, p.markPoints != 0,
                                 markOptimal != 0, line);
    DrawGraphInfoBox(context, g, view);
    std::free(line);
}

HWND CreateRocCurveComparisonWindow(RocComparisonParameters*& record, GraphRecord*& graph, SavedAnalysis*& item)
{
    // On this early return the caller's pointers are untouched and remain the caller's to free.
    if (!record || !record->computed || !graph) return nullptr;
    UseInterfaceLanguageForGraph();
    SetupRocCurveComparisonGraph(record, graph);
    void* handed = record;
    // Cleared before the window is opened, so the caller can no longer reach or free the record
    // whatever the call returns.
    record = nullptr;
    return OpenGraphProcedureWindow(kRocCurveComparisonGraph, handed, graph, item, false);
}
