// Accelerator tables: keys that stand for commands, turned into WM_COMMAND
// by TranslateAcceleratorW before the message loop translates them.
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/resources.h"
#include "platform/resources/module_resources.h"
#include "platform/user.h"

using qvplatform::FailWith;

namespace {

constexpr BYTE kLastEntry = 0x80;
constexpr BYTE kKnownFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

std::mutex g_tablesMutex;
std::set<AcceleratorTable*>& g_tables = *new std::set<AcceleratorTable*>;

HACCEL AddTable(std::vector<ACCEL> entries)
{
    auto* table = new AcceleratorTable{std::move(entries)};
    std::lock_guard lock(g_tablesMutex);
    g_tables.insert(table);
    return reinterpret_cast<HACCEL>(table);
}

// A copy of the entries, so that a table destroyed meanwhile is never read.
bool EntriesOf(HACCEL handle, std::vector<ACCEL>& entries)
{
    std::lock_guard lock(g_tablesMutex);
    auto* table = reinterpret_cast<AcceleratorTable*>(handle);
    if (!g_tables.count(table)) return false;
    entries = table->entries;
    return true;
}

bool IsDown(int key) { return GetKeyState(key) < 0; }

bool Matches(const ACCEL& entry, const MSG& message)
{
    // A system key message carries Alt in its context bit: the keys typed
    // while no window has the focus come as system keys too, Alt or not.
    const bool systemKey = message.message == WM_SYSKEYDOWN || message.message == WM_SYSCHAR;
    const bool alt = IsDown(VK_MENU) || (systemKey && (message.lParam & (LPARAM{1} << 29)) != 0);
    if (((entry.fVirt & FALT) != 0) != alt) return false;
    if (entry.fVirt & FVIRTKEY) {
        if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
        if (message.wParam != entry.key) return false;
        return ((entry.fVirt & FSHIFT) != 0) == IsDown(VK_SHIFT) &&
               ((entry.fVirt & FCONTROL) != 0) == IsDown(VK_CONTROL);
    }
    // A character entry matches the character typed, whatever Shift and Ctrl.
    if (message.message != WM_CHAR && message.message != WM_SYSCHAR) return false;
    return message.wParam == entry.key;
}

} // namespace

QV_EXTERN_C HACCEL WINAPI CreateAcceleratorTableW(LPACCEL entries, int count)
{
    if (!entries || count <= 0) return FailWith(ERROR_INVALID_PARAMETER, HACCEL{nullptr});
    std::vector<ACCEL> copy(entries, entries + count);
    for (ACCEL& entry : copy) entry.fVirt &= kKnownFlags;
    return AddTable(std::move(copy));
}

QV_EXTERN_C HACCEL WINAPI LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name)
{
    const auto* entry = qvplatform::resources::FindEntry(instance, RT_ACCELERATOR, name,
                                                         GetUserDefaultUILanguage());
    if (!entry) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HACCEL{nullptr});
    // Eight bytes an entry: flags, key, command, padding; the last is marked.
    const std::vector<uint8_t>& data = entry->data;
    std::vector<ACCEL> entries;
    bool ended = false;
    for (size_t at = 0; at + 8 <= data.size() && !ended; at += 8) {
        ACCEL accel{};
        accel.fVirt = static_cast<BYTE>(data[at] & kKnownFlags);
        accel.key = static_cast<WORD>(data[at + 2] | (data[at + 3] << 8));
        accel.cmd = static_cast<WORD>(data[at + 4] | (data[at + 5] << 8));
        ended = (data[at] & kLastEntry) != 0;
        entries.push_back(accel);
    }
    if (!ended) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HACCEL{nullptr});
    return AddTable(std::move(entries));
}

QV_EXTERN_C BOOL WINAPI DestroyAcceleratorTable(HACCEL handle)
{
    auto* table = reinterpret_cast<AcceleratorTable*>(handle);
    {
        std::lock_guard lock(g_tablesMutex);
        if (!g_tables.erase(table)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    }
    delete table;
    return TRUE;
}

QV_EXTERN_C int WINAPI CopyAcceleratorTableW(HACCEL handle, LPACCEL entries, int count)
{
    std::vector<ACCEL> own;
    if (!EntriesOf(handle, own)) return FailWith(ERROR_INVALID_HANDLE, 0);
    if (!entries) return static_cast<int>(own.size());
    const int copied = std::min(count, static_cast<int>(own.size()));
    std::copy(own.begin(), own.begin() + std::max(copied, 0), entries);
    return std::max(copied, 0);
}

QV_EXTERN_C int WINAPI TranslateAcceleratorW(HWND window, HACCEL handle, LPMSG message)
{
    if (!message) return FailWith(ERROR_INVALID_PARAMETER, 0);
    std::vector<ACCEL> entries;
    if (!EntriesOf(handle, entries)) return FailWith(ERROR_INVALID_HANDLE, 0);
    if (!IsWindow(window)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    for (const ACCEL& entry : entries) {
        if (!Matches(entry, *message)) continue;
        // High word 1: the command comes from an accelerator.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}
