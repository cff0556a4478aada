// The interactive dot diagram as a procedure: the menu command (the
// variables dialog of kind 34: the diagnostic variable, the
// classification, the filter and the log flag), the graph window over the
// computation of dot_diagram_compute and the callbacks of
// dot_diagram_graph, the saved analysis of type 568 and its re-run. No
// script keyword reaches it, and it writes no report besides the pages of
// its failures.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/roctables/dot_diagram_compute.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kDotDiagramType = 568;
constexpr int32_t kDotDiagramDialogKind = 34;
constexpr int32_t kDotDiagramHelpId = 250;

// Offsets of the 44,744-byte block (zero elsewhere): names UTF-16 in 264
// units, the graph record at 33,112.
namespace DotDiagramBlob {
constexpr uint32_t Variable = 0;
constexpr uint32_t Filter = 528;
constexpr uint32_t Classification = 1056;
constexpr uint32_t Coding = 31944; // 1,032 bytes (value_coding_block.h)
constexpr uint32_t OptimalCriterion = 32976;
constexpr uint32_t LogTransform = 33092;
constexpr uint32_t Graph = 33112;
} // namespace DotDiagramBlob

extern const ProcedureSpec kDotDiagramSpec;
extern const GraphProcedureSpec kDotDiagramGraph;

// A record as a run starts it (no arrays, no line drawn); none after the
// out-of-memory message.
void NewInteractiveDotDiagramRecord(DotDiagramParams*& p);
// Frees the arrays and the record (the window's free callback); none is
// ignored.
void FreeInteractiveDotDiagramRecords(void* p);

// The menu entry.
void RunInteractiveDotDiagram();
// The dialog step; false when the user cancelled.
bool AskInteractiveDotDiagramVariables(DotDiagramParams& p);
// The window over a computed record: the defaults, a new saved item and
// the window, which owns record (cleared here) and graph record; none for
// no record or one not computed.
HWND CreateInteractiveDotDiagramWindow(DotDiagramParams*& p, GraphRecord*& graph);
// The saved item of a computed record (type 568, kind 1, the block
// filled); none without memory.
void NewInteractiveDotDiagramSavedItem(const DotDiagramParams& p, SavedAnalysis*& item);
// The record into the block (kGraphBlobSize bytes, the graph's part left
// as it was) and its name (at most 255 characters): the diagnostic
// variable " - " the classification, and ", " the filter when its label
// is not empty, each by its label.
void StoreInteractiveDotDiagramBlob(WideSpan name, uint8_t* block, const DotDiagramParams& p);
// Keeps the stored value axis while the data fit it; else chooses it anew.
void CheckInteractiveDotDiagramAxis(GraphRecord& graph, DotDiagramParams& p);
// The re-run of a saved item of type 568: the window, or none (the item
// then freed, its pointer none).
HWND RerunInteractiveDotDiagram(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 568.
void RegisterInteractiveDotDiagram();
