/*
 * Keeps the document's saved analyses in a linked list and carries them to and from the stream
 * "SavedStats" as tagged records. Writing unpacks a copy of an item and cuts its blob into fields
 * by the field maps; reading puts the fields back at the same offsets, joins the pieces into a
 * blob and hands the item to AddSavedAnalysisAt. That function copies the item, settles its name,
 * packs the blob by run length, and links and indexes the node. The id index g_ids has to follow
 * the list, so code that links or unlinks nodes itself must call the Index and Unindex functions.
 */
#include "app/document/saved_analyses.h"
#include "app/base/messages.h"

#include "app/base/bounded_strings.h"
#include "app/base/code_page.h"
#include "app/base/fonts.h"
#include "app/base/old_style_upgrade.h"
#include "app/base/run_length.h"
#include "app/base/storage_stream.h"
#include "app/base/string_compare.h"
#include "app/document/document_file.h"
#include "app/document/document_streams.h"
#include "app/formula/random_numbers.h"
#include "support/memory.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

SavedAnalysisNode* SavedAnalysisList = nullptr;

namespace {

constexpr const WCHAR* kStreamName = u"SavedStats";
// One run code (255, count, value) stands for at most 255 bytes in 3.
constexpr uint64_t kMaxRunLengthRatio = 86;
// A procedure's own blob is read in pieces as its bytes arrive, so a
// length that the stream does not hold never takes memory.
constexpr uint32_t kBlobPiece = 1u << 16;
// Lies below the 0x7FFFFFFF bytes that Take grants, so a blob of this length passes its size check
// when the item is copied into the list.
constexpr uint32_t kMaxOtherBlob = 0x7FFFFFF0u;

// A hook may be null; the code tests the one it needs before the call.
SavedAnalysisListHooks g_hooks = {};

// The saved analyses by id. A document made elsewhere can hold one id
// more than once: the entry then counts them and leaves the first in list
// order to a walk, which it remembers until the id is linked or unlinked
// again.
struct IdEntry
{
    SavedAnalysisNode* node;
    uint32_t count;
};
std::unordered_map<uint32_t, IdEntry> g_ids;
// Goes up when a node is added and when the whole list is freed; indexing and unindexing alone do
// not move it.
uint32_t g_listChanges = 0;
// With 3 here the third request that Take counts fails and the later ones go through again,
// because the count is compared for equality. 0 turns this off, and the count then stands still.
uint32_t g_failAllocationAt = 0;
uint32_t g_allocations = 0;

// Leaves `block` null on refusal. The upper limit exists because Allocate takes a signed 32-bit
// size; sizes refused here are not counted as allocations.
template <typename T>
T* Take(T*& block, uint64_t size)
{
    block = nullptr;
    if (size == 0 || size > 0x7FFFFFFF) return nullptr;
    if (g_failAllocationAt != 0 && ++g_allocations == g_failAllocationAt) return nullptr;
    return Allocate(block, static_cast<int32_t>(size));
}

// These numbers are the file format: changing one makes existing documents unreadable in that
// field. Tags 2000 to 3999 belong to the first graph and 4000 to 5999 to the second, and what
// remains after taking off the base is looked up in the graph maps. Tags from 1010 up to 1999 go
// to the area maps.
enum : uint16_t
{
    kTagVersion = 1,
    kTagBegin = 100,
    kTagTypeId = 105,
    kTagAnsiName = 110,
    kTagName = 111,
    kTagId = 115,
    kTagAuxiliary = 116,
    kTagKind = 120,
    kTagReserved = 124,
    kTagForm = 500,
    kTagOldOtherBlob = 900,
    kTagOtherBlob = 901,
    kTagFirstGraph = 2000,
    kTagSecondGraph = 4000,
    kTagGraphsEnd = 6000,
    kTagEnd = 8900,
    kTagEndOfStream = 9000,
};

// How a stored field is kept.
enum class FieldKind : uint8_t
{
    Bytes,    // the field's whole width
    Text,     // UTF-16 characters without terminator, only when not empty
    AnsiText, // older writers' 8-bit text; read only
    AnsiFont, // older writers' 60-byte font with an 8-bit face; read only
};

// One field or a run of like fields: tag + i addresses element i, at
// offset + i x stride; size is bytes, or code units for a text slot.
struct FieldMap
{
    uint16_t tag;
    uint32_t offset;
    uint32_t size;
    FieldKind kind;
    uint16_t count;
    uint32_t stride;
};

// The parameter area, in the order it is written. The two name lists,
// written squeezed, and lists A and B, written up to their counts, are
// written apart; their rows here serve the reader.
constexpr uint32_t kNameSlotUnits = 264;
constexpr uint32_t kNameSlotBytes = kNameSlotUnits * 2;
// The regions join without gaps: 12 name slots of 528 bytes end at 6336, 24 more end at 19008, and
// the last 24 end at 31680, where the field of tag 1300 begins.
constexpr uint32_t kFirstListOffset = 6336;
constexpr uint32_t kSecondListOffset = 19008;
constexpr uint32_t kListSlots = 24;
constexpr uint32_t kCountAOffset = 32952;
constexpr uint32_t kCountBOffset = 32956;
// Six reals of 8 bytes from 31944 end at 31992, where list B's texts start; six texts of 160 bytes
// end at 32952, the place of count A. A change to one size or offset here moves into its
// neighbour.
constexpr uint32_t kListAReals = 31944;
constexpr uint32_t kListBTexts = 31992;
constexpr uint32_t kListBUnits = 80;
constexpr uint32_t kListABytes = 32960;
constexpr uint32_t kListBBytes = 32966;
constexpr uint32_t kListEntries = 6;
constexpr uint16_t kTagFirstList = 1200;
constexpr uint16_t kTagSecondList = 1400;
constexpr uint16_t kTagCountA = 1500;
constexpr uint16_t kTagCountB = 1501;
constexpr uint16_t kTagListAReal = 1510;
constexpr uint16_t kTagListAByte = 1550;
constexpr uint16_t kTagListBText = 1590;
constexpr uint16_t kTagListBByte = 1630;

// Row order is output order, and Area counts on the first three rows being the ones that precede
// the name lists. As an example of the addressing, tag 1334 falls in the row of 1331, is its
// element 3, and lies at 32976 + 3 x 8 = 33000.
constexpr FieldMap kAreaWritten[] = {
    {1010, 33084, 4, FieldKind::Bytes, 1, 0},
    {1040, 0, kNameSlotUnits, FieldKind::Text, 12, kNameSlotBytes},
    {1100, 33105, 1, FieldKind::Bytes, 1, 0},
    {1300, 31680, 264, FieldKind::Bytes, 1, 0},
    {1301, 33048, 4, FieldKind::Bytes, 9, 4},
    {1321, 33088, 2, FieldKind::Bytes, 2, 2},
    {1331, 32976, 8, FieldKind::Bytes, 9, 8},
    {1381, 33092, 1, FieldKind::Bytes, 13, 1},
    {kTagCountA, kCountAOffset, 4, FieldKind::Bytes, 1, 0},
    {kTagCountB, kCountBOffset, 4, FieldKind::Bytes, 1, 0},
};
// Asked after kAreaWritten has no row for a tag, so the ranges of the two maps must not overlap: a
// tag found in both would go to the written row.
constexpr FieldMap kAreaReadOnly[] = {
    {1020, 0, kNameSlotUnits, FieldKind::AnsiText, 12, kNameSlotBytes},
    {kTagFirstList, kFirstListOffset, kNameSlotUnits, FieldKind::Text, kListSlots, kNameSlotBytes},
    {1110, kFirstListOffset, kNameSlotUnits, FieldKind::AnsiText, kListSlots, kNameSlotBytes},
    {kTagSecondList, kSecondListOffset, kNameSlotUnits, FieldKind::Text, kListSlots,
     kNameSlotBytes},
    {kTagListAReal, kListAReals, 8, FieldKind::Bytes, kListEntries, 8},
    {kTagListAByte, kListABytes, 1, FieldKind::Bytes, kListEntries, 1},
    {kTagListBText, kListBTexts, kListBUnits, FieldKind::Text, kListEntries, kListBUnits * 2},
    {kTagListBByte, kListBBytes, 1, FieldKind::Bytes, kListEntries, 1},
};

// A graph record, by tag offset from its base tag, in the order written.
constexpr FieldMap kGraphWritten[] = {
    {1, 8276, 4, FieldKind::Bytes, 1, 0},
    {5, 0, 16, FieldKind::Bytes, 1, 0},
    {10, 272, 8, FieldKind::Bytes, 1, 0},
    {20, 280, 8, FieldKind::Bytes, 1, 0},
    {30, 288, 8, FieldKind::Bytes, 1, 0},
    {40, 296, 8, FieldKind::Bytes, 1, 0},
    {50, 304, 8, FieldKind::Bytes, 1, 0},
    {60, 312, 8, FieldKind::Bytes, 1, 0},
    {62, 320, 8, FieldKind::Bytes, 1, 0},
    {70, 328, 8, FieldKind::Bytes, 1, 0},
    {80, 336, 8, FieldKind::Bytes, 1, 0},
    {82, 344, 8, FieldKind::Bytes, 1, 0},
    {90, 388, 4, FieldKind::Bytes, 1, 0},
    {100, 392, 4, FieldKind::Bytes, 1, 0},
    {110, 396, 4, FieldKind::Bytes, 1, 0},
    {120, 400, 4, FieldKind::Bytes, 1, 0},
    {130, 408, 4, FieldKind::Bytes, 1, 0},
    {140, 412, 4, FieldKind::Bytes, 1, 0},
    {150, 416, 4, FieldKind::Bytes, 1, 0},
    {160, 420, 4, FieldKind::Bytes, 1, 0},
    {220, 424, 528, FieldKind::Text, 3, 1056},
    {230, 3592, 264, FieldKind::Text, 2, 528},
    {235, 4648, 264, FieldKind::Text, 1, 0},
    {301, 5176, kStoredFontSize, FieldKind::Bytes, 1, 0},
    {310, 5268, 4, FieldKind::Bytes, 1, 0},
    {321, 5272, 3001, FieldKind::Bytes, 1, 0},
    {330, 8288, 1, FieldKind::Bytes, 1, 0},
    {340, 8289, 1, FieldKind::Bytes, 1, 0},
    {342, 8290, 1, FieldKind::Bytes, 3, 1},
    {345, 384, 4, FieldKind::Bytes, 1, 0},
    {352, 8280, 4, FieldKind::Bytes, 2, 4},
    {500, 16, 8, FieldKind::Bytes, 16, 8},
    {600, 144, 8, FieldKind::Bytes, 16, 8},
    {700, 8296, 4, FieldKind::Bytes, 1, 0},
    {705, 8300, 4, FieldKind::Bytes, 1, 0},
    {710, 8304, 8, FieldKind::Bytes, 1, 0},
    {715, 8312, 8, FieldKind::Bytes, 1, 0},
    {720, 8324, 1, FieldKind::Bytes, 1, 0},
    {725, 8325, 1, FieldKind::Bytes, 1, 0},
    {731, 10726, 400, FieldKind::Text, 1, 0},
    {735, 11624, 1, FieldKind::Bytes, 1, 0},
    {740, 11625, 1, FieldKind::Bytes, 1, 0},
    {745, 11626, 1, FieldKind::Bytes, 1, 0},
    {750, 11627, 1, FieldKind::Bytes, 1, 0},
    {755, 11628, 1, FieldKind::Bytes, 1, 0},
    {760, 11630, 1, FieldKind::Bytes, 1, 0},
    {762, 11528, kStoredFontSize, FieldKind::Bytes, 1, 0},
    {764, 11620, 4, FieldKind::Bytes, 1, 0},
    {900, 8326, 48, FieldKind::Text, 25, 96},
};
// Asked when kGraphWritten has no row for the tag. The rows aim at the places of current ones: 210
// to 212 fill the same three texts as 220 to 222, 300 the font of 301, and 0 the same number as 1.
constexpr FieldMap kGraphReadOnly[] = {
    {0, 8276, 4, FieldKind::Bytes, 1, 0},
    {210, 424, 528, FieldKind::AnsiText, 3, 1056},
    {300, 5176, kAnsiStoredFontSize, FieldKind::AnsiFont, 1, 0},
    {730, 10726, 400, FieldKind::AnsiText, 1, 0},
    {800, 8326, 48, FieldKind::AnsiText, 25, 96},
};
// Older writers kept the 1,024-byte style table (+320); it is converted
// into the current table (+321) as it is read.
constexpr uint16_t kGraphOldStyleTag = 320;
constexpr uint32_t kGraphStyleTableOffset = 5272;
// The arrays of rows 500 and 600: 16 reals of 8 bytes from 16 end at 144, and the next 16 end at
// 272. Begin presets both in the first graph, so these offsets must agree with those rows.
constexpr uint32_t kGraphFirstArray = 16;
constexpr uint32_t kGraphSecondArray = 144;
constexpr uint32_t kGraphArrayReals = 16;

// Copied rather than read through a cast pointer, because a byte buffer promises no alignment for
// a 32-bit number.
uint32_t Word(const uint8_t* at)
{
    uint32_t v = 0;
    std::memcpy(&v, at, 4);
    return v;
}

// Text slots hold at most their units less the terminator.
uint32_t SlotTextLength(const uint8_t* slot, uint32_t units)
{
    uint32_t n = 0;
    // Both bytes of a unit must be zero to end the text: "A" is stored as 41 00, and its zero half
    // must not stop the count. With 264 units and no terminator the answer is 263.
    while (n + 1 < units && (slot[2 * n] | slot[2 * n + 1]) != 0)
        ++n;
    return n;
}

// Turns fields into records on one stream it does not own. The results of the single writes are
// not kept here; WriteSavedStatsStream answers with what closing the stream reports.
class StatsWriter
{
public:
    explicit StatsWriter(StorageStream* stream) : stream_(stream) {}
    // A record is a 2-byte length, a 2-byte tag and then the data. An id (tag 115) therefore
    // starts 04 00 73 00 and has 4 bytes after it. The length field ends at 65,535, so data that
    // may be longer has to go through LongRecord.
    void Record(uint16_t tag, const void* data, uint32_t n)
    {
        uint8_t head[4];
        const uint16_t length = static_cast<uint16_t>(n);
        std::memcpy(head, &length, 2);
        std::memcpy(head + 2, &tag, 2);
        WriteStreamBytes(stream_, head, 4);
        if (n > 0) WriteStreamBytes(stream_, data, n);
    }
    template <typename T>
    void Value(uint16_t tag, T v)
    {
        Record(tag, &v, sizeof v);
    }
    // The record proper holds just the 4-byte length; the m bytes follow outside any record. A
    // reader that knows the tag must take them off the stream too, or it would read blob bytes as
    // the next header.
    void LongRecord(uint16_t tag, const uint8_t* data, uint32_t m)
    {
        Value<uint32_t>(tag, m);
        if (m > 0) WriteStreamBytes(stream_, data, m);
    }
    void Text(uint16_t tag, const uint8_t* slot, uint32_t units)
    {
        const uint32_t n = SlotTextLength(slot, units);
        // An empty text leaves no record. It still reads back as empty because the reader zeroes
        // its buffers at the start of an item.
        if (n > 0) Record(tag, slot, 2 * n);
    }
    void Fields(const FieldMap* map, size_t rows, const uint8_t* base, uint16_t tagBase)
    {
        for (size_t r = 0; r < rows; ++r) {
            const FieldMap& f = map[r];
            for (uint32_t i = 0; i < f.count; ++i) {
                // For element i the tag and the offset advance together, which is what Store
                // undoes when reading.
                const uint16_t tag = static_cast<uint16_t>(tagBase + f.tag + i);
                const uint8_t* at = base + f.offset + i * f.stride;
                if (f.kind == FieldKind::Text)
                    Text(tag, at, f.size);
                else
                    Record(tag, at, f.size);
            }
        }
    }
    // The non-empty entries of a name list, numbered from its tag in slot
    // order.
    void SqueezedList(uint16_t tag, const uint8_t* list)
    {
        uint16_t k = 0;
        for (uint32_t slot = 0; slot < kListSlots; ++slot) {
            const uint8_t* at = list + slot * kNameSlotBytes;
            if (SlotTextLength(at, kNameSlotUnits) == 0) continue;
            Text(static_cast<uint16_t>(tag + k), at, kNameSlotUnits);
            // Counts the entries written, not the slots passed. Names in slots 0, 3 and 7 of the
            // first list get tags 1200, 1201 and 1202, and so come back in slots 0, 1 and 2.
            ++k;
        }
    }
    void Area(const uint8_t* area)
    {
        // Up to the name lists, then the lists, then the rest in order.
        Fields(kAreaWritten, 3, area, 0);
        SqueezedList(kTagFirstList, area + kFirstListOffset);
        SqueezedList(kTagSecondList, area + kSecondListOffset);
        Fields(kAreaWritten + 3, std::size(kAreaWritten) - 3, area, 0);
        // Limits the loops to the six places the area has: a count of 9 in the blob still writes
        // six entries, where more would read into the fields behind. The count records themselves
        // were written above as they stand, and the reader clamps them.
        const uint32_t countA = std::min(Word(area + kCountAOffset), kListEntries);
        const uint32_t countB = std::min(Word(area + kCountBOffset), kListEntries);
        for (uint32_t i = 0; i < countA; ++i) {
            Record(static_cast<uint16_t>(kTagListAReal + i), area + kListAReals + 8 * i, 8);
            Record(static_cast<uint16_t>(kTagListAByte + i), area + kListABytes + i, 1);
        }
        for (uint32_t i = 0; i < countB; ++i) {
            Text(static_cast<uint16_t>(kTagListBText + i), area + kListBTexts + 2 * kListBUnits * i,
                 kListBUnits);
            Record(static_cast<uint16_t>(kTagListBByte + i), area + kListBBytes + i, 1);
        }
    }
    void Graph(const uint8_t* graph, uint16_t tagBase)
    {
        Fields(kGraphWritten, std::size(kGraphWritten), graph, tagBase);
    }

private:
    StorageStream* stream_;
};

// Makes an item that owns its own blob. On failure nothing stays allocated, and a source with a
// blob pointer but size 0 gives a copy without blob.
bool CopyItem(const SavedAnalysis& from, SavedAnalysis*& to)
{
    if (!Take(to, sizeof(SavedAnalysis))) return false;
    *to = from;
    // The assignment above copied the source's pointer. It is cleared so that freeing the copy
    // cannot free the source's block.
    to->blob = nullptr;
    if (from.blob && from.blobSize > 0) {
        if (!Take(to->blob, from.blobSize)) {
            Deallocate(to);
            return false;
        }
        std::memcpy(to->blob, from.blob, from.blobSize);
    } else {
        to->blobSize = 0;
    }
    return true;
}

// Writes one item from an unpacked copy; false when the copy cannot be had.
bool WriteItem(StatsWriter& out, const SavedAnalysis& item)
{
    SavedAnalysis* copy = nullptr;
    if (!CopyItem(item, copy)) return false;
    // Unpacking replaces the blob, so it is done on the copy and the item in the list keeps its
    // packed form.
    if (copy->blob && !UnpackSavedAnalysisBlob(*copy)) {
        FreeSavedAnalysis(copy);
        return false;
    }
    // Has to come before the item's other records: the reader passes over records that arrive
    // while no item is open.
    out.Value<uint32_t>(kTagBegin, 0);
    out.Value<uint32_t>(kTagTypeId, copy->typeId);
    copy->name[kSavedAnalysisNameCapacity - 1] = 0;
    const uint32_t nameLength = WideView(copy->name).length();
    if (nameLength > 0) out.Record(kTagName, copy->name, 2 * nameLength);
    out.Value<uint32_t>(kTagId, copy->id);
    out.Value<uint32_t>(kTagAuxiliary, copy->auxiliary);
    out.Value<uint16_t>(kTagKind, copy->kind);
    out.Value<uint32_t>(kTagReserved, copy->reserved);
    const uint8_t* blob = copy->blob;
    // The form number tells the reader how to put the blob together again: 9 is the raw bytes, 1
    // the area alone, 2 the area and one graph, 3 the area and two graphs. For 1 to 3 the choice
    // rests on the exact size of the unpacked blob, which is why unpacking comes first.
    if (copy->kind == kSavedAnalysisOtherKind) {
        out.Value<uint32_t>(kTagForm, 9);
        out.LongRecord(kTagOtherBlob, blob, blob ? copy->blobSize : 0);
    } else if (blob && copy->blobSize == kTestBlobSize) {
        out.Value<uint32_t>(kTagForm, 1);
        out.Area(blob);
    } else if (blob && copy->blobSize == kGraphBlobSize) {
        out.Value<uint32_t>(kTagForm, 2);
        out.Area(blob);
        out.Graph(blob + kParameterAreaSize, kTagFirstGraph);
    } else if (blob && copy->blobSize == kTwoGraphBlobSize) {
        out.Value<uint32_t>(kTagForm, 3);
        out.Area(blob);
        out.Graph(blob + kParameterAreaSize, kTagFirstGraph);
        // The second graph begins where a one-graph blob would end.
        out.Graph(blob + kGraphBlobSize, kTagSecondGraph);
    }
    out.Value<uint32_t>(kTagEnd, 0);
    FreeSavedAnalysis(copy);
    return true;
}

// Lets one reader work on a stream or on memory. An answer smaller than `count` means that the
// bytes ran out.
struct ByteSource
{
    void* context;
    uint32_t (*read)(void* context, uint8_t* out, uint32_t count);
    uint32_t Read(uint8_t* out, uint32_t count) const { return read(context, out, count); }
};

// Reads records into the work item and its area and graph records; each
// item starts from zero, with a fresh id and the first graph's arrays
// missing, and takes only the form its own record 500 names.
class StatsReader
{
public:
    explicit StatsReader(ByteSource source) : source_(source) {}

