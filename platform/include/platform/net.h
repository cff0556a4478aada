// The HTTP client calls: the internet session calls (Internet...), the
// HTTP session calls (WinHttp...) and the URL download (URLDownloadToFileW),
// all over one client. What they have in common:
// - http and https only; any other scheme fails.
// - Certificates and host names are always checked, against the system's
//   store (or the bundle that the environment variable QV_CA_FILE names).
// - At most 10 redirects are followed, and never from https to http.
// - 30 s to connect; a server that sends nothing for 60 s fails the call
//   (testing.h lowers both). The caller is never held longer than that.
// - An answer with status 400 or more fails; its body is never handed out.
// - The preconfigured proxy is the environment's (http_proxy, https_proxy,
//   no_proxy). There is no cache: every request goes to the server.
// Calls block their thread until they are done; there is no asynchronous
// mode. Handles belong to the thread that uses them.
#pragma once

#include "platform/com.h"

typedef LPVOID HINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

// InternetOpenW access types.
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

// InternetOpenUrlW flags. Without a cache, RELOAD and the cache flags change
// nothing but the request's headers (the server and proxies are asked not
// to answer from a cache); NO_AUTO_REDIRECT stops at the first redirect,
// which then fails.
#define INTERNET_FLAG_RELOAD 0x80000000
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100
#define INTERNET_FLAG_SECURE 0x00800000
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000
#define INTERNET_FLAG_ASYNC 0x10000000

// Failures of the calls, as GetLastError answers them.
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_EXTENDED_ERROR 12003L // the server answered with a failure status
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037L
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038L
#define ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR 12040L
#define ERROR_INTERNET_INVALID_CA 12045L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_REDIRECT_FAILED 12156L

#define ERROR_WINHTTP_TIMEOUT ERROR_INTERNET_TIMEOUT
#define ERROR_WINHTTP_INVALID_URL ERROR_INTERNET_INVALID_URL
#define ERROR_WINHTTP_UNRECOGNIZED_SCHEME ERROR_INTERNET_UNRECOGNIZED_SCHEME
#define ERROR_WINHTTP_NAME_NOT_RESOLVED ERROR_INTERNET_NAME_NOT_RESOLVED
#define ERROR_WINHTTP_OPERATION_CANCELLED ERROR_INTERNET_OPERATION_CANCELLED
#define ERROR_WINHTTP_INCORRECT_HANDLE_TYPE ERROR_INTERNET_INCORRECT_HANDLE_TYPE
#define ERROR_WINHTTP_INCORRECT_HANDLE_STATE ERROR_INTERNET_INCORRECT_HANDLE_STATE
#define ERROR_WINHTTP_CANNOT_CONNECT ERROR_INTERNET_CANNOT_CONNECT
#define ERROR_WINHTTP_CONNECTION_ERROR ERROR_INTERNET_CONNECTION_ABORTED
#define ERROR_WINHTTP_REDIRECT_FAILED ERROR_HTTP_REDIRECT_FAILED
#define ERROR_WINHTTP_SECURE_CERT_DATE_INVALID ERROR_INTERNET_SEC_CERT_DATE_INVALID
#define ERROR_WINHTTP_SECURE_CERT_CN_INVALID ERROR_INTERNET_SEC_CERT_CN_INVALID
#define ERROR_WINHTTP_SECURE_INVALID_CA ERROR_INTERNET_INVALID_CA
#define ERROR_WINHTTP_SECURE_FAILURE 12175L

// The parts of a URL (InternetCrackUrlW, WinHttpCrackUrl). For each part:
// a buffer with its capacity in units receives a terminated copy (the
// length becomes the units without the terminator); a null pointer with a
// nonzero length receives a pointer into the URL and the part's length; a
// zero length asks for nothing. The extra information is the query and the
// fragment, with their "?" or "#".
typedef int INTERNET_SCHEME;
#define INTERNET_SCHEME_UNKNOWN (-1)
#define INTERNET_SCHEME_HTTP 3
#define INTERNET_SCHEME_HTTPS 4

typedef struct {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
} URL_COMPONENTSW, URL_COMPONENTS;

// WinHttpOpen access types and the null arguments of the HTTP session calls.
#define WINHTTP_ACCESS_TYPE_DEFAULT_PROXY 0
#define WINHTTP_ACCESS_TYPE_NO_PROXY 1
#define WINHTTP_ACCESS_TYPE_NAMED_PROXY 3
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#define WINHTTP_NO_PROXY_NAME nullptr
#define WINHTTP_NO_PROXY_BYPASS nullptr
#define WINHTTP_NO_REFERER nullptr
#define WINHTTP_DEFAULT_ACCEPT_TYPES nullptr
#define WINHTTP_NO_ADDITIONAL_HEADERS nullptr
#define WINHTTP_NO_REQUEST_DATA nullptr
#define WINHTTP_FLAG_ASYNC 0x10000000
#define WINHTTP_FLAG_SECURE 0x00800000
#define WINHTTP_FLAG_REFRESH 0x00000100

