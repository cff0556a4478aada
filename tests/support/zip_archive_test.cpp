/*
 * Runs the zip routines on real files and checks the results with a second reader. What the add,
 * piecewise and block writers produce is read back by the matching extractor and by Python or
 * unzip, so a mistake shared by writer and reader would still show. Tests that add entries first
 * write the 22-byte empty record, because the writers open an existing archive and do not create
 * one. The failure tests look for a leftover output file as well as the return code. Injected
 * write faults stay outside the archive calls, so they are set just before the call under test and
 * cleared right after it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "common/storage_fixture.h"
#include "support/file_io.h"
#include "support/zip_archive.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

// An archive without entries: only the end-of-central-directory record.
const std::string kEmptyArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');

class ZipArchiveTest : public qvtest::StorageFolderTest {};

TEST_F(ZipArchiveTest, BlocksRoundTripAndPythonInflatesThem)
{
    // The text repeats "abcdefg", so it must shrink well below its 5,000 bytes.
    std::string data;
    for (int i = 0; i < 5000; ++i) data += static_cast<char>(i % 7 + 'a');
    std::vector<BYTE> packed(data.size() + 64);
    // The size argument works both ways: the buffer's capacity going in, the number of bytes
    // produced coming out.
    DWORD size = static_cast<DWORD>(packed.size());
    ASSERT_EQ(Zip(packed.data(), &size, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())), 0);
    ASSERT_LT(size, data.size());
    // Python's zlib.decompress with its defaults expects the zlib header and checksum, so this
    // also proves that the block is not a bare deflate stream.
    WriteFile(Path("block.z"), std::string(reinterpret_cast<const char*>(packed.data()), size));
    EXPECT_EQ(Python("import sys, zlib; sys.stdout.write(zlib.decompress(open(sys.argv[1], 'rb').read()).decode())",
                     {Path("block.z")}),
              data);

    std::vector<BYTE> back(data.size());
    DWORD room = static_cast<DWORD>(back.size());
    EXPECT_EQ(UnZip(back.data(), &room, packed.data(), size), 0);
    EXPECT_EQ(room, data.size());
    EXPECT_EQ(std::string(back.begin(), back.end()), data);

    // 100 bytes cannot hold the 5,000 that come out; -5 is zlib's Z_BUF_ERROR.
    room = 100;
    EXPECT_EQ(UnZip(back.data(), &room, packed.data(), size), -5) << "too small a buffer";
    // One changed byte in the middle gives -3, zlib's Z_DATA_ERROR. The capacity is set anew,
    // since the call before it was given only 100.
    packed[size / 2] ^= 0x55;
    room = static_cast<DWORD>(back.size());
    EXPECT_EQ(UnZip(back.data(), &room, packed.data(), size), -3) << "damaged data";
    // A zlib stream needs 2 bytes of header and 4 of checksum before any data, so 4 bytes are too
    // few for any input.
    room = 4;
    EXPECT_EQ(Zip(back.data(), &room, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())), -5);
}

TEST_F(ZipArchiveTest, EntriesAreAddedListedAndExtracted)
{
    WriteFile(Path("a.zip"), kEmptyArchive);
    const std::string first = "first entry, plain name";
    const std::string second(20000, 'z');
    ASSERT_EQ(addFileToZipFile(WidePath("a.zip").c_str(), u"notes.txt", first.data(), static_cast<UINT>(first.size())), 1);
    ASSERT_EQ(addFileToZipFile(WidePath("a.zip").c_str(), u"M\u00fcller \u00c5.txt", second.data(),
                               static_cast<UINT>(second.size())),
              1);

    // Prints for each entry the name, the method (8 is deflate), whether flag 0x800 marks the name
    // as UTF-8, and the unpacked length. testzip gives None when every CRC matches.
    const std::string python = Python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print(ascii(i.filename), i.compress_type, bool(i.flag_bits & 0x800), len(z.read(i)))
    print(z.testzip())
)",
                                      {Path("a.zip")});
    // The plain ASCII name goes without the UTF-8 flag; only the name with ü and Å sets it.
    EXPECT_EQ(python, "'notes.txt' 8 False 23\n'M\\xfcller \\xc5.txt' 8 True 20000\nNone\n");
    int status = -1;
    // The UTF-8 locale lets unzip print the non-ASCII name as it is instead of replacing its
    // letters.
    const std::string listing = qvtest::RunProgram({"env", "LC_ALL=C.UTF-8", "unzip", "-l", Path("a.zip")}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find("Müller Å.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("notes.txt"), std::string::npos);

    // Names are matched without regard to case.
    ASSERT_EQ(extractFileFromZipFile(WidePath("a.zip").c_str(), u"NOTES.TXT", WidePath("out.txt").c_str()), 1);
    EXPECT_EQ(ReadFile(Path("out.txt")), first);
    // Only ASCII letters differ in case from the stored name; ü and Å are spelled as they were
    // added.
    ASSERT_EQ(extractFileFromZipFile(WidePath("a.zip").c_str(), u"m\u00fcller \u00c5.TXT", WidePath("out2.txt").c_str()),
              1);
    EXPECT_EQ(ReadFile(Path("out2.txt")), second);
}

TEST_F(ZipArchiveTest, EntriesWrittenInPieces)
{
    WriteFile(Path("b.zip"), kEmptyArchive);
    ZipArchiveHandle zip = createFileInZipFile(WidePath("b.zip").c_str(), u"pieces.bin");
    ASSERT_NE(zip, nullptr);
    // The piecewise calls return 0 for success, while addFileToZipFile returns 1.
    EXPECT_EQ(writeFileInZipFile(zip, "abc", 3), 0);
    EXPECT_EQ(writeFileInZipFile(zip, "def", 3), 0);
    // The entry is finished before its archive is closed.
    EXPECT_EQ(closeFileInZipFile(zip), 0);
    EXPECT_EQ(closeZipFile(zip), 0);
    EXPECT_EQ(Python("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('pieces.bin').decode())",
                     {Path("b.zip")}),
              "abcdef\n");
}

TEST_F(ZipArchiveTest, MissingArchivesEntriesAndDamagedDataLeaveNoFile)
{
    EXPECT_EQ(createFileInZipFile(WidePath("none.zip").c_str(), u"x"), nullptr);
    EXPECT_EQ(addFileToZipFile(WidePath("none.zip").c_str(), u"x", "1", 1), 0);
    EXPECT_FALSE(FileExists(WidePath("none.zip").c_str()));
    EXPECT_EQ(extractFileFromZipFile(WidePath("none.zip").c_str(), u"x", WidePath("out").c_str()), 0);

    // The text is longer than the 22-byte end record, so it is refused for its content and not for
    // being too short. The last check shows that the refused file is unchanged.
    WriteFile(Path("text.zip"), "no archive here, only text of some length");
    EXPECT_EQ(createFileInZipFile(WidePath("text.zip").c_str(), u"x"), nullptr);
    EXPECT_EQ(extractFileFromZipFile(WidePath("text.zip").c_str(), u"x", WidePath("out").c_str()), 0);
    EXPECT_EQ(ReadFile(Path("text.zip")), "no archive here, only text of some length");

    WriteFile(Path("c.zip"), kEmptyArchive);
    std::string data;
    // Steps through all 251 residues before repeating, so the compressed data has enough bytes for
    // the offsets damaged below.
    for (int i = 0; i < 30000; ++i) data += static_cast<char>((i * 7919) % 251);
    ASSERT_EQ(addFileToZipFile(WidePath("c.zip").c_str(), u"data.bin", data.data(), static_cast<UINT>(data.size())), 1);
    EXPECT_EQ(extractFileFromZipFile(WidePath("c.zip").c_str(), u"other.bin", WidePath("out").c_str()), 0);
    EXPECT_FALSE(FileExists(WidePath("out").c_str()));

    // A byte of the compressed data changed: either inflate or the CRC fails.
    std::string archive = ReadFile(Path("c.zip"));
    // Compressed data starts at 38, after the 30-byte local header and the 8 letters of
    // "data.bin". The offsets 238 and 43 thus hit it further in and near its start.
    for (const size_t at : {size_t{30 + 8 + 200}, archive.size() / 2, size_t{30 + 8 + 5}}) {
        std::string damaged = archive;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        WriteFile(Path("d.zip"), damaged);
        EXPECT_EQ(extractFileFromZipFile(WidePath("d.zip").c_str(), u"data.bin", WidePath("out").c_str()), 0) << at;
        EXPECT_FALSE(FileExists(WidePath("out").c_str())) << at;
    }
    // A failed write while extracting leaves no file either.
    QvFailFileCall(QV_FAULT_WRITEFILE, 2);
    // The fault is set for the second write, so output may already have been started when it
    // strikes.
    EXPECT_EQ(extractFileFromZipFile(WidePath("c.zip").c_str(), u"data.bin", WidePath("out").c_str()), 0);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    EXPECT_FALSE(FileExists(WidePath("out").c_str()));
}

// An entry larger than the caller takes is refused: at once when it says
// so, and when it inflates past the bound though its header claims less.
TEST_F(ZipArchiveTest, AnEntryPastTheBoundIsRefusedBeforeItFillsTheDisk)
{
    WriteFile(Path("e.zip"), kEmptyArchive);
    const std::string data(5000, 'a');
    ASSERT_EQ(addFileToZipFile(WidePath("e.zip").c_str(), u"big.xml", data.data(), static_cast<UINT>(data.size())), 1);
    // The bound is inclusive: 5,000 bytes are refused at 4,999 with 2, a code apart from the 0 of
    // other failures, and accepted at 5,000.
    EXPECT_EQ(extractFileFromZipFileUpTo(WidePath("e.zip").c_str(), u"big.xml", WidePath("out").c_str(), 4999), 2);
    EXPECT_FALSE(FileExists(WidePath("out").c_str()));
    EXPECT_EQ(extractFileFromZipFileUpTo(WidePath("e.zip").c_str(), u"big.xml", WidePath("out").c_str(), 5000), 1);
    EXPECT_EQ(ReadFile(Path("out")), data);
    // The size in both headers changed to 100 bytes: the inflation stops
    // there, the entry fails, and no file is left.
    std::string archive = ReadFile(Path("e.zip"));
    // 0x64 is 100, stored little-endian in four bytes; the explicit length keeps the zeros in the
    // string.
    const std::string little("\x64\0\0\0", 4);
    for (const std::string& signature : {std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4)}) {
        const size_t at = archive.find(signature);
        ASSERT_NE(at, std::string::npos);
        // The unpacked size lies at offset 22 in the local header but at 24 in the central one,
        // which has an extra two-byte field before it. The third signature byte, 3 or 1, tells
        // them apart.
        archive.replace(at + (signature[2] == 3 ? 22 : 24), 4, little);
    }
    WriteFile(Path("lying.zip"), archive);
    // The successful extraction above left this file; it must go, or the check for a leftover
    // would find it.
    std::remove(Path("out").c_str());
    // The claimed 100 bytes pass the bound of 1,000, so only the check during inflation can stop
    // the real 5,000. Any result but success will do.
    EXPECT_NE(extractFileFromZipFileUpTo(WidePath("lying.zip").c_str(), u"big.xml", WidePath("out").c_str(), 1000), 1);
    EXPECT_FALSE(FileExists(WidePath("out").c_str()));
}

TEST_F(ZipArchiveTest, AFailedWriteFailsTheAdd)
{
    WriteFile(Path("e.zip"), kEmptyArchive);
    std::string data;
    // The largest product, 199,999 * 7919, is about 1.58 billion and still fits an int.
    for (int i = 0; i < 200000; ++i) data += static_cast<char>((i * 7919) % 251);
    // The entry's header and two of the writes of its data.
    for (const UINT nth : {1u, 2u, 4u}) {
        // A fresh archive for each round, so that what a failed add left behind does not affect
        // the next.
        WriteFile(Path("e.zip"), kEmptyArchive);
        QvFailFileCall(QV_FAULT_WRITEFILE, nth);
        EXPECT_EQ(addFileToZipFile(WidePath("e.zip").c_str(), u"q.txt", data.data(), static_cast<UINT>(data.size())), 0)
            << "write " << nth;
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    }
}

} // namespace
