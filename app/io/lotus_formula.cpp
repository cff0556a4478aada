/*
 * Turns the postfix byte code of a Lotus formula into the infix text a user would type.
 * TranslateLotusFormula reads one opcode at a time: operands push their text on a stack, while
 * operators and functions pop the texts they need and push the joined result. The end opcode hands
 * over the top of the stack as the formula. Code that runs out before then makes the translation
 * fail, and the reader's Overrun flag makes later reads fail as well. Relative references are
 * resolved against the cell that holds the formula.
 */
#include "app/io/lotus_formula.h"

#include <cstdio>
#include <cstring>

#include "app/base/code_page.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"

namespace {

constexpr uint8_t kOpNumber = 0;
constexpr uint8_t kOpReference = 1;
constexpr uint8_t kOpRange = 2;
constexpr uint8_t kOpEnd = 3;
constexpr uint8_t kOpParentheses = 4;
constexpr uint8_t kOpInteger = 5;
constexpr uint8_t kOpString = 6;
constexpr uint8_t kOpNegate = 8;
// These two bounds frame the opcodes that index kBinaryOperators, so they must change together
// with that table. Opcode 15 is entry 15 - 9 = 6, the "<>".
constexpr uint8_t kOpFirstBinary = 9;
constexpr uint8_t kOpLastBinary = 19;
constexpr uint8_t kOpAnd = 20;
constexpr uint8_t kOpOr = 21;
constexpr uint8_t kOpNot = 22;
constexpr uint8_t kOpPlus = 23;

// The binary operators in opcode order, 9 to 19.
constexpr const char16_t* kBinaryOperators[] = {u"+", u"-", u"*", u"/", u"^", u"=",
                                                u"<>", u"<=", u">=", u"<", u">"};

// Text has to agree with Arguments. A function with arguments ends in "(", because
// WriteFormulaFunction appends them and the closing parenthesis. One without arguments must be
// complete as it stands, like NOW() or PI.
struct LotusFunction {
    uint8_t Opcode;
    int8_t Arguments; // -1: a list function, its count in the next byte
    const char16_t* Text;
};

// Lotus names in the comments where they differ from the program's.
constexpr LotusFunction kFunctions[] = {
    {31, 0, u"NA()"},
    {32, 0, u"ERR()"},
    {33, 1, u"ABS("},
    {34, 1, u"INT("},
    {35, 1, u"SQRT("},
    {36, 1, u"LOG("},
    {37, 1, u"LN("},
    {38, 0, u"PI"},
    {39, 1, u"SIN("},
    {40, 1, u"COS("},
    {41, 1, u"TAN("},
    {42, 2, u"ATAN2("},
    {43, 1, u"ATAN("},
    {44, 1, u"ASIN("},
    {45, 1, u"ACOS("},
    {46, 1, u"EXP("},
    {47, 2, u"REM("}, // MOD
    {48, -1, u"CHOOSE("},
    {49, 1, u"ISNA("},
    {50, 1, u"ISERR("},
    {51, 0, u"FALSE"},
    {52, 0, u"TRUE"},
    {53, 0, u"RAND(1)"},
    {54, 3, u"DATE("},
    {55, 0, u"NOW()"}, // TODAY
    {56, 3, u"PMT("},
    {57, 3, u"PV("},
    {58, 3, u"FV("},
    {59, 3, u"IF("},
    {60, 1, u"DAY("},
    {61, 1, u"MONTH("},
    {62, 1, u"YEAR("},
    {63, 2, u"ROUND("},
    {64, 3, u"TIME("},
    {65, 1, u"HOUR("},
    {66, 1, u"MINUTE("},
    {67, 1, u"SECOND("},
    {68, 1, u"ISNUMBER("},
    {69, 1, u"ISSTRING("},
    {70, 1, u"LEN("},     // LENGTH
    {71, 1, u"VAL("},     // VALUE
    {72, 2, u"STR("},     // STRING
    {73, 3, u"MID("},
    {74, 1, u"CHAR("},
    {75, 1, u"CODE("},
    {76, 3, u"POS("},     // FIND
    {77, 1, u"DATEVAL("}, // DATEVALUE
    {78, 1, u"TIMEVAL("}, // TIMEVALUE
    {79, 1, u"CELLPOINTER("},
    {80, -1, u"SUM("},
    {81, -1, u"AVG("},
    {82, -1, u"COUNT("},
    {83, -1, u"MIN("},
    {84, -1, u"MAX("},
    {85, 3, u"VLOOKUP("},
    {86, 2, u"NPV("},
    {87, -1, u"VAR("},
    {88, -1, u"STD("},
    {89, 2, u"IRR("},
    {90, 3, u"HLOOKUP("},
    {91, 3, u"DSUM("},
    {92, 3, u"DAVG("},
    {93, 3, u"DCOUNT("},
    {94, 3, u"DMIN("},
    {95, 3, u"DMAX("},
    {96, 3, u"DVAR("},
    {97, 3, u"DSTD("},
    {98, 3, u"INDEX("},
    {99, 1, u"COLS("},
    {100, 1, u"ROWS("},
    {101, 2, u"REPT("}, // REPEAT
    {102, 1, u"UPPER("},
    {103, 1, u"LOWER("},
    {104, 2, u"LEFT("},
    {105, 2, u"RIGHT("},
    {106, 4, u"REPLACE("},
    {107, 1, u"PROPER("},
    {108, 2, u"CELL("},
    {109, 1, u"TRIM("},
    {110, 1, u"CLEAN("},
    {111, 1, u"S("},
    {112, 1, u"N("},
    {113, 2, u"EXACT("},
    {115, 1, u"@("}, // the indirect reference
    {116, 3, u"RATE("},
    {117, 3, u"TERM("},
    {118, 3, u"CTERM("},
    {119, 3, u"SLN("},
    {120, 4, u"SYD("},
    {121, 4, u"DDB("},
};

void Cut(std::u16string& text)
{
    // Applied on each push, so texts that are joined again and again cannot grow without bound.
    if (text.size() > kLotusTextLimit) text.resize(kLotusTextLimit);
}

// Hands out a pointer into the code, not a copy. A failed take leaves bytes as it was, sets
// Overrun and moves to the end, so no later read can start in the middle of an operand.
bool Take(LotusCodeReader& reader, size_t count, const uint8_t*& bytes)
{
    if (reader.Overrun || reader.Size - reader.Position < count) {
        reader.Overrun = true;
        reader.Position = reader.Size;
        return false;
    }
    bytes = reader.Data + reader.Position;
    reader.Position += count;
    return true;
}

uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

void AppendAscii(std::u16string& text, const char* ascii)
{
    for (; *ascii; ++ascii) text.push_back(char16_t(static_cast<unsigned char>(*ascii)));
}

void AppendReference(const LotusCodeReader& reader, uint32_t columnWord, uint32_t rowWord, std::u16string& text)
{
    // The top bit marks a relative part and the low 15 bits hold the value, so the column and the
    // row can differ in kind, as in $A1.
    const bool relativeColumn = (columnWord & 0x8000) != 0;
    const bool relativeRow = (rowWord & 0x8000) != 0;
    int32_t column = static_cast<int32_t>(columnWord & 0x7FFF);
    int32_t row = static_cast<int32_t>(rowWord & 0x7FFF);
    // A relative value up to 256 counts forward, and a larger one is a negative offset stored
    // modulo 16384. The word 0xBFFF holds 16383, which is -1: in a formula in column 3 it names
    // column 2.
    if (relativeColumn) column = reader.BaseColumn + (column <= 256 ? column : column - 16384);
    // The same scheme with the row limit: from row 5 the stored value 16382 means -2 and gives row
    // 3.
    if (relativeRow) row = reader.BaseRow + (row <= 8192 ? row : row - 16384);
    if (!relativeColumn) text.push_back(u'$');
    // A relative offset that leads off the sheet still gives a reference
    // text; the compiler then refuses it and the cell keeps the text.
    if (column < 0) {
        text.push_back(u'?');
    } else {
        FixedString<16> letters;
        ColumnIndexToLetters(column, letters);
        text.append(letters.view());
    }
    // Lotus rows and the sheet's rows are counted alike, from 0 (the
    // heading row), and so are the references.
    if (!relativeRow) text.push_back(u'$');
    char digits[16];
    // A row that falls before the sheet is printed with its minus sign, such as -2.
    std::snprintf(digits, sizeof digits, "%d", row);
    AppendAscii(text, digits);
}

} // namespace

