// The value buffer: the store each count gets, the precision of the
// single store, and the answers that keep a median from a cut set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "app/statsupport/value_buffer.h"
#include "app/statsupport/work_vectors.h"

namespace {

// Tests that open the buffer leave closing it to this fixture. TearDown runs even when an ASSERT
// has cut a test short, so neither an open store nor an armed allocation failure reaches the next
// test.
class ValueBufferTest : public ::testing::Test {
protected:
    // The work vectors outlive a single test: they are allocated only when absent and not released
    // in TearDown, so later tests reuse them.
    void SetUp() override
    {
        if (!WorkVectorsAllocated()) {
            InitWorkVectorsModule();
            ASSERT_TRUE(AllocateWorkVectors());
        }
    }
    void TearDown() override
    {
        CloseValueBuffer();
        FailValueBufferAllocation(0);
    }
};

TEST_F(ValueBufferTest, EachCountGetsTheCheapestStoreThatHoldsIt)
{
    // A pairwise count is c = n(n-1)/2 + 1 with k = c + 1 slots: 1500 * 1499 / 2 = 1,124,250 gives
    // c = 1,124,251. The last row has the smallest n whose c no longer fits 32 bits; 92682 still
    // gives 4,294,930,222. A failAllocation of 1 costs the double store, 2 the single store as
    // well. An open that fails still reports the work store and its limit.
    const struct {
        int32_t n;
        bool pairwise;
        uint32_t failAllocation;
        bool opened;
        uint8_t kind;
        uint32_t capacity;
    } cases[] = {
        {1000, false, 0, true, kWorkStore, kWorkStoreLimit},
        {1048574, false, 0, true, kWorkStore, kWorkStoreLimit},
        // c = 1,124,251, k = 1,124,252.
        {1500, true, 0, true, kDoubleStore, 1124252},
        {1500, true, 1, true, kSingleStore, 1124252},
        {1500, true, 2, false, kWorkStore, kWorkStoreLimit},
        // k = 1,048,576: the work store would just hold it.
        {1048575, false, 2, true, kWorkStore, kWorkStoreLimit},
        // c = 2,147,450,881 is beyond the double store, k above the single one.
        {65536, true, 0, false, kWorkStore, kWorkStoreLimit},
        // c = 4,295,022,904 is above every count.
        {92683, true, 0, false, kWorkStore, kWorkStoreLimit},
    };
    // EXPECT rather than ASSERT lets a failed row reach the close and the reset below, so that the
    // next row starts from a closed buffer.
    for (const auto& c : cases) {
        FailValueBufferAllocation(c.failAllocation);
        EXPECT_EQ(OpenValueBuffer(c.n, c.pairwise), c.opened) << c.n;
        EXPECT_EQ(ValueBufferKind(), c.kind) << c.n;
        EXPECT_EQ(ValueBufferCapacity(), c.capacity) << c.n;
        CloseValueBuffer();
        FailValueBufferAllocation(0);
    }
}

TEST_F(ValueBufferTest, PutSortAndGetInEveryStore)
{
    for (uint32_t fail : {0u, 1u}) {
        FailValueBufferAllocation(fail);
        ASSERT_TRUE(OpenValueBuffer(1500, true));
        const uint32_t n = 1124251;
        for (uint32_t i = 1; i <= n; ++i) ASSERT_TRUE(PutBufferedValue(i, static_cast<double>((i * 7919u) % n)));
        ASSERT_TRUE(SortBufferedValues(n));
        bool ascending = true;
        // Only every 997th neighbouring pair is compared. The bound i < n keeps i + 1 within the
        // values that were put.
        for (uint32_t i = 1; i < n; i += 997) ascending = ascending && GetBufferedValue(i) <= GetBufferedValue(i + 1);
        EXPECT_TRUE(ascending);
        EXPECT_EQ(GetBufferedValue(1), 0.0);
        EXPECT_EQ(GetBufferedValue(n), n - 1.0);
        // A second open closes the own array left open.
        EXPECT_TRUE(OpenValueBuffer(10, false));
        EXPECT_EQ(ValueBufferKind(), kWorkStore);
    }
    // The single store keeps single precision.
    FailValueBufferAllocation(1);
    ASSERT_TRUE(OpenValueBuffer(1500, true));
    ASSERT_EQ(ValueBufferKind(), kSingleStore);
    PutBufferedValue(1, 0.1);
    // This is 0.1 rounded to a float and widened back. The double store would return 0.1 itself,
    // so the exact comparison tells the two stores apart.
    EXPECT_EQ(GetBufferedValue(1), 0.10000000149011612);
}

TEST_F(ValueBufferTest, OwnStoresSortEveryShapeOfInput)
{
    // Shapes that defeat a plain quicksort: sorted, reversed, all equal,
    // few distinct values, an organ pipe; a NaN must not run a scan off.
    const uint32_t n = 1124251;
    const struct {
        const char* what;
        double (*value)(uint32_t i);
    } shapes[] = {
        {"ascending", [](uint32_t i) { return static_cast<double>(i); }},
        {"descending", [](uint32_t i) { return -static_cast<double>(i); }},
        {"equal", [](uint32_t) { return 2.5; }},
        {"three values", [](uint32_t i) { return static_cast<double>(i % 3); }},
        {"organ pipe", [](uint32_t i) { return static_cast<double>(i < n / 2 ? i : n - i); }},
        {"scattered", [](uint32_t i) { return static_cast<double>((i * 7919u) % 1000u) / 8.0; }},
    };
    for (uint32_t fail : {0u, 1u}) {
        for (const auto& shape : shapes) {
            FailValueBufferAllocation(fail);
            ASSERT_TRUE(OpenValueBuffer(1500, true));
            std::vector<double> expected(n);
            for (uint32_t i = 1; i <= n; ++i) {
                PutBufferedValue(i, shape.value(i));
                // The expectation is read back from the store, not taken from the shape, so it
                // holds whatever precision the store kept and the comparison judges the sort
                // alone.
                expected[i - 1] = GetBufferedValue(i);
            }
            std::sort(expected.begin(), expected.end());
            ASSERT_TRUE(SortBufferedValues(n));
            bool same = true;
            for (uint32_t i = 1; i <= n; ++i) same = same && GetBufferedValue(i) == expected[i - 1];
            EXPECT_TRUE(same) << shape.what << " store " << fail;
        }
    }
    ASSERT_TRUE(OpenValueBuffer(1500, true));
    // Every thousandth value is a NaN, 1,124 in all. Only the sort's answer is checked, since a
    // NaN has no place in an ascending order.
    for (uint32_t i = 1; i <= n; ++i) PutBufferedValue(i, i % 1000 == 0 ? NAN : static_cast<double>(n - i));
    EXPECT_TRUE(SortBufferedValues(n));
    CloseValueBuffer();
}

TEST_F(ValueBufferTest, ARefusedPutMakesTheSortFail)
{
    ASSERT_TRUE(OpenValueBuffer(10, false));
    // A marker in a work vector, read again after the close to show that closing doesn't wipe it.
    SetWorkValue(3, 5, 42);
    EXPECT_FALSE(PutBufferedValue(kWorkStoreLimit + 1, 1.0));
    EXPECT_FALSE(SortBufferedValues(10)) << "the set is not whole";
    CloseValueBuffer();
    EXPECT_EQ(GetWorkValue(3, 5), 42) << "closing the work store leaves vector 3 alone";
    // Opening again clears the refusal. The limit itself is a valid slot, and only the slot above
    // it was refused.
    ASSERT_TRUE(OpenValueBuffer(10, false));
    EXPECT_TRUE(PutBufferedValue(kWorkStoreLimit, 1.0));
    EXPECT_TRUE(SortBufferedValues(3));
}

TEST(ValueBufferComparators, AscendingAndANaNAnswersTrue)
{
    // Element 0 is filler, as the stores count from 1. The comparators take indices, not values:
    // (2, 1) asks whether d[2] = 1 comes before d[1] = 2.
    double d[] = {0, 2, 1, NAN};
    EXPECT_TRUE(DoubleStoreLess(d, 2, 1));
    EXPECT_FALSE(DoubleStoreLess(d, 1, 2));
    EXPECT_FALSE(DoubleStoreLess(d, 1, 1));
    // A NaN answers true on either side, so this is no strict weak ordering, and std::sort must
    // not be given it.
    EXPECT_TRUE(DoubleStoreLess(d, 3, 1));
    EXPECT_TRUE(DoubleStoreLess(d, 1, 3));
    SwapDoubleStoreValues(d, 1, 2);
    EXPECT_EQ(d[1], 1);
    float f[] = {0, 2, 1};
    EXPECT_TRUE(SingleStoreLess(f, 2, 1));
    EXPECT_FALSE(SingleStoreLess(f, 1, 2));
    SwapSingleStoreValues(f, 1, 2);
    EXPECT_EQ(f[2], 2.0f);
}

} // namespace
