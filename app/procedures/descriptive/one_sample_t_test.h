// The One-sample t-test: the mean of one numeric variable compared with a
// test value. The report describes the sample (n, extremes, mean with its
// 95% interval, median with its distribution-free interval, variance, SD,
// SE), then gives the difference between the mean and the test value with
// its 95% interval, t = |sqrt(n) d / sd| on n - 1 degrees of freedom and
// the two-sided P. Under the log option every statistic but the extremes
// is of the base-10 logarithms, the test value is taken to its logarithm
// too, and the difference is shown back-transformed as the ratio 10^d.
//
// The analysed values (the values or their logarithms) are read into work
// vector 1 and sorted there. The parameter record lives for one run; a
// saved analysis keeps its blob, laid out at the offsets below.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "platform/types.h"

struct ProcedureSpec;

#include <cstddef>
#include <cstdint>

constexpr uint32_t kOneSampleTTestType = 302;
constexpr int32_t kOneSampleTTestReportId = 1605;
constexpr int32_t kOneSampleTTestHelpId = 584;

// Offsets of the blob (33,112 bytes, zero elsewhere).
namespace OneSampleTTestBlob {
constexpr uint32_t Variable = 0;            // 528 bytes, UTF-16, zero-padded
constexpr uint32_t Filter = 528;            // 528 bytes
constexpr uint32_t TestValue = 32976;       // f64
constexpr uint32_t Reserved = 33048;        // i32, written as 0
constexpr uint32_t TestValueDigits = 33052; // i32
constexpr uint32_t LogTransform = 33092;    // u8
} // namespace OneSampleTTestBlob

struct OneSampleTTestParams
{
    double minimum, maximum; // untransformed
    double median;           // of the analysed values
    double variance, mean, sd, se;
    double testValue; // in the units of the data
    int32_t n;
    // Decimals of the test value's cell; -1 the automatic format.
    int32_t testValueDigits;
    int32_t minimumRow, maximumRow;
    int32_t nSelected;
    int32_t tableWidth;
    WCHAR variable[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR linkContextPath[kPathCapacity + 1];
    bool logTransform;
    bool linksAvailable;
};

// Its descriptor on the shared road (app/framework/procedure_lifecycle.h).
extern const ProcedureSpec kOneSampleTTestSpec;

// Run entry: a menu command (fromScript false: the dialog first, test
// value 0 shown with 1 decimal) or a script line (the variable, the
// filter, the log flag and TESTVALUE of the line; automatic digits).
void RunOneSampleTTest(bool fromScript);
// The re-run handler of type 302: the results window, or none.
HWND RerunOneSampleTTest(SavedAnalysis*& item, bool withDialog);
// Files the handler under its type.
void RegisterOneSampleTTest();

// Reads and describes the values (work vector 1 sorted afterwards). False
// when it wrote a page of its own (no data, a value the log cannot take)
// or the user stopped.
bool ComputeOneSampleTTest(OneSampleTTestParams& params);
// The report into the page begun by BeginReport.
void WriteOneSampleTTestReport(OneSampleTTestParams& params);

// The saved item; left null when memory runs out.
void NewOneSampleTTestAnalysis(const OneSampleTTestParams& params, SavedAnalysis*& item);
// The settings into the blob and the item's name.
void StoreOneSampleTTestSettings(WideSpan name, uint8_t* blob, const OneSampleTTestParams& params);

// Whether the last run confirmed its dialog (the frame records the
// command as a recent one only then).
bool LastOneSampleTTestDialogConfirmed();
// The results window of the last run, or none.
HWND LastOneSampleTTestWindow();

// For tests: the next report finds its link context not written (the
// extremes plain numbers, no box-and-whisker link).
void FailNextOneSampleTTestLinkContext();
