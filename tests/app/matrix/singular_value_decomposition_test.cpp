// The singular value decomposition: the small cases, R's svd of random,
// rank-deficient and well-separated matrices of every order up to 200, thin
// and wide, real and complex, close singular values, and the failure of
// non-finite input.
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

// Runs the real and the complex factorisation through one set of template checks and compares the
// singular values with stored ones from R. A matrix goes to SVD, which sizes the three factors and
// calls the routine the traits choose for the element type. The result then goes to the checks,
// which multiply the factors back together, test orthonormality and look at the diagonal. Values
// are sorted before they are compared, since the factorisation may leave them in a different order
// from R. Convergence is judged apart from completion, because non-finite input completes without
// converging.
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

// The thin form of the factorisation: for an n x m matrix and k = min(n, m), u is n x k, s is k x
// k and v is k x m. The checks use the first rank columns of u, the leading rank x rank block of s
// and the first rank rows of v. The singular vectors of v lie in its rows, so u * s * v gives the
// matrix back without a further transpose.
template <typename T>
struct Decomposition
{
    uint32_t rank;
    Matrix<T> u, s, v;
    SvdOutcome outcome;
};

// Allocates factors of the right size and calls the routine for T. Each matrix is passed as a
// pointer with its last row and last column index, while n and m are counts, so a 2 x 3 matrix
// gives 1, 2 and then 2, 3.
template <typename T>
Decomposition<T> SVD(const Matrix<T>& a)
{
    const uint32_t n = a.rows, m = a.cols, k = std::min(n, m);
    Decomposition<T> d{0, Matrix<T>(n, k), Matrix<T>(k, k), Matrix<T>(k, m), {}};
    d.rank =
        Twins<T>::SVD(a.data(), a.Hr(), a.Hc(), n, m, d.u.data(), d.u.Hr(), d.u.Hc(), d.s.data(),
                      d.s.Hr(), d.s.Hc(), d.v.data(), d.v.Hr(), d.v.Hc(), &d.outcome);
    // This holds for each matrix the tests pass here, even one with a NaN. Whether the iteration
    // settled is left to the caller, in outcome.converged.
    EXPECT_TRUE(d.outcome.done);
    return d;
}

// Multiplies only the parts that belong to the rank, so u * s is a.rows x r and the whole product
// has the shape of a. For rank 2 in a 5 x 6 matrix that is (5 x 2)(2 x 2)(2 x 6). The result is an
// absolute difference, which callers compare with a bound scaled to the matrix where its size
// matters.
template <typename T>
double Reconstruction(const Decomposition<T>& d, const Matrix<T>& a)
{
    const uint32_t r = d.rank;
    return MaxDifference(Product(Product(d.u, a.rows, r, d.s, r), a.rows, r, d.v, a.cols), a);
}

