// The content of rich-edit controls as RTF, streamed through files, and the
// OLE callback that every rich-edit control of the programs shares.
#pragma once

#include "support/exports.h"

struct IRichEditOleCallback;

QV_EXTERN_C_BEGIN

// Streams the control's RTF into an open file; 1 when the stream ended
// without error, 0 for an invalid handle or a failed stream.
QVSUPPORT_API INT ExportRichEditText(HWND control, HANDLE file);
// Streams the RTF through a new temporary file ("QV" name) into a new
// memory block of size + 1 bytes, terminated; 1 when the stream succeeded.
// An empty content gives size 0 and no block.
QVSUPPORT_API INT GetRichEditText(HWND control, void** block, INT* size);
// Streams the RTF bytes into the control through a temporary file; 1 when
// the stream succeeded.
QVSUPPORT_API INT SetRichEditText(HWND control, const void* rtf, INT size);
// The shared callback object; it lives until the process ends.
QVSUPPORT_API IRichEditOleCallback* GetRichEditCallback(void);

QV_EXTERN_C_END
