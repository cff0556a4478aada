// BMP and PNG files: bitmaps to files and back. The BMP reader checks every
// size and offset against the bytes it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/pixels.h"

namespace qvplatform::gdi {

// A decoded image in DIB terms: the header as a DIB section takes it, its
// colour table and its rows (in the order the header's height gives).
struct DibImage {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> palette;
    std::vector<uint8_t> bits;
};

// False for anything that is not a BMP file this layer can show: bad
// signature, sizes that do not add up, compressions other than none and bit
// fields of the usual masks.
bool DecodeBmp(const uint8_t* data, size_t size, DibImage& image);
std::string EncodeBmp(const PixelBuffer& pixels);

// PNG through cairo: 32-bit pixels with premultiplied alpha, top row first.
bool DecodePng(const std::string& path, DibImage& image);
bool EncodePng(const PixelBuffer& pixels, bool withAlpha, const std::string& path);

// The pixels of any buffer as 0xAARRGGBB (alpha 255 unless the buffer is 32
// bits and `keepAlpha`).
std::vector<uint32_t> ToArgb(const PixelBuffer& pixels, bool keepAlpha);

} // namespace qvplatform::gdi
