// A memory context over a DIB section: what most drawing tests draw on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"

namespace qvtest {

// Paths and texts of the tests are ASCII.
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Owns the context and the bitmap and releases both at the end of its scope. Don't copy it, since
// both copies would release the same handles.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    // Memory of the DIB section itself: it goes away with the bitmap and is not freed separately.
    void* bits = nullptr;
    int width = 0;
    int height = 0;
    int bpp = 32;

    Canvas(int w, int h, int bitsPerPixel = 32, const RGBQUAD* palette = nullptr, int colours = 0)
        : width(w), height(h), bpp(bitsPerPixel)
    {
        // BITMAPINFO declares room for one palette entry only, so this lays out 256 behind the
        // header, the most an 8-bit bitmap can use.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = w;
        // A negative height makes the rows run top-down, so bits starts at the top row.
        info.header.biHeight = -h;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
        info.header.biClrUsed = static_cast<DWORD>(colours);
        for (int i = 0; i < colours; ++i) info.colours[i] = palette[i];
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(COLORREF colour) const
    {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    std::string Snapshot() const
    {
        // Rows are rounded up to whole 32-bit words: 7 pixels at 24 bits are 168 bits, hence 6
        // words or 24 bytes. The snapshot includes that padding.
        const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
        return std::string(static_cast<const char*>(bits), stride * height);
    }
};

} // namespace qvtest
