// The list, combo and scroll-bar statements of a resource script make
// dialogs with the layer's own controls of those classes.
#include <string>

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"

namespace {

std::u16string ClassOf(HWND w)
{
    WCHAR name[32] = {};
    GetClassNameW(w, name, 32);
    return name;
}

INT_PTR CALLBACK Plain(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

TEST(ScriptControls, ListComboAndScrollBarStatementsMakeTheirControls)
{
    const std::string path = QV_BIN_DIR "/testdata/controls64.dll";
    HMODULE bundle = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(bundle, nullptr) << GetLastError();
    HWND d = CreateDialogParamW(bundle, MAKEINTRESOURCEW(1), nullptr, Plain, 0);
    ASSERT_NE(d, nullptr) << GetLastError();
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
    for (const char16_t* s : {u"b", u"a"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a")), 0)
        << "the style of the statement holds";
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 1), LB_OKAY);
    EXPECT_EQ(SendMessageW(GetDlgItem(d, 12), CB_LIMITTEXT, 8, 0), TRUE) << "the drop-down has its edit field";
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, 14), GWL_STYLE) & SBS_VERT);
    DestroyWindow(d);
    FreeLibrary(bundle);
}

} // namespace
