/*
 * Turns a fitted logistic or probit regression into a graph window and repaints it on demand. The
 * two entry points choose one of two procedure specs and hand the record over; the window then
 * works through the callbacks named in the spec, which are shared and branch on isProbit. A paint
 * draws the frame first, then builds a DoseResponseMapping from the context and graph record, and
 * the Compute functions use it to fill point buffers allocated by their callers.
 */
#include "app/procedures/regression/dose_response_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/regression/binary_response_fit.h"
#include "app/procedures/regression/logistic_parameters.h"
#include "app/procedures/regression/logistic_regression.h"
#include "app/procedures/regression/logistic_report.h"
#include "app/statsupport/real_arrays.h"
#include "lang/regression_ids.h"

namespace {

using P = LogisticParameters;

// The cast is unchecked and dereferences the record, so a caller that may hold null has to test
// first, as FreeDoseResponseGraphRecord does.
P& Of(void* record) { return *static_cast<P*>(record); }

// Style entries of the graph.
constexpr int32_t kMarkerSymbol = 500;
constexpr int32_t kMarkerColour = 600;
constexpr int32_t kCurveColour = 58;
constexpr int32_t kCurveStyle = 59;
constexpr int32_t kCurveWidth = 60;
constexpr int32_t kBandColour = 62;
constexpr int32_t kBandWidth = 64;
constexpr int32_t kBandStyle = 67;
constexpr int32_t kMarkerSizeUnits = 3;
constexpr double kSmallestMarker = 0.8;
constexpr double kLargestMarker = 1.4;

// Both arrays are read from element 1, and the last marker is one below the highest index: a
// highest index of 11 gives 10 markers, elements 1 to 10. Without kept plot data the answer is 0,
// so callers need no null test of their own.
int32_t MarkerCount(const P& p)
{
    if (!p.keepPlotData || p.plotX == nullptr || p.plotCount == nullptr) return 0;
    return std::max(RealArrayHighestIndex(p.plotX) - 1, 0);
}

void SetTitles(const P& p, GraphRecord& g)
{
    WCHAR text[kLabelTextCapacity] = {};
    const WideSpan title(text, kLabelTextCapacity - 1);
    LoadUiString(IDS_PROBIT_PROBABILITY, title);
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    // One buffer serves all three texts. Nothing is loaded into it next for a logistic graph, so
    // without this clearing the probability text would be stored as its title too.
    CopyString(title, WideView());
    if (p.isProbit) LoadUiString(IDS_PROBIT_GRAPH_TITLE, title);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(text));
    CopyString(title, WideView());
    const WideView name = p.isProbit || p.columnLabel == nullptr ? WideView(p.independentNames[1]) : WideView(p.columnLabel[0]);
    GetVariableOrFilterLabel(kVariablesList, true, name, title);
    AppendFilterLabel(title, WideView(p.filterText));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(text));
}

// Logistic cases that fall on one device point stack from the line y = 1
// downwards (outcome 1) and from y = 0 upwards (outcome 0), one marker
// size apart.
void StackCoincidentMarkers(const P& p, int32_t size, POINT* points, int32_t count)
{
    // Only neighbours in the plot data stack, so cases on one point must be consecutive. The
    // reference keeps the unshifted point of the run while placed follows the last marker drawn:
    // with size 6, three outcome 1 cases at device y 40 land at 40, 46 and 52, and three outcome 0
    // cases at 300 land at 300, 294 and 288.
    POINT reference{0, 0};
    POINT placed{0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const POINT at = points[i];
        if (i > 0 && at.x == reference.x && at.y == reference.y) {
            points[i].y = p.plotCount[i + 1] != 0 ? placed.y + size : placed.y - size;
        } else {
            reference = at;
        }
        placed = points[i];
    }
}

void DrawObservations(DrawContext* context, const P& p, const DoseResponseMapping& m)
{
    const int32_t k = MarkerCount(p);
    if (k == 0) return;
    POINT* points = static_cast<POINT*>(std::malloc(static_cast<size_t>(k) * sizeof(POINT)));
    double* factors = static_cast<double*>(std::malloc(static_cast<size_t>(k) * sizeof(double)));
    if (points != nullptr && factors != nullptr) {
        const int32_t n = ComputeDoseResponseMarkers(p, m, ScaleMarkerSize(context, kMarkerSizeUnits), points, factors);
        // Probit markers differ in size and need a call each; logistic ones share factor 1 and go
        // in one call.
        if (p.isProbit) {
            for (int32_t i = 0; i < n; ++i)
                DrawMarkersScaled(context, &points[i], 1, kMarkerSymbol, kMarkerColour, factors[i], false);
        } else {
            DrawMarkersScaled(context, points, n, kMarkerSymbol, kMarkerColour, 1.0, false);
        }
    }
    std::free(points);
    std::free(factors);
}

