// Text-to-number parsing: whatever the user types or a text file holds as a
// number. The decimal symbol is that of NumberFormat; digit-group
// separators are never accepted; blanks are U+0020 only. Arabic-script
// digits and the Unicode minus sign count as their ASCII forms. The
// parsers take any text and answer a value and ok; a failed parse gives 0.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Blanks, an optional sign, blanks, digits with an optional decimal symbol
// and fraction, optionally (exponentAllowed) an exponent letter with an
// optional sign and digits, blanks. The value is the double nearest to the
// text; an exponent beyond the range gives infinity or zero.
double TextToReal(uint8_t exponentAllowed, WideView text, bool& ok);
int32_t TextToInteger(WideView text, bool& ok);
// Hexadecimal digits only, no prefix or sign; an empty text is 0 with ok.
// A value above 0xFFFFFFFF is not a cardinal: 0 and ok false.
uint32_t HexToCardinal(WideView text, bool& ok);
double HexToReal(WideView text, bool& ok);
// U+0660..U+0669 and U+06F0..U+06F9 become "0".."9", U+2212 becomes "-".
void NormaliseDigits(WideSpan text);

// TextToInteger without the digit normalisation (the 8-bit readers).
int32_t TextToIntegerPlain(WideView text, bool& ok);
