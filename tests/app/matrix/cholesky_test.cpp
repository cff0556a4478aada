// Cholesky factorisation: the small cases, real and complex, R's chol of
// positive definite matrices, and pivots that are not positive.
#include "app/formula/math_error.h"
#include "app/matrix/cholesky.h"
#include "test_matrices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using matrix_test::Dense;
using matrix_test::RandomMatrix;

// Tests the real and complex Cholesky routines, which write an upper triangular U with A equal to
// the (conjugate) transpose of U times U. Fixed matrices come first, including ones that fail part
// way and leave a partly written result. The last test builds larger matrices from seeds, factors
// each one as real and as complex, and compares both results with R's values read from a data
// file.
TEST(CholeskyTest, RealExamples)
{
    const double nan = std::nan("");
    struct Case
    {
        uint32_t n;
        std::vector<double> a;
        bool positive;
        std::vector<double> u; // as left, -1 for elements not written
    };
    // In the second case U[0][0] = sqrt(4) = 2, U[0][1] = 2 / 2 = 1 and U[1][1] = sqrt(3 - 1 * 1).
    // In the failing 2 x 2 cases row 0 and the zero below the diagonal are already in place when
    // the second pivot is rejected. A NaN off the diagonal reaches that pivot through the
    // subtraction.
    const Case cases[] = {
        {1, {4}, true, {2}},
        {2, {4, 2, 2, 3}, true, {2, 1, 0, std::sqrt(2.0)}},
        {2, {4, 2, 99, 3}, true, {2, 1, 0, std::sqrt(2.0)}}, // the lower triangle is not read
        {2, {1, 2, 2, 1}, false, {1, 2, 0, -1}},             // d = 1 - 4 at row 1
        {1, {0}, false, {-1}},
        {1, {nan}, false, {-1}},
        {2, {4, nan, nan, 3}, false, {2, nan, 0, -1}},
    };
    for (const Case& c : cases) {
        // The fill of -1 can't be a pivot of U, so it marks the elements that a failed
        // factorisation never reached.
        Dense u(c.n, c.n, std::vector<double>(c.a.size(), -1));
        EXPECT_EQ(FactorRealCholesky(c.a.data(), c.n - 1, c.n - 1, c.n, u.data(), c.n - 1, c.n - 1),
                  c.positive)
            << c.a[0] << " " << c.a.back();
        for (size_t k = 0; k < c.u.size(); ++k) {
            // NaN compares unequal to itself, so EXPECT_EQ would fail even on the right result.
            if (std::isnan(c.u[k]))
                EXPECT_TRUE(std::isnan(u.v[k]));
            else
                EXPECT_EQ(u.v[k], c.u[k]) << k;
        }
    }
}

TEST(CholeskyTest, ComplexExamples)
{
    // A Hermitian matrix with i above the diagonal and -i below. U[0][1] = i / sqrt(2), whose
    // squared modulus is 0.5, so the second pivot is sqrt(2 - 0.5) = sqrt(1.5).
    const ComplexNumber a[4] = {{2, 0}, {0, 1}, {0, -1}, {2, 0}};
    ComplexNumber u[4];
    // Drops any error state left by earlier code, so that the check after the call speaks for this
    // factorisation alone.
    ClearMathError();
    ASSERT_TRUE(FactorComplexCholesky(a, 1, 1, 2, u, 1, 1));
    EXPECT_TRUE(IsMathOk());
    EXPECT_EQ(u[0].re, std::sqrt(2.0));
    EXPECT_EQ(u[0].im, 0.0);
    EXPECT_EQ(u[1].re, 0.0);
    EXPECT_EQ(u[1].im, 1 / std::sqrt(2.0));
    EXPECT_EQ(u[2].re, 0.0);
    EXPECT_EQ(u[2].im, 0.0);
    EXPECT_DOUBLE_EQ(u[3].re, std::sqrt(1.5));
    EXPECT_EQ(u[3].im, 0.0);

    // The imaginary part of a diagonal element is not read.
    const ComplexNumber b[1] = {{9, 123}};
    ASSERT_TRUE(FactorComplexCholesky(b, 0, 0, 1, u, 0, 0));
    EXPECT_EQ(u[0].re, 3.0);
    EXPECT_EQ(u[0].im, 0.0);

    const double nan = std::nan("");
    // In turn: second pivot 1 - 4 = -3; a first pivot whose real part is 0, whatever its imaginary
    // part; a NaN pivot; and NaN in the real or the imaginary part off the diagonal, which spoils
    // the second pivot.
    const ComplexNumber notPositive[][4] = {
        {{1, 0}, {2, 0}, {2, 0}, {1, 0}},     {{0, 5}, {0, 0}, {0, 0}, {1, 0}},
        {{nan, 0}, {0, 0}, {0, 0}, {1, 0}},   {{4, 0}, {nan, 0}, {nan, 0}, {3, 0}},
        {{4, 0}, {0, nan}, {0, nan}, {3, 0}},
    };
    for (const auto& c : notPositive)
        EXPECT_FALSE(FactorComplexCholesky(c, 1, 1, 2, u, 1, 1));
}

