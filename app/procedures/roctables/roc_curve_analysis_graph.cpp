/*
 * Draws an empirical ROC curve in a graph window and turns a click on it into a sensitivity, a
 * specificity and an interpolated criterion. Opening hands the analysis record to the
 * graph-procedure skeleton, which calls back through the table defined here to paint, answer
 * clicks, write the report and free the record. Painting leaves the plot rectangle and the curve's
 * line width in the record, and the click code turns pixels back into percentages with them, so a
 * paint has to come before a click. Curve points are counted from 1 throughout, and their order
 * depends on the direction of the test.
 */
#include "app/procedures/roctables/roc_curve_analysis_graph.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_settings.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/popup_text.h"
#include "app/graphs/shared_routines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/p_value_text.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/roctables/roc_curve_analysis.h"
#include "app/procedures/roctables/roc_shared.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/gdi.h"

namespace {

using P = RocAnalysisParameters;

// The skeleton's callbacks pass the record untyped; the cast is unchecked, so a callback of this
// table must be given a RocAnalysisParameters.
P& Of(void* record) { return *static_cast<P*>(record); }

// Style entries of the graph.
constexpr int32_t kDiagonalColour = 46;
constexpr int32_t kDiagonalStyle = 47;
constexpr int32_t kDiagonalWidth = 48;
// An index into the graph's style table, not a colour. The click test looks this entry up too, so
// another element drawn in the same colour also passes the pixel test, and the geometric test that
// follows has to decide.
constexpr int32_t kCurveColour = 185;
constexpr int32_t kCurveStyle = 186;
constexpr int32_t kCurveWidth = 187;
constexpr int32_t kBandColour = 189;
constexpr int32_t kBandStyle = 190;
constexpr int32_t kBandWidth = 191;
constexpr int32_t kOptimalSymbol = 500;
constexpr int32_t kOptimalColour = 600;
constexpr int32_t kPointSymbol = 501;
constexpr int32_t kPointColour = 601;
// The pixels around a click that are looked at for the curve's colour.
constexpr int32_t kHitReach = 3;
// A click beside a diagonal segment: the ratio of its distances along the
// two axes lies outside these bounds.
constexpr double kLowestSegmentRatio = 0.8;
constexpr double kHighestSegmentRatio = 2.0;
// Stands for "no criterion": InterpolateRocCriterion returns it when it cannot divide, and
// LocateRocCurvePosition turns it into false.
constexpr double kLargestDouble = 1.7976931348623157e308;

// The first character is enough to tell "<=" from ">". A turned curve runs from sensitivity 0 and
// specificity 100 at point 1 to the opposite corner, the other way round from a curve with ">",
// and the corner and segment tests rely on that order.
bool IsTurned(const P& p) { return p.directionText[0] == u'<'; }

double SensitivityPercent(const P& p, int32_t i)
{
    return 100.0 * RocPointSensitivity(p.curvePoints[i], p.positiveCount);
}
double SpecificityPercent(const P& p, int32_t i)
{
    return 100.0 * RocPointSpecificity(p.curvePoints[i], p.negativeCount);
}

// A criterion of the curve as shown: the below-all criterion is the lowest
// value.
double ShownCriterion(const P& p, double criterion)
{
    // The below-all criterion is a marker, not a measured value, so it is recognised by exact
    // comparison and replaced before it is shown.
    return criterion == kBelowAllCriterion ? p.lowestValue : criterion;
}

// The upper bound also turns away kNoRocPoint, which lies far above a real point count. Callers
// index curvePoints with the Youden index only after this test.
bool HasYoudenPoint(const P& p)
{
    return p.curvePoints && p.youdenPointIndex >= 1 && p.youdenPointIndex <= p.pointCount;
}

// The plot rectangle of the screen: the one the window's last paint on
// screen left in its view, else the one the record keeps.
RocPlotMapping ClickMapping(const P& p, const GraphViewState* view, const GraphRecord& g)
{
    // A null view or an empty rectangle falls through to the record's copy. Device y grows
    // downwards, so a filled rectangle has its bottom above its top in value.
    if (view && view->plot.right > view->plot.left && view->plot.bottom > view->plot.top)
        return RocMappingOf(view->plot.left, view->plot.right, view->plot.bottom, view->plot.top, g);
    return RocMappingOf(p.plotLeft, p.plotRight, p.plotBottom, p.plotTop, g);
}

// Whether one of the 7 x 7 pixels around the click has the curve's colour
// on the window.
bool HitsCurveColour(HWND window, const GraphRecord& g, int32_t x, int32_t y)
{
    HDC dc = GetDC(window);
    if (!dc) return false;
    // The mask drops the high byte, leaving red, green and blue to be compared.
    const COLORREF curve = GetPaletteColour(GraphStyleTable(g)[kCurveColour]) & 0xFFFFFF;
    bool hit = false;
    for (int32_t i = -kHitReach; i <= kHitReach && !hit; ++i)
        for (int32_t j = -kHitReach; j <= kHitReach && !hit; ++j) {
            const COLORREF at = GetPixel(dc, x + i, y + j);
            // CLR_INVALID, returned for a pixel outside the clipping region, has to be ruled out
            // first: its low 24 bits are those of white and would match a white curve.
            hit = at != CLR_INVALID && (at & 0xFFFFFF) == curve;
        }
    ReleaseDC(window, dc);
    return hit;
}

// The criterion of a corner: point 1's (the lowest value for the below-all
// criterion) or the last point's.
double FirstCriterion(const P& p) { return ShownCriterion(p, p.curvePoints[1].Value); }
double LastCriterion(const P& p) { return ShownCriterion(p, p.curvePoints[p.pointCount].Value); }

void Sign(WideSpan sign, const char16_t* text) { CopyString(sign, WideView(text)); }

// The bands of the 98.73% exact intervals of sensitivity and specificity at
// every point: the lower from the start corner to the end corner, the
// upper from the start corner.
void DrawBands(DrawContext* context, const P& p, const RocPlotMapping& m, POINT* lower, POINT* upper)
{
    // Each point gives one corner of its two intervals to each band: both lower limits move it
    // down and to the right, both upper limits up and to the left, because the x axis shows 100 -
    // specificity.
    int32_t nLower = 0, nUpper = 0;
    const POINT start = RocStartCorner(m, WideView(p.directionText));
    AppendRocPosition(lower, nLower, start);
    AppendRocPosition(upper, nUpper, start);
    for (int32_t i = 1; i <= p.pointCount; ++i) {
        double sLow = 0, sHigh = 0, pLow = 0, pHigh = 0;
        RocBandInterval(RocPointSensitivity(p.curvePoints[i], p.positiveCount), p.positiveCount, sLow, sHigh);
        RocBandInterval(RocPointSpecificity(p.curvePoints[i], p.negativeCount), p.negativeCount, pLow, pHigh);
        AppendRocPosition(lower, nLower, RocDevicePoint(m, sLow, pLow));
        AppendRocPosition(upper, nUpper, RocDevicePoint(m, sHigh, pHigh));
    }
    // The lower limits at the last point can stop short of the corner where the curve ends, so
    // that corner is added: sensitivity 1 with specificity 0 when turned, 0 with 1 otherwise.
    AppendRocPosition(lower, nLower, IsTurned(p) ? RocDevicePoint(m, 1.0, 0.0) : RocDevicePoint(m, 0.0, 1.0));
    SetElementPen(context, kBandStyle, kBandWidth);
    DrawClippedPolyline(context, lower, -nLower, -kBandColour);
    DrawClippedPolyline(context, upper, -nUpper, -kBandColour);
}

// The first pop-up of a new window, at the Youden point: the window has
// painted once while it was created; a host that paints later is asked
// to paint now.
void ShowYoudenPopup(HWND window, P& p)
{
    // By now the graph has been passed to the window, so it is fetched from the window's own state
    // together with the view.
    GraphWindowState* state = GetGraphWindowState(window);
    if (!state || !state->graph || !HasYoudenPoint(p)) return;
    // With both rectangles still empty there is no scale to place the point with; UpdateWindow
    // paints at once instead of waiting for the message loop.
    if (state->view.plot.right <= state->view.plot.left && p.plotRight <= p.plotLeft) UpdateWindow(window);
    const RocPlotMapping m = ClickMapping(p, &state->view, *state->graph);
    const int32_t i = p.youdenPointIndex;
    const POINT at = RocDevicePoint(m, RocPointSensitivity(p.curvePoints[i], p.positiveCount),
                                    RocPointSpecificity(p.curvePoints[i], p.negativeCount));
    // The flag makes the pop-up routine take the Youden point itself rather than test pixels. It
    // is raised for this one call, since left on it would answer later clicks with the Youden
    // point too.
    p.youdenPopupPending = true;
    ShowRocCurveAnalysisPopup(window, &p, state->graph, &state->view, at.x, at.y);
    p.youdenPopupPending = false;
}

HWND Open(RocAnalysisParameters*& record, GraphRecord*& graph, SavedAnalysis*& item, bool recalled)
{
    // A typed copy is kept because the caller's pointer is cleared before the window is created.
    // It is used again only if a window came back.
    P* p = record;
    void* handed = record;
    record = nullptr;
    const HWND window = OpenGraphProcedureWindow(kRocCurveAnalysisGraph, handed, graph, item, recalled);
    if (window) ShowYoudenPopup(window, *p);
    return window;
}

} // namespace

