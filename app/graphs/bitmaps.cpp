#include "app/graphs/bitmaps.h"

#include <vector>

#include "app/base/file_copy.h"
#include "app/base/file_layer.h"
#include "app/base/messages.h"
#include "app/base/service_record.h"
#include "app/base/temp_paths.h"
#include "app/base/tiff_resolution.h"
#include "app/graphs/gdiplus_output.h"
#include "lang/graphs_ids.h"
#include "platform/clipboard.h"
#include "platform/user.h"

namespace {

constinit ServiceRecord<WindowCaptureServices> g_servicesRecord{};
constinit const WindowCaptureServices& g_services = g_servicesRecord.Get();
GraphBitmapRenderer g_renderer = nullptr;

// The image-file code of each window-image kind.
constexpr int32_t kImageFileCodeOfKind[kWindowImageKinds] = {2, 1, 3, 3, 4, 5, 0};

HWND FrameWindow() { return g_services.FrameWindow != nullptr ? g_services.FrameWindow() : nullptr; }

void ShowStatus(uint32_t id)
{
    if (g_services.SetStatusText != nullptr) g_services.SetStatusText(id);
}

// Bytes of one scan line of a bitmap in the system's layout: whole 32-bit
// units, so a 24-bit line of an odd width fits too.
size_t ScanLineBytes(int32_t width, int32_t bitsPerPixel)
{
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32) * 4;
}

bool SameRgb(const uint8_t* pixel, COLORREF colour)
{
    return pixel[0] == GetBValue(colour) && pixel[1] == GetGValue(colour) && pixel[2] == GetRValue(colour);
}

void PutRgb(uint8_t* pixel, COLORREF colour)
{
    pixel[0] = GetBValue(colour);
    pixel[1] = GetGValue(colour);
    pixel[2] = GetRValue(colour);
}

// The device contexts a window image is made from, released in the order
// they were taken whatever way the work ends.
struct ImageContexts {
    HWND window = nullptr;
    HDC source = nullptr;
    bool display = false; // a display context of its own, deleted, not released
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;

    void Deselect()
    {
        if (previous != nullptr) SelectObject(memory, previous);
        previous = nullptr;
    }
    ~ImageContexts()
    {
        Deselect();
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (memory != nullptr) DeleteDC(memory);
        if (source != nullptr) {
            if (display) DeleteDC(source);
            else ReleaseDC(window, source);
        }
    }
};

} // namespace

void SetWindowCaptureServices(const WindowCaptureServices& services) { g_servicesRecord.Set(services); }
bool IsWindowCaptureServicesFilled() { return g_servicesRecord.IsFilled(); }

bool SaveWindowImage(int32_t kind, HWND window, WindowImagePainter paint, const WCHAR* fileName, int32_t width,
                     int32_t height, bool colour)
{
    if (kind < 0 || kind >= kWindowImageKinds || !IsWindow(window)) return false;
    ImageContexts c;
    c.window = window;
    int32_t left = 0;
    int32_t top = 0;
    if (paint == nullptr) {
        // The window and a margin of whatever lies around it, as the
        // screen shows them.
        RECT outer{};
        if (!GetWindowRect(window, &outer)) return false;
        width = outer.right - outer.left + 2 * kScreenCopyMargin;
        height = outer.bottom - outer.top + 2 * kScreenCopyMargin;
        left = outer.left - kScreenCopyMargin;
        top = outer.top - kScreenCopyMargin;
        c.source = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        c.display = true;
    } else {
        if (width <= 0 || height <= 0) return false;
        c.source = GetDC(window);
    }
    if (c.source == nullptr) return false;
    c.memory = CreateCompatibleDC(c.source);
    if (c.memory != nullptr) c.bitmap = CreateCompatibleBitmap(c.source, width, height);
    if (c.bitmap == nullptr) {
        ShowErrorMessage(FrameWindow(), IDS_PICTURE_NOT_CREATED);
        return false;
    }
    c.previous = SelectObject(c.memory, c.bitmap);
    if (c.previous == nullptr) return false;
    // The paint procedure is told one pixel more than the bitmap's width,
    // so that a graph's right frame line falls just outside the picture.
    const bool drawn = paint == nullptr ? BitBlt(c.memory, 0, 0, width, height, c.source, left, top, SRCCOPY) != FALSE
                                        : paint(window, c.memory, width + 1, height, colour);
    c.Deselect();
    if (!drawn) return false;

    if (fileName == nullptr || fileName[0] == 0) {
        // Not emptied first: the bitmap joins what the caller put there.
        if (!OpenClipboard(FrameWindow())) return false;
        const bool placed = SetClipboardData(CF_BITMAP, c.bitmap) != nullptr;
        CloseClipboard();
        if (placed) c.bitmap = nullptr; // the clipboard's from now on
        return placed;
    }
    if (!SaveBitmapAsImageFile(kImageFileCodeOfKind[kind], c.bitmap, fileName)) return false;
    if (kind == kWindowImageTiffAtResolution &&
        !SetTiffResolution(WideView(fileName), static_cast<uint32_t>(GetImageResolution()))) {
        // A picture whose resolution says something else than was asked
        // for is no saved picture.
        DeleteDiskFile(WideView(fileName));
        return false;
    }
    return true;
}

