// The Responsiveness procedure: two measurements of one quantity, paired
// (two variables read row by row) or independent samples, and three
// standardized indices of the change with bias-corrected and accelerated
// bootstrap intervals: the effect size (the mean difference over the SD of
// the first measurement), the standardized mean difference (over the
// pooled SD sqrt((sd1^2 + sd2^2) / 2)) and, paired only, the standardized
// response mean (over the SD of the differences). The difference is the
// second minus the first measurement, or the first minus the second.
//
// Work vectors: 1 and 2 the two measurements. The parameter record lives
// for one run; a saved analysis keeps its blob.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

#include <cstdint>

constexpr uint32_t kResponsivenessType = 535;
constexpr int32_t kResponsivenessDialogKind = 40;
constexpr int32_t kResponsivenessReportId = 1884;
constexpr int32_t kResponsivenessHelpId = 751;
constexpr int32_t kResponsivenessWidth = 500;
// The indices in the order of the arrays; the third only when paired.
constexpr int32_t kEffectSizeIndex = 0;
constexpr int32_t kStandardizedMeanDifferenceIndex = 1;
constexpr int32_t kStandardizedResponseMeanIndex = 2;

// Offsets of the blob (33,112 bytes, zero elsewhere).
namespace ResponsivenessBlob {
constexpr uint32_t Variable1 = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t Variable2 = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Replications = 33048;     // i32
constexpr uint32_t Seed = 33052;             // i32
constexpr uint32_t Paired = 33092;           // u8
constexpr uint32_t FirstMinusSecond = 33093; // u8
} // namespace ResponsivenessBlob

struct ResponsivenessParams
{
    double mean1, variance1, sd1;
    double mean2, variance2, sd2;
    double meanDifference; // mean1 - mean2 under firstMinusSecond, else mean2 - mean1
    double pooledSd;
    double sdDifferences; // paired only
    // One entry per index (k = 3 paired, 2 otherwise), kMissingReal until
    // the bootstrap gives them; the last entry is spare.
    double estimates[4];
    double centres[4];
    double lowerLimits[4];
    double upperLimits[4];
    int32_t n1, n2;
    WCHAR variable1[kNameCapacity];
    WCHAR variable2[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR linkContextPath[kPathCapacity + 1];
    int32_t bootstrapReplications;
    int32_t bootstrapSeed; // 0: a fresh seed
    bool linksAvailable;
    bool pairedSamples;
    bool firstMinusSecond;
};

// The remembered settings: paired (default true), the replications and
// seed of the bootstrap (1000, 978) and the direction (default second
// minus first): the fields of the options the settings Responsiveness...
// are kept in (the replications and the seed one pair of the options).
struct ResponsivenessSettings
{
    uint8_t* paired;
    uint32_t* bootstrap; // [0] replications, [1] seed
    uint8_t* firstMinusSecond;
};
ResponsivenessSettings GetResponsivenessSettings();

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kResponsivenessSpec;

void RunResponsiveness(bool fromScript);
HWND RerunResponsiveness(SavedAnalysis*& item, bool withDialog);
void RegisterResponsiveness();

// The dialog step: false when the user cancelled.
bool AskResponsivenessVariables(ResponsivenessParams& params);
// Reads the data and runs the bootstrap; false when a page was written
// instead (no data), when reading failed or when the user stopped.
bool ComputeResponsiveness(ResponsivenessParams& params);
// The statistic routine of the bootstrap: context is the record; writes
// the indices in the order above (the third 0 when not paired). The
// observed data (phase 0) also fill the record's means, SDs and
// differences.
void ComputeResponsivenessStatistics(uint8_t phase, void* context, const double* x, const double* y,
                                     uint32_t n1, uint32_t n2, bool& ok, double* statistics);
void WriteResponsivenessReport(ResponsivenessParams& params);
void NewResponsivenessAnalysis(const ResponsivenessParams& params, SavedAnalysis*& item);
void StoreResponsivenessSettings(WideSpan name, uint8_t* blob, const ResponsivenessParams& params);
// Frees the record and clears the pointer.
void FreeResponsivenessRecords(ResponsivenessParams*& params);

bool LastResponsivenessDialogConfirmed();
