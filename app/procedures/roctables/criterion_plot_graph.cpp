/*
 * Draws a graph of diagnostic quantities against criterion values, sets up its titles and axes,
 * and writes its information page. DrawCriterionValuesPlot sends a paint to one of four drawings
 * by the effective plot kind. Each drawing paints the frame first, then builds a Mapping from that
 * frame, collects device points, joins them into lines and ends with the info box. The parameter
 * record is shared and not read-only: the axis set-up can change its value range and widen its
 * criterion range, and a paint that finds no memory for bands switches them off.
 */
#include "app/procedures/roctables/criterion_plot_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/xy_frame.h"
#include "app/probability/incomplete_gamma.h"
#include "app/procedures/roctables/criterion_plot_compute.h"
#include "app/procedures/roctables/roc_shared.h"
#include "app/statsupport/roc_curve.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = CriterionPlotParams;

// The lowest finite double, used as a marker: a best value equal to it means that the slot has no
// optimum, and the information page leaves out its rows.
constexpr double kLowest = -1.7976931348623157e308;
constexpr int32_t kSeriesKind = 3;
// A base, as is the colour below: the series index is added to both, so series 1 takes style 901
// and colour 701.
constexpr int32_t kSeriesStyle = 900;
constexpr int32_t kSeriesColour = 700;
constexpr int32_t kCurveWidth = 193;
constexpr int32_t kBandWidth = 194;
// Also a base in the prevalence plot, where curve s takes 300 + s; the two-series plots give both
// curves the same width code.
constexpr int32_t kPrevalenceWidth = 300;
// The start value of Series::last, which keeps the first mapped point of a series from being taken
// as a repeat.
constexpr POINT kNoPoint{INT32_MIN, INT32_MIN};

// Makes ReserveBands take its out-of-memory path; it stays set until the test seam is called again
// with false.
bool g_failBands = false;

// The callbacks receive the parameters as an untyped pointer. The cast checks nothing, so the
// pointer must be a non-null CriterionPlotParams.
P& Of(void* record) { return *static_cast<P*>(record); }

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Data to device units over the frame just painted.
struct Mapping {
    // The device position of the frame's lower left corner; xStart and yStart are the axis values
    // found there, and xs and ys the device units per axis unit.
    int32_t left, bottom;
    double xStart, yStart, xs, ys, lowest;
    // The criterion below every value has no place of its own on the axis, so it is drawn at the
    // lowest value. The sum is made in 64 bits, so that a far-off point is clamped instead of
    // overflowing.
    int32_t X(double criterion) const
    {
        const double c = criterion == kBelowAllCriterion ? lowest : criterion;
        return ClampDeviceUnits(static_cast<int64_t>(left) + DeviceUnits((c - xStart) * xs + 0.5));
    }
    // Device y grows downwards, hence the subtraction from the bottom. The value must be in axis
    // units, which on the logarithmic axis means that the caller passes log10 of the quantity.
    int32_t Y(double value) const
    {
        return ClampDeviceUnits(static_cast<int64_t>(bottom) - DeviceUnits((value - yStart) * ys + 0.5));
    }
};

// Call this after PaintFrame: the clip edges and scales come from the context and the axis starts
// from the record, and a Mapping made earlier would describe another frame.
Mapping MappingOf(const DrawContext* context, const GraphRecord& g, const P& p)
{
    return Mapping{context->clipLeft,
                   context->clipBottom,
                   GetRecordDouble(g, kXStartOffset),
                   GetRecordDouble(g, kYStartOffset),
                   context->xScale,
                   context->yScale,
                   p.overallMinimum};
}

// One drawn series: its curve and, with bands, the lower and upper lines.
struct Series {
    // low and high are filled in pairs and so keep equal lengths; they can be shorter than line,
    // because a point without limits goes into line alone.
    std::vector<POINT> line, low, high;
    POINT last = kNoPoint;
};

void DrawSeriesLine(DrawContext* context, std::vector<POINT>& points, int32_t series, int32_t width)
{
    // A single point makes no line, and the pen is then left as it was.
    if (points.size() < 2) return;
    SetSeriesPen(context, kSeriesKind, kSeriesStyle + series, width);
    DrawClippedPolyline(context, points.data(), static_cast<int32_t>(points.size()), kSeriesColour + series);
}

