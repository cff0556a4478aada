#include "app/worksheet/worksheet_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "app/base/environment.h"
#include "app/base/module_exit.h"
#include "app/base/sorting.h"
#include "app/formula/compiler_state.h"
#include "app/formula/formula_value_cache.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/split_view.h"
#include "app/worksheet/worksheet_page_setup.h"
#include "app/worksheet/worksheet_store_nodes.h"
#include "platform/core.h"
#include "support/memory.h"

int32_t LastUsedRow = 0;
int32_t LastUsedColumn = 0;
uint8_t ChangeCounter = 1;
uint64_t ChangeGeneration = 1;
uint64_t DataChangeTick = 0;
bool ShowFormulaResults = true;
bool DataOutOfRange = false;
bool CellsNotStored = false;
bool SuspendHeaderSync = false;
int32_t WorksheetGeneration = 0;
int16_t StoreDefaultColumnWidth = 10;
int8_t StoreDefaultDecimals = -1;

namespace {

constexpr uint8_t kLastCounterValue = 249;

// The nodes whose code may hold references: every code but a text
// constant. Kept where a node's code is written (WriteBackCellNode, which
// NewCellNode calls) and where a node goes (FreeCellNode and the clearing
// of a column), so that row and column operations can tell a sheet
// without formulas at once.
uint32_t gFormulaNodes = 0;

// Node field offsets (see the header).
constexpr uint32_t kOffValue = 0;
constexpr uint32_t kOffAttributes = 8;
constexpr uint32_t kOffLength = 10;
constexpr uint32_t kOffStamp = 12;
constexpr uint32_t kOffKind = 13;
constexpr uint32_t kOffResult = 16;
constexpr uint32_t kOffGeneration = 32;

CellPageTable** gColumns = nullptr;
ColumnProperties** gProperties = nullptr;
uint16_t* gRowAttributes = nullptr;
uint32_t gFailTableIn = 0;
bool gFailFormulaList = false;
// The bytes the page tables, pages, block lists and blocks of the sheet
// hold (the three tables of the store not counted).
uint64_t gSlotBytes = 0;

// A change kept aside while a change set is open: the node that was in
// the slot, the attribute word a node had before it was changed in place,
// or cells made where none was: a run of count slots from (column, row),
// across a row or down a column, for a paste or a fill makes its new cells
// side by side and a change a cell would double the memory they take.
enum class ChangeKind : uint8_t { Replaced, Attributes, Created, CreatedAcross, CreatedDown };
struct CellChange {
    CellNode* node; // Replaced: the node that was there
    int32_t column;
    int32_t row;
    uint32_t count; // the cells of a run of creations
    uint16_t attributes;
    ChangeKind kind;
};
// Where an open change set began: its first change and the extent then.
struct ChangeSetMark {
    uint32_t first;
    int32_t lastUsedRow;
    int32_t lastUsedColumn;
};
constexpr uint32_t kMostNestedChangeSets = 8;
struct CellChangeSet {
    CellChange* changes = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    ChangeSetMark marks[kMostNestedChangeSets] = {};
    uint32_t depth = 0;
};
CellChangeSet gChangeSet;

// While a sheet replacement is under way, the sheet being filled is not
// the document's yet: its changes mark the document modified only when it
// takes the document's place.
bool gReplacing = false;
bool gModifiedWhileReplacing = false;

template <typename T>
T ReadField(const CellNode* node, uint32_t offset)
{
    T value;
    std::memcpy(&value, node + offset, sizeof value);
    return value;
}
bool MayHoldReferences(const CellNode* node)
{
    return node[kOffStamp] != kNumberNodeMarker && ReadField<uint16_t>(node, kOffLength) != 0 &&
           node[kFullNodeHeader] != kTextConstant;
}

template <typename T>
void WriteField(CellNode* node, uint32_t offset, T value)
{
    std::memcpy(node + offset, &value, sizeof value);
}

// Every block of the store comes through here, so that the failure hook
// of the tests reaches each; nil when memory runs out.
void* AllocateStoreBlock(int32_t size)
{
    if (gFailTableIn != 0 && --gFailTableIn == 0) return nullptr;
    void* block = nullptr;
    return ALLOCATE(&block, size);
}
// Zero-filled blocks for the tables; nil when memory runs out.
void* AllocateZeroed(int32_t size)
{
    void* block = AllocateStoreBlock(size);
    if (block != nullptr) std::memset(block, 0, static_cast<size_t>(size));
    return block;
}
template <typename T>
void FreeBlock(T*& block, int32_t size)
{
    void* b = block;
    DEALLOCATE(&b, size);
    block = nullptr;
}
// The same for the page tables, pages, block lists and blocks, counted.
void* AllocateSlotPart(int32_t size)
{
    void* block = AllocateZeroed(size);
    if (block != nullptr) gSlotBytes += static_cast<uint64_t>(size);
    return block;
}
template <typename T>
void FreeSlotPart(T*& block, int32_t size)
{
    if (block == nullptr) return;
    FreeBlock(block, size);
    gSlotBytes -= static_cast<uint64_t>(size);
}

int32_t BlockListBytes(uint32_t count) { return static_cast<int32_t>(count * sizeof(CellSlotBlock*)); }

// A page, its block list and its blocks (their nodes are the caller's).
void FreePage(CellPage*& page)
{
    if (page == nullptr) return;
    for (uint32_t b = 0; b < page->blockCount; ++b) FreeSlotPart(page->blocks[b], sizeof(CellSlotBlock));
    FreeSlotPart(page->blocks, BlockListBytes(page->blockCount));
    FreeSlotPart(page, sizeof(CellPage));
}

void FreePageTable(CellPageTable*& table)
{
    if (table == nullptr) return;
    for (CellPage*& page : table->pages) FreePage(page);
    FreeSlotPart(table, sizeof(CellPageTable));
}

// The page's block list long enough to hold block b, grown by doubling
// (the blocks stay where they are); false when memory runs out, the list
// as it was.
bool GrowBlockList(CellPage& page, uint32_t b)
{
    if (b < page.blockCount) return true;
    uint32_t count = page.blockCount == 0 ? 1 : page.blockCount;
    while (count <= b) count *= 2;
    if (count > static_cast<uint32_t>(kSlotBlocksPerPage)) count = kSlotBlocksPerPage;
    auto* blocks = static_cast<CellSlotBlock**>(AllocateSlotPart(BlockListBytes(count)));
    if (blocks == nullptr) return false;
    if (page.blockCount > 0) std::memcpy(blocks, page.blocks, page.blockCount * sizeof(CellSlotBlock*));
    FreeSlotPart(page.blocks, BlockListBytes(page.blockCount));
    page.blocks = blocks;
    page.blockCount = count;
    return true;
}

// Keeps a change of the open change set; false when its memory cannot be
// had. A cell made beside the run of cells made just before it (the next
// column of its row, or the next row of its column) lengthens that run.
bool KeepChange(const CellChange& change)
{
    CellChangeSet& set = gChangeSet;
    if (change.kind == ChangeKind::Created && set.count > set.marks[set.depth - 1].first) {
        CellChange& last = set.changes[set.count - 1];
        const bool across = last.row == change.row && last.column + static_cast<int32_t>(last.count) == change.column;
        const bool down = last.column == change.column && last.row + static_cast<int32_t>(last.count) == change.row;
        if (across && (last.kind == ChangeKind::Created || last.kind == ChangeKind::CreatedAcross)) {
            last.kind = ChangeKind::CreatedAcross;
            ++last.count;
            return true;
        }
        if (down && (last.kind == ChangeKind::Created || last.kind == ChangeKind::CreatedDown)) {
            last.kind = ChangeKind::CreatedDown;
            ++last.count;
            return true;
        }
    }
    if (set.count == set.capacity) {
        constexpr uint32_t kMostChanges = 0x7FFFFFFF / sizeof(CellChange);
        if (set.capacity >= kMostChanges) return false;
        const uint32_t capacity =
            set.capacity == 0 ? 256 : (set.capacity > kMostChanges / 2 ? kMostChanges : set.capacity * 2);
        auto* changes = static_cast<CellChange*>(AllocateStoreBlock(static_cast<int32_t>(capacity * sizeof(CellChange))));
        if (changes == nullptr) return false;
        if (set.count > 0) std::memcpy(changes, set.changes, set.count * sizeof(CellChange));
        FreeBlock(set.changes, 0);
        set.changes = changes;
        set.capacity = capacity;
    }
    set.changes[set.count++] = change;
    return true;
}

MatrixValue* NodeMatrix(const CellNode* node)
{
    return ReadField<MatrixValue*>(node, kOffResult);
}

// Frees the cached matrices of a column's full nodes without freeing the
// nodes (the heap is emptied as a whole afterwards), then its pages and
// page table.
void DropColumnForClearing(int32_t column)
{
    CellPageTable*& table = gColumns[column];
    if (table == nullptr) return;
    ForEachSlotBlock(table, [](int32_t, CellNode* const* slots) {
        for (int32_t k = 0; k < kSlotBlockRows; ++k) {
            const CellNode* node = slots[k];
            if (node == nullptr) continue;
            if (MayHoldReferences(node)) --gFormulaNodes;
            if (!IsNumberNode(node) && node[kOffKind] == kCachedMatrix) {
                MatrixValue* matrix = NodeMatrix(node);
                FreeMatrixValue(&matrix);
            }
        }
        return true;
    });
    FreePageTable(table);
}

// The defaults of a new sheet, from the settings.
void ResetStoreDefaults()
{
    StoreDefaultColumnWidth = static_cast<int16_t>(DefaultColumnWidth);
    StoreDefaultDecimals = static_cast<int8_t>(
        DefaultGlobalPrecision < 0 || DefaultGlobalPrecision == 99 ? -1 : DefaultGlobalPrecision);
}

void ResetWorksheetState()
{
    DocumentHooks().ResetDocumentRecord();
    ResetDocumentSplit();
    LastUsedColumn = 0;
    LastUsedRow = 0;
    DocumentHooks().SetDocumentModified(false);
    ShowFormulaResults = true;
    ResetWorksheetPageSetup();
    ResetStoreDefaults();
    StampDataChange();
}

bool SlotHasContent(int32_t column, int32_t row)
{
    CellNode** slot = CellSlot(column, row);
    return slot != nullptr && *slot != nullptr && NodeHasContent(*slot);
}

// Deletes the cell of (column, row) when there is one; true when it did.
bool DeleteIfPresent(int32_t column, int32_t row)
{
    CellNode** slot = CellSlot(column, row);
    if (slot == nullptr || *slot == nullptr) return false;
    FreeCellNode(*slot);
    return true;
}

} // namespace

