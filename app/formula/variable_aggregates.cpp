#include "app/formula/variable_aggregates.h"

#include <cmath>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/formula/checked_math.h"
#include "app/formula/code_walk.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/formula_value_cache.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/value_stack.h"
#include "app/probability/mean_intervals.h"
#include "app/statsupport/percentiles.h"
#include "app/statsupport/real_arrays.h"
#include "mathlib/qvmath.h"
#include "support/memory.h"

namespace {

// The normality test's P value comes from an approximation fitted for
// these sample sizes only.
constexpr int32_t kNormalityTestMinimum = 3;
constexpr int32_t kNormalityTestMaximum = 5000;
// VTRIMMEAN and VTRIMMEANSEM have no level argument.
constexpr double kDefaultTrimmedMeanLevel = 95.0;

// Remembers the last token the walk reported.
class LastToken : public CodeVisitor {
public:
    void Visit(const CodeToken& token) override { last = token; }
    CodeToken last{TokenRole::Spacing, 0, 1, 0, 0, 0, nullptr, false};
};

// The position of the closing byte of the argument list whose arguments
// begin at start, found without evaluating anything. False when the code
// from there does not walk as arguments closed by 22.
bool FindArgumentListEnd(const FormulaContext& context, uint32_t start, uint32_t& close)
{
    FormulaCodeReader walk(context.code, context.capacity, context.reader.Length());
    walk.Seek(start);
    LastToken visitor;
    if (!WalkArgumentSpan(walk, visitor)) return false;
    // A span stops right behind the list end of its own level; a walk that
    // ran to the end of the code, or to the closing zero, never met it.
    const CodeToken& t = visitor.last;
    if (walk.AtEnd() || t.Role != TokenRole::ListEnd || t.Code != fc::kCloseBracket ||
        t.Position + 1 != walk.Position() || t.Position < start)
        return false;
    close = t.Position;
    return true;
}

// A failure that leaves the position behind the closing byte, so that
// nothing of the arguments is read as the caller's code.
void FailPastArguments(FormulaContext& context, uint32_t arguments)
{
    uint32_t close = 0;
    if (FindArgumentListEnd(context, arguments, close)) {
        context.reader.Seek(close);
        context.reader.Byte();
    }
    FailWithZero(context);
}

// What a pass changes in the running evaluation, put back afterwards.
class PassGuard {
public:
    explicit PassGuard(FormulaContext& context)
        : context_(context), row_(context.row), excluded_(context.excluded)
    {
    }
    ~PassGuard()
    {
        context_.row = row_;
        context_.excluded = excluded_;
        context_.run.ok = true;
    }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    FormulaContext& context_;
    int32_t row_;
    bool excluded_;
};

// Rows that fail are skipped and statistics that cannot be had are
// missing, so the maths errors met on the way are not the formula's: the
// state is put back as it was.
class MathErrorKeeper {
public:
    MathErrorKeeper() : code_(GetMathErrorCode()) {}
    ~MathErrorKeeper()
    {
        ClearMathError();
        if (code_ != 0) SetMathError(code_);
    }
    MathErrorKeeper(const MathErrorKeeper&) = delete;
    MathErrorKeeper& operator=(const MathErrorKeeper&) = delete;

private:
    int32_t code_;
};

// The data rows of the sheet, 1 to the last used one; false when no sheet
// is known.
bool UsedRowCount(int32_t& rows)
{
    const FormulaMachineSheet& sheet = GetFormulaMachineSheet();
    if (sheet.LastUsedRow == nullptr) return false;
    rows = sheet.LastUsedRow();
    if (rows < 0) rows = 0;
    if (rows > kLastRow) rows = kLastRow;
    return true;
}

// Evaluates one expression at the position and pops it as a number; false
// when the run failed, the value is no number, is the missing value or
// touched an excluded cell.
bool EvaluateRowNumber(FormulaContext& context, double& x)
{
    EvaluateExpression(context);
    x = PopNumber();
    return context.Ok() && !context.excluded && x != kMissingReal;
}

// The filter behind a variable, when there is one: the row counts only
// when it gives exactly wanted.
bool FilterAccepts(FormulaContext& context, double wanted)
{
    if (!NextIs(context, fc::kSeparator)) return NextIs(context, fc::kCloseBracket);
    context.reader.Byte();
    double f = 0.0;
    if (!EvaluateRowNumber(context, f)) return false;
    return f == wanted && NextIs(context, fc::kCloseBracket);
}

struct Accumulator {
    double n = 0.0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    double logSum = 0.0;
    bool logFailed = false;
    double reciprocalSum = 0.0;
    bool nonPositiveSeen = false;
    double minimum = kMissingReal;
    double maximum = -kMissingReal;
    double negativeSum = 0.0, negativeCount = 0.0;
    double positiveSum = 0.0, positiveCount = 0.0;

