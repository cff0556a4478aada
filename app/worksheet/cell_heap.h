// The private heap of the worksheet's cell nodes: an arena of large chunks
// from which nodes of any size up to kCellHeapLargest bytes are cut, with a
// free list per size so that freed nodes are reused, and which gives all
// its memory back in one step when the sheet is cleared.
//
// Nodes carry no header and no alignment: a 13-byte number node costs 13
// bytes. Readers of a node copy its fields out with memcpy.
#pragma once

#include <cstdint>

constexpr uint32_t kCellHeapLargest = 1024;

void CreateCellHeap();
void DestroyCellHeap();
// Nil when memory runs out (or the failure hook says so).
uint8_t* AllocateCellNode(uint32_t size);
// Nodes of the given sizes for passes that make many at once: each from
// the list of its size, else cut from the spare run (below), else from a
// chunk; how many were had before the first that could not be, whose
// place and those after it are nil.
uint32_t AllocateCellNodes(const uint32_t* sizes, uint32_t count, uint8_t** nodes);
// The size must be the one the node was allocated with.
void FreeCellNodeMemory(uint8_t* node, uint32_t size);
// The nodes, all of the one size (nil ones are passed over). Nodes that lie
// one after another in memory, at least 256 bytes of them, become the spare
// run, which batches cut their nodes from, while the spare run left has no
// room for a node of the largest size; its rest then goes on the list of
// its size. Other nodes go on their list.
void FreeCellNodesOfSize(uint8_t* const* nodes, uint32_t count, uint32_t size);
// Forgets every node at once; the heap stays usable.
void ReleaseAllCells();

// Bytes the heap holds from the system: chunks and the bytes of nodes.
uint64_t CellHeapReservedBytes();
uint64_t CellHeapUsedBytes();

// A heap held apart, for the store to fill a second sheet while the
// document's stays whole: NewCellHeapHolder gives an empty one (nil when
// memory runs out), ExchangeCellHeap swaps it with the heap in use, and
// DeleteCellHeapHolder gives all its memory back.
struct CellHeapHolder;
CellHeapHolder* NewCellHeapHolder();
void ExchangeCellHeap(CellHeapHolder& holder);
void DeleteCellHeapHolder(CellHeapHolder*& holder);

// For tests of what a failed allocation leaves behind: the n-th following
// node allocation (1 = the next) fails; 0 clears it. Answers how many
// allocations the fault it replaces still had to wait: 0 once that fault
// has struck (or when none was set).
uint32_t FailCellHeapAllocation(uint32_t nth);
