// The eigen-decomposition and the determinant through the exports.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mathlib/determinant.h"
#include "mathlib/eigen.h"

namespace {

using Complex = std::complex<double>;

// One fixture: an n by n matrix stored row by row, so element (i, j) is a[i * n + j], and its n
// reference eigenvalues.
struct EigenCase {
    int n = 0;
    std::vector<double> a;
    std::vector<Complex> values;
};

// A file that cannot be opened leaves n at its initial 0 and both vectors empty, which the caller
// turns into a failure by asserting n > 0.
EigenCase ReadCase(const std::string& name)
{
    std::ifstream in(std::string(QV_TEST_DATA_DIR) + "/" + name + ".txt");
    EigenCase c;
    std::string line;
    std::getline(in, line);  // the heading
    in >> c.n;
    // The cast makes the product a size_t multiplication instead of an int one. The size must be
    // set before the loop below, which reads exactly as many numbers as the vector holds.
    c.a.resize(static_cast<size_t>(c.n) * c.n);
    for (double& x : c.a) in >> x;
    for (int k = 0; k < c.n; ++k) {
        double re, im;
        in >> re >> im;
        c.values.emplace_back(re, im);
    }
    return c;
}

// The 1-norm, the largest column sum of absolute values. The fixture test uses it to scale its
// tolerances to the size of the matrix. For the rows {1, -2} and {3, 4} the column sums are 4 and
// 6, so the result is 6.
double Norm1(const EigenCase& c)
{
    double largest = 0;
    for (int j = 0; j < c.n; ++j) {
        double sum = 0;
        for (int i = 0; i < c.n; ++i) sum += std::fabs(c.a[i * c.n + j]);
        largest = std::max(largest, sum);
    }
    return largest;
}

// The eigenvector of w[k]: a real column, or for a pair the columns k, k + 1
// as real and imaginary part (conjugated for the second member).
std::vector<Complex> Vector(const std::vector<double>& v, const std::vector<Complex>& w, int n, int k)
{
    std::vector<Complex> x(n);
    // An exact comparison: the imaginary part decides how the columns are read, so a real
    // eigenvalue has to carry a plain 0 here, not a tiny remainder.
    if (w[k].imag() == 0) {
        for (int i = 0; i < n; ++i) x[i] = v[i * n + k];
    } else if (w[k].imag() > 0) {
        for (int i = 0; i < n; ++i) x[i] = Complex(v[i * n + k], v[i * n + k + 1]);
    } else {
        // The second member shares its partner's columns: with k = 1 the real part comes from
        // column 0 and the negated imaginary part from column 1. This relies on the pair standing
        // together, positive imaginary part first.
        for (int i = 0; i < n; ++i) x[i] = Complex(v[i * n + k - 1], -v[i * n + k]);
    }
    return x;
}

class EigenFixtureTest : public testing::TestWithParam<const char*> {};

TEST_P(EigenFixtureTest, ValuesMatchRAndVectorsSolveTheProblem)
{
    const EigenCase c = ReadCase(GetParam());
    ASSERT_GT(c.n, 0);
    const int n = c.n;
    // w takes two doubles for each eigenvalue, real part then imaginary part; v takes the n by n
    // vectors, one to a column.
    std::vector<double> w(2 * n), v(static_cast<size_t>(n) * n);
    ASSERT_EQ(Eigen(n, c.a.data(), w.data(), v.data()), 1);
    std::vector<Complex> values(n);
    for (int k = 0; k < n; ++k) values[k] = Complex(w[2 * k], w[2 * k + 1]);

    // Each of R's values has its own match among ours.
    std::vector<bool> used(n, false);
    // Matching goes by nearest unused value, not by position, because values of equal modulus,
    // such as a conjugate pair, may come in another order in the reference. Marking a match as
    // used keeps one computed value from standing in for two expected ones. With n values on both
    // sides an unused one is left at each step, so best is set before it is used as an index.
    for (const Complex& expected : c.values) {
        int best = -1;
        for (int k = 0; k < n; ++k) {
            if (!used[k] && (best < 0 || std::abs(values[k] - expected) < std::abs(values[best] - expected)))
                best = k;
        }
        used[best] = true;
        // The error is relative to the expected value, but with a floor for values near 0, which
        // can be only as exact as the matrix allows. With a norm of 100 the floor is 0.1, so the
        // tolerance does not fall below 1e-11.
        EXPECT_LE(std::abs(values[best] - expected), 1e-10 * std::max(std::abs(expected), 1e-3 * Norm1(c)))
            << GetParam() << " " << expected;
    }
    // Decreasing modulus; a pair together, positive imaginary part first.
    for (int k = 1; k < n; ++k) EXPECT_GE(std::abs(values[k - 1]), std::abs(values[k]));
    for (int k = 0; k < n; ++k) {
        if (values[k].imag() > 0) {
            // A fatal assertion, since the next line would otherwise read past the end when the
            // last value has a positive imaginary part.
            ASSERT_LT(k + 1, n);
            EXPECT_EQ(values[k + 1], std::conj(values[k])) << k;
        }
    }
    // || A x - lambda x || <= 1e-10 ||A|| ||x||
    const double normA = Norm1(c);
    for (int k = 0; k < n; ++k) {
        const std::vector<Complex> x = Vector(v, values, n, k);
        double residual = 0, size = 0;
        for (int i = 0; i < n; ++i) {
            Complex ax = 0;
            for (int j = 0; j < n; ++j) ax += c.a[i * n + j] * x[j];
            // Both residual and size are the largest modulus over the components. Scaling an
            // eigenvector scales both alike, so the check does not depend on how the solver
            // normalizes its vectors.
            residual = std::max(residual, std::abs(ax - values[k] * x[i]));
            size = std::max(size, std::abs(x[i]));
        }
        // A zero vector would pass the residual check with 0 <= 0, so it is ruled out first.
        EXPECT_GT(size, 0);
        EXPECT_LE(residual, 1e-10 * normA * size) << GetParam() << " " << k;
    }
}

// The parameters are file names without directory or extension; ReadCase adds both.
INSTANTIATE_TEST_SUITE_P(RMatrices, EigenFixtureTest,
                         testing::Values("eigen_random_5", "eigen_random_20", "eigen_random_50",
                                         "eigen_symmetric_50", "eigen_rotation_50",
                                         "eigen_badly_scaled_7"));

TEST(EigenTest, DiagonalMatrixSortedByModulus)
{
    const double a[9] = {1, 0, 0, 0, -7, 0, 0, 0, 3};
    double w[6], v[9];
    ASSERT_EQ(Eigen(3, a, w, v), 1);
    const double order[3] = {-7, 3, 1};
    // unit[k] is the row that holds the 1 in column k of v. The value -7 stands at diagonal
    // position 1, 3 at position 2 and 1 at position 0, so the vectors must be reordered together
    // with the values.
    const int unit[3] = {1, 2, 0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(w[2 * k], order[k]);
        EXPECT_EQ(w[2 * k + 1], 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i * 3 + k], i == unit[k] ? 1 : 0) << k << " " << i;
    }
}