    void Add(double x)
    {
        n += 1.0;
        sum += x;
        sumOfSquares += x * x;
        if (!logFailed) {
            if (x > 0.0) logSum += CheckedLn(x);
            else logFailed = true;
        }
        if (!nonPositiveSeen) {
            if (x > 0.0) reciprocalSum += 1.0 / x;
            else nonPositiveSeen = true;
        }
        if (x < minimum) minimum = x;
        if (x > maximum) maximum = x;
        if (x < 0.0) {
            negativeSum += x;
            negativeCount += 1.0;
        } else if (x > 0.0) {
            positiveSum += x;
            positiveCount += 1.0;
        }
    }
};

// The mean of values[1..n] by the sum, refined by the mean of the
// deviations from it, which keeps the digits of data with a large common
// part (the sum of 10^7-sized values has lost them).
double RefinedMean(const double* values, int32_t n, double sum)
{
    const double first = sum / n;
    double deviations = 0.0;
    for (int32_t i = 1; i <= n; ++i) deviations += values[i] - first;
    return first + deviations / n;
}

// Every statistic of the accepted values[1..n]; sorts them. False when the
// user stopped the sort.
bool Summarise(const Accumulator& a, double* values, int32_t n, VariableStatistics& s)
{
    s = VariableStatistics{};
    s.Count = a.n;
    s.Sum = a.sum;
    s.SumOfSquares = a.sumOfSquares;
    s.Minimum = n > 0 ? a.minimum : kMissingReal;
    s.Maximum = n > 0 ? a.maximum : kMissingReal;
    s.NegativeSum = a.negativeSum;
    s.NegativeCount = a.negativeCount;
    s.PositiveSum = a.positiveSum;
    s.PositiveCount = a.positiveCount;
    s.Mean = s.GeometricMean = s.HarmonicMean = s.MeanAbsoluteDeviation = kMissingReal;
    s.Variance = s.StandardDeviation = s.StandardError = kMissingReal;
    s.SortedValues = nullptr;
    s.SortedValuesBytes = 0;
    if (n <= 0) return true;
    s.Mean = RefinedMean(values, n, a.sum);
    if (!a.logFailed) {
        ClearMathError();
        const double g = CheckedExp(a.logSum / n);
        if (IsMathOk()) s.GeometricMean = g;
    }
    if (!a.nonPositiveSeen && a.reciprocalSum != 0.0) s.HarmonicMean = n / a.reciprocalSum;
    double squares = 0.0, absolute = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const double d = values[i] - s.Mean;
        squares += d * d;
        absolute += std::fabs(d);
    }
    s.MeanAbsoluteDeviation = absolute / n;
    if (n > 1) {
        if (!SortRealArray(values, n)) return false;
        s.Variance = squares / (n - 1);
        ClearMathError();
        const double sd = CheckedSqrt(s.Variance);
        if (IsMathOk()) {
            s.StandardDeviation = sd;
            s.StandardError = sd / std::sqrt(static_cast<double>(n));
        }
    }
    return true;
}

