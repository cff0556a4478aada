// The installed host, as the window manager calls it.
#pragma once

#include "platform/host.h"

namespace qvplatform {

void HostWindowChanged(HWND window, UINT what);
void HostCursorChanged(HCURSOR cursor);
void HostWait(const int* descriptors, int count, DWORD timeoutMs);
// A look at the outside events without waiting, as PeekMessageW takes one
// (nothing for the headless host, which has none).
void HostPoll();

} // namespace qvplatform