// URLDownloadToFileW results beyond S_OK and E_ABORT (a callback's failure
// answer stops the download).
#define INET_E_INVALID_URL ((HRESULT)0x800C0002L)
#define INET_E_CANNOT_CONNECT ((HRESULT)0x800C0004L)
#define INET_E_RESOURCE_NOT_FOUND ((HRESULT)0x800C0005L)
#define INET_E_DOWNLOAD_FAILURE ((HRESULT)0x800C0008L)
#define INET_E_CONNECTION_TIMEOUT ((HRESULT)0x800C000BL)
#define INET_E_UNKNOWN_PROTOCOL ((HRESULT)0x800C000DL)
#define INET_E_SECURITY_PROBLEM ((HRESULT)0x800C000EL)
#define INET_E_REDIRECT_FAILED ((HRESULT)0x800C0014L)
#define INET_E_INVALID_CERTIFICATE ((HRESULT)0x800C0019L)

QV_EXTERN_C_BEGIN

// ERROR_SUCCESS: there is nothing to dial.
QVPLATFORM_API DWORD WINAPI InternetAttemptConnect(DWORD reserved);
// A session. INTERNET_OPEN_TYPE_PROXY uses `proxy` ("host:port"), with
// `bypass` the hosts reached directly; INTERNET_FLAG_ASYNC is refused.
QVPLATFORM_API HINTERNET WINAPI InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy,
                                              LPCWSTR bypass, DWORD flags);
// Sends a GET for the URL (with the extra header lines, "Name: value"
// separated by CR LF; length -1 for a terminated text) and waits for the
// answer's headers: null, with the failure in GetLastError, when the request
// failed or the answer's status is 400 or more.
QVPLATFORM_API HINTERNET WINAPI InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers,
                                                 DWORD headersLength, DWORD flags, DWORD_PTR context);
// Fills the buffer: returns when `size` bytes were read or the body has
// ended (then *read may be less, and 0 once everything was read). A body
// that breaks off, or a server silent past the limit, fails the call; the
// bytes read before that stay in the buffer, counted in *read.
QVPLATFORM_API BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD size, LPDWORD read);
// Waits until some of the body is there (or it ended) and answers how much.
QVPLATFORM_API BOOL WINAPI InternetQueryDataAvailable(HINTERNET file, LPDWORD available, DWORD flags,
                                                      DWORD_PTR context);
// Closes a session or a URL handle; closing a session closes its URLs.
QVPLATFORM_API BOOL WINAPI InternetCloseHandle(HINTERNET handle);
QVPLATFORM_API BOOL WINAPI InternetCrackUrlW(LPCWSTR url, DWORD length, DWORD flags, URL_COMPONENTSW* parts);
// There is no cache: FALSE with ERROR_FILE_NOT_FOUND, as for a URL that was
// never cached.
QVPLATFORM_API BOOL WINAPI DeleteUrlCacheEntryW(LPCWSTR url);

QVPLATFORM_API HINTERNET WINAPI WinHttpOpen(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR bypass,
                                            DWORD flags);
// Names the server; nothing is sent until a request is.
QVPLATFORM_API HINTERNET WINAPI WinHttpConnect(HINTERNET session, LPCWSTR server, INTERNET_PORT port,
                                               DWORD reserved);
// A request for `object` (path and query; null is "/") with the verb GET,
// HEAD or POST (null is GET); WINHTTP_FLAG_SECURE makes it https.
QVPLATFORM_API HINTERNET WINAPI WinHttpOpenRequest(HINTERNET connect, LPCWSTR verb, LPCWSTR object,
                                                   LPCWSTR version, LPCWSTR referrer, LPCWSTR* acceptTypes,
                                                   DWORD flags);
// Starts the request, with the extra header lines and, for POST, the data.
QVPLATFORM_API BOOL WINAPI WinHttpSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                                              LPVOID optional, DWORD optionalLength, DWORD totalLength,
                                              DWORD_PTR context);
// Waits for the answer's headers; fails as InternetOpenUrlW does.
QVPLATFORM_API BOOL WINAPI WinHttpReceiveResponse(HINTERNET request, LPVOID reserved);
QVPLATFORM_API BOOL WINAPI WinHttpQueryDataAvailable(HINTERNET request, LPDWORD available);
// Reads what is there, at most `size` bytes, waiting only when nothing is.
QVPLATFORM_API BOOL WINAPI WinHttpReadData(HINTERNET request, LPVOID buffer, DWORD size, LPDWORD read);
QVPLATFORM_API BOOL WINAPI WinHttpCloseHandle(HINTERNET handle);
// As InternetCrackUrlW; nScheme is given in the internet session calls'
// numbering.
QVPLATFORM_API BOOL WINAPI WinHttpCrackUrl(LPCWSTR url, DWORD length, DWORD flags, URL_COMPONENTS* parts);

// Downloads the URL into the file `target`. The body is written under a
// temporary name in the target's folder, owner-only, and takes the target's
// name only when it arrived whole: a failed or stopped download leaves no
// file, and an older file of that name stays as it was. The callback (may
// be null) hears OnStartBinding, then OnProgress with BINDSTATUS_... at
// least every 100 ms while the download runs (also while the server is
// silent), then OnStopBinding; a failure answer of OnProgress stops the
// download with E_ABORT. `caller` must be null; `reserved` 0.
QVPLATFORM_API HRESULT WINAPI URLDownloadToFileW(IUnknown* caller, LPCWSTR url, LPCWSTR target, DWORD reserved,
                                                 IBindStatusCallback* callback);

QV_EXTERN_C_END
