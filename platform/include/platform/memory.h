// Global memory blocks: the blocks the clipboard and the drawing calls hand
// over between callers. A movable block is reached through its handle and
// GlobalLock; a fixed block's handle is its address.
#pragma once

#include "platform/core.h"

QV_EXTERN_C_BEGIN

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF

QVPLATFORM_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
QVPLATFORM_API HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
QVPLATFORM_API LPVOID WINAPI GlobalLock(HGLOBAL block);
// TRUE while the block stays locked; FALSE with ERROR_SUCCESS when the last
// lock was taken off, with ERROR_NOT_LOCKED when there was none.
QVPLATFORM_API BOOL WINAPI GlobalUnlock(HGLOBAL block);
QVPLATFORM_API SIZE_T WINAPI GlobalSize(HGLOBAL block);
QVPLATFORM_API UINT WINAPI GlobalFlags(HGLOBAL block);
QVPLATFORM_API HGLOBAL WINAPI GlobalHandle(LPCVOID address);
// Null on success; the block itself when it could not be freed.
QVPLATFORM_API HGLOBAL WINAPI GlobalFree(HGLOBAL block);

QV_EXTERN_C_END
