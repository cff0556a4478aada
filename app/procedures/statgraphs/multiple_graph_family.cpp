#include "app/procedures/statgraphs/multiple_graph_family.h"

#include <algorithm>
#include <cmath>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/category_elements.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/graph_window.h"
#include "app/graphs/lines.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/probability/probability.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "lang/document_ids.h"

namespace {

// Pen style, width and colour elements of the category grid line, the
// level line and the joining line.
constexpr int32_t kGridStyle = 33, kGridWidth = 34, kGridColour = 32;
constexpr int32_t kLevelStyle = 173, kLevelWidth = 174, kLevelColour = 172;
constexpr int32_t kJoinStyle = 259, kJoinWidth = 260, kJoinColour = 258;
constexpr int32_t kCategoryLabelColour = 247;
constexpr int32_t kVerticalLabelRotation = 900;

bool IsMissing(double v) { return v == kMissingReal || !std::isfinite(v); }

void Widen(double v, double& low, double& high)
{
    if (IsMissing(v)) return;
    low = std::fmin(low, v);
    high = std::fmax(high, v);
}

double Percentile(int32_t v, int32_t n, double p)
{
    double value = kMissingReal;
    WorkVectorPercentile(v, n, p, value);
    return value;
}

void MeanErrorBar(int32_t kind, const GroupStatistics& s, double& low, double& high)
{
    double half = kMissingReal;
    switch (kind) {
    case ErrorBarConfidence: half = s.n > 1 ? TCriticalValue95(s.n - 1) * s.se : 0.0; break;
    case ErrorBarSpread1: half = s.sd; break;
    case ErrorBarSpread2: half = 2 * s.sd; break;
    case ErrorBarSpread3: half = 3 * s.sd; break;
    case ErrorBarSpread4: half = s.se; break;
    case ErrorBarRange:
        low = s.minimum;
        high = s.maximum;
        return;
    default: return;
    }
    if (IsMissing(half)) return;
    low = s.mean - half;
    high = s.mean + half;
}

void MedianErrorBar(int32_t kind, int32_t v, const GroupStatistics& s, double& low, double& high)
{
    static constexpr double kLimits[][2] = {{0, 0}, {0, 0}, {25, 75}, {10, 90}, {5, 95}, {1, 99}, {0, 100}, {2.5, 97.5}};
    if (kind == ErrorBarConfidence) {
        if (!ComputePercentileCI(v, 95, 50, s.n, true, low, high)) low = high = kMissingReal;
        return;
    }
    if (kind == ErrorBarRange) {
        low = s.minimum;
        high = s.maximum;
        return;
    }
    if (kind < ErrorBarSpread1 || kind > ErrorBarSpread5) return;
    low = Percentile(v, s.n, kLimits[kind][0]);
    high = Percentile(v, s.n, kLimits[kind][1]);
}

void BoxFigures(int32_t v, const CategoryStatisticsOptions& o, GroupStatistics& s, double& low, double& high)
{
    const double* x = GetWorkVector(v);
    const int32_t n = s.n;
    s.q1 = Percentile(v, n, 25);
    s.q3 = Percentile(v, n, 75);
    const double iqr = s.q3 - s.q1;
    s.lowerWhisker = s.minimum;
    s.upperWhisker = s.maximum;
    s.lowerWhiskerPosition = 1;
    s.upperWhiskerPosition = n;
    if (n > 1 && s.minimum != s.maximum) {
        s.lowerFence = s.q1 - 3 * iqr;
        s.upperFence = s.q3 + 3 * iqr;
        const double lowInner = s.q1 - 1.5 * iqr, highInner = s.q3 + 1.5 * iqr;
        int32_t i = 1;
        while (i < n && x[i] < lowInner) ++i;
        s.lowerWhisker = x[i];
        s.lowerWhiskerPosition = i;
        while (i <= n && x[i] <= highInner) ++i;
        s.upperWhisker = x[i - 1];
        s.upperWhiskerPosition = i - 1;
    }
    if (o.notched) {
        ComputeMedianNotch(iqr, s.median, n, s.notchLow, s.notchHigh);
        Widen(s.notchLow, low, high);
        Widen(s.notchHigh, low, high);
    }
}

} // namespace

bool ShowsCentreValue(uint16_t style) { return (style & (StyleBar | StyleLine | StyleCentreMarker | StyleLevelLine)) != 0; }

bool KeepsCategoryValues(uint16_t style, uint16_t extra)
{
    return (style & (StyleBoxWhisker | StyleDataPoints | extra)) != 0;
}

uint16_t NormaliseGraphStyle(uint16_t style, uint8_t& notched)
{
    if (style & StyleNotchedBox) notched = 1;
    if (notched) style |= StyleBoxWhisker | StyleNotchedBox;
    return style;
}

uint16_t StyleForDialog(uint16_t style)
{
    if (style & StyleNotchedBox) style &= static_cast<uint16_t>(~StyleBoxWhisker);
    return style;
}

