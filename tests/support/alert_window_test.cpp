/*
 * Checks the message balloon, the spline routine and the caption strip through what they leave
 * behind: window rectangles, regions, pixels, focus and text. The balloon tests share a fixture
 * that builds a dialog with two edits, and its teardown destroys whatever dialog is still
 * recorded. Expected sizes are not fixed numbers but are computed from the same font measurements
 * a caller could make, then combined with the fixed margins. Expected shapes come from two polygon
 * builders, compared as regions. The spline tests need no window, and the caption test builds its
 * own pair.
 */
#include "support/alert_window.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/test_folder.h"
#include "platform/core.h"
#include "platform/gdi.h"
#include "platform/gdi_files.h"
#include "platform/gdiplus.h"
#include "platform/host.h"
#include "platform/user.h"
#include "support/startup.h"

namespace {

// Balloon positions near the right edge depend on this width: a dialog at 1024 - 200 = 824 leaves
// too little room to the right of its edit.
constexpr int kScreenWidth = 1024;
constexpr int kEditId = 101;
constexpr int kOtherId = 102;

// A dialog-like popup with two edits, on a screen of known size.
class Balloon : public testing::Test {
protected:
    // Gives each test the same instance and screen before a dialog exists. The instance matters
    // because the string resource test replaces it with another module, and this call puts the
    // test program's own back for the next test.
    void SetUp() override
    {
        InitMyLib2(GetModuleHandleW(nullptr));
        QvHostSetScreen(kScreenWidth, 768, 96);
        QvHostRunPending();
    }
    void TearDown() override
    {
        // Destroying the dialog takes its child edits with it. A test that destroys the dialog
        // itself must set dialog_ to null, or the handle would be destroyed a second time here.
        if (dialog_) DestroyWindow(dialog_);
    }

    // Builds the popup without a border, so child offsets add directly to its position: at x =
    // 100, y = 100 the first edit spans 120 to 240 across and 130 to 154 down. With
    // WS_EX_LAYOUTRTL the offset of 20 counts from the right edge instead, so at x = 500 the edit
    // spans 660 to 780.
    HWND MakeDialog(int x, int y, DWORD exStyle = 0)
    {
        dialog_ = CreateWindowExW(exStyle, u"STATIC", u"Dialog", WS_POPUP | WS_VISIBLE, x, y, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 20, 30, 120, 24, dialog_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
        other_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 20, 90, 120, 24, dialog_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOtherId)), nullptr, nullptr);
        // Focus starts on the other edit. When a test later finds it on edit_, the balloon must
        // have moved it there; it cannot merely have stayed.
        SetFocus(other_);
        return dialog_;
    }

    // Returns screen coordinates, so balloon, edit and dialog can be compared directly although
    // the edit is a child.
    static RECT Box(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }

    HWND dialog_ = nullptr;
    HWND edit_ = nullptr;
    HWND other_ = nullptr;
};

// The balloon's fonts, as a caller measures them.
struct Metrics {
    int titleLine = 0;  // bold height + external leading
    int textLine = 0;
    int Width(const std::u16string& text, bool bold) const
    {
        HDC dc = GetDC(nullptr);
        // The negative height asks for a character height instead of a cell height. Nine points at
        // 96 pixels per inch give 9 * 96 / 72 = 12 pixels.
        HFONT font = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                                 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg 2");
        HGDIOBJ old = SelectObject(dc, font);
        SIZE s{};
        GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
        // The old font goes back first, because a font still selected into a device context must
        // not be deleted.
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(nullptr, dc);
        return s.cx;
    }
    // Runs once for each weight and stores cell height plus external leading, the distance from
    // one line to the next.
    static Metrics Measure()
    {
        Metrics m;
        HDC dc = GetDC(nullptr);
        for (bool bold : {true, false}) {
            HFONT font = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                                     bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                     u"MS Shell Dlg 2");
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            (bold ? m.titleLine : m.textLine) = tm.tmHeight + tm.tmExternalLeading;
            SelectObject(dc, old);
            DeleteObject(font);
        }
        ReleaseDC(nullptr, dc);
        return m;
    }
};

