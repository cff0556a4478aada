// The HTTP client under the internet calls: one libcurl easy handle per
// request, run through a multi handle so that the caller's thread decides
// how long each step may wait.
#include "platform/net/http_transfer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>
#include <strings.h>

#include "platform/net.h"
#include "platform/testing.h"

namespace qvplatform::net {

namespace {

// Default limits in milliseconds: 30 seconds to connect and 60 seconds without a received byte. As
// the connect limit is the shorter, a host that never answers is normally ended by libcurl's
// connect timeout before Step sees the silence limit pass.
constexpr int kConnectLimitMs = 30'000;
constexpr int kSilenceLimitMs = 60'000;
// libcurl follows up to ten redirects; the eleventh ends the transfer with
// CURLE_TOO_MANY_REDIRECTS, which Finish turns into TooManyRedirects.
constexpr long kMostRedirects = 10;

// The certificate verdicts of the TLS library that libcurl reports.
constexpr long kVerifyOk = 0;
constexpr long kVerifyUnspecified = 1;
constexpr long kVerifyNotYetValid = 9;
constexpr long kVerifyExpired = 10;
constexpr long kVerifyHostMismatch = 62;
constexpr long kVerifyAddressMismatch = 64;

// Process-wide settings, atomic because the exported setters at the end may run on a different
// thread from the one stepping a transfer.
std::atomic<int> g_connectLimitMs{kConnectLimitMs};
std::atomic<int> g_silenceLimitMs{kSilenceLimitMs};
// Zero means no redirection; another value is the local port that Start uses in place of 443 on
// 127.0.0.1.
std::atomic<int> g_securePortRedirect{0};

void InitialiseCurlOnce()
{
    // Global initialisation has to come before other libcurl use and is not thread-safe in all
    // libcurl builds, so call_once makes concurrent first requests wait for a single run.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    // The size test comes first because a header line from libcurl is not null-terminated, and a
    // shorter text must not be read past its end. Case is ignored since servers may send
    // "Location:" or "location:".
    return text.size() >= start.size() && strncasecmp(text.data(), start.data(), start.size()) == 0;
}

CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }
CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

} // namespace

int ConnectLimitMs() { return g_connectLimitMs.load(); }
int SilenceLimitMs() { return g_silenceLimitMs.load(); }

// Gives the WinINet error for a transfer's outcome. TooManyRedirects and RedirectRefused share one
// code, so a caller that needs to tell them apart must look at the TransferError itself.
DWORD InternetErrorCode(TransferError error)
{
    switch (error) {
    case TransferError::None: return ERROR_SUCCESS;
    case TransferError::InvalidUrl: return ERROR_INTERNET_INVALID_URL;
    case TransferError::UnknownScheme: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case TransferError::NameNotResolved: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case TransferError::CannotConnect: return ERROR_INTERNET_CANNOT_CONNECT;
    case TransferError::Timeout: return ERROR_INTERNET_TIMEOUT;
    case TransferError::CertificateAuthority: return ERROR_INTERNET_INVALID_CA;
    case TransferError::CertificateName: return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case TransferError::CertificateDate: return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case TransferError::TooManyRedirects: return ERROR_HTTP_REDIRECT_FAILED;
    case TransferError::SecureToPlain: return ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
    case TransferError::RedirectRefused: return ERROR_HTTP_REDIRECT_FAILED;
    case TransferError::FailureStatus: return ERROR_INTERNET_EXTENDED_ERROR;
    case TransferError::ConnectionBroken: return ERROR_INTERNET_CONNECTION_RESET;
    case TransferError::Cancelled: return ERROR_INTERNET_OPERATION_CANCELLED;
    case TransferError::Internal: return ERROR_INTERNET_INTERNAL_ERROR;
    }
    // Reached when the value matches no enumerator; leaving out a default label lets the compiler
    // warn if a new enumerator is not mapped.
    return ERROR_INTERNET_INTERNAL_ERROR;
}

// The same outcomes as URL download results, in coarser groups: the three certificate errors
// become one, and an unresolved name counts as a failed connection.
HRESULT DownloadResult(TransferError error)
{
    switch (error) {
    case TransferError::None: return S_OK;
    case TransferError::InvalidUrl: return INET_E_INVALID_URL;
    case TransferError::UnknownScheme: return INET_E_UNKNOWN_PROTOCOL;
    case TransferError::NameNotResolved:
    case TransferError::CannotConnect: return INET_E_CANNOT_CONNECT;
    case TransferError::Timeout: return INET_E_CONNECTION_TIMEOUT;
    case TransferError::CertificateAuthority:
    case TransferError::CertificateName:
    case TransferError::CertificateDate: return INET_E_INVALID_CERTIFICATE;
    case TransferError::SecureToPlain: return INET_E_SECURITY_PROBLEM;
    case TransferError::TooManyRedirects:
    case TransferError::RedirectRefused: return INET_E_REDIRECT_FAILED;
    case TransferError::FailureStatus: return INET_E_RESOURCE_NOT_FOUND;
    case TransferError::Cancelled: return E_ABORT;
    case TransferError::ConnectionBroken:
    case TransferError::Internal: return INET_E_DOWNLOAD_FAILURE;
    }
    return INET_E_DOWNLOAD_FAILURE;
}

