// The histogram: the values of one variable under an optional filter,
// sorted and counted into classes of equal width, one bar per class, with
// counts or percentages on the Y axis and optionally the fitted normal
// curve over the bars. The information page lists the summary figures and
// the frequency table of the classes as last painted.
//
// The class layout is the graph record's X axis: first value = lower
// boundary of class 1, step = class width, tick count = classes + 1. The
// compute step works it out on a graph record of its own (the stored one on
// a re-run without edit, where the stored axis is kept while the data fit
// and its step and class count can be used); the window's graph record
// takes it the first time its scales are set. A layout has 1 to 51
// classes and every count stays within them.
//
// Work vector 1 holds the sorted values during the computation only.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kHistogramType = 60;
constexpr int32_t kHistogramGraphTypeCode = 10;
constexpr int32_t kHistogramHelpId = 31;
constexpr int32_t kHistogramReportId = 10;
constexpr int32_t kHistogramClassDialogHelpId = 66;
constexpr int32_t kHistogramClassDialogSlot = 40;
constexpr int32_t kHistogramWantedClasses = 14;
// Classes 1..51 (index 0 unused); the class dialog allows up to 50.
constexpr int32_t kHistogramClassLimit = 51;
constexpr int32_t kHistogramDialogClassLimit = 50;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace HistogramBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Filter = 528;
constexpr uint32_t NormalCurve = 33092; // u8 each
constexpr uint32_t Relative = 33093;
} // namespace HistogramBlock

struct HistogramParams {
    int32_t counts[kHistogramClassLimit + 1];
    double mean;
    double sd; // divisor n - 1; 0 for one value
    double minimum;
    double maximum;
    double lower; // the working bounds the layout widens
    double upper;
    double paintedFirst; // the X axis at the last paint
    double paintedWidth;
    int32_t paintedTicks;
    int32_t paintedDecimals;
    int32_t n;
    int32_t highest; // largest count or the normal peak; per cent with relative frequencies
    int32_t selected;
    int32_t distinct;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    uint8_t normalCurve;
    uint8_t relative;
    uint8_t sdUsable;
    uint8_t discrete;
    // How the run came: the class dialog only outside a script, the stored
    // axis only on a re-run without edit.
    uint8_t interactive;
    uint8_t keepAxis;
    // Set by the compute step until the window's graph record has the
    // layout.
    uint8_t layoutPending;
    // The compute step's graph record: the stored one on a re-run, the
    // layout's X axis.
    GraphRecord* layout;
};

extern const ProcedureSpec kHistogramSpec;
extern const GraphProcedureSpec kHistogramGraph;

void RunHistogram(bool fromScript);
HWND RerunHistogram(SavedAnalysis*& item, bool withDialog);
void RegisterHistogram();
void RunHistogramEntry(bool fromScript, int32_t variant);

bool AskHistogramVariables(HistogramParams& params);
// Reads, sorts, sums and lays the classes out; false when nothing is to be
// shown (a page of its own was written, memory ran out or the user
// stopped).
bool ComputeHistogram(bool interactive, bool keepAxis, HistogramParams& params, GraphRecord& graph);
bool LayoutHistogramClasses(bool interactive, bool keepAxis, HistogramParams& params, GraphRecord& graph,
                            int32_t wantedClasses, bool normalCurve, double& lower, double& upper);
// Counts the sorted values of work vector 1 into the classes of the X
// axis; false on a stop.
bool CountHistogramClasses(HistogramParams& params, GraphRecord& graph);
// The class dialog over the X axis; true when it ended with OK.
bool EditHistogramGraphOptions(HistogramParams& params, GraphRecord& graph);
// Whether a stored X axis can be a layout: a positive finite step and 1
// to 50 classes.
bool IsUsableHistogramAxis(const GraphRecord& graph);
// The checks of the class dialog's OK: 0 when the entries make a layout,
// else the string id of the alert (start above the minimum, end below the
// maximum or not above the start, fewer than 1 or more than 50 classes) and
// the item it goes on.
uint32_t CheckHistogramClassEntries(const HistogramParams& params, double start, double end, int32_t classes,
                                    int32_t& item);

HWND CreateHistogramWindow(HistogramParams*& params, GraphRecord*& graph);
void NewHistogramSavedItem(const HistogramParams& params, SavedAnalysis*& item);
void StoreHistogramSettings(WideSpan name, uint8_t* block, const HistogramParams& params);
void FreeHistogramRecords(void* params);

// The window's callbacks.
void ResetHistogramGraph(void* params, GraphRecord* graph);
void SetHistogramYAxis(const HistogramParams& params, GraphRecord& graph);
void DrawHistogram(DrawContext* context, void* params, GraphRecord* graph, GraphViewState* view);
HWND WriteHistogramGraphInfo(HWND window, void* params);

// The decimals with which the tick values first + (i - 1) x step, i =
// 1..ticks, are all told apart from their neighbours (at most 8).
void MakeTickLabelsDistinct(double first, double step, int32_t ticks, int32_t& decimals);
bool HistogramNormalDensity(double x, double mean, double sd, double& density);
// The device rectangle of bar i (1..ticks) of a plot, as the paint draws
// it before the 2-pixel minimum.
RECT HistogramBarRect(const RECT& plot, int32_t ticks, bool classMode, int32_t drawingWidth, int32_t i);
