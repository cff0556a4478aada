// Saved analyses of older files. Older versions kept each saved analysis as
// a record of the main stream (tags 540, 541, 542, 550 and 552): the type id
// at byte 4, the name as 256 bytes of 8-bit text at 8, the kind (u16) at 264
// and, at 300, the u32 length m of the parameter blob that follows at 304
// in the run-length packed form.
//
// Their blobs come in three older parameter-area layouts and three older
// graph-record layouts, each in an aligned form (every 2-, 4- and 8-byte
// field at a multiple of its size, every part padded to a multiple of 8)
// and a packed form of the same fields without padding. The two forms and
// the layouts are told apart by the blob's size alone; a blob is converted
// one step at a time, each step chosen by its size, until it has one of the
// three current sizes (saved_analyses.h). Every step starts from a zeroed
// target: what no step carries forward is zero. 8-bit texts are read in the
// program's code page.
//
// Types this version no longer has are dropped without a word; every other
// record that does not give a current item is counted, so that the reader
// can say after the read how many saved analyses were left out.
#pragma once

#include "app/base/bounded_strings.h"

#include <cstdint>

// Adds the saved analysis of one old record body of `length` bytes to the
// list as loaded (name kept, blob packed), or drops it. A blob is taken
// only when its whole length lies within the body, its packed form unpacks
// within its header's lengths, and its conversion ends at a current size.
void LoadLegacySavedAnalysis(const uint8_t* body, uint32_t length);

// One conversion step of an unpacked blob, by its size. The blob (taken
// with Allocate) is replaced by the step's result and size set to it; true
// when the result must be stepped again, false after a final step, when no
// step takes the size or when memory is short (then the blob is unchanged).
bool UpgradeSavedAnalysisBlob(uint8_t*& blob, uint32_t& size);

// Two title lines of an older graph as one text: both present, the first,
// a carriage return and the second; one present, that one; none, the empty
// text. A line is present when its first byte is neither 0 nor 255; each
// is read up to its first zero, at most its capacity less one.
void JoinTitleLines(WideSpan destination, AnsiView first, AnsiView second);

// The records since the last reset that did not give a saved analysis,
// retired types not counted. The document reader resets the count before a
// read and reports it after; the reset also sends the next item to the head
// of the list, the later ones each behind the one before.
void ResetUnconvertedSavedAnalyses();
uint32_t UnconvertedSavedAnalyses();