bool IsInSheet(int32_t column, int32_t row)
{
    return column >= 0 && column < kSheetColumns && row >= 0 && row < kSheetRows;
}

// Every read sets the fields and the code up to codeLength, and no reader
// looks past a code's closing zero: clearing the 536-byte code buffer on
// every cell read was most of the time of a pass over a column. The head
// of the code is still cleared, so a record of length 0 reads as empty.
void ClearCellRecord(CellRecord& record)
{
    record.cachedValue = 0.0;
    record.attributes = 0;
    record.codeLength = 0;
    record.stamp = 0;
    record.cachedKind = 0;
    record.cachedMatrix = nullptr;
    record.cachedComplex = {};
    record.resultGeneration = 0;
    std::memset(record.code, 0, kClearedCodeBytes);
}

bool IsCachedResultCurrent(const CellRecord& record)
{
    if (record.stamp == kNumberNodeMarker) return true;
    return record.stamp != kStampNever && record.stamp != kStampFailed &&
           record.resultGeneration != 0 && record.resultGeneration == ChangeGeneration;
}

void InitWorksheetStoreModule()
{
    gColumns = nullptr;
    gProperties = nullptr;
    gRowAttributes = nullptr;
    SuspendHeaderSync = false;
    WorksheetGeneration = 0;
    RegisterModuleExit(FreeWorksheetStore);
}

bool InitWorksheetStore()
{
    DocumentHooks().SetDocumentModified(false);
    CreateCellHeap();
    if (gColumns == nullptr)
        gColumns = static_cast<CellPageTable**>(AllocateZeroed(kSheetColumns * sizeof(void*)));
    if (gColumns == nullptr) return false;
    if (gProperties == nullptr)
        gProperties =
            static_cast<ColumnProperties**>(AllocateZeroed(kSheetColumns * sizeof(void*)));
    if (gProperties == nullptr) return false;
    if (gRowAttributes == nullptr)
        gRowAttributes = static_cast<uint16_t*>(AllocateZeroed(kSheetRows * sizeof(uint16_t)));
    if (gRowAttributes == nullptr) return false;
    ChangeCounter = 1;
    ChangeGeneration = 1;
    ResetWorksheetState();
    InitIdentifierTerminators();
    return true;
}

bool IsWorksheetStoreReady()
{
    return gColumns != nullptr && gProperties != nullptr && gRowAttributes != nullptr;
}

namespace {

// Frees every kept node of the change sets and forgets them; the slots
// keep what they hold now.
void DropChangeSets()
{
    CellChangeSet& set = gChangeSet;
    for (uint32_t i = 0; i < set.count; ++i)
        if (set.changes[i].kind == ChangeKind::Replaced) FreeCellNode(set.changes[i].node);
    FreeBlock(set.changes, 0);
    set.count = 0;
    set.capacity = 0;
    set.depth = 0;
}

} // namespace

void FreeWorksheetStore()
{
    DropChangeSets();
    if (gColumns != nullptr) {
        for (int32_t c = 0; c < kSheetColumns; ++c) DropColumnForClearing(c);
        FreeBlock(gColumns, kSheetColumns * sizeof(void*));
    }
    if (gProperties != nullptr) {
        for (int32_t c = 0; c < kSheetColumns; ++c) DiscardColumnPropertiesRecord(gProperties[c]);
        FreeBlock(gProperties, kSheetColumns * sizeof(void*));
    }
    if (gRowAttributes != nullptr) FreeBlock(gRowAttributes, kSheetRows * sizeof(uint16_t));
    DestroyCellHeap();
}

void ClearWorksheet(bool full)
{
    if (!IsWorksheetStoreReady()) return;
    SetCursorKind(2);
    BroadcastToMdiChildren(kMessageWorksheetClearing, 0);
    const int32_t none[6] = {};
    UndoJournal().RecordUndoStep(kUndoReset, none);
    DropChangeSets();
    for (int32_t c = 0; c < kSheetColumns; ++c) {
        FreeColumnProperties(c);
        DropColumnForClearing(c);
    }
    ReleaseAllCells();
    ++WorksheetGeneration;
    const WorksheetDocumentHooks& hooks = DocumentHooks();
    hooks.ClearVariablesList(1);
    hooks.ClearVariablesList(2);
    hooks.FreeCellFormulaCache();
    ClearFormulaValueCache();
    hooks.ClearSelection();
    hooks.DiscardMatchingSettings();
    std::memset(gRowAttributes, 0, kSheetRows * sizeof(uint16_t));
    ResetWorksheetState();
    if (full) hooks.CloseAllNotes();
    hooks.FreeGraphObjects();
    if (full) hooks.RebuildNavigator();
    BroadcastToMdiChildren(kMessageDocumentOpened, 0);
    hooks.UpdateDocumentTitle(false);
    SetCursorKind(0);
}

