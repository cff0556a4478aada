// The console's and the colouring's costs that people feel: colouring a
// whole 5,000-line script (goal under 100 ms, a tenth of the one-second
// cap), one keystroke at the end of a 10,000-line script in visible-range
// mode (the colouring starts near the visible part: goal under 20 ms), and
// 10^5 console writes of 20 characters (one end-of-text move per write, so
// the cost grows with the count, not its square: goal under 2 s, and the
// 10^4 case about a tenth of it).
#include <string>

#include <benchmark/benchmark.h>

#include "app/base/enhanced_edit.h"
#include "app/script/console_services.h"
#include "app/script/script_colouring.h"
#include "app/script/script_console.h"
#include "app/script/script_frame_services.h"
#include "platform/richedit.h"
#include "tests/app/script/script_window_classes.h"

namespace {

std::u16string Script(int lines)
{
    std::u16string text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0: text += u"for (i = 1; i <= 10; i++) { s = s + i; }\r"; break;
        case 1: text += u"if (s > 10) print \"large {\", s; else println s;\r"; break;
        case 2: text += u"// a comment that explains the next line\r"; break;
        default: text += u"x = mean(A1:A100) * 2; /* block */ ?x\r"; break;
        }
    }
    return text;
}

HWND MakeControl(HWND parent)
{
    return CreateWindowExW(0, MSFTEDIT_CLASS, u"", ES_MULTILINE | WS_VSCROLL, 0, 0, 600,
                           400, parent, nullptr, nullptr, nullptr);
}

void ColourAFiveThousandLineScript(benchmark::State& state)
{
    HWND control = MakeControl(nullptr);
    const std::u16string text = Script(5000);
    SetWindowTextW(control, text.c_str());
    // The first call lays the new text out, as its first painting would.
    HighlightScriptSyntax(control, true);
    for (auto _ : state) HighlightScriptSyntax(control, true);
    DestroyWindow(control);
}
BENCHMARK(ColourAFiveThousandLineScript)->Unit(benchmark::kMillisecond);

void KeystrokeAtTheEndOfTenThousandLines(benchmark::State& state)
{
    HWND control = MakeControl(nullptr);
    const std::u16string text = Script(10000);
    SetWindowTextW(control, text.c_str());
    HighlightScriptSyntax(control, true);
    SendMessageW(control, EM_SETSEL, text.size(), text.size());
    SendMessageW(control, EM_LINESCROLL, 0, 10000);
    for (auto _ : state) {
        SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
        HighlightScriptSyntax(control, false);
    }
    DestroyWindow(control);
}
BENCHMARK(KeystrokeAtTheEndOfTenThousandLines)->Unit(benchmark::kMillisecond);

void ConsoleWritesOfTwentyCharacters(benchmark::State& state)
{
    InitEditModule();
    ScriptFrameServices frame{};
    frame.RegisterWindowClass = script_test::RegisterArrowWindowClassOnce;
    SetScriptFrameServices(frame);
    InitConsoleModule();
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                  nullptr, nullptr);
    const std::u16string piece = u"0123456789abcdefghij";
    const WideView text{std::u16string_view(piece)};
    for (auto _ : state) {
        state.PauseTiming();
        HWND console = CreateConsoleWindow(parent, WideView(std::u16string_view(u"Command console")));
        SetWindowPos(console, nullptr, 0, 0, 600, 400, SWP_NOZORDER);
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i) WriteConsoleText(text);
        state.PauseTiming();
        DestroyWindow(console);
        state.ResumeTiming();
    }
    DestroyWindow(parent);
    SetScriptFrameServices({});
}
BENCHMARK(ConsoleWritesOfTwentyCharacters)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
