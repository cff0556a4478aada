// The singular value decomposition: the small cases, R's svd of random,
// rank-deficient and well-separated matrices, and the convergence flag for
// close singular values and NaN.
#include "app/formula/math_error.h"
#include "app/matrix/singular_value_decomposition.h"
#include "factor_checks.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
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
using matrix_test::RealMatrix;

template <typename T>
struct Twins;
template <>
struct Twins<double>
{
    static constexpr auto SVD = FactorRealSVD;
    static constexpr auto MaxOff = MaxOffDiagonalReal;
};
template <>
struct Twins<ComplexNumber>
{
    static constexpr auto SVD = FactorComplexSVD;
    static constexpr auto MaxOff = MaxOffDiagonalComplex;
};

template <typename T>
struct Decomposition
{
    uint32_t rank;
    Matrix<T> u, s, v;
    SvdOutcome outcome;
};

template <typename T>
Decomposition<T> SVD(const Matrix<T>& a)
{
    const uint32_t n = a.rows, m = a.cols, k = std::min(n, m);
    Decomposition<T> d{0, Matrix<T>(n, k), Matrix<T>(k, k), Matrix<T>(k, m), {}};
    d.rank =
        Twins<T>::SVD(a.data(), a.Hr(), a.Hc(), n, m, d.u.data(), d.u.Hr(), d.u.Hc(), d.s.data(),
                      d.s.Hr(), d.s.Hc(), d.v.data(), d.v.Hr(), d.v.Hc(), &d.outcome);
    EXPECT_TRUE(d.outcome.done);
    return d;
}

template <typename T>
double Reconstruction(const Decomposition<T>& d, const Matrix<T>& a)
{
    const uint32_t r = d.rank;
    return MaxDifference(Product(Product(d.u, a.rows, r, d.s, r), a.rows, r, d.v, a.cols), a);
}

