// The Multiple regression procedure: Y on up to 24 independent variables
// (multiple_regression_fit.h), its report (multiple_regression_report.h),
// from the menu (the multi-variable dialog of kind 14), a script line
// "MULTIREGRESSION" or a saved analysis of type 280.
//
// The saved block is a stored format (33,112 bytes, names as UTF-16 fields
// of 264 units); two layouts, told apart by the byte at LayoutMark: 1 the
// current one, 0 an older one with at most six independent variables, the
// criterion after them and no weights.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/regression/multiple_regression_fit.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kMultipleRegressionType = 280;
constexpr int32_t kMultipleRegressionDialogKind = 14;
constexpr int32_t kMultipleRegressionHelpId = 169;

namespace MultipleRegressionBlock {
constexpr uint32_t Dependent = 0;
constexpr uint32_t Filter = 528;
constexpr uint32_t Weights = 1056;
constexpr uint32_t FirstVariable = 6336; // variable i (1..24) at 6336 + 528 (i - 1)
constexpr uint32_t VariableStride = 528;
constexpr uint32_t PEnter = 32976;   // f64
constexpr uint32_t PRemove = 32984;  // f64
constexpr uint32_t Method = 33048;   // i32
constexpr uint32_t Normality = 33052; // i32
constexpr uint32_t ShowVif = 33092;  // u8
constexpr uint32_t ShowCorrelations = 33093; // u8
constexpr uint32_t LayoutMark = 33105; // u8: 1, or 0 in the older layout
// The older layout: variable i (1..6) at 528 i, the criterion at 3696.
constexpr uint32_t OlderFilter = 3696;
constexpr int32_t OlderVariables = 6;
} // namespace MultipleRegressionBlock

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kMultipleRegressionSpec;

// Run entry: menu command (dialog first) or script line.
void RunMultipleRegression(bool fromScript);
// The dialog step: false when the user cancelled.
bool AskMultipleRegressionVariables(MultipleRegressionParameters& params);
// The saved item of the result; none when memory ran out.
void NewMultipleRegressionSavedAnalysis(const MultipleRegressionParameters& params, SavedAnalysis*& item);
// The names and options into the block (current layout) and the item's
// title (up to 255 characters).
void StoreMultipleRegressionSettings(WideSpan title, uint8_t* block, const MultipleRegressionParameters& params);
// Re-run of a saved item of type 280: the results window, or none.
HWND RerunMultipleRegression(SavedAnalysis*& item, bool ask);
// Files the re-run handler under type 280.
void RegisterMultipleRegression();
