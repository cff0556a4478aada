// The clipboard: formats offered as global memory blocks (or drawing
// handles), registered format names, and the open-empty-set-close protocol.
// The headless host keeps the clipboard in the process; a display host
// bridges it to the desktop's clipboard.
#pragma once

#include "platform/memory.h"

QV_EXTERN_C_BEGIN

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_LOCALE 16
#define CF_DIBV5 17

// The window is kept as the clipboard's owner; it is never called.
QVPLATFORM_API BOOL WINAPI OpenClipboard(HWND owner);
QVPLATFORM_API BOOL WINAPI CloseClipboard(void);
QVPLATFORM_API BOOL WINAPI EmptyClipboard(void);
// The clipboard owns the block (or handle) from then on. Text formats are
// offered in their other forms as well (CF_UNICODETEXT as CF_TEXT and the
// reverse).
QVPLATFORM_API HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
QVPLATFORM_API HANDLE WINAPI GetClipboardData(UINT format);
QVPLATFORM_API BOOL WINAPI IsClipboardFormatAvailable(UINT format);
QVPLATFORM_API UINT WINAPI EnumClipboardFormats(UINT format);
QVPLATFORM_API int WINAPI CountClipboardFormats(void);
QVPLATFORM_API HWND WINAPI GetClipboardOwner(void);
// Names compare without regard to case; ids from 0xC000 on.
QVPLATFORM_API UINT WINAPI RegisterClipboardFormatW(LPCWSTR name);
QVPLATFORM_API int WINAPI GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size);

// Test hook: the next call of the one named fails as it does when another
// program holds the clipboard (OpenClipboard, ERROR_ACCESS_DENIED) or the
// clipboard cannot take the data (SetClipboardData, ERROR_NOT_ENOUGH_MEMORY;
// the block stays the caller's). 0 takes the hook back; it acts once.
#define QV_CLIPBOARD_FAIL_NONE 0
#define QV_CLIPBOARD_FAIL_OPEN 1
#define QV_CLIPBOARD_FAIL_SET 2
QVPLATFORM_API void WINAPI QvFailNextClipboardCall(UINT call);

QV_EXTERN_C_END
