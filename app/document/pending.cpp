/*
 * Carries the data window's cursor and pane state as six integers in one fixed order for both
 * directions: row pair, left pane's column pair, right pane's column pair.
 */
#include "app/document/pending.h"

#include "app/worksheet/data_window.h"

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
