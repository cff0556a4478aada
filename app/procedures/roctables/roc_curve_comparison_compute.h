// The comparison of ROC curves from the same cases, its data and
// computation: up to six diagnostic variables against one classification
// whose code 1 marks the positive cases (any other accepted code counts as
// negative). Each variable gets its empirical curve, the area under it
// with its standard error, and every pair the standard error of the
// difference of their areas: DeLong, DeLong and Clarke-Pearson (1988) from
// the covariance of the placement values, or Hanley and McNeil (1983) from
// the rank correlations within the two groups and their table of the
// correlation between areas.
//
// Work vectors: 1..curveCount the variables' values per case, 29 the group
// (1 positive, 2 negative); after the sort by group the positives are
// cases 1..positiveCount. 27 and 28 hold one curve's two groups while its
// area is computed, then serve the ranking. For curve c, 2c + 6 and 2c + 7
// receive the DeLong placement values of the positives and of the
// negatives in case order within the group, or under Hanley and McNeil
// the variable's average ranks within each group; the ROC core's scratch
// is 26.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/formula/formula_evaluation.h"
#include "app/statsupport/work_vectors.h"

constexpr int32_t kRocComparisonReportId = 1710;
constexpr int32_t kRocComparisonSlots = 6;
// optimalPoint of a curve on which no point has a Youden index above 0.
constexpr int32_t kNoComparedRocPoint = 2147483647;
constexpr int32_t kRocComparisonGroupVector = 29;
constexpr int32_t kRocComparisonFirstScratch = 27;
constexpr int32_t kRocComparisonSecondScratch = 28;
constexpr int32_t kRocComparisonDeLong = 1;
constexpr int32_t kRocComparisonHanleyMcNeil = 0;

// One compared variable's curve.
struct RocCurveResult {
    double area;          // 0.5 or more: the core turns a curve below that
    double standardError; // by the record's method; kMissingReal when it does not exist
    WCHAR name[kNameCapacity];
    int32_t pointCount;
    int32_t optimalPoint; // the Youden point (1-based), or kNoComparedRocPoint
    WCHAR direction[4];   // ">" or "<="
    // Points 1..pointCount, element 0 carrying the count; kept only for
    // the graph (none without it).
    WorkPair* points;
};

// Per pair c < d.
struct RocPairStatistics {
    double rankCorrelationPositive;
    double rankCorrelationNegative;
    double differenceStandardError;
};

struct RocComparisonParameters {
    // Curve c (0-based here) belongs to the c-th non-empty variable slot.
    RocCurveResult* curves[kRocComparisonSlots];
    // Entry [c][d] filled for c < d (0-based).
    RocPairStatistics pairStatistics[kRocComparisonSlots][kRocComparisonSlots];
    ValueCodingTable classCoding;
    int32_t curveCount;
    int32_t positiveCount, negativeCount, caseCount;
    int32_t standardErrorMethod; // kRocComparisonDeLong or kRocComparisonHanleyMcNeil
    int32_t intervalMethod;      // 0 exact binomial, 1 area +- 1.96 SE
    int32_t reportWidth;
    // DeLong: the case position within its group of each sorted position
    // (1-based, element 0 carrying the count).
    int32_t* positiveOrder;
    int32_t* negativeOrder;
    WCHAR variableNames[kRocComparisonSlots][kNameCapacity];
    WCHAR filterText[kNameCapacity];
    WCHAR classificationName[kNameCapacity];
    uint8_t computed;
    uint8_t showGraph;
    uint8_t markPoints;
};

// A zeroed curve record (optimalPoint kNoComparedRocPoint), or none when
// memory ran out; the release of its points and itself (none is fine).
RocCurveResult* NewRocCurveResult();
void FreeRocCurveResult(RocCurveResult*& curve);

// The curve records of the non-empty variable slots, names copied; false,
// after the out-of-memory message and with the records released, when one
// cannot be had.
bool PrepareRocComparisonCurves(RocComparisonParameters& p);

// Reads the cases into the work vectors; false only when the user stopped.
bool ReadRocCurveComparisonData(RocComparisonParameters& p);
// Area, standard error, points and (DeLong) placement values of one curve
// from its positives in vp and negatives in vn (1-based), which it sorts.
bool ComputeComparedRocArea(RocComparisonParameters& p, int32_t vp, int32_t vn, int32_t op, int32_t on,
                            RocCurveResult& curve);
// The whole computation; false when nothing more is to be shown: the user
// stopped, a group was too small (the no-data page written), or memory ran
// out (after its message).
bool ComputeRocCurveComparison(RocComparisonParameters& p);

// The DeLong standard error of the difference of two areas from their
// placement values in case order: positives' V (fraction of negatives
// above) and negatives' W (fraction of positives above), directions ">"
// or "<=". A negative variance gives 0.
double DeLongDifferenceStandardError(const double* vc, const double* wc, const double* vd, const double* wd,
                                     int32_t m, int32_t n, double ac, double ad, double sec, double sed,
                                     bool cTurned, bool dTurned);
// Hanley and McNeil: sqrt(sec^2 + sed^2 - 2 r sec sed) with r from their
// table at the mean absolute rank correlation and the mean area; a
// negative variance gives 0.
double HanleyMcNeilDifferenceStandardError(double rankPositive, double rankNegative, double ac, double ad,
                                           double sec, double sed);