void PushFormulaText(LotusFormulaStack& stack, std::u16string text)
{
    // A push onto a full stack is dropped without a sign to the caller, which keeps Count within
    // 0..kLotusStackDepth.
    if (stack.Count >= kLotusStackDepth) return;
    Cut(text);
    stack.Items[stack.Count++] = std::move(text);
}

std::u16string PopFormulaText(LotusFormulaStack& stack)
{
    // A missing operand counts as empty text and not as an error: an addition on an empty stack
    // gives just "+".
    if (stack.Count <= 0) return {};
    return std::move(stack.Items[--stack.Count]);
}

bool ReadFormulaCellReference(LotusCodeReader& reader, std::u16string& text)
{
    const uint8_t* bytes = nullptr;
    if (!Take(reader, 4, bytes)) return false;
    // The column word comes first, then the row word.
    AppendReference(reader, Little16(bytes), Little16(bytes + 2), text);
    return true;
}

bool ReadFormulaRange(LotusCodeReader& reader, std::u16string& text)
{
    if (!ReadFormulaCellReference(reader, text)) return false;
    text.push_back(u':');
    // Each corner is resolved on its own against the same base cell, so one may be absolute and
    // the other relative. If the second is cut off, text keeps the first part, which the
    // translator discards with its item.
    return ReadFormulaCellReference(reader, text);
}

