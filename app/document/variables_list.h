// The document's two lists of names: the variables (kind 1), column names
// and expressions over columns, and the filters (kind 2), selection
// criteria. Every name a procedure dialog accepts is added, every header
// typed into the worksheet is kept in step, and the lists fill the drop-down
// lists of the dialogs' fields. A name may carry a label that reports and
// graphs show in its place; a variable may also carry value labels, a
// select flag (categorical) and a record of which codes mean the positive
// and which the negative state.
//
// Each list is doubly linked and kept in ascending order of
// CompareStringsNoCase, which puts day and month names in calendar order; a
// new name equal to a listed one goes in front of it. Names are compared
// ignoring case, have their leading spaces removed, are never empty and
// hold at most 263 characters; labels hold at most 263, none when empty.
// Value labels stay in the order they were added.
//
// A mutation that changes what the lists hold marks the document modified,
// except while DocumentLoading is set (the reader fills the lists and the
// document is not changed by it); storing what is there already marks
// nothing. While DocumentLoading is set, adding never looks for an
// existing entry, so a document read keeps every entry it holds.
//
// The iteration cursors (one per list, one per variable's value labels)
// are shared state: one iteration at a time. Removing an entry or a value
// label clears every cursor on it, and every removal, insertion or rename
// drops the cached column order, so no iteration ever reads a freed entry.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

constexpr int32_t kVariablesList = 1;
constexpr int32_t kFiltersList = 2;

// The largest finite double of either sign marks a text code; such values
// are never matched as numbers, the code's text is.
constexpr double kTextCodeValue = 1.7976931348623157e308;

// Codes of each kind a properties record holds, and the capacity of a text
// code (79 characters and the terminator).
constexpr uint32_t kPropertyCodeCount = 6;
constexpr uint32_t kTextCodeCapacity = 80;

// Which codes of a variable mean its positive (event) state and which the
// negative. A plain record copied by value; a record whose counts are both
// 0 counts as not defined.
struct VariableProperties {
    double numericCodes[kPropertyCodeCount];
    WCHAR textCodes[kPropertyCodeCount][kTextCodeCapacity];
    uint32_t numericCount; // 0..6
    uint32_t textCount;    // 0..6
    uint8_t numericFlags[kPropertyCodeCount]; // 1 positive, 0 negative
    uint8_t textFlags[kPropertyCodeCount];
};
// Codes 0 (negative) and 1 (positive), no text codes.
VariableProperties DefaultVariableProperties();
bool SamePropertiesRecord(const VariableProperties& a, const VariableProperties& b);

// An owned text on the heap; none (null) when empty.
struct HeapText {
    WCHAR* units;    // length + 1 units, the last a terminator
    uint32_t length;
};
inline WideView TextOf(const HeapText& text)
{
    return text.units ? WideView(text.units, text.length + 1) : WideView();
}

struct ValueLabel {
    double value; // kTextCodeValue for a text code
    HeapText text;
    HeapText label;
    ValueLabel* next;
};

struct ListEntry {
    ListEntry* previous;
    ListEntry* next;
    HeapText name;
    HeapText label;
    ValueLabel* valueLabels;      // in the order added
    ValueLabel* valueLabelCursor; // of NextValueLabel
    VariableProperties* properties; // owned; none until first stored
    uint8_t selectFlag;           // 1 categorical
    uint8_t placed;               // transient, while the column order is built
};

// Both lists empty, without cursors or cached order (the lists are not
// freed: the module starts empty).
void InitVariablesListModule();

// --- Walking the lists ---------------------------------------------------
// The first and the last entry of a list; null when it is empty or the kind
// is not 1 or 2.
ListEntry* FirstListEntry(int32_t kind);
ListEntry* LastListEntry(int32_t kind);
uint32_t CountListEntries(int32_t kind);

// --- Lookups -------------------------------------------------------------
// The first variable of that name, taken as given, ignoring case.
ListEntry* FindVariable(WideView name);
// label := the label of the first entry of that kind and name (leading
// spaces removed), true. Without one (no entry, or no label): with fallBack
// the trimmed name, else empty; false. An empty name gives false.
bool GetVariableOrFilterLabel(int32_t kind, bool fallBack, WideView name, WideSpan label);
// The name trimmed at both ends.
bool GetVariableSelectFlag(WideView name);
// 0 when the name is empty or no column has it as header; else that
// column's data type.
int32_t GetColumnTypeByName(WideView name);
// The label of the value: a numeric value matches an item of equal value
// that is not a text code; a reserved value (either largest double)
// matches an item whose text equals text ignoring case. The first match
// decides: true with its label and 0-based position when it has a label.
// position is kNoValueLabelPosition otherwise.
constexpr int32_t kNoValueLabelPosition = 2147483647;
bool FindValueLabel(const ListEntry* entry, double value, WideView text, WideSpan label,
                    int32_t& position);