// Filled in at compile time; members not named here keep the defaults of GraphProcedureSpec. The
// extern declaration in the header gives the constant external linkage, which a constexpr object
// would otherwise lack.
constexpr GraphProcedureSpec kRocCurveAnalysisGraph = [] {
    GraphProcedureSpec g;
    g.procedure = &kRocCurveAnalysisSpec;
    g.graphType = kRocCurveAnalysisGraphType;
    g.helpId = kRocCurveAnalysisHelpId;
    g.titleId = IDS_ROC_ANALYSIS_TITLE;
    g.paint = DrawRocCurveAnalysis;
    g.freeRecords = FreeRocCurveAnalysisGraphRecord;
    g.clickGraph = ShowRocCurveAnalysisPopup;
    g.writeGraphInfo = WriteRocCurveAnalysisGraphInfo;
    // Set-up loads its axis titles from the interface strings, hence the language wrapper;
    // CreateRocCurveAnalysisWindow switches the language itself before it calls the set-up
    // directly.
    g.resetScales = InInterfaceLanguage<SetupRocCurveAnalysisGraph>;
    return g;
}();

void ComposeRocInfoBoxText(const P& p, WideSpan text)
{
    WCHAR number[kNameCapacity] = {};
    CopyString(text, WideView(u"AUC = "));
    FormatReal(0, p.area, 3, WideSpan(number));
    AppendString(text, WideView(number));
    AppendString(text, WideView(u"\r\n"));
    std::memset(number, 0, sizeof number);
    FormatPValue(true, true, p.areaPValue, 3, WideSpan(number));
    AppendString(text, WideView(number));
}

