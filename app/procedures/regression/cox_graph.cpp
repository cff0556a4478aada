/*
 * Draws the fitted survival as step curves, one for the whole sample or one per level of the curve
 * factor, as a percentage or as 100 minus it. The specification table hands these functions to the
 * graph framework, which passes the run's record back as an untyped pointer. Setup chooses scales
 * and label texts, restoring redoes only the scales, and painting turns the baseline table into
 * device points through a CoxPlotMapping. The two window functions check that a curve can be shown
 * and then pass the record on, clearing the caller's pointer.
 */
#include "app/procedures/regression/cox_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/regression/cox_computation.h"
#include "app/procedures/regression/cox_data.h"
#include "app/procedures/regression/cox_fit.h"
#include "app/procedures/regression/cox_regression.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

using P = CoxParameters;

// Unchecked cast: the record given with this graph's specification must be a CoxParameters.
P& Of(void* record) { return *static_cast<P*>(record); }

// Profile c's curve: pen style entry 900 + c with width code 205, colour
// element 700 + c.
constexpr int32_t kSeriesKind = 3;
constexpr int32_t kSeriesStyle = 900;
constexpr int32_t kSeriesWidthCode = 205;
constexpr int32_t kSeriesElement = 700;
// Room for the title and the up to 8 level texts that ProfileCount allows.
constexpr int32_t kLegendTexts = 10;
// The value the baseline table uses to mark a hazard with no finite value.
constexpr double kLargest = std::numeric_limits<double>::max();

// 0 stands for a single curve without a legend, not for nothing to draw. The clamp keeps the count
// within the legend array whatever the record holds.
int32_t ProfileCount(const P& p)
{
    return p.curvesPerLevel ? std::clamp(p.curveFactorLevelCount, 0, kCoxMaximumCurveLevels) : 0;
}

// The curve factor's label as the legend's title, each level's text below.
std::unique_ptr<InfoBoxLabel[]> NewLegendNames(const P& p)
{
    // Null is a normal result: without levels, or without memory, the graph is painted with no
    // legend.
    const int32_t count = ProfileCount(p);
    if (count == 0 || p.curveFactorLevels == nullptr) return nullptr;
    std::unique_ptr<InfoBoxLabel[]> names(new (std::nothrow) InfoBoxLabel[kLegendTexts]{});
    if (!names) return nullptr;
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.curveFactorName),
                             WideSpan(names[0], kInfoBoxLabelCapacity - 1));
    for (int32_t l = 0; l < count && l + 1 < kLegendTexts; ++l)
        CopyString(WideSpan(names[l + 1], kInfoBoxLabelCapacity - 1), WideView(p.curveFactorLevels[l].text));
    return names;
}

// Pins the end at which the curve starts and leaves the other as the record has it. A curveMin of
// 37 gives the range 37 to 100 for survival; for 100 minus survival the range is 0 to curveMax.
// The pinned end is written back to the record.
void PrepareRange(P& p, double& low, double& high)
{
    if (p.plotHundredMinusSurvival)
        p.curveMin = 0.0;
    else
        p.curveMax = 100.0;
    low = p.curveMin;
    high = p.curveMax;
}

} // namespace

constexpr GraphProcedureSpec kCoxRegressionGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kCoxRegressionSpec;
    g.graphType = kCoxRegressionGraphType;
    g.helpId = kCoxRegressionHelpId;
    g.titleId = IDS_COX_REGRESSION_TITLE;
    g.paint = DrawCoxRegression;
    g.freeRecords = FreeCoxRegressionGraphRecord;
    g.writeGraphInfo = WriteCoxRegressionGraphInfo;
    // Setup loads label texts, hence the interface-language wrapper; the restore function loads
    // none and is used directly.
    g.resetScales = InInterfaceLanguage<SetupCoxRegressionGraph>;
    g.restoreScales = RestoreCoxRegressionScales;
    return g;
}();

// With left 50, minimum 0 and scale 2, time 10 becomes 50 + DeviceUnits(20.5); the half unit is
// for rounding.
int32_t CoxPlotMapping::X(double x) const { return left + DeviceUnits((x - xMinimum) * xScale + 0.5); }

