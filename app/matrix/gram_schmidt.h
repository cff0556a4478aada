// Rank-revealing factorisations by modified Gram-Schmidt orthogonalisation,
// real and complex twins: A = Q * R over the columns, A = L * Q over the
// rows, the completion of Q to a square orthogonal (unitary) matrix, and the
// complete orthogonal decomposition A = Q * L * X (QR, then the LQ of R).
//
// A vector whose residual is below 1e-15 in length (absolute, never scaled)
// is dependent and dropped, so Q has as many columns (rows) as the rank.
// Pivots are residual lengths: positive, and real in the complex case. A
// zero matrix has rank 0 and unit vectors in place of Q. Matrices are views
// (element address, highest row index, highest column index); A is n x m,
// n >= 1 and m >= 1, and the caller owns and sizes the outputs. ok is false
// when work storage could not be had: nothing is done and the outputs are
// undefined.
#pragma once

#include "app/matrix/complex_number.h"
#include "app/matrix/matrix_elements.h"

#include <cstdint>

// Q: room for n x min(n, m); R: room for min(n, m) x m, in row echelon form.
uint32_t FactorRealQR(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                      double* q, uint64_t qhr, uint64_t qhc, double* r, uint64_t rhr, uint64_t rhc,
                      bool* ok);
uint32_t FactorComplexQR(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                         ComplexNumber* q, uint64_t qhr, uint64_t qhc, ComplexNumber* r,
                         uint64_t rhr, uint64_t rhc, bool* ok);
// Q: n x n orthogonal; R: n x m, its rows from the rank on zero. False when
// work storage could not be had.
bool FactorRealFullQR(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                      double* q, uint64_t qhr, uint64_t qhc, double* r, uint64_t rhr, uint64_t rhc);
bool FactorComplexFullQR(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                         ComplexNumber* q, uint64_t qhr, uint64_t qhc, ComplexNumber* r,
                         uint64_t rhr, uint64_t rhc);
// L: room for n x min(n, m), in column echelon form; Q: room for
// min(n, m) x m, orthonormal rows.
uint32_t FactorRealLQ(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                      double* l, uint64_t lhr, uint64_t lhc, double* q, uint64_t qhr, uint64_t qhc,
                      bool* ok);
uint32_t FactorComplexLQ(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                         ComplexNumber* l, uint64_t lhr, uint64_t lhc, ComplexNumber* q,
                         uint64_t qhr, uint64_t qhc, bool* ok);
// Q: room for n x min(n, m); L: min(n, m) square, lower triangular with a
// positive diagonal over the rank; X: room for min(n, m) x m. For rank 0, Q's
// column 0 and X's row 0 are the first unit vectors and L is not written.
uint32_t FactorRealQLX(const double* a, uint64_t ahr, uint64_t ahc, uint32_t n, uint32_t m,
                       double* q, uint64_t qhr, uint64_t qhc, double* l, uint64_t lhr, uint64_t lhc,
                       double* x, uint64_t xhr, uint64_t xhc, bool* ok);
uint32_t FactorComplexQLX(const ComplexNumber* a, uint64_t ahr, uint64_t ahc, uint32_t n,
                          uint32_t m, ComplexNumber* q, uint64_t qhr, uint64_t qhc,
                          ComplexNumber* l, uint64_t lhr, uint64_t lhc, ComplexNumber* x,
                          uint64_t xhr, uint64_t xhc, bool* ok);

// The same factorisations on element references, one name for both element
// kinds, for the routines built on them.
namespace matrix_elements {
uint32_t FactorQR(Ref<const double> a, uint32_t n, uint32_t m, Ref<double> q, Ref<double> r,
                  bool* ok);
uint32_t FactorQR(Ref<const ComplexNumber> a, uint32_t n, uint32_t m, Ref<ComplexNumber> q,
                  Ref<ComplexNumber> r, bool* ok);
uint32_t FactorLQ(Ref<const double> a, uint32_t n, uint32_t m, Ref<double> l, Ref<double> q,
                  bool* ok);
uint32_t FactorLQ(Ref<const ComplexNumber> a, uint32_t n, uint32_t m, Ref<ComplexNumber> l,
                  Ref<ComplexNumber> q, bool* ok);
uint32_t FactorQLX(Ref<const double> a, uint32_t n, uint32_t m, Ref<double> q, Ref<double> l,
                   Ref<double> x, bool* ok);
uint32_t FactorQLX(Ref<const ComplexNumber> a, uint32_t n, uint32_t m, Ref<ComplexNumber> q,
                   Ref<ComplexNumber> l, Ref<ComplexNumber> x, bool* ok);
} // namespace matrix_elements
