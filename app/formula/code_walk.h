// The grammar of stored formula code, walked once for every reader that
// needs more than the bytes: the listing, the reference adjustment and the
// cache keys. The walk reports each token to a visitor in code order, with
// where its operand bytes lie; it reads only through FormulaCodeReader, so
// a token the format does not hold or an operand past the length ends the
// walk with the code marked malformed.
#pragma once

#include <cstdint>

#include "app/formula/code_reader.h"

enum class TokenRole : uint8_t {
    Sign,             // 14, 15 before an operand
    Operator,         // 1..8, 10..13, 17, 34, 35
    Spacing,          // 20, 23, 226..228
    OpenBracket,      // 21
    CloseBracket,     // 22 after a bracketed expression
    Number,           // 199, 200, 203, 204, 209
    Imaginary,        // 239 after a number
    Text8,            // 201, 202: operand = the bytes before the zero
    Text16,           // 221, 222: operand = the units before the zero unit
    OldReference,     // 205
    Reference,        // 207, 208
    ColumnNumber,     // 206
    ColumnVariable,   // 28
    OldColumnNumber,  // 27
    Name,             // 29, 36: operand = the characters
    ModelParameter,   // 38
    UserFunction,     // 230: operand = the characters; its argument list follows
    ScriptBlock,      // 231: operand = the characters
    Function,         // a function code; Name is its listed name
    EmptyCall,        // after ROW( or COLUMN( stored as the code alone
    InfoName,         // the built-in variable number of INFO(, operand 2 bytes
    OpenIndex,        // 31
    Separator,        // 25
    RangeColon,       // 26
    MatrixRow,        // 225
    ArgumentMark,     // 232, 233
    ListEnd,          // 22, 224 or 33 closing an argument list
    CutListEnd,       // the code ends inside an argument list
};

struct CodeToken {
    TokenRole Role;
    uint8_t Code;      // the token byte (for page 2 the byte after 220)
    uint8_t Page;      // 2 for second-page functions, else 1
    uint32_t Position; // of the token byte (of 220 for page 2)
    uint32_t Operand;  // first operand byte
    uint32_t Size;     // operand bytes (characters for Name, UserFunction, ScriptBlock, Text16)
    const char16_t* Name; // Function: the listed name
    bool ClosedAtCodeEnd; // CutListEnd: the list belongs to such an aggregate
};

class CodeVisitor {
public:
    virtual ~CodeVisitor() = default;
    virtual void Visit(const CodeToken& token) = 0;
    // Two references at these positions are the two ends of a range.
    virtual void Range(uint32_t /*first*/, uint32_t /*second*/) {}
};

// One expression from the reader's position, which must end at the closing
// zero byte. False (and the reader marked) for malformed code.
bool WalkFormulaCode(FormulaCodeReader& reader, CodeVisitor& visitor);
// Arguments from the position to the end of the code, as a key of the
// column statistics cache holds them: expressions, separators, ranges and
// argument marks, with no closing token.
bool WalkArgumentSpan(FormulaCodeReader& reader, CodeVisitor& visitor);
// False for stored cell code the walk cannot read and for code that
// reaches a script: a call of a user's function or a SCRIPT{ block.
// Constants and literal texts are safe.
bool IsDataSafeCode(const uint8_t* code, uint16_t length);
