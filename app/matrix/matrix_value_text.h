// The one-line text form of a matrix value: "{", the elements of each row
// separated by the list separator, "|" between rows, "}". An invalid element
// leaves its place empty; a complex element is written a+bi or a-bi.
//
// A running count (1 for the brace, the length of each number, 1 for each
// separator, 2 for the sign and "i" of a complex element) approximates the
// length; once it passes 230 at a list separator the text ends with "...}".
// Nothing is ever written past the buffer: what does not fit is cut off, so
// a long single column stops at the bound without its closing brace.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/matrix/matrix_value.h"

// The state of one FormatMatrixValue call that AppendMatrixNumber works on.
struct MatrixTextState
{
    WideSpan text;
    int32_t decimals;
    int32_t count;
};

// decimals as FormatReal takes them (kAutomaticDecimals for automatic). The
// callers pass a buffer of 264 units (last index 263). A nil value writes
// the empty text.
void FormatMatrixValue(const MatrixValue* m, int32_t decimals, WideSpan text);
// Appends one real number in general form (exponent notation for very large
// and very small magnitudes); a number almost 0, such as -0.0, is written 0.
void AppendMatrixNumber(MatrixTextState& state, double x);
