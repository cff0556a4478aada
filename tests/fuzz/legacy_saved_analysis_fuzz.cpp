// Old main-stream records of saved analyses come from stored files: any
// record body must give either nothing or an item whose blob unpacks to a
// current size (a procedure's own bytes, kind 9, to any size), without
// reading past the body. The first byte chooses between a record body and
// an unpacked blob of one of the old sizes filled from the input, stepped
// until it stops: every old size ends at a current one.
#include "app/document/document_file.h"
#include "app/document/legacy_saved_analyses.h"
#include "app/document/saved_analyses.h"
#include "support/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Aligned and packed sizes of every old blob.
constexpr uint32_t kOldSizes[] = {1056, 1045,  2048,  2029,  3040,  3013,  4880,  4873,
                                  6952, 6937,  9024,  9001,  11712, 11694, 13784, 13788,
                                  9640, 9630,  13232, 13222, 16824, 16814};

bool IsCurrent(uint32_t size)
{
    return size == kTestBlobSize || size == kGraphBlobSize || size == kTwoGraphBlobSize;
}

void CheckList(size_t inputSize)
{
    for (const SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next) {
        const SavedAnalysis& item = *node->item;
        if (item.name[kSavedAnalysisNameCapacity - 1] != 0) abort();
        SavedAnalysis copy = item;
        copy.blob = nullptr;
        if (!Allocate(copy.blob, static_cast<int32_t>(item.blobSize))) continue;
        std::memcpy(copy.blob, item.blob, item.blobSize);
        if (!UnpackSavedAnalysisBlob(copy)) abort();
        if (item.kind != kSavedAnalysisOtherKind && !IsCurrent(copy.blobSize)) abort();
        if (item.kind == kSavedAnalysisOtherKind && !IsCurrent(copy.blobSize) &&
            copy.blobSize > 86 * inputSize)
            abort();
        Deallocate(copy.blob);
    }
}

void StepBlob(const uint8_t* data, size_t size)
{
    if (size < 2) return;
    const uint32_t n = kOldSizes[data[0] % std::size(kOldSizes)];
    uint8_t* blob = nullptr;
    if (!Allocate(blob, static_cast<int32_t>(n))) return;
    for (uint32_t k = 0; k < n; ++k)
        blob[k] = data[1 + k % (size - 1)];
    uint32_t blobSize = n;
    int steps = 0;
    while (UpgradeSavedAnalysisBlob(blob, blobSize))
        if (++steps > 8) abort();
    if (!IsCurrent(blobSize)) abort();
    Deallocate(blob);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        QuietDocumentMessages(true);
        return true;
    }();
    (void)ready;
    if (size == 0 || size > 0xFFFF + 1) return 0;
    if (data[0] & 1) {
        StepBlob(data + 1, size - 1);
        return 0;
    }
    // The body in a block of its own length, as the reader holds it.
    const auto length = static_cast<uint32_t>(size - 1);
    uint8_t* body = nullptr;
    if (length > 0 && !Allocate(body, static_cast<int32_t>(length))) return 0;
    if (length > 0) std::memcpy(body, data + 1, length);
    LoadLegacySavedAnalysis(body, length);
    Deallocate(body);
    CheckList(size);
    FreeSavedAnalysisList();
    return 0;
}
