// The shell link object that CoCreateInstance makes for CLSID_ShellLink.
#pragma once

#include "platform/shell.h"

namespace qvplatform {

HRESULT CreateShellLink(REFIID iid, void** object);

} // namespace qvplatform
