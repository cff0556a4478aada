// The installed host, as the window manager calls it.
#pragma once

#include "platform/host.h"

namespace qvplatform {

void HostWindowChanged(HWND window, UINT what);
void HostCursorChanged(HCURSOR cursor);
void HostWait(const int* descriptors, int count, DWORD timeoutMs);

} // namespace qvplatform
