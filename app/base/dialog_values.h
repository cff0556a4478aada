// The values of dialog text fields: integers, reals, column letters and
// single characters, read and written with the program's number
// conventions. Empty fields stand for the missing values (2147483647 and
// the largest finite double); reals are written with the decimal symbol in
// effect and without trailing zeros; a real field also takes a formula,
// evaluated for row 0 by the formula machine. Field texts are read into
// 264 units, so a longer text is cut at 263 characters.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The number of decimals of the last real read by GetDialogItemReal: those
// typed, or 4 when the field held a formula. Procedures show their results
// with this precision.
extern int32_t DecimalsTyped;

// What the formula language above this layer lends the real fields; filled
// by the program's wiring at start-up. While it is empty a formula is not
// evaluated, so a field holding one fails as a field that holds no number.
struct DialogValueServices {
    // The formula's value for the row; false when it gives no number.
    bool (*EvaluateExpressionText)(WideView expression, int32_t row, double& number);
};
void SetDialogValueServices(const DialogValueServices& services);
bool IsDialogValueServicesFilled();

// Empty for the missing integer.
void SetDialogItemInt(HWND dialog, int32_t item, int32_t value);
// False with 0 for an empty field and for a text that is no integer.
bool GetDialogItemInt(HWND dialog, int32_t item, int32_t& value);
// Empty for the missing real; else general notation with the decimals,
// trailing zeros dropped (exponent notation for the Exponent form).
void SetDialogItemReal(HWND dialog, int32_t item, double value, int32_t decimals);
void SetDialogItemRealExponent(HWND dialog, int32_t item, double value, int32_t decimals);
// A number (exponents allowed) or a formula. An empty field, and one that
// gives no number, answer false with the missing real. Sets DecimalsTyped
// when it answers true.
bool GetDialogItemReal(HWND dialog, int32_t item, double& value);
// True when the field holds nothing but blanks.
bool IsDialogItemEmpty(HWND dialog, int32_t item);
// The column's letters (index from 0), at most 15 characters.
void SetDialogItemColumn(HWND dialog, int32_t item, int32_t column);
// Column letters (A to Z in either case, at most 15 read): true with the
// index when it lies in 0..16384. An empty field gives 0 and false; any
// other character gives false.
bool GetDialogItemColumn(HWND dialog, int32_t item, int32_t& column);
void SetDialogItemChar(HWND dialog, int32_t item, WCHAR character);
// The first unit of the text (0 for an empty field); true when not 0.
bool GetDialogItemChar(HWND dialog, int32_t item, WCHAR& character);
