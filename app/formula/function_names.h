// The vocabulary of built-in functions and keywords of formula text: each
// name as typed (upper case, with its opening bracket), its code page and
// code in formula code, and the rule by which its arguments are read.
#pragma once

#include <cstdint>

#include "platform/types.h"

enum class Family : uint8_t {
    Fixed,          // First: exactly that many expressions
    RangeArguments, // First range-capable arguments (negative: at least), then Second - 1 plain
    List,           // between First and Second expressions, Second 0 for no maximum
    Aggregate,      // First plain expressions, then range-capable arguments
    Constant,       // NAME() with nothing inside
    MatrixLiteral,  // "{"
    Keyword,        // ROW, COLUMN, TRUE, FALSE: no brackets
    ScriptBlock,    // SCRIPT{ ... }
    VariableX,      // X of X mode
    Macro,          // &X, &Y, &FILTER of macro mode
};

struct FunctionName {
    const char16_t* Text;
    uint8_t Page; // 1: one code byte; 2: the byte 220 and the code; 0: no code
    uint8_t Code;
    Family Kind;
    int8_t First;
    int8_t Second;
};

constexpr uint32_t kFunctionNameCount = 330;
extern const FunctionName FunctionNameTable[kFunctionNameCount];

// The entries whose name begins with the (upper-case) character first, in
// table order: count numbers into FunctionNameTable from indices. The index
// is built once, on the first call; every character of 128 or above shares
// one list, which holds the names beginning with any such character.
void FunctionNamesStartingWith(WCHAR first, const uint16_t*& indices, uint32_t& count);
// Of those, the entries whose second character is second, and the names of
// one character (with or without their bracket), in table order: every
// entry that could match a name text beginning with first and second.
// Characters of 128 or above share one group at either place.
void FunctionNamesStartingWith(WCHAR first, WCHAR second, const uint16_t*& indices,
                               uint32_t& count);

// Codes with their own argument rules inside the range-argument family.
constexpr uint8_t kCodeEps = 192;       // page 2: accepts "()"
constexpr uint8_t kCodeEigen = 170;     // page 2: then one output name
constexpr uint8_t kCodeSingularValues = 179; // page 2: then two output names
constexpr uint8_t kCodeSystemInfo = 160;     // page 1: SYS( and INFO(
