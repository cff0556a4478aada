// Bidiagonalisation: the small square cases, then U * B * V = A with B upper
// bidiagonal for random square matrices and Q * B * X = A for rectangular
// ones, real and complex.
#include "app/matrix/bidiagonalization.h"
#include "factor_checks.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_elements::Magnitude;
using matrix_test::ColumnOrthonormality;
using matrix_test::KnownRank;
using matrix_test::Matrix;
using matrix_test::MaxDifference;
using matrix_test::Product;
using matrix_test::RandomOf;

// Checks the real and complex bidiagonalisation routines through one templated body. Twins picks
// the pair of functions for an element type, and Square wraps the in-place one, which turns its
// input into B. CheckRandom keeps the original matrix aside, multiplies the factors back together
// and compares the product with it. The remaining tests pin down fixed small results, the zero
// matrix and inputs holding NaN or infinity.
template <typename T>
struct Twins;
template <>
struct Twins<double>
{
    static constexpr auto Square = BidiagonalizeRealSquare;
    static constexpr auto General = BidiagonalizeReal;
};
template <>
struct Twins<ComplexNumber>
{
    static constexpr auto Square = BidiagonalizeComplexSquare;
    static constexpr auto General = BidiagonalizeComplex;
};

// Overwrites a with B, so a caller that needs the original must copy it first. ASSERT_TRUE leaves
// only this helper on failure; the calling test carries on with whatever the matrices then hold.
template <typename T>
void Square(Matrix<T>& a, Matrix<T>& u, Matrix<T>& v)
{
    ASSERT_TRUE(Twins<T>::Square(a.data(), a.Hr(), a.Hc(), a.rows, u.data(), u.Hr(), u.Hc(),
                                 v.data(), v.Hr(), v.Hc()));
}

