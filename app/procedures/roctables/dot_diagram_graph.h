// The interactive dot diagram's side of the graph window: the two columns
// of dots (negative group left, positive group right) on a value axis that
// is logarithmic for log-transformed values, and a horizontal cut-off line
// with three texts beside the plot (the criterion with its direction, the
// sensitivity and the specificity at that cut-off). A press in the plot
// moves the line there: on the screen the strip under the old line is put
// back from the bitmap saved when it was drawn (the window data's paint
// object and values), the old texts are wiped and the line is drawn anew.
// Printing and picture output draw the line without touching the strip.
//
// The cut-off lives in the graph record (element 181's value), so undo and
// saving keep it; the defaults put it back at the optimal criterion.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct DotDiagramParams;

// The paint callback.
void DrawInteractiveDotDiagram(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
// The paint-at-point callback of a press at (x, y): moves the line when
// the press lies inside the plot (or within a third of a line height
// above or below it) at another y than the line's.
void TrackDotDiagramCutoff(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                           int32_t y);
// The line at the cut-off with its texts; restore (a press) puts the strip
// under the old line back first.
void DrawDotDiagramCutoffLine(DrawContext* context, GraphViewState* view, double cutoff, DotDiagramParams& p,
                              GraphRecord& graph, bool restore);
// The cases of a group (1 positive, 2 negative) called positive and
// negative at the cut-off under the record's direction: a value equal to
// the cut-off is negative under ">" and positive under "<=".
void CountClassifiedAtCutoff(const DotDiagramParams& p, int32_t group, double cutoff, int32_t& calledPositive,
                             int32_t& calledNegative);
// The three texts beside the line: the criterion (the antilog on a
// logarithmic axis), "Sensitivity: 75.0%" and "Specificity: 50.0%".
void ComposeDotDiagramCutoffTexts(const DotDiagramParams& p, const GraphRecord& graph, double cutoff,
                                  WideSpan criterion, WideSpan sensitivity, WideSpan specificity);
// The cut-off a pointer's y stands for, (bottom - y) / scale + axis
// minimum, and the y of a cut-off, bottom - trunc((c - minimum) scale +
// 0.5), over the axis of the graph record.
double DotDiagramCutoffAt(int32_t bottom, int32_t top, const GraphRecord& graph, int32_t y);
int32_t DotDiagramLineY(int32_t bottom, double scale, const GraphRecord& graph, double cutoff);

// The information page and its rows.
HWND WriteInteractiveDotDiagramGraphInfo(HWND window, void* record);
void WriteInteractiveDotDiagramInfoRows(const DotDiagramParams& p, int32_t mode);
// The reset callback and the set-up of a new or edited graph: the cut-off
// at the optimal criterion, the titles, the value axis over the data and
// the cut-off, the group labels.
void SetInteractiveDotDiagramDefaults(void* record, GraphRecord* graph);
