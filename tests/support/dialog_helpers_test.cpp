// Window placement on one or two monitors, dialog items, heading labels,
// the size grip and tab pages.
#include "support/dialog_helpers.h"

#include "dialog_helpers_fixture.h"
#include "support/custom_buttons.h"
#include "support/masked_edit.h"
#include "support/url_control.h"

namespace {

using qvtest::Heard;
using qvtest::RunPending;

class Placement : public qvtest::DialogHelperTest {
protected:
    // Goes back to a single monitor before the base class destroys the windows, so the second
    // monitor does not outlast the test.
    void TearDown() override
    {
        QvHostSetScreen(1920, 1080, 96);
        DialogHelperTest::TearDown();
    }
    // A plain popup of the given size, owned by owner.
    HWND Popup(RECT r, HWND owner)
    {
        HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 owner, nullptr, nullptr, nullptr);
        // Registered with the fixture, which destroys it in TearDown.
        opened_.push_back(w);
        return w;
    }
};

// A second monitor left of the primary: the virtual screen runs from -1920
// to 1920 and its width is 3840, so a window must be kept left of 1920, not
// of 3840.
TEST_F(Placement, ADialogIsCentredOverItsParentAndKeptInsideAllMonitors)
{
    // The coordinates left of the primary monitor are negative, so 0 is not the left limit.
    const RECT twoMonitors{-1920, 0, 1920, 1080};
    ASSERT_TRUE(QvHostSetVirtualScreen(&twoMonitors, 2));
    // Expected positions are the centred ones, then pushed inside. Past the right edge: x = 1700 +
    // (400 - 300) / 2 = 1750 would end at 2050, so it becomes 1920 - 300 = 1620. Past the left
    // edge: -1950 + (100 - 300) / 2 = -2050 becomes -1920. The 5000 wide window cannot satisfy
    // both edges: fitting the right one would give -3080, so the left limit has to win.
    const struct {
        const char* name;
        RECT parent;
        int width, height;
        POINT expected;
    } cases[] = {
        {"centred", {100, 100, 500, 500}, 300, 200, {150, 200}},
        {"past the right edge of the right monitor", {1700, 100, 2100, 400}, 300, 200, {1620, 150}},
        {"past the bottom", {100, 1000, 500, 1300}, 300, 200, {150, 880}},
        {"over the left monitor", {-1500, 300, -1100, 600}, 300, 200, {-1450, 350}},
        {"past the left edge of the left monitor", {-1950, 100, -1850, 200}, 300, 200, {-1920, 50}},
        {"wider than all monitors: its left part shows", {0, 0, 400, 300}, 5000, 200, {-1920, 50}},
    };
    for (const auto& c : cases) {
        HWND parent = Popup(c.parent, nullptr);
        HWND dialog = Popup({0, 0, c.width, c.height}, parent);
        ASSERT_EQ(CenterDialog(dialog), 1) << c.name;
        const RECT r = ScreenRect(dialog);
        EXPECT_EQ(r.left, c.expected.x) << c.name;
        EXPECT_EQ(r.top, c.expected.y) << c.name;
        EXPECT_EQ(r.right - r.left, c.width) << c.name << ": the size stays";

        // The plain centred position, worked out here and fitted directly, must land where
        // CenterDialog put the window.
        INT x = c.parent.left + (c.parent.right - c.parent.left - c.width) / 2;
        INT y = c.parent.top + (c.parent.bottom - c.parent.top - c.height) / 2;
        ASSERT_EQ(FitWindowOnScreen(&x, &y, c.width, c.height), 1);
        EXPECT_EQ(x, c.expected.x) << c.name;
        EXPECT_EQ(y, c.expected.y) << c.name;
    }
    // Both coordinates are required; a null pointer for either one is refused.
    INT x = 0;
    EXPECT_EQ(FitWindowOnScreen(&x, nullptr, 10, 10), 0);
    EXPECT_EQ(FitWindowOnScreen(nullptr, &x, 10, 10), 0);
}

