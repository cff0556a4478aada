// COM basics: initialisation counts, GUIDs and task memory.
#include "platform/com.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

#include "platform/core/text.h"
#include "platform/testing.h"

QV_EXTERN_C const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Initialisation is counted per thread, so each thread must balance its own calls.
thread_local int t_comInits = 0;
// Meaningful only while t_comInits is above zero; the first successful initialisation overwrites
// it.
thread_local DWORD t_comModel = 0;

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// Reads `digits` hex digits at text[at].
bool ReadHex(const char16_t* text, size_t at, int digits, uint32_t& value)
{
    // Most significant digit first: "1F" gives 1, then 1 * 16 + 15 = 31. Eight digits just fill
    // the 32 bits. The caller must have made sure that the text is long enough; on failure the
    // value is left partly built.
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = HexValue(text[at + static_cast<size_t>(i)]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return true;
}

} // namespace

namespace {

// OleInitialize calls still to succeed before the next one fails; 0 for none.
thread_local UINT t_oleFailureIn = 0;

} // namespace

QV_EXTERN_C void QvFailOleInitialize(UINT nth)
{
    // Affects the calling thread only. With 1 the next OleInitialize fails, with 2 the one after
    // it, and 0 cancels a pending failure.
    t_oleFailureIn = nth;
}

QV_EXTERN_C HRESULT WINAPI OleInitialize(LPVOID reserved)
{
    // Testing for zero first keeps the unsigned counter from wrapping. After the failure the
    // counter is 0 again, so later calls succeed, and since the failing call never reaches
    // CoInitializeEx it needs no OleUninitialize.
    if (t_oleFailureIn > 0 && --t_oleFailureIn == 0) return E_OUTOFMEMORY;
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

QV_EXTERN_C void WINAPI OleUninitialize(void)
{
    CoUninitialize();
}

QV_EXTERN_C HRESULT WINAPI CoInitializeEx(LPVOID /*reserved*/, DWORD flags)
{
    // Only the apartment bit is compared; other flags do not make two calls conflict.
    const DWORD model = flags & COINIT_APARTMENTTHREADED;
    // A refused call leaves the count alone and so must not be paired with CoUninitialize.
    if (t_comInits > 0 && model != t_comModel) return RPC_E_CHANGED_MODE;
    t_comModel = model;
    // The first call returns S_OK and nested ones S_FALSE; both are successes that raise the
    // count, and each needs its own CoUninitialize.
    return t_comInits++ == 0 ? S_OK : S_FALSE;
}

QV_EXTERN_C HRESULT WINAPI CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

QV_EXTERN_C void WINAPI CoUninitialize(void)
{
    // Surplus calls are ignored, so the count never goes negative. Once it reaches zero the thread
    // may choose the other model.
    if (t_comInits > 0) --t_comInits;
}

QV_EXTERN_C HRESULT WINAPI CoCreateGuid(GUID* guid)
{
    if (!guid) return E_INVALIDARG;
    uint8_t bytes[16];
    // Fewer bytes than asked for count as failure, so a GUID is never built from partly filled
    // storage.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return E_FAIL;
    // Byte 7 becomes the high byte of Data3, so its upper four bits are the version digit: 0xAB
    // turns into 0x4B.
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40); // version 4 in Data3
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // the standard variant
    // Assembled by shifts, low byte first, so the layout does not depend on the machine's byte
    // order.
    guid->Data1 = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    guid->Data2 = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    guid->Data3 = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return S_OK;
}

QV_EXTERN_C int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size)
{
    // 38 characters and a terminator; a smaller buffer is left untouched.
    if (!buffer || size < 39) return 0;
    char text[40];
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
             guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    // The text is plain ASCII, so widening each char is enough. The 39th step copies the
    // terminator, which the returned count includes.
    for (int i = 0; i < 39; ++i) buffer[i] = static_cast<char16_t>(text[i]);
    return 39;
}

QV_EXTERN_C HRESULT WINAPI CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid) return E_INVALIDARG;
    // The length is checked before any indexing, which makes every fixed position used below
    // valid.
    if (!text || qvplatform::WideLength(text) != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-') {
        return CO_E_CLASSSTRING;
    }
    uint32_t value;
    // Filled locally and copied out at the end, so malformed text leaves the caller's id
    // unchanged.
    GUID guid{};
    if (!ReadHex(text, 1, 8, value)) return CO_E_CLASSSTRING;
    guid.Data1 = value;
    if (!ReadHex(text, 10, 4, value)) return CO_E_CLASSSTRING;
    guid.Data2 = static_cast<uint16_t>(value);
    if (!ReadHex(text, 15, 4, value)) return CO_E_CLASSSTRING;
    guid.Data3 = static_cast<uint16_t>(value);
    // Where each byte pair of Data4 begins; the jump from 22 to 25 steps over the last dash.
    const size_t starts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, starts[i], 2, value)) return CO_E_CLASSSTRING;
        guid.Data4[i] = static_cast<uint8_t>(value);
    }
    *clsid = guid;
    return S_OK;
}

