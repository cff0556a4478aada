// Text helpers shared by the modules of the layer: UTF-16 <-> UTF-8 at the
// Linux boundary and the buffer conventions of the platform's text calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace qvplatform {

using WString = std::u16string;
using WStringView = std::u16string_view;

// Length of a zero-ended UTF-16 text; 0 for null.
size_t WideLength(LPCWSTR text);
WStringView WideView(LPCWSTR text);

// Conversions. Malformed input (invalid UTF-8, unpaired surrogates) becomes
// U+FFFD; nothing is dropped silently.
std::string ToUtf8(WStringView text);
WString FromUtf8(std::string_view text);

// The system's 8-bit code page, windows-1252: every byte has a character;
// characters without a byte become "?".
WString FromAnsi(std::string_view bytes);
std::string ToAnsi(WStringView text);

// Simple case folding for names that the platform compares case-blind
// (profile sections and keys, module names): one code unit to one code unit.
char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(WStringView a, WStringView b);

// Copies text with its ending zero into a caller's buffer of `size` units.
// False, with nothing written, when it does not fit (callers answer with
// their own error and required size).
bool CopyToBuffer(WStringView text, LPWSTR buffer, size_t size);

} // namespace qvplatform
