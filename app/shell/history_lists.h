// The lists of texts the user typed into free-text dialog fields (the
// functions of x, the equations of a single variable, the models of
// nonlinear regression), most recent first, which those fields offer in
// their drop-down lists and the options file keeps between runs.
//
// A list is named by a small positive id and lives, once created, until the
// program ends. Its entries are kept in display order; a list without
// duplicates never holds two texts that are equal ignoring case; an empty
// text is never stored. Heads and entries are blocks of ALLOCATE.
#pragma once

#include "app/base/bounded_strings.h"

#include <cstdint>

// The lists in use.
constexpr int32_t kHistoryListExpressions = 1;
constexpr int32_t kHistoryListModels = 2;
// The options file keeps lists 1 to 10, each with its first 50 entries.
constexpr int32_t kFirstSavedHistoryList = 1;
constexpr int32_t kLastSavedHistoryList = 10;
constexpr int32_t kSavedHistoryEntries = 50;

struct HistoryEntry
{
    HistoryEntry* next;
    // Owned: length characters and a terminator.
    WCHAR* text;
    uint32_t length;
    // What the owner keeps with the text (the kind of a model); 0 when none.
    int32_t value;
};

struct HistoryList
{
    HistoryEntry* first;
    HistoryList* next;
    int32_t id;
    uint8_t allowDuplicates;
};

using HistoryEntryCallback = void (*)(WideView text, int32_t value, void* context);

// The list with the id, or null.
HistoryList* FindHistoryList(int32_t id);
// True when the list exists afterwards; an existing list keeps its flag.
// False only when memory ran out.
bool CreateHistoryList(int32_t id, bool allowDuplicates);
// True when the list does not exist or has no entry.
bool IsHistoryListEmpty(int32_t id);
// Puts the text (at most text's capacity characters) at the front, or with
// append at the end. In a list without duplicates a text equal ignoring
// case is not added again: that entry takes the value and moves to the
// front (in append mode too), keeping its own spelling. An empty text or a
// missing list changes nothing; so does a failed allocation.
void AddHistoryEntry(int32_t id, WideView text, int32_t value, bool append);
// Calls back once per entry in list order; nothing for a missing list.
void ForEachHistoryEntry(int32_t id, HistoryEntryCallback callback, void* context);
// One walk over a list with the module's single cursor: first starts it at
// the list's first entry. Each call copies the entry's text (cut to the
// buffer) and value and moves on; false, with the empty text and 0, when
// no entry is left or the list does not exist. Only one walk at a time.
bool NextHistoryEntry(int32_t id, bool first, WideSpan text, int32_t& value);
// Frees the list's entries; the list stays, empty.
void ClearHistoryList(int32_t id);
// Start-up: no lists.
void InitHistoryListModule();
