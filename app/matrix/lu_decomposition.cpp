/*
 * Solves real square systems and inverts matrices along two separate paths. On the first,
 * LUDecompose turns a working copy of A into factors and a list of row exchanges;
 * SolveMatrixEquation hands both to LUSolve twice, for the solution and then for its correction,
 * while InvertRealMatrix applies them to an identity matrix in its own row loops. Factors and
 * exchange list belong together and must come from the same LUDecompose call. GaussSolve stands
 * apart: it eliminates on A and the right-hand sides together and keeps no factors.
 */
#include "app/matrix/lu_decomposition.h"

#include "app/formula/math_error.h"
#include "app/matrix/dense_arithmetic.h"
#include "app/matrix/matrix_storage.h"
#include "support/memory.h"

#include <cmath>

namespace {

// Pivots of Gaussian elimination below this magnitude count as zero.
constexpr double kNegligiblePivot = 1e-15;

// The row stride is hc + 1, which may exceed the number of columns in use: with hc = 4, element
// (2, 1) lies at 2 * 5 + 1 = 11.
inline uint64_t At(uint64_t hc, uint64_t i, uint64_t j)
{
    return i * (hc + 1) + j;
}

// Column to is excluded. Equal row numbers change nothing, so a caller need not test for them.
void SwapRows(double* a, uint64_t hc, uint64_t r1, uint64_t r2, uint64_t from, uint64_t to)
{
    for (uint64_t j = from; j < to; ++j) {
        const double t = a[At(hc, r1, j)];
        a[At(hc, r1, j)] = a[At(hc, r2, j)];
        a[At(hc, r2, j)] = t;
    }
}

// The work storage of one solve, taken all at once so that a shortage is
// known before any operand is written.
struct SolveWork
{
    double* w = nullptr;
    // First the residual B - A * X, then, solved in place, the correction to X.
    double* t1 = nullptr;
    double* t2 = nullptr;
    uint32_t* permutation = nullptr;

    bool Take(uint32_t n, uint32_t m)
    {
        w = NewRealMatrix(n, n);
        t1 = NewRealMatrix(n, m);
        t2 = NewRealMatrix(n, m);
        const uint64_t permutationBytes = 4 * uint64_t{n};
        // The byte count is formed in 64 bits and tested before it is narrowed; a refused size
        // leaves the pointer null, which makes Take return false.
        if (IsAllocatableBlockSize(permutationBytes))
            Allocate(permutation, static_cast<int32_t>(permutationBytes));
        return w != nullptr && t1 != nullptr && t2 != nullptr && permutation != nullptr;
    }

    ~SolveWork()
    {
        FreeRealMatrix(&w, 0, 0);
        FreeRealMatrix(&t1, 0, 0);
        FreeRealMatrix(&t2, 0, 0);
        Deallocate(permutation);
    }
};

} // namespace

// For rows (1, 2) and (4, 1), step 0 exchanges the rows and stores the multiplier 1 / 4 = 0.25;
// step 1 gives 2 - 0.25 * 1 = 1.75. U then has the diagonal 4, 1.75, the permutation is {1, 1} and
// parity is true, so the determinant is -(4 * 1.75) = -7.
bool LUDecompose(double* a, uint64_t, uint64_t ahc, uint32_t n, uint32_t* permutation, bool* parity)
{
    double* scale = NewRealVector(n);
    if (scale == nullptr) return false;
    *parity = false;
    for (uint64_t i = 0; i < n; ++i) {
        double big = 0.0;
        for (uint64_t j = 0; j < n; ++j) {
            const double magnitude = std::fabs(a[At(ahc, i, j)]);
            if (magnitude > big) big = magnitude;
        }
        // Pivots are compared relative to the largest element of their row: between rows (10,
        // 1000) and (1, 1) the first column scores 0.01 and 1, so the second row wins although 1 <
        // 10.
        scale[i] = big == 0.0 ? 0.0 : 1.0 / big;
    }
    for (uint64_t j = 0; j < n; ++j) {
        // Elements of U above the diagonal. Going down the column matters, because each sum uses
        // the elements of this column finished just before it.
        for (uint64_t i = 0; i < j; ++i) {
            double sum = a[At(ahc, i, j)];
            for (uint64_t k = 0; k < i; ++k)
                sum -= a[At(ahc, i, k)] * a[At(ahc, k, j)];
            a[At(ahc, i, j)] = sum;
        }
        double big = 0.0;
        uint64_t imax = j;
        // Candidates for the pivot, not yet divided by it: the division has to wait until the row
        // is chosen.
        for (uint64_t i = j; i < n; ++i) {
            double sum = a[At(ahc, i, j)];
            for (uint64_t k = 0; k < j; ++k)
                sum -= a[At(ahc, i, k)] * a[At(ahc, k, j)];
            a[At(ahc, i, j)] = sum;
            // Greater or equal: ties go to the later row, and a zero column
            // picks the last one.
            const double d = scale[i] * std::fabs(sum);
            if (d >= big) {
                big = d;
                imax = i;
            }
        }
        if (imax != j) {
            // The whole row moves, including the multipliers already stored left of column j, so
            // that L stays matched to the exchanged rows.
            SwapRows(a, ahc, imax, j, 0, n);
            *parity = !*parity;
            // One assignment is enough: later steps look only at rows below j, so scale[j] is not
            // read again.
            scale[imax] = scale[j];
        }
        if (permutation != nullptr) permutation[j] = static_cast<uint32_t>(imax);
        // A zero pivot stays 0; LUSolve reports it.
        if (j != n - 1 && a[At(ahc, j, j)] != 0.0) {
            const double reciprocal = 1.0 / a[At(ahc, j, j)];
            for (uint64_t i = j + 1; i < n; ++i)
                a[At(ahc, i, j)] *= reciprocal;
        }
    }
    FreeRealVector(&scale);
    return true;
}

