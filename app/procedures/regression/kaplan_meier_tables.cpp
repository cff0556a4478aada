/*
 * Computes a Kaplan-Meier run from the worksheet into one record. ComputeKaplanMeierSurvival
 * drives it: the usable rows go into two work vectors and the row-number array, are sorted by
 * time, and are condensed into one row per distinct time. The groups are then put in order, and
 * after that come the event table, the survival curves, the medians and means, and the comparison.
 * Each step reads what the earlier ones left in the record, so the order is fixed. A false result
 * ends the run at once and leaves the record partly filled, for its owner to release.
 */
#include "app/procedures/regression/kaplan_meier_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/short_reports.h"
#include "app/matrix/matrix_value.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/regression/kaplan_meier_comparison.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"
#include "lang/regression_ids.h"

namespace {

// Counts down the allocations until one is made to fail; 0 means that none is.
uint32_t g_failAllocation = 0;

// Stands for "not computed" in the record; tests against it are exact, so it must be stored
// unchanged.
constexpr double kMissing = std::numeric_limits<double>::max();
// Vectors 1 and 2 and WorkRowNumbers run side by side: element i holds the time, the end point
// code and the group of case i, counted from 1.
constexpr int32_t kTimeVector = 1;
constexpr int32_t kCodeVector = 2;
constexpr int32_t kValueDecimals = 6;
// 0.5 and two units in the last place: a survival that reaches one half
// through rounding still gives the median.
constexpr double kHalfSurvival = 0.5000000000000002;
constexpr double kZ95 = 1.96;

using P = KaplanMeierParameters;

// --- the reading ---------------------------------------------------------

// The four expressions of one read, each read a block of rows at a time.
struct Expressions {
    FactorExpression time;
    FactorExpression endpoint;
    FactorExpression factor;
    FactorExpression criterion;
    // Every given name compiled: a name that does not leaves every row out.
    bool compiled = true;
};

// Only ever clears the flag, so one flag can gather the outcome of several calls.
void Compile(WideView text, FactorExpression& e, bool& compiled)
{
    if (!CompileFactorExpression(text, e)) compiled = false;
}

// Leaves the used marks alone, because group 1 may have been marked before this call when there is
// no factor.
void StartGroups(P& p)
{
    p.groupCount = 1;
    // Starts at the largest double so that the first time read replaces it. The maxima start at 0
    // instead, so they never fall below 0.
    p.minimumTime = kMissing;
    for (int32_t g = 0; g < kKaplanMeierGroupSlots; ++g) {
        p.maximumTime[g] = 0.0;
        p.caseCount[g] = 0;
        KaplanMeierGroup& group = p.groups[g];
        group.median = group.medianLower = group.medianUpper = kMissing;
        group.mean = kMissing;
    }
}

// The cases of the sheet into vectors 1 and 2 and their groups into the
// row-number array; their count, or -1 on a stop.
int32_t ReadCases(P& p, Expressions& e, const ListEntry* entry)
{
    // Counts as no usable case, which leads to the page for a run without data rather than to an
    // error.
    if (!e.compiled) return 0;
    const bool byFactor = IsFactorTextUsed(WideView(p.factorName));
    // Without a coding (a script line's run) the end point must hold 0 and
    // 1 itself. One that holds other numbers is coded some other way (1 and
    // 2, say), and taking its 1s as events would report censored cases as
    // deaths: then no case is usable.
    const bool uncoded = p.endpointCoding.valueCount == 0 && p.endpointCoding.textCount == 0;
    bool otherCodes = false;
    double* times = GetWorkVector(kTimeVector);
    double* codes = GetWorkVector(kCodeVector);
    WCHAR text[kNameCapacity];
    int32_t n = 0;
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        // The last block is cut to the rows that remain: if a block held 100 rows, 250 used rows
        // would be read as 100, 100 and 50. The 64-bit sum keeps the subtraction from overflowing.
        const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        e.criterion.rows.Read(first, count);
        e.time.rows.Read(first, count);
        e.endpoint.rows.Read(first, count);
        if (byFactor) e.factor.rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return -1;
            // Filter, time and end point are checked before the factor, so a group is opened only
            // by a row that will count. Looking up the group earlier could create groups without
            // cases, or use up the six places on rows that are left out.
            if (!e.criterion.rows.Condition(i)) continue;
            double time = 0.0;
            if (!e.time.rows.Number(i, time, WideSpan(text, kNameCapacity))) continue;
            double value = 0.0;
            text[0] = 0;
            bool isNumber = e.endpoint.rows.Number(i, value, WideSpan(text, kNameCapacity));
            int32_t code = 0;
            if (!CodeEvaluatedValue(&p.endpointCoding, isNumber, value, WideView(text, kNameCapacity), code)) {
                // Remembers a number that the default coding does not accept; reading goes on, and
                // the return below discards the cases.
                if (uncoded && isNumber) otherCodes = true;
                continue;
            }
            int32_t g = 1;
            if (byFactor) {
                text[0] = 0;
                isNumber = e.factor.rows.Number(i, value, WideSpan(text, kNameCapacity));
                g = FindKaplanMeierGroup(p, entry, isNumber, value, WideView(text, kNameCapacity));
                if (g == 0) continue;
            }
            // Raised before storing, so the cases take elements 1..n and element 0 is unused.
            ++n;
            times[n] = time;
            codes[n] = code;
            // The group travels with its case through the sort; MakeTimeRows reads it back at the
            // same index as the time and code.
            WorkRowNumbers[n] = g;
            p.minimumTime = std::min(p.minimumTime, time);
            p.maximumTime[g] = std::max(p.maximumTime[g], time);
            p.maximumTime[0] = std::max(p.maximumTime[0], time);
        }
    }
    // A single unsuited number in an uncoded end point makes the whole read count as empty,
    // however many rows were good.
    return otherCodes ? 0 : n;
}

