/*
 * Cuts a command line into arguments, each a heap copy in a fixed table of slots, and copies them
 * out by index. A new split empties the table first, so it holds one line's arguments at a time.
 * The table is plain shared state without a lock, so calls belong on one thread, with the
 * initialisation before the first split.
 */
#include "tools/netclient/command_line_splitter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/core.h"

namespace setup {

namespace {

// A counted text from the system's allocator: the units with the
// terminator, then the units.
struct CountedText {
    // Includes the terminator: "abc" is kept with count 4.
    uint32_t count;
    WCHAR units[1];
};

CountedText* g_slots[kArgumentSlots] = {};
bool g_finishRegistered = false;

void FinishAtExit() { FinishCommandLineModule(); }

void Store(uint32_t slot, const WCHAR* units, uint32_t length)
{
    if (slot >= kArgumentSlots) return;
    auto* text = static_cast<CountedText*>(std::malloc(sizeof(CountedText) + length * sizeof(WCHAR)));
    if (!text) return;
    text->count = length + 1;
    std::memcpy(text->units, units, length * sizeof(WCHAR));
    text->units[length] = 0;
    // The old text goes only once the new one is complete, so a failed allocation leaves the slot
    // as it was.
    std::free(g_slots[slot]);
    g_slots[slot] = text;
}

} // namespace

void InitCommandLineModule()
{
    // Nothing is freed here, so texts still held in the slots would leak.
    for (CountedText*& slot : g_slots) slot = nullptr;
    if (!g_finishRegistered) g_finishRegistered = std::atexit(FinishAtExit) == 0;
}

void FinishCommandLineModule() { FreeCommandArguments(); }

// For the line p "b c" d the slots become p, b c and d, and the answer is true. An unclosed quote
// runs to the end of the line. Arguments past the last slot are read but dropped.
bool SplitCommandLineText(WideView line)
{
    FreeCommandArguments();
    const std::u16string_view text = line.view();
    WCHAR buffer[kArgumentCapacity + 1];
    uint32_t length = 0;
    uint32_t slot = 0;
    uint32_t stored = 0;
    size_t at = 0;
    WCHAR delimiter = u' ';
    // An argument starts after blanks; a quote there encloses it.
    auto readStart = [&] {
        while (at < text.size() && text[at] == u' ') ++at;
        delimiter = u' ';
        if (at < text.size() && (text[at] == u'"' || text[at] == u'\'')) delimiter = text[at++];
    };
    readStart();
    for (;;) {
        const bool end = at >= text.size();
        const WCHAR c = end ? WCHAR{0} : text[at];
        if (!end && c != delimiter) {
            if (length < kArgumentCapacity) buffer[length++] = c;
            ++at;
            continue;
        }
        if (length > 0) {
            if (slot < kArgumentSlots) {
                Store(slot, buffer, length);
                ++stored;
            }
            ++slot;
            length = 0;
            if (end) break;
            ++at;
            readStart();
            continue;
        }
        // Two delimiters in a row store nothing; the delimiter stays.
        if (end) break;
        ++at;
    }
    return stored > 1;
}

bool SplitCommandLine()
{
    const LPCWSTR line = GetCommandLineW();
    if (!line) return false;
    return SplitCommandLineText(WideView(std::u16string_view(line)));
}

bool GetCommandArgument(WideSpan destination, uint32_t index)
{
    const uint32_t capacity = destination.capacity();
    for (uint32_t i = 0; i < capacity; ++i) destination.put(i, 0);
    if (index >= kArgumentSlots || !g_slots[index]) return false;
    // Leaves before capacity - 1 below could wrap around to a huge count.
    if (capacity == 0) return true;
    const CountedText* text = g_slots[index];
    const uint32_t n = std::min(text->count - 1, capacity - 1);
    for (uint32_t i = 0; i < n; ++i) destination.put(i, text->units[i]);
    return true;
}

void FreeCommandArguments()
{
    for (CountedText*& slot : g_slots) {
        std::free(slot);
        slot = nullptr;
    }
}

} // namespace setup
