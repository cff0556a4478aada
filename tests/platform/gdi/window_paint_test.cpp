// Painting of windows: update regions, WM_ERASEBKGND and WM_PAINT from the
// message loop, window contexts over each window's pixels, scrolling,
// pictures of a window with its children, and copies from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "common/test_window_class.h"
#include "common/test_folder.h"
#include "gdi_fixture.h"
#include "picture_drawing.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"

namespace {

// One erase or paint call as the window procedure saw it, in the order of arrival.
struct Message {
    HWND window;
    UINT message;
    RECT paint; // rcPaint of WM_PAINT
};

// The log shared by the window procedure and the tests. It outlives each test, so SetUp empties
// it, and tests clear it again to count from a chosen moment.
std::vector<Message>& Seen()
{
    static std::vector<Message> seen;
    return seen;
}

// What a window of the test class draws while it paints.
std::function<void(HWND, HDC, const PAINTSTRUCT&)>& Painter()
{
    // Empty means that nothing is drawn beyond the class background. One painter serves all
    // windows of the class, so a painter that treats them differently has to compare handles.
    static std::function<void(HWND, HDC, const PAINTSTRUCT&)> painter;
    return painter;
}

// Logs erase and paint calls and leaves everything else to the default procedure. The default
// erase fills the window with the class brush, which gives the COLOR_WINDOW pixels the tests look
// for.
LRESULT CALLBACK PaintingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_ERASEBKGND:
        Seen().push_back({w, m, {}});
        return DefWindowProcW(w, m, wp, lp);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint sends any pending WM_ERASEBKGND and marks the area as valid. The erase is
        // therefore logged before the paint, and after a paint Seen().back() is the WM_PAINT
        // record.
        HDC dc = BeginPaint(w, &ps);
        Seen().push_back({w, m, ps.rcPaint});
        if (Painter()) Painter()(w, dc, ps);
        EndPaint(w, &ps);
        return 0;
    }
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

LPCWSTR PaintingClass()
{
    return qvtest::TestWindowClass(u"QvTestPainting", PaintingProc, qvtest::WindowColourBrush());
}

class WindowPainting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both are static and would otherwise carry records and drawing code over from the test
        // before.
        Seen().clear();
        Painter() = nullptr;
    }
    void TearDown() override
    {
        // Only windows without a parent are listed; their children are destroyed with them.
        for (HWND w : made_) DestroyWindow(w);
        Painter() = nullptr;
    }
    // Creates a window of the painting class. Top-level windows are destroyed in TearDown. Tests
    // that need a title or an extended style call CreateWindowExW themselves and destroy the
    // window at their end.
    HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr)
    {
        HWND window = CreateWindowExW(0, PaintingClass(), u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        if (!parent) made_.push_back(window);
        return window;
    }
    static int Count(HWND w, UINT m)
    {
        int n = 0;
        // The comparison gives 0 or 1, which is added up.
        for (const Message& s : Seen()) n += s.window == w && s.message == m;
        return n;
    }

private:
    std::vector<HWND> made_;
};

} // namespace

TEST_F(WindowPainting, AShownWindowIsErasedAndPaintedOnce)
{
    // A popup without a border has no frame, so its client area is the full 60 by 40 that the
    // paint rectangle must report.
    HWND w = Make(WS_POPUP | WS_VISIBLE, 10, 10, 60, 40);
    QvHostRunPending();
    EXPECT_EQ(Count(w, WM_ERASEBKGND), 1);
    ASSERT_EQ(Count(w, WM_PAINT), 1);
    EXPECT_EQ(Seen().back().paint.right, 60);
    EXPECT_EQ(Seen().back().paint.bottom, 40);
    // Once painted, nothing more comes.
    Seen().clear();
    QvHostRunPending();
    EXPECT_TRUE(Seen().empty());
    // The class background filled the client area.
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 30, 20), GetSysColor(COLOR_WINDOW));
    ReleaseDC(w, dc);
    // A hidden window is not painted.
    HWND hidden = Make(WS_POPUP, 0, 0, 20, 20);
    QvHostRunPending();
    EXPECT_EQ(Count(hidden, WM_PAINT), 0);
}

