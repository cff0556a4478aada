// The column store: one table of columns of doubles that a model fit
// writes once, case by case, and reads back in order on every iteration.
// It lives in memory when every column can be had, otherwise in one
// temporary file per column, behind the same two operation slots; callers
// never know which form is active.
//
// Calling order: OpenColumnStore (columns, cases); ColumnStoreWriteNext for
// each column of each case; then per pass RewindColumnStore and
// ColumnStoreReadNext case by case; CloseColumnStore.
//
// Columns are numbered 0..nColumns (callers use 1..nColumns) and take
// nRows + 1 values each. A write past that, to a column that does not
// exist, or one the disk refused, and a read the disk refused set a sticky
// failure that ColumnStoreFailed reports until the next open: a model fit
// then must not report its estimates. A read past what was written, or
// from a failed store, gives the missing value (the largest double).
//
// The files are made exclusively in the program's private work folder,
// readable by the owner only, and taken out of the folder as soon as they
// are open, so nothing of them survives the program, even a crash. Each
// column keeps a buffer, so the disk is asked once per 64 KiB, not once per
// value.
#pragma once

#include <cstdint>

// Closes any open store, then takes the memory form or, when one of its
// allocations fails, the file form. False, with nothing open, when neither
// can be had.
bool OpenColumnStore(int32_t nColumns, int32_t nRows);
// The two operation slots.
extern void (*ColumnStoreWriteNext)(int32_t column, double x);
extern double (*ColumnStoreReadNext)(int32_t column);
// Every column back to its first value.
void RewindColumnStore();
// Gives back every column and file; safe when nothing is open.
void CloseColumnStore();
bool ColumnStoreFailed();
// True while the open store is the file form.
bool ColumnStoreInFiles();
// The module initialiser: the store closed, the close registered for the
// program's end.
void InitColumnStoreModule();

// For tests and benches: the nth allocation of the memory form from now on
// fails (1 = the next); 0 clears the fault.
void FailColumnStoreAllocation(uint32_t nth);
// For tests: the nth write from now on (1 = the next) is refused as a full
// disk refuses it, which sets the sticky failure; 0 clears the fault.
void FailColumnStoreWrite(uint64_t nth);
