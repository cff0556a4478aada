// Playing stored enhanced-metafile records onto a device context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A device-independent bitmap inside a stored record: its header and
// colours copied out (aligned, room for a full palette, the header shortened
// to the 40-byte one), and its rows checked to cover every row the header
// promises. Without `bits` the rows follow the colours in the same block.
struct Dib {
    std::vector<uint8_t> info;
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};
bool ReadDib(const uint8_t* header, size_t headerBytes, const uint8_t* bits, size_t bitsBytes, Dib& dib);
// Frees an object a picture made, first selecting the stock one in its place.
void FreePlayedObject(HDC dc, HGDIOBJ object);
// A pattern brush of a small stored bitmap (null when it is none).
HBRUSH PatternBrushOf(const uint8_t* header, size_t headerBytes, const uint8_t* bits, size_t bitsBytes);

} // namespace qvplatform::gdi
