#include "app/worksheet/cell_access.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/formula/compiler_state.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/cell_heap.h"
#include "app/worksheet/cell_listing.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store_nodes.h"
#include "lang/worksheet_ids.h"
#include "platform/core.h"

namespace {

constexpr uint32_t kCaseLabelString = IDS_CASE_LABEL;

void Modified() { NoteSheetModified(); }

// A cell that could not be stored for want of memory: told to the callers
// through the flag, and the setter answers false.
bool NotStored()
{
    CellsNotStored = true;
    return false;
}

// Cuts a text to the cell-text limit in place.
void CutToCellText(WideSpan text)
{
    if (text.capacity() > kCellTextMax) text.terminate(kCellTextMax);
}

// The column's name as shown (row 0 evaluated for display).
void ShownColumnName(int32_t column, WideSpan name)
{
    bool excluded = false;
    bool fromColumnFormula = false;
    double value = 0.0;
    EvaluateCell(true, true, column, 0, excluded, fromColumnFormula, value, name);
}

// decimals of a number text: automatic with an exponent, else the digits
// after the decimal symbol.
uint8_t DecimalsOfNumberText(WideView text)
{
    const std::u16string_view t = text.view();
    if (t.find_first_of(u"eE") != std::u16string_view::npos) return kAutomaticDecimalsByte;
    const size_t point = t.find(NumberFormat.DecimalSymbol);
    if (point == std::u16string_view::npos) return 0;
    uint32_t n = 0;
    for (size_t i = point + 1; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) ++n;
    return static_cast<uint8_t>(n > 253 ? 253 : n);
}

CellNode* ExistingFullNode(int32_t column, int32_t row)
{
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node) || IsNumberNode(node)) return nullptr;
    return node;
}

// Stores a cached result into a full node: the old matrix goes first.
void StoreResult(CellNode* node, uint8_t stamp, bool excluded, uint8_t kind, double value,
                 MatrixValue* matrix, ComplexNumber complex)
{
    CellRecord record;
    ClearCellRecord(record);
    CopyCellNodeToRecord(node, record);
    if (record.cachedKind == kCachedMatrix && record.cachedMatrix != matrix)
        FreeMatrixValue(&record.cachedMatrix);
    record.stamp = stamp;
    record.resultGeneration =
        stamp != kStampNever && stamp != kStampFailed && stamp != kNumberNodeMarker ? ChangeGeneration : 0;
    record.cachedKind = kind;
    record.cachedValue = value;
    record.cachedMatrix = kind == kCachedMatrix ? matrix : nullptr;
    record.cachedComplex = kind == kCachedComplex ? complex : ComplexNumber{};
    if (excluded) record.attributes |= kAttrExcludedByReference;
    else record.attributes &= static_cast<uint16_t>(~kAttrExcludedByReference);
    WriteBackCellNode(node, record);
}

int32_t CompilerColumnType(int32_t column) { return GetColumnType(column); }

void ColumnHeading(int32_t column, WideSpan heading)
{
    uint16_t attributes = 0;
    GetCellText(column, 0, heading, attributes);
}

uint64_t CurrentChangeGeneration() { return ChangeGeneration; }

int32_t CompilerFindColumn(WideView name)
{
    int32_t column = -1;
    return FindColumnByName(name, column) ? column : -1;
}

// Digit-grouping symbols removed; false when there was none to remove.
bool RemoveGroupingSymbols(WideSpan text)
{
    const WCHAR group = NumberFormat.ThousandsSeparator;
    if (group == 0) return false;
    uint32_t out = 0;
    bool removed = false;
    const uint32_t n = text.length();
    for (uint32_t i = 0; i < n; ++i) {
        const WCHAR c = text.at(i);
        if (c == group) {
            removed = true;
            continue;
        }
        text.put(out++, c);
    }
    text.terminate(out);
    return removed;
}

} // namespace

uint16_t BuildNumberConstant(double value, uint8_t decimals, uint8_t* code)
{
    code[0] = kNumberConstant;
    code[1] = decimals;
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) code[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
    code[10] = 0;
    return kNumberConstantLength;
}

uint16_t BuildTextConstant(WideView text, uint8_t* code)
{
    uint32_t n = text.length();
    if (n > kCellTextMax) n = kCellTextMax;
    uint32_t p = 0;
    code[p++] = kTextConstant;
    for (uint32_t i = 0; i < n; ++i) {
        code[p++] = static_cast<uint8_t>(text.at(i));
        code[p++] = static_cast<uint8_t>(text.at(i) >> 8);
    }
    code[p++] = 0;
    code[p++] = 0;
    code[p++] = 0;
    return static_cast<uint16_t>(p);
}