void BumpChangeCounter()
{
    ChangeCounter = ChangeCounter >= kLastCounterValue ? 1 : static_cast<uint8_t>(ChangeCounter + 1);
    ++ChangeGeneration;
}

void StampDataChange() { DataChangeTick = GetTickCount64(); }

bool IsNewerThanDataChange(uint64_t tick) { return tick > DataChangeTick; }

void UpdateUsedExtent()
{
    if (!IsWorksheetStoreReady() || LastUsedRow <= 0 || LastUsedColumn < 0) return;
    bool changed = false;
    // Trailing rows without a number or code: their attribute-only cells go.
    while (LastUsedColumn >= 1 || LastUsedRow >= 2) {
        const int32_t row = LastUsedRow;
        bool content = false;
        for (int32_t c = 0; c <= LastUsedColumn && !content; ++c) content = SlotHasContent(c, row);
        if (content) break;
        for (int32_t c = 0; c <= LastUsedColumn; ++c) changed |= DeleteIfPresent(c, row);
        if (gRowAttributes[row] != 0) {
            gRowAttributes[row] = 0;
            changed = true;
        }
        if (LastUsedRow > 0) --LastUsedRow;
        else break;
    }
    // Trailing columns likewise, so that no cell stays beyond the extent.
    while (LastUsedColumn >= 1 || LastUsedRow >= 2) {
        const int32_t column = LastUsedColumn;
        if (HasColumnFormula(column)) break;
        bool content = false;
        for (int32_t r = 0; r <= LastUsedRow && !content; ++r) content = SlotHasContent(column, r);
        if (content) break;
        if (gColumns[column] != nullptr) {
            for (int32_t r = 0; r <= LastUsedRow; ++r) changed |= DeleteIfPresent(column, r);
        }
        if (LastUsedColumn > 0) --LastUsedColumn;
        else break;
    }
    if (changed) {
        StampDataChange();
        DocumentHooks().SetDocumentModified(true);
        BumpChangeCounter();
    }
}

bool IsRowUsed(int32_t row)
{
    if (!IsWorksheetStoreReady() || row < 0 || row >= kSheetRows) return false;
    for (int32_t c = 0; c <= LastUsedColumn && c < kSheetColumns; ++c) {
        CellNode** slot = CellSlot(c, row);
        if (slot != nullptr && *slot != nullptr) return true;
    }
    return false;
}

bool IsColumnUsed(int32_t column)
{
    if (!IsWorksheetStoreReady() || column < 0 || column >= kSheetColumns) return false;
    if (HasColumnFormula(column)) return true;
    bool used = false;
    ForEachSlotBlock(gColumns[column], [&used](int32_t first, CellNode* const* slots) {
        if (first > LastUsedRow) return false;
        const int32_t last = LastUsedRow - first < kSlotBlockRows ? LastUsedRow - first : kSlotBlockRows - 1;
        for (int32_t k = 0; k <= last && !used; ++k) used = slots[k] != nullptr;
        return !used;
    });
    return used;
}

bool GetRowAttributes(int32_t row, uint16_t& word)
{
    word = 0;
    if (gRowAttributes == nullptr || row < 0 || row >= kSheetRows) return false;
    word = gRowAttributes[row];
    return true;
}

void SetRowAttributes(int32_t row, uint16_t word)
{
    if (gRowAttributes == nullptr || row < 0 || row >= kSheetRows) return;
    if (word & kAttrOldExcluded) word = static_cast<uint16_t>((word & ~kAttrOldExcluded) | kAttrExcluded);
    gRowAttributes[row] = word;
}

bool IsNameDelimiterChar(WCHAR c) { return IsIdentifierTerminator(c); }

// Nodes.

bool IsNumberNode(const CellNode* node) { return node[kOffStamp] == kNumberNodeMarker; }

uint16_t NodeAttributes(const CellNode* node) { return ReadField<uint16_t>(node, kOffAttributes); }

void SetNodeAttributes(CellNode* node, uint16_t attributes)
{
    WriteField<uint16_t>(node, kOffAttributes, attributes);
}

double NumberNodeValue(const CellNode* node) { return ReadField<double>(node, kOffValue); }

void ReadPlainNumberNodes(CellNode* const* slots, uint32_t n, uint16_t skipAttributes, double* values,
                          uint8_t* numbers)
{
    for (uint32_t k = 0; k < n; ++k) {
        const CellNode* node = slots[k];
        const bool plain = node != nullptr && node[kOffStamp] == kNumberNodeMarker &&
                           (ReadField<uint16_t>(node, kOffAttributes) & skipAttributes) == 0;
        numbers[k] = plain ? 1 : 0;
        values[k] = plain ? ReadField<double>(node, kOffValue) : 0.0;
    }
}

uint16_t NodeCodeLength(const CellNode* node)
{
    return IsNumberNode(node) ? 0 : ReadField<uint16_t>(node, kOffLength);
}

bool NodeHasContent(const CellNode* node)
{
    return IsNumberNode(node) || (NodeCodeLength(node) > 0 && node[kFullNodeHeader] != 0);
}

uint32_t NodeSize(const CellNode* node)
{
    return IsNumberNode(node) ? kNumberNodeSize : kFullNodeHeader + ReadField<uint16_t>(node, kOffLength);
}

CellNode** CellSlot(int32_t column, int32_t row)
{
    if (gColumns == nullptr || !IsInSheet(column, row)) return nullptr;
    const CellPageTable* table = gColumns[column];
    if (table == nullptr) return nullptr;
    const CellPage* page = table->pages[row >> 16];
    if (page == nullptr) return nullptr;
    const uint32_t b = static_cast<uint32_t>(row & (kPageRows - 1)) / kSlotBlockRows;
    if (b >= page->blockCount || page->blocks[b] == nullptr) return nullptr;
    return &page->blocks[b]->slots[row & (kSlotBlockRows - 1)];
}

CellNode** EnsureCellSlot(int32_t column, int32_t row)
{
    if (CellNode** slot = CellSlot(column, row)) return slot;
    if (!EnsureCellPage(column, row)) return nullptr;
    return CellSlot(column, row);
}

bool FindCellNode(int32_t column, int32_t row, CellNode*& node)
{
    node = nullptr;
    CellNode** slot = CellSlot(column, row);
    if (slot == nullptr || *slot == nullptr) return false;
    node = *slot;
    return true;
}

bool EnsureCellPage(int32_t column, int32_t row) { return EnsureCellSlots(column, row, row); }

bool EnsureCellSlots(int32_t column, int32_t first, int32_t last)
{
    if (gColumns == nullptr || !IsInSheet(column, first) || !IsInSheet(column, last)) return false;
    CellPageTable*& table = gColumns[column];
    if (table == nullptr) {
        table = static_cast<CellPageTable*>(AllocateSlotPart(sizeof(CellPageTable)));
        if (table == nullptr) return false;
    }
    for (int32_t p = first >> 16; p <= (last >> 16); ++p) {
        CellPage*& page = table->pages[p];
        if (page == nullptr) {
            page = static_cast<CellPage*>(AllocateSlotPart(sizeof(CellPage)));
            if (page == nullptr) return false;
        }
        const int32_t from = p == (first >> 16) ? first & (kPageRows - 1) : 0;
        const int32_t to = p == (last >> 16) ? last & (kPageRows - 1) : kPageRows - 1;
        const uint32_t firstBlock = static_cast<uint32_t>(from) / kSlotBlockRows;
        const uint32_t lastBlock = static_cast<uint32_t>(to) / kSlotBlockRows;
        if (!GrowBlockList(*page, lastBlock)) return false;
        for (uint32_t b = firstBlock; b <= lastBlock; ++b) {
            if (page->blocks[b] != nullptr) continue;
            page->blocks[b] = static_cast<CellSlotBlock*>(AllocateSlotPart(sizeof(CellSlotBlock)));
            if (page->blocks[b] == nullptr) return false;
        }
    }
    return true;
}

