// Householder reflections and the Householder QR: the small cases of the
// pivot, the reflection matrix and the passed-over columns, and A = P * B
// with P orthogonal (unitary) for random matrices.
#include "app/matrix/householder.h"
#include "factor_checks.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_elements::Conjugate;
using matrix_elements::Magnitude;
using matrix_test::ColumnOrthonormality;
using matrix_test::Matrix;
using matrix_test::MaxDifference;
using matrix_test::Product;
using matrix_test::RandomOf;
using matrix_test::RealMatrix;

struct Step
{
    Matrix<double> h;
    uint32_t p, q;
};

Step ReflectFirstColumn(Matrix<double>& a)
{
    Step step{Matrix<double>(a.rows, a.rows), 0, 0};
    EXPECT_TRUE(ReflectRealColumn(a.data(), a.Hr(), a.Hc(), a.rows, a.cols, &step.p, &step.q,
                                  step.h.data(), step.h.Hr(), step.h.Hc()));
    return step;
}

TEST(HouseholderTest, ColumnReflectionCases)
{
    const std::vector<double> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // (-5, 0, 0): v = (-1, 0, 0), H = diag(-1, 1, 1), the pivot row changes sign.
    Matrix<double> a = RealMatrix(3, 2, {-5, 1, 0, 2, 0, 3});
    Step step = ReflectFirstColumn(a);
    EXPECT_EQ(a.v, (std::vector<double>{5, -1, 0, 2, 0, 3}));
    EXPECT_EQ(step.h.v, (std::vector<double>{-1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(step.p, 1u);
    EXPECT_EQ(step.q, 1u);

    // (5, 0, 0): nothing to reflect, both advance.
    a = RealMatrix(3, 2, {5, 1, 0, 2, 0, 3});
    step = ReflectFirstColumn(a);
    EXPECT_EQ(a.v, (std::vector<double>{5, 1, 0, 2, 0, 3}));
    EXPECT_EQ(step.h.v, identity);
    EXPECT_EQ(step.p + step.q, 2u);

    // (5, 1e-9, 0): a reflection of length 1e-9 is still a reflection; it
    // clears the small entry and keeps H * A equal to the new A (row 1 of the
    // other column changes sign).
    const Matrix<double> before = RealMatrix(3, 2, {5, 1, 1e-9, 2, 0, 3});
    a = before;
    step = ReflectFirstColumn(a);
    EXPECT_EQ(a(0, 0), 5.0);
    EXPECT_EQ(a(1, 0), 0.0);
    EXPECT_LE(MaxDifference(Product(step.h, 3, 3, before, 2), a), 1e-15);
    EXPECT_LE(ColumnOrthonormality(step.h, 3, false), 1e-15);
    EXPECT_EQ(step.p + step.q, 2u);

    // A column whose reflection is shorter than 1e-15 is cleared with H = I.
    a = RealMatrix(3, 2, {5, 1, 1e-20, 2, 0, 3});
    step = ReflectFirstColumn(a);
    EXPECT_EQ(a.v, (std::vector<double>{5, 1, 0, 2, 0, 3}));
    EXPECT_EQ(step.h.v, identity);
    EXPECT_EQ(step.p + step.q, 2u);

    // A clear column advances q only.
    a = RealMatrix(3, 2, {0, 1, 0, 2, 0, 3});
    step = ReflectFirstColumn(a);
    EXPECT_EQ(step.p, 0u);
    EXPECT_EQ(step.q, 1u);

    // Complex (i, 0): the column becomes 1 over 0.
    ComplexNumber z[2] = {{0, 1}, {0, 0}};
    ComplexNumber h[4];
    uint32_t p = 0, q = 0;
    ASSERT_TRUE(ReflectComplexColumn(z, 1, 0, 2, 1, &p, &q, h, 1, 1));
    EXPECT_NEAR(z[0].re, 1.0, 1e-15);
    EXPECT_NEAR(z[0].im, 0.0, 1e-15);
    EXPECT_EQ(z[1].re, 0.0);
    EXPECT_EQ(z[1].im, 0.0);
}

template <typename T>
struct Twins;
template <>
struct Twins<double>
{
    static constexpr auto QR = FactorRealHouseholderQR;
    static constexpr auto Row = ReflectRealRow;
};
template <>
struct Twins<ComplexNumber>
{
    static constexpr auto QR = FactorComplexHouseholderQR;
    static constexpr auto Row = ReflectComplexRow;
};

template <typename T>
uint32_t HouseholderQR(const Matrix<T>& a, Matrix<T>& pm, Matrix<T>& b)
{
    bool ok = false;
    const uint32_t rank = Twins<T>::QR(a.data(), a.Hr(), a.Hc(), a.rows, a.cols, pm.data(), pm.Hr(),
                                       pm.Hc(), b.data(), b.Hr(), b.Hc(), &ok);
    EXPECT_TRUE(ok);
    return rank;
}

TEST(HouseholderTest, QRPassesZeroColumns)
{
    Matrix<double> p(3, 3), b(3, 2);
    EXPECT_EQ(HouseholderQR(Matrix<double>(3, 2), p, b), 0u);
    EXPECT_EQ(p.v, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(b.v, std::vector<double>(6, 0.0));

    const Matrix<double> a = RealMatrix(3, 3, {0, 3, 1, 0, 4, 2, 0, 0, 5});
    Matrix<double> square(3, 3);
    EXPECT_EQ(HouseholderQR(a, p, square), 2u);
    EXPECT_EQ(square(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(square(0, 1), 5.0);
    EXPECT_LE(MaxDifference(Product(p, 3, 3, square, 3), a), 1e-14);
}

template <typename T>
void CheckRandom()
{
    const uint32_t shapes[][2] = {{1, 1}, {4, 4}, {6, 3}, {3, 6}, {10, 10}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
        const Matrix<T> a = RandomOf<T>(9600 + 10 * s[0] + s[1], s[0], s[1]);
        Matrix<T> p(s[0], s[0]), b(s[0], s[1]);
        EXPECT_EQ(HouseholderQR(a, p, b), std::min(s[0], s[1]));
        EXPECT_LE(ColumnOrthonormality(p, s[0], false), 1e-13);
        EXPECT_LE(MaxDifference(Product(p, s[0], s[0], b, s[1]), a), 1e-13);
        for (uint32_t i = 1; i < s[0]; ++i)
            for (uint32_t j = 0; j < std::min(i, s[1]); ++j)
                EXPECT_LE(Magnitude(b(i, j)), 1e-14);

        // A row reflection clears row 0 right of column 0: A * H (A * H^H).
        Matrix<T> row = a, h(s[1], s[1]);
        uint32_t pr = 0, qr = 0;
        ASSERT_TRUE(Twins<T>::Row(row.data(), row.Hr(), row.Hc(), s[0], s[1], &pr, &qr, h.data(),
                                  h.Hr(), h.Hc()));
        Matrix<T> factor = h;
        for (uint32_t i = 0; i < s[1]; ++i)
            for (uint32_t j = 0; j < s[1]; ++j)
                factor(i, j) = Conjugate(h(j, i));
        EXPECT_LE(MaxDifference(Product(a, s[0], s[1], factor, s[1]), row), 1e-13);
        for (uint32_t j = 1; j < s[1]; ++j)
            EXPECT_LE(Magnitude(row(0, j)), 1e-14);
    }
}

TEST(HouseholderTest, RandomRealMatrices)
{
    CheckRandom<double>();
}

TEST(HouseholderTest, RandomComplexMatrices)
{
    CheckRandom<ComplexNumber>();
}

} // namespace

namespace {

TEST(HouseholderTest, NonFiniteElementsReturn)
{
    const double bads[] = {std::nan(""), INFINITY};
    for (double bad : bads) {
        Matrix<double> a = RandomOf<double>(9921, 4, 3), p(4, 4), b(4, 3);
        a(2, 0) = bad;
        EXPECT_LE(HouseholderQR(a, p, b), 3u);
        Matrix<ComplexNumber> z = RandomOf<ComplexNumber>(9921, 3, 4), cp(3, 3), cb(3, 4);
        z(0, 1).im = bad;
        EXPECT_LE(HouseholderQR(z, cp, cb), 3u);
    }
}

} // namespace
