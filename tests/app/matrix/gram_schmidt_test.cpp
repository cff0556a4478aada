// Gram-Schmidt QR, LQ, the full QR and the complete orthogonal
// decomposition: the small cases, then reconstruction, orthonormality,
// echelon form and rank for random and known-rank matrices, real and complex.
#include "app/formula/math_error.h"
#include "app/matrix/gram_schmidt.h"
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
using matrix_test::MaxNorm;
using matrix_test::Product;
using matrix_test::RandomOf;

bool IsPositiveReal(double x)
{
    return x > 0;
}
bool IsPositiveReal(const ComplexNumber& z)
{
    return z.re > 0 && z.im == 0;
}

// The twins behind one name, for tests written once.
template <typename T>
struct Twins;
template <>
struct Twins<double>
{
    static constexpr auto QR = FactorRealQR;
    static constexpr auto LQ = FactorRealLQ;
    static constexpr auto QLX = FactorRealQLX;
    static constexpr auto FullQR = FactorRealFullQR;
};
template <>
struct Twins<ComplexNumber>
{
    static constexpr auto QR = FactorComplexQR;
    static constexpr auto LQ = FactorComplexLQ;
    static constexpr auto QLX = FactorComplexQLX;
    static constexpr auto FullQR = FactorComplexFullQR;
};

template <typename T>
struct QRResult
{
    uint32_t rank;
    Matrix<T> q, r;
};

// Both factorisations give an n x k and a k x m factor: Q and R of the QR,
// L and Q of the LQ.
template <typename T, typename Factor>
QRResult<T> TwoFactors(Factor factor, const Matrix<T>& a)
{
    const uint32_t k = std::min(a.rows, a.cols);
    QRResult<T> out{0, Matrix<T>(a.rows, k), Matrix<T>(k, a.cols)};
    bool ok = false;
    out.rank = factor(a.data(), a.Hr(), a.Hc(), a.rows, a.cols, out.q.data(), out.q.Hr(),
                      out.q.Hc(), out.r.data(), out.r.Hr(), out.r.Hc(), &ok);
    EXPECT_TRUE(ok);
    return out;
}

template <typename T>
QRResult<T> QR(const Matrix<T>& a)
{
    return TwoFactors(Twins<T>::QR, a);
}

template <typename T>
QRResult<T> LQ(const Matrix<T>& a)
{
    return TwoFactors(Twins<T>::LQ, a);
}

