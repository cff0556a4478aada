// Magic squares: the fixed small orders, the sums and the numbers used for
// every order up to 30, and the refusals.
#include "app/matrix/magic_square.h"
#include "matrix_value_fixtures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace matrix_test;

using MagicSquareTest = MatrixValueFixture;

TEST_F(MagicSquareTest, SmallOrders)
{
    const std::vector<double> expected[] = {
        {1},
        {1, 3, 4, 2},
        {8, 1, 6, 3, 5, 7, 4, 9, 2},
        {16, 2, 3, 13, 5, 11, 10, 8, 9, 7, 6, 12, 4, 14, 15, 1},
        {17, 24, 1, 8, 15, 23, 5, 7, 14, 16, 4, 6, 13, 20, 22, 10, 12, 19, 21, 3, 11, 18, 25, 2, 9},
        {35, 1,  6,  26, 19, 24, 3,  32, 7,  21, 23, 25, 31, 9,  2,  22, 27, 20,
         8,  28, 33, 17, 10, 15, 30, 5,  34, 12, 14, 16, 4,  36, 29, 13, 18, 11},
    };
    for (int32_t n = 1; n <= 6; ++n) {
        MatrixValue* m = nullptr;
        ASSERT_TRUE(NewMagicSquare(n, &m)) << n;
        EXPECT_EQ(m->rows, n);
        EXPECT_EQ(m->cols, n);
        EXPECT_EQ(RealsOf(m), expected[n - 1]) << n;
        FreeMatrixValue(&m);
    }
}

TEST_F(MagicSquareTest, EveryLineSumsToTheMagicConstant)
{
    for (int32_t n = 3; n <= 30; ++n) {
        MatrixValue* m = nullptr;
        ASSERT_TRUE(NewMagicSquare(n, &m)) << n;
        const std::vector<double> e = RealsOf(m);
        const double constant = n * (double(n) * n + 1) / 2;
        std::vector<int> seen(size_t(n) * n + 1, 0);
        double diagonal = 0, antiDiagonal = 0;
        for (int32_t i = 0; i < n; ++i) {
            double row = 0, column = 0;
            for (int32_t j = 0; j < n; ++j) {
                row += e[size_t(i) * n + j];
                column += e[size_t(j) * n + i];
                const double x = e[size_t(i) * n + j];
                ASSERT_TRUE(x >= 1 && x <= double(n) * n && x == int(x)) << n;
                ++seen[size_t(x)];
            }
            EXPECT_EQ(row, constant) << "order " << n << " row " << i;
            EXPECT_EQ(column, constant) << "order " << n << " column " << i;
            diagonal += e[size_t(i) * n + i];
            antiDiagonal += e[size_t(i) * n + (n - 1 - i)];
        }
        EXPECT_EQ(diagonal, constant) << n;
        EXPECT_EQ(antiDiagonal, constant) << n;
        for (size_t k = 1; k < seen.size(); ++k) EXPECT_EQ(seen[k], 1) << n << " " << k;
        FreeMatrixValue(&m);
    }
}

TEST_F(MagicSquareTest, RefusedOrdersMakeNoValue)
{
    // Below 1, and orders whose square would break the size rule (UNIT and
    // MAGIC of a large n).
    const int32_t orders[] = {0, -3, 16384, 46341, 2147483647};
    for (int32_t n : orders) {
        MatrixValue* m = nullptr;
        EXPECT_FALSE(NewMagicSquare(n, &m)) << n;
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(CountLiveMatrixValues(), 0u);
    }
}

TEST_F(MagicSquareTest, ShortWorkStorageFailsBeforeWriting)
{
    // Work arrays beyond the allocator: two 32768 x 32768 integer squares
    // (2^32 bytes each), and a half square of order 16383 with its spare row
    // and column (2^31 bytes). The fills give up before writing the view.
    double view[1] = {42};
    EXPECT_FALSE(FillDoublyEvenMagicSquare(view, 32767, 32767, 32768));
    EXPECT_FALSE(FillSinglyEvenMagicSquare(view, 32765, 32765, 32766));
    EXPECT_EQ(view[0], 42.0);
}

} // namespace
