// The HTTP session calls: a session, a connection naming a server, and
// requests sent to it, read chunk by chunk.
#include <algorithm>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/net.h"
#include "platform/net/internet_handles.h"

using qvplatform::FailWith;
using namespace qvplatform::net;

namespace {

// Carries the WinHttp calls over to the shared handle table and HttpTransfer. A session holds the
// agent and proxy, a connection adds host and port, and opening a request merges both into options
// with a complete URL. The transfer is created only by WinHttpSendRequest, and
// WinHttpReceiveResponse must succeed before data can be queried or read. The calls block the
// caller's thread, and failures leave their code in the last error.
struct HttpSession : Session {};

struct Connection : InternetObject {
    // Shared ownership keeps the session's settings readable for a call that still holds the
    // connection after the session's handle was closed.
    std::shared_ptr<HttpSession> session;
    std::string host;
    // The invalid port number means "the default of the scheme"; it is resolved in
    // WinHttpOpenRequest, since only the request knows whether it is secure.
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

struct HttpRequest : Request {
    // Set once the final headers are in. The query and read calls test it before they dereference
    // `transfer`, so it must never be true without one.
    bool received = false;
};

// The typed lookup gives null both for an unknown value and for a handle of another kind. The
// second, untyped lookup tells them apart: a session's handle gives the incorrect type error, a
// closed one the invalid handle error.
std::shared_ptr<HttpRequest> FindRequest(HINTERNET handle)
{
    auto request = FindInternetHandle<HttpRequest>(handle);
    if (!request) {
        SetLastError(FindInternetObject(handle) ? ERROR_WINHTTP_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    }
    return request;
}

} // namespace

QV_EXTERN_C HINTERNET WINAPI WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR bypass,
                                         DWORD flags)
{
    if (flags & WINHTTP_FLAG_ASYNC) return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
    auto session = std::make_shared<HttpSession>();
    session->agent = qvplatform::ToUtf8(qvplatform::WideView(agent));
    switch (accessType) {
    case WINHTTP_ACCESS_TYPE_DEFAULT_PROXY:
    case WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY: session->proxy = ProxyMode::Environment; break;
    case WINHTTP_ACCESS_TYPE_NO_PROXY: session->proxy = ProxyMode::Direct; break;
    // Only this access type reads `proxy` and `bypass`; the others ignore them. A missing proxy
    // name is refused before a handle exists, so nothing has to be undone.
    case WINHTTP_ACCESS_TYPE_NAMED_PROXY:
        if (!proxy || !*proxy) return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
        session->proxy = ProxyMode::Named;
        session->proxyName = qvplatform::ToUtf8(qvplatform::WideView(proxy));
        session->proxyBypass = qvplatform::ToUtf8(qvplatform::WideView(bypass));
        break;
    default: return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
    }
    return AddInternetHandle(std::move(session), nullptr);
}

QV_EXTERN_C HINTERNET WINAPI WinHttpConnect(HINTERNET sessionHandle, LPCWSTR server, INTERNET_PORT port,
                                            DWORD /*reserved*/)
{
    auto session = FindInternetHandle<HttpSession>(sessionHandle);
    if (!session) return FailWith(ERROR_INVALID_HANDLE, HINTERNET{nullptr});
    const std::string host = qvplatform::ToUtf8(qvplatform::WideView(server));
    // A host name is all the connection takes: a scheme, a path or a
    // port written into it would change where the request goes.
    if (host.empty() || host.find_first_of("/?#@ \\") != std::string::npos) {
        return FailWith(ERROR_WINHTTP_INVALID_URL, HINTERNET{nullptr});
    }
    auto connection = std::make_shared<Connection>();
    connection->session = std::move(session);
    connection->host = host;
    connection->port = port;
    // Recording the session as parent makes closing the session remove this connection and,
    // through it, its requests.
    return AddInternetHandle(std::move(connection), sessionHandle);
}

QV_EXTERN_C HINTERNET WINAPI WinHttpOpenRequest(HINTERNET connectHandle, LPCWSTR verb, LPCWSTR object,
                                                LPCWSTR /*version*/, LPCWSTR referrer, LPCWSTR* /*acceptTypes*/,
                                                DWORD flags)
{
    const auto connection = FindInternetHandle<Connection>(connectHandle);
    if (!connection) return FailWith(ERROR_INVALID_HANDLE, HINTERNET{nullptr});
    auto request = std::make_shared<HttpRequest>();
    ApplySession(*connection->session, request->options);
    request->options.verb = verb && *verb ? qvplatform::ToUtf8(qvplatform::WideView(verb)) : "GET";
    // The comparison is case-sensitive, so "get" is refused.
    if (request->options.verb != "GET" && request->options.verb != "HEAD" && request->options.verb != "POST") {
        return FailWith(ERROR_INVALID_PARAMETER, HINTERNET{nullptr});
    }
    std::string path = object && *object ? qvplatform::ToUtf8(qvplatform::WideView(object)) : "/";
    // The path is appended straight to the host or port, so "a/b" must become "/a/b" to stay
    // separate from them.
    if (path[0] != '/') path.insert(path.begin(), '/');
    const bool secure = (flags & WINHTTP_FLAG_SECURE) != 0;
    const INTERNET_PORT standard = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    const INTERNET_PORT port = connection->port == INTERNET_INVALID_PORT_NUMBER ? standard : connection->port;
    const bool ipv6 = connection->host.find(':') != std::string::npos && connection->host[0] != '[';
    request->options.url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" : "") + connection->host +
                           (ipv6 ? "]" : "") + (port == standard ? "" : ":" + std::to_string(port)) + path;
    request->options.noCache = (flags & WINHTTP_FLAG_REFRESH) != 0;
    if (referrer && *referrer) {
        request->options.headers.push_back("Referer: " + qvplatform::ToUtf8(qvplatform::WideView(referrer)));
    }
    return AddInternetHandle(std::move(request), connectHandle);
}

QV_EXTERN_C BOOL WINAPI WinHttpSendRequest(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                                           DWORD optionalLength, DWORD /*totalLength*/, DWORD_PTR /*context*/)
{
    const auto request = FindRequest(handle);
    if (!request) return FALSE;
    // A request is sent once. The transfer stays in place even when sending fails, so a second
    // attempt on the same handle ends here too and needs a new request.
    if (request->transfer) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE, FALSE);
    // These lines are added after a Referer set when the request was opened; they do not replace
    // it.
    for (std::string& line : HeaderLines(headers, headersLength)) request->options.headers.push_back(std::move(line));
    if (optional && optionalLength > 0) {
        request->options.postData.assign(static_cast<const char*>(optional), optionalLength);
    }
    // The transfer takes its own copy of the options, so headers and body must be complete before
    // this point; later changes to `options` would not reach it.
    request->transfer = std::make_unique<HttpTransfer>(request->options);
    // Waiting until the request has gone out makes connection and certificate failures show up in
    // this call instead of in WinHttpReceiveResponse.
    if (!request->transfer->Start() || !request->transfer->WaitForSent()) {
        return FailWith(InternetErrorCode(request->transfer->Error()), FALSE);
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI WinHttpReceiveResponse(HINTERNET handle, LPVOID /*reserved*/)
{
    const auto request = FindRequest(handle);
    if (!request) return FALSE;
    if (!request->transfer) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE, FALSE);
    if (!request->transfer->WaitForHeaders()) return FailWith(InternetErrorCode(request->transfer->Error()), FALSE);
    request->received = true;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI WinHttpQueryDataAvailable(HINTERNET handle, LPDWORD available)
{
    const auto request = FindRequest(handle);
    if (!request) return FALSE;
    if (!request->received) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE, FALSE);
    HttpTransfer& transfer = *request->transfer;
    // Blocks until at least one byte waits or the body ends, so a count of 0 returned with TRUE
    // means the end of the body, not "nothing yet".
    transfer.WaitForBody(1);
    const DWORD count = static_cast<DWORD>(std::min<size_t>(transfer.Waiting(), 0xFFFFFFFFu));
    if (available) *available = count;
    // Bytes that arrived before a failure are still announced; the error comes out only when none
    // are left to read.
    if (count == 0 && transfer.Error() != TransferError::None) {
        return FailWith(InternetErrorCode(transfer.Error()), FALSE);
    }
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI WinHttpReadData(HINTERNET handle, LPVOID buffer, DWORD size, LPDWORD read)
{
    const auto request = FindRequest(handle);
    if (!request) return FALSE;
    if (!request->received) return FailWith(ERROR_WINHTTP_INCORRECT_HANDLE_STATE, FALSE);
    // Without filling, the read returns as soon as some bytes are there, so fewer than `size` does
    // not mean the body has ended.
    return ReadBody(*request->transfer, buffer, size, read, false);
}

QV_EXTERN_C BOOL WINAPI WinHttpCloseHandle(HINTERNET handle)
{
    // Handles opened under this one go with it, so closing one of them afterwards fails with the
    // invalid handle error.
    return CloseInternetHandle(handle) ? TRUE : FailWith(ERROR_INVALID_HANDLE, FALSE);
}

QV_EXTERN_C BOOL WINAPI WinHttpCrackUrl(LPCWSTR url, DWORD length, DWORD flags, URL_COMPONENTS* parts)
{
    return InternetCrackUrlW(url, length, flags, parts);
}
