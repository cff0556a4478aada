// The matrix built-ins on the machine over the fake sheet: operands as
// values and ranges, the engine's results checked against R, the missing
// value, the named outputs of EIG( and SVD(, joining, the constructors and
// the matrix literal.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/formula/matrix_functions.h"
#include "app/formula/random_numbers.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;

// Workspace variables the named outputs create, by name.
std::map<std::u16string, ScriptVariable>& Added()
{
    static std::map<std::u16string, ScriptVariable> added;
    return added;
}
// The first use of a name creates an empty variable. Map entries do not move when others are
// added, so the returned pointer stays valid until FreeAdded.
ScriptVariable* FakeFindOrAdd(WideView name)
{
    ScriptVariable& v = Added()[std::u16string(name.view())];
    return &v;
}
// Records the stamp and the cell along with a copy of the matrix. Added() owns that copy, so it
// outlives the matrix the formula worked on.
bool FakeSetMatrix(ScriptVariable* variable, const MatrixValue* m, uint64_t stamp, int32_t column,
                   int32_t row)
{
    variable->kind = kVmMatrix;
    variable->state = stamp;
    variable->linkedColumn = column;
    variable->linkedRow = row;
    return CopyMatrixValue(&variable->matrix, m);
}
void FreeAdded()
{
    // The matrices are released before the entries go, since the pointers to them are lost with
    // the map's contents.
    for (auto& [name, v] : Added()) FreeMatrixValue(&v.matrix);
    Added().clear();
}

// With FixedUniform installed, every draw returns this number, which makes the choice of rows
// predictable.
double gUniform = 0.5;
double FixedUniform() { return gUniform; }

// Writes number cells from a row-major list, which must hold at least rows * cols values. For
// A44:B45 with {1, 2, -3, 1}, i = 1 and j = 0 take values[2], so -3 lands in A45.
void Fill(int32_t column, int32_t row, int32_t rows, int32_t cols, const std::vector<double>& values)
{
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) Sheet()[{column + j, row + i}] = Number(values[i * cols + j]);
}

class MatrixFunctionsTest : public MachineTest {
protected:
    void SetUp() override
    {
        // The base goes first because it clears the sheet and installs a variable service set of
        // two functions; the cells and the four-function set below would be lost the other way
        // round.
        MachineTest::SetUp();
        FreeAdded();
        SetScriptVariableServices({FakeFindVariable, FakeClearVariable, FakeFindOrAdd, FakeSetMatrix});
        // A30:C32, a general 3 x 3; D30:D32 and E30:F32 right-hand sides.
        Fill(0, 30, 3, 3, {4, -2, 1, 3, 6, -4, 2, 1, 8});
        Fill(3, 30, 3, 1, {1, 2, 3});
        Fill(4, 30, 3, 2, {1, 0, 2, 1, 0, 3});
        // A40:C42 symmetric; A44:B45 with complex eigenvalues.
        Fill(0, 40, 3, 3, {4, 1, 2, 1, 3, 0, 2, 0, 5});
        Fill(0, 44, 2, 2, {1, 2, -3, 1});
        // A50:B52 of rank 2; A60:B63 four cases of two variables.
        Fill(0, 50, 3, 2, {1, 2, 3, 4, 5, 6});
        Fill(0, 60, 4, 2, {1, 2, 2, 1, 3, 5, 4, 3});
        // A70:B71 with an empty cell at B70 (nothing in the sheet there)
        // and A72:B73 with a text at A73.
        Sheet()[{0, 70}] = Number(1);
        Sheet()[{0, 71}] = Number(3);
        Sheet()[{1, 71}] = Number(4);
        Fill(0, 72, 1, 2, {5, 6});
        Sheet()[{0, 73}] = Text(u"x");
        Sheet()[{1, 73}] = Number(8);
    }
    void TearDown() override
    {
        // The source is process-wide, so a fixed one left in place would feed the tests that
        // follow.
        SetUniformSourceForTesting(nullptr);
        FreeAdded();
        MachineTest::TearDown();
    }
};

