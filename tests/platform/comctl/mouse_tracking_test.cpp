// Hover and leave tracking: what the hover buttons and the tooltips rely on.
#include "common/test_window_class.h"
#include "comctl_fixture.h"

#include <thread>

namespace {

// Counts the hover and leave messages a window gets.
struct Seen
{
    // Both counts run from SetUp, so the tests compare totals and not the change since their last
    // step.
    int hovers = 0;
    int leaves = 0;
    LPARAM hoverAt = 0;
};
Seen g_seen;

// Both test windows share this procedure and the one set of counters, so a message to either
// window is counted.
LRESULT CALLBACK TrackedProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_MOUSEHOVER) ++g_seen.hovers, g_seen.hoverAt = lp;
    if (m == WM_MOUSELEAVE) ++g_seen.leaves;
    return DefWindowProcW(w, m, wp, lp);
}

class MouseTracking : public qvtest::ComctlTest
{
protected:
    // The counters are global and outlive a test, hence the reset here. The class has to be
    // registered before Make can create windows of it.
    void SetUp() override
    {
        ComctlTest::SetUp();
        qvtest::TestWindowClass(u"QvTestTracked", TrackedProc);
        g_seen = Seen{};
        tracked_ = Make(u"QvTestTracked", 0, 1, {20, 20, 120, 80});
        other_ = Make(u"QvTestTracked", 0, 2, {200, 20, 300, 80});
    }
    // A null window means tracked_. Nothing runs after TrackMouseEvent, so the caller can still
    // read its last error.
    BOOL Track(DWORD flags, DWORD hoverTime = HOVER_DEFAULT, HWND w = nullptr)
    {
        TRACKMOUSEEVENT t{sizeof t, flags, w ? w : tracked_, hoverTime};
        return TrackMouseEvent(&t);
    }
    HWND tracked_ = nullptr;
    HWND other_ = nullptr;
};

TEST_F(MouseTracking, HoverComesOnceAfterTheHoverTime)
{
    MoveTo(tracked_, 30, 30);
    ASSERT_TRUE(Track(TME_HOVER));
    UINT hoverTime = 0;
    SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &hoverTime, 0);
    // Stops 50 ms short of the system's hover time, and the next wait ends 50 ms past it: with 400
    // ms the checks fall at 350 and 450.
    qvtest::Wait(hoverTime - 50);
    EXPECT_EQ(g_seen.hovers, 0);
    qvtest::Wait(100);
    EXPECT_EQ(g_seen.hovers, 1);
    EXPECT_EQ(GET_X_LPARAM(g_seen.hoverAt), 30);
    EXPECT_EQ(GET_Y_LPARAM(g_seen.hoverAt), 30);
    qvtest::Wait(2000);
    EXPECT_EQ(g_seen.hovers, 1) << "one hover per request";
}

TEST_F(MouseTracking, MovingOutOfTheHoverRectangleStartsTheWaitAgain)
{
    MoveTo(tracked_, 30, 30);
    ASSERT_TRUE(Track(TME_HOVER, 300));
    qvtest::Wait(200);
    // A move of 30 pixels is far outside the hover rectangle. At 400 ms only 200 have passed since
    // the move, so a timer still running from the request would already have fired; at 550 ms it
    // is 350, past the 300 asked for.
    MoveTo(tracked_, 60, 30);
    qvtest::Wait(200);
    EXPECT_EQ(g_seen.hovers, 0);
    qvtest::Wait(150);
    EXPECT_EQ(g_seen.hovers, 1);
}

TEST_F(MouseTracking, LeaveComesOnceWhenThePointerLeaves)
{
    MoveTo(tracked_, 30, 30);
    ASSERT_TRUE(Track(TME_LEAVE));
    MoveTo(tracked_, 40, 40);
    EXPECT_EQ(g_seen.leaves, 0);
    MoveTo(other_, 10, 10);
    EXPECT_EQ(g_seen.leaves, 1);
    // No new request is made on the way back, so the second exit must not count.
    MoveTo(tracked_, 30, 30);
    MoveTo(other_, 10, 10);
    EXPECT_EQ(g_seen.leaves, 1) << "one leave per request";
}

TEST_F(MouseTracking, LeavingForTheDesktopIsALeave)
{
    MoveTo(tracked_, 30, 30);
    ASSERT_TRUE(Track(TME_LEAVE));
    QvHostMouseLeave();
    qvtest::RunPending();
    EXPECT_EQ(g_seen.leaves, 1);
}

TEST_F(MouseTracking, AskingForALeaveOutsideTheWindowGivesItAtOnce)
{
    MoveTo(other_, 10, 10);
    // With a hover time of 1 ms, the 100 ms wait below shows that the pointer's absence holds the
    // hover back, not the time.
    ASSERT_TRUE(Track(TME_LEAVE | TME_HOVER, 1));
    qvtest::RunPending();
    EXPECT_EQ(g_seen.leaves, 1);
    qvtest::Wait(100);
    EXPECT_EQ(g_seen.hovers, 0) << "a hover waits for the pointer";
    // The hover half of the first request must still be alive here, as Track isn't called again.
    MoveTo(tracked_, 30, 30);
    qvtest::Wait(100);
    EXPECT_EQ(g_seen.hovers, 1);
}

TEST_F(MouseTracking, CancelQueryAndBadRequests)
{
    MoveTo(tracked_, 30, 30);
    ASSERT_TRUE(Track(TME_HOVER | TME_LEAVE, 200));
    TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&q));
    EXPECT_EQ(q.hwndTrack, tracked_);
    EXPECT_EQ(q.dwFlags, static_cast<DWORD>(TME_HOVER | TME_LEAVE));
    EXPECT_EQ(q.dwHoverTime, 200u);
    ASSERT_TRUE(Track(TME_CANCEL | TME_HOVER | TME_LEAVE));
    // Twice the hover time, then a move out: each would set off its message if the cancel had
    // missed it.
    qvtest::Wait(400);
    MoveTo(other_, 10, 10);
    EXPECT_EQ(g_seen.hovers, 0);
    EXPECT_EQ(g_seen.leaves, 0);

    TRACKMOUSEEVENT wrongSize{sizeof wrongSize - 1, TME_LEAVE, tracked_, 0};
    EXPECT_FALSE(TrackMouseEvent(&wrongSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TrackMouseEvent(nullptr));
    DestroyWindow(other_);
    // Clears the ERROR_INVALID_PARAMETER left from above, so the last check sees an error set by
    // this call.
    SetLastError(0);
    EXPECT_FALSE(Track(TME_LEAVE, HOVER_DEFAULT, other_));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MouseTracking, AnotherThreadCannotTrackTheWindow)
{
    // Both start with values the checks reject, so they pass only if the thread wrote its results.
    BOOL tracked = TRUE;
    DWORD error = 0;
    std::thread other([&] {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, tracked_, 0};
        tracked = TrackMouseEvent(&t);
        // The last error is kept per thread, so it must be read in here and carried out.
        error = GetLastError();
    });
    other.join();
    EXPECT_FALSE(tracked);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(MouseTracking, AWindowDestroyedWhileTrackedGetsNothingAndBreaksNothing)
{
    MoveTo(tracked_, 30, 30);
    ASSERT_TRUE(Track(TME_HOVER | TME_LEAVE, 100));
    // Destroyed before the 100 ms are up, so both requests are still pending when the window goes.
    DestroyWindow(tracked_);
    qvtest::Wait(300);
    MoveTo(other_, 10, 10);
    EXPECT_EQ(g_seen.hovers + g_seen.leaves, 0);
}

} // namespace
