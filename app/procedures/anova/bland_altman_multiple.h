// The Bland-Altman plot with multiple measurements per subject: two methods
// A and B, each subject measured several times. It estimates the mean
// difference (A - B, or the ratio A / B through the logarithms), the SD of
// the difference between single measurements from the one-way variance
// components over the subjects, the 95% limits of agreement and a 95%
// interval for each limit by the method of variance estimates recovery,
// by either estimation method:
// - true value varying within subject: A and B measured in pairs, one row
//   per pair; the between-subject variance of the subject mean differences
//   and the within-subject variance of the differences;
// - true value constant within subject: A's and B's replicates read
//   independently (a row may hold only one of them); the between-subject
//   variance of the differences of the subject means and the within-subject
//   variances of A and of B.
// The graph (bland_altman_multiple_graph.h) draws the points, the mean and
// limit lines, the intervals of the limits, the line of equality and the
// maximum allowed difference.
//
// Work vectors: 1 (A) and 2 (B) while reading, 3 (the plotted mean) and 4
// (the difference) in the varying method.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/graphs/graph_window.h"
#include "platform/types.h"

struct GraphProcedureSpec;
struct ProcedureSpec;

constexpr uint32_t kBlandAltmanMultipleType = 484;
constexpr int32_t kBlandAltmanMultipleDialogKind = 39;
constexpr int32_t kBlandAltmanMultipleGraphType = 1882;
constexpr int32_t kBlandAltmanMultipleReportId = 1882;
constexpr int32_t kBlandAltmanMultipleHelpId = 747;
// The most subjects: the category table's capacity.
constexpr int32_t kBlandAltmanMaximumSubjects = 127;

enum BlandAltmanDifferenceKind : int32_t {
    kBlandAltmanDifferences = 1,
    kBlandAltmanRatios = 3,
};

enum BlandAltmanMeanAxis : int32_t {
    kBlandAltmanMeanOfBoth = 0,
    kBlandAltmanAxisA = 1,
    kBlandAltmanAxisB = 2,
    kBlandAltmanGeometricMean = 3,
};

// Offsets of the 44,744-byte block (zero elsewhere; the graph record at
// 33,112).
namespace BlandAltmanMultipleBlock {
constexpr uint32_t MethodA = 0; // 528 bytes each, UTF-16, zero-padded
constexpr uint32_t MethodB = 528;
constexpr uint32_t Filter = 1056;
constexpr uint32_t Subject = 1584;
constexpr uint32_t MaximumDifference = 32976; // f64; 0.0 or the largest double: not set
constexpr uint32_t DifferenceKind = 33048;    // u32 each
constexpr uint32_t MeanAxisKind = 33052;
constexpr uint32_t LineOfEquality = 33092; // u8 each
constexpr uint32_t MeanInterval = 33093;
constexpr uint32_t EstimationMethod = 33094;
constexpr uint32_t LimitIntervals = 33096;
} // namespace BlandAltmanMultipleBlock

struct BlandAltmanPoint {
    double x;
    double y;
};

// One method's figures of one subject, over the values (their logarithms
// for ratios).
struct BlandAltmanMethodStatistics {
    double mean;
    double sum; // the sum, then the sum of squared deviations
    double rawMean;
    double rawSum;
    double variance;
    int32_t count;
};

struct BlandAltmanSubjectStatistics {
    BlandAltmanMethodStatistics a;
    BlandAltmanMethodStatistics b;
};

struct BlandAltmanMultipleMeasurementsParams {
    double xMinimum; // the axis ranges as they are built
    double yMinimum;
    double xMaximum;
    double yMaximum;
    double meanDifference; // a ratio for ratios
    double sd;             // of the log ratios for ratios
    double dataXMaximum;   // before the room for the line labels
    double maximumDifference; // kMissingReal: not set
    double lowerLimit;
    double upperLimit;
    double lowerLimitLow; // the 95% intervals of the limits
    double lowerLimitHigh;
    double upperLimitLow;
    double upperLimitHigh;
    // The variance components and their degrees of freedom: between
    // subjects, then within (varying method: one; constant method: A, B).
    double components[3];
    int32_t componentDf[3];
    int32_t componentCount;
    uint64_t dataStamp; // GetTickCount64 when the data were read
    HWND popup;
    int32_t meanAxisKind;
    int32_t popupRow; // -1 after allocation, 0 after a miss
    int32_t* rows;    // 0..n, the varying method only (0 unused)
    BlandAltmanPoint* points; // 1..pointCount
    int32_t pointCount;
    int32_t n;
    int32_t nA;
    int32_t nB;
    int32_t differenceKind;
    WCHAR methodA[kNameCapacity];
    WCHAR methodB[kNameCapacity];
    WCHAR filter[kNameCapacity];
    WCHAR subject[kNameCapacity];
    int32_t m; // subjects
    int32_t* subjectIndex; // 1..n: the subject (1..m) of each observation
    BlandAltmanSubjectStatistics* subjects; // 1..m, the constant method only
    uint8_t lineOfEquality;
    uint8_t meanInterval; // remembered and stored; no interval of the mean is shown
    uint8_t limitIntervals;
    uint8_t estimationMethod; // 0 true value varies, else constant
    uint8_t logX;             // always 0
};

extern const ProcedureSpec kBlandAltmanMultipleSpec;
extern const GraphProcedureSpec kBlandAltmanMultipleGraph;

void RunBlandAltmanMultipleMeasurements();
// The registry's form of the entry.
void RunBlandAltmanMultipleMeasurementsEntry(bool fromScript, int32_t variant);
HWND RerunBlandAltmanMultipleMeasurements(SavedAnalysis*& item, bool withDialog);
void RegisterBlandAltmanMultipleMeasurements();

bool AskBlandAltmanMultipleMeasurementsVariables(BlandAltmanMultipleMeasurementsParams& params);
// Runs the chosen method and settles the axis ranges; false when nothing is
// to be shown (a page of its own was written, memory ran out or the user
// stopped).
bool ComputeBlandAltmanMultipleMeasurements(BlandAltmanMultipleMeasurementsParams& params);
bool EstimateAgreementVaryingTrueValue(BlandAltmanMultipleMeasurementsParams& params);
bool EstimateAgreementConstantTrueValue(BlandAltmanMultipleMeasurementsParams& params);
// The window over a computed record (titles and scales, the item, the
// window, which owns both records and the item).
HWND CreateBlandAltmanMultipleMeasurementsWindow(BlandAltmanMultipleMeasurementsParams*& params,
                                                 GraphRecord*& graph);
void PackBlandAltmanMultipleMeasurementsAnalysis(WideSpan name, uint8_t* block,
                                                 const BlandAltmanMultipleMeasurementsParams& params);
void FreeBlandAltmanMultipleMeasurementsRecords(void* params);

// The MOVER interval of both limits from the total variance V (= the sum
// of the components), the SD and the limits, the first component being the
// between-subject one over m subjects.
struct BlandAltmanLimitIntervals {
    double lowerLow;
    double lowerHigh;
    double upperLow;
    double upperHigh;
};
BlandAltmanLimitIntervals ComputeMoverLimitIntervals(const double* components, const int32_t* df, int32_t count,
                                                     int32_t m, double sd, double lower, double upper);
