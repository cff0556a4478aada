// Cronbach's alpha: the internal consistency of a scale of k items (numeric
// variables measured on the same cases). The report gives alpha with its
// one-sided lower confidence limit and the alpha with each item dropped,
// for the raw items and for the standardized items; optionally the items
// that correlate negatively with the first are reversed first.
//
// A case is a row that meets the filter and gives a number in every item.
// Alpha is missing (shown as "-") where it divides by zero: a scale of one
// item, an item dropped from a scale of two, and totals without variance.
//
// Work vectors: j = 1..k the values of item j, case by case (reversed and
// then standardized in place); 29 the case totals while an alpha is formed,
// 28 the totals of all items of a pass.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kCronbachAlphaType = 530;
constexpr int32_t kCronbachAlphaDialogKind = 39;
constexpr int32_t kCronbachAlphaReportId = 1880;
constexpr int32_t kCronbachAlphaHelpId = 742;
constexpr int32_t kCronbachAlphaWidth = 460;
constexpr int32_t kCronbachAlphaSlots = 24;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace CronbachAlphaBlob {
constexpr uint32_t Filter = 0;            // 528 bytes, UTF-16, zero-padded
constexpr uint32_t FirstVariable = 6336;  // slot i at FirstVariable + VariableStride x i
constexpr uint32_t VariableStride = 528;
constexpr uint32_t ReverseItems = 33092;  // u8
constexpr uint32_t ListMark = 33105;      // u8, always 1
} // namespace CronbachAlphaBlob

struct CronbachAlphaItem {
    double sum;      // then the mean
    double variance;
    double deviation;
    int32_t slot;    // 0-based slot of its name
    uint8_t reversed;
};

// One pass of the alpha tables: alpha, its lower limit and each item's
// alpha without it; kMissingReal where they cannot be formed.
struct CronbachAlphaTables {
    double alpha;
    double lowerLimit;
    double without[kCronbachAlphaSlots];
};

struct CronbachAlphaRecord {
    CronbachAlphaItem items[kCronbachAlphaSlots]; // k used
    WCHAR names[kCronbachAlphaSlots][kNameCapacity];
    WCHAR filter[kNameCapacity];
    CronbachAlphaTables raw;
    CronbachAlphaTables standardized;
    int32_t rows;          // in the worksheet
    int32_t selectedRows;  // meeting the filter
    int32_t n;             // cases
    int32_t k;             // items
    int32_t reversedCount; // items reversed
    int32_t constantCount; // items of variance 0 (no standardized tables)
    uint8_t reverseItems;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kCronbachAlphaSpec;

// Run entry: menu command (dialog first) or script line "CRONBACHALPHA".
void RunCronbachAlpha(bool fromScript);
// Re-run of a saved item of type 530: the results window, or none.
HWND RerunCronbachAlpha(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 530.
void RegisterCronbachAlpha();
// The dialog step (multi-variable dialog kind 39, its first option the
// reversal): false when cancelled; on OK the reversal is remembered.
bool AskCronbachAlphaVariables(CronbachAlphaRecord& record);
// The saved item of the result; none when memory ran out.
void MakeCronbachAlphaItem(const CronbachAlphaRecord& record, SavedAnalysis*& item);
// The slots, filter and reversal into the block and the item's name.
void StoreCronbachAlphaSettings(WideSpan name, uint8_t* block, const CronbachAlphaRecord& record);
// Reads the cases, reverses and standardizes the items and forms both
// passes of the tables; false on Esc (no page).
bool ComputeCronbachAlpha(CronbachAlphaRecord& record);
// The alpha of the items in work vectors 1..k without the excluded one
// (0-based; -1 for none), from the record's variances; kMissingReal where
// it divides by zero. With fullTotals (1-based, the sum of all k items of
// each case) a case's total is that less the excluded item; without, it is
// summed over the included items.
double CronbachAlphaWithout(const CronbachAlphaRecord& record, int32_t excluded, const double* fullTotals = nullptr);
// The body of the report, between BeginReport and EndReport.
void WriteCronbachAlphaReport(CronbachAlphaRecord& record);
// Alpha, its lower limit and the item-dropped table of one pass.
void WriteCronbachAlphaTables(const CronbachAlphaRecord& record, const CronbachAlphaTables& tables);
// The record holds nothing beyond itself; kept as the other modules' step.
void FreeCronbachAlphaRecords(CronbachAlphaRecord& record);

// Whether the last run from the menu confirmed its dialog.
bool LastCronbachAlphaDialogConfirmed();
