// COM basics: the unknown interface, GUIDs and their texts, task memory and
// the per-thread initialisation calls.
#pragma once

#include "platform/core.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

QV_EXTERN_C_BEGIN

QVPLATFORM_API extern const IID IID_IUnknown;

QVPLATFORM_API HRESULT WINAPI CoInitialize(LPVOID reserved);
QVPLATFORM_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD flags);
QVPLATFORM_API void WINAPI CoUninitialize(void);

// A random (version 4) GUID.
QVPLATFORM_API HRESULT WINAPI CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; answers the units
// written with the terminator, 0 when the buffer is too small (39 needed).
QVPLATFORM_API int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// Reads that form (either case); CO_E_CLASSSTRING for any other text.
QVPLATFORM_API HRESULT WINAPI CLSIDFromString(LPCOLESTR text, CLSID* clsid);
QVPLATFORM_API HRESULT WINAPI IIDFromString(LPCOLESTR text, IID* iid);

QVPLATFORM_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);
QVPLATFORM_API LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T bytes);
QVPLATFORM_API void WINAPI CoTaskMemFree(LPVOID block);

QV_EXTERN_C_END

#ifdef __cplusplus
inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#endif
