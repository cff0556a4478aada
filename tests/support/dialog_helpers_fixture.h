// A dialog of the test resources (data/dialog_helpers.rc) on the headless
// host, with the layer's clock held, and what its procedure heard.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/common_controls.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "support/dialog_helpers.h"
#include "support/startup.h"

namespace qvtest {

// Ids of data/dialog_helpers.rc.
constexpr int kOptionsDialog = 100;
constexpr int kPageDialog = 101;
constexpr int kMirroredDialog = 102;
constexpr int kTabs = 200;
constexpr int kFirstEdit = 110, kSecondEdit = 111, kThirdEdit = 112;
constexpr int kMaskedEdit = 120;
constexpr int kLink = 130;
constexpr int kFirstHeading = 140, kSecondHeading = 141, kPlainLabel = 145;
constexpr int kStripButton = 150;
constexpr int kPageEdit = 301;
constexpr int kOpenTheFile = 500;
constexpr int kButtonStrip = 600;

// One log serves every dialog opened through the fixture, so the counts of several open dialogs
// add up.
struct DialogLog {
    std::vector<std::pair<int, int>> commands; // (id, notification code)
    int paints = 0;
    int contextMenus = 0;
    std::function<void(const DRAWITEMSTRUCT&)> draw;
    bool headings = false; // the heading labels are coloured as the program's dialogs do
};

inline DialogLog& Heard()
{
    // A static inside an inline function is one object for the whole program, whichever source
    // files include this header.
    static DialogLog log;
    return log;
}

inline INT_PTR CALLBACK RecordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CTLCOLORSTATIC:
        if (!Heard().headings) return FALSE;
        // The brush is returned directly: WM_CTLCOLORSTATIC is one of the messages whose result a
        // dialog procedure does not pass through DWLP_MSGRESULT.
        return reinterpret_cast<INT_PTR>(RecolorDialogHeaders(dialog, reinterpret_cast<HDC>(wParam),
                                                              reinterpret_cast<HWND>(lParam), kFirstHeading,
                                                              kSecondHeading));
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: Heard().commands.emplace_back(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // FALSE leaves the painting to the default handling, which validates the window. With TRUE the
    // area would stay invalid and WM_PAINT would keep coming.
    case WM_PAINT: ++Heard().paints; return FALSE;
    case WM_CONTEXTMENU: ++Heard().contextMenus; return TRUE;
    case WM_DRAWITEM:
        if (Heard().draw) Heard().draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    default: return FALSE;
    }
}

inline void RunPending() { QvHostRunPending(); }

// Lets ms pass on the held clock, handling what falls due.
inline void Wait(ULONGLONG ms, ULONGLONG step = 50)
{
    // Going in steps lets timers fall due one after another instead of all at once. Wait(120)
    // advances 50, 50 and 20. The step must not be 0, or the loop would not end.
    for (ULONGLONG done = 0; done < ms; done += step) {
        QvAdvanceTestClock(std::min(step, ms - done));
        RunPending();
    }
}

class DialogHelperTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string_view path = QV_DIALOG_HELPER_RESOURCES;
        const std::u16string wide(path.begin(), path.end());
        resources_ = LoadLibraryW(wide.c_str());
        ASSERT_NE(resources_, nullptr);
        // The program's instance holds its dialogs, strings and bitmaps.
        InitMyLib2(resources_);
        INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&init);
        // The clock is held before any dialog exists, so time passes just as a test advances it.
        QvSetTestClock(100000, nullptr);
        QvHostSetScreen(1920, 1080, 96);
        // Parks the pointer near the far corner, away from (200, 150) where dialogs open, so no
        // test starts with it resting there.
        QvHostMouseMove(1900, 1070);
        // Cleared before the dialog opens, so the log includes what the dialog hears while it is
        // being created and shown.
        Heard() = DialogLog{};
        dialog_ = OpenDialog(kOptionsDialog);
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override
    {
        // The callback may refer to locals of the finished test, and destroying windows below can
        // still send messages.
        Heard().draw = nullptr;
        // A test may have destroyed a window itself, and destroying an owner takes its owned
        // windows along, hence the IsWindow check.
        for (HWND w : opened_)
            if (IsWindow(w)) DestroyWindow(w);
        RunPending();
        QvReleaseTestClock();
    }

    HWND OpenDialog(int id, HWND owner = nullptr)
    {
        HWND w = CreateDialogParamW(resources_, MAKEINTRESOURCEW(id), owner, RecordingDialog, 0);
        if (!w) return nullptr;
        // SWP_NOSIZE makes the zero size ignored; the fixed position keeps screen coordinates the
        // same from run to run.
        SetWindowPos(w, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ShowWindow(w, SW_SHOW);
        SetActiveWindow(w);
        // Handles the first painting here, so that it does not fall into a test's own counts.
        RunPending();
        opened_.push_back(w);
        return w;
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    static RECT ScreenRect(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // Tests give points in client coordinates, while the host's mouse calls take screen
    // coordinates.
    static POINT ScreenPoint(HWND w, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    }
    static void ClickAt(HWND w, int x, int y)
    {
        const POINT p = ScreenPoint(w, x, y);
        QvHostClick(QV_MOUSE_LEFT, p.x, p.y);
        RunPending();
    }
    static void MoveTo(HWND w, int x, int y)
    {
        const POINT p = ScreenPoint(w, x, y);
        QvHostMouseMove(p.x, p.y);
        RunPending();
    }
    // The colour the window shows at a client point.
    static COLORREF PixelAt(HWND w, int x, int y)
    {
        // Pending painting is done first; otherwise the pixel could still show the state before
        // the last change.
        UpdateWindow(GetAncestor(w, GA_ROOT));
        HDC dc = GetDC(w);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    }

    HMODULE resources_ = nullptr;
    HWND dialog_ = nullptr;
    std::vector<HWND> opened_;
};

} // namespace qvtest
