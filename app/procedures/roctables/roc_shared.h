// What the pages and graphs of the ROC curves share: the 95% interval of an
// area under the curve and a criterion written with its sign.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/statsupport/work_vectors.h"
#include "platform/types.h"

struct RememberedAxisSettings;

// The 95% interval of an area: method 0 the exact binomial interval of the
// proportion area with n cases (an upper limit below the area becomes 1),
// method 1 area +- 1.96 standard errors held within 0..1.
void RocAreaInterval(int32_t method, double area, double standardError, int32_t n, double& lower, double& upper);
// A criterion with its sign as report text of the result class: the value
// below every case (kBelowAllCriterion) as ">=" (rule ">") or "<" (rule
// "<=") the lowest value, else "<=" or ">" the criterion; "-" for a missing
// criterion. The value is written with automatic decimals, trailing zeros
// trimmed.
void WriteRocCriterionText(double criterion, double lowestValue, WideView direction);

// --- the drawing the ROC graphs share ------------------------------------
// Curves are drawn as sensitivity (percent, vertical) against 100 -
// specificity (percent, horizontal) over the plot rectangle and the axis
// ranges of the graph record, one mapping for curve, bands, markers and
// pop-ups so that everything stays on its tick labels whatever range the
// user gave an axis.
struct RocPlotMapping {
    int32_t left, right, bottom, top;
    // The axis ranges in percent (the first and last tick values).
    double xMinimum, xMaximum, yMinimum, yMaximum;
};
// The mapping of a paint: the context's plot rectangle and the record's
// axis ranges; of a click: the rectangle a paint stored.
RocPlotMapping RocMappingOf(const DrawContext* context, const GraphRecord& graph);
RocPlotMapping RocMappingOf(int32_t left, int32_t right, int32_t bottom, int32_t top, const GraphRecord& graph);
// An axis of percent: data and axis range 0 to 100, linear, the step and
// the integer settings given (the remembered ROC axis settings or the
// defaults of a stored axis never set).
void SetRocPercentAxis(GraphRecord& graph, GraphAxis axis, const RememberedAxisSettings& settings);
// Device units per percent of each axis (0 for an empty axis).
double RocHorizontalScale(const RocPlotMapping& m);
double RocVerticalScale(const RocPlotMapping& m);
// The device position of a curve point from its fractions (0..1): left +
// the truncated distance of 100 (1 - specificity) from the axis minimum,
// bottom - that of 100 sensitivity, clipped to the plot rectangle. At the
// axes 0..100 it is left + trunc((right - left)(1 - specificity)), bottom -
// trunc((bottom - top) sensitivity).
POINT RocDevicePoint(const RocPlotMapping& m, double sensitivity, double specificity);
// The same without the clipping, for lines that are clipped as lines.
POINT RocDevicePointUnclipped(const RocPlotMapping& m, double sensitivity, double specificity);
// The fractions of curve record i (1-based) of a curve of n1 positives and
// n2 negatives.
inline double RocPointSensitivity(const WorkPair& point, int32_t n1) { return double(point.FirstCount) / n1; }
inline double RocPointSpecificity(const WorkPair& point, int32_t n2) { return double(point.SecondCount) / n2; }
// The 98.73% exact binomial interval of a fraction of n cases, the level
// of the confidence bands of a curve (two-sided 0.635% per tail).
void RocBandInterval(double fraction, int32_t n, double& lower, double& upper);
// The corner a curve starts from: top right under ">", bottom left under
// "<=".
POINT RocStartCorner(const RocPlotMapping& m, WideView direction);
// Appends the position when it differs from the last one kept: a curve of
// a million points keeps one position per pixel it passes.
void AppendRocPosition(POINT* buffer, int32_t& count, POINT at);
// The positions of the curve, records 1..pointCount after the start
// corner, merged per pixel, into the buffer (pointCount + 1 positions at
// least); their count.
int32_t FillRocCurvePositions(const RocPlotMapping& m, const WorkPair* points, int32_t pointCount, int32_t n1,
                              int32_t n2, WideView direction, POINT* buffer);
// The curve of records 1..pointCount from the start corner, merged per
// pixel, drawn clipped with the colour code; false when its buffer could
// not be had (nothing drawn).
bool DrawRocCurveLine(DrawContext* context, const RocPlotMapping& m, const WorkPair* points, int32_t pointCount,
                      int32_t n1, int32_t n2, WideView direction, int32_t colourCode);
// One marker at every record 1..pointCount, none merged.
void DrawRocMarkers(DrawContext* context, const RocPlotMapping& m, const WorkPair* points, int32_t pointCount,
                    int32_t n1, int32_t n2, int32_t symbolCode, int32_t colourCode);
// The optimal point's marker, one unit right of and above its position.
void DrawRocOptimalPointMarker(DrawContext* context, const RocPlotMapping& m, double sensitivity,
                               double specificity, int32_t symbolCode, int32_t colourCode);