TEST(EigenTest, RotationGivesAConjugatePair)
{
    // A quarter turn has the characteristic polynomial x^2 + 1 and so the eigenvalues i and -i.
    // Their moduli are equal, and the member with the positive imaginary part is expected first.
    const double a[4] = {0, -1, 1, 0};
    double w[4], v[4];
    ASSERT_EQ(Eigen(2, a, w, v), 1);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(w[3], -1);
}

TEST(EigenTest, ModulusOrderNotRealPartOrder)
{
    // Upper triangular with eigenvalues 3, -5 and 1.
    const double a[9] = {3, 1, 2, 0, -5, 4, 0, 0, 1};
    double w[6], v[9];
    ASSERT_EQ(Eigen(3, a, w, v), 1);
    // Ordering by real part would give 3, 1, -5. By modulus -5 comes first.
    EXPECT_NEAR(w[0], -5, 1e-14);
    EXPECT_NEAR(w[2], 3, 1e-14);
    EXPECT_NEAR(w[4], 1, 1e-14);
}

TEST(EigenTest, NothingToDoForAnEmptyMatrix)
{
    // The sevens are markers: they must still be there afterwards, which shows that nothing was
    // written.
    double w[2] = {7, 7}, v[1] = {7};
    // The null matrix pointer means that a size of 0 or below has to return success before the
    // matrix is touched.
    EXPECT_EQ(Eigen(0, nullptr, w, v), 1);
    EXPECT_EQ(Eigen(-3, nullptr, w, v), 1);
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ(v[0], 7);
}

TEST(EigenTest, NonFiniteMatricesFailWithTheirLine)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> matrices = {
        {1, 2, 3, 4, nan, 6, 7, 8, 9},
        {1, 2, 3, 4, inf, 6, 7, 8, 9},
        {1, inf, 3, 4, 5, 6, 7, 8, 9},
        // Two large elements make an infinite column norm.
        {1, 1e308, 3, 4, 1e308, 6, 7, 1e308, 9},
        {1e308, 1e308, 1e308, 1e308, 1e308, 1e308, 1e308, 1e308, 1e308},
    };
    for (const auto& a : matrices) {
        // Filled with markers again, because a failed call must leave both outputs as they were.
        double w[6] = {7, 7, 7, 7, 7, 7}, v[9];
        std::fill(std::begin(v), std::end(v), 7.0);
        // The error message goes to standard output, so capturing has to start before the call and
        // end before the checks.
        testing::internal::CaptureStdout();
        const int result = Eigen(3, a.data(), w, v);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        // The text is compared up to the line number but not including it, so the solver's source
        // can move without breaking the test.
        EXPECT_NE(out.find("ERROR: Error 290 - Contact tech support.\n     in file eigen_unsym at line "),
                  std::string::npos)
            << out;
        for (double x : w) EXPECT_EQ(x, 7);
        for (double x : v) EXPECT_EQ(x, 7);
    }
}

