/*
 * Turns the rows of a survival table into observed and expected events per group, then into the
 * logrank and trend statistics and the pairwise hazard ratios. The data passes through the
 * parameters record: the event table is filled first, the row step reads its totals while adding
 * to O, E and the two-group variance, and the comparison reads those sums together with the
 * numbers at risk. Groups and time rows count from 1, while the matrix elements count from 0. The
 * largest double stands for a missing statistic, so a result has to be compared with it before
 * use.
 */
#include "app/procedures/regression/kaplan_meier_comparison.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_arithmetic.h"
#include "app/matrix/matrix_value_inverse.h"
#include "app/procedures/regression/kaplan_meier_tables.h"

namespace {

constexpr double kMissing = std::numeric_limits<double>::max();
constexpr double kZ95 = 1.96;

using P = KaplanMeierParameters;

double* NewReals(int64_t count)
{
    return static_cast<double*>(NewKaplanMeierBlock(count, sizeof(double)));
}

// Step 1: the sum of (O - E)^2 / E; missing when a group expects no event.
double SumOfContributions(const P& p)
{
    // With O = 2 and 0 against E = 1.2 and 0.8 the sum is 0.64 / 1.2 + 0.64 / 0.8 = 1.33.
    double sum = 0.0;
    for (int32_t g = 1; g <= p.groupCount; ++g) {
        const double e = p.expectedEvents[g];
        if (e == 0.0) return kMissing;
        const double difference = p.observedEvents[g] - e;
        sum += difference * difference / e;
    }
    return sum;
}

// The covariance of the scores of groups 1..k-1 into p.scoreCovariance;
// false when an event time has a single case at risk, where the
// hypergeometric variance has no value (or on a stop).
bool FillScoreCovariance(P& p, bool& stopped)
{
    // Only k - 1 groups enter: the scores O - E of the k groups sum to zero, so the full k by k
    // matrix would be singular.
    const int32_t m = p.groupCount - 1;
    double* v = p.scoreCovariance;
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        if (PollThrottleStep()) {
            stopped = true;
            return false;
        }
        const double n = p.totalAtRisk[t];
        // Rows without an event keep a total of 0 in the event table and add nothing here.
        if (!(n > 0.0)) continue;
        if (n <= 1.0) return false;
        const double d = p.totalEvents[t];
        // The part shared by the cells of this row. With 6 and 4 at risk and 2 events it is 2 * 8
        // / 9 = 1.78, and the diagonal cell of group 1 gains 1.78 * 0.6 * 0.4 = 0.427.
        const double common = d * (n - d) / (n - 1.0);
        for (int32_t g = 1; g <= m; ++g) {
            const double ng = KaplanMeierCell(p.atRisk, p, g, t);
            const double share = ng / n;
            v[(g - 1) * m + (g - 1)] += common * share * (1.0 - share);
            for (int32_t h = 1; h <= m; ++h) {
                if (h == g) continue;
                v[(g - 1) * m + (h - 1)] -= ng * KaplanMeierCell(p.atRisk, p, h, t) * common / (n * n);
            }
        }
    }
    return true;
}

// U'V^-1 U through the matrix values; false when a step fails (a singular
// V among them).
bool QuadraticForm(P& p, double& statistic)
{
    const int32_t m = p.groupCount - 1;
    // The operands and results stay in the record's matrix slots, after a failed step too; nothing
    // is released here.
    MatrixValue** mx = p.matrices;
    mx[kKmScore] = NewZeroMatrix(m, 1);
    mx[kKmCovariance] = NewZeroMatrix(m, m);
    if (mx[kKmScore] == nullptr || mx[kKmCovariance] == nullptr) return false;
    for (int32_t g = 1; g <= m; ++g) {
        SetMatrixValueElement(&mx[kKmScore], g - 1, 0, p.observedEvents[g] - p.expectedEvents[g]);
        for (int32_t h = 1; h <= m; ++h)
            SetMatrixValueElement(&mx[kKmCovariance], g - 1, h - 1, p.scoreCovariance[(g - 1) * m + (h - 1)]);
    }
    // Each product needs the result of the step before it, so the first failure ends the chain and
    // leaves statistic as the caller set it.
    if (!TransposeMatrixValue(mx[kKmScore], &mx[kKmScoreTransposed])) return false;
    if (!InvertMatrixValue(mx[kKmCovariance], &mx[kKmCovarianceInverse])) return false;
    if (!MultiplyMatrixValues(mx[kKmScoreTransposed], mx[kKmCovarianceInverse], &mx[kKmProduct])) return false;
    if (!MultiplyMatrixValues(mx[kKmProduct], mx[kKmScore], &mx[kKmQuadraticForm])) return false;
    double q = 0.0;
    if (!GetMatrixValueElement(&mx[kKmQuadraticForm], 0, 0, &q) || !std::isfinite(q)) return false;
    statistic = q;
    return true;
}

