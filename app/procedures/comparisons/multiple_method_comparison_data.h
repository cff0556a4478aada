// The comparison of multiple methods: up to 23 measurement methods, each
// compared with one reference method in the manner of a Bland-Altman
// analysis. For each compared method, over the rows in which the reference
// has a value:
// - the differences from the reference (method - reference, percentage
//   differences 100 (method - reference) / reference, or ratios method /
//   reference): their mean with its 95% interval (t with n - 1 df), their
//   SD, the 95% limits of agreement mean -+ 1.96 SD and the interval of each
//   limit by the approximation of Bland and Altman (1999),
//   limit -+ t SD sqrt(1.96^2 / (2 (n - 1)) + 1 / n);
// - the least-squares line of the differences on the reference values;
// - the median and the 95th percentile of the absolute percentage errors
//   100 |reference - method| / |reference| (rank p n / 100 + 0.5) with
//   their distribution-free 95% intervals (order statistics whose binomial
//   coverage reaches 95%).
//
// The SD is taken about the mean from the stored differences in a second
// pass, so that differences large against their spread keep their digits.
//
// Work vectors: 1..k the method values of the accepted rows, then (2..k)
// their differences; 27 the absolute percentage errors of one method; 29
// the reference value of each row.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

constexpr uint32_t kMultipleMethodComparisonType = 486;
constexpr int32_t kMultipleMethodComparisonDialogKind = 41;
constexpr int32_t kMultipleMethodComparisonReportId = 1882;
constexpr int32_t kMultipleMethodComparisonHelpId = 829;
constexpr int32_t kMultipleMethodComparisonWidth = 800;
// The reference and at most 23 compared methods.
constexpr int32_t kMultipleMethodSlots = 24;

enum MethodDifferenceKind : int32_t {
    kMethodDifferences = 1,           // method - reference
    kMethodPercentageDifferences = 2, // 100 (method - reference) / reference
    kMethodRatios = 3,                // method / reference
};

// The figures of one method slot (the reference's slot stays empty).
struct MethodComparisonResult {
    double sum; // of the differences
    double sumOfSquares;
    double mean; // 0 until computed
    double sd;
    double meanLow; // the 95% interval of the mean; kMissingReal without one
    double meanHigh;
    double lowerLimit; // the limits of agreement; kMissingReal without them
    double upperLimit;
    double lowerLimitLow; // their 95% intervals
    double lowerLimitHigh;
    double upperLimitLow;
    double upperLimitHigh;
    // The line of the differences (y) on the reference values (x).
    double meanX;
    double meanY;
    double sxx;
    double syy;
    double seSlope;
    double seIntercept;
    double rSquared;
    double slope;
    double intercept;
    double quadratic; // always 0: a straight line
    double residualSd;
    double ssResidual;
    double ssRegression;
    // The absolute percentage errors; kMissingReal where none.
    double medianError;
    double medianErrorLow;
    double medianErrorHigh;
    double percentile95Error;
    double percentile95ErrorLow;
    double percentile95ErrorHigh;
    int32_t count;      // rows with a value of this method
    int32_t residualDf; // count - 2
    bool regressionValid;
    // A reference of 0 was met: no percentage errors for this method.
    bool zeroReference;
};

struct MultipleMethodComparisonRecord {
    // The reference range (the graph's X range) and the range of the
    // differences, widened by the lines and intervals shown (its Y range).
    double referenceMinimum;
    double referenceMaximum;
    double differenceMinimum;
    double differenceMaximum;
    int32_t n; // accepted rows
    int32_t differenceKind;
    int32_t methodCount; // k: named slots after the gaps closed, the reference included
    uint64_t dataStamp;  // the tick count when the data were read
    HWND popup;
    int32_t lastHitMethod;
    int32_t lastHitRow;
    // Entries 1..n: the worksheet row of each accepted case.
    int32_t* rows;
    WCHAR filter[kNameCapacity];
    // Slot 0 is the reference method.
    WCHAR methods[kMultipleMethodSlots][kNameCapacity];
    // values[0][i]: the reference of case i; values[m][i] (m = 2..k): the
    // difference of method m, kMissingReal where it has no value. Entries
    // 1..n.
    double* values[kMultipleMethodSlots + 1];
    // results[m - 1]: method m.
    MethodComparisonResult results[kMultipleMethodSlots];
    uint8_t lineOfEquality;
    uint8_t meanInterval;
    uint8_t regressionLine;
    uint8_t regressionInterval;
    uint8_t limitIntervals;
    uint8_t referenceIsMethod1; // always 1
    uint8_t drawGraph;          // always 1
};

// The kind into 1..3 (below: differences, above: ratios).
int32_t ClampMethodDifferenceKind(int32_t kind);
// Closes up the gaps of the method list, the order kept; the count of
// named methods.
int32_t CompactMethodList(MultipleMethodComparisonRecord& record);
// Reads the rows (the methods compacted, the histories, the rows that meet
// the filter and in which the reference is a number); false when no method
// is named or the user stopped.
bool ReadMultipleMethodComparisonData(MultipleMethodComparisonRecord& record);
// The whole computation: true when the results are in the record and the
// report may be written; false when the run is to end (after the no-data
// or the invalid-row page where one applies, a stop, or no memory).
bool ComputeMultipleMethodComparison(MultipleMethodComparisonRecord& record);
// The arrays of the record and the record itself; nothing for none.
void FreeMultipleMethodComparisonRecords(void* record);
// The arrays alone (the record stays).
void ReleaseMultipleMethodComparisonArrays(MultipleMethodComparisonRecord& record);
