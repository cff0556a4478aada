// The bytes the desktop is offered of a drawing handle on the clipboard.
#pragma once

#include <string>

#include "platform/types.h"

namespace qvplatform::gdi {

// A CF_BITMAP as a packed DIB (a 24-bit header and the rows bottom-up), a
// CF_ENHMETAFILE as its file; false, with the bytes empty, for any other
// format or a handle that gives none.
bool ClipboardPictureBytes(UINT format, HANDLE handle, std::string& bytes);

} // namespace qvplatform::gdi
