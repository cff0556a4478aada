#include "app/shell/history_lists.h"

#include "app/base/string_compare.h"
#include "support/memory.h"

#include <climits>

namespace {

// Newest list first. Heads are never freed: a list, once made, lives until
// the program ends.
HistoryList* g_lists = nullptr;
// The entry the next NextHistoryEntry call gives.
HistoryEntry* g_cursor = nullptr;

WideView EntryText(const HistoryEntry* entry)
{
    return WideView(entry->text, entry->length);
}

void FreeEntry(HistoryEntry*& entry)
{
    Deallocate(entry->text);
    Deallocate(entry);
}

// Takes the entry out of the list; the caller keeps it.
void Unlink(HistoryList* list, HistoryEntry* entry)
{
    for (HistoryEntry** link = &list->first; *link != nullptr; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            entry->next = nullptr;
            return;
        }
    }
}

void PutFirst(HistoryList* list, HistoryEntry* entry)
{
    entry->next = list->first;
    list->first = entry;
}

void PutLast(HistoryList* list, HistoryEntry* entry)
{
    entry->next = nullptr;
    HistoryEntry** link = &list->first;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
}

// A new entry holding a copy of the text; null when memory ran out.
HistoryEntry* MakeEntry(WideView text, uint32_t length, int32_t value)
{
    // A block size must fit the allocator's signed size.
    if (length >= INT32_MAX / sizeof(WCHAR)) return nullptr;
    WCHAR* copy = nullptr;
    if (!Allocate(copy, static_cast<int32_t>((length + 1) * sizeof(WCHAR)))) return nullptr;
    for (uint32_t i = 0; i < length; ++i)
        copy[i] = text.at(i);
    copy[length] = 0;
    HistoryEntry* entry = nullptr;
    if (!Allocate(entry, static_cast<int32_t>(sizeof(HistoryEntry)))) {
        Deallocate(copy);
        return nullptr;
    }
    entry->next = nullptr;
    entry->text = copy;
    entry->length = length;
    entry->value = value;
    return entry;
}

} // namespace

HistoryList* FindHistoryList(int32_t id)
{
    for (HistoryList* list = g_lists; list != nullptr; list = list->next) {
        if (list->id == id) return list;
    }
    return nullptr;
}

bool CreateHistoryList(int32_t id, bool allowDuplicates)
{
    if (FindHistoryList(id) != nullptr) return true;
    HistoryList* list = nullptr;
    if (!Allocate(list, static_cast<int32_t>(sizeof(HistoryList)))) return false;
    list->first = nullptr;
    list->id = id;
    list->allowDuplicates = allowDuplicates ? 1 : 0;
    list->next = g_lists;
    g_lists = list;
    return true;
}

bool IsHistoryListEmpty(int32_t id)
{
    const HistoryList* list = FindHistoryList(id);
    return list == nullptr || list->first == nullptr;
}

void AddHistoryEntry(int32_t id, WideView text, int32_t value, bool append)
{
    const uint32_t length = text.length();
    HistoryList* list = FindHistoryList(id);
    if (length == 0 || list == nullptr) return;
    if (list->allowDuplicates == 0) {
        for (HistoryEntry* entry = list->first; entry != nullptr; entry = entry->next) {
            if (!StringsEqualNoCase(EntryText(entry), text)) continue;
            // The user chose this text again: it becomes the most recent,
            // even when the caller meant to append.
            entry->value = value;
            if (entry != list->first) {
                Unlink(list, entry);
                PutFirst(list, entry);
            }
            return;
        }
    }
    HistoryEntry* entry = MakeEntry(text, length, value);
    if (entry == nullptr) return;
    if (append) {
        PutLast(list, entry);
    } else {
        PutFirst(list, entry);
    }
}

void ForEachHistoryEntry(int32_t id, HistoryEntryCallback callback, void* context)
{
    const HistoryList* list = FindHistoryList(id);
    if (list == nullptr || callback == nullptr) return;
    for (const HistoryEntry* entry = list->first; entry != nullptr; entry = entry->next) {
        if (entry->length > 0) callback(EntryText(entry), entry->value, context);
    }
}

bool NextHistoryEntry(int32_t id, bool first, WideSpan text, int32_t& value)
{
    text.terminate(0);
    value = 0;
    if (first) {
        const HistoryList* list = FindHistoryList(id);
        g_cursor = list != nullptr ? list->first : nullptr;
    }
    if (g_cursor == nullptr) return false;
    CopyString(text, EntryText(g_cursor));
    value = g_cursor->value;
    g_cursor = g_cursor->next;
    return true;
}

void ClearHistoryList(int32_t id)
{
    HistoryList* list = FindHistoryList(id);
    if (list == nullptr) return;
    while (list->first != nullptr) {
        HistoryEntry* entry = list->first;
        list->first = entry->next;
        // A walk over this list must not go on into freed entries.
        if (g_cursor == entry) g_cursor = nullptr;
        FreeEntry(entry);
    }
}

void InitHistoryListModule()
{
    // At start-up there is nothing to free; a second start (the tests)
    // gives back what the first one made.
    while (g_lists != nullptr) {
        HistoryList* list = g_lists;
        ClearHistoryList(list->id);
        g_lists = list->next;
        Deallocate(list);
    }
    g_cursor = nullptr;
}
