// Playing stored enhanced-metafile records onto a device context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"

namespace qvplatform::gdi {

// Draws the records of a whole picture (header first) so that its frame
// fills `device` (device units of dc). False only when the bytes are not a
// picture; records that cannot be played are skipped.
bool PlayEnhancedRecords(HDC dc, const uint8_t* bytes, size_t size, const RECT& device);

} // namespace qvplatform::gdi