// Bands need their buffers; without memory the display drops to none for
// the rest of the window's life.
bool ReserveBands(P& p, Series (&series)[2])
{
    // Error bars return false here too: they are drawn point by point and need no buffers.
    if (p.confidenceDisplay != kConfidenceBands) return false;
    try {
        if (g_failBands) throw std::bad_alloc();
        // A criterion adds at most one point to each buffer, so with pointCount reserved the later
        // push_back calls on low and high never reallocate. A shortage of memory for them
        // therefore shows here, before a band has been started.
        for (Series& s : series) {
            s.low.reserve(static_cast<size_t>(p.pointCount));
            s.high.reserve(static_cast<size_t>(p.pointCount));
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Swapping with an empty vector gives the memory back, which clear() would not do.
        for (Series& s : series) {
            std::vector<POINT>().swap(s.low);
            std::vector<POINT>().swap(s.high);
        }
        // The callers work out their limits after this call, so the changed setting makes the
        // current paint draw the bare curves as well.
        p.confidenceDisplay = kNoLimits;
        return false;
    }
}

// Integer division at both steps: a drawing width of 1000 gives 9, then 81 / 10 = 8. Widths below
// 216 give 0.
int32_t CapWidth(const DrawContext* context) { return ((context->drawingWidth / 108) * 9) / 10; }

// A point of a series with its limits (y values, or none).
void AddPoint(DrawContext* context, const P& p, Series& s, POINT at, bool limits, int32_t lowY, int32_t highY,
              bool bands, int32_t cap)
{
    // Criteria that fall on the same device point as the one before add nothing visible. The test
    // looks at the previous point alone, so a curve may still return to an earlier place.
    if (Same(at, s.last)) return;
    s.last = at;
    s.line.push_back(at);
    if (!limits) return;
    // Error bars go to the screen at once while the curve waits for the end of the loop, so the
    // curve is drawn over them.
    if (p.confidenceDisplay == kErrorBars) {
        DrawErrorBar(context, at.x, at.y, lowY, highY, cap, kDefaultErrorBarColour, 0);
    } else if (bands) {
        s.low.push_back(POINT{at.x, lowY});
        s.high.push_back(POINT{at.x, highY});
    }
}

void DrawBandsAndCurves(DrawContext* context, Series (&series)[2], bool bands)
{
    // Bands come first so that the curves lie on top of them.
    if (bands)
        for (int32_t s = 0; s < 2; ++s) {
            DrawSeriesLine(context, series[s].low, s, kBandWidth);
            DrawSeriesLine(context, series[s].high, s, kBandWidth);
        }
    for (int32_t s = 0; s < 2; ++s) DrawSeriesLine(context, series[s].line, s, kCurveWidth);
}

// The frame with a legend of count entries (names[0] its title).
void PaintFrame(DrawContext* context, const P& p, GraphRecord& g, GraphViewState* view, InfoBoxLabel* names,
                int32_t count, int32_t width, bool logarithmicValues)
{
    // Stored before the frame is painted, since PaintGraphFrame is handed this record.
    SetRecordInt32(g, kLegendWidthEntryOffset, width);
    // Null names, whether because the plot has no legend or because memory ran out, give a layout
    // without symbol or entries, so the plot is still drawn.
    const FrameLayoutArguments layout{0,
                                      0.0,
                                      0.0,
                                      names && count > 0 ? static_cast<uint8_t>(kInfoBoxLine) : uint8_t{kInfoBoxNoSymbol},
                                      names ? count : 0,
                                      names,
                                      0};
    // The last flag of each group is the logarithmic one: the horizontal axis follows the log
    // transformation of the data, the vertical one the caller.
    PaintGraphFrame(kCriterionPlotGraphType, context, g, view, {true, true, p.logTransform != 0},
                    {true, true, logarithmicValues}, layout);
}

// Legend names of two series from their interface strings.
InfoBoxLabel* TwoNames(uint32_t first, uint32_t second)
{
    // The zeroed block leaves the title in names[0] empty, and loading one character less than the
    // capacity keeps a terminator in each entry. The caller frees the block; null is passed on to
    // PaintFrame, which accepts it.
    auto* names = static_cast<InfoBoxLabel*>(std::calloc(3, sizeof(InfoBoxLabel)));
    if (!names) return nullptr;
    LoadUiString(first, WideSpan(names[1], kInfoBoxLabelCapacity - 1));
    LoadUiString(second, WideSpan(names[2], kInfoBoxLabelCapacity - 1));
    return names;
}

// Zero means no vertical title. This is the case for sensitivity and specificity, where the legend
// names the two curves.
uint32_t VerticalTitleId(const P& p)
{
    switch (EffectiveCriterionPlotKind(p.plotKind)) {
    case kCostPlot: return p.relativeCosts ? IDS_CRITERION_PLOT_RELATIVE_COST_AXIS : IDS_ROC_EXPECTED_COST;
    case kLikelihoodRatioPlot: return IDS_ILR_LIKELIHOOD_RATIO;
    case kAccuracyPlot: return IDS_CRITERION_PLOT_ACCURACY;
    case kPositivePredictivePlot: return IDS_LABEL_POSITIVE_PREDICTIVE_VALUE;
    case kNegativePredictivePlot: return IDS_LABEL_NEGATIVE_PREDICTIVE_VALUE;
    case kYoudenIndexPlot: return IDS_ROC_YOUDEN_HEADING;
    default: return 0;
    }
}

// A minimum above the maximum stands for an empty range, for which the axis set-up uses fixed
// limits. A single value, with both equal, counts as a range.
bool HasValueRange(const P& p) { return p.valueMinimum <= p.valueMaximum; }

void SetFixedAxis(GraphRecord& g, double dataMinimum, double dataMaximum, double end, double step, int32_t decimals,
                  int32_t minorTicks)
{
    // Reading the axis first keeps the fields that are not set here.
    GraphAxisFields f = ReadGraphAxis(g, GraphAxis::Y);
    f.dataMinimum = dataMinimum;
    f.dataMaximum = dataMaximum;
    f.start = 0.0;
    f.end = end;
    f.step = step;
    f.decimals = decimals;
    // Eleven ticks fit the callers' scales, 0 to 1 by 0.1 and 0 to 100 by 10, which both have ten
    // steps. A call with another ratio of end to step would need another count.
    f.tickCount = 11;
    f.minorTickCode = minorTicks;
    f.scaleKind = kScaleLinear;
    WriteGraphAxis(g, GraphAxis::Y, f);
}

void ComposeLabelWithFilter(const P& p, WideSpan title)
{
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.variableName), title);
    AppendFilterLabel(title, WideView(p.filterText));
}

