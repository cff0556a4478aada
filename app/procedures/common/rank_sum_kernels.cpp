#include "app/procedures/common/rank_sum_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/common/rank_sum_table.h"
#include "app/statsupport/value_buffer.h"
#include "app/statsupport/work_vectors.h"

namespace {

// The 97.5% point of the standard normal distribution.
constexpr double kNormal975 = 1.959963984540054;
constexpr int32_t kPValueDigits = 4;
// The largest count the value buffer keeps in doubles (its own array of
// doubles is taken for fewer than 2^29 - 1 elements); beyond it the buffer
// would narrow the values to single precision.
constexpr int64_t kLargestBufferedCount = 536870909;

bool g_forceSelection = false;

// C = w + 1 for the largest w with P(W <= w) <= 0.025 under the null
// distribution of the signed-rank statistic of n values, 0 where none
// exists, n = 0..50; and the same for the Mann-Whitney U of samples of
// [smaller][larger] values, 5..25 each. Both from an exact count of the
// distributions.
constexpr int16_t kSignedRankIntervalTable[51] = {
    0, 0, 0, 0, 0, 0, 1, 3, 4, 6,
    9, 11, 14, 18, 22, 26, 30, 35, 41, 47,
    53, 59, 66, 74, 82, 90, 99, 108, 117, 127,
    138, 148, 160, 171, 183, 196, 209, 222, 236, 250,
    265, 280, 295, 311, 328, 344, 362, 379, 397, 416,
    435,
};
constexpr uint8_t kRankSumIntervalTable[26][26] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25, 26, 28},
    {0, 0, 0, 0, 0, 0, 6, 7, 9, 11, 12, 14, 15, 17, 18, 20, 22, 23, 25, 26, 28, 30, 31, 33, 34, 36},
    {0, 0, 0, 0, 0, 0, 0, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45},
    {0, 0, 0, 0, 0, 0, 0, 0, 14, 16, 18, 20, 23, 25, 27, 30, 32, 35, 37, 39, 42, 44, 46, 49, 51, 54},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 21, 24, 27, 29, 32, 35, 38, 40, 43, 46, 49, 51, 54, 57, 60, 63},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 27, 30, 34, 37, 40, 43, 46, 49, 53, 56, 59, 62, 65, 68, 72},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31, 34, 38, 41, 45, 48, 52, 56, 59, 63, 66, 70, 74, 77, 81},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 38, 42, 46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 86, 90},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 51, 55, 60, 64, 68, 73, 77, 81, 86, 90, 95, 99},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 56, 60, 65, 70, 75, 79, 84, 89, 94, 99, 103, 108},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65, 71, 76, 81, 86, 91, 97, 102, 107, 112, 118},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 76, 82, 87, 93, 99, 104, 110, 116, 121, 127},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 88, 94, 100, 106, 112, 118, 124, 130, 136},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 107, 113, 120, 126, 133, 139, 146},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 114, 120, 127, 134, 141, 148, 155},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 135, 142, 150, 157, 164},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 143, 151, 158, 166, 174},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 159, 167, 175, 183},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 176, 184, 193},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 193, 202},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 212},
};

void ClearText(WideSpan text)
{
    if (text.capacity() > 0) text.data()[0] = 0;
}

// The median of M order statistics through a reader of the k-th smallest
// (k = 1..M); the two middle values are averaged when M is even.
template <typename Kth>
double MedianOf(int64_t M, Kth kth)
{
    if (M % 2 == 1) return kth((M + 1) / 2);
    return (kth(M / 2) + kth(M / 2 + 1)) / 2.0;
}

// ---- selection in a matrix sorted along its rows and columns ----
//
// A Matrix gives Rows(), the first column First(i) and the end End(i)
// (exclusive) of row i, Value(i, j) non-decreasing in j, and Boundaries(p,
// below, through, countBelow, countThrough): for every row the first column
// whose value is >= p (below) and > p (through), with the counts of values
// before them, found in one walk because both boundaries move one way from
// row to row.

