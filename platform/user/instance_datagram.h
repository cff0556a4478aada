// The datagrams between instances: a fixed little-endian header followed by
// the message name in UTF-16.
//   u32 magic "QVM1", u32 kind (1 post, 2 send, 3 reply), u64 sequence,
//   u32 sender pid, u32 name length (code units, at most 255),
//   u64 window (0xFFFF: every top-level window), u64 wParam, i64 lParam,
//   i64 result, u32 status (replies: 1 answered, 0 no such window),
//   u32 reserved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/text.h"

namespace qvplatform {

constexpr uint32_t kPost = 1;
constexpr uint32_t kSend = 2;
constexpr uint32_t kReply = 3;
constexpr size_t kDatagramHeaderSize = 64;
constexpr size_t kDatagramMaxName = 255;

struct Datagram {
    uint32_t kind = 0;
    uint64_t sequence = 0;
    uint32_t sender = 0;
    uint64_t window = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    int64_t result = 0;
    uint32_t status = 0;
    WString name;
};

std::vector<unsigned char> Encode(const Datagram& datagram);
// Reads a datagram of exactly `size` bytes; anything malformed (a wrong
// magic or kind, a name length that does not match the size or is too
// long, a post or send without a name) is refused as a whole.
bool Decode(const unsigned char* bytes, size_t size, Datagram& datagram);

} // namespace qvplatform