    // False when the stream ends before its end record.
    bool Read()
    {
        std::vector<uint8_t> data;
        for (;;) {
            uint8_t head[4];
            if (source_.Read(head, 4) < 4) return false;
            uint16_t n = 0;
            uint16_t tag = 0;
            std::memcpy(&n, head, 2);
            std::memcpy(&tag, head + 2, 2);
            // A tag above the end tag also ends the reading as a success, and its data is left
            // unread. The end record itself has its data read first, so one cut short there
            // answers false.
            if (tag > kTagEndOfStream) return true;
            data.resize(n);
            if (n > 0 && source_.Read(data.data(), n) != n) return false;
            if (tag == kTagEndOfStream) return true;
            // Handled here and not in Apply, because more bytes must be taken from the source.
            // They are read even when no item is open, so that the next header is found in its
            // place.
            if (tag == kTagOtherBlob) {
                if (n != 4) continue;
                if (!ReadLongBlob(Word(data.data()))) return false;
                continue;
            }
            // An empty record still hands its readers a place to copy from.
            static const uint8_t kNothing = 0;
            if (!Apply(tag, n > 0 ? data.data() : &kNothing, n)) return false;
        }
    }

private:
    template <typename T>
    static void Fill(T& field, const uint8_t* data, uint32_t n)
    {
        // Longer data is ignored. Shorter data sets the first bytes and leaves the rest as it
        // stands, so a form number kept in 2 bytes still fills the zeroed 4-byte field correctly.
        if (n <= sizeof field) std::memcpy(&field, data, n);
    }
    static void StoreField(uint8_t* base, const FieldMap& f, uint32_t i, const uint8_t* data,
                           uint32_t n)
    {
        uint8_t* at = base + f.offset + i * f.stride;
        switch (f.kind) {
        case FieldKind::Bytes:
            if (n <= f.size) std::memcpy(at, data, n);
            return;
        case FieldKind::Text:
            // A name slot of 264 units takes up to 526 bytes, and longer data leaves the slot
            // unchanged. Zeroing the slot first supplies the terminator and removes what a longer
            // earlier text left; an odd last byte is dropped.
            if (n > 2 * (f.size - 1)) return;
            std::memset(at, 0, 2 * f.size);
            std::memcpy(at, data, n & ~1u);
            return;
        case FieldKind::AnsiText: {
            // The limit is in bytes here, one per 8-bit character, against the slot's size in wide
            // units. The text is widened in a zeroed buffer of the slot's size, so the copy
            // replaces the whole slot.
            if (n > f.size - 1) return;
            std::vector<char> ansi(data, data + n);
            ansi.push_back(0);
            std::vector<WCHAR> wide(f.size, 0);
            AnsiBytesToWide(AnsiView(ansi.data(), static_cast<uint32_t>(ansi.size())), n,
                            WideSpan(wide.data(), f.size));
            wide[f.size - 1] = 0;
            std::memcpy(at, wide.data(), 2 * f.size);
            return;
        }
        case FieldKind::AnsiFont: {
            if (n > kAnsiStoredFontSize) return;
            uint8_t old[kAnsiStoredFontSize] = {};
            // A shorter record is filled up with zeros, so the font fields it lacks are read as 0.
            std::memcpy(old, data, n);
            AnsiStoredFont ansi;
            ReadAnsiStoredFont(old, ansi);
            StoredFont font;
            font.points = ansi.points;
            font.width = ansi.width;
            font.escapement = ansi.escapement;
            font.orientation = ansi.orientation;
            font.weight = ansi.weight;
            font.italic = ansi.italic;
            font.underline = ansi.underline;
            font.strikeOut = ansi.strikeOut;
            font.charSet = ansi.charSet;
            font.outPrecision = ansi.outPrecision;
            font.clipPrecision = ansi.clipPrecision;
            font.quality = ansi.quality;
            font.pitchAndFamily = ansi.pitchAndFamily;
            std::memset(font.face, 0, sizeof font.face);
            AnsiToWide(AnsiView(ansi.face), WideSpan(font.face, kFaceUnits + 1));
            font.face[kFaceUnits] = 0;
            uint8_t bytes[kStoredFontSize] = {};
            WriteStoredFont(font, bytes);
            // The row's size speaks of the old record, but kStoredFontSize bytes are written. An
            // AnsiFont row must therefore point at a place that holds a current font.
            std::memcpy(at, bytes, kStoredFontSize);
            return;
        }
        }
    }
    // True when a row of the maps takes the tag.
    template <size_t N>
    static bool Store(const FieldMap (&map)[N], uint8_t* base, uint16_t tag, const uint8_t* data,
                      uint32_t n)
    {
        for (const FieldMap& f : map) {
            // A row of 9 elements from tag 1331 takes 1331 to 1339. The first row that fits ends
            // the search, and the tag counts as taken even when StoreField refuses the data for
            // its length.
            if (tag < f.tag || tag >= f.tag + f.count) continue;
            StoreField(base, f, tag - f.tag, data, n);
            return true;
        }
        return false;
    }
    // A table that cannot be read leaves the current one as it stands.
    static void ConvertStyleTable(uint8_t* graph, const uint8_t* data, uint32_t n)
    {
        if (n > kOldStyleTableSize) return;
        uint8_t old[kOldStyleTableSize] = {};
        std::memcpy(old, data, n);
        // The conversion works on a copy of the graph's table, so one that fails part way leaves
        // nothing behind in the graph.
        uint8_t current[kElementStyleTableSize];
        std::memcpy(current, graph + kGraphStyleTableOffset, kElementStyleTableSize);
        if (CopyOldStyleTable(old, current))
            std::memcpy(graph + kGraphStyleTableOffset, current, kElementStyleTableSize);
    }
    bool Apply(uint16_t tag, const uint8_t* data, uint32_t n)
    {
        if (tag == kTagBegin) {
            Begin();
            return true;
        }
        // Passes over whatever stands outside an item, the version record at the head of the
        // stream included: its value is not looked at.
        if (!open_) return true;
        switch (tag) {
        case kTagTypeId: Fill(item_.typeId, data, n); return true;
        case kTagAnsiName:
            if (n < kSavedAnalysisNameCapacity) {
                std::vector<char> ansi(data, data + n);
                ansi.push_back(0);
                std::memset(item_.name, 0, sizeof item_.name);
                AnsiBytesToWide(AnsiView(ansi.data(), static_cast<uint32_t>(ansi.size())), n,
                                WideSpan(item_.name, kSavedAnalysisNameCapacity));
                item_.name[kSavedAnalysisNameCapacity - 1] = 0;
            }
            return true;
        case kTagName:
            if (n <= 2 * (kSavedAnalysisNameCapacity - 1)) {
                std::memset(item_.name, 0, sizeof item_.name);
                std::memcpy(item_.name, data, n & ~1u);
            }
            return true;
        case kTagId: Fill(item_.id, data, n); return true;
        case kTagAuxiliary: Fill(item_.auxiliary, data, n); return true;
        case kTagKind: Fill(item_.kind, data, n); return true;
        case kTagReserved: return true;
        case kTagForm: Fill(form_, data, n); return true;
        // The older form keeps the blob inside an ordinary record, which limits it to 65,535
        // bytes; End treats both forms alike.
        case kTagOldOtherBlob: other_.assign(data, data + n); return true;
        case kTagEnd: End(); return true;
        default: break;
        }
        if (tag >= kTagFirstGraph && tag < kTagGraphsEnd) {
            const bool second = tag >= kTagSecondGraph;
            uint8_t* graph = second ? secondGraph_.data() : firstGraph_.data();
            // Both graphs share one set of maps. Tag 4502 becomes offset 502 in the second graph,
            // element 2 of row 500, at byte 16 + 2 x 8 = 32.
            const uint16_t offset =
                static_cast<uint16_t>(tag - (second ? kTagSecondGraph : kTagFirstGraph));
            if (offset == kGraphOldStyleTag)
                ConvertStyleTable(graph, data, n);
            else if (!Store(kGraphWritten, graph, offset, data, n))
                Store(kGraphReadOnly, graph, offset, data, n);
            return true;
        }
        // The current map is asked first, then the one for older tags; a tag that neither knows is
        // passed over without ending the reading.
        if (!Store(kAreaWritten, area_.data(), tag, data, n))
            Store(kAreaReadOnly, area_.data(), tag, data, n);
        if (tag == kTagCountA || tag == kTagCountB) {
            // No list holds more than its six entries.
            uint8_t* count = area_.data() + (tag == kTagCountA ? kCountAOffset : kCountBOffset);
            // Clamped as soon as it is stored, so the area in the list cannot claim more entries
            // than it has room for: a stored 40 becomes 6.
            const uint32_t clamped = std::min(Word(count), kListEntries);
            std::memcpy(count, &clamped, 4);
        }
        return true;
    }
    // Clears everything the item before may have left. A second begin record without an end
    // between them discards the unfinished item.
    void Begin()
    {
        open_ = true;
        form_ = 0;
        other_.clear();
        std::memset(&item_, 0, sizeof item_);
        std::fill(area_.begin(), area_.end(), 0);
        std::fill(firstGraph_.begin(), firstGraph_.end(), 0);
        std::fill(secondGraph_.begin(), secondGraph_.end(), 0);
        // Stands for items without an id record; a later kTagId record overwrites it.
        item_.id = NewSavedAnalysisId();
        const double missing = DBL_MAX;
        for (uint32_t i = 0; i < kGraphArrayReals; ++i) {
            std::memcpy(firstGraph_.data() + kGraphFirstArray + 8 * i, &missing, 8);
            std::memcpy(firstGraph_.data() + kGraphSecondArray + 8 * i, &missing, 8);
        }
    }
    // Hands the item to the list in its form; an item without a form it
    // names is dropped.
    void End()
    {
        if (!open_) return;
        open_ = false;
        std::vector<uint8_t> blob;
        // The blob is built in the layout WriteItem tells apart by size: the area, then the first
        // graph, then the second. Form 9 takes the collected bytes by swapping instead of copying
        // them.
        switch (form_) {
        case 1: blob = area_; break;
        case 2:
        case 3:
            blob = area_;
            blob.insert(blob.end(), firstGraph_.begin(), firstGraph_.end());
            if (form_ == 3) blob.insert(blob.end(), secondGraph_.begin(), secondGraph_.end());
            break;
        case 9: blob.swap(other_); break;
        default: return;
        }
        // Lends the local vector's bytes to the item for the call below, which copies them.
        item_.blob = blob.empty() ? nullptr : blob.data();
        item_.blobSize = static_cast<uint32_t>(blob.size());
        item_.packed = false;
        // The stream holds the list from its head: each item goes behind
        // the one read before it, so the list comes back in its order.
        if (SavedAnalysisNode* node = AddSavedAnalysisAt(*link_, true, true, item_))
            link_ = &node->next;
        // The bytes belong to the local vector, which ends with this function, so the pointer must
        // not outlive it.
        item_.blob = nullptr;
    }
    bool ReadLongBlob(uint32_t m)
    {
        other_.clear();
        // Too long a length ends the whole reading, since the place of the next record could then
        // not be reached.
        if (m > kMaxOtherBlob) return false;
        while (other_.size() < m) {
            // A blob of 150,000 bytes is read as 65,536, 65,536 and 18,928.
            const uint32_t piece =
                std::min<uint32_t>(kBlobPiece, m - static_cast<uint32_t>(other_.size()));
            const size_t at = other_.size();
            other_.resize(at + piece);
            if (source_.Read(other_.data() + at, piece) != piece) {
                other_.clear();
                return false;
            }
        }
        return true;
    }

