/*
 * Turns the cases read into long-form lists into one summary measure each, then chooses and runs
 * the test between the groups. Control runs through ComputeSerialMeasurements: order the groups,
 * fill and describe the cases, compute areas, choose the analysis, run the test. A step returns
 * false on a stop, a failure or after its problem page, and the remaining steps are skipped. The
 * steps share the record and the global work vectors, so their order matters: vectors 1 and 2 must
 * still hold the observations when the cases are filled, and vectors 5 and 6 must hold raw
 * measures when RunTest starts.
 */
#include "app/procedures/roctables/serial_measurements_compute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/framework/report_text.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/probability/probability.h"
#include "app/procedures/common/normality_tests.h"
#include "app/procedures/common/rank_sum_kernels.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "app/statsupport/work_vectors.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"

namespace {

using R = SerialMeasurementsRecord;

constexpr int32_t kTimeVector = 1;
constexpr int32_t kValueVector = 2;
// Vector 4 holds the measures of one group at a time and is overwritten by the next group, so a
// group's statistics must be taken before moving on.
constexpr int32_t kGroupMeasureVector = 4;
// Vectors 5 and 6 run in parallel: element i of 6 is the group of the measure in element i of 5.
// Whatever reorders one must reorder the other.
constexpr int32_t kMeasureVector = 5;
constexpr int32_t kGroupOfMeasureVector = 6;
constexpr int32_t kScratchVector = 7;
constexpr int32_t kIndicatorVector = 8;

// Problem pages. The shared pages of a row's invalid value name other
// procedures' problems (a Box-Cox value, a negative weight, a date, a time
// order) under these kinds, so each page here says its own.
constexpr uint32_t kStatisticsProblem = IDS_SERIAL_NO_STATISTICS;
constexpr uint32_t kTimesProblem = IDS_SERIAL_DIFFERENT_TIMES;
constexpr uint32_t kPercentChangeProblem = IDS_SERIAL_FIRST_ZERO_CHANGE;
constexpr uint32_t kPercentDeviationProblem = IDS_SERIAL_FIRST_ZERO_DEVIATION;

bool Cancelled() { return LongOperation.CancelRequested; }

void WriteProblemPage(uint32_t messageId)
{
    WriteLimitMessageReport(kSerialMeasurementsReportId, IDS_SERIAL_TITLE, messageId, 0);
}

// --- the cases ---------------------------------------------------------

bool OrderGroups(R& r)
{
    // Start from the identity, so that with one group, where no sort runs, the mapping below
    // leaves every case's group as it was.
    for (int32_t g = 0; g <= kSerialGroupLimit; ++g) r.groupOrder[g] = g;
    if (r.groupCount > 1 && !HeapSortIndexed(static_cast<uint32_t>(r.groupCount), LessSerialGroup, SwapSerialGroups, &r))
        return false;
    // groupOrder[i] is the group of first appearance now at position i.
    int32_t position[kSerialGroupLimit + 1] = {};
    // Inverts the order. With groupOrder 3, 1, 2 the group seen third now stands first, so
    // position[3] = 1, position[1] = 2 and position[2] = 3.
    for (int32_t i = 1; i <= r.groupCount; ++i) position[r.groupOrder[i]] = i;
    // Rewrites the case's group in place, from order of appearance to final position. A second
    // pass over the same cases would map them again and mix up the groups.
    for (SerialCase* c = r.firstCase; c; c = c->next) c->group = position[c->group];
    return true;
}

// Every case's arrays at their exact size, then the observations into them
// through the cases by number.
bool FillCases(R& r)
{
    // Case numbers start at 1, hence the extra element. The table replaces a walk through the list
    // for each observation.
    std::vector<SerialCase*> byNumber(static_cast<size_t>(r.caseCount) + 1, nullptr);
    for (SerialCase* c = r.firstCase; c; c = c->next) {
        byNumber[static_cast<size_t>(c->number)] = c;
        // Element 0 stays unused, so that the arrays are indexed 1..n like the work vectors.
        const size_t size = static_cast<size_t>(c->n) + 1;
        c->times = static_cast<double*>(std::malloc(size * sizeof(double)));
        c->values = static_cast<double*>(std::malloc(size * sizeof(double)));
        c->points = static_cast<SerialPoint*>(std::malloc(size * sizeof(SerialPoint)));
        // Arrays already allocated stay with their case, and FreeSerialMeasurementsRecords
        // releases them with it.
        if (!c->times || !c->values || !c->points) {
            ShowOutOfMemoryError(LongOperationWindow);
            return false;
        }
        // The count has served to size the arrays; from here it is the fill position, and it is
        // back at its old value once every observation is placed.
        c->n = 0;
    }
    const double* t = GetWorkVector(kTimeVector);
    const double* y = GetWorkVector(kValueVector);
    // Needs at least one observation; the caller has already left with the no-data report when
    // there are no cases.
    r.xMinimum = r.xMaximum = t[1];
    r.yMinimum = r.yMaximum = y[1];
    for (int32_t k = 1; k <= r.observationCount; ++k) {
        if (PollThrottleStep()) return false;
        r.xMinimum = std::min(r.xMinimum, t[k]);
        r.xMaximum = std::max(r.xMaximum, t[k]);
        if (y[k] < r.yMinimum)
            r.yMinimum = y[k];
        else if (y[k] > r.yMaximum)
            r.yMaximum = y[k];
        SerialCase* c = byNumber[static_cast<size_t>(WorkRowNumbers[k])];
        ++c->n;
        c->times[c->n] = t[k];
        c->values[c->n] = y[k];
    }
    // The cases' own times become relative only in DescribeCases. No relative time can exceed the
    // overall span, so 0 to that span covers every curve: times from 5 to 20 give an axis range of
    // 0 to 15.
    if (r.relativeTime) {
        r.xMaximum -= r.xMinimum;
        r.xMinimum = 0.0;
    }
    return true;
}

// The per-case values every measure draws on, in time order.
bool DescribeCases(R& r)
{
    r.shortCaseCount = 0;
    r.largestCaseSize = 0;
    for (SerialCase* c = r.firstCase; c; c = c->next) {
        // Everything below relies on time order: element 1 is the first measurement and element n
        // the last.
        if (!HeapSortIndexed(static_cast<uint32_t>(c->n), LessMeasurementTime, SwapMeasurements, c)) return false;
        const int32_t n = c->n;
        if (r.relativeTime) {
            // Taken before the loop, which sets times[1] itself to 0. The shift must come after
            // the sort and before any time is copied into the case or its points.
            const double t0 = c->times[1];
            for (int32_t i = 1; i <= n; ++i) c->times[i] -= t0;
        }
        c->firstValue = c->values[1];
        c->firstTime = c->times[1];
        c->lastValue = c->values[n];
        c->lastTime = c->times[n];
        c->minimumValue = c->maximumValue = c->firstValue;
        c->timeOfMinimum = c->timeOfMaximum = c->firstTime;
        c->deviation = c->area = c->timeBeyond = 0.0;
        for (int32_t i = 1; i <= n; ++i) {
            const double v = c->values[i];
            // Strict comparisons here and for the maximum keep the earliest time at which the
            // extreme was reached.
            if (v < c->minimumValue) {
                c->minimumValue = v;
                c->timeOfMinimum = c->times[i];
            }
            if (v > c->maximumValue) {
                c->maximumValue = v;
                c->timeOfMaximum = c->times[i];
            }
            // Compares sizes but stores the sign, and the earlier of two equal deviations stays:
            // values 5, 8, 2 deviate by 3 and then -3, and 3 is kept.
            if (std::fabs(v - c->firstValue) > std::fabs(c->deviation)) c->deviation = v - c->firstValue;
            c->points[i] = SerialPoint{c->times[i], v};
        }
        if (n < 2) ++r.shortCaseCount;
        r.largestCaseSize = std::max(r.largestCaseSize, n);
    }
    return true;
}

// The threshold times and the areas; false after the page of cases of
// different first or last times.
bool ComputeCaseAreas(R& r)
{
    // Cases with fewer than two measurements keep the 0 set in DescribeCases, as no time passes
    // between measurements.
    if (r.measure == kSerialTimeBeyondThreshold)
        for (SerialCase* c = r.firstCase; c; c = c->next)
            if (c->n >= 2)
                c->timeBeyond = SerialTimeBeyondThreshold(c->times, c->values, c->n, r.threshold, r.comparison);
    const bool oneCase = r.caseCount == 1;
    // The other measures do not use the area; with several cases it stays 0 for them.
    if (!oneCase && r.measure != kSerialArea && r.measure != kSerialTimeWeightedAverage) return true;
    // The average is area divided by time, so the area must be measured from 0; a baseline would
    // shift every average by its value.
    if (r.measure == kSerialTimeWeightedAverage) r.baseline = 0;
    // Areas are comparable only over the same stretch of time, so every case must match the first
    // one that has two measurements. The time-weighted average divides by the case's own time
    // span, so there the times may differ.
    const bool sameTimes = oneCase || r.measure == kSerialArea;
    bool fixed = false;
    double firstTime = 0.0, lastTime = 0.0;
    for (SerialCase* c = r.firstCase; c; c = c->next) {
        if (c->n < 2) {
            c->area = 0.0;
            continue;
        }
        if (!fixed) {
            fixed = true;
            firstTime = c->firstTime;
            lastTime = c->lastTime;
        } else if (sameTimes && (c->firstTime != firstTime || c->lastTime != lastTime)) {
            WriteProblemPage(kTimesProblem);
            return false;
        }
        // Baseline 1 measures from the case's first value, 2 from its minimum, and any other code
        // from 0.
        const double b = r.baseline == 1 ? c->firstValue : r.baseline == 2 ? c->minimumValue : 0.0;
        c->area = SerialArea(c->times, c->values, c->n, b);
    }
    // The area is measured from 0 here, so the value range is widened downwards to include that
    // line.
    if (r.baseline != 1 && r.baseline != 2 && r.yMinimum > 0.0) r.yMinimum = 0.0;
    return true;
}

// The case's summary measure; -2 and -3 for a first value of 0 with the
// percentage measures.
int32_t MeasureOfCase(const R& r, const SerialCase& c, double& value)
{
    // Zero for a single measurement, or when all times are equal. The two measures that divide by
    // it test for this: the average then falls back to the maximum, the time beyond the threshold
    // to 0.
    const double span = c.lastTime - c.firstTime;
    switch (r.measure) {
    case kSerialMinimum: value = c.minimumValue; break;
    case kSerialTimeOfMinimum: value = c.timeOfMinimum; break;
    case kSerialMaximum: value = c.maximumValue; break;
    case kSerialTimeOfMaximum: value = c.timeOfMaximum; break;
    case kSerialFirstValue: value = c.firstValue; break;
    case kSerialLastValue: value = c.lastValue; break;
    case kSerialChange: value = c.lastValue - c.firstValue; break;
    case kSerialPercentChange:
        if (c.firstValue == 0.0) return -2;
        value = (c.lastValue - c.firstValue) * 100.0 / c.firstValue;
        break;
    case kSerialArea: value = c.area; break;
    case kSerialDeviation: value = c.deviation; break;
    case kSerialPercentDeviation:
        if (c.firstValue == 0.0) return -3;
        value = 100.0 * c.deviation / c.firstValue;
        break;
    case kSerialTimeWeightedAverage: value = span == 0.0 ? c.maximumValue : c.area / span; break;
    case kSerialTimeBeyondThreshold: value = span == 0.0 ? 0.0 : 100.0 * c.timeBeyond / span; break;
    default: value = kMissingReal; break;
    }
    return 0;
}

// Gives the number of elements in use in vectors 5 and 6. It is valid only after
// FillSummaryMeasureVectors has set the group statistics.
int32_t CountSummaryValues(const R& r)
{
    int32_t n = 0;
    for (int32_t g = 1; g <= r.groupCount; ++g) n += r.groupStats[g].n;
    return n;
}

// The negated comparison also rejects a NaN, for which x <= 0 would be false.
bool AllSummaryValuesPositive(int32_t n)
{
    const double* x = GetWorkVector(kMeasureVector);
    for (int32_t i = 1; i <= n; ++i)
        if (!(x[i] > 0.0)) return false;
    return true;
}

// The normality test on the standardised vector 7: false when no P came
// of it (the stop is the caller's to see).
bool TestStandardized(R& r, int32_t n, double& p)
{
    SummaryStatisticsRecord stats{};
    if (!ComputeSummaryStatistics(true, false, kScratchVector, n, stats)) return false;
    // Code 0 selects D'Agostino-Pearson. The code actually used is written back to the record, so
    // a second test on the logarithms uses the same one.
    int32_t code = r.normalityTest == 0 ? kNormalityDAgostinoPearson : r.normalityTest;
    code = std::clamp(code, 1, 5);
    r.normalityTest = code;
    if (!TestNormality(kScratchVector, code, stats, WideSpan(r.normalityText1), WideSpan(r.normalityText2)))
        return false;
    p = stats.normalityP;
    return p != kMissingReal;
}

// Chooses between the raw values, their logarithms and the ranks; false
// after a problem page or on a stop.
bool ChooseAnalysis(R& r)
{
    r.testKind = kSerialNoTest;
    // Must be set before the vectors are filled, because the group statistics computed there
    // depend on it.
    r.logTransformed = r.method == kSerialMethodLogParametric;
    r.normal = r.method != kSerialMethodNonParametric;
    const int32_t filled = FillSummaryMeasureVectors(r, false);
    // Tested before the result codes: a stop also yields -1 and must not produce the page about
    // missing statistics.
    if (Cancelled()) return false;
    if (filled == -1) WriteProblemPage(kStatisticsProblem);
    if (filled == -2) WriteProblemPage(kPercentChangeProblem);
    if (filled == -3) WriteProblemPage(kPercentDeviationProblem);
    if (filled != 0) return false;
    r.normalityP = kMissingReal;
    const int32_t n = CountSummaryValues(r);
    // A method chosen by the user is taken as it is, without a normality test; normalityP then
    // stays missing.
    if (r.method != kSerialMethodAutomatic) return true;

    double p = kMissingReal;
    // When a group has no usable spread there is nothing to test. The normal flag then stays set
    // and the raw values go to the parametric test.
    if (StandardizeByGroup(r, n)) {
        if (TestStandardized(r, n, p)) {
            r.normalityP = p;
            if (p < 0.05) r.normal = 0;
        }
        if (Cancelled()) return false;
    }
    if (r.normal) return true;
    // The logarithms are tried only when every value has one: a mixture of
    // logarithms and raw values says nothing of either, and the values
    // without a logarithm would enter the test as wrong numbers.
    if (AllSummaryValuesPositive(n)) {
        if (FillSummaryMeasureVectors(r, true) == 0 && StandardizeByGroup(r, n) && TestStandardized(r, n, p)) {
            // The P kept is now that of the logarithms, whether or not they are adopted. If they
            // are not, the normal flag stays 0 and the ranks are used.
            r.normalityP = p;
            if (p > 0.05) r.logTransformed = r.normal = 1;
        }
        if (Cancelled()) return false;
        // Puts raw values back into the vectors, as RunTest takes the logarithms itself: a measure
        // of 100 left as 2 would become 0.301. With logTransformed now set, the refill also redoes
        // the group statistics with that flag.
        FillSummaryMeasureVectors(r, false);
        if (Cancelled()) return false;
    }
    return true;
}

bool RunTest(R& r)
{
    const int32_t n = CountSummaryValues(r);
    if (r.logTransformed) {
        double* x = GetWorkVector(kMeasureVector);
        for (int32_t i = 1; i <= n; ++i) x[i] = std::log10(x[i]);
    }
    // Two groups are tested only when each has at least two values, which also keeps the t test's
    // degrees of freedom at 2 or more. With fewer than two groups there is no test.
    if (r.groupCount == 2 && r.groupStats[1].n > 1 && r.groupStats[2].n > 1)
        r.testKind = r.normal ? kSerialTTest : kSerialMannWhitney;
    else if (r.groupCount > 2)
        r.testKind = r.normal ? kSerialAnova : kSerialKruskalWallis;
    else
        r.testKind = kSerialNoTest;
    switch (r.testKind) {
    case kSerialTTest: return ComputeSerialTTest(r);
    case kSerialAnova: return ComputeSerialAnova(r);
    case kSerialMannWhitney: return ComputeSerialMannWhitney(r);
    case kSerialKruskalWallis: return ComputeSerialKruskalWallis(r);
    default: return true;
    }
}

// A missing variance counts as 0, so such a group adds nothing to the pooled sum.
double VarianceOf(const SummaryStatisticsRecord& s)
{
    return s.dispersionDone && s.variance != kMissingReal ? s.variance : 0.0;
}

} // namespace

