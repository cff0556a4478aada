/*
 * Parses a cell name such as B12 in two scans, letters and then digits, and requires an ending
 * character behind them. The pieces are converted separately and the pair is checked against the
 * sheet last. The outputs can be written even when the answer is false, so they mean something
 * only after true.
 */
#include "app/formula/cell_address.h"

#include "app/base/number_parse.h"
#include "app/base/small_utilities.h"
#include "app/base/string_compare.h"

namespace {

// The text is read up to its 264th character at most.
constexpr uint32_t kAddressTextMax = kNameCapacity;

bool EndsAddress(WCHAR c)
{
    // Covers the terminating zero, control characters and the space; the last three cases below
    // are the full-width space and parentheses.
    if (c <= 32) return true;
    switch (c) {
    case u'#': case u'&': case u'(': case u')': case u'*': case u'+': case u',': case u'-':
    case u'/': case u':': case u';': case u'<': case u'=': case u'>': case u'?': case u'[':
    case u']': case u'^': case u'{': case u'|': case u'}': case 0x3000: case 0xFF08:
    case 0xFF09: return true;
    default: return false;
    }
}

} // namespace

bool IsCellInSheet(int32_t column, int32_t row)
{
    return column >= 0 && column <= kLastColumn && row >= 0 && row <= kLastRow;
}

bool ParseCellAddress(WideView text, int32_t& column, int32_t& row)
{
    uint32_t letters = 0;
    while (letters < kAddressTextMax) {
        const WCHAR u = UpperChar(text.at(letters));
        if (u < u'A' || u > u'Z') break;
        ++letters;
    }
    column = letters == 0 ? -1 : ColumnLettersToIndex(WideView(text.data(), letters));
    if (letters >= kAddressTextMax) return false;
    uint32_t end = letters;
    while (end < kAddressTextMax && text.at(end) >= u'0' && text.at(end) <= u'9') ++end;
    // B12:C3 ends at the colon and is accepted, while B12x is refused.
    if (end >= kAddressTextMax || !EndsAddress(text.at(end))) return false;
    // Letters without digits, and digits that do not fit 32 bits, name no
    // cell.
    if (end == letters) return false;
    bool ok = false;
    const int32_t number = TextToInteger(WideView(text.data() + letters, end - letters), ok);
    if (!ok) return false;
    // The number is stored as written, with no 1 taken off: B12 gives row 12.
    row = number;
    return IsCellInSheet(column, row);
}
