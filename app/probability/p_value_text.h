// The text of a P value as every report shows it: "P = 0.0346",
// "P < 0.0001", the missing mark, or, when the user asks for it, small
// values in exponent form ("P = 0.123E-004").
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The P value p (kMissingReal or NaN = missing) with digits decimals into text:
// p is first limited to 0..1. A value that the decimals would show as all
// zeros reads "P <" the smallest value they show. With the option on, a
// value below 10^-(digits - 1) takes the exponent form with digits
// significant digits, and one below 1e-14 reads "P < 1.0E-14". Without
// the letter the text loses its spaces, the "P" and a following "=";
// without keepSpaces it loses its spaces (blanks, no-break and ideographic
// spaces). The missing text is written as it stands.
void FormatPValue(bool withLetterP, bool keepSpaces, double p, int32_t digits, WideSpan text);

// The option lives in the frame's options area; the frame hands its
// address here once at start-up. Until then it reads as off.
void SetScientificSmallPValuesSource(const uint8_t* flag);