void RaiseUsedExtent(int32_t column, int32_t row)
{
    if (row > LastUsedRow) LastUsedRow = row;
    if (column > LastUsedColumn) LastUsedColumn = column;
}

CellNode* NewCellNode(const CellRecord& record)
{
    if (record.stamp == kNumberNodeMarker) {
        CellNode* node = AllocateCellNode(kNumberNodeSize);
        if (node == nullptr) return nullptr;
        WriteField<double>(node, kOffValue, record.cachedValue);
        WriteField<uint16_t>(node, kOffAttributes, record.attributes);
        WriteField<uint16_t>(node, kOffLength, record.codeLength); // the decimals
        node[kOffStamp] = kNumberNodeMarker;
        return node;
    }
    if (record.codeLength > kCellRecordCodeCapacity) return nullptr;
    CellNode* node = AllocateCellNode(kFullNodeHeader + record.codeLength);
    if (node == nullptr) return nullptr;
    // Fresh memory may hold anything, the number marker too.
    node[kOffStamp] = kStampNever;
    WriteField<uint16_t>(node, kOffLength, 0); // no code yet
    WriteBackCellNode(node, record);
    return node;
}

namespace {

uint32_t TextConstantLength(uint32_t units) { return 1 + 2 * units + 3; }

// The header NewCellNode writes of a text constant's record of n units: no
// cached result, never evaluated; then the constant's opening byte and its
// three closing ones. n is at most kCellTextMax and the node has room for
// TextConstantLength(n) bytes of code, whose units the caller writes.
void WriteTextConstantFrame(CellNode* node, uint16_t attributes, uint32_t n)
{
    const uint32_t codeLength = TextConstantLength(n);
    WriteField<double>(node, kOffValue, 0.0);
    WriteField<uint16_t>(node, kOffAttributes, attributes);
    WriteField<uint16_t>(node, kOffLength, static_cast<uint16_t>(codeLength));
    node[kOffStamp] = kStampNever;
    node[kOffKind] = kCachedNumber;
    node[14] = 0;
    node[15] = 0;
    std::memset(node + kOffResult, 0, 16);
    WriteField<uint64_t>(node, kOffGeneration, 0);
    uint8_t* code = node + kFullNodeHeader;
    code[0] = kTextConstant;
    code[codeLength - 3] = 0;
    code[codeLength - 2] = 0;
    code[codeLength - 1] = 0;
}

// The node NewCellNode makes of a text constant's record: the frame, then
// the code's units little-endian.
void WriteTextConstantNode(CellNode* node, uint16_t attributes, const WCHAR* units, uint32_t n)
{
    WriteTextConstantFrame(node, attributes, n);
    uint8_t* code = node + kFullNodeHeader;
    if constexpr (std::endian::native == std::endian::little) {
        // A short text, the most of them, in two moves of a known size
        // that overlap, where a move of any size is a call.
        const size_t bytes = 2 * static_cast<size_t>(n);
        if (bytes >= 16 && bytes <= 32) {
            std::memcpy(code + 1, units, 16);
            std::memcpy(code + 1 + bytes - 16, reinterpret_cast<const uint8_t*>(units) + bytes - 16, 16);
        } else if (bytes >= 8 && bytes < 16) {
            std::memcpy(code + 1, units, 8);
            std::memcpy(code + 1 + bytes - 8, reinterpret_cast<const uint8_t*>(units) + bytes - 8, 8);
        } else {
            std::memcpy(code + 1, units, bytes);
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            code[1 + 2 * i] = static_cast<uint8_t>(units[i]);
            code[2 + 2 * i] = static_cast<uint8_t>(units[i] >> 8);
        }
    }
}

} // namespace

CellNode* NewTextConstantNode(uint16_t attributes, WideView text)
{
    const uint32_t length = text.length();
    const uint32_t n = length > kCellTextMax ? kCellTextMax : length;
    CellNode* node = AllocateCellNode(kFullNodeHeader + TextConstantLength(n));
    if (node == nullptr) return nullptr;
    WriteTextConstantNode(node, attributes, text.data(), n);
    return node;
}

void ReadSlotsIntoRun(CellNode* const* slots, CellRun& run, uint32_t from, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        const CellNode* node = slots[k];
        const uint32_t i = from + k;
        run.texts[i][0] = 0;
        if (node == nullptr) {
            run.kinds[i] = kRunCellEmpty;
        } else if (IsNumberNode(node)) {
            run.kinds[i] = kRunCellNumber;
            run.values[i] = ReadField<double>(node, kOffValue);
            run.attributes[i] = ReadField<uint16_t>(node, kOffAttributes);
            run.decimals[i] = static_cast<uint8_t>(ReadField<uint16_t>(node, kOffLength));
        } else {
            run.kinds[i] = kRunCellOther;
        }
    }
}

void ReadSlotsIntoValueRun(CellNode* const* slots, CellValueRun& run, uint32_t from, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        const CellNode* node = slots[k];
        const uint32_t i = from + k;
        if (node == nullptr) {
            run.kinds[i] = kRunCellEmpty;
        } else if (IsNumberNode(node)) {
            run.kinds[i] = kRunCellNumber;
            run.values[i] = ReadField<double>(node, kOffValue);
            run.attributes[i] = ReadField<uint16_t>(node, kOffAttributes);
        } else if (node[kFullNodeHeader] == kTextConstant && ReadField<uint16_t>(node, kOffLength) != 0) {
            run.kinds[i] = kRunCellText;
            run.cells[i] = node;
        } else {
            run.kinds[i] = kRunCellOther;
        }
    }
}

bool ReadPlainTextNode(const CellNode* node, WCHAR* units, uint32_t& length)
{
    if (node == nullptr || IsNumberNode(node)) return false;
    // The constant's form: its mark, n units, a zero unit and a zero byte.
    const uint32_t codeLength = ReadField<uint16_t>(node, kOffLength);
    const uint8_t* code = node + kFullNodeHeader;
    if (codeLength < 4 || (codeLength & 1u) != 0 || code[0] != kTextConstant) return false;
    const uint32_t n = (codeLength - 4) / 2;
    if (n > kCellTextMax || (code[codeLength - 1] | code[codeLength - 2] | code[codeLength - 3]) != 0) return false;
    // The result an evaluation stores for a text: none, never computed,
    // not excluded by a reference.
    constexpr uint16_t kNotPlain = kAttrExcluded | kAttrExcludedByReference | kAttrFromColumnFormula;
    if ((ReadField<uint16_t>(node, kOffAttributes) & kNotPlain) != 0) return false;
    if (node[kOffStamp] != kStampNever || node[kOffKind] != kCachedNumber || node[14] != 0 || node[15] != 0)
        return false;
    if (ReadField<uint64_t>(node, kOffValue) != 0 || ReadField<uint64_t>(node, kOffResult) != 0 ||
        ReadField<uint64_t>(node, kOffResult + 8) != 0 || ReadField<uint64_t>(node, kOffGeneration) != 0)
        return false;
    // A zero unit ends the text, as the evaluators read it.
    uint32_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // A short text, the most of them, in two moves of a known size that
        // overlap, as WriteTextConstantNode writes it.
        const size_t bytes = 2 * static_cast<size_t>(n);
        if (bytes >= 16 && bytes <= 32) {
            std::memcpy(units, code + 1, 16);
            std::memcpy(reinterpret_cast<uint8_t*>(units) + bytes - 16, code + 1 + bytes - 16, 16);
        } else if (bytes >= 8 && bytes < 16) {
            std::memcpy(units, code + 1, 8);
            std::memcpy(reinterpret_cast<uint8_t*>(units) + bytes - 8, code + 1 + bytes - 8, 8);
        } else {
            std::memcpy(units, code + 1, bytes);
        }
        while (k < n && units[k] != 0) ++k;
    } else {
        for (; k < n; ++k) {
            units[k] = static_cast<WCHAR>(code[1 + 2 * k] | (code[2 + 2 * k] << 8));
            if (units[k] == 0) break;
        }
    }
    length = k;
    return true;
}