// Outline of a balloon w by h whose pointer takes the leftmost a pixels. The tip is at (0, 15),
// its upper edge runs level to the body and its lower edge slopes to (a, 33); the body's corners
// are cut by 2 pixels. With a = 0 the tip and both pointer corners fall on the left edge, which
// leaves a plain box, so one builder serves both shapes.
std::vector<POINT> LeftPolygon(int w, int h, int a)
{
    return {{0, 15}, {a, 15}, {a, 2}, {a + 2, 0}, {w - 2, 0}, {w, 2},
            {w, h - 2}, {w - 2, h}, {a + 2, h}, {a, h - 2}, {a, 33}};
}

// The same outline with the pointer on the right. The body ends at g = w - a, so for w = 200 and a
// = 18 it ends at 182 and the tip reaches 200.
std::vector<POINT> RightPolygon(int w, int h, int a)
{
    const int g = w - a;
    return {{2, 0}, {g - 2, 0}, {g, 2}, {g, 15}, {w, 15}, {g, 33},
            {g, h - 2}, {g - 2, h}, {2, h}, {0, h - 2}, {0, 2}};
}

// Compares the covered area, so the order and starting corner of the points do not matter. The
// points are relative to the window's own corner, not to the screen.
void ExpectRegion(HWND balloon, std::vector<POINT> points)
{
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It answers
    // ERROR for a window without a region, and the assertion then leaves this helper but not the
    // calling test.
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(balloon, actual), ERROR);
    HRGN expected = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), ALTERNATE);
    EXPECT_TRUE(EqualRgn(actual, expected));
    DeleteObject(actual);
    DeleteObject(expected);
}

// Runs four placements through the same checks of shape, horizontal position and vertical
// position. The expected pointer width is 18, or 0 for the plain box.
TEST_F(Balloon, RegionFollowsThePointerSide)
{
    // In the flipped case the edit spans 844 to 964. A balloon on its right would start at 954,
    // with 70 pixels left before the screen edge at 1024, so it is expected on the left with its
    // pointer on the right.
    struct Case {
        const char* name;
        int dialogX;
        DWORD exStyle;
        DWORD flags;
        bool pointerRight;
        int pointer;
        bool mirrored;
    } const cases[] = {
        {"pointer on the left", 100, 0, 0, false, 18, false},
        {"flipped near the right screen edge", kScreenWidth - 200, 0, 0, true, 18, false},
        {"plain box", 100, 0, ALERT_PLAIN_BOX, false, 0, false},
        {"right to left, mirrored", 500, WS_EX_LAYOUTRTL, 0, true, 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDialog(c.dialogX, 100, c.exStyle);
        HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"Enter a number", u"Check input", c.flags);
        ASSERT_NE(balloon, nullptr);
        const RECT box = Box(balloon);
        const int w = box.right - box.left, h = box.bottom - box.top;
        std::vector<POINT> points = c.pointerRight ? RightPolygon(w, h, c.pointer) : LeftPolygon(w, h, c.pointer);
        // The region of the mirrored window counts x from the opposite side. The outline is
        // therefore built as it looks on screen and then reversed: a tip at x = w becomes x = 0.
        if (c.mirrored)
            for (POINT& p : points) p.x = w - p.x;
        ExpectRegion(balloon, points);
        const RECT anchor = Box(edit_);
        // The balloon overlaps the edit by 10 pixels on either side. An edit ending at 240 gives a
        // left edge of 230; flipped, an edit starting at 844 gives a right edge of 854.
        if (c.pointerRight) EXPECT_EQ(box.left, anchor.left - w + 10);
        else EXPECT_EQ(box.left, anchor.right - 10);
        // With a pointer the balloon starts 4 pixels higher, which puts the tip at 15 - 4 = 11
        // pixels below the top of the edit, near the middle of its 24. Without one the tops line
        // up.
        EXPECT_EQ(box.top, anchor.top - (c.pointer ? 4 : 0));
        DestroyWindow(balloon);
        DestroyWindow(dialog_);
        // Cleared because the next pass makes a new dialog and the teardown destroys whatever is
        // still recorded here.
        dialog_ = nullptr;
    }
}

// Uses the position that flips in the region test. With ALERT_NO_FLIP the balloon must still start
// at 964 - 10 = 954 and keep the left-hand outline, even where it runs past the screen edge.
TEST_F(Balloon, NoFlipKeepsThePointerLeftNearTheEdge)
{
    MakeDialog(kScreenWidth - 200, 100);
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"Enter a number", u"", ALERT_NO_FLIP);
    ASSERT_NE(balloon, nullptr);
    const RECT box = Box(balloon);
    EXPECT_EQ(box.left, Box(edit_).right - 10);
    ExpectRegion(balloon, LeftPolygon(box.right - box.left, box.bottom - box.top, 18));
}

