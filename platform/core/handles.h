// Kernel objects behind HANDLE values: files, find searches, mappings. One
// table for the process, so that CloseHandle closes any of them and a stale
// or foreign value is refused instead of being followed.
#pragma once

#include <memory>

#include "platform/types.h"

namespace qvplatform {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers the object; the handle keeps it alive until CloseHandle.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle when it is of type T, else null.
std::shared_ptr<KernelObject> FindHandleObject(HANDLE handle);
template <typename T>
std::shared_ptr<T> FindHandle(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindHandleObject(handle));
}

// Drops the handle from the table; false when it was not there.
bool RemoveHandle(HANDLE handle, std::shared_ptr<KernelObject>* removed = nullptr);

} // namespace qvplatform