TEST_F(Placement, AWindowWithoutAParentIsCentredOnThePrimaryScreen)
{
    const RECT twoMonitors{-1920, 0, 1920, 1080};
    ASSERT_TRUE(QvHostSetVirtualScreen(&twoMonitors, 2));
    HWND alone = Popup({5, 5, 305, 205}, nullptr);
    ASSERT_EQ(CenterDialog(alone), 1);
    const RECT r = ScreenRect(alone);
    // 810, the middle of the primary monitor. The middle of the virtual screen is x = 0 and would
    // give -150.
    EXPECT_EQ(r.left, (1920 - 300) / 2);
    EXPECT_EQ(r.top, (1080 - 200) / 2);
}

TEST_F(Placement, MovingAndSizingAnItemInTheDialogsClientCoordinates)
{
    HWND edit = Item(qvtest::kFirstEdit);
    RECT before = ScreenRect(edit);
    // A RECT passes as two points. The window rectangle is in screen coordinates, but SetWindowPos
    // on a child expects those of its parent.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&before), 2);
    // The right and bottom offsets combine move and growth: dx = -3 with dw = -10 shifts the right
    // edge by -13.
    const struct {
        int dx, dy, dw, dh;
        RECT expected; // offsets from before
    } cases[] = {
        {10, -5, 0, 0, {10, -5, 10, -5}},
        {0, 0, 20, 4, {0, 0, 20, 4}},
        {-3, 7, -10, 2, {-3, 7, -13, 9}},
        {0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Puts the edit back first, so the cases do not build on each other.
        SetWindowPos(edit, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                     SWP_NOZORDER);
        ASSERT_EQ(MoveDialogItem(dialog_, qvtest::kFirstEdit, c.dx, c.dy, c.dw, c.dh), 1);
        RECT r = ScreenRect(edit);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left - before.left, c.expected.left);
        EXPECT_EQ(r.top - before.top, c.expected.top);
        EXPECT_EQ(r.right - before.right, c.expected.right);
        EXPECT_EQ(r.bottom - before.bottom, c.expected.bottom);
    }
}

// Whether the edit still had the focus when it was told it is disabled.
bool g_focusedWhenDisabled = false;
// The edit's own procedure, saved when WatchEnable takes its place. It has to be set before
// messages reach WatchEnable, which forwards everything to it.
WNDPROC g_editProc = nullptr;
LRESULT CALLBACK WatchEnable(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_ENABLE with a zero wParam arrives during the disabling, so this catches the focus at that
    // moment. Looking after the call could not tell in which order the two steps happened.
    if (message == WM_ENABLE && !wParam) g_focusedWhenDisabled = GetFocus() == w;
    return CallWindowProcW(g_editProc, w, message, wParam, lParam);
}

