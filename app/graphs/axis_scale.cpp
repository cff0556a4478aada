#include "app/graphs/axis_scale.h"

#include <cmath>

namespace {

RightToLeftSource g_rightToLeft = nullptr;

// Candidate steps run 1, 2, 5, 10, 20, 50 ... times the base step.
constexpr int32_t kCandidateSteps = 1024;
// 1 + 5 x 2^-52: a minimum lying on a step is not cut to the step below.
constexpr double kStartFactor = 1.000000000000001;
// 10^-k is 0 from k = 324 on, below every positive range.
constexpr int32_t kLongestBaseSearch = 330;
// Past this minimum the labels need one more decimal than the step.
constexpr double kLargeMinimum = 1e14;
// Bounds closer than this are widened when a stored scale is kept.
constexpr double kKeptRangeLimit = 0.000001;

GraphAxis AxisOf(int32_t axis) { return axis == kAxisArgumentX ? GraphAxis::X : GraphAxis::Y; }

bool IsUsableBound(double value) { return std::isfinite(value) && std::fabs(value) != kGraphMissingValue; }

void ApplyIncludeZero(double& min, double& max)
{
    if (min > 0)
        min = 0;
    else if (max < 0)
        max = 0;
}

// Equal bounds leave no step to choose; they are opened as FixAxisRange
// opens them.
void WidenEqualBounds(double& min, double& max)
{
    if (min != max) return;
    const double v = min;
    if (v > 0) {
        min = v * 0.9;
        max = v * 1.1;
    } else if (v < 0) {
        min = v * 1.1;
        max = v * 0.9;
    } else {
        min = 0;
        max = 1;
    }
}

// start ... start + step x (count - 1) covering max, the count held within
// 1..kMaximumTickCount. The first estimate is at most one short through
// rounding; the loop is bounded all the same.
int32_t CountTicks(double start, double step, double max)
{
    const double estimate = std::trunc(std::fabs(max - start) / step) + 1;
    // NaN (an infinite span over an infinite step) fails both comparisons,
    // so it is caught before the conversion to int.
    int32_t count = !(estimate < kMaximumTickCount) ? kMaximumTickCount : (estimate < 1 ? 1 : int32_t(estimate));
    while (count < kMaximumTickCount && max > start + (count - 1) * step) ++count;
    return count;
}

bool IsUsableScale(const GraphAxisFields& fields)
{
    return std::isfinite(fields.step) && fields.step > 0 && std::isfinite(fields.start) && std::isfinite(fields.end);
}

GraphAxisFields ScaleOver(int32_t axis, bool logarithmic, int32_t wantedIntervals, double min, double max,
                          int32_t graphType)
{
    GraphAxisFields fields{};
    fields.scaleKind = logarithmic ? kScaleLogarithmic : kScaleLinear;
    int32_t n = wantedIntervals;
    if (n < 1) n = axis == kAxisArgumentX ? kDefaultXIntervals : kDefaultYIntervals;
    if (n > kMaximumWantedIntervals) n = kMaximumWantedIntervals;

    // Base step b = 10^-k: the largest power of ten not above the range,
    // never above 0.1. The range is positive and finite here, so the search
    // ends before 10^-k underflows to 0 (at most some 325 turns).
    const double range = std::fabs(max - min);
    int32_t k = 1;
    while (k < kLongestBaseSearch && range < std::pow(10.0, -k)) ++k;

    if (logarithmic) {
        fields.step = 1;
        fields.decimals = 4;
        fields.minorTickCode = kNoMinorTicks;
    } else {
        // The first candidate with candidate x n >= range; the list ends at
        // kCandidateSteps entries, where the last one stands. Each power of
        // ten is taken whole, so a step of 10^-9 is the double nearest it,
        // not the product of nine divisions.
        double candidate = 0;
        int32_t i = 0;
        for (; i < kCandidateSteps; ++i) {
            const int32_t multiple = i % 3;
            candidate = std::pow(10.0, i / 3 - k) * (multiple == 0 ? 1 : multiple == 1 ? 2 : 5);
            if (candidate * n >= range) break;
        }
        if (i == kCandidateSteps) i = kCandidateSteps - 1;
        fields.step = candidate;
        fields.minorTickCode = i % 3 == 2 ? kNoMinorTicks : kMinorTickAtHalf;
        const int32_t d = i / 3;
        fields.decimals = d < k ? k - d : 0;
    }
    if (min > kLargeMinimum) ++fields.decimals;
    // Labels read at most 15 decimals; a finer step is shown in the
    // power-of-ten form, whose mantissa keeps its own digits.
    if (fields.decimals > kMaximumAxisDecimals) fields.decimals = kMaximumAxisDecimals;

    const double step = fields.step;
    double start = std::trunc(min * kStartFactor / step) * step;
    // A negative start lies at least one step below the cut value, so a
    // minimum on a step gets a tick below it too; the function plot starts
    // on the step.
    if (graphType != kFunctionPlotGraphType && start < 0) start -= step;
    if (min < 0 && start == 0) start = -step;
    // Far from zero the factor above moves the minimum by more than a step
    // (from about 1e14 steps on), which would put the first tick above the
    // data; there the first tick is the step at or below the minimum.
    if (start - min > step * 1e-6) start = std::floor(min / step) * step;
    fields.start = start;
    fields.tickCount = CountTicks(start, step, max);
    fields.end = step * (fields.tickCount - 1) + start;
    return fields;
}

} // namespace

