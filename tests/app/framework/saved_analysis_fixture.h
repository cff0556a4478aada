// The analysis-type table and the list of saved analyses as the program
// starts them, with the English titles; items built from blobs of marked
// bytes; the text of the next message box.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/ui_strings.h"
#include "app/framework/analysis_types.h"
#include "app/framework/saved_analyses.h"
#include "common/english_bundle.h"
#include "doubles/seam_doubles.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "support/memory.h"

namespace saved_analysis_test {

using Blob = std::vector<uint8_t>;

// Bytes that tell their offset and the blob's mark apart.
inline Blob Marked(uint32_t size, uint8_t mark)
{
    Blob blob(size);
    for (uint32_t i = 0; i < size; ++i) blob[i] = static_cast<uint8_t>(mark + (i / 4096));
    return blob;
}

inline uint32_t SizeOfKind(uint16_t kind)
{
    return kind == 0 ? kTestBlobSize : kind == 1 ? kGraphBlobSize : kTwoGraphBlobSize;
}

// An unpacked item as a window holds it; the blob stays the caller's.
inline SavedAnalysis WindowItem(uint32_t typeId, std::u16string_view name, uint16_t kind, Blob& blob,
                                uint32_t id)
{
    SavedAnalysis item{};
    item.typeId = typeId;
    std::memcpy(item.name, name.data(), 2 * std::min<size_t>(name.size(), kSavedAnalysisNameLength));
    item.id = id;
    item.kind = kind;
    item.blob = blob.data();
    item.blobSize = static_cast<uint32_t>(blob.size());
    return item;
}

inline std::vector<SavedAnalysisNode*> SavedNodes()
{
    std::vector<SavedAnalysisNode*> nodes;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->folder == 0) nodes.push_back(node);
    return nodes;
}

inline SavedAnalysisNode* NodeWithId(uint32_t id)
{
    for (SavedAnalysisNode* node : SavedNodes())
        if (node->item->id == id) return node;
    return nullptr;
}

// The type ids that have a type node, newest first.
inline std::vector<uint32_t> TypeNodes()
{
    std::vector<uint32_t> types;
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->folder != 0) types.push_back(node->folder);
    return types;
}

// The listed blob unpacked (a copy; the list keeps its packed form).
inline Blob ListedBlob(const SavedAnalysis& item)
{
    SavedAnalysis copy = item;
    Blob bytes(item.blob, item.blob + item.blobSize);
    copy.blob = nullptr;
    if (!item.packed) return bytes;
    uint8_t* held = nullptr;
    Allocate(held, static_cast<int32_t>(item.blobSize));
    std::memcpy(held, item.blob, item.blobSize);
    copy.blob = held;
    if (!UnpackSavedAnalysisBlob(copy)) {
        Deallocate(copy.blob);
        return {};
    }
    Blob out(copy.blob, copy.blob + copy.blobSize);
    Deallocate(copy.blob);
    return out;
}

// The next message box is answered with OK; its text lands in the string.
inline void ReadNextMessage(std::u16string& text)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void* context) {
            WCHAR buffer[1024] = {};
            GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
            *static_cast<std::u16string*>(context) = buffer;
        },
        &text);
    QvAnswerPress(IDOK);
}

class SavedAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        BuildAnalysisTypeTable();
        InstallSavedAnalysisHooks();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        FreeSavedAnalysisNodes();
        SetSavedAnalysisListHooks({});
        SetNavigatorTreeLink({});
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "an expected message was not shown";
        QvClearDialogAnswers();
        UseTestStrings();
        if (english_) FreeLibrary(english_);
        english_ = nullptr;
    }
    HMODULE english_ = nullptr;
};

} // namespace saved_analysis_test
