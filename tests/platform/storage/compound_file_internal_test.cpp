#include <dirent.h>
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/storage.h"
#include "platform/storage/compound_file.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A stream named "Huge" counts as 3 GiB, more than one stream of the file
// can hold; the test keeps only a few bytes of it.
uint64_t HugeSize(const qvplatform::CompoundNode& stream)
{
    return stream.name == u"Huge" ? uint64_t{3} << 30 : stream.data.size();
}

void PutStream(IStorage* storage, const char16_t* name, const std::string& bytes)
{
    IStream* stream = nullptr;
    ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    stream->Release();
}

// The names in the folder other than the document itself.
int OtherFiles(const std::string& folder, const std::string& document)
{
    int others = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != ".keep" && name != document) ++others;
    }
    if (dir) closedir(dir);
    return others;
}

TEST(CompoundCommit, ATreeTooLargeForTheFormatFailsTheCommitAndKeepsTheFile)
{
    const std::string folder = qvtest::ConfigFolder() + "/large";
    qvtest::WriteFile(folder + "/.keep", "");
    const std::u16string path = Wide(folder + "/large.qv1");
    const DWORD mode = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | mode, 0, &root), S_OK);
    PutStream(root, u"Data", "the saved document");
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root->Release();
    const std::string before = qvtest::ReadFile(folder + "/large.qv1");

    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, mode, nullptr, 0, &root), S_OK);
    PutStream(root, u"Huge", "a few bytes standing for 3 GiB");
    qvplatform::SetCommitStreamSizes(HugeSize);
    EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_DOCFILETOOLARGE);
    qvplatform::SetCommitStreamSizes(nullptr);
    root->Release();
    EXPECT_EQ(qvtest::ReadFile(folder + "/large.qv1"), before);
    EXPECT_EQ(OtherFiles(folder, "large.qv1"), 0);

    // A direct storage commits as it is released; the same tree fails there
    // too and the file stays.
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    PutStream(root, u"Huge", "again");
    qvplatform::SetCommitStreamSizes(HugeSize);
    root->Release();
    qvplatform::SetCommitStreamSizes(nullptr);
    EXPECT_EQ(qvtest::ReadFile(folder + "/large.qv1"), before);
    EXPECT_EQ(OtherFiles(folder, "large.qv1"), 0);
}

} // namespace