// Adds up the time the straight lines between measurements spend beyond the threshold. A segment
// with both ends beyond counts in full; one that crosses counts up to or from the crossing. For
// values 2 and 6 over 4 time units with threshold 3, the part above is (6 - 3) * 4 / (6 - 2) = 3.
// The division is never by 0, since ends on different sides of the threshold differ.
double SerialTimeBeyondThreshold(const double* t, const double* y, int32_t n, double threshold, int32_t comparison)
{
    auto beyond = [threshold, comparison](double v) {
        switch (comparison) {
        case 1: return v >= threshold;
        case 2: return v < threshold;
        case 3: return v <= threshold;
        default: return v > threshold;
        }
    };
    double total = 0.0;
    bool previous = n >= 1 && beyond(y[1]);
    for (int32_t i = 2; i <= n; ++i) {
        const bool current = beyond(y[i]);
        const double dt = t[i] - t[i - 1];
        if (previous && current)
            total += dt;
        else if (previous)
            total += (threshold - y[i - 1]) * dt / (y[i] - y[i - 1]);
        else if (current)
            total += (y[i] - threshold) * dt / (y[i] - y[i - 1]);
        previous = current;
    }
    return total;
}

// Trapezoids over the baseline b; parts below it count as negative. Values 2 and 6 over 4 time
// units with b = 1 give (2 + 1) * 4 = 12. With fewer than two points the result is 0.
double SerialArea(const double* t, const double* y, int32_t n, double b)
{
    double area = 0.0;
    for (int32_t i = 2; i <= n; ++i) area += ((y[i] - y[i - 1]) / 2.0 + (y[i - 1] - b)) * (t[i] - t[i - 1]);
    return area;
}