std::string Name(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// The result as a matrix of the given shape, element by element within tol.
void ExpectMatrix(std::u16string_view text, int rows, int cols, const std::vector<double>& expected,
                  double tol = 0.0)
{
    // The assertions below guard the element loop: without the right kind and shape, o.matrix
    // could be shorter than expected. They leave this function alone, and the calling test
    // continues.
    const Outcome o = MachineTest::Run(text);
    ASSERT_EQ(o.kind, kVmMatrix) << Name(text);
    ASSERT_EQ(o.rows, rows) << Name(text);
    ASSERT_EQ(o.cols, cols) << Name(text);
    for (size_t k = 0; k < expected.size(); ++k) {
        // A tolerance of zero asks for equality, which is also how kErrorValue is checked as the
        // missing value. The comparison covers real parts only.
        if (tol == 0.0) {
            EXPECT_EQ(o.matrix[k], expected[k]) << Name(text) << " element " << k;
        } else {
            EXPECT_NEAR(o.matrix[k], expected[k], tol) << Name(text) << " element " << k;
        }
    }
}

struct NumberRow {
    const char16_t* text;
    uint8_t kind; // 0 a failure
    double value;
    double tol;
};

// For a failure the value and tolerance are ignored. A tolerance of zero demands the exact number.
// The kind check does not abort, so the remaining rows are still run.
void ExpectNumbers(const std::vector<NumberRow>& rows)
{
    for (const NumberRow& r : rows) {
        const Outcome o = MachineTest::Run(r.text);
        EXPECT_EQ(o.kind, r.kind) << Name(r.text);
        if (r.kind == kVmNumber) {
            EXPECT_NEAR(o.number, r.value, r.tol) << Name(r.text);
        }
    }
}

TEST_F(MatrixFunctionsTest, NumberAndComplexOperands)
{
    // A plain number is not treated alike everywhere: NROW and NCOL give 0 for it, NORM returns it
    // with its sign, MSUM refuses it. A complex number has its modulus as NORM, here sqrt(9 + 16)
    // = 5.
    ExpectNumbers({
        {u"NROW(7)", 1, 0, 0},
        {u"NCOL(7)", 1, 0, 0},
        {u"INV(4)", 1, 0.25, 0},
        {u"NORM(-3)", 1, -3, 0},
        {u"NORM(3+4i)", 1, 5, 0},
        {u"TRANSPOSE(5)", 1, 5, 0},
        {u"DETERM(2)", 1, 2, 0},
        {u"MSUM(5)", 0, 0, 0},
        {u"TRACE(3+4i)", 0, 0, 0},
        {u"NROW(\"a\")", 0, 0, 0},
        {u"INV(\"a\")", 0, 0, 0},
        {u"SOLVE(A30:C32, 1+2i)", 0, 0, 0},  // a complex second operand
        {u"KRON(B1, \"a\")", 0, 0, 0},
    });
    const Outcome o = Run(u"INV(0)");
    EXPECT_EQ(o.kind, 0);
    // The failure must also leave its math error code behind, which RunCode cleared before the
    // run.
    EXPECT_EQ(o.code, 2);
    const Outcome z = Run(u"INV(0+2i)");
    ASSERT_EQ(z.kind, kVmComplex);
    // 1 / (2i) = -0.5i, so the sign of the imaginary part turns over.
    EXPECT_DOUBLE_EQ(z.complex.im, -0.5);
}

TEST_F(MatrixFunctionsTest, ShapesIndexingAndDeletion)
{
    // Indices count from 1, and 0 in one position stands for the whole row or column; 0 in both is
    // refused. Deleting the last column is not a failure but gives the missing value as a number.
    ExpectNumbers({
        {u"NROW(A50:B52)", 1, 3, 0},
        {u"NCOL(A50:B52)", 1, 2, 0},
        {u"NROW(E1)", 1, 3, 0},
        {u"INDEX(B1, 2, 1)", 1, 3, 0},
        {u"INDEX(B1, 0, 0)", 0, 0, 0},
        {u"INDEX(B1, 3, 1)", 0, 0, 0},
        {u"INDEX(B1, 1, -1)", 0, 0, 0},
        {u"TRANSPOSE({5})", 1, 5, 0},        // a 1 x 1 literal is a number
        {u"CDEL(B1, 3)", 0, 0, 0},
        {u"RDEL(B1, 0)", 0, 0, 0},
        {u"CDEL(D30:D32, 1)", 1, kErrorValue, 0}, // no column left
    });
    ExpectMatrix(u"TRANSPOSE({1, 2, 3})", 3, 1, {1, 2, 3});
    ExpectMatrix(u"TRANSPOSE(A50:B52)", 2, 3, {1, 3, 5, 2, 4, 6});
    // B1 is {1, 2 | 3, 4}: row 0 with column 2 takes the whole second column, 2 and 4.
    ExpectMatrix(u"INDEX(B1, 0, 2)", 2, 1, {2, 4});
    ExpectMatrix(u"INDEX(B1, 1, 0)", 1, 2, {1, 2});
    ExpectMatrix(u"CDEL(A50:B52, 1)", 3, 1, {2, 4, 6});
    ExpectMatrix(u"RDEL(A50:B52, 2)", 2, 2, {1, 2, 5, 6});
    ExpectMatrix(u"DIAG(B1)", 2, 1, {1, 4});
    // A single row is spread over the diagonal of a new square matrix, while B1 and the 3 x 2
    // range have their diagonal taken out, the latter with min(3, 2) = 2 elements.
    ExpectMatrix(u"DIAG(F1)", 2, 2, {1, 0, 0, 2});
    ExpectMatrix(u"DIAG(A50:B52)", 2, 1, {1, 4});
}

TEST_F(MatrixFunctionsTest, ReductionsByColumnAndRow)
{
    // The cells of A50:B52 are 1 to 6, so the sum is 21 and the sum of squares 91. The trace of
    // A30:C32 is 4 + 6 + 8 = 18.
    ExpectNumbers({
        {u"MSUM(A50:B52)", 1, 21, 0},
        {u"MSSQ(A50:B52)", 1, 91, 0},
        {u"MMAX(A50:B52)", 1, 6, 0},
        {u"MMIN(A30:C32)", 1, -4, 0},
        {u"TRACE(A30:C32)", 1, 18, 0},
        {u"TRACE(A50:B52)", 0, 0, 0},     // not square
    });
    ExpectMatrix(u"CSUM(A50:B52)", 1, 2, {9, 12});
    ExpectMatrix(u"RSUM(A50:B52)", 3, 1, {3, 7, 11});
    // Squares are summed as they stand, without taking off the mean: 1 + 9 + 25 = 35 for the first
    // column.
    ExpectMatrix(u"CSSQ(A50:B52)", 1, 2, {35, 56});
    ExpectMatrix(u"RSSQ(A50:B52)", 3, 1, {5, 25, 61});
    ExpectMatrix(u"CMAX(A30:C32)", 1, 3, {4, 6, 8});
    ExpectMatrix(u"CMIN(A30:C32)", 1, 3, {2, -2, -4});
    ExpectMatrix(u"RMAX(A30:C32)", 3, 1, {4, 6, 8});
    ExpectMatrix(u"RMIN(A30:C32)", 3, 1, {-2, -4, 1});
    // The product of the transposed matrix with itself: off the diagonal 1*2 + 3*4 + 5*6 = 44, on
    // it the column sums of squares 35 and 56.
    ExpectMatrix(u"SSCP(A50:B52)", 2, 2, {35, 44, 44, 56});
}

// The missing value of empty and text cells: the algebra refuses it, the
// statistics skip it, the reshaping functions carry it.
TEST_F(MatrixFunctionsTest, MissingValues)
{
    const Outcome inverse = Run(u"INV(A70:B71)");
    EXPECT_EQ(inverse.kind, 0);
    // SOLVE and KRON are tried with the missing value in either operand, since a check on the
    // first alone would let the second through. G1 brings it in as a matrix element instead of an
    // empty cell.
    for (const char16_t* text :
         {u"DETERM(A70:B71)", u"SOLVE(A70:B71, A72:A73)", u"SOLVE(B1, A72:A73)",
          u"SOLVE(A70:B71, B1)", u"EIG(A70:B71)", u"SVD(A70:B71)", u"RANK(A70:B71)",
          u"PINV(A70:B71)", u"NORM(A70:B71)", u"TRACE(A70:B71)", u"SSCP(A70:B71)",
          u"KRON(A70:B71, B1)", u"KRON(B1, A72:B73)", u"HESSENBERG(A70:B71)",
          u"BALANCE(A72:B73)", u"INV(G1)", u"DETERM(G1)"})
        EXPECT_EQ(Run(text).kind, 0) << Name(text);
    // The numbers present are 1, 3, 4, 5, 6 and 8, which add up to 27. Neither MMAX nor MMIN may
    // take the missing value for an extreme, and NROW still counts its rows.
    ExpectNumbers({
        {u"MSUM(A70:B73)", 1, 27, 0},
        {u"MMAX(A70:B71)", 1, 4, 0},
        {u"MMIN(A72:B73)", 1, 5, 0},
        {u"NROW(A70:B73)", 1, 4, 0},
        {u"INDEX(A70:B71, 1, 2)", 1, kErrorValue, 0},
    });
    ExpectMatrix(u"CSUM(A70:B71)", 1, 2, {4, 4});
    // The first row has just the 1 to add, the second 3 + 4 = 7.
    ExpectMatrix(u"RSUM(A70:B71)", 2, 1, {1, 7});
    ExpectMatrix(u"TRANSPOSE(A70:B71)", 2, 2, {1, 3, kErrorValue, 4});
    ExpectMatrix(u"RDEL(A70:B71, 2)", 1, 2, {1, kErrorValue});
    ExpectMatrix(u"RBIND(G1, B1)", 4, 2, {1, kErrorValue, 3, 4, 1, 2, 3, 4});
    // The transposed range is {1, 3 | missing, 4}; the missing value keeps its place in the second
    // row when B1 is set beside it.
    ExpectMatrix(u"CBIND(TRANSPOSE(A70:B71), B1)", 2, 4, {1, 3, 1, 2, kErrorValue, 4, 3, 4});
    // R: cov(cbind(c(1,3,5,NA), c(NA,4,6,8)), use = "pairwise.complete.obs")
    ExpectMatrix(u"MCOV(A70:B73)", 2, 2, {4, 2, 2, 4}, 1e-12);
}

TEST_F(MatrixFunctionsTest, InverseOfRangeWithEmptyCellFails)
{
    Sheet()[{0, 1}] = Number(1);
    // This replaces the matrix that SetUp put in B1, so A1:B2 becomes a range of plain numbers
    // with B2 left out.
    Sheet()[{1, 1}] = Number(2);
    Sheet()[{0, 2}] = Number(3);
    Sheet().erase({1, 2});
    EXPECT_EQ(Run(u"INV(A1:B2)").kind, 0);
    // A cell that exists with an empty text must be refused just as the absent one was.
    Sheet()[{1, 2}] = Text(u"");
    EXPECT_EQ(Run(u"INV(A1:B2)").kind, 0);
    // R: as.vector(t(solve(matrix(c(1,2,3,4),2,byrow=TRUE))))
    Sheet()[{1, 2}] = Number(4);
    // The determinant is 1*4 - 2*3 = -2, and {4, -2 | -3, 1} divided by it gives these values.
    ExpectMatrix(u"INV(A1:B2)", 2, 2, {-2, 1, 1.5, -0.5}, 1e-15);
}

// Expected values from R 4.x, each with the call that gave it; A is A30:C32,
// S is A40:C42, X is A50:B52.
TEST_F(MatrixFunctionsTest, AlgebraAgainstR)
{
    // R: as.vector(t(solve(A)))
    ExpectMatrix(u"INV(A30:C32)", 3, 3,
                 {0.1977186311787072215, 0.0646387832699619747, 0.0076045627376425916,
                  -0.1216730038022813681, 0.1140684410646387870, 0.0722433460076045836,
                  -0.0342205323193916361, -0.0304182509505703455, 0.1140684410646388008},
                 1e-15);
    // R: solve(A, b)
    ExpectMatrix(u"SOLVE(A30:C32, D30:D32)", 3, 1,
                 {0.34980988593155893, 0.32319391634980987, 0.24714828897338403}, 1e-15);
    // R: as.vector(t(solve(A, B2)))
    ExpectMatrix(u"SOLVE(A30:C32, E30:F32)", 3, 2,
                 {0.326996197718631199, 0.087452471482889718, 0.106463878326996192,
                  0.330798479087452468, -0.095057034220532327, 0.311787072243346064},
                 1e-15);
    // R: as.vector(t(kronecker(matrix(c(1,2,3,4),2,byrow=TRUE), matrix(c(0,5,6,7),2,byrow=TRUE))))
    ExpectMatrix(u"KRON(B1, {0, 5 | 6, 7})", 4, 4,
                 {0, 5, 0, 10, 6, 7, 12, 14, 0, 15, 0, 20, 18, 21, 24, 28});
    // R: as.vector(t(MASS::ginv(X)))
    ExpectMatrix(u"PINV(A50:B52)", 2, 3,
                 {-1.33333333333333370, -0.33333333333333293, 0.66666666666666652,
                  1.08333333333333370, 0.33333333333333298, -0.41666666666666652},
                 1e-13);
    // R: as.vector(t(MASS::ginv(matrix(1:9, 3, byrow=TRUE))))
    ExpectMatrix(u"PINV(M)", 3, 3,
                 {-6.3888888888888828e-01, -1.6666666666666610e-01, 3.0555555555555514e-01,
                  -5.5555555555555601e-02, 3.4694469519536142e-17, 5.5555555555555580e-02,
                  5.2777777777777724e-01, 1.6666666666666616e-01, -1.9444444444444398e-01},
                 1e-12);
    // R: as.vector(cov(C)), as.vector(cor(C)) for C = A60:B63
    ExpectMatrix(u"MCOV(A60:B63)", 2, 2,
                 {1.6666666666666667, 1.1666666666666667, 1.1666666666666667, 2.9166666666666665},
                 1e-14);
    // The covariance divided by both standard deviations: 1.16667 / sqrt(1.66667 * 2.91667) =
    // 0.52915.
    ExpectMatrix(u"MCOR(A60:B63)", 2, 2, {1, 0.52915026221291817, 0.52915026221291817, 1}, 1e-14);
    // The exact determinant is 4*52 + 2*32 - 9 = 263; the tolerance allows for rounding in the
    // elimination. M has rank 2 because its third row is twice the second minus the first. NORM of
    // the column 1, 2, 3 is sqrt(14).
    ExpectNumbers({
        {u"DETERM(A30:C32)", 1, 262.99999999999983, 1e-11},  // R: det(A)
        {u"NORM(A30:C32)", 1, 9.385549506960281, 1e-12},      // R: norm(A, "2")
        {u"RANK(M)", 1, 2, 0},                                 // R: qr(M)$rank
        {u"RANK(A30:C32)", 1, 3, 0},
        {u"NORM(D30:D32)", 1, 3.7416573867739413, 1e-15},      // R: sqrt(sum(b^2))
        {u"INV({1, 2 | 2, 4})", 0, 0, 0},                      // singular
        {u"INV(A50:B52)", 0, 0, 0},                            // not square
        {u"SOLVE(A30:C32, A50:B51)", 0, 0, 0},                 // rows differ
    });
}

// Takes its list by value, so the caller's order is kept; largest first is the order in which the
// R values are written here.
std::vector<double> Sorted(std::vector<double> v, bool decreasing = true)
{
    std::sort(v.begin(), v.end());
    if (decreasing) std::reverse(v.begin(), v.end());
    return v;
}

TEST_F(MatrixFunctionsTest, EigenvaluesAndNamedVectors)
{
    // R: eigen(S)$values
    const std::vector<double> values = {6.6690790882822881, 3.4760236029181351, 1.8548973087995770};
    Outcome o = Run(u"EIG(A40:C42)");
    ASSERT_EQ(o.kind, kVmMatrix);
    ASSERT_EQ(o.rows, 3);
    ASSERT_EQ(o.cols, 1);
    // Sorted before the comparison, so the test does not depend on the order in which the engine
    // delivers eigenvalues.
    const std::vector<double> got = Sorted(o.matrix);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], values[k], 1e-12);
    // Without a name in the formula nothing may be stored in the workspace.
    EXPECT_TRUE(Added().empty());

    // R: eigen(S)$vectors, each column up to its sign.
    const double vectors[3][3] = {{-0.63117896877648327, 0.37436195478307038, 0.67931306198633745},
                                  {-0.17202653679290814, 0.78643569875137942, -0.59323331191738327},
                                  {-0.75632002486599104, -0.49129626351156780, -0.43198148275855403}};
    o = Run(u"EIG(A40:C42, V )"); // blanks around a name are kept as filler
    ASSERT_EQ(o.kind, kVmMatrix);
    // Asked with count first, because the subscript below would itself create a missing entry. The
    // key also shows that the blanks are not part of the name.
    ASSERT_EQ(Added().count(u"V"), 1u);
    const ScriptVariable& v = Added()[u"V"];
    ASSERT_NE(v.matrix, nullptr);
    ASSERT_EQ(v.matrix->rows, 3);
    ASSERT_EQ(v.matrix->cols, 3);
    for (int k = 0; k < 3; ++k) {
        // Column k of V belongs to eigenvalue k of the result.
        int r = 0;
        while (r < 3 && std::fabs(values[r] - o.matrix[k]) > 1e-9) ++r;
        // r stays 3 when no R value lies within 1e-9, and would then index past the reference
        // vectors.
        ASSERT_LT(r, 3);
        // The engine does not scale its vectors to unit length; R does.
        double length = 0.0;
        for (int i = 0; i < 3; ++i) {
            // Elements are row-major, so i * 3 + k is row i of column k.
            const ComplexNumber e = ElementAsComplex(v.matrix, static_cast<uint64_t>(i) * 3 + k);
            EXPECT_EQ(e.im, 0.0);
            length += e.re * e.re;
        }
        length = std::sqrt(length);
        double sign = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double e = ElementAsComplex(v.matrix, static_cast<uint64_t>(i) * 3 + k).re / length;
            // The sign is settled by the first component and then kept, so a column may be flipped
            // as a whole but not component by component.
            if (sign == 0.0) sign = e * vectors[i][r] < 0 ? -1.0 : 1.0;
            EXPECT_NEAR(e, sign * vectors[i][r], 1e-12);
        }
    }

    // R: eigen(matrix(c(1,2,-3,1),2,byrow=TRUE))$values: 1 +- 2.4494897427831783i
    o = Run(u"EIG(A44:B45,W)");
    ASSERT_EQ(o.kind, kVmMatrix);
    ASSERT_EQ(VmResultMatrix->kind, kComplexMatrixKind);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(ComplexElements(VmResultMatrix)[k].re, 1.0, 1e-14);
        // The eigenvalues solve (1 - x)^2 + 6 = 0, which gives 1 +- i sqrt(6). The absolute value
        // leaves open which of the pair comes first.
        EXPECT_NEAR(std::fabs(ComplexElements(VmResultMatrix)[k].im), 2.4494897427831783, 1e-14);
    }
    // Each stored column is an eigenvector of its eigenvalue: A w = lambda w.
    const MatrixValue* w = Added()[u"W"].matrix;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->kind, kComplexMatrixKind);
    // The same numbers that SetUp puts in A44:B45; the two must be changed together.
    const double a[2][2] = {{1, 2}, {-3, 1}};
    for (int k = 0; k < 2; ++k) {
        // Read from the global result, which still belongs to the last EIG run because no formula
        // has run since.
        const ComplexNumber lambda = ComplexElements(VmResultMatrix)[k];
        for (int i = 0; i < 2; ++i) {
            double re = 0, im = 0;
            for (int j = 0; j < 2; ++j) {
                // The matrix is real, so the real and imaginary parts of the product can be summed
                // apart.
                re += a[i][j] * ComplexElements(w)[j * 2 + k].re;
                im += a[i][j] * ComplexElements(w)[j * 2 + k].im;
            }
            const ComplexNumber x = ComplexElements(w)[i * 2 + k];
            // The two parts of lambda * x written out. The equation holds for any scaling of the
            // vector, so no unit length is needed here.
            EXPECT_NEAR(re, lambda.re * x.re - lambda.im * x.im, 1e-12);
            EXPECT_NEAR(im, lambda.re * x.im + lambda.im * x.re, 1e-12);
        }
    }

    EXPECT_EQ(Run(u"EIG(A50:B52)").kind, 0); // not square
    // Without the workspace service a named output cannot be kept.
    SetScriptVariableServices({FakeFindVariable, FakeClearVariable});
    // The whole call fails, eigenvalues included, while the same call without a name still works
    // under these services.
    EXPECT_EQ(Run(u"EIG(A40:C42,V)").kind, 0);
    EXPECT_EQ(Run(u"EIG(A40:C42)").kind, kVmMatrix);
}

