/*
 * Keeps columns of doubles that are written in sequence, rewound and read back in the same order.
 * OpenColumnStore tries to hold all columns in memory and, if an allocation fails, falls back to
 * one file per column. Callers work through the pointers ColumnStoreWriteNext and
 * ColumnStoreReadNext, which opening and closing switch between the closed, memory and file
 * routines. Neither routine returns an error: failures collect in one flag that callers check with
 * ColumnStoreFailed.
 */
#include "app/statsupport/column_store.h"

#include <cfloat>
#include <cstdlib>
#include <new>

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"
#include "app/base/module_exit.h"
#include "app/base/temp_paths.h"
#include "platform/files.h"

namespace {

// Also the answer to a read past the end of a column, so a stored value equal to it cannot be told
// from the end.
constexpr double kMissing = DBL_MAX;
// Values per file buffer: 64 KiB.
constexpr int64_t kBufferValues = 8192;

// The memory form: each column nRows + 1 doubles with the cursor of the
// next value and the count written.
struct MemoryColumn {
    double* values;
    int64_t cursor;
    int64_t written;
};

// The file form: one file per column and a window of it in memory, the
// values bufferStart .. bufferStart + bufferCount - 1; dirty when the
// window holds values the file does not have yet.
struct FileColumn {
    FileRecord* file;
    double* buffer;
    int64_t bufferStart;
    int64_t bufferCount;
    bool dirty;
    int64_t position; // the next value to read or write
    int64_t length;   // the values the column holds
};

int32_t gColumns = -1; // the highest column number; -1 when closed
int64_t gCapacity = 0; // values per column: nRows + 1
MemoryColumn* gMemory = nullptr;
FileColumn* gFiles = nullptr;
// Stays set when the store closes, so it can still be checked afterwards; the next open clears it.
bool gFailed = false;
uint32_t gFailAllocationIn = 0;
uint64_t gFailWriteIn = 0;

bool WriteFaultStrikes()
{
    if (gFailWriteIn == 0) return false;
    // Counts down to a single failure: 1 fails the next write, 3 the third, and the counter then
    // rests at 0, which means off.
    return --gFailWriteIn == 0;
}

bool FaultStrikes()
{
    if (gFailAllocationIn == 0) return false;
    return --gFailAllocationIn == 0;
}

// Only the memory form allocates through here, so an injected failure sends OpenColumnStore to the
// file form. With nColumns = 1 the first call is for the column table and the next two are for the
// values.
void* TakeMemory(size_t bytes)
{
    if (FaultStrikes()) return nullptr;
    return std::malloc(bytes);
}

// gColumns is the highest number, not a count, so column 0 counts too; the closed state of -1
// rejects every column.
bool ValidColumn(int32_t column) { return column >= 0 && column <= gColumns; }

// --- closed ----------------------------------------------------------

void WriteClosed(int32_t, double) { gFailed = true; }
// Unlike a write, a read from a closed store does not set the failure flag.
double ReadClosed(int32_t) { return kMissing; }

// --- memory form -----------------------------------------------------

void WriteMemory(int32_t column, double x)
{
    if (!ValidColumn(column) || WriteFaultStrikes()) {
        gFailed = true;
        return;
    }
    MemoryColumn& c = gMemory[column];
    if (c.cursor >= gCapacity) {
        gFailed = true;
        return;
    }
    c.values[c.cursor++] = x;
    // Reading and writing share the cursor, so without a rewind a read straight after writing
    // finds nothing. The written count is a high mark: overwriting from the start does not shorten
    // the column.
    if (c.cursor > c.written) c.written = c.cursor;
}

double ReadMemory(int32_t column)
{
    if (!ValidColumn(column)) return kMissing;
    MemoryColumn& c = gMemory[column];
    if (c.cursor >= c.written) return kMissing;
    return c.values[c.cursor++];
}

bool OpenMemoryForm(int32_t nColumns)
{
    const size_t columns = static_cast<size_t>(nColumns) + 1;
    gMemory = static_cast<MemoryColumn*>(TakeMemory(columns * sizeof(MemoryColumn)));
    if (gMemory == nullptr) return false;
    // All pointers are cleared before gColumns is set, so that CloseMemoryForm can free a table
    // whose later allocations failed.
    for (size_t k = 0; k < columns; ++k) gMemory[k] = MemoryColumn{nullptr, 0, 0};
    gColumns = nColumns;
    for (size_t k = 0; k < columns; ++k) {
        gMemory[k].values = static_cast<double*>(TakeMemory(static_cast<size_t>(gCapacity) * sizeof(double)));
        if (gMemory[k].values == nullptr) return false;
    }
    // The routines are switched only once every column has its memory.
    ColumnStoreWriteNext = WriteMemory;
    ColumnStoreReadNext = ReadMemory;
    return true;
}

void CloseMemoryForm()
{
    if (gMemory == nullptr) return;
    for (int32_t k = 0; k <= gColumns; ++k) std::free(gMemory[k].values);
    std::free(gMemory);
    gMemory = nullptr;
}

// --- file form -------------------------------------------------------

bool SeekTo(FileColumn& c, int64_t value)
{
    LARGE_INTEGER distance{};
    // Offsets are in bytes: value 8192 starts at 65536.
    distance.QuadPart = value * static_cast<int64_t>(sizeof(double));
    return SetFilePointerEx(GetFileOsHandle(c.file), distance, nullptr, FILE_BEGIN) != 0;
}

// Puts the window's values into the file; a refusal is the store's failure.
void Flush(FileColumn& c)
{
    if (!c.dirty) return;
    // Cleared before the attempt, so a window that could not be written is not tried again;
    // gFailed records the loss.
    c.dirty = false;
    if (!SeekTo(c, c.bufferStart) ||
        !WriteAll(GetFileOsHandle(c.file), c.buffer,
                  static_cast<ULONGLONG>(c.bufferCount) * sizeof(double))) {
        gFailed = true;
    }
}

void WriteFileForm(int32_t column, double x)
{
    // After a failure the file form refuses all further writes, since the files may already lack
    // values.
    if (!ValidColumn(column) || gFailed || WriteFaultStrikes()) {
        gFailed = true;
        return;
    }
    FileColumn& c = gFiles[column];
    if (c.position >= gCapacity) {
        gFailed = true;
        return;
    }
    const int64_t offset = c.position - c.bufferStart;
    // A write may change a value in the window or append right after it; anything else would leave
    // a gap or overrun the buffer. After values 0..8191 the next has offset 8192, so the full
    // window is flushed and a new one starts at 8192.
    if (offset < 0 || offset > c.bufferCount || offset >= kBufferValues) {
        Flush(c);
        c.bufferStart = c.position;
        c.bufferCount = 0;
    }
    const int64_t at = c.position - c.bufferStart;
    c.buffer[at] = x;
    if (at + 1 > c.bufferCount) c.bufferCount = at + 1;
    c.dirty = true;
    ++c.position;
    if (c.position > c.length) c.length = c.position;
}

double ReadFileForm(int32_t column)
{
    if (!ValidColumn(column) || gFailed) return kMissing;
    FileColumn& c = gFiles[column];
    if (c.position >= c.length) return kMissing;
    int64_t offset = c.position - c.bufferStart;
    // Values still in the window are served without touching the disk, so a column of up to 8192
    // values written once and rewound is read entirely from memory.
    if (offset < 0 || offset >= c.bufferCount) {
        // The buffer is about to be overwritten and may hold values the file lacks. With 10000
        // values written and rewound, the last 1808 are flushed here before 0..8191 are read in.
        Flush(c);
        if (gFailed) return kMissing;
        int64_t want = c.length - c.position;
        if (want > kBufferValues) want = kBufferValues;
        DWORD got = 0;
        const DWORD bytes = static_cast<DWORD>(want * static_cast<int64_t>(sizeof(double)));
        // At most 64 KiB is asked for and all of it must arrive; a short read counts as a failure.
        if (!SeekTo(c, c.position) ||
            !ReadFile(GetFileOsHandle(c.file), c.buffer, bytes, &got, nullptr) || got != bytes) {
            // What the disk did not give back is no value of the column.
            gFailed = true;
            c.bufferCount = 0;
            return kMissing;
        }
        c.bufferStart = c.position;
        c.bufferCount = want;
        offset = 0;
    }
    ++c.position;
    return c.buffer[offset];
}

// A file made exclusively under a name the system chose, in the private
// work folder, and removed from the folder at once: the open handle alone
// keeps it, so it goes when the handle goes, however the program ends.
FileRecord* MakeColumnFile()
{
    WCHAR path[kPathCapacity] = {};
    GetTempFileNameInFolder(WideSpan(path));
    if (path[0] == 0) return nullptr;
    FileRecord* file = CreateScratchFile(WideView(path), false, false);
    if (file == nullptr) {
        DeleteDiskFile(WideView(path));
        return nullptr;
    }
    if (!DeleteDiskFile(WideView(path))) {
        // If the name cannot be removed while the file is open, the file is given up and removal
        // is tried once more.
        AbandonDiskFile(file);
        DeleteDiskFile(WideView(path));
        return nullptr;
    }
    return file;
}

bool OpenFileForm(int32_t nColumns)
{
    const size_t columns = static_cast<size_t>(nColumns) + 1;
    gFiles = new (std::nothrow) FileColumn[columns];
    if (gFiles == nullptr) return false;
    // Cleared entries let CloseFileForm undo an opening that stopped at any column.
    for (size_t k = 0; k < columns; ++k) gFiles[k] = FileColumn{nullptr, nullptr, 0, 0, false, 0, 0};
    gColumns = nColumns;
    for (size_t k = 0; k < columns; ++k) {
        gFiles[k].buffer = new (std::nothrow) double[kBufferValues];
        if (gFiles[k].buffer == nullptr) return false;
        gFiles[k].file = MakeColumnFile();
        if (gFiles[k].file == nullptr) return false;
    }
    ColumnStoreWriteNext = WriteFileForm;
    ColumnStoreReadNext = ReadFileForm;
    return true;
}

void CloseFileForm()
{
    if (gFiles == nullptr) return;
    for (int32_t k = 0; k <= gColumns; ++k) {
        // Dirty windows are dropped without a flush, because the files do not outlive the store.
        if (gFiles[k].file != nullptr) AbandonDiskFile(gFiles[k].file);
        delete[] gFiles[k].buffer;
    }
    delete[] gFiles;
    gFiles = nullptr;
}

} // namespace

