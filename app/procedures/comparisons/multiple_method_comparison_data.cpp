#include "app/procedures/comparisons/multiple_method_comparison_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/formula/checked_math.h"
#include "app/framework/short_reports.h"
#include "app/probability/probability.h"
#include "app/procedures/common/factor_groups.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/common/simple_regression.h"
#include "app/statsupport/order_statistics.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/comparisons_ids.h"
#include "lang/framework_ids.h"

namespace {

using R = MultipleMethodComparisonRecord;

constexpr int32_t kErrorVector = 27;
constexpr int32_t kReferenceVector = 29;
// 1.96 squared, as the published interval of the limits writes it.
constexpr double kZSquared = 3.8416;
constexpr double kZ = 1.96;
// The reason of the invalid-row page: a reference of 0 divides nothing.
constexpr int32_t kZeroReferenceReason = 22;

MethodComparisonResult& ResultOf(R& r, int32_t m) { return r.results[m - 1]; }

void Widen(double& low, double& high, double x)
{
    if (x < low) low = x;
    if (x > high) high = x;
}

bool OutOfMemory()
{
    ShowOutOfMemoryError(nullptr);
    return false;
}

// --- reading ---------------------------------------------------------------

// One expression per method and the filter, compiled once; a method that
// does not compile reads as missing in every row.
struct CompiledMethods {
    FactorExpression methods[kMultipleMethodSlots];
    bool compiled[kMultipleMethodSlots] = {};
    FactorExpression filter;
};

bool ReadRows(R& r, CompiledMethods& c)
{
    const int32_t k = r.methodCount;
    WCHAR text[kNameCapacity] = {};
    r.n = 0;
    for (int32_t first = 1; first <= LastUsedRow; first += static_cast<int32_t>(kRowBlockSize)) {
        const uint32_t count =
            static_cast<uint32_t>(std::min<int64_t>(kRowBlockSize, int64_t{LastUsedRow} - first + 1));
        c.filter.rows.Read(first, count);
        for (int32_t m = 0; m < k; ++m)
            if (c.compiled[m]) c.methods[m].rows.Read(first, count);
        for (uint32_t i = 0; i < count; ++i) {
            if (PollThrottleStep()) return false;
            if (!c.filter.rows.Condition(i)) continue;
            double reference = 0.0;
            if (!c.compiled[0] || !c.methods[0].rows.Number(i, reference, WideSpan(text, kNameCapacity))) continue;
            const int32_t n = ++r.n;
            WorkRowNumbers[n] = first + static_cast<int32_t>(i);
            SetWorkValue(1, n, reference);
            for (int32_t m = 1; m < k; ++m) {
                double x = 0.0;
                if (!c.compiled[m] || !c.methods[m].rows.Number(i, x, WideSpan(text, kNameCapacity))) x = kMissingReal;
                SetWorkValue(m + 1, n, x);
            }
        }
    }
    return true;
}

// --- the statistics ----------------------------------------------------------

void ResetResults(R& r)
{
    for (MethodComparisonResult& s : r.results) {
        s = MethodComparisonResult{};
        for (double* x : {&s.meanLow, &s.meanHigh, &s.lowerLimit, &s.upperLimit, &s.lowerLimitLow, &s.lowerLimitHigh,
                          &s.upperLimitLow, &s.upperLimitHigh, &s.medianError, &s.medianErrorLow, &s.medianErrorHigh,
                          &s.percentile95Error, &s.percentile95ErrorLow, &s.percentile95ErrorHigh})
            *x = kMissingReal;
    }
}

// A percentile of the c sorted errors and its interval; all missing when
// the percentile cannot be had.
void TakePercentile(int32_t c, double p, double& value, double& low, double& high)
{
    value = low = high = kMissingReal;
    double x = 0.0;
    if (!WorkVectorPercentile(kErrorVector, c, p, x)) return;
    value = x;
    if (!ComputePercentileCI(kErrorVector, 95, p, c, false, low, high)) low = high = kMissingReal;
}

// The absolute percentage errors of method m from its raw values; false on
// a stop, or after the invalid-row page when the kind divides by a
// reference of 0.
bool TakePercentageErrors(R& r, int32_t m)
{
    MethodComparisonResult& s = ResultOf(r, m);
    const double* x = GetWorkVector(m);
    const double* reference = GetWorkVector(kReferenceVector);
    double* errors = GetWorkVector(kErrorVector);
    int32_t c = 0;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        if (x[i] == kMissingReal) continue;
        ++s.count;
        if (reference[i] == 0.0) {
            if (r.differenceKind != kMethodDifferences) {
                WriteInvalidRowReportFor(kZeroReferenceReason, kMultipleMethodComparisonReportId,
                                         IDS_MULTI_METHODS_SHORT_TITLE, WideView(r.methods[0]), WideView(), r.rows[i]);
                return false;
            }
            s.zeroReference = true;
            continue;
        }
        errors[++c] = 100.0 * std::fabs((reference[i] - x[i]) / reference[i]);
    }
    if (s.zeroReference) return true;
    if (!SortWorkVectorValuesOnly(kErrorVector, c)) return false;
    TakePercentile(c, 50.0, s.medianError, s.medianErrorLow, s.medianErrorHigh);
    TakePercentile(c, 95.0, s.percentile95Error, s.percentile95ErrorLow, s.percentile95ErrorHigh);
    return true;
}

