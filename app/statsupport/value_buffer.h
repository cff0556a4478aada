// The value buffer: one set of far more values than a work vector holds
// (the pairwise averages, differences and slopes whose median some
// estimators need), stored, sorted and read through one interface. Behind
// it the cheapest store that holds the count asked for: work vector 3 for
// small counts, an array of doubles of its own for large ones, an array of
// single-precision numbers (about seven significant digits) when a double
// array would be too big or cannot be had.
//
// Calling order: OpenValueBuffer; PutBufferedValue for indices 1..count;
// SortBufferedValues (count); GetBufferedValue at the order statistics
// wanted; CloseValueBuffer. The work-vector store overwrites work vector 3.
#pragma once

#include <cstdint>

// Store kinds.
constexpr uint8_t kWorkStore = 0;
constexpr uint8_t kSingleStore = 1;
constexpr uint8_t kDoubleStore = 2;
// The highest index of the work-vector store.
constexpr uint32_t kWorkStoreLimit = 1048575;

// Chooses and installs the store for n values, or for the
// (n - 1) n / 2 + 1 of a pairwise set. False when no store can hold that
// many (the count is too large, or memory is short): the work-vector store
// is then installed, and the caller shows its too-many-values page instead
// of a median of a cut set. A store left open is closed first.
bool OpenValueBuffer(int32_t n, bool pairwise);
// The three operation slots. A put above the capacity stores nothing,
// answers false and makes the next sort answer false; a sort answers false
// too when the user stopped it.
extern double (*GetBufferedValue)(uint32_t i);
extern bool (*PutBufferedValue)(uint32_t i, double x);
extern bool (*SortBufferedValues)(uint32_t n);
// The highest index the open store takes.
uint32_t ValueBufferCapacity();
uint8_t ValueBufferKind();
// Gives back the own array; the work-vector store is left as it is.
void CloseValueBuffer();

// The comparators and exchanges of the two own stores, over their element
// numbers: less is true unless element j <= element i.
bool DoubleStoreLess(void* context, uint32_t i, uint32_t j);
void SwapDoubleStoreValues(void* context, uint32_t i, uint32_t j);
bool SingleStoreLess(void* context, uint32_t i, uint32_t j);
void SwapSingleStoreValues(void* context, uint32_t i, uint32_t j);

// For tests: the next count allocations of an own array fail (1: the
// double array of the next open, 2: its single array too); 0 clears it.
void FailValueBufferAllocation(uint32_t count);
