#include "app/formula/list_aggregates.h"

#include <cmath>

#include "app/formula/argument_lists.h"
#include "app/formula/checked_math.h"
#include "app/formula/formula_code.h"
#include "app/formula/machine_services.h"
#include "app/formula/value_stack.h"
#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_value.h"
#include "app/matrix/matrix_value_inverse.h"
#include "app/probability/mean_intervals.h"
#include "app/statsupport/percentiles.h"
#include "app/statsupport/real_arrays.h"

namespace {

// Modes of the dispatch.
constexpr int32_t kSum = 0, kAverage = 3, kCount = 4;
constexpr int32_t kMin = 5, kMax = 6, kSumNeg = 9, kSumPos = 10, kCountNeg = 11, kCountPos = 12,
                  kAuct = 14, kGeoMean = 17, kHarMean = 18, kMedian = 19, kPercentile = 20,
                  kPercRank = 21, kTrimMean = 22, kTrimMeanSem = 23, kTrimMeanLow = 24,
                  kTrimMeanHigh = 25, kSumSq = 26;
constexpr int32_t kVarP = 1, kStdP = 2, kStd = 7, kVar = 8, kSem = 13, kAveDev = 15, kCoefVar = 16;
constexpr int32_t kCovar = 0, kCorrel = 1, kSlope = 2;

// ---------------------------------------------------------------------------
// Work buffers. A collection leases the lowest free one for its lifetime;
// nested evaluations (a range cell whose own formula collects) lease the
// next, so a running collection is never overwritten. The buffers stay
// allocated between calls, so a formula filled down a column allocates
// only on its first, largest call.

// The array layer takes an int32 count and adds two spare places.
constexpr int32_t kCollectedValuesMax = INT32_MAX - 2;
constexpr int32_t kFirstCapacity = 1024;
// Two leases per cell being evaluated, and some to spare.
constexpr uint32_t kBufferCount = 2 * kCellsInEvaluationMax + 8;

struct WorkBuffer {
    double* values = nullptr; // 1-based
    int32_t capacity = 0;
};
WorkBuffer gBuffers[kBufferCount];
uint32_t gBuffersLeased = 0;
int32_t gValueLimit = kCollectedValuesMax;

class Collection {
public:
    Collection()
    {
        if (gBuffersLeased < kBufferCount) buffer_ = &gBuffers[gBuffersLeased++];
    }
    ~Collection()
    {
        if (buffer_ != nullptr) --gBuffersLeased;
    }
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    bool Usable() const { return buffer_ != nullptr; }
    // False, nothing written, when the buffer is full and cannot grow.
    bool Add(double x)
    {
        if (buffer_ == nullptr) return false;
        if (count_ >= buffer_->capacity && !Grow()) return false;
        buffer_->values[++count_] = x;
        return true;
    }
    void Clear() { count_ = 0; }
    int32_t Count() const { return count_; }
    double* Values() const { return buffer_->values; }
    double At(int32_t i) const { return buffer_->values[i]; }

private:
    bool Grow()
    {
        const int32_t current = buffer_->capacity;
        if (current >= gValueLimit) return false;
        int64_t wanted = current < kFirstCapacity ? kFirstCapacity : 2 * static_cast<int64_t>(current);
        if (wanted > gValueLimit) wanted = gValueLimit;
        double* grown = NewRealArray(static_cast<int32_t>(wanted));
        if (grown == nullptr) return false;
        for (int32_t i = 1; i <= count_; ++i) grown[i] = buffer_->values[i];
        FreeRealArray(&buffer_->values);
        buffer_->values = grown;
        buffer_->capacity = static_cast<int32_t>(wanted);
        return true;
    }
    WorkBuffer* buffer_ = nullptr;
    int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Reading the list.

void SkipCloseBracket(FormulaContext& context)
{
    if (NextIs(context, fc::kCloseBracket)) context.reader.Byte();
}

// An item's value; a matrix whose copy failed counts as no value.
void PopItemValue(VmOperand& v)
{
    v.Pop();
    if (v.kind == kVmMatrix && v.matrix == nullptr) v.kind = 0;
}

// Reads the rest of a list whose call has already failed, so that the
// position ends behind it and an enclosing list reads on from the right
// place. atItem: the position is on an item, else on the separator (or
// the end) behind one.
void DrainList(FormulaContext& context, bool atItem)
{
    const bool wasOk = context.run.ok;
    for (;;) {
        if (context.reader.Malformed()) break;
        if (!atItem) {
            if (!NextIs(context, fc::kSeparator)) break;
            context.reader.Byte();
        }
        atItem = false;
        int32_t c1, r1, c2, r2;
        bool isRange = false;
        const bool read = ReadRangeOrValueArgument(context, c1, r1, c2, r2, isRange);
        if (!read || !isRange) {
            VmOperand v;
            PopItemValue(v);
        }
    }
    SkipCloseBracket(context);
    context.run.ok = wasOk;
}

// After a leading argument that failed: on its separator, on the next
// item, or at the end.
void DrainAfterLeading(FormulaContext& context)
{
    const bool atSeparator = NextIs(context, fc::kSeparator);
    const bool atEnd = NextIs(context, fc::kCloseBracket) || context.reader.AtEnd();
    if (atEnd) SkipCloseBracket(context);
    else DrainList(context, !atSeparator);
}

// A fixed leading argument: an expression and the separator behind it.
// False when it failed or the separator is missing.
bool ReadLeadingNumber(FormulaContext& context, double& x)
{
    EvaluateExpression(context);
    x = PopNumber();
    if (!context.Ok() || !NextIs(context, fc::kSeparator)) return false;
    context.reader.Byte();
    return true;
}

enum class CellKind { Number, Complex, Other };

CellKind ReadRangeCell(int32_t column, int32_t row, double& value, ComplexNumber& complex)
{
    VmResultKind = 0;
    value = 0.0;
    if (GetFormulaMachineSheet().RecalculateCell(column, row, value)) return CellKind::Number;
    if (VmResultKind == kVmComplex) {
        complex = VmResultComplex;
        return CellKind::Complex;
    }
    return CellKind::Other;
}

// What a list walk hands its values to. Accept answers false when the call
// must fail (a full buffer).
struct ListSink {
    bool (*acceptNumber)(void* state, double x);
    bool (*acceptComplex)(void* state, const ComplexNumber& z); // nil: complex values ignored
    void* state;
    // SUM, COUNT and AVERAGE skip every invalid real, the others only the
    // missing value itself.
    bool skipAllInvalid;
    // AUCT: a range cell that holds no number fails the call.
    bool numberCellsOnly;
    // SUM, COUNT and AVERAGE forgive a failed item only before a separator:
    // a failure in the last item stays.
    bool keepLastFailure;
};

enum class WalkEnd { Values, Matrix, Failed };

struct WalkCellState {
    const ListSink* sink;
    bool failed;
};

bool IsSkipped(const ListSink& sink, double x)
{
    return sink.skipAllInvalid ? IsInvalidReal(x) : x == kErrorValue;
}

bool WalkCell(void* state, int32_t column, int32_t row)
{
    WalkCellState& s = *static_cast<WalkCellState*>(state);
    double value = 0.0;
    ComplexNumber z{0.0, 0.0};
    const CellKind kind = ReadRangeCell(column, row, value, z);
    if (kind == CellKind::Number) {
        if (IsSkipped(*s.sink, value)) return true;
        if (!s.sink->acceptNumber(s.sink->state, value)) {
            s.failed = true;
            return false;
        }
        return true;
    }
    if (s.sink->numberCellsOnly) {
        s.failed = true;
        return false;
    }
    if (kind == CellKind::Complex && s.sink->acceptComplex != nullptr && !IsInvalidComplex(&z)) {
        if (!s.sink->acceptComplex(s.sink->state, z)) {
            s.failed = true;
            return false;
        }
    }
    return true;
}

// Reads the list items up to the closing byte. A matrix in first place is
// handed back in matrix (owned by the caller) and ends the list; a matrix
// later, or an item after a matrix, fails the walk. After Failed the list
// has been read to its end.
WalkEnd WalkList(FormulaContext& context, const ListSink& sink, MatrixValue*& matrix)
{
    matrix = nullptr;
    bool first = true;
    for (;;) {
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        bool isRange = false;
        const bool read = ReadRangeOrValueArgument(context, c1, r1, c2, r2, isRange);
        if (!read || !isRange) {
            VmOperand v;
            PopItemValue(v);
            if (context.Ok()) {
                if (v.kind == kVmMatrix) {
                    if (!first || NextIs(context, fc::kSeparator)) {
                        DrainList(context, false);
                        return WalkEnd::Failed;
                    }
                    SkipCloseBracket(context);
                    matrix = v.TakeMatrix();
                    return WalkEnd::Matrix;
                }
                if (v.kind == kVmNumber && !IsSkipped(sink, v.number)) {
                    if (!sink.acceptNumber(sink.state, v.number)) {
                        DrainList(context, false);
                        return WalkEnd::Failed;
                    }
                } else if (v.kind == kVmComplex && sink.acceptComplex != nullptr &&
                           !IsInvalidComplex(&v.complex)) {
                    if (!sink.acceptComplex(sink.state, v.complex)) {
                        DrainList(context, false);
                        return WalkEnd::Failed;
                    }
                }
            }
            FreeMatrixValue(&v.matrix);
        } else if (context.Ok()) {
            if (GetFormulaMachineSheet().RecalculateCell == nullptr) {
                DrainList(context, false);
                return WalkEnd::Failed;
            }
            WalkCellState state{&sink, false};
            if (!WalkRangeCells(context, c1, r1, c2, r2, WalkCell, &state)) {
                // A full buffer, a cell AUCT cannot take, or Esc.
                DrainList(context, false);
                return WalkEnd::Failed;
            }
        }
        if (context.reader.Malformed()) return WalkEnd::Failed;
        const bool more = NextIs(context, fc::kSeparator);
        if (more || !sink.keepLastFailure) context.run.ok = true;
        if (!more) break;
        context.reader.Byte();
        first = false;
    }
    SkipCloseBracket(context);
    return WalkEnd::Values;
}

// The values of column j of a real matrix, top to bottom, missing ones
// left out; false when the sink refuses one.
bool FeedRealColumn(const MatrixValue* m, int32_t j, const ListSink& sink)
{
    const double* e = RealElements(m);
    for (int32_t i = 0; i < m->rows; ++i) {
        const double x = e[static_cast<uint64_t>(i) * m->cols + j];
        if (IsSkipped(sink, x)) continue;
        if (!sink.acceptNumber(sink.state, x)) return false;
    }
    return true;
}

// A row of one row and several columns is read as one column.
bool TransposeRow(MatrixValue*& m)
{
    if (m->rows != 1 || m->cols < 2) return true;
    MatrixValue* t = nullptr;
    const bool ok = TransposeMatrixValue(m, &t);
    FreeMatrixValue(&m);
    m = t;
    return ok;
}

// ---------------------------------------------------------------------------
// SUM, COUNT, AVERAGE.

struct SumState {
    ComplexNumber total{0.0, 0.0};
    int64_t count = 0; // a range may hold more cells than 32 bits count
};

bool AddSumValue(void* state, double x)
{
    SumState& s = *static_cast<SumState*>(state);
    s.total.re += x;
    ++s.count;
    return true;
}

bool AddSumComplexValue(void* state, const ComplexNumber& z)
{
    SumState& s = *static_cast<SumState*>(state);
    AddComplex(&s.total, &z, &s.total);
    ++s.count;
    return true;
}

// Column totals of a matrix item; the 1 x c result, or nil.
MatrixValue* SumColumns(const MatrixValue* m, int32_t mode)
{
    const bool complex = m->kind == kComplexMatrixKind;
    MatrixValue* result = complex ? NewZeroComplexMatrix(1, m->cols) : NewZeroMatrix(1, m->cols);
    if (result == nullptr) return nullptr;
    for (int32_t j = 0; j < m->cols; ++j) {
        ComplexNumber total{0.0, 0.0};
        int32_t count = 0;
        for (int32_t i = 0; i < m->rows; ++i) {
            const uint64_t k = static_cast<uint64_t>(i) * m->cols + j;
            const ComplexNumber z = ElementAsComplex(m, k);
            if (complex ? IsInvalidComplex(&z) : IsInvalidReal(z.re)) continue;
            AddComplex(&total, &z, &total);
            ++count;
        }
        ComplexNumber out{0.0, 0.0};
        if (mode == kCount) out.re = count;
        else if (count == 0) out.re = kErrorValue;
        else if (mode == kAverage) DivideComplexByReal(&total, count, &out);
        else out = total;
        if (complex) ComplexElements(result)[j] = out;
        else RealElements(result)[j] = out.re;
    }
    if (complex) TryMakeMatrixReal(&result);
    return result;
}

// ---------------------------------------------------------------------------
// The list statistics.

struct ListState {
    int32_t mode = 0;
    double n = 0, sum = 0, sumSquares = 0, minimum = 0, maximum = 0;
    double negativeCount = 0, negativeSum = 0, positiveCount = 0, nonNegativeSum = 0;
    double first = 0, previous = 0, area = 0, logSum = 0, reciprocalSum = 0;
    bool nonPositiveSeen = false;
    bool domainError = false;
    Collection* values = nullptr; // nil when the function does not collect
};

void ResetListAccumulators(ListState& s)
{
    Collection* values = s.values;
    const int32_t mode = s.mode;
    s = ListState{};
    s.mode = mode;
    s.values = values;
    if (values != nullptr) values->Clear();
}

bool AddListValue(void* state, double x)
{
    ListState& s = *static_cast<ListState*>(state);
    if (x == kErrorValue) return true;
    if (s.n == 0) s.first = x;
    else s.area += (s.previous + x) / 2.0;
    if (s.mode == kGeoMean) {
        if (x <= 0.0) {
            CheckedLn(x); // records the maths error
            s.domainError = true;
        } else {
            s.logSum += std::log(x);
        }
    }
    if (s.mode == kHarMean) {
        if (x <= 0.0) s.nonPositiveSeen = true;
        else s.reciprocalSum += 1.0 / x;
    }
    if (s.values != nullptr && !s.values->Add(x)) return false;
    s.previous = x;
    if (s.n == 0 || x < s.minimum) s.minimum = x;
    if (s.n == 0 || x > s.maximum) s.maximum = x;
    s.n += 1;
    s.sum += x;
    s.sumSquares += x * x;
    if (x < 0.0) {
        s.negativeCount += 1;
        s.negativeSum += x;
    } else {
        s.nonNegativeSum += x;
        if (x > 0.0) s.positiveCount += 1;
    }
    return true;
}

bool CollectsValues(int32_t mode)
{
    return mode == kMedian || mode == kPercentile || mode == kPercRank ||
           (mode >= kTrimMean && mode <= kTrimMeanHigh);
}

// The leading arguments of the list statistics.
struct ListOptions {
    int32_t aucMethod = 0;
    double argument = 0.0;   // percentage, value to rank or trim
    double confidence = 95.0;
};

// The statistic of the accumulated values; false for an error.
bool FinishListStatistic(ListState& s, const ListOptions& options, double& result)
{
    if (s.n == 0 || s.domainError) return false;
    switch (s.mode) {
    case kMin: result = s.minimum; return true;
    case kMax: result = s.maximum; return true;
    case kSumNeg: result = s.negativeSum; return true;
    case kSumPos: result = s.nonNegativeSum; return true;
    case kCountNeg: result = s.negativeCount; return true;
    case kCountPos: result = s.positiveCount; return true;
    case kSumSq: result = s.sumSquares; return true;
    case kGeoMean: {
        const double mean = s.logSum / s.n;
        if (!(mean <= 700.0)) {
            CheckedExp(mean); // records the overflow
            return false;
        }
        result = CheckedExp(mean);
        return true;
    }
    case kHarMean:
        if (s.nonPositiveSeen || s.reciprocalSum == 0.0) return false;
        result = s.n / s.reciprocalSum;
        return true;
    case kAuct:
        if (s.n < 2) return false;
        result = s.area;
        if (options.aucMethod == 1) result -= (s.n - 1) * s.first;
        if (options.aucMethod == 2) result -= (s.n - 1) * s.minimum;
        return true;
    default: break;
    }
    Collection& values = *s.values;
    const int32_t n = values.Count();
    if (s.mode == kMedian) {
        result = MedianOfArray(values.Values(), n);
        return result != kErrorValue;
    }
    if (s.mode == kPercentile) return SelectedPercentile(values.Values(), n, options.argument, result);
    if (!SortRealArray(values.Values(), n)) return false;
    if (s.mode == kPercRank) return PercentRankOfValue(values.Values(), n, options.argument, result);
    TrimmedMeanResult trimmed{};
    if (!ComputeTrimmedMean(values.Values(), n, options.argument, options.confidence, trimmed))
        return false;
    switch (s.mode) {
    case kTrimMean: result = trimmed.mean; break;
    case kTrimMeanSem: result = trimmed.standardError; break;
    case kTrimMeanLow: result = trimmed.low; break;
    default: result = trimmed.high; break;
    }
    // Nothing trimmed, nothing left, or one value left for the spread.
    return result != kErrorValue;
}

// The row of per-column statistics of a real matrix; nil when memory runs
// out or a buffer is full.
MatrixValue* ListStatisticColumns(const MatrixValue* m, ListState& s, const ListOptions& options)
{
    MatrixValue* result = NewZeroMatrix(1, m->cols);
    if (result == nullptr) return nullptr;
    const ListSink sink{AddListValue, nullptr, &s, false, false, false};
    for (int32_t j = 0; j < m->cols; ++j) {
        ResetListAccumulators(s);
        if (!FeedRealColumn(m, j, sink)) {
            FreeMatrixValue(&result);
            return nullptr;
        }
        double x = 0.0;
        RealElements(result)[j] = FinishListStatistic(s, options, x) ? x : kErrorValue;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The dispersion statistics.

struct DispersionState {
    double sum = 0.0;
    Collection* values = nullptr;
};

bool AddDispersionValue(void* state, double x)
{
    DispersionState& s = *static_cast<DispersionState*>(state);
    if (!s.values->Add(x)) return false;
    s.sum += x;
    return true;
}

// Deviations from the mean in a second pass over the values, which keeps
// the precision a sum of squares would lose for data far from zero.
void ComputeDeviationSums(const Collection& values, double sum, double& mean, double& ss, double& sa)
{
    const int32_t n = values.Count();
    mean = sum / n;
    ss = 0.0;
    sa = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const double d = values.At(i) - mean;
        ss += d * d;
        sa += std::fabs(d);
    }
}

bool FinishDispersionStatistic(int32_t mode, const DispersionState& s, double& result)
{
    const int32_t n = s.values->Count();
    if (n == 0) return false;
    const bool needsTwo = mode == kVar || mode == kStd || mode == kSem || mode == kCoefVar;
    if (needsTwo && n < 2) return false;
    double mean = 0, ss = 0, sa = 0;
    ComputeDeviationSums(*s.values, s.sum, mean, ss, sa);
    const double count = n;
    switch (mode) {
    case kVarP: result = ss / count; return true;
    case kStdP: result = CheckedSqrt(ss / count); return true;
    case kVar: result = ss / (count - 1); return true;
    case kStd: result = CheckedSqrt(ss / (count - 1)); return true;
    case kSem: result = CheckedSqrt(ss / (count - 1)) / CheckedSqrt(count); return true;
    case kAveDev: result = sa / count; return true;
    case kCoefVar:
        if (mean == 0.0) return false;
        result = 100.0 * CheckedSqrt(ss / (count - 1)) / mean;
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// The paired statistics.

struct PairedCellState {
    Collection* values;
    bool failed;
};

// Every cell of the range takes one place, the missing value when it holds
// no number, so that X and Y pair by cell.
bool CollectPairCell(void* state, int32_t column, int32_t row)
{
    PairedCellState& s = *static_cast<PairedCellState*>(state);
    double value = 0.0;
    ComplexNumber z{0.0, 0.0};
    if (ReadRangeCell(column, row, value, z) != CellKind::Number) value = kErrorValue;
    if (!s.values->Add(value)) {
        s.failed = true;
        return false;
    }
    return true;
}

// One item of a paired statistic into values; false for an error.
bool ReadPairedItem(FormulaContext& context, Collection& values)
{
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool isRange = false;
    const bool read = ReadRangeOrValueArgument(context, c1, r1, c2, r2, isRange);
    if (!read || !isRange) {
        VmOperand v;
        PopItemValue(v);
        return context.Ok() && v.kind == kVmNumber && values.Add(v.number);
    }
    if (!context.Ok() || GetFormulaMachineSheet().RecalculateCell == nullptr) return false;
    PairedCellState state{&values, false};
    return WalkRangeCells(context, c1, r1, c2, r2, CollectPairCell, &state);
}

bool IsMissingPairValue(double x) { return IsInvalidReal(x); }

bool FinishPairedStatistic(int32_t mode, const Collection& x, const Collection& y, double& result)
{
    if (x.Count() == 0 || x.Count() != y.Count()) return false;
    double n = 0, sumX = 0, sumY = 0;
    for (int32_t i = 1; i <= x.Count(); ++i) {
        if (IsMissingPairValue(x.At(i)) || IsMissingPairValue(y.At(i))) continue;
        n += 1;
        sumX += x.At(i);
        sumY += y.At(i);
    }
    if (n == 0) return false;
    const double mx = sumX / n, my = sumY / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (int32_t i = 1; i <= x.Count(); ++i) {
        if (IsMissingPairValue(x.At(i)) || IsMissingPairValue(y.At(i))) continue;
        const double dx = x.At(i) - mx, dy = y.At(i) - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    switch (mode) {
    case kCovar: result = sxy / n; return true;
    case kCorrel: {
        const double rx = CheckedSqrt(sxx), ry = CheckedSqrt(syy);
        if (rx == 0.0 || ry == 0.0) return false;
        result = sxy / (rx * ry);
        return true;
    }
    case kSlope:
        if (sxx == 0.0) return false;
        result = sxy / sxx;
        return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Dispatch entries.

template <int32_t Mode>
void SumCountAverageEntry(FormulaContext& context)
{
    EvalSumCountAverage(context, Mode);
}
template <int32_t Mode>
void ListStatisticEntry(FormulaContext& context)
{
    EvalListStatistic(context, Mode);
}
template <int32_t Mode>
void DispersionEntry(FormulaContext& context)
{
    EvalDispersionStatistic(context, Mode);
}
template <int32_t Mode>
void PairedEntry(FormulaContext& context)
{
    EvalPairedStatistic(context, Mode);
}

// The per-column results of a matrix item, or a failed call when there
// are none.
void PushColumnsOrFail(FormulaContext& context, MatrixValue* result)
{
    if (result == nullptr) FailWithZero(context);
    else PushMatrix(result, false);
}

// The statistic, or a failed call when it could not be had.
void PushNumberOrFail(FormulaContext& context, bool ok, double result)
{
    if (!ok) FailWithZero(context);
    else PushNumber(result);
}

} // namespace

void EvalSumCountAverage(FormulaContext& context, int32_t mode)
{
    context.reader.Byte();
    SumState state;
    const ListSink sink{AddSumValue, AddSumComplexValue, &state, true, false, true};
    MatrixValue* matrix = nullptr;
    const WalkEnd end = WalkList(context, sink, matrix);
    if (end == WalkEnd::Failed || !context.Ok()) {
        FreeMatrixValue(&matrix);
        FailWithZero(context);
        return;
    }
    if (end == WalkEnd::Matrix) {
        MatrixValue* result = nullptr;
        if (TransposeRow(matrix)) result = SumColumns(matrix, mode);
        FreeMatrixValue(&matrix);
        PushColumnsOrFail(context, result);
        return;
    }
    if (mode == kCount) {
        if (state.count <= INT32_MAX) PushInteger(static_cast<int32_t>(state.count));
        else PushNumber(static_cast<double>(state.count));
        return;
    }
    if (state.count == 0) {
        FailWithZero(context);
        return;
    }
    ComplexNumber result = state.total;
    if (mode == kAverage) DivideComplexByReal(&state.total, static_cast<double>(state.count), &result);
    if (result.im == 0.0) PushNumber(result.re);
    else PushComplex(result);
}

void EvalListStatistic(FormulaContext& context, int32_t mode)
{
    context.reader.Byte();
    ListOptions options;
    bool failed = false;
    if (mode == kAuct) {
        options.aucMethod = ReadAucBaselineOption(context);
        if (options.aucMethod < 0) {
            DrainAfterLeading(context);
            FailWithZero(context);
            return;
        }
    } else if (mode == kPercentile || mode == kPercRank || (mode >= kTrimMean && mode <= kTrimMeanHigh)) {
        bool read = ReadLeadingNumber(context, options.argument);
        if (read && (mode == kTrimMeanLow || mode == kTrimMeanHigh))
            read = ReadLeadingNumber(context, options.confidence);
        if (!read) {
            DrainAfterLeading(context);
            FailWithZero(context);
            return;
        }
        if (mode == kPercentile && !(options.argument > 0.0 && options.argument < 100.0)) failed = true;
        if (mode >= kTrimMean && mode <= kTrimMeanHigh && !(options.argument > 0.0)) failed = true;
        if ((mode == kTrimMeanLow || mode == kTrimMeanHigh) &&
            !(options.confidence > 0.0 && options.confidence < 100.0))
            failed = true;
    }
    Collection values;
    ListState state;
    state.mode = mode;
    if (CollectsValues(mode)) {
        if (!values.Usable()) failed = true;
        else state.values = &values;
    }
    const ListSink sink{AddListValue, nullptr, &state, false, mode == kAuct, false};
    MatrixValue* matrix = nullptr;
    const WalkEnd end = WalkList(context, sink, matrix);
    if (failed || end == WalkEnd::Failed || !context.Ok()) {
        FreeMatrixValue(&matrix);
        FailWithZero(context);
        return;
    }
    if (end == WalkEnd::Matrix) {
        MatrixValue* result = nullptr;
        if (matrix->kind == kRealMatrixKind && TransposeRow(matrix))
            result = ListStatisticColumns(matrix, state, options);
        FreeMatrixValue(&matrix);
        PushColumnsOrFail(context, result);
        return;
    }
    double result = 0.0;
    const bool ok = FinishListStatistic(state, options, result);
    PushNumberOrFail(context, ok, result);
}

void EvalDispersionStatistic(FormulaContext& context, int32_t mode)
{
    context.reader.Byte();
    Collection values;
    DispersionState state;
    state.values = &values;
    const ListSink sink{AddDispersionValue, nullptr, &state, false, false, false};
    MatrixValue* matrix = nullptr;
    WalkEnd end = WalkEnd::Failed;
    if (values.Usable()) end = WalkList(context, sink, matrix);
    else DrainList(context, true);
    if (end == WalkEnd::Failed || !context.Ok()) {
        FreeMatrixValue(&matrix);
        FailWithZero(context);
        return;
    }
    if (end == WalkEnd::Matrix) {
        // One statistic per column; the rows are not turned, and one column
        // without a statistic fails the whole result.
        MatrixValue* result = matrix->kind == kRealMatrixKind ? NewZeroMatrix(1, matrix->cols) : nullptr;
        for (int32_t j = 0; result != nullptr && j < matrix->cols; ++j) {
            values.Clear();
            state.sum = 0.0;
            double x = 0.0;
            if (!FeedRealColumn(matrix, j, sink) || !FinishDispersionStatistic(mode, state, x))
                FreeMatrixValue(&result);
            else
                RealElements(result)[j] = x;
        }
        FreeMatrixValue(&matrix);
        PushColumnsOrFail(context, result);
        return;
    }
    double result = 0.0;
    const bool finished = FinishDispersionStatistic(mode, state, result);
    PushNumberOrFail(context, finished, result);
}

void EvalPairedStatistic(FormulaContext& context, int32_t mode)
{
    context.reader.Byte();
    Collection x;
    Collection y;
    bool ok = x.Usable() && y.Usable();
    // X, the separator, Y, and nothing more.
    ok = ReadPairedItem(context, x) && ok;
    if (ok && NextIs(context, fc::kSeparator)) {
        context.reader.Byte();
        ok = ReadPairedItem(context, y);
    } else {
        ok = false;
    }
    if (NextIs(context, fc::kSeparator)) {
        ok = false;
        DrainList(context, false);
    } else {
        SkipCloseBracket(context);
    }
    double result = 0.0;
    const bool finished = ok && context.Ok() && FinishPairedStatistic(mode, x, y, result);
    PushNumberOrFail(context, finished, result);
}

void SetCollectedValueLimit(int32_t limit)
{
    gValueLimit = limit < 1 || limit > kCollectedValuesMax ? kCollectedValuesMax : limit;
    ReleaseListAggregateBuffers();
}

void ReleaseListAggregateBuffers()
{
    for (uint32_t i = gBuffersLeased; i < kBufferCount; ++i) {
        FreeRealArray(&gBuffers[i].values);
        gBuffers[i].capacity = 0;
    }
}

void RegisterListAggregateFunctions()
{
    RegisterFormulaOperation(false, 60, SumCountAverageEntry<kSum>);
    RegisterFormulaOperation(false, 61, SumCountAverageEntry<kCount>);
    RegisterFormulaOperation(false, 62, SumCountAverageEntry<kAverage>);
    RegisterFormulaOperation(false, 63, ListStatisticEntry<kMax>);
    RegisterFormulaOperation(false, 64, ListStatisticEntry<kMin>);
    RegisterFormulaOperation(false, 65, DispersionEntry<kStdP>);
    RegisterFormulaOperation(false, 66, DispersionEntry<kVarP>);
    RegisterFormulaOperation(false, 67, DispersionEntry<kVar>);
    RegisterFormulaOperation(false, 68, DispersionEntry<kStd>);
    RegisterFormulaOperation(false, 69, ListStatisticEntry<kSumNeg>);
    RegisterFormulaOperation(false, 70, ListStatisticEntry<kSumPos>);
    RegisterFormulaOperation(false, 71, ListStatisticEntry<kCountNeg>);
    RegisterFormulaOperation(false, 72, ListStatisticEntry<kCountPos>);
    RegisterFormulaOperation(false, 73, DispersionEntry<kSem>);
    RegisterFormulaOperation(false, 74, PairedEntry<kCovar>);
    RegisterFormulaOperation(false, 75, DispersionEntry<kAveDev>);
    RegisterFormulaOperation(false, 76, DispersionEntry<kCoefVar>);
    RegisterFormulaOperation(false, 77, ListStatisticEntry<kGeoMean>);
    RegisterFormulaOperation(false, 106, PairedEntry<kCorrel>);
    RegisterFormulaOperation(false, 107, PairedEntry<kSlope>);
    RegisterFormulaOperation(false, 120, ListStatisticEntry<kAuct>);
    RegisterFormulaOperation(true, 93, ListStatisticEntry<kTrimMean>);
    RegisterFormulaOperation(true, 94, ListStatisticEntry<kTrimMeanSem>);
    RegisterFormulaOperation(true, 95, ListStatisticEntry<kTrimMeanLow>);
    RegisterFormulaOperation(true, 96, ListStatisticEntry<kTrimMeanHigh>);
    RegisterFormulaOperation(true, 101, ListStatisticEntry<kMedian>);
    RegisterFormulaOperation(true, 102, ListStatisticEntry<kPercentile>);
    RegisterFormulaOperation(true, 103, ListStatisticEntry<kPercRank>);
    RegisterFormulaOperation(true, 123, ListStatisticEntry<kSumSq>);
    RegisterFormulaOperation(true, 131, ListStatisticEntry<kHarMean>);
}