// The differences of method m into its work vector and its value array.
void TakeDifferences(R& r, int32_t m)
{
    MethodComparisonResult& s = ResultOf(r, m);
    double* x = GetWorkVector(m);
    const double* reference = GetWorkVector(kReferenceVector);
    double* values = r.values[m];
    for (int32_t i = 1; i <= r.n; ++i) {
        if (x[i] == kMissingReal) {
            values[i] = kMissingReal;
            continue;
        }
        double d = x[i] - reference[i];
        if (r.differenceKind == kMethodPercentageDifferences)
            d = 100.0 * (x[i] - reference[i]) / reference[i];
        else if (r.differenceKind == kMethodRatios)
            d = x[i] / reference[i];
        x[i] = d;
        values[i] = d;
        Widen(r.differenceMinimum, r.differenceMaximum, d);
        s.sum += d;
        s.sumOfSquares += d * d;
    }
}

// Mean, SD, the limits and the intervals of method m. The SD is summed
// about the mean over the stored differences: from the running sums it
// would lose every digit when the differences are large against their
// spread.
void TakeAgreement(R& r, int32_t m)
{
    MethodComparisonResult& s = ResultOf(r, m);
    const int32_t n = s.count;
    s.mean = s.sum / n;
    if (n < 2) return;
    const double* values = r.values[m];
    double squares = 0.0;
    for (int32_t i = 1; i <= r.n; ++i)
        if (values[i] != kMissingReal) squares += CheckedSquare(values[i] - s.mean);
    s.sd = CheckedSqrt(squares / (n - 1));
    s.lowerLimit = s.mean - kZ * s.sd;
    s.upperLimit = s.mean + kZ * s.sd;
    const double t = TCriticalValue95(n - 1);
    const double h = t * s.sd * CheckedSqrt(kZSquared / (2.0 * (n - 1)) + 1.0 / n);
    s.lowerLimitLow = s.lowerLimit - h;
    s.lowerLimitHigh = s.lowerLimit + h;
    s.upperLimitLow = s.upperLimit - h;
    s.upperLimitHigh = s.upperLimit + h;
    if (r.limitIntervals) {
        Widen(r.differenceMinimum, r.differenceMaximum, s.lowerLimitLow);
        Widen(r.differenceMinimum, r.differenceMaximum, s.upperLimitHigh);
    }
    const double half = t * s.sd / CheckedSqrt(static_cast<double>(n));
    s.meanLow = s.mean - half;
    s.meanHigh = s.mean + half;
    if (r.meanInterval) {
        Widen(r.differenceMinimum, r.differenceMaximum, s.meanLow);
        Widen(r.differenceMinimum, r.differenceMaximum, s.meanHigh);
    }
}

// The line of the differences on the reference values; false on a stop.
bool TakeRegression(R& r, int32_t m)
{
    MethodComparisonResult& s = ResultOf(r, m);
    bool ok = false;
    if (!FitSimpleRegression(false, kStraightLineModel, r.n, kReferenceVector, m, false, 0, 0, 0, s.residualDf, ok,
                             s.meanX, s.meanY, s.sxx, s.syy, s.seSlope, s.seIntercept, s.rSquared, s.slope,
                             s.intercept, s.quadratic, s.residualSd, s.ssResidual, s.ssRegression))
        return false;
    s.regressionValid = ok;
    s.quadratic = 0.0;
    return true;
}

