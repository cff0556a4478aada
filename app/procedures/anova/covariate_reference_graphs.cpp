/*
 * Paints the centile graph and the z-score graph of an analysis, answers clicks on their points,
 * writes their info pages and opens their windows. The paint and the titles branch on graphKind in
 * the record, while the pop-up works the same way for both graphs. Window creation sets scales and
 * titles on a fresh graph record, then hands the callbacks to the framework, which passes the
 * record back as an untyped pointer. The frame is painted first, since what follows reads the
 * scales and the clip box from the draw context. Legend, curves and bands walk the same centile
 * selection bits in rising order.
 */
#include "app/procedures/anova/covariate_reference_graphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/fit_lines.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/anova/centile_model_fit.h"
#include "app/procedures/anova/covariate_reference_computation.h"
#include "app/procedures/anova/covariate_reference_report.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"

namespace {

using P = CovariateReferenceIntervalParams;

// The framework passes the record as an untyped pointer; each callback turns it back into its type
// here.
P& Of(void* record) { return *static_cast<P*>(record); }

// A factor equal to this largest double tells DrawCentileCurve that there is no curve to draw.
constexpr double kLargest = 1.7976931348623157e308;
constexpr double kZLine = 1.645;
// Grid values per centile in the limit arrays. It must agree with the number the bootstrap lays
// out, because DrawBands steps through the limits by it.
constexpr int32_t kGridSteps = 300;
constexpr int32_t kLoessSpan = 80;
// Element codes of the style table.
constexpr int32_t kPointSymbol = 500;
constexpr int32_t kPointColour = 600;
constexpr int32_t kMeanPen = 59;
constexpr int32_t kMeanWidth = 60;
constexpr int32_t kMeanColour = -58;
constexpr int32_t kCurvePen = 900;
constexpr int32_t kCurveWidth = 300;
constexpr int32_t kCurveColour = 700;
constexpr int32_t kBandPen = 990;
constexpr int32_t kBandWidth = 390;
constexpr int32_t kBandColour = 790;
// Set once the bands' styles were given their first values.
constexpr int32_t kBandsStyledEntry = 5;

// Kind 2 is the z-score graph; any other value is handled as the centile graph.
bool IsZScoreGraph(const P& p) { return p.graphKind == 2; }

// Cases sit at 1..n in both arrays, element 0 being unused. The count is 0 unless points and
// caseRows both exist, so callers may index either one up to n without a test of their own.
int32_t PointCount(const P& p) { return p.points && p.caseRows ? static_cast<int32_t>(CountedLength(p.points)) : 0; }

// Bit k of the selection stands for centile k, so a selection of 129 (bits 0 and 7) counts 2.
int32_t SelectedCount(int32_t selection)
{
    int32_t m = 0;
    for (int32_t k = 0; k < kCovariateCentileCount; ++k) m += (selection >> k) & 1;
    return m;
}

// The device point of a value pair, as the frame maps them.
POINT DevicePoint(const GraphRecord& g, int32_t left, int32_t bottom, double xScale, double yScale, double x, double y)
{
    // Device rows grow downwards, hence the subtraction from the bottom for y. The paint passes
    // the context's scales and the pop-up the view's; both must use this one mapping, or clicks
    // would miss the markers.
    return POINT{left + DeviceUnits(0.5 + xScale * (x - GetRecordDouble(g, kXStartOffset))),
                 bottom - DeviceUnits(0.5 + yScale * (y - GetRecordDouble(g, kYStartOffset)))};
}

// Writes the variable's label into the span the caller supplies.
void LabelOf(const WCHAR* name, WideSpan label) { GetVariableOrFilterLabel(kVariablesList, true, WideView(name), label); }

// The legend of the centile graph: its title, then one entry per selected
// centile, a symmetric pair sharing one ("0.025 - 0.975").
void ComposeLegend(P& p)
{
    // Slot 0 holds the title and the entries start at slot 1. The eight centiles form four mirror
    // pairs, k with 7 - k, and a pair yields at most one entry, so four entries are enough for any
    // selection.
    LoadUiString(IDS_COVARIATE_CENTILES, WideSpan(p.legendTexts[0]));
    // A local copy, because the partner's bit is cleared below once a pair has been written. With
    // bits 1 and 6 set, k = 1 writes the joint entry and clears bit 6, so k = 6 is passed over
    // later.
    int32_t selection = p.centileSelection;
    int32_t count = 0;
    for (int32_t k = 0; k < kCovariateCentileCount && count < 4; ++k) {
        if (!((selection >> k) & 1)) continue;
        ++count;
        WCHAR text[kNameCapacity] = {};
        GetCentileText(k, WideSpan(text));
        std::u16string entry(WideView(text).view());
        if (k < 4 && ((selection >> (7 - k)) & 1)) {
            GetCentileText(7 - k, WideSpan(text));
            entry += u" - ";
            entry += WideView(text).view();
            selection &= ~(1 << (7 - k));
        }
        CopyString(WideSpan(p.legendTexts[count]), WideView(entry));
    }
    p.legendCount = count;
}

// The z-score graph: the smooth of the points from the paint's own copy,
// and the lines at +-1.645.
void DrawZScoreLines(DrawContext* context, const P& p, const GraphRecord& g)
{
    // The points are split into two zero-based arrays for the smoothing routine. If memory runs
    // out or there are no points, the smooth is left out and the two level lines are still drawn.
    const int32_t n = PointCount(p);
    std::unique_ptr<double[]> x(new (std::nothrow) double[static_cast<size_t>(n) + 1]);
    std::unique_ptr<double[]> z(new (std::nothrow) double[static_cast<size_t>(n) + 1]);
    if (x && z && n > 0) {
        for (int32_t i = 0; i < n; ++i) {
            x[i] = p.points[i + 1].x;
            z[i] = p.points[i + 1].y;
        }
        DrawLoessCurveOfArrays(context, g, 1, x.get(), z.get(), n, kLoessSpan);
    }
    SetElementPen(context, kCurvePen, kCurveWidth);
    for (double level : {kZLine, -kZLine}) {
        // Only the row of this point is used; the x value of 0 has no influence on the line, which
        // runs across the whole plot just inside its borders.
        const POINT at = DevicePoint(g, context->clipLeft, context->clipBottom, context->xScale, context->yScale, 0.0,
                                     level);
        DrawLine(context, context->clipLeft + 1, at.y, context->clipRight - 1, at.y, kCurveColour);
    }
}

// The bands' styles take the colour of their centile's curve the first time
// bands are drawn into the graph record; the user's edits stay after that.
void StyleBandsOnce(DrawContext* context, GraphRecord& g)
{
    // The flag lives in the style table of the graph record itself, so it is kept wherever the
    // record is stored and a restored graph does not have its band styles set again.
    uint8_t* table = GraphStyleTable(g);
    if (table[kBandsStyledEntry] != 0) return;
    table[kBandsStyledEntry] = 1;
    for (int32_t j = 0; j < kCovariateCentileCount; ++j) {
        table[kBandPen + j] = 1;
        table[kBandWidth + j] = 1;
        table[kBandColour + j] = table[kCurveColour + (j < 4 ? 7 - j : j)];
    }
    // The context works from its own copy of the table; without this copy the current paint would
    // still hold the styles from before the change.
    std::memcpy(context->styleTable, table, kElementStyleTableSize);
}

void DrawBands(DrawContext* context, const P& p, GraphRecord& g)
{
    // Bands need both limit arrays and the grid that supplies their x values. The styles are first
    // set below this test, so a graph without bands leaves its flag untouched.
    if (!p.bootstrapDone || !p.lowerLimits || !p.upperLimits || !p.grid) return;
    const int32_t m = SelectedCount(p.centileSelection);
    // The limits of the tabulated values come first in the arrays, for all selected centiles
    // together, and the plotted grid follows them.
    const int64_t tabulated = (p.coarseTicks ? CountedLength(p.coarseTicks) : 0) +
                              (p.fineTicks ? CountedLength(p.fineTicks) : 0);
    // The stored count is the highest index, so one more gives the number of elements. The loop
    // checks against it and never reads past the array.
    const int64_t limitCount = CountedLength(p.lowerLimits) + 1;
    StyleBandsOnce(context, g);
    std::vector<POINT> line;
    try {
        line.reserve(kGridSteps);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Start of the first centile's run of 300 grid limits. With 60 tabulated values and 2 selected
    // centiles it is 120, and the second centile's run starts at 420.
    int64_t base = tabulated * m;
    for (int32_t k = 0; k < kCovariateCentileCount; ++k) {
        if (!((p.centileSelection >> k) & 1)) continue;
        // Mirror centiles share one style element: k = 1 and k = 6 both give 6, so both bands of a
        // pair look alike.
        const int32_t e = k < 4 ? 7 - k : k;
        SetElementPen(context, kBandPen + e, kBandWidth + e);
        for (const double* limits : {p.lowerLimits, p.upperLimits}) {
            line.clear();
            for (int32_t j = 0; j < kGridSteps && base + j < limitCount; ++j) {
                const double y = limits[base + j];
                // A missing limit breaks the line: the piece so far is drawn if it has at least
                // two points, and a new one starts after the gap. Joining across the gap would
                // show limits that were not computed.
                if (y == kMissingReal || !std::isfinite(y)) {
                    if (line.size() > 1) DrawClippedPolyline(context, line.data(), static_cast<int32_t>(line.size()), kBandColour + e);
                    line.clear();
                    continue;
                }
                // Nothing is clamped to the plot here, unlike in DrawCentileCurve, so the polyline
                // has to be drawn by the clipping routine.
                line.push_back(DevicePoint(g, context->clipLeft, context->clipBottom, context->xScale, context->yScale,
                                           p.grid[j], y));
            }
            if (line.size() > 1) DrawClippedPolyline(context, line.data(), static_cast<int32_t>(line.size()), kBandColour + e);
        }
        // Advances for selected centiles only, because the unselected ones have no run in the
        // arrays.
        base += kGridSteps;
    }
}

void DrawCentileCurves(DrawContext* context, const P& p, const GraphRecord& g)
{
    // The mean is the curve with factor 0 and has a pen and colour of its own.
    SetElementPen(context, kMeanPen, kMeanWidth);
    DrawCentileCurve(context, p, g, 0.0, kMeanColour);
    int32_t selection = p.centileSelection;
    // Counts legend entries, not centiles, so that curve style c belongs to legend text c + 1. The
    // pairing rule must stay the same as in ComposeLegend, or styles and texts would no longer
    // match.
    int32_t c = 0;
    for (int32_t k = 0; k < kCovariateCentileCount; ++k) {
        if (!((selection >> k) & 1)) continue;
        SetElementPen(context, kCurvePen + c, kCurveWidth + c);
        // The normal deviate is multiplied by the sign of the transformation before it scales the
        // SD, since the factor applies on the transformed scale and BackTransformValue is applied
        // afterwards.
        DrawCentileCurve(context, p, g, p.sign * kCovariateCentileZ[k], kCurveColour + c);
        if (k < 4 && ((selection >> (7 - k)) & 1)) {
            DrawCentileCurve(context, p, g, p.sign * kCovariateCentileZ[7 - k], kCurveColour + c);
            selection &= ~(1 << (7 - k));
        }
        ++c;
    }
}

// Gate for drawing curves and bands and for the model section of the info page. Both models need
// valid coefficients, and the mean model a positive total sum of squares.
bool ModelsFitted(const P& p)
{
    return p.computed && p.meanModel.coefficientsValid && p.sdModel.coefficientsValid && p.meanModel.ssTotal > 0.0;
}

HWND Open(P*& params, GraphRecord*& graph, SavedAnalysis*& item, bool recalled)
{
    // The kind is read before the caller's pointer is cleared. A cleared pointer is how
    // ComputeAndShow learns that the record is no longer its own to free.
    const bool z = IsZScoreGraph(*params);
    void* record = params;
    params = nullptr;
    return CreateGraphWindow(z ? kCovariateZScoreGraphCode : kCovariateCentileGraphCode,
                             z ? kCovariateZScoreGraphHelpId : kCovariateCentileGraphHelpId,
                             z ? IDS_TITLE_COVARIATE_ZSCORE_GRAPH : IDS_TITLE_COVARIATE_CENTILE_GRAPH,
                             DrawCovariateReferenceInterval, &record, &graph, FreeCovariateReferenceIntervalWindowRecord,
                             nullptr, ShowCovariateReferenceIntervalPopup,
                             z ? WriteCovariateReferenceIntervalZScoreInfo : WriteCovariateReferenceIntervalGraphInfo,
                             InInterfaceLanguage<SetCovariateReferenceIntervalTitles>, &item, recalled);
}

} // namespace

// Frees the record together with its arrays, through the routine that the run itself uses for
// records no window took.
void FreeCovariateReferenceIntervalWindowRecord(void* record)
{
    FreeCovariateReferenceIntervalRecords(static_cast<P*>(record));
}

void SetCovariateReferenceIntervalTitles(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    const int32_t type = IsZScoreGraph(p) ? kCovariateZScoreGraphCode : kCovariateCentileGraphCode;
    // The ranges go in as local copies, so the record keeps the data ranges for a later restoring
    // of the axes.
    double low = p.xAxisMinimum, high = p.xAxisMaximum;
    ChooseNiceAxisScale(type, kAxisArgumentX, false, false, -1, low, high, g);
    low = p.yAxisMinimum;
    high = p.yAxisMaximum;
    ChooseNiceAxisScale(type, kAxisArgumentY, false, false, -1, low, high, g);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    // One character is held back, so the zeroed buffer always ends in a terminator.
    const WideSpan span(title, kLabelTextCapacity - 1);
    LabelOf(p.measurement, span);
    if (IsZScoreGraph(p)) {
        WCHAR z[kNameCapacity] = {};
        LoadUiString(IDS_COVARIATE_ZSCORES, WideSpan(z));
        std::u16string text(WideView(title).view());
        text += u" ";
        text += WideView(z).view();
        CopyString(span, WideView(text));
    } else {
        g.bytes[kLegendPresentOffset] = 1;
        g.bytes[kLegendHiddenOffset] = 0;
    }
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    // The buffer is used again for the covariate's label and is emptied first.
    std::memset(title, 0, sizeof title);
    LabelOf(p.covariate, span);
    // The filter is named once, after the covariate's label.
    AppendFilterLabel(span, WideView(p.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
}

void RestoreCovariateReferenceIntervalAxes(GraphRecord& graph, const P& p)
{
    // Uses the same data ranges as the titles routine, but leaves label texts and legend flags of
    // the stored graph as they are.
    double low = p.xAxisMinimum, high = p.xAxisMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, graph);
    low = p.yAxisMinimum;
    high = p.yAxisMaximum;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, graph);
}

void DrawCentileCurve(DrawContext* context, const P& p, const GraphRecord& g, double f, int32_t colour)
{
    if (f == kLargest || !ElementDiffersFromBackground(context, colour)) return;
    const double xStart = GetRecordDouble(g, kXStartOffset);
    const double yStart = GetRecordDouble(g, kYStartOffset);
    const double sx = context->xScale, sy = context->yScale;
    // The scale is divided by below, so a zero, negative or non-finite one ends the drawing here.
    if (!(sx > 0.0) || !std::isfinite(sx)) return;
    const int32_t top = context->clipTop, bottom = context->clipBottom;
    // Offsets from the left edge of the plot, not device columns; clipLeft is added only when a
    // point is built.
    const int32_t from = DeviceUnits(0.5 + sx * (p.smallestCovariate - xStart));
    const int32_t to = DeviceUnits(0.5 + sx * (p.largestCovariate - xStart));
    // One point per hundredth of the drawing width, but at least 4 units apart: a width of 1200
    // gives a step of 12, a width of 300 gives 4.
    const int32_t step = std::max(4, context->drawingWidth / 100);
    std::vector<POINT> line;
    try {
        // Room for one point per step plus the held point at an entry, so push_back inside the
        // loop does not have to allocate.
        line.reserve(static_cast<size_t>(std::max(0, (to - from) / step + 2)));
    } catch (const std::bad_alloc&) {
        return;
    }
    // A piece needs two points to be a line; a lone one is dropped.
    const auto flush = [&] {
        if (line.size() > 1) DrawPolyline(context, line.data(), static_cast<int32_t>(line.size()), colour);
        line.clear();
    };
    // The previous point, its row held at the border it crossed.
    bool havePrevious = false;
    POINT previous{};
    for (int32_t u = from; u <= to; u += step) {
        // The inverse of the forward mapping, including its 0.5: with a scale of 2 and an axis
        // start of 10, offset 21 gives 20.25, which maps back to 21.
        const double x = (u - 0.5) / sx + xStart;
        const double sd = EvaluateModel(p.sdModel, x);
        double y = kMissingReal;
        // The mean does not depend on the SD, so its curve goes on where the fitted SD is 0 or
        // negative, while the centile curves break there.
        if (f == 0.0) y = BackTransformValue(p, EvaluateModel(p.meanModel, x));
        else if (sd > 0.0) y = BackTransformValue(p, EvaluateModel(p.meanModel, x) + f * sd);
        if (y == kMissingReal || !std::isfinite(y)) {
            // No value: the curve breaks and starts afresh.
            flush();
            havePrevious = false;
            continue;
        }
        // Kept as a double until it is clamped, because a far-off value could exceed the range of
        // a 32-bit integer. With top 20 and bottom 400, rows 10, 30, 50, 15 give one piece through
        // 20, 30, 50, 20.
        const double row = bottom - std::trunc(0.5 + sy * (y - yStart));
        const bool inside = row > top && row < bottom;
        POINT at{context->clipLeft + u, static_cast<int32_t>(std::clamp<double>(row, top, bottom))};
        if (inside) {
            // Entering from outside: the piece starts where it crossed.
            if (line.empty() && havePrevious) line.push_back(previous);
            line.push_back(at);
        } else if (!line.empty()) {
            // Leaving: the piece ends at the border, and nothing is drawn
            // along it.
            line.push_back(at);
            flush();
        }
        previous = at;
        havePrevious = true;
    }
    flush();
}

void DrawCovariateReferenceInterval(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    const bool z = IsZScoreGraph(p);
    static InfoBoxLabel labels[5];
    int32_t count = 0;
    if (!z) {
        // Composed anew at each paint from the current selection, then copied to the label array
        // that the frame layout points to.
        ComposeLegend(p);
        count = p.legendCount;
        for (int32_t i = 0; i <= count; ++i) CopyString(WideSpan(labels[i]), WideView(p.legendTexts[i]));
    }
    const FrameLayoutArguments layout{0, 0.0, 0.0, kInfoBoxLine, count, z ? nullptr : labels, 0};
    // Must precede the markers and curves, which take the clip box and scales from the context.
    PaintGraphFrame(z ? kCovariateZScoreGraphCode : kCovariateCentileGraphCode, context, g, view, {true, false, false},
                    {true, false, false}, layout);
    const int32_t n = PointCount(p);
    if (n > 0) {
        std::unique_ptr<POINT[]> points(new (std::nothrow) POINT[static_cast<size_t>(n)]);
        // Without memory for the device points the markers are left out, and the rest of the graph
        // is still painted.
        if (points) {
            for (int32_t i = 0; i < n; ++i)
                points[i] = DevicePoint(g, context->clipLeft, context->clipBottom, context->xScale, context->yScale,
                                        p.points[i + 1].x, p.points[i + 1].y);
            DrawMarkers(context, points.get(), n, kPointSymbol, kPointColour);
        }
    }
    if (z) {
        DrawZScoreLines(context, p, g);
    } else if (ModelsFitted(p)) {
        DrawBands(context, p, g);
        DrawCentileCurves(context, p, g);
    }
    // Comes last, so the box lies over the points and curves.
    DrawGraphInfoBox(context, g, view);
}

bool ShowCovariateReferenceIntervalPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view,
                                         int32_t x, int32_t y)
{
    P& p = Of(record);
    // Coordinates of -1, -1 are not a click but a call about the case already pointed at. When
    // that case cannot be shown, the code goes on as for a click and closes the pop-up.
    if (x == -1 && y == -1 && ShowPointedCase(p.computationStamp, p.popupRow, WideView(p.covariate))) return true;
    p.popupRow = 0;
    CloseGraphPopup(p.popupWindow);
    const int32_t n = PointCount(p);
    // After a change in the data the stored row numbers may belong to other cases, so an outdated
    // graph shows no pop-up.
    if (n == 0 || !view || !IsNewerThanDataChange(p.computationStamp) || !IsNearPlot(*view, x, y)) return false;
    const int32_t tolerance = GraphHitTolerance(*view);
    for (int32_t i = 1; i <= n; ++i) {
        const POINT at = DevicePoint(*graph, view->plot.left, view->plot.bottom, view->xScale, view->yScale,
                                     p.points[i].x, p.points[i].y);
        // The first match in index order wins, so of several overlapping markers the one with the
        // lowest index is shown.
        if (!IsNearClick(x, y, at.x, at.y, tolerance)) continue;
        p.popupRow = p.caseRows[i];
        ShowCasePopup(window, x, y, p.popupRow, p.popupWindow);
        return true;
    }
    return false;
}