// A small generator for the pivots: the same sample gives the same
// sequence of pivots, and the answer never depends on them anyway.
uint64_t NextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The candidates left are gathered and ordered when there are no more
// than this many per row.
constexpr int64_t kGatherPerRow = 2;

enum class SelectResult { Found, Cancelled, NoMemory };

template <typename Matrix>
SelectResult SelectKth(const Matrix& matrix, int64_t k, double& value)
{
    const int64_t rows = matrix.Rows();
    const size_t bytes = sizeof(int64_t) * static_cast<size_t>(rows);
    int64_t* lo = static_cast<int64_t*>(std::malloc(bytes));
    int64_t* hi = static_cast<int64_t*>(std::malloc(bytes));
    int64_t* below = static_cast<int64_t*>(std::malloc(bytes));
    int64_t* through = static_cast<int64_t*>(std::malloc(bytes));
    auto release = [&] {
        std::free(lo);
        std::free(hi);
        std::free(below);
        std::free(through);
    };
    if (lo == nullptr || hi == nullptr || below == nullptr || through == nullptr) {
        release();
        return SelectResult::NoMemory;
    }
    // Candidates of row i are the columns lo[i]..hi[i] - 1; every value
    // left of them is below the answer, every value right of them above.
    // left counts the values left of the candidates, active the candidates.
    int64_t left = 0;
    int64_t active = 0;
    for (int64_t i = 0; i < rows; ++i) {
        lo[i] = matrix.First(i);
        hi[i] = matrix.End(i);
        active += hi[i] - lo[i];
    }
    uint64_t random = 0x5DEECE66Dull + static_cast<uint64_t>(k);
    SelectResult result = SelectResult::Found;
    for (;;) {
        if (active <= kGatherPerRow * rows + 64) {
            double* pool = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(active)));
            if (pool == nullptr) {
                result = SelectResult::NoMemory;
                break;
            }
            int64_t t = 0;
            for (int64_t i = 0; i < rows; ++i)
                for (int64_t j = lo[i]; j < hi[i]; ++j) pool[t++] = matrix.Value(i, j);
            const int64_t rank = k - left;  // 1..active
            std::nth_element(pool, pool + (rank - 1), pool + active);
            value = pool[rank - 1];
            std::free(pool);
            break;
        }
        // A pivot drawn evenly from the candidates halves them on average.
        int64_t pick = static_cast<int64_t>(NextRandom(random) % static_cast<uint64_t>(active));
        double pivot = 0.0;
        for (int64_t i = 0; i < rows; ++i) {
            const int64_t width = hi[i] - lo[i];
            if (pick < width) {
                pivot = matrix.Value(i, lo[i] + pick);
                break;
            }
            pick -= width;
        }
        int64_t countBelow = 0;
        int64_t countThrough = 0;
        if (!matrix.Boundaries(pivot, below, through, countBelow, countThrough)) {
            result = SelectResult::Cancelled;
            break;
        }
        if (k <= countBelow) {
            active = 0;
            for (int64_t i = 0; i < rows; ++i) {
                hi[i] = std::min(hi[i], below[i]);
                active += hi[i] - lo[i];
            }
        } else if (k > countThrough) {
            left = 0;
            active = 0;
            for (int64_t i = 0; i < rows; ++i) {
                lo[i] = std::max(lo[i], through[i]);
                left += lo[i] - matrix.First(i);
                active += hi[i] - lo[i];
            }
        } else {
            value = pivot;
            break;
        }
    }
    release();
    return result;
}

// The Walsh averages of the ascending a[0..n): row i holds (a[i] + a[j])/2
// for j = i..n - 1. With fixed j the average rises with i, so the first
// column reaching a level moves left from row to row.
struct WalshMatrix {
    const double* a;
    int64_t n;
    int64_t Rows() const { return n; }
    int64_t First(int64_t i) const { return i; }
    int64_t End(int64_t) const { return n; }
    double Value(int64_t i, int64_t j) const { return (a[i] + a[j]) / 2.0; }
    bool Boundaries(double p, int64_t* below, int64_t* through, int64_t& countBelow, int64_t& countThrough) const
    {
        int64_t jb = n;
        int64_t jt = n;
        for (int64_t i = 0; i < n; ++i) {
            if (PollThrottleStep()) return false;
            while (jb > 0 && !(Value(i, jb - 1) < p)) --jb;
            while (jt > 0 && !(Value(i, jt - 1) <= p)) --jt;
            below[i] = std::max(i, jb);
            through[i] = std::max(i, jt);
            countBelow += below[i] - i;
            countThrough += through[i] - i;
        }
        return true;
    }
};

