// The process's handle table and CloseHandle.
#include "platform/core/handles.h"

#include <mutex>
#include <unordered_map>

#include "platform/core/last_error.h"
#include "platform/files.h"

namespace qvplatform {

namespace {

std::mutex g_handlesMutex;
// Never destroyed: handles may still be closed by other modules' exit code.
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>& g_handles =
    *new std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>>;
// Handle values are multiples of 4 from 0x1000 on, never reused, so that a
// closed handle cannot name a newer object.
uintptr_t g_nextHandle = 0x1000;

} // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object)
{
    std::lock_guard lock(g_handlesMutex);
    const uintptr_t value = g_nextHandle;
    g_nextHandle += 4;
    g_handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandleObject(HANDLE handle)
{
    std::lock_guard lock(g_handlesMutex);
    const auto found = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    return found == g_handles.end() ? nullptr : found->second;
}

bool RemoveHandle(HANDLE handle, std::shared_ptr<KernelObject>* removed)
{
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard lock(g_handlesMutex);
        const auto found = g_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (found == g_handles.end()) return false;
        object = std::move(found->second);
        g_handles.erase(found);
    }
    if (removed) *removed = std::move(object);
    // Otherwise the object is destroyed here, outside the lock.
    return true;
}

} // namespace qvplatform

QV_EXTERN_C BOOL WINAPI CloseHandle(HANDLE handle)
{
    if (!qvplatform::RemoveHandle(handle)) return qvplatform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
}
