// Dense arithmetic on views of differing strides: products against R,
// the conjugate transpose, in-place element-wise sums and the vector forms.
#include <gtest/gtest.h>

#include "app/matrix/dense_arithmetic.h"

namespace {

// Runs the dense matrix and vector routines on small arrays with hand-checkable results. Each view
// is a pointer with its last row and last column index, so the stride is the last column index
// plus one and may exceed the columns in use. The tests cover padded inputs, results written over
// an operand, and counts smaller than the view or equal to zero.
TEST(DenseArithmeticTest, RealProductsAcrossStrides)
{
    // A 2 x 3 with a spare column (stride 4), B 3 x 1 with stride 2, C 2 x 1
    // with stride 1.
    const double a[8] = {1, 2, 3, -99, 4, 5, 6, -99};
    const double b[6] = {7, -99, 8, -99, 9, -99};
    double c[2] = {0, 0};
    // Row 0 gives 1 * 7 + 2 * 8 + 3 * 9 = 50 and row 1 gives 4 * 7 + 5 * 8 + 6 * 9 = 122. A
    // misread stride would pull in a -99.
    MultiplyRealMatrices(a, 1, 3, b, 2, 1, 2, 3, 1, c, 1, 0);
    // matrix(c(1,2,3,4,5,6),2,byrow=TRUE) %*% c(7,8,9)
    EXPECT_EQ(c[0], 50.0);
    EXPECT_EQ(c[1], 122.0);
    const double v[3] = {7, 8, 9};
    double w[2] = {0, 0};
    MultiplyMatrixVector(a, 1, 3, v, 2, 2, 3, w, 1);
    EXPECT_EQ(w[0], 50.0);
    EXPECT_EQ(w[1], 122.0);

    double t[6] = {};
    TransposeRealMatrix(a, 1, 3, 2, 3, t, 2, 1);
    const double expected[6] = {1, 4, 2, 5, 3, 6};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(t[k], expected[k]);
}

TEST(DenseArithmeticTest, ComplexProductAndConjugateTranspose)
{
    const ComplexNumber z[4] = {{1, 2}, {3, -4}, {5, 0}, {-1, 1}};
    const ComplexNumber w[4] = {{2, -1}, {0, 1}, {1, 1}, {3, 0}};
    ComplexNumber p[4];
    // The first element is (1+2i)(2-i) + (3-4i)(1+i) = (4+3i) + (7-i) = 11+2i.
    MultiplyComplexMatrices(z, 1, 1, w, 1, 1, 2, 2, 2, p, 1, 1);
    // matrix(c(1+2i,3-4i,5+0i,-1+1i),2,byrow=TRUE) %*%
    //   matrix(c(2-1i,0+1i,1+1i,3+0i),2,byrow=TRUE)
    const ComplexNumber expected[4] = {{11, 2}, {7, -11}, {8, -5}, {-3, 8}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p[k].re, expected[k].re) << k;
        EXPECT_EQ(p[k].im, expected[k].im) << k;
    }
    const ComplexNumber row[2] = {{1, 2}, {3, -4}};
    ComplexNumber column[2];
    ConjugateTransposeMatrix(row, 0, 1, 1, 2, column, 1, 0);
    EXPECT_EQ(column[0].re, 1.0);
    EXPECT_EQ(column[0].im, -2.0);
    EXPECT_EQ(column[1].re, 3.0);
    EXPECT_EQ(column[1].im, 4.0);
}

TEST(DenseArithmeticTest, ElementWiseResultMayBeAnOperand)
{
    double a[4] = {1, 2, 3, 4};
    const double b[4] = {10, 20, 30, 40};
    // Each sum needs only the two elements at its own position, so writing over a spoils no later
    // one.
    AddRealMatrices(a, 1, 1, b, 1, 1, 2, 2, a, 1, 1);
    EXPECT_EQ(a[0], 11.0);
    EXPECT_EQ(a[3], 44.0);
    SubtractRealMatrices(a, 1, 1, b, 1, 1, 2, 2, a, 1, 1);
    EXPECT_EQ(a[1], 2.0);
    // One column in a view of stride 2 touches a[0] and a[2] and skips a[1] and a[3].
    ScaleRealMatrix(-2.0, a, 1, 1, 2, 1, a, 1, 1); // the first column only
    EXPECT_EQ(a[0], -2.0);
    EXPECT_EQ(a[1], 2.0);
    EXPECT_EQ(a[2], -6.0);

    ComplexNumber z[2] = {{1, 1}, {2, 2}};
    const ComplexNumber y[2] = {{0.5, -1}, {1, 1}};
    AddComplexMatrices(z, 0, 1, y, 0, 1, 1, 2, z, 0, 1);
    EXPECT_EQ(z[0].re, 1.5);
    EXPECT_EQ(z[0].im, 0.0);
    SubtractComplexMatrices(z, 0, 1, y, 0, 1, 1, 2, z, 0, 1);
    EXPECT_EQ(z[1].re, 2.0);
    EXPECT_EQ(z[1].im, 2.0);

    double u[3] = {1, 2, 3};
    const double v[3] = {4, 5, 6};
    double r[3];
    AddRealVectors(u, 2, v, 2, 3, r, 2);
    EXPECT_EQ(r[2], 9.0);
    SubtractRealVectors(u, 2, v, 2, 3, u, 2);
    EXPECT_EQ(u[0], -3.0);
    ScaleRealVector(0.5, v, 2, 2, r, 2);
    EXPECT_EQ(r[1], 2.5);
    EXPECT_EQ(r[2], 9.0); // n = 2 leaves the third alone
    CopyRealVector(v, 2, 3, r, 2);
    EXPECT_EQ(r[2], 6.0);
    // Counts of 0 write nothing.
    MultiplyRealMatrices(v, 0, 2, v, 2, 0, 0, 3, 1, r, 0, 0);
    CopyRealVector(u, 2, 0, r, 2);
    // Still the 4 copied from v; a stray copy would have put u[0] = -3 here.
    EXPECT_EQ(r[0], 4.0);
}

} // namespace
