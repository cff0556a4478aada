// A resizable dialog on a real X server (run under Xvfb): its size grip
// dragged by another X client (xdotool) lays its controls out as on the
// headless host.
#include <string>
#include <vector>

#include "../dialog_runner_fixture.h"
#include "platform/display/desktop_program.h"
#include "platform/display/pump_until.h"

namespace {

using qvtest::World;

// Drags a dialog's size grip with real mouse input and compares the window, the OK button and the
// field 7305 before and after. RunDialog does not return until the dialog ends, so a timer set
// beforehand plays the drag from inside its message loop, records the rectangles in g_seen and
// ends the dialog; the checks come after that. Settle flushes and handles pending work three times
// over, so that what one round sets off can be taken up by the next.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

RECT Outer(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Gives the rectangle in the dialog's client coordinates, so a move of the whole dialog would not
// count as a move of the control. The RECT is mapped as two points.
RECT ItemOf(HWND dialog, int id)
{
    RECT r = Outer(GetDlgItem(dialog, id));
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

struct Seen {
    RECT opening{}, after{};
    RECT okBefore{}, okAfter{}, editBefore{}, editAfter{};
};
// Global, because the timer procedure is a lambda without captures and has no other way to hand
// its results to the test.
Seen g_seen;

TEST(DialogLayoutOnTheDisplay, AGripDraggedLargerLaysTheControlsOut)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under xvfb-run)";
    const std::string_view path = QV_DIALOG_TEST_TEMPLATES;
    const std::u16string wide(path.begin(), path.end());
    HMODULE library = LoadLibraryW(wide.c_str());
    ASSERT_NE(library, nullptr);
    SetUiStringLibrarySource(&library);
    World() = qvtest::RunnerWorld{};
    World().main = CreateWindowExW(0, u"STATIC", u"Main", WS_POPUP | WS_VISIBLE, 20, 20, 900, 650, nullptr, nullptr,
                                   nullptr, nullptr);
    CLIENTCREATESTRUCT client{nullptr, 5000};
    ASSERT_NE(CreateWindowExW(0, u"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 40, 900, 600, World().main,
                              nullptr, nullptr, &client),
              nullptr);
    DialogShellServices services{};
    services.MainWindow = [] { return World().main; };
    SetDialogShellServices(services);
    // The stack and the stored positions are global; without clearing them, a remembered place
    // could decide where the dialog opens.
    ResetDialogRunner();
    ClearDialogPositions();
    Settle();

    // On the display the dialog runs for real: a timer inside its loop
    // plays the drag, then closes it.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        // Stopped first: Settle and PumpUntil handle messages, and the timer could otherwise fire
        // again in the middle of the drag.
        KillTimer(nullptr, id);
        HWND d = CurrentDialogWindow;
        if (!d) return;
        Seen& s = g_seen;
        Settle();
        s.opening = Outer(d);
        s.okBefore = ItemOf(d, IDOK);
        s.editBefore = ItemOf(d, 7305);
        const RECT grip = Outer(GetDlgItem(d, kSizeGripId));
        // Three pixels inside the grip's corner. The grab point does not affect the result, since
        // the size follows the distance moved, 30 and 10.
        const int x = grip.right - 3, y = grip.bottom - 3;
        qvtest::RunXdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "sleep", "0.3",
                            "mousemove", std::to_string(x + 30), std::to_string(y + 10), "sleep", "0.3", "mouseup",
                            "1"});
        // xdotool acts as another client, so the new size arrives through the event queue and has
        // to be waited for.
        qvtest::PumpUntil([&] { return Outer(d).right == s.opening.right + 30; });
        s.after = Outer(d);
        s.okAfter = ItemOf(d, IDOK);
        s.editAfter = ItemOf(d, 7305);
        EndDialog(d, IDCANCEL);
    });
    EXPECT_EQ(RunDialog(World().main, qvtest::RunnerTestDialog, 3001, 0, 0), IDCANCEL);
    const Seen& seen = g_seen;
    EXPECT_EQ(seen.after.right - seen.opening.right, 30);
    EXPECT_EQ(seen.after.bottom - seen.opening.bottom, 10);
    EXPECT_EQ(seen.okAfter.left - seen.okBefore.left, 30) << "the buttons keep to the bottom-right corner";
    EXPECT_EQ(seen.okAfter.top - seen.okBefore.top, 10);
    EXPECT_EQ((seen.editAfter.right - seen.editAfter.left) - (seen.editBefore.right - seen.editBefore.left), 30)
        << "the template's field widens";
    // The lent MainWindow reads World().main, so it is withdrawn before that window is destroyed.
    SetDialogShellServices({});
    DestroyWindow(World().main);
    // The source is the address of a local variable and must not outlive this function.
    SetUiStringLibrarySource(nullptr);
}

} // namespace
