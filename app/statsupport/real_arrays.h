// Counted arrays of doubles taken from the heap for the length of one
// computation. An array for n values has the indices 0..n + 1 (values
// normally occupy 1..n; 0 and n + 1 are spare places). Only arrays this
// module handed out are released, so a stray or doubled free is refused
// instead of corrupting the heap.
#pragma once

#include <cstdint>

// Nil when memory runs out or n is negative; the contents are not set.
double* NewRealArray(int32_t n);
// False for a nil variable and for an array this module does not know;
// otherwise releases it, sets the variable to nil and returns true.
bool FreeRealArray(double** array);
// Sorts elements 1..n ascending; true at once for n < 2, false when the
// user stopped the sort.
bool SortRealArray(double* array, int32_t n);
// Sorts elements 1..n of a ascending, moving the elements of b with those
// of a; the same answers as SortRealArray.
bool SortRealArrayPair(double* a, double* b, int32_t n);
// The highest index of a live array (n + 1), or -1 for an unknown one.
int32_t RealArrayHighestIndex(const double* array);
