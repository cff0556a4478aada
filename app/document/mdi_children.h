// Messages to the document's windows: the direct children of the frame's
// MDI client.
#pragma once

#include "platform/types.h"

// Sends the message to every direct child window of the parent.
void EnumMdiChildren(HWND parent, UINT message, WPARAM wParam);
// The answer of the MDI client's active child; 0 without sending when there
// is no child (or no client).
LRESULT SendToActiveChild(UINT message, WPARAM wParam, LPARAM lParam);
// The MDI client the two above talk to; set by the frame when it makes it.
void SetDocumentMdiClient(HWND client);
