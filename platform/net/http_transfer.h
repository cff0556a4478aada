// One HTTP request and its answer, over libcurl, driven from the caller's
// thread: every call that waits runs the transfer in steps of at most
// 100 ms, so that a caller can be told of progress while a server is silent,
// and fails at the connect or silence limit instead of waiting longer. The
// rules shared by all the client calls (checked certificates, redirects,
// failure statuses, the proxy) are set here once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace qvplatform::net {

enum class ProxyMode { Environment, Direct, Named };

struct RequestOptions {
    std::string url; // absolute, UTF-8
    std::string agent;
    std::string verb = "GET"; // GET, HEAD or POST
    std::string postData;
    std::vector<std::string> headers; // "Name: value"
    ProxyMode proxy = ProxyMode::Environment;
    std::string proxyName;
    std::string proxyBypass;
    bool followRedirects = true;
    bool noCache = false;
};

enum class TransferError {
    None,
    InvalidUrl,
    UnknownScheme,
    NameNotResolved,
    CannotConnect,
    Timeout,
    CertificateAuthority,
    CertificateName,
    CertificateDate,
    TooManyRedirects,
    SecureToPlain,
    RedirectRefused,
    FailureStatus,
    ConnectionBroken,
    Cancelled,
    Internal,
};

// The error as the internet calls' GetLastError code, and as a download's
// result.
DWORD InternetErrorCode(TransferError error);
HRESULT DownloadResult(TransferError error);

class HttpTransfer {
public:
    explicit HttpTransfer(RequestOptions options);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Sends the request; false (Error() set) when it cannot be made.
    bool Start();
    // Runs until the final answer's headers are in: true for an answer
    // whose body can be read, false when the request failed.
    bool WaitForHeaders();
    // Runs until the request has gone out (connected, and for https the
    // server's certificate accepted): false when it could not be sent.
    bool WaitForSent();
    // Runs until `wanted` bytes of the body are waiting or the body ended.
    // False when the transfer failed first (what did arrive still waits).
    bool WaitForBody(size_t wanted);
    // Takes up to `size` waiting bytes.
    size_t Take(void* buffer, size_t size);
    size_t Waiting() const { return body_.size() - taken_; }

    // One step: runs the transfer, waiting at most `waitMs` for the server.
    // False once the transfer has ended (finished or failed).
    bool Step(int waitMs);
    void Cancel();

    bool Ended() const { return ended_; }
    bool HeadersIn() const { return headersIn_; }
    TransferError Error() const { return error_; }
    long Status() const { return status_; }
    // The body's length from its headers, -1 when not given.
    int64_t ContentLength() const;
    uint64_t Received() const { return received_; }

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    void HeaderLine(std::string_view line);
    void Finish(int curlCode);
    void Fail(TransferError error);

    RequestOptions options_;
    void* easy_ = nullptr;  // CURL*
    void* multi_ = nullptr; // CURLM*
    void* headerList_ = nullptr; // curl_slist*
    std::string connectTo_;
    void* connectToList_ = nullptr;
    std::string body_;
    size_t taken_ = 0;
    uint64_t received_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool headersIn_ = false;
    bool anyHeader_ = false;
    bool blockHasLocation_ = false;
    long status_ = 0;
    TransferError error_ = TransferError::None;
    std::chrono::steady_clock::time_point lastActivity_;
};

// The limits, as the test controls left them.
int ConnectLimitMs();
int SilenceLimitMs();

} // namespace qvplatform::net
