// The thread's hooks, as the layer calls them.
#pragma once

#include "platform/user.h"

namespace qvplatform {

bool HasHooks(int type);
// Calls the newest hook of the chain; 0 when there is none.
LRESULT CallHooks(int type, int code, WPARAM wParam, LPARAM lParam);

} // namespace qvplatform