TEST_F(WindowPainting, InvalidAreasComeBackAsOnePaintClippedToThem)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 50);
    QvHostRunPending();
    Seen().clear();
    // Two areas that don't touch. Their bounding box runs from (10, 5) to (40, 20) and holds
    // pixels that belong to neither.
    const RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    // FALSE asks for no erase, which is why no WM_ERASEBKGND is expected below.
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    // The left edge comes from the first area and the right edge from the second: the rectangle
    // bounds both.
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.right, 40);
    // The painter fills everything; only the invalid areas change.
    Painter() = [](HWND, HDC dc, const PAINTSTRUCT&) {
        const RECT all{0, 0, 100, 50};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    QvHostRunPending();
    EXPECT_EQ(Count(w, WM_PAINT), 1);
    EXPECT_EQ(Count(w, WM_ERASEBKGND), 0);
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 35, 10), RGB(0, 0, 0));
    // This pixel lies inside the bounding box but between the two areas. It keeps the background
    // only if painting is clipped to the region itself.
    EXPECT_EQ(GetPixel(dc, 25, 15), GetSysColor(COLOR_WINDOW));
    ReleaseDC(w, dc);
    // The paint has validated the region, so nothing is left to report.
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
    // UpdateWindow paints at once; ValidateRect takes the need away.
    InvalidateRect(w, nullptr, TRUE);
    Seen().clear();
    // The procedure runs inside this call; the pending messages are not run before the counts are
    // checked.
    UpdateWindow(w);
    EXPECT_EQ(Count(w, WM_PAINT), 1);
    EXPECT_EQ(Count(w, WM_ERASEBKGND), 1);
    InvalidateRect(w, nullptr, TRUE);
    ValidateRect(w, nullptr);
    Seen().clear();
    QvHostRunPending();
    EXPECT_TRUE(Seen().empty());
}

TEST_F(WindowPainting, WindowContextsDrawOnTheWindowsOwnPixels)
{
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 80, 60);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
    QvHostRunPending();
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), child);
    RECT box;
    // The context is limited to the client area of the child, 20 by 20, with its origin at the
    // child's own corner.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
    // Column 25 is beyond the child's width, and GetPixel answers CLR_INVALID outside the clip.
    EXPECT_EQ(GetPixel(dc, 25, 0), CLR_INVALID);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    // The parent's context does not reach into the child.
    dc = GetDC(parent);
    // (10, 10) in the parent is (0, 0) in the child, the pixel just set there.
    EXPECT_NE(GetPixel(dc, 10, 10), RGB(1, 2, 3));
    ReleaseDC(parent, dc);
    // The screen's context and its caps follow the host's screen.
    QvHostSetScreen(1280, 1024, 144);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1280);
    // The usual formula for a font height from points: 10 * 144 / 72 = 20, negated to ask for the
    // em height.
    EXPECT_EQ(-MulDiv(10, GetDeviceCaps(screen, LOGPIXELSY), 72), -20);
    ReleaseDC(nullptr, screen);
    // The screen settings belong to the host and not to this test, so they are set back for the
    // tests that follow.
    QvHostSetScreen(1920, 1080, 96);
    // Gone windows have no contexts.
    DestroyWindow(child);
    EXPECT_EQ(GetDC(child), nullptr);
    PAINTSTRUCT ps;
    EXPECT_EQ(BeginPaint(child, &ps), nullptr);
    EXPECT_FALSE(InvalidateRect(child, nullptr, TRUE));
}

TEST_F(WindowPainting, ScrollingMovesPixelsAndInvalidatesWhatIsUncovered)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    QvHostRunPending();
    HDC dc = GetDC(w);
    // Set after the first paint, so the erase can't wipe the mark out. Scrolling up by 10 has to
    // carry it from row 30 to row 20.
    SetPixel(dc, 5, 30, RGB(9, 8, 7));
    ReleaseDC(w, dc);
    Seen().clear();
    RECT uncovered{};
    // Nothing moves into the last 10 rows, so 30 to 40 is the uncovered strip; it is reported in
    // the rectangle and also invalidated.
    EXPECT_EQ(ScrollWindowEx(w, 0, -10, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE | SW_ERASE), SIMPLEREGION);
    EXPECT_EQ(uncovered.top, 30);
    EXPECT_EQ(uncovered.bottom, 40);
    dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 5, 20), RGB(9, 8, 7));
    ReleaseDC(w, dc);
    QvHostRunPending();
    ASSERT_EQ(Count(w, WM_PAINT), 1);
    // The paint covers only the strip the scroll uncovered, not the whole window.
    EXPECT_EQ(Seen().back().paint.top, 30);
}

