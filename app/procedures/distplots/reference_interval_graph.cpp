/*
 * Prepares, opens, paints and describes the graph of a finished reference interval run. Opening
 * goes in a fixed order: the record's range is moved to the axis scale, the graph record is filled
 * or its scales restored from that range, and the window takes both with the callbacks for
 * drawing, popup and text summary. Limits, mean and median stay on the analysed scale in the
 * record and are converted each time they are drawn. The callbacks share the record, which also
 * remembers the last popup and its row.
 */
#include "app/procedures/distplots/reference_interval_graph.h"

#include <cmath>
#include <cstdlib>

#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/plot_layout.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/reference_interval.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/reference_interval_ids.h"
#include "lang/shell_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/core.h"

namespace {

using R = ReferenceIntervalRecord;

R& Of(void* record) { return *static_cast<R*>(record); }
const R& Of(const void* record) { return *static_cast<const R*>(record); }

bool IsMissing(double x) { return x == kMissingReal || x == -kMissingReal || !std::isfinite(x); }

// The legend: the data, then the methods drawn.
InfoBoxLabel g_labels[4];

// Each entry of lower is the index of a lower triple in the record's limits; the upper triple is
// the next index.
struct Methods {
    int32_t count = 0;
    int32_t lower[3] = {};
    uint32_t legend[3] = {};
};

// A method's position here, not its kind, picks its pens and legend slot: with the parametric flag
// off, the non-parametric method moves up to position 0.
Methods MethodsDrawn(const R& r)
{
    Methods m;
    if (r.graphFlags & ReferenceGraph::Parametric) {
        m.lower[m.count] = ReferenceLimit::ParametricLower;
        m.legend[m.count++] = IDS_REFERENCE_LEGEND_PARAMETRIC;
    }
    if (r.graphFlags & ReferenceGraph::NonParametric) {
        m.lower[m.count] = ReferenceLimit::NonParametricLower;
        m.legend[m.count++] = IDS_REFERENCE_LEGEND_NONPARAMETRIC;
    }
    // The flag alone is not enough, since the robust limits may have been asked for without a
    // result.
    if ((r.graphFlags & ReferenceGraph::Robust) && r.robustResult) {
        m.lower[m.count] = ReferenceLimit::RobustLower;
        m.legend[m.count++] = IDS_REFERENCE_LEGEND_ROBUST;
    }
    return m;
}

// The device row of an analysed value; false when it has no place.
bool RowOf(const DrawContext* context, const R& r, const GraphRecord& g, double v, int32_t& y)
{
    if (IsMissing(v)) return false;
    const double x = BackTransformAxisValue(r, v);
    // Checked again because a value can be present yet have no preimage under the power
    // transformation.
    if (IsMissing(x)) return false;
    y = context->clipBottom - DeviceUnits((x - GetRecordDouble(g, kYStartOffset)) * context->yScale + 0.5);
    return true;
}

// The limit is a line of half-width w around x. m is the method's position, 0 to 2, so the pens
// run from 215 to 217.
void DrawLimitMarks(DrawContext* context, const R& r, const GraphRecord& g, int32_t x, int32_t w,
                    const ReferenceLimitTriple& t, int32_t m)
{
    int32_t y = 0, low = 0, high = 0;
    if (!RowOf(context, r, g, t.limit, y)) return;
    SetElementPen(context, 215 + m, 222);
    DrawLine(context, x - w, y, x + w, y, -(212 + m));
    // The error bar needs both ends of the interval; if either has no row, the limit line stands
    // alone.
    if (RowOf(context, r, g, t.low, low) && RowOf(context, r, g, t.high, high))
        DrawErrorBar(context, x, y, low, high, w / 2, kDefaultErrorBarColour, 0);
}

// Changes the record in place and must run just once per record: under a power transformation a
// second pass would back-transform measured values again.
void ConvertRange(R& r)
{
    r.graphLow = BackTransformAxisValue(r, r.graphLow);
    r.graphHigh = BackTransformAxisValue(r, r.graphHigh);
    // A range with no measured ends is the measured one.
    if (IsMissing(r.graphLow) || IsMissing(r.graphHigh)) {
        // One missing end replaces both. The minimum and maximum are measured values, so a log
        // axis needs their logarithms: 10 and 1000 give a range of 1 to 3.
        r.graphLow = r.logTransform ? std::log10(r.minimum) : r.minimum;
        r.graphHigh = r.logTransform ? std::log10(r.maximum) : r.maximum;
    }
    if (r.graphLow > r.graphHigh) std::swap(r.graphLow, r.graphHigh);
}

HWND Open(void*& record, GraphRecord*& graph, SavedAnalysis*& item, bool recalled)
{
    const HWND window = CreateGraphWindow(kReferenceIntervalGraphType, kReferenceIntervalHelpId,
                                          IDS_TITLE_STATISTICS_REFERENCE_INTERVAL, DrawReferenceInterval, &record,
                                          &graph, FreeReferenceIntervalRecords, nullptr, ShowReferenceIntervalPopup,
                                          WriteReferenceIntervalGraphInfo,
                                          InInterfaceLanguage<InitReferenceIntervalGraphRecord>, &item, recalled);
    SetCursorKind(0);
    return window;
}

} // namespace