bool LUSolve(const double* lu, uint64_t, uint64_t luhc, double* x, uint64_t, uint64_t xhc,
             uint32_t n, uint32_t m, const uint32_t* permutation)
{
    // Forward substitution, with each exchange made just before its row is solved. Since
    // permutation[i] >= i, solved rows are not disturbed. With the factors 4, 1, 0.25, 1.75 and
    // {1, 1}, B = (5, 6) becomes (6, 5) and then (6, 5 - 0.25 * 6) = (6, 3.5). The permutation
    // must not be null here.
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t c = 0; c < m; ++c) {
            const uint64_t p = permutation[i];
            double t = x[At(xhc, p, c)];
            x[At(xhc, p, c)] = x[At(xhc, i, c)];
            for (uint64_t k = 0; k < i; ++k)
                t -= lu[At(luhc, i, k)] * x[At(xhc, k, c)];
            x[At(xhc, i, c)] = t;
        }
    // Back substitution from the last row up; continuing the example, 3.5 / 1.75 = 2 and (6 - 1 *
    // 2) / 4 = 1.
    for (uint64_t i = n; i-- > 0;) {
        const double pivot = lu[At(luhc, i, i)];
        if (pivot == 0.0) {
            SetMathError(kMathSingularMatrix);
            return false;
        }
        for (uint64_t c = 0; c < m; ++c) {
            double t = x[At(xhc, i, c)];
            for (uint64_t k = i + 1; k < n; ++k)
                t -= lu[At(luhc, i, k)] * x[At(xhc, k, c)];
            x[At(xhc, i, c)] = t / pivot;
        }
    }
    return true;
}

bool SolveMatrixEquation(const double* a, uint64_t ahr, uint64_t ahc, const double* b, uint64_t bhr,
                         uint64_t bhc, double* x, uint64_t xhr, uint64_t xhc, uint32_t n,
                         uint32_t m)
{
    SolveWork work;
    if (!work.Take(n, m)) return false;
    const uint64_t whr = MatrixHighRow(work.w), whc = MatrixHighColumn(work.w);
    const uint64_t thr = MatrixHighRow(work.t1), thc = MatrixHighColumn(work.t1);
    CopyRealMatrix(a, ahr, ahc, n, n, work.w, whr, whc);
    bool parity = false;
    // Factoring comes before X is written, so a shortage of storage for the row scales still
    // leaves X untouched.
    if (!LUDecompose(work.w, whr, whc, n, work.permutation, &parity)) return false;
    CopyRealMatrix(b, bhr, bhc, n, m, x, xhr, xhc);
    if (!LUSolve(work.w, whr, whc, x, xhr, xhc, n, m, work.permutation)) return false;
    // One step of refinement: the residual against A itself, not its factors.
    MultiplyRealMatrices(a, ahr, ahc, x, xhr, xhc, n, n, m, work.t2, thr, thc);
    // B and A are read again after X has been filled, so neither may share storage with X.
    SubtractRealMatrices(b, bhr, bhc, work.t2, thr, thc, n, m, work.t1, thr, thc);
    if (!LUSolve(work.w, whr, whc, work.t1, thr, thc, n, m, work.permutation)) return false;
    AddRealMatrices(x, xhr, xhc, work.t1, thr, thc, n, m, x, xhr, xhc);
    return true;
}