void SetupRocCurveAnalysisGraph(void* record, GraphRecord* graph)
{
    const P& p = Of(record);
    GraphRecord& g = *graph;
    // Any non-zero setting is stored as 1. Painting writes the byte back to the same setting,
    // which is how the choice reaches the next new graph.
    SetRecordByte(g, kGraphTypeOptionOffset, ReadScriptSetting(ScriptSetting::RocMarkOptimalPoint) != 0 ? 1 : 0);
    WCHAR title[kLabelTextCapacity] = {};
    // The span is one element shorter than the zeroed array, so the last element stays a
    // terminator however long the label is.
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variableName), WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(p.filterText));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(title));
    WCHAR axis[kLabelTextCapacity] = {};
    LoadUiString(IDS_ROC_GRAPH_X_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(axis));
    std::memset(axis, 0, sizeof axis);
    LoadUiString(IDS_ROC_GRAPH_Y_AXIS, WideSpan(axis, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(axis));
    SetRocPercentAxis(g, GraphAxis::X, RememberedRocAxes[0]);
    SetRocPercentAxis(g, GraphAxis::Y, RememberedRocAxes[1]);
    WCHAR box[kLegendFreeTextCapacity] = {};
    // The box text is composed here and stored in the graph record; painting passes only that
    // record on, so a changed area or P value shows up only after another set-up.
    ComposeRocInfoBoxText(p, WideSpan(box, kLegendFreeTextCapacity - 1));
    InitLegendSpec(g, WideView(box), kInfoBoxFree, 4);
}