// The slot indexes the best value and its criterion together. Callers first check that the value
// is not kLowest.
void WriteOptimumRows(const P& p, uint32_t labelId, int32_t slot)
{
    WriteLabelNumberRow(labelId, p.bestValues[slot]);
    WCHAR criterion[kNameCapacity] = {};
    ComposeCriterionPlotCriterionText(p, p.bestCriteria[slot], WideSpan(criterion));
    WriteLabelValueRow(false, IDS_ROC_ASSOCIATED_CRITERION, WideView(criterion));
}

} // namespace

void FailCriterionPlotBandsForTesting(bool fail) { g_failBands = fail; }

void DrawCriterionValuesPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    // The horizontal data range is overwritten at each paint, before the test for points, so it is
    // also done when there is nothing to draw.
    SetRecordDouble(g, kXDataMinimumOffset, kMissingReal);
    SetRecordDouble(g, kXDataMaximumOffset, kLowest);
    if (!p.points || p.pointCount < 1) return;
    switch (EffectiveCriterionPlotKind(p.plotKind)) {
    case kCostPlot:
    case kAccuracyPlot:
    case kPositivePredictivePlot:
    case kNegativePredictivePlot: DrawPrevalenceCurvesPlot(context, p, g, view); break;
    case kLikelihoodRatioPlot: DrawLikelihoodRatioPlot(context, p, g, view); break;
    case kYoudenIndexPlot: DrawYoudenIndexPlot(context, p, g, view); break;
    default: DrawSensitivitySpecificityPlot(context, p, g, view); break;
    }
}

