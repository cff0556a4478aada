// The caret, as the window code meets it.
#pragma once

#include "platform/user.h"

namespace qvplatform {

// A window that owned the caret is destroyed.
void DropCaretOf(HWND window);

} // namespace qvplatform
