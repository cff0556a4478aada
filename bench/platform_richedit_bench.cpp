// The rich-edit control's costs that people feel: loading a long note
// (EM_STREAMIN of RTF against WM_SETTEXT of its plain text; goal within
// 4x), colouring a whole 5,000-line script (goal under 100 ms, a tenth of
// the colouring's one-second budget), typing at the end of a megabyte of
// text against a kilobyte (goal within 2x), and setting 10 MB of plain text
// and showing its first and last pages, without wrapping as the script
// editor shows a script and wrapped at the window (goal: well under the
// couple of seconds a 10 MB script may take to open), with the growth of the
// process's peak resident memory.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_memory.h"
#include "platform/richedit.h"

namespace {

HWND MakeControl()
{
    return CreateWindowExW(0, MSFTEDIT_CLASS, u"", ES_MULTILINE | WS_VSCROLL, 0, 0, 600, 400, nullptr, nullptr,
                           nullptr, nullptr);
}

// About a megabyte of text in paragraphs of some 80 characters.
std::u16string LongText(size_t bytes)
{
    std::u16string text;
    const std::u16string paragraph = u"The quick brown fox jumps over the lazy dog, again and again and again.\r";
    while (text.size() * 2 < bytes) text += paragraph;
    return text;
}

std::string LongRtf(size_t bytes)
{
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    const std::string paragraph = "The quick {\\b brown} fox jumps over the {\\i lazy} dog, again and again.\\par\r\n";
    while (rtf.size() < bytes) rtf += paragraph;
    return rtf + "}";
}

struct Source {
    const std::string* bytes;
    size_t at;
};

DWORD CALLBACK Give(DWORD_PTR cookie, LPBYTE buffer, LONG bytes, LONG* done)
{
    auto* source = reinterpret_cast<Source*>(cookie);
    const size_t n = std::min(static_cast<size_t>(bytes), source->bytes->size() - source->at);
    std::copy_n(source->bytes->data() + source->at, n, buffer);
    source->at += n;
    *done = static_cast<LONG>(n);
    return 0;
}

void StreamInOneMegabyte(benchmark::State& state)
{
    HWND control = MakeControl();
    const std::string rtf = LongRtf(1 << 20);
    for (auto _ : state) {
        Source source{&rtf, 0};
        EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, Give};
        SendMessageW(control, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    }
    DestroyWindow(control);
}
BENCHMARK(StreamInOneMegabyte)->Unit(benchmark::kMillisecond);

// The plain text of the same megabyte of RTF.
void SetTextOfOneMegabyte(benchmark::State& state)
{
    HWND control = MakeControl();
    const std::string rtf = LongRtf(1 << 20);
    Source source{&rtf, 0};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, Give};
    SendMessageW(control, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    std::u16string text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, u'\0');
    SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    for (auto _ : state) SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    DestroyWindow(control);
}
BENCHMARK(SetTextOfOneMegabyte)->Unit(benchmark::kMillisecond);

// The colouring's calls on a 5,000-line script: a reset of the whole text,
// then a colour for each keyword and comment, with the event mask at 0 and
// redrawing off.
void ColourAFiveThousandLineScript(benchmark::State& state)
{
    HWND control = MakeControl();
    std::u16string script;
    for (int i = 0; i < 5000; ++i) script += u"while (x < 10) { print \"value\"; x = x + 1; } // count\r";
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(script.c_str()));
    CHARFORMAT2W reset{}, keyword{}, comment{}, string{};
    for (CHARFORMAT2W* f : {&reset, &keyword, &comment, &string}) f->cbSize = sizeof(CHARFORMAT2W);
    reset.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK;
    keyword.dwMask = CFM_COLOR;
    keyword.crTextColor = RGB(0, 0, 255);
    comment.dwMask = string.dwMask = CFM_COLOR | CFM_BOLD;
    comment.crTextColor = RGB(0, 128, 0);
    string.crTextColor = RGB(163, 21, 21);
    auto apply = [&](LONG from, LONG to, CHARFORMAT2W& f) {
        CHARRANGE r{from, to};
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        SendMessageW(control, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    };
    for (auto _ : state) {
        SendMessageW(control, EM_SETEVENTMASK, 0, 0);
        SendMessageW(control, WM_SETREDRAW, FALSE, 0);
        apply(0, static_cast<LONG>(script.size()), reset);
        for (LONG line = 0; line < 5000; ++line) {
            const LONG at = line * 55;
            apply(at, at + 5, keyword);
            apply(at + 15, at + 16, keyword);
            apply(at + 17, at + 22, keyword);
            apply(at + 23, at + 30, string);
            apply(at + 44, at + 45, keyword);
            apply(at + 46, at + 54, comment);
        }
        SendMessageW(control, WM_SETREDRAW, TRUE, 0);
    }
    DestroyWindow(control);
}
BENCHMARK(ColourAFiveThousandLineScript)->Unit(benchmark::kMillisecond);

// Typing at the end of a text of the given size, laid out after each key.
void TypeAtTheEnd(benchmark::State& state)
{
    HWND control = MakeControl();
    const std::u16string text = LongText(static_cast<size_t>(state.range(0)));
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(control, EM_EXLIMITTEXT, 0, 1 << 30);
    CHARRANGE end{2147483647, 2147483647};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    POINTL laidOut{};
    SendMessageW(control, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&laidOut), 0); // the first layout is not typing
    int typed = 0;
    for (auto _ : state) {
        SendMessageW(control, WM_CHAR, (++typed % 60) ? u'a' : u' ', 1);
        POINTL p{};
        SendMessageW(control, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 2147483647);
    }
    DestroyWindow(control);
}
BENCHMARK(TypeAtTheEnd)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// 10 MB of script lines of some 60 characters, a tab in each.
std::u16string TenMegabytesOfLines()
{
    std::u16string text;
    const std::u16string lines[] = {u"for (i=1; i<=10; i++) {\tx = x + i; } // add up the numbers\r",
                                    u"if (x > 20) { print \"large\"; } else {\tprintln x; }      \r"};
    for (size_t i = 0; text.size() * 2 < (10u << 20); ++i) text += lines[i % 2];
    return text;
}

void SetAndShowTenMegabytes(benchmark::State& state)
{
    const bool wrap = state.range(0) != 0;
    const DWORD style = wrap ? ES_MULTILINE | WS_VSCROLL : ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL;
    HWND control = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_VISIBLE | style, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
    SendMessageW(control, EM_EXLIMITTEXT, 0, 1 << 30);
    const std::u16string text = TenMegabytesOfLines();
    double peak = 0;
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        ResetPeak();
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        UpdateWindow(control);
        SendMessageW(control, WM_VSCROLL, 7 /* bottom */, 0);
        UpdateWindow(control);
        peak = std::max(peak, PeakMegabytes() - before);
        state.PauseTiming();
        SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = peak;
    state.SetLabel(wrap ? "wrapped" : "not wrapped");
    DestroyWindow(control);
}
BENCHMARK(SetAndShowTenMegabytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
