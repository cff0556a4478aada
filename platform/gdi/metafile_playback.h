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

// Pictures of either kind, enhanced or Windows, told apart by their first
// bytes: whether the bytes start like one, the size of its frame in pixels
// (false when it gives none), and playing it so that it fills `device`.
bool IsMetafilePicture(const uint8_t* bytes, size_t size);
bool MetafilePictureSize(const uint8_t* bytes, size_t size, SIZE& pixels);
bool PlayMetafilePicture(HDC dc, const uint8_t* bytes, size_t size, const RECT& device);

} // namespace qvplatform::gdi
