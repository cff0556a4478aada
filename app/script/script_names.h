// The one rule for the names a script may give a workspace variable, a new
// worksheet column or a function parameter: no empty names, nothing that
// reads as a number, an operator or a cell reference, and no reserved word.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The characters that end a word of script text: 0 to 31, the blank and
// the operator and bracket characters.
bool IsScriptWordDelimiter(WCHAR c);

// The column of 1 to 3 letters A to Z (either case), bijective base 26 (A
// is 0); -1 for anything else. XFE gives 16384, one past the sheet, so a
// caller can tell a cell name beyond the sheet from a plain name.
int32_t ScriptColumnIndex(WideView letters);

bool IsValidVariableName(WideView name);
// upperName: the name upper-cased.
bool IsReservedWord(WideView upperName);
