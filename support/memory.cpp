// The heap blocks are the C library's; sizes travel as signed 32-bit counts,
// so that any request the callers can express is either served whole or
// refused, never truncated.
#include "support/memory.h"

#include <cstdlib>

#include "support/memory_testing.h"

namespace {

int g_successesBeforeFailure = -1;

bool FaultInjected()
{
    if (g_successesBeforeFailure < 0) return false;
    if (g_successesBeforeFailure == 0) return true;
    --g_successesBeforeFailure;
    return false;
}

} // namespace

void qvsupport::FailAllocationsAfter(int successes)
{
    g_successesBeforeFailure = successes;
}

QV_EXTERN_C void* ALLOCATE(void** block, int32_t size)
{
    if (!block) return nullptr;
    *block = nullptr;
    if (size < 0 || FaultInjected()) return nullptr;
    *block = malloc(static_cast<size_t>(size));
    return *block;
}

QV_EXTERN_C void DEALLOCATE(void** block, int32_t /*size*/)
{
    if (!block || !*block) return;
    free(*block);
    *block = nullptr;
}

QV_EXTERN_C void MDEALLOCATE(void** block, int32_t size)
{
    DEALLOCATE(block, size);
}

QV_EXTERN_C void* ReALLOCATE(void** block, int32_t size)
{
    if (!block) return nullptr;
    if (!*block) return ALLOCATE(block, size);
    if (size == 0 && !FaultInjected()) {
        // realloc to zero bytes may free without giving a block back; a new
        // empty block keeps "non-null means a block is held" true.
        void* empty = malloc(0);
        if (empty) {
            free(*block);
            *block = empty;
            return empty;
        }
    }
    void* resized = (size < 0 || FaultInjected()) ? nullptr : realloc(*block, static_cast<size_t>(size));
    if (!resized) {
        // The caller's variable is nulled on failure; the old block would be
        // out of reach, so it goes back to the heap.
        free(*block);
        *block = nullptr;
        return nullptr;
    }
    *block = resized;
    return resized;
}