HttpTransfer::HttpTransfer(RequestOptions options) : options_(std::move(options)) {}

HttpTransfer::~HttpTransfer()
{
    // The easy handle leaves the multi handle before either is cleaned up, as libcurl requires.
    // The lists are freed last because libcurl keeps pointers to them and does not copy them.
    if (multi_ && easy_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
    if (easy_) curl_easy_cleanup(Easy(easy_));
    if (multi_) curl_multi_cleanup(Multi(multi_));
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    curl_slist_free_all(static_cast<curl_slist*>(connectToList_));
}

// Checks the URL, sets up both handles and takes a first step without waiting. True means that the
// transfer is under way or has already ended well; false means that error_ holds the reason.
bool HttpTransfer::Start()
{
    InitialiseCurlOnce();
    started_ = true;
    // The silence clock starts here, so the time spent resolving and connecting counts towards it
    // as well.
    lastActivity_ = std::chrono::steady_clock::now();

    // The URL is checked before anything is sent: only absolute http and
    // https URLs with a host go out.
    CURLU* parsed = curl_url();
    if (!parsed) {
        Fail(TransferError::Internal);
        return false;
    }
    const CURLUcode parseCode = curl_url_set(parsed, CURLUPART_URL, options_.url.c_str(), 0);
    char* scheme = nullptr;
    char* host = nullptr;
    if (parseCode == CURLUE_OK) {
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(parsed, CURLUPART_HOST, &host, 0);
    }
    // The scheme is copied and the host tested before curl_free releases the strings they came
    // from.
    const std::string schemeText = scheme ? scheme : "";
    const bool hasHost = host && *host;
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    if (parseCode == CURLUE_UNSUPPORTED_SCHEME || (parseCode == CURLUE_OK && schemeText != "http" &&
                                                   schemeText != "https")) {
        Fail(TransferError::UnknownScheme);
        return false;
    }
    if (parseCode != CURLUE_OK || !hasHost || options_.url.find_first_of(" \r\n\t") != std::string::npos) {
        Fail(TransferError::InvalidUrl);
        return false;
    }
    const bool secure = schemeText == "https";

    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!easy_ || !multi_) {
        Fail(TransferError::Internal);
        return false;
    }
    CURL* easy = Easy(easy_);
    curl_easy_setopt(easy, CURLOPT_URL, options_.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request never continues in the clear.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options_.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMostRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectLimitMs()));
    // Both checks are needed: the first verifies the certificate chain, the second that the
    // certificate was issued for the host in the URL.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A bundle named in the environment replaces the default authorities. The directory is cleared
    // too, or certificates found there would still be accepted beside the bundle.
    if (const char* bundle = getenv("QV_CA_FILE"); bundle && *bundle) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    if (!options_.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, options_.agent.c_str());
    switch (options_.proxy) {
    case ProxyMode::Environment: break; // libcurl reads http_proxy, https_proxy and no_proxy
    case ProxyMode::Direct: curl_easy_setopt(easy, CURLOPT_PROXY, ""); break;
    case ProxyMode::Named:
        curl_easy_setopt(easy, CURLOPT_PROXY, options_.proxyName.c_str());
        if (!options_.proxyBypass.empty()) curl_easy_setopt(easy, CURLOPT_NOPROXY, options_.proxyBypass.c_str());
        break;
    }
    // Keeps a proxy's reply to CONNECT away from OnHeader, where its status line and blank line
    // would be read as a block of the server's answer.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_slist* list = nullptr;
    for (const std::string& header : options_.headers) list = curl_slist_append(list, header.c_str());
    if (options_.noCache) {
        list = curl_slist_append(list, "Cache-Control: no-cache");
        list = curl_slist_append(list, "Pragma: no-cache");
    }
    // Stored in the object because the list must outlive the transfer; the destructor frees it.
    headerList_ = list;
    if (list) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (const int port = g_securePortRedirect.load(); port != 0) {
        connectTo_ = "127.0.0.1:443:127.0.0.1:" + std::to_string(port);
        connectToList_ = curl_slist_append(nullptr, connectTo_.c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectToList_);
    }

    // HEAD must be declared to libcurl, which would otherwise wait for a body that never comes. A
    // verb other than these two leaves libcurl's default, GET.
    if (options_.verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (options_.verb == "POST") {
        // The size has to be set before the data: COPYPOSTFIELDS copies at once, and without a
        // size it would stop at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options_.postData.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, options_.postData.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    // libcurl keeps this pointer for both callbacks, so the object must stay at the same address
    // while the handle lives.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK) {
        Fail(TransferError::Internal);
        return false;
    }
    // Step returns false for a transfer that has ended, even a successful one, so a short answer
    // completed in this first step is recognised by its lack of an error.
    return Step(0) || error_ == TransferError::None;
}

