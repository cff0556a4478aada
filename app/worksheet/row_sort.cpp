/*
 * Sorts a range of worksheet rows by the cells of one column, moving whole rows with their
 * attribute words, and can put an earlier order back. SortRows first evaluates each key once into
 * a table, sorts that, and only then moves the rows by the resulting permutation. If memory for
 * the table runs out, it sorts the rows directly with a heap sort that evaluates two cells per
 * comparison. Both ways keep their state in gSort and produce the same kind of permutation, which
 * undo passes to RestoreRowOrder. A cancelled sort leaves the rows in their former order.
 */
#include "app/worksheet/row_sort.h"

#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"
#include "support/memory.h"

namespace {

constexpr int32_t kSortingStatus = 14;

// One key per row of the range: its number, whether it is one, and its
// shown text as a run in the text pool.
struct SortKey {
    double number;
    // An offset rather than a pointer, because the pool may move when AppendToPool enlarges it.
    uint32_t textStart;
    uint16_t textLength;
    bool isNumber;
    uint32_t item; // the row's number in the range, 1..n
};

// The key of a range whose keys are all numbers: the pair is all the sort
// moves, so that it runs through contiguous memory.
struct NumberKey {
    double number;
    uint32_t item;
};

// State of the one sort that can run at a time. The arrays are used from 1 to n, and EndSort
// releases them.
struct SortState {
    int32_t column = 0;
    int32_t rowOffset = 0; // first row - 1
    bool descending = false;
    uint32_t n = 0;
    // permutation[i] is the number, within the range, of the row that belongs at place i. It
    // starts as the identity.
    uint32_t* permutation = nullptr;
    SortKey* keys = nullptr;
    WCHAR* pool = nullptr;
    uint32_t poolUsed = 0;
    uint32_t poolCapacity = 0;
    CellNode** nodes = nullptr;
    uint16_t* words = nullptr;
};
SortState gSort;
bool gFailKeyTable = false;

// Returns null both when memory is short and when the size would not fit the allocator's 32-bit
// signed byte count.
template <typename T>
T* AllocateArray(uint64_t count)
{
    const uint64_t bytes = count * sizeof(T);
    if (bytes > 0x7FFFFFFF) return nullptr;
    void* block = nullptr;
    return static_cast<T*>(ALLOCATE(&block, static_cast<int32_t>(bytes)));
}
// The pointer is reset because EndSort goes over the same pointers again after FreeKeyTable.
template <typename T>
void FreeArray(T*& block)
{
    void* b = block;
    DEALLOCATE(&b, 0);
    block = nullptr;
}

void FreeSortMemory()
{
    FreeArray(gSort.permutation);
    FreeArray(gSort.keys);
    FreeArray(gSort.pool);
    FreeArray(gSort.nodes);
    FreeArray(gSort.words);
    gSort.n = 0;
    gSort.poolUsed = 0;
    gSort.poolCapacity = 0;
}

// Keeps the permutation and n, unlike FreeSortMemory, since the in-place sort that follows still
// needs both.
void FreeKeyTable()
{
    FreeArray(gSort.keys);
    FreeArray(gSort.nodes);
    FreeArray(gSort.words);
    FreeArray(gSort.pool);
    gSort.poolUsed = 0;
    gSort.poolCapacity = 0;
}

bool AllocateKeyTable()
{
    if (gFailKeyTable) return false;
    // The two extra elements are index 0 and index n + 1, so that rows can be numbered 1..n.
    gSort.keys = AllocateArray<SortKey>(gSort.n + 2ull);
    gSort.nodes = AllocateArray<CellNode*>(gSort.n + 2ull);
    gSort.words = AllocateArray<uint16_t>(gSort.n + 2ull);
    gSort.poolCapacity = 1u << 16;
    gSort.pool = AllocateArray<WCHAR>(gSort.poolCapacity);
    if (gSort.keys && gSort.nodes && gSort.words && gSort.pool) return true;
    FreeKeyTable();
    return false;
}

bool AppendToPool(WideView text, SortKey& key)
{
    const uint32_t n = text.length();
    // The capacity doubles until the text fits: with 65530 characters used of 65536, a text of 10
    // needs 65540 and the pool grows to 131072. Growth past the allocator's limit is refused, and
    // the caller then gives up the key table.
    if (gSort.poolUsed + n > gSort.poolCapacity) {
        uint64_t capacity = gSort.poolCapacity;
        while (gSort.poolUsed + n > capacity) capacity *= 2;
        if (capacity * sizeof(WCHAR) > 0x7FFFFFFF) return false;
        void* block = gSort.pool;
        if (!ReALLOCATE(&block, static_cast<int32_t>(capacity * sizeof(WCHAR)))) {
            gSort.pool = nullptr;
            return false;
        }
        gSort.pool = static_cast<WCHAR*>(block);
        gSort.poolCapacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(gSort.pool + gSort.poolUsed, text.data(), n * sizeof(WCHAR));
    key.textStart = gSort.poolUsed;
    key.textLength = static_cast<uint16_t>(n);
    gSort.poolUsed += n;
    return true;
}

// The key cell as shown, its leading blanks removed.
bool EvaluateKey(int32_t row, double& number, WideSpan text)
{
    bool excluded = false;
    bool fromColumnFormula = false;
    number = 0.0;
    const uint8_t type =
        EvaluateCell(true, true, gSort.column, row, excluded, fromColumnFormula, number, text);
    TrimLeadingSpaces(text);
    return type == kResultNumber;
}

// The key cell's result without the shown text of a number, which only a
// comparison with a text key reads. While results are shown, a text or
// empty result reads the same either way; any other result is evaluated
// again for its shown text. shown tells whether text holds it.
bool EvaluateKeyNumber(int32_t row, double& number, WideSpan text, bool& shown)
{
    shown = true;
    if (!ShowFormulaResults) return EvaluateKey(row, number, text);
    bool excluded = false;
    bool fromColumnFormula = false;
    number = 0.0;
    const uint8_t type =
        EvaluateCell(false, true, gSort.column, row, excluded, fromColumnFormula, number, text);
    if (type == kResultNumber) {
        shown = false;
        // text is reused from row to row, so it is emptied here to keep it from showing the
        // previous key.
        text.terminate(0);
        return true;
    }
    if (type != kResultText && type != kResultNone) return EvaluateKey(row, number, text);
    TrimLeadingSpaces(text);
    return false;
}

// Values are compared only when both keys are numbers; otherwise both are compared by their shown
// texts, so 10 meets a text key as "10". Equal keys give false in either direction, which lets a
// stable sort keep tied rows in their former order, also when descending.
bool KeyBefore(bool aNumber, double a, WideView aText, bool bNumber, double b, WideView bText)
{
    if (aNumber && bNumber) return gSort.descending ? a > b : a < b;
    const uint8_t order = CompareStringsNoCase(aText, bText);
    return gSort.descending ? order == kCompareGreater : order == kCompareLess;
}

WideView KeyText(const SortKey& key) { return WideView(gSort.pool + key.textStart, key.textLength); }

bool KeyLess(const SortKey& a, const SortKey& b)
{
    return KeyBefore(a.isNumber, a.number, KeyText(a), b.isNumber, b.number, KeyText(b));
}

enum class KeySort { Sorted, Cancelled, NoMemory };

// Sorts the keys 1..n stably and sets the permutation from them; nothing
// has moved when it was cancelled or memory ran out.
KeySort SortKeyTable(bool allNumbers)
{
    const uint32_t n = gSort.n;
    bool sorted = false;
    if (allNumbers) {
        // One block serves both purposes: the first n pairs are the keys, the second n the scratch
        // space of the sort.
        NumberKey* pairs = AllocateArray<NumberKey>(2ull * n);
        if (pairs == nullptr) return KeySort::NoMemory;
        for (uint32_t i = 0; i < n; ++i) pairs[i] = {gSort.keys[i + 1].number, i + 1};
        bool withNaN = false;
        // NaN is the only value unequal to itself. If one is present, the keys are sorted with the
        // same < and > that KeyBefore uses instead of by the bits of their order keys.
        for (uint32_t i = 0; i < n && !withNaN; ++i) withNaN = pairs[i].number != pairs[i].number;
        // The descending radix sort complements the order keys rather than reversing an ascending
        // result, because a reversal would also turn round the order of tied rows.
        if (withNaN && gSort.descending)
            sorted = StableSortPolled(pairs, pairs + n, n,
                                      [](const NumberKey& a, const NumberKey& b) { return a.number > b.number; });
        else if (withNaN)
            sorted = StableSortPolled(pairs, pairs + n, n,
                                      [](const NumberKey& a, const NumberKey& b) { return a.number < b.number; });
        else if (gSort.descending)
            sorted = RadixSortPolled(pairs, pairs + n, n, [](const NumberKey& k) { return ~RealOrderKey(k.number); });
        else
            sorted = RadixSortPolled(pairs, pairs + n, n, [](const NumberKey& k) { return RealOrderKey(k.number); });
        // Written only after a completed sort, so after a cancellation the permutation is still
        // the identity.
        if (sorted)
            for (uint32_t i = 0; i < n; ++i) gSort.permutation[i + 1] = pairs[i].item;
        FreeArray(pairs);
        return sorted ? KeySort::Sorted : KeySort::Cancelled;
    }
    SortKey* scratch = AllocateArray<SortKey>(n);
    if (scratch == nullptr) return KeySort::NoMemory;
    // The keys themselves are moved, but their texts stay put in the pool, so the offsets remain
    // valid. item remembers which row each key came from.
    sorted = StableSortPolled(gSort.keys + 1, scratch, n, KeyLess);
    if (sorted)
        for (uint32_t i = 1; i <= n; ++i) gSort.permutation[i] = gSort.keys[i].item;
    FreeArray(scratch);
    return sorted ? KeySort::Sorted : KeySort::Cancelled;
}

void TableSwap(void*, uint32_t i, uint32_t j)
{
    const uint32_t t = gSort.permutation[i];
    gSort.permutation[i] = gSort.permutation[j];
    gSort.permutation[j] = t;
}

// i and j are places in the range, so the cells read are those of the rows now standing there,
// after any earlier swaps. There is no tie-break for equal keys.
bool InPlaceLess(void*, uint32_t i, uint32_t j)
{
    NameString aText;
    NameString bText;
    double a = 0.0;
    double b = 0.0;
    const bool aNumber = EvaluateKey(gSort.rowOffset + static_cast<int32_t>(i), a, aText);
    const bool bNumber = EvaluateKey(gSort.rowOffset + static_cast<int32_t>(j), b, bText);
    return KeyBefore(aNumber, a, aText, bNumber, b, bText);
}

// Exchanges two complete rows: the nodes in each column, the row words and the permutation
// entries. Because the permutation follows each swap, it names at any moment the original row
// standing at each place, which both the undo step and the way back after a cancellation depend
// on.
void InPlaceSwap(void*, uint32_t i, uint32_t j)
{
    if (i == j) return;
    const int32_t ri = gSort.rowOffset + static_cast<int32_t>(i);
    const int32_t rj = gSort.rowOffset + static_cast<int32_t>(j);
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        CellNode** a = CellSlot(c, ri);
        CellNode** b = CellSlot(c, rj);
        if (a == nullptr || b == nullptr) continue; // pages were made for the range
        CellNode* t = *a;
        *a = *b;
        *b = t;
    }
    uint16_t* words = RowAttributeTable();
    const uint16_t w = words[ri];
    words[ri] = words[rj];
    words[rj] = w;
    TableSwap(nullptr, i, j);
}

// Every column that holds a cell in the range gets the slots of the whole
// range, so rows can move within it without an allocation, and the marks
// of the formula index over the range; false when a slot block cannot be
// had (nothing has moved then).
bool EnsureRangePages(int32_t firstRow, int32_t lastRow)
{
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        if (!EnsureCellSlots(c, firstRow, lastRow)) return false;
    }
    // Every move of the sort stays within the range and within a column.
    for (int32_t c = 0; c <= LastUsedColumn; ++c)
        CarryFormulaPages(c, firstRow, lastRow, firstRow, lastRow);
    return true;
}