// Writes each case's measure into the case and into vectors 4 to 6, group by group in final order,
// and renews the group statistics. Returns 0, -1 for a stop or failed statistics, or the -2 or -3
// of MeasureOfCase, which ends the fill at the first such case.
int32_t FillSummaryMeasureVectors(R& r, bool useLog)
{
    double* groupValues = GetWorkVector(kGroupMeasureVector);
    double* all = GetWorkVector(kMeasureVector);
    double* groupOf = GetWorkVector(kGroupOfMeasureVector);
    // The cases of each group in list order, gathered once.
    std::vector<std::vector<SerialCase*>> members(static_cast<size_t>(r.groupCount) + 1);
    for (SerialCase* c = r.firstCase; c; c = c->next) members[static_cast<size_t>(c->group)].push_back(c);
    int32_t n = 0;
    for (int32_t g = 1; g <= r.groupCount; ++g) {
        int32_t k = 0;
        for (SerialCase* c : members[static_cast<size_t>(g)]) {
            if (PollThrottleStep()) return -1;
            double value = kMissingReal;
            if (const int32_t code = MeasureOfCase(r, *c, value); code != 0) return code;
            c->measure = value;
            // A case without a measure takes no place in the vectors, so k and n count values and
            // not cases.
            if (value == kMissingReal) continue;
            ++k;
            const double v = useLog && value > 0.0 ? std::log10(value) : value;
            groupValues[k] = v;
            all[n + 1] = v;
            groupOf[n + 1] = g;
            ++n;
        }
        r.groupStats[g] = SummaryStatisticsRecord{};
        // Passes the record's flag and not useLog. During the trial with logarithms the flag is
        // still 0, so the logarithms already in vector 4 are described as plain numbers, which is
        // the scale StandardizeByGroup needs.
        if (!ComputeSummaryStatistics(true, r.logTransformed != 0, kGroupMeasureVector, k, r.groupStats[g])) return -1;
    }
    return 0;
}