// libcurl calls this once for each complete header line, from inside curl_multi_perform. Returning
// 0 for a non-empty line makes libcurl abort, after which Finish keeps the error already set.
size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    transfer->lastActivity_ = std::chrono::steady_clock::now();
    transfer->HeaderLine(std::string_view(data, bytes));
    // A failure status ends the transfer here: its body is never read.
    return transfer->error_ == TransferError::None ? bytes : 0;
}

void HttpTransfer::HeaderLine(std::string_view line)
{
    anyHeader_ = true;
    if (StartsWithNoCase(line, "HTTP/")) {
        // Each status line opens a new block, so a Location from an earlier redirect does not
        // carry over to the next answer.
        blockHasLocation_ = false;
        return;
    }
    if (StartsWithNoCase(line, "location:")) {
        blockHasLocation_ = true;
        return;
    }
    if (line != "\r\n" && line != "\n") return;
    // The end of one answer's headers: the final answer unless it is an
    // interim one or a redirect that will be followed.
    long code = 0;
    curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &code);
    status_ = code;
    // The error is set directly and not through Fail, which would remove the handle from the multi
    // handle; libcurl does not allow that inside a callback.
    if (code >= 400) {
        error_ = TransferError::FailureStatus;
        return;
    }
    // A 302 with a Location is not the answer, even when redirects are off, but a 304 without one
    // is. A 100 is passed over as interim.
    const bool redirect = code >= 300 && code < 400 && blockHasLocation_;
    if (code >= 200 && !redirect) headersIn_ = true;
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<HttpTransfer*>(self);
    const size_t bytes = size * count;
    transfer->lastActivity_ = std::chrono::steady_clock::now();
    // The bodies of redirects and interim answers are not the answer.
    if (!transfer->headersIn_) return bytes;
    // Once the caller has taken the whole buffer it is reused from the start: with 4096 of 4096
    // bytes taken, a new piece of 1000 leaves body_ at 1000 and taken_ at 0. If 3000 were taken,
    // the piece is appended and taken_ stays valid.
    if (transfer->taken_ > 0 && transfer->taken_ == transfer->body_.size()) {
        transfer->body_.clear();
        transfer->taken_ = 0;
    }
    transfer->body_.append(data, bytes);
    transfer->received_ += bytes;
    return bytes;
}

// Drives the transfer on the caller's thread, blocking for at most about waitMs in the poll.
// Returns true while the transfer is still going; the callbacks run inside this call.
bool HttpTransfer::Step(int waitMs)
{
    if (ended_ || !multi_) return false;
    CURLM* multi = Multi(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    if (running > 0 && waitMs > 0) {
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        // The poll just reports that something is ready; this second pass does the reading and
        // writing.
        curl_multi_perform(multi, &running);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) Finish(message->data.result);
    }
    // Tested after the transfer has run, so data that arrived while the caller was away between
    // steps renews lastActivity_ before the silence is measured.
    if (!ended_ && std::chrono::steady_clock::now() - lastActivity_ > std::chrono::milliseconds(SilenceLimitMs())) {
        Fail(TransferError::Timeout);
    }
    return !ended_;
}