// Both curves are built in one pass over the criteria. The axis runs from 0 to 100, so a fraction
// of 0.8 is plotted at 80, and its limits are multiplied by 100 in the same way.
void DrawSensitivitySpecificityPlot(DrawContext* context, P& p, GraphRecord& g, GraphViewState* view)
{
    InfoBoxLabel* names = TwoNames(IDS_CRITERION_PLOT_SENSITIVITY, IDS_CRITERION_PLOT_SPECIFICITY);
    PaintFrame(context, p, g, view, names, 2, kCurveWidth, false);
    std::free(names);
    const Mapping m = MappingOf(context, g, p);
    Series series[2];
    // Must come before the loop reads confidenceDisplay, which this call may set to none.
    const bool bands = ReserveBands(p, series);
    const int32_t cap = CapWidth(context);
    // The points are numbered from 1 to pointCount.
    for (int32_t k = 1; k <= p.pointCount; ++k) {
        const int32_t x = m.X(p.points[k].Value);
        for (int32_t s = 0; s < 2; ++s) {
            const double fraction = s == 0 ? PointSensitivity(p, k) : PointSpecificity(p, k);
            // Each fraction has its own denominator for the interval: the positive cases for
            // sensitivity, the negative cases for specificity.
            const int32_t n = s == 0 ? p.positiveCount : p.negativeCount;
            const POINT at{x, m.Y(100.0 * fraction)};
            // AddPoint makes the same test; making it here as well saves computing an exact
            // interval for a point that would be dropped.
            if (Same(at, series[s].last)) continue;
            double lower = 0.0, upper = 1.0;
            const bool limits = p.confidenceDisplay == kErrorBars || bands;
            if (limits) BinomialExactConfidenceInterval(95.0, n, fraction, lower, upper);
            AddPoint(context, p, series[s], at, limits, m.Y(100.0 * lower), m.Y(100.0 * upper), bands, cap);
        }
    }
    DrawBandsAndCurves(context, series, bands);
    DrawGraphInfoBox(context, g, view);
}

void DrawPrevalenceCurvesPlot(DrawContext* context, P& p, GraphRecord& g, GraphViewState* view)
{
    const int32_t count = p.workingCount;
    // One entry more than there are curves, because names[0] holds the legend title.
    auto* names = static_cast<InfoBoxLabel*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(InfoBoxLabel)));
    if (names) {
        LoadUiString(IDS_LABEL_PREVALENCE, WideSpan(names[0], kInfoBoxLabelCapacity - 1));
        for (int32_t s = 0; s < count; ++s)
            ComposeCriterionPlotPrevalenceText(p, s, WideSpan(names[s + 1], kInfoBoxLabelCapacity - 1));
    }
    PaintFrame(context, p, g, view, names, count, kPrevalenceWidth, false);
    std::free(names);
    const Mapping m = MappingOf(context, g, p);
    const int32_t kind = EffectiveCriterionPlotKind(p.plotKind);
    std::vector<POINT> line;
    for (int32_t s = 0; s < count; ++s) {
        line.clear();
        for (int32_t k = 1; k <= p.pointCount; ++k) {
            double value = 0.0;
            // A criterion without a value is left out, and the line then joins the points on
            // either side of it.
            if (!PrevalenceCurveValue(p, kind, p.workingPrevalences[s], k, value)) continue;
            const POINT at{m.X(p.points[k].Value), m.Y(value)};
            // Repeats are dropped except at the last criterion. If several criteria all map to one
            // place, the line thus still has two points and is drawn.
            if (line.empty() || k == p.pointCount || !Same(at, line.back())) line.push_back(at);
        }
        SetSeriesPen(context, kSeriesKind, kSeriesStyle + s, kPrevalenceWidth + s);
        if (line.size() >= 2)
            DrawClippedPolyline(context, line.data(), static_cast<int32_t>(line.size()), kSeriesColour + s);
    }
    DrawGraphInfoBox(context, g, view);
}

