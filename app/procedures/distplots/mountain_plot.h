// The Mountain plot (folded empirical cumulative distribution) of the
// differences reference - comparison for one or two comparison methods
// measured on the same cases as a reference method. The j-th smallest of n
// differences stands at the percentile p = 100 (j - 0.5) / n, folded at 50
// (100 - p above it), so that each curve rises to the median difference and
// falls back: a narrow mountain about 0 is close agreement. On request a
// marker at every difference, which a click names the case of. The
// information page lists, per comparison, the extremes, the median and the
// 2.5th to 97.5th percentiles (rank p n / 100 + 0.5, interpolated).
//
// A comparison of two pairs or fewer stops the run with the no-data page,
// even when the other one has enough. A script line opens the dialog too,
// filled with the line's names.
//
// Work vectors 1 (the reference, then the differences, sorted) and 2 (the
// comparison); the record keeps copies of what the graph needs.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kMountainPlotType = 490;
constexpr int32_t kMountainPlotDialogKind = 25;
constexpr int32_t kMountainPlotGraphType = 100;
constexpr int32_t kMountainPlotReportId = 100;
constexpr int32_t kMountainPlotHelpId = 199;
constexpr int32_t kMountainPercentileCount = 9;
// The percentiles the page lists, in the record's order.
constexpr double kMountainPercentiles[kMountainPercentileCount] = {2.5, 5, 10, 25, 50, 75, 90, 95, 97.5};

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace MountainPlotBlock {
constexpr uint32_t Reference = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Comparison1 = 528;
constexpr uint32_t Comparison2 = 1056;
constexpr uint32_t Filter = 1584;
constexpr uint32_t Marks = 33092; // u8
} // namespace MountainPlotBlock

// One comparison method against the reference.
struct MountainPlotComparison {
    int32_t* rows;       // 0..n, the worksheet row of each difference; none without marks
    double* differences; // 1..n, ascending
    double minimum;
    double maximum;
    double percentiles[kMountainPercentileCount];
    int32_t n;
    int32_t selected; // rows that passed the filter
};

struct MountainPlotRecord {
    double axisMinimum; // the difference axis over both comparisons, made usable
    double axisMaximum;
    MountainPlotComparison comparison[2];
    HWND popup;
    int32_t popupRow; // -1 at first, 0 after a click on no point
    uint64_t dataStamp;
    uint8_t marks;
    WCHAR reference[kNameCapacity];
    WCHAR filter[kNameCapacity];
    // The comparison methods; an empty one is not used.
    WCHAR method1[kNameCapacity];
    WCHAR method2[kNameCapacity];
};

extern const ProcedureSpec kMountainPlotSpec;
extern const GraphProcedureSpec kMountainPlotGraph;

// The folded percentile of the j-th smallest of n differences.
double MountainFoldedPercentile(int32_t j, int32_t n);

// The entry: the menu (false) or a script line (true).
void RunMountainPlot(bool fromScript);
void RunMountainPlotEntry(bool fromScript, int32_t variant);
HWND RerunMountainPlot(SavedAnalysis*& item, bool withDialog);
void RegisterMountainPlot();

bool AskMountainPlotVariables(MountainPlotRecord& record);
// Reads the pairs of each comparison and fills the record; false when
// nothing is to be shown (the no-data page, memory ran out or a stop).
bool ComputeMountainPlot(MountainPlotRecord& record);
HWND CreateMountainPlotWindow(MountainPlotRecord*& record, GraphRecord*& graph);
void CreateMountainPlotItem(const MountainPlotRecord& record, SavedAnalysis*& item);
void StoreMountainPlotSettings(WideSpan name, uint8_t* block, const MountainPlotRecord& record);
void FreeMountainPlotRecords(void* record);

// The window's callbacks.
void SetMountainPlotAxes(void* record, GraphRecord* graph);
void DrawMountainPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowMountainPlotPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                           int32_t y);
HWND WriteMountainPlotGraphInfo(HWND window, void* record);

// The device point of difference d at folded percentile f in a plot
// rectangle whose axes start at xStart and yStart.
POINT MountainPlotDevicePoint(const RECT& plot, double xStart, double yStart, double xScale, double yScale, double d,
                              double f);