void HttpTransfer::Finish(int curlCode)
{
    ended_ = true;
    if (error_ != TransferError::None) return; // set by a callback
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
        // libcurl is content but no final answer came. A 302 with a Location and redirects turned
        // off ends here as RedirectRefused; a status outside 300 to 399 becomes ConnectionBroken.
        if (!headersIn_) error_ = status_ >= 300 && status_ < 400 ? TransferError::RedirectRefused
                                                                  : TransferError::ConnectionBroken;
        break;
    case CURLE_UNSUPPORTED_PROTOCOL: error_ = TransferError::SecureToPlain; break;
    case CURLE_URL_MALFORMAT: error_ = TransferError::InvalidUrl; break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: error_ = TransferError::NameNotResolved; break;
    case CURLE_COULDNT_CONNECT: error_ = TransferError::CannotConnect; break;
    case CURLE_OPERATION_TIMEDOUT: error_ = TransferError::Timeout; break;
    case CURLE_TOO_MANY_REDIRECTS: error_ = TransferError::TooManyRedirects; break;
    case CURLE_PEER_FAILED_VERIFICATION: {
        // A chain that was not trusted has the TLS library's verdict; the
        // name is checked after the chain, by libcurl, which reports no
        // verdict of its own (unspecified) or the library's name verdicts.
        long verify = kVerifyOk;
        curl_easy_getinfo(Easy(easy_), CURLINFO_SSL_VERIFYRESULT, &verify);
        if (verify == kVerifyOk || verify == kVerifyUnspecified || verify == kVerifyHostMismatch ||
            verify == kVerifyAddressMismatch) {
            error_ = TransferError::CertificateName;
        } else if (verify == kVerifyExpired || verify == kVerifyNotYetValid) {
            error_ = TransferError::CertificateDate;
        } else {
            error_ = TransferError::CertificateAuthority;
        }
        break;
    }
    case CURLE_SSL_CACERT_BADFILE: error_ = TransferError::CertificateAuthority; break;
    case CURLE_ABORTED_BY_CALLBACK: error_ = TransferError::Cancelled; break;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT: error_ = TransferError::Internal; break;
    default: error_ = TransferError::ConnectionBroken; break;
    }
}

// Ends the transfer from outside the callbacks. A failure recorded before the end is kept if the
// transfer has already ended, and taking the handle out stops further network work.
void HttpTransfer::Fail(TransferError error)
{
    if (!ended_ || error_ == TransferError::None) error_ = error;
    ended_ = true;
    if (multi_ && easy_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
}

void HttpTransfer::Cancel()
{
    // A finished transfer keeps its result. Because Fail touches the libcurl handles, this must
    // not run while another thread is inside Step.
    if (!ended_) Fail(TransferError::Cancelled);
}

bool HttpTransfer::WaitForHeaders()
{
    if (!started_) return false;
    while (!headersIn_ && Step(100)) {
    }
    // The flag is returned and not Step's result, because a short answer can deliver its headers
    // and end within the same step.
    return headersIn_;
}

bool HttpTransfer::WaitForSent()
{
    if (!started_) return false;
    // A received header proves that the request went out; before that, a nonzero pretransfer time
    // shows that libcurl has connected and is ready to send.
    const auto sent = [this] {
        if (anyHeader_) return true;
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(Easy(easy_), CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        return pretransfer > 0;
    };
    while (!sent() && Step(100)) {
    }
    return sent() || error_ == TransferError::None;
}

bool HttpTransfer::WaitForBody(size_t wanted)
{
    while (Waiting() < wanted && Step(100)) {
    }
    // True with fewer bytes than wanted means that the body ended: asking for 500 of a 300-byte
    // answer returns true, and Take then gives 300. False means that the transfer failed before
    // enough arrived.
    return Waiting() >= wanted || error_ == TransferError::None;
}

// Copies out up to size bytes and advances taken_; the bytes stay in body_ until OnBody clears it.
// It does not wait, so 0 can mean that nothing has arrived yet.
size_t HttpTransfer::Take(void* buffer, size_t size)
{
    const size_t n = std::min(size, Waiting());
    if (n > 0) body_.copy(static_cast<char*>(buffer), n, taken_);
    taken_ += n;
    return n;
}

int64_t HttpTransfer::ContentLength() const
{
    if (!easy_) return -1;
    // Stays -1 when the server gave no length, as with a chunked answer.
    curl_off_t length = -1;
    curl_easy_getinfo(Easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

} // namespace qvplatform::net

QV_EXTERN_C void QvSetInternetLimits(DWORD connectMs, DWORD silenceMs)
{
    using namespace qvplatform::net;
    // Zero restores a default: (0, 5000) gives 30000 and 5000. The connect limit is read in Start,
    // so it applies to later transfers, while the silence limit is read in each unfinished Step
    // and also affects running ones.
    g_connectLimitMs = connectMs == 0 ? kConnectLimitMs : static_cast<int>(connectMs);
    g_silenceLimitMs = silenceMs == 0 ? kSilenceLimitMs : static_cast<int>(silenceMs);
}

QV_EXTERN_C void QvRedirectSecurePort(WORD port)
{
    // Read in Start, so transfers already started keep their port; 0 turns the redirection off.
    qvplatform::net::g_securePortRedirect = port;
}