bool CaptureWindowToFile(HWND window)
{
    if (window == nullptr || !IsWindow(window)) return false;
    if (g_services.ChooseWindowPictureFile == nullptr) return false;
    ShowStatus(IDS_SAVING_WINDOW_PICTURE);
    const HCURSOR earlier = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    BringWindowToTop(window);
    // The copy is taken from the screen: what waits to be painted is
    // painted first, children included.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    // Work files made exclusively under names the system chose, so no
    // other program can have put anything where they are written.
    WCHAR bitmapPath[kPathCapacity] = {};
    WCHAR picturePath[kPathCapacity] = {};
    GetTempFileNameInFolder(WideSpan(bitmapPath));
    GetTempFileNameInFolder(WideSpan(picturePath));
    bool saved = false;
    if (bitmapPath[0] != 0 && picturePath[0] != 0 &&
        SaveWindowImage(kWindowImageBmp, window, nullptr, bitmapPath, 0, 0, true) &&
        SaveWindowImage(kWindowImagePng, window, nullptr, picturePath, 0, 0, true)) {
        SetCursor(earlier);
        uint32_t filter = g_services.ImageFilterIndex != nullptr ? *g_services.ImageFilterIndex : 1;
        if (filter < 1 || filter > 2) filter = 1;
        WCHAR target[kPathCapacity] = {};
        const HWND owner = FrameWindow();
        if (g_services.ChooseWindowPictureFile(owner, WideSpan(target), filter)) {
            if (g_services.ImageFilterIndex != nullptr) *g_services.ImageFilterIndex = filter;
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            saved = CopyFileWithRetry(WideView(filter == 1 ? bitmapPath : picturePath), WideView(target));
            if (!saved) ShowFileCreateError(owner, WideView(target));
        }
    }
    if (bitmapPath[0] != 0) DeleteDiskFile(WideView(bitmapPath));
    if (picturePath[0] != 0) DeleteDiskFile(WideView(picturePath));
    ShowStatus(0);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return saved;
}

void SetGraphBitmapRenderer(GraphBitmapRenderer renderer) { g_renderer = renderer; }

bool PaintGraphBitmap(HWND window, HDC memoryDc, int32_t width, int32_t height, bool colour)
{
    return g_renderer != nullptr && g_renderer(window, memoryDc, width, height, colour);
}

bool GetBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER& header)
{
    BITMAP b{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(b), &b) != static_cast<int>(sizeof(b))) return false;
    const int32_t bitsPerPixel = static_cast<int32_t>(b.bmPlanes) * b.bmBitsPixel;
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
    header = BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = b.bmWidth;
    header.biHeight = b.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>((static_cast<uint64_t>(b.bmWidth) + 7) / 8 * static_cast<uint64_t>(b.bmHeight) *
                                            static_cast<uint64_t>(bitsPerPixel));
    header.biClrImportant = 0;
    return true;
}

HBITMAP SaveScreenRect(HDC dc, const RECT& rect)
{
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (dc == nullptr || width <= 0 || height <= 0) return nullptr;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr) return nullptr;
    HBITMAP saved = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ previous = saved != nullptr ? SelectObject(memory, saved) : nullptr;
    const bool copied = previous != nullptr && BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    if (previous != nullptr) SelectObject(memory, previous);
    DeleteDC(memory);
    if (!copied && saved != nullptr) {
        DeleteObject(saved);
        saved = nullptr;
    }
    return saved;
}

