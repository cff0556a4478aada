/*
 * Routes the worksheet's requests for cell values, conditions and texts through one table of four
 * function pointers, gEvaluator. The table starts as a copy of a built-in set that understands
 * only codes made of a single constant. In that set ReadConstant does the decoding: it checks a
 * code's bytes against its length and returns a Constant, which the other functions turn into a
 * number, a text or a truth value. SetWorksheetEvaluator swaps entries in, and the free functions
 * at the end forward to whatever the table holds at that moment.
 */
#include "app/worksheet/cell_evaluator.h"

#include <bit>

#include "app/base/date_time.h"
#include "app/base/number_format.h"
#include "app/formula/formula_code.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/worksheet_store.h"

namespace {

// Builds the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: the bytes 2C 01 give 0x012C, which is 300. At most 8 bytes fit the result.
uint64_t ReadLittle(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

struct Constant {
    uint8_t type = kResultNone;
    double value = kMissingReal;
    uint8_t decimals = kAutomaticDecimalsByte;
    // Points into the code that was read, not to a copy, so a Constant must not outlive that
    // buffer.
    const uint8_t* text = nullptr; // UTF-16 units, low byte first
    uint32_t textUnits = 0;
};

// A code that is one constant, optionally after the formula sign, and the
// closing zero.
Constant ReadConstant(uint16_t length, const uint8_t* code)
{
    Constant k;
    if (code == nullptr || length == 0) return k;
    uint32_t p = 0;
    if (code[0] == fc::kFormulaWithEquals) p = 1;
    if (p >= length) return k;
    const uint8_t token = code[p];
    // The constant must fill the code, apart from one closing zero. A 3-byte integer at p = 0
    // passes with length 3, or with length 4 when the last byte is 0; anything longer is part of a
    // larger formula and is refused.
    auto ends = [&](uint32_t at) { return at == length || (at + 1 == length && code[at] == 0); };
    switch (token) {
    case fc::kOldReal:
    case fc::kReal:
        if (p + 10 <= length && ends(p + 10)) {
            k.type = kResultNumber;
            k.decimals = code[p + 1];
            k.value = std::bit_cast<double>(ReadLittle(code + p + 2, 8));
        }
        break;
    case fc::kInteger32:
        if (p + 5 <= length && ends(p + 5)) {
            k.type = kResultNumber;
            k.decimals = 0;
            // The cast through the signed type restores the sign: FF FF FF FF reads as -1, not
            // 4294967295.
            k.value = static_cast<int32_t>(ReadLittle(code + p + 1, 4));
        }
        break;
    case fc::kInteger16:
        if (p + 3 <= length && ends(p + 3)) {
            k.type = kResultNumber;
            k.decimals = 0;
            k.value = static_cast<int16_t>(ReadLittle(code + p + 1, 2));
        }
        break;
    case fc::kLiteralText:
    case fc::kTextDoubleQuoted: {
        // Walks whole units until both bytes are zero, so a unit such as 41 00 does not end the
        // text. For 41 00 00 00 q stops at p + 3 and textUnits is (3 - 1) / 2 = 1.
        uint32_t q = p + 1;
        while (q + 1 < length && (code[q] | code[q + 1]) != 0) q += 2;
        // No closing zero unit within the length: the type stays kResultNone rather than reading
        // past the code.
        if (q + 1 >= length) break;
        if (token == fc::kLiteralText || ends(q + 2)) {
            k.type = kResultText;
            k.text = code + p + 1;
            k.textUnits = (q - p - 1) / 2;
        }
        break;
    }
    default:
        break;
    }
    return k;
}

void ConstantText(const Constant& k, WideSpan text)
{
    uint32_t n = 0;
    // Stops one unit short of the capacity so that the terminator still fits; a longer text is
    // cut.
    for (; n < k.textUnits && n + 1 < text.capacity(); ++n)
        text.put(n, static_cast<WCHAR>(k.text[2 * n] | (k.text[2 * n + 1] << 8)));
    text.terminate(n);
}

void ShowNumber(uint8_t columnType, int32_t columnDecimals, const Constant& k, WideSpan text)
{
    switch (columnType) {
    case kColumnDate:
        FormatDate(k.value, text);
        return;
    case kColumnTime:
        FormatTime(k.value, text);
        return;
    case kColumnDateTime:
        FormatDateTime(k.value, text);
        return;
    default:
        // A negative columnDecimals means the caller has no column setting, and the constant's own
        // decimals byte decides.
        FormatReal(0, k.value, columnDecimals >= 0 ? columnDecimals : k.decimals, text);
    }
}

uint8_t ConstantEvaluateCell(bool display, bool topLevel, int32_t column, int32_t row,
                             bool& excluded, bool& fromColumnFormula, double& value, WideSpan text)
{
    value = kMissingReal;
    text.terminate(0);
    fromColumnFormula = false;
    const bool cellExcluded = IsCellExcluded(column, row);
    // A top-level call sets the flag afresh. A nested one only adds to it, so it stays true once
    // one of the cells visited was excluded.
    if (topLevel) excluded = cellExcluded;
    else excluded = excluded || cellExcluded;
    CellRecord record;
    // A cell without a readable record counts as an empty text, not as a failure.
    if (!ReadCellRecord(column, row, record, true)) return kResultText;
    fromColumnFormula = (record.attributes & kAttrFromColumnFormula) != 0;
    const Constant k = ReadConstant(record.codeLength, record.code);
    if (row == 0) {
        if (k.type == kResultText) ConstantText(k, text);
        else if (k.type == kResultNumber) ShowNumber(kColumnGeneral, -1, k, text);
        return kResultText;
    }
    if (k.type == kResultText) {
        ConstantText(k, text);
        return kResultText;
    }
    if (k.type == kResultNumber) {
        value = k.value;
        // Without display a number leaves text empty; only value is filled.
        if (display) ShowNumber(GetColumnType(column), GetColumnDecimals(column), k, text);
        return kResultNumber;
    }
    return kResultNone;
}

bool ConstantRecalculateCell(bool display, int32_t column, int32_t row, double& value)
{
    bool excluded = false;
    bool fromColumnFormula = false;
    NameString text;
    // Row 0 gives false even for a numeric name, since names are returned as text.
    return ConstantEvaluateCell(display, true, column, row, excluded, fromColumnFormula, value,
                                text) == kResultNumber;
}

bool ConstantEvaluateCondition(int32_t row, uint16_t length, const uint8_t* code)
{
    (void)row;
    if (length == 0 || code == nullptr || code[0] == fc::kEmpty) return true;
    const Constant k = ReadConstant(length, code);
    if (code[0] != fc::kFormulaWithEquals) {
        // A bare TRUE or FALSE.
        const uint32_t p = 0;
        if (code[p] == fc::kTrue) return true;
        if (code[p] == fc::kFalse) return false;
    }
    // A text, or a code that is not a single constant, selects no row; a number selects it unless
    // it is zero.
    return k.type == kResultNumber && k.value != 0.0;
}

void ConstantEvaluateToText(uint8_t type, int32_t row, uint16_t length, const uint8_t* code,
                            WideSpan text)
{
    (void)row;
    text.terminate(0);
    const Constant k = ReadConstant(length, code);
    if (k.type == kResultText) ConstantText(k, text);
    else if (k.type == kResultNumber) ShowNumber(type, -1, k, text);
}

constexpr WorksheetEvaluator kConstantOnly = {ConstantEvaluateCell, ConstantRecalculateCell,
                                              ConstantEvaluateCondition, ConstantEvaluateToText};
// Initialised from a constant, so it is usable before any start-up code has run.
WorksheetEvaluator gEvaluator = kConstantOnly;

} // namespace

void SetWorksheetEvaluator(const WorksheetEvaluator& evaluator)
{
    // Each entry falls back on its own to the constant-only function, not to the one set before,
    // so a table of nulls restores the initial state.
    gEvaluator.EvaluateCell = evaluator.EvaluateCell ? evaluator.EvaluateCell : kConstantOnly.EvaluateCell;
    gEvaluator.RecalculateCell =
        evaluator.RecalculateCell ? evaluator.RecalculateCell : kConstantOnly.RecalculateCell;
    gEvaluator.EvaluateCondition =
        evaluator.EvaluateCondition ? evaluator.EvaluateCondition : kConstantOnly.EvaluateCondition;
    gEvaluator.EvaluateToText =
        evaluator.EvaluateToText ? evaluator.EvaluateToText : kConstantOnly.EvaluateToText;
}

// This is the live table: a reference kept by a caller sees later changes.
const WorksheetEvaluator& Evaluator() { return gEvaluator; }
const WorksheetEvaluator& ConstantOnlyEvaluator() { return kConstantOnly; }

uint8_t EvaluateCell(bool display, bool topLevel, int32_t column, int32_t row, bool& excluded,
                     bool& fromColumnFormula, double& value, WideSpan text)
{
    return gEvaluator.EvaluateCell(display, topLevel, column, row, excluded, fromColumnFormula,
                                   value, text);
}

bool EvaluateCondition(int32_t row, uint16_t length, const uint8_t* code)
{
    return gEvaluator.EvaluateCondition(row, length, code);
}