// Removes each group's own mean and spread, so that differences between groups do not look like
// non-normality in the pooled values. A value of 14 in a group with mean 10 and SD 2 becomes 2.
// One group with an SD of 0 or none fails the whole step.
bool StandardizeByGroup(const R& r, int32_t n)
{
    const double* x = GetWorkVector(kMeasureVector);
    const double* groupOf = GetWorkVector(kGroupOfMeasureVector);
    double* z = GetWorkVector(kScratchVector);
    for (int32_t i = 1; i <= n; ++i) {
        const SummaryStatisticsRecord& s = r.groupStats[static_cast<int32_t>(groupOf[i])];
        if (!s.dispersionDone || s.sd == kMissingReal || s.sd == 0.0) return false;
        z[i] = (x[i] - s.mean) / s.sd;
    }
    return true;
}

// Works from the group statistics alone, with a pooled variance. Two groups of 5 with variances 4
// and 6 give (16 + 24) / 8 = 5, a standard error of sqrt(1 + 1) = 1.414 and 8 degrees of freedom.
// The difference is group 2 minus group 1.
bool ComputeSerialTTest(R& r)
{
    const SummaryStatisticsRecord& a = r.groupStats[1];
    const SummaryStatisticsRecord& b = r.groupStats[2];
    const double n1 = a.n, n2 = b.n;
    const double s2 = ((n1 - 1.0) * VarianceOf(a) + (n2 - 1.0) * VarianceOf(b)) / (n1 + n2 - 2.0);
    const double se = std::sqrt(s2 / n1 + s2 / n2);
    SerialTTestResult& t = r.results.t;
    t.difference = b.mean - a.mean;
    t.df = a.n + b.n - 2;
    if (se == 0.0) {
        t.t = kMissingReal;
        t.lower = t.upper = t.difference;
    } else {
        t.t = t.difference / se;
        const double c = TCriticalValue95(t.df);
        t.lower = t.difference - c * se;
        t.upper = t.difference + c * se;
    }
    return !Cancelled();
}