void DrawLikelihoodRatioPlot(DrawContext* context, P& p, GraphRecord& g, GraphViewState* view)
{
    InfoBoxLabel* names = TwoNames(IDS_CRITERION_PLOT_POSITIVE_LR, IDS_CRITERION_PLOT_NEGATIVE_LR);
    PaintFrame(context, p, g, view, names, 2, kCurveWidth, true);
    std::free(names);
    const Mapping m = MappingOf(context, g, p);
    Series series[2];
    const bool bands = ReserveBands(p, series);
    const int32_t cap = CapWidth(context);
    for (int32_t k = 1; k <= p.pointCount; ++k) {
        const int32_t x = m.X(p.points[k].Value);
        for (int32_t s = 0; s < 2; ++s) {
            double ratio = 0.0, se = 0.0;
            // A ratio that cannot be given at this criterion is left out of its own series; the
            // other series goes on.
            if (!LikelihoodRatioAt(p, s, k, ratio, se)) continue;
            // The axis counts in log10, so a ratio of 1 lies at 0 and a ratio of 10 at 1.
            const POINT at{x, m.Y(std::log10(ratio))};
            if (Same(at, series[s].last)) continue;
            // A point without a standard error stays on the curve but gets no error bar, and the
            // band lines pass over it.
            const bool limits = se != kMissingReal && (p.confidenceDisplay == kErrorBars || bands);
            int32_t lowY = 0, highY = 0;
            if (limits) {
                // The 95% limits are symmetric about ln(ratio). For a ratio of 2 with a standard
                // error of 0.5 they are 2 * exp(-0.98) = 0.75 and 2 * exp(0.98) = 5.33, plotted at
                // -0.12 and 0.73.
                lowY = m.Y(std::log10(std::exp(std::log(ratio) - 1.96 * se)));
                highY = m.Y(std::log10(std::exp(std::log(ratio) + 1.96 * se)));
            }
            AddPoint(context, p, series[s], at, limits, lowY, highY, bands, cap);
        }
    }
    DrawBandsAndCurves(context, series, bands);
    DrawGraphInfoBox(context, g, view);
}

void DrawYoudenIndexPlot(DrawContext* context, P& p, GraphRecord& g, GraphViewState* view)
{
    // A single curve needs no legend, hence no names.
    PaintFrame(context, p, g, view, nullptr, 0, kPrevalenceWidth, false);
    const Mapping m = MappingOf(context, g, p);
    std::vector<POINT> line;
    for (int32_t k = 1; k <= p.pointCount; ++k) {
        // Sensitivity 0.8 with specificity 0.7 gives 0.5. The index is negative where the two add
        // up to less than 1, and the vertical axis then has to start below 0.
        const double j = PointSensitivity(p, k) + PointSpecificity(p, k) - 1.0;
        const POINT at{m.X(p.points[k].Value), m.Y(j)};
        if (line.empty() || k == p.pointCount || !Same(at, line.back())) line.push_back(at);
    }
    SetSeriesPen(context, kSeriesKind, kSeriesStyle, kPrevalenceWidth);
    if (line.size() >= 2) DrawClippedPolyline(context, line.data(), static_cast<int32_t>(line.size()), kSeriesColour);
    DrawGraphInfoBox(context, g, view);
}

void ComposeCriterionPlotPrevalenceText(const P& p, int32_t s, WideSpan text)
{
    // Emptied first, so that a slot out of range leaves an empty text and not the caller's old
    // one.
    CopyString(text, WideView());
    if (s < 0 || s >= p.workingCount) return;
    WCHAR number[kNameCapacity] = {};
    FormatReal(0, p.workingPrevalences[s], kAutomaticDecimals, WideSpan(number));
    CopyString(text, WideView(number));
    AppendString(text, WideView(u" %"));
    if (!p.includeSamplePrevalence) return;
    // The search ends at the first matching slot, whether or not it is s. With prevalences 10, 20,
    // 20 and a sample prevalence of 20, slot 1 gets the mark and slot 2 does not.
    for (int32_t i = 0; i < p.workingCount; ++i)
        if (p.workingPrevalences[i] == p.samplePrevalence) {
            if (i == s) AppendString(text, WideView(u" (*)"));
            return;
        }
}