// Centres on the dialog in both directions and ignores the edit's position. Halving happens once,
// after the subtraction: for a dialog from 100 to 400 and a balloon 201 wide, (500 - 201) / 2 =
// 149.
TEST_F(Balloon, CentredOverTheDialog)
{
    MakeDialog(100, 100);
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"Enter a number", u"Check input", ALERT_CENTRED);
    ASSERT_NE(balloon, nullptr);
    const RECT box = Box(balloon), dlg = Box(dialog_);
    EXPECT_EQ(box.left, (dlg.left + dlg.right - (box.right - box.left)) / 2);
    EXPECT_EQ(box.top, (dlg.top + dlg.bottom - (box.bottom - box.top)) / 2);
}

// Ties the window size to the text. The width is pointer, widest line and 31 pixels of margin; the
// height is the title line, a gap of 12, one line height more than the text has lines, and 1, but
// at least 45.
TEST_F(Balloon, SizeFromTheMeasuredTitleAndLines)
{
    MakeDialog(100, 100);
    const Metrics m = Metrics::Measure();
    // Two carriage returns: three lines, measured as four line heights.
    const std::u16string text = u"Too short\rThe longest line of all\rEnd";
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, text.c_str(), u"T", 0);
    ASSERT_NE(balloon, nullptr);
    RECT box = Box(balloon);
    // The title takes part in the width but is measured in bold, so it cannot be compared by its
    // number of characters.
    const int widest = std::max(m.Width(u"The longest line of all", false), m.Width(u"T", true));
    EXPECT_EQ(box.right - box.left, 18 + widest + 31);
    EXPECT_EQ(box.bottom - box.top, std::max(45, m.titleLine + 12 + 4 * m.textLine + 1));
    DestroyWindow(balloon);

    // The title sets the width when it is the widest.
    balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"x", u"A title wider than the text", ALERT_PLAIN_BOX);
    box = Box(balloon);
    // ALERT_PLAIN_BOX has no pointer, so the 18 pixels drop out while the margin of 31 stays.
    EXPECT_EQ(box.right - box.left, m.Width(u"A title wider than the text", true) + 31);
    DestroyWindow(balloon);
}

// Shows the same short message with and without a pointer. One line counts as two line heights
// plus 1, and without a title neither its line nor the gap of 12 is added. The pointer's lower
// edge reaches y = 33, which the minimum of 45 leaves room for.
TEST_F(Balloon, MinimumHeightOnlyWithAPointer)
{
    MakeDialog(100, 100);
    const Metrics m = Metrics::Measure();
    // If the natural height were already 45 or more, the pointed balloon could not show that the
    // minimum was applied, so the test stops here.
    ASSERT_LT(2 * m.textLine + 1, 45);
    HWND plain = AlertWindowEx(dialog_, kEditId, kEditId, u"Short", nullptr, ALERT_PLAIN_BOX);
    RECT box = Box(plain);
    EXPECT_EQ(box.bottom - box.top, 2 * m.textLine + 1);
    DestroyWindow(plain);
    HWND pointed = AlertWindowEx(dialog_, kEditId, kEditId, u"Short", nullptr, 0);
    box = Box(pointed);
    EXPECT_EQ(box.bottom - box.top, 45);
}

// Passes 500 characters more than the limit on a single line. The width must match exactly
// ALERT_MAX_TEXT letters, which shows both that the text is cut and where.
TEST_F(Balloon, LongMessagesAreCut)
{
    MakeDialog(100, 100);
    const Metrics m = Metrics::Measure();
    const std::u16string longText(ALERT_MAX_TEXT + 500, u'i');
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, longText.c_str(), nullptr, ALERT_PLAIN_BOX);
    ASSERT_NE(balloon, nullptr);
    const RECT box = Box(balloon);
    EXPECT_EQ(box.right - box.left, m.Width(std::u16string(ALERT_MAX_TEXT, u'i'), false) + 31);
}

// A title alone is not enough: an empty message and a null one both give no window, and the result
// is a null handle.
TEST_F(Balloon, EmptyMessageShowsNothing)
{
    MakeDialog(100, 100);
    EXPECT_EQ(AlertWindowEx(dialog_, kEditId, kEditId, u"", u"Check input", 0), nullptr);
    EXPECT_EQ(AlertWindowEx(dialog_, kEditId, kEditId, nullptr, u"Check input", 0), nullptr);
}

