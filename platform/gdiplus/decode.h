// Image files to pixels: BMP, PNG, JPEG, GIF (its first frame) and TIFF,
// told apart by their first bytes. Every decoder refuses pictures larger
// than kMaxPixels before it allocates for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdiplus.h"

namespace qvplatform::gdiplus {

constexpr uint64_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<Gdiplus::ARGB> pixels; // top row first
    float dpiX = 96.0f;
    float dpiY = 96.0f;
};

// Ok, UnknownImageFormat for bytes no decoder takes, InvalidParameter for a
// damaged or oversized picture of a known kind.
Gdiplus::Status DecodeImage(const uint8_t* data, size_t size, DecodedImage& image);

} // namespace qvplatform::gdiplus
