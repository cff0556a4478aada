// The two graph windows of Passing-Bablok regression (passing_bablok.h):
// the scatter diagram (graph type 120) with the line of identity, the
// regression line and the lines of its 95 % limits between the X data
// minimum and maximum, and the equation with n in the info box; the
// residual plot (graph type 130) against X or the rank along the line,
// with the zero line and the residuals beyond 4 residual SDs marked. Each
// window owns its record and frees it with FreePassingBablokRegressionRecords.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct PassingBablokRecord;

constexpr int32_t kPassingBablokScatterGraphType = 120;
constexpr int32_t kPassingBablokResidualGraphType = 130;

// The window of a computed record; none when the record was not computed.
// With recalled the graph record holds stored settings: its axes are
// restored where the data fit, else the defaults are set. Record, graph
// record and item pass to the window (each pointer cleared) when it is made.
HWND CreatePassingBablokRegressionWindow(PassingBablokRecord*& record, GraphRecord*& graph, SavedAnalysis*& item,
                                         bool recalled);
void SetPassingBablokGraphDefaults(void* record, GraphRecord* graph);
void DrawPassingBablokRegression(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowPassingBablokRegressionPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                                      int32_t y);
HWND WritePassingBablokRegressionGraphInfo(HWND window, void* record);
HWND WritePassingBablokResidualGraphInfo(HWND window, void* record);
void RestorePassingBablokAxes(GraphRecord& graph, const PassingBablokRecord& record);
// The X and Y axis range of the scatter diagram: from 0 when the minimum
// lies above 0 within a third of its range, then one common range.
void PassingBablokScatterRange(const PassingBablokRecord& record, double& low, double& high);
