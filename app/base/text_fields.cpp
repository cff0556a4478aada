/*
 * Cleans up text in place and cuts fields and lines out of it into a separate destination.
 * IsSpaceChar is the one test of a space that the trimming, removing and collapsing functions
 * share. Fields are split by a caller's separator set, lines by carriage return through FindNext.
 * GetNthTextLine relies on ExtractKeywordValue and only adds the emptying of the destination.
 */
#include "app/base/text_fields.h"

#include <algorithm>
#include <cstring>

#include "app/base/string_compare.h"
#include "app/base/unit_strings.h"

bool IsSpaceChar(WCHAR c)
{
    return c == 0x0020 || c == 0x00A0 || c == 0x3000;
}

void TrimLeadingSpaces(WideSpan text)
{
    unit_strings::TrimLeading(text, &IsSpaceChar);
}

void TrimTrailingSpaces(WideSpan text)
{
    unit_strings::TrimTrailing(text, &IsSpaceChar);
}

void TrimSpaces(WideSpan text)
{
    // The end is trimmed first, so that fewer units have to move when the front is cut.
    TrimTrailingSpaces(text);
    TrimLeadingSpaces(text);
}

void RemoveSpaces(WideSpan text)
{
    const uint32_t length = text.length();
    uint32_t out = 0;
    for (uint32_t i = 0; i < length; ++i) {
        // out never passes i, so a unit is read before its place is overwritten.
        if (!IsSpaceChar(text.at(i))) text.put(out++, text.at(i));
    }
    text.terminate(out);
}

void CollapseSpaces(WideSpan text)
{
    // In place: the result is never longer than the text, so the whole text
    // is kept however long it is.
    const uint32_t length = text.length();
    uint32_t i = 0;
    while (i < length && IsSpaceChar(text.at(i))) ++i;
    uint32_t out = 0;
    WCHAR previous = 0;
    for (; i < length; ++i) {
        const WCHAR c = text.at(i);
        // Drops a space only when the source unit before it was a space too. "  a   b " is written
        // as "a b " and the loop below removes the last space.
        if (!IsSpaceChar(c) || !IsSpaceChar(previous)) text.put(out++, c);
        previous = c;
    }
    while (out > 0 && IsSpaceChar(text.at(out - 1))) --out;
    text.terminate(out);
}

void QuoteText(WideSpan text)
{
    if (text.at(0) != u'"') InsertString(text, u"\"", 0);
    const uint32_t length = text.length();
    // A single quote character is only the opening one and still needs its partner, so an empty
    // text ends up as two quotes.
    if (length > 0 && (text.at(length - 1) != u'"' || length == 1)) AppendString(text, u"\"");
}

void StripQuotes(WideSpan text)
{
    const uint32_t length = text.length();
    // A lone quote is both first and last unit, but it is not a pair.
    if (length < 2) return;
    const WCHAR first = text.at(0);
    const WCHAR last = text.at(length - 1);
    if ((first == u'\'' || first == u'"') && first == last) {
        // The last quote goes first; removing the front one would shift it to another index.
        DeleteChars(text, length - 1, 1);
        DeleteChars(text, 0, 1);
    }
}

void ExtractField(WideSpan destination, WideView text, const SeparatorSet& separators, uint32_t n)
{
    const uint32_t length = text.length();
    uint32_t i = 0;
    for (;;) {
        while (i < length && separators.Contains(text.at(i))) ++i;
        // For field 1 of "a,,b" split at commas, the first round skips "a" and the second skips
        // both commas and stops here at "b". At the end of the text the length below is 0, which
        // gives the empty text.
        if (n == 0 || i == length) break;
        --n;
        while (i < length && !separators.Contains(text.at(i))) ++i;
    }
    uint32_t end = i;
    while (end < length && !separators.Contains(text.at(end))) ++end;
    ExtractSubstring(destination, text, i, end - i);
}

namespace {

// destination := the units [start, end) of the text without a leading line feed.
void TakeLine(WideSpan destination, WideView text, uint32_t start, uint32_t end)
{
    ExtractSubstring(destination, text, start, end - start);
    // In a text with CR LF breaks the line feed falls at the start of the next line's range, so it
    // is removed there.
    if (destination.at(0) == u'\n') DeleteChars(destination, 0, 1);
}

} // namespace

bool ExtractKeywordValue(WideView text, uint32_t n, WideSpan destination)
{
    const uint32_t length = text.length();
    if (length == 0) {
        destination.terminate(0);
        return false;
    }
    uint32_t line = 0;
    uint32_t start = 0;
    for (;;) {
        bool found = false;
        uint32_t p = 0;
        FindNext(u"\r", text, start, found, p);
        if (found) {
            if (line == n) {
                TakeLine(destination, text, start, p);
                return true;
            }
            ++line;
            start = p + 1;
            continue;
        }
        // The text has too few lines. The destination is not touched on this path, unlike for an
        // empty last line.
        if (line != n) return false;
        TakeLine(destination, text, start, length);
        // An empty line in the middle counts as found, an empty last one does not: "a\r\nb\r"
        // gives "a", "b", then false.
        return destination.length() > 0;
    }
}

bool GetNthTextLine(WideView text, uint32_t n, WideSpan destination)
{
    if (ExtractKeywordValue(text, n, destination)) return true;
    destination.terminate(0);
    return false;
}

uint32_t CountCarriageReturns(WideView text)
{
    const uint32_t length = text.length();
    if (length == 0) return 0;
    // Starts at 1 for the line behind the last carriage return, even when it is empty: "a\rb" and
    // "a\r" both give 2.
    uint32_t lines = 1;
    for (uint32_t i = 0; i < length; ++i) {
        if (text.at(i) == u'\r') ++lines;
    }
    return lines;
}