namespace {

// What a write of a code came to: stored, refused for its length (the
// cell as it was), or not stored for want of memory (likewise, and
// CellsNotStored set).
enum class PutOutcome : uint8_t { Stored, Refused, NoMemory };

PutOutcome NoMemory()
{
    CellsNotStored = true;
    return PutOutcome::NoMemory;
}

PutOutcome PutCellCode(int32_t column, int32_t row, const uint8_t* code, uint16_t codeLength)
{
    if (!IsInSheet(column, row)) {
        DataOutOfRange = true;
        return PutOutcome::Stored;
    }
    if (!IsWorksheetStoreReady() || (code == nullptr && codeLength > 0)) return PutOutcome::Refused;
    const bool empty = codeLength == 0 || code[0] == fc::kEmpty;
    if (!empty && codeLength > (code[0] == kTextConstant ? kTextConstantMax : kCellCodeMax))
        return PutOutcome::Refused;
    if (!empty && code[0] == kNumberConstant && codeLength < 10) return PutOutcome::Refused;
    const bool heading = row == 0 && !SuspendHeaderSync;
    // The old name is only needed for a header: the buffer is cleared then
    // and not for every other cell.
    WCHAR oldNameUnits[kCellTextCapacity];
    const WideSpan oldName(oldNameUnits, kCellTextCapacity);
    if (heading) {
        std::fill_n(oldNameUnits, kCellTextCapacity, WCHAR(0));
        ShownColumnName(column, oldName);
    }

    // Only the header and the code bytes that are copied in are read from
    // the record, so the rest of it is not cleared for every cell.
    CellRecord record;
    record.cachedValue = 0.0;
    record.codeLength = 0;
    record.stamp = kStampNever;
    record.cachedKind = kCachedNumber;
    record.cachedMatrix = nullptr;
    record.cachedComplex = {};
    record.resultGeneration = 0;
    CellNode** slot = CellSlot(column, row);
    CellNode* old = slot != nullptr ? *slot : nullptr;
    record.attributes = old != nullptr ? NodeAttributes(old) : NewCellAttributes(column, row);
    if (empty) {
        // The cell goes, its attributes with it.
        if (old != nullptr && !ReplaceCellNode(column, row, slot, nullptr)) return NoMemory();
    } else {
        if (code[0] == kNumberConstant) {
            record.stamp = kNumberNodeMarker;
            record.codeLength = code[1]; // a number node keeps its decimals here
            uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(code[2 + i]) << (8 * i);
            record.cachedValue = std::bit_cast<double>(bits);
        } else {
            record.codeLength = codeLength;
            std::memcpy(record.code, code, codeLength);
            record.stamp = kStampNever;
        }
        record.attributes &= static_cast<uint16_t>(~kAttrExcludedByReference);
        // The new node is made before the old one goes, so a failure leaves
        // the cell as it was.
        CellNode* node = NewCellNode(record);
        if (node == nullptr) return NoMemory();
        slot = EnsureCellSlot(column, row);
        if (slot == nullptr || !ReplaceCellNode(column, row, slot, node)) {
            FreeCellNode(node);
            return NoMemory();
        }
        NoteCellPlaced(column, row);
        RaiseUsedExtent(column, row);
    }
    if (heading) DocumentHooks().SyncVariableWithColumn(oldName, column);
    Modified();
    return PutOutcome::Stored;
}

} // namespace

bool PutCellRecord(int32_t column, int32_t row, const uint8_t* code, uint16_t codeLength)
{
    return PutCellCode(column, row, code, codeLength) == PutOutcome::Stored;
}

bool SetCellNumber(int32_t column, int32_t row, double value, int32_t decimals)
{
    if (!IsInSheet(column, row)) {
        DataOutOfRange = true;
        return true;
    }
    if (row == 0) {
        NameString name;
        FormatReal(0, value, decimals, name);
        TrimTrailingZeros(name);
        return SetCellText(column, 0, name);
    }
    uint8_t code[kNumberConstantLength];
    const uint8_t d = decimals < 0 || decimals > 253 ? kAutomaticDecimalsByte : static_cast<uint8_t>(decimals);
    return PutCellCode(column, row, code, BuildNumberConstant(value, d, code)) != PutOutcome::NoMemory;
}

// What typed and pasted texts share: a position outside the sheet only sets
// the flag, an empty text clears the cell, and a text in row 0 names the
// column. Answers whether the text is still to be stored in a cell (the
// text is then cut to a cell's length); when it is not, done tells whether
// what was done instead worked.
static bool IsTextForACell(int32_t column, int32_t row, WideSpan text, bool setsModified, bool& done)
{
    done = true;
    if (!IsInSheet(column, row)) {
        DataOutOfRange = true;
        return false;
    }
    if (setsModified) Modified();
    if (text.length() == 0) {
        done = ClearCell(column, row);
        return false;
    }
    CutToCellText(text);
    if (row == 0) {
        done = SetColumnName(column, text);
        return false;
    }
    return true;
}

bool SetCellText(int32_t column, int32_t row, WideSpan text)
{
    bool done = true;
    if (!IsTextForACell(column, row, text, true, done)) return done;
    uint8_t code[kTextConstantMax] = {};
    uint16_t length = 0;
    if (GetColumnType(column) == kColumnText) {
        length = BuildTextConstant(text, code);
    } else {
        bool ok = false;
        const double value = TextToReal(1, text, ok);
        if (ok) {
            TrimTrailingZeros(text);
            length = BuildNumberConstant(value, DecimalsOfNumberText(text), code);
        } else {
            CompileFormula(0, column, row, text, code, kFormulaCodeCapacity, length);
            // The compiler's literal of the longest texts runs out of room;
            // the store keeps all 263 characters.
            if (code[0] == kTextConstant && length >= kFormulaCodeCapacity)
                length = BuildTextConstant(text, code);
        }
    }
    // A code the compiler could not fit leaves the cell as it was, as it
    // always has; only memory running out is a failure to store.
    return PutCellCode(column, row, code, length) != PutOutcome::NoMemory;
}

bool SetCellNumberText(int32_t column, int32_t row, WideSpan text, double value)
{
    if (row == 0 || GetColumnType(column) == kColumnText) return SetCellText(column, row, text);
    bool done = true;
    if (!IsTextForACell(column, row, text, true, done)) return done;
    uint8_t code[kNumberConstantLength];
    TrimTrailingZeros(text);
    return PutCellCode(column, row, code, BuildNumberConstant(value, DecimalsOfNumberText(text), code)) !=
           PutOutcome::NoMemory;
}

bool SetCellAutomaticNumber(int32_t column, int32_t row, double value)
{
    double shown = 0;
    int32_t decimals = 0;
    if (row == 0 || GetColumnType(column) == kColumnText || !AutomaticShownNumber(value, shown, decimals)) {
        FixedString<kCellTextCapacity> text;
        FormatReal(2, value, kAutomaticDecimals, text);
        TrimLeadingSpaces(text);
        return SetCellText(column, row, text);
    }
    // What SetCellText does with the text: a position outside the sheet
    // only sets the flag, and the text (never empty, and short) reads as
    // the number.
    if (!IsInSheet(column, row)) {
        DataOutOfRange = true;
        return true;
    }
    Modified();
    uint8_t code[kNumberConstantLength];
    return PutCellCode(column, row, code, BuildNumberConstant(shown, static_cast<uint8_t>(decimals), code)) !=
           PutOutcome::NoMemory;
}

