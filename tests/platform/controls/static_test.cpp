// The "Static" control: notifications, pictures, owner drawing, colours,
// mnemonics in dialogs, and a reference picture of the kinds side by side.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_window_class.h"
#include "common/window_picture.h"
#include "platform/dialog/dialog_fixture.h"
#include "platform/controls.h"
#include "platform/host.h"
#include "platform/metafile.h"

namespace {

// The two halves of a WM_COMMAND's wParam: the control's id and its notification code.
struct Heard {
    int id;
    WORD code;
};
std::vector<Heard> g_heard;
// Copies, because the structure behind lParam lasts only as long as the message. The device
// context in a copy is no longer usable.
std::vector<DRAWITEMSTRUCT> g_drawn;
// Null leaves the colours to the default procedure. A brush set here is deleted by TearDown, so a
// test must set this back to null if it does not own the brush.
HBRUSH g_colourBrush = nullptr;

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_heard.push_back({LOWORD(wp), HIWORD(wp)}); return 0;
    case WM_DRAWITEM: g_drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp)); return TRUE;
    case WM_CTLCOLORSTATIC:
        if (g_colourBrush) {
            SetTextColor(reinterpret_cast<HDC>(wp), RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(g_colourBrush);
        }
        return DefWindowProcW(w, m, wp, lp);
    // The known face colour under the children is what the hollow-brush test looks for.
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_3DFACE));
        return 1;
    }
    default: return DefWindowProcW(w, m, wp, lp);
    }
}

class Statics : public testing::Test {
protected:
    void SetUp() override
    {
        qvtest::TestWindowClass(u"QvTestStaticParent", ParentProc, nullptr, CS_DBLCLKS);
        // The window procedure is a plain function and writes to globals, so what an earlier test
        // left there has to go before the window is made.
        g_heard.clear();
        g_drawn.clear();
        g_colourBrush = nullptr;
        parent_ = CreateWindowExW(0, u"QvTestStaticParent", u"Statics", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  420, 330, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The window goes before the brush, as it hands that brush to its children when they
        // paint.
        DestroyWindow(parent_);
        if (g_colourBrush) DeleteObject(g_colourBrush);
    }
    // For a child window the menu argument carries the control's id, hence the cast.
    HWND Make(DWORD style, int id, const char16_t* text, int x, int y, int cx, int cy, DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, WC_STATICW, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND parent_ = nullptr;
};

// The middle of the control in screen coordinates, which both WindowFromPoint and the host's
// clicks take.
POINT Inside(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(Statics, OnlyANotifyingStaticTakesTheMouseAndTellsOfClicks)
{
    HWND quiet = Make(SS_LEFT, 1, u"quiet", 10, 10, 100, 20);
    HWND notifying = Make(SS_LEFT | SS_NOTIFY, 2, u"notifying", 10, 40, 100, 20);
    EXPECT_EQ(WindowFromPoint(Inside(quiet)), parent_) << "a plain label lets the mouse through";
    EXPECT_EQ(WindowFromPoint(Inside(notifying)), notifying);
    const POINT at = Inside(notifying);
    QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
    // The same point again within the double-click time makes this press a double click, so the
    // parent hears STN_DBLCLK and not a second STN_CLICKED.
    QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
    QvHostRunPending();
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].id, 2);
    EXPECT_EQ(g_heard[0].code, STN_CLICKED);
    EXPECT_EQ(g_heard[1].code, STN_DBLCLK);
    g_heard.clear();
    EnableWindow(notifying, FALSE);
    // No messages are run in between: EnableWindow tells the control directly and the control
    // tells its parent.
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].code, STN_DISABLE);
    EXPECT_EQ(SendMessageW(quiet, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Statics, PicturesGoToTheKindThatShowsThemAndSizeTheControl)
{
    // Made 5 by 5, smaller than either picture, so that a change of size can be seen.
    HWND icon = Make(SS_ICON, 1, u"", 10, 10, 5, 5);
    HWND bitmap = Make(SS_BITMAP, 2, u"", 60, 10, 5, 5);
    HWND label = Make(SS_LEFT, 3, u"text", 10, 100, 50, 20);
    HICON info = LoadIconW(nullptr, IDI_INFORMATION);
    ASSERT_NE(info, nullptr);
    // The answer is the previous icon, and there was none.
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(info), 0), 0);
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(info));
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(info));
    RECT r;
    GetClientRect(icon, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXICON)) << "an icon static takes the icon's size";
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYICON));

    // Given no bits, the bitmap has undefined contents; only its handle and its size of 24 by 12
    // matter here.
    HBITMAP picture = CreateBitmap(24, 12, 1, 32, nullptr);
    EXPECT_EQ(SendMessageW(bitmap, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(info)), 0);
    EXPECT_EQ(SendMessageW(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "a bitmap static refuses an icon";
    SendMessageW(bitmap, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    EXPECT_EQ(SendMessageW(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(picture));
    GetClientRect(bitmap, &r);
    EXPECT_EQ(r.right, 24);
    EXPECT_EQ(r.bottom, 12);
    EXPECT_EQ(SendMessageW(label, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)), 0);
    EXPECT_EQ(SendMessageW(label, STM_GETIMAGE, IMAGE_BITMAP, 0), 0) << "a label shows no picture";
    // The control still holds the bitmap, which remains the test's own, so the control goes first
    // and the bitmap after it.
    DestroyWindow(bitmap);
    DeleteObject(picture);
}

TEST_F(Statics, AMetafileStaticStretchesItsMetafileOverItself)
{
    // With no frame given, the metafile's frame is the bounds of what is drawn, here the green
    // square, so playing it over the control should fill the control.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    const RECT square{0, 0, 100, 100};
    FillRect(recorder, &square, green);
    DeleteObject(green);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    ASSERT_NE(metafile, nullptr);
    HWND s = Make(SS_ENHMETAFILE, 1, u"", 10, 10, 40, 30);
    SendMessageW(s, STM_SETIMAGE, 3 /* IMAGE_ENHMETAFILE */, reinterpret_cast<LPARAM>(metafile));
    EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, 3, 0), reinterpret_cast<LRESULT>(metafile));
    RECT r;
    GetClientRect(s, &r);
    EXPECT_EQ(r.right, 40) << "the control keeps its size";
    UpdateWindow(s);
    HDC dc = GetDC(s);
    // Near the far corner of the 40 by 30 control, a point that a smaller drawing would leave
    // bare.
    EXPECT_EQ(GetPixel(dc, 35, 25), RGB(0, 160, 0));
    ReleaseDC(s, dc);
    DestroyWindow(s);
    DeleteEnhMetaFile(metafile);
}

