/*
 * Checks the geometry of the window manager: coordinate mapping, position messages, z-order, show
 * states, system metrics, hit testing and animated showing. The tests create recording windows
 * through the fixture, act through the public window calls and compare the resulting rectangles,
 * styles or handles, or the messages in the shared log. Where messages are counted, the log is
 * cleared first so that those of creation stay out. Screen, contrast and process layout are
 * settings of the whole process, so a test that changes them relies on the fixture to put them
 * back.
 */
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "recorder.h"

namespace {

using qvtest::Filtered;
using qvtest::Log;
using Sequence = std::vector<std::pair<HWND, UINT>>;

class Positions : public qvtest::WindowTest {
protected:
    // The settings go back while the windows still exist. The base teardown then destroys the
    // windows and empties queue and log, so messages caused by the reset do not show up in the
    // next test.
    void TearDown() override
    {
        SetProcessDefaultLayout(0);
        QvHostSetScreen(1920, 1080, 96);
        QvHostSetHighContrast(FALSE);
        WindowTest::TearDown();
    }
};

const DWORD kPlainPopup = WS_POPUP | WS_VISIBLE; // no frame: client = window

TEST_F(Positions, RightToLeftLayoutMirrorsChildCoordinates)
{
    struct Case {
        const char* name;
        DWORD parentExStyle;
        LONG childLeft, childRight; // screen x of the child at (10, 5), 60 x 20
        LONG pointX;                // screen x of the child's client point (4, 0)
    };
    // The parent's client area spans x = 100 .. 500 on the screen.
    const Case cases[] = {
        {"left to right", 0, 110, 170, 114},
        {"right to left", WS_EX_LAYOUTRTL, 430, 490, 486},
    };
    // In the mirrored parent x runs leftwards from the right edge at 500. The child at 10 with
    // width 60 therefore spans 500 - 70 = 430 to 500 - 10 = 490, and its client point 4 lies at
    // 490 - 4 = 486. Unmirrored, it spans 110 to 170 with the point at 114.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND parent = TopLevel(100, 100, 400, 300, kPlainPopup, c.parentExStyle);
        HWND child = Child(parent, 1, 10, 5, 60, 20);
        EXPECT_EQ((GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0,
                  c.parentExStyle != 0)
            << "children inherit the layout";
        RECT r;
        GetWindowRect(child, &r);
        EXPECT_EQ(r.left, c.childLeft);
        EXPECT_EQ(r.right, c.childRight);
        EXPECT_EQ(r.top, 105);
        POINT p{4, 0};
        ClientToScreen(child, &p);
        EXPECT_EQ(p.x, c.pointX);
        ScreenToClient(child, &p);
        EXPECT_EQ(p.x, 4);
        // A rectangle mapped into the parent stays ordered.
        POINT rect[2] = {{0, 0}, {60, 20}};
        MapWindowPoints(child, parent, rect, 2);
        EXPECT_EQ(rect[0].x, 10);
        EXPECT_EQ(rect[1].x, 70);
        // Mapped to the screen, a mirrored rectangle's edges trade places.
        POINT toScreen[2] = {{0, 0}, {60, 20}};
        // Point by point the mirrored corners would come out as 490 and 430. A count of two makes
        // the call treat them as a rectangle, so the smaller x is stored first.
        MapWindowPoints(child, nullptr, toScreen, 2);
        EXPECT_EQ(toScreen[0].x, c.childLeft);
        EXPECT_EQ(toScreen[1].x, c.childRight);
        POINT inside{c.childLeft + 1, 110};
        EXPECT_EQ(WindowFromPoint(inside), child);
        POINT parentPoint{15, 10}; // in the parent's own (possibly mirrored) coordinates
        EXPECT_EQ(ChildWindowFromPoint(parent, parentPoint), child);
        DestroyWindow(parent);
    }
    // The process layout is applied when a window is created, so it has to be set before TopLevel,
    // which passes no extended style of its own here.
    SetProcessDefaultLayout(LAYOUT_RTL);
    DWORD layout = 0;
    GetProcessDefaultLayout(&layout);
    EXPECT_EQ(layout, static_cast<DWORD>(LAYOUT_RTL));
    HWND top = TopLevel();
    EXPECT_NE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_LAYOUTRTL, 0)
        << "new top-level windows take the process layout";
}

