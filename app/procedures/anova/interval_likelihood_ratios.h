// Interval likelihood ratios: the values of a diagnostic test split into up
// to 12 intervals (or up to 12 single test values), and for each interval
// the counts of positive and negative cases, its likelihood ratio
// (p / P) / (q / N) and the 95% interval of the ratio on the log scale
// (Simel, Samsa and Matchar 1991, J Clin Epidemiol 44:763-770), where p and
// q are the interval's positive and negative counts and P and N the
// totals. A case is positive or negative by the codes of the
// classification variable's properties (1 and 0 without them).
//
// Default intervals: each distinct value when there are at most 12 of
// them, else equal-width intervals on a nice scale (log10 units with the
// logarithmic option), never more than 10. The user sees and edits them in
// the test-value intervals dialog (test_value_intervals_dialog.h) before
// the report is written. A re-run keeps the stored intervals while every
// case still lies in one of them, and opens the dialog otherwise.
//
// Work vector 1 holds the accepted test values (sorted ascending after
// reading), WorkGroupBytes their codes (1 positive, 0 negative).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/document/variables_list.h"
#include "platform/types.h"

struct ProcedureSpec;

constexpr uint32_t kIntervalLikelihoodRatiosType = 585;
constexpr int32_t kIntervalLikelihoodRatiosDialogKind = 37;
constexpr int32_t kIntervalLikelihoodRatiosReportId = 1871;
constexpr int32_t kIntervalLikelihoodRatiosHelpId = 617;

// The table holds 15 entries; the dialog shows and the report uses 12.
constexpr int32_t kIntervalTableEntries = 15;
constexpr int32_t kIntervalRows = 12;
// The most equal-width intervals the defaults build.
constexpr int32_t kMostDefaultIntervals = 10;
// The least cases an analysis needs.
constexpr int32_t kLeastIntervalCases = 3;

// Offsets of the 33,112-byte block (zero elsewhere). The bounds, minimum,
// maximum, count and decimals are written only when the counts are valid.
namespace IntervalLikelihoodRatiosBlob {
constexpr uint32_t TestVariable = 0; // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Classification = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Bounds = 31680;     // upper f64 at +16 i, lower f64 at +16 i + 8
constexpr uint32_t BoundStride = 16;
constexpr uint32_t Properties = 31944; // 1,032 bytes
constexpr uint32_t Minimum = 32976;    // f64
constexpr uint32_t Maximum = 32984;    // f64
constexpr uint32_t IntervalCount = 33048; // u32
constexpr uint32_t Decimals = 33052;      // u32
constexpr uint32_t Logarithmic = 33092;   // u8
constexpr uint32_t CountsValid = 33093;   // u8
} // namespace IntervalLikelihoodRatiosBlob

// The properties record in the block: six f64 numeric codes, six text
// codes of 80 UTF-16 units, the two counts (u32), the six numeric flags and
// the six text flags (u8), four bytes of padding.
namespace StoredPropertiesField {
constexpr uint32_t NumericCodes = 0;
constexpr uint32_t TextCodes = 48;
constexpr uint32_t NumericCount = 1008;
constexpr uint32_t TextCount = 1012;
constexpr uint32_t NumericFlags = 1016;
constexpr uint32_t TextFlags = 1022;
constexpr uint32_t Size = 1032;
} // namespace StoredPropertiesField

// One interval: a bound of kMissingReal is not given. Once the dialog has
// accepted the table a row with one bound has the other equal to it.
struct TestValueInterval {
    double upper;
    double lower;
    int32_t negatives;
    int32_t positives;
};

struct IntervalLikelihoodRatiosParams {
    double minimum;
    double maximum;
    // The step of the default bounds, in log10 units with the logarithmic
    // option.
    double width;
    TestValueInterval intervals[kIntervalTableEntries];
    VariableProperties classificationProperties;
    int32_t caseCount;
    int32_t intervalCount; // 0..12
    int32_t positiveTotal;
    int32_t negativeTotal;
    int32_t decimals;
    int32_t tableWidth;
    WCHAR testVariable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR classification[kNameCapacity];
    uint8_t logarithmic;
    uint8_t singleValue; // each interval is one test value
    uint8_t countsValid; // the cases were counted into the current intervals
    uint8_t dialogReady; // the intervals dialog has finished its set-up
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kIntervalLikelihoodRatiosSpec;

// The menu command's entry: the variables dialog, the data read, the
// intervals dialog, the report with its saved item.
void RunIntervalLikelihoodRatios();
// Re-run of a saved item of type 585: the results window, or none (the
// item then stays with the caller).
HWND RerunIntervalLikelihoodRatios(SavedAnalysis*& item, bool withDialog);
// Files the re-run handler under type 585.
void RegisterIntervalLikelihoodRatios();

// The variables dialog (kind 37); false when the user cancelled. On OK the
// classification properties are those of the chosen variable.
bool AskIntervalLikelihoodRatiosVariables(IntervalLikelihoodRatiosParams& params);
// Reads the rows into work vector 1 and the group bytes; false after the
// invalid-row page (a value at or below 0 with the logarithmic option) and
// when the user stopped.
bool ReadIntervalLikelihoodRatiosData(IntervalLikelihoodRatiosParams& params);
// Reads, builds or reuses the intervals, counts and, when the intervals
// are new, runs the intervals dialog; false when there is no report.
bool ComputeIntervalLikelihoodRatios(IntervalLikelihoodRatiosParams& params);
// The default intervals of the sorted values (minimum and maximum set).
void BuildDefaultIntervals(IntervalLikelihoodRatiosParams& params);
// Counts the sorted cases into the intervals in use; the last interval
// takes every value above its upper bound. With checks a value below the
// lower bound of its interval (in a gap, or equal to no single value)
// stops the count with false, counts not valid, and shows UI string 20205
// on the row's upper box when a dialog is given. Without checks the lower
// bounds are not looked at.
bool CountIntervalCases(IntervalLikelihoodRatiosParams& params, HWND dialog, bool checks);
// The body of the report, between BeginReport and EndReport.
void WriteIntervalLikelihoodRatiosReport(IntervalLikelihoodRatiosParams& params);
// The saved item of the result; none when memory ran out.
void MakeIntervalLikelihoodRatiosAnalysis(const IntervalLikelihoodRatiosParams& params, SavedAnalysis*& item);
// The names, options, properties and (when the counts are valid) the
// intervals into the block, and the item's name.
void PackIntervalLikelihoodRatiosAnalysis(WideSpan name, uint8_t* blob, uint32_t blobSize,
                                          const IntervalLikelihoodRatiosParams& params);

// The likelihood ratio of an interval and its 95% interval: a count of 0 is
// taken as 0.5 and an interval holding every case as P - 0.5 and N - 0.5
// for the bounds; the lower bound is 0 when p is 0.5. Missing (kMissingReal)
// stands for the infinite ratio (q = 0) and the infinite upper bound
// (q is 0.5).
struct IntervalRatio {
    double ratio;
    double lower;
    double upper;
    bool empty; // no case: the interval shows 0 to infinity
};
IntervalRatio ComputeIntervalRatio(int32_t positives, int32_t negatives, int32_t positiveTotal,
                                   int32_t negativeTotal);
