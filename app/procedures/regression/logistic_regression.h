// Logistic regression and probit regression as procedures: the run from
// the menu (the multi-variable dialog of kind 22, or the variables dialog
// of kind 51) or the script lines "LOGISTICREGRESSION" and
// "PROBITREGRESSION", the saved analyses of types 285 and 1140 and their
// re-runs, over the computation (logistic_computation.h) and the report
// (logistic_report.h).
//
// The saved block is a stored format of 44,744 bytes: the parameter area
// (names as UTF-16 fields of 264 units, the dependent variable's coding,
// the options), then the graph's GraphRecord. Two layouts, told apart by
// the byte at LayoutMark: 1 the current one, 0 an older one (logistic
// only) with six independent variables in the slots after the dependent
// variable and the filter after them.
//
// After the report a run with one design column (logistic) or any probit
// run opens the dose-response graph (dose_response_graph.h) when showGraph
// is set and a script line did not say "no graph"; the report's item
// keeps the graph record as the window started it. A re-run opens the
// graph with its stored scales (set up again after an edit).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/regression/logistic_parameters.h"
#include "platform/types.h"

struct GraphRecord;
struct ProcedureSpec;

constexpr uint32_t kLogisticRegressionType = 285;
constexpr uint32_t kProbitRegressionType = 1140;
constexpr int32_t kLogisticDialogKind = 22;
constexpr int32_t kProbitDialogKind = 51;
constexpr int32_t kLogisticHelpId = 246;
constexpr int32_t kProbitHelpId = 825;
constexpr uint32_t kLogisticBlockSize = 44744;

namespace LogisticRegressionBlock {
constexpr uint32_t Dependent = 0;
constexpr uint32_t Filter = 528;
constexpr uint32_t Responses = 4224;
constexpr uint32_t FirstVariable = 6336; // variable i (1..24) at 6336 + 528 (i - 1)
constexpr uint32_t VariableStride = 528;
// The dependent variable's coding in 1,032 bytes: 6 values (f64), the
// value and text counts (i32), 6 value codes and 6 text codes (u8), 6
// texts of 80 units, 4 zero bytes.
constexpr uint32_t Coding = 31944;
constexpr uint32_t CodingSize = 1032;
constexpr uint32_t PEnter = 32976;    // f64
constexpr uint32_t PRemove = 32984;   // f64
constexpr uint32_t Cutoff = 32992;    // f64
constexpr uint32_t Method = 33048;    // i32
constexpr uint32_t IsProbit = 33052;  // i32
constexpr uint32_t ProbitLink = 33056; // i32
constexpr uint32_t DialogChoice = 33064; // i32
constexpr uint32_t ReferenceIsFirst = 33092; // u8
constexpr uint32_t ShowGraph = 33093; // u8
constexpr uint32_t LogDose = 33094;   // u8
constexpr uint32_t CaseData = 33095;  // u8
constexpr uint32_t KeepPlotData = 33096; // u8
constexpr uint32_t LayoutMark = 33105; // u8: 1, or 0 in the older layout
constexpr uint32_t Graph = 33112;     // the GraphRecord, 11,632 bytes
// The older layout: variable i (1..6) at 528 i, the filter at 3696.
constexpr uint32_t OlderFilter = 3696;
constexpr int32_t OlderVariables = 6;
} // namespace LogisticRegressionBlock

// Their descriptors on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kLogisticRegressionSpec;
extern const ProcedureSpec kProbitRegressionSpec;

// Run entries: menu command (dialog first) or script line.
void RunLogisticRegression(bool fromScript);
void RunProbitRegression(bool fromScript);
// The dialog steps: false when the user cancelled. After OK the remembered
// settings hold the choices, the record the dependent variable's coding.
bool AskLogisticRegressionVariables(LogisticParameters& params);
bool AskProbitRegressionVariables(LogisticParameters& params);
// The saved items of a finished run: the first always (none when memory ran
// out), the second, for the graph window, when count is 2 or more.
void CreateLogisticRegressionItems(int32_t count, const LogisticParameters& params, SavedAnalysis*& first,
                                   SavedAnalysis*& second);
// The block (current layout; the graph's area left as it is) and the
// item's name (at most capacity characters).
void StoreLogisticRegressionSettings(WideSpan name, uint8_t* block, const LogisticParameters& params);
// Re-runs of saved items of types 285 and 1140: the window opened last, or
// none (the item then stays with the caller).
HWND RerunLogisticRegression(SavedAnalysis*& item, bool withDialog);
HWND RerunProbitRegression(SavedAnalysis*& item, bool withDialog);
// Files both re-run handlers.
void RegisterLogisticRegression();

// Whether a run of the record would open the dose-response graph.
bool WantsLogisticRegressionGraph(const LogisticParameters& params);