TEST_F(Positions, MovingAndSizingSendTheirMessagesWithTheNewValues)
{
    HWND w = TopLevel(0, 0, 200, 100, kPlainPopup);
    HWND child = Child(w, 1, 0, 0, 50, 50);
    struct Case {
        const char* name;
        int x, y, cx, cy;
        Sequence expected;
        // Zero stands for "no such message expected", and the parameter is then not compared.
        LPARAM size, move;
    };
    // The cases run in order on one child, each starting where the one before left it, so "same
    // place" repeats the numbers of "size". The changing and changed pair comes with every call
    // here, WM_MOVE only with a new place, and WM_NCCALCSIZE with WM_SIZE only with a new size.
    // Reordering the cases changes what they expect.
    const Case cases[] = {
        {"move", 10, 20, 50, 50,
         {{child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}, {child, WM_MOVE}}, 0,
         MAKELPARAM(10, 20)},
        {"size", 10, 20, 70, 30,
         {{child, WM_WINDOWPOSCHANGING}, {child, WM_NCCALCSIZE}, {child, WM_WINDOWPOSCHANGED},
          {child, WM_SIZE}},
         MAKELPARAM(70, 30), 0},
        {"same place", 10, 20, 70, 30,
         {{child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}}, 0, 0},
        {"negative place", -5, -8, 70, 30,
         {{child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}, {child, WM_MOVE}}, 0,
         MAKELPARAM(-5, -8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        ASSERT_TRUE(MoveWindow(child, c.x, c.y, c.cx, c.cy, TRUE));
        EXPECT_EQ(Filtered({WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
                  c.expected);
        if (c.size) {
            EXPECT_EQ(qvtest::Last(child, WM_SIZE)->lParam, c.size);
        }
        if (c.move) {
            // The halves are compared as signed 16-bit values, so that -5 and -8 are not read as
            // 65531 and 65528.
            EXPECT_EQ(GET_X_LPARAM(qvtest::Last(child, WM_MOVE)->lParam), GET_X_LPARAM(c.move));
            EXPECT_EQ(GET_Y_LPARAM(qvtest::Last(child, WM_MOVE)->lParam), GET_Y_LPARAM(c.move));
        }
    }
    // A new frame (a scroll bar added) makes the client smaller: WM_SIZE.
    Log().clear();
    // The child is still 70 wide from the last case. SWP_FRAMECHANGED makes it calculate its
    // client area again although place and size stay, and the client loses the width of the bar.
    // Its origin does not shift, hence no WM_MOVE.
    SetWindowLongPtrW(child, GWL_STYLE, GetWindowLongPtrW(child, GWL_STYLE) | WS_VSCROLL);
    SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ASSERT_NE(qvtest::Last(child, WM_SIZE), nullptr);
    EXPECT_EQ(LOWORD(qvtest::Last(child, WM_SIZE)->lParam), 70 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(qvtest::Count(child, WM_MOVE), 0);

    // A window may change the proposed position in WM_WINDOWPOSCHANGING.
    qvtest::React() = [child](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (h == child && m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->cx = 33;
        return false;
    };
    MoveWindow(child, 0, 0, 99, 40, TRUE);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 33);
}

TEST_F(Positions, ZOrderTopmostAndActivationFollowSetWindowPos)
{
    HWND a = TopLevel(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = TopLevel(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND tool = TopLevel(0, 0, 100, 100, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetTopWindow(nullptr), tool);
    EXPECT_EQ(GetActiveWindow(), tool);
    // HWND_TOP raises a window only within its own group. Since a is not topmost, it lands
    // directly behind tool, ahead of b.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), tool) << "a topmost window stays in front";
    EXPECT_EQ(GetWindow(tool, GW_HWNDNEXT), a);
    EXPECT_EQ(GetActiveWindow(), tool) << "no activation was asked for";
    // Without SWP_NOACTIVATE the same call activates the window too. HWND_TOPMOST also sets the
    // extended style bit that is checked below.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), b);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_NE(GetWindowLongPtrW(b, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // Leaving the topmost group clears the style bit and puts b in front of the ordinary windows
    // but behind tool. BringWindowToTop then has to lift a past b, and activates it as well.
    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), tool);
    EXPECT_EQ(GetWindowLongPtrW(b, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    BringWindowToTop(a);
    EXPECT_EQ(GetWindow(tool, GW_HWNDNEXT), a);
    EXPECT_EQ(GetActiveWindow(), a);

    RECT front, behind;
    GetWindowRect(tool, &front);
    // All three windows cover the same 100 x 100 square, so the point lies in each of them and the
    // z-order alone decides which is found. With tool hidden that is a, which was raised above b.
    POINT p{front.left + 5, front.top + 30};
    EXPECT_EQ(WindowFromPoint(p), tool);
    ShowWindow(tool, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(p), a) << "hidden windows are not found";
    GetWindowRect(b, &behind);
}

TEST_F(Positions, MaximisedAndMinimisedTopLevelWindowsUseTheWorkArea)
{
    QvHostSetScreen(1280, 800, 96);
    HWND w = TopLevel(50, 50, 400, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(w, SW_MAXIMIZE);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // At 96 dots per inch the work area ends 40 pixels above the bottom of the 800 pixel screen.
    EXPECT_EQ(work.bottom, 760);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    RECT client;
    GetClientRect(w, &client);
    // The client area, not the window rectangle, fills the full 1280 pixels, so the side frames of
    // a maximised window lie beyond the screen edges. Vertically the caption takes its share, so
    // origin.y is added before comparing with 760.
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(client.right, 1280);
    EXPECT_EQ(origin.y + client.bottom, 760);
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(w, &placement);
    // The record is zero on entry, so the length is written by the call: three 4-byte fields, two
    // points and a rectangle give 12 + 16 + 16 = 44.
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // The normal position keeps the rectangle from before maximising, 50 to 50 + 400 = 450, and
    // SW_RESTORE below returns to it.
    EXPECT_EQ(placement.rcNormalPosition.left, 50);
    EXPECT_EQ(placement.rcNormalPosition.right, 450);
    ShowWindow(w, SW_RESTORE);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right - r.left, 400);
    ShowWindow(w, SW_MINIMIZE);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINIMIZED));
    EXPECT_TRUE(IsIconic(w));
    EXPECT_NE(GetActiveWindow(), w) << "minimising gives the activation away";
}

TEST_F(Positions, SystemValuesFollowTheHeadlessScreen)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_EQ(GetDpiForSystem(), 96u);
    for (int metric : {SM_CXVSCROLL, SM_CYHSCROLL, SM_CYCAPTION, SM_CXFRAME, SM_CYFRAME,
                       SM_CXDLGFRAME, SM_CYDLGFRAME, SM_CXMIN, SM_CXMINIMIZED, SM_CYMINIMIZED,
                       SM_CXSMICON, SM_CYSMICON, SM_CYMENU}) {
        EXPECT_GT(GetSystemMetrics(metric), 0) << metric;
    }
    // Read before the screen changes, so the doubling from 96 to 192 is checked as a ratio and not
    // against a fixed pixel width.
    const int scroll96 = GetSystemMetrics(SM_CXVSCROLL);
    QvHostSetScreen(2560, 1440, 192);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
    EXPECT_EQ(GetDpiForSystem(), 192u);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 2 * scroll96) << "metrics scale with the dots per inch";

    HIGHCONTRASTW hc{sizeof hc, 0, nullptr};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0));
    EXPECT_EQ(hc.dwFlags & HCF_HIGHCONTRASTON, 0u);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(window, RGB(255, 255, 255));
    HWND frame = TopLevel();
    qvtest::Log().clear();
    QvHostSetHighContrast(TRUE);
    // Pending messages are run before the log is read, so a notice counts whether it was sent or
    // posted.
    QvHostRunPending();
    EXPECT_EQ(qvtest::Count(frame, WM_SYSCOLORCHANGE), 1) << "windows hear of the new colours";
    EXPECT_EQ(qvtest::Last(frame, WM_SETTINGCHANGE)->wParam, static_cast<WPARAM>(SPI_SETHIGHCONTRAST));
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0);
    EXPECT_NE(hc.dwFlags & HCF_HIGHCONTRASTON, 0u);
    EXPECT_NE(GetSysColor(COLOR_WINDOW), window);
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0))
        << "the fonts of the non-client metrics come with drawing";
    EXPECT_STREQ(QvHostName(), "headless");
}

