#include "app/io/import_stage.h"

#include "app/base/code_page.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/document/document_save.h"
#include "app/document/variables_list.h"
#include "app/formula/script_calls.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/worksheet_store.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Error code of the message that data beyond the sheet were left out.

enum class StagedKind : uint8_t {
    Number,
    ImportedText,
    CellEntry,
    ColumnWidth,
    ColumnDecimals,
    ColumnAlignment,
    ColumnType,
    DefaultWidth,
    DefaultDecimals,
    VariableLabel,
    ValueLabel,
    DocumentTitle,
};

// One staged item. Cell texts lie in the stage's text pool (offset and
// length); the labels and the title, which are few, in its label list.
struct StagedItem {
    int32_t column;
    int32_t row;
    union {
        double number;
        uint64_t offset; // into the text pool, or the index of a label
    };
    int32_t extra; // decimals, a text's length, a column property
    StagedKind kind;
};

struct StagedLabel {
    std::u16string name;
    std::u16string text;
    std::u16string label;
    double value = 0;
};

// The test hook: allocations left before the stage's memory runs out; -1
// for never.
int64_t g_allocationsLeft = -1;

bool AllocationRefused()
{
    if (g_allocationsLeft < 0) return false;
    if (g_allocationsLeft == 0) return true;
    --g_allocationsLeft;
    return false;
}

// The cut of a cell text: at most 263 units, never between the two halves
// of a surrogate pair.
uint32_t CellTextLength(WideView text)
{
    uint32_t n = text.length();
    if (n > kCellTextMax) {
        n = kCellTextMax;
        const WCHAR last = text.at(n - 1);
        if (last >= 0xD800 && last <= 0xDBFF) --n;
    }
    return n;
}

void CopyCellText(FixedString<kCellTextCapacity>& cell, const WCHAR* units, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) cell.units[i] = units[i];
    cell.units[length] = 0;
}

bool PutTextConstant(int32_t column, int32_t row, WideView text)
{
    // BuildTextConstant writes every byte of the code it gives, and the code
    // is a cell's text constant, so only memory can refuse it.
    uint8_t code[kTextConstantMax];
    return PutCellRecord(column, row, code, BuildTextConstant(text, code));
}

// A list that grows a chunk at a time: what is in it never moves, and a
// large import neither copies it as it grows nor holds twice its size.
// Element i is at chunk i >> kShift.
template <typename T, uint32_t kShift>
struct ChunkedList {
    static constexpr size_t kChunk = size_t(1) << kShift;
    std::vector<std::unique_ptr<T[]>> chunks;
    size_t size = 0; // the place of the next element

    T& operator[](size_t i) { return chunks[i >> kShift][i & (kChunk - 1)]; }
    const T& operator[](size_t i) const { return chunks[i >> kShift][i & (kChunk - 1)]; }
    // The count elements from at; none for an empty run, whose place may lie
    // past the last chunk.
    const T* Run(size_t at, size_t count) const { return count == 0 ? nullptr : &(*this)[at]; }
    // Where count elements (at most a chunk's) go one after another at the
    // end: a run that would cross into the next chunk starts there.
    size_t RunStart(size_t count) const
    {
        return (size & (kChunk - 1)) + count > kChunk ? (size | (kChunk - 1)) + 1 : size;
    }
    bool HasRoom(size_t count) const { return RunStart(count) + count <= chunks.size() * kChunk; }
    // Appends count elements, for which there is room.
    template <typename Unit>
    size_t Append(const Unit* from, size_t count)
    {
        const size_t at = RunStart(count);
        if (count == 0) return at;
        T* to = &(*this)[at];
        for (size_t k = 0; k < count; ++k) to[k] = static_cast<T>(from[k]);
        size = at + count;
        return at;
    }
};

} // namespace

struct ImportStage {
    // Items in their order (never a gap among them); the units of the cell
    // texts, each text in one chunk.
    ChunkedList<StagedItem, 16> items;
    ChunkedList<WCHAR, 19> texts;
    std::vector<StagedLabel> labels;
    bool spoilt = false;  // memory ran out: the commit is refused
    bool outside = false; // a cell lay outside the sheet
};

