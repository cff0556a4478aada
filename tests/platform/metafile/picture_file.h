// Picture files read through the image decoders (metafiles included), as
// pixels the tests probe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../gdi/gdi_fixture.h"
#include "platform/gdiplus.h"

namespace qvtest {

struct PictureFile {
    UINT width = 0, height = 0;
    std::vector<Gdiplus::ARGB> pixels;
    // Transparent pixels lie on white paper.
    COLORREF At(int x, int y) const
    {
        const Gdiplus::ARGB c = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
        const int a = static_cast<int>(c >> 24);
        auto over = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
        return RGB(over((c >> 16) & 0xFF), over((c >> 8) & 0xFF), over(c & 0xFF));
    }
};

// Empty (width 0) when the decoders refuse the file.
inline PictureFile LoadPicture(const std::string& path)
{
    PictureFile out;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return out;
    const std::u16string wide = Wide(path);
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromFile(wide.c_str(), &bitmap) == Gdiplus::Ok) {
        GdipGetImageWidth(bitmap, &out.width);
        GdipGetImageHeight(bitmap, &out.height);
        out.pixels.resize(static_cast<size_t>(out.width) * out.height);
        for (UINT y = 0; y < out.height; ++y)
            for (UINT x = 0; x < out.width; ++x)
                GdipBitmapGetPixel(bitmap, static_cast<INT>(x), static_cast<INT>(y), &out.pixels[y * out.width + x]);
        GdipDisposeImage(bitmap);
    }
    GdiplusShutdown(token);
    return out;
}

} // namespace qvtest
