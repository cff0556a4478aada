// Balancing and reduction to Hessenberg form: the exact small cases, exact
// zeros below the subdiagonal, eigenvalues kept (against R's eigen of the
// input), non-finite norms, and work storage that cannot be had.
#include "app/matrix/dense_arithmetic.h"
#include "app/matrix/eigenvalues.h"
#include "app/matrix/hessenberg.h"
#include "test_matrices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::Dense;
using matrix_test::MultisetDistance;
using matrix_test::RandomMatrix;

// Row i scaled by 2^kScale[i] and column j by 2^-kScale[j]: a badly balanced
// matrix whose elements are exact in both programs.
const int kScale[5] = {0, 10, -7, 3, -12};

Dense BadlyScaled(uint64_t seed)
{
    Dense a = RandomMatrix(seed, 5, 5);
    for (uint32_t i = 0; i < 5; ++i)
        for (uint32_t j = 0; j < 5; ++j)
            a(i, j) = std::ldexp(a(i, j), kScale[i] - kScale[j]);
    return a;
}

std::vector<ComplexNumber> BadlyScaledComplex()
{
    const Dense re = BadlyScaled(6005);
    const Dense im = BadlyScaled(7005);
    std::vector<ComplexNumber> z(25);
    for (size_t k = 0; k < 25; ++k)
        z[k] = ComplexNumber{re.v[k], im.v[k]};
    return z;
}

// R, with d <- 2^c(0, 10, -7, 3, -12):
// eigen(diag(d) %*% random_matrix(6005, 5) %*% diag(1 / d), only.values = TRUE)
const std::vector<ComplexNumber> kScaledEigenvalues = {{-0.6325832388870547, 0.2390695071834722},
                                                       {-0.6325832388870547, -0.2390695071834722},
                                                       {0.24569753958624035, 0.61756452646966176},
                                                       {0.24569753958624035, -0.61756452646966176},
                                                       {0.41375280587331675, 0}};

void ExpectZerosBelowSubdiagonal(const double* a, uint32_t n)
{
    for (uint32_t i = 2; i < n; ++i)
        for (uint32_t j = 0; j + 1 < i; ++j)
            EXPECT_EQ(a[i * n + j], 0.0) << i << "," << j;
}

TEST(BalancingTest, RealAndComplexExamples)
{
    // Row 0 has c = 0.01 and r = 100: f = 128.
    Dense a(2, 2, {1, 100, 0.01, 1});
    BalanceRealMatrix(a.data(), 1, 1, 2);
    EXPECT_EQ(a.v, (std::vector<double>{1, 0.78125, 1.28, 1}));
    ComplexNumber z[4] = {{1, 0}, {0, 100}, {0.01, 0}, {1, 1}};
    BalanceComplexMatrix(z, 1, 1, 2);
    EXPECT_EQ(z[1].re, 0.0);
    EXPECT_EQ(z[1].im, 0.78125);
    EXPECT_EQ(z[2].re, 1.28);
    EXPECT_EQ(z[3].im, 1.0);

    Dense diagonal(3, 3, {5, 0, 0, 0, 1e-9, 0, 0, 0, 1e9});
    const std::vector<double> before = diagonal.v;
    BalanceRealMatrix(diagonal.data(), 2, 2, 3);
    EXPECT_EQ(diagonal.v, before);
    BalanceRealMatrix(diagonal.data(), 2, 2, 0);
}

TEST(BalancingTest, NonFiniteNormsStayUnscaled)
{
    const double nan = std::nan("");
    // Two 1e308 in one column sum past the largest double.
    const std::vector<std::vector<double>> cases = {
        {1, 2, 3, 1e308, 5, 6, 1e308, 8, 9},
        {1, INFINITY, 3, 4, 5, 6, 7, 8, 9},
        {1, 1e-300, nan, 4, 5, 1e300, 7, 8, 9},
    };
    for (const std::vector<double>& values : cases) {
        Dense a(3, 3, values);
        BalanceRealMatrix(a.data(), 2, 2, 3);
        std::vector<ComplexNumber> z;
        for (double v : values)
            z.push_back(ComplexNumber{0, v});
        BalanceComplexMatrix(z.data(), 2, 2, 3);
    }
    Dense a(3, 3, cases[0]);
    BalanceRealMatrix(a.data(), 2, 2, 3);
    EXPECT_EQ(a(1, 0), 1e308);
    EXPECT_EQ(a(2, 0), 1e308);
}

TEST(BalancingTest, KeepsTheEigenvalues)
{
    Dense a = BadlyScaled(6005);
    BalanceRealMatrix(a.data(), 4, 4, 5);
    EXPECT_NE(a.v, BadlyScaled(6005).v);
    std::vector<ComplexNumber> ev(5);
    ASSERT_TRUE(RealMatrixEigenvalues(a.data(), 4, 4, ev.data(), 4, 5));
    EXPECT_LE(MultisetDistance(kScaledEigenvalues, ev, 0.0), 1e-12);
}

