// Pixel buffers of bitmaps, DIB sections and window surfaces, and the raster
// operations on their pixel values. Raw pixel values are what the buffer
// holds: 0xAARRGGBB for 32 bits, 0xRRGGBB for 24, 5-5-5 for 16, a palette
// index for 1, 4 and 8 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"

namespace qvplatform::gdi {

struct PixelBuffer {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int stride = 0;         // bytes per row, a multiple of 4
    bool bottomUp = false;  // the first row in memory is the bottom row
    uint8_t* bits = nullptr;
    std::vector<RGBQUAD> palette; // for 1, 4 and 8 bits

    uint8_t* Row(int y) const { return bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * stride; }
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t raw) const;
    uint32_t Mask() const { return bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1; }
    COLORREF ColourOf(uint32_t raw) const;
    // The nearest value for a colour (for a monochrome buffer: white or
    // black by brightness, as the palette says).
    uint32_t RawOf(COLORREF colour) const;
    size_t ByteSize() const { return static_cast<size_t>(stride) * height; }
};

// Bytes per row of a DIB of this width and depth; 0 when it would not fit.
size_t DibStride(int width, int bitsPerPixel);

// The binary raster operation (R2_*) on pen and destination values.
inline uint32_t Rop2(int rop, uint32_t pen, uint32_t dst)
{
    const unsigned code = static_cast<unsigned>(rop - 1) & 0xF;
    uint32_t out = 0;
    if (code & 8) out |= pen & dst;
    if (code & 4) out |= pen & ~dst;
    if (code & 2) out |= ~pen & dst;
    if (code & 1) out |= ~pen & ~dst;
    return out;
}

// The ternary raster operation: the code is bits 16..23 of the ROP, bit
// index pattern*4 + source*2 + destination.
inline uint32_t Rop3(unsigned code, uint32_t pat, uint32_t src, uint32_t dst)
{
    uint32_t out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        const uint32_t p = (i & 4) ? pat : ~pat;
        const uint32_t s = (i & 2) ? src : ~src;
        const uint32_t d = (i & 1) ? dst : ~dst;
        out |= p & s & d;
    }
    return out;
}

inline bool RopUsesSource(unsigned code) { return ((code >> 2) & 0x33) != (code & 0x33); }
inline bool RopUsesPattern(unsigned code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

} // namespace qvplatform::gdi
