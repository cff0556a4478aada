#include <dirent.h>
#include <string>
#include <vector>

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

namespace {

// The names of a storage's children, in their order.
std::vector<std::u16string> ChildNames(IStorage* storage)
{
    std::vector<std::u16string> names;
    IEnumSTATSTG* items = nullptr;
    if (storage->EnumElements(0, nullptr, 0, &items) != S_OK) return names;
    STATSTG item{};
    while (items->Next(1, &item, nullptr) == S_OK) {
        names.emplace_back(item.pwcsName);
        CoTaskMemFree(item.pwcsName);
    }
    items->Release();
    return names;
}

// A storage of 40,000 streams is made with CreateStream and copied whole
// with CopyTo: both look each name up through the storage's index of
// folded names, so the work grows with the children and not with their
// square. Lookups ignore case, a stream made again with STGM_CREATE over
// one of its name keeps its place, and a renamed or destroyed stream is
// found by its new name only.
TEST(CompoundTree, AWideStorageIsFilledAndCopiedThroughItsNameIndex)
{
    const std::string folder = qvtest::ConfigFolder() + "/wide";
    qvtest::WriteFile(folder + "/.keep", "");
    const DWORD mode = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    IStorage* source = nullptr;
    IStorage* target = nullptr;
    ASSERT_EQ(StgCreateDocfile(Wide(folder + "/source.qv1").c_str(), STGM_CREATE | mode, 0, &source), S_OK);
    ASSERT_EQ(StgCreateDocfile(Wide(folder + "/target.qv1").c_str(), STGM_CREATE | mode, 0, &target), S_OK);
    constexpr int kStreams = 40000;
    for (int i = 0; i < kStreams; ++i) {
        IStream* stream = nullptr;
        const std::u16string name = Wide("Stream" + std::to_string(i));
        ASSERT_EQ(source->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                       &stream),
                  S_OK);
        stream->Release();
    }
    PutStream(target, u"STREAM7", "the target's own");
    ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, target), S_OK);
    std::vector<std::u16string> names = ChildNames(target);
    ASSERT_EQ(names.size(), static_cast<size_t>(kStreams)) << "STREAM7 was replaced, not doubled";
    EXPECT_EQ(names[0], u"Stream7") << "in the place of the one of its name";

    IStream* stream = nullptr;
    EXPECT_EQ(target->OpenStream(u"sTrEaM39999", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    if (stream) stream->Release();
    EXPECT_EQ(target->CreateStream(u"stream12", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(target->RenameElement(u"Stream12", u"Renamed"), S_OK);
    EXPECT_EQ(target->OpenStream(u"stream12", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(target->OpenStream(u"RENAMED", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    if (stream) stream->Release();
    ASSERT_EQ(target->DestroyElement(u"Stream13"), S_OK);
    EXPECT_EQ(target->OpenStream(u"Stream13", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(target->OpenStream(u"Stream14", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    if (stream) stream->Release();
    EXPECT_EQ(ChildNames(target).size(), static_cast<size_t>(kStreams - 1));
    source->Release();
    target->Release();
}

} // namespace
