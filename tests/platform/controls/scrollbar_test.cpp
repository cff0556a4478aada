/*
 * Checks scroll bars in both forms, as child controls and as the bars on a window's own edge. Most
 * tests make a bar, feed mouse, key or clock input to the host, run the pending messages and then
 * read which scroll codes the owner logged. Input has to be run this way before the log or the bar
 * is read. The bar only reports: its position changes when the test sets it, not through a click
 * or a drag. The test of a window's own bars records in a global list through its own window
 * procedure, and the last test checks single pixels of a saved picture.
 */
#include <string>
#include <vector>

#include "control_parent.h"
#include "platform/gdi_files.h"
#include "platform/testing.h"

namespace {

using qvtest::ControlTest;

class ScrollBars : public ControlTest {
protected:
    // A vertical bar 17 wide and 200 high: arrows of 17, thumb of page size.
    HWND VerticalBar(int min, int max, UINT page, int pos)
    {
        // The rectangle holds edges, not a size. Between the two arrows a track of 200 - 2 * 17 =
        // 166 pixels is left, the figure that the drag and picture tests reckon with.
        HWND bar = Make(WC_SCROLLBARW, SBS_VERT, 5, RECT{20, 20, 37, 220});
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, min, max, page, pos, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        return bar;
    }
    // In screen coordinates, as the host's mouse functions take them.
    static RECT ScreenRect(HWND w)
    {
        RECT r;
        GetWindowRect(w, &r);
        return r;
    }
};

TEST_F(ScrollBars, TheInformationIsKeptInsideTheRange)
{
    // The position stays within [min, max - page + 1]; a page is at most
    // the whole range.
    struct Case {
        // With 0..100 and page 10 the last position is 100 - 10 + 1 = 91, so 95 becomes 91. With
        // page 0 the limit is the maximum itself, so 150 becomes 100. In 0..10 a page of 20 is cut
        // to the 11 positions there are, which leaves only position 0. The reversed range 10..5
        // ends at position 0; it is not swapped to 5..10, where 7 would have stayed.
        int min, max;
        UINT page;
        int pos;
        UINT wantPage;
        int wantPos;
    } cases[] = {
        {0, 100, 10, 50, 10, 50},  {0, 100, 10, 95, 10, 91},  {0, 100, 0, 150, 0, 100},
        {0, 100, 10, -5, 10, 0},   {0, 10, 20, 5, 11, 0},     {-50, 50, 1, -60, 1, -50},
        {10, 5, 0, 7, 0, 10},
    };
    for (const Case& c : cases) {
        HWND bar = VerticalBar(c.min, c.max, c.page, c.pos);
        SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
        EXPECT_EQ(got.nPage, c.wantPage) << c.min << ".." << c.max << " page " << c.page;
        EXPECT_EQ(got.nPos, c.wantPos) << c.min << ".." << c.max << " pos " << c.pos;
        EXPECT_EQ(got.nTrackPos, c.wantPos) << "no drag: the track position is the position";
        // Each case makes a bar with the same id in the same place, so the old one goes before the
        // next comes.
        DestroyWindow(bar);
    }
    HWND bar = VerticalBar(0, 100, 0, 30);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, TRUE), 30) << "answers the previous position";
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40);
    // Shrinking the range pulls the position along: 40 lies outside 0..20 and becomes 20, as the
    // last check of the position shows.
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 20, TRUE));
    // Starting at -1, which is neither expected answer, shows that the call really writes both
    // values.
    int low = -1, high = -1;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    SCROLLINFO bad{0, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &bad)) << "a record of the wrong size";
}