// The value labels one per call; a set first (cleared by the call) starts
// from the first. valueText is the value with up to 9 decimals, or the
// item's text for a text code.
bool NextValueLabel(ListEntry* entry, bool& first, double& value, WideSpan valueText,
                    WideSpan label);
// out := all zero. No such variable: false. Without a record: the
// defaults, false. Else a copy of its record, true.
bool GetVariableProperties(WideView name, VariableProperties& properties);
// The names of a list one per call: alphabetically, or, for variables when
// ListVariablesAlphabetically is off, in worksheet column order (each
// column's header entry, then the others in list order). The column order
// is cached and built again when the data were modified since.
bool NextVariableOrFilterName(int32_t kind, bool& first, WideSpan name);

// Where NextVariableOrFilterName reads the option that lists the variables
// alphabetically; unset, they are (the option's default).
void SetListVariablesAlphabeticallySource(const uint8_t* option);

// --- Mutations -----------------------------------------------------------
// A new entry for the name (leading spaces removed; empty: nothing) unless
// one of that kind and name exists (looked for only when not loading).
void AddVariableOrFilter(int32_t kind, WideView name);
// The first entry of that kind and name gets the label (none when empty)
// and, when select is 0 or more, the select flag (select == 1). No such
// entry, or loading: a new entry with that name, label and flag.
void SetVariableOrFilterLabel(int32_t kind, WideView name, WideView label, int32_t select);
void SetVariableSelectFlag(WideView name, bool flag);
// Replaces the text and label of the first matching item in place, or
// appends a new item. False without entry or when memory ran out.
bool SetValueLabel(ListEntry* entry, double value, WideView text, WideView label);
void FreeValueLabels(ListEntry* entry);
// Copies the record into the first variable of that name (nothing when
// none is listed or memory ran out).
void SetVariableProperties(WideView name, const VariableProperties& properties);
void DeleteVariableOrFilter(int32_t kind, WideView name);
void RemoveListEntry(int32_t kind, ListEntry* entry);
void ClearVariablesOrFilters(int32_t kind);
// Keeps the variables in step with a header cell that changed from
// oldHeader: the entry of the old name is renamed (its label follows) or,
// for an empty header, removed; a header new to the list adds an entry.
// Nothing while DocumentLoading is set.
void SyncVariableWithColumn(WideView oldHeader, int32_t column);
// The headers of columns 0..lastColumn entered as each would be by
// SyncVariableWithColumn from an empty header, in column order, with the
// same list at the end; into an empty list the names are sorted once and
// put in a row, so that a sheet of thousands of columns is not entered by
// a walk of the sorted list for each.
void SyncVariablesWithColumns(int32_t lastColumn);
// Adds every non-empty column header as a variable. With ask and a
// non-empty list the user chooses first: Yes clears the list, No keeps it,
// Cancel answers false and changes nothing.
bool FillVariablesFromHeaders(bool ask);

// For the stream reader, which reads a list in descending order: a new
// empty entry at the head of the list, not marked modified (the reader runs
// while loading); null when memory ran out or the kind is not 1 or 2. Its
// name and label are given by the two setters, cut at 263 characters;
// false when memory ran out (the field stays as it was).
ListEntry* PushListEntry(int32_t kind);
bool SetListEntryName(ListEntry* entry, WideView name);
bool SetListEntryLabel(ListEntry* entry, WideView label);

// --- Titles --------------------------------------------------------------
// Each label below is GetVariableOrFilterLabel with fallback: a name
// without label stands for itself.
// title, then, when the criterion is not empty, interface string 29 and it.
void ComposeCriterionTitle(WideSpan out, WideView title, WideView criterion);
// The variable's label (+ interface string 93 with suffix), then
// interface string 29 and the filter's label when there is a filter.
void ComposeVariableTitle(WideSpan out, WideView variable, bool suffix, WideView filter);
void ComposeTwoVariableTitle(WideSpan out, WideView first, bool firstSuffix, WideView second,
                             bool secondSuffix, WideView third, WideView filter,
                             WideView separator);
// ComposeTwoVariableTitle with the separator " - ".
void ComposeVariablePairTitle(WideSpan out, WideView first, bool firstSuffix, WideView second,
                              bool secondSuffix, WideView third, WideView filter);
// A carriage return when the title is not empty, then the filter's label.
void AppendFilterLabel(WideSpan title, WideView filter);