// The sums of squares about the group means and the grand mean: the same
// numbers as the sums of the values and their squares, without the loss
// of digits that their difference suffers for large values.
bool ComputeSerialAnova(R& r)
{
    const int32_t n = CountSummaryValues(r);
    const double* x = GetWorkVector(kMeasureVector);
    const double* groupOf = GetWorkVector(kGroupOfMeasureVector);
    long double sums[kSerialGroupLimit + 1] = {};
    int32_t counts[kSerialGroupLimit + 1] = {};
    long double total = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t g = static_cast<int32_t>(groupOf[i]);
        sums[g] += x[i];
        ++counts[g];
        total += x[i];
    }
    long double means[kSerialGroupLimit + 1] = {};
    // An empty group gets mean 0 and, with its count of 0, adds nothing to the sum between groups.
    for (int32_t g = 1; g <= r.groupCount; ++g) means[g] = counts[g] > 0 ? sums[g] / counts[g] : 0.0L;
    const long double grand = n > 0 ? total / n : 0.0L;
    long double within = 0.0L, between = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return false;
        const long double d = x[i] - means[static_cast<int32_t>(groupOf[i])];
        within += d * d;
    }
    // Groups 1, 3 and 5, 7 have means 2 and 6 about a grand mean of 4: between is 2 * 4 + 2 * 4 =
    // 16, within is 4.
    for (int32_t g = 1; g <= r.groupCount; ++g) between += counts[g] * (means[g] - grand) * (means[g] - grand);
    r.results.anova.betweenSs = static_cast<double>(between);
    r.results.anova.withinSs = static_cast<double>(within);
    return !Cancelled();
}