void StartDisplayRange(bool keepsValues, double dataMinimum, double dataMaximum, double& low, double& high)
{
    if (keepsValues) {
        low = dataMinimum;
        high = dataMaximum;
    } else {
        low = kMissingReal;
        high = -kMissingReal;
    }
}

bool TakeLogarithmOfReadValue(double& x, int32_t reportId, uint32_t titleStringId, WideView variable, int32_t row)
{
    // The page's reason: the value has no logarithm.
    constexpr int32_t kNoLogarithmReason = 1;
    ClearMathError();
    const double read = x;
    x = CheckedLog10(read);
    if (IsMathOk() && read > 0.0) return true;
    ClearMathError();
    WriteInvalidRowReportFor(kNoLogarithmReason, reportId, titleStringId, variable, WideView(), row);
    return false;
}

bool ComputeCategoryStatistics(int32_t v, int32_t n, const CategoryStatisticsOptions& o, GroupStatistics& s,
                               double& low, double& high, const VectorMeanAndSd* known)
{
    const int32_t start = s.start;
    s = GroupStatistics{};
    s.start = start;
    s.n = n;
    s.centre = s.errorLow = s.errorHigh = kMissingReal;
    s.notchLow = s.notchHigh = s.lowerFence = s.upperFence = kMissingReal;
    s.q1 = s.q3 = s.lowerWhisker = s.upperWhisker = kMissingReal;
    if (n < 1) return true;
    if (known) {
        s.mean = known->mean;
        s.sd = known->sd;
        s.se = known->se;
        s.minimum = known->first;
        s.maximum = known->last;
    } else if (!ComputeVectorMeanAndSd(v, n, s.mean, s.sd, s.se, s.minimum, s.maximum)) {
        return false;
    }
    if (n == 1) s.sd = s.se = 0;
    s.median = Percentile(v, n, 50);
    if (ShowsCentreValue(o.style)) {
        s.centre = o.centre == CentreMean ? s.mean : s.median;
        if (o.centre == CentreMean)
            MeanErrorBar(o.errorBars, s, s.errorLow, s.errorHigh);
        else
            MedianErrorBar(o.errorBars, v, s, s.errorLow, s.errorHigh);
        if (IsMissing(s.errorLow) || IsMissing(s.errorHigh)) s.errorLow = s.errorHigh = kMissingReal;
        Widen(s.errorLow, low, high);
        Widen(s.errorHigh, low, high);
        Widen(s.centre, low, high);
    }
    if (o.style & StyleBoxWhisker) BoxFigures(v, o, s, low, high);
    return !PollThrottleStep();
}

// --- layout ---

CategorySlot CategoryPosition(int32_t left, int32_t right, int32_t count, int32_t k)
{
    const double s = static_cast<double>(right - left) / (count + 1.0);
    return CategorySlot{ClampDeviceUnits(static_cast<int64_t>(left) + static_cast<int64_t>(k * s)),
                        static_cast<int32_t>(s)};
}

bool HasVerticalCategoryLabels(const GraphRecord& graph)
{
    return GetRecordInt32(graph, kXLabelRotationOffset) == kVerticalLabelRotation;
}

bool FitsAfterPreviousLabel(int32_t x, int32_t length, int32_t averageCharWidth, int32_t& previousRight)
{
    const int64_t width = static_cast<int64_t>(length) * averageCharWidth;
    const int64_t left = x - width / 2;
    if (left <= previousRight) return false;
    previousRight = ClampDeviceUnits(left + width);
    return true;
}

void DrawCategoryLabels(DrawContext* context, const GraphRecord& graph, int32_t count, const void* owner,
                        CategoryLabelSource label)
{
    const bool everyLabel = IsExportOutput(context) || context->outputKind == kOutputBitmap ||
                            HasVerticalCategoryLabels(graph);
    const int32_t average = std::max(1, GetAverageCharWidth(context));
    int32_t previousRight = INT32_MIN;
    WCHAR text[kNameCapacity] = {};
    for (int32_t k = 1; k <= count; ++k) {
        if ((k & 1023) == 0 && PollThrottleStep()) return;
        const CategorySlot slot = CategoryPosition(context->clipLeft, context->clipRight, count, k);
        DrawXAxisTick(context, graph, slot.x);
        text[0] = 0;
        label(owner, k, WideSpan(text, kNameCapacity));
        const int32_t length = static_cast<int32_t>(WideView(text).view().size());
        if (!everyLabel && !FitsAfterPreviousLabel(slot.x, length, average, previousRight)) continue;
        DrawTextAt(context, kTextAlignCentre, slot.x, context->tickLabelLine, WideView(text), kCategoryLabelColour);
    }
}

// --- drawing ---

int32_t CategoryValueY(const DrawContext* context, const GraphRecord& graph, double value)
{
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    return ClampDeviceUnits(static_cast<int64_t>(context->clipBottom) -
                            DeviceUnits((value - yStart) * context->yScale + 0.5));
}

