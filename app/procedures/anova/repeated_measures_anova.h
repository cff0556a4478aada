// The Repeated measures analysis of variance: 2 to 24 variables measured on
// the same subjects, each accepted worksheet row one subject and each
// variable one level of the within-subjects factor. The report gives the
// number of subjects, the sphericity epsilons (Greenhouse-Geisser and
// Huynh-Feldt) and the within-subjects effects uncorrected and corrected
// (repeated_measures_effects.h), then the linear, quadratic and cubic
// trends, the means with their 95% intervals and bars and every pairwise
// comparison with the Bonferroni correction (repeated_measures_means.h).
//
// A row with any variable missing is not used. Every variance is formed
// from deviations from the variables' means (a second pass over the work
// vectors), so values large against their spread lose no digits.
//
// An optional grouping variable adds a between-subjects factor: its rows
// are read and its groups counted here (at most 32, in the order they first
// appear); the computation and the tables of that design are the grouped-
// design hook's (repeated_measures_groups.h, filed from the start).
//
// Work vectors, for subject s = 1..n in row order: j (1..m) variable j's
// value (its base-10 logarithm under the log option), 28 the subject's mean
// over the m variables; WorkGroupBytes[s] the subject's group index.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/statsupport/statistical_tables.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kRepeatedMeasuresAnovaType = 390;
constexpr int32_t kRepeatedMeasuresAnovaDialogKind = 33;
constexpr int32_t kRepeatedMeasuresAnovaReportId = 1195;
constexpr int32_t kRepeatedMeasuresAnovaHelpId = 707;
constexpr int32_t kRepeatedMeasuresAnovaWidth = 700;
constexpr int32_t kRepeatedMeasuresAnovaNarrowWidth = 300;
constexpr int32_t kRepeatedMeasuresMaxVariables = 24;
constexpr int32_t kRepeatedMeasuresMaxGroups = 32;
constexpr int32_t kRepeatedMeasuresSubjectMeanVector = 28;

// Offsets of the 33,112-byte block (zero elsewhere).
namespace RepeatedMeasuresAnovaBlob {
constexpr uint32_t Filter = 0;   // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Grouping = 528;
constexpr uint32_t FirstVariable = 6336; // variable i at 6336 + 528 i, i = 0..23
constexpr uint32_t VariableStride = 528;
constexpr uint32_t LogTransformation = 33092; // u8
constexpr uint32_t LayoutMark = 33105;        // u8, always 1, not read back
} // namespace RepeatedMeasuresAnovaBlob

// One variable (a level of the within-subjects factor).
struct RepeatedMeasuresAnovaVariable {
    double sum;
    double mean;
    double sd;
    double se;
    double ss;    // sum of squared deviations from the mean
    double value; // the current row's value
    bool used;
};

// One distinct value of the grouping variable.
struct RepeatedMeasuresAnovaGroup {
    double key;    // the number; kMissingReal for a text key
    WCHAR* label;  // zero-terminated, owned by the group
    double sum;    // over all the group's observations
    double sumOfSquares;
    double variableSums[kRepeatedMeasuresMaxVariables];
    double variableMeans[kRepeatedMeasuresMaxVariables];
    int32_t variableCounts[kRepeatedMeasuresMaxVariables];
    int32_t subjects;
    int32_t observations;
    int32_t index; // 0-based order of first appearance
    RepeatedMeasuresAnovaGroup* next;
    bool numericKey;
};

// The sums of one pair of variables a < b over the subjects: the
// difference d = value(a) - value(b) summed, and its squared deviations
// from the mean difference summed.
struct RepeatedMeasuresPairSums {
    double sum;
    double ss;
};

// One trend contrast: each subject's score is the sum of coefficient x
// value over the variables.
struct RepeatedMeasuresTrend {
    double score; // the current row's
    double sum;
    double ss; // squared deviations of the scores from their mean
    bool available;
};