// Ends the run with a message that names the factor and the limit, in place of results for only
// some of its groups.
void WriteTooManyGroupsPage(const P& p)
{
    WriteMessageReport(kKaplanMeierReportId, IDS_KAPLAN_MEIER_TITLE, IDS_KAPLAN_MEIER_GROUPS_LIMIT,
                       WideView(p.factorName), kKaplanMeierMaximumGroups);
}

void WriteNoCasesPage(const P& p)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(p.timeName), IDS_LABEL_SURVIVAL_TIME};
    rows[1] = {WideView(p.endpointName), IDS_LABEL_ENDPOINT};
    WriteNoDataReport(kKaplanMeierReportId, IDS_KAPLAN_MEIER_TITLE, 0, true, 0, rows,
                      ShortReportRow{WideView(p.filterText), IDS_LABEL_FILTER}, ShortReportRow{});
}

// The sorted cases into one row per distinct time; false after the
// out-of-memory message.
bool MakeTimeRows(P& p, int32_t n)
{
    // Needs the times in ascending order, since equal times are recognised only when they are
    // neighbours. Times 3, 3, 5, 8, 8 give three distinct rows.
    const double* times = GetWorkVector(kTimeVector);
    const double* codes = GetWorkVector(kCodeVector);
    int32_t distinct = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (i == 1 || times[i] != times[i - 1]) ++distinct;
    // One more than the distinct times, because rows count from 1. The block comes zeroed, which
    // gives the empty row 0 and lets the counts below start at 0.
    p.timeRows = static_cast<KaplanMeierTimeRow*>(NewKaplanMeierBlock(int64_t{distinct} + 1, sizeof(KaplanMeierTimeRow)));
    if (p.timeRows == nullptr) {
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    // Set only once the rows exist, so that the count never promises rows that were not allocated.
    p.timeRowCount = distinct;
    int32_t t = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (i == 1 || times[i] != times[i - 1]) p.timeRows[++t].time = times[i];
        KaplanMeierTimeRow& row = p.timeRows[t];
        const int32_t g = WorkRowNumbers[i];
        // Code 1 is an event; whatever other code the end point has counts as censored.
        int32_t* counts = codes[i] == 1.0 ? row.events : row.censored;
        ++counts[g];
        // Element 0 gathers all cases. Here g is at least 1, so no case is counted twice in it.
        ++counts[0];
        ++p.caseCount[g];
        ++p.caseCount[0];
    }
    return true;
}