// Moves the rows by the permutation through the saved node and word arrays.
void ApplyPermutation(int32_t firstRow)
{
    // Place i receives the row formerly at permutation[i]. With 3, 1, 2 the rows A, B, C become C,
    // A, B. The nodes of a column are saved first, since writing straight into the slots would
    // destroy nodes that are still to be read.
    const uint32_t n = gSort.n;
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        ColumnSlots slots(c);
        for (uint32_t i = 1; i <= n; ++i) {
            CellNode** slot = slots.At(firstRow - 1 + static_cast<int32_t>(i));
            gSort.nodes[i] = slot != nullptr ? *slot : nullptr;
        }
        for (uint32_t i = 1; i <= n; ++i) {
            CellNode** slot = slots.At(firstRow - 1 + static_cast<int32_t>(i));
            if (slot != nullptr) *slot = gSort.nodes[gSort.permutation[i]];
        }
    }
    uint16_t* words = RowAttributeTable();
    for (uint32_t i = 1; i <= n; ++i) gSort.words[i] = words[firstRow - 1 + static_cast<int32_t>(i)];
    for (uint32_t i = 1; i <= n; ++i)
        words[firstRow - 1 + static_cast<int32_t>(i)] = gSort.words[gSort.permutation[i]];
}

bool RecordSortStep(int32_t firstRow, int32_t lastRow)
{
    // The third value is the permutation's size in bytes, as GetSortPermutation reports it: 48 for
    // 10 rows. The step has to be recorded before EndSort, which frees the permutation.
    const int32_t values[6] = {firstRow, lastRow, static_cast<int32_t>(4 * (gSort.n + 2)), 0, 0, 0};
    return UndoJournal().RecordUndoStep(kUndoSortRows, values);
}

