/*
 * Keeps two doubly linked lists of named entries, the variables and the filters, and composes
 * titles from their labels. Lookups walk a list ignoring case and take the first match. Code that
 * adds, removes or renames entries drops the cached column order, which the next column-order walk
 * builds again from the worksheet's headers. MarkModified flags the document except while one is
 * being read, and during that time names are added without a check for duplicates. A walk over the
 * names keeps its position in the list itself, so two walks of one list cannot be interleaved.
 */
#include "app/document/variables_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/string_compare.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/modified_flags.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "lang/document_ids.h"
#include "platform/dialog.h"

namespace {

constexpr uint32_t kTitleFilterJoin = IDS_TITLE_FILTER_JOIN;
constexpr uint32_t kTitleLogSuffix = IDS_TITLE_LOG_SUFFIX;
// The question before the header row is added to a list that holds names.
// Value texts of NextValueLabel: up to 9 decimals, trailing zeros removed.
constexpr int32_t kValueTextDecimals = 9;

// The list owns its entries through first. columnOrder owns only its array; the pointers in it are
// borrowed. cursor is the position of a walk along the links, orderIndex that of a walk in column
// order.
struct NameList {
    ListEntry* first;
    ListEntry* cursor;
    // The variables in column order, cached; none until built.
    ListEntry** columnOrder;
    uint32_t columnOrderCount;
    uint32_t orderIndex;
};

// Index 0 holds the variables and index 1 the filters. Code that concerns variables alone uses
// g_lists[0] directly.
NameList g_lists[2] = {};
const uint8_t* g_listAlphabetically = nullptr;

// Null for an unknown kind; callers test for it before they use the list.
NameList* ListOf(int32_t kind)
{
    if (kind == kVariablesList) return &g_lists[0];
    if (kind == kFiltersList) return &g_lists[1];
    return nullptr;
}

// A change of what the lists hold, while no document is read into them.
void MarkModified()
{
    if (!DocumentLoading) SetDocumentModified(true);
}

// Needed after every change of links or names: the array would otherwise keep pointers to freed
// entries or an outdated order. A column-order walk in progress ends, since it finds no array at
// its next step.
void DropColumnOrder(NameList& list)
{
    delete[] list.columnOrder;
    list.columnOrder = nullptr;
    list.columnOrderCount = 0;
    list.orderIndex = 0;
}

// Resetting to an empty text makes a second call harmless, as deleting null does nothing.
void FreeText(HeapText& text)
{
    delete[] text.units;
    text = HeapText{};
}

// text := a copy cut at capacity - 1 characters; none when empty. False
// when the copy cannot be made (text is left as it was).
bool AssignText(HeapText& text, WideView source, uint32_t maxLength = kNameLength)
{
    uint32_t length = source.length();
    if (length > maxLength) length = maxLength;
    if (length == 0) {
        FreeText(text);
        return true;
    }
    WCHAR* units = new (std::nothrow) WCHAR[length + 1];
    if (!units) return false;
    std::memcpy(units, source.data(), length * sizeof(WCHAR));
    units[length] = 0;
    // The old text goes only after the copy is complete, so source may be a view of text itself.
    FreeText(text);
    text = HeapText{units, length};
    return true;
}

// An exact comparison, case included, so a change from "dose" to "Dose" counts as a change.
bool SameText(const HeapText& text, WideView other)
{
    return TextOf(text).view() == other.view();
}

// The name as the lists keep it: leading spaces removed (both ends when
// asked), at most 263 characters.
NameString Trimmed(WideView name, bool bothEnds)
{
    NameString trimmed;
    CopyString(trimmed, name);
    if (bothEnds) TrimSpaces(trimmed);
    else TrimLeadingSpaces(trimmed);
    return trimmed;
}

// Of several entries with the same name the first in list order is found. An empty name finds
// nothing, and entries without a name, as PushListEntry makes them, are passed over.
ListEntry* FindEntry(int32_t kind, WideView name)
{
    NameList* list = ListOf(kind);
    if (!list || name.length() == 0) return nullptr;
    for (ListEntry* e = list->first; e; e = e->next)
        if (e->name.units && StringsEqualNoCase(TextOf(e->name), name)) return e;
    return nullptr;
}

// A value of plus or minus kTextCodeValue says that the item is known by its text and not by a
// number.
bool IsTextCode(double value) { return value == kTextCodeValue || value == -kTextCodeValue; }

// Numbers must be exactly equal, with no tolerance, and a number does not match an item that holds
// a text code. For a text code only the texts are compared, ignoring case, so the sign of the code
// plays no part.
bool ValueLabelMatches(const ValueLabel& item, double value, WideView text)
{
    if (!IsTextCode(value)) return !IsTextCode(item.value) && item.value == value;
    return item.text.units && StringsEqualNoCase(TextOf(item.text), text);
}

// Frees the texts, value labels and properties the entry owns, then the entry. It does not touch
// the list's links or cursor; that is left to the caller.
void FreeEntry(ListEntry* entry)
{
    FreeText(entry->name);
    FreeText(entry->label);
    for (ValueLabel* v = entry->valueLabels; v;) {
        ValueLabel* next = v->next;
        FreeText(v->text);
        FreeText(v->label);
        delete v;
        v = next;
    }
    delete entry->properties;
    delete entry;
}

// Links the entry in front of the first whose name is not less than its
// own, so equal names keep the newest first.
void InsertEntrySorted(NameList& list, ListEntry* entry)
{
    ListEntry* before = nullptr;
    ListEntry* after = list.first;
    // Stops at the first name that is equal or greater: "b" put into a, B, c goes between a and B.
    // Without such a name the entry becomes the tail, and if before stays null it becomes the
    // head.
    while (after && CompareStringsNoCase(TextOf(after->name), TextOf(entry->name)) == kCompareLess) {
        before = after;
        after = after->next;
    }
    entry->previous = before;
    entry->next = after;
    if (after) after->previous = entry;
    if (before) before->next = entry;
    else list.first = entry;
    DropColumnOrder(list);
    MarkModified();
}

// Returns an entry that is not linked yet, so the caller must insert it. AssignText also succeeds
// for an empty name and leaves no text, which is why the units are tested too: an entry without a
// name is refused.
ListEntry* NewEntry(WideView name, WideView label, uint8_t selectFlag)
{
    ListEntry* entry = new (std::nothrow) ListEntry{};
    if (!entry) return nullptr;
    if (!AssignText(entry->name, name) || entry->name.units == nullptr) {
        delete entry;
        return nullptr;
    }
    // A label that cannot be kept is left out; the entry stays.
    AssignText(entry->label, label);
    entry->selectFlag = selectFlag;
    return entry;
}

// The header of the column as shown, spaces removed at the front (or at
// both ends).
NameString HeaderOf(int32_t column, bool bothEnds)
{
    NameString header;
    bool excluded = false;
    bool fromColumnFormula = false;
    double value = 0.0;
    // Only the text is wanted here; the flags and the value are outputs the call requires and are
    // dropped.
    EvaluateCell(true, true, column, 0, excluded, fromColumnFormula, value, header);
    if (bothEnds) TrimSpaces(header);
    else TrimLeadingSpaces(header);
    return header;
}

bool AppendToColumnOrder(NameList& list, uint32_t& room, ListEntry* entry)
{
    // Keeps at least one null slot behind the last entry. With room for 4, counts 0 to 2 are
    // stored directly; at count 3 the array doubles to 8 first. The new array starts out zeroed,
    // so the unused slots stay null.
    if (list.columnOrderCount + 1 >= room) {
        const uint32_t larger = room * 2;
        ListEntry** grown = new (std::nothrow) ListEntry*[larger]();
        if (!grown) return false;
        std::memcpy(grown, list.columnOrder, room * sizeof(ListEntry*));
        delete[] list.columnOrder;
        list.columnOrder = grown;
        room = larger;
    }
    list.columnOrder[list.columnOrderCount++] = entry;
    return true;
}

// The key under which a name is looked up while the column order is built:
// the name in upper case. Names the locale's collation takes as equal but
// whose upper cases differ are found by the walk the lookups use.
std::u16string FoldedKey(WideView name)
{
    NameString upper;
    CopyString(upper, name);
    UpperString(upper);
    return std::u16string(upper.view());
}

// The first entry of that name in list order: through the index when it
// holds the key, else by walking the list.
ListEntry* FindForColumnOrder(NameList& list, const std::unordered_map<std::u16string, ListEntry*>* index,
                              WideView header)
{
    // The index is null when it could not be built; every lookup then walks the list.
    if (index) {
        const auto found = index->find(FoldedKey(header));
        if (found != index->end()) return found->second;
    }
    for (ListEntry* e = list.first; e; e = e->next)
        if (e->name.units && StringsEqualNoCase(TextOf(e->name), header)) return e;
    return nullptr;
}

// Each column's header entry in column order, then the entries no header
// names in list order. The array keeps one reference more than it holds,
// always none, so the walk ends there. A header names one entry however
// many columns carry it. Reading all 16,384 headers against a list of as
// many names would take a walk of the list per column, so the names are
// looked up by their upper case first.
bool BuildColumnOrder(NameList& list)
{
    DropColumnOrder(list);
    uint32_t count = 0;
    for (ListEntry* e = list.first; e; e = e->next) {
        // The mark serves this build alone. It keeps an entry from being placed twice and tells
        // the last loop which entries are still to come.
        e->placed = 0;
        ++count;
    }
    if (count == 0) return false;
    uint32_t room = count + 1;
    list.columnOrder = new (std::nothrow) ListEntry*[room]();
    if (!list.columnOrder) return false;
    std::unordered_map<std::u16string, ListEntry*> index;
    bool indexed = true;
    try {
        index.reserve(count);
        // emplace leaves a key that is already there as it is, so of equal names the first in list
        // order wins, just as in a walk.
        for (ListEntry* e = list.first; e; e = e->next)
            if (e->name.units) index.emplace(FoldedKey(TextOf(e->name)), e);
    } catch (const std::bad_alloc&) {
        // Running out of memory here costs only speed. The partly filled index is not used,
        // because entries missing from it could change which match comes first.
        indexed = false;
    }
    // With entries A, B, C and the headers C, A, C, this loop places C and A and skips the second
    // C. The loop after it adds B.
    for (int32_t column = 0; column < kSheetColumns; ++column) {
        const NameString header = HeaderOf(column, false);
        if (header.length() == 0) continue;
        ListEntry* e = FindForColumnOrder(list, indexed ? &index : nullptr, header);
        if (e && !e->placed) {
            e->placed = 1;
            if (!AppendToColumnOrder(list, room, e)) break;
        }
    }
    for (ListEntry* e = list.first; e; e = e->next)
        if (e->name.units && !e->placed && !AppendToColumnOrder(list, room, e)) break;
    return true;
}

// "; " and the filter's label (or the filter itself) after a title, when
// there is a filter.
void AppendFilterToTitle(WideSpan composed, WideView filter)
{
    NameString label;
    // With the fallback on, the label is empty only when the filter is empty or nothing but
    // spaces.
    GetVariableOrFilterLabel(kFiltersList, true, filter, label);
    if (label.length() == 0) return;
    AppendUiString(composed, kTitleFilterJoin);
    AppendString(composed, label);
}

} // namespace