// Chosen apart from the vertical title, as some kinds use another string there and sensitivity
// with specificity has a caption but no axis title.
uint32_t CriterionPlotCaptionId(const P& p)
{
    switch (EffectiveCriterionPlotKind(p.plotKind)) {
    case kCostPlot: return p.relativeCosts ? IDS_CRITERION_PLOT_RELATIVE_COST : IDS_ROC_EXPECTED_COST;
    case kLikelihoodRatioPlot: return IDS_ILR_LIKELIHOOD_RATIO;
    case kAccuracyPlot: return IDS_CRITERION_PLOT_ACCURACY;
    case kPositivePredictivePlot: return IDS_CRITERION_PLOT_PPV;
    case kNegativePredictivePlot: return IDS_CRITERION_PLOT_NPV;
    case kYoudenIndexPlot: return IDS_ROC_YOUDEN_HEADING;
    default: return IDS_CRITERION_PLOT_SENSITIVITY_SPECIFICITY;
    }
}

void ComposeCriterionPlotCriterionText(const P& p, double criterion, WideSpan text)
{
    const bool turned = p.directionText[0] == u'<';
    double value = criterion;
    if (criterion == kBelowAllCriterion) {
        value = p.overallMinimum;
        CopyString(text, WideView(turned ? u"<" : u">="));
    } else {
        CopyString(text, WideView(p.directionText, 4));
    }
    // Done after the lowest value has been put in, so that both cases are turned back to the
    // original scale: a stored 2 is written as 100.
    if (p.logTransform) value = std::pow(10.0, value);
    WCHAR number[kNameCapacity] = {};
    FormatReal(0, value, 4, WideSpan(number));
    TrimTrailingZeros(WideSpan(number));
    AppendString(text, WideView(number));
}

void WriteCriterionValuesPlotInfoRows(const P& p)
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
    WriteSpanningLabelRow(CriterionPlotCaptionId(p));
    const int32_t kind = EffectiveCriterionPlotKind(p.plotKind);
    // The Youden index does not depend on a prevalence, so its one optimum is kept in slot 0.
    if (kind == kYoudenIndexPlot && p.bestValues[0] != kLowest) WriteOptimumRows(p, IDS_RANK_MAXIMUM, 0);
    // Cost and accuracy have an optimum for each prevalence; the other kinds have no further rows.
    if (kind != kCostPlot && kind != kAccuracyPlot) return;
    for (int32_t s = 0; s < p.workingCount; ++s) {
        WCHAR heading[kNameCapacity] = {}, prevalence[kNameCapacity] = {};
        LoadUiString(IDS_LABEL_PREVALENCE, WideSpan(heading));
        AppendString(WideSpan(heading), WideView(u" "));
        ComposeCriterionPlotPrevalenceText(p, s, WideSpan(prevalence));
        AppendString(WideSpan(heading), WideView(prevalence));
        WriteSpanningTextRow(WideView(heading));
        // The best cost is the lowest and the best accuracy the highest. A slot without an optimum
        // keeps its heading alone.
        if (p.bestValues[s] != kLowest) WriteOptimumRows(p, kind == kCostPlot ? IDS_RANK_MINIMUM : IDS_RANK_MAXIMUM, s);
    }
}

HWND WriteCriterionValuesPlotGraphInfo(HWND window, void* record)
{
    if (!BeginGraphReport(IDS_CRITERION_PLOT_TITLE)) return nullptr;
    WriteCriterionValuesPlotInfoRows(Of(record));
    return EndGraphReport(window);
}