    ByteSource source_;
    // Where the next item read is linked in: ahead of the items the list
    // held before the reading (a merge keeps them after the new ones).
    SavedAnalysisNode** link_ = &SavedAnalysisList;
    bool open_ = false;
    uint32_t form_ = 0;
    SavedAnalysis item_ = {};
    // The offsets of the field maps are used on these buffers without a further check, so they
    // keep their full size for the reader's whole life; End copies them and does not swap them
    // away.
    std::vector<uint8_t> area_ = std::vector<uint8_t>(kParameterAreaSize);
    std::vector<uint8_t> firstGraph_ = std::vector<uint8_t>(kGraphRecordSize);
    std::vector<uint8_t> secondGraph_ = std::vector<uint8_t>(kGraphRecordSize);
    std::vector<uint8_t> other_;
};

struct MemorySource
{
    const uint8_t* bytes;
    size_t size;
    size_t at;
    static uint32_t Read(void* context, uint8_t* out, uint32_t count)
    {
        auto* self = static_cast<MemorySource*>(context);
        // `at` never passes `size`, because Read advances it by no more than what is left, so this
        // cannot wrap round.
        const size_t left = self->size - self->at;
        const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
        if (n > 0) std::memcpy(out, self->bytes + self->at, n);
        self->at += n;
        return n;
    }
};

uint32_t ReadFromStream(void* context, uint8_t* out, uint32_t count)
{
    return ReadStreamBytes(static_cast<StorageStream*>(context), out, count);
}

} // namespace

