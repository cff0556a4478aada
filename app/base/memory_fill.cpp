#include "app/base/memory_fill.h"

#include <cstring>

#include "platform/core.h"
#include "platform/user.h"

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

void RegisterCloseRequestMessages()
{
    CloseRequestMessage = RegisterWindowMessageW(u"QV_SU_RQCL_1956");
    CloseCancelledMessage = RegisterWindowMessageW(u"QV_SU_RQCL_CANCEL_1956");
    DocumentOpenQueryMessage = RegisterWindowMessageW(u"{A80700AB-C1C7-48FB-8413-F62549F3D564}");
}
