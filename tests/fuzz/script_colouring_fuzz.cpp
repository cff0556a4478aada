// Syntax colouring of any text a user types or loads: on a rich edit of
// the headless host the text read back after colouring is the text before,
// unit for unit, and every character has one of the four colours. The first
// byte chooses whole-text or visible-range mode (the control scrolled to
// its middle); the rest is read as UTF-16 code units, so lone surrogates,
// unterminated strings and comments and long words come in too.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/script/script_colouring.h"
#include "leak_suppressions.h"
#include "platform/richedit.h"
#include "platform/user.h"

// The font libraries under the layer keep their caches for the life of the
// process, as in the test programs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return kLeakSuppressions;
}

namespace {

std::u16string Text(HWND control)
{
    GETTEXTLENGTHEX lengthOf{GTL_NUMCHARS, 1200};
    const auto n = SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthOf), 0);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GETTEXTEX how{static_cast<DWORD>(text.size() * 2), GT_DEFAULT, 1200, nullptr, nullptr};
    text.resize(static_cast<size_t>(
        SendMessageW(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

bool IsOneOfTheColours(const CHARFORMAT2W& f)
{
    if (!(f.dwMask & CFM_COLOR)) return false;
    if (f.dwEffects & CFE_AUTOCOLOR) return true;
    return f.crTextColor == kPlainScriptColour || f.crTextColor == kKeywordScriptColour ||
           f.crTextColor == kCommentScriptColour || f.crTextColor == kStringScriptColour;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384) return 0;
    const bool whole = (data[0] & 1) != 0;
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        // WM_SETTEXT ends at a zero; the text goes on after it.
        text.push_back(unit == 0 ? u' ' : unit);
    }
    static HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr,
                                         nullptr, nullptr);
    HWND control = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 0, 0,
                                   300, 120, parent, nullptr, nullptr, nullptr);
    if (control == nullptr) std::abort();
    SetWindowTextW(control, text.c_str());
    if (!whole) SendMessageW(control, EM_LINESCROLL, 0, SendMessageW(control, EM_GETLINECOUNT, 0, 0) / 2);
    const std::u16string before = Text(control);
    HighlightScriptSyntax(control, whole);
    if (Text(control) != before) std::abort();
    for (int i = 0; i < static_cast<int>(before.size()); ++i) {
        const CHARRANGE r{i, i + 1};
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W f{};
        f.cbSize = sizeof(f);
        SendMessageW(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        if (!IsOneOfTheColours(f)) std::abort();
    }
    DestroyWindow(control);
    return 0;
}