// None of the three anchor values is the id of a control in the dialog, so the mouse position
// takes the edit's place.
TEST_F(Balloon, UnknownAnchorShowsAtTheCursor)
{
    MakeDialog(100, 100);
    QvHostMouseMove(400, 300);
    // The mouse move has to be processed before the position is read back; the expectations use
    // the position read, not the numbers passed in.
    QvHostRunPending();
    POINT cursor{};
    GetCursorPos(&cursor);
    for (INT anchor : {0, -1, 999}) {
        SCOPED_TRACE(anchor);
        HWND balloon = AlertWindowEx(dialog_, anchor, 0, u"Help text", nullptr, 0);
        ASSERT_NE(balloon, nullptr);
        const RECT box = Box(balloon);
        // For a cursor at (400, 300) the balloon starts at (416, 288). The last 4 pixels of the
        // vertical offset are the same shift as beside an edit.
        EXPECT_EQ(box.left, cursor.x + 16);
        EXPECT_EQ(box.top, cursor.y - 8 - 4);
        DestroyWindow(balloon);
    }
}

// The balloon takes the focus itself, so the typed character arrives there first. It must close
// the balloon and still end up in the control named by the third argument, not in the edit that
// had the focus before.
TEST_F(Balloon, TypedCharacterClosesItAndReachesTheFocusControl)
{
    MakeDialog(100, 100);
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"Enter a number", u"Check input", 0);
    ASSERT_NE(balloon, nullptr);
    // Pending messages run before the focus is checked and again after typing, since the closing
    // and the forwarded character are handled through them.
    QvHostRunPending();
    EXPECT_EQ(GetFocus(), balloon);
    QvHostTypeText(u"7");
    QvHostRunPending();
    EXPECT_FALSE(IsWindow(balloon));
    WCHAR text[16] = {};
    GetWindowTextW(edit_, text, 16);
    EXPECT_EQ(std::u16string(text), u"7");
    EXPECT_EQ(GetFocus(), edit_);
}

// A click is used up by closing: the focus moves to the named control as it does after typing.
TEST_F(Balloon, ClickClosesItAndFocusesTheFocusControl)
{
    MakeDialog(100, 100);
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"Enter a number", u"Check input", 0);
    ASSERT_NE(balloon, nullptr);
    QvHostRunPending();
    const RECT box = Box(balloon);
    // 40 pixels in is past the 18 pixel pointer, so the click lands on the body and inside the
    // window region.
    QvHostClick(0, box.left + 40, box.top + 20);
    QvHostRunPending();
    EXPECT_FALSE(IsWindow(balloon));
    EXPECT_EQ(GetFocus(), edit_);
}

// Saves the balloon as a picture and samples single pixels, in both reading directions. Colour
// shows what was painted and alpha shows what the region leaves out.
TEST_F(Balloon, PictureShowsTheBodyInTheTooltipColour)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // The bitmap calls below need GDI+ to be running; the matching shutdown comes after the loop,
    // when both pictures have been disposed of.
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    for (DWORD layout : {DWORD{0}, DWORD{WS_EX_LAYOUTRTL}}) {
    SCOPED_TRACE(layout ? "right to left" : "left to right");
    MakeDialog(400, 100, layout);
    HWND balloon = AlertWindowEx(dialog_, kEditId, kEditId, u"Enter a number", u"Check input", 0);
    ASSERT_NE(balloon, nullptr);
    QvHostRunPending();
    const std::string path = qvtest::ConfigFolder() + "/balloon.png";
    // Widening byte by byte is correct only for a path in plain ASCII.
    const std::u16string widePath(path.begin(), path.end());
    ASSERT_TRUE(QvSaveWindowPicture(balloon, widePath.c_str()));
    Gdiplus::GpBitmap* picture = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(widePath.c_str(), &picture), Gdiplus::Ok);
    const RECT box = Box(balloon);
    // Reads from the picture loaded in this pass. Coordinates count from the balloon's own corner,
    // not from the screen.
    auto pixel = [&](int x, int y) {
        Gdiplus::ARGB value = 0;
        EXPECT_EQ(GdipBitmapGetPixel(picture, x, y, &value), Gdiplus::Ok);
        return Gdiplus::Color(value);
    };
    const COLORREF info = GetSysColor(COLOR_INFOBK);
    // Inside the body, away from the text and the outline.
    const int w = box.right - box.left;
    const Gdiplus::Color body = pixel(layout ? 6 : w - 6, box.bottom - box.top - 4);
    EXPECT_EQ(body.GetA(), 255);
    // GDI+ and COLORREF keep red and blue in opposite byte order, so the colour is rebuilt with
    // RGB before it is compared.
    EXPECT_EQ(RGB(body.GetR(), body.GetG(), body.GetB()), info);
    // The pointer lies on the side of the anchor: left, or right to left
    // on the right; beside it, above and below, the region leaves nothing.
    const int pointerX = layout ? w - 6 : 5, besideX = layout ? w - 3 : 2;
    // At 5 pixels from the tip the pointer spans y = 15 to about 15 + 5 = 20, since its lower edge
    // falls 18 pixels over 18. So y = 17 is inside and y = 40 is below it. Right to left, the same
    // column is w - 1 - 5 = w - 6.
    EXPECT_EQ(pixel(pointerX, 17).GetA(), 255);
    EXPECT_EQ(pixel(besideX, 2).GetA(), 0);
    EXPECT_EQ(pixel(pointerX, 40).GetA(), 0);
    GdipDisposeImage(reinterpret_cast<Gdiplus::GpImage*>(picture));
    DestroyWindow(balloon);
    DestroyWindow(dialog_);
    dialog_ = nullptr;
    }
    GdiplusShutdown(token);
}