// Subtracted from the bottom because device coordinates grow downwards.
int32_t CoxPlotMapping::Y(double y) const { return bottom - DeviceUnits((y - yMinimum) * yScale + 0.5); }

// The caller's array needs 2 * baselineRowCount + 2 elements: the start, two per table row and the
// end, so 8 for 3 rows. With fewer than two rows nothing is written and 0 is returned.
int32_t BuildCoxCurvePoints(const P& p, int32_t profile, const CoxPlotMapping& m, POINT* points)
{
    if (p.baselineTable == nullptr || p.baselineRowCount < 2) return 0;
    // The curve starts at time 0 when the axis reaches below it, otherwise at the left edge.
    int32_t x0 = m.xMinimum < 0.0 ? m.X(0.0) : m.left;
    int32_t y = 0;
    if (!p.plotHundredMinusSurvival)
        y = m.Y(100.0);
    else
        y = m.yMinimum < 0.0 ? m.Y(0.0) : m.bottom;
    // A degenerate axis (its minimum not below its maximum) places the
    // start as if the axis began at 0.
    if (!(m.xMinimum < m.xMaximum)) x0 = m.left + DeviceUnits(0.5 - m.xMinimum * m.xScale);
    if (!(m.yMinimum < m.yMaximum) && p.plotHundredMinusSurvival) y = m.top + DeviceUnits(0.5 + m.yMaximum * m.yScale);
    int32_t n = 0;
    points[n++] = POINT{x0, y};
    const double r = CoxProfileRisk(p, profile);
    for (int32_t i = 0; i < p.baselineRowCount; ++i) {
        const BaselineSurvivalRow& row = p.baselineTable[i];
        // Such a row adds no point, so the curve keeps its last level from there to the end.
        if (row.cumulativeHazard == kLargest) continue;
        const int32_t x = m.X(row.time);
        // The table holds the hazard for covariates of 0, so the profile's risk scales it. Hazard
        // 0.2 and risk 1.5 give exp(-0.3), plotted as 74.1, or as 25.9 when subtracted from 100.
        double v = 100.0 * CappedExp(-row.cumulativeHazard * r);
        if (v < 0.0) v = 0.0;
        if (p.plotHundredMinusSurvival) v = 100.0 - v;
        // Larger device values lie lower, so the minimum stops the curve at the frame's bottom
        // edge when the axis starts above the value.
        const int32_t next = std::min(m.Y(v), m.bottom);
        // Across at the old level to the event time, then straight to the new level; joining the
        // values directly would show a slope between events.
        points[n++] = POINT{x, y};
        points[n++] = POINT{x, next};
        y = next;
    }
    // The last level is carried on to the longest time, which may lie after the last event.
    points[n++] = POINT{m.X(p.maxTime), y};
    return n;
}

// Asks for at least one case more than the columns plus one: 10 cases allow 8 design columns but
// not 9.
bool HasCoxRegressionGraph(const P& p)
{
    return p.caseCount >= 2 && p.caseCount - p.columnCount - 1 > 0 && p.baselineRowCount > 0 &&
           p.baselineTable != nullptr;
}

void SetupCoxRegressionGraph(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    double low = 0.0, high = 0.0;
    PrepareRange(p, low, high);
    // Local copies, so the scale calls cannot alter the times in the record.
    double start = p.minTime, end = p.maxTime;
    ChooseNiceAxisScale(kCoxRegressionGraphType, kAxisArgumentX, false, false, -1, start, end, g);
    ChooseNiceAxisScale(kCoxRegressionGraphType, kAxisArgumentY, false, false, -1, low, high, g);
    WCHAR text[kLabelTextCapacity] = {};
    const WideSpan title(text, kLabelTextCapacity - 1);
    // Only the single survival curve gets this text; in the other forms the buffer is still empty
    // and an empty label is stored.
    if (!p.curvesPerLevel && !p.plotHundredMinusSurvival) LoadUiString(IDS_COX_GRAPH_AT_MEANS, title);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(text));
    // The buffer serves three labels and is emptied before each reuse.
    CopyString(title, WideView());
    LoadUiString(p.plotHundredMinusSurvival ? IDS_SURVIVAL_GRAPH_HUNDRED_MINUS : IDS_SURVIVAL_GRAPH_PERCENT, title);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    CopyString(title, WideView());
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.timeName), title);
    AppendFilterLabel(title, WideView(p.filterText));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(text));
}

