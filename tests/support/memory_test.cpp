/*
 * Checks the contract of the block functions that work on a caller's pointer variable: success
 * stores the block there and returns it, while failure returns null and clears the variable. Zero
 * is a valid size and yields a real block; a negative size fails.
 */
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "support/memory.h"

namespace {

TEST(MemoryBlocks, ZeroSizeGivesDistinctBlocks)
{
    void* a = nullptr;
    void* b = nullptr;
    EXPECT_EQ(ALLOCATE(&a, 0), a);
    ALLOCATE(&b, 0);
    ASSERT_NE(a, nullptr);
    // Both empty blocks are alive here, so one shared placeholder address would not do.
    EXPECT_NE(a, b);
    DEALLOCATE(&a, 0);
    DEALLOCATE(&b, 0);
}

TEST(MemoryBlocks, NegativeSizesFailAndClearTheVariable)
{
    for (int32_t size : {-1, -4096, INT32_MIN}) {
        void* block = reinterpret_cast<void*>(0x1234); // whatever it held before
        EXPECT_EQ(ALLOCATE(&block, size), nullptr) << size;
        EXPECT_EQ(block, nullptr) << size;
    }
}

TEST(MemoryBlocks, DeallocateClearsAndIsHarmlessTwice)
{
    char* block = nullptr;
    ASSERT_NE(Allocate(block, 100), nullptr);
    memset(block, 7, 100);
    Deallocate(block);
    EXPECT_EQ(block, nullptr);
    Deallocate(block); // the same variable again: nothing happens
    EXPECT_EQ(block, nullptr);

    void* other = nullptr;
    ALLOCATE(&other, 10);
    MDEALLOCATE(&other, 10);
    EXPECT_EQ(other, nullptr);
    // The variable is already null here, and the next call has no variable at all; both must pass
    // quietly.
    MDEALLOCATE(&other, 10);
    DEALLOCATE(nullptr, 0);
}

TEST(MemoryBlocks, ReallocateKeepsContents)
{
    unsigned char* block = nullptr;
    ASSERT_NE(Reallocate(block, 16), nullptr) << "a null variable is allocated";
    for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(i);
    // Growing from 16 bytes to 1 MiB makes a move likely, which puts the copying of the old bytes
    // to the test.
    ASSERT_NE(Reallocate(block, 1 << 20), nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], i);
    ASSERT_NE(Reallocate(block, 4), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], i) << "shrinking keeps the leading bytes";
    ASSERT_NE(Reallocate(block, 0), nullptr) << "an empty block is still a block";
    Deallocate(block);
}

TEST(MemoryBlocks, ReallocateToANegativeSizeFailsWithoutLeaking)
{
    void* block = nullptr;
    ALLOCATE(&block, 64);
    EXPECT_EQ(ReALLOCATE(&block, -1), nullptr);
    EXPECT_EQ(block, nullptr);
    // The sanitizer build reports the old block if it were lost.
}

TEST(MemoryBlocks, LargeBlocksAreWholeOrNothing)
{
    void* block = nullptr;
    // The largest request a caller can express is served in full or not at all.
    if (ALLOCATE(&block, INT32_MAX)) {
        // Writing the last byte shows that the block really reaches its full size.
        static_cast<char*>(block)[INT32_MAX - 1] = 1;
        DEALLOCATE(&block, INT32_MAX);
    }
    // Null on either path: cleared by the failed request or by the release.
    EXPECT_EQ(block, nullptr);
}

} // namespace
