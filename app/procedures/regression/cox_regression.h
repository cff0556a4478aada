// The Cox proportional-hazards regression procedure: survival time, 0/1 end
// point and up to 24 covariates (cox_data.h, cox_fit.h, cox_computation.h),
// its report (cox_report.h), from the menu (the multi-variable dialog of
// kind 31), a script line "COXREGRESSION" or a saved analysis of type 1030.
//
// The saved block is a stored format of 44,744 bytes: the parameter area
// (names as UTF-16 fields of 264 units, the end point's coding, the
// options) and the survival graph's GraphRecord from GraphRecord. Two
// layouts, told apart by the byte at LayoutMark: 1 the current one, 0 an
// older one with at most six covariates and the filter and curve factor
// after them.
//
// A finished run makes two saved items: the first goes with the report,
// the second with the survival graph's window (cox_graph.h), which opens
// after the report when the model was fitted and a script line did not
// say "no graph"; the first block then keeps the graph record as the
// window started it. A re-run opens the graph with its stored scales (set
// up again after an edit) and answers the graph's window.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/procedures/regression/cox_data.h"
#include "platform/types.h"

struct GraphRecord;
struct ProcedureSpec;

constexpr uint32_t kCoxRegressionType = 1030;
constexpr int32_t kCoxRegressionDialogKind = 31;
constexpr int32_t kCoxRegressionHelpId = 566;
constexpr uint32_t kCoxRegressionBlockSize = 44744;
constexpr int32_t kCoxRegressionReportWidth = 580;

namespace CoxRegressionBlock {
constexpr uint32_t Time = 0;
constexpr uint32_t Endpoint = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t CurveFactor = 1584;
constexpr uint32_t FirstCovariate = 6336; // covariate i (1..24) at 6336 + 528 (i - 1)
constexpr uint32_t NameStride = 528;
constexpr uint32_t EndpointCoding = 31944; // 1,032 bytes
constexpr uint32_t PEnter = 32976;         // f64
constexpr uint32_t PRemove = 32984;        // f64
constexpr uint32_t Method = 33048;         // i32
constexpr uint32_t ReferenceIsFirst = 33092;          // u8
constexpr uint32_t PlotHundredMinusSurvival = 33093;  // u8
constexpr uint32_t LayoutMark = 33105;     // u8: 1, or 0 in the older layout
constexpr uint32_t Graph = 33112;          // the GraphRecord, 11,632 bytes
// The older layout: covariate i (1..6) at 528 (i + 1), then the filter
// and the curve factor.
constexpr int32_t OlderCovariates = 6;
constexpr uint32_t OlderFilter = 4224;
constexpr uint32_t OlderCurveFactor = 4752;
} // namespace CoxRegressionBlock

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kCoxRegressionSpec;

// Run entry: menu command (dialog first) or script line.
void RunCoxRegression(bool fromScript);
// The dialog step: false when the user cancelled; after OK the end point's
// coding from its properties and the remembered options written back.
bool AskCoxRegressionVariables(CoxParameters& params);
// The two saved items of a finished run, the second a copy of the first
// with its own block; either is none when memory ran out.
void CreateCoxSavedAnalyses(const CoxParameters& params, SavedAnalysis*& first, SavedAnalysis*& second);
// The names, the coding and the options into the block (current layout),
// and the item's name (at most 255 characters): the end point's label,
// " (" time label ")" when the time has a label, then ", " filter.
void StoreCoxRegressionSettings(WideSpan name, uint8_t* block, const CoxParameters& params);
// Re-run of a saved item of type 1030: the window of its page, or none.
HWND RerunCoxRegression(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 1030.
void RegisterCoxRegression();