bool ColumnHasCells(int32_t column) { return ColumnHasNodes(column); }

// Every way out of SortRows after BeginLongOperation has to pass through here, or the long
// operation would stay open and the sort's memory allocated.
void EndSort(bool changed)
{
    FreeSortMemory();
    if (changed) {
        BumpChangeCounter();
        DocumentHooks().SetDocumentModified(true);
    }
    EndLongOperation();
    SetCursorKind(0);
}

} // namespace

void SortRows(int32_t column, int32_t firstRow, int32_t lastRow, int32_t order)
{
    if (!IsWorksheetStoreReady() || column < 0 || column >= kSheetColumns) return;
    if (!ColumnHasCells(column)) return;
    BeginLongOperation(kSortingStatus, false);
    StampDataChange();
    if (firstRow > lastRow) {
        const int32_t t = firstRow;
        firstRow = lastRow;
        lastRow = t;
    }
    // Row 0 holds the header and never takes part in the sort.
    if (firstRow < 1) firstRow = 1;
    if (lastRow > LastUsedRow) lastRow = LastUsedRow;
    if (lastRow > kLastRow) lastRow = kLastRow;
    // Happens when the whole range lies below the last used row or above row 1.
    if (lastRow < firstRow) {
        EndSort(false);
        return;
    }
    gSort.column = column;
    gSort.rowOffset = firstRow - 1;
    // Any order other than kSortDescending sorts ascending.
    gSort.descending = order == kSortDescending;
    gSort.n = static_cast<uint32_t>(lastRow - firstRow + 1);
    gSort.permutation = AllocateArray<uint32_t>(gSort.n + 2ull);
    // The slots are obtained before any key is read, so that neither way of sorting has to
    // allocate cell slots once rows start moving.
    if (gSort.permutation == nullptr || !EnsureRangePages(firstRow, lastRow)) {
        EndSort(false);
        return;
    }
    // The in-place sort needs this starting point, since its swaps only exchange entries.
    for (uint32_t i = 0; i <= gSort.n + 1; ++i) gSort.permutation[i] = i;

    bool keyed = AllocateKeyTable();
    if (keyed) {
        NameString text;
        uint32_t numbers = 0;
        for (uint32_t i = 1; i <= gSort.n && keyed; ++i) {
            SortKey& key = gSort.keys[i];
            bool shown = true;
            key.isNumber = EvaluateKeyNumber(gSort.rowOffset + static_cast<int32_t>(i), key.number, text, shown);
            key.item = i;
            if (key.isNumber) ++numbers;
            // A number whose text was not produced gets an empty run for now; the second pass
            // fills it in if the column also holds keys that are not numbers.
            if (!AppendToPool(shown ? WideView(text) : WideView(u""), key)) {
                keyed = false;
                break;
            }
            if (PollThrottleStep()) {
                // Stopped before anything moved.
                EndSort(false);
                return;
            }
        }
        // Numbers meet texts: their shown texts are compared with them.
        for (uint32_t i = 1; keyed && numbers != gSort.n && i <= gSort.n; ++i) {
            SortKey& key = gSort.keys[i];
            // Skips text keys and numbers that already have their text. For the keys 5, "x" and 7,
            // numbers is 2 of 3, so 5 and 7 are evaluated again; a column of numbers alone never
            // enters this loop.
            if (!key.isNumber || key.textLength != 0) continue;
            key.isNumber = EvaluateKey(gSort.rowOffset + static_cast<int32_t>(i), key.number, text);
            if (!AppendToPool(text, key)) keyed = false;
            if (PollThrottleStep()) {
                EndSort(false);
                return;
            }
        }
        const KeySort result = keyed ? SortKeyTable(numbers == gSort.n) : KeySort::NoMemory;
        if (result == KeySort::Cancelled) {
            EndSort(false);
            return;
        }
        keyed = result == KeySort::Sorted;
        // Gives the memory back before the slower sort. No row has moved and the permutation is
        // still the identity, so that sort can start afresh.
        if (!keyed) FreeKeyTable();
    }
    if (keyed) {
        // Recorded while the permutation is complete and still allocated; the rows are moved
        // afterwards.
        RecordSortStep(firstRow, lastRow);
        ApplyPermutation(firstRow);
        EndSort(true);
        return;
    }

    // Without a key table the rows themselves are sorted, two cells
    // evaluated per comparison.
    if (!HeapSortIndexed(gSort.n, InPlaceLess, InPlaceSwap, nullptr)) {
        // A stopped sort leaves no partly sorted rows behind: each row goes
        // back along the cycles of the permutation, without extra memory.
        for (uint32_t i = 1; i <= gSort.n; ++i)
            while (gSort.permutation[i] != i) InPlaceSwap(nullptr, i, gSort.permutation[i]);
        // The loop above brings one row home with each swap. From 2, 3, 1 it swaps places 1 and 2,
        // giving 3, 2, 1, then 1 and 3, giving 1, 2, 3.
        EndSort(false);
        return;
    }
    RecordSortStep(firstRow, lastRow);
    EndSort(true);
}