// A copy of the sorted values for the cache. Like every array the
// percentile routines read, element 0 is a spare and the values take
// 1..n; nil when memory runs out.
double* CopySortedValues(const double* values, int32_t n, uint32_t& bytes)
{
    bytes = static_cast<uint32_t>(n + 1) * static_cast<uint32_t>(sizeof(double));
    void* block = nullptr;
    if (ALLOCATE(&block, static_cast<int32_t>(bytes)) == nullptr) {
        bytes = 0;
        return nullptr;
    }
    auto* copy = static_cast<double*>(block);
    copy[0] = 0.0;
    std::memcpy(copy + 1, values + 1, static_cast<size_t>(n) * sizeof(double));
    return copy;
}

void FreeSortedCopy(VariableStatistics& s)
{
    if (s.SortedValues == nullptr) return;
    void* block = s.SortedValues;
    DEALLOCATE(&block, static_cast<int32_t>(s.SortedValuesBytes));
    s.SortedValues = nullptr;
    s.SortedValuesBytes = 0;
}

// The pass over the rows for one variable, from the variable at start;
// filterWanted is the filter value that accepts a row. False when the user
// stopped or memory ran out. work (values 1..n, sorted) is the caller's.
bool PassOverRows(FormulaContext& context, uint32_t start, double filterWanted,
                  VariableStatistics& s, double*& work)
{
    int32_t rows = 0;
    if (!UsedRowCount(rows)) return false;
    work = NewRealArray(rows > 0 ? rows : 1);
    if (work == nullptr) return false;
    Accumulator a;
    int32_t n = 0;
    {
        PassGuard guard(context);
        const uint32_t depth = StackDepth();
        for (int32_t r = 1; r <= rows; ++r) {
            if (PollThrottleStep()) return false;
            context.excluded = false;
            context.row = r;
            context.reader.Seek(start);
            context.run.ok = true;
            double x = 0.0;
            const bool accepted = EvaluateRowNumber(context, x) && FilterAccepts(context, filterWanted) &&
                                  !context.excluded;
            if (StackDepth() != depth) SetStackDepth(depth);
            if (context.reader.Malformed()) return false;
            if (!accepted) continue;
            a.Add(x);
            work[++n] = x;
        }
    }
    return Summarise(a, work, n, s);
}

struct TrimmedAnswer {
    bool ok;
    double value;
};

TrimmedAnswer TrimmedMeanAnswer(const double* sorted, int32_t n, int32_t code, double p, double q)
{
    if (!(p > 0.0)) return {false, 0.0};
    if (code == kVariableTrimmedMeanLow || code == kVariableTrimmedMeanHigh) {
        if (!(q > 0.0 && q < 100.0)) return {false, 0.0};
    } else {
        q = kDefaultTrimmedMeanLevel;
    }
    TrimmedMeanResult t{};
    if (!ComputeTrimmedMean(sorted, n, p, q, t) || t.mean == kMissingReal) return {false, 0.0};
    double value = t.mean;
    if (code == kVariableTrimmedMeanError) value = t.standardError;
    if (code == kVariableTrimmedMeanLow) value = t.low;
    if (code == kVariableTrimmedMeanHigh) value = t.high;
    // Below two values left there is no spread, hence no error and no
    // limits.
    if (value == kMissingReal) return {false, 0.0};
    return {true, value};
}

