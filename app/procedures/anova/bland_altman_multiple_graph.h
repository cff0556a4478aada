// The graph window's side of the Bland-Altman plot with multiple
// measurements per subject (bland_altman_multiple.h): the paint (frame,
// markers, line of equality, maximum allowed difference, mean and limit
// lines with their labels and the intervals of the limits, info box), the
// info page, the pop-up naming the case under the mouse and the titles and
// scales.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct BlandAltmanMultipleMeasurementsParams;

void DrawBlandAltmanMultipleMeasurements(DrawContext* context, void* params, GraphRecord* graph,
                                         GraphViewState* view);
HWND WriteBlandAltmanMultipleMeasurementsGraphInfo(HWND window, void* params);
bool ShowBlandAltmanMultipleMeasurementsPopup(HWND window, void* params, GraphRecord* graph, GraphViewState* view,
                                              int32_t x, int32_t y);
void SetBlandAltmanMultipleMeasurementsTitles(void* params, GraphRecord* graph);

// The label row of an estimate and, when both bounds are real numbers, the
// row of its interval.
void WriteEstimateWithIntervalRow(uint32_t labelId, double value, double low, double high);

// The series whose symbol and colour a subject's markers take: subjects
// beyond 100 start the series again, as the curve colours fold.
int32_t BlandAltmanSubjectSeries(int32_t subject);
// The device point of a data value pair on the drawn axes.
POINT BlandAltmanDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, double x,
                             double y);
