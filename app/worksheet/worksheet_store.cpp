#include "app/worksheet/worksheet_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// Zero-filled blocks for the tables and pages; nil when memory runs out.
void* AllocateZeroed(int32_t size)
{
    if (gFailTableIn != 0 && --gFailTableIn == 0) return nullptr;
    void* block = nullptr;
    if (!ALLOCATE(&block, size)) return nullptr;
    std::memset(block, 0, static_cast<size_t>(size));
    return block;
}
template <typename T>
void FreeBlock(T*& block, int32_t size)
{
    void* b = block;
    DEALLOCATE(&b, size);
    block = nullptr;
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
    for (CellPage*& page : table->pages) {
        if (page == nullptr) continue;
        for (CellNode* node : page->slots) {
            if (node != nullptr && MayHoldReferences(node)) --gFormulaNodes;
            if (node != nullptr && !IsNumberNode(node) && node[kOffKind] == kCachedMatrix) {
                MatrixValue* matrix = NodeMatrix(node);
                FreeMatrixValue(&matrix);
            }
        }
        FreeBlock(page, sizeof(CellPage));
    }
    FreeBlock(table, sizeof(CellPageTable));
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
    StoreDefaultColumnWidth = static_cast<int16_t>(DefaultColumnWidth);
    StoreDefaultDecimals = static_cast<int8_t>(
        DefaultGlobalPrecision < 0 || DefaultGlobalPrecision == 99 ? -1 : DefaultGlobalPrecision);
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

void FreeWorksheetStore()
{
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
    const CellPageTable* table = gColumns[column];
    if (table == nullptr) return false;
    for (int32_t p = 0; p < kPagesPerColumn; ++p) {
        const CellPage* page = table->pages[p];
        if (page == nullptr) continue;
        const int32_t first = p * kPageRows;
        if (first > LastUsedRow) break;
        const int32_t last = LastUsedRow - first < kPageRows ? LastUsedRow - first : kPageRows - 1;
        for (int32_t s = 0; s <= last; ++s)
            if (page->slots[s] != nullptr) return true;
    }
    return false;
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
    CellPageTable* table = gColumns[column];
    if (table == nullptr) return nullptr;
    CellPage* page = table->pages[row >> 16];
    if (page == nullptr) return nullptr;
    return &page->slots[row & 0xFFFF];
}

CellNode** EnsureCellSlot(int32_t column, int32_t row)
{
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

bool EnsureCellPage(int32_t column, int32_t row)
{
    if (gColumns == nullptr || !IsInSheet(column, row)) return false;
    CellPageTable*& table = gColumns[column];
    if (table == nullptr) {
        table = static_cast<CellPageTable*>(AllocateZeroed(sizeof(CellPageTable)));
        if (table == nullptr) return false;
    }
    CellPage*& page = table->pages[row >> 16];
    if (page == nullptr) {
        page = static_cast<CellPage*>(AllocateZeroed(sizeof(CellPage)));
        if (page == nullptr) return false;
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

// The node NewCellNode makes of a text constant's record: no cached
// result, never evaluated, then the code, its units little-endian. n is at
// most kCellTextMax and the node has room for TextConstantLength(n) bytes
// of code.
void WriteTextConstantNode(CellNode* node, uint16_t attributes, const WCHAR* units, uint32_t n)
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
    code[codeLength - 3] = 0;
    code[codeLength - 2] = 0;
    code[codeLength - 1] = 0;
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
    uint32_t sizes[kCellRunLimit];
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
    for (uint32_t j = 0; j < had; ++j) {
        const uint32_t k = at[j];
        CellNode* old = slots[k];
        const uint16_t attributes = ReadField<uint16_t>(old, kOffAttributes);
        WriteTextConstantNode(nodes[j],
                              static_cast<uint16_t>(attributes & ~kAttrExcludedByReference),
                              run.texts[from + k], lengths[j]);
        slots[k] = nodes[j];
        olds[j] = old;
        run.replaced[from + k] = true;
    }
    FreeCellNodesOfSize(olds, had, kNumberNodeSize);
    return had;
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
            for (int32_t s = 0; page != nullptr && s < kPageRows; ++s) {
                const CellNode* node = page->slots[s];
                if (node == nullptr || !MayHoldReferences(node)) continue;
                any = true;
                const int32_t row = p * kPageRows + s;
                if (row < firstRow || row > lastRow) continue;
                if (cells == nullptr) {
                    void* block = nullptr;
                    cells = static_cast<uint64_t*>(ALLOCATE(&block, static_cast<int32_t>(bytes)));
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
    if (slot != nullptr) FreeCellNode(*slot);
}

CellNode* CreateCellNode(int32_t column, int32_t row, const CellRecord& record)
{
    if (!IsInSheet(column, row)) return nullptr;
    CellNode** slot = EnsureCellSlot(column, row);
    if (slot == nullptr) return nullptr;
    CellNode* node = NewCellNode(record);
    if (node == nullptr) return nullptr;
    *slot = node;
    NoteCellPlaced(column, row);
    RaiseUsedExtent(column, row);
    return node;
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
    for (CellPage*& page : table->pages) {
        if (page == nullptr) continue;
        for (CellNode*& slot : page->slots)
            if (slot != nullptr) FreeCellNode(slot);
        FreeBlock(page, sizeof(CellPage));
    }
    FreeBlock(table, sizeof(CellPageTable));
}

void FailWorksheetTableAllocation(uint32_t nth) { gFailTableIn = nth; }