TEST_F(WindowPainting, APictureOfATestWindowMatchesTheReference)
{
    // A frameless window of the reference's size paints the test picture;
    // a visible child paints a blue square over it; a hidden one is not seen.
    HWND w = Make(WS_POPUP | WS_VISIBLE, 50, 50, 320, 200);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 300, 0, 20, 20, w);
    HWND hidden = Make(WS_CHILD, 0, 0, 30, 30, w);
    // The handles are captured by value and stay usable after this scope. The hidden child would
    // paint a black square over the upper left corner, so a wrongly included one shows up as many
    // different pixels.
    Painter() = [child, hidden](HWND window, HDC dc, const PAINTSTRUCT&) {
        if (window == child) {
            const RECT r{0, 0, 20, 20};
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(dc, &r, blue);
            DeleteObject(blue);
        } else if (window == hidden) {
            const RECT r{0, 0, 30, 30};
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else {
            qvtest::DrawPicture(dc);
        }
    };
    const std::string path = qvtest::ConfigFolder() + "/window.png";
    // The pending messages have not been run here, so the picture has to come out complete without
    // an earlier paint from the message loop.
    ASSERT_TRUE(QvSaveWindowPicture(w, qvtest::Wide(path).c_str()));
    HBITMAP picture = QvLoadBitmapFile(qvtest::Wide(path).c_str());
    HBITMAP reference = QvLoadBitmapFile(qvtest::Wide(std::string(QV_TEST_DATA_DIR) + "/picture.png").c_str());
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(reference, nullptr);
    // GetPixel reads through a context, so each bitmap is selected into a memory context of its
    // own.
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ oa = SelectObject(a, picture), ob = SelectObject(b, reference);
    int different = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // In the 20 by 20 corner that the child covers blue is expected, everywhere else the
            // pixel of the reference.
            const COLORREF expected = x >= 300 && y < 20 ? RGB(0, 0, 255) : GetPixel(b, x, y);
            // Each difference is counted, but only the first five are reported, so a wholly wrong
            // picture does not flood the output.
            if (GetPixel(a, x, y) != expected && ++different <= 5) ADD_FAILURE() << x << "," << y;
        }
    EXPECT_EQ(different, 0);
    // A bitmap has to be deselected before it can be deleted.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteObject(picture);
    DeleteObject(reference);
    DeleteDC(a);
    DeleteDC(b);
    // A handle that names no window has to be answered with a failure.
    EXPECT_FALSE(QvSaveWindowPicture(reinterpret_cast<HWND>(0x1234), qvtest::Wide(path).c_str()));
}

TEST_F(WindowPainting, WindowRegionsShapeThePicture)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    Painter() = [](HWND, HDC dc, const PAINTSTRUCT&) {
        const RECT all{0, 0, 40, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    // After a successful call the system owns the region, so the test must not delete it.
    EXPECT_EQ(SetWindowRgn(w, CreateEllipticRgn(0, 0, 40, 40), TRUE), 1);
    // GetWindowRgn copies into a region that already exists, so an empty one is made first. This
    // copy does belong to the test.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(w, copy), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(copy, 0, 0));
    DeleteObject(copy);
    const std::string path = qvtest::ConfigFolder() + "/round.png";
    ASSERT_TRUE(QvSaveWindowPicture(w, qvtest::Wide(path).c_str()));
    HBITMAP picture = QvLoadBitmapFile(qvtest::Wide(path).c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255)); // outside the shape
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
}

