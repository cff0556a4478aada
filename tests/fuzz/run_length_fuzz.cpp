// Packed blocks come from stored files: any bytes must unpack or be refused
// without writing past the room or reading past the block, and any bytes
// packed must unpack to themselves.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/base/run_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is the packed block, in an allocation of exactly its size.
    const auto available = static_cast<uint32_t>(size);
    std::vector<uint8_t> block(data, data + size);
    const uint32_t n = GetUnpackedLength(block.data(), available);
    // Room for N bytes, but never more than a megabyte; a larger N is refused.
    const uint32_t room = n < (1u << 20) ? n : 16;
    std::vector<uint8_t> out(room);
    const bool ok = UnpackRunLength(out.data(), room, block.data(), available);
    if (ok && n != room) abort();

    // The same bytes as data: packed, they must come back whole.
    std::vector<uint8_t> packed(size);
    uint32_t p = 0;
    if (size > 0 && PackRunLength(data, available, packed.data(), p)) {
        if (p > size || GetUnpackedLength(packed.data(), p) != size) abort();
        std::vector<uint8_t> back(size);
        if (!UnpackRunLength(back.data(), available, packed.data(), p)) abort();
        if (memcmp(back.data(), data, size) != 0) abort();
    }
    return 0;
}
