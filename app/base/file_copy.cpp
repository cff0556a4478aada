#include "app/base/file_copy.h"

#include <memory>

#include "app/base/memory_fill.h"
#include "platform/core.h"

namespace {

// Large blocks keep the number of system calls of a big copy small; the
// file layer reads ahead in larger pieces anyway.
constexpr uint32_t kCopyBlock = 64 * 1024;
constexpr uint32_t kRetryWaitMs = 500;
constexpr uint32_t kRetryLimitMs = 10000;

} // namespace

bool CopyFileContents(FileRecord* source, FileRecord* target)
{
    if (!source || !target) return false;
    const std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCopyBlock]);
    if (!block) return false;
    for (;;) {
        const uint32_t got = ReadFileBytes(source, block.get(), kCopyBlock);
        if (got == 0) return IsEndOfFile(source);
        if (WriteFileBytes(target, block.get(), got) != got) return false;
    }
}

bool CopyFileWithRetry(WideView source, WideView target)
{
    SetLastError(ERROR_SUCCESS);
    const DWORD start = GetTickCount();
    FileRecord* from = OpenDiskFile(source, 0, false);
    while (!from) {
        BusyWait(kRetryWaitMs);
        // The unsigned difference stays right across the wrap of the count.
        if (static_cast<DWORD>(GetTickCount() - start) > kRetryLimitMs) return false;
        from = OpenDiskFile(source, 0, false);
    }
    FileRecord* to = CreateDiskFile(target, false);
    if (!to) {
        CloseDiskFile(from);
        return false;
    }
    const bool copied = CopyFileContents(from, to);
    CloseDiskFile(from);
    if (!copied) {
        AbandonDiskFile(to);
        return false;
    }
    // The copy counts only once it stands in the target's place.
    return CloseDiskFile(to);
}
