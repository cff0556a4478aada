// 8-bit string routines (bytes in the ANSI code page), for the places where
// file formats and older interfaces are 8-bit. They mirror the UTF-16
// routines; the number conversions go through UTF-16.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Fills the upper-case table of the ANSI code page; runs at start-up and
// whenever the code page changes. The search routines fill it on first use.
void InitAnsiStringModule();

uint32_t AnsiStringLength(AnsiView text);
// Always terminated: when the source does not fit, the last byte of the
// destination becomes the terminator.
void CopyAnsiString(AnsiSpan destination, AnsiView source);
// Appends what fits; terminated when room remains.
void AppendAnsiString(AnsiSpan destination, AnsiView source);
// Through a 1,024-byte work buffer, then CopyAnsiString.
void ConcatAnsiStrings(AnsiSpan destination, AnsiView first, AnsiView second);
// head + source + tail, always terminated (as CopyAnsiString); a position
// past the end appends.
void InsertAnsiString(AnsiSpan destination, AnsiView source, uint32_t position);
void DeleteAnsiChars(AnsiSpan text, uint32_t position, uint32_t count);
void ExtractAnsiSubstring(AnsiSpan destination, AnsiView source, uint32_t position, uint32_t count);

bool AnsiStringsEqualNoCase(AnsiView first, AnsiView second);
void FindNextAnsiNoCase(AnsiView pattern, AnsiView text, uint32_t start, bool& found,
                        uint32_t& position);
int32_t FindAnsiString(AnsiView text, AnsiView pattern);
void ReplaceAllAnsiNoCase(AnsiSpan text, AnsiView pattern, AnsiView replacement);

// Blanks are the byte 32 only.
void TrimLeadingAnsiSpaces(AnsiSpan text);
void TrimTrailingAnsiSpaces(AnsiSpan text);
void TrimAnsiSpaces(AnsiSpan text);

int32_t AnsiToInteger(AnsiView text, bool& ok);
void IntegerToAnsi(int32_t value, AnsiSpan destination);
double AnsiToReal(uint8_t exponentAllowed, AnsiView text, bool& ok);
void RealToAnsi(uint8_t kind, double value, int32_t decimals, AnsiSpan destination);
void FormatAnsiWithInt(AnsiSpan destination, AnsiView format, int32_t value);
