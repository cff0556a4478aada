// The instance slots: a table of 1,024 bytes shared by the running
// instances of one session, byte i set while an instance holds slot i. An
// instance's number (slot + 1) places its main window 16 pixels further
// than the previous one's.
#pragma once

#include <cstdint>

constexpr uint32_t kInstanceSlotCount = 1024;
constexpr int32_t kInstanceWindowOffset = 16;

// The claimed slot + 1; 1 without a table, 1,025 when every slot is taken.
extern uint32_t InstanceNumber;

uint32_t ClaimInstanceSlot();
void ReleaseInstanceSlot();
// How far the window of the instance is moved: 16 pixels per instance
// beyond the first.
int32_t InstanceWindowShift(uint32_t instanceNumber);

void InitInstanceSlotModule();
