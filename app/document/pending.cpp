#include "app/document/pending.h"

#include "app/base/pending.h"
#include "app/base/ui_strings.h"
#include "lang/resource_ids.h"

namespace {

// The routine's name as the user knows it: the menu's words for opening and
// saving a document.
void ShowDocumentFileNotAvailable(uint32_t titleId)
{
    WCHAR title[kNameCapacity] = {};
    LoadUiString(titleId, WideSpan(title));
    ShowNotAvailableYet(WideView(title));
}

constexpr uint32_t kVariablesListTitle = IDS_PENDING_VARIABLES_LIST;
constexpr uint32_t kFiltersListTitle = IDS_PENDING_FILTERS_LIST;

int32_t g_cursorState[6] = {};

} // namespace

void InitProcedureOptionsModule() {}
void InitVariablesListModule() {}

void EditVariablesOrFiltersList(int32_t kind)
{
    ShowDocumentFileNotAvailable(kind == 2 ? kFiltersListTitle : kVariablesListTitle);
}

void AddVariableOrFilter(int32_t, WideView) {}
bool GetVariableOrFilterLabel(int32_t, bool fallBack, WideView name, WideSpan label)
{
    CopyString(label, fallBack ? name : WideView());
    return false;
}

void SetDataWindowCursorState(const int32_t (&state)[6])
{
    for (int i = 0; i < 6; ++i) g_cursorState[i] = state[i];
}
void GetDataWindowCursorState(int32_t (&state)[6])
{
    for (int i = 0; i < 6; ++i) state[i] = g_cursorState[i];
}