TEST_F(ScrollBars, AWindowBarGoesAwayWithNothingToScrollUnlessToldToStay)
{
    // The window has no border, so its client width is the full 200 less the vertical bar.
    HWND w = Make(u"QvTestRecordingParent", WS_VSCROLL | WS_HSCROLL, 9, RECT{0, 0, 200, 150});
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    // The range 0..9 has ten positions and the page is ten, so nothing is left to scroll and the
    // style bit goes together with the bar.
    SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &none, TRUE);
    EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) << "a page shows the whole range";
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 200) << "the client area takes the bar's place";
    // A hundred positions with a page of ten need scrolling again, which brings the bar back
    // without a call to ShowScrollBar.
    SCROLLINFO some{sizeof some, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &some, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    // The range 0..0 has nothing to scroll either, but with this flag the bar is disabled instead
    // of hidden.
    SCROLLINFO kept{sizeof kept, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SetScrollInfo(w, SB_HORZ, &kept, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_HSCROLL) << "SIF_DISABLENOSCROLL keeps the bar";
    // EnableScrollBar answers FALSE when nothing changes, which shows that SetScrollInfo has
    // already disabled both arrows. The next call does change them and answers TRUE.
    EXPECT_FALSE(EnableScrollBar(w, SB_HORZ, ESB_DISABLE_BOTH)) << "it is disabled already";
    EXPECT_TRUE(EnableScrollBar(w, SB_HORZ, ESB_ENABLE_BOTH));
    EXPECT_TRUE(ShowScrollBar(w, SB_BOTH, FALSE));
    EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    HWND plain = Make(u"QvTestRecordingParent", 0, 10, RECT{0, 0, 50, 50});
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(plain, SB_VERT, &info)) << "a window that never had a bar";
}

