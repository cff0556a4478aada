// Deleting rows and columns, joining pieces, random, filled, identity and
// diagonal matrix values.
#include "app/formula/random_numbers.h"
#include "app/matrix/matrix_value_building.h"
#include "matrix_value_fixtures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace matrix_test;

using MatrixValueBuildingTest = MatrixValueFixture;

struct Shape
{
    int32_t rows, cols;
};

// Maps nil to -1 x -1, a shape no matrix has, so one table column can describe both results and
// refusals, and nil stays distinct from an empty matrix.
Shape ShapeOf(const MatrixValue* m)
{
    return m == nullptr ? Shape{-1, -1} : Shape{m->rows, m->cols};
}

bool operator==(Shape a, Shape b)
{
    return a.rows == b.rows && a.cols == b.cols;
}

TEST_F(MatrixValueBuildingTest, DeleteColumnsAndRows)
{
    using Delete = bool (*)(MatrixValue**, int32_t, MatrixValue**);
    // k counts from 1, so 0 and one past the last line are the nearest refused values. Refused
    // cases expect an empty element list, which is what RealsOf gives for nil.
    struct Case
    {
        Delete op;
        int32_t k;
        bool ok;
        Shape shape;
        std::vector<double> elements;
    };
    // The source is ((1, 2, 3), (4, 5, 6)).
    const Case cases[] = {
        {DeleteMatrixColumn, 1, true, {2, 2}, {2, 3, 5, 6}},
        {DeleteMatrixColumn, 2, true, {2, 2}, {1, 3, 4, 6}},
        {DeleteMatrixColumn, 3, true, {2, 2}, {1, 2, 4, 5}},
        {DeleteMatrixColumn, 0, false, {-1, -1}, {}},
        {DeleteMatrixColumn, 4, false, {-1, -1}, {}},
        {DeleteMatrixRow, 1, true, {1, 3}, {4, 5, 6}},
        {DeleteMatrixRow, 2, true, {1, 3}, {1, 2, 3}},
        {DeleteMatrixRow, 3, false, {-1, -1}, {}},
        {DeleteMatrixRow, -1, false, {-1, -1}, {}},
    };
    for (const Case& c : cases) {
        MatrixValue* source = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
        MatrixValue* result = NewZeroMatrix(1, 1); // freed by the call
        EXPECT_EQ(c.op(&source, c.k, &result), c.ok) << c.k;
        EXPECT_TRUE(ShapeOf(result) == c.shape) << c.k;
        EXPECT_EQ(RealsOf(result), c.elements) << c.k;
        // The source must be unchanged after refusals and after successful deletions alike; the
        // result is a separate value.
        EXPECT_EQ(RealsOf(source), (std::vector<double>{1, 2, 3, 4, 5, 6}));
        FreeMatrixValue(&source);
        FreeMatrixValue(&result);
        // Zero live values means that the 1 x 1 value placed in result beforehand was released by
        // the call, on success and on failure.
        EXPECT_EQ(CountLiveMatrixValues(), 0u);
    }

    // The address is valid but the matrix behind it is nil; this is refused, not treated as an
    // empty matrix.
    MatrixValue* none = nullptr;
    MatrixValue* result = nullptr;
    EXPECT_FALSE(DeleteMatrixRow(&none, 1, &result));
}

