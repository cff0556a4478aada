/*
 * Stores typed values at byte offsets in a blob, lowest byte first, and creates the analysis
 * records that own such blobs. The typed routines for numbers and names go through one pair of
 * byte loops, whose bounds check drops a write that does not fit and turns such a read into zero.
 * Creating a record takes two allocations, and a test hook can make a chosen one fail.
 */
#include "app/framework/procedure_items.h"

#include "app/base/messages.h"
#include "support/memory.h"

#include <cstring>

namespace {

// Whether width bytes at offset lie wholly within the blob.
bool Within(const uint8_t* blob, uint32_t blobSize, uint32_t offset, uint32_t width)
{
    // The order matters: offset <= blobSize keeps the subtraction from wrapping. Adding instead
    // would let offset 0xFFFFFFFE with width 4 wrap to 2 and pass.
    return blob && offset <= blobSize && width <= blobSize - offset;
}

void WriteLittleEndian(uint8_t* blob, uint32_t blobSize, uint32_t offset, uint64_t value, uint32_t width)
{
    if (!Within(blob, blobSize, offset, width)) return;
    // The value 0x1234 of width 2 is stored as 34 12, whatever the byte order of the machine.
    for (uint32_t i = 0; i < width; ++i) blob[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t ReadLittleEndian(const uint8_t* blob, uint32_t blobSize, uint32_t offset, uint32_t width)
{
    if (!Within(blob, blobSize, offset, width)) return 0;
    uint64_t value = 0;
    for (uint32_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(blob[offset + i]) << (8 * i);
    return value;
}

// Which allocation fails, counted from 1; 0 turns the hook off and stops the counting.
uint32_t g_failAllocationAt = 0;
uint32_t g_allocations = 0;

template <typename T>
T* Take(T*& block, uint32_t size)
{
    block = nullptr;
    // The upper limit keeps the cast to int32_t below from turning negative.
    if (size == 0 || size > 0x7FFFFFFF) return nullptr;
    if (g_failAllocationAt != 0 && ++g_allocations == g_failAllocationAt) return nullptr;
    return Allocate(block, static_cast<int32_t>(size));
}

} // namespace

void WriteBlobName(uint8_t* blob, uint32_t blobSize, uint32_t offset, WideView text)
{
    if (!Within(blob, blobSize, offset, kBlobNameSlotSize)) return;
    // Clears the whole slot first, so a shorter name leaves no tail of the longer one before it.
    std::memset(blob + offset, 0, kBlobNameSlotSize);
    uint32_t length = StringLength(text);
    if (length > kNameLength) length = kNameLength;
    for (uint32_t i = 0; i < length; ++i) WriteLittleEndian(blob, blobSize, offset + 2 * i, text.at(i), 2);
}

void ReadBlobName(const uint8_t* blob, uint32_t blobSize, uint32_t offset, WideSpan text)
{
    if (text.capacity() == 0) return;
    text.terminate(0);
    if (!Within(blob, blobSize, offset, kBlobNameSlotSize)) return;
    uint32_t n = 0;
    // One unit of the destination is kept for the terminator, so a small buffer cuts the name. A
    // slot filled to its end needs no terminator of its own.
    while (n < kNameLength && n + 1 < text.capacity()) {
        const WCHAR unit = static_cast<WCHAR>(ReadLittleEndian(blob, blobSize, offset + 2 * n, 2));
        if (unit == 0) break;
        text.put(n++, unit);
    }
    text.terminate(n);
}

void WriteBlobByte(uint8_t* blob, uint32_t blobSize, uint32_t offset, uint8_t value)
{
    WriteLittleEndian(blob, blobSize, offset, value, 1);
}
void WriteBlobInt16(uint8_t* blob, uint32_t blobSize, uint32_t offset, int16_t value)
{
    WriteLittleEndian(blob, blobSize, offset, static_cast<uint16_t>(value), 2);
}
void WriteBlobInt32(uint8_t* blob, uint32_t blobSize, uint32_t offset, int32_t value)
{
    WriteLittleEndian(blob, blobSize, offset, static_cast<uint32_t>(value), 4);
}
void WriteBlobReal(uint8_t* blob, uint32_t blobSize, uint32_t offset, double value)
{
    uint64_t bits = 0;
    // Copies the bit pattern; a cast would convert the number and lose its fraction.
    std::memcpy(&bits, &value, sizeof bits);
    WriteLittleEndian(blob, blobSize, offset, bits, 8);
}

uint8_t ReadBlobByte(const uint8_t* blob, uint32_t blobSize, uint32_t offset)
{
    return static_cast<uint8_t>(ReadLittleEndian(blob, blobSize, offset, 1));
}
bool ReadBlobFlag(const uint8_t* blob, uint32_t blobSize, uint32_t offset)
{
    return ReadBlobByte(blob, blobSize, offset) != 0;
}
int16_t ReadBlobInt16(const uint8_t* blob, uint32_t blobSize, uint32_t offset)
{
    // Passing through uint16_t keeps the sign: the bytes FF FF come back as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(ReadLittleEndian(blob, blobSize, offset, 2)));
}
int32_t ReadBlobInt32(const uint8_t* blob, uint32_t blobSize, uint32_t offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(blob, blobSize, offset, 4)));
}
double ReadBlobReal(const uint8_t* blob, uint32_t blobSize, uint32_t offset)
{
    const uint64_t bits = ReadLittleEndian(blob, blobSize, offset, 8);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

SavedAnalysis* NewProcedureAnalysis(uint32_t typeId, uint32_t blobSize)
{
    SavedAnalysis* item = nullptr;
    if (!Take(item, sizeof(SavedAnalysis))) return nullptr;
    std::memset(static_cast<void*>(item), 0, sizeof(SavedAnalysis));
    if (!Take(item->blob, blobSize)) {
        // The record is released when its blob cannot be had, so a failure leaves nothing
        // allocated.
        Deallocate(item);
        return nullptr;
    }
    std::memset(item->blob, 0, blobSize);
    item->blobSize = blobSize;
    item->typeId = typeId;
    item->id = NewSavedAnalysisId();
    item->packed = false;
    // The kind follows from the blob size alone, so a blob type that happens to share one of these
    // sizes gets that kind too.
    if (blobSize == kTestBlobSize)
        item->kind = 0;
    else if (blobSize == kGraphBlobSize)
        item->kind = 1;
    else if (blobSize == kTwoGraphBlobSize)
        item->kind = 2;
    else
        item->kind = kSavedAnalysisOtherKind;
    return item;
}

void SetProcedureAnalysisName(SavedAnalysis& item, WideView name)
{
    CopyStringTerminated(WideSpan(item.name), name);
}

void FailProcedureAllocationAt(uint32_t allocation)
{
    // The count restarts here: 2 makes the blob of the next new analysis fail, after its record
    // was allocated.
    g_failAllocationAt = allocation;
    g_allocations = 0;
}

void* AllocateProcedureRecord(size_t bytes)
{
    // The memory comes zeroed from calloc and must be released with free. On failure the user is
    // told and the caller still gets null.
    void* memory = std::calloc(1, bytes);
    if (!memory) ShowOutOfMemoryError(nullptr);
    return memory;
}