QV_EXTERN_C HRESULT WINAPI IIDFromString(LPCOLESTR text, IID* iid)
{
    const HRESULT hr = CLSIDFromString(text, iid);
    // Parsing is shared with CLSIDFromString, and only the code for malformed text differs.
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

QV_EXTERN_C LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes)
{
    // A request for zero bytes still gets a distinct block, so null always means that memory ran
    // out.
    return malloc(bytes == 0 ? 1 : bytes);
}

QV_EXTERN_C LPVOID WINAPI CoTaskMemRealloc(LPVOID block, SIZE_T bytes)
{
    // realloc with size 0 may free the block; asking for one byte keeps it valid and still owned
    // by the caller. A null block makes this a plain allocation.
    return realloc(block, bytes == 0 ? 1 : bytes);
}

QV_EXTERN_C void WINAPI CoTaskMemFree(LPVOID block)
{
    free(block);
}

// Interface ids of the automation and embedding interfaces the layer serves.
QV_EXTERN_C const GUID GUID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
QV_EXTERN_C const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000,
                                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleInPlaceUIWindow = {0x00000115, 0x0000, 0x0000,
                                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleInPlaceFrame = {0x00000116, 0x0000, 0x0000,
                                              {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000,
                                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000,
                                             {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
QV_EXTERN_C const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A,
                                                       {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
QV_EXTERN_C const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A,
                                              {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
QV_EXTERN_C const IID IID_IOleControlSite = {0xB196B289, 0xBAB4, 0x101A,
                                             {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// A BSTR block: the byte length, the units, a terminator.
QV_EXTERN_C BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Keeps the doubled length within the 32-bit prefix: the largest accepted value doubles to
    // 0x7FFFFFE0.
    if (length > 0x3FFFFFF0U) return nullptr;
    // Three units take 4 bytes of prefix and 8 of text with its terminator, 12 in all.
    auto* block = static_cast<uint32_t*>(malloc(sizeof(uint32_t) + (static_cast<size_t>(length) + 1) * 2));
    if (!block) return nullptr;
    // The prefix counts bytes and leaves out the terminator: 6 for three units.
    block[0] = length * 2;
    // Callers receive a pointer just past the prefix, so it must go to SysFreeString and not
    // directly to free.
    BSTR units = reinterpret_cast<BSTR>(block + 1);
    if (text) {
        // Copies by count, not up to a terminator, so embedded zero units survive.
        for (UINT i = 0; i < length; ++i) units[i] = text[i];
    } else {
        for (UINT i = 0; i < length; ++i) units[i] = 0;
    }
    units[length] = 0;
    return units;
}

QV_EXTERN_C BSTR WINAPI SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(qvplatform::WideLength(text)));
}

QV_EXTERN_C void WINAPI SysFreeString(BSTR text)
{
    // Steps back over the 4-byte prefix to the address malloc returned.
    if (text) free(reinterpret_cast<uint32_t*>(text) - 1);
}

QV_EXTERN_C UINT WINAPI SysStringLen(BSTR text)
{
    // Read from the prefix, so embedded zeros count, and a null string has length 0.
    return text ? reinterpret_cast<const uint32_t*>(text)[-1] / 2 : 0;
}

QV_EXTERN_C void WINAPI VariantInit(VARIANTARG* value)
{
    if (!value) return;
    // Overwrites without releasing anything, so it is for fresh storage; a variant already holding
    // a value needs VariantClear.
    memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

QV_EXTERN_C HRESULT WINAPI VariantClear(VARIANTARG* value)
{
    if (!value) return E_INVALIDARG;
    // A by-reference variant only borrows what it points to, so nothing is released for it.
    if ((value->vt & VT_BYREF) == 0) {
        switch (value->vt) {
        case VT_BSTR: SysFreeString(value->bstrVal); break;
        case VT_DISPATCH:
            if (value->pdispVal) value->pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (value->punkVal) value->punkVal->Release();
            break;
        default: break;
        }
    }
    // Wiping the released pointer along with the type means that a second VariantClear finds
    // VT_EMPTY and releases nothing.
    memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
    return S_OK;
}