// --- Properties records ---------------------------------------------------

VariableProperties DefaultVariableProperties()
{
    // The record starts zeroed so that slots beyond the counts have fixed contents;
    // SamePropertiesRecord compares those as well.
    VariableProperties p{};
    p.numericCount = 2;
    p.numericCodes[0] = 0.0;
    p.numericCodes[1] = 1.0;
    p.numericFlags[0] = 0;
    p.numericFlags[1] = 1;
    return p;
}

// Compares all kPropertyCodeCount slots, including those beyond the counts, and the text codes as
// whole buffers. Records that differ only in unused places therefore count as different, and
// setting one over the other marks the document as modified.
bool SamePropertiesRecord(const VariableProperties& a, const VariableProperties& b)
{
    if (a.numericCount != b.numericCount || a.textCount != b.textCount) return false;
    for (uint32_t i = 0; i < kPropertyCodeCount; ++i) {
        if (a.numericCodes[i] != b.numericCodes[i] || a.numericFlags[i] != b.numericFlags[i] ||
            a.textFlags[i] != b.textFlags[i])
            return false;
        if (std::memcmp(a.textCodes[i], b.textCodes[i], sizeof a.textCodes[i]) != 0) return false;
    }
    return true;
}

// --- The lists ------------------------------------------------------------