// The logrank test for trend, weights 1..k in the order of the groups;
// missing when its denominator is not positive (every expected event in
// one group).
double TrendStatistic(const P& p)
{
    // For O = 1, 3, 5 and E = 3, 3, 3: a = 4, b = 18, c = 42 and total = 9, so the denominator is
    // 42 - 36 = 6 and the statistic 16 / 6 = 2.67.
    double a = 0.0, b = 0.0, c = 0.0, total = 0.0;
    for (int32_t g = 1; g <= p.groupCount; ++g) {
        const double w = g;
        const double e = p.expectedEvents[g];
        a += w * (p.observedEvents[g] - e);
        b += w * e;
        c += w * w * e;
        total += e;
    }
    if (!(total > 0.0)) return kMissing;
    const double denominator = c - b * b / total;
    if (!(denominator > 0.0)) return kMissing;
    return a * a / denominator;
}

// exp(l) as a ratio; missing where the exponential overflows (the
// checked form answers 0 with an error above 700) or underflows to 0,
// where a ratio of 0 would be shown as if it were a result.
double RatioOfLog(double l)
{
    // The error state is cleared before the call so that an earlier error is not taken for this
    // one, and again after it so that an overflow here does not reach later checks.
    ClearMathError();
    const double ratio = CheckedExp(l);
    const bool ok = IsMathOk();
    ClearMathError();
    return ok && ratio > 0.0 && std::isfinite(ratio) ? ratio : kMissing;
}

} // namespace

// Walks the rows once with a running number at risk per group. A row with an event gets a copy of
// these numbers; a row with censored cases alone stays empty but still lowers them for the rows
// that follow.
bool FillKaplanMeierEventTable(P& p)
{
    const int32_t k = p.groupCount;
    const int64_t cells = (int64_t{k} + 1) * (int64_t{p.timeRowCount} + 1);
    // The extra row and column let groups and times be indexed from 1: 2 groups and 3 rows take 3
    // * 4 = 12 cells. The totals are built with +=, so the blocks must start at zero.
    p.atRisk = NewReals(cells);
    p.eventCounts = NewReals(cells);
    p.totalAtRisk = NewReals(int64_t{p.timeRowCount} + 1);
    p.totalEvents = NewReals(int64_t{p.timeRowCount} + 1);
    if (!p.atRisk || !p.eventCounts || !p.totalAtRisk || !p.totalEvents) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    int32_t atRisk[kKaplanMeierGroupSlots] = {};
    for (int32_t g = 0; g <= k; ++g) atRisk[g] = p.caseCount[g];
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        if (PollThrottleStep()) return false;
        const KaplanMeierTimeRow& row = p.timeRows[t];
        int32_t events = 0;
        for (int32_t g = 1; g <= k; ++g) events += row.events[g];
        if (events > 0) {
            for (int32_t g = 0; g <= k; ++g) {
                KaplanMeierCell(p.atRisk, p, g, t) = atRisk[g];
                KaplanMeierCell(p.eventCounts, p, g, t) = row.events[g];
                // Column 0 is copied but kept out of the totals, which are sums over groups 1 to
                // k.
                if (g == 0) continue;
                p.totalAtRisk[t] += atRisk[g];
                p.totalEvents[t] += row.events[g];
            }
        }
        // Comes after the copy, because cases that leave at this time still count as at risk at
        // it.
        for (int32_t g = 0; g <= k; ++g) atRisk[g] -= row.events[g] + row.censored[g];
    }
    return true;
}

