// Case mapping by ICU's simple per-code-point mappings. A mapping that would
// change the number of UTF-16 units (none does today) is not made, so every
// mapped text keeps its length and positions.
#include <cstring>
#include <string>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/core.h"
#include "platform/text.h"

namespace {

template <UChar32 (*Map)(UChar32)>
void MapUnits(LPWSTR text, DWORD units)
{
    DWORD i = 0;
    while (i < units) {
        UChar32 c = text[i];
        DWORD width = 1;
        if (U16_IS_LEAD(c) && i + 1 < units && U16_IS_TRAIL(text[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
            width = 2;
        }
        const UChar32 mapped = Map(c);
        if (mapped != c && static_cast<DWORD>(U16_LENGTH(mapped)) == width) {
            if (width == 1) {
                text[i] = static_cast<WCHAR>(mapped);
            } else {
                text[i] = U16_LEAD(mapped);
                text[i + 1] = U16_TRAIL(mapped);
            }
        }
        i += width;
    }
}

template <UChar32 (*Map)(UChar32)>
LPWSTR MapText(LPWSTR text)
{
    if (!text) return nullptr;
    const auto value = reinterpret_cast<ULONG_PTR>(text);
    if ((value >> 16) == 0) {
        // A single character travels in the low word of the pointer.
        WCHAR c = static_cast<WCHAR>(value);
        MapUnits<Map>(&c, 1);
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c));
    }
    DWORD n = 0;
    while (text[n]) ++n;
    MapUnits<Map>(text, n);
    return text;
}

// 8-bit text: each character goes through the ANSI code page to UTF-16 and
// back; a byte whose partner the code page lacks stays as it is.
template <UChar32 (*Map)(UChar32)>
DWORD MapAnsi(LPSTR text, DWORD bytes)
{
    if (!text || bytes == 0) return 0;
    WCHAR wide[2];
    char back[8];
    // Multi-byte code pages: map the whole text and keep it only when its
    // byte count stays; otherwise byte by byte.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), nullptr, 0);
    if (units > 0 && static_cast<DWORD>(units) != bytes) {
        std::u16string all(static_cast<size_t>(units), u'\0');
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), all.data(), units);
        MapUnits<Map>(all.data(), static_cast<DWORD>(units));
        BOOL lossy = FALSE;
        std::string mapped(bytes, '\0');
        const int n = WideCharToMultiByte(CP_ACP, 0, all.data(), units, mapped.data(),
                                          static_cast<int>(bytes), nullptr, &lossy);
        if (n == static_cast<int>(bytes) && !lossy) memcpy(text, mapped.data(), bytes);
        return bytes;
    }
    for (DWORD i = 0; i < bytes; ++i) {
        if (MultiByteToWideChar(CP_ACP, 0, &text[i], 1, wide, 2) != 1) continue;
        const WCHAR original = wide[0];
        MapUnits<Map>(wide, 1);
        if (wide[0] == original) continue;
        BOOL lossy = FALSE;
        if (WideCharToMultiByte(CP_ACP, 0, wide, 1, back, sizeof back, nullptr, &lossy) == 1 &&
            !lossy) {
            text[i] = back[0];
        }
    }
    return bytes;
}

} // namespace

QV_EXTERN_C LPWSTR WINAPI CharUpperW(LPWSTR text)
{
    return MapText<u_toupper>(text);
}

QV_EXTERN_C LPWSTR WINAPI CharLowerW(LPWSTR text)
{
    return MapText<u_tolower>(text);
}

QV_EXTERN_C DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD units)
{
    if (!text) return 0;
    MapUnits<u_toupper>(text, units);
    return units;
}

QV_EXTERN_C DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD units)
{
    if (!text) return 0;
    MapUnits<u_tolower>(text, units);
    return units;
}

QV_EXTERN_C DWORD WINAPI CharUpperBuffA(LPSTR text, DWORD bytes)
{
    return MapAnsi<u_toupper>(text, bytes);
}

QV_EXTERN_C DWORD WINAPI CharLowerBuffA(LPSTR text, DWORD bytes)
{
    return MapAnsi<u_tolower>(text, bytes);
}
