// The store's own layout: the cell nodes in the private cell heap, the page
// tables that hold them and the tables beside them. Only the store's files
// (and its white-box tests) include this; everything else reads and writes
// cells through worksheet_store.h and cell_access.h.
#pragma once

#include <cstdint>

#include "app/worksheet/worksheet_store.h"

// A node is a run of bytes in the cell heap. Both forms keep the
// marker-or-stamp byte at offset 12. A number node (13 bytes): value (f64),
// attributes (u16), decimals (u16), marker 252. A full node (codeLength +
// 40 bytes): cachedValue (f64), attributes (u16), codeLength (u16), stamp,
// cachedKind, 2 unused, cachedResult (16: a MatrixValue pointer or two f64),
// resultGeneration (u64), then the code.
using CellNode = uint8_t;
constexpr uint32_t kNumberNodeSize = 13;
constexpr uint32_t kFullNodeHeader = 40;

// A column's cells: 16 pages of 65,536 rows. A page keeps its slots in
// blocks of 64 rows, each made (zero-filled) when a cell of its rows is
// first written, behind a list of the blocks that grows with the rows
// written: a column costs what it holds, so one cell takes a block of 512
// bytes and not the 512 KB of a whole page of slots. Blocks never move
// while their column has cells, so a slot's address stays good until the
// column is freed.
constexpr int32_t kPageRows = 65536;
constexpr int32_t kPagesPerColumn = 16;
static_assert(kPageRows * kPagesPerColumn == kSheetRows);
constexpr int32_t kSlotBlockRows = kCellSlotBlockRows;
constexpr int32_t kSlotBlocksPerPage = kPageRows / kSlotBlockRows;
static_assert(kSlotBlocksPerPage * kSlotBlockRows == kPageRows);

struct CellSlotBlock {
    CellNode* slots[kSlotBlockRows];
};
// blocks has room for blockCount entries (at most kSlotBlocksPerPage),
// each nil or the block of rows 64 i .. 64 i + 63 of the page.
struct CellPage {
    CellSlotBlock** blocks;
    uint32_t blockCount;
};
// formulaPages is the column's part of the formula index: bit p is set
// while page p may hold a node whose code may hold references. It is a
// superset: set where such a node is placed (NoteCellPlaced), carried to
// the destination pages where rows move (CarryFormulaPages), and cleared
// only where ListFormulaCells has looked at every slot of the page and
// found none. It lives in the page table so that it goes with the column
// when columns move.
struct CellPageTable {
    CellPage* pages[kPagesPerColumn];
    uint16_t formulaPages;
};

// The column's slot blocks in row order: visit(firstRow, slots) for each
// block there is, slots[k] being the slot of row firstRow + k (kSlotBlockRows
// of them). A visit that answers false ends the walk, which then answers
// false.
template <typename Visit>
bool ForEachSlotBlock(const CellPageTable* table, Visit visit)
{
    if (table == nullptr) return true;
    for (int32_t p = 0; p < kPagesPerColumn; ++p) {
        const CellPage* page = table->pages[p];
        if (page == nullptr) continue;
        for (uint32_t b = 0; b < page->blockCount; ++b) {
            CellSlotBlock* block = page->blocks[b];
            if (block == nullptr) continue;
            if (!visit(p * kPageRows + static_cast<int32_t>(b) * kSlotBlockRows, block->slots)) return false;
        }
    }
    return true;
}
struct ColumnProperties;
CellPageTable*& ColumnPageTableEntry(int32_t column);

// The slots of one column looked up row after row, for the passes that
// move nodes between rows: the block of the last row asked for is kept, so
// that a walk over neighbouring rows costs one indexing a row. The column's
// blocks must not be freed while the cursor is used.
class ColumnSlots {
public:
    explicit ColumnSlots(int32_t column) : table_(ColumnPageTableEntry(column)) {}
    // The slot of the row (0..1,048,575), nil where its block does not exist.
    CellNode** At(int32_t row)
    {
        const uint32_t k = static_cast<uint32_t>(row - first_);
        if (block_ != nullptr && k < static_cast<uint32_t>(kSlotBlockRows)) return &block_->slots[k];
        block_ = nullptr;
        first_ = row & ~(kSlotBlockRows - 1);
        const CellPage* page = table_ != nullptr ? table_->pages[row >> 16] : nullptr;
        const uint32_t b = static_cast<uint32_t>(row & (kPageRows - 1)) / kSlotBlockRows;
        if (page == nullptr || b >= page->blockCount || page->blocks[b] == nullptr) return nullptr;
        block_ = page->blocks[b];
        return &block_->slots[row - first_];
    }

private:
    const CellPageTable* table_;
    CellSlotBlock* block_ = nullptr;
    int32_t first_ = 0;
};

