// The compound-file binary format: a tree of storages and streams read from
// and written to bytes. The reader trusts no count, offset or chain of the
// file: every sector belongs to one chain at most, every chain stays inside
// the file, and every directory entry is reached once, so a damaged file is
// refused instead of being read out of bounds or walked in circles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/name_index.h"
#include "platform/core/text.h"
#include "platform/storage.h"

namespace qvplatform {

struct CompoundNode {
    WString name;
    bool isStorage = false;
    CLSID clsid{};
    DWORD stateBits = 0;
    ULONGLONG created = 0;  // file times
    ULONGLONG modified = 0;
    std::vector<uint8_t> data; // a stream's bytes
    // Appended to freely; any other change goes through the calls below,
    // which keep the index of their names right.
    std::vector<std::shared_ptr<CompoundNode>> children;
    int openCount = 0; // open stream or storage objects on this node

    // The child of that name, compared as EqualsIgnoreCase compares, found
    // through an index of the children's folded names that is extended by
    // the children appended since the last lookup, so that a storage of
    // many children is filled or copied in time linear in them.
    std::shared_ptr<CompoundNode> Find(WStringView childName) const;
    // Its place in children, or FoldedNameIndex::npos.
    size_t FindIndex(WStringView childName) const;
    // The child takes the place of the child of its name, or is appended.
    void PutChild(std::shared_ptr<CompoundNode> child);
    void RemoveChild(const std::shared_ptr<CompoundNode>& child);
    // After a child's name changed.
    void ForgetIndex() const;
    std::shared_ptr<CompoundNode> DeepCopy() const;

private:
    mutable FoldedNameIndex index_;
    mutable size_t indexed_ = 0; // the children the index holds, from the first
};

// True when the bytes begin like a compound file.
bool HasCompoundSignature(std::string_view bytes);

// Reads a whole file into `root` (a storage). S_OK, STG_E_FILEALREADYEXISTS
// for bytes that are not a compound file, STG_E_DOCFILECORRUPT for a damaged
// one, STG_E_INSUFFICIENTMEMORY.
HRESULT ReadCompoundFile(std::string_view bytes, CompoundNode& root);

// What a version-3 file (512-byte sectors) can hold: a stream of at most
// 2 GiB (its size field counts only in its low half there, and other
// readers refuse more), and as many sectors as 32-bit sector numbers name
// below the markers 0xFFFFFFFB to 0xFFFFFFFF, about 2 TiB in all.
constexpr uint64_t kMaxStreamBytes = 0x80000000ULL;
constexpr uint64_t kMaxSectors = 0xFFFFFFFBULL;

// The size a stream counts as; null means the size of its bytes. Tests hand
// in larger sizes than they could hold in memory.
using StreamSizeOf = uint64_t (*)(const CompoundNode& stream);

// True when the format can hold the tree: no stream, nor the mini stream
// that gathers the small ones, above kMaxStreamBytes, and the whole file
// within kMaxSectors. A tree it cannot hold is never written.
bool CompoundFileHolds(const CompoundNode& root, StreamSizeOf sizeOf = nullptr);

// The file of a tree, in version 3 (512-byte sectors), for a tree that
// CompoundFileHolds.
std::string WriteCompoundFile(const CompoundNode& root);

// Element names: 1 to 31 units, none of / \ : !
bool IsValidElementName(WStringView name);

} // namespace qvplatform
