// The LU solver and inverse: the small cases that fix pivoting and the
// singular test, residuals of random systems, a system against R, Hilbert
// inverses against their exact integers, and work storage that cannot be had.
#include "app/formula/math_error.h"
#include "app/matrix/lu_decomposition.h"
#include "test_matrices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::Dense;
using matrix_test::RandomMatrix;

double InfinityNorm(const Dense& a)
{
    double norm = 0.0;
    for (uint32_t i = 0; i < a.rows; ++i) {
        double row = 0.0;
        for (uint32_t j = 0; j < a.cols; ++j)
            row += std::fabs(a(i, j));
        norm = std::max(norm, row);
    }
    return norm;
}

bool Solve(const Dense& a, const Dense& b, Dense& x)
{
    return SolveMatrixEquation(a.data(), a.Hr(), a.Hc(), b.data(), b.Hr(), b.Hc(), x.data(), x.Hr(),
                               x.Hc(), a.rows, b.cols);
}

TEST(LUDecompositionTest, ExchangesPivotsAndFindsSingularMatrices)
{
    // An exchange of the two rows.
    Dense a(2, 2, {0, 1, 1, 0});
    uint32_t permutation[2] = {9, 9};
    bool parity = false;
    ASSERT_TRUE(LUDecompose(a.data(), 1, 1, 2, permutation, &parity));
    EXPECT_TRUE(parity);
    EXPECT_EQ(permutation[0], 1u);
    EXPECT_EQ(permutation[1], 1u);
    Dense x(2, 1);
    ASSERT_TRUE(Solve(Dense(2, 2, {0, 1, 1, 0}), Dense(2, 1, {2, 3}), x));
    EXPECT_EQ(x.v, (std::vector<double>{3, 2}));

    // Equal scaled values: the later row wins and the equal rows change
    // places; U(1, 1) is then an exact 0.
    Dense ones(2, 2, {1, 1, 1, 1});
    ASSERT_TRUE(LUDecompose(ones.data(), 1, 1, 2, permutation, &parity));
    EXPECT_TRUE(parity);
    EXPECT_EQ(permutation[0], 1u);
    EXPECT_EQ(ones(1, 1), 0.0);
    ClearMathError();
    Dense rhs(2, 1, {1, 2});
    EXPECT_FALSE(LUSolve(ones.data(), 1, 1, rhs.data(), 1, 0, 2, 1, permutation));
    EXPECT_EQ(GetMathErrorCode(), 300);

    ClearMathError();
    EXPECT_FALSE(Solve(Dense(2, 2, {1, 2, 2, 4}), Dense(2, 1, {1, 1}), x));
    EXPECT_EQ(GetMathErrorCode(), 300);
    // The first error recorded stays.
    ClearMathError();
    SetMathError(3);
    EXPECT_FALSE(Solve(Dense(2, 2, {1, 2, 2, 4}), Dense(2, 1, {1, 1}), x));
    EXPECT_EQ(GetMathErrorCode(), 3);

    // A zero column picks the last row: two exchanges, even parity.
    Dense zero(3, 3);
    uint32_t rows[3] = {9, 9, 9};
    EXPECT_TRUE(LUDecompose(zero.data(), 2, 2, 3, rows, &parity));
    EXPECT_FALSE(parity);
    EXPECT_EQ(rows[0], 2u);
    EXPECT_EQ(rows[1], 2u);
    EXPECT_EQ(rows[2], 2u);
    // The permutation may be nil.
    EXPECT_TRUE(LUDecompose(zero.data(), 2, 2, 3, nullptr, &parity));
}

TEST(LUDecompositionTest, SmallSolvesAndInverse)
{
    Dense x(1, 1);
    ASSERT_TRUE(Solve(Dense(1, 1, {4}), Dense(1, 1, {2}), x));
    EXPECT_EQ(x(0, 0), 0.5);

    Dense inverse(2, 2);
    const Dense diagonal(2, 2, {2, 0, 0, 4});
    ASSERT_TRUE(InvertRealMatrix(diagonal.data(), 1, 1, inverse.data(), 1, 1, 2));
    EXPECT_EQ(inverse.v, (std::vector<double>{0.5, 0, 0, 0.25}));

    // A pivot of 5e-16 is too small for Gaussian elimination, not for LU.
    const Dense tiny(2, 2, {5e-16, 0, 0, 1});
    const Dense b(2, 1, {1, 1});
    Dense y(2, 1);
    EXPECT_FALSE(GaussSolve(tiny.data(), 1, 1, b.data(), 1, 0, y.data(), 1, 0, 2, 1));
    ASSERT_TRUE(Solve(tiny, b, y));
    EXPECT_DOUBLE_EQ(y(0, 0), 2e15);
    EXPECT_EQ(y(1, 0), 1.0);
}

TEST(LUDecompositionTest, RandomSystemsHaveSmallResiduals)
{
    for (uint32_t n = 1; n <= 100; n += (n < 10 ? 1 : 9)) {
        for (uint32_t m : {1u, 3u, 7u}) {
            const Dense a = RandomMatrix(100 + n, n, n);
            const Dense b = RandomMatrix(200 + n + m, n, m);
            Dense x(n, m), g(n, m);
            ASSERT_TRUE(Solve(a, b, x)) << n;
            ASSERT_TRUE(GaussSolve(a.data(), a.Hr(), a.Hc(), b.data(), b.Hr(), b.Hc(), g.data(),
                                   g.Hr(), g.Hc(), n, m))
                << n;
            for (const Dense* solution : {&x, &g}) {
                Dense residual(n, m);
                for (uint32_t i = 0; i < n; ++i)
                    for (uint32_t c = 0; c < m; ++c) {
                        double sum = -b(i, c);
                        for (uint32_t k = 0; k < n; ++k)
                            sum += a(i, k) * (*solution)(k, c);
                        residual(i, c) = sum;
                    }
                EXPECT_LE(InfinityNorm(residual), 1e-13 * InfinityNorm(a) * InfinityNorm(*solution))
                    << "n " << n << " m " << m;
            }
        }
    }
}

