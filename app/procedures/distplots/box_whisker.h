// The box-and-whisker plot of one variable under an optional filter: a box
// from the first to the third quartile with a line at the median, whiskers
// to the most extreme values within 1.5 interquartile ranges of the box,
// and markers for the values beyond them (those beyond 3 interquartile
// ranges with the far-out marker), or for every value; horizontal or
// vertical, optionally on a base-10 logarithmic scale. Markers that would
// overlap are stacked across the value axis within 4/5 of the box, and a
// click on one shows the case it belongs to.
//
// Quartiles take the rank p x n / 100 + 0.5 between neighbouring sorted
// values (R's quantile type 5). With logarithms every value on the plot is
// its log10 and the information page shows the values themselves.
//
// Work vector 1 holds the values while they are read and sorted; the record
// keeps its own sorted copy and the rows for the paint and the pop-up.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;
struct ReportLinkContext;

constexpr uint32_t kBoxAndWhiskerType = 120;
constexpr int32_t kBoxAndWhiskerGraphTypeCode = 40;
constexpr int32_t kBoxAndWhiskerHelpId = 34;
constexpr int32_t kBoxAndWhiskerReportId = 40;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace BoxAndWhiskerBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Filter = 528;
constexpr uint32_t PlotAllPoints = 33092; // u8 each
constexpr uint32_t Logarithmic = 33093;
constexpr uint32_t Vertical = 33094;
} // namespace BoxAndWhiskerBlock

// Where the last screen paint put the box, across the value axis: its
// centre line and its two long edges (device units of the window).
struct BoxScreenLayout {
    int32_t centre;
    int32_t edgeLow;
    int32_t edgeHigh;
};

struct BoxAndWhiskerRecord {
    // Plot scale (log10 of the values with the logarithmic flag).
    double lowerWhisker;
    double upperWhisker;
    double q1;
    double median;
    double q3;
    double lowerOuterFence; // kMissingReal for one value or equal values
    double upperOuterFence;
    double axisMinimum; // made usable by FixAxisRange
    double axisMaximum;
    // The values themselves, for the information page.
    double minimum;
    double maximum;
    double rawQ1;
    double rawMedian;
    double rawQ3;
    double* values; // 1..n on the plot scale, ascending; none: no markers
    int32_t* rows;  // 0..n: the worksheet row of each value
    HWND popup;
    int32_t n;
    int32_t selected; // rows that passed the filter
    // Indices of the whisker ends among the sorted values; 0 for one value
    // or equal values.
    int32_t lowerWhiskerIndex;
    int32_t upperWhiskerIndex;
    BoxScreenLayout layout;
    uint64_t dataStamp; // the tick count when the data were read
    int32_t popupRow;   // -1 at first, 0 after a click on no marker
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    uint8_t plotAllPoints;
    uint8_t logarithmic;
    uint8_t vertical;
};

extern const ProcedureSpec kBoxAndWhiskerSpec;
extern const GraphProcedureSpec kBoxAndWhiskerGraph;

// The entry: the menu (false, none), a script line (true, none) or a
// report link (false, its context).
void RunBoxAndWhiskerPlot(bool fromScript, const ReportLinkContext* context);
HWND RerunBoxAndWhiskerPlot(SavedAnalysis*& item, bool withDialog);
void RegisterBoxAndWhiskerPlot();
// The registry's forms of the entry.
void RunBoxAndWhiskerPlotEntry(bool fromScript, int32_t variant);
void RunBoxAndWhiskerPlotFromLink(ReportLinkContext& context);

bool AskBoxAndWhiskerVariables(BoxAndWhiskerRecord& record);
// Reads, sorts and computes; false when nothing is to be shown (a page of
// its own was written or the user stopped).
bool ComputeBoxAndWhiskerPlot(BoxAndWhiskerRecord& record);
HWND CreateBoxAndWhiskerWindow(BoxAndWhiskerRecord*& record, GraphRecord*& graph);
void CreateBoxAndWhiskerItem(const BoxAndWhiskerRecord& record, SavedAnalysis*& item);
void StoreBoxAndWhiskerSettings(WideSpan name, uint8_t* block, const BoxAndWhiskerRecord& record);
void FreeBoxAndWhiskerRecords(void* record);

// The window's callbacks.
void SetBoxAndWhiskerAxes(void* record, GraphRecord* graph);
void DrawBoxAndWhiskerPlot(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowBoxAndWhiskerPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                            int32_t y);
HWND WriteBoxAndWhiskerGraphInfo(HWND window, void* record);

// One marker as the paint places it: the index of its value, its device
// point, and whether it is a far-out value.
struct BoxPlotMarker {
    int32_t index;
    POINT at;
    bool farOut;
};
// What lays the markers out, for the paint and the pop-up alike: the plot
// rectangle, the value axis' start and pixels per unit, the marker size
// and the box across the value axis.
struct BoxPlotMarkerFrame {
    RECT plot;
    double axisStart;
    double scale;
    double markerSize;
    BoxScreenLayout box;
};
// Calls place for every marker in the order of the sorted values; place
// answers true to stop the walk (then true here). Groups of values closer
// than half a marker are stacked across the value axis; without the
// plot-all-points flag the groups between the whisker ends are left out.
bool WalkBoxPlotMarkers(const BoxAndWhiskerRecord& record, const BoxPlotMarkerFrame& frame,
                        bool (*place)(const BoxPlotMarker& marker, void* data), void* data);
