/*
 * Fills a square with the numbers 1 to n * n, choosing the construction by the remainder of n
 * divided by 4. NewMagicSquare replaces the caller's matrix and passes its elements to one of
 * three fillers, for odd n, for multiples of 4 and for the other even orders. The last builds a
 * square of half the order with the fillers, copies it into four quadrants with different offsets
 * and then exchanges elements between the upper and lower halves. Failure to get work storage
 * travels back as false, and the new matrix is released.
 */
#include "app/matrix/magic_square.h"

#include <utility>

#include "app/formula/checked_math.h"
#include "app/matrix/matrix_storage.h"
#include "support/memory.h"

namespace {

struct View
{
    double* a;
    uint64_t hc;
    double& operator()(int64_t i, int64_t j) const
    {
        return a[static_cast<uint64_t>(i) * (hc + 1) + static_cast<uint64_t>(j)];
    }
};

// The class of an index for the complementation: 0, 1, 1, 0, 0, 1, 1, 0, ...
int32_t DiagonalClass(int64_t x)
{
    return static_cast<int32_t>(((x + 1) % 4) / 2);
}

// An n x n array of 32-bit integers; nil when it breaks the size rule or
// memory runs out.
int32_t* NewIntegerSquare(int32_t n)
{
    const uint64_t bytes = uint64_t{4} * static_cast<uint64_t>(n) * static_cast<uint64_t>(n);
    if (!IsAllocatableBlockSize(bytes)) return nullptr;
    int32_t* square = nullptr;
    return Allocate(square, static_cast<int32_t>(bytes));
}

} // namespace

// Starts in the middle of the top row and steps up and right, wrapping at the edges; after each
// multiple of n it steps down instead. For n = 3 the rows become 8 1 6, 3 5 7 and 4 9 2.
void FillOddMagicSquare(double* a, uint64_t, uint64_t hc, int32_t n)
{
    const View m{a, hc};
    const int64_t count = int64_t{n} * n;
    int64_t i = 0;
    int64_t j = n / 2;
    for (int64_t k = 1; k <= count; ++k) {
        m(i, j) = static_cast<double>(k);
        if (k % n == 0) {
            ++i;
        } else {
            --i;
            ++j;
            // One wrap per step suffices: the top right corner, where both would be due, holds n *
            // (n + 1) / 2, a multiple of n, and so takes the downward step.
            if (j == n)
                j = 0;
            else if (i < 0)
                i += n;
        }
    }
}

bool FillDoublyEvenMagicSquare(double* a, uint64_t, uint64_t hc, int32_t n)
{
    const View m{a, hc};
    int32_t* rowClass = NewIntegerSquare(n);
    int32_t* colClass = NewIntegerSquare(n);
    if (rowClass == nullptr || colClass == nullptr) {
        Deallocate(rowClass);
        Deallocate(colClass);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(n);
    for (uint64_t i = 0; i < size; ++i)
        for (uint64_t j = 0; j < size; ++j) {
            m(i, j) = static_cast<double>(i * size + j + 1);
            rowClass[i * size + j] = DiagonalClass(static_cast<int64_t>(i));
            colClass[i * size + j] = DiagonalClass(static_cast<int64_t>(j));
        }
    // Where the classes agree, v becomes n * n + 1 - v. For n = 4 the first row 1 2 3 4 turns into
    // 16 2 3 13, with the sum 34.
    const double complement = CheckedSquare(static_cast<double>(n)) + 1.0;
    for (uint64_t i = 0; i < size; ++i)
        for (uint64_t j = 0; j < size; ++j)
            if (rowClass[i * size + j] == colClass[i * size + j]) m(i, j) = complement - m(i, j);
    Deallocate(rowClass);
    Deallocate(colClass);
    return true;
}

bool FillSinglyEvenMagicSquare(double* a, uint64_t, uint64_t hc, int32_t n)
{
    const View m{a, hc};
    const int32_t p = n / 2;
    double* half = NewRealMatrix(static_cast<uint32_t>(p), static_cast<uint32_t>(p));
    if (half == nullptr) return false;
    const View h{half, static_cast<uint64_t>(p)};
    bool ok = true;
    if (p % 2 == 1)
        FillOddMagicSquare(half, static_cast<uint64_t>(p), static_cast<uint64_t>(p), p);
    else if (p % 4 == 0)
        ok = FillDoublyEvenMagicSquare(half, static_cast<uint64_t>(p), static_cast<uint64_t>(p), p);
    else
        ok = FillSinglyEvenMagicSquare(half, static_cast<uint64_t>(p), static_cast<uint64_t>(p), p);
    if (!ok) {
        FreeRealMatrix(&half, 0, 0);
        return false;
    }
    // Offsets in steps of p * p keep the quadrants' numbers apart: for n = 6 they hold 1-9, 28-36,
    // 19-27 and 10-18 in the order written below.
    const double p2 = CheckedSquare(static_cast<double>(p));
    for (int64_t i = 0; i < p; ++i)
        for (int64_t j = 0; j < p; ++j) {
            m(i, j) = h(i, j);
            m(i + p, j) = h(i, j) + 3.0 * p2;
            m(i, j + p) = h(i, j) + 2.0 * p2;
            m(i + p, j + p) = h(i, j) + p2;
        }
    FreeRealMatrix(&half, 0, 0);

    // Columns 1 .. k and n - k + 2 .. n (1-based) change halves, then two
    // single elements of row k go back.
    const int64_t k = (n - 2) / 4;
    // Upper rows are short by p * p * p. Each of the k left exchanges adds 3 * p * p and each of
    // the k - 1 right ones takes off p * p; 3k - (k - 1) = 2k + 1 = p closes the gap. Column sums
    // do not change.
    for (int64_t i = 0; i < p; ++i)
        for (int64_t c = 1; c <= n; ++c)
            if (c <= k || c >= n - k + 2) std::swap(m(i, c - 1), m(i + p, c - 1));
    // In row k (0-based) column 0 returns to its half and column k, not exchanged so far, changes
    // instead, so the row sum holds.
    std::swap(m(k, 0), m(k + p, 0));
    std::swap(m(k, k), m(k + p, k));
    return true;
}

bool NewMagicSquare(int32_t n, MatrixValue** result)
{
    if (n < 1) return false;
    // From here on the former value is gone even if the call fails; an n below 1 leaves it alone.
    FreeMatrixValue(result);
    *result = NewZeroMatrix(n, n);
    if (*result == nullptr) return false;
    double* a = RealElements(*result);
    const uint64_t hr = HighRow(*result);
    const uint64_t hc = HighColumn(*result);
    bool ok = true;
    if (n == 1) {
        a[0] = 1.0;
    } else if (n == 2) {
        // No magic square of order 2 exists, so the numbers 1 to 4 are stored in a fixed order.
        a[0] = 1.0;
        a[1] = 3.0;
        a[2] = 4.0;
        a[3] = 2.0;
    } else if (n % 2 == 1) {
        FillOddMagicSquare(a, hr, hc, n);
    } else if (n % 4 == 0) {
        ok = FillDoublyEvenMagicSquare(a, hr, hc, n);
    } else {
        ok = FillSinglyEvenMagicSquare(a, hr, hc, n);
    }
    if (!ok) FreeMatrixValue(result);
    return ok;
}