void InitVariablesListModule()
{
    // A program started again in the same process (the tests' restarts)
    // finds the lists of its last run: their entries go first.
    for (NameList& list : g_lists) {
        for (ListEntry* e = list.first; e;) {
            ListEntry* next = e->next;
            FreeEntry(e);
            e = next;
        }
        // Must come before the list is overwritten, or the pointer to the array would be lost
        // without being freed.
        DropColumnOrder(list);
        list = NameList{};
    }
}

// The entry still belongs to the list; the pointer is good until that entry is removed or the list
// is cleared.
ListEntry* FirstListEntry(int32_t kind)
{
    NameList* list = ListOf(kind);
    return list ? list->first : nullptr;
}

// No tail pointer is kept, so this walks the whole list.
ListEntry* LastListEntry(int32_t kind)
{
    ListEntry* e = FirstListEntry(kind);
    while (e && e->next) e = e->next;
    return e;
}

// Entries without a name are counted too, which FillVariablesFromHeaders relies on when it
// compares the count with the names it copied.
uint32_t CountListEntries(int32_t kind)
{
    uint32_t n = 0;
    for (ListEntry* e = FirstListEntry(kind); e; e = e->next) ++n;
    return n;
}

// The name is matched as given; a caller whose name may carry surrounding spaces trims it first.
ListEntry* FindVariable(WideView name) { return FindEntry(kVariablesList, name); }

