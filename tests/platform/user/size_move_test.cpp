/*
 * Drives the window sizing and moving loop with synthetic mouse input, then checks the resulting
 * rectangles and the messages the windows received. The tests make a window, pump pending work,
 * press at a point, move the pointer and release. Messages land in a shared log, which is read
 * back once the drag is over, and a test that needs the window to answer one installs a callback
 * through React. Setup logs messages as well, so the log is cleared just before a press whose
 * messages are counted.
 */
#include <vector>

#include "platform/controls.h"
#include "recorder.h"

namespace {

using qvtest::Filtered;
using qvtest::Log;

class Sizing : public qvtest::WindowTest {
protected:
    // Right and bottom are exclusive: a window at 100,100 of 400 x 300 gives 100,100,500,400.
    static RECT WindowRect(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // The move comes first so that the button goes down at x,y. Pending work is run so that the
    // press has been handled before the first drag step.
    static void Press(int x, int y)
    {
        QvHostMouseMove(x, y);
        QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
        QvHostRunPending();
    }
    static void Release()
    {
        QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
        QvHostRunPending();
    }
    // The edges WM_SIZING named.
    static std::vector<WPARAM> Edges(HWND w)
    {
        std::vector<WPARAM> found;
        for (const qvtest::Received& r : Log()) {
            if (r.window == w && r.message == WM_SIZING) found.push_back(r.wParam);
        }
        return found;
    }
};

// The messages of one sizing drag. A step adds a WM_SIZING and a WM_SIZE between the enter and the
// exit, so two steps give 6 entries and one step gives 4.
const std::vector<UINT> kLoop = {WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE};

TEST_F(Sizing, AFrameEdgeDragRunsTheLoopStepByStep)
{
    struct Case {
        const char* name;
        int x, y;      // the press, on the frame of the window at 100,100 400 x 300
        int dx, dy;    // each of the two steps
        WPARAM edge;
        RECT after;    // the window after two steps
    };
    // The window ends at 500,400, so two steps of 10,5 from the corner give 520,410. A side edge
    // takes one axis: on the left 100 - 14 = 86 and the 40 down is dropped, on the top 100 + 12 =
    // 112 and the 30 across is dropped.
    const Case cases[] = {
        {"bottom-right corner", 498, 398, 10, 5, WMSZ_BOTTOMRIGHT, {100, 100, 520, 410}},
        {"left edge", 101, 250, -7, 40, WMSZ_LEFT, {86, 100, 500, 400}},
        {"top edge", 250, 101, 30, 6, WMSZ_TOP, {100, 112, 500, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        HWND w = TopLevel(100, 100, 400, 300);
        ShowWindow(w, SW_SHOW);
        QvHostRunPending();
        // Creation and showing record WM_SIZE too, which would spoil the count of six.
        Log().clear();
        Press(c.x, c.y);
        QvHostMouseMove(c.x + c.dx, c.y + c.dy);
        // Host positions are absolute, so the second step is twice the offset from the press.
        QvHostMouseMove(c.x + 2 * c.dx, c.y + 2 * c.dy);
        Release();
        const RECT r = WindowRect(w);
        EXPECT_EQ(r.left, c.after.left);
        EXPECT_EQ(r.top, c.after.top);
        EXPECT_EQ(r.right, c.after.right);
        EXPECT_EQ(r.bottom, c.after.bottom);
        const auto seen = Filtered(kLoop);
        // An ASSERT, because the checks below index into the vector.
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_EQ(seen.front().second, static_cast<UINT>(WM_ENTERSIZEMOVE));
        EXPECT_EQ(seen[1].second, static_cast<UINT>(WM_SIZING));
        EXPECT_EQ(seen[2].second, static_cast<UINT>(WM_SIZE));
        EXPECT_EQ(seen.back().second, static_cast<UINT>(WM_EXITSIZEMOVE));
        for (WPARAM edge : Edges(w)) EXPECT_EQ(edge, c.edge);
        DestroyWindow(w);
    }
}

TEST_F(Sizing, TheRectangleWrittenBackInWmSizingIsTheOneApplied)
{
    // The window keeps its width even and at most 450.
    qvtest::React() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT* result) {
        if (m != WM_SIZING) return false;
        RECT* r = reinterpret_cast<RECT*>(lp);
        if ((r->right - r->left) % 2) --r->right;
        // The cap comes after the evening and is itself even, so both rules hold for the result.
        if (r->right - r->left > 450) r->right = r->left + 450;
        *result = TRUE;
        return true;
    };
    HWND w = TopLevel(100, 100, 400, 300);
    ShowWindow(w, SW_SHOW);
    QvHostRunPending();
    Press(498, 398);
    // Seven right of the press makes the width 407, which the callback cuts to 406. Nothing is
    // pumped before the check, so the move must have sized the window by the time it returns.
    QvHostMouseMove(505, 398);
    EXPECT_EQ(WindowRect(w).right, 506) << "407 wide became 406";
    // 102 right of the press asks for a width of 502, capped to 450, so right is 100 + 450. The
    // bottom is left alone: 400 + 22 = 422.
    QvHostMouseMove(600, 420);
    EXPECT_EQ(WindowRect(w).right, 550);
    EXPECT_EQ(WindowRect(w).bottom, 422);
    Release();
    QvHostMouseMove(700, 500);
    EXPECT_EQ(WindowRect(w).right, 550) << "after the release the pointer no longer sizes";
}

TEST_F(Sizing, ASizeBoxDragSizesItsTopLevelWindowThroughTheLoop)
{
    qvtest::React() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        // Returning false leaves the message unanswered, yet the edited rectangle must still be
        // applied.
        if (m == WM_SIZING) reinterpret_cast<RECT*>(lp)->bottom += 1;
        return false;
    };
    HWND w = TopLevel(100, 100, 400, 300, WS_POPUP | WS_VISIBLE);
    HWND grip = CreateWindowExW(0, WC_SCROLLBARW, u"", WS_CHILD | WS_VISIBLE | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN,
                                0, 0, 400, 300, w, reinterpret_cast<HMENU>(8564), nullptr, nullptr);
    ASSERT_NE(grip, nullptr);
    QvHostRunPending();
    Log().clear();
    // The size box aligns itself in the corner of the rectangle it was given, so its place is read
    // back.
    const RECT g = WindowRect(grip);
    Press(g.left + 3, g.top + 3);
    // A step of 20,10 from the press: width 420, height 300 + 10 plus the 1 added by the callback.
    QvHostMouseMove(g.left + 23, g.top + 13);
    Release();
    const RECT r = WindowRect(w);
    EXPECT_EQ(r.right - r.left, 420);
    EXPECT_EQ(r.bottom - r.top, 311) << "the rectangle the window changed in WM_SIZING";
    const auto seen = Filtered(kLoop);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].second, static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_EQ(seen[3].second, static_cast<UINT>(WM_EXITSIZEMOVE));
    for (WPARAM edge : Edges(w)) EXPECT_EQ(edge, static_cast<WPARAM>(WMSZ_BOTTOMRIGHT));
}

TEST_F(Sizing, AWindowDestroyedInsideWmSizingEndsTheDrag)
{
    qvtest::React() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_SIZING) DestroyWindow(w);
        return false;
    };
    HWND w = TopLevel(100, 100, 400, 300);
    ShowWindow(w, SW_SHOW);
    QvHostRunPending();
    Press(498, 398);
    QvHostMouseMove(510, 410);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetCapture(), nullptr);
    // Removed before the next window exists, or a WM_SIZING sent to that one would destroy it as
    // well.
    qvtest::React() = nullptr;
    HWND next = TopLevel(100, 100, 400, 300);
    ShowWindow(next, SW_SHOW);
    QvHostRunPending();
    // The button is still down from the first press, so a drag that outlived its window would show
    // here.
    QvHostMouseMove(520, 420);
    Release();
    EXPECT_EQ(WindowRect(next).right, 500) << "a later window is not sized by the ended drag";
}

