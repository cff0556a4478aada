// The one sort of the program and the cursor kinds.
//
// The sort never touches the data: callers describe their items through two
// callbacks over item numbers 1..n, so the same routine sorts arrays,
// parallel arrays, columns kept in temporary files and index tables. It
// polls the long-operation state and stops on Esc.
#pragma once

#include <cstdint>

#include "platform/types.h"

// True when item i must stand before item j (a strict order).
using SortItemLess = bool (*)(void* context, uint32_t i, uint32_t j);
// Exchanges items i and j; must accept i = j.
using SortItemSwap = void (*)(void* context, uint32_t i, uint32_t j);

// Sorts items 1..n ascending (not stable). False when the user cancelled,
// with the items partly sorted.
bool HeapSortIndexed(uint32_t n, SortItemLess less, SortItemSwap swap, void* context);
// Elements 1..n of the array (element 0 unused).
bool SortIntegers(int32_t* array, uint32_t n);
// Elements 0..n-1; a NaN compares as less than anything and anything as
// less than a NaN.
bool SortReals(double* array, uint32_t n);

// Cursor kinds: 0 arrow, 1 and 2 hourglass (2 that of long operations),
// 8 move, 9 arrow with hourglass, 10 to 12 resizing, 19 to 21 the program's
// own cursors (IDCUR_CROSSHAIR_INSERT, IDCUR_CROSS_CELLS and IDCUR_ARROW_PLUS
// of the shared resource library); other kinds show the arrow. A negative
// kind means its absolute value.
using CursorKind = int32_t;
HCURSOR LoadCursorByKind(CursorKind kind);
// Records and shows the kind; returns the kind recorded before.
CursorKind SetCursorKind(CursorKind kind);
CursorKind CurrentCursorKind();
// The shared resource library (qvshared64) from which the program cursors
// come; set by the language module when it loads the libraries.
extern HMODULE SharedResourceLibrary;

void InitSortModule();
