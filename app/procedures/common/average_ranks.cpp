#include "app/procedures/common/average_ranks.h"

#include <cstring>
#include <memory>
#include <new>

#include "app/base/long_operation.h"
#include "app/statsupport/work_vectors.h"

bool AssignAverageRanks(int32_t source, int32_t target, int32_t n)
{
    if (n <= 0) return true;
    if (source < 1 || source > kWorkVectorCount || target < 1 || target > kWorkVectorCount ||
        n > kWorkCompanionHighestIndex || WorkRowNumbers == nullptr)
        return false;
    for (int32_t i = 1; i <= n; ++i) WorkRowNumbers[i] = i;
    if (!SortWorkVector(source, n)) return false;
    const double* x = GetWorkVector(source);
    double* ranks = GetWorkVector(kAverageRankScratchVector);
    int32_t i = 1;
    // Ranks up to 2^20 and their sums (below 2^41) are exact in doubles.
    double rank = 1.0;
    while (i <= n) {
        if (PollThrottleStep()) return false;
        const double v = x[i];
        const int32_t first = i;
        double sum = rank;
        while (i < n && x[i + 1] == v) {
            ++i;
            rank += 1.0;
            sum += rank;
        }
        const double average = sum / static_cast<double>(i - first + 1);
        for (int32_t k = first; k <= i; ++k) ranks[k] = average;
        ++i;
        rank += 1.0;
    }
    double* out = GetWorkVector(target);
    for (int32_t j = 1; j <= n; ++j) out[WorkRowNumbers[j]] = ranks[j];
    return true;
}

bool SolveLinearSystem(const double* matrix, size_t size, int32_t columns, int32_t m, double* x)
{
    if (matrix == nullptr || x == nullptr || m < 0 || columns < m + 2) return false;
    const size_t needed = static_cast<size_t>(m + 1) * static_cast<size_t>(columns) * sizeof(double);
    if (size < needed) return false;
    std::unique_ptr<double[]> copy(new (std::nothrow) double[needed / sizeof(double)]);
    if (!copy) return false;
    std::memcpy(copy.get(), matrix, needed);
    const auto at = [&](int32_t row, int32_t column) -> double& {
        return copy[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
    };
    for (int32_t i = 1; i <= m; ++i) {
        for (int32_t k = 1; k <= i; ++k) {
            const double pivot = at(k - 1, k);
            if (pivot == 0.0) return false;
            const double f = at(i, k) / pivot;
            for (int32_t j = 0; j <= m + 1; ++j) at(i, j) -= at(k - 1, j) * f;
        }
    }
    for (int32_t r = m; r >= 0; --r) {
        double s = 0.0;
        for (int32_t j = r + 2; j <= m + 1; ++j) s += at(r, j) * x[j - 1];
        const double diagonal = at(r, r + 1);
        if (diagonal == 0.0) return false;
        x[r] = (at(r, 0) - s) / diagonal;
    }
    return true;
}
