#include "app/graphs/pending.h"

#include "app/graphs/graph_window.h"
#include "app/base/pending.h"
#include "app/base/ui_strings.h"
#include "lang/resource_ids.h"
#include "platform/user.h"

void InitGraphObjectDialogs() {}
void InitGraphPropertySheet() {}
void InitElementFormatSheet() {}

// --- the graph formatting dialogs ---
namespace {
void TellDialogNotBuilt(uint32_t nameId)
{
    WCHAR name[kElementTextCapacity] = {};
    LoadUiString(nameId, WideSpan(name));
    ShowNotAvailableYet(WideView(std::u16string_view(name)));
}
} // namespace

bool RunElementPropertiesDialog(HWND, ElementDialogRequest* request)
{
    if (request) TellDialogNotBuilt(IDS_GRAPH_ELEMENT_DIALOG_NAME);
    return false;
}

bool RunGraphObjectFormatSheet(HWND, GraphUndoStack*, const GraphRecord&, const GraphViewState&, GraphObject* object)
{
    if (object) TellDialogNotBuilt(IDS_GRAPH_OBJECT_SHEET_NAME);
    return false;
}

bool RunFormatGraphDialog(int32_t, HWND, int32_t)
{
    TellDialogNotBuilt(IDS_GRAPH_FORMAT_DIALOG_NAME);
    return false;
}
// --- end of the graph formatting dialogs ---