// --- the order of the groups ----------------------------------------------

template <typename T>
void SwapElements(T (&array)[kKaplanMeierGroupSlots], uint32_t i, uint32_t j)
{
    std::swap(array[i], array[j]);
}

// --- the product-limit tables ---------------------------------------------

// What the product-limit pass keeps per group.
struct CurveState {
    // Before the first event everyone survives, so the product starts at 1.
    double survival = 1.0;
    int32_t atRisk = 0;
    // The running sum of d / (n (n - d)), from which the standard error is taken.
    double greenwood = 0.0;
    // The row at which the survival came to one half; 0: none.
    int32_t halfRow = 0;
};

void TakeMedian(P& p, CurveState& s, int32_t g, int32_t t, int32_t d)
{
    KaplanMeierGroup& group = p.groups[g];
    // The first median found stays, and only events can set one, because censoring does not lower
    // the curve.
    if (group.median != kMissing || d == 0) return;
    const double time = p.timeRows[t].time;
    // A curve that stays at one half from this time on has its median
    // half-way to the next event time, where it falls below; the median
    // waits for it.
    if (s.halfRow == 0 && IsAlmostEqual(s.survival, 0.5)) {
        s.halfRow = t;
        return;
    }
    // A fall from 0.6 to 0.4 at time 9 gives the median 9. A curve that comes to 0.5 at time 10
    // and falls to 0.375 at time 14 gives (10 + 14) / 2 = 12.
    if (s.survival <= kHalfSurvival)
        group.median = s.halfRow != 0 ? (p.timeRows[s.halfRow].time + time) / 2.0 : time;
}

// One group's step at row t; the numbers at risk go down by the row's
// events and censored cases (a case censored at t counts as at risk at t).
void StepCurve(P& p, CurveState& s, int32_t g, int32_t t)
{
    // With 10 at risk, 2 events and 1 censored case, survival is multiplied by 8/10. From a start
    // of 1 it becomes 0.8, the sum grows by 2 / (10 x 8) = 0.025, the standard error is 0.8 x
    // sqrt(0.025) = 0.126, and 7 stay at risk for the next row.
    KaplanMeierTimeRow& row = p.timeRows[t];
    const int32_t d = row.events[g];
    const int32_t c = row.censored[g];
    // Taken before the number is lowered, since the step divides by those at risk just before the
    // time. The caller skips groups with nobody left, so this is not 0.
    const int32_t n = s.atRisk;
    s.atRisk -= d + c;
    s.survival *= static_cast<double>(n - d) / n;
    row.survival[g] = s.survival;
    // When all who remain have an event, the variance term would divide by zero; survival is 0
    // there and so is its standard error.
    if (n != d) {
        s.greenwood += static_cast<double>(d) / (static_cast<double>(n) * (n - d));
        row.standardError[g] = s.survival > 0.0 ? s.survival * std::sqrt(s.greenwood) : 0.0;
    } else {
        row.standardError[g] = 0.0;
    }
    // Follows the lowest point the graph's Y axis has to reach. The all-cases curve counts with
    // its survival but not with a band; the groups' lower band limits are held at 0 before they
    // are compared.
    p.lowestPercent = std::min(p.lowestPercent, 100.0 * s.survival);
    if (g >= 1 && p.showConfidenceBand)
        p.lowestPercent = std::min(p.lowestPercent, 100.0 * std::max(0.0, s.survival - kZ95 * row.standardError[g]));
    if (g >= 1 && d + c > 0) p.lastObservationTime[g] = row.time;
    TakeMedian(p, s, g, t, d);
}