TEST(BidiagonalizationTest, SmallSquareCases)
{
    struct Case
    {
        uint32_t n;
        std::vector<double> a, b, u, v;
    };
    // Elements are listed row by row. In the last case A swaps two rows: U takes over the swap,
    // leaving B and V as identities, and U * B * V gives A again. The 1 x 1 case shows that the
    // sign stays in B rather than moving to U or V.
    const Case cases[] = {
        {1, {-3}, {-3}, {1}, {1}},
        {2, {2, 1, 0, 3}, {2, 1, 0, 3}, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {2, {0, 1, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Matrix<double> a(c.n, c.n), u(c.n, c.n), v(c.n, c.n);
        a.v = c.a;
        Square(a, u, v);
        for (size_t k = 0; k < c.a.size(); ++k) {
            // Within rounding: the reflections' 1 - 2 * (1 / sqrt(2))^2.
            EXPECT_NEAR(a.v[k], c.b[k], 1e-15) << k;
            EXPECT_NEAR(u.v[k], c.u[k], 1e-15) << k;
            EXPECT_NEAR(v.v[k], c.v[k], 1e-15) << k;
        }
    }
}

// Only the diagonal and the superdiagonal of the leading r x r block may be
// non-zero: exactly in the real case, within rounding in the complex one.
template <typename T>
void ExpectUpperBidiagonal(const Matrix<T>& b, uint32_t r)
{
    const double allowed = std::is_same_v<T, double> ? 0.0 : 1e-14;
    for (uint32_t i = 0; i < r; ++i)
        for (uint32_t j = 0; j < r; ++j)
            if (j != i && j != i + 1) {
                // For r = 3 this tests (0,2), (1,0), (2,0) and (2,1).
                EXPECT_LE(Magnitude(b(i, j)), allowed) << i << "," << j;
            }
}

template <typename T>
void CheckRandom()
{
    for (uint32_t n : {2u, 3u, 8u, 15u}) {
        SCOPED_TRACE(testing::Message() << "square " << n);
        const Matrix<T> a = RandomOf<T>(9700 + n, n, n);
        // b starts as a copy because Square overwrites it; a stays intact for the comparison
        // below.
        Matrix<T> b = a, u(n, n), v(n, n);
        Square(b, u, v);
        ExpectUpperBidiagonal(b, n);
        // V enters the product as returned, without a transpose.
        EXPECT_LE(MaxDifference(Product(Product(u, n, n, b, n), n, n, v, n), a), 1e-13);
        EXPECT_LE(ColumnOrthonormality(u, n, false), 1e-13);
        EXPECT_LE(ColumnOrthonormality(v, n, true), 1e-13);
    }
    // Rows, columns and expected rank: tall, wide, tall, then a square matrix whose rank 3 is
    // below its order 6. Only that last one is built by KnownRank.
    const uint32_t shapes[][3] = {{3, 2, 2}, {2, 5, 2}, {7, 4, 4}, {6, 6, 3}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " of rank " << s[2]);
        const uint32_t n = s[0], m = s[1], k = std::min(n, m);
        const Matrix<T> a =
            s[2] == k ? RandomOf<T>(9750 + n * 10 + m, n, m) : KnownRank<T>(9790 + n, n, s[2], m);
        // Sized for the largest possible rank k = min(n, m). When r is smaller, only the first r
        // columns of q, the leading r x r block of b and the first r rows of x are used below; 6 x
        // 6 of rank 3 uses half of each.
        Matrix<T> q(n, k), b(k, k), x(k, m);
        bool ok = false;
        const uint32_t r =
            Twins<T>::General(a.data(), a.Hr(), a.Hc(), n, m, q.data(), q.Hr(), q.Hc(), b.data(),
                              b.Hr(), b.Hc(), x.data(), x.Hr(), x.Hc(), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(r, s[2]);
        ExpectUpperBidiagonal(b, r);
        const Matrix<T> qb = Product(q, n, r, b, r);
        EXPECT_LE(MaxDifference(Product(qb, n, r, x, m), a), 1e-13);
    }
}

TEST(BidiagonalizationTest, RandomRealMatrices)
{
    CheckRandom<double>();
}

TEST(BidiagonalizationTest, RandomComplexMatrices)
{
    CheckRandom<ComplexNumber>();
}

// The reported rank is 1 even for a zero matrix, so a caller can't read 0 as the sign of one. B is
// filled with 7 beforehand, which proves that its leading element is written and not just left at
// zero.
TEST(BidiagonalizationTest, ZeroMatrixHasRankOneAndZeroB)
{
    const double a[6] = {};
    double q[6], b[4] = {7, 7, 7, 7}, x[4];
    bool ok = false;
    EXPECT_EQ(BidiagonalizeReal(a, 2, 1, 3, 2, q, 2, 1, b, 1, 1, x, 1, 1, &ok), 1u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(b[0], 0.0);
}

} // namespace

namespace {

// The point is that the calls come back at all: no factor is inspected. The square forms must
// still return true, through Square, and the general form must report a rank of at least 1.
TEST(BidiagonalizationTest, NonFiniteElementsReturn)
{
    const double bads[] = {std::nan(""), INFINITY};
    for (double bad : bads) {
        Matrix<double> a = RandomOf<double>(9911, 4, 4), u(4, 4), v(4, 4);
        a(1, 2) = bad;
        Square(a, u, v);
        Matrix<ComplexNumber> z = RandomOf<ComplexNumber>(9911, 4, 4), cu(4, 4), cv(4, 4);
        z(3, 0).re = bad;
        Square(z, cu, cv);
        Matrix<double> q(4, 4), b(4, 4), x(4, 4);
        bool ok = false;
        // Drawn afresh because Square replaced the earlier contents of a.
        a = RandomOf<double>(9912, 4, 4);
        a(0, 0) = bad;
        EXPECT_GE(BidiagonalizeReal(a.data(), 3, 3, 4, 4, q.data(), 3, 3, b.data(), 3, 3, x.data(),
                                    3, 3, &ok),
                  1u);
    }
}

} // namespace
