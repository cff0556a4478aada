// The saved analyses of a document: the items the navigator lists, their
// unique ids, the run-length form their parameter blobs are held in, and
// the compressed stream "SavedStats" that stores every item field by field
// under numeric tags (u16 length, u16 tag, data), never as a memory image,
// so that later layouts still read it.
//
// An unpacked blob has one of four forms: a 33,112-byte parameter area
// (a test), the area and a 11,632-byte graph record (a graph, 44,744
// bytes), the area and two graph records (56,376 bytes), or a procedure's
// own bytes of any length (kind 9).
//
// The list and its loader are the least the stream asks of the navigator,
// which takes them over when it is built.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/common_controls.h"
#include "platform/storage.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kParameterAreaSize = 33112;
constexpr uint32_t kGraphRecordSize = 11632;
constexpr uint32_t kTestBlobSize = kParameterAreaSize;
constexpr uint32_t kGraphBlobSize = kParameterAreaSize + kGraphRecordSize;
constexpr uint32_t kTwoGraphBlobSize = kParameterAreaSize + 2 * kGraphRecordSize;
constexpr uint16_t kSavedAnalysisOtherKind = 9;
constexpr int32_t kSavedAnalysisNameCapacity = 256;

struct SavedAnalysis
{
    // Owned; blobSize bytes, in the run-length form while packed is set.
    uint8_t* blob;
    uint32_t blobSize;
    uint32_t typeId;
    WCHAR name[kSavedAnalysisNameCapacity];
    uint32_t id;
    uint32_t auxiliary;
    uint32_t reserved;
    // 0 test, 1 graph, 2 graph with a second graph record, 9 other.
    uint16_t kind;
    // A blob that does not shrink stays unpacked: each item says which
    // form it holds, so no unpacked blob is ever read as runs.
    bool packed;
};

// One node of the navigator's list, newest first; a folder node carries
// an empty item and no saved analysis.
struct SavedAnalysisNode
{
    SavedAnalysis* item;
    uint32_t folder;
    HTREEITEM navigatorEntry;
    SavedAnalysisNode* next;
    // A folder node's title string id (its name is loaded from it); 0 for
    // a saved analysis.
    uint32_t title;
};
extern SavedAnalysisNode* SavedAnalysisList;

// What the navigator's list adds to the loader. Filled by the program's
// wiring; while empty, names are numbered here and no folder nodes are
// made.
struct SavedAnalysisListHooks
{
    // Makes the name unique among the listed items of the type.
    void (*MakeNameUnique)(WideSpan name, uint32_t typeId);
    // A node was linked in (keepName as the loader was given it).
    void (*Listed)(SavedAnalysisNode* node, bool keepName);
    // The whole list was freed.
    void (*Freed)();
};
void SetSavedAnalysisListHooks(const SavedAnalysisListHooks& hooks);

// Registers the stream with the document file; the list starts empty.
void InitSavedAnalysesModule();

// A copy of the item (not its reserved word) at the head of the list; with
// keepAsIs false its name is made unique among the items of its type by a
// number in parentheses; with pack its blob is packed. The caller keeps
// its item. False when memory ran out (nothing added).
bool AddLoadedSavedAnalysis(bool keepAsIs, bool pack, const SavedAnalysis& item);
// The same, linked in at link (the list's head or a node's next) instead of
// at the head; the new node, or null when memory ran out.
SavedAnalysisNode* AddSavedAnalysisAt(SavedAnalysisNode*& link, bool keepAsIs, bool pack,
                                      const SavedAnalysis& item);
// Frees every node, item and blob (a new or opened document).
void FreeSavedAnalysisList();
void FreeSavedAnalysis(SavedAnalysis*& item);

// A random id that no item of the list carries (0 included).
uint32_t NewSavedAnalysisId();
// The first saved analysis of the list (type nodes aside) with the id, or
// none. An index by id answers it, so an add does not walk the list.
SavedAnalysisNode* FindSavedAnalysisWithId(uint32_t id);
// The index follows every node this module links in or frees; a node that
// another module links in or unlinks by hand is told to it here (after the
// linking, before the freeing). Type nodes are not indexed.
void IndexSavedAnalysisNode(SavedAnalysisNode* node);
void UnindexSavedAnalysisNode(const SavedAnalysisNode* node);
// Counts the nodes this module has linked in and the freeings of the whole
// list, so that an index kept elsewhere can tell it has missed a change.
uint32_t SavedAnalysisListChanges();
bool SameSavedAnalysisId(uint32_t first, uint32_t second);
// Packs the item's unpacked blob in place; false, with the blob left
// unpacked, when it would not shrink or memory is short.
bool PackSavedAnalysisBlob(SavedAnalysis& item);
// Unpacks a packed blob in place (an unpacked one is left as it is); false
// for no blob, a damaged packed form or short memory, the blob unchanged.
bool UnpackSavedAnalysisBlob(SavedAnalysis& item);

// The stream's writer and reader as the document file calls them. The
// writer fails (message 8) when an item cannot be unpacked for writing and
// answers false when any write failed; the reader adds what it reads whole
// and answers false when the stream was cut or damaged.
bool WriteSavedStatsStream(IStorage* storage);
bool ReadSavedStatsStream(IStorage* storage, bool merge);
// The reader over the stream's inflated bytes, for the fuzz target.
bool ReadSavedStatsFromBytes(const uint8_t* bytes, size_t size);

// For tests: the nth allocation of this module fails (0: none).
void FailSavedAnalysisAllocation(uint32_t nth);
