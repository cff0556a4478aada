// Start-up of the support library and its copy of the user's regional
// settings (decimal symbol and list separator), with the notifications by
// which the main program's frame window forwards system changes.
#pragma once

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Called once by a program, early in its start-up and before any window
// exists. Returns 1.
QVSUPPORT_API INT InitMyLib2(HINSTANCE instance);
// The user's decimal symbol and list separator (one UTF-16 unit each; 0
// before InitMyLib2). The two are never equal.
QVSUPPORT_API INT GetsDecimal(void);
QVSUPPORT_API INT GetsList(void);
QVSUPPORT_API INT HandleWinIniChange(void);
QVSUPPORT_API INT HandleSysColorsChange(HMENU menu);
QVSUPPORT_API INT HandleThemeChanged(void);

QV_EXTERN_C_END

namespace qvsupport {

// The instance handle given to InitMyLib2: the calling program's own, used
// to register window classes and load resources.
HINSTANCE ModuleInstance();
// The system version read at start-up; the major number chooses between
// the old and new drawing paths.
DWORD WindowsMajorVersion();

} // namespace qvsupport