namespace {

// The length of one of the run's texts (its capacity when it has no end):
// four units at a time where the machine is little-endian, a zero unit
// being the lowest of a word's units that borrows when one is taken from
// each and had no top bit before.
uint32_t RunTextLength(const WCHAR (&text)[kCellTextCapacity])
{
    if constexpr (std::endian::native == std::endian::little) {
        static_assert(kCellTextCapacity % 4 == 0);
        constexpr uint64_t kOnes = 0x0001000100010001u, kTops = 0x8000800080008000u;
        for (uint32_t at = 0; at < kCellTextCapacity; at += 4) {
            uint64_t word;
            std::memcpy(&word, text + at, sizeof word);
            const uint64_t zeros = (word - kOnes) & ~word & kTops;
            if (zeros != 0) return at + static_cast<uint32_t>(std::countr_zero(zeros)) / 16;
        }
        return kCellTextCapacity;
    } else {
        return WideView(text).length();
    }
}

} // namespace

// The nodes of the texts are had at once, then written; a number node
// holds no reference and no matrix, so the old nodes go straight back to
// the heap and the count of formula nodes stays.
uint32_t ReplaceSlotNumbersWithRunTexts(CellNode** slots, CellRun& run, uint32_t from,
                                        uint32_t count)
{
    uint32_t at[kCellRunLimit];
    uint32_t lengths[kCellRunLimit];
    uint32_t sizes[kCellRunLimit] = {};
    uint32_t wanted = 0;
    for (uint32_t k = 0; k < count && k < kCellRunLimit; ++k) {
        const CellNode* old = slots[k];
        if (old == nullptr || !IsNumberNode(old)) continue;
        const uint32_t n = RunTextLength(run.texts[from + k]);
        if (n == 0 || n > kCellTextMax) continue;
        at[wanted] = k;
        lengths[wanted] = n;
        sizes[wanted] = kFullNodeHeader + TextConstantLength(n);
        ++wanted;
    }
    CellNode* nodes[kCellRunLimit];
    const uint32_t had = AllocateCellNodes(sizes, wanted, nodes);
    CellNode* olds[kCellRunLimit];
    uint32_t placed = 0;
    for (; placed < had; ++placed) {
        const uint32_t k = at[placed];
        CellNode* old = slots[k];
        // An open change set keeps the number nodes instead; one it cannot
        // keep leaves its cell, and those after it, as they were.
        if (gChangeSet.depth > 0 &&
            !KeepChange({old, run.column, run.firstRow + static_cast<int32_t>(from + k), 1, 0, ChangeKind::Replaced})) {
            CellsNotStored = true;
            break;
        }
        const uint16_t attributes = ReadField<uint16_t>(old, kOffAttributes);
        WriteTextConstantNode(nodes[placed],
                              static_cast<uint16_t>(attributes & ~kAttrExcludedByReference),
                              run.texts[from + k], lengths[placed]);
        slots[k] = nodes[placed];
        olds[placed] = old;
        run.replaced[from + k] = true;
    }
    for (uint32_t j = placed; j < had; ++j) FreeCellNodeMemory(nodes[j], sizes[j]);
    if (had < wanted) CellsNotStored = true;
    if (gChangeSet.depth == 0) FreeCellNodesOfSize(olds, placed, kNumberNodeSize);
    return placed;
}

void WriteBackCellNode(CellNode* node, const CellRecord& record)
{
    const bool formulaBefore = MayHoldReferences(node);
    if (IsNumberNode(node)) {
        WriteField<double>(node, kOffValue, record.cachedValue);
        WriteField<uint16_t>(node, kOffAttributes, record.attributes);
        WriteField<uint16_t>(node, kOffLength, record.codeLength);
        return;
    }
    WriteField<double>(node, kOffValue, record.cachedValue);
    WriteField<uint16_t>(node, kOffAttributes, record.attributes);
    WriteField<uint16_t>(node, kOffLength, record.codeLength);
    node[kOffStamp] = record.stamp;
    node[kOffKind] = record.cachedKind;
    node[14] = 0;
    node[15] = 0;
    if (record.cachedKind == kCachedComplex) {
        WriteField<ComplexNumber>(node, kOffResult, record.cachedComplex);
    } else {
        std::memset(node + kOffResult, 0, 16);
        WriteField<MatrixValue*>(node, kOffResult,
                                 record.cachedKind == kCachedMatrix ? record.cachedMatrix : nullptr);
    }
    WriteField<uint64_t>(node, kOffGeneration, record.resultGeneration);
    std::memcpy(node + kFullNodeHeader, record.code, record.codeLength);
    const bool formulaAfter = MayHoldReferences(node);
    if (formulaAfter && !formulaBefore) ++gFormulaNodes;
    if (formulaBefore && !formulaAfter) --gFormulaNodes;
}

void StoreNodeNumberResult(CellNode* node, uint8_t stamp, bool excluded, double value)
{
    if (node[kOffKind] == kCachedMatrix) {
        MatrixValue* matrix = NodeMatrix(node);
        FreeMatrixValue(&matrix);
    }
    uint16_t attributes = ReadField<uint16_t>(node, kOffAttributes);
    if (excluded) attributes |= kAttrExcludedByReference;
    else attributes &= static_cast<uint16_t>(~kAttrExcludedByReference);
    WriteField<double>(node, kOffValue, value);
    WriteField<uint16_t>(node, kOffAttributes, attributes);
    node[kOffStamp] = stamp;
    node[kOffKind] = kCachedNumber;
    node[14] = 0;
    node[15] = 0;
    std::memset(node + kOffResult, 0, 16);
    const uint64_t generation =
        stamp != kStampNever && stamp != kStampFailed && stamp != kNumberNodeMarker ? ChangeGeneration : 0;
    WriteField<uint64_t>(node, kOffGeneration, generation);
}

const uint8_t* NodeCode(const CellNode* node) { return node + kFullNodeHeader; }
uint8_t NodeStamp(const CellNode* node) { return node[kOffStamp]; }
uint64_t NodeResultGeneration(const CellNode* node) { return ReadField<uint64_t>(node, kOffGeneration); }
uint8_t NodeResultKind(const CellNode* node) { return node[kOffKind]; }
double NodeResultValue(const CellNode* node) { return ReadField<double>(node, kOffValue); }