TEST(CholeskyTest, PositiveDefiniteMatricesAgreeWithR)
{
    // data/cholesky.txt: R's chol(t(M) %*% M + diag(n)), M = floor(20 * the
    // matrix of seed 3000 + n), as "n i j U[i][j]" over the upper triangle.
    std::map<uint32_t, std::vector<std::vector<std::string>>> byOrder;
    for (const std::vector<std::string>& words : matrix_test::ReadWords("cholesky.txt"))
        byOrder[static_cast<uint32_t>(std::stoul(words[0]))].push_back(words);
    // Without this an empty or shortened data file would let the loop below pass with little or
    // nothing compared.
    ASSERT_EQ(byOrder.size(), 8u);
    for (const auto& [n, lines] : byOrder) {
        Dense m = RandomMatrix(3000 + n, n, n);
        // Whole numbers keep the sums of products below whole as well, which avoids small
        // differences between this matrix and the one R factored.
        for (double& x : m.v)
            x = std::floor(20 * x);
        Dense a(n, n);
        std::vector<ComplexNumber> z(size_t{n} * n);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                // Starting at 1 on the diagonal adds the identity, which makes the matrix positive
                // definite even if M is singular.
                double sum = i == j ? 1 : 0;
                for (uint32_t k = 0; k < n; ++k)
                    sum += m(k, i) * m(k, j);
                a(i, j) = sum;
                z[size_t{i} * n + j] = ComplexNumber{sum, 0};
            }
        Dense u(n, n);
        std::vector<ComplexNumber> w(size_t{n} * n);
        ASSERT_TRUE(FactorRealCholesky(a.data(), n - 1, n - 1, n, u.data(), n - 1, n - 1)) << n;
        // A real matrix taken as complex factors the same way.
        ASSERT_TRUE(FactorComplexCholesky(z.data(), n - 1, n - 1, n, w.data(), n - 1, n - 1)) << n;
        for (const std::vector<std::string>& words : lines) {
            const uint32_t i = static_cast<uint32_t>(std::stoul(words[1]));
            const uint32_t j = static_cast<uint32_t>(std::stoul(words[2]));
            const double expected = std::stod(words[3]);
            // The tolerance is relative, so an expected value of 0 would have to be met exactly.
            EXPECT_NEAR(u(i, j), expected, 1e-13 * std::fabs(expected))
                << n << " " << i << " " << j;
            EXPECT_NEAR(w[size_t{i} * n + j].re, expected, 1e-13 * std::fabs(expected));
            EXPECT_EQ(w[size_t{i} * n + j].im, 0.0);
        }
        // The data file covers only the upper triangle, so the zeros below it are checked
        // separately.
        for (uint32_t i = 1; i < n; ++i)
            for (uint32_t j = 0; j < i; ++j)
                EXPECT_EQ(u(i, j), 0.0);
    }
}

} // namespace