NumberCellWriter::NumberCellWriter(int32_t column)
    : column_(column), textColumn_(column >= 0 && column < kSheetColumns && GetColumnType(column) == kColumnText)
{
}

bool NumberCellWriter::PutNumber(int32_t row, double value, int32_t decimals)
{
    // The row of names, a position outside the sheet and a store not made
    // take the setter's own way.
    if (row < 1 || !IsInSheet(column_, row) || !IsWorksheetStoreReady())
        return SetCellNumber(column_, row, value, decimals);
    const uint8_t d = decimals < 0 || decimals > 253 ? kAutomaticDecimalsByte : static_cast<uint8_t>(decimals);
    if (!Store(row, value, d)) return false;
    // SetCellNumber marks the document once the cell is stored.
    MarkModified();
    return true;
}

bool NumberCellWriter::PutAutomaticNumber(int32_t row, double value)
{
    double shown = 0;
    int32_t decimals = 0;
    if (!AutomaticShownNumber(value, shown, decimals)) decimals = -1;
    return PutShownAutomaticNumber(row, value, shown, decimals);
}

bool NumberCellWriter::PutShownAutomaticNumber(int32_t row, double value, double shown, int32_t decimals)
{
    if (row < 1 || textColumn_ || !IsInSheet(column_, row) || !IsWorksheetStoreReady() || decimals < 0)
        return SetCellAutomaticNumber(column_, row, value);
    // The text's way marks the document before the cell is stored.
    MarkModified();
    return Store(row, shown, static_cast<uint8_t>(decimals));
}

bool NumberCellWriter::TakesTypedNumber(int32_t row) const
{
    // IsInSheet (column_, row), written out: a field of an import asks it.
    return row >= 1 && row < kSheetRows && !textColumn_ && column_ >= 0 && column_ < kSheetColumns &&
           IsWorksheetStoreReady();
}

bool NumberCellWriter::PutTypedNumber(int32_t row, double value, uint8_t decimals)
{
    // The text's way marks the document before the cell is stored.
    MarkModified();
    return Store(row, value, decimals);
}

uint32_t NumberCellWriter::PutTypedNumbers(int32_t firstRow, uint32_t count, const double* values,
                                           const uint8_t* decimals)
{
    if (count == 0) return 0;
    if (count > static_cast<uint32_t>(kSlotBlockRows)) count = kSlotBlockRows;
    MarkModified();
    uint16_t attributes[kSlotBlockRows];
    RunAttributes(firstRow, count, attributes);
    CellNode* nodes[kSlotBlockRows];
    const uint32_t had = NewNumberNodes(count, values, decimals, attributes, nodes);
    const uint32_t placed = PlaceCellNodes(column_, firstRow, had, nodes);
    for (uint32_t k = placed; k < had; ++k) FreeCellNodeMemory(nodes[k], kNumberNodeSize);
    if (placed < count) CellsNotStored = true;
    return placed;
}

uint32_t NumberCellWriter::PutAsciiTexts(int32_t firstRow, uint32_t count, const char* const* texts,
                                         const uint32_t* lengths)
{
    if (count == 0) return 0;
    if (count > static_cast<uint32_t>(kSlotBlockRows)) count = kSlotBlockRows;
    uint16_t attributes[kSlotBlockRows];
    RunAttributes(firstRow, count, attributes);
    CellNode* nodes[kSlotBlockRows];
    const uint32_t had = NewAsciiTextConstantNodes(count, texts, lengths, attributes, nodes);
    const uint32_t placed = PlaceCellNodes(column_, firstRow, had, nodes);
    for (uint32_t k = placed; k < had; ++k) FreeCellNode(nodes[k]);
    if (placed < count) CellsNotStored = true;
    // PutText marks the document once a cell is stored.
    if (placed > 0) MarkModified();
    return placed;
}

// The attributes the nodes made for a run's rows take: the old nodes', a
// new cell's where there is none, without the mark of a reference's
// exclusion.
void NumberCellWriter::RunAttributes(int32_t firstRow, uint32_t count, uint16_t* attributes)
{
    CellNode** slots = SlotOf(firstRow);
    NewCellAttributesOfRun(column_, firstRow, count, attributes);
    if (slots != nullptr) {
        for (uint32_t k = 0; k < count; ++k)
            if (slots[k] != nullptr) attributes[k] = NodeAttributes(slots[k]);
    }
    for (uint32_t k = 0; k < count; ++k) attributes[k] &= static_cast<uint16_t>(~kAttrExcludedByReference);
}

void NumberCellWriter::MarkModified()
{
    if (modified_) return;
    Modified();
    modified_ = true;
}

// The node PutCellCode makes of the number constant, in the slot of the
// row, in PutCellCode's order (the node is made before a missing block of
// slots is); the block of rows is looked up only when the row leaves the
// last one.
uint8_t** NumberCellWriter::SlotOf(int32_t row)
{
    if (block_ != nullptr && static_cast<uint32_t>(row - blockFirstRow_) >= static_cast<uint32_t>(kSlotBlockRows))
        block_ = nullptr;
    CellNode** slot = nullptr;
    if (block_ != nullptr) {
        slot = &block_->slots[row - blockFirstRow_];
    } else if ((slot = CellSlot(column_, row)) != nullptr) {
        blockFirstRow_ = row & ~(kSlotBlockRows - 1);
        block_ = reinterpret_cast<CellSlotBlock*>(slot - (row - blockFirstRow_));
    }
    return slot;
}

// The attributes a node made for the row takes: the old node's, or a new
// cell's, without the mark of a reference's exclusion.
uint16_t NumberCellWriter::AttributesFor(int32_t row, const uint8_t* const* slot) const
{
    const CellNode* old = slot != nullptr ? *slot : nullptr;
    const uint16_t attributes = old != nullptr ? NodeAttributes(old) : NewCellAttributes(column_, row);
    return static_cast<uint16_t>(attributes & ~kAttrExcludedByReference);
}