void InitSavedAnalysesModule()
{
    FreeSavedAnalysisList();
    SetDocumentStreamHandlers(DocumentStream::SavedAnalyses,
                              {WriteSavedStatsStream, ReadSavedStatsStream, nullptr});
}

void FreeSavedAnalysis(SavedAnalysis*& item)
{
    if (!item) return;
    Deallocate(item->blob);
    Deallocate(item);
}

void SetSavedAnalysisListHooks(const SavedAnalysisListHooks& hooks)
{
    g_hooks = hooks;
}

void FreeSavedAnalysisList()
{
    while (SavedAnalysisList) {
        SavedAnalysisNode* node = SavedAnalysisList;
        // The head moves on before the node is freed, so the loop does not read freed memory. Node
        // pointers kept elsewhere are dead after this; the Freed hook is the notice to drop them.
        SavedAnalysisList = node->next;
        FreeSavedAnalysis(node->item);
        Deallocate(node);
    }
    g_ids.clear();
    ++g_listChanges;
    if (g_hooks.Freed) g_hooks.Freed();
}

void IndexSavedAnalysisNode(SavedAnalysisNode* node)
{
    if (!node || node->folder != 0 || !node->item) return;
    IdEntry& entry = g_ids[node->item->id];
    // Linking X with id 7 gives {X, 1}; linking Y with the same id gives {null, 2}, and the next
    // search walks the list to learn which comes first. Folder nodes have no entry. Indexing one
    // node twice would spoil the count.
    entry.node = entry.count == 0 ? node : nullptr;
    ++entry.count;
}

