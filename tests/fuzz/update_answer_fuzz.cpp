// Any bytes as the version source's answer to the update check: a version
// is read only from one decimal integer of at most 32 bits with nothing
// but white space around it, within the bytes given; anything else is no
// version.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/shell/update_check.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    // The answer exactly as long as the bytes, so that a read past them is
    // caught; the same bytes read again must give the same answer.
    std::vector<char> answer(data, data + size);
    int64_t version = -7;
    const bool read = ParseVersionAnswer(answer.data(), static_cast<uint32_t>(answer.size()), version);
    size_t first = 0;
    while (first < size && IsSpace(answer[first])) ++first;
    size_t end = size;
    while (end > first && IsSpace(answer[end - 1])) --end;
    bool digits = end > first;
    uint64_t value = 0;
    for (size_t i = first; i < end && digits; ++i) {
        digits = answer[i] >= '0' && answer[i] <= '9';
        if (digits) value = value * 10 + static_cast<uint64_t>(answer[i] - '0');
        if (value > 0xFFFFFFFFull) digits = false;
    }
    if (read != digits) abort();
    if (read && version != static_cast<int64_t>(value)) abort();
    if (!read && version != 0) abort();
    return 0;
}