// The differences of the ascending x[0..n1) and y[0..n2): row i holds
// y[j] - x[i]. With fixed j the difference falls as i rises, so the first
// column reaching a level moves right from row to row.
struct DifferenceMatrix {
    const double* x;
    const double* y;
    int64_t n1;
    int64_t n2;
    int64_t Rows() const { return n1; }
    int64_t First(int64_t) const { return 0; }
    int64_t End(int64_t) const { return n2; }
    double Value(int64_t i, int64_t j) const { return y[j] - x[i]; }
    bool Boundaries(double p, int64_t* below, int64_t* through, int64_t& countBelow, int64_t& countThrough) const
    {
        int64_t jb = 0;
        int64_t jt = 0;
        for (int64_t i = 0; i < n1; ++i) {
            if (PollThrottleStep()) return false;
            while (jb < n2 && Value(i, jb) < p) ++jb;
            while (jt < n2 && Value(i, jt) <= p) ++jt;
            below[i] = jb;
            through[i] = jt;
            countBelow += jb;
            countThrough += jt;
        }
        return true;
    }
};

// An ascending copy of values[1..n] (0-based); nullptr when memory is
// short or the user stopped (cancelled set then).
double* SortedCopy(const double* values, int64_t n, bool& cancelled)
{
    cancelled = false;
    double* copy = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
    double* scratch = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n)));
    if (copy == nullptr || scratch == nullptr) {
        std::free(copy);
        std::free(scratch);
        return nullptr;
    }
    for (int64_t i = 0; i < n; ++i) copy[i] = values[i + 1];
    const bool sorted = StableSortPolled(copy, scratch, static_cast<uint32_t>(n),
                                         [](double a, double b) { return a < b; });
    std::free(scratch);
    if (!sorted) {
        std::free(copy);
        cancelled = true;
        return nullptr;
    }
    return copy;
}

// The median and the C-th smallest and largest of the M values of the
// matrix by selection; results stay missing when memory is short. False
// when the user stopped.
template <typename Matrix>
bool SelectEstimates(const Matrix& matrix, int64_t M, int64_t C, double& estimate, double& low,
                     double& high)
{
    SelectResult state = SelectResult::Found;
    auto kth = [&](int64_t k) {
        double v = kMissingReal;
        if (state == SelectResult::Found) state = SelectKth(matrix, k, v);
        return v;
    };
    const double median = MedianOf(M, kth);
    double lowValue = kMissingReal;
    double highValue = kMissingReal;
    if (C >= 1 && C <= M) {
        lowValue = kth(C);
        highValue = kth(M - C + 1);
    }
    if (state == SelectResult::Cancelled) return false;
    if (state == SelectResult::Found) {
        estimate = median;
        if (C >= 1 && C <= M) {
            low = lowValue;
            high = highValue;
        }
    }
    return true;
}

enum class BufferRoad { Done, Cancelled, Unavailable };

