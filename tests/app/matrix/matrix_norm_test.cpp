// Euclidean lengths and spectral norms of matrix values against R's norm,
// including rank-deficient matrices whose zero eigenvalue of A^T A comes out
// of the iteration with a rounding error.
#include "app/formula/checked_math.h"
#include "app/matrix/matrix_norm.h"
#include "matrix_value_fixtures.h"
#include "test_matrices.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using matrix_test::ComplexValue;
using matrix_test::MatrixValueFixture;
using matrix_test::RandomMatrix;
using matrix_test::RealValue;

using MatrixNormTest = MatrixValueFixture;

// Makes a new real matrix from elements given row by row, each multiplied by scale; the caller
// frees it. The list must not hold more than rows x cols elements, since the loop runs over the
// list and not over the matrix.
MatrixValue* Scaled(int32_t rows, int32_t cols, const std::vector<double>& v, double scale)
{
    MatrixValue* m = NewZeroMatrix(rows, cols);
    for (size_t k = 0; k < v.size(); ++k) RealElements(m)[k] = scale * v[k];
    return m;
}

TEST_F(MatrixNormTest, SpectralNormsAgreeWithR)
{
    struct Case
    {
        const char* what;
        int32_t rows, cols;
        std::vector<double> elements;
        double norm; // at scale 1
        // R's own norm of the matrix times 1e6, listed apart because its last digits can differ
        // from those of norm times 1e6.
        double scaledNorm;
    };
    // Yields the elements row by row, the order in which Scaled stores them, so random and literal
    // cases go through the same path.
    const auto random = [](uint64_t seed, uint32_t r, uint32_t c) {
        return RandomMatrix(seed, r, c).v;
    };
    // Full rank: R: norm(random_matrix(6000 + 10 r + c, r, c), "2"), the
    // generator of data/reference_values.R, and the same of 1e6 times it.
    // Rank 2: the R product random_matrix(6100 + 10 r + c, r, 2) %*%
    // random_matrix(6200 + 10 r + c, 2, c), its elements as R printed them.
    const Case cases[] = {
        {"3 x 3", 3, 3, random(6033, 3, 3), 0.92496160700485386, 924961.6070048539},
        {"4 x 3", 4, 3, random(6043, 4, 3), 0.82760094765575221, 827600.94765575207},
        {"3 x 4", 3, 4, random(6034, 3, 4), 0.84551448814351693, 845514.48814351717},
        {"3 x 3 of rank 2", 3, 3,
         {0.26286502892640934, -0.11681464186421744, -0.024648189038293744, 0.2749495778172506,
          -0.044145877233880887, 0.039355471962167182, 0.11768880862575483, 0.07527288179821115,
          0.095445619943142171},
         0.40942730338725009, 409427.30338724999},
        {"4 x 3 of rank 2", 4, 3,
         {0.27210027783424912, 0.34107497202413339, -0.098488313680841683, -0.080979597583037605,
          -0.051494071491637525, -0.052626814046969735, -0.066587555048132741,
          0.098778852392832794, -0.27447678567899164, -0.18889171230404173,
          -0.051663089626639888, -0.23490203719462888},
         0.47629156786995347, 476291.56786995346},
        {"3 x 4 of rank 2", 3, 4,
         {0.12313968839994999, 0.39644768759213622, -0.053474913950590661, -0.037018256532924967,
          -0.14074783067888275, -0.25787015063817492, 0.0097490503699954462,
          -0.041296239546617569, -0.13039029174812411, -0.44263525845091378,
          0.062633639360058335, 0.048979222021725416},
         0.69010387407268503, 690103.87407268514},
    };
    for (const Case& c : cases) {
        // Scaling A by 1e6 scales A^T A by 1e12, and the rounding error in an eigenvalue that
        // should be 0 grows along with it. The rank 2 cases must succeed at both scales, which a
        // fixed cut-off for small eigenvalues could miss.
        for (double scale : {1.0, 1e6}) {
            const double expected = scale == 1.0 ? c.norm : c.scaledNorm;
            MatrixValue* a = Scaled(c.rows, c.cols, c.elements, scale);
            double norm = 0;
            EXPECT_TRUE(MatrixNorm(a, &norm)) << c.what << " scale " << scale;
            // Relative again: for the first case the margin is about 9.2e-13 at scale 1 and 9.2e-7
            // at scale 1e6.
            EXPECT_NEAR(norm, expected, 1e-12 * expected) << c.what << " scale " << scale;
            FreeMatrixValue(&a);
        }
    }
}

TEST_F(MatrixNormTest, VectorsSmallMatricesAndRefusals)
{
    struct Case
    {
        const char* what;
        MatrixValue* a;
        bool ok;
        double norm;
    };
    // Rows and columns give the Euclidean length, sqrt(9 + 16) = 5, and the 1 x 1 case gives the
    // absolute value. The complex row is refused for its kind, even though its imaginary parts are
    // all 0.
    const Case cases[] = {
        {"row", RealValue(1, 2, {3, 4}), true, 5},
        {"column", RealValue(2, 1, {3, 4}), true, 5},
        {"1 x 1", RealValue(1, 1, {-2}), true, 2},
        {"identity", RealValue(2, 2, {1, 0, 0, 1}), true, 1},
        {"zero", RealValue(2, 2, {0, 0, 0, 0}), true, 0},
        {"marker", RealValue(2, 2, {1, 2, kErrorValue, 4}), false, 0},
        {"complex", ComplexValue(1, 2, {{3, 0}, {4, 0}}), false, 0},
        {"nil", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        MatrixValue* a = c.a;
        // A refusal must overwrite this with 0. The zero matrix stores 0 as well, but returns
        // true.
        double norm = 99;
        EXPECT_EQ(MatrixNorm(a, &norm), c.ok) << c.what;
        // Exact comparison is possible because the successful cases were given whole-number norms.
        EXPECT_EQ(norm, c.norm) << c.what;
        FreeMatrixValue(&a);
    }
    MatrixValue* a = RealValue(2, 2, {1, 2, 3, 4});
    double norm = 0;
    EXPECT_TRUE(MatrixNorm(a, &norm));
    // A^T A is (10, 14; 14, 20) with the larger eigenvalue 15 + sqrt(221), about 29.866, whose
    // root is the norm. The tolerance of 5.5e-15 is some six units in the last place.
    EXPECT_NEAR(norm, 5.4649857042190426, 1e-15 * 5.5); // R: norm(matrix(1:4, 2, byrow = TRUE), "2")
    FreeMatrixValue(&a);
}

TEST_F(MatrixNormTest, AnOverflowingProductFailsTheNorm)
{
    // A^T A overflows to infinities, which the iteration cannot deflate.
    MatrixValue* a = RealValue(2, 2, {1e200, 1, 1, 1e200});
    // The diagonal of the product needs 1e400, beyond the largest double of about 1.8e308, while
    // the off-diagonal 2e200 stays finite. The call must then return false and replace the 99 with
    // 0.
    double norm = 99;
    EXPECT_FALSE(MatrixNorm(a, &norm));
    EXPECT_EQ(norm, 0);
    FreeMatrixValue(&a);
}

} // namespace
