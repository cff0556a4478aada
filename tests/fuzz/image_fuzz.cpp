// The image decoders on arbitrary bytes: each refuses or decodes within its
// size limit, never reading outside what it is given. Metafiles decode by
// playing, which reaches the font libraries and their caches.
#include <cstddef>
#include <cstdint>

#include "metafile_canvas.h"
#include "platform/gdiplus/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvplatform::gdiplus::DecodedImage image;
    if (qvplatform::gdiplus::DecodeImage(data, size, image) == Gdiplus::Ok) {
        // A decoded picture holds exactly its pixels, within the limit.
        if (image.width <= 0 || image.height <= 0) __builtin_trap();
        if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
        if (image.pixels.size() > qvplatform::gdiplus::kMaxPixels) __builtin_trap();
    }
    return 0;
}
