// Conversion between the program's UTF-16 strings and 8-bit strings in the
// ANSI code page, in UTF-8 or in a given code page, through the system's
// conversion calls. A converted text that does not fit leaves the empty text
// in the destination, never a part of it.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr uint32_t kAnsiCodePage = 0; // the system's ANSI code page
constexpr uint32_t kUtf8CodePage = 65001;

void AnsiToWide(AnsiView source, WideSpan destination);
// Converts exactly `count` bytes of the source (zero bytes included), at
// most its capacity.
void AnsiBytesToWide(AnsiView source, uint32_t count, WideSpan destination);
// An unknown code page gives the empty text.
void CodePageToWide(uint32_t codePage, AnsiView source, WideSpan destination);
void Utf8ToWide(AnsiView source, WideSpan destination);
// A character the ANSI code page lacks becomes defaultChar; with 0 the 8-bit
// text therefore ends there.
void WideToAnsi(WideView source, AnsiSpan destination, char defaultChar);
// True when the UTF-8 text and its terminator fit; false leaves the empty text.
bool WideToUtf8(WideView source, AnsiSpan destination);
// Buffer sizes: the converted length plus 4 for the terminator and a margin.
uint32_t Utf8SizeOf(WideView source);
uint32_t Utf16SizeOfUtf8(AnsiView source);

// What a byte that starts a UTF-8 sequence asks of the bytes after it: how
// many follow and the range of the first of them (the others are always
// 0x80..0xBF), so that overlong forms, surrogates and code points past
// U+10FFFF are refused. False for a byte that cannot start a sequence of
// more than one byte (ASCII included).
struct Utf8Lead {
    uint32_t following = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};
bool ReadUtf8Lead(uint8_t lead, Utf8Lead& rule);
