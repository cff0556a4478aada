// Enhanced metafile bytes from outside: taken whole or refused, never read
// past what is given; a taken picture gives back exactly its bytes and plays
// onto a bitmap in bounded time and memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "metafile_canvas.h"
#include "platform/metafile.h"

using qvfuzz::Canvas;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(size), data);
    if (!emf) return 0;
    const UINT length = GetEnhMetaFileBits(emf, 0, nullptr);
    if (length > size) __builtin_trap();
    std::vector<BYTE> copy(length);
    if (GetEnhMetaFileBits(emf, length, copy.data()) != length || std::memcmp(copy.data(), data, length) != 0)
        __builtin_trap();
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(emf, sizeof header, &header) == 0) __builtin_trap();
    const RECT all{0, 0, 64, 64};
    PlayEnhMetaFile(Canvas(), emf, &all);
    // Playing leaves no saved level of the context behind.
    if (SaveDC(Canvas()) != 1) __builtin_trap();
    RestoreDC(Canvas(), 1);
    DeleteEnhMetaFile(emf);
    return 0;
}
