#include "app/worksheet/rank_tools.h"

#include <cmath>

#include "app/base/long_operation.h"
#include "app/formula/checked_math.h"

void AverageRanksOfSorted(const double* sorted, int32_t n, double* ranks)
{
    int32_t i = 1;
    while (i <= n) {
        // A block of equal values occupies ranks i..last; each gets their mean.
        int32_t last = i;
        while (last < n && sorted[last + 1] == sorted[i]) ++last;
        const double rank = (static_cast<double>(i) + static_cast<double>(last)) / 2.0;
        for (int32_t j = i; j <= last; ++j) ranks[j] = rank;
        PollThrottleStep();
        i = last + 1;
    }
}

void PercentileRanksOfSorted(const double* sorted, int32_t n, double* ranks)
{
    int32_t i = 1;
    while (i <= n) {
        int32_t last = i;
        while (last < n && sorted[last + 1] == sorted[i]) ++last;
        const double rank = (static_cast<double>(last) - 0.5) * 100.0 / static_cast<double>(n);
        for (int32_t j = i; j <= last; ++j) ranks[j] = rank;
        PollThrottleStep();
        i = last + 1;
    }
}

bool SampleMeanAndDeviation(const double* values, int32_t n, double& mean, double& deviation)
{
    if (n < 2) return false;
    double sum = 0.0;
    for (int32_t i = 1; i <= n; ++i) sum += values[i];
    mean = sum / n;
    // The second pass about the mean keeps the squares small, so a large
    // common offset costs no digits.
    double squares = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const double d = values[i] - mean;
        squares += d * d;
    }
    deviation = CheckedSqrt(squares / (n - 1));
    return true;
}

int32_t ExtremeValuesPerEnd(int32_t n, double percentage)
{
    // Half the percentage at each end, to the nearest whole count with a
    // half rounded down.
    const double k = std::trunc(static_cast<double>(n) * percentage / 200.0 + 0.499999999);
    if (!(k > 0.0) || k > static_cast<double>(n)) return 0;
    const int32_t perEnd = static_cast<int32_t>(k);
    if (n - perEnd < perEnd + 1) return 0;
    return perEnd;
}
