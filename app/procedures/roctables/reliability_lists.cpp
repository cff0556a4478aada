/*
 * Handles a fixed array of variable name slots, some of which may be empty: it finds the used
 * ones, builds a title from their labels and the filter, and lets the user edit them in a dialog.
 */
#include "app/procedures/roctables/reliability_lists.h"

#include "app/document/variables_list.h"
#include "app/framework/multi_variables_dialog.h"
#include "app/procedures/common/factor_groups.h"

int32_t TakeUsedSlots(const WCHAR (*names)[kNameCapacity], int32_t (&slots)[kReliabilitySlots])
{
    int32_t k = 0;
    for (int32_t slot = 0; slot < kReliabilitySlots; ++slot)
        if (IsFactorTextUsed(WideView(names[slot]))) slots[k++] = slot;
    return k;
}

void ComposeVariableListName(const WCHAR (*names)[kNameCapacity], WideView filter, WideSpan name)
{
    NameString joined;
    bool first = true;
    for (int32_t slot = 0; slot < kReliabilitySlots; ++slot) {
        const WideView variable(names[slot]);
        if (!IsFactorTextUsed(variable)) continue;
        NameString label;
        GetVariableOrFilterLabel(kVariablesList, true, variable, label);
        if (!first) AppendString(joined, u", ");
        AppendString(joined, label);
        first = false;
    }
    NameString criterion;
    if (IsFactorTextUsed(filter)) GetVariableOrFilterLabel(kFiltersList, true, filter, criterion);
    ComposeCriterionTitle(name, joined, criterion);
}

bool AskVariableList(int32_t kind, WCHAR (*names)[kNameCapacity], WCHAR (&filter)[kNameCapacity], double* real,
                     uint8_t* flag)
{
    MultiVariablesEntries entries;
    WideSpan list[kReliabilitySlots];
    for (int32_t slot = 0; slot < kReliabilitySlots; ++slot) list[slot] = WideSpan(names[slot]);
    entries.LastName = -1;
    entries.List = list;
    entries.LastListed = kReliabilitySlots - 1;
    entries.Filter = WideSpan(filter);
    if (real) entries.Reals[0] = *real;
    if (flag) entries.Flags[0] = *flag;
    // The names and the filter are passed as spans over the caller's own buffers. The optional
    // number and flag are copies, written back only when the dialog succeeds.
    if (!RunMultiVariablesDialog(kind, entries)) return false;
    if (real) *real = entries.Reals[0];
    if (flag) *flag = entries.Flags[0];
    return true;
}