TEST_F(ScrollBars, TheMouseOnTheArrowsAndPagesSendsTheirCodesThenTheEnd)
{
    // The thumb is 32 pixels long and, at position 40 of 81, starts about 66 pixels down a track
    // with 134 of travel. It covers about 83 to 115 of the bar, so the points 20 and 180 hit the
    // track above and below it.
    HWND bar = VerticalBar(0, 100, 20, 40);
    const RECT r = ScreenRect(bar);
    const int x = r.left + 8;
    struct Case {
        int y;
        WORD code;
    } cases[] = {
        {r.top + 5, SB_LINEUP},
        {r.bottom - 5, SB_LINEDOWN},
        {r.top + 20, SB_PAGEUP},
        {r.bottom - 20, SB_PAGEDOWN},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the codes compared belong to one click.
        Log().Clear();
        QvHostClick(QV_MOUSE_LEFT, x, c.y);
        QvHostRunPending();
        EXPECT_EQ(Log().ScrollCodes(), (std::vector<WORD>{c.code, SB_ENDSCROLL})) << "at y " << c.y - r.top;
        ASSERT_FALSE(Log().heard.empty());
        EXPECT_EQ(Log().heard[0].message, static_cast<UINT>(WM_VSCROLL));
        EXPECT_EQ(Log().heard[0].from, bar);
    }
    // The four clicks reached an owner that only logs, so the position must still be the one set
    // at the start.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40) << "the bar leaves moving to its owner";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBars, HoldingAnArrowRepeatsItsCode)
{
    // The test clock makes the repeats depend on the steps below and not on how fast the machine
    // runs.
    QvSetTestClock(1000, nullptr);
    HWND bar = VerticalBar(0, 100, 20, 40);
    const RECT r = ScreenRect(bar);
    QvHostMouseMove(r.left + 8, r.bottom - 5);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    // The press itself sends the first SB_LINEDOWN. 400 ms are enough for the first repeat and 50
    // ms more for the second, which makes three before the release sends SB_ENDSCROLL. Pending
    // messages must run after each step for its repeat to be sent.
    QvAdvanceTestClock(400);
    QvHostRunPending();
    QvAdvanceTestClock(50);
    QvHostRunPending();
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    // Gives the real clock back before the checks, so that later tests do not run on a stopped
    // one.
    QvReleaseTestClock();
    EXPECT_EQ(Log().ScrollCodes(), (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollBars, DraggingTheThumbTracksThenSetsThePosition)
{
    // Track of 166 pixels, thumb of 166 * 20 / 101 = 32, travel 134 for
    // positions 0..81.
    HWND bar = VerticalBar(0, 100, 20, 0);
    const RECT r = ScreenRect(bar);
    const int x = r.left + 8;
    // Past the 17 pixels of the arrow and 10 into the thumb, which lies at the top of the track at
    // position 0.
    QvHostMouseMove(x, r.top + 17 + 10);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    QvHostMouseMove(x, r.top + 17 + 10 + 67);
    QvHostRunPending();
    SCROLLINFO during{sizeof during, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &during);
    EXPECT_EQ(during.nTrackPos, 41) << "half the travel: 67 * 81 / 134, rounded";
    EXPECT_EQ(during.nPos, 0) << "the position moves only when the owner sets it";
    // The pointer leaves the bar by 100 pixels, yet the drag goes on and the track position stops
    // at the last one, 100 - 20 + 1 = 81.
    QvHostMouseMove(x, r.bottom + 100);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    const std::vector<qvtest::Heard>& h = Log().heard;
    // The entries are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].code, SB_THUMBTRACK);
    EXPECT_EQ(h[0].position, 41);
    EXPECT_EQ(h[1].code, SB_THUMBTRACK);
    EXPECT_EQ(h[1].position, 81) << "past the end: the last position";
    EXPECT_EQ(h[2].code, SB_THUMBPOSITION);
    EXPECT_EQ(h[2].position, 81);
    EXPECT_EQ(h[3].code, SB_ENDSCROLL);
}

TEST_F(ScrollBars, TheKeysOfAFocusedBar)
{
    // Keys go to the window with the focus, so the bar is given it before they are pressed.
    HWND bar = Make(WC_SCROLLBARW, SBS_HORZ | WS_TABSTOP, 6, RECT{20, 20, 220, 37});
    EXPECT_EQ(SendMessageW(bar, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
    SetFocus(bar);
    const UINT keys[] = {VK_RIGHT, VK_LEFT, VK_NEXT, VK_PRIOR, VK_HOME, VK_END};
    for (UINT key : keys) QvHostPressKey(key, 0);
    QvHostRunPending();
    // Each key press gives its code and then the end, twelve entries for six keys.
    const std::vector<WORD> want{SB_LINERIGHT, SB_ENDSCROLL, SB_LINELEFT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL,
                                 SB_PAGELEFT,  SB_ENDSCROLL, SB_LEFT,     SB_ENDSCROLL, SB_RIGHT,     SB_ENDSCROLL};
    EXPECT_EQ(Log().ScrollCodes(), want);
    // The left and right codes have the same values as the up and down ones, so only the message
    // tells that the bar is horizontal.
    for (const qvtest::Heard& h : Log().heard) EXPECT_EQ(h.message, static_cast<UINT>(WM_HSCROLL));
}

TEST_F(ScrollBars, DraggingASizeBoxSizesTheWindow)
{
    // The rectangle is 100 by 100, but the box takes its own standard size and keeps to the bottom
    // right corner, so 400 and 300 stay its edges.
    HWND box = Make(WC_SCROLLBARW, SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN, 7, RECT{300, 200, 400, 300});
    const RECT r = ScreenRect(box);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVSCROLL)) << "aligned into the corner it was given";
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 300);
    QvHostMouseMove(r.left + 5, r.top + 5);
    QvHostMouseButton(QV_MOUSE_LEFT, TRUE);
    QvHostRunPending();
    // The pointer goes from (5, 5) to (35, 25) within the box, 30 across and 20 down. The parent
    // must grow by just that, from 400 by 300 to 430 by 320.
    QvHostMouseMove(r.left + 35, r.top + 25);
    QvHostMouseButton(QV_MOUSE_LEFT, FALSE);
    QvHostRunPending();
    RECT parent;
    GetWindowRect(parent_, &parent);
    EXPECT_EQ(parent.right - parent.left, 430);
    EXPECT_EQ(parent.bottom - parent.top, 320);
    EXPECT_TRUE(Log().heard.empty()) << "a size box sends no scroll codes";
}

// A window with bars of its own hears their codes itself; the drag's mouse
// messages never reach it.
std::vector<UINT> g_ownMessages;
// A scroll message is kept as one number, the code in the low word and the message in the high
// word, so a single list shows code, bar and order. Button messages are kept bare, so one that got
// through would be an extra entry and fail the comparison. lParam is 0 because no control sends
// these messages.
LRESULT CALLBACK OwnBarsProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        g_ownMessages.push_back(MAKELONG(LOWORD(wp), m));
        EXPECT_EQ(lp, 0);
        return 0;
    }
    if (m == WM_LBUTTONUP || m == WM_LBUTTONDOWN) g_ownMessages.push_back(m);
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(ScrollBars, AWindowsOwnBarTellsTheWindow)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OwnBarsProc;
    wc.lpszClassName = u"QvTestOwnBars";
    RegisterClassExW(&wc);
    // A popup without border or caption, so the bars lie right on the edges of the rectangle and
    // the click points can be worked out from 50, 50, 200 and 150.
    HWND w = CreateWindowExW(0, u"QvTestOwnBars", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 50, 50, 200,
                             150, nullptr, nullptr, nullptr, nullptr);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &info, TRUE);
    SetScrollInfo(w, SB_HORZ, &info, TRUE);
    // Drops whatever came while the window was made and its bars were set.
    g_ownMessages.clear();
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // With bars of 17 pixels this is (242, 178), in the middle of the vertical bar and 5 above the
    // corner where the two bars meet. The second click is at (55, 192).
    QvHostClick(QV_MOUSE_LEFT, 50 + 200 - bar / 2, 50 + 150 - bar - 5);       // the down arrow
    QvHostClick(QV_MOUSE_LEFT, 50 + 5, 50 + 150 - bar / 2);                 // the left arrow
    QvHostRunPending();
    EXPECT_EQ(g_ownMessages, (std::vector<UINT>{MAKELONG(SB_LINEDOWN, WM_VSCROLL), MAKELONG(SB_ENDSCROLL, WM_VSCROLL),
                                                MAKELONG(SB_LINELEFT, WM_HSCROLL), MAKELONG(SB_ENDSCROLL, WM_HSCROLL)}));
    DestroyWindow(w);
}

