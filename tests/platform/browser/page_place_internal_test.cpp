// Where the engine's view of a page window may lie: the page inside its
// parents' client areas, less a band along a whole edge that a window
// above covers (a frame's status bar overlapping the document windows'
// area by a line), and nowhere while another window covers a part of it
// in between.
#include <gtest/gtest.h>

#include "platform/browser/page_place.h"
#include "platform/controls.h"
#include "platform/host.h"
#include "platform/user.h"

namespace {

HWND Make(HWND parent, int x, int y, int cx, int cy, DWORD style = WS_CHILD | WS_VISIBLE)
{
    return CreateWindowExW(0, u"STATIC", u"", style, x, y, cx, cy, parent, nullptr, nullptr, nullptr);
}

struct Cover {
    const char* name;
    RECT over;       // a sibling above the document area, in the frame's client
    bool shown;      // whether the view may lie over the page
    RECT expected;   // the page's shown part, in the frame's client
};

TEST(PagePlace, ABandAlongAWholeEdgeIsCutOffAndAnyOtherCoverHidesTheView)
{
    // A frame of 600 x 400 whose document area (the page fills it, as a
    // maximised results window's does) runs from 0,40 to 600,371; the
    // covering sibling is made after the area and so lies above it.
    const Cover cases[] = {
        {"nothing above", {0, 0, 0, 0}, true, {0, 40, 600, 371}},
        {"a status bar one line over the bottom", {0, 370, 600, 400}, true, {0, 40, 600, 370}},
        {"a bar over the top", {0, 30, 600, 45}, true, {0, 45, 600, 371}},
        {"a pane over the left side", {0, 40, 120, 371}, true, {120, 40, 600, 371}},
        {"a pane over the right side", {500, 0, 600, 400}, true, {0, 40, 500, 371}},
        {"a window over the middle", {100, 100, 300, 200}, false, {}},
        {"a window over a corner", {500, 300, 700, 500}, false, {}},
    };
    for (const Cover& c : cases) {
        SCOPED_TRACE(c.name);
        HWND frame = Make(nullptr, 0, 0, 600, 400, WS_POPUP | WS_VISIBLE);
        ASSERT_NE(frame, nullptr);
        POINT origin{0, 0};
        ClientToScreen(frame, &origin);
        HWND area = Make(frame, 0, 40, 600, 331);
        HWND page = Make(area, 0, 0, 600, 331);
        if (c.over.right > c.over.left)
            Make(frame, c.over.left, c.over.top, c.over.right - c.over.left, c.over.bottom - c.over.top);
        // Siblings made later lie below; the cover is put on top.
        for (HWND w = GetWindow(area, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w != area) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        QvHostRunPending();
        RECT shown{};
        EXPECT_EQ(qvplatform::ShownPartOfPage(page, shown), c.shown);
        if (c.shown) {
            EXPECT_EQ(shown.left - origin.x, c.expected.left);
            EXPECT_EQ(shown.top - origin.y, c.expected.top);
            EXPECT_EQ(shown.right - origin.x, c.expected.right);
            EXPECT_EQ(shown.bottom - origin.y, c.expected.bottom);
        }
        DestroyWindow(frame);
    }
}

TEST(PagePlace, AHiddenPageOrOneOutsideItsParentHasNoView)
{
    HWND frame = Make(nullptr, 0, 0, 300, 200, WS_POPUP | WS_VISIBLE);
    HWND page = Make(frame, 10, 10, 100, 100);
    RECT shown{};
    EXPECT_TRUE(qvplatform::ShownPartOfPage(page, shown));
    ShowWindow(page, SW_HIDE);
    EXPECT_FALSE(qvplatform::ShownPartOfPage(page, shown));
    ShowWindow(page, SW_SHOW);
    SetWindowPos(page, nullptr, 400, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_FALSE(qvplatform::ShownPartOfPage(page, shown));
    DestroyWindow(frame);
}

} // namespace
