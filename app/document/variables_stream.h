// The stream "Variables" of a document file, which keeps the variables and
// filters lists, and the records of older documents' main streams that kept
// them before the stream existed.
//
// The stream is compressed by the storage layer and holds tagged records
// (u16 data length, u16 tag, data; little-endian; texts UTF-16 without
// terminator, written only when not empty): 1 (u32 1, the format), then a
// group per entry, first the variables, then the filters, each list from
// its last entry to its first; last 9000 (u32 0). A group: 1000 (u32 kind),
// 1120 (select flag byte), 1150 name, 1160 label; per value label 1500 (u32
// 1500), 1510 value (f64, left out for a text code), 1520 text, 1530 label,
// 1800 (u32 1800); when the entry has a properties record 4000 and 4001
// (u32 counts), 4010 + i (f64 code) and 4050 + i (flag byte) per numeric
// code, 4090 + i (text) and 4130 + i (flag byte) per text code; 6000 (u32
// 6000). Older writers gave the name and label as 8-bit texts under 1100
// and 1110.
//
// Because each list is written from its last entry and each entry read is
// put at the head of its list, a list read into an empty one comes back in
// ascending order without a comparison of names; read into a list that
// holds entries (a merge) the entries read stand in front of them, in their
// own order, duplicates kept.
#pragma once

#include <cstdint>

#include "platform/storage.h"

// False when the stream cannot be made or any write of it failed (the
// stream remembers a failed write), so that the save fails.
bool WriteVariablesStream(IStorage* storage);
// Adds the entries of the stream to the two lists. A document without the
// stream adds none, and is no failure. What the stream holds is never
// trusted: a group of a kind other than variable or filter is skipped, a
// group without a name adds no entry, a record outside a group changes
// nothing, names, labels and value texts are cut at 263 characters and
// text codes at 79, property counts at 6, and property codes beyond the
// sixth of each kind are skipped. False when the stream's blocks are
// damaged; the entries before the damage are kept.
bool ReadVariablesStream(IStorage* storage, bool merge);

// The old list records of the main stream (tags 30 and 31 with kind 1, 32
// with kind 2): a type (1: a variable A and a filter B; 2 or 3: the label B
// of the entry A of the kind), then two 8-bit texts, each a length and its
// bytes and a terminator. Texts are read within size and cut at 263 bytes;
// a record of another type adds nothing.
void ReadLegacyListRecord(int32_t kind, const uint8_t* data, uint32_t size);
// The old packed entry record (tag 34): a run-length packed block that
// unpacks into at most 524 bytes (kind, name, label, select flag). A block
// that does not unpack within them, or of another kind, adds nothing.
void ReadPackedVariableRecord(const uint8_t* data, uint32_t size);

// Registers the stream's writer and reader in the document's stream table.
void InitVariablesStreamModule();
