/*
 * Runs a second process beside this one and checks how windows of two instances reach each other
 * by registered messages, broadcasts and sends. The fixture keeps the child's process id. Its
 * waiting helpers run this side's message loop, so a broadcast from the peer reaches the React
 * hook, which stores it in the test's locals. The order of the steps matters: the peer's window
 * handle comes from its first broadcast, and the final checks need the peer to have ended.
 */
#include <chrono>
#include <csignal>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "recorder.h"

extern char** environ;

namespace {

using qvtest::React;

class Instances : public qvtest::WindowTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT can leave the peer running, so it is killed and then reaped. The test
        // for a positive id matters: kill with -1 would signal every process this user may signal.
        if (peer > 0) {
            kill(peer, SIGKILL);
            waitpid(peer, nullptr, 0);
        }
        WindowTest::TearDown();
    }

    // Runs the message loop until the condition holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QvHostRunPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last check after the deadline counts a condition met during the final sleep, and
        // gives an answer even when ms is 0.
        return done();
    }

    bool WaitForPeerExit(int& status, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QvHostRunPending();
            // WNOHANG returns 0 while the peer still runs. Once it is reaped its id may be reused,
            // so peer goes back to -1 and TearDown leaves it alone.
            if (waitpid(peer, &status, WNOHANG) == peer) {
                peer = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    pid_t peer = -1;
};

TEST_F(Instances, TwoInstancesExchangeABroadcastAndASentMessageWithAReply)
{
    const UINT ready = RegisterWindowMessageW(u"QvTest.Ready");
    const UINT ask = RegisterWindowMessageW(u"QvTest.Ask");
    const UINT hello = RegisterWindowMessageW(u"QvTest.Hello");
    const UINT helloBack = RegisterWindowMessageW(u"QvTest.HelloBack");
    const UINT stall = RegisterWindowMessageW(u"QvTest.Stall");
    const UINT quit = RegisterWindowMessageW(u"QvTest.Quit");
    HWND own = TopLevel(0, 0, 10, 10, WS_POPUP);
    ASSERT_NE(own, nullptr);
    HWND other = nullptr;
    WPARAM helloAnswer = 0;
    int hellosHere = 0;
    React() = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == ready) other = reinterpret_cast<HWND>(wp);
        if (m == helloBack) helloAnswer = wp;
        if (m == hello) ++hellosHere;
        return false;
    };

    char program[] = QV_INSTANCE_PEER;
    char* args[] = {program, nullptr};
    ASSERT_EQ(posix_spawn(&peer, program, nullptr, nullptr, args, environ), 0);

    ASSERT_TRUE(PumpUntil([&] { return other != nullptr; }, 5000)) << "the peer's broadcast came";
    EXPECT_FALSE(IsWindow(other)) << "the peer's window is not ours";
    DWORD pid = 0;
    GetWindowThreadProcessId(other, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(peer));

    // A sent message is answered by the other instance's window procedure,
    // which knows it comes from outside.
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(other, ask, 20, 22, SMTO_NORMAL, 3000, &result));
    // The peer answers 20 * 22 = 440 and adds 1000 because InSendMessage is true there; below, 3 *
    // 4 gives 1012.
    EXPECT_EQ(result, 1440u);
    EXPECT_EQ(SendMessageW(other, ask, 3, 4), 1012);

    // A broadcast reaches our own top-level windows and the peer, whose
    // answer is a broadcast back.
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, hello, 7, 0));
    ASSERT_TRUE(PumpUntil([&] { return helloAnswer != 0; }, 5000));
    EXPECT_EQ(helloAnswer, 8u);
    EXPECT_EQ(hellosHere, 1);

    // A window that takes too long is given up after the timeout.
    SetLastError(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMessageTimeoutW(other, stall, 0, 0, SMTO_NORMAL, 100, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    // The peer sleeps 600 ms in its handler, so returning within 500 shows that the 100 ms limit
    // ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    // Only registered messages cross: plain numbers mean nothing elsewhere.
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutW(other, WM_USER, 0, 0, SMTO_NORMAL, 1000, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    ASSERT_TRUE(PostMessageW(other, quit, 0, 0));
    int status = -1;
    ASSERT_TRUE(WaitForPeerExit(status, 5000));
    ASSERT_TRUE(WIFEXITED(status));
    // The exit code is the peer's quit value: 0 for this message, 3 if its own timer had run out.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The window of an instance that ended answers nothing.
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutW(other, ask, 1, 1, SMTO_NORMAL, 1000, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(other, ask, 1, 1), 0);
}

} // namespace
