// The graph of the reference interval procedure: the data as a column of
// markers in the middle of the plot, an optional central line at the mean
// or the median, and for each method drawn a short mark at each limit with
// the bar of its 90 % confidence interval, the methods side by side and
// named in the legend. It is made after the report, which stored the limit
// triples and the value range in the record.
//
// Under the logarithmic transformation it works in log10 units on a
// logarithmic axis; under the power transformation on the measurement
// scale, the limits and the range converted by BackTransformAxisValue.
// The window owns the record from its creation and frees it with
// FreeReferenceIntervalRecords.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct ReferenceIntervalRecord;

// Opens the window of a run (the range converted, the graph record set
// up and copied into the report item's block when there is one); record,
// graph and item pass to the window (each pointer cleared).
HWND CreateReferenceIntervalWindow(void*& record, GraphRecord*& graph, SavedAnalysis*& item,
                                   SavedAnalysis* reportItem);
// The same for a re-run: with keepScales the stored value axis is kept
// where the data fit, and the window counts as recalled.
HWND OpenReferenceIntervalWindow(void*& record, GraphRecord*& graph, SavedAnalysis*& item, bool keepScales);
void InitReferenceIntervalGraphRecord(void* record, GraphRecord* graph);
void DrawReferenceInterval(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowReferenceIntervalPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                int32_t y);
HWND WriteReferenceIntervalGraphInfo(HWND window, void* record);
// With the power transformation the measured value of y (the missing value
// when it has none); otherwise y, also under the logarithm.
double BackTransformAxisValue(const ReferenceIntervalRecord& record, double y);
// Whether the data are unchanged since the computation that took the
// stamp (the low 32 bits of the tick count, less than 49 days old).
bool ReferenceStampIsCurrent(uint32_t stamp);
// The tick count the stamp was taken at.
uint64_t WidenReferenceStamp(uint32_t stamp);
