// The BMP reader on arbitrary bytes: it must refuse or decode, never read
// outside what it is given.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvplatform::gdi::DibImage image;
    if (qvplatform::gdi::DecodeBmp(data, size, image)) {
        // A decoded image holds exactly the rows its header promises.
        const size_t stride = qvplatform::gdi::DibStride(image.header.biWidth, image.header.biBitCount);
        const size_t rows = static_cast<size_t>(image.header.biHeight < 0 ? -image.header.biHeight : image.header.biHeight);
        if (image.bits.size() != stride * rows) __builtin_trap();
    }
    return 0;
}
