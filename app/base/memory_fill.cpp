#include "app/base/memory_fill.h"

#include <cstring>

#include "platform/core.h"

uint32_t CloseRequestMessage = 0;
uint32_t CloseCancelledMessage = 0;
uint32_t DocumentOpenQueryMessage = 0;

void FillBytes(void* address, uint32_t count, uint8_t value)
{
    if (count) memset(address, value, count);
}

void ZeroBytes(void* address, uint32_t count)
{
    if (count) memset(address, 0, count);
}

void MoveBytes(const void* source, void* destination, uint32_t count)
{
    if (count) memmove(destination, source, count);
}

void BusyWait(uint32_t milliseconds)
{
    // The unsigned difference stays right across the wrap of the 32-bit count.
    const DWORD start = GetTickCount();
    while (static_cast<DWORD>(GetTickCount() - start) <= milliseconds) {
    }
}