bool ComputeSerialMannWhitney(R& r)
{
    const int32_t n1 = r.groupStats[1].n, n2 = r.groupStats[2].n;
    // The test is given a copy, so vector 5 stays in step with the groups in vector 6.
    CopyWorkVector(kMeasureVector, kScratchVector, n1 + n2);
    const double* groupOf = GetWorkVector(kGroupOfMeasureVector);
    double* indicator = GetWorkVector(kIndicatorVector);
    // Marks group 1 with 1 and group 2 with 0, matching the order in which n1 and n2 are passed.
    for (int32_t i = 1; i <= n1 + n2; ++i) indicator[i] = groupOf[i] == 1.0 ? 1.0 : 0.0;
    SerialMannWhitneyResult& m = r.results.mannWhitney;
    bool exact = false;
    m.code = ComputeMannWhitneyTest(kScratchVector, kIndicatorVector, n1, n2, m.meanRank1, m.meanRank2, m.u, m.z, m.p,
                                    m.statisticId, WideSpan(m.pText), exact);
    return m.code != kRankSumCancelled && !Cancelled();
}

bool LessSummaryValue(void*, uint32_t i, uint32_t j)
{
    const double* x = GetWorkVector(kMeasureVector);
    return x[i] < x[j];
}

// The group number moves with its value; without that the rank sums would go to the wrong groups.
void SwapSummaryValues(void*, uint32_t i, uint32_t j)
{
    double* x = GetWorkVector(kMeasureVector);
    double* g = GetWorkVector(kGroupOfMeasureVector);
    std::swap(x[i], x[j]);
    std::swap(g[i], g[j]);
}