// The node made for the row into its slot, the slot's block made where
// missing (after the node, as PutCellCode has it); false, the node freed,
// when memory runs out.
bool NumberCellWriter::Place(int32_t row, uint8_t** slot, uint8_t* node)
{
    if (node == nullptr) return NotStored();
    if (slot == nullptr) slot = EnsureCellSlot(column_, row);
    if (slot == nullptr || !ReplaceCellNode(column_, row, slot, node)) {
        FreeCellNode(node);
        return NotStored();
    }
    RaiseUsedExtent(column_, row);
    return true;
}

bool NumberCellWriter::Store(int32_t row, double value, uint8_t decimals)
{
    CellNode** slot = SlotOf(row);
    CellRecord record;
    record.stamp = kNumberNodeMarker;
    record.codeLength = decimals;
    record.cachedValue = value;
    record.attributes = AttributesFor(row, slot);
    // A number node holds no reference for the formula index to know of.
    return Place(row, slot, NewCellNode(record));
}

bool NumberCellWriter::TakesText(int32_t row) const
{
    return row >= 1 && row < kSheetRows && column_ >= 0 && column_ < kSheetColumns && IsWorksheetStoreReady();
}

// The node PutCellCode makes of the text constant, written straight; the
// document is marked once a cell is stored. A text constant holds no
// reference for the formula index to know of.
bool NumberCellWriter::PutText(int32_t row, WideView text)
{
    CellNode** slot = SlotOf(row);
    if (!Place(row, slot, NewTextConstantNode(AttributesFor(row, slot), text))) return false;
    MarkModified();
    return true;
}

bool TakesCellRecordRun(int32_t column, int32_t firstRow, uint32_t count, const uint8_t* code,
                        uint16_t codeLength)
{
    if (count == 0 || count > static_cast<uint32_t>(kSlotBlockRows) || code == nullptr || codeLength == 0) return false;
    const int32_t lastRow = firstRow + static_cast<int32_t>(count) - 1;
    if (firstRow < 1 || !IsInSheet(column, lastRow) || firstRow / kSlotBlockRows != lastRow / kSlotBlockRows ||
        !IsWorksheetStoreReady())
        return false;
    // What PutCellCode empties or refuses.
    if (code[0] == fc::kEmpty || codeLength > (code[0] == kTextConstant ? kTextConstantMax : kCellCodeMax)) return false;
    return code[0] != kNumberConstant || codeLength >= 10;
}

uint32_t PutCellRecordRun(int32_t column, int32_t firstRow, uint32_t count, const uint8_t* code,
                          uint16_t codeLength)
{
    // The record PutCellCode makes of the code.
    CellRecord record;
    record.cachedValue = 0.0;
    record.attributes = 0;
    record.cachedKind = kCachedNumber;
    record.cachedMatrix = nullptr;
    record.cachedComplex = {};
    record.resultGeneration = 0;
    if (code[0] == kNumberConstant) {
        record.stamp = kNumberNodeMarker;
        record.codeLength = code[1];
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(code[2 + i]) << (8 * i);
        record.cachedValue = std::bit_cast<double>(bits);
    } else {
        record.stamp = kStampNever;
        record.codeLength = codeLength;
        std::memcpy(record.code, code, codeLength);
    }
    CellNode** slots = CellSlot(column, firstRow);
    uint16_t attributes[kSlotBlockRows];
    NewCellAttributesOfRun(column, firstRow, count, attributes);
    if (slots != nullptr) {
        for (uint32_t k = 0; k < count; ++k)
            if (slots[k] != nullptr) attributes[k] = NodeAttributes(slots[k]);
    }
    CellNode* nodes[kSlotBlockRows];
    const uint32_t had = NewCellNodes(record, count, nodes);
    for (uint32_t k = 0; k < had; ++k)
        SetNodeAttributes(nodes[k], static_cast<uint16_t>(attributes[k] & ~kAttrExcludedByReference));
    const uint32_t placed = PlaceCellNodes(column, firstRow, had, nodes);
    for (uint32_t k = placed; k < had; ++k) FreeCellNode(nodes[k]);
    if (placed < count) CellsNotStored = true;
    if (placed > 0) Modified();
    return placed;
}

bool ReplaceNumberWithText(int32_t column, int32_t row, WideView text)
{
    const uint32_t n = text.length();
    if (row < 1 || !IsInSheet(column, row) || n == 0 || n > kCellTextMax) return false;
    CellNode** slot = CellSlot(column, row);
    if (slot == nullptr || *slot == nullptr || !IsNumberNode(*slot)) return false;
    // The node PutCellRecord makes of the text constant, written straight.
    CellNode* node = NewTextConstantNode(static_cast<uint16_t>(NodeAttributes(*slot) & ~kAttrExcludedByReference),
                                         WideView(text.data(), n));
    if (node == nullptr) return NotStored();
    // The cell was there, so the used extent holds it; a text constant
    // holds no reference for the formula index to know of.
    if (!ReplaceCellNode(column, row, slot, node)) {
        FreeCellNode(node);
        return NotStored();
    }
    Modified();
    return true;
}

namespace {

// The run's rows a slot block at a time: visit(slots, from, count) for
// each block's part of the run, slots nil where the block does not exist.
template <typename Run, typename Visit>
void ForEachPageOfRun(const Run& run, Visit visit)
{
    uint32_t from = 0;
    while (from < run.count) {
        const int32_t row = run.firstRow + static_cast<int32_t>(from);
        const uint32_t onBlock = static_cast<uint32_t>(kSlotBlockRows - (row & (kSlotBlockRows - 1)));
        const uint32_t count = run.count - from < onBlock ? run.count - from : onBlock;
        visit(CellSlot(run.column, row), from, count);
        from += count;
    }
}

// The run's place: false, with count 0, for a run of more than
// kCellRunLimit rows or one that is not wholly below row 0 in the sheet.
template <typename Run>
bool PlaceRun(Run& run, int32_t column, int32_t firstRow, uint32_t count)
{
    run.column = column;
    run.firstRow = firstRow;
    run.count = 0;
    if (count == 0 || count > kCellRunLimit || firstRow < 1 || !IsInSheet(column, firstRow) ||
        !IsInSheet(column, firstRow + static_cast<int32_t>(count) - 1))
        return false;
    run.count = count;
    return true;
}

} // namespace

