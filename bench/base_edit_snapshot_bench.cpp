// A keystroke's undo snapshot in a rich edit holding a 1 MB script against
// one WM_GETTEXT of that text alone. The snapshot copies the whole text
// once, so it should stay within 1.5 times the bare read. The keystroke is
// a paste with nothing on the clipboard: it takes its snapshot and leaves
// the text as it is, so the control's own editing of the text is not
// measured with it.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "app/base/enhanced_edit.h"
#include "platform/clipboard.h"
#include "platform/richedit.h"
#include "platform/user.h"

namespace {

constexpr int kUnits = 1 << 19; // 1 MB of UTF-16

HWND MakeEdit(bool history)
{
    static HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                         nullptr);
    HWND edit = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | ES_MULTILINE, 0, 0, 380, 280, parent, nullptr,
                                nullptr, nullptr);
    std::u16string text;
    text.reserve(kUnits);
    while (text.size() + 16 < kUnits) text += u"x = SQRT(y) + 1\r";
    SendMessageW(edit, EM_EXLIMITTEXT, 0, kUnits * 2);
    SetWindowTextW(edit, text.c_str());
    if (history) EnhanceEdit(edit, true);
    SendMessageW(edit, EM_SETSEL, -1, -1);
    return edit;
}

void BM_SnapshotKeystroke(benchmark::State& state)
{
    HWND edit = MakeEdit(true);
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    for (auto _ : state) SendMessageW(edit, WM_PASTE, 0, 0);
    DestroyWindow(edit);
}
BENCHMARK(BM_SnapshotKeystroke)->Unit(benchmark::kMicrosecond);

void BM_GetTextAlone(benchmark::State& state)
{
    HWND edit = MakeEdit(false);
    const int length = GetWindowTextLengthW(edit);
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessageW(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
    }
    DestroyWindow(edit);
}
BENCHMARK(BM_GetTextAlone)->Unit(benchmark::kMicrosecond);

} // namespace


BENCHMARK_MAIN();
