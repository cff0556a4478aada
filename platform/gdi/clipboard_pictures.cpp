// Pictures the clipboard owns: bitmaps, palettes and enhanced metafiles put
// on it are freed by the drawing layer when the clipboard lets them go, and
// their bytes are what the desktop is offered.
#include "platform/gdi/clipboard_pictures.h"

#include <cstring>
#include <string>

#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/metafile.h"
#include "platform/user/clipboard_bridge.h"

namespace {

// Frees pictures the clipboard lets go and turns the ones it holds into byte strings. Static
// initialisation hands ReleasePicture to the clipboard through SetClipboardHandleRelease, so
// release works by callback. ClipboardPictureBytes is called directly and only reads the handle: a
// metafile is copied as its own bits, a bitmap is converted to a 24-bit packed DIB.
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

} // namespace

bool qvplatform::gdi::ClipboardPictureBytes(UINT format, HANDLE handle, std::string& bytes)
{
    bytes.clear();
    if (format == CF_ENHMETAFILE) {
        const auto metafile = static_cast<HENHMETAFILE>(handle);
        // Called with no buffer, this returns the size needed; the second call below fills a
        // buffer of that size.
        const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
        if (size == 0) return false;
        bytes.resize(size);
        if (GetEnhMetaFileBits(metafile, size, reinterpret_cast<BYTE*>(bytes.data())) != size) bytes.clear();
        return !bytes.empty();
    }
    if (format != CF_BITMAP) return false;
    BITMAP b{};
    // The height must be positive because it goes straight into biHeight, where a positive value
    // means bottom-up rows.
    if (GetObjectW(static_cast<HGDIOBJ>(handle), sizeof b, &b) != static_cast<int>(sizeof b) || b.bmWidth <= 0 ||
        b.bmHeight <= 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = b.bmWidth;
    info.bmiHeader.biHeight = b.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t stride = (static_cast<size_t>(b.bmWidth) * 3 + 3) / 4 * 4;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(b.bmHeight));
    bytes.assign(sizeof(BITMAPINFOHEADER) + info.bmiHeader.biSizeImage, '\0');
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = dc ? GetDIBits(dc, static_cast<HBITMAP>(handle), 0, static_cast<UINT>(b.bmHeight),
                                    bytes.data() + sizeof(BITMAPINFOHEADER), &info, DIB_RGB_COLORS)
                        : 0;
    if (dc) DeleteDC(dc);
    // A partial read counts as failure, so a picture with blank rows is not returned.
    if (rows != b.bmHeight) {
        bytes.clear();
        return false;
    }
    // A 24-bit DIB has no colour table, so the rows written above start right after this header.
    std::memcpy(bytes.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
    return true;
}

namespace {

const bool g_installed = [] {
    qvplatform::SetClipboardHandleRelease(&ReleasePicture);
    return true;
}();

} // namespace
