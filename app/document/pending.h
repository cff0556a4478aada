// Stand-ins for the document's modules that are not built yet.
// Each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// The data window's cursor and panes as an undone edit gives them back (a
// + b the cursor row, c + d its column in the first pane, e + f in the
// second): they go to the data window's view (RestoreGridView).
void SetDataWindowCursorState(const int32_t (&state)[6]);
void GetDataWindowCursorState(int32_t (&state)[6]);
