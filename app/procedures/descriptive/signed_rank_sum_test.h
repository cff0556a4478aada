// The Signed rank sum test: whether the median of one numeric variable
// equals a test value. The report describes the sample (extremes, mean
// with its 95% interval, median with its distribution-free interval, the
// Hodges-Lehmann median of the Walsh averages with its interval), then
// counts the positive and negative differences from the test value
// (zero differences dropped) and tests: for 4..20 non-zero differences
// the smaller rank sum W with its exact two-sided P over all 2^k sign
// patterns, above that the normal z of R- without continuity or tie
// correction; fewer than 4 differences give no test.
//
// Work vectors: 1 the values, sorted; 3 and 4 the absolute differences
// and their signs (3 is also the value buffer of the Hodges-Lehmann
// estimate, used before the differences are formed). The parameter
// record lives for one run; a saved analysis keeps its blob.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSignedRankSumTestType = 322;
constexpr int32_t kSignedRankSumTestReportId = 1615;
constexpr int32_t kSignedRankSumTestHelpId = 585;

// Offsets of the blob (33,112 bytes, zero elsewhere).
namespace SignedRankSumTestBlob {
constexpr uint32_t Variable = 0;            // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Filter = 528;            // 528 bytes
constexpr uint32_t TestValue = 32976;       // f64
constexpr uint32_t TestValueDigits = 33052; // i32
} // namespace SignedRankSumTestBlob

struct SignedRankSumTestParams
{
    double minimum, maximum;
    double median;
    double variance, mean, sd, se;
    // The Hodges-Lehmann median and its 95% interval; missing when none.
    double hlMedian, hlLow, hlHigh;
    int32_t n;
    // Decimals of the test value's cell; -1 the automatic format.
    int32_t testValueDigits;
    double testValue;
    int32_t minimumRow, maximumRow;
    int32_t nSelected;
    int32_t reportWidth;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR linkContextPath[kPathCapacity + 1];
    bool linkContextOk;
};

// The ranks of the non-zero differences, as the test table reports them.
struct SignedRankCounts
{
    int32_t positive = 0, negative = 0;                  // k = positive + negative
    double rankSumPositive = 0.0, rankSumNegative = 0.0; // R+ and R-
};
// Ranks |d(1..k)| (vector absolute, ascending) with averaged ties and sums
// them by sign (vector signs: 1 positive, 0 negative). False when the
// user stopped.
bool SumSignedRanks(const double* absolute, const double* signs, int32_t k,
                    SignedRankCounts& counts);

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kSignedRankSumTestSpec;

// Run entry: a menu command (fromScript false: the dialog first, test
// value 0 shown with 1 decimal) or a script line (the variable, the filter
// and TESTVALUE of the line; automatic digits).
void RunSignedRankSumTest(bool fromScript);
// The re-run handler of type 322: the results window, or none.
HWND RerunSignedRankSumTest(SavedAnalysis*& item, bool withDialog);
// Files the handler under its type.
void RegisterSignedRankSumTest();

// Reads and describes the values. False when it wrote a page of its own
// (no data) or the user stopped.
bool ComputeSignedRankSumTest(SignedRankSumTestParams& params);
// The report into the page begun by BeginReport.
void WriteSignedRankSumTestReport(SignedRankSumTestParams& params);
// One label row of the report: the extremes as links to their rows, the
// test value with its digits, any other value with 4.
void WriteSignedRankSumRow(const SignedRankSumTestParams& params, uint32_t labelId, double value);

// The saved item; left null when memory runs out.
void NewSignedRankSumTestAnalysis(const SignedRankSumTestParams& params, SavedAnalysis*& item);
// The settings into the blob and the item's name.
void StoreSignedRankSumTestSettings(WideSpan name, uint8_t* blob,
                                    const SignedRankSumTestParams& params);

// Whether the last run confirmed its dialog.
bool LastSignedRankSumTestDialogConfirmed();

// For tests: the next report finds its link context not written (the
// extremes plain numbers, no box-and-whisker link).
void FailNextSignedRankLinkContext();
