/*
 * Builds an ROC curve from two sorted groups and reads areas, standard errors, criteria and
 * fractions off it. BuildRocRecords merges the groups into WorkPairs, one record for each distinct
 * value after a first record below them all; SumRocArea integrates those records, and
 * TurnRocRecordsRound flips their counts when low values mark the first group. The lookup
 * functions and BuildCriterionTable search whatever records WorkPairs holds at the time, so they
 * must follow a successful build and be given its m and group sizes. Overflowed is shared state
 * that tells a curve with too many records from other failures.
 */
#include "app/statsupport/roc_curve.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/formula/checked_math.h"
#include "app/statsupport/work_vectors.h"

// Used for both halves of the table. The third target is the double just above 0.95, so a fraction
// of 19/20 does not compare equal to it and the criterion is interpolated.
const double kCriterionTableTargets[5] = {0.8, 0.9, 0.9500000000000001, 0.975, 0.99};

namespace {

// The number of records a curve may have; BuildRocRecords reads it on each pass, and it can be
// lowered but not raised past kRocPointLimit.
int32_t RecordLimit = kRocPointLimit;
// Cleared on entry by the functions that build a curve and set only by BuildRocRecords, so it
// describes the latest attempt.
bool Overflowed = false;

// A sample of n values fits elements 1..n of a work vector.
bool SampleFits(int32_t n) { return n >= 1 && n <= kWorkVectorHighestIndex; }
// Nil for a vector number outside 1..29, which the work vectors do not check.
double* VectorOf(int32_t v) { return v >= 1 && v <= kWorkVectorCount ? GetWorkVector(v) : nullptr; }
bool RecordsFit(int32_t m) { return WorkPairs && m >= 1 && m <= kWorkCompanionHighestIndex; }

// Selects one of the two counts of a record, so that the searches below serve sensitivity and
// specificity alike. The n passed to Of must be the size of the same group.
struct Fraction {
    bool UseFirst;  // a / n1, else b / n2
    double Of(const WorkPair& r, double n) const { return (UseFirst ? r.FirstCount : r.SecondCount) / n; }
    int32_t Count(const WorkPair& r) const { return UseFirst ? r.FirstCount : r.SecondCount; }
};

// The first record k of 1..m whose criterion is at least x, m + 1 when
// none: the records run in ascending criterion, so a halving search finds
// what a scan from record 1 would. The bootstrap asks this of every
// resample and of every jackknife sample, twenty times each.
int32_t FirstRecordAtLeast(int32_t m, double x)
{
    int32_t low = 1, high = m + 1;
    // The value m + 1 is only ever a bound, as middle stays below high, so no record past m is
    // read. With criteria below-all, 1, 2, 3 and x = 2.5, low goes from 1 to 4 and record 4 is
    // returned.
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (WorkPairs[middle].Value < x)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Gives the fraction of a record whose criterion equals x, and otherwise interpolates between the
// neighbours. With sensitivity 0.5 at criterion 2 and 0 at 3, x = 2.5 gives 0.25. An x above the
// last criterion fails and leaves kMissingReal.
bool FractionAtCriterion(Fraction field, int32_t n, int32_t m, double x, double& fraction)
{
    fraction = kMissingReal;
    if (n < 1 || !RecordsFit(m)) return false;
    const int32_t k = FirstRecordAtLeast(m, x);
    if (k > m) return false;
    const WorkPair r = WorkPairs[k];
    const double f = field.Of(r, n);
    if (r.Value == x) {
        fraction = f;
        return true;
    }
    // An x under the first criterion has no earlier record to interpolate from.
    if (k == 1) return false;
    const WorkPair p = WorkPairs[k - 1];
    // From the below-every-value criterion the line is flat to rounding;
    // taking the first real record's fraction avoids an overflow of c -
    // lowest for criteria near the largest doubles.
    fraction = p.Value == kBelowAllCriterion ? f : InterpolateLinear(p.Value, x, r.Value, field.Of(p, n), f);
    return true;
}

// The first record k of 1..m at which the fraction has reached the target
// (at or below it when the count falls along the records, at or above it
// when it rises), m + 1 when none: the counts are monotone along the
// records, so a halving search finds what a scan from record 1 would.
int32_t FirstRecordReaching(Fraction field, int32_t n, int32_t m, bool falling, double target)
{
    int32_t low = 1, high = m + 1;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        const double f = field.Of(WorkPairs[middle], n);
        if (falling ? f > target : f < target)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The last record of the run of equal counts that record k starts.
int32_t LastOfRun(Fraction field, int32_t m, int32_t k)
{
    const int32_t count = field.Count(WorkPairs[k]);
    int32_t low = k, high = m;
    while (low < high) {
        // Rounds up so that low = middle always advances; rounding down would loop for ever at low
        // = 3, high = 4.
        const int32_t middle = low + (high - low + 1) / 2;
        if (field.Count(WorkPairs[middle]) == count)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// falling: the count falls along the records (sensitivity under the
// greater-than rule, specificity under the turned one). A target met
// exactly gives the last record of its run when the count falls, the
// first when it rises; otherwise the criterion lies between the record
// that reaches the target and the one before it.
bool CriterionAtFraction(Fraction field, int32_t n, int32_t m, double d, bool falling,
                         double target, double& criterion)
{
    criterion = kMissingReal;
    if (n < 1 || !RecordsFit(m)) return false;
    int32_t k = FirstRecordReaching(field, n, m, falling, target);
    if (k > m) return false;
    const double f = field.Of(WorkPairs[k], n);
    if (f == target) {
        // Along a run of equal counts the other fraction still changes. The last record when
        // falling, and the first when rising, is the one where that other fraction is greatest.
        if (falling) k = LastOfRun(field, m, k);
        criterion = WorkPairs[k].Value;
        return true;
    }
    const int32_t j = k - 1;
    // Record 1 passed the target without meeting it, so there is no second point for the line.
    if (j < 1) return false;
    // The below-every-value criterion is replaced by d first; interpolating from its extreme value
    // would give a meaningless criterion.
    criterion = InterpolateLinear(field.Of(WorkPairs[j], n), target, f, ResolveBelowAllCriterion(WorkPairs[j].Value, d),
                                  ResolveBelowAllCriterion(WorkPairs[k].Value, d));
    return true;
}

// Later code tells the two rules apart by the first character alone, so the texts must keep
// different first characters.
void SetRelation(WideSpan relation, bool turned)
{
    CopyStringTerminated(relation, turned ? WideView(u"<=") : WideView(u">"));
}

}  // namespace

// Any limit outside 1..kRocPointLimit restores the full limit, which is also how a test undoes its
// change.
void SetRocPointLimitForTesting(int32_t limit)
{
    RecordLimit = limit > 0 && limit <= kRocPointLimit ? limit : kRocPointLimit;
}

bool RocPointsOverflowed() { return Overflowed; }

double ResolveBelowAllCriterion(double c, double d) { return c == kBelowAllCriterion ? d : c; }

// Both groups must be ascending. Each record holds how many of the first group lie above its
// criterion and how many of the second lie at or below it. Groups {2, 3} and {1, 2} give (2, 0)
// below all, (2, 1) at 1, (1, 2) at 2 and (0, 2) at 3, so m = 4.
bool BuildRocRecords(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& m)
{
    Overflowed = false;
    const double* a = VectorOf(vA);
    const double* b = VectorOf(vB);
    if (!SampleFits(n1) || !SampleFits(n2) || !a || !b || !WorkPairs) return false;
    int32_t i = 1;
    int32_t j = 1;
    double c = kBelowAllCriterion;
    int32_t k = 0;
    for (;;) {
        // A stop leaves m at the records written so far, but the false result means they are no
        // complete curve.
        if (PollThrottleStep()) {
            m = k;
            return false;
        }
        while (i <= n1 && a[i] == c) ++i;
        while (j <= n2 && b[j] == c) ++j;
        ++k;
        // By now i and j point past every value equal to c, so ties within and between the groups
        // fall into one record.
        WorkPairs[k] = WorkPair{n1 - i + 1, j - 1, c};
        if (i > n1 && j > n2) break;
        // Tested after the end check, so a curve of exactly RecordLimit records is accepted and
        // only one that needs another is refused.
        if (k >= RecordLimit) {
            // A curve cut at the limit would describe only the lower values.
            m = k;
            Overflowed = true;
            return false;
        }
        // The next criterion is the smaller of the two next values, or the remaining group's value
        // once the other is used up; this keeps the criteria strictly ascending.
        if (j > n2) c = a[i];
        else if (i > n1) c = b[j];
        else c = a[i] < b[j] ? a[i] : b[j];
    }
    m = k;
    return true;
}

// Adds trapezoids between neighbouring records, which counts tied pairs as one half. For groups
// {2, 3} and {1, 2} the strips are 2, 1.5 and 0, so the area is 3.5 / 4 = 0.875. The records must
// not have been turned round yet. q1 and q2 are formed only when both pointers are given.
bool SumRocArea(int32_t n1, int32_t n2, int32_t m, double& area, double* q1, double* q2)
{
    double sum = 0.0;
    double sum1 = 0.0;
    double sum2 = 0.0;
    const bool withQ = q1 && q2;
    for (int32_t k = 2; k <= m; ++k) {
        if (PollThrottleStep()) return false;
        const WorkPair& r = WorkPairs[k];
        const WorkPair& p = WorkPairs[k - 1];
        const double dB = double(r.SecondCount) - p.SecondCount;
        const double dA = double(p.FirstCount) - r.FirstCount;
        const double above = r.FirstCount;
        sum += dB * (above + dA / 2.0);
        if (withQ) {
            const double below = p.SecondCount;
            // The bracket is the mean of the squared height over the strip: from 1 to 2 it is 1 +
            // 1 + 1/3 = 7/3, the integral of y squared. sum2 does the same along the other axis.
            sum1 += dB * (above * above + above * dA + dA * dA / 3.0);
            sum2 += dA * (below * below + below * dB + dB * dB / 3.0);
        }
    }
    const double d1 = n1;
    const double d2 = n2;
    area = sum / (d1 * d2);
    if (withQ) {
        *q1 = sum1 / (d1 * d1 * d2);
        *q2 = sum2 / (d1 * d2 * d2);
    }
    return true;
}

// Replaces each count by its complement, so first counts 2, 2, 1, 0 with n1 = 2 become 0, 0, 1, 2.
// Calling it twice restores the records, and a stop midway leaves them partly turned, so callers
// must give up on false.
bool TurnRocRecordsRound(int32_t n1, int32_t n2, int32_t m)
{
    for (int32_t k = 1; k <= m; ++k) {
        if (PollThrottleStep()) return false;
        WorkPairs[k].FirstCount = n1 - WorkPairs[k].FirstCount;
        WorkPairs[k].SecondCount = n2 - WorkPairs[k].SecondCount;
    }
    return true;
}

// Builds the records, then the area with its Hanley-McNeil standard error, and scans once for the
// best criteria. On success the records in WorkPairs match the relation written here, which the
// table and lookup functions depend on.
bool BuildRocPoints(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t& m,
                    int32_t& youdenPoint, double& youdenCriterion, double& accuracyCriterion,
                    double& area, double& standardError, double& youdenIndex, double w,
                    double& weightedCriterion, WideSpan relation)
{
    Overflowed = false;
    if (!SampleFits(n1) || !SampleFits(n2) || !VectorOf(vA) || !VectorOf(vB) || !WorkPairs) {
        return false;
    }
    SetRelation(relation, false);
    m = 0;
    if (!BuildRocRecords(n1, n2, vA, vB, m)) return false;
    double a = 0.0;
    double q1 = 0.0;
    double q2 = 0.0;
    if (!SumRocArea(n1, n2, m, a, &q1, &q2)) return false;
    const double d1 = n1;
    const double d2 = n2;
    area = a;
    // Worked out from the area before any turning; 1 - a has the same standard error as a, so the
    // value holds for either direction.
    standardError = CheckedSqrt((a * (1.0 - a) + (d1 - 1.0) * (q1 - a * a) +
                                 (d2 - 1.0) * (q2 - a * a)) / (d1 * d2));
    // An area of 0.3 is reported as 0.7 under the turned rule; exactly 0.5 keeps the greater-than
    // rule.
    if (a < 0.5) {
        area = 1.0 - a;
        SetRelation(relation, true);
        if (!TurnRocRecordsRound(n1, n2, m)) return false;
    }
    // Only an index above 0 replaces this start. If no record separates the groups, youdenPoint
    // stays kMissingInteger and youdenCriterion is not written.
    youdenIndex = 0.0;
    youdenPoint = kMissingInteger;
    int64_t bestCorrect = 0;
    double bestScore = kBelowAllCriterion;
    const bool weighted = w != kMissingReal;
    for (int32_t k = 1; k <= m; ++k) {
        if (PollThrottleStep()) return false;
        const WorkPair& r = WorkPairs[k];
        const double sens = r.FirstCount / d1;
        const double spec = r.SecondCount / d2;
        const double j = std::fabs(sens + spec - 1.0);
        if (j > std::fabs(youdenIndex)) {
            youdenIndex = j;
            youdenPoint = k;
            youdenCriterion = r.Value;
        }
        // Counts correctly classified cases in 64-bit integers, so ties are exact and the lowest
        // criterion among them is kept.
        const int64_t correct = int64_t(r.FirstCount) + r.SecondCount;
        if (correct > bestCorrect) {
            bestCorrect = correct;
            accuracyCriterion = r.Value;
        }
        if (weighted) {
            const double score = sens - w * (1.0 - spec);
            if (score > bestScore) {
                bestScore = score;
                weightedCriterion = r.Value;
            }
        }
    }
    return true;
}

// Gives each value of the first group the share of the second group above it, ties counting one
// half. Both groups must be ascending, as position only moves forward, and the placement vector
// must be neither group, since a[i - 1] is read after v[i - 1] is written.
bool ComputePlacementValues(int32_t nA, int32_t nB, int32_t vA, int32_t vB, int32_t placement,
                            const int32_t* order, double& mean, double& variance)
{
    const double* a = VectorOf(vA);
    const double* b = VectorOf(vB);
    double* v = VectorOf(placement);
    if (!SampleFits(nA) || !SampleFits(nB) || !a || !b || !v) return false;
    if (order && placement == 26) return false;  // the scratch cannot also be the target
    const double dB = nB;
    int32_t position = 1;
    double value = 0.0;
    double sum = 0.0;
    for (int32_t i = 1; i <= nA; ++i) {
        const double x = a[i];
        // Equal values share one placement, so the search runs once per distinct value; i == 1 is
        // tested first to keep element 0 out of the comparison.
        if (i == 1 || x != a[i - 1]) {
            while (position <= nB && b[position] < x) ++position;
            int32_t equal = 0;
            while (position + equal <= nB && b[position + equal] == x) ++equal;
            const int32_t above = nB - (position + equal) + 1;
            value = (above + equal / 2.0) / dB;
        }
        v[i] = value;
        sum += value;
    }
    mean = sum / nA;
    // A single value has no sample variance, and dividing by nA - 1 would divide by zero.
    if (nA > 1) {
        double squares = 0.0;
        for (int32_t i = 1; i <= nA; ++i) squares += (mean - v[i]) * (mean - v[i]);
        variance = squares / (nA - 1.0);
    } else {
        variance = kMissingReal;
    }
    // Moves the values from sorted order to the places given by order, by way of a copy in vector
    // 26, which is overwritten. With order[1] = 3 the smallest value's placement goes to element
    // 3. An entry outside 1..nA is skipped.
    if (order) {
        CopyWorkVector(placement, 26, nA);
        const double* copy = VectorOf(26);
        for (int32_t i = 1; i <= nA; ++i) {
            if (order[i] >= 1 && order[i] <= nA) v[order[i]] = copy[i];
        }
    }
    return true;
}

bool ComputeRocAreaHanleyMcNeil(int32_t n1, int32_t n2, int32_t vA, int32_t vB, double w,
                                int32_t& m, int32_t& youdenPoint, double& area,
                                double& standardError, double& youdenCriterion,
                                double& accuracyCriterion, double& youdenIndex,
                                double& weightedCriterion, WideSpan relation)
{
    return BuildRocPoints(n1, n2, vA, vB, m, youdenPoint, youdenCriterion, accuracyCriterion,
                          area, standardError, youdenIndex, w, weightedCriterion, relation);
}

// Takes the standard error from the variances of the two sets of placement values. BuildRocPoints
// still supplies the records, the criteria and the direction, while its own area and error are
// dropped.
bool ComputeRocAreaDeLong(int32_t n1, int32_t n2, int32_t vA, int32_t vB, int32_t placementA,
                          int32_t placementB, const int32_t* orderA, const int32_t* orderB,
                          double w, int32_t& m, int32_t& youdenPoint, double& area,
                          double& standardError, double& youdenCriterion,
                          double& accuracyCriterion, double& youdenIndex,
                          double& weightedCriterion, WideSpan relation)
{
    Overflowed = false;
    double mean = 0.0;
    double s10 = 0.0;
    double s01 = 0.0;
    if (!ComputePlacementValues(n1, n2, vA, vB, placementA, orderA, mean, s10)) return false;
    // This second call overwrites mean, and the order matters: the share of the first group above
    // each second-group value is the area, whereas the first call's mean is its complement. For
    // {2, 3} and {1, 2} the means are 0.125, then 0.875.
    if (!ComputePlacementValues(n2, n1, vB, vA, placementB, orderB, mean, s01)) return false;
    double ownArea = 0.0;
    double ownError = 0.0;
    if (!BuildRocPoints(n1, n2, vA, vB, m, youdenPoint, youdenCriterion, accuracyCriterion,
                        ownArea, ownError, youdenIndex, w, weightedCriterion, relation)) {
        return false;
    }
    // The placement mean always refers to the greater-than rule, so it is turned here to agree
    // with the relation BuildRocPoints chose.
    area = WideView(relation).at(0) == u'<' ? 1.0 - mean : mean;
    // A group of one value has no variance, and then the area stands without an error. For {2, 3}
    // and {1, 2} both variances are 0.03125, giving the root of 0.03125, about 0.177.
    standardError = s10 == kMissingReal || s01 == kMissingReal
                        ? kMissingReal
                        : std::sqrt(s10 / n1 + s01 / n2);
    return true;
}

// Method 1 uses placement values; any other number takes the Hanley-McNeil way, which ignores the
// placement vectors and the orders.
bool ComputeRocArea(int32_t method, int32_t n1, int32_t n2, int32_t vA, int32_t vB,
                    int32_t placementA, int32_t placementB, const int32_t* orderA,
                    const int32_t* orderB, double w, int32_t& m, int32_t& youdenPoint,
                    double& area, double& standardError, double& youdenCriterion,
                    double& accuracyCriterion, double& youdenIndex, double& weightedCriterion,
                    WideSpan relation)
{
    Overflowed = false;
    // The vector numbers are checked here because element 0 of both groups is written next.
    if (!SampleFits(n1) || !SampleFits(n2) || !VectorOf(vA) || !VectorOf(vB)) return false;
    SetWorkValue(vA, 0, kBelowAllCriterion);
    SetWorkValue(vB, 0, kBelowAllCriterion);
    if (method == 1) {
        return ComputeRocAreaDeLong(n1, n2, vA, vB, placementA, placementB, orderA, orderB, w, m,
                                    youdenPoint, area, standardError, youdenCriterion,
                                    accuracyCriterion, youdenIndex, weightedCriterion, relation);
    }
    return ComputeRocAreaHanleyMcNeil(n1, n2, vA, vB, w, m, youdenPoint, area, standardError,
                                      youdenCriterion, accuracyCriterion, youdenIndex,
                                      weightedCriterion, relation);
}

bool SensitivityAtCriterion(int32_t n1, int32_t m, double x, double& fraction)
{
    return FractionAtCriterion(Fraction{true}, n1, m, x, fraction);
}

bool SpecificityAtCriterion(int32_t n2, int32_t m, double x, double& fraction)
{
    return FractionAtCriterion(Fraction{false}, n2, m, x, fraction);
}

// Under direction 1 the sensitivity falls as the criterion rises; under the turned rule it rises.
bool CriterionAtSensitivity(int32_t n1, int32_t m, double d, int32_t direction, double target,
                            double& criterion)
{
    return CriterionAtFraction(Fraction{true}, n1, m, d, direction == 1, target, criterion);
}

// The specificity runs opposite to the sensitivity, hence the reversed test.
bool CriterionAtSpecificity(int32_t n2, int32_t m, double d, int32_t direction, double target,
                            double& criterion)
{
    return CriterionAtFraction(Fraction{false}, n2, m, d, direction != 1, target, criterion);
}

// Rows 0..4 fix the sensitivity and rows 5..9 the specificity. The result is always true; a row
// that cannot be formed is marked by Valid = 0 instead.
bool BuildCriterionTable(int32_t n1, int32_t n2, int32_t m, double d, WideView relation,
                         CriterionTableRow (&table)[kCriterionTableRows])
{
    const int32_t direction = relation.at(0) == u'>' ? 1 : -1;
    for (int32_t r = 0; r < 5; ++r) {
        CriterionTableRow& row = table[r];
        row.Sensitivity = kCriterionTableTargets[r];
        row.Valid = 0;
        // The criterion found is fed straight into the other fraction. For {2, 3} and {1, 2} a
        // sensitivity of 0.8 gives criterion 1.4, and the specificity there is 0.5 + 0.4 * 0.5 =
        // 0.7. If the first step fails, the second is not run and the row's specificity keeps its
        // old content.
        if (CriterionAtSensitivity(n1, m, d, direction, row.Sensitivity, row.Criterion) &&
            SpecificityAtCriterion(n2, m, row.Criterion, row.Specificity)) {
            row.Valid = 1;
        }
    }
    for (int32_t r = 0; r < 5; ++r) {
        CriterionTableRow& row = table[5 + r];
        row.Specificity = kCriterionTableTargets[r];
        row.Valid = 0;
        if (CriterionAtSpecificity(n2, m, d, direction, row.Specificity, row.Criterion) &&
            SensitivityAtCriterion(n1, m, row.Criterion, row.Sensitivity)) {
            row.Valid = 1;
        }
    }
    return true;
}