bool RunProductLimitPass(P& p)
{
    // Starts each curve with all its cases at risk and walks the rows once in time order. It also
    // resets the totals and the variance used by the comparison, so that a second pass does not
    // add to the first.
    const int32_t k = p.groupCount;
    CurveState states[kKaplanMeierGroupSlots];
    for (int32_t g = 0; g <= k; ++g) {
        if (PollThrottleStep()) return false;
        states[g].atRisk = p.caseCount[g];
        p.lastObservationTime[g] = 0.0;
        p.observedEvents[g] = 0.0;
        p.expectedEvents[g] = 0.0;
    }
    p.lowestPercent = 100.0;
    p.highestPercent = 100.0;
    p.twoGroupVariance = 0.0;
    p.twoGroupVarianceValid = k == 2 ? 1 : 0;
    double atRisk[kKaplanMeierGroupSlots] = {};
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        if (PollThrottleStep()) return false;
        // Copies the numbers at risk before StepCurve lowers them, because the comparison at row t
        // needs those still at risk at that time.
        for (int32_t g = 1; g <= k; ++g) atRisk[g] = states[g].atRisk;
        AccumulateKaplanMeierRow(p, t, atRisk);
        // A group that has run out is passed over, which avoids a division by zero and leaves its
        // later rows at 0.
        for (int32_t g = 0; g <= k; ++g)
            if (p.caseCount[g] != 0 && states[g].atRisk != 0) StepCurve(p, states[g], g, t);
    }
    // A curve that ends at one half has its median where it came there.
    for (int32_t g = 0; g <= k; ++g) {
        KaplanMeierGroup& group = p.groups[g];
        if (group.median == kMissing && states[g].halfRow != 0) group.median = p.timeRows[states[g].halfRow].time;
    }
    return true;
}

