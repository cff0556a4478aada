/*
 * Loads numbered strings from a resource library into the caller's buffers, as UTF-16 or UTF-8.
 * g_library points to the caller's handle variable instead of copying the handle, so a library
 * switched there is used from the next load on, and the variable must outlive these calls. The
 * UTF-8 loaders go through the UTF-16 one and convert its result. A missing library or string
 * gives the empty text.
 */
#include "app/base/ui_strings.h"

#include <climits>
#include <vector>

#include "app/base/code_page.h"
#include "platform/resources.h"

namespace {

const HMODULE* g_library = nullptr;

void Clear(WideSpan destination)
{
    for (uint32_t i = 0; i < destination.capacity(); ++i) destination.put(i, 0);
}

void Clear(AnsiSpan destination)
{
    for (uint32_t i = 0; i < destination.capacity(); ++i) destination.put(i, 0);
}

// UTF-8 of the text, cut at the end of the last whole character that fits
// (a surrogate pair is never split).
void ToUtf8Cut(std::u16string_view text, AnsiSpan destination)
{
    size_t n = text.size();
    while (true) {
        if (WideToUtf8(WideView(text.substr(0, n)), destination) || n == 0) return;
        --n;
        // Dropping the second half of a pair leaves its first half at the end, so that goes too:
        // for "a" and one pair, n goes from 3 to 1.
        if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    }
}

} // namespace

void SetUiStringLibrarySource(const HMODULE* library)
{
    g_library = library;
}

HMODULE ActiveUiStringLibrary() { return g_library ? *g_library : nullptr; }

void LoadStringFromLibrary(HMODULE library, uint32_t id, WideSpan destination)
{
    // With size 0 LoadStringW would store a pointer to the resource in the buffer instead of
    // copying text.
    if (destination.capacity() == 0) return;
    const int size = destination.capacity() > INT_MAX ? INT_MAX : static_cast<int>(destination.capacity());
    const int n = library ? LoadStringW(library, id, destination.data(), size) : 0;
    if (n <= 0) {
        Clear(destination);
        return;
    }
    destination.terminate(static_cast<uint32_t>(n) < destination.capacity() ? static_cast<uint32_t>(n)
                                                                            : destination.capacity() - 1);
}

void LoadUiString(uint32_t id, WideSpan destination)
{
    LoadStringFromLibrary(g_library ? *g_library : nullptr, id, destination);
}

void LoadStringFromLibraryUtf8(HMODULE library, uint32_t id, AnsiSpan destination)
{
    // Done before anything can fail, so that running out of memory also leaves the empty text.
    Clear(destination);
    if (destination.capacity() == 0) return;
    std::vector<WCHAR> wide;
    try {
        // One unit per destination byte is enough, since each UTF-16 unit takes at least one byte
        // in UTF-8.
        wide.assign(destination.capacity(), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    WideSpan text(wide.data(), destination.capacity());
    LoadStringFromLibrary(library, id, text);
    ToUtf8Cut(text.view(), destination);
}

void LoadUiStringUtf8(uint32_t id, AnsiSpan destination)
{
    LoadStringFromLibraryUtf8(g_library ? *g_library : nullptr, id, destination);
}