TEST_F(Statics, AnOwnerDrawnStaticAsksItsParent)
{
    HWND s = Make(SS_OWNERDRAW, 12, u"", 10, 10, 80, 30);
    // The parent is asked during painting, so the paint is forced before the record is read. The
    // last record counts, as there may be more than one.
    UpdateWindow(s);
    ASSERT_FALSE(g_drawn.empty());
    EXPECT_EQ(g_drawn.back().CtlType, static_cast<UINT>(ODT_STATIC));
    EXPECT_EQ(g_drawn.back().CtlID, 12u);
    EXPECT_EQ(g_drawn.back().hwndItem, s);
    EXPECT_EQ(g_drawn.back().rcItem.right, 80);
}

TEST_F(Statics, TheParentChoosesTheColours)
{
    // Set before the control is made, so that its first paint already uses it. The text is empty,
    // so the middle pixel can only be background.
    g_colourBrush = CreateSolidBrush(RGB(200, 0, 0));
    HWND s = Make(SS_LEFT, 1, u"", 10, 10, 60, 20);
    UpdateWindow(s);
    HDC dc = GetDC(s);
    EXPECT_EQ(GetPixel(dc, 30, 10), RGB(200, 0, 0));
    ReleaseDC(s, dc);
}

TEST_F(Statics, OnAHollowBrushTheParentShowsThrough)
{
    g_colourBrush = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    HWND s = Make(SS_LEFT, 1, u"", 10, 10, 60, 20);
    // The parent paints first: a hollow brush fills nothing, so the face colour must already be
    // there when the static draws.
    UpdateWindow(parent_);
    UpdateWindow(s);
    HDC dc = GetDC(s);
    EXPECT_EQ(GetPixel(dc, 30, 10), GetSysColor(COLOR_3DFACE)) << "the parent's background, not a white box";
    ReleaseDC(s, dc);
    // A stock object is not the test's to delete, and null keeps TearDown away from it.
    g_colourBrush = nullptr;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT m, WPARAM, LPARAM)
{
    return m == WM_INITDIALOG;
}

