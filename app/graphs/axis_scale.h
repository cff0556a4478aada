// The numeric scale of an XY graph's axes: a procedure computes the data
// bounds of an axis, makes them usable with FixAxisRange and asks
// ChooseNiceAxisScale for a round scale (a first tick, a step of 1, 2 or 5
// times a power of ten, a tick count, label decimals and a minor-tick code),
// which goes into the axis block of the graph record. A re-run keeps a
// stored scale while the new data still fit it (RestoreAxisScales).
//
// On a logarithmic axis the bounds and the stored start, end and step are
// base-10 exponents, and the step is one decade. On a right-to-left
// interface the X axis is stored mirrored: start and end exchanged, the
// step negated, the data bounds exchanged.
//
// The routines never fail and never loop without bound: equal bounds are
// widened as FixAxisRange widens them, a bound that is not finite (or the
// unset marker) gives the default range 0 ... 1, a wanted interval count
// of 0 or below gives the default count, and the tick count is held within
// 1..kMaximumTickCount.
#pragma once

#include <cstdint>

#include "app/graphs/graph_record.h"

// The axis argument: 1 is the X axis, any other value the Y axis.
constexpr int32_t kAxisArgumentX = 1;
constexpr int32_t kAxisArgumentY = 2;

// The scale kinds stored at 416 and 420.
using AxisScaleKind = AxisScaleKindCode;

// The minor-tick codes stored at 408 and 412: the number of minor ticks
// between two ticks.
enum MinorTickCode : int32_t {
    kNoMinorTicks = 0,    // a step of 5 times a power of ten, and logarithmic axes
    kMinorTickAtHalf = 1, // a step of 1 or 2 times a power of ten
};

// Graph types that change the scale: the histogram's X axis is never
// mirrored, and the function plot keeps a negative start on its step.
constexpr int32_t kHistogramGraphType = 10;
constexpr int32_t kFunctionPlotGraphType = 1888;

// Wanted intervals when the caller asks for the default.
constexpr int32_t kDefaultXIntervals = 7;
constexpr int32_t kDefaultYIntervals = 9;
// The most intervals a caller may ask for: with the one or two steps the
// start may move below the minimum, the count stays within
// kMaximumTickCount.
constexpr int32_t kMaximumWantedIntervals = kMaximumTickCount - 3;

// A bound equal to either unset marker becomes 0; the bounds are put in
// order; equal bounds v become v x 0.9 ... v x 1.1 (exchanged for v < 0),
// and 0 ... 1 for v = 0.
void FixAxisRange(double& min, double& max);

// One axis of the block as ChooseNiceAxisScale works it out, before it is
// stored (and before the X axis is mirrored).
GraphAxisFields ComputeNiceAxisScale(int32_t axis, bool logarithmic, bool includeZero, int32_t wantedIntervals,
                                     double& min, double& max, int32_t graphType);

// Chooses and stores the scale of one axis. The include-zero rule (linear
// axes) changes the caller's bounds: a positive min becomes 0, else a
// negative max becomes 0. Wanted intervals is the most intervals the axis
// may have (-1 or any value below 1: 7 on X, 9 on Y); it is ignored on a
// logarithmic axis. The bounds as given are stored as the data bounds.
void ChooseNiceAxisScale(int32_t graphType, int32_t axis, bool logarithmic, bool includeZero, int32_t wantedIntervals,
                         double& min, double& max, GraphRecord& graph);

// Keeps the stored scale when the new bounds fit inside it (start <= min
// and max <= end, both numbers), storing only the data bounds
// (KeepAxisScale); otherwise chooses a new one with graph type 0.
void RestoreAxisScales(int32_t axis, bool logarithmic, bool includeZero, int32_t wantedIntervals, double& min,
                       double& max, GraphRecord& graph);

// Stores the data bounds of the axis after the include-zero rule (whatever
// the scale kind), widening bounds closer than 1e-6; the scale stays.
void KeepAxisScale(GraphRecord& graph, int32_t axis, bool includeZero, double min, double max);

// Whether the interface reads right to left, which mirrors the X axis; until
// a source is set, it does not.
using RightToLeftSource = bool (*)();
void SetAxisRightToLeftSource(RightToLeftSource source);
bool IsAxisRightToLeft();