TEST(HessenbergTest, SmallOrdersAndNegligibleColumns)
{
    Dense two(2, 2, {1, 2, 3, 4});
    EXPECT_TRUE(ReduceRealToHessenberg(two.data(), 1, 1, 2));
    EXPECT_EQ(two.v, (std::vector<double>{1, 2, 3, 4}));

    // Column 0 below the diagonal is negligible: zeros and nothing else.
    Dense tiny(3, 3, {1, 2, 3, 1e-16, 5, 6, -5e-16, 8, 9});
    ASSERT_TRUE(ReduceRealToHessenberg(tiny.data(), 2, 2, 3));
    EXPECT_EQ(tiny.v, (std::vector<double>{1, 2, 3, 0, 5, 6, 0, 8, 9}));
    ComplexNumber z[9] = {{1, 0}, {2, 0},      {3, 0}, {0, 1e-16}, {5, 0},
                          {6, 0}, {-5e-16, 0}, {8, 0}, {9, 0}};
    ASSERT_TRUE(ReduceComplexToHessenberg(z, 2, 2, 3));
    EXPECT_EQ(z[3].im, 0.0);
    EXPECT_EQ(z[6].re, 0.0);
    EXPECT_EQ(z[4].re, 5.0);

    // Equal magnitudes: row 1 stays the pivot row, so a(1, 0) keeps its sign.
    // One step (m = 1): w = 1, row 2 += row 1, column 1 -= column 2.
    Dense tie(3, 3, {1, 2, 3, 2, 5, 6, -2, 8, 9});
    ASSERT_TRUE(ReduceRealToHessenberg(tie.data(), 2, 2, 3));
    EXPECT_EQ(tie.v, (std::vector<double>{1, -1, 3, 2, -1, 6, 0, -2, 15}));
}

TEST(HessenbergTest, RealReductionKeepsTheEigenvalues)
{
    Dense a = BadlyScaled(6005);
    ASSERT_TRUE(ReduceRealToHessenberg(a.data(), 4, 4, 5));
    ExpectZerosBelowSubdiagonal(a.data(), 5);
    std::vector<ComplexNumber> ev(5);
    ASSERT_TRUE(HessenbergEigenvalues(a.data(), 4, 4, ev.data(), 4, 5));
    EXPECT_LE(MultisetDistance(kScaledEigenvalues, ev, 0.0), 1e-10);
}

// trace(H^k) for k = 1 .. n: similarity invariants that fix the eigenvalues.
std::vector<ComplexNumber> PowerTraces(const std::vector<ComplexNumber>& h, uint32_t n)
{
    std::vector<ComplexNumber> power = h, next(h.size()), traces;
    for (uint32_t k = 1; k <= n; ++k) {
        ComplexNumber trace{0, 0};
        for (uint32_t i = 0; i < n; ++i)
            AddComplex(&trace, &power[i * n + i], &trace);
        traces.push_back(trace);
        MultiplyComplexMatrices(power.data(), n - 1, n - 1, h.data(), n - 1, n - 1, n, n, n,
                                next.data(), n - 1, n - 1);
        power.swap(next);
    }
    return traces;
}

TEST(HessenbergTest, ComplexBalancingAndReductionKeepTheEigenvalues)
{
    // R: ev <- eigen(diag(d) %*% (random_matrix(6005, 5) + 1i * random_matrix(7005, 5))
    //   %*% diag(1 / d), only.values = TRUE)$values; sum(ev^k), k = 1 .. 5
    const ComplexNumber expected[5] = {{-0.36001859272830977, 0.24031136685065599},
                                       {0.032505539950818951, 1.634743999956217},
                                       {-0.72563056606968124, -1.2412565062955299},
                                       {-2.0729421651452635, -0.92023125132310291},
                                       {2.7047680438493305, -1.095850445891845}};
    std::vector<ComplexNumber> z = BadlyScaledComplex();
    BalanceComplexMatrix(z.data(), 4, 4, 5);
    EXPECT_NE(z[1].re, BadlyScaledComplex()[1].re);
    ASSERT_TRUE(ReduceComplexToHessenberg(z.data(), 4, 4, 5));
    for (uint32_t i = 2; i < 5; ++i)
        for (uint32_t j = 0; j + 1 < i; ++j) {
            EXPECT_EQ(z[i * 5 + j].re, 0.0);
            EXPECT_EQ(z[i * 5 + j].im, 0.0);
        }
    const std::vector<ComplexNumber> traces = PowerTraces(z, 5);
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(traces[k].re, expected[k].re, 1e-12) << k + 1;
        EXPECT_NEAR(traces[k].im, expected[k].im, 1e-12) << k + 1;
    }
}

TEST(HessenbergTest, ShortWorkStorageLeavesTheMatrix)
{
    // Multiplier vectors of 2^31 bytes and more are refused before the
    // matrix is read.
    double a[1] = {7};
    EXPECT_FALSE(ReduceRealToHessenberg(a, 0, 0, 1u << 28));
    ComplexNumber z[1] = {{7, 8}};
    EXPECT_FALSE(ReduceComplexToHessenberg(z, 0, 0, 1u << 27));
    EXPECT_EQ(a[0], 7.0);
    EXPECT_EQ(z[0].im, 8.0);
}

} // namespace
