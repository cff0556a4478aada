// Windows metafile bytes from outside, with or without a placeable header:
// taken up to their end record or refused, never read past what is given;
// a taken picture gives back its records and plays onto a bitmap, in its
// own mapping and stretched onto a frame, in bounded time and memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/metafile_playback.h"
#include "metafile_canvas.h"
#include "platform/metafile.h"

using qvfuzz::Canvas;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    SIZE frame{};
    qvplatform::gdi::MetafilePictureSize(data, size, frame);
    const RECT all{0, 0, 64, 64};
    qvplatform::gdi::PlayMetafilePicture(Canvas(), data, size, all);
    HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(size), data);
    if (wmf) {
        const UINT length = GetMetaFileBitsEx(wmf, 0, nullptr);
        if (length > size) __builtin_trap();
        std::vector<BYTE> copy(length);
        if (GetMetaFileBitsEx(wmf, length, copy.data()) != length) __builtin_trap();
        PlayMetaFile(Canvas(), wmf);
        DeleteMetaFile(wmf);
    }
    // Playing leaves no saved level of the context behind.
    if (SaveDC(Canvas()) != 1) __builtin_trap();
    RestoreDC(Canvas(), 1);
    return 0;
}
