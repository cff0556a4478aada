// The dialogs' own look on the headless host: group boxes, heading labels,
// separators and icon buttons, the high-contrast profile that keeps the
// system's look, and the mirroring of a right-to-left interface. Pixels
// are read back from the windows' surfaces; a picture of the dialog is
// saved beside the test for whoever wants to look at it.
#include <string>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_painting.h"
#include "app/base/environment.h"
#include "app/base/sorting.h"
#include "platform/controls.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/gdi_files.h"
#include "platform/host.h"

namespace {

// Builds a modeless dialog in memory, runs the painting and mirroring functions on it and reads
// back the results: pixels, the brush and text colour set for a control, the installed window
// procedure, or the rectangles of children. The shell services answer from file-level variables,
// so a test can change the display profile, the reading direction or the brush even after the
// dialog exists. Paint has to come before any pixel is read, and hooks before Paint if their look
// is to be seen.
constexpr int kGroupId = 200;
constexpr int kLabelId = 300;
constexpr int kComboId = 400;

int32_t g_profile = 0;
bool g_rightToLeft = false;
// Null until a test lends a brush. That test also owns it and must delete it and set this back to
// null.
HBRUSH g_dialogBrush = nullptr;

INT_PTR CALLBACK PaintedDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_CTLCOLORSTATIC:
        // For this message the dialog procedure returns the brush itself as its result. A null
        // brush equals FALSE, which leaves the control to the system's default colours.
        return reinterpret_cast<INT_PTR>(
            HandleDialogCtlColor(dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    // TRUE tells the dialog manager that the item has been drawn.
    case WM_DRAWITEM: DrawOwnerDrawnButton(dialog, reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    default: return FALSE;
    }
}

class DialogPainting : public qvtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Set back for each test because the services installed below read these variables at the
        // time of the call.
        g_profile = 0;
        g_rightToLeft = false;
        DialogShellServices services{};
        services.DisplayProfileIndex = [] { return g_profile; };
        services.RightToLeftUi = [] { return g_rightToLeft; };
        services.DialogBrush = [] { return g_dialogBrush; };
        SetDialogShellServices(services);
    }
    void TearDown() override
    {
        // High contrast and the Wine flag are reset here and not at the end of a test, so they are
        // also undone when an ASSERT leaves the test early.
        QvHostSetHighContrast(FALSE);
        RunningUnderWine = false;
        SetDialogShellServices({});
        DialogTest::TearDown();
    }
    HWND Make()
    {
        // Places and sizes are in dialog units, not pixels, so the tests ask the windows for their
        // real rectangles instead of reusing these numbers.
        qvtest::TemplateWriter t(WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 200, 120, u"Painted");
        t.Item(u"Button", u"Options", kGroupId, BS_GROUPBOX, 10, 10, 120, 50);
        t.Item(u"Static", u"Heading", kFirstHeadingItem, SS_LEFT, 10, 70, 80, 10);
        t.Item(u"Static", u"Plain", kLabelId, SS_LEFT, 100, 70, 80, 10);
        t.Item(u"Static", u"", kHorizontalSeparatorItem, SS_OWNERDRAW, 10, 90, 100, 4);
        t.Item(u"Static", u"", kVerticalSeparatorItem, SS_OWNERDRAW, 150, 10, 4, 80);
        t.Item(u"ComboBox", u"", kComboId, CBS_DROPDOWN, 140, 95, 50, 60);
        // Modeless, so the call returns with the dialog open and the test can paint it and look at
        // it without a message loop.
        HWND dialog = CreateDialogIndirectParamW(nullptr, t.Get(), nullptr, PaintedDialog, 0);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static void Paint(HWND dialog)
    {
        // RDW_UPDATENOW makes the painting happen before the call returns, and RDW_ALLCHILDREN
        // includes the controls, so their pixels can be read straight afterwards.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    static COLORREF Pixel(HWND window, int x, int y)
    {
        HDC dc = GetDC(window);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(window, dc);
        return colour;
    }
    // Stops at the first pixel that matches exactly; a blend of the colour with the background, as
    // at the edge of smoothed text, does not count.
    static bool HasColour(HWND window, COLORREF colour)
    {
        RECT r{};
        GetClientRect(window, &r);
        HDC dc = GetDC(window);
        bool found = false;
        for (int y = 0; y < r.bottom && !found; ++y)
            for (int x = 0; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == colour;
        ReleaseDC(window, dc);
        return found;
    }
    // Comparing this address with a hook procedure is how the tests tell whether a control has
    // been subclassed.
    static WNDPROC Procedure(HWND window)
    {
        return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    }
    static RECT InDialog(HWND dialog, HWND child)
    {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(DialogPainting, GroupBoxesGetTheRoundedFrameAndADarkBlueCaption)
{
    HWND dialog = Make();
    HWND box = GetDlgItem(dialog, kGroupId);
    // Must come before Paint, as the frame and caption colours checked below are drawn by the
    // hooked procedure.
    HookGroupBoxes(dialog);
    ASSERT_EQ(Procedure(box), &GroupBoxProc);
    EXPECT_NE(Procedure(GetDlgItem(dialog, kLabelId)), &GroupBoxProc);
    Paint(dialog);
    const std::string picture = testing::TempDir() + "dialog_painting.png";
    QvSaveWindowPicture(dialog, std::u16string(picture.begin(), picture.end()).c_str());
    EXPECT_TRUE(HasColour(box, kHeadingColour)) << "the caption";
    RECT client{};
    GetClientRect(box, &client);
    // Half the height plus 8 keeps the sample clear of the caption at the top and of the rounded
    // corners. There the frame is two pixels wide: the light shade in column 0 and the highlight
    // in column 1.
    const int y = client.bottom / 2 + 8; // on the left edge, below the corner
    EXPECT_EQ(Pixel(box, 0, y), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(box, 1, y), GetSysColor(COLOR_3DHIGHLIGHT));
    // Hooked once: a second call keeps the one procedure.
    HookGroupBoxes(dialog);
    EXPECT_EQ(Procedure(box), &GroupBoxProc);
}

TEST_F(DialogPainting, HighContrastKeepsTheSystemsLook)
{
    // The host's contrast setting and the program's display profile are both set before the dialog
    // is made, so that hooking, colouring and painting all meet the same state.
    QvHostSetHighContrast(TRUE);
    g_profile = 1;
    HWND dialog = Make();
    HookGroupBoxes(dialog);
    EXPECT_NE(Procedure(GetDlgItem(dialog, kGroupId)), &GroupBoxProc);
    HDC dc = GetDC(dialog);
    // Null means that no colours were chosen, so the dialog procedure returns FALSE and the
    // system's look stays.
    EXPECT_EQ(HandleDialogCtlColor(dialog, dc, GetDlgItem(dialog, kFirstHeadingItem)), nullptr);
    ReleaseDC(dialog, dc);
    Paint(dialog);
    EXPECT_FALSE(HasColour(GetDlgItem(dialog, kGroupId), kHeadingColour));
    EXPECT_FALSE(HasColour(GetDlgItem(dialog, kFirstHeadingItem), kHeadingColour));
}

TEST_F(DialogPainting, HeadingLabelsAreDarkBlueOnAHollowOrTheDialogBrush)
{
    HWND dialog = Make();
    HDC dc = GetDC(dialog);
    // A hollow brush paints nothing, so the dialog's own background shows behind the text; the
    // transparent mode checked below does the same for the cells of the letters.
    EXPECT_EQ(HandleDialogCtlColor(dialog, dc, GetDlgItem(dialog, kFirstHeadingItem)), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(GetTextColor(dc), kHeadingColour);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(HandleDialogCtlColor(dialog, dc, GetDlgItem(dialog, kLabelId)), nullptr);
    // Switches the heading's background from the hollow brush to the one lent by the DialogBrush
    // service.
    RunningUnderWine = true;
    g_dialogBrush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(HandleDialogCtlColor(dialog, dc, GetDlgItem(dialog, kFirstHeadingItem)), g_dialogBrush);
    // Takes the service away while the Wine flag is still set. It also means nothing can be handed
    // the brush once it is deleted below.
    SetDialogShellServices({});
    EXPECT_EQ(HandleDialogCtlColor(dialog, dc, GetDlgItem(dialog, kFirstHeadingItem)), nullptr)
        << "no dialog brush lent yet";
    ReleaseDC(dialog, dc);
    DeleteObject(g_dialogBrush);
    g_dialogBrush = nullptr;
    RunningUnderWine = false;
    Paint(dialog);
    EXPECT_TRUE(HasColour(GetDlgItem(dialog, kFirstHeadingItem), kHeadingColour));
}

TEST_F(DialogPainting, SeparatorsAreDrawnAlongTheirItemsEdges)
{
    // Both directions use a new dialog, and the flag is set before it is made and painted.
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft);
        g_rightToLeft = rightToLeft;
        HWND dialog = Make();
        Paint(dialog);
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        HWND horizontal = GetDlgItem(dialog, kHorizontalSeparatorItem);
        RECT h{};
        GetClientRect(horizontal, &h);
        // Row 0 has the shadow colour and row 1 has not, so the line is one pixel thick and lies
        // on the top edge of the item.
        EXPECT_EQ(Pixel(horizontal, h.right / 2, 0), shadow);
        EXPECT_NE(Pixel(horizontal, h.right / 2, 1), shadow);
        HWND vertical = GetDlgItem(dialog, kVerticalSeparatorItem);
        RECT v{};
        GetClientRect(vertical, &v);
        // The vertical line lies on the leading edge: column 0 left to right, the last column,
        // v.right - 1, right to left. The line after checks that the opposite edge is free of it.
        EXPECT_EQ(Pixel(vertical, rightToLeft ? v.right - 1 : 0, v.bottom / 2), shadow);
        EXPECT_NE(Pixel(vertical, rightToLeft ? 0 : v.right - 1, v.bottom / 2), shadow);
        DestroyWindow(dialog);
    }
}

TEST_F(DialogPainting, IconButtonsAreChosenByControlId)
{
    EXPECT_EQ(IconIndexOfButton(2072), 29) << "the Stop button";
    // Different ids may share an icon, as 3 and 1861 do here, and -1 stands for a button without
    // one.
    EXPECT_EQ(IconIndexOfButton(3), 25);
    EXPECT_EQ(IconIndexOfButton(1861), 25);
    EXPECT_EQ(IconIndexOfButton(1953), 15);
    EXPECT_EQ(IconIndexOfButton(1958), -1);
    // An owner-drawn button without a hover record is left blank.
    HWND dialog = Make();
    HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 5, 5, 20, 20, dialog,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(2072)), nullptr, nullptr);
    // Filled by hand so the drawing function can be called without a paint cycle; fields not set
    // here remain zero.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 2072;
    item.hwndItem = button;
    item.hDC = GetDC(button);
    DrawOwnerDrawnButton(dialog, &item);
    ReleaseDC(button, item.hDC);
}

TEST_F(DialogPainting, ARightToLeftInterfaceMirrorsEveryChildOnce)
{
    HWND dialog = Make();
    MirrorDialog(dialog);
    EXPECT_FALSE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) << "left to right: nothing changes";

    g_rightToLeft = true;
    RECT client{};
    GetClientRect(dialog, &client);
    const int width = client.right;
    HWND label = GetDlgItem(dialog, kLabelId);
    HWND combo = GetDlgItem(dialog, kComboId);
    // A combo box of the CBS_DROPDOWN style has an edit window of its own inside it. It is a
    // grandchild of the dialog, so it could be mirrored by mistake along with the direct children.
    HWND edit = FindWindowExW(combo, nullptr, WC_EDITW, nullptr);
    ASSERT_NE(edit, nullptr);
    const RECT labelBefore = InDialog(dialog, label);
    const RECT comboBefore = InDialog(dialog, combo);
    RECT editBefore{};
    GetWindowRect(edit, &editBefore);
    // Measured within the combo box, so that moving the combo box as a whole leaves these numbers
    // alone and only a second move of the edit part would change them.
    MapWindowPoints(nullptr, combo, reinterpret_cast<POINT*>(&editBefore), 2);

    MirrorDialog(dialog);
    // Both bits are masked out and compared together, so having just one of them would fail.
    EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING),
              WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
    const RECT labelAfter = InDialog(dialog, label);
    // The new left edge is the width less the old right edge. In a client area 300 wide, a label
    // from 150 to 270 is expected at 30, still 120 wide.
    EXPECT_EQ(labelAfter.left, width - labelBefore.right);
    EXPECT_EQ(labelAfter.top, labelBefore.top);
    EXPECT_EQ(labelAfter.right - labelAfter.left, labelBefore.right - labelBefore.left);
    EXPECT_TRUE(GetWindowLongW(label, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    const RECT comboAfter = InDialog(dialog, combo);
    EXPECT_EQ(comboAfter.left, width - comboBefore.right);
    // The edit part goes with its combo box and is not moved a second time.
    RECT editAfter{};
    GetWindowRect(edit, &editAfter);
    MapWindowPoints(nullptr, combo, reinterpret_cast<POINT*>(&editAfter), 2);
    EXPECT_EQ(editAfter.left, editBefore.left);
    EXPECT_EQ(editAfter.top, editBefore.top);
    EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(GetWindowLongW(combo, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
}

TEST_F(DialogPainting, TheSizeGripShowsTheSizingCursorAndHasNoContextHelp)
{
    HWND dialog = Make();
    HWND grip = CreateWindowExW(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_SIZEBOX, 180, 100, 12, 12, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(8564)), nullptr, nullptr);
    const WNDPROC before = Procedure(grip);
    // The procedure that was there before is kept in the window's user data, so that slot is taken
    // while the grip is hooked.
    SubclassWithPreviousInUserData(grip, &SizeGripProc);
    EXPECT_EQ(Procedure(grip), &SizeGripProc);
    // The point (2, 2) lies within the 12 by 12 grip. Sending the message makes the cursor change
    // before the next line looks at it.
    SendMessageW(grip, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(CurrentCursorKind(), 11);
    EXPECT_EQ(SendMessageW(grip, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(grip), 0), 0);
    (void)before;
    // The cursor kind is shared by the whole program and would otherwise carry over into later
    // tests.
    SetCursorKind(0);
}

} // namespace
