// The clustered multiple comparison graph: one numeric variable split by
// two factors. The categories of the first factor (the groups, at most 32)
// lie along the horizontal axis; inside each group the categories of the
// second factor (the clusters, at most 8) stand side by side, each in its
// own series style, and a legend names them. Either bars, boxes, markers,
// level lines, error bars and data points per cluster, or lines that join
// each cluster's centre values across the groups. An info page and a
// pop-up that names the case under the mouse.
//
// Work vectors: 1 the values as read, 2 the values cell by cell (each cell
// ascending), 3 one cell's values during its statistics.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/statgraphs/comparison_category.h"
#include "app/procedures/statgraphs/multiple_graph_family.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;
struct ReportLinkContext;

constexpr uint32_t kClusteredComparisonGraphType = 630;
constexpr int32_t kClusteredComparisonDialogKind = 26;
constexpr int32_t kClusteredComparisonGraphTypeCode = 190;
constexpr int32_t kClusteredComparisonHelpId = 193;
constexpr int32_t kClusteredComparisonMaxGroups = 32;
constexpr int32_t kClusteredComparisonMaxClusters = 8;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace ClusteredComparisonBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Factor = 528;
constexpr uint32_t SecondFactor = 1056;
constexpr uint32_t Filter = 1584;
constexpr uint32_t Centre = 33048;    // u32
constexpr uint32_t ErrorBars = 33052; // u32
constexpr uint32_t Style = 33088;     // u16
constexpr uint32_t Logarithmic = 33092; // u8 each
constexpr uint32_t Notched = 33093;
} // namespace ClusteredComparisonBlock

// Status of the reading.
enum ClusteredReadStatus : int32_t {
    ClusteredReadStopped = -1,
    ClusteredReadDone = 0,
    ClusteredReadNoData = 1,
    ClusteredReadNoMemory = 2,
    ClusteredReadTooManyCategories = 3,
    ClusteredReadInvalidLogarithm = 5,
};

struct ClusteredComparisonRecord {
    double dataMin, dataMax;   // after the logarithms
    double rangeMin, rangeMax; // what the vertical scale must show
    int32_t centreStatistic;
    int32_t errorBarKind;
    WCHAR variable[kNameCapacity];
    WCHAR factor[kNameCapacity];
    WCHAR secondFactor[kNameCapacity];
    WCHAR filter[kNameCapacity];
    int32_t caseCount;
    int32_t groupCount;
    int32_t clusterCount;
    HWND popupWindow;
    uint64_t dataStamp;
    int32_t minimumGap; // the last screen paint's
    int32_t popupRow;
    int32_t longestGroupLabel;
    ComparisonCategory* groups[kClusteredComparisonMaxGroups + 1];     // 1..32, display order after the compute
    ComparisonCategory* clusters[kClusteredComparisonMaxClusters + 1]; // 1..8
    GroupStatistics* cells[kClusteredComparisonMaxGroups + 1][kClusteredComparisonMaxClusters + 1];
    double* values; // 1..caseCount cell by cell, each ascending; none without boxes or points
    int32_t* rows;  // the worksheet row of each value
    int32_t style;  // MultipleGraphStyle (low 16 bits)
    uint8_t hasData;
    uint8_t logTransform;
    uint8_t notched;
};

extern const ProcedureSpec kClusteredComparisonGraphSpec;
extern const GraphProcedureSpec kClusteredComparisonGraph;

// The entry: the menu (no context), a report link (its context) or the
// family's script command (fromScript).
void RunClusteredMultipleComparisonGraph(bool fromScript, const ReportLinkContext* link);
HWND RerunClusteredMultipleComparisonGraph(SavedAnalysis*& item, bool edit);
void RegisterClusteredMultipleComparisonGraph();
// The registry's forms of the entry.
void RunClusteredMultipleComparisonGraphEntry(bool fromScript, int32_t variant);
void RunClusteredMultipleComparisonGraphFromLink(ReportLinkContext& context);

bool AskClusteredMultipleComparisonGraphVariables(ClusteredComparisonRecord& r);
ClusteredReadStatus ReadClusteredMultipleComparisonData(ClusteredComparisonRecord& r);
bool ComputeClusteredMultipleComparisonGraph(ClusteredComparisonRecord& r);
HWND CreateClusteredMultipleComparisonGraphWindow(ClusteredComparisonRecord*& r, GraphRecord*& graph);
void CreateClusteredMultipleComparisonGraphItem(const ClusteredComparisonRecord& r, SavedAnalysis*& item);
void StoreClusteredMultipleComparisonGraphAnalysis(WideSpan name, uint8_t* block, const ClusteredComparisonRecord& r);
void FreeClusteredMultipleComparisonGraphRecords(void* record);

// The display order for HeapSortIndexed (context: the record); a swap
// moves the category with its row (groups) or column (clusters) of cells.
bool ComparisonClusterLess(void* context, uint32_t i, uint32_t j);
void SwapComparisonClusters(void* context, uint32_t i, uint32_t j);
bool ComparisonGroupLess(void* context, uint32_t i, uint32_t j);
void SwapComparisonGroups(void* context, uint32_t i, uint32_t j);

// The layout of the groups and their clusters across a plot width.
struct ClusteredLayout {
    int32_t gap;        // before the first group, between groups and after the last
    int32_t groupWidth; // each group's width
    int32_t innerGap;   // between the clusters of a group (0: they touch)
    int32_t barWidth;   // each cluster's slot
};
ClusteredLayout ComputeClusteredComparisonLayout(const ClusteredComparisonRecord& r, int32_t plotWidth,
                                                 int32_t minimumGap);
// The centre of group i's cluster j (both 1-based) in bar mode.
int32_t ClusteredSlotCentre(const ClusteredLayout& layout, int32_t plotLeft, int32_t i, int32_t j);
// Line mode: the x of cluster j of group i, spread by the cap offset
// when error bars are drawn.
int32_t ClusteredLinePointX(int32_t plotLeft, int32_t plotRight, int32_t groupCount, int32_t clusterCount,
                            int32_t capOffset, int32_t i, int32_t j);
// The symbol kind of the legend's samples for the style.
uint8_t ClusteredLegendSymbolKind(uint16_t style, bool hasLegend);

// The window's callbacks.
void DrawClusteredMultipleComparisonGraph(DrawContext* context, void* record, GraphRecord* graph,
                                          GraphViewState* view);
void SetClusteredMultipleComparisonGraphTitles(void* record, GraphRecord* graph);
HWND WriteClusteredMultipleComparisonGraphInfo(HWND window, void* record);
bool ShowClusteredMultipleComparisonGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view,
                                               int32_t x, int32_t y);