// True only when the entry has a label of its own. With fallBack the trimmed name is written but
// the result is still false, so callers that just need some text test its length instead. label is
// cleared before name is read, so the two must not share a buffer.
bool GetVariableOrFilterLabel(int32_t kind, bool fallBack, WideView name, WideSpan label)
{
    CopyString(label, u"");
    const NameString trimmed = Trimmed(name, false);
    if (trimmed.length() == 0) return false;
    const ListEntry* e = FindEntry(kind, trimmed);
    if (e && e->label.units) {
        CopyString(label, TextOf(e->label));
        return true;
    }
    if (fallBack) CopyString(label, trimmed);
    return false;
}

bool GetVariableSelectFlag(WideView name)
{
    const ListEntry* e = FindVariable(Trimmed(name, true));
    return e && e->selectFlag == 1;
}

// Asks the worksheet's columns, not the list. An empty name and a name without a column both give
// 0.
int32_t GetColumnTypeByName(WideView name)
{
    if (name.length() == 0) return 0;
    int32_t column = -1;
    if (!FindColumnByName(name, column)) return 0;
    return GetColumnType(column);
}

// The first matching item decides: if it has no label, the search ends there with false. The
// position counts from zero along the chain, so in the items 1, 2, 5 the value 5 gives 2.
bool FindValueLabel(const ListEntry* entry, double value, WideView text, WideSpan label,
                    int32_t& position)
{
    CopyString(label, u"");
    position = kNoValueLabelPosition;
    if (!entry) return false;
    int32_t index = 0;
    for (const ValueLabel* v = entry->valueLabels; v; v = v->next, ++index) {
        if (!ValueLabelMatches(*v, value, text)) continue;
        if (!v->label.units) return false;
        CopyString(label, TextOf(v->label));
        position = index;
        return true;
    }
    return false;
}

// Start with first set to true; the call clears it, and each further call moves on by one until
// the result is false. The position is kept in the entry, so two walks over the same entry disturb
// each other. value is left alone when there is no item.
bool NextValueLabel(ListEntry* entry, bool& first, double& value, WideSpan valueText,
                    WideSpan label)
{
    CopyString(valueText, u"");
    CopyString(label, u"");
    if (!entry) return false;
    if (first) {
        entry->valueLabelCursor = entry->valueLabels;
        first = false;
    } else {
        if (!entry->valueLabelCursor) return false;
        entry->valueLabelCursor = entry->valueLabelCursor->next;
    }
    const ValueLabel* v = entry->valueLabelCursor;
    if (!v) return false;
    value = v->value;
    if (!IsTextCode(v->value)) {
        FormatReal(0, v->value, kValueTextDecimals, valueText);
        TrimTrailingZeros(valueText);
    } else {
        CopyString(valueText, TextOf(v->text));
    }
    CopyString(label, TextOf(v->label));
    return true;
}

// Has three outcomes. An unknown name gives a zeroed record and false, an entry without a record
// of its own gives the defaults and false, and an entry with one gives a copy and true.
bool GetVariableProperties(WideView name, VariableProperties& properties)
{
    properties = VariableProperties{};
    const ListEntry* e = FindVariable(name);
    if (!e) return false;
    if (!e->properties) {
        properties = DefaultVariableProperties();
        return false;
    }
    properties = *e->properties;
    return true;
}

// Keeps the pointer and not the value, so the option must outlive the walks and a change of it
// shows at the next call. Null means alphabetical.
void SetListVariablesAlphabeticallySource(const uint8_t* option) { g_listAlphabetically = option; }

