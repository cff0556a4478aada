// The list, combo and scroll-bar statements of a resource script make
// dialogs with the layer's own controls of those classes.
#include <string>

#include <gtest/gtest.h>

#include "common/window_picture.h"
#include "control_parent.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"

namespace {

// The zeroed buffer means that a call which writes nothing gives an empty string, so the
// comparison fails with a readable message. Names longer than 31 characters would be cut.
std::u16string ClassOf(HWND w)
{
    WCHAR name[32] = {};
    GetClassNameW(w, name, 32);
    return name;
}

// TRUE for WM_INITDIALOG lets the dialog manager place the first focus itself; FALSE for other
// messages leaves them to the default handling.
INT_PTR CALLBACK Plain(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

TEST(ScriptControls, ListComboAndScrollBarStatementsMakeTheirControls)
{
    // The path is widened one char at a time, which gives the right name only while the build
    // directory is plain ASCII.
    const std::string path = QV_BIN_DIR "/testdata/controls64.dll";
    HMODULE bundle = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(bundle, nullptr) << GetLastError();
    HWND d = CreateDialogParamW(bundle, MAKEINTRESOURCEW(1), nullptr, Plain, 0);
    ASSERT_NE(d, nullptr) << GetLastError();
    // Two ids share the combo class and two the scroll-bar class. The class name cannot tell such
    // a pair apart, so the style checks further down look at 11, 12 and 14 one by one.
    struct Case {
        int id;
        const char16_t* className;
    } cases[] = {{10, WC_LISTBOXW}, {11, WC_COMBOBOXW}, {12, WC_COMBOBOXW}, {13, WC_SCROLLBARW}, {14, WC_SCROLLBARW}};
    for (const Case& c : cases) {
        HWND control = GetDlgItem(d, c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(ClassOf(control), c.className) << c.id;
    }
    HWND list = GetDlgItem(d, 10);
    // "b" goes in before "a", so finding "a" at index 0 shows that the list sorts. The start index
    // of -1 makes the search cover the whole list.
    for (const char16_t* s : {u"b", u"a"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a")), 0)
        << "the style of the statement holds";
    // LB_SETSEL works only on a list with multiple selection and answers LB_ERR on any other, so
    // LB_OKAY shows that this style came through too.
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 1), LB_OKAY);
    EXPECT_EQ(SendMessageW(GetDlgItem(d, 12), CB_LIMITTEXT, 8, 0), TRUE) << "the drop-down has its edit field";
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, 14), GWL_STYLE) & SBS_VERT);
    EXPECT_FALSE(GetWindowLongW(GetDlgItem(d, 11), GWL_STYLE) & WS_VSCROLL) << "the bar is the combo list's";

    // A reference picture of the dialog with its controls in use.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The list sorts these to Bonferroni 0, Dunnett 1, Scheffe 2, Sidak 3, Tukey 4. The selection
    // and the pixel check below count on this order, not on the order of adding.
    for (const char16_t* s : {u"Scheffe", u"Tukey", u"Bonferroni", u"Dunnett", u"Sidak"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Selects items 1 to 2 inclusive, here Dunnett and Scheffe.
    SendMessageW(list, LB_SELITEMRANGEEX, 1, 2);
    for (const char16_t* s : {u"Two-sided", u"One-sided"})
        SendDlgItemMessageW(d, 11, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(d, 11, CB_SETCURSEL, 1, 0);
    SetDlgItemTextW(d, 12, u"Group");
    // One record serves both bars: range 0..100, page 20, position 40. The last member, the track
    // position, is ignored when setting.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 20, 40, 0};
    SetScrollInfo(GetDlgItem(d, 13), SB_CTL, &info, TRUE);
    SetScrollInfo(GetDlgItem(d, 14), SB_CTL, &info, TRUE);
    ShowWindow(d, SW_SHOW);
    // Paints at once instead of waiting for the message loop, so that the picture shows the values
    // set above.
    UpdateWindow(d);
    const qvtest::Picture picture(qvtest::SavePicture(d, "controls_dialog.png"));
    ASSERT_TRUE(picture.Loaded());
    RECT frame, item;
    GetWindowRect(d, &frame);
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)); // "Dunnett", sorted second
    // Four pixels in from the right edge, the point lies beyond the short text and hits the row's
    // background, not a letter.
    POINT at{item.right - 4, (item.top + item.bottom) / 2};
    // The item rectangle is in the list's client coordinates and the picture starts at the
    // dialog's outer corner, so the point goes through screen coordinates before the frame's
    // origin is taken off.
    ClientToScreen(list, &at);
    EXPECT_EQ(GetPixel(picture.Dc(), at.x - frame.left, at.y - frame.top), GetSysColor(COLOR_HIGHLIGHT))
        << "a selected item of the list";
    // The dialog goes first, while the library that its template came from is still loaded.
    DestroyWindow(d);
    FreeLibrary(bundle);
}

// The reference picture of a dialog that holds every kind of control, each
// with a value set as a user would leave it.
TEST(ScriptControls, EveryControlKindInOneDialogMatchesTheReferencePicture)
{
    const std::string path = QV_BIN_DIR "/testdata/controls64.dll";
    HMODULE bundle = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(bundle, nullptr) << GetLastError();
    // Template 2 of the same library holds this dialog; the first test uses template 1.
    HWND d = CreateDialogParamW(bundle, MAKEINTRESOURCEW(2), nullptr, Plain, 0);
    ASSERT_NE(d, nullptr) << GetLastError();
    // Ids 25 and 27 are left out of the class check, but the steps below use them as the second
    // radio button and the second check box.
    const struct {
        int id;
        const char16_t* className;
    } kinds[] = {{20, WC_EDITW}, {21, WC_EDITW}, {22, WC_LISTBOXW}, {23, WC_COMBOBOXW},
                 {24, WC_BUTTONW}, {26, WC_BUTTONW}, {28, WC_SCROLLBARW}, {29, WC_STATICW}, {IDOK, WC_BUTTONW}};
    for (const auto& k : kinds) EXPECT_EQ(ClassOf(GetDlgItem(d, k.id)), k.className) << k.id;

    SetDlgItemTextW(d, 20, u"Weight");
    SetDlgItemTextW(d, 21, u"Measured twice,\r\nin kilograms");
    for (const char16_t* s : {u"Mean", u"Median", u"Trimmed mean"})
        SendDlgItemMessageW(d, 22, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(d, 22, LB_SETCURSEL, 1, 0);
    for (const char16_t* s : {u"0.05", u"0.01"}) SendDlgItemMessageW(d, 23, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageW(d, 23, CB_SETCURSEL, 0, 0);
    // Checks 24 and clears the rest of the group 24..25.
    CheckRadioButton(d, 24, 25, 24);
    CheckDlgButton(d, 26, BST_CHECKED);
    // The third state exists only for a button with a three-state style, so the statement for 27
    // must have one.
    CheckDlgButton(d, 27, BST_INDETERMINATE);
    // With a page of 50 the position can run from 0 to 51, so 25 puts the thumb near the middle of
    // its travel.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 25, 50, 0};
    SetScrollInfo(GetDlgItem(d, 28), SB_CTL, &info, TRUE);
    ShowWindow(d, SW_SHOW);
    UpdateWindow(d);
    // The reference lies in a pictures directory beside the test data directory. A change to a
    // text, selection or position above changes the picture as well.
    qvtest::ExpectWindowMatchesReference(d, std::string(QV_TEST_DATA_DIR) + "/../pictures/every_control_dialog.png");
    DestroyWindow(d);
    FreeLibrary(bundle);
}

} // namespace