bool IsNumberNode(const CellNode* node);
uint16_t NodeAttributes(const CellNode* node);
void SetNodeAttributes(CellNode* node, uint16_t attributes);
uint16_t NodeCodeLength(const CellNode* node); // 0 for a number node
double NumberNodeValue(const CellNode* node);
// For each of n slots: numbers[k] 1 and values[k] the number when the slot
// holds a number node without any of the attributes of skipAttributes,
// else 0 and 0.0 (a missing node among them). The inner loop of the reads
// over a column.
void ReadPlainNumberNodes(CellNode* const* slots, uint32_t n, uint16_t skipAttributes, double* values,
                          uint8_t* numbers);
bool NodeHasContent(const CellNode* node);     // a number or some code
uint32_t NodeSize(const CellNode* node);

bool FindCellNode(int32_t column, int32_t row, CellNode*& node);
bool EnsureCellPage(int32_t column, int32_t row);
// The slots of rows first..last of the column, with their page table,
// pages and blocks, made where missing; false when memory runs out (the
// ones made stay, empty).
bool EnsureCellSlots(int32_t column, int32_t first, int32_t last);
CellNode* CreateCellNode(int32_t column, int32_t row, const CellRecord& record);
CellNode* NewCellNode(const CellRecord& record);
// The node of a text constant of the text (cut to a cell's length), as
// NewCellNode makes it from the record BuildTextConstant fills; nil when
// memory runs out.
CellNode* NewTextConstantNode(uint16_t attributes, WideView text);
// The passes over a run of a column's rows (cell_access's CellRun), over
// the slots of one block: slots[k] is the slot of the run's row from + k.
// The kinds and numbers of the slots into the run; the run's texts into
// the slots that hold numbers, each number node freed and its text's node
// made as NewTextConstantNode makes it, replaced[] set for each. How many
// took their texts.
struct CellRun;
void ReadSlotsIntoRun(CellNode* const* slots, CellRun& run, uint32_t from, uint32_t count);
// The kinds and numbers of the slots into a run the text export reads
// (cell_access's CellValueRun), a text constant's node kept beside its kind.
struct CellValueRun;
void ReadSlotsIntoValueRun(CellNode* const* slots, CellValueRun& run, uint32_t from, uint32_t count);
// The text a text constant's node gives as a cell's value, into units
// (kCellTextCapacity of them; not terminated) and its length, where the
// node holds the constant as BuildTextConstant writes it and its result is
// the one an evaluation of the cell stores (no exclusion of any kind, not
// the column's formula): an evaluation then leaves the node as it is.
// False, nothing written, for every other node.
bool ReadPlainTextNode(const CellNode* node, WCHAR* units, uint32_t& length);
uint32_t ReplaceSlotNumbersWithRunTexts(CellNode** slots, CellRun& run, uint32_t from,
                                        uint32_t count);
void CopyCellNodeToRecord(const CellNode* node, CellRecord& record);
// What WriteBackCellNode leaves of a full node's record that takes a
// number result (stamp, excluded by a reference or not, the value), the
// fields written in place: the cached matrix freed, the complex result
// cleared, the result generation that of the stamp.
void StoreNodeNumberResult(CellNode* node, uint8_t stamp, bool excluded, double value);
// The code of a full node and its length.
const uint8_t* NodeCode(const CellNode* node);
// The stamp byte of a full node and its result generation, kind and value.
uint8_t NodeStamp(const CellNode* node);
uint64_t NodeResultGeneration(const CellNode* node);
uint8_t NodeResultKind(const CellNode* node);
double NodeResultValue(const CellNode* node);
// The passes that write a run of a column's rows at once (a fill, an
// import): rows firstRow .. firstRow + count - 1 below row 0, count at most
// kSlotBlockRows and every row on the one slot block.
// The attributes NewCellAttributes gives each row of the run.
void NewCellAttributesOfRun(int32_t column, int32_t firstRow, uint32_t count, uint16_t* attributes);
// count nodes made as NewCellNode makes them of the record, had from the
// heap at once; how many were had from the first (the rest are nil).
uint32_t NewCellNodes(const CellRecord& record, uint32_t count, CellNode** nodes);
// count number nodes, had from the heap at once, node k of values[k],
// decimals[k] and attributes[k]; how many were had from the first (the rest
// are nil).
uint32_t NewNumberNodes(uint32_t count, const double* values, const uint8_t* decimals,
                        const uint16_t* attributes, CellNode** nodes);
