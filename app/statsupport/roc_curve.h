// The points of an ROC curve, its area with the standard error of Hanley
// and McNeil (1982) or of DeLong, DeLong and Clarke-Pearson (1988), the
// Youden, accuracy and cost-weighted criteria, and the fractions and
// criteria of the criterion table.
//
// The two samples are elements 1..n1 (the positives) and 1..n2 (the
// negatives) of two work vectors, sorted ascending; nothing here sorts. One
// merge pass builds one point per distinct value into WorkPairs records
// 1..m: a is the count of positives called positive at the criterion c,
// b the count of negatives called negative. Record 1 has c = kBelowAllCriterion
// (a = n1, b = 0), record m the largest value (a = 0, b = n2). Under the
// greater-than rule a case is positive above c; when that area is below
// 0.5 the rule is turned round (positive at or below c, the relation text
// "<=", every record a = n1 - a, b = n2 - b) and the area is 1 - A.
//
// The Hanley-McNeil error counts Q1 and Q2 exactly from the records (ties
// weigh 1/2 and 1/3); the DeLong error comes from the placement values of
// both groups, counted in one pass each. Everything is linear after the
// sort. Long loops poll for Stop through the throttle.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The criterion below every value, in record 1.
constexpr double kBelowAllCriterion = -1.7976931348623157e308;
// The most records one curve may have (WorkPairs holds 1..1,048,577).
constexpr int32_t kRocPointLimit = 1048576;
constexpr int32_t kCriterionTableRows = 10;

struct CriterionTableRow {
    double Sensitivity;
    double Specificity;
    double Criterion;
    int32_t Valid;  // 1 when the criterion and the other fraction were found
};

// The fixed fractions of rows 0..4 (sensitivity) and 5..9 (specificity).
// The third is one unit above 0.95 so that a fraction of exactly 0.95 never
// meets it exactly.
extern const double kCriterionTableTargets[5];

// Builds the records and the Hanley-McNeil area and error, turns the rule
// round when the area is below 0.5, and searches the Youden index (output
// starts at 0, its record index at 2147483647), the accuracy criterion and,
// when w is not kMissingReal, the weighted criterion (sensitivity - w (1 -
// specificity)); a criterion output no record improves is not written;
// ties keep the lowest criterion. False, nothing written, when n1 or n2 is
// below 1 or beyond a work vector; false when the user stopped (records so
// far kept) or when the samples have more distinct values than
// kRocPointLimit - 1 records hold (RocPointsOverflowed then answers true).
bool BuildRocPoints(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& m,
                    int32_t& youdenPoint, double& youdenCriterion, double& accuracyCriterion,
                    double& area, double& standardError, double& youdenIndex, double w,
                    double& weightedCriterion, WideSpan relation);
// True when the last BuildRocPoints, ComputeRocArea or lean build failed
// because the records did not fit; false after any other outcome.
bool RocPointsOverflowed();
// Test seam: lowers the record limit (0 puts kRocPointLimit back).
void SetRocPointLimitForTesting(int32_t limit);

// The placement values of the first sample against the second: for each
// x of vA, the fraction of vB above x, ties counting one half. mean is
// their mean, variance their variance (divisor nA - 1; kMissingReal for
// nA = 1). With an order array (indices 1..nA, entries 1..nA) the value of
// element i goes to position order[i] (work vector 26 is the scratch);
// an entry out of range is skipped. False, nothing written, for nA or nB
// below 1 or beyond a work vector, and for placement 26 with an order.
bool ComputePlacementValues(int32_t nA, int32_t nB, int32_t vA, int32_t vB, int32_t placement,
                            const int32_t* order, double& mean, double& variance);

// The Hanley-McNeil statistics: BuildRocPoints alone.
bool ComputeRocAreaHanleyMcNeil(int32_t n1, int32_t n2, int32_t vA, int32_t vB, double w,
                                int32_t& m, int32_t& youdenPoint, double& area,
                                double& standardError, double& youdenCriterion,
                                double& accuracyCriterion, double& youdenIndex,
                                double& weightedCriterion, WideSpan relation);
// The DeLong area and error sqrt(S10 / n1 + S01 / n2); the records and
// criteria as BuildRocPoints gives them. The error is kMissingReal when n1
// or n2 is 1 (a variance of one placement does not exist).
bool ComputeRocAreaDeLong(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t placementA,
                          int32_t placementB, const int32_t* orderA, const int32_t* orderB,
                          double w, int32_t& m, int32_t& youdenPoint, double& area,
                          double& standardError, double& youdenCriterion,
                          double& accuracyCriterion, double& youdenIndex,
                          double& weightedCriterion, WideSpan relation);
// Method 1 DeLong, any other Hanley-McNeil; element 0 of vA and vB is set
// to kBelowAllCriterion first.
bool ComputeRocArea(int32_t method, int32_t n1, int32_t n2, int32_t vA, int32_t vB,
                    int32_t placementA, int32_t placementB, const int32_t* orderA,
                    const int32_t* orderB, double w, int32_t& m, int32_t& youdenPoint,
                    double& area, double& standardError, double& youdenCriterion,
                    double& accuracyCriterion, double& youdenIndex, double& weightedCriterion,
                    WideSpan relation);

// The fraction a / n1 (b / n2) at criterion x over records 1..m: a record's
// own fraction at its criterion, else linear between the records around x;
// between the below-every-value record and the first real one it is the
// first real one's fraction. False, fraction kMissingReal, beyond the last
// record or for counts out of range.
bool SensitivityAtCriterion(int32_t n1, int32_t m, double x, double& fraction);
bool SpecificityAtCriterion(int32_t n2, int32_t m, double x, double& fraction);
// The criterion at which a / n1 (b / n2) reaches the target, linear in the
// fraction between the records around it (the below-every-value criterion
// replaced by d); direction 1 under the greater-than rule, -1 under the
// turned rule. False, criterion kMissingReal, when no record reaches it.
bool CriterionAtSensitivity(int32_t n1, int32_t m, double d, int32_t direction, double target,
                            double& criterion);
bool CriterionAtSpecificity(int32_t n2, int32_t m, double d, int32_t direction, double target,
                            double& criterion);
// Rows 0..4 at the fixed sensitivities, 5..9 at the fixed specificities; a
// row whose criterion is not found has criterion kMissingReal, valid 0 and
// its other fraction untouched. Always true.
bool BuildCriterionTable(int32_t n1, int32_t n2, int32_t m, double d, WideView relation,
                         CriterionTableRow (&table)[kCriterionTableRows]);
// d for the below-every-value criterion, else c.
double ResolveBelowAllCriterion(double c, double d);

// The pieces the lean builder of the ROC bootstrap shares. The records
// 1..m of the two samples (false as BuildRocPoints); the area sum over
// them with, when q1 and q2 are given, the Hanley-McNeil Q1 and Q2 (false
// on a stop); every record turned round (false on a stop).
bool BuildRocRecords(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& m);
bool SumRocArea(int32_t n1, int32_t n2, int32_t m, double& area, double* q1, double* q2);
bool TurnRocRecordsRound(int32_t n1, int32_t n2, int32_t m);