// The answer of a one-variable function from its record; sorted holds the
// values at 1..n. False when the function has no answer.
bool Answer(const VariableStatistics& s, const double* sorted, int32_t code, double p, double q,
            double x, double& value)
{
    const auto n = static_cast<int32_t>(s.Count);
    if (code == kVariableCount) {
        value = s.Count;
        return true;
    }
    if (n <= 0) return false;
    auto present = [&value](double statistic) {
        value = statistic;
        return statistic != kMissingReal;
    };
    switch (code) {
    case kVariableSum: return present(s.Sum);
    case kVariableMean: return present(s.Mean);
    case kVariableMinimum: return present(s.Minimum);
    case kVariableMaximum: return present(s.Maximum);
    case kVariableNegativeSum: return present(s.NegativeSum);
    case kVariablePositiveSum: return present(s.PositiveSum);
    case kVariableNegativeCount: return present(s.NegativeCount);
    case kVariablePositiveCount: return present(s.PositiveCount);
    case kVariableSumOfSquares: return present(s.SumOfSquares);
    case kVariableMeanDeviation: return present(s.MeanAbsoluteDeviation);
    case kVariableStandardDeviation: return present(s.StandardDeviation);
    case kVariableVariance: return present(s.Variance);
    case kVariableStandardError: return present(s.StandardError);
    case kVariableGeometricMean: return present(s.GeometricMean);
    case kVariableHarmonicMean: return present(s.HarmonicMean);
    case kVariableCoefficientOfVariation:
        if (s.StandardDeviation == kMissingReal || s.Mean == 0.0) return false;
        value = 100.0 * s.StandardDeviation / s.Mean;
        return true;
    default: break;
    }
    if (sorted == nullptr) return false;
    switch (code) {
    case kVariableMedian: return SortedArrayPercentile(sorted, n, 50.0, value);
    case kVariablePercentile:
        if (!(p > 0.0 && p < 100.0)) return false;
        return SortedArrayPercentile(sorted, n, p, value);
    case kVariablePercentRank:
    case kVariableGroupPercentRank: return PercentRankOfValue(sorted, n, x, value);
    case kVariableTrimmedMean:
    case kVariableTrimmedMeanError:
    case kVariableTrimmedMeanLow:
    case kVariableTrimmedMeanHigh: {
        const TrimmedAnswer t = TrimmedMeanAnswer(sorted, n, code, p, q);
        value = t.value;
        return t.ok;
    }
    case kVariableNormalityTest: {
        if (n < kNormalityTestMinimum || n > kNormalityTestMaximum) return false;
        double w = 0.0, pw = 0.0;
        // Identical values (code 6) have no test.
        if (ShapiroWilk(sorted + 1, n, &w, &pw) != 0) return false;
        value = pw;
        return true;
    }
    default: return false;
    }
}

int32_t LeadingNumberCount(int32_t code)
{
    switch (code) {
    case kVariablePercentile:
    case kVariablePercentRank:
    case kVariableTrimmedMean:
    case kVariableTrimmedMeanError: return 1;
    case kVariableTrimmedMeanLow:
    case kVariableTrimmedMeanHigh: return 2;
    default: return 0;
    }
}

// A leading argument: a number and its separator.
bool ReadLeadingNumber(FormulaContext& context, double& value)
{
    EvaluateExpression(context);
    value = PopNumber();
    if (!context.Ok() || !NextIs(context, fc::kSeparator)) return false;
    context.reader.Byte();
    return true;
}

// For VPERCRANKR: the variable and the group at the evaluating row.
bool ReadRankedRow(FormulaContext& context, double& x, double& group)
{
    EvaluateExpression(context);
    x = PopNumber();
    if (!context.Ok() || !NextIs(context, fc::kSeparator)) return false;
    context.reader.Byte();
    EvaluateExpression(context);
    group = PopNumber();
    return context.Ok() && NextIs(context, fc::kCloseBracket);
}

struct PairSums {
    int32_t n = 0;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
};

