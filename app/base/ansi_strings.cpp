#include "app/base/ansi_strings.h"

#include <algorithm>
#include <cstring>

#include "app/base/code_page.h"
#include "app/base/memory_fill.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "platform/core.h"
#include "platform/text.h"

namespace {

unsigned char g_upper[256];
bool g_upperReady = false;

unsigned char Upper(char c)
{
    if (!g_upperReady) InitAnsiStringModule();
    return g_upper[static_cast<unsigned char>(c)];
}

bool Overlaps(const char* a, uint32_t na, const char* b, uint32_t nb)
{
    if (!a || !b || na == 0 || nb == 0) return false;
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + nb && pb < pa + na;
}

} // namespace

void InitAnsiStringModule()
{
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        CharUpperBuffA(&c, 1);
        g_upper[b] = static_cast<unsigned char>(c);
    }
    g_upperReady = true;
}

uint32_t AnsiStringLength(AnsiView text)
{
    return text.length();
}

void CopyAnsiString(AnsiSpan destination, AnsiView source)
{
    if (destination.capacity() == 0) return;
    const uint32_t n = std::min(source.length(), destination.capacity() - 1);
    if (n) MoveBytes(source.data(), destination.data(), n);
    destination.terminate(n);
}

void AppendAnsiString(AnsiSpan destination, AnsiView source)
{
    const uint32_t start = destination.length();
    const uint32_t n = std::min(source.length(), destination.capacity() - start);
    if (n) MoveBytes(source.data(), destination.data() + start, n);
    destination.terminate(start + n);
}

void ConcatAnsiStrings(AnsiSpan destination, AnsiView first, AnsiView second)
{
    FixedAnsiString<1024> work;
    const uint32_t n1 = std::min(first.length(), work.capacity());
    if (n1) memcpy(work.units, first.data(), n1);
    const uint32_t n2 = std::min(second.length(), work.capacity() - n1);
    if (n2) memcpy(work.units + n1, second.data(), n2);
    if (n1 + n2 < work.capacity()) work.units[n1 + n2] = 0;
    CopyAnsiString(destination, work);
}

void InsertAnsiString(AnsiSpan destination, AnsiView source, uint32_t position)
{
    // Built in place within the capacity: the same text as joining the
    // three parts in a separate buffer, and nothing to allocate.
    const uint32_t capacity = destination.capacity();
    if (capacity == 0) return;
    const uint32_t room = capacity - 1; // always terminated
    const uint32_t length = std::min(destination.length(), room);
    const uint32_t at = std::min(position, length);
    uint32_t count = source.length();
    const char* bytes = source.data();
    FixedAnsiString<1024> aliased;
    if (Overlaps(destination.data(), capacity, bytes, count)) {
        count = std::min(count, aliased.capacity());
        memcpy(aliased.units, bytes, count);
        bytes = aliased.units;
    }
    const uint64_t total = uint64_t{length} + count;
    const uint32_t result = static_cast<uint32_t>(std::min<uint64_t>(total, room));
    if (uint64_t{at} + count < room) {
        const uint32_t tail = std::min(length - at, room - at - count);
        MoveBytes(destination.data() + at, destination.data() + at + count, tail);
    }
    const uint32_t placed = std::min(count, room - at);
    if (placed) memcpy(destination.data() + at, bytes, placed);
    destination.terminate(result);
}

void DeleteAnsiChars(AnsiSpan text, uint32_t position, uint32_t count)
{
    const uint32_t length = text.length();
    if (count == 0 || position >= length) return;
    const uint32_t removed = std::min(count, length - position);
    const uint32_t tail = length - position - removed;
    MoveBytes(text.data() + position + removed, text.data() + position, tail);
    text.terminate(position + tail);
}

void ExtractAnsiSubstring(AnsiSpan destination, AnsiView source, uint32_t position, uint32_t count)
{
    const uint32_t length = source.length();
    uint32_t n = 0;
    if (position < length) {
        n = std::min({count, length - position, destination.capacity()});
        if (n) MoveBytes(source.data() + position, destination.data(), n);
    }
    destination.terminate(n);
}

bool AnsiStringsEqualNoCase(AnsiView first, AnsiView second)
{
    const std::string_view a = first.view();
    const std::string_view b = second.view();
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

void FindNextAnsiNoCase(AnsiView pattern, AnsiView text, uint32_t start, bool& found,
                        uint32_t& position)
{
    found = false;
    position = 0;
    const uint32_t m = pattern.length();
    if (m == 0) return;
    const uint32_t length = text.length();
    const char* t = text.data();
    const char* p = pattern.data();
    const unsigned char last = Upper(p[m - 1]);
    for (uint64_t i = start; i + m - 1 < length; ++i) {
        if (Upper(t[i + m - 1]) != last) continue;
        uint32_t k = 0;
        while (k + 1 < m && Upper(t[i + k]) == Upper(p[k])) ++k;
        if (k + 1 == m) {
            found = true;
            position = static_cast<uint32_t>(i);
            return;
        }
    }
}

int32_t FindAnsiString(AnsiView text, AnsiView pattern)
{
    bool found = false;
    uint32_t position = 0;
    FindNextAnsiNoCase(pattern, text, 0, found, position);
    return found ? static_cast<int32_t>(std::min<uint32_t>(position, INT32_MAX)) : -1;
}

void ReplaceAllAnsiNoCase(AnsiSpan text, AnsiView pattern, AnsiView replacement)
{
    const uint32_t patternLength = pattern.length();
    const uint32_t replacementLength = replacement.length();
    uint32_t start = 0;
    for (;;) {
        bool found = false;
        uint32_t position = 0;
        FindNextAnsiNoCase(pattern, text, start, found, position);
        if (!found) return;
        start = position + replacementLength;
        DeleteAnsiChars(text, position, patternLength);
        InsertAnsiString(text, replacement, position);
    }
}

void TrimLeadingAnsiSpaces(AnsiSpan text)
{
    const uint32_t length = text.length();
    uint32_t first = 0;
    while (first < length && text.at(first) == ' ') ++first;
    if (first > 0) DeleteAnsiChars(text, 0, first);
}

void TrimTrailingAnsiSpaces(AnsiSpan text)
{
    uint32_t length = text.length();
    while (length > 0 && text.at(length - 1) == ' ') text.put(--length, 0);
}

void TrimAnsiSpaces(AnsiSpan text)
{
    TrimTrailingAnsiSpaces(text);
    TrimLeadingAnsiSpaces(text);
}

int32_t AnsiToInteger(AnsiView text, bool& ok)
{
    FixedString<81> wide;
    AnsiToWide(text, wide);
    return TextToIntegerPlain(wide, ok);
}

void IntegerToAnsi(int32_t value, AnsiSpan destination)
{
    FixedString<81> wide;
    IntegerToText(value, wide);
    WideToAnsi(wide, destination, 0);
}

double AnsiToReal(uint8_t exponentAllowed, AnsiView text, bool& ok)
{
    FixedString<256> wide;
    AnsiToWide(text, wide);
    return TextToReal(exponentAllowed, wide, ok);
}

void RealToAnsi(uint8_t kind, double value, int32_t decimals, AnsiSpan destination)
{
    FixedString<81> wide;
    FormatReal(kind, value, decimals, wide);
    WideToAnsi(wide, destination, 0);
}

void FormatAnsiWithInt(AnsiSpan destination, AnsiView format, int32_t value)
{
    FixedString<1024> wideFormat;
    AnsiToWide(format, wideFormat);
    FixedString<1024> filled;
    FormatWithInt(filled, wideFormat, value);
    WideToAnsi(filled, destination, 0);
}