template <typename T>
T* NewArray(int64_t count)
{
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

void WriteTooFewCasesPage(const R& r)
{
    WriteNoDataModelReport(kMultipleMethodComparisonReportId, IDS_MULTI_METHODS_SHORT_TITLE, r.n, false,
                           ShortReportRow{}, r.methods, kMultipleMethodSlots - 1, IDS_NO_DATA_VARIABLE,
                           ShortReportRow{}, ShortReportRow{},
                           ShortReportRow{WideView(r.filter), IDS_NO_DATA_FILTER}, ShortReportRow{});
}

} // namespace

int32_t ClampMethodDifferenceKind(int32_t kind) { return std::clamp<int32_t>(kind, kMethodDifferences, kMethodRatios); }

int32_t CompactMethodList(R& r)
{
    int32_t k = 0;
    for (int32_t slot = 0; slot < kMultipleMethodSlots; ++slot) {
        if (!IsFactorTextUsed(WideView(r.methods[slot]))) continue;
        if (slot != k) {
            CopyString(WideSpan(r.methods[k]), WideView(r.methods[slot]));
            r.methods[slot][0] = 0;
        }
        ++k;
    }
    for (int32_t slot = k; slot < kMultipleMethodSlots; ++slot) r.methods[slot][0] = 0;
    return k;
}

bool ReadMultipleMethodComparisonData(R& r)
{
    r.n = 0;
    r.methodCount = CompactMethodList(r);
    for (int32_t m = 0; m < r.methodCount; ++m) AddVariableOrFilter(kVariablesList, WideView(r.methods[m]));
    AddVariableOrFilter(kFiltersList, WideView(r.filter));
    if (r.methodCount == 0) return false;
    auto c = std::make_unique<CompiledMethods>();
    for (int32_t m = 0; m < r.methodCount; ++m) c->compiled[m] = CompileFactorExpression(WideView(r.methods[m]), c->methods[m]);
    // A filter that does not compile accepts no row.
    if (!CompileFactorExpression(WideView(r.filter), c->filter)) return !LongOperation.CancelRequested;
    return ReadRows(r, *c);
}

bool ComputeMultipleMethodComparison(R& r)
{
    BeginLongOperation(-1, true);
    r.differenceKind = ClampMethodDifferenceKind(r.differenceKind);
    ReleaseMultipleMethodComparisonArrays(r);
    if (!ReadMultipleMethodComparisonData(r)) return false;
    if (r.n < 2) {
        WriteTooFewCasesPage(r);
        return false;
    }
    const int32_t n = r.n, k = r.methodCount;
    r.dataStamp = TakeDataStamp();
    r.referenceMinimum = r.differenceMinimum = kMissingReal;
    r.referenceMaximum = r.differenceMaximum = -kMissingReal;
    if (r.lineOfEquality)
        Widen(r.differenceMinimum, r.differenceMaximum, r.differenceKind == kMethodRatios ? 1.0 : 0.0);

    // Value array 1 would be the reference's difference from itself: none
    // is kept.
    r.values[0] = NewArray<double>(int64_t{n} + 1);
    for (int32_t m = 2; m <= k; ++m) r.values[m] = NewArray<double>(int64_t{n} + 1);
    r.rows = NewArray<int32_t>(int64_t{n} + 1);
    bool allocated = r.values[0] && r.rows;
    for (int32_t m = 2; m <= k; ++m) allocated = allocated && r.values[m];
    if (!allocated) return OutOfMemory();
    std::memcpy(r.rows, WorkRowNumbers, (static_cast<size_t>(n) + 1) * sizeof(int32_t));
    ResetResults(r);

    const double* reference = GetWorkVector(1);
    double* copy = GetWorkVector(kReferenceVector);
    for (int32_t i = 1; i <= n; ++i) {
        Widen(r.referenceMinimum, r.referenceMaximum, reference[i]);
        copy[i] = reference[i];
        r.values[0][i] = reference[i];
    }
    for (int32_t m = 2; m <= k; ++m)
        if (!TakePercentageErrors(r, m)) return false;
    for (int32_t m = 2; m <= k; ++m) {
        if (PollThrottleStep()) return false;
        TakeDifferences(r, m);
    }
    for (int32_t m = 2; m <= k; ++m) {
        if (ResultOf(r, m).count == 0) continue;
        if (!TakeRegression(r, m)) return false;
        TakeAgreement(r, m);
    }
    return !LongOperation.CancelRequested;
}

void ReleaseMultipleMethodComparisonArrays(R& r)
{
    for (double*& values : r.values) {
        std::free(values);
        values = nullptr;
    }
    std::free(r.rows);
    r.rows = nullptr;
    // The graph window closes its pop-up itself.
    r.popup = nullptr;
}