TEST_F(Placement, DisablingTheFocusedItemFirstMovesTheFocusOn)
{
    HWND first = Item(qvtest::kFirstEdit);
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchEnable)));
    SetFocus(first);
    ASSERT_EQ(EnableDialogItem(dialog_, qvtest::kFirstEdit, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(first));
    EXPECT_EQ(GetFocus(), Item(qvtest::kSecondEdit));
    EXPECT_FALSE(g_focusedWhenDisabled) << "the focus moved before the item was disabled";

    // The third edit does not hold the focus, so disabling it must not move the focus away from
    // the second.
    ASSERT_EQ(EnableDialogItem(dialog_, qvtest::kThirdEdit, 0), 1);
    EXPECT_EQ(GetFocus(), Item(qvtest::kSecondEdit)) << "an item without the focus leaves it";
    ASSERT_EQ(EnableDialogItem(dialog_, qvtest::kFirstEdit, 1), 1);
    EXPECT_TRUE(IsWindowEnabled(first));
    // Puts the edit's own procedure back before the dialog is destroyed.
    SetWindowLongPtrW(first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
}

TEST_F(Placement, RedrawingAnItemPaintsTheDialogAtOnce)
{
    // Finishes older painting, so the update area seen next comes from ForceRedraw alone.
    RunPending();
    ASSERT_EQ(ForceRedraw(dialog_), 1);
    RECT update{};
    // ForceRedraw just marks the dialog for painting: the area is still waiting when the call
    // returns.
    EXPECT_TRUE(GetUpdateRect(dialog_, &update, FALSE));
    RECT client{};
    GetClientRect(dialog_, &client);
    EXPECT_EQ(update.right - update.left, client.right) << "all of it";
    RunPending();

    const int paints = Heard().paints;
    ASSERT_EQ(ForceDlgItemRedraw(dialog_, qvtest::kPlainLabel), 1);
    // No messages are run between the call and this check, so the extra WM_PAINT must have been
    // handled within the call, and no update area may be left.
    EXPECT_EQ(Heard().paints, paints + 1) << "painted inside the call";
    EXPECT_FALSE(GetUpdateRect(dialog_, &update, FALSE));
}

TEST_F(Placement, HeadingsAreNavyInTheBoldMessageFontAndOtherLabelsAreLeftAlone)
{
    HDC dc = GetDC(dialog_);
    // Kept to show that a refused label leaves the device context's text colour untouched.
    const COLORREF text = GetTextColor(dc);
    EXPECT_EQ(RecolorDialogHeaders(dialog_, dc, Item(qvtest::kPlainLabel), qvtest::kFirstHeading,
                                   qvtest::kSecondHeading),
              nullptr);
    EXPECT_EQ(GetTextColor(dc), text);

    HBRUSH brush = RecolorDialogHeaders(dialog_, dc, Item(qvtest::kSecondHeading), qvtest::kFirstHeading,
                                        qvtest::kSecondHeading);
    EXPECT_EQ(brush, static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)));
    // A COLORREF holds blue in its high byte, so 0x800000 is half blue with no green or red: navy.
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0x800000));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    HGDIOBJ first = GetCurrentObject(dc, OBJ_FONT);
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(first, sizeof font, &font));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // 9 points * 96 / 72 = 12 pixels; the minus sign means character height rather than cell
    // height.
    EXPECT_EQ(font.lfHeight, -12) << "the message font, 9 points at 96 dots per inch";

    // One heading font at a time: the next request replaces it.
    RecolorDialogHeaders(dialog_, dc, Item(qvtest::kFirstHeading), qvtest::kFirstHeading, qvtest::kSecondHeading);
    HGDIOBJ second = GetCurrentObject(dc, OBJ_FONT);
    EXPECT_NE(second, first);
    // GetObjectW answers 0 for a handle that is no longer a GDI object, so asking for headings
    // repeatedly does not pile up fonts.
    EXPECT_EQ(GetObjectW(first, sizeof font, &font), 0) << "the earlier heading font was released";

    QvHostSetHighContrast(TRUE);
    // In high contrast a heading gets no brush, just like a label that is not a heading.
    EXPECT_EQ(RecolorDialogHeaders(dialog_, dc, Item(qvtest::kFirstHeading), qvtest::kFirstHeading,
                                   qvtest::kSecondHeading),
              nullptr);
    // The setting belongs to the host and TearDown does not reset it, so it has to be undone here.
    QvHostSetHighContrast(FALSE);
    ReleaseDC(dialog_, dc);
}

TEST_F(Placement, TheSizeGripSitsInTheCornerShowsTheSizingCursorAndSwallowsContextMenus)
{
    HWND grip = CreateDialogResizer(resources_, dialog_, 8564);
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(GetDlgItem(dialog_, 8564), grip);
    EXPECT_TRUE(IsWindowVisible(grip));
    RECT client{};
    GetClientRect(dialog_, &client);
    RECT r = ScreenRect(grip);
    // Into the dialog's client coordinates, so the edges can be compared with the client
    // rectangle, whose top left is 0, 0.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.bottom, client.bottom);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVSCROLL));

    SendMessageW(grip, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENWSE));
    // Default handling would pass the message up to the dialog, where RecordingDialog would count
    // it; a count of 0 shows that the grip kept it.
    SendMessageW(grip, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grip), MAKELPARAM(10, 10));
    EXPECT_EQ(Heard().contextMenus, 0);
    DestroyWindow(grip);
    EXPECT_EQ(GetDlgItem(dialog_, 8564), nullptr);
}

