#include "app/script/script_code_cache.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/number_format.h"
#include "app/formula/compile_error.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value_text.h"
#include "app/script/script_variables.h"

namespace {

// A loop body holds few texts; a run that evaluates many different ones
// starts again rather than grow without bound.
constexpr size_t kMaxKeptTexts = 4096;

bool gOn = true;
uint64_t gVariableGeneration = 0;
// Looked up by the text as it stands, without making a string of it.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
};
struct TextEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
};
std::unordered_map<std::u16string, std::vector<uint8_t>, TextHash, TextEqual> gCode;

const std::vector<uint8_t>* Compiled(WideView text)
{
    if (gVariableGeneration != ScriptVariableListGeneration()) {
        gCode.clear();
        gVariableGeneration = ScriptVariableListGeneration();
    }
    const std::u16string_view key = text.view();
    const auto found = gCode.find(key);
    if (found != gCode.end()) return &found->second;
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    if (!CompileFormula(0, -1, 1, text, code, kFormulaCodeCapacity, length)) return nullptr;
    // Compiling may itself add a variable (a named output); such code is
    // not kept, as the names it saw are gone.
    if (gVariableGeneration != ScriptVariableListGeneration()) return nullptr;
    if (gCode.size() >= kMaxKeptTexts) gCode.clear();
    return &gCode.emplace(std::u16string(key), std::vector<uint8_t>(code, code + length)).first->second;
}

} // namespace

void SetScriptCodeCache(bool on)
{
    gOn = on;
    gCode.clear();
}

bool IsScriptCodeCacheOn() { return gOn; }

void ForgetScriptCode() { gCode.clear(); }

bool EvaluateKeptCode(WideView text, int32_t row, WideSpan out, bool format, double& number)
{
    number = 0.0;
    if (!gOn || text.length() == 0) return false;
    // Compiling happens outside the evaluation entry, as in the ordinary
    // road, so the code is copied before a nested run can empty the cache.
    const std::vector<uint8_t>* kept = Compiled(text);
    if (kept == nullptr) return false;
    uint8_t code[kFormulaCodeCapacity];
    const uint16_t length = static_cast<uint16_t>(kept->size());
    std::copy(kept->begin(), kept->end(), code);
    out.terminate(0);
    EvaluationEntry entry;
    BeginEvaluationEntry(entry, -1, row);
    CompileError = {};
    bool excluded = false;
    uint8_t kind = 0;
    for (;;) {
        kind = ExecuteFormulaCode(-1, row, code, kFormulaCodeCapacity, length, excluded, number, out);
        if (!entry.settles || !IsEvaluationAbandoned()) break;
        if (!SettleDeferredCells()) {
            kind = 0;
            break;
        }
        BeginEvaluationEntry(entry, -1, row);
    }
    VmResultKind = kind;
    if (format) {
        switch (kind) {
        case 0: CopyString(out, text); break;
        case kVmNumber: FormatReal(2, number, kAutomaticDecimals, out); break;
        case kVmMatrix: FormatMatrixValue(VmResultMatrix, kAutomaticDecimals, out); break;
        case kVmComplex:
            FormatComplex(&VmResultComplex, static_cast<uint32_t>(kAutomaticDecimals), out.data(), out.capacity());
            break;
        default: break;
        }
    }
    if (kind != kVmNumber) number = 0.0;
    EndEvaluationEntry(entry);
    return true;
}
