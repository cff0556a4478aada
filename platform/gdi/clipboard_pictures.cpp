// Pictures the clipboard owns: bitmaps, palettes and enhanced metafiles put
// on it are freed by the drawing layer when the clipboard lets them go.
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/metafile.h"
#include "platform/user/clipboard_bridge.h"

namespace {

void ReleasePicture(UINT format, HANDLE handle)
{
    switch (format) {
    case CF_ENHMETAFILE:
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(handle));
        break;
    case CF_BITMAP:
    case CF_PALETTE:
        DeleteObject(static_cast<HGDIOBJ>(handle));
        break;
    default: break; // Windows metafile pictures are not kept by this layer yet
    }
}

const bool g_installed = [] {
    qvplatform::SetClipboardHandleRelease(&ReleasePicture);
    return true;
}();

} // namespace
