// What every procedure module repeats that is no statistics: copying a
// text of the script line into a name slot of its parameter record, the
// fixed slots of a SavedAnalysisBlob (528-byte UTF-16 names, option bytes
// and numbers, little-endian at the offsets each procedure fixes) and the
// SavedAnalysis item of a result.
//
// A blob is a stored format: it is read and written field by field at
// byte offsets, never as a memory image. The readers never trust the bytes
// they are given: a name slot without a terminator reads as its first 263
// characters, and a field that lies outside the blob reads as 0 (a write
// outside it writes nothing), so a damaged or short blob of a document
// gives wrong settings, never a read beyond its end.
#pragma once

#include "app/base/bounded_strings.h"
#include "app/document/saved_analyses.h"
#include "app/framework/script_arguments.h"

#include <cstdint>
#include <cstdlib>
#include <type_traits>

// A procedure's run record: zeroed, as the procedures expect of their
// plain records; none, after the out-of-memory message, when memory ran
// out. FreeProcedureParams frees it and clears the pointer.
void* AllocateProcedureRecord(size_t bytes);
template <typename T>
T* NewProcedureParams()
{
    static_assert(std::is_trivially_copyable_v<T>, "a run record is plain data");
    return static_cast<T*>(AllocateProcedureRecord(sizeof(T)));
}
template <typename T>
void FreeProcedureParams(T*& params)
{
    std::free(params);
    params = nullptr;
}

// A name slot of a blob: 263 UTF-16 characters and the terminator, padded
// with zero bytes.
constexpr uint32_t kBlobNameSlotSize = 528;

// CopyScriptText (app/framework/script_arguments.h) copies a text of the
// procedure line into a slot of the parameter record.

// Writes the text (cut to 263 characters) into the 528 bytes at offset:
// UTF-16 little-endian, zero-terminated, the rest of the slot zero.
void WriteBlobName(uint8_t* blob, uint32_t blobSize, uint32_t offset, WideView text);
// Reads the slot at offset into the text (at most 263 characters and the
// terminator, within the text's capacity). A slot that does not lie wholly
// within the blob reads as an empty text.
void ReadBlobName(const uint8_t* blob, uint32_t blobSize, uint32_t offset, WideSpan text);

// Option fields of a blob, little-endian.
void WriteBlobByte(uint8_t* blob, uint32_t blobSize, uint32_t offset, uint8_t value);
void WriteBlobInt16(uint8_t* blob, uint32_t blobSize, uint32_t offset, int16_t value);
void WriteBlobInt32(uint8_t* blob, uint32_t blobSize, uint32_t offset, int32_t value);
void WriteBlobReal(uint8_t* blob, uint32_t blobSize, uint32_t offset, double value);
uint8_t ReadBlobByte(const uint8_t* blob, uint32_t blobSize, uint32_t offset);
// A flag byte: any value other than 0 reads as true.
bool ReadBlobFlag(const uint8_t* blob, uint32_t blobSize, uint32_t offset);
int16_t ReadBlobInt16(const uint8_t* blob, uint32_t blobSize, uint32_t offset);
int32_t ReadBlobInt32(const uint8_t* blob, uint32_t blobSize, uint32_t offset);
double ReadBlobReal(const uint8_t* blob, uint32_t blobSize, uint32_t offset);

// A new SavedAnalysis of the type: a new unique id (NewSavedAnalysisId), an
// unpacked blob of blobSize zero bytes, an empty name, the kind its size
// gives (a test's parameter area 0, one graph record more 1, two more 2,
// any other size the procedure's own bytes). None when memory ran out
// (nothing left allocated). FreeSavedAnalysis frees it.
SavedAnalysis* NewProcedureAnalysis(uint32_t typeId, uint32_t blobSize);
// Sets the item's name, cut to 255 characters.
void SetProcedureAnalysisName(SavedAnalysis& item, WideView name);

// Tests: the allocation-th allocation of NewProcedureAnalysis from now on
// (the item 1, its blob 2, ...) fails; 0 none.
void FailProcedureAllocationAt(uint32_t allocation);