// One buffer, sized for a full curve, is reused for the curve and both band limits, so each must
// be drawn before the next is computed.
void DrawCurves(DrawContext* context, const P& p, const DoseResponseMapping& m)
{
    const int32_t capacity = m.CurvePointCount();
    POINT* points = static_cast<POINT*>(std::malloc(static_cast<size_t>(capacity) * sizeof(POINT)));
    if (points == nullptr) return;
    const int32_t n = p.isProbit ? ComputeProbitCurvePoints(p, m, 0, points) : ComputeLogisticCurvePoints(p, m, points);
    SetElementPen(context, kCurveStyle, kCurveWidth);
    DrawClippedPolyline(context, points, n, -kCurveColour);
    if (p.isProbit && HasProbitBand(p)) {
        for (int32_t mode : {-2, 2}) {
            const int32_t b = ComputeProbitCurvePoints(p, m, mode, points);
            SetElementPen(context, kBandStyle, kBandWidth);
            DrawClippedPolyline(context, points, b, -kBandColour);
        }
    }
    std::free(points);
}

HWND Open(P*& p, GraphRecord*& graph, SavedAnalysis*& item, bool recalled)
{
    // The spec has to be chosen before p is cleared below, since it depends on the record.
    const GraphProcedureSpec& spec = p->isProbit ? kProbitDoseResponseGraph : kLogisticDoseResponseGraph;
    void* handed = p;
    p = nullptr;
    return OpenGraphProcedureWindow(spec, handed, graph, item, recalled);
}

} // namespace

constexpr GraphProcedureSpec kLogisticDoseResponseGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kLogisticRegressionSpec;
    g.graphType = kDoseResponseGraphType;
    g.helpId = kLogisticHelpId;
    g.titleId = kLogisticTitleId;
    g.paint = DrawLogisticRegression;
    g.freeRecords = FreeDoseResponseGraphRecord;
    g.writeGraphInfo = WriteLogisticRegressionGraphInfo;
    g.resetScales = InInterfaceLanguage<SetupLogisticRegressionGraph>;
    g.restoreScales = RestoreLogisticRegressionScales;
    return g;
}();

// Starts as a copy of the logistic spec, so a callback changed there changes here as well.
constexpr GraphProcedureSpec kProbitDoseResponseGraph = [] {
    GraphProcedureSpec g = kLogisticDoseResponseGraph;
    g.procedure = &kProbitRegressionSpec;
    g.helpId = kProbitHelpId;
    g.titleId = kProbitTitleId;
    return g;
}();

// Device y grows downwards, hence the subtraction from bottom.
POINT DoseResponseMapping::At(double x, double y) const
{
    return POINT{left + DeviceUnits((x - xMinimum) * xScale + 0.5), bottom - DeviceUnits((y - yMinimum) * yScale + 0.5)};
}

// A width of 401 gives 201 points, the last 400 units from the left edge. A negative width counts
// as 0, so a buffer of this size holds at least one point.
int32_t DoseResponseMapping::CurvePointCount() const { return std::max(right - left, 0) / 2 + 1; }

double FittedProbitProbability(const P& p, double x)
{
    return ProbitProbability(p.currentFit.coefficients[0] + p.currentFit.coefficients[1] * x);
}

int32_t ComputeLogisticCurvePoints(const P& p, const DoseResponseMapping& m, POINT* points)
{
    const double a = p.currentFit.coefficients[0];
    const double b = p.currentFit.coefficients[1];
    const int32_t count = m.CurvePointCount();
    // Written as a negation so that a scale that is not a number is refused along with zero and
    // negative ones, before the division.
    if (!(m.xScale > 0.0)) return 0;
    for (int32_t k = 0; k < count; ++k) {
        // The inverse of At: with xMinimum 1 and xScale 50, point 10 is x = 1.4, which maps back
        // to 20 units right of the left edge.
        const double x = 2.0 * k / m.xScale + m.xMinimum;
        points[k] = m.At(x, 1.0 / (1.0 + CheckedExp(-(a + b * x))));
    }
    return count;
}

bool HasProbitBand(const P& p)
{
    return p.isProbit && p.doseGroupCount > 2 && p.sumSquaresX > 1e-6 && !IsAlmostZero(p.currentFit.coefficients[1]);
}

