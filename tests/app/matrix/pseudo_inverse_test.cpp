// Triangular inverses, the right inverse and the pseudo-inverse: the small
// cases, the four Penrose conditions, and R's MASS::ginv of full-rank and
// rank-deficient matrices, real and complex.
#include "app/formula/math_error.h"
#include "app/matrix/lu_decomposition.h"
#include "app/matrix/pseudo_inverse.h"
#include "factor_checks.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using matrix_elements::Conjugate;
using matrix_test::KnownRank;
using matrix_test::Matrix;
using matrix_test::MaxDifference;
using matrix_test::MaxNorm;
using matrix_test::Product;
using matrix_test::RandomOf;
using matrix_test::RealMatrix;

// Declared but not defined: a use with an element type other than the two specialised below fails
// to compile instead of picking a wrong routine.
template <typename T>
struct Twins;
template <>
struct Twins<double>
{
    static constexpr auto Pinv = PseudoInverseReal;
};
template <>
struct Twins<ComplexNumber>
{
    static constexpr auto Pinv = PseudoInverseComplex;
};

template <typename T>
Matrix<T> Pinv(const Matrix<T>& a, uint32_t* rank, bool* ok)
{
    // The pseudo-inverse has the transposed shape: a 5 x 3 matrix gives a 3 x 5 result.
    Matrix<T> x(a.cols, a.rows);
    *rank = Twins<T>::Pinv(a.data(), a.Hr(), a.Hc(), a.rows, a.cols, x.data(), x.Hr(), x.Hc(), ok);
    return x;
}

template <typename T>
Matrix<T> Adjoint(const Matrix<T>& a)
{
    // The conjugate transpose, which the last two Penrose conditions compare with the matrix
    // itself.
    Matrix<T> t(a.cols, a.rows);
    for (uint32_t i = 0; i < a.rows; ++i)
        for (uint32_t j = 0; j < a.cols; ++j)
            t(j, i) = Conjugate(a(i, j));
    return t;
}

