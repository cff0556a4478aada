// The internet session calls: a session, a URL opened through it and read
// to its end, and the splitting of URLs.
#include <algorithm>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/net.h"
#include "platform/net/internet_handles.h"

using qvplatform::FailWith;
using qvplatform::WString;
using qvplatform::WStringView;
using namespace qvplatform::net;

namespace {

// Adds no members to Request; it is a type of its own so that the reading calls can ask for a
// UrlFile and turn down handles of another kind.
struct UrlFile : Request {};

// Hands one part of a URL to the caller as URL_COMPONENTSW asks (see
// platform/net.h). False when the caller's buffer is too small.
bool GivePart(WStringView url, size_t start, size_t length, LPWSTR& buffer, DWORD& capacity)
{
    // A null buffer with a zero capacity means the caller does not want this part, which counts as
    // success and leaves both fields alone.
    if (capacity == 0 && !buffer) return true;
    if (!buffer) {
        // Without a buffer the caller gets a pointer into the URL text it passed in. Nothing is
        // copied or terminated, so the part ends only where the returned length says, and it lives
        // no longer than that text.
        buffer = const_cast<LPWSTR>(url.data() + start);
        capacity = static_cast<DWORD>(length);
        return true;
    }
    // The terminator needs room too: "http" is 4 characters long and takes a capacity of 5. On
    // failure the capacity becomes the size needed with the terminator, 5 here, while on success
    // it becomes the length without it, 4.
    if (length + 1 > capacity) {
        capacity = static_cast<DWORD>(length + 1);
        return false;
    }
    std::memcpy(buffer, url.data() + start, length * sizeof(WCHAR));
    buffer[length] = 0;
    capacity = static_cast<DWORD>(length);
    return true;
}

} // namespace

QV_EXTERN_C DWORD WINAPI InternetAttemptConnect(DWORD /*reserved*/) { return ERROR_SUCCESS; }

QV_EXTERN_C HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR bypass,
                                           DWORD flags)
{
    // The calls here block until they have a result, so a session that asks for asynchronous work
    // is refused at the start.
    if (flags & INTERNET_FLAG_ASYNC) return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
    auto session = std::make_shared<Session>();
    session->agent = qvplatform::ToUtf8(qvplatform::WideView(agent));
    switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG: session->proxy = ProxyMode::Environment; break;
    case INTERNET_OPEN_TYPE_DIRECT: session->proxy = ProxyMode::Direct; break;
    case INTERNET_OPEN_TYPE_PROXY:
        if (!proxy || !*proxy) return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
        session->proxy = ProxyMode::Named;
        session->proxyName = qvplatform::ToUtf8(qvplatform::WideView(proxy));
        session->proxyBypass = qvplatform::ToUtf8(qvplatform::WideView(bypass));
        break;
    default: return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
    }
    return AddInternetHandle(std::move(session), nullptr);
}

QV_EXTERN_C HINTERNET WINAPI InternetOpenUrlW(HINTERNET sessionHandle, LPCWSTR url, LPCWSTR headers,
                                              DWORD headersLength, DWORD flags, DWORD_PTR /*context*/)
{
    const auto session = FindInternetHandle<Session>(sessionHandle);
    if (!session) return FailWith(ERROR_INVALID_HANDLE, HINTERNET{nullptr});
    if (!url || !*url) return FailWith(ERROR_INTERNET_INVALID_URL, HINTERNET{nullptr});
    auto file = std::make_shared<UrlFile>();
    ApplySession(*session, file->options);
    file->options.url = qvplatform::ToUtf8(qvplatform::WideView(url));
    file->options.headers = HeaderLines(headers, headersLength);
    file->options.followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    file->options.noCache = (flags & (INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE)) != 0;
    // The transfer is built from the options, so they are all filled in before this line.
    file->transfer = std::make_unique<HttpTransfer>(file->options);
    // Waits until the headers have arrived. On failure no handle has been made yet, and the shared
    // pointer frees the request on return.
    if (!file->transfer->Start() || !file->transfer->WaitForHeaders()) {
        return FailWith(InternetErrorCode(file->transfer->Error()), HINTERNET{nullptr});
    }
    return AddInternetHandle(std::move(file), sessionHandle);
}

QV_EXTERN_C BOOL WINAPI InternetReadFile(HINTERNET handle, LPVOID buffer, DWORD size, LPDWORD read)
{
    const auto file = FindInternetHandle<UrlFile>(handle);
    if (!file) {
        if (read) *read = 0;
        // A live handle of another kind, such as a session, gets a different error from a handle
        // that is not known at all.
        return FailWith(FindInternetObject(handle) ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE,
                        FALSE);
    }
    return ReadBody(*file->transfer, buffer, size, read, true);
}

