/*
 * Tests the compound file functions on real files in a test folder: streams, the class id, the
 * summary properties and the error text. A storage is created, filled through its streams and
 * written to its final file when it is closed, so the tests check the result of closing and then
 * reopen or compare the file. Streams are closed before their storage. Failures are produced by a
 * damaged file, a second open, a read-only storage and injected file errors.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing.h"
#include "common/storage_fixture.h"
#include "support/compound_storage.h"
#include "support/file_io.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

// Adds fixed file times to the folder fixture. Times are given as seconds after one base moment,
// so expected differences can be read off directly.
class CompoundStorageTest : public qvtest::StorageFolderTest {
protected:
    // 2021-03-04 05:06:07 UTC and the seconds after it, as a file time.
    static FILETIME Time(ULONGLONG seconds)
    {
        // python3: (datetime(2021,3,4,5,6,7) - datetime(1601,1,1)).total_seconds()
        const ULONGLONG ticks = (13259307967ULL + seconds) * 10000000ULL;
        // A FILETIME holds the 64-bit count as two halves, low and high.
        return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    }
};

// Follows one stream through writing, seeking and reading, then through a second opening of the
// file, which shows that the data reached the disk.
TEST_F(CompoundStorageTest, StreamsReadWriteSeekAndSize)
{
    IStorage* storage = CreateStorage(WidePath("a.cfb").c_str());
    ASSERT_NE(storage, nullptr);
    IStream* stream = CreateStream(storage, u"Data");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FIOLEWrite(stream, "0123456789", 10), 10u);
    EXPECT_EQ(FIOLEFileSize(stream), 10u);
    EXPECT_EQ(FIOLESeek(stream, 4, 0), 4u);
    // Zeroed so that the three bytes read end in a terminator for the string comparison.
    char buffer[8] = {};
    EXPECT_EQ(FIOLERead(stream, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "456");
    // An origin of 3 is refused with 0, which could also be a valid position. The next read
    // settles it: after seeking to 4 and reading 3 bytes the position is 7, and it returns '7'.
    EXPECT_EQ(FIOLESeek(stream, 0, 3), 0u) << "unknown origin";
    EXPECT_EQ(FIOLERead(stream, buffer, 1), 1u);
    EXPECT_EQ(buffer[0], '7') << "the position stayed";
    // Closing takes the address of the pointer and sets it to null, so a closed handle cannot be
    // used again by mistake.
    EXPECT_TRUE(CloseStream(&stream));
    EXPECT_EQ(stream, nullptr);
    EXPECT_TRUE(CloseStorage(&storage));
    EXPECT_EQ(storage, nullptr);

    // Starts at a value that is neither 0 nor 1, so the check below shows that the call wrote it.
    BYTE isStorage = 9;
    storage = OpenStorage(WidePath("a.cfb").c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(isStorage, 1);
    stream = OpenStream(storage, u"Data");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FIOLERead(stream, buffer, 8), 8u);
    // Eight bytes fill the buffer and leave no room for a terminator, so the length is given.
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    CloseStream(&stream);
    EXPECT_EQ(OpenStream(storage, u"Missing"), nullptr);
    WCHAR text[64];
    GetFIOErrorString(text, 64);
    EXPECT_EQ(std::u16string(text), u"File not found.");
    CloseStorage(&storage);
}

// Separates three failures to open: not a compound file, a damaged one, and one already in use.
// The flag tells the first from the other two, and the error text tells those two apart.
TEST_F(CompoundStorageTest, PlainFilesAndHeldFiles)
{
    WriteFile(Path("plain.txt"), "just text, no compound file at all");
    BYTE isStorage = 9;
    EXPECT_EQ(OpenStorage(WidePath("plain.txt").c_str(), &isStorage), nullptr);
    EXPECT_EQ(isStorage, 0);
    WCHAR text[64];
    // An ordinary file is not treated as an error, so the text is empty. The return value is 0
    // here and also below where there is a text, so the text itself has to be checked.
    EXPECT_EQ(GetFIOErrorString(text, 64), 0);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(IsStorageFile(WidePath("plain.txt").c_str()), 0);

    // The signature of a compound file and nothing sound after it.
    WriteFile(Path("damaged.cfb"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x7f'));
    EXPECT_EQ(OpenStorage(WidePath("damaged.cfb").c_str(), &isStorage), nullptr);
    EXPECT_EQ(isStorage, 1);
    EXPECT_EQ(GetFIOErrorString(text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"Unknown error.");

    IStorage* storage = CreateStorage(WidePath("held.cfb").c_str());
    CloseStorage(&storage);
    EXPECT_EQ(IsStorageFile(WidePath("held.cfb").c_str()), 1);
    // The first opening stays in place during the second attempt; it is what causes the share
    // violation.
    IStorage* first = OpenStorage(WidePath("held.cfb").c_str(), &isStorage);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OpenStorage(WidePath("held.cfb").c_str(), &isStorage), nullptr);
    EXPECT_EQ(isStorage, 1);
    GetFIOErrorString(text, 64);
    EXPECT_EQ(std::u16string(text), u"Share violation - file is in use.");
    CloseStorage(&first);
}

// Writes the class id and all summary properties, reads them back through the wide and the 8-bit
// function, and then has an independent Python reader confirm the file. The last step catches
// errors that writing and reading might share.
TEST_F(CompoundStorageTest, SummaryInformationRoundTripsAndOlefileReadsIt)
{
    static constexpr CLSID kClass = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}};
    IStorage* storage = CreateStorage(WidePath("summary.cfb").c_str());
    ASSERT_NE(storage, nullptr);
    // Class id and summary are written into the same storage before it is closed; both have to
    // survive the reopening.
    EXPECT_EQ(WriteClassStorage(storage, kClass), 1);
    const FILETIME created = Time(0), saved = Time(3600), printed = Time(7200);
    EXPECT_EQ(WriteSummaryInformationW(storage, u"Quorvel", u"Ann Author", u"Len Last", u"Some comments", u"A title",
                                       u"The subject", u"key words", &created, &saved, &printed),
              1);
    EXPECT_TRUE(CloseStorage(&storage));

    BYTE isStorage = 0;
    storage = OpenStorage(WidePath("summary.cfb").c_str(), &isStorage);
    ASSERT_NE(storage, nullptr);
    CLSID clsid{};
    EXPECT_EQ(ReadClassStorage(storage, &clsid), 1);
    EXPECT_EQ(memcmp(&clsid, &kClass, sizeof clsid), 0);
    WCHAR s[7][64];
    // Five characters hold four letters and the terminator, so "A title" must come back as "A ti",
    // cut but still terminated. The other buffers are large enough for their texts.
    WCHAR shortTitle[5];
    FILETIME times[3] = {};
    ASSERT_EQ(ReadSummaryInformationW(storage, s[0], 64, s[1], 64, s[2], 64, s[3], 64, shortTitle, 5, s[5], 64, s[6],
                                      64, &times[0], &times[1], &times[2]),
              1);
    EXPECT_EQ(std::u16string(s[0]), u"Quorvel");
    EXPECT_EQ(std::u16string(s[1]), u"Ann Author");
    EXPECT_EQ(std::u16string(s[2]), u"Len Last");
    EXPECT_EQ(std::u16string(s[3]), u"Some comments");
    EXPECT_EQ(std::u16string(shortTitle), u"A ti");
    EXPECT_EQ(std::u16string(s[5]), u"The subject");
    EXPECT_EQ(std::u16string(s[6]), u"key words");
    EXPECT_EQ(times[1].dwLowDateTime, saved.dwLowDateTime);
    EXPECT_EQ(times[2].dwHighDateTime, printed.dwHighDateTime);
    char narrow[64];
    char a[7][64];
    // The three time pointers may be null when the caller does not want the times.
    EXPECT_EQ(ReadSummaryInformation(storage, a[0], 64, a[1], 64, a[2], 64, a[3], 64, narrow, 64, a[5], 64, a[6], 64,
                                     nullptr, nullptr, nullptr),
              1);
    EXPECT_STREQ(narrow, "A title");
    CloseStorage(&storage);

    // The storage is closed before the other program opens the file.
    const std::string listing = Python(R"(
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
print(sorted('/'.join(e) for e in ole.listdir(streams=True, storages=True)))
print(ole.root.clsid)
m = ole.get_metadata()
for name in ['creating_application', 'author', 'last_saved_by', 'comments', 'title', 'subject', 'keywords',
             'create_time', 'last_saved_time', 'last_printed']:
    v = getattr(m, name)
    # the peer keeps the stored terminator of wide strings
    if isinstance(v, bytes): v = v.decode('utf-8')
    if isinstance(v, str): v = v.rstrip('\x00')
    print(name, v)
)",
                                       {Path("summary.cfb")});
    // The stream's name starts with the character of code 5, which Python prints as an escape. The
    // times are one hour apart: 0, 3600 and 7200 seconds after the base.
    EXPECT_EQ(listing, "['\\x05SummaryInformation']\n"
                       "11223344-5566-7788-99AA-BBCCDDEEFF00\n"
                       "creating_application Quorvel\n"
                       "author Ann Author\n"
                       "last_saved_by Len Last\n"
                       "comments Some comments\n"
                       "title A title\n"
                       "subject The subject\n"
                       "keywords key words\n"
                       "create_time 2021-03-04 05:06:07\n"
                       "last_saved_time 2021-03-04 06:06:07\n"
                       "last_printed 2021-03-04 07:06:07\n");
}

// The 8-bit functions share their storage format with the wide ones: byte E9 goes in and U+00E9
// must come out of the wide reader. The author is the second text in both argument lists.
TEST_F(CompoundStorageTest, EightBitSummaryIsStoredAsUnicode)
{
    IStorage* storage = CreateStorage(WidePath("narrow.cfb").c_str());
    const FILETIME t = Time(0);
    EXPECT_EQ(WriteSummaryInformation(storage, "App", "Andr\xe9", "", "", "Title", "", "", &t, &t, &t), 1);
    WCHAR author[16];
    WCHAR other[6][16];
    ASSERT_EQ(ReadSummaryInformationW(storage, other[0], 16, author, 16, other[1], 16, other[2], 16, other[3], 16,
                                      other[4], 16, other[5], 16, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(std::u16string(author), u"Andr\u00e9");
    EXPECT_TRUE(CloseStorage(&storage));
}

// A new storage has no summary, and the reader says so with 0 instead of succeeding with empty
// texts.
TEST_F(CompoundStorageTest, SummaryOfAStorageWithoutOne)
{
    IStorage* storage = CreateStorage(WidePath("none.cfb").c_str());
    WCHAR s[7][8];
    EXPECT_EQ(ReadSummaryInformationW(storage, s[0], 8, s[1], 8, s[2], 8, s[3], 8, s[4], 8, s[5], 8, s[6], 8, nullptr,
                                      nullptr, nullptr),
              0);
    CloseStorage(&storage);
}

// Both writers must report the failure, and the file must keep its exact bytes.
TEST_F(CompoundStorageTest, ASummaryThatCannotBeWrittenAnswersZero)
{
    IStorage* storage = CreateStorage(WidePath("held.cfb").c_str());
    ASSERT_NE(storage, nullptr);
    ASSERT_TRUE(CloseStorage(&storage));
    // Taken after the storage is closed, when the file is complete, for the comparison at the end.
    const std::string before = ReadFile(Path("held.cfb"));
    // Opened for reading only, the storage takes no property set.
    ASSERT_EQ(StgOpenStorage(WidePath("held.cfb").c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                             0, &storage),
              S_OK);
    const FILETIME created = Time(0);
    EXPECT_EQ(WriteSummaryInformationW(storage, u"Quorvel", u"A", u"B", u"C", u"D", u"E", u"F", &created, nullptr,
                                       nullptr),
              0);
    EXPECT_EQ(WriteSummaryInformation(storage, "Quorvel", "A", "B", "C", "D", "E", "F", &created, nullptr,
                                      nullptr),
              0);
    // This storage was opened directly, not through OpenStorage, and is released directly too.
    storage->Release();
    EXPECT_EQ(ReadFile(Path("held.cfb")), before);
}

// Replaces an existing file and makes one step of saving fail: writing, flushing or the final
// move. In each case closing must report failure, the old file must be unchanged byte for byte,
// and no second file may remain in the folder.
TEST_F(CompoundStorageTest, AFailedCommitKeepsThePreviousFile)
{
    for (const UINT fault : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        IStorage* storage = CreateStorage(WidePath("old.cfb").c_str());
        IStream* stream = CreateStream(storage, u"Old");
        FIOLEWrite(stream, "old", 3);
        CloseStream(&stream);
        ASSERT_TRUE(CloseStorage(&storage));
        const std::string before = ReadFile(Path("old.cfb"));

        // Creating over an existing file must not destroy it yet; the old content has to last
        // until the new content is completely saved.
        storage = CreateStorage(WidePath("old.cfb").c_str());
        ASSERT_NE(storage, nullptr);
        stream = CreateStream(storage, u"New");
        FIOLEWrite(stream, "new", 3);
        CloseStream(&stream);
        // Set just before closing, because that is where the file is saved; the steps before it
        // should succeed.
        QvFailFileCall(fault, 1);
        EXPECT_FALSE(CloseStorage(&storage)) << "fault " << fault;
        QvFailFileCall(fault, 0);
        EXPECT_EQ(ReadFile(Path("old.cfb")), before);
        // The list of names would show a temporary file left over from the failed save.
        EXPECT_EQ(Names(), std::vector<std::string>{"old.cfb"});
    }
    // A file that did not exist before is not left behind empty.
    IStorage* storage = CreateStorage(WidePath("fresh.cfb").c_str());
    // With no earlier file to keep, a failed save must leave nothing under that name.
    IStream* stream = CreateStream(storage, u"New");
    FIOLEWrite(stream, "new", 3);
    CloseStream(&stream);
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_FALSE(CloseStorage(&storage));
    EXPECT_FALSE(FileExists(WidePath("fresh.cfb").c_str()));
}

// The stream write still reports all 10 bytes, because the disk is reached only on closing. A
// caller who checks the writes but not CloseStorage would miss the loss; the reason is then
// available as text.
TEST_F(CompoundStorageTest, ASaveOnAFullDiskSaysTheDiskIsFull)
{
    IStorage* storage = CreateStorage(WidePath("full.cfb").c_str());
    ASSERT_NE(storage, nullptr);
    IStream* stream = CreateStream(storage, u"Data");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(FIOLEWrite(stream, "0123456789", 10), 10u);
    CloseStream(&stream);
    // The first write of the commit meets a full disk.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_FALSE(CloseStorage(&storage));
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    WCHAR text[64];
    GetFIOErrorString(text, 64);
    EXPECT_EQ(std::u16string(text), u"Disk is full.");
}

} // namespace
