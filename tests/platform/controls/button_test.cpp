/*
 * Drives real button windows by message, simulated mouse and simulated key, and checks their state
 * together with what their parent hears. The parent's window procedure appends each command and
 * draw request to two global lists, which the fixture empties before every test, so tests read
 * them after acting and clear them again between steps. Simulated input is only queued, so pending
 * messages must be run before a result is read. The last test builds a dialog from a template in
 * memory and examines a saved picture of it, to show that a group box neither covers its controls
 * nor takes their clicks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_window_class.h"
#include "platform/controls.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "template_bytes.h"

namespace {

// A parent that records the notifications and owner-draw requests of its
// controls.
struct Heard {
    int id;
    WORD code;
};
// Global because a window procedure is a plain function with no access to the fixture.
std::vector<Heard> g_heard;
// Whole copies, as the sender's record ends with the message. The device context in them is no
// longer usable; the tests read only the other fields.
std::vector<DRAWITEMSTRUCT> g_drawn;

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_heard.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    case WM_DRAWITEM: g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); return TRUE;
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

class Buttons : public testing::Test {
protected:
    void SetUp() override
    {
        qvtest::TestWindowClass(u"QvTestControlParent", ParentProc);
        g_heard.clear();
        g_drawn.clear();
        parent_ = CreateWindowExW(0, u"QvTestControlParent", u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    }
    // Destroying the parent takes its buttons along. The queue is then emptied and the focus
    // dropped, so that nothing left over reaches the next test.
    void TearDown() override
    {
        DestroyWindow(parent_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetFocus(nullptr);
    }
    // For a child window the menu argument carries the control's id. Tests with several buttons
    // pass y to keep them from overlapping.
    HWND Make(DWORD style, int id, const char16_t* text = u"Button", int y = 10)
    {
        return CreateWindowExW(0, WC_BUTTONW, text, WS_CHILD | WS_VISIBLE | style, 10, y, 120, 24,
                               parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    }
    HWND parent_ = nullptr;
};

TEST_F(Buttons, ClicksChangeTheAutomaticKindsAndTellTheParent)
{
    struct Case {
        DWORD style;
        std::vector<UINT> checks; // after each BM_CLICK
    } cases[] = {
        {BS_PUSHBUTTON, {0, 0}},
        {BS_CHECKBOX, {0, 0}},
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_AUTORADIOBUTTON, {1, 1}},
    };
    for (const Case& c : cases) {
        HWND b = Make(c.style, 7);
        g_heard.clear();
        for (UINT expected : c.checks) {
            SendMessageW(b, BM_CLICK, 0, 0);
            EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected))
                << "style " << c.style;
        }
        EXPECT_EQ(g_heard.size(), c.checks.size());
        for (const Heard& h : g_heard) {
            EXPECT_EQ(h.id, 7);
            EXPECT_EQ(h.code, BN_CLICKED);
        }
        DestroyWindow(b);
    }
}

TEST_F(Buttons, ChecksAreKeptAndIndeterminateBelongsToThreeStateKinds)
{
    HWND box = Make(BS_CHECKBOX, 1);
    HWND three = Make(BS_3STATE, 2);
    SendMessageW(box, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    // A box with two states has no third to show, so the request becomes a plain check.
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    HWND push = Make(BS_PUSHBUTTON, 3);
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a push button has no check";
    SendMessageW(push, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageW(push, BM_GETSTATE, 0, 0), BST_PUSHED);
    EXPECT_TRUE(g_heard.empty()) << "setting a check is not a click";
}

TEST_F(Buttons, AnAutomaticRadioButtonUnchecksTheOthersOfItsGroupOnly)
{
    // A group runs from one WS_GROUP to the next in creation order: A, B and C are one, D begins
    // another. Clicking A and then C must clear A, while D keeps the check it was given.
    HWND a = Make(BS_AUTORADIOBUTTON | WS_GROUP, 1, u"A", 10);
    HWND b = Make(BS_AUTORADIOBUTTON, 2, u"B", 40);
    HWND c = Make(BS_AUTORADIOBUTTON, 3, u"C", 70);
    HWND d = Make(BS_AUTORADIOBUTTON | WS_GROUP, 4, u"D", 100);
    SendMessageW(d, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(a, BM_CLICK, 0, 0);
    SendMessageW(c, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessageW(d, BM_GETCHECK, 0, 0), 1) << "another group";
    EXPECT_TRUE(GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) << "Tab reaches the checked one";
    EXPECT_FALSE(GetWindowLongW(a, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(Buttons, TheMouseAndTheSpaceBarPressAButton)
{
    HWND b = Make(BS_AUTOCHECKBOX, 9);
    RECT r;
    GetWindowRect(b, &r);
    QvHostClick(0, r.left + 5, r.top + 5);
    QvHostRunPending();
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(GetFocus(), b) << "a click gives the focus";
    // Pressed inside, released outside: no click.
    QvHostMouseMove(r.left + 5, r.top + 5);
    // The button keeps the mouse while it is held down, so it sees the release outside and can
    // drop the click.
    QvHostMouseButton(0, TRUE);
    QvHostMouseMove(r.right + 50, r.bottom + 50);
    QvHostMouseButton(0, FALSE);
    QvHostRunPending();
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), 1);
    QvHostPressKey(VK_SPACE, 0);
    QvHostRunPending();
    EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), 0);
    // One click from the mouse and one from the space bar; the press that was dragged away sent
    // nothing.
    EXPECT_EQ(g_heard.size(), 2u);
    EnableWindow(b, FALSE);
    SendMessageW(b, BM_CLICK, 0, 0);
    EXPECT_EQ(g_heard.size(), 2u) << "a disabled button is not clicked";
}

TEST_F(Buttons, TheDialogCodesAndFocusNotifications)
{
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND b = Make(c.style, 1);
        EXPECT_EQ(SendMessageW(b, WM_GETDLGCODE, 0, 0), c.code) << "style " << c.style;
        DestroyWindow(b);
    }
    HWND quiet = Make(BS_PUSHBUTTON, 1);
    HWND notifying = Make(BS_PUSHBUTTON | BS_NOTIFY, 2);
    // Makes the first button gain, lose and regain the focus, which it keeps to itself without
    // BS_NOTIFY. The second gains it once and loses it once, hence two notices.
    SetFocus(quiet);
    SetFocus(notifying);
    SetFocus(quiet);
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].code, BN_SETFOCUS);
    EXPECT_EQ(g_heard[1].code, BN_KILLFOCUS);
    EXPECT_EQ(g_heard[1].id, 2);
}

TEST_F(Buttons, AnOwnerDrawnButtonAsksItsParentToDrawIt)
{
    HWND b = Make(BS_OWNERDRAW, 12);
    // Paints at once, so the draw request has arrived before the list is examined.
    UpdateWindow(parent_);
    UpdateWindow(b);
    ASSERT_FALSE(g_drawn.empty());
    // Refers into the list and is dead once the list is cleared, which is why the later check
    // takes back() again.
    const DRAWITEMSTRUCT& d = g_drawn.back();
    EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(d.CtlID, 12u);
    EXPECT_EQ(d.hwndItem, b);
    EXPECT_EQ(d.itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(d.rcItem.right, 120);
    g_drawn.clear();
    SendMessageW(b, BM_SETSTATE, TRUE, 0);
    SetFocus(b);
    UpdateWindow(b);
    ASSERT_FALSE(g_drawn.empty());
    // Pressing and focusing may each cause a request, so only the last is checked, and it must
    // show both states.
    EXPECT_EQ(g_drawn.back().itemState & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
}

} // namespace

namespace {

INT_PTR CALLBACK PlainDialog(HWND, UINT m, WPARAM, LPARAM)
{
    return m == WM_INITDIALOG;
}

// The order matters: the group box comes first and lies over the area of the next controls.
// WS_GROUP on "Means" and again on OK keeps the radio group to ids 13 and 14.
std::vector<BYTE> OptionsTemplate()
{
    // A group box around check boxes and radio buttons, and three push
    // buttons.
    constexpr WORD kButton = 0x0080;
    return qvtest::DialogTemplateBytes(
        u"Options",
        {
            {BS_GROUPBOX, 5, 5, 120, 60, 10, kButton, u"Output"},
            {BS_AUTOCHECKBOX | WS_TABSTOP, 12, 17, 100, 10, 11, kButton, u"&Show the table"},
            {BS_AUTO3STATE | WS_TABSTOP, 12, 29, 100, 10, 12, kButton, u"Partly"},
            {BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 41, 50, 10, 13, kButton, u"Means"},
            {BS_AUTORADIOBUTTON, 64, 41, 50, 10, 14, kButton, u"Medians"},
            {BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 8, 50, 14, IDOK, kButton, u"OK"},
            {BS_PUSHBUTTON | WS_TABSTOP, 140, 26, 50, 14, IDCANCEL, kButton, u"Cancel"},
            {BS_PUSHBUTTON | WS_DISABLED, 140, 44, 50, 14, 15, kButton, u"Disabled"},
        },
        200, 120);
}

TEST(ButtonPictures, TheControlsInsideAGroupBoxShowAndTakeTheClicks)
{
    const std::vector<BYTE> bytes = OptionsTemplate();
    HWND d = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                        nullptr, PlainDialog, 0);
    ASSERT_NE(d, nullptr);
    CheckDlgButton(d, 11, BST_CHECKED);
    CheckDlgButton(d, 12, BST_INDETERMINATE);
    CheckRadioButton(d, 13, 14, 14);
    HWND check = GetDlgItem(d, 11);
    RECT r;
    GetWindowRect(check, &r);
    // Six pixels in from the left is within the check square, which the group box also encloses.
    const POINT inBox{r.left + 6, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(inBox), check) << "the group box lets the click through";

    const std::string path = std::string(QvConfigHome()) + "/options.png";
    const std::u16string widePath(path.begin(), path.end());
    ASSERT_TRUE(QvSaveWindowPicture(d, widePath.c_str()));
    HBITMAP picture = QvLoadBitmapFile(widePath.c_str());
    ASSERT_NE(picture, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // The picture starts at the dialog's outer corner, so screen positions have this corner
    // subtracted before a pixel is read.
    RECT frame;
    GetWindowRect(d, &frame);
    // The check mark inside the box is dark: the box is drawn over by no
    // one.
    int dark = 0;
    for (int x = r.left; x < r.left + 13; ++x) {
        for (int y = r.top; y < r.bottom; ++y) {
            const COLORREF c = GetPixel(dc, x - frame.left, y - frame.top);
            // Adds 1 for a pixel whose three colour parts are all below 80, and 0 otherwise.
            dark += GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
        }
    }
    EXPECT_GT(dark, 5);
    // A bitmap cannot be deleted while a device context holds it, so the old one is put back
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(picture);
    DestroyWindow(d);
}

} // namespace
