/*
 * Turns data points or a formula into device-unit lines and hands them to the clipped drawing
 * primitives. The smoothers share one path: take the finite points of two numbered work vectors,
 * compute, map the result through a DeviceMap, set the series pen and draw. The function curve
 * samples a compiled formula through EvaluatePlotFunction instead, gathers points in a fixed
 * buffer and flushes it at breaks. The context's scales and clip edges must be set before any
 * drawing call, and the services record before a formula can be evaluated. LOESS writes its fitted
 * values back over the y data it was given.
 */
#include "app/graphs/fit_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/service_record.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/math_error.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/lines.h"
#include "app/graphs/plot_layout.h"
#include "app/statsupport/work_vectors.h"
#include "mathlib/qvmath.h"

namespace {

// While empty no formula gets its X, so no evaluation succeeds.
constinit ServiceRecord<PlotFunctionServices> g_servicesRecord{};
constinit const PlotFunctionServices& g_services = g_servicesRecord.Get();

// A code of the style table, not a width: being above 9 it is looked up there by the series pen.
constexpr int32_t kSmootherWidthEntry = 254;
// Pending points of the function curve drawn at once.
constexpr int32_t kFunctionBatch = 1000;
// Samples per pixel column, and the samples before the start and past the
// end.
constexpr int32_t kSamplesPerPixel = 10;
// Counted in whole samples of two half steps each, so either margin is 40 half steps of the loop
// in DrawFunctionCurve.
constexpr int32_t kMarginSteps = 20;
// A sample this far past the plot's right edge is the last.
constexpr int32_t kPastRightEdge = 10;
// A jump this large between two samples is a pole.
constexpr int64_t kPoleJump = 10000000;

// Holds the scales by value, so one painter maps all its points with the same numbers. Device y
// grows downwards, hence bottom minus the scaled distance. With left 100, xStart 0 and xScale 2, x
// = 10.3 gives 20.6 + 0.5, cut to 21, so 121.
struct DeviceMap {
    int32_t left, bottom;
    double xStart, yStart, xScale, yScale;
    POINT operator()(double x, double y) const
    {
        // The sums run in 64 bits before ClampDeviceUnits narrows them: left plus a saturated
        // conversion could overflow 32 bits.
        return POINT{ClampDeviceUnits(static_cast<int64_t>(left) + DeviceUnits((x - xStart) * xScale + 0.5)),
                     ClampDeviceUnits(static_cast<int64_t>(bottom) - DeviceUnits((y - yStart) * yScale + 0.5))};
    }
};

// Axis starts come from the record, plot edges and scales from the context, so the frame must have
// set the context up for this same record.
DeviceMap MapOf(const DrawContext* context, const GraphRecord& graph)
{
    return DeviceMap{context->clipLeft, context->clipBottom, GetRecordDouble(graph, kXStartOffset),
                     GetRecordDouble(graph, kYStartOffset), context->xScale, context->yScale};
}

bool Same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// n held within what a work vector holds.
int32_t UsableCount(int32_t n) { return std::clamp(n, 0, kWorkVectorHighestIndex - 1); }

// A vector number of the work vectors, and the vectors there to read.
bool UsableVector(int32_t vector)
{
    // The range test stands first so that GetWorkVector is asked for numbers from 1 to
    // kWorkVectorCount alone.
    return vector >= 1 && vector <= kWorkVectorCount && GetWorkVector(vector) != nullptr;
}

// The finite points 1..n of two work vectors, with their element numbers.
struct Points {
    // Parallel arrays: entry k of x and y came from element index[k], counted from 1. With element
    // 2 missing out of three, index is {1, 3}; DrawLoessCurve needs it to put fitted values back.
    std::vector<double> x, y;
    std::vector<int32_t> index;
};
// False means a vector that cannot be read or no memory. Vectors without a finite pair still give
// true with empty arrays, so callers test the count themselves.
bool ReadFinitePoints(int32_t xVector, int32_t yVector, int32_t n, Points& points)
{
    if (!UsableVector(xVector) || !UsableVector(yVector)) return false;
    // Room for all n is taken here, so the push_back calls below never allocate and need no
    // handler of their own.
    try {
        points.x.reserve(static_cast<size_t>(n));
        points.y.reserve(static_cast<size_t>(n));
        points.index.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const double x = GetWorkValue(xVector, i);
        const double y = GetWorkValue(yVector, i);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        points.x.push_back(x);
        points.y.push_back(y);
        points.index.push_back(i);
    }
    return true;
}

// Series 1 takes style entry 1500, series 2 entry 1501. The painters call this after their last
// early return, so a paint given up before that leaves the pen alone.
void SetSmootherPen(DrawContext* context, int32_t series)
{
    SetSeriesPen(context, 2, 1499 + series, kSmootherWidthEntry);
}

// The minus is part of the code: element_styles.h treats codes of 0 and below differently from
// those looked up in the table. Series 1 gives -1600.
int32_t SmootherColour(int32_t series) { return -(1599 + series); }

void DrawPoints(DrawContext* context, std::vector<POINT>& points, int32_t colour)
{
    // A single point makes no segment, so a curve that collapsed to one point draws nothing.
    if (points.size() < 2) return;
    DrawClippedPolyline(context, points.data(), static_cast<int32_t>(std::min<size_t>(points.size(), INT32_MAX)),
                        colour);
}

// The smoothed points 1..n as one clipped polyline in the smoother's pen,
// a point that moves neither across nor up or down left out.
template <typename X, typename Y>
void DrawSmoothedPoints(DrawContext* context, const GraphRecord& graph, int32_t series, X xAt, Y yAt, int32_t n)
{
    const DeviceMap map = MapOf(context, graph);
    std::vector<POINT> points;
    bool havePrevious = false;
    POINT previous{};
    int32_t last = 0;
    // Finds the last finite element from the back, because trailing elements may be no numbers and
    // the end of the curve has to be kept whatever the thinning below does. It stays 0 when no
    // element is finite.
    for (int32_t i = n; i >= 1 && last == 0; --i)
        if (std::isfinite(xAt(i)) && std::isfinite(yAt(i))) last = i;
    for (int32_t i = 1; i <= n; ++i) {
        // A stop ends the painter with nothing drawn.
        if (PollThrottleStep()) return;
        const double x = xAt(i);
        const double y = yAt(i);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const POINT p = map(x, y);
        const bool keep = !havePrevious || (p.x != previous.x && p.y != previous.y) || i == last;
        try {
            if (keep) points.push_back(p);
        } catch (const std::bad_alloc&) {
            return;
        }
        previous = p;
        havePrevious = true;
    }
    SetSmootherPen(context, series);
    DrawPoints(context, points, SmootherColour(series));
}

} // namespace