struct RepeatedMeasuresAnovaParameters {
    double observations; // N, subjects x variables
    double ssTotal;
    double ssSubjects;  // with grouping: the grouping factor's
    double ssFactor;
    double ssInteraction;
    double ssSubjectsWithinGroups;
    double ssResidual;
    double ssWithinError;
    double ssFullResidual; // with grouping: within the cells (group x variable)
    double grandSum, grandMean;
    double epsilonGG, epsilonHF;
    RepeatedMeasuresAnovaGroup* groups; // in order of first appearance
    RepeatedMeasuresPairSums* pairs;    // m(m - 1)/2: (0,1), (0,2) .. (0,m-1), (1,2) ..
    int32_t pairCount;
    double trendCoefficients[3][kOrthogonalLevelsMax];
    RepeatedMeasuresAnovaVariable variables[kRepeatedMeasuresMaxVariables];
    // The sample covariance matrix of the variables (m x m used).
    double covariance[kRepeatedMeasuresMaxVariables + 1][kRepeatedMeasuresMaxVariables + 1];
    RepeatedMeasuresTrend trends[3]; // linear, quadratic, cubic
    int32_t subjects;                // n, the accepted rows
    int32_t m;
    int32_t g;
    int32_t reportWidth;
    WCHAR variableNames[kRepeatedMeasuresMaxVariables][kNameCapacity]; // as chosen; compacted by the reading
    WCHAR grouping[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR linkContext[kPathCapacity + 1];
    uint8_t coefficientsAvailable;
    uint8_t grouped;
    uint8_t logTransformation;
};

// What the design with a grouping variable adds, filed by its module:
// compute after reading (false: no page, as a Stop or a failure of its
// own), then the tables of that design in place of those without grouping
// (false when they ended with a warning: the footer then has no links).
struct RepeatedMeasuresGroupedDesign {
    bool (*Compute)(RepeatedMeasuresAnovaParameters& params);
    bool (*Write)(RepeatedMeasuresAnovaParameters& params);
};
void SetRepeatedMeasuresGroupedDesign(const RepeatedMeasuresGroupedDesign& design);
bool IsRepeatedMeasuresGroupedDesignFilled();

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kRepeatedMeasuresAnovaSpec;

// Run entry: menu command (dialog first) or script line "REPEATED".
void RunRepeatedMeasuresAnova(bool fromScript);
// Re-run of a saved item of type 390: the results window, or none.
HWND RerunRepeatedMeasuresAnova(SavedAnalysis*& item, bool editFirst);
// Files the re-run handler under type 390.
void RegisterRepeatedMeasuresAnova();

// The dialog step (multi-variable dialog kind 33): false when the user
// cancelled.
bool AskRepeatedMeasuresAnovaVariables(RepeatedMeasuresAnovaParameters& params);
// The saved item of the result; none when memory ran out.
void CreateRepeatedMeasuresAnovaSavedItem(const RepeatedMeasuresAnovaParameters& params, SavedAnalysis*& item);
// The names and the log flag into the block and the item's title (up to
// 255 characters).
void StoreRepeatedMeasuresAnovaParameters(WideSpan title, uint8_t* block,
                                          const RepeatedMeasuresAnovaParameters& params);
// Reads the rows and computes everything the report shows; false when
// there is no report (a short page of its own, or Stop).
bool ComputeRepeatedMeasuresAnova(RepeatedMeasuresAnovaParameters& params);
// The body of the report, between BeginReport and EndReport.
void WriteRepeatedMeasuresAnovaReport(RepeatedMeasuresAnovaParameters& params);
// The group of a key, added at the end of the list when new (the count
// then grows); a text key matches any group whose label equals it ignoring
// case, numeric groups too. None when memory ran out.
RepeatedMeasuresAnovaGroup* FindRepeatedMeasuresAnovaGroup(RepeatedMeasuresAnovaGroup*& list, bool numericKey,
                                                            WideView text, double key, int32_t& groupCount);
void FreeRepeatedMeasuresAnovaGroups(RepeatedMeasuresAnovaGroup*& list);
// The groups and the pair sums (the record itself is the lifecycle's).
void FreeRepeatedMeasuresAnovaRecords(RepeatedMeasuresAnovaParameters& params);

// Whether the last run from the menu confirmed its dialog.
bool LastRepeatedMeasuresAnovaDialogConfirmed();