void UnindexSavedAnalysisNode(const SavedAnalysisNode* node)
{
    if (!node || node->folder != 0 || !node->item) return;
    // Looks under the id the node has now, so an id may be changed only between an unindex and a
    // new index.
    const auto found = g_ids.find(node->item->id);
    if (found == g_ids.end()) return;
    if (found->second.count <= 1) {
        g_ids.erase(found);
        return;
    }
    --found->second.count;
    // The remaining node is not known here and is found by the next search. The node being removed
    // must be out of the list by then, or the walk could find it and remember it again.
    found->second.node = nullptr;
}

SavedAnalysisNode* FindSavedAnalysisWithId(uint32_t id)
{
    const auto found = g_ids.find(id);
    if (found == g_ids.end()) return nullptr;
    if (found->second.node) return found->second.node;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->folder == 0 && node->item && SameSavedAnalysisId(node->item->id, id))
            return found->second.node = node;
    return nullptr;
}

uint32_t SavedAnalysisListChanges()
{
    return g_listChanges;
}

bool AddLoadedSavedAnalysis(bool keepAsIs, bool pack, const SavedAnalysis& item)
{
    return AddSavedAnalysisAt(SavedAnalysisList, keepAsIs, pack, item) != nullptr;
}

// `link` is the pointer that will lead to the new node: the list head or some node's `next`. What
// it led to before comes after the new node. The item is copied, so the caller keeps its own and
// its blob. Null means no memory, with the list unchanged.
SavedAnalysisNode* AddSavedAnalysisAt(SavedAnalysisNode*& link, bool keepAsIs, bool pack,
                                      const SavedAnalysis& item)
{
    SavedAnalysisNode* node = nullptr;
    if (!Take(node, sizeof(SavedAnalysisNode))) return nullptr;
    std::memset(node, 0, sizeof(SavedAnalysisNode));
    if (!CopyItem(item, node->item)) {
        Deallocate(node);
        return nullptr;
    }
    node->item->reserved = 0;
    node->item->name[kSavedAnalysisNameCapacity - 1] = 0;
    if (!keepAsIs && g_hooks.MakeNameUnique) {
        g_hooks.MakeNameUnique(WideSpan(node->item->name), item.typeId);
    } else if (!keepAsIs) {
        WCHAR base[kSavedAnalysisNameCapacity] = {};
        CopyString(WideSpan(base), WideView(node->item->name));
        // A name counts as taken by another analysis of the same type, without regard to case. The
        // new node is not linked yet, so it does not meet itself.
        const auto taken = [&](WideView name) {
            for (const SavedAnalysisNode* other = SavedAnalysisList; other; other = other->next)
                if (!other->folder && other->item && other->item->typeId == item.typeId &&
                    StringsEqualNoCase(WideView(other->item->name), name))
                    return true;
            return false;
        };
        for (int32_t n = 1; taken(WideView(node->item->name)); ++n) {
            WCHAR number[16] = {};
            FormatWithInt(WideSpan(number), WideView(u" (%i)"), n);
            // Built from the untouched base each time: a taken "Means" is tried as "Means (1)" and
            // then "Means (2)", not as "Means (1) (2)".
            ConcatStrings(WideSpan(node->item->name), WideView(base), WideView(number));
        }
    }
    // The result may be ignored: when packing fails the blob stays as it was, with `packed` false,
    // and remains usable.
    if (pack && !node->item->packed) PackSavedAnalysisBlob(*node->item);
    node->next = link;
    link = node;
    // Linked and indexed before the Listed hook runs, so the hook can already find the node both
    // ways.
    IndexSavedAnalysisNode(node);
    ++g_listChanges;
    if (g_hooks.Listed) g_hooks.Listed(node, keepAsIs);
    return node;
}

