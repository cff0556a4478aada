/*
 * Computes the two-sided Fisher exact test of a 2 x 2 table, and the predictive values of a
 * diagnostic test with their intervals. The test fills in the table's margins, walks through the
 * tables that share them, and sums the probabilities no larger than the observed one. An outer
 * function preserves the caller's maths error around that work, and another accepts the four
 * counts as doubles. The predictive values follow from prevalence, sensitivity and specificity;
 * their intervals are formed on the logit scale when both group sizes are known. Results that
 * cannot be computed are given as kErrorValue, except that a test returning false early may leave
 * p untouched.
 */
#include "app/probability/fisher_exact.h"

#include <algorithm>
#include <cmath>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "platform/core.h"

namespace {

constexpr uint32_t kTimeLimitMs = 30000;

// Row 0 and column 0 hold the margins, so a row is columns + 1 wide: with 2 columns, cell (2, 1)
// is element 7.
int32_t& Cell(int32_t* table, int32_t columns, int32_t row, int32_t column)
{
    return table[row * (columns + 1) + column];
}

// A count beyond the 32-bit range, or no number at all, makes no table.
bool TruncateCount(double x, int32_t& n)
{
    // The bounds lie one beyond the integer range because the fraction is dropped: 2147483647.9
    // still gives 2147483647. The negated form also turns NaN away.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
    n = static_cast<int32_t>(x);
    return true;
}

} // namespace

// The product of the four margin factorials over n! and the four cell factorials, taken through
// logarithms so that large counts do not overflow. For cells 2, 0, 0, 2 it is 2!^4 / (4! * 2! *
// 2!) = 1/6.
double HypergeometricTableProbability(int32_t a, int32_t b, int32_t c, int32_t d, int32_t n)
{
    // The cells' terms are summed in ascending order: tables whose cells are
    // a rearrangement of each other then get the very same probability, so
    // the plain comparison with the observed table counts them alike.
    double cells[4] = {CheckedGammaLn(a + 1.0), CheckedGammaLn(b + 1.0), CheckedGammaLn(c + 1.0),
                       CheckedGammaLn(d + 1.0)};
    std::sort(cells, cells + 4);
    // The conversion to double comes before the addition, so the sum is not formed in 32 bits.
    double margins[4] = {CheckedGammaLn(double(a) + b + 1.0), CheckedGammaLn(double(a) + c + 1.0),
                         CheckedGammaLn(double(b) + d + 1.0), CheckedGammaLn(double(c) + d + 1.0)};
    std::sort(margins, margins + 4);
    const double logarithm = margins[0] + margins[1] + margins[2] + margins[3] -
                             CheckedGammaLn(n + 1.0) - cells[0] - cells[1] - cells[2] - cells[3];
    return CheckedExp(logarithm);
}

namespace {

bool FisherExactTest(int32_t* table, int32_t columns, int32_t& total, double& p)
{
    const uint32_t start = GetTickCount();
    if (table == nullptr || columns != 2) return false;
    for (int32_t i = 0; i <= 2; ++i) {
        Cell(table, columns, 0, i) = 0;
        Cell(table, columns, i, 0) = 0;
    }
    const int32_t a = Cell(table, columns, 1, 1), b = Cell(table, columns, 1, 2);
    const int32_t c = Cell(table, columns, 2, 1), d = Cell(table, columns, 2, 2);
    if (a < 0 || b < 0 || c < 0 || d < 0) return false;
    // Margins of counts up to 2^31 - 1 each; a total beyond that is refused.
    const int64_t n = int64_t{a} + b + c + d;
    if (n > 2147483647) return false;
    // These sums fit in 32 bits only because none exceeds n, which has just been checked.
    const int32_t r1 = a + b, r2 = c + d, c1 = a + c, c2 = b + d;
    Cell(table, columns, 1, 0) = r1;
    Cell(table, columns, 2, 0) = r2;
    Cell(table, columns, 0, 1) = c1;
    Cell(table, columns, 0, 2) = c2;
    Cell(table, columns, 0, 0) = static_cast<int32_t>(n);
    total = static_cast<int32_t>(n);
    const int32_t m = std::min({total, r1, r2, c1, c2});
    // With an empty row or column only one table has these margins, so there is nothing to test;
    // the margins are already stored by then.
    if (m == 0) return false;

    // The first table with these margins: a' >= 0 with b' = r1 - a' <= c2.
    const int32_t aMin = std::max(0, r1 - c2);
    const double observed = HypergeometricTableProbability(a, b, c, d, total);
    double sum = 0.0;
    // The smallest margin m is also the number of steps from the first table to the last. Rows 5
    // and 2 with columns 4 and 3 give aMin = 2 and m = 2, so a' runs over 2, 3, 4. The 64-bit
    // counter can step past the largest 32-bit value.
    for (int64_t k = aMin; k <= int64_t{aMin} + m; ++k) {
        // The unsigned difference stays right when the tick count wraps round to 0.
        if (GetTickCount() - start > kTimeLimitMs) {
            p = kErrorValue;
            return false;
        }
        const int32_t a1 = static_cast<int32_t>(k);
        const int32_t b1 = r1 - a1, c1Cell = c1 - a1, d1 = c2 - b1;
        const double probability = HypergeometricTableProbability(a1, b1, c1Cell, d1, total);
        if (LongOperation.CancelRequested) {
            p = kErrorValue;
            return false;
        }
        // The observed table counts too. For cells 2, 0, 0, 2 the tables have 1/6, 4/6 and 1/6, so
        // p = 1/3.
        if (probability <= observed) sum += probability;
    }
    // Rounding in the sum can carry it slightly above 1.
    p = std::clamp(sum, 0.0, 1.0);
    return true;
}

} // namespace

