/*
 * Small helpers for cell names and blocks, for ordering and limiting numbers, and for a few text
 * and screen queries. Column indexes start at 0, and the block functions accept corners in either
 * order by sorting them first. Apart from the build date read for the year text, the functions
 * work on their arguments or ask the system.
 */
#include "app/base/small_utilities.h"

#include <utility>

#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/program_version.h"
#include "app/base/string_compare.h"
#include "platform/gdi.h"
#include "platform/user.h"

void ColumnIndexToLetters(int32_t index, WideSpan destination)
{
    destination.terminate(0);
    if (index < 0) return;
    // base is the first index whose name has this many letters and p is how many such names there
    // are. Index 27 passes the 26 single letters, leaving r = 1 in the two-letter names: AB. The
    // largest 32-bit index needs seven letters, and p then exceeds 32 bits, hence the wider type.
    int64_t base = 0, p = 26;
    uint32_t letters = 1;
    while (index >= base + p) {
        base += p;
        p *= 26;
        ++letters;
    }
    int64_t r = index - base;
    WCHAR text[8] = {};
    for (uint32_t i = letters; i-- > 0;) {
        text[i] = static_cast<WCHAR>(u'A' + r % 26);
        r /= 26;
    }
    CopyString(destination, WideView(text, letters));
}

void ColumnIndexToLettersAnsi(int32_t index, AnsiSpan destination)
{
    FixedString<8> text;
    ColumnIndexToLetters(index, text);
    WideToAnsi(text, destination, '?');
}

int32_t ColumnLettersToIndex(WideView text)
{
    const uint32_t n = text.length();
    if (n == 0) return -1;
    if (n == 1) {
        const int32_t code = UpperChar(text.at(0));
        return code < 65 ? -1 : code - 65;
    }
    int32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t code = UpperChar(text.at(i));
        if (code < 64) return -1;
        // Letters count from 1 to 26, with no zero digit. XFD gives 24 * 676 + 6 * 26 + 4 = 16384,
        // the largest v accepted, and so index 16383.
        v = v * 26 + (code - 64);
        // Checked at every step, so v stays far from the 32-bit range.
        if (v > kSheetColumns) return -1;
    }
    return v - 1;
}

void FormatCellName(int32_t column, int32_t row, WideSpan destination)
{
    NameString text;
    ColumnIndexToLetters(column, text);
    // Without a positive row the result is the column name alone; column 27 with row 5 gives AB5.
    if (row > 0) {
        FixedString<16> number;
        IntegerToText(row, number);
        AppendString(text, number);
    }
    CopyString(destination, text);
}

bool IsInBlock(int32_t column, int32_t row, int32_t column1, int32_t row1, int32_t column2,
               int32_t row2)
{
    // The corners are copies, so sorting them does not touch the caller's values.
    OrderInts(column1, column2);
    OrderInts(row1, row2);
    return column1 <= column && column <= column2 && row1 <= row && row <= row2;
}

bool IsInBlockRecord(int32_t column, int32_t row, const CellBlockRecord& block)
{
    return IsInBlock(column, row, block.Column1, block.Row1, block.Column2, block.Row2);
}

// Both columns come before both rows here, unlike in IsInBlock. Limiting after sorting keeps the
// order, and a block wholly outside shrinks to the edge: columns 20000 to 30000 both become 16383.
void NormalizeCellBlock(int32_t& column1, int32_t& column2, int32_t& row1, int32_t& row2)
{
    OrderInts(column1, column2);
    OrderInts(row1, row2);
    ClampInt(column1, 0, kLastColumn);
    ClampInt(column2, 0, kLastColumn);
    ClampInt(row1, 0, kLastRow);
    ClampInt(row2, 0, kLastRow);
}

int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
uint32_t MinCardinal(uint32_t a, uint32_t b) { return a < b ? a : b; }
// Comparisons with NaN are false, so this gives a when either value is NaN, while MinReal gives b.
double MaxReal(double a, double b) { return !(a <= b) ? a : b; }
double MinReal(double a, double b) { return a < b ? a : b; }

void ClampInt(int32_t& x, int32_t low, int32_t high)
{
    if (x < low) {
        x = low;
    } else if (x > high) {
        x = high;
    }
}

void ClampReal(double& x, double low, double high)
{
    if (x < low) {
        x = low;
    } else if (!(x <= high)) {
        // Written as a negation so that NaN, which fails both comparisons, ends up at high.
        x = high;
    }
}

void ResetOutOfRangeInt(int32_t& x, int32_t low, int32_t high)
{
    // A value above the range also goes to low: 12 in 1 to 10 becomes 1, where ClampInt would give
    // 10.
    if (x < low || x > high) x = low;
}

bool IsBetweenInclusive(double x, double a, double b)
{
    OrderReals(a, b);
    return a <= x && x <= b;
}

bool IsStrictlyBetween(double x, double a, double b)
{
    OrderReals(a, b);
    return a < x && x < b;
}

void OrderInts(int32_t& a, int32_t& b)
{
    if (!(a < b)) std::swap(a, b);
}

void OrderReals(double& a, double& b)
{
    if (!(a < b)) std::swap(a, b);
}

void SwapInts(int32_t& a, int32_t& b) { std::swap(a, b); }
void SwapCardinals(uint32_t& a, uint32_t& b) { std::swap(a, b); }
void SwapReals(double& a, double& b) { std::swap(a, b); }
void SwapBytes(uint8_t& a, uint8_t& b) { std::swap(a, b); }

double InterpolateLinear(double x1, double x, double x2, double y1, double y2)
{
    // Equal ends would divide by zero. Otherwise x may lie outside them and the line is extended:
    // from (0, 20) to (10, 40), x = 15 gives 50.
    if (x1 == x2) return y1;
    return (x - x1) * (y2 - y1) / (x2 - x1) + y1;
}

// The sum ignores case and order, so ab and BA both give 131; different texts can share a sum.
uint32_t SumUpperCharCodes(WideView text)
{
    uint32_t sum = 0;
    for (WCHAR c : text.view()) sum += UpperChar(c);
    return sum;
}

// Replaces the first placeholder only; 6 is its length. InitVersionModule must have run, or the
// year is still 0.
void ReplaceYearPlaceholder(WideSpan text)
{
    const int32_t at = FindTextNoCase(text, u"$YEAR$");
    if (at < 0) return;
    FixedString<16> year;
    IntegerToText(BuildDate.Year, year);
    DeleteChars(text, static_cast<uint32_t>(at), 6);
    InsertString(text, year, static_cast<uint32_t>(at));
}

void PrepareShownText(WideSpan /*text*/) {}

int32_t GetScreenDeviceCaps(int32_t index)
{
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    const int32_t value = GetDeviceCaps(screen, index);
    // A device context from GetDC has to be given back, so the value is fetched before this.
    ReleaseDC(nullptr, screen);
    return value;
}
