/*
 * Checks the byte fill and move helpers, a wait that spins on the tick count, and the registration
 * of three window messages. The wait runs on a test clock that a second thread moves forward. The
 * message test expects an id of 0 at first, so nothing in the process may register the messages
 * before it.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "app/base/memory_fill.h"
#include "platform/core.h"
#include "platform/testing.h"
#include "platform/user.h"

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
    // The source comes first and the destination second, the reverse of memmove.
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
    // The test clock needs this thread to move it; otherwise BusyWait would not return.
    std::thread ticker([&] {
        while (!done) {
            QvAdvanceTestClock(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    const DWORD start = GetTickCount();
    BusyWait(100);
    // Unsigned subtraction gives the true distance although the count passes zero after 10 ms.
    const DWORD elapsed = GetTickCount() - start;
    done = true;
    ticker.join();
    QvReleaseTestClock();
    EXPECT_GT(elapsed, 100u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(CloseRequests, TheThreeNamesAreRegisteredOnce)
{
    EXPECT_EQ(CloseRequestMessage, 0u) << "0 until registered";
    RegisterCloseRequestMessages();
    const uint32_t ids[] = {CloseRequestMessage, CloseCancelledMessage, DocumentOpenQueryMessage};
    for (uint32_t id : ids) {
        // RegisterWindowMessageW gives ids from 0xC000 to 0xFFFF, and 0 on failure.
        EXPECT_GE(id, 0xC000u);
        EXPECT_LE(id, 0xFFFFu);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    // Another program registering the same name gets the same id.
    EXPECT_EQ(RegisterWindowMessageW(u"QV_SU_RQCL_1956"), CloseRequestMessage);
    EXPECT_EQ(RegisterWindowMessageW(u"{A80700AB-C1C7-48FB-8413-F62549F3D564}"),
              DocumentOpenQueryMessage);
    RegisterCloseRequestMessages();
    EXPECT_EQ(CloseCancelledMessage, ids[1]) << "registering again changes nothing";
}

} // namespace