bool NextVariableOrFilterName(int32_t kind, bool& first, WideSpan name)
{
    NameList* list = ListOf(kind);
    if (!list) return false;
    // Filters always follow the list's links; variables do so unless the option is there and is 0.
    const bool alphabetical = kind == kFiltersList || !g_listAlphabetically || *g_listAlphabetically != 0;
    if (alphabetical) {
        if (first) {
            list->cursor = list->first;
            // The cursor is null when the walk has ended or when RemoveListEntry took the entry it
            // stood on. Either way the walk is over and does not start again by itself.
            first = false;
        } else if (list->cursor) {
            list->cursor = list->cursor->next;
        }
        while (list->cursor && !list->cursor->name.units) list->cursor = list->cursor->next;
        if (!list->cursor) return false;
        CopyString(name, TextOf(list->cursor->name));
        return true;
    }
    if (first) {
        first = false;
        list->orderIndex = 0;
        // The order depends on the headers as well as on the list, so the cached one is reused
        // only while IsDataModified is false.
        if (!list->columnOrder || IsDataModified()) {
            if (!BuildColumnOrder(*list)) return false;
        }
        list->orderIndex = 0;
    }
    if (!list->columnOrder || list->orderIndex >= list->columnOrderCount) return false;
    const ListEntry* e = list->columnOrder[list->orderIndex++];
    if (!e) return false;
    CopyString(name, TextOf(e->name));
    return true;
}

// --- Mutations ------------------------------------------------------------

void AddVariableOrFilter(int32_t kind, WideView name)
{
    NameList* list = ListOf(kind);
    if (!list) return;
    const NameString trimmed = Trimmed(name, false);
    if (trimmed.length() == 0) return;
    // While a document is read there is no lookup, and a name already listed is added again.
    if (!DocumentLoading && FindEntry(kind, trimmed)) return;
    ListEntry* e = NewEntry(trimmed, WideView(), 0);
    if (e) InsertEntrySorted(*list, e);
}

// Adds the entry when the name is not listed, otherwise updates it. For an existing entry a
// negative select leaves the flag alone, 1 sets it and other values clear it. A new entry has the
// flag set only for 1.
void SetVariableOrFilterLabel(int32_t kind, WideView name, WideView label, int32_t select)
{
    NameList* list = ListOf(kind);
    if (!list) return;
    const NameString trimmed = Trimmed(name, false);
    if (trimmed.length() == 0) return;
    NameString newLabel;
    CopyString(newLabel, label);
    // Null during loading leads to the adding branch below, whatever the list holds.
    ListEntry* e = DocumentLoading ? nullptr : FindEntry(kind, trimmed);
    if (!e) {
        ListEntry* added = NewEntry(trimmed, newLabel, select == 1 ? 1 : 0);
        if (added) InsertEntrySorted(*list, added);
        return;
    }
    bool changed = false;
    if (!SameText(e->label, newLabel)) {
        // A copy that fails keeps the old label and does not count as a change.
        changed = AssignText(e->label, newLabel);
    }
    if (select >= 0) {
        const uint8_t flag = select == 1 ? 1 : 0;
        if (e->selectFlag != flag) {
            e->selectFlag = flag;
            changed = true;
        }
    }
    if (changed) MarkModified();
}

// An unknown name is ignored, not added, and a flag that already has the wanted value leaves the
// document unmarked.
void SetVariableSelectFlag(WideView name, bool flag)
{
    ListEntry* e = FindVariable(Trimmed(name, true));
    if (!e || e->selectFlag == (flag ? 1 : 0)) return;
    e->selectFlag = flag ? 1 : 0;
    MarkModified();
}

bool SetValueLabel(ListEntry* entry, double value, WideView text, WideView label)
{
    if (!entry) return false;
    ValueLabel* item = entry->valueLabels;
    ValueLabel* last = nullptr;
    // Without a match last ends on the tail, so a new item is linked behind it and the items keep
    // the order in which they were first set.
    for (; item; last = item, item = item->next)
        if (ValueLabelMatches(*item, value, text)) break;
    // A match may still differ in the sign of a text code or in the case of its text, so value and
    // texts are compared exactly before the call is taken as no change. Setting "low" over "LOW"
    // does replace the text.
    if (item && item->value == value && SameText(item->text, text) && SameText(item->label, label))
        return true;
    // The texts are copied before anything is linked or replaced, so a
    // failure leaves the labels as they were.
    HeapText newText{};
    HeapText newLabel{};
    if (!AssignText(newText, text) || !AssignText(newLabel, label)) {
        FreeText(newText);
        FreeText(newLabel);
        return false;
    }
    if (!item) {
        item = new (std::nothrow) ValueLabel{};
        if (!item) {
            FreeText(newText);
            FreeText(newLabel);
            return false;
        }
        if (last) last->next = item;
        else entry->valueLabels = item;
    }
    item->value = value;
    FreeText(item->text);
    FreeText(item->label);
    // The item now owns both copies, so they must not be freed here.
    item->text = newText;
    item->label = newLabel;
    MarkModified();
    return true;
}

