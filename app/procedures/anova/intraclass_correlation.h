// The intraclass correlation coefficient: the agreement of two or more
// measurements (raters, methods, repeated readings) of the same subjects,
// each chosen variable one measurement and each accepted worksheet row one
// subject. The report gives the coefficient for single measurements and
// for the average of the k measurements with their 95% intervals, in one
// of three forms: the one-way random-effects model, or the two-way model
// with consistency or with absolute agreement.
//
// A row with any measurement missing is left out. The sums of squares are
// formed from deviations from the grand, column and row means (a second
// pass over the work vectors), so values large against their spread lose
// no digits.
//
// Work vectors: j (1..k) measurement j of subject s = 1..n in row order,
// 29 the subject's mean.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kIntraclassCorrelationType = 505;
constexpr int32_t kIntraclassCorrelationDialogKind = 35;
constexpr int32_t kIntraclassCorrelationReportId = 1874;
constexpr int32_t kIntraclassCorrelationHelpId = 713;
constexpr int32_t kIntraclassCorrelationWidth = 500;
constexpr int32_t kIntraclassVariableSlots = 24;
constexpr int32_t kIntraclassRowMeanVector = 29;
// The model and the type as the record and the remembered settings keep
// them (the script keywords RANDOM and CONSISTENCY give 1).
constexpr int32_t kIntraclassOneWayModel = 1;
constexpr int32_t kIntraclassConsistency = 1;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace IntraclassCorrelationBlob {
constexpr uint32_t Filter = 0;           // 528 bytes, UTF-16, zero-padded
constexpr uint32_t FirstVariable = 6336; // slot i at FirstVariable + VariableStride x i, as chosen
constexpr uint32_t VariableStride = 528;
constexpr uint32_t Model = 33048; // u32
constexpr uint32_t Type = 33052;  // u32
constexpr uint32_t ListMark = 33105; // u8, always 1
} // namespace IntraclassCorrelationBlob

// One measurement (a used slot, in slot order).
struct IntraclassVariableEntry {
    double sum;
    double mean;
    int32_t slot;
};

// The coefficients of one form: the single-measure and average-measures
// values and their bounds (kMissingReal when a bound cannot be formed).
struct IntraclassCoefficients {
    double single, singleLow, singleHigh;
    double average, averageLow, averageHigh;
};

struct IntraclassCorrelationParams {
    double totalCount; // n k
    double ssTotal, ssSubjects, ssMeasurements, ssResidual;
    double grandSum, grandMean;
    double msr, msc, mse, msw; // subjects, measurements, residual, within subjects
    IntraclassCoefficients icc;
    IntraclassVariableEntry measurements[kIntraclassVariableSlots]; // k used
    WCHAR names[kIntraclassVariableSlots][kNameCapacity];           // the slots as chosen
    WCHAR filter[kNameCapacity];
    WCHAR linkContext[kPathCapacity + 1];
    int32_t n; // subjects
    int32_t k; // measurements
    int32_t model; // kIntraclassOneWayModel, else the two-way model
    int32_t type;  // two-way: kIntraclassConsistency, else absolute agreement
    int32_t width;
    int32_t form; // 1 one-way, 2 consistency, 3 absolute agreement
    bool computed; // the coefficients were formed (n >= 2, k >= 2, MSR > 0)
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kIntraclassCorrelationSpec;

// Run entry: menu command (dialog first) or script line "INTRACLASSCC"
// (the remembered model and type, no dialog).
void RunIntraclassCorrelation(bool fromScript);
// Re-run of a saved item of type 505: the results window, or none.
HWND RerunIntraclassCorrelation(SavedAnalysis*& item, bool editFirst);
// Files the re-run handler under type 505.
void RegisterIntraclassCorrelation();

// The dialog step (multi-variable dialog kind 35): false when the user
// cancelled; on OK the model and the type are remembered.
bool AskIntraclassCorrelationVariables(IntraclassCorrelationParams& params);
// The saved item of the run; none when memory ran out.
void MakeIntraclassCorrelationAnalysis(const IntraclassCorrelationParams& params, SavedAnalysis*& item);
// The slots, filter, model and type into the block and the item's title.
void PackIntraclassCorrelationAnalysis(WideSpan title, uint8_t* block, const IntraclassCorrelationParams& params);
// Reads the subjects and computes the mean squares and the coefficients;
// false on Esc (no page).
bool ComputeIntraclassCorrelation(IntraclassCorrelationParams& params);
// The coefficients of a form from the mean squares of n subjects and k
// measurements (k >= 2, n >= 2, MSR > 0).
IntraclassCoefficients IntraclassCoefficientsOf(int32_t form, int32_t n, int32_t k, double msr, double msc,
                                                double mse, double msw);
// The body of the report, between BeginReport and EndReport.
void WriteIntraclassCorrelationReport(IntraclassCorrelationParams& params);
// The results table of a form.
void WriteIntraclassCorrelationTable(int32_t form, const IntraclassCoefficients& icc, int32_t width);
void FreeIntraclassCorrelationRecords(IntraclassCorrelationParams& params);

// Whether the last run from the menu confirmed its dialog.
bool LastIntraclassCorrelationDialogConfirmed();