// Draws until the id is not in the index. The id is not reserved by this: it counts as used once
// its node is indexed.
uint32_t NewSavedAnalysisId()
{
    for (;;) {
        const auto id = static_cast<uint32_t>(RandomUniform() * 4294967295.0);
        if (g_ids.find(id) == g_ids.end()) return id;
    }
}

bool SameSavedAnalysisId(uint32_t first, uint32_t second)
{
    return first == second;
}

bool PackSavedAnalysisBlob(SavedAnalysis& item)
{
    if (item.packed || !item.blob || item.blobSize == 0) return false;
    uint8_t* work = nullptr;
    if (!Take(work, uint64_t{item.blobSize} + 16)) return false;
    uint32_t packedLength = 0;
    uint8_t* packed = nullptr;
    // Packs into a larger work block and then moves the result to one of its exact size. The item
    // changes only after both steps succeed, so a false answer leaves it as it was.
    if (!PackRunLength(item.blob, item.blobSize, work, packedLength) ||
        !Take(packed, packedLength)) {
        Deallocate(work);
        return false;
    }
    std::memcpy(packed, work, packedLength);
    Deallocate(work);
    Deallocate(item.blob);
    item.blob = packed;
    item.blobSize = packedLength;
    item.packed = true;
    return true;
}

bool UnpackSavedAnalysisBlob(SavedAnalysis& item)
{
    // An item without a blob answers false, one that is already unpacked true. WriteItem therefore
    // tests the blob before it calls this.
    if (!item.blob || item.blobSize == 0) return false;
    if (!item.packed) return true;
    const uint32_t unpackedLength = GetUnpackedLength(item.blob, item.blobSize);
    // A packed block never stands for more than its runs can hold.
    if (unpackedLength == 0 || unpackedLength > uint64_t{item.blobSize} * kMaxRunLengthRatio)
        return false;
    uint8_t* unpacked = nullptr;
    if (!Take(unpacked, unpackedLength)) return false;
    if (!UnpackRunLength(unpacked, unpackedLength, item.blob, item.blobSize)) {
        Deallocate(unpacked);
        return false;
    }
    Deallocate(item.blob);
    item.blob = unpacked;
    item.blobSize = unpackedLength;
    item.packed = false;
    return true;
}

