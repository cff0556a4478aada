// Cochran's Q test: k related dichotomous variables (every case answers 0
// or 1 to each) compared by their proportions of ones. The report gives the
// case counts, each variable's frequencies, Q with its degrees of freedom
// and P, and, when P < 1.1 x alpha, the pairs whose proportions differ by
// more than the Bonferroni critical difference.
//
// A case is a row that meets the filter and gives 0 or 1 in every variable;
// a blank, a text or another number leaves the row out of every count. The
// slots as chosen may have gaps: the run takes the non-empty ones in their
// order, and the saved block keeps the slots as they were.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kCochranQTestType = 447;
constexpr int32_t kCochranQTestDialogKind = 38;
constexpr int32_t kCochranQTestReportId = 1879;
constexpr int32_t kCochranQTestHelpId = 740;
constexpr int32_t kCochranQTestWidth = 460;
constexpr int32_t kCochranQTestSlots = 24;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace CochranQTestBlob {
constexpr uint32_t Filter = 0;            // 528 bytes, UTF-16, zero-padded
constexpr uint32_t FirstVariable = 6336;  // slot i at FirstVariable + VariableStride x i
constexpr uint32_t VariableStride = 528;
constexpr uint32_t Alpha = 32976;         // f64
constexpr uint32_t ListMark = 33105;      // u8, always 1
} // namespace CochranQTestBlob

// What the run could do with its cases.
enum class CochranOutcome : uint8_t {
    TooFewVariables, // k < 2: nothing to compare
    TooFewCases,     // n < 2: the frequencies only
    Undefined,       // k N = sum of R^2: no case varies across the variables
    Tested,
};

struct CochranQTestItem {
    double ones;       // T
    double proportion; // T / n; kMissingReal when n = 0
    int32_t slot;      // 0-based slot of its name
};

struct CochranQTestRecord {
    double alpha;
    CochranQTestItem items[kCochranQTestSlots]; // k used
    WCHAR names[kCochranQTestSlots][kNameCapacity];
    WCHAR filter[kNameCapacity];
    double sumRowTotalsSquared;    // sum of R^2 over the cases
    double grandTotal;             // N
    double sumColumnTotalsSquared; // sum of T^2 over the variables
    double q, p;                   // kMissingReal without a test
    double criticalDifference;     // of proportions; kMissingReal without a comparison
    int32_t rows;         // in the worksheet
    int32_t selectedRows; // meeting the filter
    int32_t n;            // cases
    int32_t k;            // variables
    CochranOutcome outcome;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kCochranQTestSpec;

// Run entry: menu command (dialog first) or script line "COCHRANQ".
void RunCochranQTest(bool fromScript);
// Re-run of a saved item of type 447: the results window, or none.
HWND RerunCochranQTest(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 447.
void RegisterCochranQTest();
// The dialog step (multi-variable dialog kind 38): false when cancelled;
// on OK alpha is remembered.
bool AskCochranQTestVariables(CochranQTestRecord& record);
// The saved item of the result; none when memory ran out.
void MakeCochranQTestItem(const CochranQTestRecord& record, SavedAnalysis*& item);
// The slots, filter and alpha into the block and the item's name.
void StoreCochranQTestSettings(WideSpan name, uint8_t* block, const CochranQTestRecord& record);
// Reads the cases and computes the test; false on Esc (no page).
bool ComputeCochranQTest(CochranQTestRecord& record);
// The body of the report, between BeginReport and EndReport.
void WriteCochranQTestReport(CochranQTestRecord& record);
// The record holds nothing beyond itself; kept as the other modules' step.
void FreeCochranQTestRecords(CochranQTestRecord& record);

// Whether the last run from the menu confirmed its dialog.
bool LastCochranQTestDialogConfirmed();