// What the page received as lParam of WM_INITDIALOG; each round of the test clears it first, so an
// old value cannot pass.
HWND g_pageCreatedWith = nullptr;
INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) g_pageCreatedWith = reinterpret_cast<HWND>(lParam);
    return message == WM_INITDIALOG;
}

// The display area of the tab control on the screen.
RECT DisplayArea(HWND tabs)
{
    RECT r{};
    GetClientRect(tabs, &r);
    // With FALSE the message turns the control's full rectangle into the area left for pages,
    // beneath the tabs.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    // With exactly two points the call treats them as a rectangle and, for a mirrored window,
    // swaps left and right, so that left stays the smaller one.
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(Placement, APageLiesOverTheTabControlsDisplayAreaInEitherDirection)
{
    HWND mirrored = OpenDialog(qvtest::kMirroredDialog);
    ASSERT_NE(mirrored, nullptr);
    const struct {
        const char* name;
        HWND dialog;
        BYTE rightToLeft;
    } cases[] = {{"left to right", dialog_, 0}, {"right to left", mirrored, 1}};
    for (const auto& c : cases) {
        g_pageCreatedWith = nullptr;
        HWND tabs = GetDlgItem(c.dialog, qvtest::kTabs);
        HWND page = CreateTabbedDialog(c.dialog, resources_, MAKEINTRESOURCEW(qvtest::kPageDialog), qvtest::kTabs,
                                       PageProc);
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(g_pageCreatedWith, tabs) << c.name << ": the tab control is the creation parameter";
        EXPECT_EQ(GetParent(page), c.dialog) << c.name;
        // Without this style the Tab key would not reach the controls inside the page.
        EXPECT_NE(GetWindowLongPtrW(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0) << c.name;
        // The first argument states the direction of the dialog. The page is compared with the tab
        // control's area only after this call has placed it.
        ASSERT_EQ(InitDialogTab(c.rightToLeft, page, tabs, 1), 1);
        const RECT area = DisplayArea(tabs);
        const RECT placed = ScreenRect(page);
        EXPECT_EQ(placed.left, area.left) << c.name;
        EXPECT_EQ(placed.top, area.top) << c.name;
        EXPECT_EQ(placed.right, area.right) << c.name;
        EXPECT_EQ(placed.bottom, area.bottom) << c.name;
        // Rules out an empty display area, which would make the four comparisons above mean
        // little.
        EXPECT_GT(area.right - area.left, 100) << c.name;
    }
}

TEST_F(Placement, APageFromATemplateInMemoryIsMadeInTheModulesInstance)
{
    HRSRC found = FindResourceW(resources_, MAKEINTRESOURCEW(qvtest::kPageDialog), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // The template memory belongs to the loaded module and needs no freeing; it stays valid while
    // the module is loaded.
    const auto* page_template = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(resources_, found)));
    // No instance is passed. The module comes from InitMyLib2 in the fixture's SetUp.
    HWND page = CreateTabbedDialogIndirect(dialog_, page_template, qvtest::kTabs, PageProc);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetParent(page), dialog_);
    EXPECT_NE(GetDlgItem(page, qvtest::kPageEdit), nullptr);
    EXPECT_EQ(CreateTabbedDialogIndirect(dialog_, page_template, 999, PageProc), nullptr) << "no such tab control";
    EXPECT_EQ(CreateTabbedDialogIndirect(dialog_, nullptr, qvtest::kTabs, PageProc), nullptr);
}

