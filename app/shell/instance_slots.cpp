#include "app/shell/instance_slots.h"

#include "app/base/bounded_strings.h"
#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "platform/core.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

constexpr WCHAR kTableName[] = u"Local\\{B6F7CEF9-C5CF-432A-B366-AABD347767F7}";

HANDLE g_table = nullptr;
uint8_t* g_view = nullptr;
uint32_t g_claimedSlot = kInstanceSlotCount;
// The holder's own mark of its slot. A named mapping exists only while a
// live process holds it, so a slot whose byte is set but whose mark nobody
// holds belongs to an instance that was killed, and is free again.
HANDLE g_slotMark = nullptr;

void SlotMarkName(uint32_t slot, WideSpan name)
{
    WCHAR number[16] = {};
    IntegerToText(static_cast<int32_t>(slot), WideSpan(number));
    ConcatStrings(name, WideView(kTableName), u"-slot-");
    AppendString(name, WideView(number));
}

bool SlotIsHeld(uint32_t slot)
{
    WCHAR name[kNameCapacity] = {};
    SlotMarkName(slot, WideSpan(name));
    HANDLE mark = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
    if (!mark) return false;
    CloseHandle(mark);
    return true;
}

// Creates this instance's mark of the slot; false when another live
// instance made it first.
bool TakeSlotMark(uint32_t slot)
{
    WCHAR name[kNameCapacity] = {};
    SlotMarkName(slot, WideSpan(name));
    HANDLE mark = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, name);
    if (!mark) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mark);
        return false;
    }
    g_slotMark = mark;
    return true;
}

} // namespace

uint32_t InstanceNumber = 1;

uint32_t ClaimInstanceSlot()
{
    InstanceNumber = 1;
    g_table = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kInstanceSlotCount,
                                 kTableName);
    if (!g_table) return InstanceNumber;
    const bool first = GetLastError() != ERROR_ALREADY_EXISTS;
    g_view = static_cast<uint8_t*>(MapViewOfFile(g_table, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!g_view) return InstanceNumber;
    if (first) {
        for (uint32_t i = 0; i < kInstanceSlotCount; ++i) g_view[i] = 0;
    }
    uint32_t slot = 0;
    for (; slot < kInstanceSlotCount; ++slot) {
        if (g_view[slot] != 0 && SlotIsHeld(slot)) continue;
        if (!TakeSlotMark(slot)) continue;
        g_view[slot] = 1;
        break;
    }
    g_claimedSlot = slot;
    InstanceNumber = slot + 1;
    return InstanceNumber;
}

void ReleaseInstanceSlot()
{
    if (g_view) {
        if (g_claimedSlot < kInstanceSlotCount) g_view[g_claimedSlot] = 0;
        UnmapViewOfFile(g_view);
    }
    if (g_table) CloseHandle(g_table);
    if (g_slotMark) CloseHandle(g_slotMark);
    g_view = nullptr;
    g_table = nullptr;
    g_slotMark = nullptr;
    g_claimedSlot = kInstanceSlotCount;
}

int32_t InstanceWindowShift(uint32_t instanceNumber)
{
    return instanceNumber > 1 ? kInstanceWindowOffset * static_cast<int32_t>(instanceNumber - 1) : 0;
}

void InitInstanceSlotModule()
{
    g_table = nullptr;
    g_view = nullptr;
    g_claimedSlot = kInstanceSlotCount;
    RegisterModuleExit(ReleaseInstanceSlot);
}