TEST_F(MatrixValueBuildingTest, DeleteKeepsComplexAndConsumesTheLastLine)
{
    MatrixValue* column = ComplexValue(2, 1, {{1, 1}, {2, 2}});
    MatrixValue* result = nullptr;
    // PartsOf lists real and imaginary part in turn, so {2, 2} is the single element 2 + 2i that
    // remains.
    ASSERT_TRUE(DeleteMatrixRow(&column, 1, &result));
    EXPECT_EQ(PartsOf(result), (std::vector<double>{2, 2}));
    FreeMatrixValue(&result);

    MatrixValue* row = ComplexValue(1, 2, {{1, 1}, {2, 2}});
    ASSERT_TRUE(DeleteMatrixColumn(&row, 2, &result));
    EXPECT_EQ(PartsOf(result), (std::vector<double>{1, 1}));
    FreeMatrixValue(&result);

    // Deleting the only column empties the matrix: the source is freed and
    // no result is made.
    MatrixValue* single = RealValue(3, 1, {1, 2, 3});
    // The call returns true although result is nil, so callers have to test result before using
    // it. The source is passed by address because this case frees it and clears the caller's
    // pointer.
    ASSERT_TRUE(DeleteMatrixColumn(&single, 1, &result));
    EXPECT_EQ(single, nullptr);
    EXPECT_EQ(result, nullptr);
    // The same rule for rows. Neither single nor singleRow needs freeing afterwards, as both are
    // already nil.
    MatrixValue* singleRow = RealValue(1, 2, {1, 2});
    ASSERT_TRUE(DeleteMatrixRow(&singleRow, 1, &result));
    EXPECT_EQ(singleRow, nullptr);
    FreeMatrixValue(&column);
    FreeMatrixValue(&row);
}