TEST(SingularValueDecompositionTest, SmallCases)
{
    const Decomposition<double> diagonal = SVD(RealMatrix(2, 2, {2, 0, 0, 5}));
    EXPECT_EQ(diagonal.rank, 2u);
    EXPECT_EQ(diagonal.outcome.passes, 0u);
    EXPECT_TRUE(diagonal.outcome.converged);
    EXPECT_EQ(diagonal.u.v, (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(diagonal.s.v, (std::vector<double>{2, 0, 0, 5}));
    EXPECT_EQ(diagonal.v.v, (std::vector<double>{1, 0, 0, 1}));

    const Decomposition<double> swap = SVD(RealMatrix(2, 2, {0, 2, 3, 0}));
    EXPECT_EQ(swap.rank, 2u);
    EXPECT_EQ(swap.outcome.passes, 0u);
    EXPECT_EQ(swap.u.v, (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(swap.s.v, (std::vector<double>{3, 0, 0, 2}));
    EXPECT_EQ(swap.v.v, (std::vector<double>{1, 0, 0, 1}));

    const Decomposition<double> negative = SVD(RealMatrix(1, 1, {-4}));
    EXPECT_EQ(negative.rank, 1u);
    EXPECT_EQ(negative.s(0, 0), 4.0);
    EXPECT_EQ(negative.u(0, 0) * negative.v(0, 0), -1.0);

    const Decomposition<double> zero = SVD(RealMatrix(2, 3, {0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(zero.rank, 0u);
    EXPECT_TRUE(zero.outcome.converged);
    EXPECT_EQ(zero.u(0, 0), 1.0);
    EXPECT_EQ(zero.v(0, 0), 1.0);

    const Decomposition<double> column = SVD(RealMatrix(3, 1, {1, 2, 2}));
    EXPECT_EQ(column.rank, 1u);
    EXPECT_EQ(column.s(0, 0), 3.0);
    EXPECT_DOUBLE_EQ(column.u(1, 0), 2.0 / 3);
    EXPECT_EQ(column.v(0, 0), 1.0);

    const double s[9] = {1, -2, 0, std::nan(""), 5, 0, 0, 0.5, 1};
    EXPECT_EQ(MaxOffDiagonalReal(s, 2, 2, 3), 2.0);
    EXPECT_EQ(MaxOffDiagonalReal(s, 2, 2, 1), 0.0);
}

TEST(SingularValueDecompositionTest, SlowConvergenceAndNaNAreReported)
{
    // Singular values 1 +- 0.0005: far too close for the unshifted passes.
    const Matrix<double> close = RealMatrix(2, 2, {1, 0.001, 0, 1});
    const Decomposition<double> d = SVD(close);
    EXPECT_FALSE(d.outcome.converged);
    EXPECT_EQ(d.outcome.passes, 500u);
    EXPECT_LE(Reconstruction(d, close), 1e-13);

    Matrix<ComplexNumber> z(2, 2);
    z.v = {{1, 0}, {0, 0.01}, {0, 0}, {1, 0}};
    const Decomposition<ComplexNumber> dz = SVD(z);
    EXPECT_FALSE(dz.outcome.converged);
    EXPECT_EQ(dz.outcome.passes, 100u);
    EXPECT_LE(Reconstruction(dz, z), 1e-13);

    const double nan = std::nan("");
    for (uint32_t i = 0; i < 4; ++i) {
        Matrix<double> a = RandomOf<double>(9801, 3, 3);
        a.v[i * 2] = nan;
        EXPECT_FALSE(SVD(a).outcome.converged) << i;
        Matrix<ComplexNumber> c = RandomOf<ComplexNumber>(9801, 3, 3);
        c.v[i * 2].im = nan;
        EXPECT_FALSE(SVD(c).outcome.converged) << i;
    }
    Matrix<double> infinite = RandomOf<double>(9802, 3, 2);
    infinite(1, 1) = INFINITY;
    EXPECT_FALSE(SVD(infinite).outcome.converged);
}

template <typename T>
void CheckAgainstR(const std::string& name, const Matrix<T>& a, uint32_t rank, bool separated,
                   const std::vector<double>& expected)
{
    SCOPED_TRACE(name);
    ClearMathError();
    const Decomposition<T> d = SVD(a);
    EXPECT_TRUE(IsMathOk());
    ASSERT_EQ(d.rank, rank);
    EXPECT_LE(Reconstruction(d, a), 1e-12 * MaxNorm(a));
    EXPECT_LE(ColumnOrthonormality(d.u, rank, false), 1e-13);
    EXPECT_LE(ColumnOrthonormality(d.v, rank, true), 1e-13);
    if (separated) {
        EXPECT_TRUE(d.outcome.converged);
    }
    if (d.outcome.converged) {
        EXPECT_LE(Twins<T>::MaxOff(d.s.data(), d.s.Hr(), d.s.Hc(), rank), 1e-15);
    }
    std::vector<double> values;
    for (uint32_t i = 0; i < rank; ++i)
        values.push_back(Magnitude(d.s(i, i)));
    std::sort(values.rbegin(), values.rend());
    for (uint32_t i = 0; i < rank; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-12 * expected[i]) << i;
}

TEST(SingularValueDecompositionTest, AgreesWithR)
{
    // data/svd.txt: R's svd(A)$d of the matrices named there, made as
    // reference_values.R makes them.
    std::map<std::string, std::vector<double>> d;
    for (const std::vector<std::string>& words : matrix_test::ReadWords("svd.txt"))
        d[words[0]].push_back(std::stod(words[2]));
    ASSERT_EQ(d.size(), 8u);
    const auto separatedOf = [](auto a) {
        for (uint32_t i = 0; i < a.rows; ++i)
            for (uint32_t j = 0; j < a.cols; ++j)
                a(i, j) =
                    matrix_elements::Scale(std::ldexp(1.0, -2 * static_cast<int>(j)), a(i, j));
        return a;
    };
    CheckAgainstR("real_6x4", RandomOf<double>(9501, 6, 4), 4, false, d["real_6x4"]);
    CheckAgainstR("real_4x6", RandomOf<double>(9511, 4, 6), 4, false, d["real_4x6"]);
    CheckAgainstR("real_rank2", KnownRank<double>(9541, 5, 2, 6), 2, false, d["real_rank2"]);
    CheckAgainstR("real_separated", separatedOf(RandomOf<double>(9561, 5, 5)), 5, true,
                  d["real_separated"]);
    CheckAgainstR("complex_5x3", RandomOf<ComplexNumber>(9521, 5, 3), 3, false, d["complex_5x3"]);
    CheckAgainstR("complex_3x5", RandomOf<ComplexNumber>(9531, 3, 5), 3, false, d["complex_3x5"]);
    CheckAgainstR("complex_rank2", KnownRank<ComplexNumber>(9551, 4, 2, 5), 2, false,
                  d["complex_rank2"]);
    CheckAgainstR("complex_separated", separatedOf(RandomOf<ComplexNumber>(9571, 4, 4)), 4, true,
                  d["complex_separated"]);
}

TEST(SingularValueDecompositionTest, ShortWorkStorageIsNotDone)
{
    const double a[1] = {1};
    double u[1], s[1], v[1];
    SvdOutcome outcome;
    outcome.done = true;
    FactorRealSVD(a, 16382, 16382, 16383, 16383, u, 0, 0, s, 0, 0, v, 0, 0, &outcome);
    EXPECT_FALSE(outcome.done);
}

} // namespace

namespace {

TEST(SingularValueDecompositionTest, TinyAndThinMatrices)
{
    const Decomposition<double> tiny = SVD(RealMatrix(1, 1, {1e-16}));
    EXPECT_EQ(tiny.rank, 0u);
    EXPECT_TRUE(tiny.outcome.converged);

    const Matrix<double> row = RealMatrix(1, 3, {0, 3, 4});
    const Decomposition<double> r = SVD(row);
    EXPECT_EQ(r.rank, 1u);
    EXPECT_EQ(r.s(0, 0), 5.0);
    EXPECT_LE(Reconstruction(r, row), 1e-15);

    const Matrix<double> rankOne = RealMatrix(3, 3, {1, 2, 3, 2, 4, 6, -1, -2, -3});
    const Decomposition<double> d = SVD(rankOne);
    EXPECT_EQ(d.rank, 1u);
    EXPECT_LE(Reconstruction(d, rankOne), 1e-14);
}

} // namespace
