// The snapshots as bytes, for tests and benches: what a slot holds, and a
// way to give a slot bytes the compressor never made.
#pragma once

#include <cstdint>

// The compressed bytes of a slot's snapshot, or null with size 0.
const uint8_t* RecentCommandSnapshotBytes(uint32_t index, uint32_t& size);
// Replaces a slot's snapshot by a copy of the bytes (none for size 0).
bool SetRecentCommandSnapshotBytes(uint32_t index, const uint8_t* bytes, uint32_t size);