QV_EXTERN_C BOOL WINAPI InternetQueryDataAvailable(HINTERNET handle, LPDWORD available, DWORD /*flags*/,
                                                   DWORD_PTR /*context*/)
{
    const auto file = FindInternetHandle<UrlFile>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!available) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    HttpTransfer& transfer = *file->transfer;
    transfer.WaitForBody(1);
    *available = static_cast<DWORD>(std::min<size_t>(transfer.Waiting(), 0xFFFFFFFFu));
    // An error is reported only when no bytes are waiting, so what arrived before a failure can
    // still be read. Zero bytes without an error returns TRUE.
    if (*available == 0 && transfer.Error() != TransferError::None) {
        return FailWith(InternetErrorCode(transfer.Error()), FALSE);
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI InternetCloseHandle(HINTERNET handle)
{
    return CloseInternetHandle(handle) ? TRUE : FailWith(ERROR_INVALID_HANDLE, FALSE);
}

QV_EXTERN_C BOOL WINAPI InternetCrackUrlW(LPCWSTR urlText, DWORD length, DWORD /*flags*/, URL_COMPONENTSW* parts)
{
    if (!urlText || !parts || parts->dwStructSize < sizeof(URL_COMPONENTSW)) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    // A length of zero means the text is null-terminated; otherwise exactly that many characters
    // are taken.
    const WStringView url = length == 0 ? qvplatform::WideView(urlText) : WStringView(urlText, length);
    const size_t schemeEnd = url.find(u"://");
    if (schemeEnd == WStringView::npos || schemeEnd == 0) return FailWith(ERROR_INTERNET_UNRECOGNIZED_SCHEME, FALSE);
    WString scheme(url.substr(0, schemeEnd));
    for (char16_t& c : scheme) c = qvplatform::FoldCase(c);
    // A scheme other than http and https is still split. It keeps the unknown kind, and the
    // invalid port unless the URL names one.
    INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
    if (scheme == u"http") {
        kind = INTERNET_SCHEME_HTTP;
        port = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme == u"https") {
        kind = INTERNET_SCHEME_HTTPS;
        port = INTERNET_DEFAULT_HTTPS_PORT;
    }

    const size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of(u"/?#", authorityStart);
    if (authorityEnd == WStringView::npos) authorityEnd = url.size();
    const WStringView authority = url.substr(authorityStart, authorityEnd - authorityStart);
    size_t hostStart = authorityStart;
    size_t userStart = 0, userLength = 0, passwordStart = 0, passwordLength = 0;
    // The last '@' divides user from host, so an '@' within the password stays in the password.
    // The first ':' before it ends the user name.
    if (const size_t at = authority.rfind(u'@'); at != WStringView::npos) {
        const WStringView user = authority.substr(0, at);
        const size_t colon = user.find(u':');
        userStart = authorityStart;
        userLength = colon == WStringView::npos ? user.size() : colon;
        if (colon != WStringView::npos) {
            passwordStart = authorityStart + colon + 1;
            passwordLength = user.size() - colon - 1;
        }
        hostStart = authorityStart + at + 1;
    }
    size_t hostEnd = authorityEnd;
    // A port follows the last colon, outside the brackets of an IPv6 host.
    const WStringView hostAndPort = url.substr(hostStart, authorityEnd - hostStart);
    const size_t colon = hostAndPort.rfind(u':');
    const size_t bracket = hostAndPort.rfind(u']');
    // In "[::1]" the last colon lies before the bracket and belongs to the address; in "[::1]:80"
    // it lies after it and starts the port.
    if (colon != WStringView::npos && (bracket == WStringView::npos || colon > bracket)) {
        hostEnd = hostStart + colon;
        unsigned long value = 0;
        const WStringView digits = hostAndPort.substr(colon + 1);
        // An empty port, as in "host:", is refused. Five digits at most keep the value under
        // 100000, so the sum below cannot overflow before the range check.
        if (digits.empty() || digits.size() > 5) return FailWith(ERROR_INTERNET_INVALID_URL, FALSE);
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') return FailWith(ERROR_INTERNET_INVALID_URL, FALSE);
            value = value * 10 + (c - u'0');
        }
        if (value == 0 || value > 65535) return FailWith(ERROR_INTERNET_INVALID_URL, FALSE);
        port = static_cast<INTERNET_PORT>(value);
    }
    if (hostEnd == hostStart) return FailWith(ERROR_INTERNET_INVALID_URL, FALSE);
    size_t extraStart = url.find_first_of(u"?#", authorityEnd);
    if (extraStart == WStringView::npos) extraStart = url.size();

    bool fits = true;
    // The &= runs each call even after one has failed, so a single pass tells the caller the size
    // needed for all the buffers that are too small.
    fits &= GivePart(url, 0, schemeEnd, parts->lpszScheme, parts->dwSchemeLength);
    fits &= GivePart(url, hostStart, hostEnd - hostStart, parts->lpszHostName, parts->dwHostNameLength);
    fits &= GivePart(url, userStart, userLength, parts->lpszUserName, parts->dwUserNameLength);
    fits &= GivePart(url, passwordStart, passwordLength, parts->lpszPassword, parts->dwPasswordLength);
    fits &= GivePart(url, authorityEnd, extraStart - authorityEnd, parts->lpszUrlPath, parts->dwUrlPathLength);
    fits &= GivePart(url, extraStart, url.size() - extraStart, parts->lpszExtraInfo, parts->dwExtraInfoLength);
    parts->nScheme = kind;
    parts->nPort = port;
    return fits ? TRUE : FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
}

QV_EXTERN_C BOOL WINAPI DeleteUrlCacheEntryW(LPCWSTR url)
{
    if (!url) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // No cache is kept, so there is never an entry to delete.
    return FailWith(ERROR_FILE_NOT_FOUND, FALSE);
}