// count text constant nodes, had from the heap at once, node k made as
// NewTextConstantNode (attributes[k], text) makes it of the ASCII text of
// lengths[k] bytes (1 to kCellTextMax) at texts[k]; how many were had from
// the first (the rest are nil).
uint32_t NewAsciiTextConstantNodes(uint32_t count, const char* const* texts, const uint32_t* lengths,
                                   const uint16_t* attributes, CellNode** nodes);
// nodes[k] into the slot of row firstRow + k, each as ReplaceCellNode puts
// it there (the old node freed, or kept while a change set is open), the
// run's slot block made where missing, the formula index told and the used
// extent raised to the last row placed. How many rows took their nodes,
// from the first; the rest of the nodes stay the caller's (memory ran out
// for the slots or for the change set).
uint32_t PlaceCellNodes(int32_t column, int32_t firstRow, uint32_t count, CellNode* const* nodes);
void WriteBackCellNode(CellNode* node, const CellRecord& record);
// Frees the node and its cached matrix; the slot is emptied.
void FreeCellNode(CellNode*& slot);
// The node in the slot of (column, row) gives way to node (nil empties
// the cell): the old one is freed, or kept while a change set is open.
// False, with the slot as it was, when the change set cannot keep it.
bool ReplaceCellNode(int32_t column, int32_t row, CellNode** slot, CellNode* node);
// Called before a node's attribute word changes in place, so that an open
// change set can put the word back; false when it cannot keep it.
bool NoteAttributeChange(int32_t column, int32_t row, const CellNode* node);
void DeleteCellNode(int32_t column, int32_t row);
// The cells whose code may hold references (every code but a text
// constant); 0 when the sheet holds no formula.
uint32_t FormulaCellCount();
// The formula index: where the cells whose code may hold references are,
// so that row and column operations visit those cells only.
// Called after a node was put into the slot of (column, row).
void NoteCellPlaced(int32_t column, int32_t row);
// The nodes of rows fromFirst..fromLast of the column move somewhere within
// rows toFirst..toLast (the same range for a permutation): the pages there
// may hold a formula when the pages they come from may.
void CarryFormulaPages(int32_t column, int32_t fromFirst, int32_t fromLast, int32_t toFirst,
                       int32_t toLast);
// The cells of the block whose code may hold references, as keys
// (row << kFormulaKeyColumnBits | column), ordered by row and within a row
// by column; count 0 and a nil list when there is none. False (and no
// list) when memory for the list runs out. The list is freed with
// FreeFormulaCellList.
constexpr uint32_t kFormulaKeyColumnBits = 14;
static_assert((1 << kFormulaKeyColumnBits) == kSheetColumns);
bool ListFormulaCells(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                      uint64_t*& cells, uint32_t& count);
void FreeFormulaCellList(uint64_t*& cells);
// For tests: every ListFormulaCells fails as if memory ran out.
void FailFormulaCellList(bool fail);
void InitCellRecord(int32_t column, int32_t row, CellRecord& record);
// The attributes a new cell of (column, row) starts with: the column's
// style, else the row's, and the row's exclusion.
uint16_t NewCellAttributes(int32_t column, int32_t row);

// The slot of (column, row), or nil when its page does not exist.
CellNode** CellSlot(int32_t column, int32_t row);
// The slot, its page table and page allocated when missing; nil when they
// cannot be allocated.
CellNode** EnsureCellSlot(int32_t column, int32_t row);
ColumnProperties*& ColumnPropertiesEntry(int32_t column);
uint16_t* RowAttributeTable();
// True when any slot of the column holds a node (of any content).
bool ColumnHasNodes(int32_t column);
// Frees every node, page and the page table of the column.
void FreeColumnCells(int32_t column);
// Marks the extent as raised to (column, row).
void RaiseUsedExtent(int32_t column, int32_t row);
