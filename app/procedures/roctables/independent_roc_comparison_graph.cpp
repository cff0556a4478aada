#include "app/procedures/roctables/independent_roc_comparison_graph.h"

#include <cstdlib>
#include <cstring>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/roctables/independent_roc_comparison.h"
#include "app/procedures/roctables/independent_roc_comparison_report.h"
#include "app/procedures/roctables/roc_curve_analysis_graph.h"
#include "lang/roctables_ids.h"

namespace {

using R = IndependentRocCurveComparisonRecord;

R& Of(void* record) { return *static_cast<R*>(record); }

// Style entries of the graph.
constexpr int32_t kDiagonalColour = 46;
constexpr int32_t kDiagonalStyle = 47;
constexpr int32_t kDiagonalWidth = 48;
constexpr int32_t kSeriesKind = 3;
constexpr int32_t kSeriesStyle = 900;
constexpr int32_t kSeriesWidth = 208;
constexpr int32_t kSeriesColour = 700;
constexpr int32_t kPointSymbol = 501;
constexpr int32_t kPointColour = 601;
constexpr int32_t kOptimalSymbol = 500;
constexpr int32_t kOptimalColour = 600;
// The legend title's length.
constexpr uint32_t kLegendTitleLength = 47;

int32_t g_failBuffers = 0;

// The legend's names: the grouping variable's label (at most 47
// characters), then each group's; none without memory.
InfoBoxLabel* NewLegendNames(const R& r)
{
    auto* names = static_cast<InfoBoxLabel*>(std::calloc(static_cast<size_t>(r.sampleCount) + 1, sizeof(InfoBoxLabel)));
    if (!names) return nullptr;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.groupingVariable),
                             WideSpan(names[0], kLegendTitleLength + 1));
    for (int32_t k = 1; k <= r.sampleCount; ++k)
        GetRocSampleName(*r.samples[k], WideSpan(names[k], kInfoBoxLabelCapacity - 1));
    return names;
}

bool HasOptimalPoint(const RocSample& s)
{
    return s.points && s.pointCount >= 1 && s.optimalPointIndex >= 1 && s.optimalPointIndex <= s.pointCount;
}

void Restore(void*, GraphRecord& graph) { CompleteStoredRocAxes(graph); }

} // namespace

constexpr GraphProcedureSpec kIndependentRocComparisonGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kIndependentRocComparisonSpec;
    g.graphType = kIndependentRocComparisonGraphType;
    g.helpId = kIndependentRocComparisonHelpId;
    g.titleId = IDS_INDEPENDENT_ROC_TITLE;
    g.paint = DrawIndependentRocCurveComparison;
    g.freeRecords = FreeIndependentRocCurveComparisonGraphRecord;
    g.resetScales = InInterfaceLanguage<InitIndependentRocCurveComparisonGraph>;
    g.restoreScales = Restore;
    return g;
}();

void InitIndependentRocCurveComparisonGraph(void* record, GraphRecord* graph)
{
    const R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordByte(g, kGraphTypeOptionOffset, ReadScriptSetting(ScriptSetting::RocMarkOptimalPoint) != 0 ? 1 : 0);
    WCHAR title[kLabelTextCapacity] = {};
    if (r.filter[0] != 0)
        GetVariableOrFilterLabel(kFiltersList, true, WideView(r.filter), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(title));
    WCHAR axis[kLabelTextCapacity] = {};
    LoadUiString(IDS_ROC_GRAPH_X_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(axis));
    std::memset(axis, 0, sizeof axis);
    LoadUiString(IDS_ROC_GRAPH_Y_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(axis));
    SetRocPercentAxis(g, GraphAxis::X, RememberedRocAxes[0]);
    SetRocPercentAxis(g, GraphAxis::Y, RememberedRocAxes[1]);
}

HWND EditIndependentRocCurveComparisonGraphOptions(HWND, void*) { return nullptr; }

int32_t RocCurveBufferSize(const RocPlotMapping& m)
{
    const int32_t width = m.right > m.left ? m.right - m.left : m.left - m.right;
    const int32_t height = m.bottom > m.top ? m.bottom - m.top : m.top - m.bottom;
    return width + height + 2;
}

