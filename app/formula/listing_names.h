// The fixed text each built-in function code is listed with, opening
// bracket included ("SUM("), "()" for the functions written with empty
// brackets and nothing for the keywords (ROW, TRUE, X).
#pragma once

#include <cstdint>

// page 1: the code byte; page 2: the byte after 220. Nil for a code
// without a name.
const char16_t* ListedFunctionName(uint8_t page, uint8_t code);
// True for names followed by an argument list ("SUM(", "{"); false for
// "PI()", "ROW", "TRUE".
bool TakesArgumentList(const char16_t* name);
// The aggregates whose list is closed with ")" when the code ends inside it.
bool IsClosedAtCodeEnd(uint8_t page, uint8_t code);