void FreeValueLabels(ListEntry* entry)
{
    if (!entry || !entry->valueLabels) return;
    for (ValueLabel* v = entry->valueLabels; v;) {
        ValueLabel* next = v->next;
        FreeText(v->text);
        FreeText(v->label);
        delete v;
        v = next;
    }
    entry->valueLabels = nullptr;
    // The cursor may point to one of the items just freed; cleared, it makes a walk in progress
    // end.
    entry->valueLabelCursor = nullptr;
    MarkModified();
}

// Only a listed variable can take properties; an unknown name is ignored. The record is allocated
// on the first call, and until then GetVariableProperties answers with the defaults. An equal
// record returns early and leaves the document unmarked.
void SetVariableProperties(WideView name, const VariableProperties& properties)
{
    ListEntry* e = FindVariable(name);
    if (!e) return;
    if (e->properties && SamePropertiesRecord(*e->properties, properties)) return;
    if (!e->properties) {
        e->properties = new (std::nothrow) VariableProperties{};
        if (!e->properties) return;
    }
    *e->properties = properties;
    MarkModified();
}

// Removes the first match only; a further entry of the same name stays.
void DeleteVariableOrFilter(int32_t kind, WideView name)
{
    ListEntry* e = FindEntry(kind, Trimmed(name, true));
    if (e) RemoveListEntry(kind, e);
}

// The entry must be linked in the list of this kind, since that list's head and cursor are the
// ones updated. Its neighbours are joined before it is freed, because the links are read from it.
void RemoveListEntry(int32_t kind, ListEntry* entry)
{
    NameList* list = ListOf(kind);
    if (!list || !entry) return;
    if (list->cursor == entry) list->cursor = nullptr;
    if (entry->previous) entry->previous->next = entry->next;
    else list->first = entry->next;
    if (entry->next) entry->next->previous = entry->previous;
    DropColumnOrder(*list);
    FreeEntry(entry);
    MarkModified();
}

void ClearVariablesOrFilters(int32_t kind)
{
    NameList* list = ListOf(kind);
    if (!list) return;
    // Noted before the entries go, so that clearing an empty list does not mark the document.
    const bool hadEntries = list->first != nullptr;
    for (ListEntry* e = list->first; e;) {
        ListEntry* next = e->next;
        FreeEntry(e);
        e = next;
    }
    list->first = nullptr;
    list->cursor = nullptr;
    DropColumnOrder(*list);
    if (hadEntries) MarkModified();
}

// Brings the list in line with a header that was oldHeader and is now what the column shows. A
// listed old name is renamed, or removed when the header is now empty. Otherwise the new header is
// added, unless it is listed already.
void SyncVariableWithColumn(WideView oldHeader, int32_t column)
{
    if (DocumentLoading) return;
    NameList& list = g_lists[0];
    const NameString oldName = Trimmed(oldHeader, true);
    const NameString newName = HeaderOf(column, true);
    ListEntry* e = FindEntry(kVariablesList, oldName);
    if (e) {
        if (SameText(e->name, newName)) return;
        if (e->label.units) {
            NameString label;
            // When the new name contains the old one, the old label takes its place inside the new
            // name: "Dose" labelled "Daily dose", renamed to "Dose 2", gets the label "Daily dose
            // 2". Otherwise the new name becomes the label.
            if (FindTextNoCase(newName, oldName) >= 0) {
                CopyString(label, newName);
                ReplaceFirstNoCase(label, oldName, TextOf(e->label));
            } else {
                CopyString(label, newName);
            }
            AssignText(e->label, label);
        }
        if (newName.length() == 0) {
            RemoveListEntry(kVariablesList, e);
            return;
        }
        // A rename that cannot be kept removes the entry rather than leave
        // it without a name.
        if (!AssignText(e->name, newName)) {
            RemoveListEntry(kVariablesList, e);
            return;
        }
        // Entries are matched to columns by name, so the rename makes the cached order stale.
        DropColumnOrder(list);
        MarkModified();
        return;
    }
    // A header that names a listed variable already (one used in a dialog
    // before it became a column) adds no second entry of that name.
    if (newName.length() == 0 || FindEntry(kVariablesList, newName)) return;
    ListEntry* added = NewEntry(newName, WideView(), 0);
    if (added) InsertEntrySorted(list, added);
}

