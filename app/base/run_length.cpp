// The packer and the unpacker of run-length blocks.
#include "app/base/run_length.h"

#include <cstring>

namespace {

// Since 255 opens a code, a literal 255 can never stand for itself and has to be packed as a run,
// even when it occurs once.
constexpr uint8_t kRunCode = 255;
constexpr uint32_t kHeaderSize = 8;
// The count must fit in one byte, so 600 equal bytes become runs of 255, 255 and 90.
constexpr uint32_t kLongestRun = 255;
// Runs this long are worth their three-byte code.
constexpr uint32_t kShortestPackedRun = 4;

// Put together byte by byte, so neither the machine's byte order nor the alignment of p matters.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// Twenty zeros pack to the header and 255, 20, 0, so P is 11 and N is 20. On failure the
// destination may already hold some codes, but packedLength is left alone.
bool PackRunLength(const uint8_t* source, uint32_t n, uint8_t* destination, uint32_t& packedLength)
{
    if (!source || !destination || n <= kHeaderSize) return false;
    // Invariant: out < n before every byte written, so the destination's
    // n bytes are never passed.
    uint32_t out = kHeaderSize;
    uint32_t in = 0;
    while (in < n) {
        const uint8_t value = source[in];
        uint32_t run = 1;
        while (in + run < n && run < kLongestRun && source[in + run] == value) ++run;
        if (value == kRunCode || run >= kShortestPackedRun) {
            // The code takes three bytes, and the last of them must still lie at or below index n
            // - 1.
            if (out + 2 > n - 1) return false;
            destination[out++] = kRunCode;
            destination[out++] = static_cast<uint8_t>(run);
            destination[out++] = value;
        } else {
            for (uint32_t i = 0; i < run; ++i) {
                if (out > n - 1) return false;
                destination[out++] = value;
            }
        }
        in += run;
    }
    // The header comes last because P is known only after the final code.
    WriteU32(destination, out);
    WriteU32(destination + 4, n);
    packedLength = out;
    return true;
}

uint32_t GetUnpackedLength(const uint8_t* packed, uint32_t available)
{
    if (!packed || available < kHeaderSize) return 0;
    // This is only what the header claims; UnpackRunLength is what checks it against the codes.
    return ReadU32(packed + 4);
}

bool UnpackRunLength(uint8_t* destination, uint32_t room, const uint8_t* packed, uint32_t available)
{
    if (!destination || !packed || available < kHeaderSize) return false;
    const uint32_t p = ReadU32(packed);
    const uint32_t n = ReadU32(packed + 4);
    // Tested before anything is written. P of at least 8 also keeps the loop's start within the
    // block.
    if (p < kHeaderSize || p > available || n > room) return false;
    uint32_t out = 0;
    uint32_t at = kHeaderSize;
    while (at < p) {
        if (packed[at] != kRunCode) {
            if (out >= n) return false;
            destination[out++] = packed[at++];
            continue;
        }
        if (p - at < 3) return false;
        const uint32_t count = packed[at + 1];
        // out never exceeds n, so the subtraction cannot wrap, and the run is refused before
        // memset writes any of it.
        if (count > n - out) return false;
        memset(destination + out, packed[at + 2], count);
        out += count;
        at += 3;
    }
    // Fewer bytes than the header promises is a damaged block as well.
    return out == n;
}