// Uses the same ranges as the setup but leaves the label texts in the graph record untouched.
void RestoreCoxRegressionScales(void* record, GraphRecord& g)
{
    P& p = Of(record);
    double low = 0.0, high = 0.0;
    PrepareRange(p, low, high);
    double start = p.minTime, end = p.maxTime;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, start, end, g);
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, g);
}

void DrawCoxRegression(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    // Sized for the most points BuildCoxCurvePoints can write; one buffer is reused for each
    // profile.
    const size_t size = 2 * static_cast<size_t>(std::max(p.baselineRowCount, 0)) + 2;
    POINT* points = static_cast<POINT*>(std::malloc(size * sizeof(POINT)));
    if (points == nullptr) return;
    const int32_t count = ProfileCount(p);
    std::unique_ptr<InfoBoxLabel[]> names = NewLegendNames(p);
    SetRecordInt32(g, kLegendWidthEntryOffset, kSeriesWidthCode);
    const FrameLayoutArguments layout{0, 0.0, 0.0, names ? uint8_t{kInfoBoxLine} : uint8_t{kInfoBoxNoSymbol},
                                      names ? count : 0, names.get(), 0};
    PaintGraphFrame(kCoxRegressionPaintType, context, g, view, {true, true, false}, {true, true, false}, layout);
    names.reset();
    // Filled after the frame has been painted, so that any edges, scales or axis limits set there
    // are the ones the curves use.
    const CoxPlotMapping m{context->clipLeft,
                           context->clipTop,
                           context->clipBottom,
                           GetRecordDouble(g, kXStartOffset),
                           GetRecordDouble(g, kXEndOffset),
                           GetRecordDouble(g, kYStartOffset),
                           GetRecordDouble(g, kYEndOffset),
                           context->xScale,
                           context->yScale};
    // Without curves per level the count is 0 and the loop still runs once, for profile 0.
    for (int32_t c = 0; c < std::max(count, 1); ++c) {
        const int32_t n = BuildCoxCurvePoints(p, c, m, points);
        // Whether there are points depends on the shared baseline table, not on the profile, so if
        // one curve has none the rest have none either.
        if (n < 2) break;
        SetSeriesPen(context, kSeriesKind, kSeriesStyle + c, kSeriesWidthCode);
        DrawPolyline(context, points, n, kSeriesElement + c);
    }
    std::free(points);
    DrawGraphInfoBox(context, g, view);
}

HWND WriteCoxRegressionGraphInfo(HWND window, void* record)
{
    const P& p = Of(record);
    if (!BeginGraphReport(IDS_COX_REGRESSION_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_SURVIVAL_TIME, WideView(p.timeName));
    WriteLabelValueRow(false, IDS_LABEL_ENDPOINT, WideView(p.endpointName));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filterText));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.caseCount);
    return EndGraphReport(window);
}

void FreeCoxRegressionGraphRecord(void* record) { FreeGraphProcedureRecord(kCoxRegressionGraph, record); }

// On the early return the caller still owns the record. After that p is nulled before the window
// is opened, so the caller must not use or free it even if the result is null. The language is
// switched before the setup because the setup loads the label texts.
HWND CreateCoxRegressionWindow(P*& p, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!p || !graph || !HasCoxRegressionGraph(*p)) return nullptr;
    UseInterfaceLanguageForGraph();
    SetupCoxRegressionGraph(p, graph);
    void* handed = p;
    p = nullptr;
    return OpenGraphProcedureWindow(kCoxRegressionGraph, handed, graph, item, false);
}

// Skips the setup, so the scales and labels already in the graph record are not recomputed here;
// the final true tells the framework so.
HWND OpenRecalledCoxRegressionWindow(P*& p, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!p || !graph || !HasCoxRegressionGraph(*p)) return nullptr;
    void* handed = p;
    p = nullptr;
    return OpenGraphProcedureWindow(kCoxRegressionGraph, handed, graph, item, true);
}
