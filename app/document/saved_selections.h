// The stream "SavedSelections" of a document file: the recent commands'
// snapshots of the procedure options, stored field by field as tagged
// records (u16 length, u16 tag, data) in the compressed form of a
// StorageStream, so that a reader skips what it does not know and keeps the
// defaults for what is missing.
//
// Records: 1 (u32 1, the format), then for each slot with a snapshot, in
// slot order: 100 (u32 command), 110 (u32 title), the fields of the
// options catalogue in ascending tag order, 9990 (u32 0); last 9999 (u32 0).
// Texts go as their characters and a terminator (an empty text not at
// all); every other field, the text 1770 and the lists of 24 texts go whole.
// A section with a flag goes only when its flag is set.
#pragma once

#include "platform/storage.h"

// False when the stream cannot be made, there is no memory for the working
// record, or any write of the stream failed.
bool WriteSavedSelections(IStorage* storage);
// Gives each stored snapshot to its command's entry on the recent-commands
// list; snapshots of commands not on it are dropped. A document without the
// stream gives none, and is no failure. False when the working record
// cannot be had or the stream's blocks are damaged; the snapshots completed
// before the damage are kept either way. A merge reads the same way.
bool ReadSavedSelections(IStorage* storage, bool merge);