TEST(PseudoInverseTest, SmallCases)
{
    struct Case
    {
        Matrix<double> a;
        uint32_t rank;
        std::vector<double> x;
    };
    // For rank 1 the pseudo-inverse is the transpose divided by the sum of squares: 1 + 1 = 2 for
    // the column (1, 1), giving 0.5 twice, and 1 + 4 + 4 + 16 = 25 for the last matrix. The zero
    // matrix has rank 0 and is its own pseudo-inverse, which counts as success.
    const Case cases[] = {
        {RealMatrix(1, 1, {2}), 1, {0.5}},
        {RealMatrix(2, 2, {0, 0, 0, 0}), 0, {0, 0, 0, 0}},
        {RealMatrix(2, 1, {1, 1}), 1, {0.5, 0.5}},
        {RealMatrix(2, 2, {1, 2, 2, 4}), 1, {1.0 / 25, 2.0 / 25, 2.0 / 25, 4.0 / 25}},
    };
    for (const Case& c : cases) {
        // No matrix in the table can have rank 99, and ok starts false, so both results must be
        // written by the call.
        uint32_t rank = 99;
        bool ok = false;
        const Matrix<double> x = Pinv(c.a, &rank, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(rank, c.rank);
        for (size_t k = 0; k < c.x.size(); ++k)
            EXPECT_NEAR(x.v[k], c.x[k], 1e-15) << k;
    }

    Matrix<ComplexNumber> i(1, 1);
    // 1 / i = -i, which is exact in floating point, hence the comparisons without a tolerance.
    i(0, 0) = ComplexNumber{0, 1};
    uint32_t rank = 0;
    bool ok = false;
    const Matrix<ComplexNumber> xi = Pinv(i, &rank, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(xi(0, 0).re, 0.0);
    EXPECT_EQ(xi(0, 0).im, -1.0);

    // An invertible matrix: the pseudo-inverse is the inverse.
    const Matrix<double> a = RandomOf<double>(9201, 6, 6);
    Matrix<double> inverse(6, 6);
    // The matrix routines take the highest row and column index, 5 and 5, besides the order 6.
    ASSERT_TRUE(InvertRealMatrix(a.data(), 5, 5, inverse.data(), 5, 5, 6));
    EXPECT_LE(MaxDifference(Pinv(a, &rank, &ok), inverse), 1e-12 * MaxNorm(inverse));
}

TEST(PseudoInverseTest, TriangularAndRightInverses)
{
    // The rows are (2, 1) and (0, 4). The inverse has 1/2 and 1/4 on its diagonal and -(0.5 * 1) /
    // 4 = -0.125 above it.
    const double u[4] = {2, 1, 0, 4};
    double x[4];
    InvertRealUpperTriangular(u, 1, 1, 2, x, 1, 1);
    EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{0.5, -0.125, 0, 0.25}));
    // Only the lower triangle is read.
    const double l[4] = {2, 99, 1, 4};
    // x still holds the upper inverse. The expected 0 in place of -0.125 therefore shows that the
    // routine writes the zeros of the other triangle too, and the 99 in the input must leave no
    // trace.
    InvertRealLowerTriangular(l, 1, 1, 2, x, 1, 1);
    EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{0.5, 0, -0.125, 0.25}));
    const ComplexNumber cl[4] = {{0, 2}, {99, 99}, {1, 1}, {4, 0}};
    ComplexNumber cx[4];
    InvertComplexLowerTriangular(cl, 1, 1, 2, cx, 1, 1);
    EXPECT_EQ(cx[0].im, -0.5);
    EXPECT_EQ(cx[3].re, 0.25);
    // x(1, 0) = -((1 + i) * (-0.5i)) / 4 = -0.125 + 0.125i
    EXPECT_DOUBLE_EQ(cx[2].re, -0.125);
    EXPECT_DOUBLE_EQ(cx[2].im, 0.125);
    // The same array read as an upper triangle. cx[2] held -0.125 + 0.125i from the call before
    // and must now be 0.
    InvertComplexUpperTriangular(cl, 1, 1, 2, cx, 1, 1);
    EXPECT_EQ(cx[2].re, 0.0);

    // A right inverse of a full-row-rank 2 x 3: R * X = I.
    const Matrix<double> r = RealMatrix(2, 3, {1, 2, 3, 0, 1, 4});
    Matrix<double> xr(3, 2);
    ASSERT_TRUE(RightInverseReal(r.data(), 1, 2, 2, 3, xr.data(), 2, 1));
    EXPECT_LE(MaxDifference(Product(r, 2, 3, xr, 2), RealMatrix(2, 2, {1, 0, 0, 1})), 1e-15);
    // Rows of rank 1 are refused and X is not written.
    const Matrix<double> dependent = RealMatrix(2, 3, {1, 2, 3, 2, 4, 6});
    // Filled with a number that the solution would not contain, so that a write before the refusal
    // shows up.
    xr.v.assign(6, -7);
    EXPECT_FALSE(RightInverseReal(dependent.data(), 1, 2, 2, 3, xr.data(), 2, 1));
    EXPECT_EQ(xr.v, std::vector<double>(6, -7.0));
}

template <typename T>
void ExpectPenrose(const Matrix<T>& a, uint32_t expectedRank)
{
    uint32_t rank = 0;
    bool ok = false;
    // The error state outlives a call, so it is cleared first; otherwise an error left from
    // earlier work would fail the check below.
    ClearMathError();
    const Matrix<T> x = Pinv(a, &rank, &ok);
    EXPECT_TRUE(IsMathOk());
    ASSERT_TRUE(ok);
    EXPECT_EQ(rank, expectedRank);
    const uint32_t n = a.rows, m = a.cols;
    // The two products differ in size, n x n for A X and m x m for X A, and both are needed twice
    // below.
    const Matrix<T> ax = Product(a, n, m, x, n), xa = Product(x, m, n, a, m);
    // The four conditions in turn: A X A = A, X A X = X, and A X and X A equal to their own
    // adjoints. Together they determine X uniquely, so no reference inverse is needed. The second
    // bound scales with X, whose elements can be large when A has a small singular value.
    EXPECT_LE(MaxDifference(Product(ax, n, n, a, m), a), 1e-12);
    EXPECT_LE(MaxDifference(Product(xa, m, m, x, n), x), 1e-12 * MaxNorm(x));
    EXPECT_LE(MaxDifference(Adjoint(ax), ax), 1e-12);
    EXPECT_LE(MaxDifference(Adjoint(xa), xa), 1e-12);
}

