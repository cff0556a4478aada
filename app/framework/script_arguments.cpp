#include "app/framework/script_arguments.h"

#include <new>

namespace {

ScriptArguments* g_arguments = nullptr;

void SetInitialValues(ScriptArguments& record)
{
    record = ScriptArguments{};
    record.XMin = -1.0;
    record.XMax = 1.0;
}

template <typename F>
void ForEachTextField(ScriptArguments& record, F f)
{
    for (const ScriptText** field : {&record.Variable1, &record.Variable2, &record.Variable3, &record.Filter1,
                                     &record.Filter2, &record.Factor1, &record.Factor2, &record.Formula,
                                     &record.Weights})
        f(*field);
    for (const ScriptText*& field : record.VariableList) f(field);
    for (const ScriptText*& field : record.ParameterValues) f(field);
}

void FreeTexts(ScriptArguments& record)
{
    ForEachTextField(record, [](const ScriptText*& field) {
        delete field;
        field = nullptr;
    });
}

} // namespace

const ScriptArguments* CurrentScriptArguments() { return g_arguments; }

ScriptArguments* EnsureScriptArguments()
{
    if (!g_arguments) {
        g_arguments = new (std::nothrow) ScriptArguments;
        if (!g_arguments) return nullptr;
        SetInitialValues(*g_arguments);
    }
    return g_arguments;
}

bool SetScriptArgumentText(const ScriptText*& field, WideView text)
{
    ScriptText* block = new (std::nothrow) ScriptText;
    if (!block) return false;
    uint32_t length = 0;
    while (length < text.capacity() && length < kScriptTextLength && text.at(length) != 0) {
        block->characters[length] = text.at(length);
        ++length;
    }
    block->characters[length] = 0;
    block->length = length;
    delete field;
    field = block;
    return true;
}

bool CopyScriptText(WideSpan slot, const ScriptText* text)
{
    if (!text || slot.capacity() == 0) return false;
    uint64_t length = text->length;
    if (length > kScriptTextLength) length = kScriptTextLength;
    if (length > slot.capacity() - 1) length = slot.capacity() - 1;
    for (uint32_t i = 0; i < length; ++i) slot.put(i, text->characters[i]);
    slot.terminate(static_cast<uint32_t>(length));
    return true;
}

void CopyScriptVariableList(WCHAR (*names)[kNameCapacity], int32_t count)
{
    const ScriptArguments* arguments = CurrentScriptArguments();
    if (arguments == nullptr) return;
    for (int32_t i = 0; i < count && i < kScriptVariableListSize; ++i)
        CopyScriptText(WideSpan(names[i], kNameCapacity), arguments->VariableList[i]);
}

void ClearScriptArguments()
{
    if (!g_arguments) return;
    FreeTexts(*g_arguments);
    SetInitialValues(*g_arguments);
}

void FreeScriptArguments()
{
    if (!g_arguments) return;
    FreeTexts(*g_arguments);
    delete g_arguments;
    g_arguments = nullptr;
}
