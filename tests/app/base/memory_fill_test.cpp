#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "app/base/memory_fill.h"
#include "platform/core.h"
#include "platform/testing.h"

namespace {

TEST(Memory, FillAndOverlappingMoves)
{
    unsigned char block[16];
    FillBytes(block, 16, 0xAB);
    EXPECT_EQ(block[15], 0xAB);
    ZeroBytes(block + 4, 8);
    EXPECT_EQ(block[3], 0xAB);
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(block[12], 0xAB);

    char text[] = "abcdefgh";
    MoveBytes(text, text + 2, 5); // destination above the source, inside it
    EXPECT_STREQ(text, "ababcdeh");
    MoveBytes(text + 2, text, 5);
    EXPECT_STREQ(text, "abcdedeh");
    MoveBytes(nullptr, nullptr, 0);
}

TEST(Memory, BusyWaitCountsAcrossTheWrapOfTheTickCount)
{
    // Ten milliseconds before the 32-bit tick count wraps.
    QvSetTestClock(0xFFFFFFF6ull, nullptr);
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done) {
            QvAdvanceTestClock(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    const DWORD start = GetTickCount();
    BusyWait(100);
    const DWORD elapsed = GetTickCount() - start;
    done = true;
    ticker.join();
    QvReleaseTestClock();
    EXPECT_GT(elapsed, 100u);
    EXPECT_LT(elapsed, 5000u);
}

} // namespace
