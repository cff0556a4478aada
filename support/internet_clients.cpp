/*
 * Gets web content in four separate ways: DoUrl makes one read through WinINet, DoUrlNoParameters
 * runs a full WinHTTP exchange, URLDownloadFile leaves the transfer to URLDownloadToFileW, and
 * SaveWholePage drives CDO message objects over COM. The functions share no state, and each call
 * opens and releases what it uses. The two fetches keep their handles in InternetHandle objects,
 * so an early return closes whatever was opened, the newest first. ProgressRelay stands between a
 * download and the caller's progress function.
 */
#include "support/internet_clients.h"

#include "platform/com.h"
#include "platform/net.h"
#include "support/strings.h"

namespace {

// URLs and paths are copied into this many units; a longer one would be
// cut into another address or another file, so it is refused.
constexpr INT kUrlUnits = 260;

// Null is accepted, so SaveWholePage can run one cleanup list however far its chain of steps got.
template <typename Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object) object->Release();
    object = nullptr;
}

// Limits of the parts of a URL that DoUrlNoParameters asks for.
constexpr DWORD kHostUnits = 255;
constexpr DWORD kPathUnits = 512;
constexpr DWORD kExtraUnits = 255;
constexpr DWORD kStatusTextUnits = 1023;
constexpr DWORD kChunkBytes = 4096;

// Owns one handle together with the function that closes it, because WinINet and WinHTTP handles
// each need their own library's close call. Copying is deleted, since two owners would close the
// same handle twice.
class InternetHandle {
public:
    explicit InternetHandle(HINTERNET handle, BOOL(WINAPI* close)(HINTERNET)) : handle_(handle), close_(close) {}
    ~InternetHandle()
    {
        if (handle_) close_(handle_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HINTERNET handle_;
    BOOL(WINAPI* close_)(HINTERNET);
};

// The download's binding callback: it hands the progress to the caller's
// function, whose answer decides whether the download goes on.
class ProgressRelay final : public IBindStatusCallback {
public:
    explicit ProgressRelay(DownloadProgressCallback callback) : callback_(callback) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        if (object) *object = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the stack of the synchronous download.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return E_NOTIMPL; }
    // The status text is copied into a local buffer, cut to 1,023 units, so the callback gets a
    // terminated string, empty when the binding passes null. The pointer is valid only during the
    // call. The callback's answer is returned unchanged, which is how E_ABORT reaches the
    // download.
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG status, LPCWSTR text) override
    {
        WCHAR copy[kStatusTextUnits + 1] = {};
        if (text) StrCopy(copy, kStatusTextUnits + 1, text);
        return callback_(progress, maximum, status, copy);
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD*, tagBINDINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD, DWORD, tagFORMATETC*, tagSTGMEDIUM*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return E_NOTIMPL; }

private:
    DownloadProgressCallback callback_;
};

} // namespace

// Here size leaves out the terminator: with size 100 the buffer must hold 101 bytes, since the
// zero can land at buffer[100].
QV_EXTERN_C INT DoUrl(LPCWSTR url, char* buffer, INT size)
{
    if (!buffer || size < 0) return 0;
    buffer[0] = 0;
    if (!url || InternetAttemptConnect(0) != ERROR_SUCCESS) return 0;
    InternetHandle session(InternetOpenW(u"Quorvel", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0),
                           InternetCloseHandle);
    if (!session) return 0;
    InternetHandle file(InternetOpenUrlW(session.get(), url, nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                             INTERNET_FLAG_PRAGMA_NOCACHE,
                                         0),
                        InternetCloseHandle);
    if (!file) return 0;
    // One read: the call fills the buffer or reaches the end of the answer,
    // however the answer arrives.
    DWORD read = 0;
    if (!InternetReadFile(file.get(), buffer, static_cast<DWORD>(size), &read) || read > static_cast<DWORD>(size)) {
        buffer[0] = 0;
        return 0;
    }
    buffer[read] = 0;
    return 1;
}

