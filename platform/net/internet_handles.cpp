// The table of internet handles.
#include "platform/net/internet_handles.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/text.h"

namespace qvplatform::net {

namespace {

// Keeps a mutex-guarded map from handle values to shared objects, next to helpers that prepare a
// request's options and read its body. Each entry records the value it was opened under, so
// closing a handle can walk down to its descendants. A lookup returns its own shared_ptr, so an
// object in use by one thread stays alive while another thread closes its handle.
struct Entry {
    std::shared_ptr<InternetObject> object;
    uintptr_t parent;
};

std::mutex g_mutex;
// Handle values are never used twice, so a stale value finds nothing.
uintptr_t g_next = 0x1000;
// Allocated and never deleted, so handle calls that run during static destruction at exit still
// find a live map.
std::map<uintptr_t, Entry>& g_table = *new std::map<uintptr_t, Entry>;

} // namespace

HINTERNET AddInternetHandle(std::shared_ptr<InternetObject> object, HINTERNET parent)
{
    std::lock_guard lock(g_mutex);
    const uintptr_t value = g_next;
    g_next += 4;
    g_table[value] = Entry{std::move(object), reinterpret_cast<uintptr_t>(parent)};
    return reinterpret_cast<HINTERNET>(value);
}

std::shared_ptr<InternetObject> FindInternetObject(HINTERNET handle)
{
    std::lock_guard lock(g_mutex);
    const auto found = g_table.find(reinterpret_cast<uintptr_t>(handle));
    return found == g_table.end() ? nullptr : found->second.object;
}

bool CloseInternetHandle(HINTERNET handle)
{
    // The objects are destroyed outside the lock: a transfer's cleanup may
    // take a while.
    std::vector<std::shared_ptr<InternetObject>> closed;
    {
        std::lock_guard lock(g_mutex);
        const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
        if (!g_table.contains(value)) return false;
        // Closing 0x1000 when 0x1004 was opened under it and 0x1008 under 0x1004 collects all
        // three, one level per round. Erasing waits until the scan of the map is over, because it
        // would invalidate the loop's iterator.
        std::vector<uintptr_t> pending{value};
        while (!pending.empty()) {
            const uintptr_t current = pending.back();
            pending.pop_back();
            for (const auto& [key, entry] : g_table) {
                if (entry.parent == current) pending.push_back(key);
            }
            const auto found = g_table.find(current);
            if (found != g_table.end()) {
                closed.push_back(std::move(found->second.object));
                g_table.erase(found);
            }
        }
    }
    return true;
}

std::vector<std::string> HeaderLines(LPCWSTR headers, DWORD length)
{
    std::vector<std::string> lines;
    if (!headers) return lines;
    const WStringView all = length == static_cast<DWORD>(-1) ? WideView(headers) : WStringView(headers, length);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find_first_of(u"\r\n", start);
        if (end == WStringView::npos) end = all.size();
        if (end > start) lines.push_back(ToUtf8(all.substr(start, end - start)));
        // For "A: 1\r\nB: 2" the CR at 4 ends the first line; the next piece, at 5, is empty and
        // skipped, and "B: 2" starts at 6.
        start = end + 1;
    }
    return lines;
}

void ApplySession(const Session& session, RequestOptions& options)
{
    options.agent = session.agent;
    options.proxy = session.proxy;
    options.proxyName = session.proxyName;
    options.proxyBypass = session.proxyBypass;
}

BOOL ReadBody(HttpTransfer& transfer, LPVOID buffer, DWORD size, LPDWORD read, bool fill)
{
    if (!read || (!buffer && size > 0)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *read = 0;
    if (size == 0) return TRUE;
    // The result is not needed here: the checks after Take look at the transfer's own state.
    // Without `fill`, one waiting byte is enough to return.
    transfer.WaitForBody(fill ? size : 1);
    *read = static_cast<DWORD>(transfer.Take(buffer, size));
    // What arrived before a failure is handed out first; the failure is
    // reported by the read that finds nothing more.
    if (*read < size && transfer.Ended() && transfer.Error() != TransferError::None) {
        if (!fill && *read > 0) return TRUE;
        return FailWith(InternetErrorCode(transfer.Error()), FALSE);
    }
    // A body that ended without error gives TRUE with *read at 0, which is how the caller sees the
    // end.
    return TRUE;
}

} // namespace qvplatform::net