// Log-transformed data are drawn on a log axis, so an analysed value of 2 stays 2 there. Only a
// power transformation is undone, and the log flag wins if both are set.
double BackTransformAxisValue(const ReferenceIntervalRecord& r, double y)
{
    if (!r.powerTransform || r.logTransform) return y;
    return BackTransformReferenceValue(r, y);
}

// Expects the record's range on the axis scale already, so ConvertRange comes first.
void InitReferenceIntervalGraphRecord(void* record, GraphRecord* graph)
{
    const R& r = Of(record);
    GraphRecord& g = *graph;
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    // The span leaves out the last element, which stays zero and ends the title.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    double low = r.graphLow, high = r.graphHigh;
    ChooseNiceAxisScale(kReferenceIntervalGraphType, kAxisArgumentY, r.logTransform != 0, false, -1, low, high, g);
}

// graph must already point to a record, because it is filled before the window is opened.
HWND CreateReferenceIntervalWindow(void*& record, GraphRecord*& graph, SavedAnalysis*& item,
                                   SavedAnalysis* reportItem)
{
    ConvertRange(Of(record));
    UseInterfaceLanguageForGraph();
    InitReferenceIntervalGraphRecord(record, graph);
    // The finished graph settings are copied into the report's block too. The fixed offset holds
    // only in an unpacked block of full size, so other blocks are left alone.
    if (reportItem && reportItem->blob && reportItem->blobSize >= kGraphBlobSize && !reportItem->packed)
        WriteGraphRecordBytes(*graph, reportItem->blob + ReferenceBlock::GraphRecord);
    return Open(record, graph, item, false);
}

uint64_t WidenReferenceStamp(uint32_t stamp)
{
    const uint64_t now = GetTickCount64();
    uint64_t tick = (now & ~static_cast<uint64_t>(0xFFFFFFFFu)) | stamp;
    if (tick > now && tick >= 0x100000000ull) tick -= 0x100000000ull;
    return tick;
}

bool ReferenceStampIsCurrent(uint32_t stamp) { return IsNewerThanDataChange(WidenReferenceStamp(stamp)); }

// With keepScales the graph record must arrive filled, as only its axis scales are restored;
// otherwise it is built anew.
HWND OpenReferenceIntervalWindow(void*& record, GraphRecord*& graph, SavedAnalysis*& item, bool keepScales)
{
    R& r = Of(record);
    ConvertRange(r);
    if (keepScales) {
        double low = r.graphLow, high = r.graphHigh;
        RestoreAxisScales(kAxisArgumentY, r.logTransform != 0, false, -1, low, high, *graph);
    } else {
        UseInterfaceLanguageForGraph();
        InitReferenceIntervalGraphRecord(record, graph);
    }
    return Open(record, graph, item, keepScales);
}

