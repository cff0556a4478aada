// The Correlation procedure: Pearson's r between two numeric variables X
// and Y over the cases that have both, with its two-sided P for r = 0 and
// its 95% Fisher-z interval, optionally after base-10 logarithms of either
// variable; the report offers the scatter diagram of the same data.
//
// Work vectors: 1 holds X, 2 holds Y (element i of both is one case). A
// variable without spread has no r: the report then shows n and a warning
// in place of r, P and the interval.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kCorrelationType = 160;
constexpr int32_t kCorrelationDialogKind = 1;
constexpr int32_t kCorrelationReportId = 1100;
constexpr int32_t kCorrelationHelpId = 164;
constexpr int32_t kCorrelationWidth = 360;

// Offsets of the 33,112-byte blob (zero elsewhere).
namespace CorrelationBlob {
constexpr uint32_t VariableX = 0;   // 528 bytes, UTF-16, zero-padded
constexpr uint32_t VariableY = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t LogX = 33092;    // u8 each
constexpr uint32_t LogY = 33093;
} // namespace CorrelationBlob

struct CorrelationParams {
    double r;     // 0 until computed; kMissingReal when no r exists
    double rLow;  // kMissingReal when there is no interval
    double rHigh;
    double t;     // r sqrt(n - 2) / sqrt(1 - r^2); 0 for |r| = 1 or no r
    int32_t n;
    int32_t nSelected;
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    uint8_t logX;
    uint8_t logY;
    WCHAR linkContextPath[kPathCapacity + 1];
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kCorrelationSpec;

// Run entry: menu command (dialog first) or script line.
void RunCorrelation(bool fromScript);
// Re-run of a saved item of type 160: the results window, or none.
HWND RerunCorrelation(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 160.
void RegisterCorrelation();

// The dialog step: false when the user cancelled.
bool AskCorrelationVariables(CorrelationParams& params);
// Reads and computes; false when a page of its own was written instead
// (no data, a value the logarithm cannot take), or the read failed or the
// user stopped.
bool ComputeCorrelation(CorrelationParams& params);
// The body of the report, between BeginReport and EndReport.
void WriteCorrelationReport(CorrelationParams& params);
// The saved item of the result; null when memory ran out.
void NewCorrelationAnalysis(const CorrelationParams& params, SavedAnalysis*& item);
// The names, filter and log flags into the blob and the item's name.
void StoreCorrelationSettings(WideSpan name, uint8_t* blob, const CorrelationParams& params);

// Whether the last run from the menu confirmed its dialog.
bool LastCorrelationDialogConfirmed();
