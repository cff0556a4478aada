// Laplace expansion along the first row; each minor is copied into rows of
// its own for the recursive call.
#include "mathlib/determinant.h"

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace {

double Expand(double** rows, int n)
{
    if (n <= 0) return 0;
    if (n == 1) return rows[0][0];
    if (n == 2) return rows[0][0] * rows[1][1] - rows[0][1] * rows[1][0];
    const int m = n - 1;
    // One buffer serves all n minors of this level in turn; the recursive call only reads it and
    // allocates its own.
    std::vector<double> storage(static_cast<size_t>(m) * m);
    std::vector<double*> minor(m);
    for (int i = 0; i < m; ++i) minor[i] = storage.data() + static_cast<size_t>(i) * m;
    double sum = 0;
    double sign = 1;
    for (int j = 0; j < n; ++j) {
        for (int i = 1; i < n; ++i) {
            double* target = minor[i - 1];
            for (int k = 0, c = 0; k < n; ++k) {
                // c moves only past kept columns, which closes the gap: for n = 4, j = 1, columns
                // 0, 2, 3 land in 0, 1, 2.
                if (k != j) target[c++] = rows[i][k];
            }
        }
        sum += sign * rows[0][j] * Expand(minor.data(), m);
        sign = -sign;
    }
    return sum;
}

}  // namespace

double Determinant(double** rows, int n)
{
    // A failed allocation at any depth unwinds to here, and the outer levels' vectors are freed on
    // the way.
    try {
        return Expand(rows, n);
    } catch (const std::bad_alloc&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}