void SetCriterionPlotVerticalAxis(P& p, GraphRecord& g)
{
    const int32_t kind = EffectiveCriterionPlotKind(p.plotKind);
    double low = p.valueMinimum, high = p.valueMaximum;
    switch (kind) {
    case kCostPlot:
        if (!HasValueRange(p)) {
            SetFixedAxis(g, 0.0, 1.0, 1.0, 0.1, 1, kNoMinorTicks);
            return;
        }
        ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, low, high, g);
        return;
    case kLikelihoodRatioPlot:
        if (!HasValueRange(p)) {
            // Limits on a logarithmic axis are log10 values, so this fallback covers ratios from 1
            // to 10.
            low = 0.0;
            high = 1.0;
        }
        ChooseNiceAxisScale(0, kAxisArgumentY, true, false, -1, low, high, g);
        return;
    case kAccuracyPlot:
    case kYoudenIndexPlot:
        if (!HasValueRange(p)) {
            SetFixedAxis(g, 0.0, 1.0, 1.0, 0.1, 1, kNoMinorTicks);
            return;
        }
        // The fixed axis from 0 to 1 cannot hold these values. A Youden minimum of -0.2 starts the
        // scale from -0.2, while a minimum of 0.3 with a maximum above 1 starts it from 0.
        if (p.valueMinimum < 0.0 || p.valueMaximum > 1.0) {
            low = std::min(p.valueMinimum, 0.0);
            ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, low, high, g);
            // The scale may have been chosen from 0 instead of the real minimum, so the real one
            // is put back in the record.
            SetRecordDouble(g, kYDataMinimumOffset, p.valueMinimum);
            return;
        }
        SetFixedAxis(g, p.valueMinimum, p.valueMaximum, 1.0, 0.1, 1, kNoMinorTicks);
        return;
    case kPositivePredictivePlot:
    // Predictive values are percentages and get the full scale, whatever range the data cover.
    case kNegativePredictivePlot: SetFixedAxis(g, 0.0, 100.0, 100.0, 10.0, 0, kMinorTickAtHalf); return;
    default:
        // Written to the parameters too, so that CheckCriterionValuesPlotAxis compares the
        // percentage scale with a matching range.
        p.valueMinimum = 0.0;
        p.valueMaximum = 100.0;
        SetFixedAxis(g, 0.0, 100.0, 100.0, 10.0, 0, kMinorTickAtHalf);
        return;
    }
}

void SetCriterionValuesPlotDefaults(void* record, GraphRecord* graph)
{
    P& p = Of(record);
    GraphRecord& g = *graph;
    WCHAR text[kLabelTextCapacity] = {};
    ComposeLabelWithFilter(p, WideSpan(text, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(text));
    WCHAR label[kLabelTextCapacity] = {}, format[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(p.classificationName),
                             WideSpan(label, kLabelTextCapacity - 1));
    LoadUiString(IDS_CRITERION_PLOT_GRAPH_TITLE, WideSpan(format, kLabelTextCapacity - 1));
    // The buffer is used for three texts in turn and cleared in between, so that no title keeps
    // the tail of a longer one.
    std::memset(text, 0, sizeof text);
    FormatWithText(WideSpan(text, kLabelTextCapacity - 1), WideView(format), WideView(label));
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView(text));
    std::memset(text, 0, sizeof text);
    // With no title id the cleared buffer is stored, which also removes a title left from another
    // plot kind.
    if (const uint32_t id = VerticalTitleId(p)) LoadUiString(id, WideSpan(text, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(text));
    if (UsesPrevalences(EffectiveCriterionPlotKind(p.plotKind))) {
        WCHAR legend[kLegendEntryCapacity] = {};
        LoadUiString(IDS_LABEL_PREVALENCE, WideSpan(legend, kLegendEntryCapacity - 1));
        SetRecordText(g, kLegendEntriesOffset, kLegendEntryCapacity, WideView(legend));
    }
    SetCriterionPlotVerticalAxis(p, g);
    // The optimal criterion may lie outside the data and would then fall off the axis. The wider
    // range stays in the parameters, where overallMinimum is also the place at which the criterion
    // below every value is drawn.
    if (p.optimalPointIndex != kNoCriterionPlotPoint) {
        p.overallMinimum = std::min(p.overallMinimum, p.optimalCriterion);
        p.overallMaximum = std::max(p.overallMaximum, p.optimalCriterion);
    }
    double low = p.overallMinimum, high = p.overallMaximum;
    // For log-transformed data these limits are already logarithms, as the information page's
    // antilog shows.
    ChooseNiceAxisScale(0, kAxisArgumentX, p.logTransform != 0, false, -1, low, high, g);
}

void CheckCriterionValuesPlotAxis(GraphRecord& g, P& p)
{
    const GraphAxisFields axis = ReadGraphAxis(g, GraphAxis::Y);
    // Only a value beyond either end brings a new scale. On an axis from 0 to 1 a maximum of 1.3
    // does, while values from 0.4 to 0.6 leave it alone.
    if (p.valueMinimum < axis.start || p.valueMaximum > axis.end) SetCriterionPlotVerticalAxis(p, g);
}