bool InvertRealMatrix(const double* a, uint64_t ahr, uint64_t ahc, double* inverse, uint64_t ihr,
                      uint64_t ihc, uint32_t n)
{
    double* w = NewRealMatrix(n, n);
    uint32_t* permutation = nullptr;
    const uint64_t permutationBytes = 4 * uint64_t{n};
    if (IsAllocatableBlockSize(permutationBytes)) Allocate(permutation, static_cast<int32_t>(permutationBytes));
    if (w == nullptr || permutation == nullptr) {
        FreeRealMatrix(&w, 0, 0);
        Deallocate(permutation);
        return false;
    }
    const uint64_t whr = MatrixHighRow(w), whc = MatrixHighColumn(w);
    // A is not read after this copy, so the inverse may be written over A itself.
    CopyRealMatrix(a, ahr, ahc, n, n, w, whr, whc);
    bool parity = false;
    bool ok = LUDecompose(w, whr, whc, n, permutation, &parity);
    if (ok) {
        (void)ihr;
        // The identity with the rows exchanged as the factors exchanged them,
        // then L and U undone row by row: each step adds a multiple of one
        // row of the inverse to another, along contiguous memory.
        for (uint64_t i = 0; i < n; ++i)
            for (uint64_t j = 0; j < n; ++j) inverse[At(ihc, i, j)] = i == j ? 1.0 : 0.0;
        // The entries are successive exchanges, not final positions, and must be applied in
        // ascending order; a row number can occur twice, as in {1, 1}.
        for (uint64_t i = 0; i < n; ++i) SwapRows(inverse, ihc, i, permutation[i], 0, n);
        for (uint64_t i = 1; i < n; ++i) {
            double* row = inverse + At(ihc, i, 0);
            for (uint64_t k = 0; k < i; ++k) {
                const double f = w[At(whc, i, k)];
                if (f == 0.0) continue;
                // Row k is already finished, which lets the elimination run in place.
                const double* source = inverse + At(ihc, k, 0);
                for (uint64_t j = 0; j < n; ++j) row[j] -= f * source[j];
            }
        }
        for (uint64_t i = n; i-- > 0 && ok;) {
            const double pivot = w[At(whc, i, i)];
            if (pivot == 0.0) {
                SetMathError(kMathSingularMatrix);
                ok = false;
                break;
            }
            double* row = inverse + At(ihc, i, 0);
            for (uint64_t k = i + 1; k < n; ++k) {
                const double f = w[At(whc, i, k)];
                if (f == 0.0) continue;
                const double* source = inverse + At(ihc, k, 0);
                for (uint64_t j = 0; j < n; ++j) row[j] -= f * source[j];
            }
            // U has no unit diagonal, so the division follows once the rows below have been
            // subtracted.
            for (uint64_t j = 0; j < n; ++j) row[j] /= pivot;
        }
    }
    FreeRealMatrix(&w, n, n);
    Deallocate(permutation);
    return ok;
}

bool GaussSolve(const double* a, uint64_t ahr, uint64_t ahc, const double* b, uint64_t bhr,
                uint64_t bhc, double* x, uint64_t xhr, uint64_t xhc, uint32_t n, uint32_t m)
{
    double* w = NewRealMatrix(n, n);
    if (w == nullptr) return false;
    const uint64_t whr = MatrixHighRow(w), whc = MatrixHighColumn(w);
    CopyRealMatrix(a, ahr, ahc, n, n, w, whr, whc);
    CopyRealMatrix(b, bhr, bhc, n, m, x, xhr, xhc);
    for (uint64_t k = 0; k < n; ++k) {
        double p = 0.0;
        uint64_t r = k;
        // Strictly larger: ties go to the earlier row.
        for (uint64_t i = k; i < n; ++i)
            if (std::fabs(w[At(whc, i, k)]) > std::fabs(p)) {
                p = w[At(whc, i, k)];
                r = i;
            }
        // The limit is absolute, so a matrix of very small elements is rejected whatever its
        // condition. X already holds B, partly transformed, by then.
        if (std::fabs(p) < kNegligiblePivot) {
            FreeRealMatrix(&w, n, n);
            return false;
        }
        // Columns left of k are not read again in these rows, so the exchange starts at k; the
        // right-hand sides need all their columns.
        SwapRows(w, whc, k, r, k, n);
        SwapRows(x, xhc, k, r, 0, m);
        // The diagonal element itself is not divided. It counts as 1 from here on, and the back
        // substitution therefore has no division.
        for (uint64_t j = k + 1; j < n; ++j)
            w[At(whc, k, j)] /= p;
        for (uint64_t c = 0; c < m; ++c)
            x[At(xhc, k, c)] /= p;
        for (uint64_t i = k + 1; i < n; ++i) {
            const double f = w[At(whc, i, k)];
            for (uint64_t j = k + 1; j < n; ++j)
                w[At(whc, i, j)] -= f * w[At(whc, k, j)];
            for (uint64_t c = 0; c < m; ++c)
                x[At(xhc, i, c)] -= f * x[At(xhc, k, c)];
        }
    }
    // Works by columns: once row k of X is final, its share is taken out of the rows above. Row 0
    // has none above it, so k stops at 1.
    for (uint64_t k = n; k-- > 1;)
        for (uint64_t i = 0; i < k; ++i) {
            const double f = w[At(whc, i, k)];
            for (uint64_t c = 0; c < m; ++c)
                x[At(xhc, i, c)] -= f * x[At(xhc, k, c)];
        }
    FreeRealMatrix(&w, n, n);
    return true;
}
