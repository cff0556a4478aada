/*
 * Keeps undo snapshots on disk as a chain walked backwards from the newest. A push packs the
 * record and writes header and data in one piece at the next offset; a pop reads the header at the
 * top, unpacks the data, steps the chain back and hands the bytes to the graph record or to the
 * installed object callback. All calls share the stack's top, next and failed fields, and top and
 * next change only once the file work behind them has succeeded.
 */
#include "app/graphs/graph_undo.h"

#include <cstring>
#include <new>
#include <vector>

#include "app/base/temp_paths.h"
#include "app/graphs/graph_record.h"
#include "support/zip_archive.h"

namespace {

GraphObjectUndoProc g_objectUndo = nullptr;
void (*g_pushed)() = nullptr;

constexpr uint32_t kHeaderBytes = 12;

// Stores the value lowest byte first, whatever the machine's own order: 11632 (0x2D70) becomes 70
// 2D 00 00.
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const uint8_t* at)
{
    // The bytes are widened to unsigned before shifting; a plain uint8_t would be promoted to
    // signed int, and a shift by 24 could run into its sign bit.
    return at[0] | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

// The stack stops at its first fault: what lies in the file can no longer
// be trusted to be what was written.
void Fail(GraphUndoStack* stack)
{
    // Only the flag and the top change here; the file stays open until FreeGraphUndoStack.
    stack->failed = true;
    stack->top = -1;
}

bool Usable(const GraphUndoStack* stack) { return stack && stack->file && !stack->failed; }

bool SeekTo(GraphUndoStack* stack, uint32_t offset)
{
    // The cast cannot turn negative, because PushGraphUndo keeps every offset within 0x7FFFFFFF.
    return SeekDiskFile(stack->file, static_cast<int32_t>(offset), 0) == offset;
}

// The header of the snapshot at offset; false (and the stack off) when it
// cannot be read whole or does not describe a snapshot this stack writes.
bool ReadHeader(GraphUndoStack* stack, uint32_t offset, uint32_t& previous, uint32_t& kind, uint32_t& length)
{
    uint8_t header[kHeaderBytes];
    if (!SeekTo(stack, offset) || ReadFileBytes(stack->file, header, kHeaderBytes) != kHeaderBytes) {
        Fail(stack);
        return false;
    }
    previous = GetU32(header);
    kind = GetU32(header + 4);
    length = GetU32(header + 8);
    // A link must point to a lower offset, so following the chain always ends; at offset 0 only
    // the no-snapshot mark passes.
    const bool chained = previous == kUndoNoSnapshot || previous < offset;
    const bool known = kind >= kUndoWholeRecord && kind <= kUndoObjectCreated;
    if (!chained || !known || length == 0 || length > kUndoCompressedCapacity) {
        Fail(stack);
        return false;
    }
    return true;
}

} // namespace

void SetGraphObjectUndoProc(GraphObjectUndoProc proc) { g_objectUndo = proc; }
void SetGraphUndoPushedProc(void (*proc)()) { g_pushed = proc; }

GraphUndoStack* CreateGraphUndoStack()
{
    auto* stack = new (std::nothrow) GraphUndoStack{};
    if (!stack) return nullptr;
    // Made exclusively, without a name anybody could open or plant.
    stack->file = CreateUnlinkedScratchFile(false);
    if (!stack->file) {
        delete stack;
        return nullptr;
    }
    // Must be set by hand: the zero left by the initialiser would be a valid offset and mean a
    // snapshot at the start of the file.
    stack->top = -1;
    stack->next = 0;
    return stack;
}

void FreeGraphUndoStack(GraphUndoStack*& stack)
{
    if (!stack) return;
    if (stack->file) AbandonDiskFile(stack->file);
    delete stack;
    stack = nullptr;
}

