/*
 * Tells which characters end a script word and which names a script may use; nothing here keeps
 * state between calls. IsValidVariableName drives the rest: it upper-cases a bounded copy of the
 * name, then tests the first character, the delimiters, the cell-reference shape and finally the
 * reserved words. Upper-casing has to come first because the word list is stored and compared in
 * capitals.
 */
#include "app/script/script_names.h"

#include <string_view>

#include "app/base/sheet_dimensions.h"

namespace {

constexpr std::u16string_view kReservedWords[] = {
    u"FOR",    u"IF",     u"DO",    u"WHILE", u"LOOP",  u"BREAK", u"CLS", u"PRINT",
    u"PRINTLN", u"DELETE", u"ALL", u"CLEAR", u"INPUT", u"BEEP",  u"NEW",
};

WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c; }

bool IsLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

} // namespace

bool IsScriptWordDelimiter(WCHAR c)
{
    if (c < 32) return true;
    switch (c) {
    case u' ': case u'#': case u'&': case u'(': case u')': case u'*': case u'+': case u',':
    case u'-': case u'/': case u':': case u';': case u'<': case u'=': case u'>': case u'?':
    case u'[': case u']': case u'^': case u'{': case u'|': case u'}': return true;
    default: return false;
    }
}

// Letters count from 1 to 26, and the 1 taken off at the end makes the result zero-based: AB runs
// through 1, then 1 * 26 + 2 = 28, and returns 27.
int32_t ScriptColumnIndex(WideView letters)
{
    const std::u16string_view text = letters.view();
    if (text.empty() || text.size() > 3) return -1;
    int32_t index = 0;
    for (WCHAR c : text) {
        if (!IsLetter(c)) return -1;
        index = index * 26 + (Upper(c) - u'A' + 1);
    }
    return index - 1;
}

bool IsReservedWord(WideView upperName)
{
    const std::u16string_view name = upperName.view();
    for (std::u16string_view word : kReservedWords)
        if (name == word) return true;
    return false;
}

bool IsValidVariableName(WideView name)
{
    NameString upper;
    CopyString(upper, name);
    const uint32_t length = upper.length();
    for (uint32_t i = 0; i < length; ++i) upper.units[i] = Upper(upper.units[i]);
    if (length == 0 || (upper.units[0] >= u'0' && upper.units[0] <= u'9')) return false;
    for (uint32_t i = 0; i < length; ++i)
        if (IsScriptWordDelimiter(upper.units[i])) return false;
    // One character cannot be a letter plus a digit, and the shortest reserved word has two
    // characters.
    if (length == 1) return true;
    // Letters followed only by digits read as a cell reference when both
    // parts land inside the sheet.
    uint32_t letters = 0;
    while (letters < length && IsLetter(upper.units[letters])) ++letters;
    if (letters >= 1 && letters <= 3 && letters < length) {
        bool digits = true;
        int64_t row = 0;
        for (uint32_t i = letters; i < length && digits; ++i) {
            const WCHAR c = upper.units[i];
            digits = c >= u'0' && c <= u'9';
            // Adding digits stops once row passes kSheetRows, so a long run of digits cannot
            // overflow while the rest is still checked.
            if (digits && row <= kSheetRows) row = row * 10 + (c - u'0');
        }
        const int32_t column = ScriptColumnIndex(WideView(upper.units, letters));
        if (digits && row <= kSheetRows && column >= 0 && column <= kLastColumn) return false;
    }
    return !IsReservedWord(upper);
}
