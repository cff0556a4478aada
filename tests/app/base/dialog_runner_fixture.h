// Dialogs of the test templates run through the dialog runner on the
// headless host, over a main window of 1000 x 700 at (100, 100) whose MDI
// client starts 40 pixels below its client area's top.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_layout.h"
#include "app/base/dialog_runner.h"
#include "app/base/ui_strings.h"
#include "platform/dialog_testing.h"
#include "platform/host.h"
#include "platform/testing.h"

namespace qvtest {

// Puts a small program around the dialog runner: a template library, a main window with an MDI
// client, and shell services that answer from the one shared state returned by World(). SetUp
// renews that state, so a test sets its fields in its own body, before Run opens the dialog. Run
// queues a callback and a cancel and then blocks in RunDialog; the callback gets the open dialog
// and can size it with Step. The dialog and page procedures read their switches from the same
// state and leave their records there.
struct RunnerWorld {
    HWND main = nullptr;
    int32_t toolbars = 0;
    int32_t slot = 21;
    bool endAtInit = false;
    std::vector<std::pair<uint32_t, int32_t>> status;
    std::vector<UINT> pageHeard;
    bool pageDestroysDialog = false; // the page's own layout destroys its dialog
};

inline RunnerWorld& World()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header shares it.
    static RunnerWorld world;
    return world;
}

inline INT_PTR CALLBACK RunnerTestDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The common handling comes first; when it takes a message, its result is returned and nothing
    // below runs, not even for WM_INITDIALOG or a button.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, World().slot, result)) return result;
    if (message == WM_INITDIALOG) {
        // Ends the dialog while it is still being set up, with 7 as an answer that differs from
        // IDOK and IDCANCEL.
        if (World().endAtInit) EndDialog(dialog, 7);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

inline INT_PTR CALLBACK RunnerTestPage(HWND page, UINT message, WPARAM, LPARAM)
{
    if (message == kLayOutTabPageMessage) {
        World().pageHeard.push_back(message);
        // Destroying the parent destroys this page too, in the middle of its own message. After
        // this line the page handle must not be used, and the return below looks at the message
        // number alone.
        if (World().pageDestroysDialog) DestroyWindow(GetParent(page));
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class DialogRunnerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed screen size and 96 dpi come first, so that the places and sizes computed
        // afterwards do not depend on the machine.
        QvHostSetScreen(1600, 1000, 96);
        const std::string_view path = QV_DIALOG_TEST_TEMPLATES;
        // Widens the path byte by byte, which is right for ASCII paths only.
        const std::u16string wide(path.begin(), path.end());
        library_ = LoadLibraryW(wide.c_str());
        ASSERT_NE(library_, nullptr);
        // Hands over the address of the member, not the handle, so TearDown must withdraw it
        // before the library is freed and the fixture goes away.
        SetUiStringLibrarySource(&library_);
        World() = RunnerWorld{};
        World().main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 100, 100, 1000, 700, nullptr,
                                       nullptr, nullptr, nullptr);
        // An MDICLIENT window needs this struct as its creation parameter; 5000 is the id given to
        // its first child window.
        CLIENTCREATESTRUCT client{nullptr, 5000};
        mdiClient_ = CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 40, 1000, 600,
                                     World().main, nullptr, nullptr, &client);
        ASSERT_NE(mdiClient_, nullptr);
        DialogShellServices services{};
        services.MainWindow = [] { return World().main; };
        services.GetToolbarsHeight = [] { return World().toolbars; };
        services.SetStatusText = [](uint32_t id, int32_t state) {
            World().status.push_back({id, state});
            // Reports 7 as the earlier state whatever is set, so a test can recognise that number
            // when it is put back.
            return int32_t{7};
        };
        SetDialogShellServices(services);
        ResetDialogRunner();
        ClearDialogPositions();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        QvClearDialogAnswers();
        SetDialogShellServices({});
        // The MDI client is a child of the main window and is destroyed with it.
        if (World().main) DestroyWindow(World().main);
        SetUiStringLibrarySource(nullptr);
        if (library_) FreeLibrary(library_);
    }

    // Runs the template's dialog; `inside` sees it open, then it is
    // cancelled.
    static int32_t Run(int32_t templateId, const std::function<void(HWND)>& inside, int32_t statusState = 0)
    {
        // The callback takes a plain pointer, so the function travels as a heap copy. It has to
        // live until RunDialog has returned and is deleted only then.
        auto* call = new std::function<void(HWND)>(inside);
        QvAnswerDialog(static_cast<UINT>(templateId));
        QvAnswerCall([](HWND dialog, void* context) { (*static_cast<std::function<void(HWND)>*>(context))(dialog); },
                     call);
        QvAnswerCancel();
        const int32_t answer = RunDialog(World().main, RunnerTestDialog, templateId, statusState, 0);
        delete call;
        return answer;
    }
    static RECT WindowRect(HWND w)
    {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    // An item's rectangle in its dialog's client coordinates.
    static RECT ItemRect(HWND dialog, int id)
    {
        RECT r = WindowRect(GetDlgItem(dialog, id));
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // One step of a drag as the sizing loop makes it: WM_SIZING, then the
    // rectangle written back applied. Answers that rectangle.
    static RECT Step(HWND dialog, int edge, RECT proposed)
    {
        // Sent, not posted, because the handler writes the rectangle it allows into the local
        // variable, and the next call needs that result. A refused step thus comes back as the old
        // rectangle.
        SendMessageW(dialog, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&proposed));
        SetWindowPos(dialog, nullptr, proposed.left, proposed.top, proposed.right - proposed.left,
                     proposed.bottom - proposed.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return proposed;
    }
    static RECT Wider(RECT r, int dx, int dy = 0)
    {
        r.right += dx;
        r.bottom += dy;
        return r;
    }

    HMODULE library_ = nullptr;
    HWND mdiClient_ = nullptr;
};

} // namespace qvtest
