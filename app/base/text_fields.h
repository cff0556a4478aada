// Spaces, quotes, fields and lines: clean-up and splitting of texts that
// users type or files hold, in place on the program's UTF-16 strings.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

#include "app/base/bounded_strings.h"

// U+0020, the no-break space U+00A0 and the ideographic space U+3000; tabs
// and line breaks are not space characters here.
bool IsSpaceChar(WCHAR c);
void TrimLeadingSpaces(WideSpan text);
void TrimTrailingSpaces(WideSpan text);
void TrimSpaces(WideSpan text);
void RemoveSpaces(WideSpan text);
// Trims both ends and reduces every inner run of spaces to its first one.
void CollapseSpaces(WideSpan text);
// Makes the text start and end with a double quote.
void QuoteText(WideSpan text);
// Removes one pair of enclosing single or double quotes.
void StripQuotes(WideSpan text);

// A set of UTF-16 units that separate fields.
class SeparatorSet {
public:
    SeparatorSet(std::initializer_list<WCHAR> units)
    {
        for (WCHAR c : units) bits_.set(c);
    }
    bool Contains(WCHAR c) const { return bits_.test(c); }

private:
    std::bitset<65536> bits_;
};

// The n-th field (from 0). Leading separators are skipped and a run of
// separators counts as one, so there are no empty fields; the empty text
// when there are fewer fields.
void ExtractField(WideSpan destination, WideView text, const SeparatorSet& separators, uint32_t n);
// The n-th line (from 0) of a text whose lines end with a carriage return,
// without its line break; false when there is no such line or the last line
// asked for is empty.
bool ExtractKeywordValue(WideView text, uint32_t n, WideSpan destination);
// The same line, the destination emptied whenever the answer is false, so
// a caller that reads lines until false never keeps the last one twice.
bool GetNthTextLine(WideView text, uint32_t n, WideSpan destination);
// 0 for an empty text, else the number of lines.
uint32_t CountCarriageReturns(WideView text);