// Called once for each row, after the event table is filled, since totalEvents is read here. A
// second call for the same row would count its events twice.
void AccumulateKaplanMeierRow(P& p, int32_t t, const double* atRisk)
{
    const KaplanMeierTimeRow& row = p.timeRows[t];
    const int32_t k = p.groupCount;
    p.observedEvents[0] += p.totalEvents[t];
    if (k == 1) {
        p.observedEvents[1] += row.events[1];
        return;
    }
    double n = 0.0, product = 1.0, d = 0.0;
    for (int32_t g = 1; g <= k; ++g) {
        n += atRisk[g];
        product *= atRisk[g];
        d += row.events[g];
    }
    if (!(d > 0.0)) return;
    for (int32_t g = 1; g <= k; ++g) {
        // Events are shared out by the numbers at risk: 6 and 4 at risk with 2 events give
        // expected counts of 1.2 and 0.8.
        p.expectedEvents[g] += atRisk[g] * d / n;
        p.observedEvents[g] += row.events[g];
    }
    // One case at risk would make n - 1 zero below. The row has already gone into O and E; the
    // cleared flag keeps the incomplete variance from being used.
    if (n <= 1.0) {
        p.twoGroupVarianceValid = 0;
        return;
    }
    // For two groups this equals the diagonal covariance cell: 24 * 2 * 8 / (100 * 9) = 0.427 with
    // 6 and 4 at risk and 2 events.
    p.twoGroupVariance += product * d * (n - d) / (n * n * (n - 1.0));
}

void DecideKaplanMeierTrendTest(P& p)
{
    // With two groups the trend formula reduces to the sum of (O - E)^2 / E, so it starts at
    // three. One text-coded group is enough to turn the test off.
    p.trendComputable = p.trendTest && p.groupCount > 2 ? 1 : 0;
    for (int32_t g = 1; g <= p.groupCount; ++g)
        if (p.groups[g].isText) p.trendComputable = 0;
}

bool ComputeKaplanMeierComparison(P& p)
{
    p.trendChiSquared = kMissing;
    // The simpler forms are stored first and the quadratic form replaces them when it succeeds, so
    // a failed inversion still leaves a statistic.
    p.logrankChiSquared = SumOfContributions(p);
    if (p.twoGroupVarianceValid && p.twoGroupVariance != 0.0) {
        const double difference = p.observedEvents[1] - p.expectedEvents[1];
        p.logrankChiSquared = difference * difference / p.twoGroupVariance;
    }
    const int32_t m = p.groupCount - 1;
    p.scoreCovariance = NewReals(int64_t{m} * m);
    if (p.scoreCovariance == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    bool stopped = false;
    double q = 0.0;
    if (FillScoreCovariance(p, stopped) && QuadraticForm(p, q)) p.logrankChiSquared = q;
    // FillScoreCovariance also returns false for a single case at risk, which is no reason to give
    // up; the separate flag tells a stop from that.
    if (stopped) return false;
    if (p.trendComputable) p.trendChiSquared = TrendStatistic(p);
    return true;
}

bool HazardRatioCell(P& p, int32_t i, int32_t j)
{
    p.hazardRatio = p.hazardRatioLower = p.hazardRatioUpper = kMissing;
    const double oi = p.observedEvents[i], ei = p.expectedEvents[i];
    const double oj = p.observedEvents[j], ej = p.expectedEvents[j];
    // Zero counts are turned away before the divisions and the logarithm below.
    if (oi == 0.0 || ei == 0.0 || oj == 0.0 || ej == 0.0) return false;
    const double v = p.twoGroupVariance;
    // With no variance the two-group form has no value: the ratio of the
    // O/E ratios stands in for it.
    if (p.groupCount == 2 && p.twoGroupVarianceValid && v > 0.0) {
        // With Oj - Ej = 3 and v = 4 the log ratio is 0.75 and the spread 0.98, giving 2.12 with
        // limits 0.79 and 5.64. Swapping i and j changes the sign of the log and so gives the
        // reciprocal ratio.
        const double l = (oj - ej) / v;
        const double spread = kZ95 / std::sqrt(v);
        p.hazardRatio = RatioOfLog(l);
        p.hazardRatioLower = RatioOfLog(l - spread);
        p.hazardRatioUpper = RatioOfLog(l + spread);
    } else {
        // With O = 6 and 12 against E = 8 and 8 the ratio is 1.5 / 0.75 = 2 and s is 0.5, so the
        // limits are exp(0.693 - 0.98) = 0.75 and exp(0.693 + 0.98) = 5.33.
        const double ratio = (oj / ej) / (oi / ei);
        const double s = std::sqrt(1.0 / ei + 1.0 / ej);
        const double l = std::log(ratio);
        p.hazardRatio = ratio > 0.0 && std::isfinite(ratio) ? ratio : kMissing;
        p.hazardRatioLower = RatioOfLog(l - kZ95 * s);
        p.hazardRatioUpper = RatioOfLog(l + kZ95 * s);
    }
    if (p.hazardRatio != kMissing) return true;
    // Limits may have been found even though the ratio itself was not; they are dropped so that no
    // interval stands without its ratio.
    p.hazardRatioLower = p.hazardRatioUpper = kMissing;
    return false;
}