TEST_F(Positions, AMonitorLeftOfThePrimaryGivesTheVirtualScreenANegativeLeftEdge)
{
    // Gives left, top, width, height and monitor count in that order. The third value is a width
    // and not a right edge: an extent from -1920 to 1920 reads as 3840.
    auto virtualScreen = [] {
        return std::vector<int>{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                                GetSystemMetrics(SM_CMONITORS)};
    };
    EXPECT_EQ(virtualScreen(), (std::vector<int>{0, 0, 1920, 1080, 1})) << "one screen at the start";
    HWND frame = TopLevel();
    qvtest::Log().clear();
    const RECT twoWide{-1920, 0, 1920, 1080};
    ASSERT_TRUE(QvHostSetVirtualScreen(&twoWide, 2));
    QvHostRunPending();
    EXPECT_EQ(virtualScreen(), (std::vector<int>{-1920, 0, 3840, 1080, 2}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920) << "the primary screen stays as it was";
    EXPECT_EQ(qvtest::Count(frame, WM_DISPLAYCHANGE), 1);

    HWND left = TopLevel(-1500, 200, 400, 300);
    RECT r{};
    GetWindowRect(left, &r);
    EXPECT_EQ(r.left, -1500) << "a window may stand on the left monitor";

    // An extent must contain the whole primary screen, here 0, 0 to 1920, 1080, and the monitor
    // count must fit it. A single monitor cannot span more than the primary, and a count of 0 is
    // refused even when the extent is right.
    const struct {
        const char* name;
        RECT extent;
        int monitors;
    } refused[] = {
        {"leaves out the primary's right part", {-1920, 0, 1000, 1080}, 2},
        {"starts below the primary's top", {0, 10, 1920, 1080}, 2},
        {"one monitor larger than the primary", {-1920, 0, 1920, 1080}, 1},
        {"no monitor", {0, 0, 1920, 1080}, 0},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(QvHostSetVirtualScreen(&c.extent, c.monitors)) << c.name;
        // A refused call must leave the earlier layout of two monitors untouched, not half
        // replaced.
        EXPECT_EQ(virtualScreen(), (std::vector<int>{-1920, 0, 3840, 1080, 2})) << c.name;
    }
    EXPECT_FALSE(QvHostSetVirtualScreen(nullptr, 2));

    QvHostSetScreen(1280, 800, 96);
    EXPECT_EQ(virtualScreen(), (std::vector<int>{0, 0, 1280, 800, 1})) << "a new screen is the only one again";
}

TEST_F(Positions, TheMessageFontOfTheNonClientMetricsFollowsTheDotsPerInch)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // A negative height gives the character height in pixels: 9 x 96 / 72 = 12 here, and 9 x 144 /
    // 72 = 18 after the change to 144 dots per inch.
    EXPECT_EQ(metrics.lfMessageFont.lfHeight, -12) << "9 points at 96 dots per inch";
    EXPECT_EQ(std::u16string(metrics.lfMessageFont.lfFaceName), u"Segoe UI");
    EXPECT_EQ(metrics.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    QvHostSetScreen(1920, 1080, 144);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_EQ(metrics.lfMessageFont.lfHeight, -18);

    NONCLIENTMETRICSW older{};
    // The padded border width is the last field, so leaving out one int describes the shorter
    // record. The 77 is a marker that would be lost if the call wrote beyond cbSize.
    older.cbSize = sizeof older - sizeof(int);
    older.iPaddedBorderWidth = 77;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, older.cbSize, &older, 0));
    EXPECT_EQ(older.iPaddedBorderWidth, 77) << "the older record ends before the padded border";
    NONCLIENTMETRICSW wrong{};
    // A size that matches neither form of the record is refused.
    wrong.cbSize = 12;
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 12, &wrong, 0));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 0, nullptr, 0));
}

} // namespace