bool ReadCellRun(int32_t column, int32_t firstRow, uint32_t count, CellRun& run)
{
    if (!PlaceRun(run, column, firstRow, count)) return false;
    ForEachPageOfRun(run, [&run](CellNode** slots, uint32_t from, uint32_t n) {
        if (slots != nullptr) {
            ReadSlotsIntoRun(slots, run, from, n);
            return;
        }
        for (uint32_t i = from; i < from + n; ++i) {
            run.kinds[i] = kRunCellEmpty;
            run.texts[i][0] = 0;
        }
    });
    return true;
}

bool ReadCellValueRun(int32_t column, int32_t firstRow, uint32_t count, CellValueRun& run)
{
    if (!PlaceRun(run, column, firstRow, count)) return false;
    ForEachPageOfRun(run, [&run](CellNode** slots, uint32_t from, uint32_t n) {
        if (slots != nullptr) {
            ReadSlotsIntoValueRun(slots, run, from, n);
            return;
        }
        std::fill_n(run.kinds + from, n, kRunCellEmpty);
    });
    return true;
}

bool ReadPlainRunText(const CellValueRun& run, uint32_t i, WCHAR (&units)[kCellTextCapacity], uint32_t& length)
{
    if (i >= run.count || run.kinds[i] != kRunCellText) return false;
    return ReadPlainTextNode(static_cast<const CellNode*>(run.cells[i]), units, length);
}

uint32_t ReplaceRunNumbersWithTexts(CellRun& run)
{
    if (run.count > kCellRunLimit) return 0;
    std::fill_n(run.replaced, run.count, false);
    if (run.count == 0 || run.firstRow < 1 || !IsInSheet(run.column, run.firstRow) ||
        !IsInSheet(run.column, run.firstRow + static_cast<int32_t>(run.count) - 1))
        return 0;
    uint32_t replaced = 0;
    ForEachPageOfRun(run, [&run, &replaced](CellNode** slots, uint32_t from, uint32_t n) {
        if (slots != nullptr) replaced += ReplaceSlotNumbersWithRunTexts(slots, run, from, n);
    });
    // The cells were there, so the used extent holds them; a text constant
    // holds no reference for the formula index to know of.
    if (replaced > 0) Modified();
    return replaced;
}

bool SetCellTextAnsi(int32_t column, int32_t row, AnsiView text)
{
    if (!IsInSheet(column, row)) {
        DataOutOfRange = true;
        return true;
    }
    // Converted whole (a UTF-16 text has no more units than the UTF-8 has
    // bytes), then cut without splitting a surrogate pair.
    const uint32_t bytes = text.length();
    std::u16string wide(bytes + 1, u'\0');
    Utf8ToWide(text, WideSpan(wide.data(), bytes + 1));
    uint32_t n = WideView(wide.data(), bytes + 1).length();
    if (n > kCellTextMax) {
        n = kCellTextMax;
        if (wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    }
    FixedString<kCellTextCapacity> cell;
    for (uint32_t i = 0; i < n; ++i) cell.units[i] = wide[i];
    cell.units[n] = 0;
    return SetCellText(column, row, cell);
}

bool StorePastedText(int32_t column, int32_t row, WideSpan text)
{
    bool done = true;
    if (!IsTextForACell(column, row, text, false, done)) return done;
    uint8_t code[kTextConstantMax] = {};
    uint16_t length = 0;
    bool ok = false;
    double value = TextToReal(1, text, ok);
    FixedString<kCellTextCapacity> plain;
    CopyString(plain, text);
    if (!ok && RemoveGroupingSymbols(plain)) value = TextToReal(1, plain, ok);
    if (ok) length = BuildNumberConstant(value, DecimalsOfNumberText(plain), code);
    else length = BuildTextConstant(text, code);
    return PutCellCode(column, row, code, length) != PutOutcome::NoMemory;
}

bool SetColumnName(int32_t column, WideView text)
{
    if (!IsInSheet(column, 0)) {
        DataOutOfRange = true;
        return true;
    }
    FixedString<kCellTextCapacity> name;
    const uint32_t skip = text.at(0) == u'"' || text.at(0) == u'\'' ? 1 : 0;
    CopyString(name, text.view().substr(skip));
    MakeValidColumnName(name);
    uint8_t code[kTextConstantMax];
    PutOutcome outcome = PutOutcome::Stored;
    if (name.length() == 0) {
        code[0] = fc::kEmpty;
        outcome = PutCellCode(column, 0, code, 1);
    } else {
        outcome = PutCellCode(column, 0, code, BuildTextConstant(name, code));
    }
    Modified();
    return outcome != PutOutcome::NoMemory;
}

bool ClearCell(int32_t column, int32_t row)
{
    if (!IsInSheet(column, row)) return true;
    // The old name is needed only where the variables list hears of it.
    const bool heading = row == 0 && !SuspendHeaderSync;
    NameString oldName;
    if (heading) ShownColumnName(column, oldName);
    CellNode** slot = CellSlot(column, row);
    if (slot != nullptr && *slot != nullptr) {
        if (!ReplaceCellNode(column, row, slot, nullptr)) return NotStored();
        Modified();
    }
    if (heading) DocumentHooks().SyncVariableWithColumn(oldName, column);
    return true;
}

bool SetCellAttributes(int32_t column, int32_t row, uint16_t word)
{
    if (!IsInSheet(column, row)) return true;
    word &= static_cast<uint16_t>(~kAttrExcludedByReference);
    CellNode* node = nullptr;
    if (FindCellNode(column, row, node)) {
        if (!NoteAttributeChange(column, row, node)) return NotStored();
        SetNodeAttributes(node, word);
        return true;
    }
    if (word == 0) return true;
    CellRecord record;
    InitCellRecord(column, row, record);
    record.attributes = word;
    return CreateCellNode(column, row, record) != nullptr || NotStored();
}

bool BeginCellOperation(HWND owner)
{
    CellsNotStored = false;
    if (OpenCellChangeSet()) return true;
    ShowOutOfMemoryError(owner);
    return false;
}

bool EndCellOperation(HWND owner, bool undoStepOpened)
{
    const bool whole = !CellsNotStored;
    CellsNotStored = false;
    if (whole) {
        KeepCellChanges();
        return true;
    }
    TakeBackCellChanges();
    if (undoStepOpened) UndoJournal().DropNewestUndoStep();
    ShowOutOfMemoryError(owner);
    return false;
}

bool ReadCellRecord(int32_t column, int32_t row, CellRecord& record, bool withColumnFormula)
{
    ClearCellRecord(record);
    CellNode* node = nullptr;
    if (FindCellNode(column, row, node)) {
        CopyCellNodeToRecord(node, record);
    } else if (withColumnFormula && row >= 1 && row <= LastUsedRow && IsRowUsed(row)) {
        InitCellRecord(column, row, record);
    } else {
        return false;
    }
    if (record.stamp == kNumberNodeMarker) {
        const uint8_t decimals = static_cast<uint8_t>(record.codeLength);
        record.codeLength = BuildNumberConstant(record.cachedValue, decimals, record.code);
        record.stamp = ChangeCounter;
        record.resultGeneration = ChangeGeneration;
        return true;
    }
    if (withColumnFormula && (record.codeLength == 0 || record.code[0] == fc::kEmpty)) {
        uint16_t length = 0;
        if (!GetColumnFormulaCode(column, record.code, length)) return false;
        record.codeLength = length;
        record.stamp = kStampNever;
        record.resultGeneration = 0;
        record.attributes |= kAttrFromColumnFormula;
    }
    return true;
}

bool ReadCellNumber(int32_t column, int32_t row, double& value, uint8_t& decimals)
{
    uint16_t attributes = 0;
    return ReadCellNumber(column, row, value, decimals, attributes);
}

bool ReadCellNumber(int32_t column, int32_t row, double& value, uint8_t& decimals, uint16_t& attributes)
{
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node) || !IsNumberNode(node)) return false;
    CellRecord record;
    record.codeLength = 0;
    CopyCellNodeToRecord(node, record);
    value = record.cachedValue;
    decimals = static_cast<uint8_t>(record.codeLength);
    attributes = record.attributes;
    return true;
}

