#include "app/document/pending.h"

#include "app/base/pending.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/data_window.h"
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

} // namespace

void EditVariablesOrFiltersList(int32_t kind)
{
    ShowDocumentFileNotAvailable(kind == 2 ? kFiltersListTitle : kVariablesListTitle);
}

// The data window keeps the cursor and panes itself.
void SetDataWindowCursorState(const int32_t (&state)[6])
{
    RestoreGridView(state[0], state[1], state[2], state[3], state[4], state[5]);
}
void GetDataWindowCursorState(int32_t (&state)[6])
{
    const ViewOrigin& v = DataWin.view;
    const int32_t fields[6] = {v.firstRow, v.rowOffset, v.left.firstColumn, v.left.columnOffset,
                               v.right.firstColumn, v.right.columnOffset};
    for (int i = 0; i < 6; ++i) state[i] = fields[i];
}
