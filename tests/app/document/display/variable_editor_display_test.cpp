// As a new user would, on a real X server (run under Xvfb): in a filter
// field F8 opens the filter editor; a function double-clicked in its list,
// the variable, a key and a value of the values list build a filter that
// the expression check reads, and OK puts it into the field. Every input
// comes from another X client (xdotool).
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/document/expression_check.h"
#include "app/document/variable_editor.h"
#include "app/document/variables_list.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "doubles/seam_doubles.h"
#include "lang/document_ids.h"
#include "platform/gdi_files.h"
#include "platform/host.h"
#include "platform/user.h"
#include "tests/app/document/document_fixture.h"
#include "tests/platform/display/desktop_program.h"
#include "tests/platform/display/pump_until.h"

#include <string>
#include <vector>

namespace document_test {
namespace {

using qvtest::RunXdotool;

constexpr int32_t kFilterField = 100;

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

// Clicks (twice for a double click) the middle of an item of a list, or of
// a control when item is negative.
void ClickAt(HWND dialog, int32_t id, int32_t item, int32_t clicks)
{
    HWND control = GetDlgItem(dialog, id);
    RECT r{};
    if (item >= 0) {
        SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetWindowRect(control, &r);
    }
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    EXPECT_TRUE(RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
                            std::to_string(clicks), "--delay", "80", "1"}));
    Settle();
}

LRESULT ItemIndex(HWND dialog, int32_t id, const char16_t* text)
{
    return SendDlgItemMessageW(dialog, id, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(text));
}

std::u16string g_shownText;
bool g_pictureSaved = false;

class EditorOnDisplay : public DocumentTest
{
protected:
    static void SetUpTestSuite() { started_ = QvStartDisplayHost() != FALSE; }
    void SetUp() override
    {
        if (!started_) GTEST_SKIP() << "no display (run under xvfb-run)";
        DocumentTest::SetUp();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
    }
    void TearDown() override
    {
        if (!started_) return;
        SetDialogShellServices({});
        ClearVariablesOrFilters(kVariablesList);
        UseTestStrings();
        FreeLibrary(english_);
        DocumentTest::TearDown();
    }
    static bool started_;
    HMODULE english_ = nullptr;
};
bool EditorOnDisplay::started_ = false;

HWND g_main = nullptr;

TEST_F(EditorOnDisplay, AFunctionTheVariableAndAValueMakeAFilterTheCheckReads)
{
    WCHAR heading[8] = u"AGE";
    SetCellText(0, 0, WideSpan(heading));
    const double ages[] = {25, 40, 61, 40};
    for (int32_t row = 1; row <= 4; ++row) SetCellNumber(0, row, ages[row - 1], -1);
    UpdateUsedExtent();
    AddVariableOrFilter(kVariablesList, WideView(u"AGE"));

    g_main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 20, 20, 500, 120, nullptr, nullptr,
                             nullptr, nullptr);
    HWND field = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 300, 24, g_main,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kFilterField)), nullptr, nullptr);
    DialogShellServices services{};
    services.MainWindow = [] { return g_main; };
    services.OpenVariableEditor = OpenVariableEditor;
    SetDialogShellServices(services);
    EnhanceExpressionEdit(g_main, kFilterField, kExpressionFilter, true);
    ResetDialogRunner();
    ClearDialogPositions();
    Settle();
    g_pictureSaved = false;

    // Inside the editor's own loop a timer plays the user's clicks.
    SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND d = CurrentDialogWindow;
        if (!d) return;
        KillTimer(nullptr, id);
        Settle();
        // The function list scrolled to AND, as the wheel would.
        const LRESULT andItem = ItemIndex(d, IDC_EDITOR_FUNCTIONS, u"AND(list)");
        if (andItem < 0) {
            ADD_FAILURE() << "AND is not listed";
            EndDialog(d, IDCANCEL);
            return;
        }
        SendDlgItemMessageW(d, IDC_EDITOR_FUNCTIONS, LB_SETTOPINDEX, static_cast<WPARAM>(andItem), 0);
        Settle();
        ClickAt(d, IDC_EDITOR_FUNCTIONS, static_cast<int32_t>(andItem), 2);
        ClickAt(d, IDC_EDITOR_VARIABLES, 0, 2);
        ClickAt(d, IDC_EDITOR_GREATER, -1, 1);
        const LRESULT forty = ItemIndex(d, IDC_EDITOR_VALUES, u"40");
        if (forty < 0) {
            ADD_FAILURE() << "the values list does not hold 40";
            EndDialog(d, IDCANCEL);
            return;
        }
        ClickAt(d, IDC_EDITOR_VALUES, static_cast<int32_t>(forty), 2);
        qvtest::PumpUntil([&] { return IsWindowEnabled(GetDlgItem(d, IDOK)) != FALSE; }, 2000);
        WCHAR text[kNameCapacity] = {};
        GetDlgItemTextW(d, IDC_EDITOR_EXPRESSION, text, kNameCapacity);
        g_shownText = text;
        // QV_SCREENSHOT_DIR keeps the picture for a look by eye.
        const std::string picture = qvtest::KeptPicturePath("filter_editor_on_display.png");
        g_pictureSaved = QvSaveWindowPicture(d, std::u16string(picture.begin(), picture.end()).c_str()) != FALSE;
        ClickAt(d, IDOK, -1, 1);
    });
    SetFocus(field);
    Settle();
    RECT at{};
    GetWindowRect(field, &at);
    EXPECT_TRUE(RunXdotool({"mousemove", std::to_string((at.left + at.right) / 2),
                            std::to_string((at.top + at.bottom) / 2), "click", "1"}));
    Settle();
    // F8 in the field opens the editor; the key returns once it closed.
    EXPECT_TRUE(RunXdotool({"key", "F8"}));
    qvtest::PumpUntil([&] { return !g_shownText.empty() && CurrentDialogWindow == nullptr; }, 15000);
    WCHAR text[kNameCapacity] = {};
    GetWindowTextW(field, text, kNameCapacity);
    EXPECT_EQ(g_shownText, u"AND(AGE>40)");
    EXPECT_EQ(std::u16string(text), u"AND(AGE>40)");
    EXPECT_TRUE(IsValidExpression(kExpressionFilter, WideView(text)));
    EXPECT_TRUE(g_pictureSaved);
    DestroyWindow(g_main);
}

} // namespace
} // namespace document_test
