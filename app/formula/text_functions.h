// The text and logic built-ins of the formula language: IF, AND, OR, ANY
// and CATEGORIZE; CONVERT; the number/text conversions STR, VAL, CHAR,
// ACHAR, CODE, ACODE, DEC2HEX, HEX2DEC, ROMAN and ARABIC; and the text
// functions LEFT .. CONCAT, MD5, RSHASH and @PARAMLIST.
//
// Each handler reads its arguments from the code behind its opcode (the
// position is on the opcode), leaves exactly one value on the stack and
// steps over the closing byte. A failure fails the run and leaves a
// placeholder: 0.0 or the empty text. Texts are UTF-16 and every result is
// cut to 263 units; positions and counts are in units, ULEN alone counts
// code points.
//
// DATE and TIME share their first-page neighbours with CHAR, and DATEVAL and
// TIMEVAL the one-text form of these functions; they belong to the date
// functions, which register handlers of their own.
#pragma once

#include <cstdint>

#include "app/formula/formula_machine.h"

// Codes of the one-text functions of EvalTextFunction.
namespace text_code {
constexpr uint8_t kCode = 0;
constexpr uint8_t kLength = 1;
constexpr uint8_t kValue = 2;
constexpr uint8_t kUpper = 4;
constexpr uint8_t kLower = 5;
constexpr uint8_t kReverse = 7;
constexpr uint8_t kDecToHex = 8;
constexpr uint8_t kHexToDec = 9;
constexpr uint8_t kProper = 10;
constexpr uint8_t kMd5 = 11;
constexpr uint8_t kRsHash = 12;
constexpr uint8_t kArabic = 13;
constexpr uint8_t kCodePointLength = 14;
constexpr uint8_t kAnsiCode = 15;
constexpr uint8_t kParameterList = 16;
} // namespace text_code

// AND (opcode 110) and OR (111): every argument as a number, no short cut.
void EvalAndOr(FormulaContext& context);
// IF(cond, a, b): both branches are evaluated; a failure in the branch not
// taken is forgotten, its maths error code too.
void EvalIf(FormulaContext& context);
// ANY(x, c1, c2, ...): 1 when some ci equals x, else 0.
void EvalAny(FormulaContext& context);
// CATEGORIZE(vartext, cond1, val1, ... [, default]): vartext and each
// "vartext cond" are compiled here and run nested in the running
// evaluation. The texts come from data, so code that would call a user
// function or run a script block is refused (the function fails).
void EvalCategorize(FormulaContext& context);
void EvalConvert(FormulaContext& context);
void EvalStr(FormulaContext& context);
// CHAR (opcode 131) and ACHAR (220.189).
void EvalCharDateTime(FormulaContext& context);
void EvalTextFunction(FormulaContext& context, uint8_t code);
// LEFT (153), RIGHT (157) and REPT (161).
void EvalLeftRightRept(FormulaContext& context);
void EvalMid(FormulaContext& context);
void EvalConcat(FormulaContext& context);
void EvalRoman(FormulaContext& context);

// What the text functions ask of the worksheet, which sits above them: the
// decimals a column shows its numbers with (negative: automatic). The
// program's wiring fills it with the worksheet's at start-up; while it is
// empty, numbers are written with automatic decimals.
struct TextFunctionServices {
    int32_t (*GetColumnDecimals)(int32_t column) = nullptr;
};
void SetTextFunctionServices(const TextFunctionServices& services);
const TextFunctionServices& GetTextFunctionServices();
bool IsTextFunctionServicesFilled();

void RegisterTextFunctions();
