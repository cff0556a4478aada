// Lotus worksheet formulas (WK1 layout) turned into formula texts of this
// program. A FORMULA record keeps its formula as postfix byte code; the
// translator runs it on a stack of texts and builds infix text with the
// program's function names, the user's list separator and decimal symbol.
// The text has no equals sign in front: the cell-entry compiler makes an
// expression of such a text, and one that does not compile stays a text.
//
// The byte code is read from a buffer bounded by its record, never past it,
// so a malformed or cut formula cannot run into the following records.
//
// Opcodes: 0 number (f64), 1 cell reference (two u16 words), 2 range (four
// words), 3 end, 4 parentheses, 5 integer (i16), 6 string (bytes up to a
// zero byte), 8 unary minus, 9..19 the binary operators, 20 AND, 21 OR,
// 22 NOT, 23 unary plus, 31..121 the functions of the table in the .cpp
// (the list functions followed by a byte with their argument count). Any
// other opcode, CALL (114) among them, is skipped as a single byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The stack: 16 texts; a push onto a full stack is dropped, a pop from an
// empty one gives the empty text; every text is cut at 263 characters.
constexpr int32_t kLotusStackDepth = 16;
constexpr size_t kLotusTextLimit = 263;

struct LotusFormulaStack {
    std::u16string Items[kLotusStackDepth];
    int32_t Count = 0;
};

// The byte code being read: Data[Position, Size). A read that would pass
// Size reads nothing and sets Overrun.
struct LotusCodeReader {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t Position = 0;
    bool Overrun = false;
    // The formula's cell: the base of relative references.
    int32_t BaseColumn = 0;
    int32_t BaseRow = 0;
    // Strings are read as UTF-8 when set, else in the system code page.
    bool Utf8Strings = false;
};

void PushFormulaText(LotusFormulaStack& stack, std::u16string text);
std::u16string PopFormulaText(LotusFormulaStack& stack);

// Element readers: each reads its operand bytes and appends its text.
// A relative column word v (bit 15 set, cleared for v) is base + v up to
// 256 and base + v - 16384 above; a row word the same with 8192; an
// absolute word is the column or row itself, shown with "$".
bool ReadFormulaCellReference(LotusCodeReader& reader, std::u16string& text);
bool ReadFormulaRange(LotusCodeReader& reader, std::u16string& text);
bool ReadFormulaNumber(LotusCodeReader& reader, std::u16string& text);
bool ReadFormulaInteger(LotusCodeReader& reader, std::u16string& text);
// The first 263 bytes before the zero byte, between double quotes; false
// (Overrun) when the buffer ends before the zero byte.
bool ReadFormulaString(LotusCodeReader& reader, std::u16string& text);
// Pops count arguments and pushes name + the arguments joined by the list
// separator + ")"; with count 0 the name as it stands.
void WriteFormulaFunction(LotusFormulaStack& stack, int32_t count, std::u16string_view name);

// Translates the byte code of one formula in code[0, size) for the cell
// (column, row). True with the text the end opcode popped; false when the
// byte code ends (or an operand is cut) before the end opcode.
bool TranslateLotusFormula(const uint8_t* code, size_t size, int32_t column, int32_t row, bool utf8Strings,
                           std::u16string& text);

// The function table, open to the tests: the program's text for a function
// opcode (null for none) and its argument count (-1: a list function,
// whose count follows the opcode).
const char16_t* LotusFunctionText(uint8_t opcode, int32_t& arguments);
