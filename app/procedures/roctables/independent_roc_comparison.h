// The comparison of independent ROC curves: one diagnostic variable in up
// to 24 groups that a grouping variable forms, each group with its own
// curve, area under the curve and standard error (Hanley-McNeil or
// DeLong), the areas of every two groups compared by a z test. It runs from
// the menu (the variables dialog of kind 52) and from a saved analysis of
// type 584; there is no script keyword.
//
// The report (independent_roc_comparison_report) and, with the graph
// switched on, the graph window of the curves
// (independent_roc_comparison_graph) follow the computation; the report
// item and the graph item share one id and the report item's block keeps
// the graph record.
//
// Work vectors: 1 the diagnostic value, 2 the group code and 29 the
// classification (1 positive, 2 negative) of each accepted row; 27 and 28
// the positive and negative values of the group being computed, 25 the
// scratch of the area's standard error, and the pair array the curve's
// points.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/number_format.h"
#include "app/document/saved_analyses.h"
#include "app/formula/formula_evaluation.h"
#include "app/statsupport/work_vectors.h"
#include "platform/types.h"

struct GraphRecord;
struct ListEntry;
struct ProcedureSpec;

constexpr uint32_t kIndependentRocComparisonType = 584;
constexpr int32_t kIndependentRocComparisonDialogKind = 52;
constexpr int32_t kIndependentRocComparisonHelpId = 251;
constexpr int32_t kIndependentRocComparisonReportId = 1901;
constexpr uint32_t kIndependentRocComparisonBlockSize = 44744;
// Groups the procedure keeps apart; a further group value stops the read.
constexpr int32_t kRocSampleLimit = 24;
// optimalPointIndex of a group whose points have no Youden index above 0.
constexpr int32_t kNoOptimalRocPoint = 2147483647;

// Offsets of the 44,744-byte block (zero elsewhere): names UTF-16 in 264
// units, flags bytes 0/1, integers 32-bit, little-endian.
namespace IndependentRocComparisonBlob {
constexpr uint32_t Variable = 0;
constexpr uint32_t Filter = 3168;
constexpr uint32_t Classification = 3696;
constexpr uint32_t Grouping = 4224;
// The classification's coding (app/procedures/common/value_coding_block.h).
constexpr uint32_t Coding = 31944;
constexpr uint32_t SeMethod = 33048;
constexpr uint32_t CiMethod = 33052;
constexpr uint32_t ShowGraph = 33092;
constexpr uint32_t ShowMarkers = 33093;
// The graph's GraphRecord (11,632 bytes), zero while no graph was stored.
constexpr uint32_t Graph = 33112;
} // namespace IndependentRocComparisonBlob

// One group: its value, its counts, its area and, with the graph on, its
// curve.
struct RocSample {
    double groupValue;       // kMissingReal for a text group
    WCHAR* groupText;        // owned, zero-ended; none for a numeric group
    WCHAR* label;            // owned: the value label; none without one
    int32_t labelPosition;   // kNoValueLabelPosition without a label
    int32_t groupCode;       // 1..24 in the order of first appearance
    int32_t positiveCount;
    int32_t negativeCount;
    double area;             // kMissingReal until computed
    double standardError;    // 0 until computed; kMissingReal when it does not exist
    int32_t pointCount;
    int32_t optimalPointIndex;  // 1-based; kNoOptimalRocPoint for none; 0 before the computation
    WCHAR direction[4];      // ">" or "<="
    WorkPair* points;        // owned, 1..pointCount (0 unused); none without the graph
};

struct IndependentRocCurveComparisonRecord {
    RocSample* samples[kRocSampleLimit + 1];  // slots 1..24 filled from 1; none = free
    ValueCodingTable classificationCoding;
    int32_t sampleCount;
    int32_t caseCount;
    int32_t seMethod;        // 0 Hanley-McNeil, 1 DeLong
    int32_t ciMethod;        // 0 exact binomial, 1 area +- 1.96 SE
    int32_t reportWidth;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR classificationVariable[kNameCapacity];
    WCHAR groupingVariable[kNameCapacity];
    uint8_t curvesComputed;
    uint8_t showGraph;
    uint8_t showMarkers;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kIndependentRocComparisonSpec;

// Run entry: the menu command (the dialog first).
void RunIndependentRocCurveComparison(bool fromScript);
// Re-run of a saved item of type 584: the results window, or none.
HWND RerunIndependentRocCurveComparison(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 584.
void RegisterIndependentRocCurveComparison();
// The dialog step: false when the user cancelled.
bool AskIndependentRocCurveComparisonVariables(IndependentRocCurveComparisonRecord& record);
// The accepted rows into work vectors 1, 2 and 29 and the groups; false on
// Stop and on a 25th group (after its message page).
bool ReadIndependentRocCurveComparisonData(IndependentRocCurveComparisonRecord& record);
// The group code of a value (a number, or a text ignoring case), a new
// group in the first free slot; 0 when all 24 slots are taken, -1 when
// memory ran out.
int32_t FindOrAddRocSample(IndependentRocCurveComparisonRecord& record, const ListEntry* groupEntry, bool isNumber,
                           WideView text, double value);
// Reads, computes every group's area and sorts the groups; false when
// nothing is to be shown.
bool ComputeIndependentRocCurveComparison(IndependentRocCurveComparisonRecord& record);
// The group order: labelled groups by label position, then numbers
// ascending, then texts ignoring case. The sort reaches its record through
// the module's pointer.
bool RocSampleLess(void* context, uint32_t a, uint32_t b);
void SwapRocSamples(void* context, uint32_t a, uint32_t b);
// The report item and the graph item (a copy of kind 1 with the same id
// and its own block); each none when memory ran out.
void MakeIndependentRocCurveComparisonItems(const IndependentRocCurveComparisonRecord& record,
                                            SavedAnalysis*& reportItem, SavedAnalysis*& graphItem);
// The record into the block and the item's name (at most 255 characters).
void StoreIndependentRocCurveComparisonSettings(WideSpan name, uint8_t* block,
                                                const IndependentRocCurveComparisonRecord& record);
// Frees every group with its texts and points (the record itself stays with
// its owner).
void FreeIndependentRocCurveComparisonRecords(IndependentRocCurveComparisonRecord& record);

// The graph window the last run or re-run opened, or none.
HWND LastIndependentRocCurveComparisonGraph();
// Whether the last run from the menu confirmed its dialog.
bool LastIndependentRocCurveComparisonDialogConfirmed();