// The pass of a two-variable function. False when the user stopped, memory
// ran out or the code is malformed.
bool PassOverPairs(FormulaContext& context, uint32_t start, PairSums& sums)
{
    int32_t rows = 0;
    if (!UsedRowCount(rows)) return false;
    double* xs = NewRealArray(rows > 0 ? rows : 1);
    double* ys = NewRealArray(rows > 0 ? rows : 1);
    bool ok = xs != nullptr && ys != nullptr;
    int32_t n = 0;
    double sumX = 0.0, sumY = 0.0;
    if (ok) {
        PassGuard guard(context);
        const uint32_t depth = StackDepth();
        for (int32_t r = 1; r <= rows && ok; ++r) {
            if (PollThrottleStep()) {
                ok = false;
                break;
            }
            context.excluded = false;
            context.row = r;
            context.reader.Seek(start);
            context.run.ok = true;
            double x = 0.0, y = 0.0;
            bool accepted = EvaluateRowNumber(context, x) && NextIs(context, fc::kSeparator);
            if (accepted) {
                context.reader.Byte();
                accepted = EvaluateRowNumber(context, y) && FilterAccepts(context, 1.0) && !context.excluded;
            }
            if (StackDepth() != depth) SetStackDepth(depth);
            if (context.reader.Malformed()) ok = false;
            if (!ok || !accepted) continue;
            ++n;
            xs[n] = x;
            ys[n] = y;
            sumX += x;
            sumY += y;
        }
    }
    if (ok && n > 0) {
        const double meanX = RefinedMean(xs, n, sumX);
        const double meanY = RefinedMean(ys, n, sumY);
        for (int32_t i = 1; i <= n; ++i) {
            const double dx = xs[i] - meanX, dy = ys[i] - meanY;
            sums.sxx += dx * dx;
            sums.syy += dy * dy;
            sums.sxy += dx * dy;
        }
    }
    sums.n = n;
    FreeRealArray(&xs);
    FreeRealArray(&ys);
    return ok;
}

template <int32_t Code>
void OneVariable(FormulaContext& context)
{
    EvalVariableAggregate(context, Code);
}

template <int32_t Code>
void TwoVariables(FormulaContext& context)
{
    EvalVariablePairAggregate(context, Code);
}

const FormulaOperationEntry kRegistrations[] = {
    {false, 81, OneVariable<kVariableSum>},
    {false, 83, OneVariable<kVariableMean>},
    {false, 82, OneVariable<kVariableCount>},
    {false, 85, OneVariable<kVariableMinimum>},
    {false, 84, OneVariable<kVariableMaximum>},
    {false, 88, OneVariable<kVariableNegativeSum>},
    {false, 89, OneVariable<kVariablePositiveSum>},
    {false, 90, OneVariable<kVariableNegativeCount>},
    {false, 91, OneVariable<kVariablePositiveCount>},
    {false, 86, OneVariable<kVariableStandardDeviation>},
    {false, 87, OneVariable<kVariableVariance>},
    {false, 92, OneVariable<kVariableStandardError>},
    {false, 93, OneVariable<kVariableNormalityTest>},
    {false, 95, OneVariable<kVariableMedian>},
    {false, 96, OneVariable<kVariablePercentile>},
    {false, 97, OneVariable<kVariablePercentRank>},
    {false, 98, OneVariable<kVariableGroupPercentRank>},
    {false, 102, OneVariable<kVariableMeanDeviation>},
    {false, 103, OneVariable<kVariableCoefficientOfVariation>},
    {false, 104, OneVariable<kVariableGeometricMean>},
    {true, 132, OneVariable<kVariableHarmonicMean>},
    {true, 97, OneVariable<kVariableTrimmedMean>},
    {true, 98, OneVariable<kVariableTrimmedMeanError>},
    {true, 99, OneVariable<kVariableTrimmedMeanLow>},
    {true, 100, OneVariable<kVariableTrimmedMeanHigh>},
    {true, 124, OneVariable<kVariableSumOfSquares>},
    {false, 94, TwoVariables<kVariableCovariance>},
    {false, 105, TwoVariables<kVariableCorrelation>},
    {false, 108, TwoVariables<kVariableSlope>},
};

} // namespace

