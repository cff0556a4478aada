#include "app/worksheet/cell_heap.h"

#include <cstring>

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
            nodes[had] = TakeNode(sizes[had]);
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
    for (uint32_t i = 0; i < count; ++i)
        if (nodes[i] != nullptr) GiveNode(nodes[i], size);
}

void ReleaseAllCells()
{
    FreeChunks();
}

uint64_t CellHeapReservedBytes() { return gHeap.reserved; }
uint64_t CellHeapUsedBytes() { return gHeap.used; }

void FailCellHeapAllocation(uint32_t nth) { gHeap.failIn = nth; }