// Unlike in DoUrl, size counts the terminator, so size 100 gives at most 99 bytes of answer. The
// extra info (the query) is split off and measured but not sent.
QV_EXTERN_C INT DoUrlNoParameters(LPCWSTR url, char* buffer, INT size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (!url) return 0;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = 1; // pointers into the URL, with their lengths
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (!WinHttpCrackUrl(url, 0, 0, &parts) || !parts.lpszHostName || parts.dwHostNameLength == 0) return 0;
    // Reaching a limit is already too much, because the copies below need a unit for the
    // terminating zero: a host may have 254 units and a path 511.
    if (parts.dwHostNameLength >= kHostUnits || parts.dwUrlPathLength >= kPathUnits ||
        parts.dwExtraInfoLength >= kExtraUnits) {
        return 0;
    }
    WCHAR host[kHostUnits] = {};
    WCHAR path[kPathUnits] = {};
    // The cracked parts point into the URL and are not terminated there, so they are copied by
    // length; the zeroed arrays supply the end.
    for (DWORD i = 0; i < parts.dwHostNameLength; ++i) host[i] = parts.lpszHostName[i];
    for (DWORD i = 0; parts.lpszUrlPath && i < parts.dwUrlPathLength; ++i) path[i] = parts.lpszUrlPath[i];

    InternetHandle session(WinHttpOpen(u"Quorvel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0),
                           WinHttpCloseHandle);
    if (!session) return 0;
    // The service answers on the secure port only, whatever the URL says.
    InternetHandle connection(WinHttpConnect(session.get(), host, INTERNET_DEFAULT_HTTPS_PORT, 0), WinHttpCloseHandle);
    if (!connection) return 0;
    InternetHandle request(WinHttpOpenRequest(connection.get(), u"GET", path[0] ? path : nullptr, nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE),
                           WinHttpCloseHandle);
    if (!request) return 0;
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        return 0;
    }
    // Sent is not received: an answer that failed or broke off is a
    // failure, with what did arrive left in the buffer.
    if (!WinHttpReceiveResponse(request.get(), nullptr)) return 0;
    // With size 1 there is no room for data, and the answer is still read to its end.
    const DWORD room = static_cast<DWORD>(size) - 1;
    DWORD filled = 0;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available)) {
            buffer[filled] = 0;
            return 0;
        }
        if (available == 0) break;
        char chunk[kChunkBytes];
        DWORD read = 0;
        // At most one chunk is taken per round and the rest is asked for again: with 10,000 bytes
        // available, this round reads no more than 4,096.
        if (!WinHttpReadData(request.get(), chunk, available < kChunkBytes ? available : kChunkBytes, &read)) {
            buffer[filled] = 0;
            return 0;
        }
        if (read == 0) break;
        // Bytes beyond the room are read and dropped, so a long answer still counts as success and
        // a break in its dropped part still counts as failure.
        for (DWORD i = 0; i < read && filled < room; ++i) buffer[filled++] = chunk[i];
    }
    buffer[filled] = 0;
    return 1;
}

QV_EXTERN_C HRESULT URLDownloadFile(LPCWSTR url, LPCWSTR path, DownloadProgressCallback callback)
{
    if (!url || !path) return E_INVALIDARG;
    // The result is ignored because having no cached copy is no obstacle to the download.
    DeleteUrlCacheEntryW(url);
    if (!callback) return URLDownloadToFileW(nullptr, url, path, 0, nullptr);
    ProgressRelay relay(callback);
    return URLDownloadToFileW(nullptr, url, path, 0, &relay);
}

QV_EXTERN_C INT SaveWholePage(LPCWSTR url, LPCWSTR path)
{
    if (!url || !path || StrLength(url) >= kUrlUnits || StrLength(path) >= kUrlUnits || !path[0]) return 0;
    // S_FALSE (COM already initialised on this thread) is a success too and must be balanced by
    // CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be, hence the SUCCEEDED test
    // at the end.
    const HRESULT initialised = CoInitialize(nullptr);
    IMessage* message = nullptr;
    IConfiguration* configuration = nullptr;
    _Stream* stream = nullptr;
    BSTR page = SysAllocString(url);
    BSTR empty = SysAllocString(u"");
    BSTR target = SysAllocString(path);
    HRESULT hr = page && empty && target ? S_OK : E_OUTOFMEMORY;
    // From here each step runs only if hr is still exactly S_OK, so the first failure skips the
    // rest and falls through to the cleanup.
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
    // The interfaces must be released before CoUninitialize, which may unload the servers behind
    // them.
    ReleaseAndClear(stream);
    ReleaseAndClear(configuration);
    ReleaseAndClear(message);
    SysFreeString(page);
    SysFreeString(empty);
    SysFreeString(target);
    if (SUCCEEDED(initialised)) CoUninitialize();
    return hr == S_OK ? 1 : 0;
}
