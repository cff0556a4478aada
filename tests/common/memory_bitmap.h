// A picture in memory to draw into off the screen, for the tests, the fuzz
// targets and the benches: a top-down 32-bit DIB section selected into a
// memory device context, freed with the object.
#pragma once

#include <cstdint>

#include "platform/gdi.h"

namespace qvtest {

struct MemoryBitmap {
    // The memory device context is made compatible with `like` (with the
    // screen when null).
    MemoryBitmap(int32_t w, int32_t h, HDC like = nullptr) : width(w), height(h), dc(CreateCompatibleDC(like))
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<uint32_t*>(memory);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryBitmap()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;

    // Paints the whole picture in the colour.
    void Fill(COLORREF colour) const
    {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }

    int32_t width, height;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Its pixels, row after row from the top (0x00RRGGBB).
    uint32_t* bits = nullptr;
    HGDIOBJ old = nullptr;
};

} // namespace qvtest