TEST_F(Sizing, AMaximisedWindowIsNotSizedByItsFrame)
{
    HWND w = TopLevel(100, 100, 400, 300);
    ShowWindow(w, SW_MAXIMIZE);
    QvHostRunPending();
    const RECT before = WindowRect(w);
    Log().clear();
    Press(before.right - 2, before.bottom - 2);
    QvHostMouseMove(before.right - 40, before.bottom - 40);
    Release();
    EXPECT_EQ(qvtest::Count(w, WM_ENTERSIZEMOVE), 0);
}

} // namespace

namespace {

// A document window dragged by its caption inside its parent moves with
// the pointer, its size kept, through the same loop with WM_MOVING; a
// maximised one stays.
TEST_F(Sizing, AChildWindowDraggedByItsCaptionMovesWithThePointer)
{
    HWND parent = TopLevel(50, 50, 600, 500);
    ShowWindow(parent, SW_SHOW);
    HWND child = Child(parent, 7, 40, 30, 200, 150,
                       WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU);
    ASSERT_NE(child, nullptr);
    QvHostRunPending();
    const RECT before = WindowRect(child);
    Log().clear();
    const int x = before.left + 60, y = before.top + GetSystemMetrics(SM_CYFRAME) + 4;
    // Proves that the point lies in the caption, so a wrong offset fails here and not as a drag
    // that never starts.
    ASSERT_EQ(SendMessageW(child, WM_NCHITTEST, 0, MAKELPARAM(x, y)), HTCAPTION);
    Press(x, y);
    QvHostMouseMove(x + 15, y + 10);
    QvHostMouseMove(x + 35, y + 20);
    Release();
    const RECT after = WindowRect(child);
    EXPECT_EQ(after.left, before.left + 35);
    EXPECT_EQ(after.top, before.top + 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    const auto seen = Filtered({WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE});
    // A lower bound, since the number of WM_MOVING messages is left open.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().second, static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_EQ(seen[1].second, static_cast<UINT>(WM_MOVING));
    EXPECT_EQ(seen.back().second, static_cast<UINT>(WM_EXITSIZEMOVE));

    ShowWindow(child, SW_MAXIMIZE);
    const RECT maximised = WindowRect(child);
    Press(maximised.left + 60, maximised.top + 5);
    QvHostMouseMove(maximised.left + 90, maximised.top + 40);
    Release();
    const RECT still = WindowRect(child);
    EXPECT_EQ(still.left, maximised.left);
    EXPECT_EQ(still.top, maximised.top);
    DestroyWindow(parent);
}

} // namespace
