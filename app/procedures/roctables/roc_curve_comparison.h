// The comparison of ROC curves as a procedure: the run from the menu (the
// variables dialog of kind 16) or the script line "COMPAREROCC", the saved
// analysis of type 581 and its re-run, over the computation and the report
// of roc_curve_comparison_compute and roc_curve_comparison_report.
//
// With the graph switched on a run opens the curves' graph window
// (roc_curve_comparison_graph.h) after the report; the window keeps the
// record, its graph record and the graph item. Without it the run leaves
// the report's item only.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/procedures/roctables/roc_curve_comparison_compute.h"
#include "platform/types.h"

struct GraphRecord;
struct ProcedureSpec;

constexpr uint32_t kRocCurveComparisonType = 581;
constexpr int32_t kRocCurveComparisonDialogKind = 16;
constexpr int32_t kRocCurveComparisonHelpId = 249;
constexpr uint32_t kRocCurveComparisonBlockSize = 44744;

// Offsets of the 44,744-byte block (zero elsewhere): names UTF-16 in 264
// units, flags bytes 0/1, integers 32-bit, little-endian.
namespace RocCurveComparisonBlob {
constexpr uint32_t FirstVariable = 0; // slot s at FirstVariable + VariableStride x s
constexpr uint32_t VariableStride = 528;
constexpr uint32_t Filter = 3168;
constexpr uint32_t Classification = 3696;
constexpr uint32_t Coding = 31944; // 1,032 bytes (value_coding_block.h)
constexpr uint32_t StandardErrorMethod = 33048;
constexpr uint32_t IntervalMethod = 33052;
constexpr uint32_t ShowGraph = 33092;
constexpr uint32_t MarkPoints = 33093;
// The graph's GraphRecord (11,632 bytes); its 32-bit field at 38,380 is 0
// while no graph was stored.
constexpr uint32_t Graph = 33112;
constexpr uint32_t GraphStoredMark = 38380;
} // namespace RocCurveComparisonBlob

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kRocCurveComparisonSpec;

// Run entry: menu command (dialog first) or script line "COMPAREROCC".
void RunRocCurveComparison(bool fromScript);
// The dialog step (kind 16): false when the user cancelled.
bool AskRocCurveComparisonVariables(RocComparisonParameters& p);
// The report's item of a result and the graph item, a copy of it with its
// own block (kind 1); either none when memory ran out.
void CreateRocCurveComparisonItems(const RocComparisonParameters& p, SavedAnalysis*& first, SavedAnalysis*& second);
// The record into the block (kRocCurveComparisonBlockSize bytes), leaving
// the graph's area as it was, and the item's name into name.
void StoreRocCurveComparisonSettings(WideSpan name, uint8_t* block, const RocComparisonParameters& p);
// Re-run of a saved item of type 581: the window opened last (the graph's
// when it opens), or none (the item then freed or left with the caller).
HWND RerunRocCurveComparison(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 581.
void RegisterRocCurveComparison();
// Frees the curve records, the order arrays and the record; nothing for
// none.
void FreeRocCurveComparisonRecords(RocComparisonParameters*& p);
// The graph window's free callback.
void FreeRocCurveComparisonGraphRecord(void* record);

// The graph window the last run or re-run opened, or none.
HWND LastRocCurveComparisonGraph();
// Whether the last run from the menu confirmed its dialog.
bool LastRocCurveComparisonDialogConfirmed();
