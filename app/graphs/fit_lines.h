// The curves XY graphs draw over their data: a straight fitted line, a
// moving average, a monotone (isotonic) least-squares fit, a LOESS smooth
// and the curve of a formula in X. They run in a paint callback after the
// frame set the scales, and draw through the clipped line and polyline
// primitives; data points come from two numbered work vectors (elements
// 1..n, x ascending) and map to device units as
//   x(v) = plot left + trunc((v - X start) x X scale + 0.5)
//   y(v) = plot bottom - trunc((v - Y start) x Y scale + 0.5)
// through the context's saturating conversion. Points whose x or y is no
// finite number take no part in a smoother.
//
// The moving average follows stats::filter's running mean over m points
// (and, trimmed, leaves out each window's smallest and largest value); the
// isotonic fit is the pool-adjacent-violators solution of least squares
// under monotone order (Barlow, Bartholomew, Bremner and Brunk, 1972), its
// direction taken from the data; LOESS is the numeric library's robust
// lowess (Cleveland 1979), three robustness passes and delta 1 % of the x
// range, which replaces the y work vector by the fitted values for the
// caller to read.
//
// The function curve samples ten times per pixel column, breaks at poles
// and gaps where the formula fails, and stops 10 pixels past the plot's
// right edge, or, whatever the step, once x has passed the axis end by 20
// steps. A step that comes out 0 or of the wrong sign (an empty range or
// plot) is replaced by the default sample count across the range.
//
// User-interface thread only: the moving average, LOESS and the function
// curve poll for Stop and Esc.
#pragma once

#include <cstdint>

#include "app/formula/formula_code.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/graph_record.h"
#include "platform/gdi.h"

// A compiled formula in the variable X, as the expression compiler gives
// it; its length counts every byte.
using FormulaCode = uint8_t[kFormulaCodeCapacity];

// What the function curve needs of the script language above: setting the
// value a bare X stands for in formulas compiled with the X flag. Filled at
// start-up by the program's wiring; until then every evaluation fails and
// no curve is drawn.
struct PlotFunctionServices {
    void (*SetFormulaX)(double x);
};
void SetPlotFunctionServices(const PlotFunctionServices& services);
bool IsPlotFunctionServicesFilled();

// The line y = slope x + intercept from x1 to x2 (data units), one clipped
// segment in the colour code.
void DrawLinearFitLine(DrawContext* context, const GraphRecord& graph, double x1, double x2, double slope,
                       double intercept, int32_t colour);

// The smoothers of series s (from 1): the pen of line style entry 1499 + s
// and width entry 254, colour code -(1599 + s).
// The mean of each run of window points (x and y); with n below the
// window there is one point, and nothing is drawn.
void DrawMovingAverageCurve(DrawContext* context, const GraphRecord& graph, int32_t series, int32_t xVector,
                            int32_t yVector, int32_t n, int32_t window, bool trimmed);

// The isotonic fit's outline, kept by the caller between paints: (x, y)
// pairs ending with a pair whose x is the missing value. Null until the
// first paint computes it; the caller frees it with FreeIsotonicCache.
struct IsotonicPoint {
    double x;
    double y;
};
using IsotonicCache = IsotonicPoint*;
void FreeIsotonicCache(IsotonicCache& cache);
// Computes the outline into an empty cache (none when memory runs short):
// flat across each block of pooled points, straight from the end of one
// block to the start of the next. Nothing for fewer than 2 points.
bool ComputeIsotonicFit(int32_t xVector, int32_t yVector, int32_t n, IsotonicCache& cache);
void DrawIsotonicCurve(DrawContext* context, const GraphRecord& graph, int32_t series, int32_t xVector,
                       int32_t yVector, int32_t n, IsotonicCache& cache);

// The span in per cent of the points, held within 1..99. The y work vector
// is replaced by the fitted values (the points that are no numbers keep
// theirs); a failed smoothing draws nothing, a stopped one draws nothing.
void DrawLoessCurve(DrawContext* context, const GraphRecord& graph, int32_t series, int32_t xVector,
                    int32_t yVector, int32_t n, int32_t spanPercent);
// The same over the caller's own arrays x[0..n-1] and y[0..n-1] (y is
// replaced by the fitted values), for a paint that may run while another
// computation holds the work vectors; nothing when a value is no number.
void DrawLoessCurveOfArrays(DrawContext* context, const GraphRecord& graph, int32_t series, const double* x,
                            double* y, int32_t n, int32_t spanPercent);

// Samples to a plot that gives no step of its own.
constexpr int32_t kDefaultFunctionSamples = 10000;
// The curve of the formula in the colour code; the caller sets the pen.
// With logX the formula gets X = 10^x, with logY its result becomes
// 10^result.
void DrawFunctionCurve(DrawContext* context, const GraphRecord& graph, int32_t colour, bool logX, bool logY,
                       const FormulaCode& code, uint16_t codeLength);
// The formula at x for row 0: true with the result when it is a number
// and neither power of ten failed.
bool EvaluatePlotFunction(double x, bool logX, bool logY, const FormulaCode& code, uint16_t codeLength,
                          double& result);
// Strictly between a and b narrowed by 1/80 of their distance at each end.
bool IsBetweenEndpoints(double value, double a, double b);
// Draws the pending points as one clipped polyline (a single point is
// doubled so that it shows); the count goes back to 0.
void FlushFunctionCurve(DrawContext* context, POINT* points, int32_t& count, int32_t colour);