// The log-log test of S = 1/2 at an event time; NaN where it has no value
// (S of 0 or 1, no standard error).
double HalfSurvivalZ(double s, double se)
{
    // An error left by an earlier calculation would make this test fail for no reason, and one
    // raised here must not reach the next; hence the clearing on both sides.
    ClearMathError();
    const double lnS = CheckedLn(s);
    const double lnMinusLnS = CheckedLn(-lnS);
    const bool ok = IsMathOk();
    ClearMathError();
    // Written as a negation so that a standard error that is NaN is refused along with 0.
    if (!ok || !(se > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    // Positive while survival is above one half and negative below it. For S = 0.6 with a standard
    // error of 0.1 the result is about 0.94, well within 1.96, so one half is not rejected there.
    return s * lnS * (lnMinusLnS - std::log(std::log(2.0))) / se;
}

// The 95% interval of the median: from the first event time at which the
// test does not reject S = 1/2, to the first event time after the last
// such time at or past the median.
bool FindMedianInterval(P& p, int32_t g)
{
    KaplanMeierGroup& group = p.groups[g];
    // State 0: no accepted time at or past the median yet; 1: the latest such event time was
    // accepted; 2: a rejected one has closed the interval. A later accepted time opens it again.
    int32_t state = 0;
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        if (PollThrottleStep()) return false;
        const KaplanMeierTimeRow& row = p.timeRows[t];
        // Rows without an event of the group may hold no survival for it, so they are passed over.
        if (row.events[g] == 0) continue;
        const double z = HalfSurvivalZ(row.survival[g], row.standardError[g]);
        // A NaN fails this comparison and so counts as rejected. With a median of 12 and z of 2.5,
        // 1.2, 0, -1.5 and -2.3 at times 5, 8, 12, 15 and 20, the lower limit is 8 and the upper
        // moves from 12 to 15 and ends at 20.
        if (std::fabs(z) < kZ95) {
            if (row.time <= group.median && group.medianLower == kMissing) group.medianLower = row.time;
            if (row.time >= group.median) {
                group.medianUpper = row.time;
                state = 1;
            }
        } else if (state == 1) {
            group.medianUpper = row.time;
            state = 2;
        }
    }
    return true;
}

// The mean survival time, the area under the step curve from time 0 to the
// group's largest time, and its standard error.
bool FindMean(P& p, int32_t g)
{
    KaplanMeierGroup& group = p.groups[g];
    int32_t e = 0;
    // Finds the last row within the group's own times; later rows belong to other groups and must
    // not add to its area.
    for (int32_t t = 1; t <= p.timeRowCount && p.timeRows[t].time <= p.maximumTime[g]; ++t) e = t;
    double area = 0.0;
    double mean = 0.0;
    double variance = 0.0;
    double previous = p.timeRows[e].time;
    // Goes backwards so that the area from each time to the end, which the variance needs, is at
    // hand when its row is reached. The strip from 0 to the first time has height 1.
    for (int32_t t = e; t >= 0; --t) {
        if (PollThrottleStep()) return false;
        const double width = t == 0 ? previous : previous - p.timeRows[t].time;
        // Survival of 0.75 from time 2, 0.5 from time 5 and a largest time of 8 give 2 x 1 + 3 x
        // 0.75 + 3 x 0.5 = 5.75.
        const double height = t == 0 ? 1.0 : p.timeRows[t].survival[g];
        area += width * height;
        mean += width * height;
        if (t > 0) {
            const double n = KaplanMeierCell(p.atRisk, p, g, t);
            const double d = KaplanMeierCell(p.eventCounts, p, g, t);
            // Adds d x area squared / (n (n - d)). With the area of 3.75 beyond time 2, one event
            // among 4 at risk adds 14.0625 / 12 = 1.17. Equal counts are skipped because the
            // divisor would be 0, which also covers rows where both are 0.
            if (n != d) variance += d * area * area / ((n - d) * n);
            previous = p.timeRows[t].time;
        }
    }
    const double events = p.observedEvents[g];
    // Widens the variance when the group's last time has an event: 5 events multiply it by 5/4. A
    // single event is left out, as it would divide by zero.
    if (e >= 1 && p.timeRows[e].events[g] > 0 && events > 1.0) variance *= events / (events - 1.0);
    group.mean = mean;
    ClearMathError();
    group.meanStandardError = CheckedSqrt(variance);
    ClearMathError();
    return true;
}

bool FindMediansAndMeans(P& p)
{
    // Takes in group 0 and all six places of the factor; the case count passes over the unused
    // ones, for which the event table has no rows.
    for (int32_t g = 0; g < kKaplanMeierGroupSlots - 1; ++g) {
        if (p.caseCount[g] == 0) continue;
        // The interval is searched around the median, so without a median there is nothing to
        // compare the times with. The mean is computed either way.
        if (p.groups[g].median != kMissing && !FindMedianInterval(p, g)) return false;
        if (!FindMean(p, g)) return false;
    }
    return true;
}

} // namespace

// With 3, the next two allocations succeed and the third returns null; after that the countdown is
// at 0 and off again.
void FailKaplanMeierAllocation(uint32_t nth) { g_failAllocation = nth; }