bool WriteCovariateReferenceIntervalInfoTable(const P& p)
{
    // False means that no report was begun; the callers then return without closing one.
    if (!BeginGraphReport(IDS_TITLE_COVARIATE_REFERENCE)) return false;
    WriteLabelValueRow(false, IDS_LABEL_MEASUREMENT, WideView(p.measurement));
    WriteLabelValueRow(false, IDS_LABEL_COVARIATE, WideView(p.covariate));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(p.filter));
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, p.n);
    // Ends the label table that is already open when the rows above are written.
    WriteHtml("</table>");
    WriteHtml("<div style='margin-left: 3px'>");
    if (ModelsFitted(p)) WriteModelSection(p, -1);
    WriteHtml("</div>");
    return true;
}

HWND WriteCovariateReferenceIntervalGraphInfo(HWND window, void* record)
{
    // The shared table begins the report, and only after it succeeded may the report be ended with
    // the window.
    if (!WriteCovariateReferenceIntervalInfoTable(Of(record))) return nullptr;
    BeginGraphInfoTable();
    return EndGraphReport(window);
}

HWND WriteCovariateReferenceIntervalZScoreInfo(HWND window, void* record)
{
    const P& p = Of(record);
    if (!WriteCovariateReferenceIntervalInfoTable(p)) return nullptr;
    BeginHeading(2);
    WriteUiStringHtml(IDS_COVARIATE_EXPECTED_HEADING);
    EndHeading();
    WriteHtml("<div style='margin-left: 3px'><table><tr><th class='thtl'>&nbsp;</th><th class='thtc'>");
    WriteUiStringHtml(IDS_COVARIATE_OBSERVED);
    WriteHtml("</th><th class='thtc'>");
    WriteUiStringHtml(IDS_COVARIATE_EXPECTED);
    WriteHtml("</th></tr>");
    // About 5% of a standard normal distribution lies beyond 1.645 on either side, so 200 cases
    // let 10 be expected in each row; 14 observed would show as 7.0%. With no cases the percentage
    // is missing instead of a division by 0.
    const double n = p.n;
    for (const auto& [head, count] : {std::pair<const char*, int32_t>{"z &lt; -1.645", p.countBelow},
                                      std::pair<const char*, int32_t>{"z &gt; 1.645", p.countAbove}}) {
        WriteHtml("<tr><th class='thll'>");
        WriteHtml(head);
        WriteHtml("</th><td class='c'>");
        WriteFormattedValueNowrap(count, n > 0 ? 100.0 * count / n : kMissingReal, 1);
        WriteHtml("</td><td class='c'>");
        WriteUiStringWithNumber(IDS_COVARIATE_EXPECTED_COUNT, 0.05 * n, 1);
        WriteHtml("</td></tr>");
    }
    WriteHtml("</table></div>");
    BeginGraphInfoTable();
    return EndGraphReport(window);
}

HWND CreateCovariateReferenceIntervalWindow(P*& params, GraphRecord*& graph, SavedAnalysis*& item, bool restored)
{
    // Returns before anything is taken, so the caller still owns all three objects and must
    // release them.
    if (params == nullptr || graph == nullptr || params->n < kCovariateGraphMinimumCases) return nullptr;
    if (!restored) {
        // The language is set before the titles are composed, as they load interface texts.
        UseInterfaceLanguageForGraph();
        SetCovariateReferenceIntervalTitles(params, graph);
    }
    return Open(params, graph, item, restored);
}
