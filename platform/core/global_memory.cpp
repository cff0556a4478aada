// Global memory blocks. Every block is in one table, so that a stale or
// foreign handle is refused instead of being followed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/core/last_error.h"
#include "platform/memory.h"

namespace {

// Record of one block. A movable block's handle is the address of this record, so the record must
// stay where it is while the handle lives; GlobalReAlloc swaps `data` and keeps the record.
struct Block {
    void* data;
    // The size asked for, so 0 stays 0 here although one byte is allocated.
    SIZE_T bytes;
    UINT flags;
    unsigned locks = 0;
};

// Guards both tables and the records in them; Find expects it to be held.
std::mutex g_memoryMutex;
// Handle -> block, and address -> handle. Never destroyed, as blocks may be
// freed by other modules' exit code.
std::unordered_map<void*, Block*>& g_blocks = *new std::unordered_map<void*, Block*>;
std::unordered_map<void*, void*>& g_addresses = *new std::unordered_map<void*, void*>;

// The handle is only compared as a key and not followed, which makes any value acceptable here.
Block* Find(HGLOBAL handle)
{
    const auto found = g_blocks.find(handle);
    return found == g_blocks.end() ? nullptr : found->second;
}

void* Allocate(SIZE_T bytes, UINT flags)
{
    // Every block holds at least one byte, so that its address is its own.
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    return (flags & GMEM_ZEROINIT) ? calloc(1, size) : malloc(size);
}

} // namespace

using qvplatform::FailWith;

QV_EXTERN_C HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Also catches negative sizes converted to SIZE_T, which turn into huge values.
    if (bytes > (SIZE_MAX >> 1)) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL{nullptr});
    void* data = Allocate(bytes, flags);
    if (!data) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL{nullptr});
    auto* block = new Block{data, bytes, flags};
    // A movable block's handle is its record, a fixed block's its address.
    void* handle = (flags & GMEM_MOVEABLE) ? static_cast<void*>(block) : data;
    std::lock_guard lock(g_memoryMutex);
    g_blocks[handle] = block;
    g_addresses[data] = handle;
    return handle;
}

// Any failure leaves the block, its handle and its contents as they were.
QV_EXTERN_C HGLOBAL WINAPI GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    std::lock_guard lock(g_memoryMutex);
    Block* block = Find(handle);
    if (!block) return FailWith(ERROR_INVALID_HANDLE, HGLOBAL{nullptr});
    const bool movable = (block->flags & GMEM_MOVEABLE) != 0;
    // A fixed or locked block may only move when the caller allows it.
    if ((!movable || block->locks > 0) && !(flags & GMEM_MOVEABLE)) {
        // The memory stays put and only the recorded size shrinks: 100 bytes cut to 40 cannot grow
        // to 60 here, as 60 is compared with 40.
        if (bytes > block->bytes) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL{nullptr});
        block->bytes = bytes;
        return handle;
    }
    void* data = realloc(block->data, bytes == 0 ? 1 : bytes);
    if (!data) return FailWith(ERROR_NOT_ENOUGH_MEMORY, HGLOBAL{nullptr});
    // Needs the old size, so it comes before `bytes` is updated: growing from 10 to 16 clears
    // bytes 10 to 15.
    if ((flags & GMEM_ZEROINIT) && bytes > block->bytes) memset(static_cast<char*>(data) + block->bytes, 0, bytes - block->bytes);
    // Erase before insert: when realloc keeps the address, both use the same key, and the other
    // order would lose the new entry.
    g_addresses.erase(block->data);
    block->data = data;
    block->bytes = bytes;
    void* newHandle = movable ? handle : data;
    if (newHandle != handle) {
        g_blocks.erase(handle);
        g_blocks[newHandle] = block;
    }
    g_addresses[data] = newHandle;
    return newHandle;
}

QV_EXTERN_C LPVOID WINAPI GlobalLock(HGLOBAL handle)
{
    std::lock_guard lock(g_memoryMutex);
    Block* block = Find(handle);
    if (!block) return FailWith(ERROR_INVALID_HANDLE, LPVOID{nullptr});
    // The count stops at GMEM_LOCKCOUNT so that GlobalFlags can return it within that mask.
    if ((block->flags & GMEM_MOVEABLE) && block->locks < GMEM_LOCKCOUNT) ++block->locks;
    return block->data;
}

// After two locks, the first unlock returns TRUE, the second FALSE with ERROR_SUCCESS, a third
// FALSE with ERROR_NOT_LOCKED.
QV_EXTERN_C BOOL WINAPI GlobalUnlock(HGLOBAL handle)
{
    std::lock_guard lock(g_memoryMutex);
    Block* block = Find(handle);
    if (!block) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (!(block->flags & GMEM_MOVEABLE) || block->locks == 0) return FailWith(ERROR_NOT_LOCKED, FALSE);
    if (--block->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

QV_EXTERN_C SIZE_T WINAPI GlobalSize(HGLOBAL handle)
{
    std::lock_guard lock(g_memoryMutex);
    Block* block = Find(handle);
    if (!block) return FailWith(ERROR_INVALID_HANDLE, SIZE_T{0});
    return block->bytes;
}

QV_EXTERN_C UINT WINAPI GlobalFlags(HGLOBAL handle)
{
    std::lock_guard lock(g_memoryMutex);
    Block* block = Find(handle);
    if (!block) return FailWith(ERROR_INVALID_HANDLE, UINT{GMEM_INVALID_HANDLE});
    return block->locks & GMEM_LOCKCOUNT;
}

QV_EXTERN_C HGLOBAL WINAPI GlobalHandle(LPCVOID address)
{
    std::lock_guard lock(g_memoryMutex);
    // Only a block's start address matches, not one inside it.
    const auto found = g_addresses.find(const_cast<void*>(address));
    if (found == g_addresses.end()) return FailWith(ERROR_INVALID_HANDLE, HGLOBAL{nullptr});
    return found->second;
}

QV_EXTERN_C HGLOBAL WINAPI GlobalFree(HGLOBAL handle)
{
    if (!handle) return nullptr;
    Block* block;
    {
        std::lock_guard lock(g_memoryMutex);
        block = Find(handle);
        if (!block) return FailWith(ERROR_INVALID_HANDLE, handle);
        g_blocks.erase(handle);
        g_addresses.erase(block->data);
    }
    // With both entries gone no other call can reach the record, so freeing needs no lock.
    free(block->data);
    delete block;
    return nullptr;
}