template <typename T>
void PenroseCases()
{
    const uint32_t shapes[][2] = {{5, 3}, {3, 5}, {6, 6}, {1, 4}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        // The shape enters the seed, so 5 x 3 draws from 9353 and 3 x 5 from 9335. A random matrix
        // is expected to have full rank, the smaller of its two dimensions.
        ExpectPenrose(RandomOf<T>(9300 + s[0] * 10 + s[1], s[0], s[1]), std::min(s[0], s[1]));
    }
    SCOPED_TRACE("rank deficient");
    // The arguments after the seed are rows, rank and columns: a 7 x 6 matrix of rank 3, then a 4
    // x 8 one of rank 2.
    ExpectPenrose(KnownRank<T>(9401, 7, 3, 6), 3);
    ExpectPenrose(KnownRank<T>(9411, 4, 2, 8), 2);
}

TEST(PseudoInverseTest, PenroseConditionsReal)
{
    PenroseCases<double>();
}

TEST(PseudoInverseTest, PenroseConditionsComplex)
{
    PenroseCases<ComplexNumber>();
}

template <typename T>
void ExpectAsR(const Matrix<T>& a, uint32_t rank, const Matrix<ComplexNumber>& expected)
{
    uint32_t r = 0;
    bool ok = false;
    const Matrix<T> x = Pinv(a, &r, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r, rank);
    // Real results are lifted to complex numbers so that one reference format serves both element
    // types.
    Matrix<ComplexNumber> z(x.rows, x.cols);
    for (size_t k = 0; k < x.v.size(); ++k) {
        if constexpr (std::is_same_v<T, double>)
            z.v[k] = ComplexNumber{x.v[k], 0};
        else
            z.v[k] = x.v[k];
    }
    EXPECT_LE(MaxDifference(z, expected), 1e-12 * MaxNorm(expected));
}

TEST(PseudoInverseTest, AgreesWithR)
{
    // data/pseudo_inverse.txt: MASS::ginv of the matrices named there, made as
    // reference_values.R makes them.
    std::map<std::string, std::vector<std::vector<std::string>>> byCase;
    for (const std::vector<std::string>& words : matrix_test::ReadWords("pseudo_inverse.txt"))
        byCase[words[0]].push_back(words);
    // Checked before any lookup, because indexing the map with an unknown name would quietly add
    // an empty case.
    ASSERT_EQ(byCase.size(), 4u);
    const auto expected = [&](const std::string& name, uint32_t rows, uint32_t cols) {
        Matrix<ComplexNumber> x(rows, cols);
        // The words of a line are the case name, the row, the column, and the real and imaginary
        // parts.
        for (const std::vector<std::string>& w : byCase[name])
            x(std::stoul(w[1]), std::stoul(w[2])) = ComplexNumber{std::stod(w[3]), std::stod(w[4])};
        return x;
    };
    ExpectAsR(RandomOf<double>(9101, 5, 3), 3, expected("real_full", 3, 5));
    ExpectAsR(KnownRank<double>(9111, 6, 2, 5), 2, expected("real_rank2", 5, 6));
    ExpectAsR(RandomOf<ComplexNumber>(9121, 3, 4), 3, expected("complex_full", 4, 3));
    ExpectAsR(KnownRank<ComplexNumber>(9131, 5, 2, 4), 2, expected("complex_rank2", 4, 5));
}

TEST(PseudoInverseTest, ShortWorkStorageIsNotOk)
{
    // The arrays hold one element although the call claims 16383 x 16383, so the test relies on
    // the routine giving up before it touches the matrix. The start values true and 5 show that ok
    // is written and x is not.
    const double a[1] = {1};
    double x[1] = {5};
    bool ok = true;
    PseudoInverseReal(a, 16382, 16382, 16383, 16383, x, 0, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(x[0], 5.0);
}

} // namespace

namespace {

TEST(PseudoInverseTest, NonFiniteElementsReturn)
{
    const double bads[] = {std::nan(""), INFINITY, -INFINITY};
    for (double bad : bads) {
        Matrix<double> a = RandomOf<double>(9901, 4, 3);
        a(2, 1) = bad;
        uint32_t rank = 0;
        bool ok = false;
        // The value of ok is left open here: what counts is that the call returns at all and that
        // the rank stays within min(4, 3) = 3.
        Pinv(a, &rank, &ok);
        EXPECT_LE(rank, 3u);
        Matrix<ComplexNumber> z = RandomOf<ComplexNumber>(9901, 3, 4);
        // Only the imaginary part is spoilt; the real part of the element stays finite.
        z(1, 2).im = bad;
        Pinv(z, &rank, &ok);
        EXPECT_LE(rank, 3u);
    }
}

} // namespace