void EvalVariableAggregate(FormulaContext& context, int32_t code)
{
    FormulaCodeReader& r = context.reader;
    r.Byte();
    const uint32_t arguments = r.Position();
    if (!context.Ok()) {
        FailPastArguments(context, arguments);
        return;
    }
    double p = 0.0, q = 0.0, x = 0.0, group = 0.0;
    const int32_t leading = LeadingNumberCount(code);
    if ((leading >= 1 && !ReadLeadingNumber(context, code == kVariablePercentRank ? x : p)) ||
        (leading >= 2 && !ReadLeadingNumber(context, q))) {
        FailPastArguments(context, arguments);
        return;
    }
    // Blanks after a leading argument are no part of the key, so that
    // VPERCENTILE(30, x) finds the statistics VAVG(x) kept.
    SkipFillerBytes(context);
    const uint32_t start = r.Position();
    uint32_t close = 0;
    if (!FindArgumentListEnd(context, start, close)) {
        FailWithZero(context);
        return;
    }
    const bool grouped = code == kVariableGroupPercentRank;
    // The row's own value and group are read where the cell stands; a
    // group that is no number has no rows to rank among.
    if (grouped && (!ReadRankedRow(context, x, group) || r.Position() != close)) {
        FailPastArguments(context, arguments);
        return;
    }
    const uint8_t* key = context.code + start;
    const auto keyCount = static_cast<int32_t>(close - start);
    const double keyNumber = grouped ? group : 0.0;

    MathErrorKeeper keeper;
    VariableStatistics s{};
    double* work = nullptr;
    const double* sorted = nullptr;
    bool ok = true;
    bool cached = FindCachedColumnStatistics(key, keyCount, keyNumber, s);
    if (cached) {
        sorted = s.SortedValues;
    } else {
        ok = PassOverRows(context, start, grouped ? group : 1.0, s, work);
        const auto n = static_cast<int32_t>(s.Count);
        if (ok && n == 0) {
            CacheColumnStatistics(key, keyCount, keyNumber, s);
        } else if (ok) {
            if (HasChangeGeneration() && IsCacheableStatisticsKey(key, keyCount))
                s.SortedValues = CopySortedValues(work, n, s.SortedValuesBytes);
            if (s.SortedValues != nullptr && CacheColumnStatistics(key, keyCount, keyNumber, s)) {
                sorted = s.SortedValues;
            } else {
                // Not kept (a key that names the evaluating cell, or no
                // memory): this one answer comes from the work array.
                FreeSortedCopy(s);
                sorted = work;
            }
        }
    }
    r.Seek(close);
    context.run.ok = true;
    double value = 0.0;
    if (ok) ok = Answer(s, sorted, code, p, q, x, value);
    r.Byte();
    FreeRealArray(&work);
    if (!ok) {
        FailWithZero(context);
        return;
    }
    PushNumber(value);
}

void EvalVariablePairAggregate(FormulaContext& context, int32_t code)
{
    FormulaCodeReader& r = context.reader;
    r.Byte();
    const uint32_t start = r.Position();
    uint32_t close = 0;
    if (!context.Ok()) {
        FailPastArguments(context, start);
        return;
    }
    if (!FindArgumentListEnd(context, start, close)) {
        FailWithZero(context);
        return;
    }
    MathErrorKeeper keeper;
    PairSums sums;
    const bool passed = PassOverPairs(context, start, sums);
    r.Seek(close);
    r.Byte();
    context.run.ok = true;
    if (!passed || sums.n == 0) {
        FailWithZero(context);
        return;
    }
    double value = 0.0;
    switch (code) {
    case kVariableCovariance: value = sums.sxy / sums.n; break;
    case kVariableCorrelation: {
        const double spread = std::sqrt(sums.sxx) * std::sqrt(sums.syy);
        if (spread == 0.0) {
            FailWithZero(context);
            return;
        }
        value = sums.sxy / spread;
        break;
    }
    case kVariableSlope:
        if (sums.sxx == 0.0) {
            FailWithZero(context);
            return;
        }
        value = sums.sxy / sums.sxx;
        break;
    default: FailWithZero(context); return;
    }
    PushNumber(value);
}

void RegisterVariableAggregateFunctions()
{
    RegisterFormulaOperations(kRegistrations);
}