bool ReadFormulaNumber(LotusCodeReader& reader, std::u16string& text)
{
    const uint8_t* bytes = nullptr;
    if (!Take(reader, 8, bytes)) return false;
    uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = raw << 8 | bytes[i];
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    FixedString<64> number;
    FormatReal(0, value, kAutomaticDecimals, number);
    text.append(number.view());
    return true;
}

bool ReadFormulaInteger(LotusCodeReader& reader, std::u16string& text)
{
    const uint8_t* bytes = nullptr;
    if (!Take(reader, 2, bytes)) return false;
    char digits[16];
    // The cast to 16 bits restores the sign, so the bytes FB FF give -5.
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(static_cast<int16_t>(Little16(bytes))));
    AppendAscii(text, digits);
    return true;
}

bool ReadFormulaString(LotusCodeReader& reader, std::u16string& text)
{
    if (reader.Overrun) return false;
    const uint8_t* begin = reader.Data + reader.Position;
    const size_t left = reader.Size - reader.Position;
    const void* zero = std::memchr(begin, 0, left);
    // A string without its closing zero would swallow the rest of the code, so it counts as an
    // overrun.
    if (!zero) {
        reader.Overrun = true;
        reader.Position = reader.Size;
        return false;
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - begin);
    // Steps over the whole string and its zero, even when only part of it is kept below. Otherwise
    // the next opcode would be read from the middle of the text.
    reader.Position += length + 1;
    // Only the first kLotusTextLimit bytes are converted, and the buffer below is sized for them.
    const uint32_t kept = static_cast<uint32_t>(length < kLotusTextLimit ? length : kLotusTextLimit);
    FixedString<kLotusTextLimit + 8> wide;
    const AnsiView bytes(reinterpret_cast<const char*>(begin), kept);
    if (reader.Utf8Strings) {
        Utf8ToWide(bytes, wide);
    } else {
        AnsiBytesToWide(bytes, kept, wide);
    }
    text.push_back(u'"');
    text.append(wide.view());
    text.push_back(u'"');
    return true;
}

void WriteFormulaFunction(LotusFormulaStack& stack, int32_t count, std::u16string_view name)
{
    std::u16string text(name);
    if (count > 0) {
        std::u16string arguments[256];
        const int32_t n = count < 256 ? count : 256;
        // The last argument is on top of the stack, so filling from the end restores the order:
        // texts pushed as a, b, c come out as IF(a,b,c) when the separator is a comma.
        for (int32_t i = n - 1; i >= 0; --i) arguments[i] = PopFormulaText(stack);
        for (int32_t i = 0; i < n; ++i) {
            // The separator comes from the shared NumberFormat and not from a fixed comma.
            if (i > 0) text.push_back(NumberFormat.ListSeparator);
            text += arguments[i];
            // Text beyond the limit would be cut by the push anyway. Stopping early leaves the
            // stack correct, as the arguments were all popped before this loop.
            if (text.size() > kLotusTextLimit) break;
        }
        text.push_back(u')');
    }
    PushFormulaText(stack, std::move(text));
}

