// Small operating-system services: the system version and the optional entry
// points bound at run time.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// The system's major, minor and build numbers (build cut to 16 bits); any
// of the outputs may be null. Returns the major.
QVSUPPORT_API INT GetWindowsVersion(DWORD* major, DWORD* minor, DWORD* build);
// Binds the optional entry points IsWow64Process (kernel32) and SetMenuInfo
// (user32); each stays null when the system lacks it.
QVSUPPORT_API INT InitMyUtils(void);
// Gives the menu the button-face brush as background, when SetMenuInfo is
// bound; its result, else 0.
QVSUPPORT_API INT SetMenuBrush(HMENU menu);

QV_EXTERN_C_END