void SetPlotFunctionServices(const PlotFunctionServices& services) { g_servicesRecord.Set(services); }
bool IsPlotFunctionServicesFilled() { return g_servicesRecord.IsFilled(); }

// Two ends are enough, since the mapping keeps straight lines straight; ends beyond the plot are
// left to the clipping. No pen is set here, so the caller's current one draws the line.
void DrawLinearFitLine(DrawContext* context, const GraphRecord& graph, double x1, double x2, double slope,
                       double intercept, int32_t colour)
{
    const DeviceMap map = MapOf(context, graph);
    const POINT a = map(x1, slope * x1 + intercept);
    const POINT b = map(x2, slope * x2 + intercept);
    DrawClippedLine(context, a.x, a.y, b.x, b.y, colour);
}

// The window slides by one point and is summed afresh each time. It ends with the first window
// that reaches the last point: 5 points with a window of 3 give starts 0, 1 and 2, so three means.
void DrawMovingAverageCurve(DrawContext* context, const GraphRecord& graph, int32_t series, int32_t xVector,
                            int32_t yVector, int32_t n, int32_t window, bool trimmed)
{
    Points data;
    if (!ReadFinitePoints(xVector, yVector, UsableCount(n), data)) return;
    const int64_t count = static_cast<int64_t>(data.x.size());
    // A window of 0 or less counts as 1, which makes the curve run through the points themselves.
    const int64_t m = std::max(1, window);
    const DeviceMap map = MapOf(context, graph);
    std::vector<POINT> points;
    for (int64_t start = 0; start < count; ++start) {
        const int64_t end = std::min(count, start + m);
        double sumX = 0, sumY = 0;
        double low = data.y[start], high = data.y[start];
        for (int64_t k = start; k < end; ++k) {
            sumX += data.x[k];
            sumY += data.y[k];
            low = std::min(low, data.y[k]);
            high = std::max(high, data.y[k]);
        }
        const int64_t c = end - start;
        // For the y values 1, 2, 9, 4 the trimmed mean is (16 - 1 - 9) / 2 = 3. With one or two
        // points there would be nothing left to divide by, so the plain mean is taken. The x mean
        // is not trimmed.
        const double y = trimmed && c > 2 ? (sumY - low - high) / static_cast<double>(c - 2) : sumY / c;
        const POINT p = map(sumX / c, y);
        const bool lastWindow = end >= count;
        try {
            // Equal neighbours are dropped except for the last window, so a curve of several
            // windows falling on one pixel still has the two points DrawPoints asks for.
            if (points.empty() || !Same(points.back(), p) || lastWindow) points.push_back(p);
        } catch (const std::bad_alloc&) {
            break;
        }
        if (lastWindow) break;
        // A stop draws what has been collected.
        if (PollThrottleStep()) break;
    }
    SetSmootherPen(context, series);
    DrawPoints(context, points, SmootherColour(series));
}

