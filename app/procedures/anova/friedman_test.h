// The Friedman test: k related samples, the k variables measured on the
// same cases (worksheet rows), compared by the ranks of each case's values
// among themselves (ties sharing the average of their ranks). The report
// gives the case counts, each variable's minimum, quartiles, median and
// maximum, the test in Conover's F form (the chi-squared form when the F
// form has no denominator), and, when P < 1.1 x alpha, the variables whose
// rank sums differ by more than Conover's critical difference.
//
// A row is a case when it meets the filter and every variable gives a
// number there; a row with any other value is left out of all variables.
// The variable slots as chosen may have gaps: the run takes the non-empty
// ones in their order, and the saved block keeps the slots as they were.
//
// Work vectors: j = 1..k the values of variable j, case by case, then their
// ranks within the case; 28 and 29 one case's values and ranks while
// ranking, 29 one variable's sorted values for its summary.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kFriedmanType = 425;
constexpr int32_t kFriedmanDialogKind = 36;
constexpr int32_t kFriedmanReportId = 1878;
constexpr int32_t kFriedmanHelpId = 715;
constexpr int32_t kFriedmanWidth = 520;
constexpr int32_t kFriedmanVariableSlots = 24;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace FriedmanBlob {
constexpr uint32_t Filter = 0;            // 528 bytes, UTF-16, zero-padded
constexpr uint32_t FirstVariable = 6336;  // slot i at FirstVariable + VariableStride x i
constexpr uint32_t VariableStride = 528;
constexpr uint32_t Alpha = 32976;         // f64
constexpr uint32_t ListMark = 33105;      // u8, always 1
} // namespace FriedmanBlob

// One variable of the run, in the order of the used slots.
struct FriedmanVariable {
    double minimum, maximum, median, p25, p75;
    double rankSum; // R, the sum of its ranks over the cases
    int32_t slot;   // 0-based slot of its name
};

struct FriedmanParameters {
    double alpha;
    FriedmanVariable variables[kFriedmanVariableSlots]; // k used
    WCHAR names[kFriedmanVariableSlots][kNameCapacity];  // the slots as chosen
    WCHAR filter[kNameCapacity];
    double a;  // the sum of the squared ranks
    double b;  // the sum of (R - n(k + 1) / 2)^2 over the variables
    double c;  // n k (k + 1)^2 / 4
    double t1; // the chi-squared form
    double t2; // Conover's F form; kMissingReal when n(k - 1) = T1
    double p;  // of T2, or of T1 when T2 is missing; kMissingReal without a test
    double criticalDifference; // of rank sums; kMissingReal when no comparison is made
    int32_t rows;          // in the worksheet
    int32_t selectedRows;  // meeting the filter
    int32_t n;             // cases
    int32_t k;             // variables
    bool tested;           // A > C: the ranks vary within some case
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kFriedmanSpec;

// Run entry: menu command (dialog first) or script line "FRIEDMAN".
void RunFriedmanTest(bool fromScript);
// Re-run of a saved item of type 425: the results window, or none.
HWND RerunFriedmanTest(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 425.
void RegisterFriedmanTest();

// The dialog step (the multi-variable dialog kind 36): false when the user
// cancelled; on OK alpha is remembered.
bool AskFriedmanVariables(FriedmanParameters& params);
// The saved item of the result; none when memory ran out.
void CreateFriedmanSavedItem(const FriedmanParameters& params, SavedAnalysis*& item);
// The slots, filter and alpha into the block and the item's title.
void StoreFriedmanParameters(WideSpan title, uint8_t* block, const FriedmanParameters& params);
// Reads the cases, summarises each variable, ranks the cases and computes
// the test; false on Esc (no page).
bool ComputeFriedmanTest(FriedmanParameters& params);
// The body of the report, between BeginReport and EndReport.
void WriteFriedmanReport(FriedmanParameters& params);
// The record holds nothing beyond itself; kept as the other modules' step.
void FreeFriedmanRecords(FriedmanParameters& params);

// Whether the last run from the menu confirmed its dialog.
bool LastFriedmanDialogConfirmed();