void SetAxisRightToLeftSource(RightToLeftSource source) { g_rightToLeft = source; }

bool IsAxisRightToLeft() { return g_rightToLeft && g_rightToLeft(); }

void FixAxisRange(double& min, double& max)
{
    if (std::fabs(min) == kGraphMissingValue) min = 0;
    if (std::fabs(max) == kGraphMissingValue) max = 0;
    if (!(min < max)) {
        const double t = min;
        min = max;
        max = t;
    }
    WidenEqualBounds(min, max);
}

GraphAxisFields ComputeNiceAxisScale(int32_t axis, bool logarithmic, bool includeZero, int32_t wantedIntervals,
                                     double& min, double& max, int32_t graphType)
{
    const double givenMin = min;
    const double givenMax = max;
    if (includeZero && !logarithmic) ApplyIncludeZero(min, max);

    GraphAxisFields fields{};
    bool usable = IsUsableBound(min) && IsUsableBound(max);
    if (usable) {
        double low = min;
        double high = max;
        WidenEqualBounds(low, high);
        usable = std::isfinite(high - low);
        if (usable) {
            fields = ScaleOver(axis, logarithmic, wantedIntervals, low, high, graphType);
            usable = IsUsableScale(fields);
        }
    }
    if (usable) {
        fields.dataMinimum = givenMin;
        fields.dataMaximum = givenMax;
        return fields;
    }
    // A bound that is no number, or a range too wide for a double, leaves
    // nothing to scale: the axis shows the default range and the caller's
    // bounds become it, so nothing plots against an unusable scale.
    min = 0;
    max = 1;
    fields = ScaleOver(axis, logarithmic, wantedIntervals, 0, 1, graphType);
    fields.dataMinimum = 0;
    fields.dataMaximum = 1;
    return fields;
}

void ChooseNiceAxisScale(int32_t graphType, int32_t axis, bool logarithmic, bool includeZero, int32_t wantedIntervals,
                         double& min, double& max, GraphRecord& graph)
{
    GraphAxisFields fields = ComputeNiceAxisScale(axis, logarithmic, includeZero, wantedIntervals, min, max, graphType);
    const bool mirrored = axis == kAxisArgumentX && graphType != kHistogramGraphType && IsAxisRightToLeft();
    if (mirrored) {
        const double start = fields.start;
        fields.start = fields.end;
        fields.end = start;
        fields.step = -fields.step;
        const double dataMinimum = fields.dataMinimum;
        fields.dataMinimum = fields.dataMaximum;
        fields.dataMaximum = dataMinimum;
    }
    WriteGraphAxis(graph, AxisOf(axis), fields);
}

void RestoreAxisScales(int32_t axis, bool logarithmic, bool includeZero, int32_t wantedIntervals, double& min,
                       double& max, GraphRecord& graph)
{
    const GraphAxisFields stored = ReadGraphAxis(graph, AxisOf(axis));
    // Written so that a bound that is no number never fits.
    if (min >= stored.start && max <= stored.end) {
        KeepAxisScale(graph, axis, includeZero, min, max);
        return;
    }
    ChooseNiceAxisScale(0, axis, logarithmic, includeZero, wantedIntervals, min, max, graph);
}

void KeepAxisScale(GraphRecord& graph, int32_t axis, bool includeZero, double min, double max)
{
    if (includeZero) ApplyIncludeZero(min, max);
    if (std::fabs(max - min) < kKeptRangeLimit) {
        if (min > 0)
            max = min * 1.1;
        else if (min < 0)
            max = min * 0.9;
        else
            max = 1;
    }
    const GraphAxisOffsets& offsets = AxisOffsetsOf(AxisOf(axis));
    SetRecordDouble(graph, offsets.dataMinimum, min);
    SetRecordDouble(graph, offsets.dataMaximum, max);
}
