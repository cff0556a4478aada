// Writing and reading resource bundles (layout in bundle_format.h).
#include "platform/resources/bundle_format.h"

#include <cstring>

namespace qvplatform::resources {
namespace {

// Turns a list of resource entries into one byte buffer and back. WriteBundle reserves the header
// and the whole entry table first, then appends each entry's names and data behind them and fills
// in its table row once the offsets are known. ReadBundle goes the other way and copies out of the
// bytes, checking each offset and length against the size before it reads there. Both sides share
// one form of key, AppendKey for writing and ReadKey for reading, so a change to one needs the
// same change in the other.
constexpr char kMagic[8] = {'Q', 'V', 'R', 'S', 'B', 'N', 'D', 'L'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 20;
constexpr uint32_t kNameBit = 0x80000000u;

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The returned offset counts from the start of the buffer, which is also the start of the file.
// Growing the buffer may move it, so callers keep offsets across this call, not pointers.
uint32_t AppendKey(std::vector<uint8_t>& out, const ResourceKey& key)
{
    if (!key.isName) return key.id;
    const size_t at = out.size();
    out.resize(at + 2 + 2 * key.name.size());
    Put16(out, at, static_cast<uint16_t>(key.name.size()));
    for (size_t i = 0; i < key.name.size(); ++i) Put16(out, at + 2 + 2 * i, key.name[i]);
    return kNameBit | static_cast<uint32_t>(at);
}

bool ReadKey(const uint8_t* bytes, size_t size, uint32_t raw, ResourceKey& key)
{
    if (!(raw & kNameBit)) {
        if (raw > 0xFFFF) return false;
        key = ResourceKey::Id(static_cast<uint16_t>(raw));
        return true;
    }
    const size_t at = raw & ~kNameBit;
    // A name cannot lie in the header, and its two length bytes must fit. Testing at > size first
    // keeps size - at from wrapping round.
    if (at < kHeaderSize || at > size || size - at < 2) return false;
    const size_t length = Get16(bytes + at);
    if ((size - at - 2) / 2 < length) return false;
    WString name(length, u'\0');
    for (size_t i = 0; i < length; ++i) name[i] = Get16(bytes + at + 2 + 2 * i);
    key = ResourceKey::Name(std::move(name));
    return true;
}

} // namespace

std::vector<uint8_t> WriteBundle(const std::vector<BundleEntry>& entries)
{
    // With two entries the table ends at 16 + 2 * 20 = 56; five bytes of data for the first take
    // 56 to 60, and the second's start at 64.
    std::vector<uint8_t> out(kHeaderSize + kEntrySize * entries.size());
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    Put32(out, 8, kVersion);
    Put32(out, 12, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const BundleEntry& entry = entries[i];
        const size_t at = kHeaderSize + kEntrySize * i;
        const uint32_t type = AppendKey(out, entry.type);
        const uint32_t name = AppendKey(out, entry.name);
        // Data starts on a four-byte boundary, as templates are read in place.
        out.resize((out.size() + 3) & ~size_t{3});
        const size_t dataAt = out.size();
        out.insert(out.end(), entry.data.begin(), entry.data.end());
        Put32(out, at, type);
        Put32(out, at + 4, name);
        Put16(out, at + 8, entry.language);
        Put16(out, at + 10, 0);
        Put32(out, at + 12, static_cast<uint32_t>(dataAt));
        Put32(out, at + 16, static_cast<uint32_t>(entry.data.size()));
    }
    return out;
}

bool ReadBundle(const uint8_t* bytes, size_t size, std::vector<BundleEntry>& entries,
                std::string& error)
{
    entries.clear();
    if (size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        error = "not a resource bundle";
        return false;
    }
    if (Get32(bytes + 8) != kVersion) {
        error = "unknown resource bundle version";
        return false;
    }
    const size_t count = Get32(bytes + 12);
    // Dividing the space keeps a huge count from overflowing a product, and it bounds the reserve
    // below: 56 bytes leave room for (56 - 16) / 20 = 2 entries.
    if ((size - kHeaderSize) / kEntrySize < count) {
        error = "entry count larger than the bundle";
        return false;
    }
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes + kHeaderSize + kEntrySize * i;
        BundleEntry entry;
        if (!ReadKey(bytes, size, Get32(p), entry.type) ||
            !ReadKey(bytes, size, Get32(p + 4), entry.name)) {
            error = "resource name outside the bundle";
            // Earlier entries may already be stored; clearing them means a failed read hands back
            // an empty list.
            entries.clear();
            return false;
        }
        entry.language = Get16(p + 8);
        const size_t offset = Get32(p + 12);
        const size_t length = Get32(p + 16);
        if (offset > size || size - offset < length) {
            error = "resource data outside the bundle";
            entries.clear();
            return false;
        }
        entry.data.assign(bytes + offset, bytes + offset + length);
        entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace qvplatform::resources
