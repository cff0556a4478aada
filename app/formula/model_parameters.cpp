#include "app/formula/model_parameters.h"

#include <new>

#include "app/base/number_format.h"
#include "app/base/string_compare.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"

namespace {

ModelParameter* gSlots = nullptr; // taken once, kept until the program ends
int8_t gCount = 0;
void (*gBumpChangeCounter)() = nullptr;
WCHAR gMacroTexts[3][kFormulaTextMax + 1] = {};

WideView SlotName(const ModelParameter& slot)
{
    return WideView(slot.Name, kModelParameterNameCapacity - 1);
}

// Names are kept to 63 characters; a longer one is looked up by the same
// 63, so it stays one parameter.
WideView CutName(WideView name)
{
    const uint32_t n = name.length();
    return WideView(name.data(), n < kModelParameterNameCapacity - 1 ? n : kModelParameterNameCapacity - 1);
}

} // namespace

void InitModelParameterTableModule()
{
    gCount = 0;
    gSlots = nullptr;
}

void ResetModelParameterTable()
{
    gCount = 0;
    if (gSlots == nullptr) gSlots = new (std::nothrow) ModelParameter[kModelParameterSlots]();
}

bool FindModelParameter(WideView name, uint8_t& index)
{
    index = kNoModelParameter;
    if (gSlots == nullptr) return false;
    for (int8_t i = 0; i < gCount; ++i) {
        if (StringsEqualNoCase(SlotName(gSlots[i]), CutName(name))) {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    return false;
}

uint8_t FindOrAddModelParameter(WideView name)
{
    if (gSlots == nullptr || gCount >= static_cast<int8_t>(kModelParameterSlots))
        return kNoModelParameter;
    uint8_t index = kNoModelParameter;
    if (FindModelParameter(name, index)) return index;
    ModelParameter& slot = gSlots[gCount];
    CopyStringTerminated(WideSpan(slot.Name, kModelParameterNameCapacity), CutName(name));
    slot.Value = kMissingReal;
    index = static_cast<uint8_t>(gCount++);
    if (gBumpChangeCounter != nullptr) gBumpChangeCounter();
    return index;
}

int32_t ModelParameterCount() { return gCount; }

ModelParameter* GetModelParameter(uint32_t index)
{
    return gSlots != nullptr && index < static_cast<uint32_t>(gCount) ? &gSlots[index] : nullptr;
}

bool CompileModelFormula(WideView text, uint8_t* code, uint32_t codeCapacity, uint16_t& length)
{
    ResetModelParameterTable();
    return CompileFormula(kCompileModelMode | kCompileXMode, -1, -1, text, code, codeCapacity,
                          length);
}

int32_t CopyModelParameters(ModelParameter (&dest)[kModelParameterSlots])
{
    if (gSlots == nullptr || gCount == 0) return 0;
    for (int8_t i = 0; i < gCount; ++i) dest[i] = gSlots[i];
    return gCount;
}

void ListModelParameterNames(WideView formula, WideSpan text)
{
    text.terminate(0);
    uint8_t scratch[kFormulaCodeCapacity];
    uint16_t length = 0;
    CompileModelFormula(formula, scratch, kFormulaCodeCapacity, length);
    for (int8_t i = 0; i < gCount; ++i) {
        if (i > 0) AppendString(text, std::u16string_view(u"\t"));
        AppendString(text, SlotName(gSlots[i]));
    }
}

void SetModelParameterChangeHook(void (*bumpChangeCounter)()) { gBumpChangeCounter = bumpChangeCounter; }

void SetMacroText(MacroText which, WideView text)
{
    WCHAR(&slot)[kFormulaTextMax + 1] = gMacroTexts[static_cast<uint8_t>(which)];
    CopyStringTerminated(slot, text);
}

WideView GetMacroText(MacroText which)
{
    const WCHAR(&slot)[kFormulaTextMax + 1] = gMacroTexts[static_cast<uint8_t>(which)];
    return WideView(std::u16string_view(slot));
}