TEST_F(MatrixFunctionsTest, SingularValuesAndNamedFactors)
{
    // R: svd(A)$d and svd(X)$d
    Outcome o = Run(u"SVD(A30:C32)");
    ASSERT_EQ(o.kind, kVmMatrix);
    ASSERT_EQ(o.cols, 1);
    // Sorted as for the eigenvalues, so the order of the engine's values does not matter.
    std::vector<double> d = Sorted(o.matrix);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_NEAR(d[0], 9.3855495069602792, 1e-12);
    EXPECT_NEAR(d[1], 6.7636560776035273, 1e-12);
    EXPECT_NEAR(d[2], 4.1429961279603544, 1e-12);

    o = Run(u"SVD(A50:B52, U,W)");
    ASSERT_EQ(o.kind, kVmMatrix);
    // With named factors the result is a square diagonal matrix instead of a column, so the
    // singular values sit at elements 0 and 3 of the 2 x 2 result.
    ASSERT_EQ(o.rows, 2);
    ASSERT_EQ(o.cols, 2);
    d = Sorted({o.matrix[0], o.matrix[3]});
    EXPECT_NEAR(d[0], 9.52551809156510743, 1e-12);
    EXPECT_NEAR(d[1], 0.51430058065864426, 1e-12);
    EXPECT_EQ(o.matrix[1], 0.0);
    const MatrixValue* u = Added()[u"U"].matrix;
    const MatrixValue* w = Added()[u"W"].matrix;
    ASSERT_NE(u, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(u->rows, 3);
    ASSERT_EQ(u->cols, 2);
    ASSERT_EQ(w->rows, 2);
    ASSERT_EQ(w->cols, 2);
    // U S W gives X back.
    const double x[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            double sum = 0;
            // k * 3 steps along the diagonal of the 2 x 2 result. W is read as row k, column j, so
            // it already is the transposed right factor. The product is the same whatever signs or
            // order the engine picks, which spares the test from fixing them.
            for (int k = 0; k < 2; ++k) sum += RealElements(u)[i * 2 + k] * o.matrix[k * 3] * RealElements(w)[k * 2 + j];
            EXPECT_NEAR(sum, x[i][j], 1e-12);
        }
}

TEST_F(MatrixFunctionsTest, ResampleAndSubsample)
{
    // The seed makes the draws repeatable, though the checks in this loop hold for any draw.
    SeedRandom(12345);
    // Every row drawn is a row of A; the full subsample has each once.
    for (const char16_t* text : {u"SUBSAMPLE(A30:C32, NROW(A30:C32))", u"RESAMPLE(A30:C32)"}) {
        const Outcome o = Run(text);
        ASSERT_EQ(o.kind, kVmMatrix) << Name(text);
        ASSERT_EQ(o.rows, 3);
        ASSERT_EQ(o.cols, 3);
        std::vector<int> seen(3, 0);
        // The first column of A has three different values, so the first element of a drawn row is
        // enough to tell which row it is.
        const double first[3] = {4, 3, 2};
        for (int i = 0; i < 3; ++i) {
            int r = 0;
            while (r < 3 && first[r] != o.matrix[i * 3]) ++r;
            ASSERT_LT(r, 3);
            ++seen[r];
        }
        // The first letter separates the two formulas. Drawing with replacement may repeat a row
        // and leave another out, so the counts are checked for SUBSAMPLE alone.
        if (text[0] == u'S') {
            EXPECT_EQ(seen, std::vector<int>({1, 1, 1}));
        }
    }
    // Draws of 0.5 against p = 2/3 take the first two of three rows; draws
    // of 0.25 against p = 1/3 take the first row, and for a single row the
    // first elements.
    SetUniformSourceForTesting(FixedUniform);
    gUniform = 0.5;
    ExpectMatrix(u"SUBSAMPLE(A50:B52, 2)", 2, 2, {1, 2, 3, 4});
    gUniform = 0.25;
    ExpectMatrix(u"SUBSAMPLE(A50:B52, 1)", 1, 2, {1, 2});
    ExpectMatrix(u"SUBSAMPLE(TRANSPOSE(D30:D32), 2)", 1, 2, {1, 2});
    // The sample size must lie between 1 and the number of rows, here 3, and a plain number cannot
    // be resampled.
    ExpectNumbers({
        {u"SUBSAMPLE(A50:B52, 0)", 0, 0, 0},
        {u"SUBSAMPLE(A50:B52, 4)", 0, 0, 0},
        {u"RESAMPLE(5)", 0, 0, 0},
    });
}

TEST_F(MatrixFunctionsTest, Joining)
{
    // The result is row-major, so the rows of both matrices are interleaved: 1, 2 of B1, then 5, 6
    // of C1.
    ExpectMatrix(u"CBIND(B1, C1)", 2, 4, {1, 2, 5, 6, 3, 4, 7, 8});
    ExpectMatrix(u"RBIND(B1, F1)", 3, 2, {1, 2, 3, 4, 1, 2});
    // A plain number joins as a 1 x 1 matrix, which fits beside the single row of F1.
    ExpectMatrix(u"CBIND(1, F1)", 1, 3, {1, 1, 2});
    ExpectMatrix(u"CBIND(A50:A52, D30:D32, 7*ONES(3, 1))", 3, 3, {1, 1, 7, 3, 2, 7, 5, 3, 7});
    // A complex cell makes the joined matrix complex.
    const Outcome z = Run(u"CBIND(L4:L4, 5)");
    ASSERT_EQ(z.kind, kVmMatrix);
    ASSERT_EQ(VmResultMatrix->kind, kComplexMatrixKind);
    EXPECT_EQ(ComplexElements(VmResultMatrix)[0].im, 2.0);
    // The real 5 is converted along with the rest and becomes a complex element.
    EXPECT_EQ(ComplexElements(VmResultMatrix)[1].re, 5.0);
    // A text cell of a range piece is carried as the missing value.
    ExpectMatrix(u"CBIND(A72:B73, A72:B73)", 2, 4, {5, 6, 5, 6, kErrorValue, 8, kErrorValue, 8});
    // The first two pairs differ in row count (2 and 1) and column count (2 and 3). In the last
    // formula the failure happens with the 1 of the sum still pending, and RunCode's depth check
    // makes sure it is cleared away.
    for (const char16_t* text : {u"CBIND(B1, F1)", u"RBIND(B1, E1)", u"CBIND(B1, \"a\")",
                                 u"1+CBIND(\"a\", B1, C1)"})
        EXPECT_EQ(Run(text).kind, 0) << Name(text);
}

TEST_F(MatrixFunctionsTest, Constructors)
{
    ExpectMatrix(u"ZERO(2, 3)", 2, 3, {0, 0, 0, 0, 0, 0});
    // One number gives a square matrix; a matrix argument, as in the next lines, lends its shape
    // and not its values.
    ExpectMatrix(u"ONES(2)", 2, 2, {1, 1, 1, 1});
    ExpectMatrix(u"ONES(B1)", 2, 2, {1, 1, 1, 1});
    ExpectMatrix(u"ZERO(F1)", 1, 2, {0, 0});
    ExpectMatrix(u"MAKE(2, 2, 7)", 2, 2, {7, 7, 7, 7});
    // Without a third argument the fill value is 0.
    ExpectMatrix(u"MAKE(1, 3)", 1, 3, {0, 0, 0});
    ExpectMatrix(u"UNIT(3)", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    // The size is cut to a whole number, not rounded: 2.9 gives 2.
    ExpectMatrix(u"UNIT(2.9)", 2, 2, {1, 0, 0, 1});
    ExpectMatrix(u"UNIT(B1)", 2, 2, {1, 0, 0, 1});
    // Both ends are included, so the step is (1 - 0) / (5 - 1) = 0.25. A length of 1 would make
    // the divisor 0, and it is refused below.
    ExpectMatrix(u"CVEC(0, 1, 5)", 5, 1, {0, 0.25, 0.5, 0.75, 1});
    ExpectMatrix(u"RVEC(1, 2, 3)", 1, 3, {1, 1.5, 2});
    // Rows and columns of a magic square of order n add up to n(n^2 + 1) / 2: 15 for 3 and 34 for
    // 4.
    ExpectMatrix(u"RSUM(MAGIC(3))", 3, 1, {15, 15, 15});
    ExpectMatrix(u"CSUM(MAGIC(4))", 1, 4, {34, 34, 34, 34});
    const Outcome r = Run(u"MRND(2, 3)");
    ASSERT_EQ(r.kind, kVmMatrix);
    ASSERT_EQ(r.matrix.size(), 6u);
    // The elements are random, so the test holds them to the range, with 0 allowed and 1 not.
    for (double x : r.matrix) EXPECT_TRUE(x >= 0.0 && x < 1.0);
    // Bad sizes end in two ways that formulas can tell apart: ZERO, ONES and MAGIC give the
    // missing value as a number for a size of 0, while MAKE, UNIT and MRND fail. A text as the
    // sole argument of ZERO also gives the missing value, but as the second argument it is a
    // failure.
    ExpectNumbers({
        {u"ZERO(0)", 1, kErrorValue, 0},
        {u"ONES(2, 0)", 1, kErrorValue, 0},
        {u"ZERO(\"a\")", 1, kErrorValue, 0},
        {u"MAGIC(0)", 1, kErrorValue, 0},
        {u"UNIT(1)", 1, 1, 0},
        {u"ZERO(1+2i)", 0, 0, 0},
        {u"ZERO(2, \"a\")", 0, 0, 0},
        {u"MAKE(2, 0)", 0, 0, 0},
        {u"MAKE(0, 2)", 0, 0, 0},
        {u"MAKE(2, 2, \"a\")", 0, 0, 0},
        {u"UNIT(0)", 0, 0, 0},
        {u"UNIT(F1)", 0, 0, 0},       // not square
        {u"UNIT(\"a\")", 0, 0, 0},
        {u"MRND(0, 2)", 0, 0, 0},
        {u"CVEC(0, 1, 1)", 0, 0, 0},
        {u"RVEC(0, \"a\", 3)", 0, 0, 0},
    });
}

// Sizes from a formula that would need 2^31 bytes or more, or do not fit
// 32 bits, are refused before anything is allocated.
TEST_F(MatrixFunctionsTest, OversizedRequestsFail)
{
    // An element takes 8 bytes, so 16384 * 16384 = 2^28 elements need exactly 2^31 bytes and mark
    // the boundary. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the product has to be
    // formed in a wider type. 3000000000 already exceeds a signed 32-bit size.
    for (const char16_t* text :
         {u"MAKE(100000, 100000)", u"MAKE(2147483647, 2147483647)", u"MAKE(3000000000, 1)",
          u"ZERO(1E12)", u"ONES(16384, 16384)", u"UNIT(16384)", u"MAGIC(20000)",
          u"MRND(268435456, 1)", u"CVEC(0, 1, 268435456)", u"RVEC(0, 1, 1E10)",
          u"1+ZERO(65536, 65536)"})
        EXPECT_EQ(Run(text).kind, 0) << Name(text);
    // An ordinary size has to pass still, so the limit does not refuse too much.
    ExpectNumbers({{u"NROW(ZERO(1000, 2))", 1, 1000, 0}});
}

TEST_F(MatrixFunctionsTest, MatrixLiteral)
{
    // The longest row sets the width, and shorter rows are filled with the missing value at the
    // end; the next line has the short row first.
    ExpectMatrix(u"{1, 2 | 3}", 2, 2, {1, 2, 3, kErrorValue});
    ExpectMatrix(u"{1 | 2, 3}", 2, 2, {1, kErrorValue, 2, 3});
    ExpectMatrix(u"{1, \"a\", 2*3}", 1, 3, {1, kErrorValue, 6});
    ExpectMatrix(u"{B1, 5}", 1, 2, {kErrorValue, 5}); // a matrix element is dropped
    // A range standing alone becomes the matrix itself, unlike the last case of this test, where
    // it is one element among others and fails.
    ExpectMatrix(u"{A50:B51}", 2, 2, {1, 2, 3, 4});
    ExpectMatrix(u"{A70:B71}", 2, 2, {1, kErrorValue, 3, 4});
    // Weight (D) and Height (E) hold numbers together in rows 10 and 30..32.
    ExpectMatrix(u"{Weight,Height}", 4, 2, {30, 40, 1, 1, 2, 2, 3, 0});
    // With one column named, rows 5 and 9 count as well, since no Height is needed there. The
    // values come in row order: 35, 39, 30, then 1, 2, 3. The matrix in D1 is not a number and is
    // left out.
    ExpectMatrix(u"{Weight}", 6, 1, {35, 39, 30, 1, 2, 3});
    const Outcome z = Run(u"{1, 2+3i}");
    ASSERT_EQ(z.kind, kVmMatrix);
    // One complex element turns the whole literal complex.
    ASSERT_EQ(VmResultMatrix->kind, kComplexMatrixKind);
    EXPECT_EQ(ComplexElements(VmResultMatrix)[1].im, 3.0);
    EXPECT_EQ(Run(u"{1, A1:B2}").kind, 0);
}

TEST_F(MatrixFunctionsTest, ColumnLiteralWithoutCompleteRowsIsMissing)
{
    Sheet().clear();
    Sheet()[{3, 10}] = Number(1);
    Sheet()[{4, 11}] = Number(1);
    // Row 10 has a number beside a text and row 11 a number beside an empty cell, so no row is
    // complete.
    Sheet()[{4, 10}] = Text(u"x");
    const Outcome o = Run(u"{Weight,Height}");
    // The outcome is a number holding the missing value, not a failure and not a matrix without
    // rows.
    EXPECT_EQ(o.kind, kVmNumber);
    EXPECT_EQ(o.number, kErrorValue);
}

TEST_F(MatrixFunctionsTest, CellRangeReading)
{
    // The block B80:C81 holds 2 and a text, then 1 - i and 4. The complex cell comes after the
    // first row, so values already read have to be carried over into the complex matrix.
    Sheet()[{1, 80}] = Number(2);
    Sheet()[{2, 80}] = Text(u"t");
    FakeCell z;
    z.kind = kVmComplex;
    z.complex = {1.0, -1.0};
    Sheet()[{1, 81}] = z;
    Sheet()[{2, 81}] = Number(4);
    MatrixValue* m = MatrixFromCellRange(2, 81, 1, 80); // corners in any order
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->kind, kComplexMatrixKind);
    EXPECT_EQ(ComplexElements(m)[0].re, 2.0);
    EXPECT_EQ(ComplexElements(m)[1].re, kErrorValue);
    // In a complex matrix the missing value fills both parts, so a check of either one finds it.
    EXPECT_EQ(ComplexElements(m)[1].im, kErrorValue);
    EXPECT_EQ(ComplexElements(m)[2].im, -1.0);
    EXPECT_EQ(ComplexElements(m)[3].re, 4.0);
    // The caller owns the matrix it gets back and must free it before the pointer is used again.
    FreeMatrixValue(&m);
    // Without a complex cell the matrix stays real.
    m = MatrixFromCellRange(1, 80, 2, 80);
    ASSERT_NE(m, nullptr);
    // The text in C80 does not matter here: the missing value fits a real matrix, and only a
    // complex cell changes the kind.
    EXPECT_EQ(m->kind, kRealMatrixKind);
    FreeMatrixValue(&m);
    // A whole-sheet range is refused, not allocated.
    EXPECT_EQ(MatrixFromCellRange(0, 0, kSheetColumns - 1, kSheetRows - 1), nullptr);
}

} // namespace