// Sorts vectors 5 and 6 together in place, so afterwards they are in value order and no longer
// group by group. Group sizes therefore come from the group statistics.
bool ComputeSerialKruskalWallis(R& r)
{
    const int32_t n = CountSummaryValues(r);
    double* x = GetWorkVector(kMeasureVector);
    double* g = GetWorkVector(kGroupOfMeasureVector);
    if (!HeapSortIndexedWith(
            static_cast<uint32_t>(n), [x](uint32_t i, uint32_t j) { return x[i] < x[j]; },
            [x, g](uint32_t i, uint32_t j) {
                std::swap(x[i], x[j]);
                std::swap(g[i], g[j]);
            }))
        return false;
    double rankSums[kSerialGroupLimit + 1] = {};
    double ties = 0.0;
    for (int32_t i = 1; i <= n;) {
        if (PollThrottleStep()) return false;
        int32_t j = i;
        while (j < n && x[j + 1] == x[i]) ++j;
        // Positions i..j share the mean of their ranks.
        const double rank = (static_cast<double>(i) + j) / 2.0;
        for (int32_t k = i; k <= j; ++k) rankSums[static_cast<int32_t>(g[k])] += rank;
        if (j > i) {
            const double t = j - i + 1;
            // Each run of t equal values adds t³ - t. Values 3, 5, 5, 8 get ranks 1, 2.5, 2.5, 4
            // and a tie sum of 6.
            ties += (t * t - 1.0) * t;
        }
        i = j + 1;
    }
    SerialKruskalWallisResult& kw = r.results.kruskalWallis;
    double sum = 0.0;
    for (int32_t k = 1; k <= r.groupCount; ++k) {
        const double size = r.groupStats[k].n;
        kw.meanRank[k] = size > 0 ? rankSums[k] / size : kMissingReal;
        if (size > 0) sum += rankSums[k] * rankSums[k] / size;
    }
    const double N = n;
    // With those four values in groups 3 | 5, 5 | 8 the rank sums are 1, 5 and 4, sum is 1 + 12.5
    // + 16 = 29.5, and h is 0.6 * 29.5 - 15 = 2.7. The tie correction divides by 1 - 6 / 60 = 0.9
    // and gives 3.
    kw.h = 12.0 / (N * (N + 1.0)) * sum - 3.0 * (N + 1.0);
    kw.correctedH = ties == 0.0 ? kw.h : kw.h / (1.0 - ties / (N * N * N - N));
    return !Cancelled();
}

bool ComputeSerialMeasurements(R& r)
{
    BeginLongOperation(-1, true);
    if (!ReadSerialMeasurementsData(r)) return false;
    if (r.caseCount == 0) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.valueName), IDS_LABEL_VALUE_VARIABLE};
        rows[1] = {WideView(r.timeName), IDS_LABEL_TIME_VARIABLE};
        rows[2] = {WideView(r.caseName), IDS_LABEL_CASE_IDENTIFICATION};
        rows[3] = {WideView(r.groupName), IDS_LABEL_SUBGROUP_VARIABLE};
        WriteNoDataReport(kSerialMeasurementsReportId, IDS_SERIAL_TITLE, r.caseCount, false, 0, rows,
                          ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
        return false;
    }
    // Groups come first so that cases carry their final group number; the arrays must be filled
    // before DescribeCases can sort them.
    if (!OrderGroups(r) || !FillCases(r) || !DescribeCases(r)) return false;
    if (!ComputeCaseAreas(r)) return false;
    if (!ChooseAnalysis(r)) return false;
    if (!RunTest(r)) return false;
    r.reportWidth = ReportValueForLanguage(600, WideView(u"ja:680")) + 10;
    // Left to the end because FillCases and ComputeCaseAreas still change the ranges.
    FixAxisRange(r.xMinimum, r.xMaximum);
    FixAxisRange(r.yMinimum, r.yMaximum);
    return !Cancelled();
}