// The order of the items matters, since a label's mnemonic acts on the control after it: 11 leads
// to 12, and 13 would lead to 14 if it had a mnemonic.
qvtest::TemplateWriter LabelledTemplate()
{
    qvtest::TemplateWriter t(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 150, 110, u"Labels");
    t.Item(u"Button", u"First", 10, BS_PUSHBUTTON | WS_TABSTOP, 5, 5, 100, 12);
    t.Item(u"Static", u"&Name:", 11, SS_LEFT, 5, 25, 100, 12);
    t.Item(u"Button", u"Box", 12, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 45, 100, 12);
    t.Item(u"Static", u"&Plain", 13, SS_LEFT | SS_NOPREFIX, 5, 65, 100, 12);
    t.Item(u"Button", u"Other", 14, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 85, 100, 12);
    return t;
}

// Takes what is queued and returns when the queue is empty. Messages go to the dialog first,
// because mnemonics are handled in IsDialogMessageW; only what it leaves is dispatched.
void PumpThroughDialog(HWND dialog)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

TEST(StaticMnemonics, ALabelsMnemonicMovesTheFocusToTheControlAfterIt)
{
    qvtest::TemplateWriter labelled = LabelledTemplate();
    HWND d = CreateDialogIndirectParamW(nullptr, labelled.Get(), nullptr, PlainDialog, 0);
    ASSERT_NE(d, nullptr);
    // The first item with a tab stop has the focus, as PlainDialog answered TRUE to WM_INITDIALOG.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 10));
    QvHostPressKey('N', 0x100); // Alt+N
    PumpThroughDialog(d);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 12));
    EXPECT_EQ(IsDlgButtonChecked(d, 12), 0u) << "the label gives the focus, it does not click";
    QvHostPressKey('P', 0x100); // a label without prefixes has no mnemonic
    PumpThroughDialog(d);
    // Had the & in "&Plain" made a mnemonic, the focus would now be on 14.
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 12));
    DestroyWindow(d);
}

TEST_F(Statics, TheKindsSideBySideMatchTheReferencePicture)
{
    Make(SS_LEFT, 1, u"Left label that wraps onto a second line", 10, 10, 120, 36);
    // The texts cover wrapping, an ellipsis and both readings of &: in "&Centred" it marks the
    // mnemonic, while the sunken label shows it as a character.
    Make(SS_CENTER, 2, u"&Centred", 140, 10, 120, 18);
    Make(SS_RIGHT, 3, u"Right", 270, 10, 120, 18);
    Make(SS_LEFT | SS_ENDELLIPSIS, 4, u"A long label cut with an ellipsis at its end", 140, 32, 150, 18);
    Make(SS_LEFT | SS_NOPREFIX | SS_SUNKEN, 5, u"Sunken & no prefix", 10, 56, 160, 20);
    Make(SS_ETCHEDHORZ, 6, u"", 10, 90, 380, 2);
    Make(SS_ETCHEDVERT, 7, u"", 200, 100, 2, 80);
    Make(SS_ETCHEDFRAME, 8, u"", 10, 100, 170, 80);
    // The filled rectangles and the frames sit inside the etched frame, in one row each, so that
    // black, grey and white stand one above the other.
    Make(SS_BLACKRECT, 9, u"", 20, 110, 30, 20);
    Make(SS_GRAYRECT, 10, u"", 60, 110, 30, 20);
    Make(SS_WHITERECT, 11, u"", 100, 110, 30, 20);
    Make(SS_BLACKFRAME, 12, u"", 20, 140, 30, 20);
    Make(SS_GRAYFRAME, 13, u"", 60, 140, 30, 20);
    Make(SS_WHITEFRAME, 14, u"", 100, 140, 30, 20);
    const LPCWSTR icons[] = {IDI_ERROR, IDI_WARNING, IDI_INFORMATION, IDI_QUESTION, IDI_APPLICATION};
    for (int i = 0; i < 5; ++i) {
        // Size 0 by 0 will do, as an icon static takes the size of its icon. Steps of 36 put the
        // five at 215, 251, 287, 323 and 359.
        HWND s = Make(SS_ICON, 20 + i, u"", 215 + i * 36, 110, 0, 0);
        SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icons[i])), 0);
    }
    HWND disabled = Make(SS_LEFT, 30, u"Disabled label", 10, 200, 150, 18);
    EnableWindow(disabled, FALSE);
    Make(SS_SIMPLE, 31, u"Simple", 200, 200, 150, 18);
    qvtest::ExpectWindowMatchesReference(parent_, std::string(QV_TEST_DATA_DIR) + "/statics.png");
}

} // namespace
