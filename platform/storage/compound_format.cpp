// Reading and writing the compound-file binary format (header, FAT and
// DIFAT, directory with its red-black trees, mini FAT and mini stream),
// field by field, little-endian.
#include "platform/storage/compound_format.h"

#include "platform/core/name_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvplatform {

namespace {

// Turns a compound file's bytes into a tree of CompoundNode and a tree back into bytes. Reading
// loads the tables in order of need: header, FAT, directory, mini FAT, mini stream; then the
// directory's sibling trees become nodes, and any broken link, loop or shared sector fails the
// read. Writing goes the other way: it numbers the entries, gives each stream its place, sizes the
// FAT to cover itself, and fills one buffer. The size check repeats the writer's arithmetic
// without building anything, so the two must change together. Name lookup in a node uses a lazily
// built index of its children.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kMaxRegular = 0xFFFFFFFA;
// Same bits as kFreeSector, but used for the left, right and child links of directory entries,
// never in a FAT slot.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
// Decides where a stream lives, in the reader and the writer alike: 4095 bytes go to the mini
// stream, 4096 bytes take sectors of their own.
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMiniSector = 64;
constexpr size_t kEntrySize = 128;
constexpr uint8_t kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;
constexpr uint8_t kRed = 0, kBlack = 1;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// The Put helpers overwrite bytes in place and never grow the string, so `out` must already reach
// past the last byte written.
void Put16(std::string& out, size_t at, uint16_t v)
{
    out[at] = static_cast<char>(v);
    out[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
void Put64(std::string& out, size_t at, uint64_t v)
{
    Put32(out, at, static_cast<uint32_t>(v));
    Put32(out, at + 4, static_cast<uint32_t>(v >> 32));
}

// The first three fields are stored little-endian, the last eight bytes in plain order, so only
// the former go through the Get helpers.
CLSID GetGuid(const uint8_t* p)
{
    CLSID g{};
    g.Data1 = Get32(p);
    g.Data2 = Get16(p + 4);
    g.Data3 = Get16(p + 6);
    memcpy(g.Data4, p + 8, 8);
    return g;
}
void PutGuid(std::string& out, size_t at, const CLSID& g)
{
    Put32(out, at, g.Data1);
    Put16(out, at + 4, g.Data2);
    Put16(out, at + 6, g.Data3);
    memcpy(out.data() + at + 8, g.Data4, 8);
}

// Folds ASCII and Latin-1 letters only; other units compare as they are. 0xE9 becomes 0xC9, 0xF7
// is skipped because it is the division sign and not a letter, and 0xFF has its capital outside
// Latin-1, at 0x178.
char16_t UpperUnit(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    return c;
}

// The order of siblings in a directory tree: shorter names first, then
// code unit by code unit in upper case.
int CompareNames(WStringView a, WStringView b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = UpperUnit(a[i]), y = UpperUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Serves for one file: Read appends to the tables without clearing them, so a second call would
// mix two files. The bytes are borrowed and must outlive the reader.
class Reader {
public:
    Reader(std::string_view bytes) : bytes_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(bytes.size()) {}

    HRESULT Read(CompoundNode& root);

private:
    struct Entry {
        WString name;
        uint8_t type;
        uint32_t left, right, child;
        CLSID clsid;
        uint32_t stateBits;
        uint64_t created, modified;
        uint32_t start;
        uint64_t size;
    };

    // Copies sector `index` into `out` (zero-padded past the end of the file).
    bool ReadSector(uint32_t index, std::vector<uint8_t>& out) const
    {
        if (index >= sectorCount_) return false;
        out.assign(sectorSize_, 0);
        // The header takes the place of one sector, so sector 0 starts at sectorSize_. Any index
        // below sectorCount_ gives an offset below size_, which keeps the subtraction on the next
        // line from wrapping; only the last sector can be cut short.
        const uint64_t at = (static_cast<uint64_t>(index) + 1) * sectorSize_;
        const uint64_t available = std::min<uint64_t>(sectorSize_, size_ - at);
        memcpy(out.data(), bytes_ + at, static_cast<size_t>(available));
        return true;
    }

    // Follows a FAT chain for `count` sectors (all of it when count is
    // unbounded), marking each sector used; false on any fault.
    bool Chain(uint32_t start, uint64_t count, std::vector<uint32_t>& out)
    {
        out.clear();
        // UINT64_MAX means "to the end of the chain". With a real count the walk stops after that
        // many sectors, even if the chain goes on.
        const bool whole = count == UINT64_MAX;
        uint32_t at = start;
        while (count > 0 && at != kEndOfChain) {
            // The used_ test also ends loops: a chain that comes back to one of its own sectors
            // fails here instead of running forever.
            if (at >= sectorCount_ || at >= fat_.size() || used_[at]) return false;
            used_[at] = true;
            out.push_back(at);
            if (!whole) --count;
            at = fat_[at];
            // Checked after the last wanted sector too: with count 2 and the chain 5, 6, a free
            // marker in slot 6 fails the read, though nothing more was needed.
            if (at > kMaxRegular && at != kEndOfChain) return false;
        }
        // A counted walk that met the end of the chain early still has count above zero, which
        // means the stream is shorter than its entry claims.
        return whole || count == 0;
    }

    bool ReadChainBytes(uint32_t start, uint64_t bytes, std::vector<uint8_t>& out)
    {
        // Rounds up: 700 bytes in 512-byte sectors need 2, and the loop below takes 512 bytes and
        // then 188. Callers hold `bytes` to the file size first, so the sum cannot wrap.
        const uint64_t sectors = (bytes + sectorSize_ - 1) / sectorSize_;
        if (sectors > sectorCount_) return false;
        std::vector<uint32_t> chain;
        if (!Chain(start, sectors, chain)) return false;
        out.clear();
        out.reserve(static_cast<size_t>(bytes));
        std::vector<uint8_t> sector;
        for (uint32_t s : chain) {
            ReadSector(s, sector);
            const size_t take = static_cast<size_t>(std::min<uint64_t>(sectorSize_, bytes - out.size()));
            out.insert(out.end(), sector.begin(), sector.begin() + static_cast<long>(take));
        }
        return out.size() == bytes;
    }

    // The counterpart of ReadChainBytes for small streams, with links from miniFat_ and bytes from
    // miniStream_. Both must be loaded, and miniUsed_ sized to match miniFat_, before the first
    // call.
    bool ReadMiniBytes(uint32_t start, uint64_t bytes, std::vector<uint8_t>& out)
    {
        out.clear();
        uint32_t at = start;
        uint64_t left = (bytes + kMiniSector - 1) / kMiniSector;
        while (left > 0) {
            // The full 64 bytes must lie inside the mini stream even when the stream needs fewer
            // of them. The bound on miniFat_ comes first because it also guards the miniUsed_
            // lookup.
            if (at >= miniFat_.size() || static_cast<uint64_t>(at) * kMiniSector + kMiniSector > miniStream_.size() ||
                miniUsed_[at]) {
                return false;
            }
            miniUsed_[at] = true;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(kMiniSector, bytes - out.size()));
            const auto from = miniStream_.begin() + static_cast<long>(static_cast<size_t>(at) * kMiniSector);
            out.insert(out.end(), from, from + static_cast<long>(take));
            --left;
            at = miniFat_[at];
        }
        return true;
    }

    bool ReadEntries(const std::vector<uint8_t>& directory);
    bool Build(uint32_t entryIndex, CompoundNode& storage, size_t depth);

    const uint8_t* bytes_;
    size_t size_;
    uint32_t sectorSize_ = 512;
    // Sectors after the header, a partial last one included.
    uint32_t sectorCount_ = 0;
    int version_ = 3;
    std::vector<uint32_t> fat_;
    // One set of marks for the DIFAT, the FAT, the directory, the mini FAT and the big streams, so
    // a sector claimed by two of them makes the file corrupt.
    std::vector<bool> used_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint8_t> miniStream_;
    std::vector<bool> miniUsed_;
    std::vector<Entry> entries_;
    // Entries already placed in the tree. Each may be reached once, which rules out cycles and
    // shared subtrees.
    std::vector<bool> reached_;
};

bool Reader::ReadEntries(const std::vector<uint8_t>& directory)
{
    entries_.reserve(directory.size() / kEntrySize);
    for (size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const uint8_t* p = directory.data() + at;
        Entry e{};
        const uint16_t nameBytes = Get16(p + 64);
        e.type = p[66];
        e.left = Get32(p + 68);
        e.right = Get32(p + 72);
        e.child = Get32(p + 76);
        e.clsid = GetGuid(p + 80);
        e.stateBits = Get32(p + 96);
        e.created = Get64(p + 100);
        e.modified = Get64(p + 108);
        e.start = Get32(p + 116);
        // Version 3 files may leave garbage in the high half of the size.
        e.size = version_ == 3 ? Get32(p + 120) : Get64(p + 120);
        if (e.type != 0) {
            // The length counts the closing zero unit and is in bytes: 22 means 10 characters, 2
            // means an empty name, and 64 is the whole field.
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0) return false;
            for (size_t i = 0; i + 1 < nameBytes / 2u; ++i) e.name += static_cast<char16_t>(Get16(p + 2 * i));
        }
        // Unused entries are kept as well, since left, right and child are positions in this table
        // and would point to the wrong entry if any were dropped.
        entries_.push_back(std::move(e));
    }
    return !entries_.empty();
}

// Adds to `storage` the children whose sibling tree starts at `index`; kNoStream gives none. On
// failure the children added so far stay in place, so the caller must not use the tree.
bool Reader::Build(uint32_t index, CompoundNode& storage, size_t depth)
{
    // Siblings are walked in order (left, entry, right) with an explicit
    // stack: a writer lays them out in that order, so the walk reads the
    // directory and the mini stream front to back. Storages recurse, which
    // is bounded by the number of entries reached once each.
    if (depth > 256) return false; // deeper nesting than any real file; refused before the stack runs out
    std::vector<uint32_t> pending;
    // The children so far by name, so that a wide storage reads in time
    // linear in its entries.
    FoldedNameIndex names;
    const auto childName = [&](size_t n) { return WStringView(storage.children[n]->name); };
    uint32_t at = index;
    for (;;) {
        while (at != kNoStream) {
            if (at >= entries_.size() || reached_[at]) return false;
            reached_[at] = true;
            pending.push_back(at);
            at = entries_[at].left;
        }
        if (pending.empty()) break;
        // The reference stays good across the recursive call below, because entries_ no longer
        // grows once ReadEntries is done.
        const Entry& e = entries_[pending.back()];
        pending.pop_back();
        at = e.right;
        // An unused entry or a second root inside a sibling tree is a fault, not something to
        // skip.
        if (e.type != kTypeStorage && e.type != kTypeStream) return false;
        auto node = std::make_shared<CompoundNode>();
        node->name = e.name;
        node->isStorage = e.type == kTypeStorage;
        node->clsid = e.clsid;
        node->stateBits = e.stateBits;
        node->created = e.created;
        node->modified = e.modified;
        if (node->isStorage) {
            if (!Build(e.child, *node, depth + 1)) return false;
        } else if (e.size > 0) {
            // Tested before any bytes are read, so a false size cannot ask for a huge buffer.
            if (e.size > size_) return false; // no stream is larger than its file
            const bool ok = e.size < kMiniCutoff ? ReadMiniBytes(e.start, e.size, node->data)
                                                 : ReadChainBytes(e.start, e.size, node->data);
            if (!ok) return false;
        }
        // Two elements of one name: the first one counts.
        if (names.Find(node->name, childName) == FoldedNameIndex::npos) {
            names.Add(node->name);
            storage.children.push_back(std::move(node));
        }
    }
    return true;
}

HRESULT Reader::Read(CompoundNode& root)
{
    // A file that is too short or lacks the signature gets its own code, apart from
    // STG_E_DOCFILECORRUPT for a compound file that is damaged.
    if (size_ < 512 || memcmp(bytes_, kSignature, 8) != 0) return STG_E_FILEALREADYEXISTS;
    const uint16_t major = Get16(bytes_ + 26);
    const uint16_t byteOrder = Get16(bytes_ + 28);
    const uint16_t sectorShift = Get16(bytes_ + 30);
    const uint16_t miniShift = Get16(bytes_ + 32);
    if (byteOrder != 0xFFFE || miniShift != 6 || Get32(bytes_ + 56) != kMiniCutoff) return STG_E_DOCFILECORRUPT;
    // The version and the sector size must agree: 3 with 2^9 = 512 bytes, or 4 with 2^12 = 4096.
    // Any other pairing is refused.
    if (major == 3 && sectorShift == 9) {
        version_ = 3;
        sectorSize_ = 512;
    } else if (major == 4 && sectorShift == 12) {
        version_ = 4;
        sectorSize_ = 4096;
    } else {
        return STG_E_DOCFILECORRUPT;
    }
    // The first test asked for only 512 bytes, but a version 4 header fills a whole 4096-byte
    // sector.
    if (size_ < sectorSize_) return STG_E_DOCFILECORRUPT;
    const uint64_t sectors = (size_ - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    if (sectors > kMaxRegular) return STG_E_DOCFILECORRUPT;
    sectorCount_ = static_cast<uint32_t>(sectors);
    used_.assign(sectorCount_, false);

    const uint32_t fatCount = Get32(bytes_ + 44);
    const uint32_t firstDirectory = Get32(bytes_ + 48);
    const uint32_t firstMiniFat = Get32(bytes_ + 60);
    const uint32_t miniFatCount = Get32(bytes_ + 64);
    uint32_t difatAt = Get32(bytes_ + 68);
    const uint32_t difatCount = Get32(bytes_ + 72);
    // No table can have more sectors than the file. This also bounds the FAT reservation below by
    // roughly the size of the file.
    if (fatCount > sectorCount_ || difatCount > sectorCount_ || miniFatCount > sectorCount_) return STG_E_DOCFILECORRUPT;

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(Get32(bytes_ + 76 + 4 * i));
    std::vector<uint8_t> sector;
    for (uint32_t d = 0; d < difatCount && fatSectors.size() < fatCount; ++d) {
        if (difatAt >= sectorCount_ || used_[difatAt]) return STG_E_DOCFILECORRUPT;
        used_[difatAt] = true;
        ReadSector(difatAt, sector);
        // The last slot of each DIFAT sector links to the next one, which leaves 127 FAT sector
        // numbers in a 512-byte sector and 1023 in a 4096-byte one.
        const uint32_t perSector = sectorSize_ / 4 - 1;
        for (uint32_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i) {
            fatSectors.push_back(Get32(sector.data() + 4 * i));
        }
        difatAt = Get32(sector.data() + 4 * perSector);
    }
    if (fatSectors.size() < fatCount) return STG_E_DOCFILECORRUPT;
    try {
        fat_.reserve(static_cast<size_t>(fatCount) * (sectorSize_ / 4));
        for (uint32_t s : fatSectors) {
            if (s >= sectorCount_ || used_[s]) return STG_E_DOCFILECORRUPT;
            used_[s] = true;
            ReadSector(s, sector);
            for (uint32_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(Get32(sector.data() + 4 * i));
        }

        std::vector<uint8_t> directory;
        std::vector<uint32_t> chain;
        // The header's directory start is followed to the chain's end, with no count. Chain needs
        // the complete fat_, so this cannot move above the loop that fills it.
        if (!Chain(firstDirectory, UINT64_MAX, chain) || chain.empty()) return STG_E_DOCFILECORRUPT;
        directory.reserve(chain.size() * sectorSize_);
        for (uint32_t s : chain) {
            ReadSector(s, sector);
            directory.insert(directory.end(), sector.begin(), sector.end());
        }
        // ReadEntries fails on an empty table, so entries_[0] exists when its type is tested.
        if (!ReadEntries(directory) || entries_[0].type != kTypeRoot) return STG_E_DOCFILECORRUPT;
        reached_.assign(entries_.size(), false);
        // Marks the root as taken, so a link back to entry 0 fails in Build.
        reached_[0] = true;

        if (miniFatCount > 0 && firstMiniFat != kEndOfChain) {
            if (!Chain(firstMiniFat, miniFatCount, chain)) return STG_E_DOCFILECORRUPT;
            for (uint32_t s : chain) {
                ReadSector(s, sector);
                for (uint32_t i = 0; i < sectorSize_ / 4; ++i) miniFat_.push_back(Get32(sector.data() + 4 * i));
            }
        }
        const Entry& rootEntry = entries_[0];
        if (rootEntry.size > 0) {
            // The root entry's stream is the mini stream itself. It is read through the FAT
            // whatever its size, even below the 4096-byte cutoff.
            if (rootEntry.size > size_ || !ReadChainBytes(rootEntry.start, rootEntry.size, miniStream_)) {
                return STG_E_DOCFILECORRUPT;
            }
        }
        miniUsed_.assign(miniFat_.size(), false);
        root.name = rootEntry.name;
        root.isStorage = true;
        root.clsid = rootEntry.clsid;
        root.stateBits = rootEntry.stateBits;
        root.created = rootEntry.created;
        root.modified = rootEntry.modified;
        if (!Build(rootEntry.child, root, 0)) return STG_E_DOCFILECORRUPT;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

// The sectors of a file whose streams and tables take `dataSectors`, once
// the FAT sectors that map them all and the DIFAT sectors that list the
// FAT sectors beyond the header's 109 are added.
uint64_t SectorsWithFat(uint64_t dataSectors, uint64_t& fatSectors, uint64_t& difatSectors)
{
    fatSectors = 0;
    difatSectors = 0;
    // FAT sectors need FAT slots themselves, so the counts are raised until they stop changing.
    // 128 data sectors ask for 1 FAT sector, the total of 129 then asks for 2, and 130 still needs
    // 2, so 130 is returned. The counts only rise from one round to the next.
    for (;;) {
        const uint64_t total = dataSectors + fatSectors + difatSectors;
        const uint64_t neededFat = (total + 127) / 128;
        const uint64_t neededDifat = neededFat > 109 ? (neededFat - 109 + 126) / 127 : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors) return total;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
}

// What a tree takes in the file, without laying it out.
struct TreeMeasure {
    uint64_t entries = 1; // the root's
    uint64_t miniBytes = 0;
    uint64_t bigSectors = 0;
    bool streamTooLarge = false;
};

// Sorts streams by size just as Writer::Write does; a change to either layout must be made in
// both.
void Measure(const CompoundNode& storage, StreamSizeOf sizeOf, TreeMeasure& measure)
{
    for (const auto& child : storage.children) {
        ++measure.entries;
        if (child->isStorage) {
            Measure(*child, sizeOf, measure);
            continue;
        }
        const uint64_t size = sizeOf ? sizeOf(*child) : child->data.size();
        if (size > kMaxStreamBytes) {
            measure.streamTooLarge = true;
        } else if (size > 0 && size < kMiniCutoff) {
            // Each small stream is rounded up on its own, since mini sectors are not shared: two
            // streams of 100 bytes take 256, not 200.
            measure.miniBytes += (size + kMiniSector - 1) / kMiniSector * kMiniSector;
        } else {
            measure.bigSectors += (size + 511) / 512;
        }
    }
}

// The writer's view of one directory entry.
struct OutEntry {
    const CompoundNode* node;
    uint8_t type;
    uint8_t color = kBlack;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;
};

// Serves for one tree: entries_ is never cleared, and it points into the caller's nodes, which
// must stay unchanged until Write returns.
class Writer {
public:
    std::string Write(const CompoundNode& root);

private:
    uint32_t AddChildren(const CompoundNode& storage);
    uint32_t AddTree(const std::vector<const CompoundNode*>& sorted, size_t lo, size_t hi, size_t depth,
                     size_t redDepth);

    std::vector<OutEntry> entries_;
};

uint32_t Writer::AddChildren(const CompoundNode& storage)
{
    std::vector<const CompoundNode*> sorted;
    for (const auto& child : storage.children) sorted.push_back(child.get());
    std::sort(sorted.begin(), sorted.end(),
              [](const CompoundNode* a, const CompoundNode* b) { return CompareNames(a->name, b->name) < 0; });
    // A tree split at medians has all its empty places at two depths; the
    // nodes of the last, incomplete level are red and every other node is
    // black, so that each path holds the same number of black nodes.
    size_t full = 0;
    while ((size_t{2} << full) - 1 <= sorted.size()) ++full;
    return AddTree(sorted, 0, sorted.size(), 0, full);
}

uint32_t Writer::AddTree(const std::vector<const CompoundNode*>& sorted, size_t lo, size_t hi, size_t depth,
                         size_t redDepth)
{
    if (lo >= hi) return kNoStream;
    const size_t mid = lo + (hi - lo) / 2;
    // Entries are kept by index, not by reference, because the recursive calls below push to
    // entries_ and may move it.
    const uint32_t index = static_cast<uint32_t>(entries_.size());
    const CompoundNode* node = sorted[mid];
    entries_.push_back(OutEntry{node, node->isStorage ? kTypeStorage : kTypeStream});
    entries_[index].color = depth == redDepth ? kRed : kBlack;
    const uint32_t left = AddTree(sorted, lo, mid, depth + 1, redDepth);
    const uint32_t right = AddTree(sorted, mid + 1, hi, depth + 1, redDepth);
    entries_[index].left = left;
    entries_[index].right = right;
    if (node->isStorage) {
        const uint32_t child = AddChildren(*node);
        entries_[index].child = child;
    }
    return index;
}

std::string Writer::Write(const CompoundNode& root)
{
    constexpr uint32_t ss = 512;
    entries_.push_back(OutEntry{&root, kTypeRoot});
    const uint32_t rootChild = AddChildren(root);
    entries_[0].child = rootChild;

    // Small streams go to the mini stream, the others to their own sectors.
    std::string miniStream;
    std::vector<uint32_t> miniFat;
    std::vector<size_t> bigStreams;
    // Starts past the root, whose start and size describe the mini stream and are known only after
    // this loop.
    for (size_t i = 1; i < entries_.size(); ++i) {
        OutEntry& e = entries_[i];
        if (e.type != kTypeStream) {
            e.start = 0;
            continue;
        }
        e.size = e.node->data.size();
        if (e.size == 0) continue;
        if (e.size < kMiniCutoff) {
            const uint32_t first = static_cast<uint32_t>(miniFat.size());
            const uint32_t count = static_cast<uint32_t>((e.size + kMiniSector - 1) / kMiniSector);
            // The mini sectors of a stream are consecutive. A 100-byte stream that starts at 4
            // takes two: slot 4 links to 5, and slot 5 ends the chain.
            for (uint32_t k = 0; k < count; ++k) miniFat.push_back(k + 1 < count ? first + k + 1 : kEndOfChain);
            e.start = first;
            miniStream.append(reinterpret_cast<const char*>(e.node->data.data()), e.node->data.size());
            // Pads to the next 64-byte border, which keeps the next stream at its mini sector and
            // lets ReadMiniBytes find every mini sector whole.
            miniStream.resize(static_cast<size_t>(miniFat.size()) * kMiniSector, '\0');
        } else {
            bigStreams.push_back(i);
        }
    }

    const uint32_t dirSectors = static_cast<uint32_t>((entries_.size() * kEntrySize + ss - 1) / ss);
    const uint32_t miniFatSectors = static_cast<uint32_t>((miniFat.size() * 4 + ss - 1) / ss);
    const uint32_t miniStreamSectors = static_cast<uint32_t>((miniStream.size() + ss - 1) / ss);
    uint64_t dataSectors = dirSectors + miniFatSectors + miniStreamSectors;
    for (size_t i : bigStreams) dataSectors += (entries_[i].size + ss - 1) / ss;
    uint64_t fatSectors = 0, difatSectors = 0;
    const uint64_t totalSectors = SectorsWithFat(dataSectors, fatSectors, difatSectors);

    std::vector<uint32_t> fat(static_cast<size_t>(fatSectors * 128), kFreeSector);
    uint32_t next = 0;
    // Hands out consecutive sectors and links them into a chain, which is why a big stream can
    // later be copied with a single memcpy. SectorsWithFat has sized `fat` for every sector, so
    // `next` stays within it.
    const auto allocate = [&](uint64_t count) {
        const uint32_t first = next;
        for (uint64_t k = 0; k < count; ++k) {
            fat[next] = k + 1 < count ? next + 1 : kEndOfChain;
            ++next;
        }
        return count == 0 ? kEndOfChain : first;
    };
    const uint32_t dirStart = allocate(dirSectors);
    const uint32_t miniFatStart = allocate(miniFatSectors);
    const uint32_t miniStreamStart = allocate(miniStreamSectors);
    for (size_t i : bigStreams) entries_[i].start = allocate((entries_[i].size + ss - 1) / ss);
    const uint32_t fatStart = next;
    // Table sectors carry markers instead of links; they are found through the header and the
    // DIFAT. Both runs are consecutive, so the code below computes their numbers from fatStart and
    // difatStart.
    for (uint64_t k = 0; k < fatSectors; ++k) fat[next++] = kFatSector;
    const uint32_t difatStart = next;
    for (uint64_t k = 0; k < difatSectors; ++k) fat[next++] = kDifatSector;
    entries_[0].start = miniStream.empty() ? kEndOfChain : miniStreamStart;
    entries_[0].size = miniStream.size();

    std::string out(static_cast<size_t>((totalSectors + 1) * ss), '\0');
    // Header.
    memcpy(out.data(), kSignature, 8);
    Put16(out, 24, 0x003E);
    Put16(out, 26, 3);
    // These fields, the version and the cutoff must match what Reader::Read insists on, or our own
    // files would be refused.
    Put16(out, 28, 0xFFFE);
    Put16(out, 30, 9);
    Put16(out, 32, 6);
    Put32(out, 44, static_cast<uint32_t>(fatSectors));
    Put32(out, 48, dirStart);
    Put32(out, 56, kMiniCutoff);
    Put32(out, 60, miniFat.empty() ? kEndOfChain : miniFatStart);
    Put32(out, 64, miniFatSectors);
    Put32(out, 68, difatSectors > 0 ? difatStart : kEndOfChain);
    Put32(out, 72, static_cast<uint32_t>(difatSectors));
    for (uint32_t i = 0; i < 109; ++i) {
        Put32(out, 76 + 4 * i, i < fatSectors ? fatStart + i : kFreeSector);
    }
    const auto sectorAt = [&](uint32_t index) { return static_cast<size_t>(index + 1) * ss; };
    // Directory.
    const size_t dirBytes = static_cast<size_t>(dirSectors) * ss;
    // Fills the unused slots at the end of the last directory sector. Five entries take 640 of
    // 1024 bytes and leave three. Their links must be set, since a zero would name entry 0.
    for (size_t at = entries_.size() * kEntrySize; at < dirBytes; at += kEntrySize) {
        const size_t base = sectorAt(dirStart) + at;
        Put32(out, base + 68, kNoStream);
        Put32(out, base + 72, kNoStream);
        Put32(out, base + 76, kNoStream);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const OutEntry& e = entries_[i];
        const size_t base = sectorAt(dirStart) + i * kEntrySize;
        const WString name = e.type == kTypeRoot ? WString(u"Root Entry") : e.node->name;
        for (size_t k = 0; k < name.size() && k < 31; ++k) Put16(out, base + 2 * k, name[k]);
        // Counts the closing zero, which the zero-filled buffer already supplies: "Root Entry"
        // gives 22. Names are cut at 31 units to leave room for it.
        Put16(out, base + 64, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
        out[base + 66] = static_cast<char>(e.type);
        out[base + 67] = static_cast<char>(e.type == kTypeRoot ? kBlack : e.color);
        Put32(out, base + 68, e.left);
        Put32(out, base + 72, e.right);
        Put32(out, base + 76, e.child);
        if (e.type != kTypeStream) {
            PutGuid(out, base + 80, e.node->clsid);
            Put32(out, base + 96, e.node->stateBits);
            // The root's creation time is not written, so it reads back as zero.
            if (e.type == kTypeStorage) Put64(out, base + 100, e.node->created);
            Put64(out, base + 108, e.node->modified);
        }
        Put32(out, base + 116, e.start);
        Put64(out, base + 120, e.size);
    }
    // Mini FAT and mini stream.
    for (size_t k = 0; k < miniFatSectors * (ss / 4); ++k) {
        Put32(out, sectorAt(miniFatStart) + 4 * k, k < miniFat.size() ? miniFat[k] : kFreeSector);
    }
    if (!miniStream.empty()) memcpy(out.data() + sectorAt(miniStreamStart), miniStream.data(), miniStream.size());
    for (size_t i : bigStreams) {
        memcpy(out.data() + sectorAt(entries_[i].start), entries_[i].node->data.data(), entries_[i].node->data.size());
    }
    // FAT and DIFAT.
    for (size_t k = 0; k < fat.size(); ++k) Put32(out, sectorAt(fatStart) + 4 * k, fat[k]);
    for (uint64_t d = 0; d < difatSectors; ++d) {
        const size_t base = sectorAt(difatStart + static_cast<uint32_t>(d));
        for (uint32_t i = 0; i < 127; ++i) {
            // The header holds FAT sectors 0 to 108, so the first DIFAT sector begins at 109 and
            // the second at 236.
            const uint64_t fatIndex = 109 + d * 127 + i;
            Put32(out, base + 4 * i, fatIndex < fatSectors ? fatStart + static_cast<uint32_t>(fatIndex) : kFreeSector);
        }
        Put32(out, base + 508, d + 1 < difatSectors ? difatStart + static_cast<uint32_t>(d) + 1 : kEndOfChain);
    }
    return out;
}

} // namespace

// Returns the child's position, or npos. Children appended since the last call are indexed here
// first, so adding many costs nothing until a lookup. Code that reorders or renames children in
// place must call ForgetIndex, as an unchanged count hides it.
size_t CompoundNode::FindIndex(WStringView childName) const
{
    // Fewer children than indexed: some went without a word.
    if (indexed_ > children.size()) ForgetIndex();
    for (; indexed_ < children.size(); ++indexed_) index_.Add(children[indexed_]->name);
    return index_.Find(childName, [this](size_t n) { return WStringView(children[n]->name); });
}

std::shared_ptr<CompoundNode> CompoundNode::Find(WStringView childName) const
{
    const size_t at = FindIndex(childName);
    return at == FoldedNameIndex::npos ? nullptr : children[at];
}

void CompoundNode::PutChild(std::shared_ptr<CompoundNode> child)
{
    const size_t at = FindIndex(child->name);
    // Names equal ignoring case fold to the same entry of the index.
    if (at != FoldedNameIndex::npos) children[at] = std::move(child);
    else children.push_back(std::move(child));
}

void CompoundNode::RemoveChild(const std::shared_ptr<CompoundNode>& child)
{
    std::erase(children, child);
    // Later children have moved down one place, so the stored positions no longer hold.
    ForgetIndex();
}

void CompoundNode::ForgetIndex() const
{
    index_.clear();
    indexed_ = 0;
}

// Copies the whole subtree, stream bytes included, and shares no node with the original. The name
// index is not copied; the copy builds its own at its first lookup.
std::shared_ptr<CompoundNode> CompoundNode::DeepCopy() const
{
    auto copy = std::make_shared<CompoundNode>();
    copy->name = name;
    copy->isStorage = isStorage;
    copy->clsid = clsid;
    copy->stateBits = stateBits;
    copy->created = created;
    copy->modified = modified;
    copy->data = data;
    for (const auto& child : children) copy->children.push_back(child->DeepCopy());
    return copy;
}

bool HasCompoundSignature(std::string_view bytes)
{
    return bytes.size() >= 512 && memcmp(bytes.data(), kSignature, 8) == 0;
}

HRESULT ReadCompoundFile(std::string_view bytes, CompoundNode& root)
{
    Reader reader(bytes);
    return reader.Read(root);
}

bool CompoundFileHolds(const CompoundNode& root, StreamSizeOf sizeOf)
{
    TreeMeasure measure;
    Measure(root, sizeOf, measure);
    // All small streams together form one stream of the file, so their padded total is held to the
    // same limit as a single stream.
    if (measure.streamTooLarge || measure.miniBytes > kMaxStreamBytes) return false;
    constexpr uint64_t ss = 512;
    const uint64_t miniSectors = measure.miniBytes / kMiniSector;
    const uint64_t dataSectors = (measure.entries * kEntrySize + ss - 1) / ss + (miniSectors * 4 + ss - 1) / ss +
                                 (measure.miniBytes + ss - 1) / ss + measure.bigSectors;
    uint64_t fatSectors = 0, difatSectors = 0;
    return SectorsWithFat(dataSectors, fatSectors, difatSectors) <= kMaxSectors;
}

// Does not check limits itself: sector numbers are narrowed to 32 bits on the way, so the tree
// should pass CompoundFileHolds first.
std::string WriteCompoundFile(const CompoundNode& root)
{
    Writer writer;
    return writer.Write(root);
}

bool IsValidElementName(WStringView name)
{
    // 31 units and a closing zero fill the 64-byte name field exactly; a longer name would be cut
    // by the writer.
    return !name.empty() && name.size() <= 31 && name.find_first_of(u"/\\:!") == WStringView::npos;
}

} // namespace qvplatform
