// The work vectors: the numeric workbench under every statistical
// procedure. 29 numbered arrays of doubles (1..29, indices 0..2,097,154,
// room for two full worksheet columns end to end) and the companion arrays
// of the series read last (row numbers, a spare copy of them, group bytes,
// included flags and the pairs of a ROC curve, indices 0..1,048,577).
//
// There is one set in the program, allocated once at start-up and kept
// until the program ends. Procedures run one at a time on the one thread,
// so a running procedure owns the whole set; nothing in it survives from
// one procedure to the next by contract, and the module never clears it.
//
// A series of n values occupies elements 1..n; after a read element 0 is a
// copy of element 1 and element n + 1 a copy of element n. The value
// operations tolerate a vector number outside 1..29 (0.0 on reading,
// ignored on writing); element indices are the callers' to keep in range.
#pragma once

#include <cstdint>

// The worksheet's data rows plus one.
constexpr int32_t kWorkRows = 1048577;
// The highest element index of a work vector (2N + 1 elements, 0..2N).
constexpr int32_t kWorkVectorHighestIndex = 2 * kWorkRows;
// The highest index of the companion arrays (N + 1 elements, 0..N).
constexpr int32_t kWorkCompanionHighestIndex = kWorkRows;
constexpr int32_t kWorkVectorCount = 29;
// Every array the allocation takes: five companions and 29 vectors.
constexpr int32_t kWorkArrayCount = 34;

// Two case counts and the criterion value of one point of a ROC curve.
struct WorkPair {
    int32_t FirstCount;
    int32_t SecondCount;
    double Value;
};

// The companion arrays, reached by index (null before the allocation).
extern int32_t* WorkRowNumbers;
extern int32_t* SavedRowNumbers;
extern uint8_t* WorkGroupBytes;
extern uint8_t* WorkIncludedFlags;
extern WorkPair* WorkPairs;

double GetWorkValue(int32_t vector, int32_t index);
void SetWorkValue(int32_t vector, int32_t index, double x);
// No range check: the address of element index (of element 0).
double* GetWorkValueAddress(int32_t vector, int32_t index);
double* GetWorkVector(int32_t vector);
void SetWorkPair(int32_t index, const WorkPair& record);
WorkPair GetWorkPair(int32_t index);

// The copies may overlap (source and target in one vector).
void CopyWorkVector(int32_t source, int32_t target, int32_t n);
void CopyWorkVectorRange(int32_t source, int32_t target, int32_t sourceStart, int32_t targetStart,
                         int32_t count);
void CopyWorkVectorOut(int32_t vector, double* destination, int32_t n);
// Entries 0..n of WorkRowNumbers to SavedRowNumbers, and back.
void SaveRowNumbers(int32_t n);
void RestoreRowNumbers(int32_t n);

// The sorts order elements 1..n ascending through HeapSortIndexed (not
// stable) and carry the named arrays along by exchanges. Each is true at
// once for n < 2, false for a vector number outside 1..29 or when the user
// stopped the sort (the arrays then partly sorted).
//                                    ordered by   also moved along
bool SortWorkVector(int32_t v, int32_t n);        // v      rows, groups
bool SortWorkVectorValuesOnly(int32_t v, int32_t n);
// As SortWorkVector, carrying the caller's rows (elements 1..n) instead of
// WorkRowNumbers, and no group bytes.
bool SortWorkVectorWithRows(int32_t v, int32_t* rows, int32_t n);
bool SortWorkVectorPair(int32_t a, int32_t b, int32_t n, bool withGroups); // a  b, rows (groups)
bool SortWorkVectorPairValuesOnly(int32_t a, int32_t b, int32_t n);       // a  b
bool SortWorkVectorPairByBoth(int32_t a, int32_t b, int32_t n);           // a, b  b
bool SortWorkVectorTriple(int32_t a, int32_t b, int32_t c, int32_t n);    // a  b, c, rows, groups
bool SortWorkVectorTripleByTwo(int32_t a, int32_t b, int32_t c, int32_t n); // a, b  b, c, rows, groups
bool SortWorkVectorTripleByTwoValuesOnly(int32_t a, int32_t b, int32_t c, int32_t n); // a, b  b, c
// Ordered by vector 29, carrying vectors 1 to 6 and the row numbers.
bool SortWorkVectorsByLast(int32_t n);

// Hands vector v's array over to the caller, elements 0..n + 1 kept and
// the rest given back (its highest index, n + 1, in front as for every
// array of the set), and puts a fresh array in its place, not cleared, as
// the first was not. The caller owns the array from then on and gives it
// back through FreeWorkVectorArray. None, with the vector as it was, for
// a vector number outside 1..29, n outside 0..2N - 1, or when the fresh
// array cannot be had.
double* DetachWorkVector(int32_t v, int32_t n);
// Gives back an array that DetachWorkVector handed over; none is left as
// it is. The variable is nil afterwards.
void FreeWorkVectorArray(double*& array);

// Takes, in this order, WorkRowNumbers, SavedRowNumbers, WorkGroupBytes,
// WorkPairs, WorkIncludedFlags and vectors 1 to 29 (about 490 MiB, not
// cleared; the system gives the pages only as they are written). Stops at
// the first that fails and answers false, keeping what it took for
// FreeWorkVectors.
bool AllocateWorkVectors();
// Gives back every array that exists; safe to call again.
void FreeWorkVectors();
// True when every array exists.
bool WorkVectorsAllocated();
// The module initialiser: every array pointer nil, the release registered
// for the program's end.
void InitWorkVectorsModule();

// For tests: the nth array (1..34, in the order of AllocateWorkVectors) of
// the following allocations fails, kWorkArrayCount + 1 the fresh array of
// every following DetachWorkVector; 0 clears the fault. The count of the
// arrays held (a detached array is the caller's).
void FailWorkVectorAllocation(int32_t nth);
int32_t WorkArraysHeld();
// For tests: how many sorts of a vector with its rows the heap sort made
// (the quicker sort had found ties, or could not be used).
uint64_t WorkSortsByTheHeap();