// Every routine refuses a null or destroyed window, or an item the dialog
// lacks, and changes nothing.
TEST_F(Placement, NullOrStaleWindowsAnswerZero)
{
    HWND stale = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The handle keeps its nonzero value but no longer names a window, so a plain null test would
    // let it through.
    DestroyWindow(stale);
    const RECT before = ScreenRect(Item(qvtest::kFirstEdit));
    DRAWITEMSTRUCT none{};
    // The cast gives both list entries the type HWND, which the loop needs to deduce the list's
    // type.
    for (HWND bad : {static_cast<HWND>(nullptr), stale}) {
        EXPECT_EQ(CenterDialog(bad), 0);
        EXPECT_EQ(MoveDialogItem(bad, qvtest::kFirstEdit, 5, 5, 5, 5), 0);
        EXPECT_EQ(EnableDialogItem(bad, qvtest::kFirstEdit, 0), 0);
        EXPECT_EQ(ForceRedraw(bad), 0);
        EXPECT_EQ(ForceDlgItemRedraw(bad, qvtest::kFirstEdit), 0);
        // A valid screen device context, so the refusals below can come from the window handle
        // alone.
        HDC dc = GetDC(nullptr);
        EXPECT_EQ(RecolorDialogHeaders(bad, dc, Item(qvtest::kFirstHeading), qvtest::kFirstHeading,
                                       qvtest::kSecondHeading),
                  nullptr);
        EXPECT_EQ(RecolorDialogHeaders(dialog_, dc, bad, qvtest::kFirstHeading, qvtest::kSecondHeading), nullptr);
        ReleaseDC(nullptr, dc);
        EXPECT_EQ(CreateDialogResizer(resources_, bad, 8564), nullptr);
        EXPECT_EQ(CreateTabbedDialog(bad, resources_, MAKEINTRESOURCEW(qvtest::kPageDialog), qvtest::kTabs,
                                     PageProc),
                  nullptr);
        // The page and the tab control are each tried as the bad handle while the other one is
        // valid.
        EXPECT_EQ(InitDialogTab(0, bad, Item(qvtest::kTabs), 0), 0);
        EXPECT_EQ(InitDialogTab(0, dialog_, bad, 0), 0);
        EXPECT_EQ(AddToolTipButton(bad, qvtest::kOpenTheFile), 0);
        EXPECT_EQ(AddToolTipButtonEx(bad, qvtest::kStripButton, qvtest::kOpenTheFile), 0);
        EXPECT_EQ(InitCustomButton(bad, qvtest::kButtonStrip, -1), 0);
        EXPECT_EQ(InitCustomButtonEx(bad, qvtest::kStripButton, qvtest::kButtonStrip, -1), 0);
        EXPECT_EQ(CreateMaskedControl(bad, qvtest::kMaskedEdit, u"dd", u'/'), 0);
        EXPECT_EQ(urlctrl_set(bad, 1, u"https://example.org", nullptr, nullptr, 0), 0);
        EXPECT_EQ(urlctrl_fit(bad), 0);
        EXPECT_EQ(StaticToURLControl(bad, qvtest::kLink, u"https://example.org"), 0);
    }
    // From here on the dialog is valid and the item id is what fails.
    const int missing = 999;
    EXPECT_EQ(MoveDialogItem(dialog_, missing, 5, 5, 5, 5), 0);
    EXPECT_EQ(EnableDialogItem(dialog_, missing, 0), 0);
    EXPECT_EQ(ForceDlgItemRedraw(dialog_, missing), 0);
    EXPECT_EQ(CreateTabbedDialog(dialog_, resources_, MAKEINTRESOURCEW(qvtest::kPageDialog), missing, PageProc),
              nullptr);
    EXPECT_EQ(AddToolTipButtonEx(dialog_, missing, qvtest::kOpenTheFile), 0);
    EXPECT_EQ(InitCustomButtonEx(dialog_, missing, qvtest::kButtonStrip, -1), 0);
    EXPECT_EQ(CreateMaskedControl(dialog_, missing, u"dd", u'/'), 0);
    EXPECT_EQ(StaticToURLControl(dialog_, missing, u"https://example.org"), 0);
    EXPECT_EQ(DrawButtonBitmap(nullptr, qvtest::kButtonStrip, 0, 0, 0, COLOR_BTNFACE), 0);
    // A zeroed structure, and so one without a device context, is refused like a null pointer.
    EXPECT_EQ(DrawButtonBitmap(&none, qvtest::kButtonStrip, 0, 0, 0, COLOR_BTNFACE), 0);
    // The refused calls asked for this edit to be moved by 5 and disabled; its unchanged edges and
    // enabled state show that none of them reached it by another way.
    const RECT after = ScreenRect(Item(qvtest::kFirstEdit));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_TRUE(IsWindowEnabled(Item(qvtest::kFirstEdit)));
}

} // namespace
