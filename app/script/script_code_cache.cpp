#include "app/script/script_code_cache.h"

#include <algorithm>
#include <string>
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

// An open-addressed table over the kept texts: a power-of-two size so a
// slot is a mask away, at most half full so a probe ends soon, and a hash
// cheap enough for the short texts of a loop body. The library's map cost
// a division and a long hash per look-up, which a counting loop paid three
// times a pass.
constexpr size_t kSlotCount = 2 * kMaxKeptTexts;
static_assert((kSlotCount & (kSlotCount - 1)) == 0);
constexpr uint32_t kEmptySlot = UINT32_MAX;

struct KeptCode {
    size_t hash;
    std::u16string text;
    std::vector<uint8_t> code;
};
std::vector<KeptCode> gKept;
// Counts the emptyings, so a handle from before one names nothing.
uint64_t gEpoch = 1;
std::vector<uint32_t> gSlots;

size_t HashText(std::u16string_view text)
{
    // FNV-1a over the units.
    size_t h = 14695981039346656037ull;
    for (const char16_t c : text) h = (h ^ static_cast<size_t>(c)) * 1099511628211ull;
    return h;
}

void ClearKept()
{
    if (gKept.empty()) return;
    gKept.clear();
    ++gEpoch;
    std::fill(gSlots.begin(), gSlots.end(), kEmptySlot);
}

// The slot that holds the text, or the empty slot where it would go.
uint32_t* SlotOf(std::u16string_view text, size_t hash)
{
    if (gSlots.empty()) gSlots.assign(kSlotCount, kEmptySlot);
    for (size_t i = hash & (kSlotCount - 1);; i = (i + 1) & (kSlotCount - 1)) {
        uint32_t& slot = gSlots[i];
        if (slot == kEmptySlot) return &slot;
        const KeptCode& kept = gKept[slot];
        if (kept.hash == hash && kept.text == text) return &slot;
    }
}

const std::vector<uint8_t>* Found(uint32_t index, KeptCodeHandle* handle)
{
    if (handle != nullptr) *handle = KeptCodeHandle{gEpoch, index};
    return &gKept[index].code;
}

const std::vector<uint8_t>* Compiled(WideView text, KeptCodeHandle* handle)
{
    if (gVariableGeneration != ScriptVariableListGeneration()) {
        ClearKept();
        gVariableGeneration = ScriptVariableListGeneration();
    }
    if (handle != nullptr && handle->epoch == gEpoch && handle->index < gKept.size())
        return &gKept[handle->index].code;
    const std::u16string_view key = text.view();
    const size_t hash = HashText(key);
    if (const uint32_t* slot = SlotOf(key, hash); *slot != kEmptySlot) return Found(*slot, handle);
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    if (!CompileFormula(0, -1, 1, text, code, kFormulaCodeCapacity, length)) return nullptr;
    // Compiling may itself add a variable (a named output); such code is
    // not kept, as the names it saw are gone.
    if (gVariableGeneration != ScriptVariableListGeneration()) return nullptr;
    if (gKept.size() >= kMaxKeptTexts) ClearKept();
    // Compiling may have run a script that changed the table; the slot is
    // found again.
    uint32_t* slot = SlotOf(key, hash);
    if (*slot != kEmptySlot) return Found(*slot, handle);
    *slot = static_cast<uint32_t>(gKept.size());
    gKept.push_back(KeptCode{hash, std::u16string(key), std::vector<uint8_t>(code, code + length)});
    return Found(*slot, handle);
}

} // namespace

void SetScriptCodeCache(bool on)
{
    gOn = on;
    ClearKept();
}

bool IsScriptCodeCacheOn() { return gOn; }

void ForgetScriptCode() { ClearKept(); }

bool EvaluateKeptCode(WideView text, int32_t row, WideSpan out, bool format, double& number,
                      KeptCodeHandle* handle)
{
    number = 0.0;
    if (!gOn || text.length() == 0) return false;
    // Compiling happens outside the evaluation entry, as in the ordinary
    // road, so the code is copied before a nested run can empty the cache.
    const std::vector<uint8_t>* kept = Compiled(text, handle);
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