bool ComputeFisherExactTest(int32_t* table, int32_t columns, int32_t& total, double& p)
{
    // The checked logarithms and exponentials clear the maths error state;
    // a formula that calls the test keeps the first error it recorded.
    const int32_t code = GetMathErrorCode();
    const bool ok = FisherExactTest(table, columns, total, p);
    // Drops what the test itself recorded; its failure shows in the result alone.
    ClearMathError();
    if (code != 0) SetMathError(code);
    return ok;
}

double FisherExactTestOfCounts(double a, double b, double c, double d)
{
    // Laid out for 2 columns with margins: elements 4, 5, 7 and 8 are the counts, and the test
    // fills in the rest.
    int32_t table[9] = {};
    if (!TruncateCount(a, table[4]) || !TruncateCount(b, table[5]) || !TruncateCount(c, table[7]) ||
        !TruncateCount(d, table[8]))
        return kErrorValue;
    int32_t total = 0;
    double p = kErrorValue;
    if (!ComputeFisherExactTest(table, 2, total, p)) return kErrorValue;
    return p;
}

namespace {

bool IsProportion(double x) { return x >= 0.0 && x <= 1.0; }

bool SizesKnown(int32_t nPositive, int32_t nNegative)
{
    return nPositive > 0 && nNegative > 0 && nPositive != kUnknownCaseCount && nNegative != kUnknownCaseCount;
}

// The interval of the logit of the value with standard error s, mapped back.
void LogitInterval(double value, double s, double& low, double& high)
{
    // Leaves low and high as the caller set them, which here is kErrorValue. The value must lie
    // strictly between 0 and 1, or its logit is not finite.
    if (!std::isfinite(s)) return;
    const double logit = std::log(value / (1.0 - value));
    const double lowExp = std::exp(logit - 1.96 * s);
    const double highExp = std::exp(logit + 1.96 * s);
    low = lowExp / (1.0 + lowExp);
    // Infinity over infinity would be NaN; the limit is 1. For value 0.5 and s = 1 the interval is
    // about 0.123 to 0.877.
    high = std::isinf(highExp) ? 1.0 : highExp / (1.0 + highExp);
}

} // namespace

void ComputePositivePredictiveValue(double prevalence, double sensitivity, double specificity, int32_t nPositive,
                                    int32_t nNegative, double& value, double& low, double& high)
{
    value = low = high = kErrorValue;
    // Outside 0..1 the formula gives numbers that look like values.
    if (!IsProportion(prevalence) || !IsProportion(sensitivity) || !IsProportion(specificity)) return;
    // Such a test never comes out positive, so the quotient would be 0 / 0.
    if (sensitivity == 0.0 && specificity == 1.0) return;
    const double truePositive = sensitivity * prevalence;
    // The share of all cases that test positive, true and false. Prevalence 0.01 with sensitivity
    // and specificity 0.9 gives 0.009 / 0.108, about 0.083.
    const double denominator = truePositive + (1.0 - specificity) * (1.0 - prevalence);
    if (!(denominator > 0.0)) return;
    value = std::clamp(truePositive / denominator, 0.0, 1.0);
    // At 0 or 1 the logit is infinite, so the value stands without an interval. This also keeps
    // the divisors below from being 0: sensitivity 0 gives value 0, specificity 1 gives value 1.
    if (!SizesKnown(nPositive, nNegative) || value == 0.0 || value == 1.0) return;
    const double s = std::sqrt((1.0 - sensitivity) / sensitivity / nPositive +
                               specificity / (1.0 - specificity) / nNegative);
    LogitInterval(value, s, low, high);
}

void ComputeNegativePredictiveValue(double prevalence, double sensitivity, double specificity, int32_t nPositive,
                                    int32_t nNegative, double& value, double& low, double& high)
{
    value = low = high = kErrorValue;
    if (!IsProportion(prevalence) || !IsProportion(sensitivity) || !IsProportion(specificity)) return;
    // The mirror case: no case tests negative, so there is nothing to divide by.
    if (sensitivity == 1.0 && specificity == 0.0) return;
    const double trueNegative = specificity * (1.0 - prevalence);
    const double denominator = (1.0 - sensitivity) * prevalence + trueNegative;
    if (!(denominator > 0.0)) return;
    value = std::clamp(trueNegative / denominator, 0.0, 1.0);
    // Sensitivity 1 gives value 1 and specificity 0 gives value 0, so both leave here before they
    // could become zero divisors.
    if (!SizesKnown(nPositive, nNegative) || value == 0.0 || value == 1.0) return;
    const double s = std::sqrt(sensitivity / (1.0 - sensitivity) / nPositive +
                               (1.0 - specificity) / specificity / nNegative);
    LogitInterval(value, s, low, high);
}