TEST(SingularValueDecompositionTest, SmallCases)
{
    // Columns that are already orthogonal need no pass at all. The values stay in the order 2, 5,
    // which shows that the diagonal is not sorted downwards.
    const Decomposition<double> diagonal = SVD(RealMatrix(2, 2, {2, 0, 0, 5}));
    EXPECT_EQ(diagonal.rank, 2u);
    EXPECT_EQ(diagonal.outcome.passes, 0u);
    EXPECT_TRUE(diagonal.outcome.converged);
    EXPECT_EQ(diagonal.u.v, (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(diagonal.s.v, (std::vector<double>{2, 0, 0, 5}));
    EXPECT_EQ(diagonal.v.v, (std::vector<double>{1, 0, 0, 1}));

    // Here the row exchange ends up in u: u * s has the rows (0 * 3, 1 * 2) = (0, 2) and (1 * 3, 0
    // * 2) = (3, 0), which is the input again, with v the identity.
    const Decomposition<double> swap = SVD(RealMatrix(2, 2, {0, 2, 3, 0}));
    EXPECT_EQ(swap.rank, 2u);
    EXPECT_EQ(swap.outcome.passes, 0u);
    EXPECT_EQ(swap.u.v, (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(swap.s.v, (std::vector<double>{3, 0, 0, 2}));
    EXPECT_EQ(swap.v.v, (std::vector<double>{1, 0, 0, 1}));

    // A singular value is never negative, so the sign of -4 must go into a vector. The product of
    // the two entries is tested because either u or v may carry it.
    const Decomposition<double> negative = SVD(RealMatrix(1, 1, {-4}));
    EXPECT_EQ(negative.rank, 1u);
    EXPECT_EQ(negative.s(0, 0), 4.0);
    EXPECT_EQ(negative.u(0, 0) * negative.v(0, 0), -1.0);

    // With rank 0 no singular vector counts, yet the leading entries of u and v are still set to 1
    // rather than left at the zeros SVD allocated.
    const Decomposition<double> zero = SVD(RealMatrix(2, 3, {0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(zero.rank, 0u);
    EXPECT_TRUE(zero.outcome.converged);
    EXPECT_EQ(zero.u(0, 0), 1.0);
    EXPECT_EQ(zero.v(0, 0), 1.0);

    // The length of (1, 2, 2) is sqrt(1 + 4 + 4) = 3, and u is the column divided by it, so its
    // second entry is 2/3.
    const Decomposition<double> column = SVD(RealMatrix(3, 1, {1, 2, 2}));
    EXPECT_EQ(column.rank, 1u);
    EXPECT_EQ(column.s(0, 0), 3.0);
    EXPECT_DOUBLE_EQ(column.u(1, 0), 2.0 / 3);
    EXPECT_EQ(column.v(0, 0), 1.0);

    // The NaN stands at row 1, column 0, off the diagonal, and must not displace the maximum,
    // which is |-2| = 2. The 5 is larger but lies on the diagonal. With order 1 there are no
    // off-diagonal elements, so the answer is 0 although the view is still 3 x 3.
    const double s[9] = {1, -2, 0, std::nan(""), 5, 0, 0, 0.5, 1};
    EXPECT_EQ(MaxOffDiagonalReal(s, 2, 2, 3), 2.0);
    EXPECT_EQ(MaxOffDiagonalReal(s, 2, 2, 1), 0.0);
}

// The close pair: svd(matrix(c(1, 0.001, 0, 1), 2, byrow = TRUE))$d and
// svd(matrix(c(1, 0.01i, 0, 1), 2, byrow = TRUE))$d
TEST(SingularValueDecompositionTest, CloseValuesConvergeAndNonFiniteInputFails)
{
    // The determinant is 1, so the two values are reciprocals, about 1.0005 and 0.9995. They are
    // picked out by max and min because their order on the diagonal is not fixed.
    const Matrix<double> close = RealMatrix(2, 2, {1, 0.001, 0, 1});
    const Decomposition<double> d = SVD(close);
    EXPECT_TRUE(d.outcome.converged);
    EXPECT_LE(Reconstruction(d, close), 1e-15);
    EXPECT_NEAR(std::max(d.s(0, 0), d.s(1, 1)), 1.0005001249999921, 1e-15);
    EXPECT_NEAR(std::min(d.s(0, 0), d.s(1, 1)), 0.9995001249999923, 1e-15);

    Matrix<ComplexNumber> z(2, 2);
    // Elements are stored row by row, so 0.01i is the one at row 0, column 1.
    z.v = {{1, 0}, {0, 0.01}, {0, 0}, {1, 0}};
    const Decomposition<ComplexNumber> dz = SVD(z);
    EXPECT_TRUE(dz.outcome.converged);
    EXPECT_LE(Reconstruction(dz, z), 1e-15);
    EXPECT_NEAR(std::max(dz.s(0, 0).re, dz.s(1, 1).re), 1.0050124999218759, 1e-15);
    EXPECT_NEAR(std::min(dz.s(0, 0).re, dz.s(1, 1).re), 0.99501249992187601, 1e-15);

    const double nan = std::nan("");
    // The indices 0, 2, 4 and 6 of the row-by-row storage put the NaN at (0, 0), (0, 2), (1, 1)
    // and (2, 0), so each column and each row is hit at least once.
    for (uint32_t i = 0; i < 4; ++i) {
        Matrix<double> a = RandomOf<double>(9801, 3, 3);
        a.v[i * 2] = nan;
        EXPECT_FALSE(SVD(a).outcome.converged) << i;
        Matrix<ComplexNumber> c = RandomOf<ComplexNumber>(9801, 3, 3);
        // Only the imaginary part is spoiled, so a test of the real parts alone would miss it.
        c.v[i * 2].im = nan;
        EXPECT_FALSE(SVD(c).outcome.converged) << i;
    }
    // An infinity has to be reported in the same way as a NaN, here in a matrix with more rows
    // than columns.
    Matrix<double> infinite = RandomOf<double>(9802, 3, 2);
    infinite(1, 1) = INFINITY;
    EXPECT_FALSE(SVD(infinite).outcome.converged);
}

template <typename T>
void CheckAgainstR(const std::string& name, const Matrix<T>& a, uint32_t rank, bool separated,
                   const std::vector<double>& expected)
{
    SCOPED_TRACE(name);
    // The maths error is state outside the factorisation, so it is cleared first. The check after
    // the call then shows that this call raised none.
    ClearMathError();
    const Decomposition<T> d = SVD(a);
    EXPECT_TRUE(IsMathOk());
    // This stops the function on a mismatch, because the loops below index values and expected up
    // to rank. The caller must supply at least rank expected values.
    ASSERT_EQ(d.rank, rank);
    EXPECT_LE(Reconstruction(d, a), 1e-12 * MaxNorm(a));
    // The last argument differs because the vectors of u are columns and those of v are rows.
    EXPECT_LE(ColumnOrthonormality(d.u, rank, false), 1e-13);
    EXPECT_LE(ColumnOrthonormality(d.v, rank, true), 1e-13);
    // Convergence is demanded only where the caller says the values are well separated. Otherwise
    // the product, the vectors and the values are still checked.
    if (separated) {
        EXPECT_TRUE(d.outcome.converged);
    }
    // A result that claims convergence must also show it, with next to nothing left off the
    // diagonal.
    if (d.outcome.converged) {
        EXPECT_LE(Twins<T>::MaxOff(d.s.data(), d.s.Hr(), d.s.Hc(), rank), 1e-15);
    }
    // R lists singular values downwards, so the diagonal is sorted the same way, through reverse
    // iterators, before the two are compared index by index.
    std::vector<double> values;
    for (uint32_t i = 0; i < rank; ++i)
        values.push_back(Magnitude(d.s(i, i)));
    std::sort(values.rbegin(), values.rend());
    // The tolerance follows each value and not the largest one, so small singular values must be
    // just as accurate in relative terms.
    for (uint32_t i = 0; i < rank; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-12 * expected[i]) << i;
}

TEST(SingularValueDecompositionTest, AgreesWithR)
{
    // data/svd.txt: R's svd(A)$d of the matrices named there, made as
    // reference_values.R makes them.
    std::map<std::string, std::vector<double>> d;
    // The first word of a line names the matrix and the third is one singular value. Lines of the
    // same name are collected in file order, which must be downwards to match the sorted values.
    for (const std::vector<std::string>& words : matrix_test::ReadWords("svd.txt"))
        d[words[0]].push_back(std::stod(words[2]));
    // A data file that can't be opened gives no lines. Stopping here keeps the lookups below from
    // creating empty lists that would then be indexed.
    ASSERT_EQ(d.size(), 8u);
    // Scales column j by 2^(-2j), so five columns get the factors 1, 1/4, 1/16, 1/64 and 1/256 and
    // the singular values spread out. Powers of two add no rounding. The parameter is a copy, so
    // the caller's matrix stays as it was.
    const auto separatedOf = [](auto a) {
        for (uint32_t i = 0; i < a.rows; ++i)
            for (uint32_t j = 0; j < a.cols; ++j)
                a(i, j) =
                    matrix_elements::Scale(std::ldexp(1.0, -2 * static_cast<int>(j)), a(i, j));
        return a;
    };
    CheckAgainstR("real_6x4", RandomOf<double>(9501, 6, 4), 4, false, d["real_6x4"]);
    CheckAgainstR("real_4x6", RandomOf<double>(9511, 4, 6), 4, false, d["real_4x6"]);
    // The middle size, 2, is the rank to be found in a 5 x 6 matrix, below its smaller side of 5.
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

// Calls the routine directly, since the helper would allocate full factors and expect completion.
// The views claim 16383 x 16383 elements over arrays of one, so the call must give up before it
// works on the elements.
TEST(SingularValueDecompositionTest, ShortWorkStorageIsNotDone)
{
    const double a[1] = {1};
    double u[1], s[1], v[1];
    SvdOutcome outcome;
    // Set to true beforehand so that a false afterwards can only have been written by the call.
    outcome.done = true;
    FactorRealSVD(a, 16382, 16382, 16383, 16383, u, 0, 0, s, 0, 0, v, 0, 0, &outcome);
    EXPECT_FALSE(outcome.done);
}

} // namespace

namespace {

TEST(SingularValueDecompositionTest, TinyAndThinMatrices)
{
    // A single element of 1e-16 counts as zero. The cut-off therefore isn't relative to the
    // largest element, which would have kept rank 1.
    const Decomposition<double> tiny = SVD(RealMatrix(1, 1, {1e-16}));
    EXPECT_EQ(tiny.rank, 0u);
    EXPECT_TRUE(tiny.outcome.converged);

    // The one singular value of a row is its length, sqrt(0 + 9 + 16) = 5.
    const Matrix<double> row = RealMatrix(1, 3, {0, 3, 4});
    const Decomposition<double> r = SVD(row);
    EXPECT_EQ(r.rank, 1u);
    EXPECT_EQ(r.s(0, 0), 5.0);
    EXPECT_LE(Reconstruction(r, row), 1e-15);

    // The second row is 2 times the first and the third is -1 times it, so one singular value
    // remains.
    const Matrix<double> rankOne = RealMatrix(3, 3, {1, 2, 3, 2, 4, 6, -1, -2, -3});
    const Decomposition<double> d = SVD(rankOne);
    EXPECT_EQ(d.rank, 1u);
    EXPECT_LE(Reconstruction(d, rankOne), 1e-14);
}

} // namespace

namespace {

// Checks every factorisation must pass whatever the matrix: the product
// within 1e-12 of A's Frobenius norm, orthonormal U and V, and S diagonal
// with positive real values and exact zeros off the diagonal.
template <typename T>
void CheckFactors(const Matrix<T>& a, const Decomposition<T>& d)
{
    const uint32_t r = d.rank;
    // The Frobenius norm is the root of the sum of squared moduli, which serves real and complex
    // elements alike.
    double frobenius = 0.0;
    for (const T& x : a.v)
        frobenius += matrix_elements::SquaredModulus(x);
    frobenius = std::sqrt(frobenius);
    EXPECT_TRUE(d.outcome.converged);
    EXPECT_LE(Reconstruction(d, a), 1e-12 * frobenius);
    EXPECT_LE(ColumnOrthonormality(d.u, r, false), 1e-13);
    EXPECT_LE(ColumnOrthonormality(d.v, r, true), 1e-13);
    for (uint32_t i = 0; i < r; ++i)
        for (uint32_t j = 0; j < r; ++j) {
            const T& x = d.s(i, j);
            // Exact zeros are required, so small remainders of the iteration have to be cleared
            // before the factors are returned.
            if (i != j) {
                EXPECT_EQ(Magnitude(x), 0.0) << i << " " << j;
            } else {
                EXPECT_GT(Magnitude(x), 0.0) << i;
                // Subtracting the modulus leaves zero only for a real value that isn't negative.
                // For x = -2 the difference is -4, and for x = 2i it is 2i - 2, so both fail.
                EXPECT_EQ(Magnitude(matrix_elements::Subtract(x, matrix_elements::FromReal<T>(
                                                                     Magnitude(x)))),
                          0.0)
                    << i;
            }
        }
}

// Covers each real square order from 1 to 24, some larger ones, and thin and wide shapes, where
// one side sets the rank. The random matrices are expected to have full rank.
TEST(SingularValueDecompositionTest, EveryOrderAndShapeFactors)
{
    struct Shape
    {
        uint32_t rows, cols;
    };
    std::vector<Shape> real;
    for (uint32_t n = 1; n <= 24; ++n)
        real.push_back({n, n});
    // Orders 25, 50, 100 and 200 factor in RandomOrdersAgreeWithR.
    for (uint32_t n : {30u, 40u, 64u, 150u})
        real.push_back({n, n});
    for (Shape thin : {Shape{200, 3}, Shape{3, 200}, Shape{150, 60}, Shape{60, 150}, Shape{2, 1},
                       Shape{1, 2}, Shape{25, 24}, Shape{24, 25}})
        real.push_back(thin);
    for (const Shape& shape : real) {
        SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.cols));
        // The seed depends on the shape, and since no column count reaches 211, two shapes never
        // share one: 200 x 3 gives 49203 and 3 x 200 gives 7833.
        const Matrix<double> a = RandomOf<double>(7000 + shape.rows * 211 + shape.cols, shape.rows,
                                                  shape.cols);
        const Decomposition<double> d = SVD(a);
        EXPECT_EQ(d.rank, std::min(shape.rows, shape.cols));
        CheckFactors(a, d);
    }
    for (Shape shape : {Shape{1, 1}, Shape{2, 2}, Shape{5, 5}, Shape{12, 12}, Shape{40, 40},
                        Shape{64, 20}, Shape{20, 64}, Shape{1, 7}, Shape{7, 1}}) {
        SCOPED_TRACE("complex " + std::to_string(shape.rows) + " x " + std::to_string(shape.cols));
        const Matrix<ComplexNumber> a =
            RandomOf<ComplexNumber>(8000 + shape.rows * 211 + shape.cols, shape.rows, shape.cols);
        const Decomposition<ComplexNumber> d = SVD(a);
        EXPECT_EQ(d.rank, std::min(shape.rows, shape.cols));
        CheckFactors(a, d);
    }
    // Rank-deficient products keep their rank and factor all the same.
    const Matrix<double> deficient = KnownRank<double>(9701, 40, 7, 30);
    const Decomposition<double> dd = SVD(deficient);
    EXPECT_EQ(dd.rank, 7u);
    CheckFactors(deficient, dd);
    const Matrix<ComplexNumber> cdeficient = KnownRank<ComplexNumber>(9703, 12, 3, 20);
    const Decomposition<ComplexNumber> cd = SVD(cdeficient);
    EXPECT_EQ(cd.rank, 3u);
    CheckFactors(cdeficient, cd);
}

// Elements of svd(A)$d, R's values sorted downwards, of the random matrices
// of the seed (complex: + 1i * that of seed + 2); data/svd_orders.R prints
// the rows.
struct OrderRow
{
    bool complex;
    uint64_t seed;
    uint32_t rows, cols, index;
    double value;
};
// Each matrix has five rows here: its two largest values, one from the middle and its two
// smallest. The seed alone is the key under which results are kept, so a seed must belong to one
// size and one element type.
const OrderRow kOrders[] = {
    // R: svd(random_matrix(seed, rows, cols))$d[index + 1]
    {false, 9601, 25, 25, 0, 2.6388987371504244},
    {false, 9601, 25, 25, 1, 2.4676661351834541},
    {false, 9601, 25, 25, 12, 1.2189954247638792},
    {false, 9601, 25, 25, 23, 0.23382156408768726},
    {false, 9601, 25, 25, 24, 0.039989247328297541},
    {false, 9603, 50, 50, 0, 3.9888476729215445},
    {false, 9603, 50, 50, 1, 3.8456509795151987},
    {false, 9603, 50, 50, 24, 1.6570108575931548},
    {false, 9603, 50, 50, 48, 0.10381486976654991},
    {false, 9603, 50, 50, 49, 0.047404265407198436},
    {false, 9605, 100, 100, 0, 5.9057311180831356},
    {false, 9605, 100, 100, 1, 5.4866672540001025},
    {false, 9605, 100, 100, 49, 2.4178472097586154},
    {false, 9605, 100, 100, 98, 0.08464048532329442},
    {false, 9605, 100, 100, 99, 0.012568995309094701},
    {false, 9607, 200, 200, 0, 8.0925215600354843},
    {false, 9607, 200, 200, 1, 7.9248376539601004},
    {false, 9607, 200, 200, 99, 3.2644588378853654},
    {false, 9607, 200, 200, 198, 0.056339102111782342},
    {false, 9607, 200, 200, 199, 0.0012448696261130286},
    {false, 9609, 200, 7, 0, 4.6842472846032646},
    {false, 9609, 200, 7, 1, 4.5492038897593305},
    {false, 9609, 200, 7, 3, 4.1737736581148912},
    {false, 9609, 200, 7, 5, 3.860189398197531},
    {false, 9609, 200, 7, 6, 3.5987915556985963},
    {false, 9611, 7, 200, 0, 4.706996689171171},
    {false, 9611, 7, 200, 1, 4.4606074806066358},
    {false, 9611, 7, 200, 3, 3.9972942216188336},
    {false, 9611, 7, 200, 5, 3.6781099343322943},
    {false, 9611, 7, 200, 6, 3.4139983453191518},
    {false, 9613, 120, 40, 0, 5.0003184518096244},
    {false, 9613, 120, 40, 1, 4.6043104379282402},
    {false, 9613, 120, 40, 19, 3.0516226779377904},
    {false, 9613, 120, 40, 38, 1.4884532646792956},
    {false, 9613, 120, 40, 39, 1.4337172326686711},
    {false, 9615, 40, 120, 0, 4.7734398999469771},
    {false, 9615, 40, 120, 1, 4.6504575652589635},
    {false, 9615, 40, 120, 19, 3.0656480070676921},
    {false, 9615, 40, 120, 38, 1.5743699635292285},
    {false, 9615, 40, 120, 39, 1.4148946917155103},
    // R: svd(complex_matrix(seed, rows, cols))$d[index + 1]
    {true, 9621, 30, 30, 0, 4.3393471011656457},
    {true, 9621, 30, 30, 1, 4.0588067104156513},
    {true, 9621, 30, 30, 14, 1.8575934254391355},
    {true, 9621, 30, 30, 28, 0.17720353259022764},
    {true, 9621, 30, 30, 29, 0.0069979979334554351},
    {true, 9623, 60, 20, 0, 4.64414627673235},
    {true, 9623, 60, 20, 1, 4.516930136886681},
    {true, 9623, 60, 20, 9, 3.0632201821703737},
    {true, 9623, 60, 20, 18, 1.6109025430205044},
    {true, 9623, 60, 20, 19, 1.3859890655139542},
    {true, 9625, 15, 45, 0, 4.1985778952887269},
    {true, 9625, 15, 45, 1, 3.6505973711380815},
    {true, 9625, 15, 45, 7, 2.5148654175983118},
    {true, 9625, 15, 45, 13, 1.6052690357070323},
    {true, 9625, 15, 45, 14, 1.4367875733837243},
    {true, 9627, 100, 100, 0, 8.0300858711636032},
    {true, 9627, 100, 100, 1, 7.6696706314945722},
    {true, 9627, 100, 100, 49, 3.3023954015429688},
    {true, 9627, 100, 100, 98, 0.10286070022096525},
    {true, 9627, 100, 100, 99, 0.045302544691337522},
};

// Returns the singular values downwards, after the full set of factor checks, so each matrix
// compared with R is also tested for its product and its vectors.
template <typename T>
std::vector<double> SortedValues(const Matrix<T>& a)
{
    const Decomposition<T> d = SVD(a);
    CheckFactors(a, d);
    std::vector<double> values;
    for (uint32_t i = 0; i < d.rank; ++i)
        values.push_back(Magnitude(d.s(i, i)));
    std::sort(values.rbegin(), values.rend());
    return values;
}

TEST(SingularValueDecompositionTest, RandomOrdersAgreeWithR)
{
    // Keeps the values by seed, so the five rows of a matrix share one factorisation. Failures of
    // the factor checks therefore appear under the trace of the first row with that seed.
    std::map<std::string, std::vector<double>> computed;
    for (const OrderRow& row : kOrders) {
        const std::string key = std::to_string(row.seed);
        SCOPED_TRACE(key + " " + std::to_string(row.index));
        if (computed.count(key) == 0)
            computed[key] =
                row.complex ? SortedValues(RandomOf<ComplexNumber>(row.seed, row.rows, row.cols))
                            : SortedValues(RandomOf<double>(row.seed, row.rows, row.cols));
        const std::vector<double>& values = computed[key];
        // A lost rank would shorten the list, so the test stops here before row.index can run past
        // its end.
        ASSERT_EQ(values.size(), std::min(row.rows, row.cols));
        // Relative to the largest value, as the digits of both programs are.
        EXPECT_NEAR(values[row.index], row.value, 1e-12 * values[0]);
    }
}

} // namespace