// The estimates through the value buffer: the M values stored by put
// (k = 1..M), sorted, read at their ranks. Unavailable when the buffer
// would not keep them whole in doubles.
template <typename Fill>
BufferRoad BufferedEstimates(int64_t M, int64_t C, Fill fill, double& estimate, double& low, double& high)
{
    if (g_forceSelection || M > kLargestBufferedCount) return BufferRoad::Unavailable;
    if (!OpenValueBuffer(static_cast<int32_t>(M), false) || ValueBufferKind() == kSingleStore ||
        ValueBufferCapacity() < static_cast<uint64_t>(M)) {
        CloseValueBuffer();
        return BufferRoad::Unavailable;
    }
    if (!fill()) {
        CloseValueBuffer();
        return BufferRoad::Unavailable;
    }
    if (!SortBufferedValues(static_cast<uint32_t>(M))) {
        CloseValueBuffer();
        return BufferRoad::Cancelled;
    }
    auto kth = [](int64_t k) { return GetBufferedValue(static_cast<uint32_t>(k)); };
    estimate = MedianOf(M, kth);
    if (C >= 1 && C <= M) {
        low = kth(C);
        high = kth(M - C + 1);
    }
    CloseValueBuffer();
    return BufferRoad::Done;
}

} // namespace

int32_t ComputeMannWhitneyTest(int32_t valueVector, int32_t groupVector, int32_t n1, int32_t n2,
                               double& meanRank1, double& meanRank2, double& U, double& z, double& p,
                               int32_t& method, WideSpan pText, bool& exact)
{
    method = 0;
    meanRank1 = meanRank2 = U = z = p = kMissingReal;
    ClearText(pText);
    exact = false;
    if (n1 <= 0 || n2 <= 0) return kRankSumTooFew;
    const int32_t N = n1 + n2;
    if (!SortWorkVectorPairValuesOnly(valueVector, groupVector, N)) return kRankSumCancelled;

    // Rank sums with ties averaged, and the sum of squared deviations of
    // the ranks from their mean (N + 1)/2: the tie-corrected variance is
    // n1 n2 / (N (N - 1)) times that sum. Summed as deviations it is exactly
    // 0 when every value is tied, where the difference of the squared ranks
    // and N (N + 1)^2 / 4 would leave rounding noise.
    const double centre = (N + 1) / 2.0;
    double R1 = 0.0;
    double R2 = 0.0;
    double deviations = 0.0;
    bool ties = false;
    int64_t runRankSum = 0;
    int64_t c1 = 0;
    int64_t c2 = 0;
    auto closeRun = [&] {
        const int64_t count = c1 + c2;
        if (count == 0) return;
        const double average = static_cast<double>(runRankSum) / static_cast<double>(count);
        R1 += average * static_cast<double>(c1);
        R2 += average * static_cast<double>(c2);
        deviations += static_cast<double>(count) * (average - centre) * (average - centre);
        if (count > 1) ties = true;
        runRankSum = c1 = c2 = 0;
    };
    for (int32_t i = 1; i <= N; ++i) {
        if (PollThrottleStep()) return kRankSumCancelled;
        const double v = GetWorkValue(valueVector, i);
        if (i > 1 && v != GetWorkValue(valueVector, i - 1)) closeRun();
        runRankSum += i;
        if (GetWorkValue(groupVector, i) == 1.0) ++c1;
        else ++c2;
    }
    closeRun();
    meanRank1 = R1 / n1;
    meanRank2 = R2 / n2;
    if (n1 < 2 && n2 < 2) return kRankSumBothSingle;

    const double product = static_cast<double>(n1) * static_cast<double>(n2);
    U = static_cast<double>(n1) * (n1 + 1) / 2.0 + product - R1;
    if (U > product / 2.0) U = product - U;

    if (ties) {
        method = kRankSumTiesCorrected;
        const double V = product * deviations / (static_cast<double>(N) * (N - 1));
        // Every value tied: no spread of the ranks, no test.
        if (!(V > 0.0)) return kRankSumDone;
        z = (R1 - n1 * centre) / std::sqrt(V);
        p = 2.0 * NormalTailProbability(z);
        FormatPValue(true, true, p, kPValueDigits, pText);
        return kRankSumDone;
    }
    double T = 0.0;
    double exactP = 1.0;
    if (ExactRankSumProbability(n1, n2, R1, R2, T, exactP)) {
        p = exactP;
        z = T;
        method = kRankSumExact;
        exact = true;
        FormatPValue(true, true, p, kPValueDigits, pText);
        return kRankSumDone;
    }
    method = kRankSumLargeSample;
    z = std::fabs(R1 - n1 * centre) / std::sqrt(product * (N + 1) / 12.0);
    p = 2.0 * NormalTailProbability(z);
    FormatPValue(true, true, p, kPValueDigits, pText);
    return kRankSumDone;
}

