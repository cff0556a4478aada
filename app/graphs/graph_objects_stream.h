// The graph objects in the document file and on the clipboard.
//
// The stream "GraphObjects1" (a compressed storage stream) holds the stored
// list as tagged records: u16 length n, u16 tag, n bytes of data, all
// little-endian. First a version record (tag 1, u32 1); then for each
// stored object, in list order, an object-start record (1000), one record
// per field and an object-end record (8900); last the end record (9000,
// u32 0). The field records:
//
//   1010 i32 coordinate version   1100 u32 analysis id   1110 u16 item kind
//   1120 GUID id                  1130 u32 kind (low byte)
//   1200 1205 1210 1215 f64 x1 y1 x2 y2
//   1301 UTF-16 text without terminator (not written when empty)
//   1400 1410 1415 1420 1425 1430 1440 1450 1460 i32 text colour, outline
//        colour, line width, fill colour, fill pattern, size code,
//        rotation, alignment, line style
//   1472 1474 i32 start and end arrow   1480 u8 fit to text
//   1491 92-byte font (LOGFONTW)        1500 u8 new   1520 u8 behind graph
// and three that older files hold and are only read: 1300 text of up to
// 512 bytes in the system code page, 1470 u32 arrows (1 start, 2 end,
// 3 both, each style 1), 1490 the 60-byte font with an 8-bit face.
//
// A stream comes from a file anybody may have written: a fixed field whose
// length is not its size is skipped, a field before any object-start is
// skipped, an object is added only when its end record comes, no graph
// gets more than kMaximumObjectsPerGraph, and a failed allocation keeps
// the objects read so far and tells the user.
//
// The clipboard format "Quorvel Graph Objects" is one block of k records of
// 1,304 bytes, one per copied object in live-list order, with points as
// fractions of the plot rectangle; the selected byte is 1 in the last
// record only. Links and owner are zero in it.
//
// User-interface thread only; the clipboard is held open only within one
// call.
#pragma once

#include <cstdint>

#include "app/graphs/graph_window.h"
#include "platform/storage.h"

constexpr char16_t kGraphObjectsStreamName[] = u"GraphObjects1";

// Creates the stream and writes the stored list; false when the stream
// cannot be made or a write failed.
bool WriteGraphObjectsStream(IStorage* storage);
// Reads the stream and appends its objects to the stored list, in the
// file's order. Nothing (and true) when the document has no such stream;
// false when the stream's data were damaged (what was read stays).
bool ReadGraphObjectsStream(IStorage* storage, bool merge);
// Puts the window's selected objects on the clipboard; false when none is
// selected, the block cannot be had or the clipboard cannot be opened or
// take it.
bool CopyGraphObjects(HWND window, const GraphRecord& graph, const GraphViewState& view);
// Adds the objects on the clipboard to the window, each with a new id and
// selected (every other object of the window deselected); false when the
// clipboard holds no data of the format.
bool PasteGraphObjects(HWND window, const GraphRecord& graph, const GraphViewState& view);
// Pastes the records of a block of the format as PasteGraphObjects does,
// without the clipboard; the number of objects added.
uint32_t PasteGraphObjectRecords(HWND window, const GraphRecord& graph, const GraphViewState& view,
                                 const uint8_t* block, size_t size);