bool PushGraphUndo(GraphUndoStack* stack, uint32_t kind, const uint8_t* objectRecord, const GraphRecord* graph)
{
    if (!Usable(stack)) return false;
    const uint8_t* source = nullptr;
    uint32_t size = 0;
    if (kind == kUndoWholeRecord) {
        if (!graph) return false;
        source = graph->bytes;
        size = kGraphRecordBytes;
    } else if (kind == kUndoObjectChanged || kind == kUndoObjectCreated) {
        if (!objectRecord) return false;
        source = objectRecord;
        size = kGraphObjectRecordBytes;
    } else {
        return false;
    }
    // Header and data share one buffer so that a single write stores the whole snapshot.
    std::vector<uint8_t> buffer(kHeaderBytes + kUndoCompressedCapacity);
    DWORD packed = kUndoCompressedCapacity;
    if (Zip(buffer.data() + kHeaderBytes, &packed, source, size) != 0 || packed == 0 ||
        packed > kUndoCompressedCapacity) {
        Fail(stack);
        return false;
    }
    // For example, a first push packing to 500 bytes lands at 0 and sets next to 512; a second
    // packing to 300 is written at 512 with previous 0 and sets next to 824. Popping it brings top
    // back to 0 and next to 512.
    const uint32_t at = stack->next;
    PutU32(buffer.data(), stack->top < 0 ? kUndoNoSnapshot : static_cast<uint32_t>(stack->top));
    PutU32(buffer.data() + 4, kind);
    PutU32(buffer.data() + 8, packed);
    const uint32_t total = kHeaderBytes + packed;
    // The limit is tested by subtraction, before the sum is formed, and keeps top representable as
    // a signed offset, where -1 means empty.
    if (at > 0x7FFFFFFFu - total || !SeekTo(stack, at) || WriteFileBytes(stack->file, buffer.data(), total) != total) {
        Fail(stack);
        return false;
    }
    stack->top = static_cast<int32_t>(at);
    stack->next = at + total;
    // Called last, so a callback that asks CanUndoGraph already sees the new snapshot.
    if (g_pushed) g_pushed();
    return true;
}

bool PopGraphUndo(GraphUndoStack* stack, GraphRecord* graph)
{
    if (!Usable(stack) || stack->top < 0) return false;
    const uint32_t at = static_cast<uint32_t>(stack->top);
    uint32_t previous = 0, kind = 0, length = 0;
    if (!ReadHeader(stack, at, previous, kind, length)) return false;
    std::vector<uint8_t> packed(length);
    // There is no seek here: ReadHeader leaves the file position just behind the header, where the
    // data begins.
    if (ReadFileBytes(stack->file, packed.data(), length) != length) {
        Fail(stack);
        return false;
    }
    const uint32_t expected = kind == kUndoWholeRecord ? kGraphRecordBytes : kGraphObjectRecordBytes;
    std::vector<uint8_t> record(expected);
    DWORD unpacked = expected;
    // The size must come out exactly as the kind demands, since the copy below and the object
    // callback take a full record.
    if (UnZip(record.data(), &unpacked, packed.data(), length) != 0 || unpacked != expected) {
        Fail(stack);
        return false;
    }
    // The snapshot was read whole: only now does the chain move back.
    stack->top = previous == kUndoNoSnapshot ? -1 : static_cast<int32_t>(previous);
    stack->next = at;
    if (kind == kUndoWholeRecord) {
        // From here on the snapshot is used up, so false does not mean that the stack is
        // unchanged.
        if (!graph) return false;
        std::memcpy(graph->bytes, record.data(), kGraphRecordBytes);
        return true;
    }
    return g_objectUndo && g_objectUndo(kind, record.data());
}

bool CanUndoGraph(const GraphUndoStack* stack) { return Usable(stack) && stack->top != -1; }

void DropGraphUndoSnapshot(GraphUndoStack* stack)
{
    // Only the header is read, to learn the previous offset; the data is not unpacked, but a bad
    // header still turns the stack off.
    if (!Usable(stack) || stack->top < 0) return;
    const uint32_t at = static_cast<uint32_t>(stack->top);
    uint32_t previous = 0, kind = 0, length = 0;
    if (!ReadHeader(stack, at, previous, kind, length)) return;
    stack->top = previous == kUndoNoSnapshot ? -1 : static_cast<int32_t>(previous);
    stack->next = at;
}

bool TakeGraphUndoFailureNotice(GraphUndoStack* stack)
{
    if (!stack || !stack->failed || stack->failureShown) return false;
    stack->failureShown = true;
    return true;
}