TEST_F(ScrollBars, APictureOfTheBars)
{
    VerticalBar(0, 100, 25, 30);
    HWND horizontal = Make(WC_SCROLLBARW, SBS_HORZ, 7, RECT{50, 20, 250, 37});
    // Page 0 at the last position, 10, which draws the thumb at the far end of its track.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 10, 0, 10, 0};
    SetScrollInfo(horizontal, SB_CTL, &info, TRUE);
    HWND disabled = Make(WC_SCROLLBARW, SBS_HORZ, 8, RECT{50, 50, 250, 67});
    EnableScrollBar(disabled, SB_CTL, ESB_DISABLE_BOTH);
    HWND box = Make(WC_SCROLLBARW, SBS_SIZEBOX, 9, RECT{260, 20, 277, 37});
    HWND window = Make(u"QvTestRecordingParent", WS_VSCROLL | WS_HSCROLL | WS_BORDER, 10, RECT{50, 90, 250, 200});
    // With 100 positions and a page of 50 the thumb takes half the track, and 49 of at most 50
    // puts it almost at the end.
    SCROLLINFO page{sizeof page, SIF_ALL, 0, 99, 50, 49, 0};
    SetScrollInfo(window, SB_VERT, &page, TRUE);
    SetScrollInfo(window, SB_HORZ, &page, TRUE);
    SetWindowPos(parent_, nullptr, 0, 0, 300, 230, SWP_NOMOVE | SWP_NOZORDER);
    (void)box;
    UpdateWindow(parent_);
    const qvtest::Picture picture(qvtest::SavePicture(parent_, "scrollbars.png"));
    ASSERT_TRUE(picture.Loaded());
    HDC dc = picture.Dc();
    // The thumb of the vertical control (face colour) lies where its
    // position puts it, the track (scroll-bar colour) around it: track 166,
    // thumb 41, travel 125, position 30 of 76: offset 49.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const COLORREF track = GetSysColor(COLOR_SCROLLBAR);
    // 28 is the middle of the bar. The height adds the bar's top, the arrow, the thumb's offset
    // and 20 pixels into the thumb. These are the parent's client coordinates, so they fit the
    // picture only while the parent has no frame.
    EXPECT_EQ(GetPixel(dc, 28, 20 + 17 + 49 + 20), face);
    EXPECT_EQ(GetPixel(dc, 28, 20 + 17 + 20), track);
    // 20 pixels below the end of the 41-pixel thumb.
    EXPECT_EQ(GetPixel(dc, 28, 20 + 17 + 49 + 41 + 20), track);
    // The window's own bar: track, then the thumb in its lower half.
    RECT w;
    // These screen coordinates are used in the picture as they are, which needs the parent's
    // corner at the screen origin.
    GetWindowRect(window, &w);
    const int bx = w.right - 1 - 8;
    // Below the border and the arrow, 5 pixels into the track. With bars of 17 the track is 110 -
    // 2 - 17 - 34 = 57 pixels and the thumb covers about its second half. The next point, 10 above
    // the down arrow, is 47 pixels down and so on the thumb.
    EXPECT_EQ(GetPixel(dc, bx, w.top + 1 + 17 + 5), track);
    EXPECT_EQ(GetPixel(dc, bx, w.bottom - 1 - 17 - 17 - 10), face);
}

} // namespace
