// The multiple comparison graph: one numeric variable split into groups by
// the values of a grouping variable, each group drawn side by side with the
// family's elements (box-and-whisker, notched box, bar, joining line,
// centre marker, level line, error bars, data points), and an info page
// with the count, mean and median of each group.
//
// Groups come from the grouping variable's value labels (in label order)
// and from the values met (in order of first appearance); a number is
// matched by value, a text ignoring case. Groups not from value labels are
// ordered by value when all are numbers, else by label ignoring case; of
// equal keys the earlier group comes first.
//
// Work vectors: 1 the values, 2 each value's group number, 3 one group's
// values during the statistics.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/statgraphs/multiple_graph_family.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;
struct ReportLinkContext;

constexpr uint32_t kMultipleComparisonGraphType = 620;
constexpr int32_t kMultipleComparisonDialogKind = 12;
constexpr int32_t kMultipleComparisonGraphTypeCode = 180;
constexpr int32_t kMultipleComparisonHelpId = 194;

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace MultipleComparisonBlock {
constexpr uint32_t Variable = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Grouping = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Centre = 33048;    // u32
constexpr uint32_t ErrorBars = 33052; // u32
constexpr uint32_t Style = 33088;     // u16
constexpr uint32_t Logarithmic = 33092; // u8 each
constexpr uint32_t Notched = 33093;
constexpr uint32_t KeepEmpty = 33094;
} // namespace MultipleComparisonBlock

struct ComparisonGroup {
    double value; // kMissingReal for a text group
    GroupStatistics statistics;
    int32_t number; // 1, 2, ... in order of creation
    WCHAR* rawText; // as evaluated; none when empty
    WCHAR* label;   // the value label, the text, or the number (6 decimals at most)
    WCHAR* key;     // the text upper-cased, as the group index finds it; none for a number
    ComparisonGroup* next;
};

struct MultipleComparisonGraphRecord {
    double dataMinimum, dataMaximum;       // after the logarithms
    double displayMinimum, displayMaximum; // what the vertical scale shows
    int32_t centre;
    int32_t errorBars;
    WCHAR variable[kNameCapacity];
    WCHAR grouping[kNameCapacity];
    WCHAR filter[kNameCapacity];
    int32_t totalCount;
    int32_t groupCount;
    ComparisonGroup* groups; // in display order after the compute
    HWND popup;
    uint64_t dataStamp;
    int32_t popupRow;
    int32_t longestLabel;
    double* values; // 1..totalCount, group after group, each ascending; none without boxes or points
    int32_t* rows;  // the worksheet row of each value
    int32_t style;  // MultipleGraphStyle (low 16 bits)
    uint8_t hasGroups;
    uint8_t logarithmic;
    uint8_t notched;
    uint8_t sortGroups;
    uint8_t keepEmpty;
};

extern const ProcedureSpec kMultipleComparisonGraphSpec;
extern const GraphProcedureSpec kMultipleComparisonGraph;

// The entry: the menu (no context), a report link (its context) or the
// family's script command (fromScript).
void RunMultipleComparisonGraph(bool fromScript, const ReportLinkContext* prefilled);
HWND RerunMultipleComparisonGraph(SavedAnalysis*& item, bool edit);
void RegisterMultipleComparisonGraph();
// The registry's forms of the entry.
void RunMultipleComparisonGraphEntry(bool fromScript, int32_t variant);
void RunMultipleComparisonGraphFromLink(ReportLinkContext& context);

bool AskMultipleComparisonGraphVariables(MultipleComparisonGraphRecord& r);
// Reads the rows into work vectors 1 and 2 and builds the group list;
// false when nothing is to be shown (a page of its own, memory, Stop).
bool ReadMultipleComparisonGraphData(MultipleComparisonGraphRecord& r);
// A new group at the end of the list; none when memory ran out.
ComparisonGroup* AddComparisonGroup(MultipleComparisonGraphRecord& r, double value, WideView rawText, WideView label);
bool ComputeMultipleComparisonGraph(MultipleComparisonGraphRecord& r);
HWND CreateMultipleComparisonGraphWindow(MultipleComparisonGraphRecord*& r, GraphRecord*& graph);
void CreateMultipleComparisonGraphItem(const MultipleComparisonGraphRecord& r, SavedAnalysis*& item);
void StoreMultipleComparisonGraphAnalysis(WideSpan name, uint8_t* block, const MultipleComparisonGraphRecord& r);
void FreeMultipleComparisonGraphRecords(void* record);

// The window's callbacks.
void DrawMultipleComparisonGraph(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view);
void SetMultipleComparisonGraphTitles(void* record, GraphRecord* graph);
HWND WriteMultipleComparisonGraphInfo(HWND window, void* record);
bool ShowMultipleComparisonGraphPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view,
                                      int32_t x, int32_t y);

// The groups in the order of a stable sort on the keys: by value when
// numeric, else by label ignoring case. False when the user stopped.
bool OrderComparisonGroups(MultipleComparisonGraphRecord& r, bool numeric);
