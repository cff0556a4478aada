/*
 * Compiles the expression once, evaluates it row by row and appends each result not seen before to
 * the caller's list. Two sets do the filtering: one of numbers, tested before formatting, and one
 * of text keys, seeded from the entries already listed. A formula that fails to compile leaves
 * length 0, so no row is read and the answer is still true.
 */
#include "app/document/data_values.h"

#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/worksheet/worksheet_store.h"

#include <unordered_set>

namespace {

constexpr int32_t kValueDecimals = 9;

// The zero is added for UpperString and taken off again, so folded keys have the length of their
// text. Only keys are folded; the list keeps the spelling met first.
std::u16string Key(const std::u16string& text, bool ignoreCase)
{
    if (!ignoreCase) return text;
    std::u16string folded = text;
    folded.push_back(0);
    UpperString(WideSpan(folded.data(), static_cast<uint32_t>(folded.size())));
    folded.pop_back();
    return folded;
}

} // namespace

bool GatherDistinctValues(WideView expression, size_t most, bool ignoreCase, std::vector<std::u16string>& values)
{
    uint8_t code[kFormulaCodeCapacity] = {};
    uint16_t length = 0;
    if (!CompileFormula(0, -1, -1, expression, code, kFormulaCodeCapacity, length)) length = 0;
    // The listed texts by their keys, to find a value again at once; the
    // numbers met are kept as numbers too, so that a number seen before is
    // not formatted again (most rows repeat a value).
    std::unordered_set<std::u16string> listed;
    for (const std::u16string& value : values) listed.insert(Key(value, ignoreCase));
    std::unordered_set<double> numbersMet;
    BeginLongOperation(kNoBusyIndication, false);
    bool stopped = false;
    for (int32_t row = 1; length > 0 && row <= LastUsedRow && values.size() < most; ++row) {
        if (PollThrottleStep()) {
            stopped = true;
            break;
        }
        double number = 0;
        WCHAR text[kNameCapacity] = {};
        if (EvaluateNumber(row, length, code, kFormulaCodeCapacity, number, WideSpan(text))) {
            // This test alone is not enough: 1 and 1.0000000001 are different numbers but give the
            // same text at 9 decimals, and the second is then caught by its key.
            if (!numbersMet.insert(number).second) continue;
            FormatReal(0, number, kValueDecimals, WideSpan(text));
            TrimTrailingZeros(WideSpan(text));
        }
        if (text[0] == 0) continue;
        std::u16string value(WideView(text).view());
        if (!listed.insert(Key(value, ignoreCase)).second) continue;
        values.push_back(std::move(value));
    }
    EndLongOperation();
    return !stopped;
}