// Covers the columns 0 to lastColumn inclusive. A list that holds entries is synchronised column
// by column; an empty one is filled in one pass from the sorted headers, which spares a walk of
// the list for each column.
void SyncVariablesWithColumns(int32_t lastColumn)
{
    if (DocumentLoading) return;
    NameList& list = g_lists[0];
    if (list.first != nullptr) {
        // An empty old header matches no entry, so these calls can only add headers that are not
        // listed yet.
        for (int32_t column = 0; column <= lastColumn; ++column) SyncVariableWithColumn(WideView(), column);
        return;
    }
    struct Heading {
        std::u16string name;
        int32_t column;
    };
    std::vector<Heading> headings;
    try {
        for (int32_t column = 0; column <= lastColumn; ++column) {
            const NameString name = HeaderOf(column, true);
            if (name.length() > 0) headings.push_back({std::u16string(name.view()), column});
        }
        // As the sorted insertion one by one leaves them: ascending, and
        // names that compare equal in the reverse of their columns' order.
        std::stable_sort(headings.begin(), headings.end(), [](const Heading& a, const Heading& b) {
            const uint8_t order = CompareStringsNoCase(WideView(a.name), WideView(b.name));
            return order == kCompareLess || (order == kCompareEqual && a.column > b.column);
        });
    } catch (const std::bad_alloc&) {
        // Nothing has been linked at this point, so the column by column way starts from a list
        // that is still empty.
        for (int32_t column = 0; column <= lastColumn; ++column) SyncVariableWithColumn(WideView(), column);
        return;
    }
    // A name that a header of an earlier column gave adds no second entry;
    // such names compare equal, so they stand side by side.
    ListEntry* last = nullptr;
    for (size_t i = 0; i < headings.size(); ++i) {
        bool named = false;
        // Of equal names the latest column stands first, so skipping a heading that has an equal
        // further on leaves the earliest column's. "a" in column 3 and "A" in column 7 are sorted
        // as "A", "a", and only "a" is added. Names can compare equal in order without being equal
        // ignoring case, hence the second test.
        for (size_t k = i + 1; k < headings.size() && !named; ++k) {
            if (CompareStringsNoCase(WideView(headings[k].name), WideView(headings[i].name)) != kCompareEqual) break;
            named = StringsEqualNoCase(WideView(headings[k].name), WideView(headings[i].name));
        }
        if (named) continue;
        ListEntry* entry = NewEntry(WideView(headings[i].name), WideView(), 0);
        if (entry == nullptr) continue;
        // The headings are already in their final order, so each entry is linked at the tail
        // without a search.
        entry->previous = last;
        if (last != nullptr) last->next = entry;
        else list.first = entry;
        last = entry;
    }
    // The entries were linked without InsertEntrySorted, so the cache is dropped and the document
    // marked here, once for them all.
    DropColumnOrder(list);
    if (list.first != nullptr) MarkModified();
}

bool FillVariablesFromHeaders(bool ask)
{
    if (ask && g_lists[0].first) {
        // Cancel changes nothing and returns false, Yes empties the list first, and any other
        // answer adds the headers to what is there.
        const int32_t answer = ShowErrorMessage(nullptr, kClearVariablesFirstQuestion);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) ClearVariablesOrFilters(kVariablesList);
    }
    // The names listed, sorted once, so that each header is looked up by
    // halving and not by a walk of the list (a header equal to a listed
    // name, ignoring case, also compares equal in the list's order).
    std::vector<std::u16string> listed;
    const auto before = [](const std::u16string& a, const std::u16string& b) {
        return CompareStringsNoCase(WideView(a), WideView(b)) == kCompareLess;
    };
    try {
        for (const ListEntry* e = g_lists[0].first; e; e = e->next)
            if (e->name.units) listed.emplace_back(TextOf(e->name).view());
        std::sort(listed.begin(), listed.end(), before);
    } catch (const std::bad_alloc&) {
        listed.clear();
    }
    // The sorted names are used only when there is one for each entry; nameless entries or a copy
    // that failed make the numbers differ. While a document is read they are left aside too, since
    // AddVariableOrFilter then takes duplicates.
    const bool indexed = !DocumentLoading && listed.size() == CountListEntries(kVariablesList);
    for (int32_t column = 0; column < kSheetColumns; ++column) {
        const NameString header = HeaderOf(column, false);
        if (header.length() == 0) continue;
        if (indexed) {
            const std::u16string name(header.view());
            // Finds the first listed name that is not less than the header. The loop then tries
            // the names that compare equal, as one of them may differ by more than case. The same
            // position keeps the vector sorted when the header is inserted.
            auto at = std::lower_bound(listed.begin(), listed.end(), name, before);
            bool found = false;
            for (auto k = at; k != listed.end() && !found && !before(name, *k); ++k)
                found = StringsEqualNoCase(WideView(*k), WideView(name));
            if (found) continue;
            try {
                // Lets a later column with the same header be found. If the insertion fails,
                // AddVariableOrFilter still makes its own lookup.
                listed.insert(at, name);
            } catch (const std::bad_alloc&) {
            }
        }
        AddVariableOrFilter(kVariablesList, header);
    }
    return true;
}

