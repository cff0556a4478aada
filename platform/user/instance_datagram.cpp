// Writing and reading the datagrams between instances, field by field.
#include <algorithm>

#include "platform/user/instance_datagram.h"

namespace qvplatform {

namespace {

// Turns a Datagram into bytes and back, one byte at a time, so the layout does not depend on the
// machine's byte order. Encode fills a zeroed buffer through the Put helpers; Decode checks magic,
// kind and length and reads the same offsets back through the Get helpers. The offsets are written
// out in both functions, so a field moved in one must be moved in the other.
constexpr uint32_t kMagic = 0x314D5651; // "QVM1"

void PutU32(unsigned char* p, uint32_t v)
{
    // Low byte first: kMagic goes out as 51 56 4D 31, the ASCII letters of "QVM1".
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutU64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetU32(const unsigned char* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
uint64_t GetU64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

std::vector<unsigned char> Encode(const Datagram& d)
{
    // A longer name is cut to 255 units here, so the buffer size, the length field and the copy
    // loop agree.
    const size_t nameLength = std::min(d.name.size(), kDatagramMaxName);
    std::vector<unsigned char> bytes(kDatagramHeaderSize + nameLength * 2, 0);
    unsigned char* p = bytes.data();
    PutU32(p + 0, kMagic);
    PutU32(p + 4, d.kind);
    PutU64(p + 8, d.sequence);
    PutU32(p + 16, d.sender);
    PutU32(p + 20, static_cast<uint32_t>(nameLength));
    PutU64(p + 24, d.window);
    PutU64(p + 32, d.wParam);
    PutU64(p + 40, static_cast<uint64_t>(d.lParam));
    PutU64(p + 48, static_cast<uint64_t>(d.result));
    PutU32(p + 56, d.status);
    for (size_t i = 0; i < nameLength; ++i) {
        p[kDatagramHeaderSize + 2 * i] = static_cast<unsigned char>(d.name[i] & 0xFF);
        p[kDatagramHeaderSize + 2 * i + 1] = static_cast<unsigned char>(d.name[i] >> 8);
    }
    return bytes;
}

bool Decode(const unsigned char* p, size_t size, Datagram& d)
{
    if (!p || size < kDatagramHeaderSize || GetU32(p) != kMagic) return false;
    // Fields are stored while the checks still run, so after a false answer d may hold part of the
    // refused datagram.
    d.kind = GetU32(p + 4);
    if (d.kind != kPost && d.kind != kSend && d.kind != kReply) return false;
    d.sequence = GetU64(p + 8);
    d.sender = GetU32(p + 16);
    const uint32_t nameLength = GetU32(p + 20);
    // A name of 3 units needs exactly 64 + 6 = 70 bytes; 2ULL keeps the sum in 64 bits.
    if (nameLength > kDatagramMaxName || kDatagramHeaderSize + nameLength * 2ULL != size) {
        return false;
    }
    if (d.kind != kReply && nameLength == 0) return false;
    d.window = GetU64(p + 24);
    d.wParam = GetU64(p + 32);
    d.lParam = static_cast<int64_t>(GetU64(p + 40));
    d.result = static_cast<int64_t>(GetU64(p + 48));
    d.status = GetU32(p + 56);
    d.name.resize(nameLength);
    for (uint32_t i = 0; i < nameLength; ++i) {
        d.name[i] = static_cast<char16_t>(p[kDatagramHeaderSize + 2 * i] |
                                          (p[kDatagramHeaderSize + 2 * i + 1] << 8));
    }
    return true;
}

} // namespace qvplatform