// A null cache is fine, as delete[] ignores it. Setting it to null makes the next
// DrawIsotonicCurve compute the outline again.
void FreeIsotonicCache(IsotonicCache& cache)
{
    delete[] cache;
    cache = nullptr;
}

// Needs x in ascending order, since equal x values are pooled as neighbours. On false the cache
// keeps what it held.
bool ComputeIsotonicFit(int32_t xVector, int32_t yVector, int32_t n, IsotonicCache& cache)
{
    Points data;
    if (!ReadFinitePoints(xVector, yVector, UsableCount(n), data)) return false;
    const int64_t count = static_cast<int64_t>(data.x.size());
    if (count < 2) return false;

    // The direction: the last third against the first third.
    const int64_t k = std::max<int64_t>(1, count / 3);
    double head = 0, tail = 0;
    for (int64_t i = 0; i < k; ++i) {
        head += data.y[i];
        tail += data.y[count - 1 - i];
    }
    const bool increasing = tail >= head;

    // Pool adjacent violators: each block a level and a weight (its count
    // of points); points of one x after the first pool before the test.
    struct Block {
        double level;
        int64_t weight;
    };
    std::vector<Block> blocks;
    try {
        blocks.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    blocks.push_back(Block{data.y[0], 1});
    for (int64_t i = 1; i < count;) {
        double sum = data.y[i];
        int64_t weight = 1;
        int64_t j = i + 1;
        while (j < count && data.x[j] == data.x[i]) {
            sum += data.y[j];
            ++weight;
            ++j;
        }
        blocks.push_back(Block{sum / static_cast<double>(weight), weight});
        i = j;
        // A merge can make the new block violate the one before it, so the test goes on backwards.
        // Increasing levels 1, 3, 2 pool the last two into 2.5 of weight 2, which is above 1, and
        // it stops. Equal levels pool as well.
        while (blocks.size() > 1) {
            Block& last = blocks[blocks.size() - 1];
            Block& before = blocks[blocks.size() - 2];
            const bool violates = increasing ? last.level <= before.level : last.level >= before.level;
            if (!violates) break;
            const int64_t total = before.weight + last.weight;
            // Weighting by the counts keeps the level equal to the mean of all points pooled so
            // far.
            before.level = (before.level * static_cast<double>(before.weight) +
                            last.level * static_cast<double>(last.weight)) /
                           static_cast<double>(total);
            before.weight = total;
            blocks.pop_back();
        }
    }

    // The outline: (x1, first level); at the first point of every further
    // block the end of the one before and the start of this one; (xn, last
    // level); then the end mark.
    const size_t pairs = 2 * (blocks.size() - 1) + 2;
    IsotonicPoint* outline = new (std::nothrow) IsotonicPoint[pairs + 1];
    if (outline == nullptr) return false;
    size_t at = 0;
    outline[at++] = IsotonicPoint{data.x[0], blocks[0].level};
    // Index of the first point of the next block. The weights add up to count, so it stays below
    // count inside the loop.
    int64_t point = blocks[0].weight;
    for (size_t b = 1; b < blocks.size(); ++b) {
        outline[at++] = IsotonicPoint{data.x[point - 1], blocks[b - 1].level};
        outline[at++] = IsotonicPoint{data.x[point], blocks[b].level};
        point += blocks[b].weight;
    }
    outline[at++] = IsotonicPoint{data.x[count - 1], blocks.back().level};
    outline[at] = IsotonicPoint{kGraphMissingValue, 0};
    // The old outline goes only once the new one is complete.
    FreeIsotonicCache(cache);
    cache = outline;
    return true;
}

void DrawIsotonicCurve(DrawContext* context, const GraphRecord& graph, int32_t series, int32_t xVector,
                       int32_t yVector, int32_t n, IsotonicCache& cache)
{
    if (n < 2) return;
    // A cache that is not null is drawn without looking at the vectors, so the owner must free it
    // when the data change.
    if (cache == nullptr && !ComputeIsotonicFit(xVector, yVector, n, cache)) return;
    const DeviceMap map = MapOf(context, graph);
    std::vector<POINT> points;
    try {
        for (const IsotonicPoint* p = cache; p->x != kGraphMissingValue; ++p) {
            const POINT q = map(p->x, p->y);
            if (points.empty() || !Same(points.back(), q)) points.push_back(q);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    SetSmootherPen(context, series);
    DrawPoints(context, points, SmootherColour(series));
}

void DrawLoessCurve(DrawContext* context, const GraphRecord& graph, int32_t series, int32_t xVector,
                    int32_t yVector, int32_t n, int32_t spanPercent)
{
    n = UsableCount(n);
    const double span = std::clamp(spanPercent, 1, 99) / 100.0;
    if (n <= 0 || !UsableVector(xVector) || !UsableVector(yVector)) return;
    bool allFinite = true;
    for (int32_t i = 1; i <= n && allFinite; ++i)
        allFinite = std::isfinite(GetWorkValue(xVector, i)) && std::isfinite(GetWorkValue(yVector, i));
    // LoessSmoothing works on plain arrays, so it gets the address of element 1 and runs through
    // the vector from there.
    double* xs = GetWorkValueAddress(xVector, 1);
    double* ys = GetWorkValueAddress(yVector, 1);
    if (allFinite) {
        // The usual case: smoothed in place, as the callers read it.
        if (!LoessSmoothing(xs, ys, n, span)) return;
    } else {
        Points data;
        if (!ReadFinitePoints(xVector, yVector, n, data) || data.x.empty()) return;
        if (!LoessSmoothing(data.x.data(), data.y.data(), static_cast<int32_t>(data.x.size()), span)) return;
        // Entry k goes back to the element it came from: with elements 1, 3 and 4 finite,
        // data.y[1] lands in element 3.
        for (size_t k = 0; k < data.index.size(); ++k) SetWorkValue(yVector, data.index[k], data.y[k]);
    }

    DrawSmoothedPoints(context, graph, series, [&](int32_t i) { return GetWorkValue(xVector, i); },
                       [&](int32_t i) { return GetWorkValue(yVector, i); }, n);
}

void DrawLoessCurveOfArrays(DrawContext* context, const GraphRecord& graph, int32_t series, const double* x,
                            double* y, int32_t n, int32_t spanPercent)
{
    const double span = std::clamp(spanPercent, 1, 99) / 100.0;
    if (n <= 0 || x == nullptr || y == nullptr) return;
    // Checked before smoothing, so a value that is no number leaves y untouched.
    for (int32_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return;
    if (!LoessSmoothing(x, y, n, span)) return;
    // DrawSmoothedPoints counts from 1, the arrays from 0.
    DrawSmoothedPoints(context, graph, series, [&](int32_t i) { return x[i - 1]; }, [&](int32_t i) { return y[i - 1]; },
                       n);
}

// For a = 0 and b = 80 the margin is 1, so values above 1 and below 79 pass. With a equal to b
// nothing passes.
bool IsBetweenEndpoints(double value, double a, double b)
{
    const double low = std::min(a, b), high = std::max(a, b);
    const double margin = (high - low) / 80;
    return value > low + margin && value < high - margin;
}

// The result is 0 on each failure. X is set for the formula and not put back here.
bool EvaluatePlotFunction(double x, bool logX, bool logY, const FormulaCode& code, uint16_t codeLength,
                          double& result)
{
    result = 0;
    if (g_services.SetFormulaX == nullptr) return false;
    if (logX) {
        // An overflowing power is reported through IsMathOk and not through the value, so it has
        // to be asked straight after the call.
        x = CheckedPower(10.0, x);
        if (!IsMathOk()) return false;
    }
    g_services.SetFormulaX(x);
    FixedString<kNameCapacity> error;
    double value = 0;
    if (!EvaluateNumber(0, codeLength, code, kFormulaCodeCapacity, value, error)) return false;
    if (!std::isfinite(value) || value == kErrorValue) return false;
    if (logY) {
        value = CheckedPower(10.0, value);
        if (!IsMathOk()) return false;
    }
    result = value;
    return true;
}

// The buffer needs room for two points even when one is pending, because a single point is doubled
// in place.
void FlushFunctionCurve(DrawContext* context, POINT* points, int32_t& count, int32_t colour)
{
    if (count <= 0) return;
    if (count == 1) {
        points[1] = points[0];
        count = 2;
    }
    DrawClippedPolyline(context, points, count, colour);
    count = 0;
}

void DrawFunctionCurve(DrawContext* context, const GraphRecord& graph, int32_t colour, bool logX, bool logY,
                       const FormulaCode& code, uint16_t codeLength)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    const double range = UsableAxisRange(xStart, GetRecordDouble(graph, kXEndOffset));
    const int64_t columns = static_cast<int64_t>(context->clipRight) - context->clipLeft + 1;
    // Ten samples per pixel column; a plot of no width, or a step too small
    // or too large to be a number, takes the default count.
    int64_t samples = columns > 0 ? columns * kSamplesPerPixel : 0;
    double dx = samples > 0 ? range / static_cast<double>(samples) : 0;
    if (!(dx != 0) || !std::isfinite(dx)) {
        samples = kDefaultFunctionSamples;
        dx = range / kDefaultFunctionSamples;
    }
    // The end of the range as the frame widened it.
    const double origin = xStart - kMarginSteps * dx;
    const double stopAt = xStart + range + kMarginSteps * dx;
    // Even the default count can give an unusable step, for instance from a range that is no
    // number; then nothing is drawn.
    if (!(dx != 0) || !std::isfinite(dx) || !std::isfinite(origin) || !std::isfinite(stopAt)) return;
    // Where x is too large for its step to move it, the count of samples
    // ends the curve: one half step for each failed sample, two for each
    // other.
    const int64_t mostHalfSteps = 2 * (samples + 2 * kMarginSteps + 2);
    const DeviceMap map = MapOf(context, graph);
    const int64_t rightLimit = static_cast<int64_t>(context->clipRight) + kPastRightEdge;

    POINT pending[kFunctionBatch + 1];
    int32_t count = 0;
    bool havePrevious = false;
    double previousY = 0;
    int32_t previousPy = 0;
    // x advances in half steps, counted, so that it always moves on.
    for (int64_t halfSteps = 0; halfSteps <= mostHalfSteps;) {
        // Worked out from the count and not added up, so rounding errors do not build up along the
        // axis.
        const double x = origin + static_cast<double>(halfSteps) * (dx / 2);
        // Multiplying by dx turns the test round for an axis that runs backwards, where dx is
        // negative.
        if ((x - stopAt) * dx > 0) break;
        if (PollThrottleStep()) return;
        double y = 0;
        if (!EvaluatePlotFunction(x, logX, logY, code, codeLength, y)) {
            // What was collected is drawn up to the gap. The half step then finds the curve's
            // restart more closely than a whole one would.
            FlushFunctionCurve(context, pending, count, colour);
            havePrevious = false;
            halfSteps += 1;
            continue;
        }
        const POINT p = map(x, y);
        bool brk = false;
        if (count > 0 && havePrevious) {
            const int64_t jump = std::llabs(static_cast<int64_t>(p.y) - previousPy);
            // Device y grows downwards: this is a leap from above the plot to below it, the next
            // test the opposite leap. Both are taken for a pole.
            if (count >= 2 && p.y > context->clipBottom && previousPy < context->clipTop) brk = true;
            if (previousPy > context->clipBottom && p.y < context->clipTop) brk = true;
            if (jump > kPoleJump) brk = true;
            // A steep but unbroken curve has its middle value between the two samples; at a pole
            // it usually lies outside. A formula that fails at the middle breaks the curve too.
            if (!brk && jump > 2) {
                double middle = 0;
                if (!EvaluatePlotFunction(x - dx / 2, logX, logY, code, codeLength, middle) ||
                    !IsBetweenEndpoints(middle, previousY, y))
                    brk = true;
            }
        }
        if (brk) {
            FlushFunctionCurve(context, pending, count, colour);
        } else if (count == 0 || !Same(pending[count - 1], p)) {
            pending[count++] = p;
            if (count == kFunctionBatch) {
                // The last point of a full batch starts the next one, so the two polylines join
                // without a gap.
                const POINT carry = pending[count - 1];
                FlushFunctionCurve(context, pending, count, colour);
                pending[0] = carry;
                count = 1;
            }
        }
        previousY = y;
        previousPy = p.y;
        havePrevious = true;
        halfSteps += 2;
        if (p.x > rightLimit) break;
    }
    FlushFunctionCurve(context, pending, count, colour);
}