void CopyCellNodeToRecord(const CellNode* node, CellRecord& record)
{
    record.cachedValue = ReadField<double>(node, kOffValue);
    record.attributes = ReadField<uint16_t>(node, kOffAttributes);
    record.codeLength = ReadField<uint16_t>(node, kOffLength);
    record.stamp = node[kOffStamp];
    if (IsNumberNode(node)) return;
    record.cachedKind = node[kOffKind];
    record.cachedMatrix = nullptr;
    record.cachedComplex = {};
    if (record.cachedKind == kCachedComplex) record.cachedComplex = ReadField<ComplexNumber>(node, kOffResult);
    else if (record.cachedKind == kCachedMatrix) record.cachedMatrix = NodeMatrix(node);
    record.resultGeneration = ReadField<uint64_t>(node, kOffGeneration);
    std::memcpy(record.code, node + kFullNodeHeader, record.codeLength);
}

uint32_t FormulaCellCount() { return gFormulaNodes; }

namespace {

// The bits of the pages that rows first..last lie on (0 for no row).
uint16_t PagesOfRows(int32_t first, int32_t last)
{
    if (first < 0) first = 0;
    if (last > kLastRow) last = kLastRow;
    if (first > last) return 0;
    const uint32_t lowest = static_cast<uint32_t>(first) >> 16;
    const uint32_t highest = static_cast<uint32_t>(last) >> 16;
    return static_cast<uint16_t>(((2u << highest) - 1u) & ~((1u << lowest) - 1u));
}

} // namespace

void NoteCellPlaced(int32_t column, int32_t row)
{
    CellNode** slot = CellSlot(column, row);
    if (slot == nullptr || *slot == nullptr || !MayHoldReferences(*slot)) return;
    gColumns[column]->formulaPages |= static_cast<uint16_t>(1u << (row >> 16));
}

void CarryFormulaPages(int32_t column, int32_t fromFirst, int32_t fromLast, int32_t toFirst,
                       int32_t toLast)
{
    if (gColumns == nullptr || column < 0 || column >= kSheetColumns) return;
    CellPageTable* table = gColumns[column];
    if (table == nullptr || (table->formulaPages & PagesOfRows(fromFirst, fromLast)) == 0) return;
    table->formulaPages |= PagesOfRows(toFirst, toLast);
}

// Every slot of a marked page is looked at, not only those of the block, so
// that a page found without formulas loses its mark for good. The list is
// at most as long as the store's count of formula nodes, which bounds it
// before the first one is found.
bool ListFormulaCells(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                      uint64_t*& cells, uint32_t& count)
{
    cells = nullptr;
    count = 0;
    firstColumn = firstColumn < 0 ? 0 : firstColumn;
    firstRow = firstRow < 0 ? 0 : firstRow;
    lastColumn = lastColumn > kLastColumn ? kLastColumn : lastColumn;
    lastRow = lastRow > kLastRow ? kLastRow : lastRow;
    if (gColumns == nullptr || gFormulaNodes == 0 || firstColumn > lastColumn || firstRow > lastRow)
        return true;
    const uint64_t bytes = static_cast<uint64_t>(gFormulaNodes) * sizeof(uint64_t);
    if (bytes > 0x7FFFFFFF || gFailFormulaList) return false;
    uint32_t columnsFound = 0;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        CellPageTable* table = gColumns[c];
        if (table == nullptr || table->formulaPages == 0) continue;
        const uint32_t before = count;
        for (int32_t p = 0; p < kPagesPerColumn; ++p) {
            const uint16_t bit = static_cast<uint16_t>(1u << p);
            if ((table->formulaPages & bit) == 0) continue;
            const CellPage* page = table->pages[p];
            bool any = false;
            for (uint32_t b = 0; page != nullptr && b < page->blockCount; ++b) {
                const CellSlotBlock* block = page->blocks[b];
                if (block == nullptr) continue;
                for (int32_t k = 0; k < kSlotBlockRows; ++k) {
                    const CellNode* node = block->slots[k];
                    if (node == nullptr || !MayHoldReferences(node)) continue;
                    any = true;
                    const int32_t row = p * kPageRows + static_cast<int32_t>(b) * kSlotBlockRows + k;
                    if (row < firstRow || row > lastRow) continue;
                    if (cells == nullptr) {
                        void* list = nullptr;
                        cells = static_cast<uint64_t*>(ALLOCATE(&list, static_cast<int32_t>(bytes)));
                        if (cells == nullptr) return false;
                    }
                    if (count >= gFormulaNodes) { // the count disagrees with the nodes
                        FreeFormulaCellList(cells);
                        count = 0;
                        return false;
                    }
                    cells[count++] = static_cast<uint64_t>(row) << kFormulaKeyColumnBits |
                                     static_cast<uint64_t>(c);
                }
            }
            if (!any) table->formulaPages &= static_cast<uint16_t>(~bit);
        }
        if (count > before) ++columnsFound;
    }
    // Each column's run is in row order already; runs of several columns
    // interleave by row.
    if (columnsFound > 1) std::sort(cells, cells + count);
    return true;
}

void FailFormulaCellList(bool fail) { gFailFormulaList = fail; }

void FreeFormulaCellList(uint64_t*& cells)
{
    void* block = cells;
    DEALLOCATE(&block, 0);
    cells = nullptr;
}

void FreeCellNode(CellNode*& slot)
{
    if (slot == nullptr) return;
    if (MayHoldReferences(slot)) --gFormulaNodes;
    if (!IsNumberNode(slot) && slot[kOffKind] == kCachedMatrix) {
        MatrixValue* matrix = NodeMatrix(slot);
        FreeMatrixValue(&matrix);
    }
    FreeCellNodeMemory(slot, NodeSize(slot));
    slot = nullptr;
}

void DeleteCellNode(int32_t column, int32_t row)
{
    CellNode** slot = CellSlot(column, row);
    if (slot != nullptr && *slot != nullptr) ReplaceCellNode(column, row, slot, nullptr);
}

bool ReplaceCellNode(int32_t column, int32_t row, CellNode** slot, CellNode* node)
{
    CellNode* old = *slot;
    if (gChangeSet.depth > 0) {
        const CellChange change = old != nullptr ? CellChange{old, column, row, 1, 0, ChangeKind::Replaced}
                                                 : CellChange{nullptr, column, row, 1, 0, ChangeKind::Created};
        if (!KeepChange(change)) return false;
        *slot = node;
        return true;
    }
    *slot = node;
    FreeCellNode(old);
    return true;
}

bool NoteAttributeChange(int32_t column, int32_t row, const CellNode* node)
{
    if (gChangeSet.depth == 0 || node == nullptr) return true;
    return KeepChange({nullptr, column, row, 1, NodeAttributes(node), ChangeKind::Attributes});
}

CellNode* CreateCellNode(int32_t column, int32_t row, const CellRecord& record)
{
    if (!IsInSheet(column, row)) return nullptr;
    CellNode** slot = EnsureCellSlot(column, row);
    if (slot == nullptr) return nullptr;
    CellNode* node = NewCellNode(record);
    if (node == nullptr) return nullptr;
    if (!ReplaceCellNode(column, row, slot, node)) {
        FreeCellNode(node);
        return nullptr;
    }
    NoteCellPlaced(column, row);
    RaiseUsedExtent(column, row);
    return node;
}

void NewCellAttributesOfRun(int32_t column, int32_t firstRow, uint32_t count, uint16_t* attributes)
{
    uint8_t style = 0;
    const bool styled = GetColumnFlags(column, style);
    for (uint32_t k = 0; k < count; ++k) {
        const uint16_t rowWord = gRowAttributes[firstRow + static_cast<int32_t>(k)];
        uint16_t word = styled ? style & kAttrStyleBits : rowWord & kAttrStyleBits;
        if (rowWord & kAttrExcluded) word |= kAttrExcluded;
        attributes[k] = word;
    }
}

