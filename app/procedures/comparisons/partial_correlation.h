// Partial correlation: the correlation of X and Y with up to 24 control
// variables held constant, from the regression of X on a constant, Y and
// the controls. Its r is Y's t statistic turned into a correlation,
// r = t / sqrt(t^2 + df) with df = n - m - 1 (m: Y and the controls), with
// the t test's two-sided P.
//
// A row is a case when it meets the filter and X, Y and every control give
// a number there. The regressions are solved on the cross-products of the
// centred values with partial pivoting; a pivot below 1e-9 of its column's
// centred sum of squares counts as none, so exactly collinear controls (or
// X or Y without spread) give no r instead of a number made of rounding.
//
// Work vectors: 29 holds X, i = 1..m model variable i (1 is Y), element k
// for case k.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kPartialCorrelationType = 170;
constexpr int32_t kPartialCorrelationDialogKind = 40;
constexpr int32_t kPartialCorrelationReportId = 1885;
// The report id of the invalid-row page that names Y.
constexpr int32_t kPartialCorrelationYInvalidReportId = 1100;
constexpr int32_t kPartialCorrelationHelpId = 781;
constexpr int32_t kPartialCorrelationWidth = 400;
constexpr int32_t kPartialCorrelationControls = 24;
// Y and the controls.
constexpr int32_t kPartialCorrelationModelSlots = kPartialCorrelationControls + 1;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace PartialCorrelationBlob {
constexpr uint32_t VariableY = 0;       // 528 bytes, UTF-16, zero-padded
constexpr uint32_t VariableX = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t FirstControl = 6336; // slot k (0-based) at FirstControl + ControlStride x k
constexpr uint32_t ControlStride = 528;
constexpr uint32_t LogY = 33092;        // u8 each
constexpr uint32_t LogX = 33093;
constexpr uint32_t ListMark = 33105;    // u8, always 1
} // namespace PartialCorrelationBlob

// What the regressions give for Y.
struct PartialCorrelationStatistics {
    double coefficient;   // b1, Y's coefficient in the regression of X
    double standardError; // of b1; 0 when it has none
    double t;             // kMissingReal without a standard error
    double p;             // two-sided; kMissingReal until computed
    double r;             // the partial correlation; kMissingReal when none
    int32_t df;           // n - m - 1
    uint8_t firstSolved;  // the regression of X could be solved
    uint8_t secondSolved; // the regression of Y on the controls could be solved
};

struct PartialCorrelationRecord {
    PartialCorrelationStatistics statistics;
    int32_t caseCount;
    // m: Y and the controls that take part.
    int32_t modelVariableCount;
    WCHAR variableX[kNameCapacity];
    WCHAR variableY[kNameCapacity];
    WCHAR filter[kNameCapacity];
    // The control variables as the dialog, the script or the block gave
    // them (gaps allowed); the block keeps these.
    WCHAR controls[kPartialCorrelationControls][kNameCapacity];
    // The run's model list: Y, then the controls without gaps.
    WCHAR model[kPartialCorrelationModelSlots][kNameCapacity];
    uint8_t logY;
    uint8_t logX;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kPartialCorrelationSpec;

// Run entry: menu command (dialog first) or script line
// "PARTIALCORRELATION".
void RunPartialCorrelation(bool fromScript);
// Re-run of a saved item of type 170: the results window, or none.
HWND RerunPartialCorrelation(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 170.
void RegisterPartialCorrelation();

// The dialog step (the multi-variable dialog kind 40): false when the user
// cancelled.
bool AskPartialCorrelationVariables(PartialCorrelationRecord& record);
// The saved item of the result; none when memory ran out.
void CreatePartialCorrelationItem(const PartialCorrelationRecord& record, SavedAnalysis*& item);
// The names, controls and flags into the block and the item's name.
void StorePartialCorrelationParameters(WideSpan name, uint8_t* block, const PartialCorrelationRecord& record);
// Reads the cases and computes; false when the user stopped it or after it
// wrote an invalid-row or no-data page, true otherwise (also with nothing
// to compute).
bool ComputePartialCorrelation(PartialCorrelationRecord& record);
// The regressions over the m model variables of n cases in the work
// vectors; false only on a stop.
bool ComputePartialCorrelationStatistics(int32_t m, int32_t n, PartialCorrelationStatistics& statistics);
// Solves the k x k system a x = b in place (a row by row, k columns) by
// Gaussian elimination with partial pivoting; false when a pivot falls
// below 1e-9 of its column's scale (scale[j], the centred sum of squares
// of unknown j).
bool SolvePartialCorrelationSystem(double* a, double* b, int32_t k, const double* scale, double* solution);
// The body of the report, between BeginReport and EndReport.
void WritePartialCorrelationReport(PartialCorrelationRecord& record);

// Whether the last run from the menu confirmed its dialog.
bool LastPartialCorrelationDialogConfirmed();
