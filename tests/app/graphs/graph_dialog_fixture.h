// What the tests of the graph formatting dialogs share: the test graph (as
// the frame painter draws it) in a frame on the headless host with the
// English bundle, the dialogs answered
// through the dialog test hook, and small helpers to switch tabs, read the
// balloon a check showed and hold a window's picture against a reference.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/format_dialog.h"
#include "app/graphs/graph_objects.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "common/balloons.h"
#include "common/dialog_answers.h"
#include "common/english_bundle.h"
#include "common/window_picture.h"
#include "lang/graphs_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "app/base/number_format.h"
#include "tests/app/graphs/framed_test_graph.h"
#include "tests/app/graphs/graph_test_frame.h"

namespace graph_dialogs_test {

inline std::vector<uint32_t> g_notAvailable;

// Answers the next dialog of the template: the call, then OK (or Cancel).
inline void Answer(UINT templateId, std::function<void(HWND)> inside, bool ok)
{
    qvtest::AnswerDialog(templateId, std::move(inside), ok);
}

// Moves a sheet to the tab as the tab control tells its dialog; false when
// the dialog refused to leave the page it shows.
inline bool SwitchTab(HWND dialog, int32_t tab)
{
    NMHDR header{GetDlgItem(dialog, IDC_GRAPH_SHEET_TABS), IDC_GRAPH_SHEET_TABS, TCN_SELCHANGING};
    SendMessageW(dialog, WM_NOTIFY, IDC_GRAPH_SHEET_TABS, reinterpret_cast<LPARAM>(&header));
    if (GetWindowLongPtrW(dialog, DWLP_MSGRESULT) != 0) return false;
    SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    header.code = TCN_SELCHANGE;
    SendMessageW(dialog, WM_NOTIFY, IDC_GRAPH_SHEET_TABS, reinterpret_cast<LPARAM>(&header));
    return true;
}

inline int32_t TabCount(HWND dialog)
{
    return static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_GETITEMCOUNT, 0, 0));
}
inline std::u16string TabTitle(HWND dialog, int32_t tab)
{
    WCHAR text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendDlgItemMessageW(dialog, IDC_GRAPH_SHEET_TABS, TCM_GETITEMW, static_cast<WPARAM>(tab),
                        reinterpret_cast<LPARAM>(&item));
    return text;
}
inline std::u16string UiText(uint32_t id)
{
    WCHAR text[kNameCapacity] = {};
    LoadUiString(id, WideSpan(text));
    return text;
}
inline std::u16string ItemText(HWND page, int32_t id)
{
    WCHAR text[600] = {};
    GetDlgItemTextW(page, id, text, 600);
    return text;
}
// Types into a page's field and leaves it, as the user's Tab would.
inline void TypeAndLeave(HWND page, int32_t id, const char16_t* text)
{
    HWND field = GetDlgItem(page, id);
    SetWindowTextW(field, text);
    SendMessageW(field, EM_SETMODIFY, TRUE, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(field));
}
inline void Click(HWND page, int32_t id)
{
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}
inline void SetChecked(HWND page, int32_t id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(page, id);
}
inline void Choose(HWND page, int32_t id, int32_t item)
{
    SendDlgItemMessageW(page, id, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}
inline int32_t Chosen(HWND page, int32_t id)
{
    return static_cast<int32_t>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0));
}
inline bool Enabled(HWND page, int32_t id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
inline int32_t CheckPage(HWND page) { return static_cast<int32_t>(SendMessageW(page, kCheckPageMessage, 0, 0)); }

// The balloon a check showed: whether there was one, and whether it is the
// balloon of the string at the control (compared with one shown for it).
using qvtest::DropBalloons;
using qvtest::SeenBalloon;
inline SeenBalloon TakeBalloon(HWND page, int32_t control, uint32_t stringId)
{
    return qvtest::TakeBalloon([&] { AlertDialogItem(page, control, static_cast<int32_t>(stringId), control); });
}

inline std::string Reference(const char* name) { return std::string(QV_TEST_DATA_DIR) + "/" + name + ".png"; }

class GraphDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        GdiplusStartup(&token_, &input, nullptr);
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        // The hatch patterns and the buttons' icons come from the shared
        // resource library.
        const std::string shared = std::string(QV_BIN_DIR) + "/qvshared64.dll";
        savedShared_ = SharedResourceLibrary;
        SharedResourceLibrary = LoadLibraryW(std::u16string(shared.begin(), shared.end()).c_str());
        ASSERT_NE(SharedResourceLibrary, nullptr);
        if (HRSRC found = FindResourceW(SharedResourceLibrary, MAKEINTRESOURCEW(kIconStripResource),
                                        MAKEINTRESOURCEW(RT_QV_SHARED_FILE))) {
            HGLOBAL loaded = LoadResource(SharedResourceLibrary, found);
            const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
            SetIconStrip(bytes, bytes ? SizeofResource(SharedResourceLibrary, found) : 0);
            SetIconSize(16, 16);
        }
        g_notAvailable.clear();
        GraphWindowServices s = qvtest::OpenGraphTestFrame();
        s.ShowCommandNotAvailable = [](uint32_t id) { g_notAvailable.push_back(id); };
        SetGraphWindowServices(s);
        InitGraphWindowModule();
        RegisterGraphObjectsClipboardFormat();
        InitGraphFormatting();
        RegisterBuiltInColourSchemes();
        ResetGraphRecordDefaults();
        savedFont_ = GetDefaultGraphFont();
        // The tick labels as the pictures were reviewed, whatever the locale.
        savedNumbers_ = NumberFormat;
        NumberFormat = {u'.', 0, u','};
    }
    void TearDown() override
    {
        DropBalloons();
        for (HWND w : windows_) DestroyWindow(w);
        qvtest::CloseGraphTestFrame();
        FreeStoredGraphObjects();
        SetGraphWindowServices({});
        SetGraphDialogServices({});
        ResetGraphRecordDefaults();
        SetDefaultGraphFont(savedFont_);
        NumberFormat = savedNumbers_;
        FreeColourSchemeList();
        qvtest::ForgetDialogAnswers();
        SetUiStringLibrarySource(nullptr);
        FreeLibrary(english_);
        SetIconStrip(nullptr, 0);
        if (SharedResourceLibrary != nullptr) FreeLibrary(SharedResourceLibrary);
        SharedResourceLibrary = savedShared_;
        GdiplusShutdown(token_);
    }

    HWND Open(int32_t graphType = 1)
    {
        HWND window = OpenFramedTestGraph(parameters_, graphType);
        EXPECT_NE(window, nullptr);
        if (window) windows_.push_back(window);
        return window;
    }
    static GraphRecord& Record(HWND window) { return *GetGraphWindowState(window)->graph; }

    TestGraphParameters* parameters_ = nullptr;
    std::vector<HWND> windows_;
    // The icons of 16 pixels.
    static constexpr int32_t kIconStripResource = 8010;
    HMODULE english_ = nullptr;
    HMODULE savedShared_ = nullptr;
    ULONG_PTR token_ = 0;
    LOGFONTW savedFont_{};
    NumberFormatSettings savedNumbers_{};
};

} // namespace graph_dialogs_test
