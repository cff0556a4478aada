// The hook through which a metafile context records drawing calls. An
// ordinary context has no recorder; on a metafile context each call of the
// drawing layer hands its arguments to the recorder, which stores the
// matching record, and state calls also keep the context's own state so that
// queries on it answer as on any other context.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/gdi/objects.h"

namespace qvplatform::gdi {

class MetafileRecorder;

// Null unless the context records.
MetafileRecorder* RecorderOf(HDC dc);

// A record of fixed 32-bit fields (state, origins, extents, boxes).
void RecordFields(MetafileRecorder& recorder, DWORD type, std::initializer_list<int32_t> fields);
// Shapes take a box in logical units; it widens the picture's bounds.
void RecordBox(MetafileRecorder& recorder, DcObject& dc, DWORD type, const RECT& box,
               std::initializer_list<int32_t> more = {});
void RecordLineTo(MetafileRecorder& recorder, DcObject& dc, POINT from, POINT to);
// Polylines, polygons and poly-polygons: counts of points that follow in turn.
void RecordPoly(MetafileRecorder& recorder, DcObject& dc, DWORD type, const POINT* points,
                const DWORD* counts, DWORD shapes);
// The object's creation record the first time it is selected, then its selection.
void RecordSelect(MetafileRecorder& recorder, HGDIOBJ object);
void RecordText(MetafileRecorder& recorder, DcObject& dc, HDC handle, int x, int y, UINT options,
                const RECT* rect, const char16_t* text, UINT length, const INT* spacing);

// A block of pixels (left, top, width, height in the buffer's top-down rows)
// stretched onto the destination box, stored with its bits.
void RecordDib(MetafileRecorder& recorder, DcObject& dc, const RECT& dest, const PixelBuffer& pixels, int left, int top,
               int width, int height, DWORD rop);

// Windows metafiles record through the same calls; when the context closes
// its records are handed over to be written in the older format.
HDC CreateWindowsRecordingDc();
bool RecordsWindowsFormat(HDC dc);
// Takes every record and removes the context; false (last error set) when
// it does not record a Windows metafile or grew beyond what a file holds.
bool CloseWindowsRecordingDc(HDC dc, std::vector<uint8_t>& records);

// The file side of both kinds of picture: a whole file read (within what
// one picture may hold), written by a safe replace, and a handle's bytes
// copied out whole or not at all; the last error tells why one failed.
bool ReadPictureFile(LPCWSTR file, std::vector<uint8_t>& bytes);
bool WritePictureFile(LPCWSTR file, const std::vector<uint8_t>& bytes);
UINT CopyPictureBytes(const std::vector<uint8_t>& bytes, UINT size, void* data);

} // namespace qvplatform::gdi