// Puts a nameless entry at the head, whatever the alphabetical order, for the caller to fill
// through SetListEntryName. Name lookups and walks pass over it until it has a name. The document
// is not marked here; setting the name or label does that.
ListEntry* PushListEntry(int32_t kind)
{
    NameList* list = ListOf(kind);
    if (!list) return nullptr;
    ListEntry* entry = new (std::nothrow) ListEntry{};
    if (!entry) return nullptr;
    entry->next = list->first;
    if (list->first) list->first->previous = entry;
    list->first = entry;
    DropColumnOrder(*list);
    return entry;
}

// The name is stored without trimming or a check for duplicates, and an empty one leaves the entry
// nameless. The entry keeps its place among the links.
bool SetListEntryName(ListEntry* entry, WideView name)
{
    if (!entry) return false;
    if (SameText(entry->name, name)) return true;
    if (!AssignText(entry->name, name)) return false;
    // An entry does not say which list it is in, so both cached orders are dropped.
    for (NameList& list : g_lists) DropColumnOrder(list);
    MarkModified();
    return true;
}

// Labels have no influence on the order of the columns, so the cached order stays valid.
bool SetListEntryLabel(ListEntry* entry, WideView label)
{
    if (!entry) return false;
    if (SameText(entry->label, label)) return true;
    if (!AssignText(entry->label, label)) return false;
    MarkModified();
    return true;
}

// --- Titles ---------------------------------------------------------------

void ComposeCriterionTitle(WideSpan out, WideView title, WideView criterion)
{
    // Composed in a buffer of its own and copied at the end, so title or criterion may be views of
    // out. The criterion is appended as it is, without looking up a label.
    NameString composed;
    CopyString(composed, title);
    if (criterion.length() > 0) {
        WCHAR join[32] = {};
        LoadUiString(kTitleFilterJoin, WideSpan(join));
        AppendString(composed, WideView(join));
        AppendString(composed, criterion);
    }
    CopyString(out, composed);
}

// Builds the title from the variable's label, or its name when it has none, then the suffix if
// asked for, then the filter. "Dose" labelled "Daily dose" with an unlabelled filter "Age>50"
// gives "Daily dose; Age>50".
void ComposeVariableTitle(WideSpan out, WideView variable, bool suffix, WideView filter)
{
    NameString composed;
    GetVariableOrFilterLabel(kVariablesList, true, variable, composed);
    if (suffix) AppendUiString(composed, kTitleLogSuffix);
    AppendFilterToTitle(composed, filter);
    CopyString(out, composed);
}

void ComposeTwoVariableTitle(WideSpan out, WideView first, bool firstSuffix, WideView second,
                             bool secondSuffix, WideView third, WideView filter, WideView separator)
{
    // Twice the usual capacity, since two labels can each fill a NameString.
    FixedString<2 * kNameCapacity> composed;
    NameString part;
    GetVariableOrFilterLabel(kVariablesList, true, first, part);
    if (firstSuffix) AppendUiString(part, kTitleLogSuffix);
    CopyString(composed, part);
    GetVariableOrFilterLabel(kVariablesList, true, second, part);
    // Without a second variable its suffix and the separator are left out as well.
    if (part.length() > 0) {
        if (secondSuffix) AppendUiString(part, kTitleLogSuffix);
        AppendString(composed, separator);
        AppendString(composed, part);
    }
    if (Trimmed(third, false).length() > 0) {
        GetVariableOrFilterLabel(kVariablesList, true, third, part);
        AppendString(composed, u", ");
        AppendString(composed, part);
    }
    AppendFilterToTitle(composed, filter);
    CopyString(out, composed);
}

// The variables A, B and C without labels, suffixes or a filter give "A - B, C".
void ComposeVariablePairTitle(WideSpan out, WideView first, bool firstSuffix, WideView second,
                              bool secondSuffix, WideView third, WideView filter)
{
    ComposeTwoVariableTitle(out, first, firstSuffix, second, secondSuffix, third, filter, u" - ");
}

void AppendFilterLabel(WideSpan title, WideView filter)
{
    NameString label;
    GetVariableOrFilterLabel(kFiltersList, true, filter, label);
    if (label.length() == 0) return;
    // The carriage return goes in only when title.length() is above zero, so a title does not
    // begin with an empty line.
    if (title.length() > 0) AppendString(title, u"\r");
    AppendString(title, label);
}
