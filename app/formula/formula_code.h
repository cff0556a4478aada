// Token codes of compiled formula code: every expression the program runs
// and every worksheet cell's stored content.
//
// A record is at most kFormulaCodeCapacity bytes with a 16-bit length that
// counts every byte. Tokens follow the source text (operators between their
// operands, brackets, separators and typed blanks as tokens of their own);
// readers apply the precedence themselves. Multi-byte numbers are
// little-endian except the length of a script block, which is high byte
// first. Texts are UTF-16 units, low byte first.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr uint32_t kFormulaCodeCapacity = 529;
// Characters of formula text the compiler reads.
constexpr uint32_t kFormulaTextMax = kNameLength;

namespace fc {

// First bytes of a record.
constexpr uint8_t kEmpty = 0;
constexpr uint8_t kLiteralText = 250;
constexpr uint8_t kOldLiteralText = 254;
constexpr uint8_t kOldLiteralText8 = 255;
constexpr uint8_t kFormulaWithEquals = 30;

// Operators.
constexpr uint8_t kEqual = 1;
constexpr uint8_t kNotEqual = 2;
constexpr uint8_t kLess = 3;
constexpr uint8_t kGreater = 4;
constexpr uint8_t kLessOrEqual = 5;
constexpr uint8_t kGreaterOrEqual = 6;
constexpr uint8_t kAnd = 7;
constexpr uint8_t kOr = 8;
constexpr uint8_t kAdd = 10;
constexpr uint8_t kSubtract = 11;
constexpr uint8_t kMultiply = 12;
constexpr uint8_t kDivide = 13;
constexpr uint8_t kNegate = 14;
constexpr uint8_t kPlus = 15;
constexpr uint8_t kPower = 17;
constexpr uint8_t kElementProduct = 34;
constexpr uint8_t kElementQuotient = 35;

// Structure.
constexpr uint8_t kBlank = 20;
constexpr uint8_t kIdeographicBlank = 23;
constexpr uint8_t kMarkPopDirectional = 226;
constexpr uint8_t kMarkLeftToRight = 227;
constexpr uint8_t kMarkRightToLeft = 228;
constexpr uint8_t kOpenBracket = 21;
constexpr uint8_t kCloseBracket = 22;
constexpr uint8_t kSeparator = 25;
constexpr uint8_t kRangeColon = 26;
constexpr uint8_t kOpenIndex = 31;
constexpr uint8_t kCloseIndex = 33;
constexpr uint8_t kMatrixEnd = 224;
constexpr uint8_t kMatrixRow = 225;
constexpr uint8_t kRangeArgument = 232;
constexpr uint8_t kExpressionArgument = 233;
constexpr uint8_t kImaginary = 239;
constexpr uint8_t kSecondPage = 220;
constexpr uint8_t kMatrixLiteral = 140; // on the second page

// Constants: 200 decimals(8) real(64); 204 int16; 203 int32;
// 209 decimals(8) mantissa(64) exponent(int16); 221/222 UTF-16 text + zero.
constexpr uint8_t kOldReal = 199;
constexpr uint8_t kReal = 200;
constexpr uint8_t kInteger32 = 203;
constexpr uint8_t kInteger16 = 204;
constexpr uint8_t kExponentReal = 209;
constexpr uint8_t kTextDoubleQuoted = 221;
constexpr uint8_t kTextApostrophes = 222;
constexpr uint8_t kTrue = 180;
constexpr uint8_t kFalse = 181;
// Decimals byte of a date or time typed into a date or time column.
constexpr uint8_t kDateDecimals = 0;
constexpr uint8_t kTimeDecimals = 9;

// References and names.
constexpr uint8_t kCellRef = 208;      // then 7 bytes of the packed reference
constexpr uint8_t kCellRefShort = 207; // older documents: 5 bytes follow
constexpr uint8_t kColumnVariable = 28; // 204, column(16), 22
constexpr uint8_t kWorkspaceVariable = 29; // length(16), UTF-16 name
constexpr uint8_t kOutputVariable = 36;    // length(16), UTF-16 name
constexpr uint8_t kModelParameter = 38;    // index(8)
constexpr uint8_t kVariableX = 185;
constexpr uint8_t kRowKeyword = 174;
constexpr uint8_t kColumnKeyword = 175;
constexpr uint8_t kUserFunction = 230; // count(8), length(16), name, arguments
constexpr uint8_t kScriptBlock = 231;  // length(16, high byte first), UTF-16 text

// Older operand codes that readers still accept; the compiler writes none.
constexpr uint8_t kOldText8 = 201;
constexpr uint8_t kOldText8Apostrophes = 202;
constexpr uint8_t kOldCellRef = 205;
constexpr uint8_t kOldColumnNumber = 206;

} // namespace fc

// The two 16-bit words of a 205 reference hold the column and the row plus
// this bias in their low 15 bits, the high bit marking an absolute
// coordinate; documents of format version below 3 used the old bias.
constexpr int32_t kReferenceBias = 16384;
constexpr int32_t kOldReferenceBias = 16000;
