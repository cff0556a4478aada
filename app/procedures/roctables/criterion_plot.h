// The plot versus criterion values as a procedure: the menu command (the
// variables dialog of kind 35: the diagnostic variable, the
// classification, the filter, the plot kind, the confidence display, the
// log, relative-costs and sample-prevalence flags, four prevalences and
// four costs), the graph window over the computation of
// criterion_plot_compute and the callbacks of criterion_plot_graph, the
// saved analysis of type 574 and its re-run. No script keyword reaches it.
// The confidence display, the plot kind and the two flags are remembered
// between runs; costs and prevalences are not.
#pragma once

#include <cstdint>

#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "app/procedures/roctables/criterion_plot_compute.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kCriterionPlotType = 574;
constexpr int32_t kCriterionPlotDialogKind = 35;
constexpr int32_t kCriterionPlotHelpId = 593;

// Offsets of the 44,744-byte block (zero elsewhere): names UTF-16 in 264
// units, the graph record at 33,112. The prevalences are the user's, in
// ascending order, kMissingReal when empty.
namespace CriterionPlotBlob {
constexpr uint32_t Variable = 0;
constexpr uint32_t Filter = 528;
constexpr uint32_t Classification = 1056;
constexpr uint32_t Coding = 31944; // 1,032 bytes (value_coding_block.h)
constexpr uint32_t Prevalence1 = 32976;
constexpr uint32_t Prevalence2 = 32984;
constexpr uint32_t Prevalence3 = 32992;
constexpr uint32_t Prevalence4 = 33000;
constexpr uint32_t FalsePositiveCost = 33008;
constexpr uint32_t FalseNegativeCost = 33016;
constexpr uint32_t TruePositiveCost = 33024;
constexpr uint32_t TrueNegativeCost = 33032;
constexpr uint32_t ConfidenceDisplay = 33048;
constexpr uint32_t PlotKind = 33052;
constexpr uint32_t LogTransform = 33092;
constexpr uint32_t RelativeCosts = 33093;
constexpr uint32_t IncludeSamplePrevalence = 33094;
constexpr uint32_t Graph = 33112;
} // namespace CriterionPlotBlob

extern const ProcedureSpec kCriterionPlotSpec;
extern const GraphProcedureSpec kCriterionPlotGraph;

// A record as a run starts it; none after the out-of-memory message.
void NewCriterionValuesPlotRecord(CriterionPlotParams*& p);
// Frees the points and the record (the window's free callback); none is
// ignored.
void FreeCriterionValuesPlotRecords(void* p);

// The menu entry.
void RunCriterionValuesPlot();
// The dialog step; false when the user cancelled.
bool AskCriterionValuesPlotVariables(CriterionPlotParams& p);
// The window over a computed record, which owns record (cleared here) and
// graph record; none for no record or one not computed.
HWND CreateCriterionValuesPlotWindow(CriterionPlotParams*& p, GraphRecord*& graph);
// The saved item of a computed record (type 574, kind 1); none without
// memory.
void NewCriterionValuesPlotSavedItem(const CriterionPlotParams& p, SavedAnalysis*& item);
// The record into the block (the graph's part left as it was) and its
// name (at most 255 characters): the diagnostic variable " - " the plot
// kind's caption, and ", " the filter when its label is not empty.
void StoreCriterionValuesPlotBlob(WideSpan name, uint8_t* block, const CriterionPlotParams& p);
// The re-run of a saved item of type 574: the window, or none (the item
// then freed, its pointer none).
HWND RerunCriterionValuesPlot(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 574.
void RegisterCriterionValuesPlot();
