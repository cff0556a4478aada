// The graph window of serial measurements (serial_measurements.h): each
// case's measurements against time as one line, the cases of a group in
// the group's style with a legend of the groups; for a single case its
// first, last, highest and lowest points marked with their values at both
// axes and its area drawn over a baseline with the area's value. There is
// no point callback: clicks are the graph window's own business.
//
// The window owns the record, its graph record and the graph item from its
// creation and frees the record with FreeSerialMeasurementsGraphRecord.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct SerialMeasurementsRecord;
struct SerialCase;
struct GraphProcedureSpec;

constexpr int32_t kSerialMeasurementsGraphType = 240;

// The window's callback set on the graph-procedure skeleton.
extern const GraphProcedureSpec kSerialMeasurementsGraph;

// Opens the window of a computed record: the graph record set up first.
// Record, graph and item pass to the window (each pointer cleared).
HWND CreateSerialMeasurementsWindow(SerialMeasurementsRecord*& record, GraphRecord*& graph, SavedAnalysis*& item);
// A stored graph's axes kept while the record's data fit them, chosen
// anew otherwise; titles as stored.
void RestoreSerialMeasurementsScales(void* record, GraphRecord& graph);

// The reset callback and the set-up of a new graph: both axes chosen from
// the data extremes, no graph title, the value variable's label on Y, the
// time variable's with the filter on X.
void InitSerialMeasurementsGraph(void* record, GraphRecord* graph);
void DrawSerialMeasurements(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
HWND WriteSerialMeasurementsGraphInfo(HWND window, void* record);
void WriteSerialMeasurementsGraphInfoRows(const SerialMeasurementsRecord& r);
void FreeSerialMeasurementsGraphRecord(void* record);

// The device position of (t, v) on a plot whose lower left corner is
// (left, bottom), the axes starting at xStart and yStart with the scales
// in device units per unit.
POINT SerialDevicePoint(int32_t left, int32_t bottom, double xStart, double yStart, double xScale, double yScale,
                        double t, double v);
// Keeps the first point and every later one whose position differs from
// the last kept; the number kept.
int32_t KeepDistinctPositions(POINT* points, int32_t count);
// The series of the case at 0-based list position index: the position
// without a group variable, else the group number less 1.
int32_t SerialSeriesNumber(const SerialMeasurementsRecord& r, const SerialCase& c, int32_t index);
// The baseline of the single case's area: its first value (baseline 1),
// its minimum (2), else 0.
double SerialAreaBaseline(const SerialCase& c, int32_t baseline);
// The text of the area under the baseline (thousands separators when
// group is true).
void ComposeSerialAreaText(double area, bool group, WideSpan text);

// Tests: the point buffer of the next paints cannot be had.
void FailSerialGraphBuffer(int32_t paints);
// Tests: the out-of-memory messages a paint's failure raised so far.
int32_t SerialGraphMemoryMessages();
