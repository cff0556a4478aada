// An index of names that compare without regard to case (as
// EqualsIgnoreCase compares): an open-addressed table whose slots hold an
// entry number with half of its name's hash, so that a lookup touches one
// slot per probe and a name only when the hashes agree. The names stay
// where their owner keeps them; a lookup asks the owner for the name of an
// entry number. A few words per entry and no allocation per name, so that
// readers of wide stored lists stay linear in their input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/text.h"

namespace qvplatform {

class FoldedNameIndex {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // The entry number of the name, or npos; nameOf(n) gives entry n's name.
    template <typename NameOf>
    size_t Find(WStringView name, NameOf&& nameOf) const
    {
        if (slots_.empty()) return npos;
        const uint64_t hash = HashOf(name);
        const uint32_t check = static_cast<uint32_t>(hash >> 32);
        for (size_t at = static_cast<size_t>(hash) & (slots_.size() - 1); slots_[at] != 0;
             at = (at + 1) & (slots_.size() - 1)) {
            const uint64_t slot = slots_[at];
            const uint32_t entry = static_cast<uint32_t>(slot) - 1;
            if (static_cast<uint32_t>(slot >> 32) == check && EqualsIgnoreCase(nameOf(entry), name)) return entry;
        }
        return npos;
    }
    // Adds the name as the next entry number (the count so far).
    void Add(WStringView name)
    {
        if ((hashes_.size() + 1) * 2 > slots_.size()) Grow();
        hashes_.push_back(HashOf(name));
        Place(hashes_.back(), static_cast<uint32_t>(hashes_.size()));
    }
    size_t size() const { return hashes_.size(); }
    void clear()
    {
        slots_.clear();
        hashes_.clear();
    }

private:
    static uint64_t HashOf(WStringView name)
    {
        uint64_t hash = 14695981039346656037ULL; // FNV-1a over the folded units
        for (char16_t c : name) {
            hash ^= FoldCase(c);
            hash *= 1099511628211ULL;
        }
        // The final mix of MurmurHash3, so that names that differ in their
        // last unit spread over the whole table, not into one run of it.
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 33;
        hash *= 0xC4CEB9FE1A85EC53ULL;
        return hash ^ (hash >> 33);
    }
    void Place(uint64_t hash, uint32_t slot)
    {
        size_t at = static_cast<size_t>(hash) & (slots_.size() - 1);
        while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = (hash & 0xFFFFFFFF00000000ULL) | slot;
    }
    void Grow()
    {
        slots_.assign(std::max<size_t>(16, slots_.size() * 2), 0);
        for (size_t i = 0; i < hashes_.size(); ++i) Place(hashes_[i], static_cast<uint32_t>(i + 1));
    }

    // The high half of the hash over the entry number + 1; 0 for an empty slot.
    std::vector<uint64_t> slots_;
    std::vector<uint64_t> hashes_; // read only while the table grows
};

} // namespace qvplatform
