// Saved-analyses streams come from stored files: any inflated bytes must
// give only items in one of the four forms, each of which unpacks to its
// form's size, without reading past the stream or taking memory the
// stream does not hold.
#include "app/document/document_file.h"
#include "app/document/saved_analyses.h"
#include "support/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        QuietDocumentMessages(true);
        return true;
    }();
    (void)ready;
    ReadSavedStatsFromBytes(data, size);
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) {
        const SavedAnalysis& item = *node->item;
        if (item.name[kSavedAnalysisNameCapacity - 1] != 0) abort();
        SavedAnalysis copy = item;
        copy.blob = nullptr;
        if (item.blobSize > 0) {
            if (!Allocate(copy.blob, static_cast<int32_t>(item.blobSize))) continue;
            std::memcpy(copy.blob, item.blob, item.blobSize);
        }
        const bool unpacked = copy.blob == nullptr || UnpackSavedAnalysisBlob(copy);
        if (!unpacked) abort();
        const uint32_t n = copy.blobSize;
        // The three fixed forms, or a procedure's own bytes from the stream.
        if (n != kTestBlobSize && n != kGraphBlobSize && n != kTwoGraphBlobSize && n > size)
            abort();
        Deallocate(copy.blob);
    }
    FreeSavedAnalysisList();
    return 0;
}
