#include "app/framework/script_arguments.h"

#include "app/base/number_format.h"

#include <new>
#include <string>

namespace {

// A text field's own units; the field points at text when given.
struct HeldText
{
    std::u16string units;
    ScriptText text{};
};

struct HeldArguments
{
    ScriptArguments record{};
    HeldText first;
    HeldText second;
    HeldText third;
    HeldText firstFilter;
    HeldText secondFilter;
};

HeldArguments* g_arguments = nullptr;

void EmptyRecord(ScriptArguments& record)
{
    record = ScriptArguments{};
    record.testValue = 0.0;
    record.controlMean = kMissingReal;
}

HeldText* HeldFor(HeldArguments& held, const ScriptText* ScriptArguments::*field)
{
    if (field == &ScriptArguments::firstVariable) return &held.first;
    if (field == &ScriptArguments::secondVariable) return &held.second;
    if (field == &ScriptArguments::thirdVariable) return &held.third;
    if (field == &ScriptArguments::firstFilter) return &held.firstFilter;
    if (field == &ScriptArguments::secondFilter) return &held.secondFilter;
    return nullptr;
}

} // namespace

const ScriptArguments* CurrentScriptArguments()
{
    return g_arguments ? &g_arguments->record : nullptr;
}

ScriptArguments* EnsureScriptArguments()
{
    if (!g_arguments) {
        g_arguments = new (std::nothrow) HeldArguments;
        if (!g_arguments) return nullptr;
        EmptyRecord(g_arguments->record);
    }
    return &g_arguments->record;
}

bool SetScriptArgumentText(const ScriptText* ScriptArguments::*field, const WCHAR* units, uint32_t length)
{
    if (!EnsureScriptArguments()) return false;
    HeldText* held = HeldFor(*g_arguments, field);
    if (!held) return false;
    try {
        held->units.assign(units ? units : u"", units ? length : 0);
    } catch (...) {
        return false;
    }
    held->text.length = static_cast<uint32_t>(held->units.size());
    held->text.characters = held->units.data();
    g_arguments->record.*field = &held->text;
    return true;
}

void ClearScriptArguments()
{
    if (!g_arguments) return;
    for (HeldText* held : {&g_arguments->first, &g_arguments->second, &g_arguments->third,
                           &g_arguments->firstFilter, &g_arguments->secondFilter}) {
        held->units.clear();
        held->text = ScriptText{};
    }
    EmptyRecord(g_arguments->record);
}

void FreeScriptArguments()
{
    delete g_arguments;
    g_arguments = nullptr;
}
