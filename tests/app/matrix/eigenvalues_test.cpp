// Eigenvalues of real matrices: the small cases index by index, random and
// symmetric matrices against R's eigen, companion matrices of known roots,
// matrices the plain shift cannot move, and matrices that never converge.
#include "app/formula/math_error.h"
#include "app/matrix/eigenvalues.h"
#include "test_matrices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

using matrix_test::Dense;
using matrix_test::MultisetDistance;
using matrix_test::RandomMatrix;

std::vector<ComplexNumber> Eigenvalues(const Dense& a, bool* ok = nullptr)
{
    std::vector<ComplexNumber> ev(a.rows, ComplexNumber{-99, -99});
    const bool result = RealMatrixEigenvalues(a.data(), a.Hr(), a.Hc(), ev.data(),
                                              a.rows == 0 ? 0 : a.rows - 1, a.rows);
    if (ok != nullptr)
        *ok = result;
    else
        EXPECT_TRUE(result);
    return ev;
}

TEST(EigenvaluesTest, SmallMatricesIndexByIndex)
{
    struct Case
    {
        uint32_t n;
        std::vector<double> a;
        std::vector<ComplexNumber> expected;
    };
    const Case cases[] = {
        {1, {-2.5}, {{-2.5, 0}}},
        {2, {0, -1, 1, 0}, {{0, 1}, {0, -1}}},
        {2, {2, 0, 0, 3}, {{2, 0}, {3, 0}}},
        {2, {1, 2, 2, 1}, {{3, 0}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<ComplexNumber> ev = Eigenvalues(Dense(c.n, c.n, c.a));
        for (uint32_t k = 0; k < c.n; ++k) {
            EXPECT_EQ(ev[k].re, c.expected[k].re) << c.a[1] << " " << k;
            EXPECT_EQ(ev[k].im, c.expected[k].im) << c.a[1] << " " << k;
        }
    }
    // Order 0 writes nothing.
    ComplexNumber untouched{5, 5};
    double nothing = 0;
    EXPECT_TRUE(RealMatrixEigenvalues(&nothing, 0, 0, &untouched, 0, 0));
    EXPECT_EQ(untouched.re, 5.0);
}

TEST(EigenvaluesTest, RandomAndSymmetricMatricesAgreeWithR)
{
    // data/eigenvalues.txt: R's eigen(A, only.values = TRUE) of the matrices of
    // seed 1000 + n (random) and of M + t(M), M of seed 2000 + n (symmetric).
    std::map<std::pair<std::string, uint32_t>, std::vector<ComplexNumber>> expected;
    for (const std::vector<std::string>& words : matrix_test::ReadWords("eigenvalues.txt"))
        expected[{words[0], static_cast<uint32_t>(std::stoul(words[1]))}].push_back(
            ComplexNumber{std::stod(words[2]), std::stod(words[3])});
    ASSERT_EQ(expected.size(), 22u);
    bool complexPairs = false;
    for (const auto& [key, values] : expected) {
        const uint32_t n = key.second;
        Dense a(n, n);
        if (key.first == "random") {
            a = RandomMatrix(1000 + n, n, n);
        } else {
            const Dense m = RandomMatrix(2000 + n, n, n);
            for (uint32_t i = 0; i < n; ++i)
                for (uint32_t j = 0; j < n; ++j)
                    a(i, j) = m(i, j) + m(j, i);
        }
        ClearMathError();
        const std::vector<ComplexNumber> ev = Eigenvalues(a);
        EXPECT_TRUE(IsMathOk());
        EXPECT_LE(MultisetDistance(values, ev, 0.0), 1e-10) << key.first << " " << n;
        for (uint32_t k = 0; k + 1 < n; ++k)
            if (ev[k].im != 0) {
                complexPairs = true;
                // A pair: positive imaginary part first, then its conjugate.
                EXPECT_GT(ev[k].im, 0.0);
                EXPECT_EQ(ev[k + 1].re, ev[k].re);
                EXPECT_EQ(ev[k + 1].im, -ev[k].im);
                ++k;
            }
    }
    EXPECT_TRUE(complexPairs);
}

// The companion matrix of a monic polynomial with coefficients c[0 .. n-1]
// (c[k] of z^k): ones on the subdiagonal, -c in the last column.
Dense Companion(const std::vector<double>& c)
{
    const uint32_t n = static_cast<uint32_t>(c.size());
    Dense a(n, n);
    for (uint32_t i = 1; i < n; ++i)
        a(i, i - 1) = 1;
    for (uint32_t i = 0; i < n; ++i)
        a(i, n - 1) = -c[i];
    return a;
}

TEST(EigenvaluesTest, CompanionMatricesGiveTheirRoots)
{
    // z^n - 2: the n-th roots of 2. The matrix is a scaled cyclic shift, which
    // the plain double shift cannot move: exceptional shifts do the work.
    for (uint32_t n : {1u, 2u, 3u, 4u, 7u, 12u, 25u, 50u}) {
        std::vector<double> c(n, 0.0);
        c[0] = -2;
        std::vector<ComplexNumber> roots;
        for (uint32_t k = 0; k < n; ++k) {
            const double angle = 2 * std::numbers::pi * k / n;
            const double radius = std::pow(2.0, 1.0 / n);
            roots.push_back(ComplexNumber{radius * std::cos(angle), radius * std::sin(angle)});
        }
        EXPECT_LE(MultisetDistance(roots, Eigenvalues(Companion(c)), 1.0), 1e-10) << n;
    }
    // (z - 1)(z + 2)(z - 3)(z^2 + 4) = z^5 - 2z^4 - z^3 - 2z^2 - 20z + 24
    const std::vector<ComplexNumber> roots = {{1, 0}, {-2, 0}, {3, 0}, {0, 2}, {0, -2}};
    EXPECT_LE(MultisetDistance(roots, Eigenvalues(Companion({24, -20, -2, -1, -2})), 1.0), 1e-10);
    // (z - 1)(z - 2) ... (z - 6)
    const std::vector<ComplexNumber> six = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    EXPECT_LE(
        MultisetDistance(six, Eigenvalues(Companion({720, -1764, 1624, -735, 175, -21})), 1.0),
        1e-10);
}

TEST(EigenvaluesTest, NaNNeverConvergesAndInfinityReturns)
{
    const double nan = std::nan("");
    for (uint32_t n : {3u, 5u}) {
        Dense a = RandomMatrix(8000 + n, n, n);
        a(1, 1) = nan;
        bool ok = true;
        Eigenvalues(a, &ok);
        EXPECT_FALSE(ok) << n;
        a(1, 1) = INFINITY;
        Eigenvalues(a, &ok);
        a(1, 1) = 1;
        a(n - 1, 0) = -INFINITY;
        Eigenvalues(a, &ok);
    }
}

TEST(EigenvaluesTest, ShortWorkStorageFailsBeforeWriting)
{
    // The 16,383 x 16,383 work copy is beyond the allocator.
    double a[1] = {7};
    ComplexNumber ev[1] = {{5, 5}};
    EXPECT_FALSE(RealMatrixEigenvalues(a, 16382, 16382, ev, 16382, 16383));
    EXPECT_EQ(ev[0].re, 5.0);
}

} // namespace
