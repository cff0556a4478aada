// Small shared routines: column and cell names, cell blocks, minimum,
// maximum, clamping and ordering, linear interpolation, a case-blind
// character sum, the build-year placeholder and the screen's capabilities.
// None keeps state.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/sheet_dimensions.h"

// Corners in any order: column and row of one, column and row of the other.
struct CellBlockRecord {
    int32_t Column1;
    int32_t Row1;
    int32_t Column2;
    int32_t Row2;
};

// Bijective base 26: 0 is A, 25 Z, 26 AA, 701 ZZ, 702 AAA.
void ColumnIndexToLetters(int32_t index, WideSpan destination);
void ColumnIndexToLettersAnsi(int32_t index, AnsiSpan destination);
// -1 for the empty text, for a character below "@" and for values past
// kSheetColumns; the letters are not checked otherwise.
int32_t ColumnLettersToIndex(WideView text);
// The letters and, for a positive row, its number (B, B12).
void FormatCellName(int32_t column, int32_t row, WideSpan destination);

bool IsInBlock(int32_t column, int32_t row, int32_t column1, int32_t row1, int32_t column2,
               int32_t row2);
bool IsInBlockRecord(int32_t column, int32_t row, const CellBlockRecord& block);
void NormalizeCellBlock(int32_t& column1, int32_t& column2, int32_t& row1, int32_t& row2);

int32_t MaxInt(int32_t a, int32_t b);
int32_t MinInt(int32_t a, int32_t b);
uint32_t MinCardinal(uint32_t a, uint32_t b);
double MaxReal(double a, double b); // a NaN in a is returned
double MinReal(double a, double b);
void ClampInt(int32_t& x, int32_t low, int32_t high);
void ClampReal(double& x, double low, double high); // a NaN becomes high
// Values outside low..high, above as well as below, go to low.
void ResetOutOfRangeInt(int32_t& x, int32_t low, int32_t high);
bool IsBetweenInclusive(double x, double a, double b);
bool IsStrictlyBetween(double x, double a, double b);
void OrderInts(int32_t& a, int32_t& b);
void OrderReals(double& a, double& b);
void SwapInts(int32_t& a, int32_t& b);
void SwapCardinals(uint32_t& a, uint32_t& b);
void SwapReals(double& a, double& b);
void SwapBytes(uint8_t& a, uint8_t& b);

// y1 when x1 equals x2; otherwise the line through (x1, y1) and (x2, y2) at x.
double InterpolateLinear(double x1, double x, double x2, double y1, double y2);

// The sum of the upper-case codes of the characters, modulo 2^32.
uint32_t SumUpperCharCodes(WideView text);
// The first "$YEAR$", in any case, becomes the year of the build.
void ReplaceYearPlaceholder(WideSpan text);
// Leaves the text as it is (document properties are shown as stored).
void PrepareShownText(WideSpan text);

// GetDeviceCaps of the screen.
int32_t GetScreenDeviceCaps(int32_t index);