// Axes already marked as set are left alone, so a user's scaling survives. The others get the
// fixed settings written here, not RememberedRocAxes, so the result does not depend on graphs made
// earlier.
void CompleteStoredRocAxes(GraphRecord& g)
{
    if (ReadGraphAxis(g, GraphAxis::X).scaleKind == kScaleNotSet)
        SetRocPercentAxis(g, GraphAxis::X, RememberedAxisSettings{20, 0, 6, 3});
    if (ReadGraphAxis(g, GraphAxis::Y).scaleKind == kScaleNotSet)
        SetRocPercentAxis(g, GraphAxis::Y, RememberedAxisSettings{20, 0, 6, 3});
}

void DrawRocCurveAnalysis(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    if (!p.curvePoints || p.pointCount < 1) return;
    // Room for one position per point plus the start corner and the end corner that closes the
    // lower band.
    const size_t capacity = static_cast<size_t>(p.pointCount) + 2;
    POINT* curve = static_cast<POINT*>(std::malloc(capacity * sizeof(POINT)));
    if (!curve) return;
    POINT* lower = nullptr;
    POINT* upper = nullptr;
    if (p.graphConfidenceBands) {
        lower = static_cast<POINT*>(std::malloc(capacity * sizeof(POINT)));
        upper = static_cast<POINT*>(std::malloc(capacity * sizeof(POINT)));
        // The bands need both buffers. If either is missing they are switched off in the record,
        // so later paints omit them as well, while the curve is still drawn; free accepts the null
        // pointer at the end.
        if (!lower || !upper) p.graphConfidenceBands = false;
    }
    const FrameLayoutArguments layout{0, 0.0, 0.0, 0, 0, nullptr, 0};
    const FrameAxisSwitches axis{true, true, false};
    // The frame is painted before the mapping is taken from the context, and before the curve so
    // that the curve lies on top.
    PaintGraphFrame(kRocCurveAnalysisGraphType, context, g, view, axis, axis, layout);
    const RocPlotMapping m = RocMappingOf(context, g);

    SetElementPen(context, kDiagonalStyle, kDiagonalWidth);
    // Unclipped ends keep the true slope when the axes show only part of the range; the drawing
    // routine then cuts the line at the plot's edge.
    const POINT from = RocDevicePointUnclipped(m, 0.0, 1.0), to = RocDevicePointUnclipped(m, 1.0, 0.0);
    DrawClippedLine(context, from.x, from.y, to.x, to.y, -kDiagonalColour);

    const int32_t count = FillRocCurvePositions(m, p.curvePoints, p.pointCount, p.positiveCount, p.negativeCount,
                                                WideView(p.directionText), curve);
    SetElementPen(context, kCurveStyle, kCurveWidth);
    // Read while the curve's pen is still selected, because the bands select another one. The
    // click code uses this width as its tolerance.
    p.curveLineWidth = GetDeviceLineWidth(context);
    DrawClippedPolyline(context, curve, -count, -kCurveColour);
    if (p.graphConfidenceBands) DrawBands(context, p, m, lower, upper);

    if (p.markPoints)
        DrawRocMarkers(context, m, p.curvePoints, p.pointCount, p.positiveCount, p.negativeCount, kPointSymbol,
                       kPointColour);
    const uint8_t markOptimal = GetRecordByte(g, kGraphTypeOptionOffset) != 0 ? 1 : 0;
    WriteScriptSetting(ScriptSetting::RocMarkOptimalPoint, markOptimal);
    if (markOptimal && HasYoudenPoint(p)) {
        const WorkPair& y = p.curvePoints[p.youdenPointIndex];
        DrawRocOptimalPointMarker(context, m, RocPointSensitivity(y, p.positiveCount),
                                  RocPointSpecificity(y, p.negativeCount), kOptimalSymbol, kOptimalColour);
    }
    DrawGraphInfoBox(context, g, view);
    // Click handling falls back on this copy when the view holds no plot rectangle.
    p.plotLeft = context->clipLeft;
    p.plotBottom = context->clipBottom;
    p.plotRight = context->clipRight;
    p.plotTop = context->clipTop;
    std::free(curve);
    std::free(lower);
    std::free(upper);
}

