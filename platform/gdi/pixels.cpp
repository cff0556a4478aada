// Pixel access for every depth the layer keeps.
#include "platform/gdi/pixels.h"

#include <climits>

namespace qvplatform::gdi {

// Rounds a row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
// words, so 32 bytes. The product is taken in 64 bits so that it cannot wrap before the INT_MAX
// test; PixelBuffer keeps its stride as an int.
size_t DibStride(int width, int bitsPerPixel)
{
    if (width <= 0 || bitsPerPixel <= 0) return 0;
    const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel);
    const uint64_t stride = ((bits + 31) / 32) * 4;
    if (stride > INT_MAX) return 0;
    return static_cast<size_t>(stride);
}

// Neither Get nor Set checks x and y, so the caller must have clipped them to the buffer. Values
// are put together byte by byte, low byte first, which makes them independent of the host's byte
// order.
uint32_t PixelBuffer::Get(int x, int y) const
{
    const uint8_t* row = Row(y);
    switch (bitsPerPixel) {
    case 32: {
        const uint8_t* p = row + 4 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    case 24: {
        const uint8_t* p = row + 3 * x;
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
    case 16: {
        const uint8_t* p = row + 2 * x;
        return p[0] | (p[1] << 8);
    }
    case 8: return row[x];
    // The leftmost pixel sits in the high bits of its byte: at 4 bits, x = 3 is the low half of
    // byte 1; at 1 bit, x = 10 is bit 5 of byte 1.
    case 4: return (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 1: return (row[x / 8] >> (7 - (x & 7))) & 1;
    default: return 0;
    }
}

void PixelBuffer::Set(int x, int y, uint32_t raw) const
{
    uint8_t* row = Row(y);
    switch (bitsPerPixel) {
    case 32: {
        uint8_t* p = row + 4 * x;
        p[0] = raw & 0xFF;
        p[1] = (raw >> 8) & 0xFF;
        p[2] = (raw >> 16) & 0xFF;
        p[3] = (raw >> 24) & 0xFF;
        break;
    }
    case 24: {
        uint8_t* p = row + 3 * x;
        p[0] = raw & 0xFF;
        p[1] = (raw >> 8) & 0xFF;
        p[2] = (raw >> 16) & 0xFF;
        break;
    }
    case 16: {
        uint8_t* p = row + 2 * x;
        p[0] = raw & 0xFF;
        // 5-5-5 uses 15 bits, so the top bit is written as zero whatever raw holds.
        p[1] = (raw >> 8) & 0x7F;
        break;
    }
    case 8: row[x] = static_cast<uint8_t>(raw); break;
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        // The neighbouring pixel shares this byte, so only this pixel's half is cleared and
        // replaced.
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | ((raw & 0xF) << shift));
        break;
    }
    case 1: {
        const int shift = 7 - (x & 7);
        row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(1 << shift)) | ((raw & 1) << shift));
        break;
    }
    default: break;
    }
}

COLORREF PixelBuffer::ColourOf(uint32_t raw) const
{
    switch (bitsPerPixel) {
    case 32:
    // Raw values hold red in the high byte while a COLORREF holds it in the low one, hence the
    // swap: raw 0xFF8000 becomes RGB(255, 128, 0).
    case 24: return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
    case 16: {
        // Each 5-bit channel widened to 8 bits by repeating its high bits.
        const unsigned r = (raw >> 10) & 0x1F, g = (raw >> 5) & 0x1F, b = raw & 0x1F;
        // For example 16 becomes 128 | 4 = 132 and 31 becomes 255; RawOf's shift by 3 gives the
        // same 5 bits back.
        return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    default:
        if (raw < palette.size()) {
            const RGBQUAD& q = palette[raw];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        // An index beyond the palette, or a buffer with no palette, still has a colour: black for
        // 0 and white for the rest.
        return raw ? RGB(255, 255, 255) : RGB(0, 0, 0);
    }
}

uint32_t PixelBuffer::RawOf(COLORREF colour) const
{
    const unsigned r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    switch (bitsPerPixel) {
    case 32:
    case 24: return (r << 16) | (g << 8) | b;
    case 16: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default: {
        if (palette.empty()) return (r + g + b) / 3 >= 128 ? 1 : 0;
        uint32_t best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < palette.size(); ++i) {
            const long dr = static_cast<long>(r) - palette[i].rgbRed;
            const long dg = static_cast<long>(g) - palette[i].rgbGreen;
            const long db = static_cast<long>(b) - palette[i].rgbBlue;
            const long d = dr * dr + dg * dg + db * db;
            // The strict comparison keeps the lowest index among equally near entries, so
            // duplicate palette colours map to the first. A distance of -1 means that no entry has
            // been looked at yet.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<uint32_t>(i);
            }
        }
        return best;
    }
    }
}

} // namespace qvplatform::gdi
