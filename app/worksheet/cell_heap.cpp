#include "app/worksheet/cell_heap.h"

#include <cstring>
#include <new>
#include <utility>

#include "app/base/memory_fill.h"
#include "support/memory.h"

namespace {

constexpr int32_t kChunkBytes = 1 << 20;

// A chunk begins with the link to the chunk taken before it.
struct Chunk {
    Chunk* previous;
};

struct CellHeap {
    bool created = false;
    Chunk* chunks = nullptr;
    uint8_t* next = nullptr;  // the unused rest of the newest chunk
    uint32_t left = 0;
    uint8_t* freeLists[kCellHeapLargest + 1] = {};
    // The unused rest of a run of nodes freed side by side in one go, which
    // the nodes of batches are cut from before a chunk's rest: a pass that
    // swaps many small nodes for larger ones reuses the memory the small
    // ones held, already in use, instead of leaving it on their list.
    uint8_t* spare = nullptr;
    uint32_t spareLeft = 0;
    uint64_t reserved = 0;
    uint64_t used = 0;
    uint32_t failIn = 0;
};
CellHeap gHeap;

// Freed nodes hold the link to the next freed node of their size in their
// first bytes (every node has at least 8).
uint8_t* ReadLink(const uint8_t* node)
{
    uint8_t* link;
    std::memcpy(&link, node, sizeof link);
    return link;
}
void WriteLink(uint8_t* node, uint8_t* link) { std::memcpy(node, &link, sizeof link); }

bool AddChunk()
{
    void* block = nullptr;
    if (!ALLOCATE(&block, kChunkBytes)) return false;
    // Nodes are cut from a chunk from its start to its end and written as
    // they are cut: its pages are had in one call rather than a fault each
    // (a full-height import takes some 80,000 of them).
    PrepareBlockForWriting(block, kChunkBytes);
    Chunk* chunk = static_cast<Chunk*>(block);
    chunk->previous = gHeap.chunks;
    gHeap.chunks = chunk;
    gHeap.next = static_cast<uint8_t*>(block) + sizeof(Chunk);
    gHeap.left = kChunkBytes - sizeof(Chunk);
    gHeap.reserved += kChunkBytes;
    return true;
}

void FreeChunks()
{
    while (gHeap.chunks != nullptr) {
        Chunk* previous = gHeap.chunks->previous;
        void* block = gHeap.chunks;
        DEALLOCATE(&block, kChunkBytes);
        gHeap.chunks = previous;
    }
    gHeap.next = nullptr;
    gHeap.left = 0;
    gHeap.spare = nullptr;
    gHeap.spareLeft = 0;
    std::memset(gHeap.freeLists, 0, sizeof gHeap.freeLists);
    gHeap.reserved = 0;
    gHeap.used = 0;
}

} // namespace

void CreateCellHeap()
{
    FreeChunks();
    gHeap.created = true;
}

void DestroyCellHeap()
{
    FreeChunks();
    gHeap.created = false;
}

