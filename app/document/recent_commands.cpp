#include "app/document/recent_commands.h"

#include "app/base/module_exit.h"
#include "app/document/document_streams.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands_testing.h"
#include "app/document/saved_selections.h"
#include "support/memory.h"
#include "support/zip_archive.h"

#include <cstring>

namespace {

// Room for the compressor's output: above zlib's bound for 102,406 bytes
// (102,450: compressBound of the field area), so one record always fits.
constexpr uint32_t kSnapshotRoom = 102472;

struct RecentCommandSlot
{
    int32_t code = 0; // 0: a free slot
    int32_t title = 0;
    uint32_t size = 0;           // bytes of the snapshot; 0: none
    uint8_t* snapshot = nullptr; // owned by the slot
};

RecentCommandSlot g_slots[kRecentCommandSlots];

// A new snapshot of `source` in the slot, which has none. Without memory
// the slot keeps none.
void TakeSnapshot(RecentCommandSlot& slot, const uint8_t* source)
{
    if (!source || !Allocate(slot.snapshot, static_cast<int32_t>(kSnapshotRoom))) return;
    DWORD size = kSnapshotRoom;
    if (Zip(slot.snapshot, &size, source, kProcedureOptionsFieldBytes) != 0 || size == 0) {
        Deallocate(slot.snapshot);
        return;
    }
    // Shrinking gives the block back when it fails, leaving no snapshot.
    if (size < kSnapshotRoom && !Reallocate(slot.snapshot, static_cast<int32_t>(size))) return;
    slot.size = size;
}

// Inflates the slot's snapshot into a record: true only when it gave the
// whole field area.
bool Inflate(const RecentCommandSlot& slot, uint8_t* destination)
{
    if (slot.size == 0 || !slot.snapshot || !destination) return false;
    DWORD size = kProcedureOptionsSize;
    return UnZip(destination, &size, slot.snapshot, slot.size) == 0 &&
           size == kProcedureOptionsFieldBytes;
}

void FreeSnapshots()
{
    for (uint32_t i = 0; i < kRecentCommandSlots; ++i)
        FreeRecentCommandSnapshot(i);
}

} // namespace

void InitRecentCommandsModule()
{
    // Registered at every start-up: the list empties when it runs, and
    // freeing twice is harmless.
    RegisterModuleExit(FreeSnapshots);
    EmptyRecentCommandList();
    SetDocumentStreamHandlers(DocumentStream::SavedSelections,
                              {WriteSavedSelections, ReadSavedSelections, nullptr});
}

void EmptyRecentCommandList()
{
    // Freed, not only forgotten: a second start-up in one process must not
    // leak the blocks of the first.
    FreeSnapshots();
    for (RecentCommandSlot& slot : g_slots)
        slot = {};
}

void PushRecentCommand(int32_t code, int32_t title, bool noSnapshot)
{
    // Code 0 marks a free slot; the list stays contiguous from slot 0.
    if (code == 0) return;
    uint32_t p = kRecentCommandSlots - 1;
    for (uint32_t i = 0; i < kRecentCommandSlots; ++i) {
        if (g_slots[i].code == code) {
            p = i;
            break;
        }
    }
    FreeRecentCommandSnapshot(p);
    // The blocks move with their slots.
    for (uint32_t i = p; i > 0; --i)
        g_slots[i] = g_slots[i - 1];
    g_slots[0] = {code, title, 0, nullptr};
    if (!noSnapshot) TakeSnapshot(g_slots[0], ProcedureOptions);
}

bool GetRecentCommand(uint32_t index, int32_t& code, int32_t& title)
{
    if (index >= kShownRecentCommands || g_slots[index].code == 0) {
        code = 0;
        title = 0;
        return false;
    }
    code = g_slots[index].code;
    title = g_slots[index].title;
    return true;
}

void ClearRecentCommands()
{
    FreeSnapshots();
}

void FreeRecentCommandSnapshot(uint32_t index)
{
    if (index >= kRecentCommandSlots) return;
    RecentCommandSlot& slot = g_slots[index];
    Deallocate(slot.snapshot);
    slot.size = 0;
}

void RestoreRecentCommandOptions(int32_t code)
{
    for (const RecentCommandSlot& slot : g_slots) {
        if (slot.code != code) continue;
        if (slot.size == 0 || !slot.snapshot || !ProcedureOptions) return;
        // Inflated aside first: a snapshot that does not give the whole
        // field area changes nothing.
        uint8_t* scratch = nullptr;
        if (!Allocate(scratch, static_cast<int32_t>(kProcedureOptionsSize))) return;
        if (Inflate(slot, scratch))
            std::memcpy(ProcedureOptions, scratch, kProcedureOptionsFieldBytes);
        Deallocate(scratch);
        return;
    }
}

bool GetRecentCommandSnapshot(uint32_t index, int32_t& code, int32_t& title, uint8_t* destination)
{
    code = 0;
    if (index >= kRecentCommandSlots) return false;
    const RecentCommandSlot& slot = g_slots[index];
    if (!Inflate(slot, destination)) return false;
    code = slot.code;
    title = slot.title;
    return true;
}

bool ReplaceRecentCommandSnapshot(int32_t code, int32_t title, const uint8_t* source)
{
    // Code 0 marks the free slots: a stored snapshot never becomes one.
    if (code == 0) return false;
    for (uint32_t i = 0; i < kRecentCommandSlots; ++i) {
        RecentCommandSlot& slot = g_slots[i];
        if (slot.code != code) continue;
        FreeRecentCommandSnapshot(i);
        slot.title = title;
        TakeSnapshot(slot, source);
        return slot.size > 0;
    }
    return false;
}

const uint8_t* RecentCommandSnapshotBytes(uint32_t index, uint32_t& size)
{
    size = 0;
    if (index >= kRecentCommandSlots || !g_slots[index].snapshot) return nullptr;
    size = g_slots[index].size;
    return g_slots[index].snapshot;
}

bool SetRecentCommandSnapshotBytes(uint32_t index, const uint8_t* bytes, uint32_t size)
{
    if (index >= kRecentCommandSlots) return false;
    FreeRecentCommandSnapshot(index);
    if (size == 0) return true;
    RecentCommandSlot& slot = g_slots[index];
    if (!Allocate(slot.snapshot, static_cast<int32_t>(size))) return false;
    std::memcpy(slot.snapshot, bytes, size);
    slot.size = size;
    return true;
}