void GetCellText(int32_t column, int32_t row, WideSpan text, uint16_t& attributes)
{
    attributes = 0;
    text.terminate(0);
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) return;
    CellRecord record;
    ClearCellRecord(record);
    CopyCellNodeToRecord(node, record);
    attributes = record.attributes;
    if (record.stamp == kNumberNodeMarker) {
        FormatReal(2, record.cachedValue, static_cast<uint8_t>(record.codeLength), text);
        return;
    }
    ListCellCode(column, row, record.codeLength, record.code, text);
}

bool GetCellAttributes(int32_t column, int32_t row, uint16_t& word)
{
    word = 0;
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) return false;
    word = NodeAttributes(node);
    return true;
}

bool IsCellEmpty(int32_t column, int32_t row)
{
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) return true;
    return !NodeHasContent(node);
}

bool IsCellResultCurrent(int32_t column, int32_t row)
{
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) return false;
    if (IsNumberNode(node)) return true;
    CellRecord record;
    ClearCellRecord(record);
    CopyCellNodeToRecord(node, record);
    return IsCachedResultCurrent(record);
}

bool IsRowExcluded(int32_t row)
{
    uint16_t word = 0;
    return GetRowAttributes(row, word) && (word & kAttrExcluded) != 0;
}

bool IsCellExcluded(int32_t column, int32_t row)
{
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) return IsRowExcluded(row);
    const uint16_t word = NodeAttributes(node);
    if (word & kAttrExcluded) return true;
    // Excluded through a reference counts only while that result is current.
    return (word & kAttrExcludedByReference) != 0 && !IsNumberNode(node) &&
           IsCellResultCurrent(column, row);
}

void SetCellExcluded(int32_t column, int32_t row, bool excluded)
{
    if (!IsInSheet(column, row)) return;
    CellNode* node = nullptr;
    if (!FindCellNode(column, row, node)) {
        if (excluded == IsRowExcluded(row)) return;
        CellRecord record;
        InitCellRecord(column, row, record);
        node = CreateCellNode(column, row, record);
        if (node == nullptr) {
            NotStored();
            return;
        }
    } else if (!NoteAttributeChange(column, row, node)) {
        NotStored();
        return;
    }
    uint16_t word = NodeAttributes(node);
    if (excluded) word |= kAttrExcluded;
    else word &= static_cast<uint16_t>(~kAttrExcluded);
    SetNodeAttributes(node, word);
    BumpChangeCounter();
    Modified();
}

void SetRowExcluded(int32_t row, bool excluded)
{
    if (row < 0 || row >= kSheetRows || !IsWorksheetStoreReady()) return;
    uint16_t word = 0;
    GetRowAttributes(row, word);
    if (excluded) word |= kAttrExcluded;
    else word &= static_cast<uint16_t>(~kAttrExcluded);
    SetRowAttributes(row, word);
    for (int32_t c = 0; c <= LastUsedColumn; ++c) SetCellExcluded(c, row, excluded);
    // Results read from this row are stale even where no cell exists.
    BumpChangeCounter();
    Modified();
}

