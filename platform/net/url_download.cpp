// The URL download: a body written to a file that takes its name only when
// the body arrived whole, with progress reported to the caller while it
// runs.
#include <chrono>
#include <sys/stat.h>

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/net/http_transfer.h"

using namespace qvplatform::net;

QV_EXTERN_C const IID IID_IBindStatusCallback = {0x79EAC9C1, 0xBAF9, 0x11CE,
                                                  {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

namespace {

// The caller hears from a running download at least this often, also
// while the server is silent, so that a caller that pumps its messages from
// the callback keeps its windows alive and can stop the download.
constexpr int kStepMs = 50;

ULONG Clamp(uint64_t bytes) { return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(bytes); }

class Download {
public:
    Download(LPCWSTR url, LPCWSTR target, IBindStatusCallback* callback)
        : url_(url), target_(target), callback_(callback), transfer_(Options(url))
    {
    }

    HRESULT Run()
    {
        if (!transfer_.Start()) return DownloadResult(transfer_.Error());
        if (!Report(BINDSTATUS_CONNECTING)) return Stop();
        while (!transfer_.HeadersIn() && transfer_.Step(kStepMs)) {
            if (!Report(BINDSTATUS_DOWNLOADINGDATA)) return Stop();
        }
        if (!transfer_.HeadersIn()) return DownloadResult(transfer_.Error());

        file_ = QvCreateReplacement(target_, 0, tempName_, sizeof tempName_ / sizeof tempName_[0]);
        if (file_ == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
        // Whatever came down is data for the user's eyes only, never a
        // program: owner-only, not executable.
        chmod(qvplatform::ToLinuxPath(qvplatform::WideView(tempName_)).c_str(), 0600);
        if (!Report(BINDSTATUS_BEGINDOWNLOADDATA)) return Stop();
        for (;;) {
            const bool running = transfer_.Step(kStepMs);
            if (!WriteWaiting()) return Abandon(HRESULT_FROM_WIN32(GetLastError()));
            if (!running) break;
            if (!Report(BINDSTATUS_DOWNLOADINGDATA)) return Stop();
        }
        if (transfer_.Error() != TransferError::None) return Abandon(DownloadResult(transfer_.Error()));
        if (!QvCommitReplacement(file_, tempName_, target_)) return HRESULT_FROM_WIN32(GetLastError());
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        Report(BINDSTATUS_ENDDOWNLOADDATA);
        return S_OK;
    }

    ~Download()
    {
        if (file_ != INVALID_HANDLE_VALUE) QvAbandonReplacement(file_, tempName_);
    }

private:
    static RequestOptions Options(LPCWSTR url)
    {
        RequestOptions options;
        options.url = qvplatform::ToUtf8(qvplatform::WideView(url));
        options.noCache = true;
        return options;
    }

    bool Report(ULONG status)
    {
        if (!callback_) return true;
        const int64_t length = transfer_.ContentLength();
        const HRESULT answer = callback_->OnProgress(Clamp(transfer_.Received()),
                                                     length > 0 ? Clamp(static_cast<uint64_t>(length)) : 0,
                                                     status, url_);
        return SUCCEEDED(answer);
    }

    bool WriteWaiting()
    {
        char piece[64 * 1024];
        while (transfer_.Waiting() > 0) {
            const size_t n = transfer_.Take(piece, sizeof piece);
            if (!WriteAll(file_, piece, n)) return false;
        }
        return true;
    }

    HRESULT Stop()
    {
        transfer_.Cancel();
        return Abandon(E_ABORT);
    }

    HRESULT Abandon(HRESULT result)
    {
        if (file_ != INVALID_HANDLE_VALUE) QvAbandonReplacement(file_, tempName_);
        file_ = INVALID_HANDLE_VALUE;
        return result;
    }

    LPCWSTR url_;
    LPCWSTR target_;
    IBindStatusCallback* callback_;
    HttpTransfer transfer_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    WCHAR tempName_[MAX_PATH * 4] = {};
};

} // namespace

QV_EXTERN_C HRESULT WINAPI URLDownloadToFileW(IUnknown* caller, LPCWSTR url, LPCWSTR target, DWORD reserved,
                                              IBindStatusCallback* callback)
{
    if (caller || reserved != 0 || !url || !*url || !target || !*target) return E_INVALIDARG;
    if (callback) callback->OnStartBinding(0, nullptr);
    HRESULT result;
    {
        Download download(url, target, callback);
        result = download.Run();
    }
    if (callback) callback->OnStopBinding(result, nullptr);
    return result;
}