// For example, with a = 80, b = 60, c = 75, d = 10 and e = 14 the result is 10 + (-5)(4) / (-20) =
// 11, a quarter of the way from d to e.
double InterpolateRocCriterion(double a, double b, double c, double d, double e, double lowestValue)
{
    if (a == b) return kLargestDouble;
    // The marker is replaced before the arithmetic, which would otherwise interpolate towards a
    // number that is no data value.
    if (d == kBelowAllCriterion) d = lowestValue;
    if (e == kBelowAllCriterion) e = lowestValue;
    return d + (c - a) * (e - d) / (b - a);
}

// Walks the points in curve order, remembering the last one the position has not yet passed; the
// first point beyond it closes the segment to test. The values s and sp are changed in place
// during the walk, even when the result is false, so callers must not use them after a failure.
bool LocateRocCurvePosition(const P& p, double t, double& s, double& sp, double& criterion, WideSpan sign)
{
    if (!p.curvePoints || p.pointCount < 1 || p.positiveCount < 1 || p.negativeCount < 1) return false;
    const bool turned = IsTurned(p);
    Sign(sign, turned ? u"<=" : u">");
    int32_t previous = 1;
    for (int32_t i = 1; i <= p.pointCount; ++i) {
        const double cS = SensitivityPercent(p, i), cP = SpecificityPercent(p, i);
        // Within the tolerance the position takes the point's own computed value, which is what
        // makes the exact comparisons below dependable.
        if (std::fabs(s - cS) < t) s = cS;
        if (std::fabs(sp - cP) < t) sp = cP;
        // At this corner every case is called positive. With ">" the criterion shown is the lowest
        // value, so the sign becomes ">=", as "> lowest" would leave that value out. Corners are
        // therefore tested before the ordinary point match.
        if (s == 100.0 && sp == 0.0) {
            criterion = turned ? LastCriterion(p) : FirstCriterion(p);
            if (!turned) Sign(sign, u">=");
            return true;
        }
        // Here no case is called positive: "> highest value" already says so, but a turned curve
        // needs "<" with its lowest value, because "<=" would include it.
        if (s == 0.0 && sp == 100.0) {
            criterion = turned ? FirstCriterion(p) : LastCriterion(p);
            if (turned) Sign(sign, u"<");
            return true;
        }
        if (s == cS && sp == cP) {
            criterion = ShownCriterion(p, p.curvePoints[i].Value);
            return true;
        }
        // Along a turned curve sensitivity rises and specificity falls from point to point;
        // otherwise the reverse. As long as this holds, the position lies at or beyond point i.
        const bool notYetBefore = turned ? (s >= cS && sp <= cP) : (s <= cS && sp >= cP);
        if (notYetBefore) {
            previous = i;
            continue;
        }
        const double pS = SensitivityPercent(p, previous), pP = SpecificityPercent(p, previous);
        // The position must lie in the rectangle spanned by the two points. If it does not, the
        // search ends, since later points are only further along.
        const bool within = turned ? (pS <= s && s <= cS && cP <= sp && sp <= pP)
                                   : (cS <= s && s <= pS && pP <= sp && sp <= cP);
        if (!within) return false;
        // Both coordinates change only on a sloping segment. From (80, 50) to (60, 70), a click at
        // sensitivity 70 and specificity 61 gives a = -0.5, b = -0.55 and a ratio of about 0.91,
        // which is accepted; specificity is then moved to 50 + (-20)(-0.5) = 60, on the line.
        if (pS != cS && pP != cP) {
            const double a = (s - pS) / (pS - cS);
            const double b = (sp - pP) / (pP - cP);
            // A zero share puts the position on the rectangle's edge, where the ratio would be
            // zero or undefined, so the test and the correction are both passed over.
            if (a != 0.0 && b != 0.0) {
                const double ratio = a / b;
                if (ratio < kLowestSegmentRatio || ratio > kHighestSegmentRatio) return false;
                sp = pP + (pP - cP) * a;
            }
        }
        const WorkPair& prev = p.curvePoints[previous];
        const WorkPair& cur = p.curvePoints[i];
        // Interpolation needs a coordinate that changes between the two points: specificity when
        // FirstCount stays the same, sensitivity otherwise.
        criterion = prev.FirstCount == cur.FirstCount
                        ? InterpolateRocCriterion(pP, cP, sp, prev.Value, cur.Value, p.lowestValue)
                        : InterpolateRocCriterion(pS, cS, s, prev.Value, cur.Value, p.lowestValue);
        return criterion != kLargestDouble;
    }
    return false;
}