uint32_t NewCellNodes(const CellRecord& record, uint32_t count, CellNode** nodes)
{
    if (count == 0) return 0;
    if (count > static_cast<uint32_t>(kSlotBlockRows) ||
        (record.stamp != kNumberNodeMarker && record.codeLength > kCellRecordCodeCapacity)) {
        for (uint32_t k = 0; k < count; ++k) nodes[k] = nullptr;
        return 0;
    }
    const uint32_t size = record.stamp == kNumberNodeMarker ? kNumberNodeSize : kFullNodeHeader + record.codeLength;
    uint32_t sizes[kSlotBlockRows];
    std::fill_n(sizes, count, size);
    const uint32_t had = AllocateCellNodes(sizes, count, nodes);
    if (had == 0) return 0;
    // The first as NewCellNode writes it, the others its copies, each
    // counted as WriteBackCellNode counts a node that may hold references.
    CellNode* first = nodes[0];
    if (record.stamp == kNumberNodeMarker) {
        WriteField<double>(first, kOffValue, record.cachedValue);
        WriteField<uint16_t>(first, kOffAttributes, record.attributes);
        WriteField<uint16_t>(first, kOffLength, record.codeLength);
        first[kOffStamp] = kNumberNodeMarker;
    } else {
        first[kOffStamp] = kStampNever;
        WriteField<uint16_t>(first, kOffLength, 0);
        WriteBackCellNode(first, record);
    }
    for (uint32_t k = 1; k < had; ++k) std::memcpy(nodes[k], first, size);
    if (MayHoldReferences(first)) gFormulaNodes += had - 1;
    return had;
}

uint32_t NewNumberNodes(uint32_t count, const double* values, const uint8_t* decimals,
                        const uint16_t* attributes, CellNode** nodes)
{
    if (count > static_cast<uint32_t>(kSlotBlockRows)) count = kSlotBlockRows;
    uint32_t sizes[kSlotBlockRows];
    std::fill_n(sizes, count, kNumberNodeSize);
    const uint32_t had = AllocateCellNodes(sizes, count, nodes);
    for (uint32_t k = 0; k < had; ++k) {
        CellNode* node = nodes[k];
        WriteField<double>(node, kOffValue, values[k]);
        WriteField<uint16_t>(node, kOffAttributes, attributes[k]);
        WriteField<uint16_t>(node, kOffLength, decimals[k]);
        node[kOffStamp] = kNumberNodeMarker;
    }
    return had;
}

uint32_t NewAsciiTextConstantNodes(uint32_t count, const char* const* texts, const uint32_t* lengths,
                                   const uint16_t* attributes, CellNode** nodes)
{
    if (count > static_cast<uint32_t>(kSlotBlockRows)) count = kSlotBlockRows;
    uint32_t sizes[kSlotBlockRows];
    for (uint32_t k = 0; k < count; ++k) sizes[k] = kFullNodeHeader + TextConstantLength(lengths[k]);
    const uint32_t had = AllocateCellNodes(sizes, count, nodes);
    for (uint32_t k = 0; k < had; ++k) {
        CellNode* node = nodes[k];
        const uint32_t n = lengths[k];
        WriteTextConstantFrame(node, attributes[k], n);
        // Each byte is its unit, the high byte zero.
        uint8_t* code = node + kFullNodeHeader + 1;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(texts[k]);
        for (uint32_t i = 0; i < n; ++i) {
            code[2 * i] = bytes[i];
            code[2 * i + 1] = 0;
        }
    }
    return had;
}

uint32_t PlaceCellNodes(int32_t column, int32_t firstRow, uint32_t count, CellNode* const* nodes)
{
    if (count == 0 || count > static_cast<uint32_t>(kSlotBlockRows)) return 0;
    const int32_t lastRow = firstRow + static_cast<int32_t>(count) - 1;
    if (firstRow < 1 || !IsInSheet(column, lastRow) || firstRow / kSlotBlockRows != lastRow / kSlotBlockRows)
        return 0;
    CellNode** slots = CellSlot(column, firstRow);
    if (slots == nullptr) {
        if (!EnsureCellSlots(column, firstRow, lastRow)) return 0;
        slots = CellSlot(column, firstRow);
    }
    uint32_t placed = 0;
    // With no change set open, ReplaceCellNode written out.
    for (; gChangeSet.depth == 0 && placed < count; ++placed) {
        CellNode* old = slots[placed];
        slots[placed] = nodes[placed];
        if (old != nullptr) FreeCellNode(old);
    }
    while (placed < count) {
        const bool made = slots[placed] == nullptr;
        if (!ReplaceCellNode(column, firstRow + static_cast<int32_t>(placed), &slots[placed], nodes[placed])) break;
        ++placed;
        if (!made || gChangeSet.depth == 0) continue;
        // The empty slots that follow lengthen the run of made cells that
        // the change just kept, where that run comes down this column to
        // this row, as each cell's own change would.
        CellChange& last = gChangeSet.changes[gChangeSet.count - 1];
        if (last.column != column || last.row + static_cast<int32_t>(last.count) != firstRow + static_cast<int32_t>(placed) ||
            (last.kind != ChangeKind::Created && last.kind != ChangeKind::CreatedDown))
            continue;
        uint32_t end = placed;
        while (end < count && slots[end] == nullptr) ++end;
        if (end == placed) continue;
        last.kind = ChangeKind::CreatedDown;
        last.count += end - placed;
        for (; placed < end; ++placed) slots[placed] = nodes[placed];
    }
    if (placed == 0) return 0;
    bool formula = false;
    for (uint32_t k = 0; k < placed && !formula; ++k) formula = MayHoldReferences(nodes[k]);
    if (formula) gColumns[column]->formulaPages |= static_cast<uint16_t>(1u << (firstRow >> 16));
    RaiseUsedExtent(column, firstRow + static_cast<int32_t>(placed) - 1);
    return placed;
}

uint16_t NewCellAttributes(int32_t column, int32_t row)
{
    uint16_t rowWord = 0;
    GetRowAttributes(row, rowWord);
    uint8_t style = 0;
    uint16_t attributes = GetColumnFlags(column, style) ? style & kAttrStyleBits : rowWord & kAttrStyleBits;
    if (rowWord & kAttrExcluded) attributes |= kAttrExcluded;
    return attributes;
}

void InitCellRecord(int32_t column, int32_t row, CellRecord& record)
{
    ClearCellRecord(record);
    record.attributes = NewCellAttributes(column, row);
}

CellPageTable*& ColumnPageTableEntry(int32_t column) { return gColumns[column]; }

ColumnProperties*& ColumnPropertiesEntry(int32_t column) { return gProperties[column]; }

uint16_t* RowAttributeTable() { return gRowAttributes; }

void FreeColumnCells(int32_t column)
{
    if (gColumns == nullptr || column < 0 || column >= kSheetColumns) return;
    CellPageTable*& table = gColumns[column];
    if (table == nullptr) return;
    if (gChangeSet.depth > 0) {
        // The nodes are kept for the change set, so the blocks must stay
        // for them to come back to.
        ForEachSlotBlock(table, [column](int32_t first, CellNode** slots) {
            for (int32_t k = 0; k < kSlotBlockRows; ++k)
                if (slots[k] != nullptr && !ReplaceCellNode(column, first + k, &slots[k], nullptr))
                    CellsNotStored = true; // the cell stays: the change set is to be taken back
            return true;
        });
        return;
    }
    ForEachSlotBlock(table, [](int32_t, CellNode** slots) {
        for (int32_t k = 0; k < kSlotBlockRows; ++k)
            if (slots[k] != nullptr) FreeCellNode(slots[k]);
        return true;
    });
    FreePageTable(table);
}