void RecomputeRowExclusion()
{
    if (LastUsedRow <= 0 || LastUsedColumn < 0) return;
    UpdateUsedExtent();
    for (int32_t r = 1; r <= LastUsedRow; ++r) {
        bool any = false;
        bool all = true;
        for (int32_t c = 0; c <= LastUsedColumn; ++c) {
            CellNode* node = nullptr;
            if (!FindCellNode(c, r, node)) continue;
            any = true;
            if (!(NodeAttributes(node) & kAttrExcluded)) {
                all = false;
                break;
            }
        }
        uint16_t word = 0;
        GetRowAttributes(r, word);
        if (any && all) word |= kAttrExcluded;
        else word &= static_cast<uint16_t>(~kAttrExcluded);
        SetRowAttributes(r, word);
    }
}

void StoreCellResultNumber(int32_t column, int32_t row, uint8_t stamp, bool excluded, double value)
{
    CellNode* node = ExistingFullNode(column, row);
    if (node != nullptr) StoreNodeNumberResult(node, stamp, excluded, value);
}

void StoreCellResultMatrix(int32_t column, int32_t row, uint8_t stamp, bool excluded,
                           MatrixValue*& matrix)
{
    CellNode* node = ExistingFullNode(column, row);
    if (node == nullptr) return;
    StoreResult(node, stamp, excluded, kCachedMatrix, 0.0, matrix, {});
    matrix = nullptr;
}

void StoreCellResultComplex(int32_t column, int32_t row, uint8_t stamp, bool excluded,
                            ComplexNumber value)
{
    CellNode* node = ExistingFullNode(column, row);
    if (node != nullptr) StoreResult(node, stamp, excluded, kCachedComplex, 0.0, nullptr, value);
}

bool IsColumnNameReservedChar(WCHAR c)
{
    // The compiler's name terminators, and the full-width brackets even
    // where the compiler takes them as name characters.
    return IsIdentifierTerminator(c) || c == 0xFF08 || c == 0xFF09;
}

void MakeValidColumnName(WideSpan text)
{
    TrimSpaces(text);
    const uint32_t n = text.length();
    for (uint32_t i = 0; i < n; ++i)
        if (IsColumnNameReservedChar(text.at(i))) text.put(i, u'_');
}

namespace {

// The column names as lookups see them, kept between lookups: a filled
// formula compiles the same few names once per cell, and working out every
// column's shown name and comparing it through the collator cost more than
// the rest of the compiling. The cache checks itself on every lookup
// against the header cells (each column's row-0 node, its code byte for
// byte, and no column formula where the header is empty), so no writer of
// row 0 and no mover of columns has to remember it. It holds only headers
// whose shown name is their own text (text constants, empty cells); with
// any other header (a number shown in the locale's format, a formula) every
// lookup works the names out as before. Answers are kept per looked-up text
// for the collation locale they were found under.
struct HeaderCell {
    const CellNode* node;
    uint32_t offset; // of the code in gHeaderBytes
    uint16_t length;
    bool columnFormula;
};
struct NameAnswer {
    int32_t first; // the first two columns of that name, -1 for none
    int32_t second;
};
std::vector<HeaderCell> gHeaderCells;
std::vector<uint8_t> gHeaderBytes;
std::vector<std::u16string> gHeaderNames; // trimmed shown names
bool gHeadersCacheable = false;
uint32_t gHeaderLocale = 0;
std::unordered_map<std::u16string, NameAnswer> gNameAnswers;
std::u16string gNameKey;
constexpr size_t kMaxNameAnswers = 4096;

const uint8_t* NodeCode(const CellNode* node) { return node + kFullNodeHeader; }

// A header shown as the text it holds: nothing, an empty code or a text
// constant.
bool IsPlainHeader(const CellNode* node, bool columnFormula)
{
    if (node == nullptr) return !columnFormula;
    if (IsNumberNode(node)) return false;
    const uint16_t length = NodeCodeLength(node);
    if (length == 0) return true;
    const uint8_t first = NodeCode(node)[0];
    return first == kTextConstant || (length == 1 && first == fc::kEmpty);
}

int32_t HeaderColumnCount()
{
    return LastUsedColumn < kSheetColumns ? LastUsedColumn + 1 : kSheetColumns;
}

bool HeadersUnchanged()
{
    const int32_t n = HeaderColumnCount();
    if (n < 0 || static_cast<size_t>(n) != gHeaderCells.size()) return false;
    for (int32_t c = 0; c < n; ++c) {
        const HeaderCell& cell = gHeaderCells[static_cast<size_t>(c)];
        CellNode* node = nullptr;
        FindCellNode(c, 0, node);
        if (node != cell.node) return false;
        if (node == nullptr) {
            if (HasColumnFormula(c) != cell.columnFormula) return false;
            continue;
        }
        if (IsNumberNode(node) || NodeCodeLength(node) != cell.length) return false;
        if (cell.length != 0 &&
            std::memcmp(NodeCode(node), gHeaderBytes.data() + cell.offset, cell.length) != 0)
            return false;
    }
    return true;
}

void RebuildHeaderCache()
{
    gHeaderCells.clear();
    gHeaderBytes.clear();
    gHeaderNames.clear();
    gNameAnswers.clear();
    gHeadersCacheable = true;
    const int32_t n = HeaderColumnCount();
    for (int32_t c = 0; c < n; ++c) {
        CellNode* node = nullptr;
        FindCellNode(c, 0, node);
        HeaderCell cell{node, static_cast<uint32_t>(gHeaderBytes.size()), 0, false};
        if (node == nullptr) {
            cell.columnFormula = HasColumnFormula(c);
        } else if (!IsNumberNode(node)) {
            cell.length = NodeCodeLength(node);
            gHeaderBytes.insert(gHeaderBytes.end(), NodeCode(node), NodeCode(node) + cell.length);
        }
        if (!IsPlainHeader(node, cell.columnFormula)) gHeadersCacheable = false;
        gHeaderCells.push_back(cell);
        NameString shown;
        if (gHeadersCacheable) {
            ShownColumnName(c, shown);
            TrimLeadingSpaces(shown);
        }
        gHeaderNames.emplace_back(shown.view());
    }
}

// The lookup of every column's shown name, for headers the cache does not
// hold.
bool FindColumnByShownName(WideView name, int32_t skip, int32_t& column)
{
    for (int32_t c = 0; c <= LastUsedColumn && c < kSheetColumns; ++c) {
        if (c == skip) continue;
        NameString shown;
        ShownColumnName(c, shown);
        TrimLeadingSpaces(shown);
        if (shown.length() == 0) continue;
        if (StringsEqualNoCase(shown, name)) {
            column = c;
            return true;
        }
    }
    return false;
}

} // namespace

