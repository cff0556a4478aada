// The data comparison graph: two samples side by side, each a variable
// under its own selection criterion, at 2/7 and 5/7 of the plot's width.
// For each sample a box-and-whisker plot (plain or notched), all its
// points, a bar or a horizontal line at its centre (the mean or the
// median), a marker there, error bars around it and a line joining the two
// centres, on a logarithmic axis if asked. A click on a point shows the
// case it belongs to.
//
// Every statistic of the graph is taken on the plotted values (base-10
// logarithms with the logarithmic axis); the information page shows the
// values as read. Percentiles are those of the procedures (rank
// p n / 100 + 0.5). A bound that cannot be had (the SD of one value, no
// interval of the median) stays missing: it draws no bar and does not
// widen the axis.
//
// Work vectors 1 and 2 hold the samples while they are read and sorted.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;
struct ReportLinkContext;

constexpr uint32_t kDataComparisonType = 600;
constexpr int32_t kDataComparisonGraphTypeCode = 170;
constexpr int32_t kDataComparisonHelpId = 45;
constexpr int32_t kDataComparisonDialogKind = 11;

// The elements the graph shows (the element set's bits).
namespace DataComparisonElement {
constexpr int32_t Box = 2;
constexpr int32_t NotchedBox = 4;
constexpr int32_t Bar = 8;
constexpr int32_t JoiningLine = 16;
constexpr int32_t CentreMarker = 32;
constexpr int32_t AllPoints = 64;
constexpr int32_t HorizontalLine = 256;
} // namespace DataComparisonElement

constexpr int32_t kDataComparisonMean = 1;
constexpr int32_t kDataComparisonMedian = 2;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace DataComparisonBlock {
constexpr uint32_t Variable1 = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Variable2 = 528;
constexpr uint32_t Criterion1 = 1056;
constexpr uint32_t Criterion2 = 1584;
constexpr uint32_t Elements = 33048;  // i32
constexpr uint32_t Centre = 33052;    // i32
constexpr uint32_t ErrorBars = 33056; // i32
constexpr uint32_t Logarithmic = 33092; // u8
} // namespace DataComparisonBlock

// One sample's figures on the plotted values; a bound that does not
// exist holds the missing value.
struct DataComparisonSummary {
    double centre;
    double errorLow, errorHigh;
    double lowerWhisker, upperWhisker;
    double lowerFarFence, upperFarFence; // Q1 - 3 IQR, Q3 + 3 IQR
    double q1, median, q3;
    double notchLow, notchHigh;
};

// One sample's figures on the values as read.
struct DataComparisonRawSummary {
    double minimum, maximum, median, p25, p75;
};

struct DataComparisonRecord {
    double minimum, maximum; // what the value axis must show
    DataComparisonSummary summary[2];
    DataComparisonRawSummary raw[2];
    int32_t firstInside[2], lastInside[2]; // sorted indices inside the inner fences
    int32_t selected[2];                   // rows that passed each criterion
    HWND popup;
    uint64_t dataStamp;
    int32_t centre;    // 1 mean, 2 median
    int32_t errorBars; // its meaning by the centre; 0 none
    int32_t popupRow;  // -1 at first, 0 after a click on no point
    int32_t elements;  // DataComparisonElement bits
    int32_t* rows[2];    // 1..n: the worksheet row of each sorted value
    int32_t n[2];
    double* values[2];   // 1..n: the plotted values ascending
    WCHAR variable1[kNameCapacity];
    WCHAR variable2[kNameCapacity];
    WCHAR criterion1[kNameCapacity];
    WCHAR criterion2[kNameCapacity];
    uint8_t logarithmic;
};

extern const ProcedureSpec kDataComparisonSpec;
extern const GraphProcedureSpec kDataComparisonGraph;

// The entry: the menu (context none) or a report's link.
void RunDataComparisonGraph(const ReportLinkContext* context);
HWND RerunDataComparisonGraph(SavedAnalysis*& item, bool withDialog);
void RegisterDataComparisonGraph();
// The registry's forms of the entry.
void RunDataComparisonEntry(bool fromScript, int32_t variant);
void RunDataComparisonFromLink(ReportLinkContext& context);

bool AskDataComparisonVariables(DataComparisonRecord& r);
// Reads, sorts and summarises both samples; false when nothing is to be
// shown (a page of its own was written or the user stopped).
bool ComputeDataComparisonGraph(DataComparisonRecord& r);
// One sample's figures from work vector v (sorted ascending, n values);
// widens the record's value range by what is drawn. False on a stop.
bool ComputeDataComparisonSample(DataComparisonRecord& r, int32_t sample, int32_t v, int32_t n);
HWND CreateDataComparisonWindow(DataComparisonRecord*& r, GraphRecord*& graph);
void CreateDataComparisonItem(const DataComparisonRecord& r, SavedAnalysis*& item);
void StoreDataComparisonSettings(WideSpan name, uint8_t* block, const DataComparisonRecord& r);
void FreeDataComparisonRecords(void* record);

// The window's callbacks.
void SetDataComparisonAxes(void* record, GraphRecord* graph);
void DrawDataComparisonGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
bool ShowDataComparisonPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x,
                             int32_t y);
HWND WriteDataComparisonGraphInfo(HWND window, void* record);

// The device x of the two samples in a plot from left to right.
void DataComparisonPositions(int32_t left, int32_t right, int32_t& x1, int32_t& x2);
// Whether a stored graph record of this version keeps the old meaning of
// element bit 8 (all points).
constexpr uint32_t kDataComparisonBarVersion = 9310;
