/*
 * Answers questions about the running system and unpacks message parameters. IsWow64Proc calls
 * through a pointer that InitMyUtils binds, so it answers 0 until that has run; the version,
 * contrast and scaling queries ask the system afresh on each call. Version tests fetch the numbers
 * through GetWindowsVersion and compare them in VersionAtLeast. The .NET test reads two registry
 * keys and accepts either.
 */
#include "support/system_utils.h"

#include <unistd.h>

#include "platform/core.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/user.h"

namespace {

FARPROC g_isWow64Process = nullptr;
FARPROC g_setMenuInfo = nullptr;

// Up to four decimal numbers split at ".", missing ones 0; false for any
// other text.
bool ParseVersion(const WCHAR* text, DWORD parts[4])
{
    for (int i = 0; i < 4; ++i) parts[i] = 0;
    int part = 0;
    // True once the current part has a digit, so "4..0", ".4", "4." and an empty text are all
    // refused.
    bool digit = false;
    for (; *text != 0; ++text) {
        if (*text == u'.') {
            if (!digit || ++part > 3) return false;
            digit = false;
        } else if (*text >= u'0' && *text <= u'9') {
            // Checked before multiplying: the largest value let through gives 1000000009 at most,
            // which still fits a DWORD.
            if (parts[part] > 100000000) return false;
            parts[part] = parts[part] * 10 + (*text - u'0');
            digit = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool ProfileQualifies(LPCWSTR path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD install = 0;
    DWORD size = sizeof install;
    const bool installed = RegQueryValueExW(key, u"Install", nullptr, &type, reinterpret_cast<BYTE*>(&install),
                                            &size) == ERROR_SUCCESS &&
                           type == REG_DWORD && install == 1;
    WCHAR version[64] = {};
    // Leaves the last unit of the zeroed array out of reach, so a value stored without a
    // terminator still ends inside it.
    size = sizeof version - sizeof(WCHAR);
    const bool haveVersion = RegQueryValueExW(key, u"Version", nullptr, &type, reinterpret_cast<BYTE*>(version),
                                              &size) == ERROR_SUCCESS &&
                             type == REG_SZ;
    RegCloseKey(key);
    if (!installed || !haveVersion) return false;
    DWORD parts[4];
    if (!ParseVersion(version, parts)) return false;
    const DWORD kLeast[4] = {4, 0, 30319, 0};
    // The first part that differs decides: 4.5.0 passes at its second part, whatever follows. Four
    // equal parts pass too.
    for (int i = 0; i < 4; ++i) {
        if (parts[i] != kLeast[i]) return parts[i] > kLeast[i];
    }
    return true;
}

} // namespace

QV_EXTERN_C INT GetWindowsVersion(DWORD* major, DWORD* minor, DWORD* build)
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failed query leaves all numbers 0, so a test for 5.1 or 6.0 answers no.
    if (!GetVersionExW(&info)) info = OSVERSIONINFOW{};
    if (major) *major = info.dwMajorVersion;
    if (minor) *minor = info.dwMinorVersion;
    if (build) *build = info.dwBuildNumber & 0xFFFF;
    return static_cast<INT>(info.dwMajorVersion);
}

bool qvsupport::VersionAtLeast(DWORD runningMajor, DWORD runningMinor, DWORD major, DWORD minor)
{
    // The minor numbers count only when the majors are equal: 6.0 passes a test for 5.1 although 0
    // is below 1.
    return runningMajor > major || (runningMajor == major && runningMinor >= minor);
}

QV_EXTERN_C INT IsWindowsVersion(DWORD major, DWORD minor)
{
    DWORD runningMajor = 0, runningMinor = 0;
    GetWindowsVersion(&runningMajor, &runningMinor, nullptr);
    return qvsupport::VersionAtLeast(runningMajor, runningMinor, major, minor) ? 1 : 0;
}

QV_EXTERN_C INT IsWow64Proc(void)
{
    using IsWow64ProcessProc = BOOL(WINAPI*)(HANDLE, BOOL*);
    if (!g_isWow64Process) return 0;
    BOOL wow64 = FALSE;
    if (!qvsupport::EntryPointAs<IsWow64ProcessProc>(g_isWow64Process)(GetCurrentProcess(), &wow64)) return 0;
    return wow64 ? 1 : 0;
}

QV_EXTERN_C INT InitMyUtils(void)
{
    g_isWow64Process = GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "IsWow64Process");
    g_setMenuInfo = GetProcAddress(GetModuleHandleW(u"user32.dll"), "SetMenuInfo");
    return 1;
}

QV_EXTERN_C INT HighContrastOn(void)
{
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0)) return 0;
    return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0 ? 1 : 0;
}

QV_EXTERN_C INT GetScalingFactor(void)
{
    HDC screen = GetDC(nullptr);
    if (!screen) return 100;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // Adding 48, half of 96, rounds to the nearest: 110 pixels per inch give 11048 / 96 = 115,
    // where plain division would give 114.
    return (dpi * 100 + 48) / 96;
}

QV_EXTERN_C INT SetMenuBrush(HMENU /*menu*/)
{
    // The layer's menus take no background brush: SetMenuInfo is not among
    // its entry points, so g_setMenuInfo stays null and nothing is set.
    return 0;
}

QV_EXTERN_C INT IsNetfx40Installed(void)
{
    if (ProfileQualifies(u"Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client")) return 1;
    if (ProfileQualifies(u"Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full")) return 1;
    return 0;
}

QV_EXTERN_C INT IsCurrentUserLocalAdministrator(void)
{
    // Uses the effective user id, so the rights the process runs with count, not who started it.
    return geteuid() == 0 ? 1 : 0;
}

QV_EXTERN_C DWORD Delay(DWORD milliseconds)
{
    // Polls the tick count; the millisecond sleeps between polls keep the
    // processor free (and step a test clock, which otherwise stands still).
    const ULONGLONG start = GetTickCount64();
    // The 64-bit count does not wrap as a 32-bit one does after about 49.7 days. A wait of 0 ends
    // at the first poll.
    ULONGLONG now = start;
    while ((now = GetTickCount64()) - start < milliseconds) Sleep(1);
    return static_cast<DWORD>(now - start);
}

QV_EXTERN_C INT Get_X_LPARAM(LPARAM value)
{
    // The cast restores the sign, needed for points left of the primary monitor: a low word of
    // 0xFFF6 gives -10.
    return static_cast<SHORT>(LOWORD(value));
}

QV_EXTERN_C INT Get_Y_LPARAM(LPARAM value)
{
    return static_cast<SHORT>(HIWORD(value));
}

QV_EXTERN_C INT Get_WHEEL_DELTA_WPARAM(WPARAM value)
{
    // Signed as well: a wheel step towards the user arrives as 0xFF88, which is -120.
    return static_cast<SHORT>(HIWORD(value));
}

QV_EXTERN_C INT Get_KEYSTATE_WPARAM(WPARAM value)
{
    // Stays unsigned, since the low word is a set of key flags and not a number.
    return LOWORD(value);
}
