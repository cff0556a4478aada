// The open compound file behind storage objects, shared with the property
// sets that live in its streams.
#pragma once

#include <memory>

#include "platform/storage.h"
#include "platform/storage/compound_format.h"

namespace qvplatform {

struct CompoundDocument {
    HANDLE file = INVALID_HANDLE_VALUE;
    WString path;
    DWORD share = 0;
    bool transacted = false;
    bool writable = false;
    bool deleteOnRelease = false;
    bool dirty = false;
    bool closed = false;
    unsigned generation = 0; // changes with every Revert
    std::shared_ptr<CompoundNode> root;

    // Writes the tree over the file safely (see ReplaceFileSafely), whole,
    // through WriteAll; STG_E_DOCFILETOOLARGE, with nothing written, for a
    // tree the format cannot hold (see CompoundFileHolds).
    HRESULT Commit(DWORD flags);
    // Reads the tree again from the file.
    HRESULT Reload();
    // Ends the document: the file is closed (and removed when asked).
    void Close();
};

// For tests: the sizes that commits take the streams to have when they
// check that the format can hold the tree (null: the sizes of their bytes),
// so that a tree too large for the file can be tried without holding it.
void SetCommitStreamSizes(StreamSizeOf sizeOf);

// The property-set view of one of our storages (AddRef'd on the storage).
IPropertySetStorage* NewPropertySetStorage(IStorage* storage);

// The document, node and mode of a storage of ours that is still valid, or
// null for any other storage.
IStorage* OpenedStorageOf(IStorage* storage, std::shared_ptr<CompoundDocument>* document,
                          std::shared_ptr<CompoundNode>* node, DWORD* mode);

} // namespace qvplatform