void* NewKaplanMeierBlock(int64_t count, int64_t size)
{
    if (g_failAllocation != 0 && --g_failAllocation == 0) return nullptr;
    // Zeroed memory is part of the contract: row 0 of the times, the counts, the used marks and
    // the pointers all rely on it.
    return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

int32_t FindKaplanMeierGroup(P& p, const ListEntry* entry, bool isNumber, double value, WideView text)
{
    // An empty factor cell belongs to no group. The 0 returned here leaves out the row without
    // setting tooManyGroups, unlike the 0 at the end.
    if (!isNumber && (text.length() == 0 || text.at(0) == 0)) return 0;
    // Places are filled from 1 upwards without gaps, so on reaching an unused one the value is
    // known to be new and takes it.
    for (int32_t g = 1; g <= kKaplanMeierMaximumGroups; ++g) {
        KaplanMeierGroup& group = p.groups[g];
        if (group.used) {
            // The kind is compared too, so the number 1 and the text "1" make two groups; texts
            // match without regard to case.
            if (isNumber && !group.isText && group.value == value) return g;
            if (!isNumber && group.isText && StringsEqualNoCase(WideView(group.valueText), text)) return g;
            continue;
        }
        group.used = 1;
        group.isText = isNumber ? 0 : 1;
        group.labelPosition = kNoValueLabelPosition;
        if (isNumber) {
            group.value = value;
            FormatReal(2, value, kValueDecimals, WideSpan(group.valueText, kNameCapacity));
            TrimTrailingZeros(WideSpan(group.valueText, kNameCapacity));
        } else {
            // A text has no number, so the marker goes into the label search and only the text can
            // identify it.
            group.value = kMissing;
            CopyString(WideSpan(group.valueText, kNameCapacity), text);
        }
        group.label[0] = 0;
        if (entry != nullptr) {
            int32_t position = kNoValueLabelPosition;
            if (FindValueLabel(entry, group.value, WideView(group.valueText), WideSpan(group.label, kNameCapacity),
                               position))
                group.labelPosition = position;
        }
        if (group.label[0] == 0) CopyString(WideSpan(group.label, kNameCapacity), WideView(group.valueText));
        p.groupCount = g;
        return g;
    }
    // A further distinct value only sets the flag. Reading goes on, and
    // ReadKaplanMeierSurvivalData gives up once it is through.
    p.tooManyGroups = 1;
    return 0;
}

// Orders by the place in the label list first, then puts numbers before texts, numbers ascending
// and texts alphabetically without regard to case. Equal groups give false both ways, as a sort
// needs.
bool CompareKaplanMeierGroups(void* record, uint32_t i, uint32_t j)
{
    const P& p = *static_cast<const P*>(record);
    const KaplanMeierGroup& a = p.groups[i];
    const KaplanMeierGroup& b = p.groups[j];
    if (a.labelPosition != b.labelPosition) return a.labelPosition < b.labelPosition;
    if (a.isText != b.isText) return !a.isText;
    if (!a.isText) return a.value < b.value;
    return CompareStringsNoCase(WideView(a.valueText), WideView(b.valueText)) == kCompareLess;
}

void SwapKaplanMeierGroups(void* record, uint32_t i, uint32_t j)
{
    // Spares the walk over all time rows when there is nothing to exchange.
    if (i == j) return;
    P& p = *static_cast<P*>(record);
    std::swap(p.groups[i], p.groups[j]);
    // Everything already stored per group has to move along, or cases would end up under another
    // group's label. The observed and expected events are not exchanged because
    // RunProductLimitPass sets them afresh, so the sort must come before it.
    SwapElements(p.maximumTime, i, j);
    SwapElements(p.lastObservationTime, i, j);
    SwapElements(p.caseCount, i, j);
    for (int32_t t = 1; t <= p.timeRowCount; ++t) {
        KaplanMeierTimeRow& row = p.timeRows[t];
        SwapElements(row.events, i, j);
        SwapElements(row.censored, i, j);
        SwapElements(row.survival, i, j);
        SwapElements(row.standardError, i, j);
    }
}

bool ReadKaplanMeierSurvivalData(P& p)
{
    // The names enter the lists before any check, so they are there even if the run fails.
    AddVariableOrFilter(kVariablesList, WideView(p.timeName));
    AddVariableOrFilter(kVariablesList, WideView(p.endpointName));
    AddVariableOrFilter(kVariablesList, WideView(p.factorName));
    AddVariableOrFilter(kFiltersList, WideView(p.filterText));
    if (!IsFactorTextUsed(WideView(p.timeName)) || !IsFactorTextUsed(WideView(p.endpointName))) return false;
    auto e = std::make_unique<Expressions>();
    Compile(WideView(p.timeName), e->time, e->compiled);
    Compile(WideView(p.endpointName), e->endpoint, e->compiled);
    Compile(WideView(p.filterText), e->criterion, e->compiled);
    const ListEntry* entry = nullptr;
    if (IsFactorTextUsed(WideView(p.factorName))) {
        Compile(WideView(p.factorName), e->factor, e->compiled);
        entry = FindVariable(WideView(p.factorName));
    } else {
        // Without a factor no value is looked up, so the single group is marked here.
        p.groups[1].used = 1;
    }
    StartGroups(p);
    const int32_t n = ReadCases(p, *e, entry);
    if (n < 0) return false;
    // Checked before the case count, so that too many groups are reported even when no case was
    // usable.
    if (p.tooManyGroups) {
        WriteTooManyGroupsPage(p);
        return false;
    }
    p.timeRowCount = 0;
    // Returns true with no time rows; the caller takes that as the sign to write the page for no
    // cases.
    if (n == 0) return true;
    if (!SortWorkVectorPair(kTimeVector, kCodeVector, n, false)) return false;
    return MakeTimeRows(p, n);
}

bool ComputeKaplanMeierSurvival(P& p)
{
    BeginLongOperation(-1, true);
    if (!ReadKaplanMeierSurvivalData(p)) return false;
    if (p.timeRowCount == 0) {
        WriteNoCasesPage(p);
        return false;
    }
    const int32_t k = p.groupCount;
    // Must follow the reading, which numbers groups by first appearance, and precede the event
    // table, whose rows are laid out by group number.
    if (k > 1 && !HeapSortIndexed(static_cast<uint32_t>(k), CompareKaplanMeierGroups, SwapKaplanMeierGroups, &p))
        return false;
    p.logrankDf = k - 1;
    DecideKaplanMeierTrendTest(p);
    // FindMean reads the numbers at risk and the events from this table, so it has to be filled
    // before the means.
    if (!FillKaplanMeierEventTable(p)) return false;
    if (!RunProductLimitPass(p)) return false;
    if (!FindMediansAndMeans(p)) return false;
    return k <= 1 || ComputeKaplanMeierComparison(p);
}

KaplanMeierParameters* NewKaplanMeierParameters()
{
    // Gives null when memory runs out; otherwise the record is all zero, so it can be released
    // even if nothing was computed.
    return static_cast<P*>(NewKaplanMeierBlock(1, sizeof(P)));
}

void ReleaseKaplanMeierSurvivalArrays(P& p)
{
    // Arrays that were never allocated are null, which free accepts, so a run stopped at any step
    // can be released.
    std::free(p.timeRows);
    std::free(p.atRisk);
    std::free(p.eventCounts);
    std::free(p.totalAtRisk);
    std::free(p.totalEvents);
    std::free(p.scoreCovariance);
    // Clearing the pointers and the row count lets the record be released again or reused without
    // touching freed memory.
    p.timeRows = nullptr;
    p.atRisk = p.eventCounts = p.totalAtRisk = p.totalEvents = p.scoreCovariance = nullptr;
    p.timeRowCount = 0;
    for (MatrixValue*& m : p.matrices) FreeMatrixValue(&m);
}

// Takes the pointer by reference and clears it, so the caller is not left holding a freed record
// and a second call does nothing.
void FreeKaplanMeierSurvivalRecords(P*& p)
{
    if (p == nullptr) return;
    ReleaseKaplanMeierSurvivalArrays(*p);
    std::free(p);
    p = nullptr;
}