TEST_F(MatrixValueBuildingTest, AppendSequences)
{
    // CBIND((1, 2); 3; (4 | 5)): the third piece does not fit.
    MatrixValue* a = nullptr;
    MatrixValue* p1 = RealValue(1, 2, {1, 2});
    MatrixValue* p2 = RealValue(1, 1, {3});
    MatrixValue* p3 = RealValue(2, 1, {4, 5});
    // Appending to a nil target makes a copy of the piece. The piece stays with the caller, which
    // is why p1 can be reused for the rows below and is freed separately at the end.
    ASSERT_TRUE(AppendMatrixColumns(&a, p1));
    EXPECT_NE(a, p1);
    EXPECT_EQ(RealsOf(a), (std::vector<double>{1, 2}));
    ASSERT_TRUE(AppendMatrixColumns(&a, p2));
    EXPECT_EQ(RealsOf(a), (std::vector<double>{1, 2, 3}));
    // The piece has two rows and the target one. The refusal leaves the target with the elements
    // joined so far, so a caller can stop there and still hold a valid value.
    EXPECT_FALSE(AppendMatrixColumns(&a, p3));
    EXPECT_TRUE(ShapeOf(a) == (Shape{1, 3}));
    EXPECT_EQ(RealsOf(a), (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(AppendMatrixColumns(&a, nullptr));
    // The four are a, p1, p2 and p3: each successful append released the previous target, and the
    // refused ones left nothing behind.
    EXPECT_EQ(CountLiveMatrixValues(), 4u);

    // RBIND((1, 2); (3, 4); (5 | 6)).
    MatrixValue* s = nullptr;
    MatrixValue* r2 = RealValue(1, 2, {3, 4});
    ASSERT_TRUE(AppendMatrixRows(&s, p1));
    ASSERT_TRUE(AppendMatrixRows(&s, r2));
    EXPECT_TRUE(ShapeOf(s) == (Shape{2, 2}));
    EXPECT_EQ(RealsOf(s), (std::vector<double>{1, 2, 3, 4}));
    // For rows the column counts must agree; p3 has one column and s has two.
    EXPECT_FALSE(AppendMatrixRows(&s, p3));
    EXPECT_EQ(RealsOf(s), (std::vector<double>{1, 2, 3, 4}));
    // The same piece may be appended again, since the first append only copied from it.
    ASSERT_TRUE(AppendMatrixRows(&s, p1));
    EXPECT_EQ(RealsOf(s), (std::vector<double>{1, 2, 3, 4, 1, 2}));

    MatrixValue* none = nullptr;
    // With nothing to copy, a nil target stays nil and the call fails.
    EXPECT_FALSE(AppendMatrixRows(&none, nullptr));
    EXPECT_EQ(none, nullptr);
    for (MatrixValue* m : {a, p1, p2, p3, s, r2}) FreeMatrixValue(&m);
}

TEST_F(MatrixValueBuildingTest, JoinedValueIsComplexWhenAPieceIs)
{
    // CBIND of ((1, 2)) and ((3 + 4i)) gives ((1, 2, 3 + 4i)).
    MatrixValue* a = RealValue(1, 2, {1, 2});
    MatrixValue* z = ComplexValue(1, 1, {{3, 4}});
    // One complex piece makes the whole target complex: the elements 1 and 2 already there become
    // 1 + 0i and 2 + 0i, followed by 3 + 4i.
    ASSERT_TRUE(AppendMatrixColumns(&a, z));
    EXPECT_EQ(a->kind, kComplexMatrixKind);
    EXPECT_EQ(PartsOf(a), (std::vector<double>{1, 0, 2, 0, 3, 4}));
    EXPECT_EQ(z->kind, kComplexMatrixKind);

    // RBIND of a complex row and a real row: the real piece enters as x + 0i
    // and keeps its own kind.
    MatrixValue* s = ComplexValue(1, 2, {{1, -1}, {0, 2}});
    MatrixValue* real = RealValue(1, 2, {5, 6});
    ASSERT_TRUE(AppendMatrixRows(&s, real));
    EXPECT_EQ(PartsOf(s), (std::vector<double>{1, -1, 0, 2, 5, 0, 6, 0}));
    EXPECT_EQ(real->kind, kRealMatrixKind);

    // Real with real stays real.
    MatrixValue* r = RealValue(2, 1, {1, 2});
    MatrixValue* q = RealValue(2, 1, {3, 4});
    ASSERT_TRUE(AppendMatrixColumns(&r, q));
    EXPECT_EQ(r->kind, kRealMatrixKind);
    // Elements are stored row by row, so a new column is interleaved, not added at the end: (1 |
    // 2) and (3 | 4) give 1, 3, 2, 4.
    EXPECT_EQ(RealsOf(r), (std::vector<double>{1, 3, 2, 4}));
    for (MatrixValue* m : {a, z, s, real, r, q}) FreeMatrixValue(&m);
}

TEST_F(MatrixValueBuildingTest, OversizedJoinIsRefused)
{
    // 16384 rows of 8191 + 1 complex columns would be 2^31 + 16 bytes.
    OversizedValue big(16384, 8191, kComplexMatrixKind);
    MatrixValue* bigRef = &big.value;
    OversizedValue column(16384, 1, kRealMatrixKind);
    EXPECT_FALSE(AppendMatrixColumns(&bigRef, &column.value));
    // The refusal must come before the target is touched: the pointer still refers to the same
    // value.
    EXPECT_EQ(bigRef, &big.value);
    // The two oversized operands do not count as live values, so 0 means the refused join left no
    // allocation.
    EXPECT_EQ(CountLiveMatrixValues(), 0u);
}

TEST_F(MatrixValueBuildingTest, PatternsAndDiagonals)
{
    MatrixValue* m = ComplexValue(2, 2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // Filling makes the value real whatever it was before; the shape is kept, and the live count
    // of 1 shows that no second value remains.
    ASSERT_TRUE(FillMatrixValue(&m, 1.0));
    EXPECT_EQ(m->kind, kRealMatrixKind);
    EXPECT_EQ(RealsOf(m), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(CountLiveMatrixValues(), 1u);
    ASSERT_TRUE(ClearMatrixValue(&m));
    EXPECT_EQ(RealsOf(m), (std::vector<double>{0, 0, 0, 0}));
    ASSERT_TRUE(SetIdentityMatrixValue(&m));
    EXPECT_EQ(RealsOf(m), (std::vector<double>{1, 0, 0, 1}));
    FreeMatrixValue(&m);

    // Starts with 5 + 5i in the first element, to show that nothing of the old content remains in
    // the identity.
    MatrixValue* complexSquare = ComplexValue(2, 2, {{5, 5}});
    ASSERT_TRUE(SetIdentityMatrixValue(&complexSquare));
    EXPECT_EQ(RealsOf(complexSquare), (std::vector<double>{1, 0, 0, 1}));
    FreeMatrixValue(&complexSquare);

    MatrixValue* wide = RealValue(2, 3, {1, 2, 3, 4, 5, 6});
    // An identity needs a square shape. The 2 x 3 value is refused before a single element is
    // written.
    EXPECT_FALSE(SetIdentityMatrixValue(&wide));
    EXPECT_EQ(RealsOf(wide), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    MatrixValue* none = nullptr;
    EXPECT_FALSE(FillMatrixValue(&none, 1));
    EXPECT_FALSE(ClearMatrixValue(&none));
    EXPECT_FALSE(SetIdentityMatrixValue(&none));

    // Each case owns its operand, which the loop frees after use.
    struct Case
    {
        MatrixValue* a;
        bool ok;
        Shape shape;
        std::vector<double> elements;
    };
    // The direction depends on the shape: a square matrix gives its diagonal as a column, a single
    // row or column is placed on the diagonal of a square one. For 1 x 1 both readings give the
    // same value, and 2 x 3 is neither.
    const Case cases[] = {
        {RealValue(2, 2, {1, 2, 3, 4}), true, {2, 1}, {1, 4}},
        {RealValue(1, 3, {1, 2, 3}), true, {3, 3}, {1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {RealValue(2, 1, {5, 6}), true, {2, 2}, {5, 0, 0, 6}},
        {RealValue(1, 1, {7}), true, {1, 1}, {7}},
        {RealValue(2, 3, {1, 2, 3, 4, 5, 6}), false, {-1, -1}, {}},
    };
    for (const Case& c : cases) {
        MatrixValue* d = nullptr;
        EXPECT_EQ(DiagonalMatrixValue(c.a, &d), c.ok);
        EXPECT_TRUE(ShapeOf(d) == c.shape);
        EXPECT_EQ(RealsOf(d), c.elements);
        FreeMatrixValue(&d);
        // The cases are const, so the pointer is copied to a local that FreeMatrixValue can set to
        // nil.
        MatrixValue* a = c.a;
        FreeMatrixValue(&a);
    }
    MatrixValue* z = ComplexValue(1, 2, {{1, 2}, {3, 4}});
    MatrixValue* d = nullptr;
    ASSERT_TRUE(DiagonalMatrixValue(z, &d));
    // Four pairs of parts: 1 + 2i and 3 + 4i on the diagonal, with 0 + 0i in both places off it.
    EXPECT_EQ(PartsOf(d), (std::vector<double>{1, 2, 0, 0, 0, 0, 3, 4}));
    // d still holds the diagonal from the call above. The failed call clears it, so only z and
    // wide are left to free.
    EXPECT_FALSE(DiagonalMatrixValue(nullptr, &d));
    EXPECT_EQ(d, nullptr);
    FreeMatrixValue(&z);
    FreeMatrixValue(&wide);
}

TEST_F(MatrixValueBuildingTest, RandomMatrixDrawsRowsFirst)
{
    // Records the first two numbers of the sequence, then seeds again with the same value so that
    // the matrix draws the same two. Exact comparison works because no arithmetic is done on them.
    SeedRandom(4242);
    const double first = RandomUniform();
    const double second = RandomUniform();
    SeedRandom(4242);
    MatrixValue* m = NewRandomMatrix(2, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RealsOf(m), (std::vector<double>{first, second}));
    FreeMatrixValue(&m);
    // A count of zero or below is refused, and so is 20000 x 20000, which would need 3.2e9 bytes
    // for its elements alone.
    EXPECT_EQ(NewRandomMatrix(2, 0), nullptr);
    EXPECT_EQ(NewRandomMatrix(-2, 3), nullptr);
    EXPECT_EQ(NewRandomMatrix(20000, 20000), nullptr);
}

} // namespace
