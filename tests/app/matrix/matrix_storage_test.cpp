// Matrix and vector blocks: header words, strides, byte sizes at the
// allocator's limit, copies between strides, identity and the random fill
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/formula/random_numbers.h"
#include "app/matrix/matrix_storage.h"

namespace {

// The arguments are highest indices, not counts, so a matrix has one more row and column than the
// numbers say. The sizes follow 16 + (hr + 1) * (hc + 1) * element size: 3 x 2 real is 16 + 4 * 3
// * 8 = 112. Vectors have an 8-byte header: 8 + 6 * 8 = 56.
TEST(MatrixStorageTest, BlockSizes)
{
    const struct {
        const char* what;
        uint64_t bytes, expected;
    } rows[] = {
        {"real matrix 3 x 2", RealMatrixBlockBytes(3, 2), 112},
        {"complex matrix 3 x 2", ComplexMatrixBlockBytes(3, 2), 208},
        {"real vector 5", RealVectorBlockBytes(5), 56},
        {"complex vector 5", ComplexVectorBlockBytes(5), 104},
        {"real matrix 0 x 0", RealMatrixBlockBytes(0, 0), 24},
        {"real matrix 16382 x 16382", RealMatrixBlockBytes(16382, 16382), 2147221528},
        {"real matrix 16383 x 16383", RealMatrixBlockBytes(16383, 16383), 2147483664},
        // No wrap-around in 32 bits.
        {"real matrix 65535 x 65535", RealMatrixBlockBytes(65535, 65535), 34359738384},
        {"complex matrix max", ComplexMatrixBlockBytes(4294967295u, 4294967295u),
         16 + (uint64_t{1} << 32) * (uint64_t{1} << 32) * 16},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.bytes, row.expected);
    }
    // The limit is 2^31 - 1 bytes inclusive. One more row and column moves a square real block
    // from 2147221528 bytes to 2147483664, which is 17 too many.
    EXPECT_TRUE(IsAllocatableBlockSize(RealMatrixBlockBytes(16382, 16382)));
    EXPECT_FALSE(IsAllocatableBlockSize(RealMatrixBlockBytes(16383, 16383)));
    EXPECT_TRUE(IsAllocatableBlockSize(2147483647));
    EXPECT_FALSE(IsAllocatableBlockSize(2147483648));
}

TEST(MatrixStorageTest, OversizedBlocksAreRefused)
{
    EXPECT_EQ(NewRealMatrix(16383, 16383), nullptr);
    // 11586 * 11586 * 16 + 16 = 2147766352 bytes, just over the limit; 11584 would still fit.
    EXPECT_EQ(NewComplexMatrix(11585, 11585), nullptr);
    // 65536 * 65536 * 16 is 2^36, whose low 32 bits are 0, so a size kept in 32 bits would look
    // tiny and pass.
    EXPECT_EQ(NewComplexMatrix(65535, 65535), nullptr);
    // The element count is the index plus one, here 2^32, which becomes 0 if it is added in 32
    // bits.
    EXPECT_EQ(NewRealVector(4294967295u), nullptr);
    EXPECT_EQ(NewComplexVector(200000000), nullptr);
}

TEST(MatrixStorageTest, HeaderWordsAndStrides)
{
    double* a = NewRealMatrix(3, 2);
    ASSERT_NE(a, nullptr);
    uint64_t words[2];
    // The header sits in the 16 bytes before element 0, the pointer that callers hold. memcpy
    // reads it without aliasing the elements as integers.
    std::memcpy(words, reinterpret_cast<const char*>(a) - 16, 16);
    EXPECT_EQ(words[0], 2u); // hc
    EXPECT_EQ(words[1], 3u); // hr
    EXPECT_EQ(MatrixHighColumn(a), 2u);
    EXPECT_EQ(MatrixHighRow(a), 3u);
    // Row stride hc + 1 = 3: element (1, 0) is element number 3.
    SetRealIdentity(a, 3, 2, 2);
    EXPECT_EQ(a[3], 0.0);
    EXPECT_EQ(a[4], 1.0);
    // The pointer is passed by address so that it can be set to nil, which makes the repeated call
    // below harmless.
    FreeRealMatrix(&a, 3, 2);
    EXPECT_EQ(a, nullptr);
    FreeRealMatrix(&a, 3, 2); // a nil pointer is left alone

    ComplexNumber* c = NewComplexMatrix(2, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(MatrixHighColumn(c), 2u);
    EXPECT_EQ(MatrixHighRow(c), 2u);
    SetComplexIdentity(c, 2, 2, 2);
    const ComplexNumber expected[] = {{1, 0}, {0, 0}, {0, 0}, {1, 0}};
    // With stride 3 the 2 x 2 identity occupies elements 0, 1, 3 and 4; element 2 belongs to the
    // spare column and is not checked.
    const size_t at[] = {0, 1, 3, 4};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c[at[k]].re, expected[k].re);
        EXPECT_EQ(c[at[k]].im, expected[k].im);
    }
    FreeComplexMatrix(&c, 2, 2);
    EXPECT_EQ(c, nullptr);

    double* v = NewRealVector(5);
    ComplexNumber* w = NewComplexVector(5);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(VectorHighIndex(v), 5u);
    EXPECT_EQ(VectorHighIndex(w), 5u);
    // Index 5 is the last valid element, since a high index of 5 means six elements.
    v[5] = 1.0;
    w[5] = ComplexNumber{1.0, 2.0};
    FreeRealVector(&v);
    FreeComplexVector(&w);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(w, nullptr);

    // Counts of 0 make a block of one element and the loops run zero times.
    double* z = NewRealMatrix(0, 0);
    ASSERT_NE(z, nullptr);
    // The marker 5.0 shows that zero counts write nothing, not even element (0, 0).
    z[0] = 5.0;
    ZeroRealMatrix(z, 0, 0, 0, 0);
    SetRealIdentity(z, 0, 0, 0);
    EXPECT_EQ(z[0], 5.0);
    FreeRealMatrix(&z, 0, 0);
}