// Covers the short form, which takes a string number instead of text and supplies the title
// itself. Size and position must match a balloon with that text, a pointer and no flags.
TEST_F(Balloon, StringResourceFormTitledCheckInput)
{
    const std::string_view path = QV_BALLOON_TEST_STRINGS;
    const std::u16string wide(path.begin(), path.end());
    HMODULE strings = LoadLibraryW(wide.c_str());
    ASSERT_NE(strings, nullptr);
    // The program's instance holds its strings.
    InitMyLib2(strings);
    MakeDialog(100, 100);
    HWND balloon = AlertWindow(dialog_, kEditId, 42);
    ASSERT_NE(balloon, nullptr);
    WCHAR title[32] = {};
    GetWindowTextW(balloon, title, 32);
    EXPECT_EQ(std::u16string(title), u"Check input");
    const RECT box = Box(balloon);
    const Metrics m = Metrics::Measure();
    EXPECT_EQ(box.right - box.left,
              18 + std::max(m.Width(u"Enter a whole number.", false), m.Width(u"Check input", true)) + 31);
    EXPECT_EQ(box.left, Box(edit_).right - 10);
    DestroyWindow(balloon);
    // A string the table does not hold shows nothing.
    EXPECT_EQ(AlertWindow(dialog_, kEditId, 43), nullptr);
}

// All points lie on y = 2x and are 30 apart in x, so the smooth curve is the line itself and the
// control points divide each segment in thirds: 10 and 20, then 40 and 50, then 70 and 80. Four
// points make three segments, hence arrays of three.
TEST(CalcBezierSpline, CollinearEquallySpacedPointsStayOnTheLine)
{
    const POINT points[4] = {{0, 0}, {30, 60}, {60, 120}, {90, 180}};
    POINT first[3], second[3];
    ASSERT_EQ(CalcBezierSpline(4, points, first, second), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first[i].y, 2 * first[i].x);
        EXPECT_EQ(second[i].y, 2 * second[i].x);
        EXPECT_EQ(first[i].x, 30 * i + 10);
        EXPECT_EQ(second[i].x, 30 * i + 20);
    }
}