bool FindColumnByName(WideView name, int32_t& column)
{
    const int32_t skip = column;
    if (name.length() == 0) return false;
    const uint32_t locale = GetUserDefaultLCID();
    if (!HeadersUnchanged()) RebuildHeaderCache();
    if (!gHeadersCacheable) return FindColumnByShownName(name, skip, column);
    if (locale != gHeaderLocale) {
        gNameAnswers.clear();
        gHeaderLocale = locale;
    }
    gNameKey.assign(name.view());
    auto found = gNameAnswers.find(gNameKey);
    if (found == gNameAnswers.end()) {
        NameAnswer answer{-1, -1};
        for (size_t c = 0; c < gHeaderNames.size() && answer.second < 0; ++c) {
            const std::u16string& shown = gHeaderNames[c];
            if (shown.empty() || !StringsEqualNoCase(WideView(std::u16string_view(shown)), name))
                continue;
            if (answer.first < 0) answer.first = static_cast<int32_t>(c);
            else answer.second = static_cast<int32_t>(c);
        }
        if (gNameAnswers.size() >= kMaxNameAnswers) gNameAnswers.clear();
        found = gNameAnswers.emplace(gNameKey, answer).first;
    }
    const NameAnswer answer = found->second;
    const int32_t match = answer.first != skip ? answer.first : answer.second;
    if (match < 0) return false;
    column = match;
    return true;
}

bool FindColumnByHeaderText(WideView name, int32_t& column)
{
    if (name.length() == 0) return false;
    for (int32_t c = 0; c <= LastUsedColumn && c < kSheetColumns; ++c) {
        NameString header;
        uint16_t attributes = 0;
        GetCellText(c, 0, header, attributes);
        TrimLeadingSpaces(header);
        if (header.length() == 0) continue;
        if (StringsEqualNoCase(header, name)) {
            column = c;
            return true;
        }
    }
    return false;
}

bool ForEachCellRecord(CellRecordVisitor visit, void* context)
{
    CellRecord record;
    for (int32_t r = 0; r <= LastUsedRow; ++r) {
        if (!RowPassesExportSelection(r)) continue;
        for (int32_t c = 0; c <= LastUsedColumn; ++c) {
            if (!ReadCellRecord(c, r, record, false)) continue;
            if (!visit(context, c, r, record)) return false;
        }
    }
    return true;
}

bool ForEachSelectedCell(CellPositionVisitor visit, void* context)
{
    for (int32_t r = 0; r <= LastUsedRow; ++r) {
        if (!RowPassesExportSelection(r)) continue;
        for (int32_t c = 0; c <= LastUsedColumn; ++c) {
            CellNode* node = nullptr;
            if (!FindCellNode(c, r, node) && !HasColumnFormula(c)) continue;
            if (!visit(context, c, r)) return false;
        }
    }
    return true;
}

bool GetCaseLabel(int32_t row, WideSpan text)
{
    text.terminate(0);
    FixedString<kCellTextCapacity> expression;
    DocumentHooks().GetCaseIdentificationExpression(expression);
    if (expression.length() > 0) {
        uint8_t code[kFormulaCodeCapacity] = {};
        uint16_t length = 0;
        if (CompileFormula(0, -1, -1, expression, code, kFormulaCodeCapacity, length)) {
            const int32_t type = DocumentHooks().GetColumnTypeByName(expression);
            Evaluator().EvaluateToText(static_cast<uint8_t>(type), row, length, code, text);
            if (text.length() > 0) return true;
        }
    }
    LoadUiString(kCaseLabelString, text);
    NameString number;
    IntegerToText(row, number);
    AppendString(text, number);
    return false;
}

void ShowCaseInDataWindow(int32_t row, WideView columnName)
{
    int32_t column = -1;
    if (!FindColumnByName(columnName, column)) column = 0;
    DocumentHooks().ShowDataWindow();
    SendToActiveMdiChild(kMessageShowCase, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

int32_t ParseEnteredValue(int32_t column, int32_t row, WideSpan text, double& value)
{
    value = 0.0;
    if (column > -1 && row > -1) {
        uint16_t attributes = 0;
        GetCellText(column, row, text, attributes);
        if (text.length() > 0 && Evaluator().RecalculateCell(false, column, row, value))
            return kEnteredNumber;
    }
    if (text.length() == 0) return kEnteredNothing;
    bool ok = false;
    const double number = TextToReal(0, text, ok);
    if (ok) {
        value = number;
        return kEnteredNumber;
    }
    if (text.length() == 1) {
        const WCHAR c = text.at(0);
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            value = c;
            return kEnteredLetter;
        }
    }
    const double serial = TextToDate(text);
    if (DateResultOk) {
        value = serial;
        return kEnteredDate;
    }
    value = 0.0;
    return kEnteredNothing;
}

void AddWorksheetCompilerServices(FormulaCompilerServices& services)
{
    services.GetColumnType = CompilerColumnType;
    services.FindColumnByName = CompilerFindColumn;
    services.CleanVariableName = MakeValidColumnName;
}

FormulaSheetServices WorksheetSheetServices()
{
    return {CompilerColumnType, ColumnHeading, CurrentChangeGeneration};
}
