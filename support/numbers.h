// Numbers as text and back, with the user's decimal symbol; rounding, small
// swaps and the selection of the k-th smallest value.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// "%i" into out; the bounded result of StrCopy.
QVSUPPORT_API HRESULT IntegerToStr(INT value, INT unused, LPWSTR out, SIZE_T size);
// Fixed notation with `decimals` decimals; a negative count gives twelve
// with the trailing zeros (and then a trailing point) removed. The point
// becomes the user's decimal symbol.
QVSUPPORT_API HRESULT DoubleToStr(LPWSTR out, SIZE_T size, double value, INT decimals);
// A decimal integer: an optional sign and digits, the whole text. 1 when
// read; 0 (out untouched) for an empty text, other characters or a value
// outside 32 bits.
QVSUPPORT_API INT StrToInteger(LPCWSTR text, INT* out);
// A decimal number written with the user's decimal symbol, the whole text
// (at most 255 units): an optional sign, digits with at most one decimal
// symbol, an optional exponent. No "inf", "nan" or hexadecimal forms. A
// point where the decimal symbol is another character is refused.
QVSUPPORT_API INT StrToDouble(LPCWSTR text, double* out);
// Nearest integer, halves away from zero; saturated to 32 bits; NaN gives 0.
QVSUPPORT_API INT Int(double value);
QVSUPPORT_API void IntSort(INT* a, INT* b);
QVSUPPORT_API void IntSwap(INT* a, INT* b);
// Ascending, with a date <= 0 (none) after every positive one.
QVSUPPORT_API void DateSort(INT* a, INT* b);
// The k-th smallest of values[1..n] (position 0 unused), partially
// reordering them (quick-select with median-of-three partitioning). For k
// outside 1..n nothing is touched and the answer is the largest double,
// the missing value.
QVSUPPORT_API double ArraySelect(double* values, INT n, INT k);

QV_EXTERN_C_END
