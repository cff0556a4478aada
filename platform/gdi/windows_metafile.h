// Windows metafiles inside the drawing layer: playing their records, and
// the size of the picture they hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"

namespace qvplatform::gdi {

// Plays a whole picture (with or without a placeable header). With `device`
// the picture's window is mapped onto that rectangle (device units of dc);
// without, the records play in the context's own mapping. False only when
// the bytes are not a picture; records that cannot be played are skipped.
bool PlayWindowsRecords(HDC dc, const uint8_t* bytes, size_t size, const RECT* device);

// The picture's extent in pixels at 96 per inch: from the placeable header,
// else from the window extent its records set. False when none is given.
bool WindowsPictureSize(const uint8_t* bytes, size_t size, SIZE& pixels);

} // namespace qvplatform::gdi
