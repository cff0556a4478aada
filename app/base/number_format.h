// Number symbols and number-to-text formatting: every number the program
// shows, reports, stores as text or puts in a dialog is written here, with
// the decimal symbol in effect.
//
// Plus and minus the largest finite double mean a missing real and give the
// empty text; 2147483647 is the missing integer. Infinite and not-a-number
// values are written "Infinite". Exponent texts are the mantissa, "E", a
// sign and three digits (1.5E-009).
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

struct NumberFormatSettings {
    WCHAR DecimalSymbol;
    WCHAR ThousandsSeparator; // 0: none
    WCHAR ListSeparator;      // never equal to DecimalSymbol after a load
};
// The one instance; only LoadNumberFormatSettings and InitStringModule write it.
extern NumberFormatSettings NumberFormat;

// Options that steer the load (kept with the program's options).
extern uint8_t UseSystemNumberSymbols; // 1: the symbols of the user's locale
extern WCHAR CustomDecimalSymbol;      // used when the flag is 0; 0 is none
extern WCHAR CustomListSeparator;
extern WCHAR CustomThousandsSeparator;

constexpr double kMissingReal = 1.7976931348623157e+308;
constexpr int32_t kMissingInteger = 2147483647;

// RealFormatKind: 0 fixed decimals, 1 exponent, 2 general, 3 general with
// more small values in exponent notation; any other value behaves as 2.
// Decimals: 255 means none, 254 and negative values mean automatic (nine,
// at most fifteen significant digits, without trailing zeros).
constexpr int32_t kAutomaticDecimals = -1;

void LoadNumberFormatSettings();
// The module's start-up step: ".", none and ",", then a load.
void InitStringModule();

void FormatReal(uint8_t kind, double value, int32_t decimals, WideSpan destination);
// FormatReal(2, values[i], decimals[i], texts[i]) for up to kShownRealLanes
// numbers at once, the same texts unit for unit: the scaling steps of the
// numbers run side by side, which the processor overlaps, where one number's
// steps wait on each other, and their digits are had in integers.
// readBack, when given, gets beside each text the number it reads back as
// where that is had from its digits alone (a sign, at most 2^53 units of its
// last decimal and at most 22 decimals make one correctly rounded division,
// as a correctly rounding parser reads them), and NaN where the parser is
// still to be asked.
constexpr int32_t kShownRealLanes = 4;
void FormatShownReals(const double* values, const int32_t* decimals, int32_t count, WideSpan* texts,
                      double* readBack = nullptr);
// The number that the text FormatReal (2, value, kAutomaticDecimals) writes
// reads back as with TextToReal, and the count of decimals that text shows
// (its trailing zeros are already gone), had from the value's digits
// without the text. False where the text is to be written and read: zero,
// a missing or non-finite value, one written with an exponent, one whose
// text is "0" or "-0", or a decimal symbol other than "." and ",".
bool AutomaticShownNumber(double value, double& shown, int32_t& decimals);
// AutomaticShownNumber of each value: decimals -1 where it gives false.
void AutomaticShownNumbers(const double* values, uint32_t count, double* shown, int8_t* decimals);
void FormatRealFixed(double value, int32_t decimals, WideSpan destination);
// decimals bounds the mantissa decimals from above and never pads.
void FormatRealExponent(double value, int32_t decimals, WideSpan destination);
// Exponent text with a fixed count of significant digits (0 means 15), before
// any trimming; with mantissaBelowOne the mantissa has the form 0.ddd.
void ConvertRealToDigits(double value, uint32_t digits, bool mantissaBelowOne,
                         WideSpan destination);
void FormatRealGrouped(double value, int32_t decimals, bool trimZeros, bool group,
                       WideSpan destination);
// For levels between 0 and 1: automatic decimals, and a fraction of one digit
// gets a second ("0.2" becomes "0.20").
void FormatRealPadZero(double value, WideSpan destination);
// The shortest text that reads back as the same double, with the decimal
// symbol in effect; for writers of data files.
void FormatRealRoundTrip(double value, WideSpan destination);

void TrimTrailingZeros(WideSpan text);
void CountDecimals(WideView text, int32_t& count);
void IntegerToText(int32_t value, WideSpan destination);
// Eight upper-case hexadecimal digits, zero-padded.
void FormatHex8(uint32_t value, WideSpan destination);