// The address checker ends the process where operator new would throw.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_CHECKED 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(QV_ADDRESS_CHECKED)
TEST(EigenTest, LackOfMemoryGivesZero)
{
    // 2^29 x 2^29 doubles need 2^61 bytes, beyond any address space, for the
    // copy alone; the solver asks
    // for its storage before it reads the matrix.
    const int n = 1 << 29;
    // The matrix has a single element although n claims 2^29 rows, so the call has to give up
    // before it reads beyond a[0].
    double a[1] = {1}, w[2] = {7, 7}, v[1] = {7};
    EXPECT_EQ(Eigen(n, a, w, v), 0);
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ(v[0], 7);
}
#endif

TEST(DeterminantTest, MatchesR)
{
    // det(A) in R for A = matrix(round(rnorm(n * n), 2), n) after set.seed(3),
    // written here by rows.
    const struct {
        int n;
        std::vector<double> a;
        double expected;
    } rows[] = {
        {1, {-0.96}, -0.95999999999999996},
        {2, {-0.29, -1.15, 0.26, 0.2}, 0.24100000000000005},
        {3, {0.03, -1.22, -1.13, 0.09, 1.27, -0.72, 1.12, -0.74, 0.25}, 2.6873689999999999},
        {4, {0.15, 1.22, -0.2, 1.16, -0.31, 0.2, -1.67, 1.01, -0.95, -0.58, -0.48, -0.07, -0.65, -0.94, -0.74, -1.14}, -1.1909769200000002},
        {5, {0.9, 0.71, 0.79, -2.27, 0.73, 0.85, 1.3, -0.31, -0.16, -0.81, 0.73, 0.04, 1.7, 1.13, 0.27, 0.74, -0.98, -0.79, -0.46, -1.74, -0.35, 0.79, 0.35, -0.9, -1.41}, -30.912670974299999},
        {6, {-0.45, 0.92, 0.96, 0.27, -0.16, -0.01, -1.04, 0.26, -1.29, 0.23, 1.74, 0.22, 1.36, 0.35, 0.19, 0.75, -0.35, -0.89, 0.92, 1.17, -0.03, 1.22, 0.69, 0.44, -0.79, -0.48, 0.47, 0.38, 1.22, -0.89, 0.57, -0.42, 1.02, -0.99, 0.79, -0.85}, -13.260689676227999},
        {7, {-0.99, 0.93, 0.61, -0.41, -0.05, 0.39, -1.63, -0.65, -0.21, 0.21, 1.62, -1.5, -0.66, 0.13, 1.05, 0.62, -1.9, -0.72, 0.37, -1.72, -2.4, -0.39, -0.41, -0.68, -0.45, 0.52, 1.16, 1.44, -0.07, 1.05, 0.48, 0.01, -0.48, 0.69, -0.88, -0.46, 0.6, -0.46, 0.22, 0.67, 0.14, -1.31, 0.54, 1.02, -0.28, 0.19, -0.76, 1.49, -0.88}, 12.662909126055549},
    };
    for (const auto& r : rows) {
        std::vector<double> copy = r.a;
        std::vector<double*> pointers(r.n);
        // Determinant takes an array of row pointers; these point into copy, which must therefore
        // not be resized while they are in use.
        for (int i = 0; i < r.n; ++i) pointers[i] = copy.data() + i * r.n;
        EXPECT_NEAR(Determinant(pointers.data(), r.n), r.expected, 1e-13 * std::fabs(r.expected)) << r.n;
        // The caller's matrix must come back unchanged to the bit, so any elimination has to work
        // on storage of its own.
        EXPECT_EQ(copy, r.a);
    }
}

TEST(DeterminantTest, SarrusAndEmpty)
{
    double r0[3] = {2, -3, 1}, r1[3] = {2, 0, -1}, r2[3] = {1, 4, 5};
    double* rows[3] = {r0, r1, r2};
    // 2*0*5 + (-3)(-1)(1) + 1*2*4 - 1*0*1 - (-3)*2*5 - 2*(-1)*4 = 49
    EXPECT_EQ(Determinant(rows, 3), 49);
    // A size of 0 or below gives 0, not the 1 that is the usual convention for an empty
    // determinant.
    EXPECT_EQ(Determinant(rows, 0), 0);
    EXPECT_EQ(Determinant(rows, -1), 0);
}

}  // namespace