// Reverses ApplyPermutation: the row now at place i goes to place permutation[i]. With 3, 1, 2 the
// rows C, A, B become A, B, C again. The entries are used from index 1, like those of gSort.
void RestoreRowOrder(const uint32_t* permutation, int32_t firstRow, int32_t lastRow)
{
    if (!IsWorksheetStoreReady() || permutation == nullptr || firstRow < 1 || lastRow < firstRow ||
        lastRow >= kSheetRows)
        return;
    const uint32_t n = static_cast<uint32_t>(lastRow - firstRow + 1);
    // Each entry is used below as a row to write to, so one outside 1..n would reach rows beyond
    // the range.
    for (uint32_t i = 1; i <= n; ++i)
        if (permutation[i] < 1 || permutation[i] > n) return; // not a permutation of the range
    if (!EnsureRangePages(firstRow, lastRow)) return;
    CellNode** nodes = AllocateArray<CellNode*>(n + 2ull);
    uint16_t* words = AllocateArray<uint16_t>(n + 2ull);
    // Both arrays are obtained before the first slot is written, so a failure here leaves the
    // order unchanged.
    if (nodes == nullptr || words == nullptr) {
        FreeArray(nodes);
        FreeArray(words);
        return;
    }
    for (int32_t c = 0; c <= LastUsedColumn; ++c) {
        if (ColumnPageTableEntry(c) == nullptr) continue;
        ColumnSlots slots(c);
        for (uint32_t i = 1; i <= n; ++i) {
            CellNode** slot = slots.At(firstRow - 1 + static_cast<int32_t>(i));
            nodes[i] = slot != nullptr ? *slot : nullptr;
        }
        for (uint32_t i = 1; i <= n; ++i) {
            CellNode** slot = slots.At(firstRow - 1 + static_cast<int32_t>(permutation[i]));
            if (slot != nullptr) *slot = nodes[i];
        }
    }
    uint16_t* table = RowAttributeTable();
    for (uint32_t i = 1; i <= n; ++i) words[i] = table[firstRow - 1 + static_cast<int32_t>(i)];
    for (uint32_t i = 1; i <= n; ++i) table[firstRow - 1 + static_cast<int32_t>(permutation[i])] = words[i];
    FreeArray(nodes);
    FreeArray(words);
}

// Lends out the sort's own array, which stays valid only until EndSort frees it. The size covers
// the spare elements at both ends; with no sort in progress the result is null and 0.
void GetSortPermutation(const uint32_t*& permutation, uint32_t& byteSize)
{
    permutation = gSort.permutation;
    byteSize = gSort.permutation != nullptr ? 4 * (gSort.n + 2) : 0;
}

// While set, AllocateKeyTable refuses, so SortRows takes the in-place way. The setting lasts until
// it is changed again.
void FailSortKeyTable(bool fail) { gFailKeyTable = fail; }