void ComposeRocPopupText(double sensitivity, double specificity, double criterion, WideView sign, WideSpan text)
{
    WCHAR part[kNameCapacity] = {};
    CopyString(text, WideView());
    LoadUiString(IDS_ROC_POPUP_SENSITIVITY, WideSpan(part));
    AppendString(text, WideView(part));
    FormatReal(0, sensitivity, 1, WideSpan(part));
    AppendString(text, WideView(part));
    AppendString(text, WideView(u"\r"));
    LoadUiString(IDS_ROC_POPUP_SPECIFICITY, WideSpan(part));
    AppendString(text, WideView(part));
    FormatReal(0, specificity, 1, WideSpan(part));
    AppendString(text, WideView(part));
    AppendString(text, WideView(u"\r"));
    LoadUiString(IDS_ROC_POPUP_CRITERION, WideSpan(part));
    AppendString(text, WideView(part));
    if (sign.view() == u"<=")
        AppendString(text, WideView(u"\u2264"));
    else if (sign.view() == u">=")
        AppendString(text, WideView(u"\u2265"));
    else
        AppendString(text, sign);
    FormatReal(0, criterion, 4, WideSpan(part));
    // Zeros are trimmed from the number alone, before it joins the text: 4.2500 becomes 4.25.
    TrimTrailingZeros(WideSpan(part));
    AppendString(text, WideView(part));
}

bool ShowRocCurveAnalysisPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                               int32_t y)
{
    P& p = Of(record);
    const bool popupWasOpen = p.popupWindow != nullptr;
    // An open pop-up is closed before anything is tested, so a click away from the curve simply
    // dismisses it.
    CloseGraphPopup(p.popupWindow);
    // The pixels the closed pop-up covered are the curve's again before
    // the hit test reads them.
    if (popupWasOpen && window) UpdateWindow(window);
    if (!graph || !p.curvePoints || p.pointCount < 1) return false;
    const RocPlotMapping m = ClickMapping(p, view, *graph);
    if (x < m.left || x > m.right || y > m.bottom || y < m.top) return false;
    const double h = RocHorizontalScale(m), v = RocVerticalScale(m);
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones before the divisions below.
    if (!(h > 0.0) || !(v > 0.0)) return false;
    double s = 0, sp = 0, criterion = 0;
    WCHAR sign[3] = {};
    if (p.youdenPopupPending) {
        // The creators' call for the Youden point: the position is the
        // point's own, whatever pixels lie under it.
        if (!HasYoudenPoint(p)) return false;
        s = SensitivityPercent(p, p.youdenPointIndex);
        sp = SpecificityPercent(p, p.youdenPointIndex);
        criterion = ShownCriterion(p, p.youdenCriterion);
        if (IsTurned(p))
            Sign(WideSpan(sign), s == 0.0 && sp == 100.0 ? u"<" : u"<=");
        else
            Sign(WideSpan(sign), s == 100.0 && sp == 0.0 ? u">=" : u">");
    } else {
        if (!HitsCurveColour(window, *graph, x, y)) return false;
        // The x axis runs in 100 - specificity. With the plot's left edge at 100, a minimum of 0
        // and 4 pixels per percent, a click at x = 180 is 20 along the axis, so specificity 80.
        sp = 100.0 - (m.xMinimum + (x - m.left) / h);
        s = m.yMinimum + (m.bottom - y) / v;
        // Converts the line width from pixels to percent: 2 pixels at 4 per percent give 0.5. The
        // horizontal scale serves for both coordinates.
        const double tolerance = p.curveLineWidth / h;
        if (!LocateRocCurvePosition(p, tolerance, s, sp, criterion, WideSpan(sign))) return false;
    }
    // The pop-up is placed at the position as moved onto the curve, not at the raw click.
    const POINT at = RocDevicePoint(m, s / 100.0, sp / 100.0);
    WCHAR text[4 * kNameCapacity] = {};
    ComposeRocPopupText(s, sp, criterion, WideView(sign), WideSpan(text));
    p.popupWindow = CreatePopupTextWindow(window, at.x, at.y, WideView(text));
    return true;
}

// Writes rows only; the caller must have begun a report and must end it afterwards.
void WriteRocCurveAnalysisGraphInfoRows(const P& p)
{
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(p.variableName));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filterText));
    WriteLabelValueRow(false, IDS_LABEL_CLASSIFICATION_VARIABLE, WideView(p.classificationName));
    EndGraphInfoTable();
    WriteSpanningLabelRow(IDS_ROC_POSITIVE_GROUP);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.positiveCount);
    WriteSpanningLabelRow(IDS_ROC_NEGATIVE_GROUP);
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.negativeCount);
    EndGraphInfoTable();
    WriteLabelNumberRow(IDS_ROC_GRAPH_AREA, p.area);
    WriteLabelNumberRow(IDS_ROC_STANDARD_ERROR, p.areaStandardError);
    double lower = 0, upper = 0;
    // The interval is based on both groups together, so the two counts are added.
    RocAreaInterval(p.areaCiMethod, p.area, p.areaStandardError, p.positiveCount + p.negativeCount, lower, upper);
    WriteConfidenceIntervalRow(lower, upper);
    WriteLabelNumberRow(IDS_ROC_GRAPH_AREA_P, p.areaPValue);
}

HWND WriteRocCurveAnalysisGraphInfo(HWND window, void* record)
{
    // If the report cannot be begun, no rows are written and the null handle tells the caller that
    // no window was made.
    if (!BeginGraphReport(IDS_ROC_ANALYSIS_TITLE)) return nullptr;
    WriteRocCurveAnalysisGraphInfoRows(Of(record));
    return EndGraphReport(window);
}

void FreeRocCurveAnalysisGraphRecord(void* record) { FreeGraphProcedureRecord(kRocCurveAnalysisGraph, record); }

HWND CreateRocCurveAnalysisWindow(RocAnalysisParameters*& record, GraphRecord*& graph, SavedAnalysis*& item)
{
    // These refusals come before anything is changed, so the caller still holds all three
    // pointers. Because enoughData is tested here, the set-up can take the area and P value as
    // computed.
    if (!record || !record->enoughData || !graph) return nullptr;
    UseInterfaceLanguageForGraph();
    SetupRocCurveAnalysisGraph(record, graph);
    return Open(record, graph, item, false);
}

// Leaves out the set-up, which would overwrite the stored titles, axes and info box with those of
// a new graph.
HWND OpenRecalledRocCurveAnalysisWindow(RocAnalysisParameters*& record, GraphRecord*& graph, SavedAnalysis*& item)
{
    if (!record || !record->enoughData || !graph) return nullptr;
    return Open(record, graph, item, true);
}