// Answers null for an opcode not in the table, with arguments 0. For a list function arguments
// comes back as -1, and the caller must replace it with the count from the code.
const char16_t* LotusFunctionText(uint8_t opcode, int32_t& arguments)
{
    arguments = 0;
    for (const LotusFunction& f : kFunctions) {
        if (f.Opcode == opcode) {
            arguments = f.Arguments;
            return f.Text;
        }
    }
    return nullptr;
}

bool TranslateLotusFormula(const uint8_t* code, size_t size, int32_t column, int32_t row, bool utf8Strings,
                           std::u16string& text)
{
    text.clear();
    LotusCodeReader reader;
    reader.Data = code;
    // Null code counts as empty, so the loop does not start and the result is false.
    reader.Size = code ? size : 0;
    reader.BaseColumn = column;
    reader.BaseRow = row;
    reader.Utf8Strings = utf8Strings;
    LotusFormulaStack stack;
    // The bytes 05 02 00 05 03 00 0B 03 push "2" and "3", join them with opcode 11 into "2*3" and
    // end. text is filled only at the end opcode, so it stays empty after a failure.
    while (reader.Position < reader.Size) {
        const uint8_t opcode = reader.Data[reader.Position++];
        std::u16string item;
        switch (opcode) {
        case kOpEnd:
            text = PopFormulaText(stack);
            return true;
        case kOpNumber:
            if (!ReadFormulaNumber(reader, item)) return false;
            PushFormulaText(stack, std::move(item));
            break;
        case kOpReference:
            if (!ReadFormulaCellReference(reader, item)) return false;
            PushFormulaText(stack, std::move(item));
            break;
        case kOpRange:
            if (!ReadFormulaRange(reader, item)) return false;
            PushFormulaText(stack, std::move(item));
            break;
        case kOpInteger:
            if (!ReadFormulaInteger(reader, item)) return false;
            PushFormulaText(stack, std::move(item));
            break;
        case kOpString:
            if (!ReadFormulaString(reader, item)) return false;
            PushFormulaText(stack, std::move(item));
            break;
        case kOpParentheses:
            // Parentheses come from an opcode of their own; the operators below add none for
            // precedence. Dropping this case would turn (2+3)*4 into 2+3*4.
            PushFormulaText(stack, u"(" + PopFormulaText(stack) + u")");
            break;
        case kOpNegate:
            PushFormulaText(stack, u"-" + PopFormulaText(stack));
            break;
        case kOpPlus:
            PushFormulaText(stack, u"+" + PopFormulaText(stack));
            break;
        case kOpNot:
            // NOT is written in function form, so it brings its own parentheses around the
            // operand.
            PushFormulaText(stack, u"NOT(" + PopFormulaText(stack) + u")");
            break;
        case kOpAnd:
        case kOpOr: {
            // The right operand was pushed last and is popped first. The spaces around the word
            // keep it apart from the operands.
            std::u16string b = PopFormulaText(stack);
            std::u16string a = PopFormulaText(stack);
            PushFormulaText(stack, a + (opcode == kOpAnd ? u" AND " : u" OR ") + b);
            break;
        }
        default:
            if (opcode >= kOpFirstBinary && opcode <= kOpLastBinary) {
                // The order matters for the operators that do not commute: with "5" pushed before
                // "2", opcode 10 must give "5-2".
                std::u16string b = PopFormulaText(stack);
                std::u16string a = PopFormulaText(stack);
                PushFormulaText(stack, a + kBinaryOperators[opcode - kOpFirstBinary] + b);
                break;
            }
            int32_t arguments = 0;
            const char16_t* name = LotusFunctionText(opcode, arguments);
            if (!name) break; // CALL and the opcodes not listed: nothing
            // A list function has its argument count in the byte after the opcode: 80 followed by
            // 3 takes three texts for SUM.
            if (arguments < 0) {
                const uint8_t* count = nullptr;
                if (!Take(reader, 1, count)) return false;
                arguments = *count;
            }
            WriteFormulaFunction(stack, arguments, name);
            break;
        }
    }
    // The code ended without its end opcode, so whatever is on the stack is discarded and the
    // caller falls back on the cached value.
    return false;
}
