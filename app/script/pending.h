// Stand-ins for the script language's modules that are not built yet; each
// goes when its module lands.
#pragma once

#include "platform/types.h"

// The script window's command routine: empty, it answers false.
bool HandleScriptWindowCommand(HWND window);
