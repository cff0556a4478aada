// Checks the tests of the orthogonal factorisations share, written once for
// real and complex elements: products, orthonormality and norms of dense
// matrices held row by row.
#pragma once

#include "app/matrix/matrix_elements.h"
#include "test_matrices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace matrix_test {

using matrix_elements::Add;
using matrix_elements::Conjugate;
using matrix_elements::Magnitude;
using matrix_elements::Multiply;
using matrix_elements::Subtract;

// A rows x cols matrix of either element kind, row by row.
template <typename T>
struct Matrix
{
    uint32_t rows = 0;
    uint32_t cols = 0;
    std::vector<T> v;

    Matrix(uint32_t r, uint32_t c) : rows(r), cols(c), v(size_t{r} * c, T{}) {}
    T& operator()(uint32_t i, uint32_t j) { return v[size_t{i} * cols + j]; }
    const T& operator()(uint32_t i, uint32_t j) const { return v[size_t{i} * cols + j]; }
    T* data() { return v.data(); }
    const T* data() const { return v.data(); }
    uint64_t Hr() const { return rows - 1; }
    uint64_t Hc() const { return cols - 1; }
};

inline Matrix<double> RealMatrix(uint32_t rows, uint32_t cols, std::vector<double> values)
{
    Matrix<double> a(rows, cols);
    a.v = std::move(values);
    return a;
}

// The leading rows x cols block of a times the leading cols x m block of b.
template <typename T>
Matrix<T> Product(const Matrix<T>& a, uint32_t rows, uint32_t inner, const Matrix<T>& b, uint32_t m)
{
    Matrix<T> c(rows, m);
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < m; ++j) {
            T sum{};
            for (uint32_t k = 0; k < inner; ++k)
                sum = Add(sum, Multiply(a(i, k), b(k, j)));
            c(i, j) = sum;
        }
    return c;
}

template <typename T>
double MaxNorm(const Matrix<T>& a)
{
    double norm = 0.0;
    for (const T& x : a.v)
        norm = std::max(norm, Magnitude(x));
    return norm;
}

template <typename T>
double MaxDifference(const Matrix<T>& a, const Matrix<T>& b)
{
    double worst = 0.0;
    for (uint32_t i = 0; i < a.rows; ++i)
        for (uint32_t j = 0; j < a.cols; ++j)
            worst = std::max(worst, Magnitude(Subtract(a(i, j), b(i, j))));
    return worst;
}

// The largest departure of the first r columns (or rows) of q from
// orthonormality.
template <typename T>
double ColumnOrthonormality(const Matrix<T>& q, uint32_t r, bool rows)
{
    const uint32_t length = rows ? q.cols : q.rows;
    double worst = 0.0;
    for (uint32_t s = 0; s < r; ++s)
        for (uint32_t t = 0; t < r; ++t) {
            T dot{};
            for (uint32_t i = 0; i < length; ++i) {
                const T& x = rows ? q(s, i) : q(i, s);
                const T& y = rows ? q(t, i) : q(i, t);
                dot = Add(dot, Multiply(Conjugate(x), y));
            }
            const T expected = matrix_elements::FromReal<T>(s == t ? 1.0 : 0.0);
            worst = std::max(worst, Magnitude(Subtract(dot, expected)));
        }
    return worst;
}

template <typename T>
Matrix<T> RandomOf(uint64_t seed, uint32_t rows, uint32_t cols);
template <>
inline Matrix<double> RandomOf<double>(uint64_t seed, uint32_t rows, uint32_t cols)
{
    Matrix<double> a(rows, cols);
    a.v = RandomMatrix(seed, rows, cols).v;
    return a;
}
// Real parts from seed, imaginary parts from seed + 2.
template <>
inline Matrix<ComplexNumber> RandomOf<ComplexNumber>(uint64_t seed, uint32_t rows, uint32_t cols)
{
    Matrix<ComplexNumber> a(rows, cols);
    const Dense re = RandomMatrix(seed, rows, cols), im = RandomMatrix(seed + 2, rows, cols);
    for (size_t k = 0; k < a.v.size(); ++k)
        a.v[k] = ComplexNumber{re.v[k], im.v[k]};
    return a;
}

// The n x m product of random n x r and r x m factors (seeds seed and
// seed + 1), scaled to a largest magnitude of `largest`: rank r. The
// factorisations' tolerance is absolute, so the rounding left in a dependent
// vector must stay below 1e-15: a largest element of 1/4 keeps it there.
template <typename T>
Matrix<T> KnownRank(uint64_t seed, uint32_t n, uint32_t r, uint32_t m, double largest = 0.25)
{
    Matrix<T> a = Product(RandomOf<T>(seed, n, r), n, r, RandomOf<T>(seed + 1, r, m), m);
    const double scale = largest / MaxNorm(a);
    for (T& x : a.v)
        x = matrix_elements::Scale(scale, x);
    return a;
}

} // namespace matrix_test
