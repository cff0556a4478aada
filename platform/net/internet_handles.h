// The handles of the internet calls (sessions, connections, requests): one
// table for the process, so that a closed or foreign value is refused
// instead of being followed, and closing a session closes what was opened
// through it.
#pragma once

#include <memory>
#include <string>

#include "platform/net.h"
#include "platform/net/http_transfer.h"

namespace qvplatform::net {

struct InternetObject {
    virtual ~InternetObject() = default;
};

// What a session keeps for the requests made through it.
struct Session : InternetObject {
    std::string agent;
    ProxyMode proxy = ProxyMode::Environment;
    std::string proxyName;
    std::string proxyBypass;
};

// A request with its answer: a URL of InternetOpenUrlW, or a WinHttp
// request once sent.
struct Request : InternetObject {
    RequestOptions options;
    std::unique_ptr<HttpTransfer> transfer;
};

HINTERNET AddInternetHandle(std::shared_ptr<InternetObject> object, HINTERNET parent);
std::shared_ptr<InternetObject> FindInternetObject(HINTERNET handle);
template <typename T>
std::shared_ptr<T> FindInternetHandle(HINTERNET handle)
{
    return std::dynamic_pointer_cast<T>(FindInternetObject(handle));
}
// Removes the handle and every handle opened through it; false when it was
// not in the table.
bool CloseInternetHandle(HINTERNET handle);

// Header lines "Name: value" separated by CR LF (length -1: up to the
// terminator), without empty lines.
std::vector<std::string> HeaderLines(LPCWSTR headers, DWORD length);

// Fills the options of a request from its session.
void ApplySession(const Session& session, RequestOptions& options);

// Reads as InternetReadFile does: fills the buffer or ends with the body.
BOOL ReadBody(HttpTransfer& transfer, LPVOID buffer, DWORD size, LPDWORD read, bool fill);

} // namespace qvplatform::net
