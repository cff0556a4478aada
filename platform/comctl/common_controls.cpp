// The start-up call and the version of the common controls. The classes
// are the layer's own and registered with the others, so there is nothing
// to start; the version is the one the program's code was written against.
#include "platform/common_controls.h"

#include "platform/core/last_error.h"

using qvplatform::FailWith;

namespace {

constexpr DWORD kMajor = 6;
constexpr DWORD kMinor = 10;
constexpr DWORD kBuild = 0;

} // namespace

QV_EXTERN_C BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return TRUE;
}

QV_EXTERN_C void WINAPI InitCommonControls(void) {}

QV_EXTERN_C HRESULT WINAPI DllGetVersion(DLLVERSIONINFO* info)
{
    if (!info) return E_POINTER;
    if (info->cbSize != sizeof(DLLVERSIONINFO) && info->cbSize != sizeof(DLLVERSIONINFO2))
        return E_INVALIDARG;
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformID = DLLVER_PLATFORM_NT;
    if (info->cbSize == sizeof(DLLVERSIONINFO2)) {
        auto* two = reinterpret_cast<DLLVERSIONINFO2*>(info);
        two->dwFlags = 0;
        two->ullVersion = MAKEDLLVERULL(kMajor, kMinor, kBuild, 0);
    }
    return S_OK;
}