bool WriteSavedStatsStream(IStorage* storage)
{
    StorageStream* stream = CreateStorageStream(storage, kStreamName, true);
    if (!stream) return false;
    StatsWriter out(stream);
    out.Value<uint32_t>(kTagVersion, 1);
    bool ok = true;
    for (const SavedAnalysisNode* node = SavedAnalysisList; node && ok; node = node->next) {
        // Folder nodes carry no analysis and leave no record.
        if (node->folder || !node->item) continue;
        // An item left out would be lost with the file it replaces.
        if (!WriteItem(out, *node->item)) {
            ShowDocumentError(kOutOfMemoryMessage);
            ok = false;
        }
    }
    out.Value<uint32_t>(kTagEndOfStream, 0);
    // Closing stands first in the expression, so the stream is closed even when an item failed.
    return CloseStorageStream(stream) && ok;
}

// Adds to the list as it reads: items whose end record was reached stay listed even when the
// answer is false.
bool ReadSavedStatsFromBytes(const uint8_t* bytes, size_t size)
{
    MemorySource memory{bytes, size, 0};
    StatsReader reader(ByteSource{&memory, MemorySource::Read});
    return reader.Read();
}

bool ReadSavedStatsStream(IStorage* storage, bool)
{
    StorageStream* stream = OpenStorageStream(storage, kStreamName, true);
    // A document without this stream has no saved analyses, which is no error.
    if (!stream) return true;
    StatsReader reader(ByteSource{stream, ReadFromStream});
    const bool read = reader.Read();
    // Asked before the stream is closed, while it can still answer.
    const bool whole = !StorageStreamFailed(stream);
    CloseStorageStream(stream);
    return read && whole;
}

void FailSavedAnalysisAllocation(uint32_t nth)
{
    // Setting it also restarts the count, so `nth` is counted from this call; 0 lets all
    // allocations through.
    g_failAllocationAt = nth;
    g_allocations = 0;
}