namespace {

// Memory that could not be had spoils the stage; the message is shown
// once.
bool Spoil(ImportStage* stage)
{
    if (!stage->spoilt) ShowOutOfMemoryError(ImportOwnerWindow());
    stage->spoilt = true;
    return false;
}

// Room for count more elements in one run at the list's end.
template <typename T, uint32_t kShift>
bool Grow(ImportStage* stage, ChunkedList<T, kShift>& list, size_t count)
{
    if (list.HasRoom(count)) return true;
    if (AllocationRefused()) return Spoil(stage);
    std::unique_ptr<T[]> chunk(new (std::nothrow) T[ChunkedList<T, kShift>::kChunk]);
    if (!chunk) return Spoil(stage);
    try {
        list.chunks.push_back(std::move(chunk));
    } catch (const std::bad_alloc&) {
        return Spoil(stage);
    }
    return true;
}

template <typename T>
bool Grow(ImportStage* stage, std::vector<T>& list, size_t more)
{
    if (list.size() + more <= list.capacity()) return true;
    if (AllocationRefused()) return Spoil(stage);
    try {
        list.reserve(list.size() + (list.size() > more ? list.size() : more));
    } catch (const std::bad_alloc&) {
        return Spoil(stage);
    }
    return true;
}

bool AddItem(ImportStage* stage, const StagedItem& item)
{
    if (stage == nullptr || stage->spoilt) return false;
    if (!Grow(stage, stage->items, 1)) return false;
    stage->items.Append(&item, 1);
    return true;
}

StagedItem CellItem(StagedKind kind, int32_t column, int32_t row)
{
    StagedItem item{};
    item.kind = kind;
    item.column = column;
    item.row = row;
    return item;
}

StagedItem ColumnItem(StagedKind kind, int32_t column, int32_t value)
{
    StagedItem item = CellItem(kind, column, 0);
    item.extra = value;
    return item;
}

// A cell text of length units (already cut to a cell's) into the pool and
// its item; a cell outside the sheet is only remembered.
template <typename Unit>
bool AddCellUnits(ImportStage* stage, StagedKind kind, int32_t column, int32_t row, const Unit* units,
                  uint32_t length)
{
    if (stage == nullptr || stage->spoilt) return false;
    if (!IsInSheet(column, row)) {
        stage->outside = true;
        return true;
    }
    if (!Grow(stage, stage->texts, length) || !Grow(stage, stage->items, 1)) return false;
    StagedItem item = CellItem(kind, column, row);
    item.offset = stage->texts.Append(units, length);
    item.extra = static_cast<int32_t>(length);
    stage->items.Append(&item, 1);
    return true;
}

bool AddCellText(ImportStage* stage, StagedKind kind, int32_t column, int32_t row, WideView text)
{
    return AddCellUnits(stage, kind, column, row, text.data(), CellTextLength(text));
}

bool AddLabel(ImportStage* stage, StagedKind kind, StagedLabel&& label)
{
    if (stage == nullptr || stage->spoilt) return false;
    if (!Grow(stage, stage->labels, 1) || !Grow(stage, stage->items, 1)) return false;
    StagedItem item = CellItem(kind, 0, 0);
    item.offset = stage->labels.size();
    stage->labels.push_back(std::move(label));
    stage->items.Append(&item, 1);
    return true;
}

std::u16string Owned(WideView text)
{
    return std::u16string(text.view());
}

void ApplyValueLabel(const StagedLabel& staged)
{
    const WideView name(staged.name);
    ListEntry* entry = FindVariable(name);
    if (entry == nullptr) {
        AddVariableOrFilter(kVariablesList, name);
        entry = FindVariable(name);
    }
    const bool textCode = !staged.text.empty();
    SetValueLabel(entry, textCode ? kTextCodeValue : staged.value, WideView(staged.text),
                  WideView(staged.label));
}

// The items that go into the sheet itself: cells, column properties and
// the defaults. False when a cell could not be stored.
bool IsSheetItem(StagedKind kind)
{
    return kind != StagedKind::VariableLabel && kind != StagedKind::ValueLabel && kind != StagedKind::DocumentTitle;
}

bool ApplySheetItem(const ImportStage& stage, const StagedItem& item)
{
    switch (item.kind) {
    case StagedKind::Number: return SetCellNumber(item.column, item.row, item.number, item.extra);
    case StagedKind::ImportedText:
    case StagedKind::CellEntry: {
        FixedString<kCellTextCapacity> cell;
        CopyCellText(cell, stage.texts.Run(item.offset, static_cast<uint32_t>(item.extra)), static_cast<uint32_t>(item.extra));
        if (item.kind == StagedKind::ImportedText) return EnterImportedText(item.column, item.row, cell);
        return SetCellText(item.column, item.row, cell);
    }
    case StagedKind::ColumnWidth: SetColumnWidth(item.column, static_cast<int16_t>(item.extra)); break;
    case StagedKind::ColumnDecimals: SetColumnDecimals(item.column, static_cast<int8_t>(item.extra)); break;
    case StagedKind::ColumnAlignment:
        SetColumnAlignment(item.column, static_cast<uint8_t>(item.extra));
        break;
    case StagedKind::ColumnType: SetColumnType(item.column, static_cast<uint8_t>(item.extra)); break;
    case StagedKind::DefaultWidth: StoreDefaultColumnWidth = static_cast<int16_t>(item.extra); break;
    case StagedKind::DefaultDecimals: StoreDefaultDecimals = static_cast<int8_t>(item.extra); break;
    default: break;
    }
    return true;
}

void ApplyDocumentItem(const ImportStage& stage, const StagedItem& item)
{
    switch (item.kind) {
    case StagedKind::VariableLabel: {
        const StagedLabel& staged = stage.labels[item.offset];
        SetVariableOrFilterLabel(kVariablesList, WideView(staged.name), WideView(staged.label), -1);
        break;
    }
    case StagedKind::ValueLabel: ApplyValueLabel(stage.labels[item.offset]); break;
    case StagedKind::DocumentTitle: NoteDocumentTitle(WideView(stage.labels[item.offset].label)); break;
    default: break;
    }
}

// Whether the number parser could read the text as a number at all: it
// reads nothing but blanks, signs, digits, the decimal symbol and an
// exponent's letter (or a digit or minus sign of the forms it takes for
// those), so a text with any other unit is a text without asking it.
template <typename Unit>
bool MayReadAsNumber(const Unit* units, uint32_t length)
{
    const WCHAR decimal = NumberFormat.DecimalSymbol;
    for (uint32_t i = 0; i < length; ++i) {
        const WCHAR c = static_cast<WCHAR>(units[i]);
        if ((c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'+' || c == u'E' || c == u'e' ||
            c == decimal || c >= 0x80)
            continue;
        return false;
    }
    return true;
}


// A text that EnterImportedText stores as it stands, never as a number nor
// as a quoted text: one in a text column, or one that cannot read as a
// number and opens no quote.
template <typename Unit>
bool EntersAsItStands(int32_t column, const Unit* units, uint32_t length)
{
    if (length == 0) return false;
    if (GetColumnType(column) == kColumnText) return true;
    return units[0] != u'"' && units[0] != u'\'' && !MayReadAsNumber(units, length);
}

// The staged imported texts go into the new sheet as the text import's
// direct pass enters its fields: a plain number through its column's
// writer, kept back in runs of rows, anything else through
// EnterImportedText. A column's kept numbers are stored before any other
// cell of it, so each column gets its cells in their staged order; any
// other item stores every run first and lets the writers go.
class StagedTextEntry {
public:
    bool Enter(const ImportStage& stage, const StagedItem& item)
    {
        // The text as far as its terminator, as the cell text ApplySheetItem
        // copies it into reads; the units behind need no clearing.
        WCHAR cell[kCellTextCapacity];
        const uint32_t length = static_cast<uint32_t>(item.extra);
        std::copy_n(stage.texts.Run(item.offset, length), length, cell);
        cell[length] = 0;
        const WideView text(cell, length + 1);
        Column* column = item.row >= 1 && IsInSheet(item.column, item.row) ? ColumnOf(item.column) : nullptr;
        if (column == nullptr) return EnterImportedText(item.column, item.row, text);
        double value = 0;
        uint8_t decimals = 0;
        if (ReadPlainNumber(text.data(), text.length(), NumberFormat.DecimalSymbol, value, decimals) &&
            column->Writer.TakesTypedNumber(item.row)) {
            column->Run.Keep(column->Writer, item.row, value, decimals);
            return true;
        }
        column->Run.Store(column->Writer);
        const uint32_t n = text.length();
        if (column->Writer.TakesText(item.row) && EntersAsItStands(item.column, cell, n))
            return column->Writer.PutText(item.row, WideView(cell, n));
        return EnterImportedText(item.column, item.row, text, &column->Writer);
    }

    void Finish()
    {
        for (const int32_t c : used_) {
            columns_[c]->Run.Store(columns_[c]->Writer);
            columns_[c].reset();
        }
        used_.clear();
    }

    ~StagedTextEntry() { Finish(); }

private:
    struct Column {
        explicit Column(int32_t column) : Writer(column) {}
        NumberCellWriter Writer;
        ImportedNumberRun Run;
    };

    // The column's writer, made at its first cell; null, the cell taking
    // the plain way, where memory is short.
    Column* ColumnOf(int32_t column)
    {
        if (columns_.empty()) {
            try {
                columns_.resize(kSheetColumns);
                used_.reserve(kSheetColumns);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        std::unique_ptr<Column>& slot = columns_[column];
        if (!slot) {
            slot.reset(new (std::nothrow) Column(column));
            if (!slot) return nullptr;
            used_.push_back(column);
        }
        return slot.get();
    }

    std::vector<std::unique_ptr<Column>> columns_;
    std::vector<int32_t> used_;
};

// What goes with the old document when the new sheet takes its place.
void ClearDocumentForImport()
{
    CloseDocumentFile();
    ClearWorksheet(true);
}

// The headings of the new sheet enter the variables list, as a heading
// stored in row 0 does (they were stored while the list was still the old
// document's).
void SyncHeadings() { SyncVariablesWithColumns(LastUsedColumn); }

bool HasTitle(const ImportStage& stage)
{
    for (size_t i = 0; i < stage.items.size; ++i)
        if (stage.items[i].kind == StagedKind::DocumentTitle) return true;
    return false;
}

} // namespace

void FailImportStageAllocations(int32_t after)
{
    g_allocationsLeft = after;
}

ImportStage* CreateImportStage()
{
    ImportStage* stage = AllocationRefused() ? nullptr : new (std::nothrow) ImportStage;
    if (stage == nullptr) ShowOutOfMemoryError(ImportOwnerWindow());
    return stage;
}

void DiscardImportStage(ImportStage*& stage)
{
    delete stage;
    stage = nullptr;
}

bool StageNumber(ImportStage* stage, int32_t column, int32_t row, double value, int32_t decimals)
{
    if (stage != nullptr && !stage->spoilt && !IsInSheet(column, row)) {
        stage->outside = true;
        return true;
    }
    StagedItem item = CellItem(StagedKind::Number, column, row);
    item.number = value;
    item.extra = decimals;
    return AddItem(stage, item);
}

bool StageImportedText(ImportStage* stage, int32_t column, int32_t row, WideView text)
{
    return AddCellText(stage, StagedKind::ImportedText, column, row, text);
}

bool StageImportedTextUtf8(ImportStage* stage, int32_t column, int32_t row, AnsiView text)
{
    if (stage == nullptr || stage->spoilt) return false;
    // A UTF-16 text has no more units than its UTF-8 has bytes; only the
    // first 263 characters are kept, so 4 bytes each is enough to read.
    uint32_t bytes = text.length();
    constexpr uint32_t kMostBytes = kCellTextMax * 4;
    if (bytes > kMostBytes) bytes = kMostBytes;
    // ASCII, most of any data file, is a unit a byte.
    const uint8_t* ascii = reinterpret_cast<const uint8_t*>(text.data());
    uint32_t n = 0;
    while (n < bytes && ascii[n] < 0x80) ++n;
    if (n == bytes) {
        return AddCellUnits(stage, StagedKind::ImportedText, column, row, ascii,
                            std::min<uint32_t>(n, kCellTextMax));
    }
    WCHAR wide[kMostBytes + 1];
    Utf8ToWide(AnsiView(text.data(), bytes), WideSpan(wide));
    return AddCellText(stage, StagedKind::ImportedText, column, row, WideView(wide));
}

bool StageCellEntry(ImportStage* stage, int32_t column, int32_t row, WideView text)
{
    return AddCellText(stage, StagedKind::CellEntry, column, row, text);
}

bool StageColumnWidth(ImportStage* stage, int32_t column, int16_t width)
{
    if (column < 0 || column >= kSheetColumns) return stage != nullptr && !stage->spoilt;
    return AddItem(stage, ColumnItem(StagedKind::ColumnWidth, column, width));
}

bool StageColumnDecimals(ImportStage* stage, int32_t column, int8_t decimals)
{
    if (column < 0 || column >= kSheetColumns) return stage != nullptr && !stage->spoilt;
    return AddItem(stage, ColumnItem(StagedKind::ColumnDecimals, column, decimals));
}

bool StageColumnAlignment(ImportStage* stage, int32_t column, uint8_t alignment)
{
    if (column < 0 || column >= kSheetColumns) return stage != nullptr && !stage->spoilt;
    return AddItem(stage, ColumnItem(StagedKind::ColumnAlignment, column, alignment));
}

bool StageColumnType(ImportStage* stage, int32_t column, uint8_t type)
{
    if (column < 0 || column >= kSheetColumns) return stage != nullptr && !stage->spoilt;
    return AddItem(stage, ColumnItem(StagedKind::ColumnType, column, type));
}

bool StageDefaultWidth(ImportStage* stage, int16_t width)
{
    return AddItem(stage, ColumnItem(StagedKind::DefaultWidth, 0, width));
}

bool StageDefaultDecimals(ImportStage* stage, int8_t decimals)
{
    return AddItem(stage, ColumnItem(StagedKind::DefaultDecimals, 0, decimals));
}

bool StageVariableLabel(ImportStage* stage, WideView name, WideView label)
{
    if (stage == nullptr || stage->spoilt) return false;
    StagedLabel staged;
    try {
        staged.name = Owned(name);
        staged.label = Owned(label);
    } catch (const std::bad_alloc&) {
        return Spoil(stage);
    }
    return AddLabel(stage, StagedKind::VariableLabel, std::move(staged));
}

bool StageValueLabel(ImportStage* stage, WideView name, double value, WideView text, WideView label)
{
    if (stage == nullptr || stage->spoilt) return false;
    StagedLabel staged;
    try {
        staged.name = Owned(name);
        staged.text = Owned(text);
        staged.label = Owned(label);
    } catch (const std::bad_alloc&) {
        return Spoil(stage);
    }
    staged.value = value;
    return AddLabel(stage, StagedKind::ValueLabel, std::move(staged));
}

bool StageDocumentTitle(ImportStage* stage, WideView title)
{
    if (stage == nullptr || stage->spoilt) return false;
    StagedLabel staged;
    try {
        staged.label = Owned(title);
    } catch (const std::bad_alloc&) {
        return Spoil(stage);
    }
    return AddLabel(stage, StagedKind::DocumentTitle, std::move(staged));
}

uint32_t CountStagedItems(const ImportStage* stage)
{
    return stage != nullptr ? static_cast<uint32_t>(stage->items.size) : 0;
}

bool StageHadCellsOutsideSheet(const ImportStage* stage)
{
    return stage != nullptr && stage->outside;
}

bool CommitImportStage(ImportStage*& stage, WideView sourcePath, ImportDirectPass pass, void* context)
{
    // Every question that can refuse is asked before the document goes.
    if (stage == nullptr || stage->spoilt || !CanNoteImport(HasTitle(*stage))) {
        DiscardImportStage(stage);
        return false;
    }
    // The file's cells go into a sheet of their own while the document
    // stays; only a sheet that took every cell takes the document's place.
    // A file's cells never run the document's scripts unasked, and no cell
    // of it may be evaluated before the trust is gone.
    const bool trusted = DocumentScriptsTrusted();
    SetDocumentScriptsTrusted(false);
    WorksheetSetAside* document = BeginSheetReplacement();
    if (document == nullptr) {
        SetDocumentScriptsTrusted(trusted);
        DiscardImportStage(stage);
        ShowOutOfMemoryError(ImportOwnerWindow());
        return false;
    }
    const bool headerSync = SuspendHeaderSync;
    SuspendHeaderSync = true;
    DataOutOfRange = false;
    CellsNotStored = false;
    bool whole = true;
    {
        StagedTextEntry texts;
        for (size_t i = 0; i < stage->items.size; ++i) {
            const StagedItem& item = stage->items[i];
            if (!IsSheetItem(item.kind)) continue;
            if (item.kind == StagedKind::ImportedText) {
                whole = texts.Enter(*stage, item);
            } else {
                texts.Finish();
                whole = ApplySheetItem(*stage, item);
            }
            if (!whole) break;
        }
        texts.Finish();
    }
    if (whole && pass != nullptr) pass(context);
    whole = whole && !CellsNotStored;
    CellsNotStored = false;
    SuspendHeaderSync = headerSync;
    if (!whole) {
        AbandonSheetReplacement(document);
        SetDocumentScriptsTrusted(trusted);
        DiscardImportStage(stage);
        ShowOutOfMemoryError(ImportOwnerWindow());
        return false;
    }
    const bool outside = stage->outside || DataOutOfRange;
    CompleteSheetReplacement(document, ClearDocumentForImport);
    SetDocumentScriptsTrusted(false);
    SyncHeadings();
    for (size_t i = 0; i < stage->items.size; ++i)
        if (!IsSheetItem(stage->items[i].kind)) ApplyDocumentItem(*stage, stage->items[i]);
    NoteImportedFromFile(sourcePath);
    SetDocumentScriptsTrusted(false);
    DiscardImportStage(stage);
    if (outside) ShowErrorMessage(ImportOwnerWindow(), kBeyondSheetMessage);
    return true;
}


bool EnterImportedText(int32_t column, int32_t row, WideView text, NumberCellWriter* writer)
{
    if (!IsInSheet(column, row)) {
        DataOutOfRange = true;
        return true;
    }
    // Every reader of the cell's text stops at its terminator: the units
    // behind it need no clearing, one entry per imported field.
    WCHAR cell[kCellTextCapacity];
    const uint32_t length = CellTextLength(text);
    for (uint32_t i = 0; i < length; ++i) cell[i] = text.data()[i];
    cell[length] = 0;
    if (length == 0) return ClearCell(column, row);
    // Headings keep the rule every heading follows; numbers are counted
    // as typed ones are.
    if (row == 0) return SetCellText(column, row, WideSpan(cell));
    if (GetColumnType(column) != kColumnText) {
        bool ok = false;
        const double value = MayReadAsNumber(cell, length) ? TextToReal(1, WideView(cell), ok) : 0.0;
        if (ok) return SetCellNumberText(column, row, WideSpan(cell), value);
        const WCHAR quote = cell[0];
        if (quote == u'"' || quote == u'\'') {
            uint32_t end = 1;
            while (end < length && cell[end] != quote) ++end;
            if (end == 1) return ClearCell(column, row);
            const WideView quoted(cell + 1, end - 1);
            return writer != nullptr && writer->TakesText(row) ? writer->PutText(row, quoted)
                                                                : PutTextConstant(column, row, quoted);
        }
    }
    const WideView whole(cell);
    return writer != nullptr && writer->TakesText(row) ? writer->PutText(row, whole)
                                                        : PutTextConstant(column, row, whole);
}

bool EnterImportedAsciiText(int32_t column, int32_t row, const char* text, uint32_t length,
                            NumberCellWriter& writer)
{
    const uint32_t n = std::min(length, kCellTextMax);
    WCHAR wide[kCellTextCapacity];
    for (uint32_t i = 0; i < n; ++i) wide[i] = static_cast<uint8_t>(text[i]);
    if (writer.TakesText(row) && EntersAsItStands(column, wide, n)) return writer.PutText(row, WideView(wide, n));
    return EnterImportedText(column, row, WideView(wide, n), &writer);
}

bool ImportedTextRun::Enter(int32_t column, int32_t row, const char* text, uint32_t length,
                            NumberCellWriter& writer)
{
    const uint32_t n = std::min(length, kCellTextMax);
    if (!writer.TakesText(row) || !EntersAsItStands(column, text, n))
        return EnterImportedAsciiText(column, row, text, length, writer);
    if (Count > 0 && row != FirstRow + static_cast<int32_t>(Count)) Store(writer);
    if (Count == 0) {
        FirstRow = row;
        Bytes.clear();
    }
    Starts[Count] = static_cast<uint32_t>(Bytes.size());
    Lengths[Count++] = n;
    Bytes.append(text, n);
    if (((row + 1) & (kCellSlotBlockRows - 1)) == 0) Store(writer);
    return true;
}

void ImportedTextRun::Store(NumberCellWriter& writer)
{
    if (Count == 0) return;
    const char* texts[kImportedNumberRunRows];
    for (uint32_t k = 0; k < Count; ++k) texts[k] = Bytes.data() + Starts[k];
    writer.PutAsciiTexts(FirstRow, Count, texts, Lengths);
    Count = 0;
}

static_assert(kImportedNumberRunRows == static_cast<uint32_t>(kCellSlotBlockRows));

void ImportedNumberRun::Store(NumberCellWriter& writer)
{
    if (Count > 0) writer.PutTypedNumbers(FirstRow, Count, Values, Decimals);
    Count = 0;
}

void ImportedNumberRun::Keep(NumberCellWriter& writer, int32_t row, double value, uint8_t decimals)
{
    if (Count > 0 && row != FirstRow + static_cast<int32_t>(Count)) Store(writer);
    if (Count == 0) FirstRow = row;
    Values[Count] = value;
    Decimals[Count++] = decimals;
    if (((row + 1) & (kCellSlotBlockRows - 1)) == 0) Store(writer);
}
