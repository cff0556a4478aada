// Window creation for the modules of the layer.
#pragma once

#include "platform/user/window_store.h"

namespace qvplatform {

// CreateWindowExW without the MDI redirection (the MDI client creates its
// children through it).
HWND CreateWindowRecord(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                        int y, int width, int height, HWND parent, HMENU menu,
                        HINSTANCE instance, LPVOID param);

} // namespace qvplatform
