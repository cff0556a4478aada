// Where the display host's engine view of a page window may lie over the
// top-level window: the page's rectangle within the client areas of all
// its parents, less a band along a whole edge that a window above it
// covers (the frame's status bar, whose top line overlaps the document
// windows' area by a pixel). While any other window covers part of the
// page the view steps aside and the page shows its last picture.
#pragma once

#include "platform/types.h"

namespace qvplatform {

// The page's shown part in screen coordinates and whether the view may
// lie there: false for a hidden page, one with nothing left to show, or
// one a window above covers other than along a whole edge.
bool ShownPartOfPage(HWND page, RECT& shown);

} // namespace qvplatform
