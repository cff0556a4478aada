// Compressed streams come from stored files: any bytes in a stream must be
// read as blocks or refused (0 and a damaged stream), never read or written
// past a block's buffers.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "app/base/storage_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IStorage* storage = nullptr;
    if (FAILED(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0,
                                &storage))) {
        return 0;
    }
    IStream* raw = nullptr;
    if (SUCCEEDED(storage->CreateStream(u"S", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &raw))) {
        ULONG written = 0;
        raw->Write(data, static_cast<ULONG>(size), &written);
        raw->Release();
        for (const bool compressed : {true, false}) {
            StorageStream* stream = OpenStorageStream(storage, u"S", compressed);
            if (!stream) continue;
            uint8_t buffer[4096];
            uint64_t total = 0;
            for (uint32_t got; (got = ReadStreamBytes(stream, buffer, sizeof buffer)) > 0;) {
                total += got;
                // Each block inflates to at most 65,535 bytes of a stream of
                // `size` bytes, of which a block takes at least 5.
                if (total > (size / 5 + 1) * 65535ull) abort();
            }
            if (!compressed && !StorageStreamFailed(stream) && total != size) abort();
            SeekStorageStream(stream, 3, 0);
            ReadStreamBytes(stream, buffer, 100);
            CloseStorageStream(stream);
        }
    }
    storage->Release();
    return 0;
}
