// ROC curve analysis as a procedure: the run from the menu (the
// single-variable dialog of kind 17 with its advanced bootstrap
// sub-dialog) or the script line "ROCC", the saved analysis of type 561
// and its re-run, over the computation and the report of
// roc_curve_analysis_compute and roc_curve_analysis_report.
//
// With the graph switched on a run opens the curve's graph window
// (roc_curve_analysis_graph.h) after the report; the window keeps the
// record, its graph record and the graph item.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/procedures/roctables/roc_curve_analysis_compute.h"
#include "platform/types.h"

struct GraphRecord;
struct ProcedureSpec;

constexpr uint32_t kRocCurveAnalysisType = 561;
constexpr int32_t kRocCurveAnalysisDialogKind = 17;
constexpr int32_t kRocCurveAnalysisHelpId = 38;
constexpr uint32_t kRocCurveAnalysisBlockSize = 44744;
constexpr int32_t kRocCurveAnalysisBlockVersion = 2;
constexpr int32_t kRocDefaultSeed = 978;

// Offsets of the 44,744-byte block (zero elsewhere): names UTF-16 in 264
// units, flags bytes 0/1, integers 32-bit, reals 64-bit, little-endian.
namespace RocCurveAnalysisBlob {
constexpr uint32_t Variable = 0;
constexpr uint32_t Filter = 528;
constexpr uint32_t Classification = 1056;
// The classification's coding in 1,032 bytes around the version: 6 values
// (f64), the value and text counts (i32), 6 value codes and 6 text codes
// (u8), 6 texts of 80 units.
constexpr uint32_t Coding = 31944;
constexpr uint32_t CodingSize = 1032;
constexpr uint32_t Version = 32828;  // 2; blocks of version 1 or less hold no seed
constexpr uint32_t PrevalencePercent = 32976;
constexpr uint32_t CostFalsePositive = 32984;
constexpr uint32_t CostFalseNegative = 32992;
constexpr uint32_t CostTruePositive = 33000;
constexpr uint32_t CostTrueNegative = 33008;
constexpr uint32_t AreaMethod = 33048;
constexpr uint32_t AreaCiMethod = 33052;
constexpr uint32_t Replications = 33056;
constexpr uint32_t PrevalenceSource = 33060;
constexpr uint32_t Seed = 33064;
constexpr uint32_t ShowGraph = 33092;
constexpr uint32_t ListAllCriterionValues = 33094;
// Read only, from older blocks: the prevalence taken from the sample.
constexpr uint32_t OlderSamplePrevalence = 33095;
constexpr uint32_t GraphConfidenceBands = 33096;
constexpr uint32_t SensSpecCiOff = 33097;   // stored inverted
constexpr uint32_t LikelihoodRatioCi = 33098;
constexpr uint32_t PredictiveValueCi = 33099;
constexpr uint32_t CriterionListOff = 33100; // stored inverted
constexpr uint32_t MarkPoints = 33101;
constexpr uint32_t BootstrapYouden = 33102;
constexpr uint32_t SummaryTable = 33103;
constexpr uint32_t OptimalCost = 33104;
// The graph's GraphRecord (11,632 bytes); its 32-bit field at 38,380 is 0
// while no graph was stored.
constexpr uint32_t Graph = 33112;
constexpr uint32_t GraphStoredMark = 38380;
} // namespace RocCurveAnalysisBlob

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kRocCurveAnalysisSpec;

// Run entry: menu command (dialog first) or script line "ROCC".
void RunRocCurveAnalysis(bool fromScript);
// The dialog step (kind 17): false when the user cancelled, the remembered
// bootstrap settings then as they were before the dialog.
bool AskRocCurveAnalysisVariables(RocAnalysisParameters& p);
// Re-run of a saved item of type 561: the results window, or none (the
// item then stays with the caller).
HWND RerunRocCurveAnalysis(SavedAnalysis*& item, bool withDialog);
// The report of a re-run, over the item the page takes: its window or none.
HWND WriteRecalledRocCurveAnalysisReport(RocAnalysisParameters& p, SavedAnalysis* item);
// The test item of a result and the graph item, a copy of it with its own
// block (kind 1); either none when memory ran out.
void CreateRocCurveAnalysisItems(const RocAnalysisParameters& p, SavedAnalysis*& testItem, SavedAnalysis*& graphItem);
// The record into the block (kRocCurveAnalysisBlockSize bytes), leaving the
// graph's area as it was.
void StoreRocCurveAnalysisSettings(uint8_t* block, const RocAnalysisParameters& p);
// Files the re-run handler under type 561.
void RegisterRocCurveAnalysis();
// A record as a run starts it (the remembered settings and the defaults);
// none, after the out-of-memory message, when memory ran out.
void NewRocCurveAnalysisRecord(RocAnalysisParameters*& p);
// Frees the record and its curve.
void FreeRocCurveAnalysisRecords(RocAnalysisParameters*& p);

// The graph window the last run or re-run opened, or none.
HWND LastRocCurveAnalysisGraph();

// Whether the last run from the menu confirmed its dialog.
bool LastRocCurveAnalysisDialogConfirmed();
