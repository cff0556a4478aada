// Resource bundles: the file a resource script compiles to, and its reader.
//
// Layout (all numbers little-endian):
//   8 bytes  "QVRSBNDL"
//   u32      version (1)
//   u32      entry count
//   entries, 20 bytes each:
//     u32 type key, u32 name key, u16 language, u16 zero, u32 data offset, u32 data size
//   names and data, anywhere after the entries
// A key below 0x10000 is a numeric id; a key with the top bit set is the file
// offset (low 31 bits) of a name: u16 length, then that many UTF-16 units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/text.h"

namespace qvplatform::resources {

// A resource type or name: a number, or (upper-cased) text.
struct ResourceKey {
    bool isName = false;
    uint16_t id = 0;
    WString name;

    static ResourceKey Id(uint16_t value) { return {false, value, {}}; }
    static ResourceKey Name(WString value) { return {true, 0, std::move(value)}; }
    bool operator==(const ResourceKey&) const = default;
};

struct BundleEntry {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
};

// The standard resource type numbers.
enum : uint16_t {
    kTypeCursor = 1, kTypeBitmap = 2, kTypeIcon = 3, kTypeMenu = 4, kTypeDialog = 5,
    kTypeString = 6, kTypeAccelerator = 9, kTypeData = 10, kTypeGroupCursor = 12,
    kTypeGroupIcon = 14
};

std::vector<uint8_t> WriteBundle(const std::vector<BundleEntry>& entries);

// Fails (with a reason) on any count, offset or length the bytes cannot hold.
bool ReadBundle(const uint8_t* bytes, size_t size, std::vector<BundleEntry>& entries,
                std::string& error);

} // namespace qvplatform::resources