bool ComputeOneSampleHodgesLehmann(const double* values, int32_t n, double& estimate, double& low,
                                   double& high)
{
    estimate = low = high = kMissingReal;
    if (n < 1) return true;
    const int64_t count = n;
    const int64_t M = count * (count + 1) / 2;
    int64_t C = 0;
    if (!SignedRankIntervalRank(n, C)) C = 0;

    auto fill = [&] {
        uint32_t k = 0;
        for (int64_t i = 1; i <= count; ++i)
            for (int64_t j = i; j <= count; ++j)
                if (!PutBufferedValue(++k, (values[i] + values[j]) / 2.0)) return false;
        return true;
    };
    switch (BufferedEstimates(M, C, fill, estimate, low, high)) {
    case BufferRoad::Done: return true;
    case BufferRoad::Cancelled: return false;
    case BufferRoad::Unavailable: break;
    }
    bool cancelled = false;
    double* sorted = SortedCopy(values, count, cancelled);
    if (sorted == nullptr) return !cancelled;
    const bool done = SelectEstimates(WalshMatrix{sorted, count}, M, C, estimate, low, high);
    std::free(sorted);
    return done;
}

bool ComputeTwoSampleHodgesLehmann(const double* x, const double* y, int32_t n1, int32_t n2,
                                   double& estimate, double& low, double& high)
{
    estimate = low = high = kMissingReal;
    if (n1 < 1 || n2 < 1) return true;
    const int64_t count1 = n1;
    const int64_t count2 = n2;
    const int64_t M = count1 * count2;
    int64_t C = 0;
    if (!RankSumIntervalRank(n1, n2, C)) C = 0;

    auto fill = [&] {
        uint32_t k = 0;
        for (int64_t i = 1; i <= count1; ++i)
            for (int64_t j = 1; j <= count2; ++j)
                if (!PutBufferedValue(++k, y[j] - x[i])) return false;
        return true;
    };
    switch (BufferedEstimates(M, C, fill, estimate, low, high)) {
    case BufferRoad::Done: return true;
    case BufferRoad::Cancelled: return false;
    case BufferRoad::Unavailable: break;
    }
    bool cancelled = false;
    double* sortedX = SortedCopy(x, count1, cancelled);
    if (sortedX == nullptr) return !cancelled;
    double* sortedY = SortedCopy(y, count2, cancelled);
    if (sortedY == nullptr) {
        std::free(sortedX);
        return !cancelled;
    }
    const bool done = SelectEstimates(DifferenceMatrix{sortedX, sortedY, count1, count2}, M, C, estimate,
                                      low, high);
    std::free(sortedX);
    std::free(sortedY);
    return done;
}

bool SignedRankIntervalRank(int32_t n, int64_t& C)
{
    C = 0;
    if (n < 4) return false;
    if (n <= 50) {
        C = kSignedRankIntervalTable[n];
        return true;
    }
    const double m = static_cast<double>(n);
    C = static_cast<int64_t>(std::ceil(m * (m + 1) / 4.0 - kNormal975 * std::sqrt(m * (m + 1) * (2 * m + 1) / 24.0)));
    return true;
}

bool RankSumIntervalRank(int32_t n1, int32_t n2, int64_t& C)
{
    C = 0;
    if (n1 < 5 || n2 < 5) return false;
    if (n1 <= 25 && n2 <= 25) {
        C = kRankSumIntervalTable[std::min(n1, n2)][std::max(n1, n2)];
        return true;
    }
    const double a = static_cast<double>(n1);
    const double b = static_cast<double>(n2);
    C = static_cast<int64_t>(std::ceil(a * b / 2.0 - kNormal975 * std::sqrt(a * b * (a + b + 1) / 12.0)));
    return true;
}

void ForceHodgesLehmannSelection(bool on) { g_forceSelection = on; }
