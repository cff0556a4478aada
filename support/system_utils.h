// Small operating-system services: the system version and states, the
// optional entry points bound at run time, the .NET probe, the
// administrator test, a busy wait and the message-parameter helpers.
#pragma once

#include "platform/core.h"
#include "support/exports.h"

QV_EXTERN_C_BEGIN

// The system's major, minor and build numbers (build cut to 16 bits); any
// of the outputs may be null. Returns the major.
QVSUPPORT_API INT GetWindowsVersion(DWORD* major, DWORD* minor, DWORD* build);
// 1 when the running system is that version or later.
QVSUPPORT_API INT IsWindowsVersion(DWORD major, DWORD minor);
// 1 under the 32-bit emulation of a 64-bit system; 0 when the entry point
// is missing, as it is here: every build runs natively.
QVSUPPORT_API INT IsWow64Proc(void);
// Binds the optional entry points IsWow64Process (kernel32) and SetMenuInfo
// (user32); each stays null when the system lacks it.
QVSUPPORT_API INT InitMyUtils(void);
QVSUPPORT_API INT HighContrastOn(void);
// 100 x the screen's horizontal pixels per inch / 96, rounded.
QVSUPPORT_API INT GetScalingFactor(void);
// Gives the menu the button-face brush as background, when SetMenuInfo is
// bound; its result, else 0.
QVSUPPORT_API INT SetMenuBrush(HMENU menu);
// 1 when the .NET Framework 4 (client or full profile, at least 4.0.30319)
// is registered under HKEY_LOCAL_MACHINE.
QVSUPPORT_API INT IsNetfx40Installed(void);
// There is no access-token model here: 1 for the superuser, else 0.
QVSUPPORT_API INT IsCurrentUserLocalAdministrator(void);
// Waits until at least that many milliseconds of the tick count passed;
// the time waited.
QVSUPPORT_API DWORD Delay(DWORD milliseconds);

QVSUPPORT_API INT Get_X_LPARAM(LPARAM value);
QVSUPPORT_API INT Get_Y_LPARAM(LPARAM value);
QVSUPPORT_API INT Get_WHEEL_DELTA_WPARAM(WPARAM value);
QVSUPPORT_API INT Get_KEYSTATE_WPARAM(WPARAM value);

QV_EXTERN_C_END

namespace qvsupport {

// Whether a system of the running version is the given version or later.
bool VersionAtLeast(DWORD runningMajor, DWORD runningMinor, DWORD major, DWORD minor);

// An entry point bound by name, as the function type it has.
template <typename Proc>
Proc EntryPointAs(FARPROC entry)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(entry));
}

} // namespace qvsupport
