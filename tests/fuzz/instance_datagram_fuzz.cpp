// Datagrams come from other processes: any bytes must be refused or read,
// and what is read must write back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/user/instance_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvplatform::Datagram d;
    if (!qvplatform::Decode(data, size, d)) return 0;
    const std::vector<unsigned char> again = qvplatform::Encode(d);
    // The reserved word is written as zero; everything else must match.
    if (again.size() != size) abort();
    if (std::memcmp(again.data(), data, 60) != 0) abort();
    if (std::memcmp(again.data() + 64, data + 64, size - 64) != 0) abort();
    return 0;
}