int32_t ComputeProbitCurvePoints(const P& p, const DoseResponseMapping& m, int32_t mode, POINT* points)
{
    const int32_t count = m.CurvePointCount();
    if (!(m.xScale > 0.0)) return 0;
    int32_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double x = 2.0 * k / m.xScale + m.xMinimum;
        const double probability = FittedProbitProbability(p, x);
        if (mode == 0) {
            points[n++] = m.At(x, probability);
            continue;
        }
        // The band is the report's dose limits, whichever interval the
        // dose table used.
        double lower = 0.0, upper = 0.0;
        if (!ProbitDoseLimitsAt(p, x, lower, upper)) continue;
        // The limits move a point sideways, at the height of the fitted curve. Skipped points
        // leave no gap in the array, so n can end below count.
        points[n++] = m.At(mode < 0 ? lower : upper, probability);
    }
    return n;
}

int32_t ComputeDoseResponseMarkers(const P& p, const DoseResponseMapping& m, int32_t markerSize, POINT* points,
                                   double* factors)
{
    const int32_t k = MarkerCount(p);
    int32_t most = 1;
    for (int32_t i = 1; i <= k; ++i) most = std::max(most, p.plotCount[i]);
    // Sizes grow with the square root of the count. With a largest count of 25 the spread is 0.6 /
    // 4 = 0.15, so counts 1, 9 and 25 get 0.8, 1.1 and 1.4. A largest count of 1 would divide by
    // zero and takes spread 0.
    const double spread = most > 1 ? (kLargestMarker - kSmallestMarker) / (std::sqrt(static_cast<double>(most)) - 1.0) : 0.0;
    for (int32_t i = 1; i <= k; ++i) {
        // plotX holds the dose before the logarithm, while the coefficients and the axis work on
        // the transformed value.
        const double x = p.logDose ? CheckedLog10(p.plotX[i] + p.logOffset) : p.plotX[i];
        // A probit marker lies on the fitted curve and shows the group's size; for logistic data
        // plotCount holds the outcome instead.
        const double y = p.isProbit ? FittedProbitProbability(p, x) : (p.plotCount[i] != 0 ? 1.0 : 0.0);
        points[i - 1] = m.At(x, y);
        factors[i - 1] = p.isProbit ? kSmallestMarker + (std::sqrt(static_cast<double>(std::max(p.plotCount[i], 1))) - 1.0) * spread
                                    : 1.0;
    }
    if (!p.isProbit) StackCoincidentMarkers(p, markerSize, points, k);
    return k;
}

void SetupLogisticRegressionGraph(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    double low = p.minValue, high = p.maxValue;
    ChooseNiceAxisScale(kDoseResponseGraphType, kAxisArgumentX, p.logDose != 0, false, -1, low, high, g);
    double bottom = 0.0, top = 1.0;
    ChooseNiceAxisScale(kDoseResponseGraphType, kAxisArgumentY, false, false, -1, bottom, top, g);
    SetTitles(p, g);
}

// Passes the same data ranges as the set-up but leaves the titles in the graph record alone.
void RestoreLogisticRegressionScales(void* record, GraphRecord& g)
{
    P& p = Of(record);
    double low = p.minValue, high = p.maxValue;
    RestoreAxisScales(kAxisArgumentX, p.logDose != 0, false, -1, low, high, g);
    double bottom = 0.0, top = 1.0;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, bottom, top, g);
}

void DrawLogisticRegression(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    PaintGraphFrame(kDoseResponseGraphType, context, g, view, {true, true, p.logDose != 0}, {true, true, false}, layout);
    // The initialisers follow the member order of DoseResponseMapping. Keep this after
    // PaintGraphFrame, so that the mapping reads the context as the frame left it.
    const DoseResponseMapping m{context->clipLeft,
                                context->clipRight,
                                context->clipBottom,
                                GetRecordDouble(g, kXStartOffset),
                                GetRecordDouble(g, kYStartOffset),
                                context->xScale,
                                context->yScale};
    DrawObservations(context, p, m);
    DrawCurves(context, p, m);
    DrawGraphInfoBox(context, g, view);
}

HWND WriteLogisticRegressionGraphInfo(HWND, void*) { return nullptr; }

void FreeDoseResponseGraphRecord(void* record)
{
    // A null record is accepted and takes the logistic spec.
    const bool probit = record != nullptr && Of(record).isProbit;
    FreeGraphProcedureRecord(probit ? kProbitDoseResponseGraph : kLogisticDoseResponseGraph, record);
}

HWND CreateLogisticRegressionWindow(P*& p, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!p || !graph || !WantsLogisticRegressionGraph(*p)) return nullptr;
    // The language is switched before the set-up because SetTitles loads interface strings; a
    // reset gets the same through InInterfaceLanguage. The set-up in turn must precede Open, which
    // clears p.
    UseInterfaceLanguageForGraph();
    SetupLogisticRegressionGraph(p, graph);
    return Open(p, graph, item, false);
}

HWND OpenRecalledLogisticRegressionWindow(P*& p, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!p || !graph || !WantsLogisticRegressionGraph(*p)) return nullptr;
    return Open(p, graph, item, true);
}
