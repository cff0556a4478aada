/*
 * Injects allocation failures and checks that the caller's pointer variable ends up null, for a
 * new block as well as for a resize.
 */
#include <gtest/gtest.h>

#include "support/memory.h"
#include "support/memory_testing.h"

namespace {

class FailingHeap : public testing::Test {
protected:
    // The injected limit outlives a test, so it is lifted here for whichever test runs next.
    void TearDown() override { qvsupport::FailAllocationsAfter(-1); }
};

TEST_F(FailingHeap, AFailedAllocationLeavesTheVariableNull)
{
    qvsupport::FailAllocationsAfter(1);
    void* first = nullptr;
    // Starts non-null, so the null seen later must come from the failed call.
    void* second = reinterpret_cast<void*>(0x10);
    EXPECT_NE(ALLOCATE(&first, 32), nullptr);
    EXPECT_EQ(ALLOCATE(&second, 32), nullptr);
    EXPECT_EQ(second, nullptr);
    DEALLOCATE(&first, 32);
}

TEST_F(FailingHeap, AFailedResizeGivesTheOldBlockBack)
{
    void* block = nullptr;
    ALLOCATE(&block, 32);
    qvsupport::FailAllocationsAfter(0);
    EXPECT_EQ(ReALLOCATE(&block, 4096), nullptr);
    EXPECT_EQ(block, nullptr); // and no leak is reported by the sanitizer build
    EXPECT_EQ(ReALLOCATE(&block, 16), nullptr) << "a null variable allocates, and fails too";
}

} // namespace
