// Start-up and shutdown. Tokens count the sessions, so that a library that
// starts its own session and shuts it down leaves the program's open.
#include "platform/gdiplus/session.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/gdiplus.h"

namespace qvplatform::gdiplus {
namespace {

std::mutex& SessionLock()
{
    static std::mutex lock;
    return lock;
}
std::set<ULONG_PTR>& Tokens()
{
    static std::set<ULONG_PTR> tokens;
    return tokens;
}
ULONG_PTR nextToken = 1;
// The tokens open, kept beside the set so that the check every call makes
// takes no lock.
std::atomic<size_t> openTokens{0};

} // namespace

bool SessionOpen() { return openTokens.load(std::memory_order_acquire) != 0; }

} // namespace qvplatform::gdiplus

using namespace Gdiplus;
using qvplatform::gdiplus::openTokens;
using qvplatform::gdiplus::SessionLock;
using qvplatform::gdiplus::Tokens;

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input) return InvalidParameter;
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    // Without the background thread the caller would have to pump our hooks.
    if (input->SuppressBackgroundThread && !output) return InvalidParameter;
    std::lock_guard<std::mutex> hold(SessionLock());
    *token = qvplatform::gdiplus::nextToken++;
    Tokens().insert(*token);
    openTokens.store(Tokens().size(), std::memory_order_release);
    if (output) *output = GdiplusStartupOutput{};
    return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token)
{
    std::lock_guard<std::mutex> hold(SessionLock());
    Tokens().erase(token);
    openTokens.store(Tokens().size(), std::memory_order_release);
}

void* WINAPI GdipAlloc(size_t size)
{
    return std::malloc(size);
}

void WINAPI GdipFree(void* block)
{
    std::free(block);
}