TEST(LUDecompositionTest, SixBySixSystemAgreesWithR)
{
    // The matrices of seeds 4006 (6 x 6) and 5006 (6 x 2) of test_matrices.h.
    const Dense a = RandomMatrix(4006, 6, 6);
    const Dense b = RandomMatrix(5006, 6, 2);
    // R: solve(a, b), rows in turn
    const std::vector<double> expected = {
        4.2186958296872801,  2.5279814858774432,  -4.9275391002893496, -3.0934558252379265,
        7.1124326825544317,  4.7125442225250129,  0.47091151405682447, 0.87312975134401793,
        -6.7322989924765926, -3.5332295384441119, 3.0278151002235258,  0.91029004510824763};
    Dense x(6, 2), g(6, 2);
    ASSERT_TRUE(Solve(a, b, x));
    ASSERT_TRUE(GaussSolve(a.data(), 5, 5, b.data(), 5, 1, g.data(), 5, 1, 6, 2));
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(x.v[k], expected[k], 1e-12 * std::fabs(expected[k])) << k;
        EXPECT_NEAR(g.v[k], expected[k], 1e-12 * std::fabs(expected[k])) << k;
    }
}

// The exact inverse of the Hilbert matrix of order n, from its closed form
// (1-based): (-1)^(i+j) (i+j-1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2.
int64_t Binomial(int64_t n, int64_t k)
{
    int64_t result = 1;
    for (int64_t t = 1; t <= k; ++t)
        result = result * (n - k + t) / t;
    return result;
}

double HilbertInverseElement(int64_t n, int64_t i, int64_t j)
{
    const int64_t c = Binomial(i + j - 2, i - 1);
    const int64_t magnitude =
        (i + j - 1) * Binomial(n + i - 1, n - j) * Binomial(n + j - 1, n - i) * c * c;
    return static_cast<double>((i + j) % 2 == 0 ? magnitude : -magnitude);
}

TEST(LUDecompositionTest, HilbertInversesWithinTheirConditionNumbers)
{
    EXPECT_EQ(HilbertInverseElement(3, 2, 2), 192.0);
    EXPECT_EQ(HilbertInverseElement(3, 2, 3), -180.0);
    // R: kappa(1 / (outer(1:n, 1:n, "+") - 1), exact = TRUE), n = 2 .. 8
    const double condition[] = {19.2815,     524.057,     15513.7,    476607,
                                1.49511e+07, 4.75367e+08, 1.52576e+10};
    for (uint32_t n = 2; n <= 8; ++n) {
        Dense h(n, n), inverse(n, n);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j)
                h(i, j) = 1.0 / (i + j + 1);
        ASSERT_TRUE(InvertRealMatrix(h.data(), h.Hr(), h.Hc(), inverse.data(), inverse.Hr(),
                                     inverse.Hc(), n));
        double largest = 0.0, error = 0.0;
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                const double exact = HilbertInverseElement(n, i + 1, j + 1);
                largest = std::max(largest, std::fabs(exact));
                error = std::max(error, std::fabs(inverse(i, j) - exact));
            }
        EXPECT_LE(error, 10 * std::ldexp(1.0, -52) * condition[n - 2] * largest) << n;
    }
}

TEST(LUDecompositionTest, ShortWorkStorageFailsBeforeWritingOperands)
{
    // A 16,383 x 16,383 work copy is beyond the allocator; the routines give
    // up before they read or write a single element.
    constexpr uint32_t kTooLarge = 16383;
    double a[1] = {7};
    double b[1] = {8};
    double x[1] = {9};
    EXPECT_FALSE(SolveMatrixEquation(a, kTooLarge, kTooLarge, b, kTooLarge, 0, x, kTooLarge, 0,
                                     kTooLarge, 1));
    EXPECT_FALSE(InvertRealMatrix(a, kTooLarge, kTooLarge, x, kTooLarge, kTooLarge, kTooLarge));
    EXPECT_FALSE(
        GaussSolve(a, kTooLarge, kTooLarge, b, kTooLarge, 0, x, kTooLarge, 0, kTooLarge, 1));
    // The row scales of an order of 2^28 need 2^31 bytes and more.
    bool parity = true;
    uint32_t permutation[1] = {5};
    EXPECT_FALSE(LUDecompose(a, 0, 0, 1u << 28, permutation, &parity));
    EXPECT_EQ(a[0], 7.0);
    EXPECT_EQ(b[0], 8.0);
    EXPECT_EQ(x[0], 9.0);
    EXPECT_EQ(permutation[0], 5u);
}

TEST(LUDecompositionTest, NonFiniteElementsEndTheSolve)
{
    const double nan = std::nan("");
    const double bads[] = {nan, INFINITY, -INFINITY};
    for (double bad : bads) {
        const Dense a(3, 3, {1, 2, bad, 4, 5, 6, 7, 8, 10});
        const Dense b(3, 1, {1, 2, 3});
        Dense x(3, 1), inverse(3, 3);
        Solve(a, b, x);
        InvertRealMatrix(a.data(), 2, 2, inverse.data(), 2, 2, 3);
        GaussSolve(a.data(), 2, 2, b.data(), 2, 0, x.data(), 2, 0, 3, 1);
    }
}

} // namespace
