/*
 * Passes edits, searches and trims of 8-bit texts to the shared unit_strings templates, giving
 * each the ending rule, work limit or character test that bytes need. Searches fold case through
 * one table shared by the module, while the equality test asks the system's locale comparison.
 * Number conversions run through fixed UTF-16 buffers, so the size of those buffers limits what
 * can be read or formatted.
 */
#include "app/base/ansi_strings.h"

#include <algorithm>
#include <cstring>

#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/unit_strings.h"
#include "platform/core.h"
#include "platform/text.h"

namespace {

using unit_strings::UnitEnding;

// The 8-bit routines take at most this much of a source through a work
// buffer: the joined texts of a concatenation, an aliased insertion.
constexpr uint32_t kWorkBytes = 1024;

// Indexed by the byte value 0..255; the contents count only once g_upperReady is true.
unsigned char g_upper[256];
bool g_upperReady = false;

char Upper(char c)
{
    // Without this, a search before start-up would fold each byte to 0 and any two characters
    // would match.
    if (!g_upperReady) InitAnsiStringModule();
    // char may be signed: byte 0xE4 would index at -28 without the cast.
    return static_cast<char>(g_upper[static_cast<unsigned char>(c)]);
}

bool IsAnsiSpace(char c) { return c == ' '; }

} // namespace

void InitAnsiStringModule()
{
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        // The call changes c in place, one byte at a time, so each table entry depends on its own
        // byte alone.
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
    unit_strings::Copy(destination, source, UnitEnding::AlwaysTerminated);
}

void AppendAnsiString(AnsiSpan destination, AnsiView source)
{
    unit_strings::Append(destination, source);
}

void ConcatAnsiStrings(AnsiSpan destination, AnsiView first, AnsiView second)
{
    unit_strings::Concat(destination, first, second, UnitEnding::AlwaysTerminated, kWorkBytes);
}

void InsertAnsiString(AnsiSpan destination, AnsiView source, uint32_t position)
{
    unit_strings::Insert(destination, source, position, UnitEnding::AlwaysTerminated, kWorkBytes);
}

void DeleteAnsiChars(AnsiSpan text, uint32_t position, uint32_t count)
{
    unit_strings::Delete(text, position, count);
}

void ExtractAnsiSubstring(AnsiSpan destination, AnsiView source, uint32_t position, uint32_t count)
{
    unit_strings::Extract(destination, source, position, count);
}

bool AnsiStringsEqualNoCase(AnsiView first, AnsiView second)
{
    const std::string_view a = first.view();
    const std::string_view b = second.view();
    // Lengths are passed explicitly because a full array has no terminator. A failed call returns
    // 0, which is not CSTR_EQUAL, so it reads as unequal.
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

void FindNextAnsiNoCase(AnsiView pattern, AnsiView text, uint32_t start, bool& found,
                        uint32_t& position)
{
    // The pattern comes first here, but second in FindAnsiString; both are AnsiView, so the
    // compiler accepts swapped arguments.
    unit_strings::FindNext(pattern, text, start, found, position, &Upper);
}

int32_t FindAnsiString(AnsiView text, AnsiView pattern)
{
    bool found = false;
    uint32_t position = 0;
    FindNextAnsiNoCase(pattern, text, 0, found, position);
    // The cap keeps a large unsigned position from turning negative and being read as the -1 for
    // not found.
    return found ? static_cast<int32_t>(std::min<uint32_t>(position, INT32_MAX)) : -1;
}

void ReplaceAllAnsiNoCase(AnsiSpan text, AnsiView pattern, AnsiView replacement)
{
    unit_strings::ReplaceAll(text, pattern, replacement, &FindNextAnsiNoCase, &InsertAnsiString);
}

void TrimLeadingAnsiSpaces(AnsiSpan text)
{
    unit_strings::TrimLeading(text, &IsAnsiSpace);
}

void TrimTrailingAnsiSpaces(AnsiSpan text)
{
    unit_strings::TrimTrailing(text, &IsAnsiSpace);
}

void TrimAnsiSpaces(AnsiSpan text)
{
    TrimTrailingAnsiSpaces(text);
    TrimLeadingAnsiSpaces(text);
}

int32_t AnsiToInteger(AnsiView text, bool& ok)
{
    // A text that needs more than 81 units converts to the empty text, so a long number is never
    // read by its first digits alone.
    FixedString<81> wide;
    AnsiToWide(text, wide);
    return TextToIntegerPlain(wide, ok);
}

void IntegerToAnsi(int32_t value, AnsiSpan destination)
{
    FixedString<81> wide;
    IntegerToText(value, wide);
    // A destination too small for all the digits receives the empty text, not a shortened number.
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