TEST(MatrixStorageTest, CopyBetweenStrides)
{
    // A value array without spare row or column (hc = cols - 1) into a
    // constructed block (hc = cols), and back into a fresh array.
    const double value[6] = {1, 2, 3, 4, 5, 6}; // 2 x 3
    double* block = NewRealMatrix(2, 3);
    ASSERT_NE(block, nullptr);
    // High indices 2 and 3 give 3 * 4 = 12 elements. Filling them with -1 makes any write outside
    // the copied 2 x 3 part visible.
    for (int k = 0; k < 12; ++k) block[k] = -1.0;
    // Each side passes its own high row and column, then come the counts. Element (1, 0) is read
    // from value[1 * 3] and written to block[1 * 4]; the spare column at 3 and the spare row from
    // 8 on keep -1.
    CopyRealMatrix(value, 1, 2, 2, 3, block, 2, 3);
    const double expected[12] = {1, 2, 3, -1, 4, 5, 6, -1, -1, -1, -1, -1};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(block[k], expected[k]) << k;
    double back[6] = {};
    CopyRealMatrix(block, 2, 3, 2, 3, back, 1, 2);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(back[k], value[k]);
    FreeRealMatrix(&block, 2, 3);

    const ComplexNumber cvalue[2] = {{1, 2}, {3, 4}}; // 2 x 1
    ComplexNumber cblock[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
    // The source stride is 1 and the target stride 2, so cvalue[1] lands in cblock[2] and
    // cblock[1] stays 9.
    CopyComplexMatrix(cvalue, 1, 0, 2, 1, cblock, 1, 1);
    EXPECT_EQ(cblock[0].im, 2.0);
    EXPECT_EQ(cblock[1].re, 9.0);
    EXPECT_EQ(cblock[2].re, 3.0);
    ZeroComplexMatrix(cblock, 1, 1, 2, 1);
    EXPECT_EQ(cblock[2].re, 0.0);
    // -0.0 compares equal to 0.0, so the sign bit has to be tested separately.
    EXPECT_FALSE(std::signbit(cblock[2].im));
    EXPECT_EQ(cblock[3].re, 9.0);
}

double g_next = 0.0;
// Returns 1, 2, 3 and so on, so the value found in an element tells which draw filled it.
double Counter() { return g_next += 1.0; }

TEST(MatrixStorageTest, RandomFillDrawsRowsOuterRealPartFirst)
{
    SetUniformSourceForTesting(Counter);
    g_next = 0.0;
    double a[6] = {};
    // Element 2 is the spare column: it takes no draw, and the third draw goes to a[3], the start
    // of the second row.
    FillRealMatrixRandom(a, 1, 2, 2, 2); // stride 3
    EXPECT_EQ(a[0], 1.0);
    EXPECT_EQ(a[1], 2.0);
    EXPECT_EQ(a[2], 0.0);
    EXPECT_EQ(a[3], 3.0);
    EXPECT_EQ(a[4], 4.0);
    g_next = 0.0;
    ComplexNumber c[4] = {};
    FillComplexMatrixRandom(c, 1, 1, 2, 1);
    // The source is global to the program, so Counter must not stay installed for later tests.
    SetUniformSourceForTesting(nullptr);
    EXPECT_EQ(c[0].re, 1.0);
    EXPECT_EQ(c[0].im, 2.0);
    EXPECT_EQ(c[1].re, 0.0);
    EXPECT_EQ(c[2].re, 3.0);
    EXPECT_EQ(c[2].im, 4.0);
}

} // namespace