TEST_F(WindowPainting, APictureShowsTheFrameAndCaption)
{
    HWND w = CreateWindowExW(0, PaintingClass(), u"Data Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 120,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Painter() = [](HWND, HDC dc, const PAINTSTRUCT&) {
        const RECT r{5, 5, 50, 30};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    const std::string path = qvtest::ConfigFolder() + "/framed.png";
    ASSERT_TRUE(QvSaveWindowPicture(w, qvtest::Wide(path).c_str()));
    // If the variable is set and not empty, it names a file that receives a copy of the picture,
    // for looking at the frame by eye.
    if (const char* keep = std::getenv("QV_KEEP_PICTURE"); keep && *keep) qvtest::WriteFile(keep, qvtest::ReadFile(path));
    HBITMAP picture = QvLoadBitmapFile(qvtest::Wide(path).c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    POINT client{0, 0};
    ClientToScreen(w, &client);
    RECT wr;
    GetWindowRect(w, &wr);
    // The offset of the client area inside the window. Measuring it keeps the checks independent
    // of the border and caption sizes.
    const int cx = client.x - wr.left, cy = client.y - wr.top;
    ASSERT_GT(cy, 10);
    // Client point (10, 10) lies in the black rectangle from (5, 5) to (50, 30); (100, 50) below
    // lies outside it and shows the background.
    EXPECT_EQ(GetPixel(dc, cx + 10, cy + 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, cx + 100, cy + 50), GetSysColor(COLOR_WINDOW));
    // Half way down the space above the client area, at a column clear of the short title, so the
    // plain caption colour is read.
    EXPECT_EQ(GetPixel(dc, 150, cy / 2), GetSysColor(COLOR_ACTIVECAPTION));
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    DestroyWindow(w);
}

TEST_F(WindowPainting, AMirroredWindowDrawsFromItsRightEdge)
{
    // With WS_EX_LAYOUTRTL, x counts from the right edge. The painter's columns 0 to 9 therefore
    // land in columns 30 to 39 of the 40 pixel wide picture.
    HWND w = CreateWindowExW(WS_EX_LAYOUTRTL, PaintingClass(), u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    Painter() = [](HWND, HDC dc, const PAINTSTRUCT&) {
        const RECT r{0, 0, 10, 20};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    const std::string path = qvtest::ConfigFolder() + "/mirrored.png";
    ASSERT_TRUE(QvSaveWindowPicture(w, qvtest::Wide(path).c_str()));
    HBITMAP picture = QvLoadBitmapFile(qvtest::Wide(path).c_str());
    ASSERT_NE(picture, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    EXPECT_EQ(GetPixel(dc, 35, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 10), GetSysColor(COLOR_WINDOW));
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    DestroyWindow(w);
}

// ScrollDC moves the pixels of its scroll rectangle, only inside the clip,
// leaves everything outside alone and answers the strip it uncovered; a
// move as large as the area uncovers all of it.
TEST_F(WindowPainting, ScrollDcMovesPixelsInsideTheAreaAndAnswersTheUncoveredStrip)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
    QvHostRunPending();
    HDC dc = GetDC(w);
    // Each pixel carries its own position in red and green, so after the scroll its colour tells
    // where it came from.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) SetPixel(dc, x, y, RGB(x, y, 100));
    const RECT area{10, 20, 50, 60};
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    // The area serves as both scroll and clip rectangle, so pixels pushed past its edge are
    // dropped.
    EXPECT_TRUE(ScrollDC(dc, 3, -5, &area, &area, uncovered, &box));
    EXPECT_EQ(GetPixel(dc, 13, 20), RGB(10, 25, 100)) << "moved right 3 and up 5";
    // The lowest right pixel that still has a source: (49 - 3, 54 + 5) = (46, 59), the last row of
    // the area.
    EXPECT_EQ(GetPixel(dc, 49, 54), RGB(46, 59, 100));
    EXPECT_EQ(GetPixel(dc, 5, 30), RGB(5, 30, 100)) << "left of the area: untouched";
    EXPECT_EQ(GetPixel(dc, 20, 17), RGB(20, 17, 100)) << "above the area: untouched";
    // Uncovered: the 3 columns at the left and the 5 rows at the bottom.
    EXPECT_EQ(box.left, 10);
    // The uncovered parts form an L along the left and bottom edges, so their bounding box is the
    // whole area. Only the region tells which pixels are really uncovered.
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.bottom, 60);
    EXPECT_TRUE(PtInRegion(uncovered, 12, 30));
    // Column 12 is the last one uncovered and 13 the first one filled by the move; rows 54 and 55
    // below mark the same border at the bottom.
    EXPECT_FALSE(PtInRegion(uncovered, 13, 30));
    EXPECT_TRUE(PtInRegion(uncovered, 30, 55));
    EXPECT_FALSE(PtInRegion(uncovered, 30, 54));
    // A move the size of the area: nothing stays, all is uncovered.
    EXPECT_TRUE(ScrollDC(dc, 0, 40, &area, &area, uncovered, &box));
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.bottom, 60);
    // The same region is used again and must now hold the new result: row 20 was not uncovered by
    // the first move.
    EXPECT_TRUE(PtInRegion(uncovered, 30, 20));
    EXPECT_TRUE(PtInRegion(uncovered, 30, 59));
    DeleteObject(uncovered);
    ReleaseDC(w, dc);
}

// A copy from the screen's device context shows the screen as it looks:
// what was drawn outside the windows, the windows over it in their order
// (a child inside its parent), and a layered window by its opacity.
TEST_F(WindowPainting, ACopyFromTheScreenShowsTheWindowsOnIt)
{
    // Every window draws the same red square at its own origin, so a red pixel in the copy shows
    // where a window's corner ended up.
    Painter() = [](HWND, HDC dc, const PAINTSTRUCT&) {
        const RECT r{0, 0, 10, 10};
        HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        FillRect(dc, &r, red);
        DeleteObject(red);
    };
    HWND back = Make(WS_POPUP | WS_VISIBLE, 100, 100, 60, 40);
    // Placed at (20, 20) in its parent, which is (120, 120) on the screen.
    Make(WS_CHILD | WS_VISIBLE, 20, 20, 20, 10, back);
    // Created last of the two popups, so it lies in front. It overlaps the back window from (140,
    // 120) to (160, 140).
    Make(WS_POPUP | WS_VISIBLE, 140, 120, 30, 30);
    HWND layered = CreateWindowExW(WS_EX_LAYERED, PaintingClass(), u"", WS_POPUP | WS_VISIBLE, 200, 100, 20, 20,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
    QvHostRunPending();
    HDC screen = GetDC(nullptr);
    // Left of and above all four windows, so what is drawn here belongs to the screen itself.
    const RECT outside{90, 90, 95, 95};
    HBRUSH green = CreateSolidBrush(RGB(0, 150, 0));
    FillRect(screen, &outside, green);
    DeleteObject(green);

    HDC memory = CreateCompatibleDC(screen);
    HBITMAP copy = CreateCompatibleBitmap(screen, 140, 60);
    HGDIOBJ old = SelectObject(memory, copy);
    // The copy starts at (90, 90), so a screen point is found 90 less in both directions: the
    // child's (5, 5) is at (125, 125) on the screen and (35, 35) in the copy.
    ASSERT_TRUE(BitBlt(memory, 0, 0, 140, 60, screen, 90, 90, SRCCOPY));
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(GetPixel(memory, 2, 2), RGB(0, 150, 0)) << "drawn outside the windows";
    EXPECT_EQ(GetPixel(memory, 15, 15), RGB(200, 0, 0)) << "the back window's own drawing";
    EXPECT_EQ(GetPixel(memory, 35, 35), RGB(200, 0, 0)) << "the child at its place in the parent";
    EXPECT_EQ(GetPixel(memory, 45, 35), window) << "the child's background";
    // Screen (142, 122) is (2, 2) in the front window, inside its red square, but (42, 22) in the
    // back window, which has only background there.
    EXPECT_EQ(GetPixel(memory, 52, 32), RGB(200, 0, 0)) << "the front window over the back one";
    EXPECT_EQ(GetPixel(memory, 62, 45), window) << "the front window over the back one";
    const COLORREF half = GetPixel(memory, 125, 25);
    // The point is (15, 15) in the layered window, outside its red square. The formula counts 0
    // for the red beneath it: a window colour of 255 gives (255 * 128 + 127) / 255 = 128. Adding
    // 127 rounds to the nearest value, and a difference of 1 is accepted.
    EXPECT_NEAR(GetRValue(half), (GetRValue(window) * 128 + 127) / 255, 1) << "the layered window at half opacity";
    SelectObject(memory, old);
    DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Not made through Make, so TearDown does not know this window.
    DestroyWindow(layered);
}

// The windows needing paint are served in the order of the window lists
// (each top-level window, then its descendants front first), shown windows
// only: a window under a hidden parent waits until the parent is shown.
TEST_F(WindowPainting, PaintsComeInTheOrderOfTheWindowListsShownWindowsOnly)
{
    const DWORD shown = WS_CHILD | WS_VISIBLE;
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND a1 = Make(shown, 0, 0, 50, 50, a);
    HWND a11 = Make(shown, 0, 0, 10, 10, a1);
    HWND a12 = Make(WS_CHILD, 10, 0, 10, 10, a1);
    HWND a2 = Make(WS_CHILD, 50, 0, 50, 50, a);
    HWND a21 = Make(shown, 0, 0, 10, 10, a2);
    HWND a3 = Make(shown, 100, 0, 50, 50, a);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 300, 0, 100, 100);
    HWND b1 = Make(shown, 0, 0, 0, 20, b); // no width: its surface never fits
    HWND b2 = Make(shown, 20, 0, 30, 20, b);
    HWND c = Make(WS_POPUP, 500, 0, 100, 100);
    HWND c1 = Make(shown, 0, 0, 20, 20, c);
    const std::vector<HWND> ours{a, a1, a11, a12, a2, a21, a3, b, b1, b2, c, c1};
    QvHostRunPending();
    for (HWND w : ours) InvalidateRect(w, nullptr, FALSE);
    Seen().clear();
    QvHostRunPending();

    // The old road: the lists, each window asked whether it is shown.
    std::vector<HWND> listed;
    EnumWindows([](HWND w, LPARAM all) -> BOOL {
        auto* out = reinterpret_cast<std::vector<HWND>*>(all);
        out->push_back(w);
        EnumChildWindows(w, [](HWND child, LPARAM more) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(more)->push_back(child);
            return TRUE;
        }, all);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&listed));
    std::vector<HWND> expected, painted;
    for (HWND w : listed)
        if (IsWindowVisible(w) && std::find(ours.begin(), ours.end(), w) != ours.end() && w != b1)
            expected.push_back(w);
    for (const Message& m : Seen())
        if (m.message == WM_PAINT) painted.push_back(m.window);
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(Count(a21, WM_PAINT), 0);
    EXPECT_EQ(Count(c1, WM_PAINT), 0);

    // Shown, the parent and its child come to be painted.
    Seen().clear();
    ShowWindow(a2, SW_SHOWNA);
    ShowWindow(c, SW_SHOWNA);
    QvHostRunPending();
    EXPECT_EQ(Count(a2, WM_PAINT), 1);
    EXPECT_EQ(Count(a21, WM_PAINT), 1);
    EXPECT_EQ(Count(c, WM_PAINT), 1);
    EXPECT_EQ(Count(c1, WM_PAINT), 1);
    EXPECT_EQ(Count(a12, WM_PAINT), 0);
}

// Long work polls with nothing waiting, many times; what happens to the
// windows between two polls still shows at the next one: an invalid area,
// a new size, a new window, and a window destroyed with its area invalid,
// which gets nothing.
TEST_F(WindowPainting, AfterManyEmptyPollsEveryChangeIsSeenAtTheNextPoll)
{
    HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, frame);
    QvHostRunPending();
    Seen().clear();
    MSG msg;
    // How many of 5,000 polls found a message.
    const auto answeredPolls = [&msg] {
        int waiting = 0;
        for (int i = 0; i < 5000; ++i) waiting += PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) ? 1 : 0;
        return waiting;
    };
    ASSERT_EQ(answeredPolls(), 0);

    const RECT area{5, 5, 10, 10};
    InvalidateRect(child, &area, FALSE);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageW(&msg);
    EXPECT_EQ(Seen().back().paint.left, 5);
    ASSERT_EQ(answeredPolls(), 0);

    SetWindowPos(child, nullptr, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    QvHostRunPending();
    EXPECT_GE(Count(child, WM_PAINT), 2);
    ASSERT_EQ(answeredPolls(), 0);

    HWND late = Make(WS_CHILD | WS_VISIBLE, 100, 10, 20, 20, frame);
    // Its first paint is taken at every poll until a poll dispatches it.
    ASSERT_EQ(answeredPolls(), 5000);
    EXPECT_EQ(msg.hwnd, late);
    EXPECT_EQ(Count(late, WM_PAINT), 0);
    QvHostRunPending();
    EXPECT_EQ(Count(late, WM_PAINT), 1);

    InvalidateRect(child, nullptr, FALSE);
    Seen().clear();
    DestroyWindow(child);
    EXPECT_EQ(answeredPolls(), 0);
    EXPECT_TRUE(Seen().empty());
    // The record of the window that is gone goes too; a window made in its
    // place is painted from the start.
    HWND again = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, frame);
    QvHostRunPending();
    EXPECT_EQ(Count(again, WM_PAINT), 1);
}
