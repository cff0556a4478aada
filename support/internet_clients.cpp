#include "support/internet_clients.h"

#include "platform/com.h"
#include "support/strings.h"

namespace {

// URLs and paths are copied into this many units; a longer one would be
// cut into another address or another file, so it is refused.
constexpr INT kUrlUnits = 260;

template <typename Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object) object->Release();
    object = nullptr;
}

} // namespace

// The internet calls (sessions, requests, downloads with a binding
// callback) are not in the platform layer yet: until they are, the clients
// fetch nothing and say so.
QV_EXTERN_C INT DoUrl(LPCWSTR, char* buffer, INT size)
{
    if (buffer && size >= 0) buffer[0] = 0;
    return 0;
}

QV_EXTERN_C INT DoUrlNoParameters(LPCWSTR, char* buffer, INT size)
{
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

QV_EXTERN_C HRESULT URLDownloadFile(LPCWSTR, LPCWSTR, DownloadProgressCallback)
{
    return E_NOTIMPL;
}

QV_EXTERN_C INT SaveWholePage(LPCWSTR url, LPCWSTR path)
{
    if (!url || !path || StrLength(url) >= kUrlUnits || StrLength(path) >= kUrlUnits || !path[0]) return 0;
    const HRESULT initialised = CoInitialize(nullptr);
    IMessage* message = nullptr;
    IConfiguration* configuration = nullptr;
    _Stream* stream = nullptr;
    BSTR page = SysAllocString(url);
    BSTR empty = SysAllocString(u"");
    BSTR target = SysAllocString(path);
    HRESULT hr = page && empty && target ? S_OK : E_OUTOFMEMORY;
    if (hr == S_OK) {
        hr = CoCreateInstance(CLSID_Message, nullptr, CLSCTX_INPROC_SERVER, IID_IMessage,
                              reinterpret_cast<void**>(&message));
    }
    if (hr == S_OK) {
        hr = CoCreateInstance(CLSID_Configuration, nullptr, CLSCTX_INPROC_SERVER, IID_IConfiguration,
                              reinterpret_cast<void**>(&configuration));
    }
    if (hr == S_OK) hr = message->putref_Configuration(configuration);
    if (hr == S_OK) hr = message->CreateMHTMLBody(page, cdoSuppressNone, empty, empty);
    if (hr == S_OK) hr = message->GetStream(&stream);
    if (hr == S_OK && stream) hr = stream->SaveToFile(target, adSaveCreateOverWrite);
    else if (hr == S_OK) hr = E_FAIL;
    ReleaseAndClear(stream);
    ReleaseAndClear(configuration);
    ReleaseAndClear(message);
    SysFreeString(page);
    SysFreeString(empty);
    SysFreeString(target);
    if (SUCCEEDED(initialised)) CoUninitialize();
    return hr == S_OK ? 1 : 0;
}