TEST(GramSchmidtTest, QRSmallCases)
{
    EXPECT_EQ(QR(Matrix<double>(1, 1)).rank, 0u);
    Matrix<double> tiny(1, 1);
    tiny(0, 0) = 1e-16;
    const QRResult<double> t = QR(tiny);
    EXPECT_EQ(t.rank, 0u);
    EXPECT_EQ(t.q(0, 0), 1.0);
    EXPECT_EQ(t.r(0, 0), 0.0);

    Matrix<double> negative(1, 1);
    negative(0, 0) = -3;
    const QRResult<double> one = QR(negative);
    EXPECT_EQ(one.rank, 1u);
    EXPECT_EQ(one.r(0, 0), 3.0);
    EXPECT_EQ(one.q(0, 0), -1.0);

    Matrix<ComplexNumber> i(1, 1);
    i(0, 0) = ComplexNumber{0, 1};
    const QRResult<ComplexNumber> ci = QR(i);
    EXPECT_EQ(ci.r(0, 0).re, 1.0);
    EXPECT_EQ(ci.r(0, 0).im, 0.0);
    EXPECT_EQ(ci.q(0, 0).re, 0.0);
    EXPECT_EQ(ci.q(0, 0).im, 1.0);

    // Columns (1, 2, 2) and (2, 4, 4): rank 1, the loop stops after column 0.
    Matrix<double> dependent(3, 2);
    dependent.v = {1, 2, 2, 4, 2, 4};
    const QRResult<double> d = QR(dependent);
    EXPECT_EQ(d.rank, 1u);
    EXPECT_EQ(d.r(0, 0), 3.0);
    EXPECT_EQ(d.r(0, 1), 6.0);
    EXPECT_EQ(d.r(1, 0), 0.0);
    EXPECT_EQ(d.r(1, 1), 0.0);
    EXPECT_DOUBLE_EQ(d.q(0, 0), 1.0 / 3);
    EXPECT_DOUBLE_EQ(d.q(1, 0), 2.0 / 3);

    // A zero first column: the pivot of row 0 lies in column 1.
    Matrix<double> shifted(3, 3);
    shifted.v = {0, 3, 1, 0, 4, 2, 0, 0, 5};
    const QRResult<double> s = QR(shifted);
    EXPECT_EQ(s.rank, 2u);
    EXPECT_EQ(s.r(0, 0), 0.0);
    EXPECT_EQ(s.r(0, 1), 5.0);
    EXPECT_EQ(s.r(1, 0), 0.0);
    EXPECT_EQ(s.r(1, 1), 0.0);
    EXPECT_GT(s.r(1, 2), 0.0);
    EXPECT_DOUBLE_EQ(s.q(0, 0), 0.6);
    EXPECT_DOUBLE_EQ(s.q(1, 0), 0.8);

    // 2 x 3 of rank 2 stops at rank 2, column 2 still set.
    Matrix<double> wide(2, 3);
    wide.v = {1, 0, 3, 0, 2, 4};
    const QRResult<double> w = QR(wide);
    EXPECT_EQ(w.rank, 2u);
    EXPECT_EQ(w.r(0, 2), 3.0);
    EXPECT_EQ(w.r(1, 2), 4.0);

    // The full QR of a zero matrix: Q = I and R = 0.
    Matrix<double> zero(3, 2), q(3, 3), r(3, 2);
    q.v.assign(9, -1);
    r.v.assign(6, -1);
    ASSERT_TRUE(FactorRealFullQR(zero.data(), 2, 1, 3, 2, q.data(), 2, 2, r.data(), 2, 1));
    EXPECT_EQ(q.v, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(r.v, std::vector<double>(6, 0.0));
}

TEST(GramSchmidtTest, LQAndDecompositionSmallCases)
{
    Matrix<double> row(1, 2);
    row.v = {3, 4};
    const QRResult<double> a = LQ(row);
    EXPECT_EQ(a.rank, 1u);
    EXPECT_EQ(a.q(0, 0), 5.0);
    EXPECT_DOUBLE_EQ(a.r(0, 0), 0.6);
    EXPECT_DOUBLE_EQ(a.r(0, 1), 0.8);

    // Row 1 depends on row 0; the second orthonormal row comes from row 2.
    Matrix<double> rows(3, 2);
    rows.v = {1, 0, 2, 0, 0, 1};
    const QRResult<double> b = LQ(rows);
    EXPECT_EQ(b.rank, 2u);
    EXPECT_EQ(b.q.v, (std::vector<double>{1, 0, 2, 0, 0, 1}));
    EXPECT_EQ(b.r.v, (std::vector<double>{1, 0, 0, 1}));

    // Full column rank: the loop stops when the rank reaches m; the last row
    // keeps the coefficients set while rows 0 and 1 were taken.
    Matrix<double> tall(3, 2);
    tall.v = {1, 0, 0, 1, 1, 1};
    const QRResult<double> t = LQ(tall);
    EXPECT_EQ(t.rank, 2u);
    EXPECT_EQ(t.q.v, (std::vector<double>{1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(t.r.v, (std::vector<double>{1, 0, 0, 1}));

    Matrix<ComplexNumber> c(1, 2);
    c.v = {{0, 3}, {4, 0}};
    const QRResult<ComplexNumber> lc = LQ(c);
    EXPECT_EQ(lc.q(0, 0).re, 5.0);
    EXPECT_EQ(lc.q(0, 0).im, 0.0);
    EXPECT_DOUBLE_EQ(lc.r(0, 0).im, 0.6);
    EXPECT_DOUBLE_EQ(lc.r(0, 1).re, 0.8);

    // The decomposition of diag(2, 3) and of a zero matrix.
    Matrix<double> q(2, 2), l(2, 2), x(2, 2);
    const double diagonal[4] = {2, 0, 0, 3};
    bool ok = false;
    EXPECT_EQ(
        FactorRealQLX(diagonal, 1, 1, 2, 2, q.data(), 1, 1, l.data(), 1, 1, x.data(), 1, 1, &ok),
        2u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(l.v, (std::vector<double>{2, 0, 0, 3}));
    EXPECT_EQ(q.v, (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(x.v, (std::vector<double>{1, 0, 0, 1}));
    const double zero[4] = {0, 0, 0, 0};
    l.v.assign(4, -1);
    EXPECT_EQ(FactorRealQLX(zero, 1, 1, 2, 2, q.data(), 1, 1, l.data(), 1, 1, x.data(), 1, 1, &ok),
              0u);
    EXPECT_EQ(q(0, 0), 1.0);
    EXPECT_EQ(q(1, 0), 0.0);
    EXPECT_EQ(x(0, 0), 1.0);
    EXPECT_EQ(x(0, 1), 0.0);
    EXPECT_EQ(l.v, std::vector<double>(4, -1.0));
}

// Echelon form: each row's pivot is real and positive, and lies right of the
// previous row's; everything left of it is 0.
template <typename T>
void ExpectRowEchelon(const Matrix<T>& r, uint32_t rank, uint32_t k)
{
    int64_t lastPivot = -1;
    for (uint32_t t = 0; t < k; ++t) {
        uint32_t j = 0;
        while (j < r.cols && Magnitude(r(t, j)) == 0.0)
            ++j;
        if (t >= rank) {
            EXPECT_EQ(j, r.cols) << "row " << t << " beyond the rank";
            continue;
        }
        ASSERT_LT(j, r.cols);
        EXPECT_GT(static_cast<int64_t>(j), lastPivot);
        EXPECT_TRUE(IsPositiveReal(r(t, j))) << "row " << t;
        lastPivot = j;
    }
}

template <typename T>
void CheckFactorisations(const Matrix<T>& a, uint32_t expectedRank)
{
    const uint32_t n = a.rows, m = a.cols, k = std::min(n, m);
    const double scale = 1e-13 * std::max(1.0, MaxNorm(a));
    const QRResult<T> qr = QR(a);
    EXPECT_EQ(qr.rank, expectedRank);
    EXPECT_LE(MaxDifference(Product(qr.q, n, qr.rank, qr.r, m), a), scale);
    EXPECT_LE(ColumnOrthonormality(qr.q, qr.rank, false), 1e-13);
    ExpectRowEchelon(qr.r, qr.rank, k);

    const QRResult<T> lq = LQ(a);
    EXPECT_EQ(lq.rank, expectedRank);
    EXPECT_LE(MaxDifference(Product(lq.q, n, lq.rank, lq.r, m), a), scale);
    EXPECT_LE(ColumnOrthonormality(lq.r, lq.rank, true), 1e-13);

    Matrix<T> q(n, k), l(k, k), x(k, m);
    bool ok = false;
    const uint32_t r = Twins<T>::QLX(a.data(), a.Hr(), a.Hc(), n, m, q.data(), q.Hr(), q.Hc(),
                                     l.data(), l.Hr(), l.Hc(), x.data(), x.Hr(), x.Hc(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r, expectedRank);
    EXPECT_LE(MaxDifference(Product(Product(q, n, r, l, r), n, r, x, m), a), scale);
    EXPECT_LE(ColumnOrthonormality(x, r, true), 1e-13);
    for (uint32_t i = 0; i < r; ++i) {
        EXPECT_TRUE(IsPositiveReal(l(i, i))) << i;
        for (uint32_t j = i + 1; j < r; ++j)
            EXPECT_EQ(Magnitude(l(i, j)), 0.0);
    }

    Matrix<T> full(n, n), rFull(n, m);
    ASSERT_TRUE(Twins<T>::FullQR(a.data(), a.Hr(), a.Hc(), n, m, full.data(), full.Hr(), full.Hc(),
                                 rFull.data(), rFull.Hr(), rFull.Hc()));
    EXPECT_LE(ColumnOrthonormality(full, n, false), 1e-13);
    EXPECT_LE(MaxDifference(Product(full, n, n, rFull, m), a), scale);
}

template <typename T>
void CheckShapesAndRanks()
{
    const uint32_t shapes[][2] = {{1, 1}, {1, 5},   {5, 1},   {7, 4},
                                  {4, 7}, {12, 30}, {30, 12}, {30, 30}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape[0] << " x " << shape[1]);
        CheckFactorisations(RandomOf<T>(600 + shape[0] * 31 + shape[1], shape[0], shape[1]),
                            std::min(shape[0], shape[1]));
    }
    // R, with f = random_matrix(seed, n, r) and g = random_matrix(seed + 1, r, m)
    // (complex: + 1i * the matrices of seeds + 2 and + 3): qr(f %*% g)$rank, and
    // for the complex product sum(svd(a)$d > 1e-10 * svd(a)$d[1]).
    const uint32_t known[][5] = {{9001, 6, 2, 5, 2},
                                 {9011, 5, 3, 9, 3},
                                 {9025, 12, 4, 7, 4},
                                 {9031, 30, 10, 30, 10},
                                 {9041, 8, 1, 8, 1}};
    for (const auto& c : known) {
        SCOPED_TRACE(testing::Message() << "rank " << c[4] << " of " << c[1] << " x " << c[3]);
        CheckFactorisations(KnownRank<T>(c[0], c[1], c[2], c[3]), c[4]);
    }
}

TEST(GramSchmidtTest, RealFactorisationsOfRandomAndKnownRankMatrices)
{
    ClearMathError();
    CheckShapesAndRanks<double>();
    EXPECT_TRUE(IsMathOk());
}

TEST(GramSchmidtTest, ComplexFactorisationsOfRandomAndKnownRankMatrices)
{
    CheckShapesAndRanks<ComplexNumber>();
}

TEST(GramSchmidtTest, NonFiniteElementsSpreadWithoutHanging)
{
    const double nan = std::nan("");
    const double bads[] = {nan, INFINITY};
    for (double bad : bads) {
        Matrix<double> a = RandomOf<double>(77, 4, 3);
        a(1, 1) = bad;
        const QRResult<double> qr = QR(a);
        EXPECT_LE(qr.rank, 3u);
        LQ(a);
        Matrix<double> q(4, 4), r(4, 3);
        FactorRealFullQR(a.data(), 3, 2, 4, 3, q.data(), 3, 3, r.data(), 3, 2);
    }
}

TEST(GramSchmidtTest, ShortWorkStorageReportsNotDone)
{
    // A 16,383 x 16,383 work copy is beyond the allocator; the scan for a
    // non-zero element stops at the first one.
    const double a[1] = {1};
    double q[1], r[1];
    bool ok = true;
    FactorRealQR(a, 16382, 16382, 16383, 16383, q, 0, 0, r, 0, 0, &ok);
    EXPECT_FALSE(ok);
    ok = true;
    FactorRealLQ(a, 16382, 16382, 16383, 16383, q, 0, 0, r, 0, 0, &ok);
    EXPECT_FALSE(ok);
    ok = true;
    FactorRealQLX(a, 16382, 16382, 16383, 16383, q, 0, 0, r, 0, 0, r, 0, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(FactorRealFullQR(a, 16382, 16382, 16383, 16383, q, 0, 0, r, 0, 0));
}

} // namespace
