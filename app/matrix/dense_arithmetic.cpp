/*
 * Plain nested loops over row-major storage carry out the matrix and vector arithmetic, without
 * allocation or bounds checks. The matrix routines turn a row and a column into an offset through
 * one shared helper, using each view's own highest column index, so operands and result may have
 * different row strides. Highest row indices and vector bounds are left unnamed because nothing
 * reads them; the caller must make sure the counts fit. A count of zero rows, columns or elements
 * leaves the destination untouched.
 */
#include "app/matrix/dense_arithmetic.h"

namespace {

// The row stride is one more than the highest column index. With hc = 3 a row holds 4 elements, so
// (2, 1) lies at 2 * 4 + 1 = 9. The 64-bit operands keep the product from being cut to 32 bits.
inline uint64_t At(uint64_t hc, uint64_t i, uint64_t j) { return i * (hc + 1) + j; }

} // namespace

// The result has cols rows and rows columns, so chc must be at least rows - 1. For a 2 x 3 input,
// a(0, 2) goes to c(2, 0), which is offset 4 when chc = 1.
void TransposeRealMatrix(const double* a, uint64_t, uint64_t ahc, uint32_t rows, uint32_t cols,
                         double* c, uint64_t, uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) c[At(chc, j, i)] = a[At(ahc, i, j)];
}

void ConjugateTransposeMatrix(const ComplexNumber* a, uint64_t, uint64_t ahc, uint32_t rows,
                              uint32_t cols, ComplexNumber* c, uint64_t, uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) ConjugateComplex(&a[At(ahc, i, j)], &c[At(chc, j, i)]);
}

void AddRealMatrices(const double* a, uint64_t, uint64_t ahc, const double* b, uint64_t,
                     uint64_t bhc, uint32_t rows, uint32_t cols, double* c, uint64_t,
                     uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) c[At(chc, i, j)] = a[At(ahc, i, j)] + b[At(bhc, i, j)];
}

// When c is also an operand, AddComplex receives the same address as input and output, so it must
// cope with that.
void AddComplexMatrices(const ComplexNumber* a, uint64_t, uint64_t ahc, const ComplexNumber* b,
                        uint64_t, uint64_t bhc, uint32_t rows, uint32_t cols, ComplexNumber* c,
                        uint64_t, uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j)
            AddComplex(&a[At(ahc, i, j)], &b[At(bhc, i, j)], &c[At(chc, i, j)]);
}

void SubtractRealMatrices(const double* a, uint64_t, uint64_t ahc, const double* b, uint64_t,
                          uint64_t bhc, uint32_t rows, uint32_t cols, double* c, uint64_t,
                          uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) c[At(chc, i, j)] = a[At(ahc, i, j)] - b[At(bhc, i, j)];
}

void SubtractComplexMatrices(const ComplexNumber* a, uint64_t, uint64_t ahc,
                             const ComplexNumber* b, uint64_t, uint64_t bhc, uint32_t rows,
                             uint32_t cols, ComplexNumber* c, uint64_t, uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j)
            SubtractComplex(&a[At(ahc, i, j)], &b[At(bhc, i, j)], &c[At(chc, i, j)]);
}

// k is the shared inner size: the columns of a and the rows of b. Each result element is summed in
// a local and stored once.
void MultiplyRealMatrices(const double* a, uint64_t, uint64_t ahc, const double* b, uint64_t,
                          uint64_t bhc, uint32_t n, uint32_t k, uint32_t m, double* c, uint64_t,
                          uint64_t chc)
{
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < m; ++j) {
            double sum = 0.0;
            for (uint64_t t = 0; t < k; ++t) sum = sum + a[At(ahc, i, t)] * b[At(bhc, t, j)];
            c[At(chc, i, j)] = sum;
        }
}

void MultiplyComplexMatrices(const ComplexNumber* a, uint64_t, uint64_t ahc,
                             const ComplexNumber* b, uint64_t, uint64_t bhc, uint32_t n,
                             uint32_t k, uint32_t m, ComplexNumber* c, uint64_t, uint64_t chc)
{
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < m; ++j) {
            // Starting from zero makes an inner size of 0 yield a zero matrix instead of leaving c
            // unset.
            ComplexNumber sum{0.0, 0.0};
            for (uint64_t t = 0; t < k; ++t) {
                ComplexNumber product;
                MultiplyComplex(&a[At(ahc, i, t)], &b[At(bhc, t, j)], &product);
                // The running sum is both input and output here, so AddComplex must read its
                // operands before it overwrites them.
                AddComplex(&sum, &product, &sum);
            }
            c[At(chc, i, j)] = sum;
        }
}

void ScaleRealMatrix(double x, const double* a, uint64_t, uint64_t ahc, uint32_t rows,
                     uint32_t cols, double* c, uint64_t, uint64_t chc)
{
    for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) c[At(chc, i, j)] = x * a[At(ahc, i, j)];
}

// Elements are copied in ascending order, so overlapping ranges come out right only if the
// destination does not start inside the source above its first element.
void CopyRealVector(const double* source, uint64_t, uint32_t n, double* destination, uint64_t)
{
    for (uint64_t i = 0; i < n; ++i) destination[i] = source[i];
}

void AddRealVectors(const double* a, uint64_t, const double* b, uint64_t, uint32_t n,
                    double* destination, uint64_t)
{
    for (uint64_t i = 0; i < n; ++i) destination[i] = a[i] + b[i];
}

void SubtractRealVectors(const double* a, uint64_t, const double* b, uint64_t, uint32_t n,
                         double* destination, uint64_t)
{
    for (uint64_t i = 0; i < n; ++i) destination[i] = a[i] - b[i];
}

void ScaleRealVector(double x, const double* v, uint64_t, uint32_t n, double* destination,
                     uint64_t)
{
    for (uint64_t i = 0; i < n; ++i) destination[i] = x * v[i];
}

// Rows (1, 2) and (3, 4) with v = (5, 6) give 17 and 39. The destination must not overlap v, since
// later rows read v again after destination[0] is written.
void MultiplyMatrixVector(const double* a, uint64_t, uint64_t ahc, const double* v, uint64_t,
                          uint32_t rows, uint32_t cols, double* destination, uint64_t)
{
    for (uint64_t i = 0; i < rows; ++i) {
        double sum = 0.0;
        for (uint64_t j = 0; j < cols; ++j) sum = sum + a[At(ahc, i, j)] * v[j];
        destination[i] = sum;
    }
}
