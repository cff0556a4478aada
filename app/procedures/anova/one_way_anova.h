// The One-way analysis of variance: the means of one numeric data variable
// compared across the groups of a factor (numbers or texts). The report
// gives the sample size, Levene's test for equal variances (the analysis of
// variance of the absolute deviations from the group means), the analysis
// of variance with its F-test, the groups with their means and SDs and,
// when the F-test is significant, one post-hoc method's pairwise
// comparisons (one_way_anova_groups.h), then a normality test of the
// residuals and the save-residuals link.
//
// Groups are numbered 0, 1, 2 ... in the order their factor values first
// appear; a numeric key matches an equal number, a text key (upper-cased
// and trimmed; an empty text skips the row) a label equal to it ignoring
// case. The lookup goes through an index, so a factor of one group per row
// reads in one pass.
//
// Work vectors, for case i = 1..n in row order: 1 the group index, 2 the
// value (its base-10 logarithm under the log option), 3 the absolute
// residual, 4 the residual (value minus its group mean); WorkRowNumbers the
// worksheet row of the case.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kOneWayAnovaType = 380;
constexpr int32_t kOneWayAnovaDialogKind = 7;
constexpr int32_t kOneWayAnovaReportId = 1190;
constexpr int32_t kOneWayAnovaHelpId = 241;
constexpr int32_t kOneWayAnovaWidth = 500;

// The post-hoc methods.
constexpr int32_t kStudentNewmanKeuls = 0;
constexpr int32_t kTukeyKramer = 1;
constexpr int32_t kScheffe = 2;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace OneWayAnovaBlob {
constexpr uint32_t DataVariable = 0; // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Factor = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Alpha = 32976;         // f64
constexpr uint32_t PostHocMethod = 33048; // i32
constexpr uint32_t NormalityTest = 33052; // i32
constexpr uint32_t LogTransformation = 33092; // u8
} // namespace OneWayAnovaBlob

// One distinct factor value.
struct OneWayAnovaGroup {
    double key;  // the number; kMissingReal for a text key
    double sum;
    double mean;
    double ss;   // sum of squared deviations from the mean
    OneWayAnovaGroup* next;
    int32_t count;
    int32_t rankByMean; // 1 for the largest mean
    int32_t position;   // 1-based place in the order of the keys
    int32_t index;      // 0-based order of first appearance
    WCHAR* label;       // zero-terminated, owned by the group; none until a numeric key is named
    bool textKey;
};

struct OneWayAnovaGroupSummary {
    double mean;
    double meanAbsoluteDeviation;
    int32_t count;
    OneWayAnovaGroup* group;
};

struct OneWayAnovaParameters {
    OneWayAnovaGroupSummary* groupSummaries; // k, by group index
    OneWayAnovaGroup* groups;                // the k nodes, by group index
    int32_t groupCapacity;
    OneWayAnovaGroup* groupList;             // head of the list of the nodes
    double alpha;
    double criticalValue; // q or the Scheffe F of the current comparison
    double msBetween, msWithin; // of the analysis of variance (0 when it has none)
    double p;                   // the F-test's P (0 when not computed)
    double f;
    double ssBetween, ssWithin, ssTotal;
    double grandSum, grandMean;
    double sumAbsoluteDeviations;
    double leveneSsBetween, leveneSsWithin, leveneGrandMean, leveneSsTotal;
    double leveneF, leveneP; // kMissingReal without Levene's test
    double residualSd;       // kMissingReal when MS within is not formed
    int32_t k;
    int32_t n;
    int32_t postHocMethod; // kStudentNewmanKeuls, kTukeyKramer, kScheffe
    int32_t normalityTest; // 0 none, 1..5
    WCHAR dataVariable[kNameCapacity];
    WCHAR factor[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR workText[kNameCapacity];
    WCHAR residualsFile[kPathCapacity + 1];
    WCHAR linkContext[kPathCapacity + 1];
    uint8_t allKeysNumeric;
    uint8_t logTransformation;
    uint8_t footnoteA;
    bool fTestComputed;
    bool leveneComputed;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kOneWayAnovaSpec;

// Run entry: menu command (dialog first) or script line "ANOVA".
void RunOneWayAnova(bool fromScript);
// Re-run of a saved item of type 380: the results window, or none.
HWND RerunOneWayAnova(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 380.
void RegisterOneWayAnova();

// The dialog step (variables dialog kind 7): false when the user cancelled.
bool AskOneWayAnovaVariables(OneWayAnovaParameters& params);
// The saved item of the result; none when memory ran out.
void CreateOneWayAnovaSavedItem(const OneWayAnovaParameters& params, SavedAnalysis*& item);
// The names, options and log flag into the block and the item's title.
void StoreOneWayAnovaParameters(WideSpan title, uint8_t* block, const OneWayAnovaParameters& params);
// The rows into the work vectors and the groups; false for an empty data
// variable or factor, after the invalid-row page of a value the logarithm
// cannot take, when memory ran out (after the message) and on Esc.
bool ReadOneWayAnovaData(OneWayAnovaParameters& params);
// Reads and computes the group statistics, Levene's test and the analysis
// of variance; false when there is no report (a short page of its own, no
// data, Esc).
bool ComputeOneWayAnova(OneWayAnovaParameters& params);
// The body of the report, between BeginReport and EndReport; a Stop ends
// the page where it stands.
void WriteOneWayAnovaReport(OneWayAnovaParameters& params);
// Releases the nodes with their labels.
void FreeOneWayAnovaGroups(OneWayAnovaParameters& params);
// Releases the summaries and the groups (the record itself is the
// lifecycle's).
void FreeOneWayAnovaRecords(OneWayAnovaParameters& params);

// Whether the last run from the menu confirmed its dialog.
bool LastOneWayAnovaDialogConfirmed();
