// Memory blocks of the whole system. The variable that owns a block is
// passed by address, so that the allocator can set it: after DEALLOCATE it is
// null, and a null variable means that no block is held.
#pragma once

#include <cstdint>

#include "support/exports.h"

QV_EXTERN_C_BEGIN

// Takes `size` bytes (not cleared). A negative size fails. On failure the
// variable and the result are null.
QVSUPPORT_API void* ALLOCATE(void** block, int32_t size);
// Gives the block back and nulls the variable; a null variable is left
// alone. The size is accepted for the callers' convenience and not used.
QVSUPPORT_API void DEALLOCATE(void** block, int32_t size);
QVSUPPORT_API void MDEALLOCATE(void** block, int32_t size);
// Resizes the block, keeping its contents up to the smaller size; a null
// variable is allocated. On failure the old block is given back and the
// variable and the result are null.
QVSUPPORT_API void* ReALLOCATE(void** block, int32_t size);

QV_EXTERN_C_END

// Typed forms for C++ callers.
template <typename T>
T* Allocate(T*& block, int32_t size)
{
    return static_cast<T*>(ALLOCATE(reinterpret_cast<void**>(&block), size));
}

template <typename T>
T* Reallocate(T*& block, int32_t size)
{
    return static_cast<T*>(ReALLOCATE(reinterpret_cast<void**>(&block), size));
}

template <typename T>
void Deallocate(T*& block)
{
    DEALLOCATE(reinterpret_cast<void**>(&block), 0);
}