// Callers should call through the pointer each time instead of keeping a copy, because opening and
// closing change it.
void (*ColumnStoreWriteNext)(int32_t column, double x) = WriteClosed;
double (*ColumnStoreReadNext)(int32_t column) = ReadClosed;

bool OpenColumnStore(int32_t nColumns, int32_t nRows)
{
    CloseColumnStore();
    gFailed = false;
    if (nColumns < 0 || nRows < 0) return false;
    // Both arguments are highest indexes: nColumns = 2 and nRows = 10 give 3 columns of 11 values.
    gCapacity = static_cast<int64_t>(nRows) + 1;
    if (OpenMemoryForm(nColumns)) return true;
    CloseColumnStore();
    // Set again because the close that cleared the partial memory form has reset it to 0.
    gCapacity = static_cast<int64_t>(nRows) + 1;
    if (OpenFileForm(nColumns)) return true;
    CloseColumnStore();
    return false;
}

// Moves only the positions; the values, the lengths and any unsaved window stay as they are. On a
// closed store the loop does not run.
void RewindColumnStore()
{
    for (int32_t k = 0; k <= gColumns; ++k) {
        if (gMemory != nullptr) gMemory[k].cursor = 0;
        if (gFiles != nullptr) gFiles[k].position = 0;
    }
}

void CloseColumnStore()
{
    CloseMemoryForm();
    CloseFileForm();
    // Reset only after both forms are closed, because they use gColumns to find the columns to
    // free.
    gColumns = -1;
    gCapacity = 0;
    ColumnStoreWriteNext = WriteClosed;
    ColumnStoreReadNext = ReadClosed;
}

bool ColumnStoreFailed() { return gFailed; }
bool ColumnStoreInFiles() { return gFiles != nullptr; }

void InitColumnStoreModule()
{
    CloseColumnStore();
    gFailed = false;
    RegisterModuleExit(CloseColumnStore);
}

void FailColumnStoreAllocation(uint32_t nth) { gFailAllocationIn = nth; }
void FailColumnStoreWrite(uint64_t nth) { gFailWriteIn = nth; }