namespace {

inline uint8_t* TakeNode(uint32_t size)
{
    if (size < sizeof(uint8_t*) || size > kCellHeapLargest) return nullptr;
    if (gHeap.failIn != 0 && --gHeap.failIn == 0) return nullptr;
    uint8_t* node = gHeap.freeLists[size];
    if (node != nullptr) {
        gHeap.freeLists[size] = ReadLink(node);
    } else {
        if (gHeap.left < size && !AddChunk()) return nullptr;
        node = gHeap.next;
        gHeap.next += size;
        gHeap.left -= size;
    }
    gHeap.used += size;
    return node;
}

inline void GiveNode(uint8_t* node, uint32_t size)
{
    WriteLink(node, gHeap.freeLists[size]);
    gHeap.freeLists[size] = node;
    gHeap.used -= size;
}

// A node for a batch: from its size's list, else from the spare run, else
// as AllocateCellNode has it.
inline uint8_t* TakeBatchNode(uint32_t size)
{
    if (size >= sizeof(uint8_t*) && size <= kCellHeapLargest && gHeap.freeLists[size] == nullptr &&
        gHeap.spareLeft >= size && (gHeap.failIn == 0 || gHeap.failIn > 1)) {
        if (gHeap.failIn != 0) --gHeap.failIn;
        uint8_t* node = gHeap.spare;
        gHeap.spare += size;
        gHeap.spareLeft -= size;
        gHeap.used += size;
        return node;
    }
    return TakeNode(size);
}

// Runs this short are not worth keeping apart: their nodes go on their
// list. A run is taken at most this many nodes at a time.
constexpr uint32_t kSmallestSpare = 256;
constexpr uint32_t kLongestSpareRun = 1 << 16;

// Makes the freed run of bytes the spare run, unless the spare run still
// has room for the largest node; the rest of the old one goes on the list
// of its size as one node (a rest below a node's least size is left until
// the heap is emptied). False when the run is not taken.
bool KeepAsSpare(uint8_t* run, uint32_t bytes)
{
    if (bytes < kSmallestSpare || gHeap.spareLeft >= kCellHeapLargest) return false;
    if (gHeap.spareLeft >= sizeof(uint8_t*)) {
        WriteLink(gHeap.spare, gHeap.freeLists[gHeap.spareLeft]);
        gHeap.freeLists[gHeap.spareLeft] = gHeap.spare;
    }
    gHeap.spare = run;
    gHeap.spareLeft = bytes;
    return true;
}

} // namespace

uint8_t* AllocateCellNode(uint32_t size)
{
    if (!gHeap.created) return nullptr;
    return TakeNode(size);
}

uint32_t AllocateCellNodes(const uint32_t* sizes, uint32_t count, uint8_t** nodes)
{
    uint32_t had = 0;
    if (gHeap.created) {
        for (; had < count; ++had) {
            nodes[had] = TakeBatchNode(sizes[had]);
            if (nodes[had] == nullptr) break;
        }
    }
    for (uint32_t i = had; i < count; ++i) nodes[i] = nullptr;
    return had;
}

void FreeCellNodeMemory(uint8_t* node, uint32_t size)
{
    if (node == nullptr || size < sizeof(uint8_t*) || size > kCellHeapLargest) return;
    GiveNode(node, size);
}

void FreeCellNodesOfSize(uint8_t* const* nodes, uint32_t count, uint32_t size)
{
    if (size < sizeof(uint8_t*) || size > kCellHeapLargest) return;
    uint32_t i = 0;
    while (i < count) {
        if (nodes[i] == nullptr) {
            ++i;
            continue;
        }
        // The nodes that lie one after another from here.
        uint32_t end = i + 1;
        while (end < count && end - i < kLongestSpareRun && nodes[end] == nodes[end - 1] + size) ++end;
        const uint32_t bytes = (end - i) * size;
        if (KeepAsSpare(nodes[i], bytes)) {
            gHeap.used -= bytes;
        } else {
            for (uint32_t k = i; k < end; ++k) GiveNode(nodes[k], size);
        }
        i = end;
    }
}

void ReleaseAllCells()
{
    FreeChunks();
}

uint64_t CellHeapReservedBytes() { return gHeap.reserved; }
uint64_t CellHeapUsedBytes() { return gHeap.used; }

uint32_t FailCellHeapAllocation(uint32_t nth)
{
    const uint32_t left = gHeap.failIn;
    gHeap.failIn = nth;
    return left;
}

struct CellHeapHolder {
    CellHeap heap;
};

CellHeapHolder* NewCellHeapHolder()
{
    auto* holder = new (std::nothrow) CellHeapHolder;
    if (holder != nullptr) holder->heap.created = true;
    return holder;
}

// The failure hook of the tests stays with the heap in use.
void ExchangeCellHeap(CellHeapHolder& holder)
{
    std::swap(gHeap, holder.heap);
    std::swap(gHeap.failIn, holder.heap.failIn);
}

void DeleteCellHeapHolder(CellHeapHolder*& holder)
{
    if (holder == nullptr) return;
    ExchangeCellHeap(*holder);
    FreeChunks();
    ExchangeCellHeap(*holder);
    delete holder;
    holder = nullptr;
}