bool RestoreScreenRect(HDC dc, HBITMAP saved, const RECT& rect)
{
    if (saved == nullptr) return false;
    BITMAP b{};
    bool copied = false;
    HDC memory = dc != nullptr ? CreateCompatibleDC(dc) : nullptr;
    if (memory != nullptr && GetObjectW(saved, sizeof(b), &b) == static_cast<int>(sizeof(b))) {
        if (HGDIOBJ previous = SelectObject(memory, saved); previous != nullptr) {
            copied = BitBlt(dc, rect.left, rect.top, b.bmWidth, b.bmHeight, memory, 0, 0, SRCCOPY) != FALSE;
            SelectObject(memory, previous);
        }
    }
    if (memory != nullptr) DeleteDC(memory);
    // Handed over by the caller: gone whether or not the copy succeeded.
    DeleteObject(saved);
    return copied;
}

bool SwapColorsInRect(HDC dc, const RECT& rect, COLORREF a, COLORREF b)
{
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    if (dc == nullptr || width <= 0 || height <= 0) return false;
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr) return false;
    HBITMAP copy = CreateCompatibleBitmap(dc, width, height);
    BITMAPINFO info{};
    bool swapped = false;
    if (copy != nullptr && GetBitmapInfoHeader(copy, info.bmiHeader)) {
        const int32_t bytes = info.bmiHeader.biBitCount / 8;
        std::vector<uint8_t> row(ScanLineBytes(width, info.bmiHeader.biBitCount));
        HGDIOBJ previous = SelectObject(memory, copy);
        if (previous != nullptr && BitBlt(memory, 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY)) {
            // The bitmap is read and written while no context holds it.
            SelectObject(memory, previous);
            swapped = true;
            for (int32_t line = 0; line < height && swapped; ++line) {
                if (GetDIBits(memory, copy, static_cast<UINT>(line), 1, row.data(), &info, DIB_RGB_COLORS) != 1) {
                    swapped = false;
                    break;
                }
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t* pixel = row.data() + static_cast<size_t>(x) * bytes;
                    if (SameRgb(pixel, a)) PutRgb(pixel, b);
                    else if (SameRgb(pixel, b)) PutRgb(pixel, a);
                }
                swapped = SetDIBits(memory, copy, static_cast<UINT>(line), 1, row.data(), &info, DIB_RGB_COLORS) == 1;
            }
            previous = SelectObject(memory, copy);
            // Only a whole exchange goes back: the rectangle stays as it was
            // when a line could not be had.
            if (swapped) swapped = BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY) != FALSE;
        }
        if (previous != nullptr) SelectObject(memory, previous);
    }
    if (copy != nullptr) DeleteObject(copy);
    DeleteDC(memory);
    return swapped;
}

bool FindInkBounds(HDC dc, HBITMAP bitmap, const BITMAPINFOHEADER& header, int32_t width, int32_t height,
                   COLORREF background, RECT& bounds)
{
    if (bitmap == nullptr || (header.biBitCount != 24 && header.biBitCount != 32)) return false;
    if (width != header.biWidth || height != header.biHeight || width < 3 || height < 3) return false;
    // Each scan line is read on its own, bottom-up, in the header's format.
    BITMAPINFO info{};
    info.bmiHeader = header;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biCompression = BI_RGB;
    const int32_t bytes = header.biBitCount / 8;
    std::vector<uint8_t> row(ScanLineBytes(width, header.biBitCount));
    int32_t left = 2147483647;
    int32_t top = -2147483647 - 1;
    int32_t right = -2147483647 - 1;
    int32_t bottom = 2147483647;
    // The outermost lines and columns are never ink: they are left out.
    for (int32_t line = height - 2; line >= 1; --line) {
        if (GetDIBits(dc, bitmap, static_cast<UINT>(line), 1, row.data(), &info, DIB_RGB_COLORS) != 1) return false;
        for (int32_t x = 1; x <= width - 2; ++x) {
            if (SameRgb(row.data() + static_cast<size_t>(x) * bytes, background)) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (line > top) top = line;
            if (line < bottom) bottom = line;
        }
    }
    if (left == 2147483647) return false;
    // Scan lines become rows from the top; the margins are what the label
    // layout takes off again (2 from the width, 3 from the height).
    bounds.left = left - 1;
    bounds.top = height - top - 2;
    bounds.right = right + 2;
    bounds.bottom = height - bottom + 2;
    return true;
}

bool FindInkBoundsOnWhite(HDC dc, HBITMAP bitmap, int32_t width, int32_t height, RECT& bounds)
{
    BITMAPINFOHEADER header{};
    if (!GetBitmapInfoHeader(bitmap, header)) return false;
    return FindInkBounds(dc, bitmap, header, width, height, RGB(255, 255, 255), bounds);
}