void DrawReferenceInterval(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    const Methods m = MethodsDrawn(r);
    LoadUiString(IDS_REFERENCE_LEGEND_DATA, WideSpan(g_labels[0]));
    // Slot 0 is the data, so method k takes slot k + 1. The labels are shared by all these graphs
    // and therefore reloaded at every paint, before the frame receives them.
    for (int32_t k = 0; k < m.count; ++k) LoadUiString(m.legend[k], WideSpan(g_labels[k + 1]));
    const FrameLayoutArguments layout{0, 0.0, 0.0, kInfoBoxLine, m.count, g_labels, 0};
    PaintGraphFrame(kReferenceIntervalGraphType, context, g, view, {false, false, false},
                    {true, true, r.logTransform != 0}, layout);
    const int32_t half = (context->clipRight - context->clipLeft) / 2;
    const int32_t centre = context->clipLeft + half;
    if ((r.graphFlags & ReferenceGraph::DataPoints) && r.graphValues)
        DrawStackedMarkers(context, g, 0, r.n, centre, half, r.graphValues, true, false, 1, r.n, kMissingReal,
                           kMissingReal, 0);
    if (r.graphFlags & ReferenceGraph::CentralLine) {
        int32_t y = 0;
        // The median is the fallback whenever the mean flag is off, whether or not its own flag is
        // set.
        if (RowOf(context, r, g, (r.graphFlags & ReferenceGraph::AtMean) ? r.mean : r.median, y)) {
            SetElementPen(context, 173, 174);
            DrawHorizontalTick(context, centre, y, half / 2, -172);
        }
    }
    // Spreads the methods evenly about the centre. With half = 320, one sits at the centre, two at
    // 80 either side of it, and three at -120, 0 and +120.
    int32_t step = 0, x = centre;
    if (m.count == 2) {
        step = half / 2;
        x = centre - step / 2;
    } else if (m.count == 3) {
        step = 3 * half / 8;
        x = centre - step;
    }
    const int32_t w = half / 8;
    for (int32_t k = 0; k < m.count; ++k) {
        // Sides 1 draws the lower limit alone, 2 the upper alone, any other value both.
        if (r.sides != 2) DrawLimitMarks(context, r, g, x, w, r.limits[m.lower[k]], k);
        if (r.sides != 1) DrawLimitMarks(context, r, g, x, w, r.limits[m.lower[k] + 1], k);
        x += step;
    }
    DrawGraphInfoBox(context, g, view);
}

bool ShowReferenceIntervalPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                int32_t y)
{
    R& r = Of(record);
    if (!(r.graphFlags & ReferenceGraph::DataPoints)) return false;
    // The point (-1, -1) asks for the case last pointed at, so it is handled before the remembered
    // row is cleared.
    if (x == -1 && y == -1) return ShowPointedCase(WidenReferenceStamp(r.stamp), r.lastPopupRow, WideView(r.variable));
    r.lastPopupRow = 0;
    CloseGraphPopup(r.popup);
    // The rows were noted at the time of the run, so no popup is offered once the stamp is no
    // longer current.
    if (!r.graphValues || !r.graphRows || !view || !ReferenceStampIsCurrent(r.stamp)) return false;
    const RECT& plot = view->plot;
    if (!IsNearPlot(*view, x, y)) return false;
    const int32_t half = (plot.right - plot.left) / 2;
    int32_t row = 0;
    HWND popup = nullptr;
    // Centre, half-width and values must match the marker call in DrawReferenceInterval, or the
    // pointer would be matched to the wrong points.
    const bool shown = ShowPointInfoPopup(window, *graph, *view, 0, r.n, plot.left + half, half, r.graphValues, true,
                                          false, 1, r.n, x, y, r.graphRows, row, popup);
    if (shown) {
        r.lastPopupRow = row;
        // Kept so that the next call can close it.
        r.popup = popup;
    }
    return shown;
}

HWND WriteReferenceIntervalGraphInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_ADVANCED_TITLE_REFERENCE_INTERVAL)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n);
    if (r.n > 0) {
        // Minimum and maximum are already measured values; the median and percentiles are analysed
        // ones and need the full back-transformation, logarithm included.
        WriteLabelNumberRow(IDS_SUMMARY_LOWEST_VALUE, r.minimum);
        WriteLabelNumberRow(IDS_SUMMARY_HIGHEST_VALUE, r.maximum);
        WriteLabelNumberRow(IDS_SUMMARY_MEDIAN, BackTransformReferenceValue(r, r.median));
    }
    if (r.n > 1) {
        // Slot 1 holds the 25th percentile and slot 0 the 75th.
        WriteLabelNumberRow(IDS_RANK_PERCENTILE_25, BackTransformReferenceValue(r, r.percentiles[1]));
        WriteLabelNumberRow(IDS_RANK_PERCENTILE_75, BackTransformReferenceValue(r, r.percentiles[0]));
    }
    return EndGraphReport(window);
}