namespace {

// Needs none of the resets of Positions, as its test leaves screen, contrast and process layout
// alone.
class HitTests : public qvtest::WindowTest {};

TEST_F(HitTests, TheDefaultProcedureNamesThePartUnderThePointer)
{
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // Window at 100,100, 400 x 300, with both scroll bars.
    HWND w = TopLevel(100, 100, 400, 300,
                      WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
    struct Case {
        const char* name;
        int x, y;
        LRESULT hit;
    };
    // The points are in screen coordinates. The window spans 100 to 500 and 100 to 400 with
    // exclusive right and bottom edges, so its last pixel is 499, 399. The scroll bars lie just
    // inside the frame: 500 - frame - bar / 2 is the middle of the vertical one, and the square
    // where both would meet is the size box.
    const Case cases[] = {
        {"outside", 50, 50, HTNOWHERE},
        {"client", 200, 200, HTCLIENT},
        {"caption", 250, 100 + frame + caption / 2, HTCAPTION},
        {"close button", 500 - frame - GetSystemMetrics(SM_CXSIZE) / 2, 100 + frame + caption / 2, HTCLOSE},
        {"system menu", 100 + frame + 2, 100 + frame + caption / 2, HTSYSMENU},
        {"left edge", 100, 250, HTLEFT},
        {"right edge", 499, 250, HTRIGHT},
        {"bottom edge", 250, 399, HTBOTTOM},
        {"top-left corner", 100, 100, HTTOPLEFT},
        {"bottom-right corner", 499, 399, HTBOTTOMRIGHT},
        {"vertical scroll bar", 500 - frame - bar / 2, 250, HTVSCROLL},
        {"horizontal scroll bar", 250, 400 - frame - bar / 2, HTHSCROLL},
        {"size box", 500 - frame - bar / 2, 400 - frame - bar / 2, HTSIZE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.name;
    }
    // Mirrored, the scroll bar and the system menu change sides.
    HWND rtl = TopLevel(100, 500, 400, 300,
                        WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL, WS_EX_LAYOUTRTL);
    // This window spans x 100 to 500 and starts at y 500. The middle of its bar is thus measured
    // from the left edge and the system menu from the right one, while y 650 is halfway down.
    EXPECT_EQ(SendMessageW(rtl, WM_NCHITTEST, 0, MAKELPARAM(100 + frame + bar / 2, 650)), HTVSCROLL);
    EXPECT_EQ(SendMessageW(rtl, WM_NCHITTEST, 0, MAKELPARAM(500 - frame - 2, 500 + frame + caption / 2)),
              HTSYSMENU);
}

TEST_F(Positions, AnimateWindowShowsAndHidesAtOnce)
{
    // Created without WS_VISIBLE, so that there is something to show. A call is refused when the
    // window is already in the state it asks for, so the order of showing and hiding below
    // matters.
    HWND popup = CreateWindowExW(0, qvtest::RecordingClass(), u"", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(AnimateWindow(popup, 100, AW_SLIDE)) << "no direction";
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_TRUE(AnimateWindow(popup, 100, AW_CENTER));
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_NE(GetActiveWindow(), popup) << "activated only when asked";
    EXPECT_FALSE(AnimateWindow(popup, 100, AW_CENTER)) << "already shown";
    EXPECT_TRUE(AnimateWindow(popup, 100, AW_BLEND | AW_HIDE));
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_FALSE(AnimateWindow(popup, 100, AW_BLEND | AW_HIDE)) << "already hidden";
    HWND child = CreateWindowExW(0, qvtest::RecordingClass(), u"", WS_CHILD, 0, 0, 5, 5, popup, nullptr,
                                 nullptr, nullptr);
    // The same call succeeded for the hidden popup, so what differs is the window: here a child of
    // a hidden parent, next no window at all.
    EXPECT_FALSE(AnimateWindow(child, 100, AW_CENTER));
    EXPECT_FALSE(AnimateWindow(nullptr, 100, AW_CENTER));
}

} // namespace