void DrawCategoryColumn(DrawContext* context, const GraphRecord& graph, const CategorySlot& slot,
                        const GroupStatistics& s, const CategoryDrawing& d, CategoryDrawState& state)
{
    const uint16_t style = d.style;
    const bool lineOnly = (style & (StyleBoxWhisker | StyleBar | StyleDataPoints)) == 0 && (style & StyleLine);
    if (lineOnly && d.errorBars <= 0 && (GraphStyleTable(graph)[1] & kFrameGridLinesBit)) {
        SetElementPen(context, kGridStyle, kGridWidth);
        DrawLine(context, slot.x, context->clipBottom - 1, slot.x, context->clipTop + 1, kGridColour);
    }
    if (s.n < 1) return;
    const bool centre = ShowsCentreValue(style) && !IsMissing(s.centre);
    const int32_t half = slot.width * 4 / 10;
    if ((style & StyleBar) && centre) DrawBoxOrBar(context, graph, 0, slot.x, slot.width, s.centre, 0);
    if ((style & StyleLevelLine) && centre && (!(style & StyleBar) || d.levelLineWithBar)) {
        SetElementPen(context, kLevelStyle, kLevelWidth);
        DrawHorizontalTick(context, slot.x, CategoryValueY(context, graph, s.centre), half, -kLevelColour);
    }
    if (style & StyleBoxWhisker)
        DrawBoxWhiskerElement(context, graph, slot.x, slot.width, d.notched, s.lowerWhisker, s.upperWhisker,
                              s.notchLow, s.notchHigh, s.q1, s.median, s.q3, d.series);
    if ((style & (StyleBoxWhisker | StyleDataPoints)) && d.values)
        DrawStackedMarkers(context, graph, s.start, s.n, slot.x, slot.width, d.values, (style & StyleDataPoints) != 0,
                           (style & StyleBoxWhisker) != 0, s.lowerWhiskerPosition, s.upperWhiskerPosition,
                           s.lowerFence, s.upperFence,
                           d.pointSeries == kPointsLikeBox ? std::max(0, d.series) : d.pointSeries);
    if ((style & StyleLine) && centre) {
        const int32_t y = CategoryValueY(context, graph, s.centre);
        if (state.hasPrevious) {
            SetElementPen(context, kJoinStyle, kJoinWidth);
            DrawLine(context, state.previousX, state.previousY, slot.x, y, -kJoinColour);
        }
        state = CategoryDrawState{true, slot.x, y};
    }
    if (centre && d.errorBars > 0 && !IsMissing(s.errorLow) && !IsMissing(s.errorHigh))
        DrawErrorBar(context, slot.x, CategoryValueY(context, graph, s.centre),
                     CategoryValueY(context, graph, s.errorLow), CategoryValueY(context, graph, s.errorHigh),
                     slot.width / 6, kDefaultErrorBarColour, 0);
}

void DrawCentreMarker(DrawContext* context, const GraphRecord& graph, const CategorySlot& slot,
                      const GroupStatistics& s, const CategoryDrawing& d)
{
    if (!(d.style & StyleCentreMarker) || s.n < 1 || IsMissing(s.centre)) return;
    DrawCategoryMarker(context, slot.x, CategoryValueY(context, graph, s.centre), std::max(0, d.series));
}

bool ShowCategoryPointPopup(HWND window, const GraphRecord& graph, const GraphViewState& view,
                            const CategorySlot& slot, const GroupStatistics& s, const CategoryDrawing& d,
                            const int32_t* rows, int32_t mouseX, int32_t mouseY, int32_t& rowOut, HWND& popupOut)
{
    if (s.n < 1 || !d.values || !rows || !(d.style & (StyleBoxWhisker | StyleDataPoints))) return false;
    return ShowPointInfoPopup(window, graph, view, s.start, s.n, slot.x, slot.width, d.values,
                              (d.style & StyleDataPoints) != 0, (d.style & StyleBoxWhisker) != 0,
                              s.lowerWhiskerPosition, s.upperWhiskerPosition, mouseX, mouseY, rows, rowOut, popupOut);
}

void ComposeVariablesGraphName(const WCHAR (*variables)[kNameCapacity], int32_t count, WideView filter,
                               bool logarithmic, WideSpan name)
{
    WCHAR list[257] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (variables[i][0] == 0) continue;
        WCHAR label[kNameCapacity] = {};
        GetVariableOrFilterLabel(kVariablesList, true, WideView(variables[i]), WideSpan(label, kNameCapacity - 1));
        if (list[0] != 0) AppendString(WideSpan(list, 256), WideView(u", "));
        AppendString(WideSpan(list, 256), WideView(label));
    }
    WCHAR title[kSavedAnalysisNameCapacity] = {};
    ComposeCriterionTitle(WideSpan(title), WideView(list), filter);
    CopyString(name, WideView(title));
    if (logarithmic) AppendUiString(name, IDS_TITLE_LOG_SUFFIX);
}
