// The console in a top-level window on a real X server (run under Xvfb),
// played by another X client as a user would: xdotool clicks the input
// line, types two lines with Enter, then brings the first back with Up, Up
// and Enter. The output pane then shows the echoes and what the lines
// printed. With QV_CONSOLE_SCREENSHOT naming a file, the screen is saved
// there at the end (a line left typed shows its colours) for a person to
// look at; nothing compares its pixels.
#include <cstdlib>
#include <string>
#include <vector>

#include "../script_fixture.h"
#include "../script_window_classes.h"
#include "app/base/enhanced_edit.h"
#include "app/script/script_console.h"
#include "app/script/script_frame_services.h"
#include "platform/display/desktop_program.h"
#include "platform/display/pump_until.h"
#include "platform/gdiplus.h"
#include "platform/host.h"

namespace {

// xdotool types slowly: a program gets 20 seconds.
bool RunProgram(const std::vector<std::string>& argv)
{
    return qvtest::RunDesktopProgram(argv, 20000).Succeeded();
}

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QvHostFlush();
        QvHostRunPending();
    }
}

std::u16string TextOf(HWND w)
{
    const int n = GetWindowTextLengthW(w);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

LRESULT CALLBACK HolderProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE) {
        if (HWND console = ConsoleWindow()) SetWindowPos(console, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER);
        return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
}

class ConsoleOnTheDisplay : public script_test::ScriptTest {};

TEST_F(ConsoleOnTheDisplay, LinesTypedAndRecalledRunAsTheUserSeesThem)
{
    if (!QvStartDisplayHost()) GTEST_SKIP() << "no display (run under xvfb-run)";
    InitEditModule();
    ScriptFrameServices frame{};
    frame.RegisterWindowClass = script_test::RegisterArrowWindowClassOnce;
    SetScriptFrameServices(frame);
    InitConsoleModule();
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput startup{};
    startup.GdiplusVersion = 1;
    ASSERT_EQ(GdiplusStartup(&token, &startup, nullptr), Gdiplus::Ok);

    WNDCLASSW wc{};
    wc.lpfnWndProc = HolderProc;
    wc.lpszClassName = u"ConsoleHolder";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassW(&wc);
    HWND holder = CreateWindowExW(0, u"ConsoleHolder", u"Command console", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                                  560, 320, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(CreateConsoleWindow(holder, WideView(std::u16string_view(u"Command console"))), nullptr);
    RECT client{};
    GetClientRect(holder, &client);
    SetWindowPos(ConsoleWindow(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
    Settle();

    RECT input{};
    GetWindowRect(ConsoleInputLine(), &input);
    const std::string x = std::to_string((input.left + input.right) / 2);
    const std::string y = std::to_string((input.top + input.bottom) / 2);
    const std::string delay = "30";
    ASSERT_TRUE(RunProgram({"xdotool", "mousemove", x, y, "click", "1"}));
    qvtest::PumpUntil([] { return GetFocus() == ConsoleInputLine(); });
    // Each line is typed once the one before has run, as a user waits for
    // the answer: keys typed meanwhile would wait in the display's queue,
    // and a slow run (a loaded machine, the sanitizers) must not decide
    // what the test sees.
    const std::u16string first = u"> x = 6*7; ?x\r42\r";
    const std::u16string second = first + u"> for (i=1; i<=3; i++) print i;\r123\r";
    ASSERT_TRUE(RunProgram({"xdotool", "type", "--delay", delay, "x = 6*7; ?x"}));
    ASSERT_TRUE(RunProgram({"xdotool", "key", "Return"}));
    qvtest::PumpUntil([&] { return TextOf(ConsoleOutputPane()) == first; });
    ASSERT_TRUE(RunProgram({"xdotool", "type", "--delay", delay, "for (i=1; i<=3; i++) print i;"}));
    ASSERT_TRUE(RunProgram({"xdotool", "key", "Return"}));
    qvtest::PumpUntil([&] { return TextOf(ConsoleOutputPane()) == second; });
    ASSERT_TRUE(RunProgram({"xdotool", "key", "--delay", delay, "Up", "Up", "Return"}));
    const std::u16string expected = second + u"> x = 6*7; ?x\r42\r";
    qvtest::PumpUntil([&] { return TextOf(ConsoleOutputPane()) == expected; });
    EXPECT_EQ(TextOf(ConsoleOutputPane()), expected);

    if (const char* shot = std::getenv("QV_CONSOLE_SCREENSHOT")) {
        ASSERT_TRUE(RunProgram({"xdotool", "type", "--delay", delay, "while (s < 10) { s = s + 1; } // count"}));
        qvtest::PumpUntil([] { return GetWindowTextLengthW(ConsoleInputLine()) > 30; });
        Settle();
        EXPECT_TRUE(RunProgram({"import", "-window", "root", shot}));
    }
    DestroyWindow(holder);
    GdiplusShutdown(token);
    SetScriptFrameServices({});
}

} // namespace