int32_t DrawRocSampleCurve(DrawContext* context, const RocPlotMapping& m, const R& r, const RocSample& s,
                           int32_t styleCode, int32_t series, bool markOptimal, POINT* buffer)
{
    const bool drawable = s.points && s.pointCount >= 1 && s.positiveCount >= 1 && s.negativeCount >= 1;
    int32_t count = 0;
    if (drawable)
        count = FillRocCurvePositions(m, s.points, s.pointCount, s.positiveCount, s.negativeCount,
                                      WideView(s.direction), buffer);
    else
        AppendRocPosition(buffer, count, RocStartCorner(m, WideView(s.direction)));
    DrawClippedPolyline(context, buffer, count, styleCode);
    if (!drawable) return count;
    if (r.showMarkers)
        DrawRocMarkers(context, m, s.points, s.pointCount, s.positiveCount, s.negativeCount, kPointSymbol + series,
                       kPointColour + series);
    if (markOptimal && HasOptimalPoint(s)) {
        const WorkPair& o = s.points[s.optimalPointIndex];
        DrawRocOptimalPointMarker(context, m, RocPointSensitivity(o, s.positiveCount),
                                  RocPointSpecificity(o, s.negativeCount), kOptimalSymbol, kOptimalColour);
    }
    return count;
}

namespace {

// The curve buffer of a paint: the drawing's width plus its height plus 2
// positions before the frame is painted (the plot lies within the
// drawing), grown when the plot the frame left is larger still.
POINT* NewCurveBuffer(int32_t positions)
{
    if (g_failBuffers > 0) {
        --g_failBuffers;
        return nullptr;
    }
    return static_cast<POINT*>(std::malloc(static_cast<size_t>(positions > 2 ? positions : 2) * sizeof(POINT)));
}

} // namespace

void DrawIndependentRocCurveComparison(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    int32_t positions = std::abs(context->drawingWidth) + std::abs(context->drawingHeight) + 2;
    POINT* buffer = NewCurveBuffer(positions);
    if (!buffer) return;
    InfoBoxLabel* names = NewLegendNames(r);
    if (!names) {
        std::free(buffer);
        return;
    }
    // The legend samples take the series' width code.
    SetRecordInt32(g, kLegendWidthEntryOffset, kSeriesWidth);
    const FrameLayoutArguments layout{0, 0.0, 0.0, static_cast<uint8_t>(kInfoBoxLine), r.sampleCount, names, 0};
    const FrameAxisSwitches axis{true, true, false};
    PaintGraphFrame(kIndependentRocComparisonGraphType, context, g, view, axis, axis, layout);
    std::free(names);
    const RocPlotMapping m = RocMappingOf(context, g);
    if (RocCurveBufferSize(m) > positions) {
        positions = RocCurveBufferSize(m);
        std::free(buffer);
        buffer = NewCurveBuffer(positions);
        if (!buffer) return;
    }

    SetElementPen(context, kDiagonalStyle, kDiagonalWidth);
    const POINT from = RocDevicePointUnclipped(m, 0.0, 1.0), to = RocDevicePointUnclipped(m, 1.0, 0.0);
    DrawClippedLine(context, from.x, from.y, to.x, to.y, -kDiagonalColour);

    const bool markOptimal = GetRecordByte(g, kGraphTypeOptionOffset) != 0;
    WriteScriptSetting(ScriptSetting::RocMarkOptimalPoint, markOptimal ? 1 : 0);
    for (int32_t k = 0; k < r.sampleCount; ++k) {
        SetSeriesPen(context, kSeriesKind, kSeriesStyle + k, kSeriesWidth);
        DrawRocSampleCurve(context, m, r, *r.samples[k + 1], kSeriesColour + k, k, markOptimal, buffer);
    }
    DrawGraphInfoBox(context, g, view);
    std::free(buffer);
}

void FreeIndependentRocCurveComparisonGraphRecord(void* record)
{
    FreeGraphProcedureRecord(kIndependentRocComparisonGraph, record);
}

HWND CreateIndependentRocCurveComparisonWindow(R*& record, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!record || !graph || !record->curvesComputed) return nullptr;
    UseInterfaceLanguageForGraph();
    InitIndependentRocCurveComparisonGraph(record, graph);
    void* handed = record;
    record = nullptr;
    return OpenGraphProcedureWindow(kIndependentRocComparisonGraph, handed, graph, item, false);
}

void FailIndependentRocCurveBuffer(int32_t paints) { g_failBuffers = paints; }