// Traced for x = 0, 10, 30: 2a + b = 0 + 2 * 10 = 20 and a + 3.5b = (8 * 10 + 30) / 2 = 55 give a
// = 2.5 and b = 15, stored as 2 and 15. The second points are 2 * 10 - 15 = 5 and (30 + 15) / 2 =
// 22.5, stored as 22.
TEST(CalcBezierSpline, ControlPointsOfTheTridiagonalSystem)
{
    // R: solve(A, r) of the tridiagonal system (diagonal 2, 4, ..., 3.5, off
    // diagonals 1) per coordinate, second points from the first, trunc().
    struct Case {
        std::vector<POINT> points;
        std::vector<POINT> first;
        std::vector<POINT> second;
    } const cases[] = {
        {{{0, 0}, {10, 20}, {30, 5}}, {{2, 9}, {15, 20}}, {{5, 19}, {22, 12}}},
        {{{0, 0}, {50, 80}, {100, 20}, {150, 90}},
         {{16, 42}, {66, 76}, {116, 14}},
         {{33, 84}, {83, 26}, {133, 52}}},
        {{{-20, 10}, {7, -33}, {41, 0}, {60, 45}, {99, -12}},
         {{-12, -10}, {18, -35}, {49, 20}, {68, 43}},
         {{-4, -30}, {32, -20}, {51, 46}, {83, 15}}},
        {{{5, 5}, {6, 100}, {200, 101}, {201, 3}, {90, 50}, {0, 0}},
         {{-15, 41}, {48, 121}, {245, 73}, {171, -4}, {53, 58}},
         {{-36, 78}, {154, 128}, {230, 10}, {126, 41}, {26, 29}}},
    };
    // Truncation comes last. In the first case's y values the second first-point is 20.83, and 2 *
    // 20 - 20.83 = 19.17 gives the expected 19; starting from the stored 20 would give 20.
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.points.size());
        // n points have n - 1 segments, and each segment has one first and one second control
        // point.
        std::vector<POINT> first(n - 1), second(n - 1);
        ASSERT_EQ(CalcBezierSpline(n, c.points.data(), first.data(), second.data()), 1);
        for (int i = 0; i < n - 1; ++i) {
            SCOPED_TRACE(testing::Message() << "n " << n << " segment " << i);
            EXPECT_EQ(first[i].x, c.first[i].x);
            EXPECT_EQ(first[i].y, c.first[i].y);
            EXPECT_EQ(second[i].x, c.second[i].x);
            EXPECT_EQ(second[i].y, c.second[i].y);
        }
    }
}

// A single segment has no inner point to join smoothly, so its control points follow directly from
// the two ends. The result is 1 on success and 0 for refused input.
TEST(CalcBezierSpline, TwoPointsAndBadInput)
{
    const POINT two[2] = {{0, 0}, {30, 9}};
    POINT first[2], second[2];
    ASSERT_EQ(CalcBezierSpline(2, two, first, second), 1);
    EXPECT_EQ(first[0].x, 10);  // (2*0 + 30) / 3
    EXPECT_EQ(first[0].y, 3);
    EXPECT_EQ(second[0].x, 20);  // 2*first - P0
    EXPECT_EQ(second[0].y, 6);
    // Fewer than two points make no segment, and a null point array or first output array is
    // refused as well.
    EXPECT_EQ(CalcBezierSpline(1, two, first, second), 0);
    EXPECT_EQ(CalcBezierSpline(0, two, first, second), 0);
    EXPECT_EQ(CalcBezierSpline(2, nullptr, first, second), 0);
    EXPECT_EQ(CalcBezierSpline(2, two, nullptr, second), 0);
}

// Draws the strip above a child window twice, inactive and then active, and reads back pixels at
// its edges. The child covers x = 40 to 239 and y = 60 to 159 of its parent.
TEST(CaptionStrip, FillsFramesAndMarksTheActiveStrip)
{
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"STATIC", u"Output", WS_CHILD | WS_VISIBLE, 40, 60, 200, 100, parent, nullptr,
                                 nullptr, nullptr);
    QvHostRunPending();
    // The strip's height is asked for instead of assumed. It lies directly above the child, from y
    // = 60 - h to 59, so y = 60 - h - 1 is the frame row just over it.
    const int h = cmdGetTitleBarHeight(parent);
    EXPECT_GT(h, 5);
    HDC dc = GetDC(parent);
    cmdDrawWindowTitle(parent, child, dc, h, 0);
    EXPECT_EQ(GetPixel(dc, 240 - 20, 60 - h / 2), GetSysColor(COLOR_INACTIVEBORDER));  // in the last 40 pixels
    EXPECT_EQ(GetPixel(dc, 39, 100), GetSysColor(COLOR_BTNSHADOW));                   // frame left of the child
    EXPECT_EQ(GetPixel(dc, 100, 60 - h - 1), GetSysColor(COLOR_BTNSHADOW));           // frame above the strip
    // The same frame pixel is read again after drawing with 1, so the change of colour comes from
    // that argument alone.
    cmdDrawWindowTitle(parent, child, dc, h, 1);
    EXPECT_EQ(GetPixel(dc, 100, 60 - h - 1), GetSysColor(COLOR_ACTIVECAPTION));
    ReleaseDC(parent, dc);
    DestroyWindow(parent);
}

}  // namespace
