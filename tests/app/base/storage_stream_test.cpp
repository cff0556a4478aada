/*
 * Tests a buffered stream over an IStream in a compound file, plain or compressed, from round
 * trips to damaged data and failing writes. A typical test creates or opens the storage, opens
 * stream S in it, moves bytes, and closes the stream before the storage. Compressed data is a row
 * of blocks: a four-byte little-endian length, then zlib data that inflates to at most 8000 bytes.
 * Reads and writes report trouble by answering 0, so StorageStreamFailed and LastFileError are
 * needed to tell an error from the end of the data.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/file_error.h"
#include "app/base/storage_stream.h"
#include "common/failing_storage.h"
#include "common/storage_fixture.h"
#include "platform/files.h"
#include "support/zip_archive.h"

namespace {

using qvtest::FailingStream;
using qvtest::OneStreamStorage;
using qvtest::ReadFile;
using qvtest::WriteFile;

// The same bytes as the Python side makes them: (i * 31 + 7) % 251.
std::string Pattern(size_t n)
{
    std::string bytes(n, '\0');
    // The pattern repeats after 251 bytes, which divides neither 8000 nor 65536, so a block lost,
    // doubled or out of place shifts the bytes and shows in a comparison.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

// Offers two ways to fill a file: raw bytes, for hand-made blocks that the stream code would not
// write itself, and pattern bytes sent through the stream code. A failed ASSERT in these helpers
// leaves the helper alone; the calling test goes on.
class StorageStreamTest : public qvtest::StorageFolderTest {
protected:
    // A compound file with one stream "S" holding the raw bytes.
    void WriteRawStream(const std::string& name, const std::string& bytes)
    {
        IStorage* storage = CreateCompoundFile(WidePath(name).c_str());
        ASSERT_NE(storage, nullptr);
        IStream* stream = nullptr;
        // Streams inside a compound file have to be opened with exclusive sharing.
        ASSERT_EQ(storage->CreateStream(u"S", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stream), S_OK);
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        stream->Release();
        ASSERT_TRUE(CloseCompoundFile(storage));
    }
    // Writes n pattern bytes into stream "S" of a new file, in pieces.
    void WritePattern(const std::string& name, size_t n, bool compressed, size_t piece = 777)
    {
        IStorage* storage = CreateCompoundFile(WidePath(name).c_str());
        ASSERT_NE(storage, nullptr);
        StorageStream* stream = CreateStorageStream(storage, u"S", compressed);
        ASSERT_NE(stream, nullptr);
        const std::string bytes = Pattern(n);
        // The default piece of 777 does not divide 8000, so writes cross block borders: the
        // eleventh covers bytes 7770 to 8546 when the data is long enough. For 8000 bytes it is
        // cut to the remaining 230.
        for (size_t at = 0; at < n; at += piece) {
            const auto count = static_cast<uint32_t>(std::min(piece, n - at));
            EXPECT_EQ(WriteStreamBytes(stream, bytes.data() + at, count), count);
        }
        // Closing also writes out what is still in the buffer and sets the caller's pointer to
        // null.
        EXPECT_TRUE(CloseStorageStream(stream));
        EXPECT_EQ(stream, nullptr);
        ASSERT_TRUE(CloseCompoundFile(storage));
    }
};

// Python's own zlib unpacks the blocks, so an error shared by this program's writer and reader
// cannot hide. The stored length leaves out its own four bytes. A block is closed at 8000 bytes,
// so 8001 leaves a second block of 1, and no data means no block, not an empty one.
TEST_F(StorageStreamTest, CompressedBlocksAsPythonReadsThem)
{
    // Each case: bytes written and the inflated sizes of the blocks.
    const struct {
        size_t n;
        const char* blocks;
    } cases[] = {{8000, "[8000]"}, {8001, "[8000, 1]"}, {0, "[]"}, {20000, "[8000, 8000, 4000]"}};
    for (const auto& c : cases) {
        WritePattern("blocks.qv1", c.n, true);
        const std::string out = Python(R"(
import olefile, struct, sys, zlib
data = olefile.OleFileIO(sys.argv[1]).openstream('S').read()
sizes, whole, at = [], b'', 0
while at < len(data):
    (length,) = struct.unpack_from('<I', data, at)
    block = zlib.decompress(data[at + 4:at + 4 + length])
    sizes.append(len(block))
    whole += block
    at += 4 + length
print(sizes, whole == bytes((i * 31 + 7) % 251 for i in range(int(sys.argv[2]))))
)",
                                       {Path("blocks.qv1"), std::to_string(c.n)});
        EXPECT_EQ(out, std::string(c.blocks) + " True\n") << c.n;
    }
}

TEST_F(StorageStreamTest, StreamsReadBackWhatWasWritten)
{
    for (const bool compressed : {false, true}) {
        // The sizes lie on both sides of the plain buffer's limit of 65535 bytes, and the last one
        // needs several buffers.
        for (const size_t n : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{200001}}) {
            WritePattern("back.qv1", n, compressed, 4096);
            bool isCompound = false;
            IStorage* storage = OpenCompoundFile(WidePath("back.qv1").c_str(), isCompound);
            ASSERT_NE(storage, nullptr);
            StorageStream* stream = OpenStorageStream(storage, u"S", compressed);
            ASSERT_NE(stream, nullptr);
            // The ten spare bytes let a stream that returns too much show up as a count above n.
            std::string back(n + 10, '\0');
            uint32_t got = 0;
            // Reads of 3001 bytes line up neither with the 4096-byte writes nor with the blocks of
            // 8000.
            for (uint32_t r; (r = ReadStreamBytes(stream, back.data() + got, 3001)) > 0;) got += r;
            EXPECT_EQ(got, n);
            back.resize(got);
            // Comparing inside EXPECT_TRUE keeps a failure from printing up to 200001 bytes.
            EXPECT_TRUE(back == Pattern(n)) << n << (compressed ? " compressed" : " plain");
            EXPECT_FALSE(StorageStreamFailed(stream));
            EXPECT_TRUE(CloseStorageStream(stream));
            CloseCompoundFile(storage);
        }
    }
}

TEST_F(StorageStreamTest, APlainBufferGoesOutWhenAFurtherByteArrives)
{
    IStorage* storage = CreateCompoundFile(WidePath("plain.qv1").c_str());
    StorageStream* stream = CreateStorageStream(storage, u"S", false);
    // Asks the storage for the size of its first element, which shows what has reached the stream
    // below the buffer while that stream is still open.
    auto size = [&] {
        IEnumSTATSTG* items = nullptr;
        storage->EnumElements(0, nullptr, 0, &items);
        STATSTG stat{};
        ULONG fetched = 0;
        items->Next(1, &stat, &fetched);
        items->Release();
        // The enumerator allocates the name, and the caller has to free it.
        CoTaskMemFree(stat.pwcsName);
        return stat.cbSize.QuadPart;
    };
    const std::string bytes = Pattern(65536);
    // 65535 bytes fill the buffer without a write. One more byte sends those 65535 out and stays
    // behind alone until the close, so the size goes 0, 65535, 65536.
    WriteStreamBytes(stream, bytes.data(), 65535);
    EXPECT_EQ(size(), 0u);
    WriteStreamBytes(stream, bytes.data() + 65535, 1);
    EXPECT_EQ(size(), 65535u);
    CloseStorageStream(stream);
    EXPECT_EQ(size(), 65536u);
    CloseCompoundFile(storage);
}

TEST_F(StorageStreamTest, DamagedBlocksAnswerZeroAndSayWhy)
{
    std::vector<uint8_t> good(64);
    DWORD goodSize = 64;
    const std::string data = "0123456789";
    // goodSize goes in as the room available and comes back as the packed size.
    ASSERT_EQ(Zip(good.data(), &goodSize, reinterpret_cast<const BYTE*>(data.data()), 10), 0);
    const std::string block = std::string("\0\0\0\0", 4) + std::string(good.begin(), good.begin() + goodSize);
    std::string word = block;
    // The packed size is at most 64, so setting the lowest byte of the little-endian length is
    // enough.
    word[0] = static_cast<char>(goodSize);
    std::string tooLong = std::string("\x99\x19\x01\x00", 4) + std::string(100, 'x'); // 72,089
    std::string garbage = word;
    // Bytes 0 to 3 are the length and 4 to 5 the zlib header, so this damages the first byte of
    // the packed data itself.
    garbage[6] ^= 0x5A;
    const struct {
        const char* what;
        std::string bytes;
        uint32_t expected; // the answer of one read of 100 bytes
    } cases[] = {
        {"a whole block", word, 10},
        {"a block and a cut length word", word + "\x05\x00", 0},
        {"a length beyond the block capacity", tooLong, 0},
        {"a block cut short", word.substr(0, word.size() - 3), 0},
        {"a block that does not inflate", garbage, 0},
        {"only a cut length word", std::string("\x05\x00\x00", 3), 0},
    };
    for (const auto& c : cases) {
        WriteRawStream("damaged.qv1", c.bytes);
        bool isCompound = false;
        IStorage* storage = OpenCompoundFile(WidePath("damaged.qv1").c_str(), isCompound);
        StorageStream* stream = OpenStorageStream(storage, u"S", true);
        ASSERT_NE(stream, nullptr);
        char buffer[100];
        // An error anywhere in the requested range makes the whole read answer 0. In the second
        // case ten bytes inflate properly, but the read goes on for more, meets the cut length
        // word and gives none of them back.
        EXPECT_EQ(ReadStreamBytes(stream, buffer, 100), c.expected) << c.what;
        if (c.expected == 0) {
            EXPECT_TRUE(StorageStreamFailed(stream)) << c.what;
            EXPECT_EQ(LastFileError.Kind, kStorageFileError);
            EXPECT_EQ(LastFileError.Code, static_cast<DWORD>(STG_E_DOCFILECORRUPT));
            // The failure sticks, so a further read answers 0 as well.
            EXPECT_EQ(ReadStreamBytes(stream, buffer, 100), 0u);
        } else {
            EXPECT_EQ(std::string(buffer, 10), data);
            // Zero also marks the regular end; what sets it apart is that the stream has not
            // failed.
            EXPECT_EQ(ReadStreamBytes(stream, buffer, 100), 0u) << "a clean end";
            EXPECT_FALSE(StorageStreamFailed(stream));
        }
        CloseStorageStream(stream);
        CloseCompoundFile(storage);
    }
}

TEST_F(StorageStreamTest, SeeksMoveForwardByReading)
{
    WritePattern("seek.qv1", 1000, true);
    bool isCompound = false;
    IStorage* storage = OpenCompoundFile(WidePath("seek.qv1").c_str(), isCompound);
    StorageStream* stream = OpenStorageStream(storage, u"S", true);
    const std::string bytes = Pattern(1000);
    char b = 0;
    // Origin 1 counts from the current position: ten bytes are passed and the next read takes byte
    // 10, leaving the position at 11.
    EXPECT_EQ(SeekStorageStream(stream, 10, 1), 10u);
    ReadStreamBytes(stream, &b, 1);
    EXPECT_EQ(b, bytes[10]);
    // Origin 0 counts from the start, so byte 10 is reached again although the position was
    // already past it.
    EXPECT_EQ(SeekStorageStream(stream, 10, 0), 10u);
    ReadStreamBytes(stream, &b, 1);
    EXPECT_EQ(b, bytes[10]) << "the 11th byte, whatever was read before";
    // Origin 2, from the end, is refused with 0, as is the backward step of -5 further down; the
    // position stays where it was.
    EXPECT_EQ(SeekStorageStream(stream, 500, 2), 0u);
    ReadStreamBytes(stream, &b, 1);
    EXPECT_EQ(b, bytes[11]) << "nothing moved";
    EXPECT_EQ(SeekStorageStream(stream, -5, 1), 0u);
    // Twelve bytes, 0 to 11, have been passed by now, so a skip of 2000 stops at the end after 988
    // and answers that count.
    EXPECT_EQ(SkipStreamBytes(stream, 2000), 1000u - 12u);
    EXPECT_EQ(SkipStreamBytes(stream, 0), 0u);
    CloseStorageStream(stream);
    CloseCompoundFile(storage);
}

TEST_F(StorageStreamTest, OpeningFilesThatAreNotCompoundOrAreHeld)
{
    WriteFile(Path("plain.txt"), "text");
    bool isCompound = true;
    // An old error is planted first, so the check proves that opening a file of another kind
    // clears it and does not merely leave it unset.
    SetFileError(kSystemFileError, 5);
    EXPECT_EQ(OpenCompoundFile(WidePath("plain.txt").c_str(), isCompound), nullptr);
    EXPECT_FALSE(isCompound);
    EXPECT_EQ(LastFileError.Kind, kNoFileError);
    isCompound = true;
    EXPECT_EQ(OpenCompoundFile(WidePath("missing.qv1").c_str(), isCompound), nullptr);
    EXPECT_FALSE(isCompound);
    EXPECT_EQ(LastFileError.Code, 0u);
    EXPECT_FALSE(IsCompoundFile(WidePath("plain.txt").c_str()));

    WritePattern("held.qv1", 10, false);
    // Opening is for writing too, so it takes the read-only attribute off the file, as the check
    // after the open confirms.
    ASSERT_TRUE(SetFileAttributesW(WidePath("held.qv1").c_str(), FILE_ATTRIBUTE_READONLY));
    IStorage* first = OpenCompoundFile(WidePath("held.qv1").c_str(), isCompound);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetFileAttributesW(WidePath("held.qv1").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The null result has another meaning here: isCompound stays true because the file is of the
    // right kind but held by the first open, and the error names the sharing conflict.
    EXPECT_EQ(OpenCompoundFile(WidePath("held.qv1").c_str(), isCompound), nullptr);
    EXPECT_TRUE(isCompound);
    EXPECT_EQ(LastFileError.Kind, kStorageFileError);
    EXPECT_EQ(LastFileError.Code, static_cast<DWORD>(STG_E_SHAREVIOLATION));
    CloseCompoundFile(first);
    EXPECT_FALSE(CloseCompoundFile(first));
}

TEST_F(StorageStreamTest, ClassIds)
{
    static constexpr CLSID kClass = {0x6864BCDB, 0xD0AF, 0x46BC, {0xAE, 0xB1, 0x21, 0x68, 0xB8, 0xC1, 0x0E, 0xD9}};
    IStorage* storage = CreateCompoundFile(WidePath("class.qv1").c_str());
    EXPECT_TRUE(WriteClassId(storage, kClass));
    ASSERT_TRUE(CloseCompoundFile(storage));
    bool isCompound = false;
    // The file is opened afresh, so the class id must come from disk and not from the storage
    // object that wrote it.
    storage = OpenCompoundFile(WidePath("class.qv1").c_str(), isCompound);
    CLSID clsid{};
    EXPECT_TRUE(ReadClassId(storage, clsid));
    EXPECT_EQ(memcmp(&clsid, &kClass, sizeof clsid), 0);
    CloseCompoundFile(storage);
}

TEST_F(StorageStreamTest, AFailedCommitKeepsThePreviousFile)
{
    WritePattern("keep.qv1", 5000, true);
    const std::string before = ReadFile(Path("keep.qv1"));
    // The three faults hit the commit at writing, flushing and moving the file into place. The old
    // file has to survive each of them unchanged.
    for (const UINT fault : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        IStorage* storage = CreateCompoundFile(WidePath("keep.qv1").c_str());
        StorageStream* stream = CreateStorageStream(storage, u"Other", true);
        const std::string bytes = Pattern(30000);
        WriteStreamBytes(stream, bytes.data(), 30000);
        EXPECT_TRUE(CloseStorageStream(stream));
        // Armed after the stream has closed successfully, so the failure falls on the commit. It
        // is disarmed again before the old file is read.
        QvFailFileCall(fault, 1);
        EXPECT_FALSE(CloseCompoundFile(storage)) << "fault " << fault;
        QvFailFileCall(fault, 0);
        EXPECT_EQ(storage, nullptr);
        EXPECT_EQ(ReadFile(Path("keep.qv1")), before);
        // No temporary file may stay behind either.
        EXPECT_EQ(Names(), std::vector<std::string>{"keep.qv1"});
    }
}

TEST_F(StorageStreamTest, AFailedWriteIsRememberedAndFailsTheClose)
{
    for (const bool compressed : {false, true}) {
        // The stream underneath takes 100 bytes and then fails. 70000 bytes are more than the
        // plain buffer holds, so the failure comes up during a write and not first at the close.
        FailingStream failing(100);
        OneStreamStorage storage(&failing);
        StorageStream* stream = CreateStorageStream(&storage, u"S", compressed);
        ASSERT_NE(stream, nullptr);
        const std::string bytes = Pattern(70000);
        uint32_t answered = 0;
        for (size_t at = 0; at < bytes.size(); at += 1000) answered += WriteStreamBytes(stream, bytes.data() + at, 1000);
        EXPECT_LT(answered, 70000u);
        EXPECT_EQ(WriteStreamBytes(stream, "x", 1), 0u) << "later writes answer 0";
        EXPECT_TRUE(StorageStreamFailed(stream));
        EXPECT_FALSE(CloseStorageStream(stream));
        // The failed close must still let go of the stream; the one reference left is the test's
        // own.
        EXPECT_EQ(failing.references(), 1u) << "the stream was released";
        EXPECT_EQ(failing.written(), 100u);
    }
}

} // namespace