uint64_t WorksheetSlotBytes() { return gSlotBytes; }

bool ColumnHasNodes(int32_t column)
{
    if (gColumns == nullptr || column < 0 || column >= kSheetColumns) return false;
    return !ForEachSlotBlock(gColumns[column], [](int32_t, CellNode* const* slots) {
        for (int32_t k = 0; k < kSlotBlockRows; ++k)
            if (slots[k] != nullptr) return false;
        return true;
    });
}

uint32_t FailWorksheetTableAllocation(uint32_t nth)
{
    const uint32_t left = gFailTableIn;
    gFailTableIn = nth;
    return left;
}

// --- Change sets ---

bool OpenCellChangeSet()
{
    CellChangeSet& set = gChangeSet;
    if (!IsWorksheetStoreReady() || set.depth >= kMostNestedChangeSets) return false;
    set.marks[set.depth++] = {set.count, LastUsedRow, LastUsedColumn};
    return true;
}

bool IsCellChangeSetOpen() { return gChangeSet.depth > 0; }

void KeepCellChanges()
{
    CellChangeSet& set = gChangeSet;
    if (set.depth == 0) return;
    // An inner set's changes stay for the outer one to keep or take back.
    if (--set.depth > 0) return;
    DropChangeSets();
}

// Newest first, so that each slot ends with the node it had when the set
// opened; the extent goes back with them. A kept node goes back where it
// was (its block stayed: a change set never frees a block).
void TakeBackCellChanges()
{
    CellChangeSet& set = gChangeSet;
    if (set.depth == 0) return;
    const ChangeSetMark mark = set.marks[--set.depth];
    for (uint32_t i = set.count; i > mark.first; --i) {
        const CellChange& change = set.changes[i - 1];
        if (change.kind == ChangeKind::Attributes) {
            CellNode** slot = CellSlot(change.column, change.row);
            if (slot != nullptr && *slot != nullptr) SetNodeAttributes(*slot, change.attributes);
            continue;
        }
        if (change.kind != ChangeKind::Replaced) {
            // The cells made go again, the last made first.
            const bool across = change.kind == ChangeKind::CreatedAcross;
            for (uint32_t k = change.count; k > 0; --k) {
                const int32_t step = static_cast<int32_t>(k - 1);
                CellNode** slot = CellSlot(change.column + (across ? step : 0), change.row + (across ? 0 : step));
                if (slot != nullptr) FreeCellNode(*slot);
            }
            continue;
        }
        CellNode** slot = CellSlot(change.column, change.row);
        CellNode* node = change.node;
        if (slot == nullptr) {
            FreeCellNode(node);
            continue;
        }
        CellNode* current = *slot;
        *slot = node;
        FreeCellNode(current);
        NoteCellPlaced(change.column, change.row);
    }
    set.count = mark.first;
    LastUsedRow = mark.lastUsedRow;
    LastUsedColumn = mark.lastUsedColumn;
    if (set.depth == 0) DropChangeSets();
    BumpChangeCounter();
}

// --- Replacing the sheet whole ---

// What one sheet is made of: swapped whole between the store and a
// set-aside record.
struct WorksheetSetAside {
    CellPageTable** columns = nullptr;
    ColumnProperties** properties = nullptr;
    uint16_t* rowAttributes = nullptr;
    CellHeapHolder* heap = nullptr;
    uint32_t formulaNodes = 0;
    uint64_t slotBytes = 0;
    int32_t lastUsedRow = 0;
    int32_t lastUsedColumn = 0;
    int16_t defaultWidth = 0;
    int8_t defaultDecimals = -1;
};

namespace {

void ExchangeSheets(WorksheetSetAside& other)
{
    std::swap(gColumns, other.columns);
    std::swap(gProperties, other.properties);
    std::swap(gRowAttributes, other.rowAttributes);
    ExchangeCellHeap(*other.heap);
    std::swap(gFormulaNodes, other.formulaNodes);
    std::swap(gSlotBytes, other.slotBytes);
    std::swap(LastUsedRow, other.lastUsedRow);
    std::swap(LastUsedColumn, other.lastUsedColumn);
    std::swap(StoreDefaultColumnWidth, other.defaultWidth);
    std::swap(StoreDefaultDecimals, other.defaultDecimals);
    // Every cached result and every cache of the sheet's values is stale.
    BumpChangeCounter();
    ClearFormulaValueCache();
}

// The tables of a set-aside record and everything in them.
void FreeSetAsideSheet(WorksheetSetAside*& aside)
{
    if (aside == nullptr) return;
    if (aside->columns != nullptr && aside->properties != nullptr && aside->rowAttributes != nullptr) {
        ExchangeSheets(*aside);
        for (int32_t c = 0; c < kSheetColumns; ++c) {
            DiscardColumnPropertiesRecord(gProperties[c]);
            DropColumnForClearing(c);
        }
        ExchangeSheets(*aside);
    }
    FreeBlock(aside->columns, kSheetColumns * sizeof(void*));
    FreeBlock(aside->properties, kSheetColumns * sizeof(void*));
    FreeBlock(aside->rowAttributes, kSheetRows * sizeof(uint16_t));
    DeleteCellHeapHolder(aside->heap);
    delete aside;
    aside = nullptr;
}

} // namespace

WorksheetSetAside* BeginSheetReplacement()
{
    if (!IsWorksheetStoreReady() || gReplacing || gChangeSet.depth > 0) return nullptr;
    auto* aside = new (std::nothrow) WorksheetSetAside;
    if (aside == nullptr) return nullptr;
    aside->heap = NewCellHeapHolder();
    aside->columns = static_cast<CellPageTable**>(AllocateZeroed(kSheetColumns * sizeof(void*)));
    aside->properties = static_cast<ColumnProperties**>(AllocateZeroed(kSheetColumns * sizeof(void*)));
    aside->rowAttributes = static_cast<uint16_t*>(AllocateZeroed(kSheetRows * sizeof(uint16_t)));
    if (aside->heap == nullptr || aside->columns == nullptr || aside->properties == nullptr ||
        aside->rowAttributes == nullptr) {
        FreeSetAsideSheet(aside);
        return nullptr;
    }
    const int16_t width = StoreDefaultColumnWidth;
    const int8_t decimals = StoreDefaultDecimals;
    ResetStoreDefaults();
    aside->defaultWidth = StoreDefaultColumnWidth;
    aside->defaultDecimals = StoreDefaultDecimals;
    StoreDefaultColumnWidth = width;
    StoreDefaultDecimals = decimals;
    ExchangeSheets(*aside);
    gReplacing = true;
    gModifiedWhileReplacing = false;
    return aside;
}

void AbandonSheetReplacement(WorksheetSetAside*& aside)
{
    if (aside == nullptr) return;
    DropChangeSets();
    ExchangeSheets(*aside);
    gReplacing = false;
    gModifiedWhileReplacing = false;
    FreeSetAsideSheet(aside);
}

void CompleteSheetReplacement(WorksheetSetAside*& aside, void (*clearDocument)())
{
    if (aside == nullptr) return;
    DropChangeSets();
    const bool modified = gModifiedWhileReplacing;
    gReplacing = false;
    gModifiedWhileReplacing = false;
    ExchangeSheets(*aside);
    if (clearDocument != nullptr) clearDocument();
    ExchangeSheets(*aside);
    FreeSetAsideSheet(aside);
    if (modified) DocumentHooks().SetDocumentModified(true);
}

bool IsSheetReplacementUnderWay() { return gReplacing; }

void NoteSheetModified()
{
    if (gReplacing) gModifiedWhileReplacing = true;
    else DocumentHooks().SetDocumentModified(true);
}
