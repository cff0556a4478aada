#include "support/system_utils.h"

#include "platform/core.h"

namespace {

FARPROC g_isWow64Process = nullptr;
FARPROC g_setMenuInfo = nullptr;

} // namespace

QV_EXTERN_C INT GetWindowsVersion(DWORD* major, DWORD* minor, DWORD* build)
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) info = OSVERSIONINFOW{};
    if (major) *major = info.dwMajorVersion;
    if (minor) *minor = info.dwMinorVersion;
    if (build) *build = info.dwBuildNumber & 0xFFFF;
    return static_cast<INT>(info.dwMajorVersion);
}

QV_EXTERN_C INT InitMyUtils(void)
{
    g_isWow64Process = GetProcAddress(GetModuleHandleW(u"kernel32.dll"), "IsWow64Process");
    g_setMenuInfo = GetProcAddress(GetModuleHandleW(u"user32.dll"), "SetMenuInfo");
    return 1;
}

QV_EXTERN_C INT SetMenuBrush(HMENU /*menu*/)
{
    // Menu backgrounds need the layer's menus (SetMenuInfo with a MENUINFO
    // record), which this library does not drive yet: report that nothing
    // was set, as on a system without the entry point.
    return 0;
}
