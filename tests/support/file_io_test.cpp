/*
 * Drives the file layer through its handles and compares the outcome with what the fixture reads
 * from and writes to the disk directly. A created file takes the place of the named one only when
 * FIOClose succeeds, so contents are checked after the close and its result is part of each save
 * test. FIOClose also clears the caller's handle. The last error is state shared between calls: a
 * failure sets it, a later success clears it, and GetFIOErrorString turns it into text. Injected
 * faults stay outside the handles too, so they are armed just before the call meant to fail and
 * disarmed before the files are inspected.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/storage.h"
#include "common/storage_fixture.h"
#include "support/file_io.h"

namespace {

using qvtest::ReadFile;
using qvtest::Wide;
using qvtest::WriteFile;

class FileIoTest : public qvtest::StorageFolderTest {};

// Gives the units as raw bytes in the machine's order, two for each, with no byte order mark. The
// length is passed along, so zero bytes do not end the string.
std::string Utf16(const std::u16string& text) { return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2); }

TEST_F(FileIoTest, WritesTextAndBytesAndReadsThemBack)
{
    FIOHandle* file = FIOCreate(WidePath("a.txt").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(IsEOF(file));
    // The text calls return bytes, not characters: two UTF-16 units make 4. With 2 for the line
    // end, 3 for the narrow text and 2 raw bytes the file comes to 11.
    EXPECT_EQ(FIOWriteStr(file, u"ab"), 4u);
    EXPECT_EQ(FIOWriteLn(file), 2u);
    EXPECT_EQ(FIOWriteStrA(file, "xyz"), 3u);
    EXPECT_EQ(FIOWrite(file, "\x01\x02", 2), 2u);
    EXPECT_EQ(FIOFileSize(file), 11u);
    EXPECT_EQ(FIOClose(&file), 1);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(ReadFile(Path("a.txt")), Utf16(u"ab\n") + "xyz\x01\x02");

    file = FIOOpen(WidePath("a.txt").c_str(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(IsEOF(file));
    // Skips "ab" and the line end, 6 bytes of UTF-16, and so leaves 5 for a request of 16.
    EXPECT_EQ(FIOSeek(file, 6, 0), 6u);
    char bytes[16] = {};
    EXPECT_EQ(FIORead(file, bytes, sizeof bytes), 5u);
    // A short read that takes the last bytes does not yet report the end; only the read that finds
    // nothing does. Loops on IsEOF therefore see one empty read.
    EXPECT_FALSE(IsEOF(file));
    EXPECT_EQ(FIORead(file, bytes, sizeof bytes), 0u);
    EXPECT_TRUE(IsEOF(file));
    EXPECT_EQ(FIOClose(&file), 1);
    // The first close set the pointer to null, so a second one is harmless and answers 0.
    EXPECT_EQ(FIOClose(&file), 0);
}

TEST_F(FileIoTest, NullHandlesAnswerNothing)
{
    char buffer[4];
    WCHAR line[4];
    EXPECT_EQ(FIORead(nullptr, buffer, 4), 0u);
    EXPECT_EQ(FIOWrite(nullptr, buffer, 4), 0u);
    EXPECT_EQ(FIOReadStr(nullptr, line, 4), 0);
    EXPECT_EQ(FIOFileSize(nullptr), 0u);
    // A null handle counts as at its end, so a loop that runs until IsEOF stops at once after a
    // failed open.
    EXPECT_TRUE(IsEOF(nullptr));
}

// Each case: the file's UTF-16 text and the lines read until end of file.
struct LineCase {
    std::u16string text;
    std::vector<std::u16string> lines;
};

TEST_F(FileIoTest, EachLineEndEndsOneLine)
{
    // A lone CR, a lone LF and the pair CR LF each end one line. In the third text, CR ends "c"
    // and the CR LF behind it ends an empty line, which gives four lines in all. Character 0x1A
    // ends the text, and what follows it is not read.
    const LineCase cases[] = {
        {u"ab\r\nc", {u"ab", u"c"}},
        {u"ab\nc\n", {u"ab", u"c", u""}}, // the end is met by a read of its own
        {u"ab\rc\r\r\nd", {u"ab", u"c", u"", u"d"}},
        {u"ab\x1a" u"cd", {u"ab"}},
        {u"", {u""}},
    };
    for (const LineCase& c : cases) {
        WriteFile(Path("lines.txt"), Utf16(c.text));
        FIOHandle* file = FIOOpen(WidePath("lines.txt").c_str(), 0);
        ASSERT_NE(file, nullptr);
        std::vector<std::u16string> lines;
        // The test for an empty list forces one read, so an empty file gives one empty line
        // whatever IsEOF says before it.
        while (!IsEOF(file) || lines.empty()) {
            WCHAR line[16];
            const INT n = FIOReadStr(file, line, 16);
            EXPECT_EQ(n, static_cast<INT>(std::u16string(line).size()));
            lines.push_back(line);
            // Stops a reader that never reports the end from looping for ever; no case has more
            // than four lines.
            if (lines.size() > 10) break;
        }
        EXPECT_EQ(lines, c.lines) << "text of " << c.text.size() << " units";
        FIOClose(&file);
    }
}

TEST_F(FileIoTest, CtrlZEndsTheFileAndTheNextLineIsEmpty)
{
    // The literal is split because a hex escape takes all hex digits that follow, and c and d are
    // such digits.
    WriteFile(Path("z.txt"), "ab\x1a" "cd");
    FIOHandle* file = FIOOpen(WidePath("z.txt").c_str(), 0);
    char line[8];
    EXPECT_EQ(FIOReadStrA(file, line, 8), 2);
    EXPECT_STREQ(line, "ab");
    // The mark is known as soon as it ends the line, without the extra empty read needed after a
    // text that closes with a line end.
    EXPECT_TRUE(IsEOF(file));
    EXPECT_EQ(FIOReadStrA(file, line, 8), 2); // the rest after the mark
    FIOClose(&file);
}

TEST_F(FileIoTest, LongLinesAreCutAndTheirRestSkipped)
{
    WriteFile(Path("long.txt"), std::string(5000, 'x') + "\r\nnext\n");
    FIOHandle* file = FIOOpen(WidePath("long.txt").c_str(), 0);
    char line[6];
    // Filled with another character so that a missing terminator would show in the string
    // comparison.
    memset(line, '#', sizeof line);
    // A buffer of 6 takes 5 characters and the terminator. The other 4995 are dropped up to the
    // line end, so the next call starts at "next" and not within the long line.
    EXPECT_EQ(FIOReadStrA(file, line, 6), 5);
    EXPECT_STREQ(line, "xxxxx");
    EXPECT_EQ(FIOReadStrA(file, line, 6), 4);
    EXPECT_STREQ(line, "next");
    FIOClose(&file);
}

TEST_F(FileIoTest, OpeningForWritingClearsReadOnly)
{
    WriteFile(Path("ro.txt"), "old");
    ASSERT_TRUE(SetFileAttributesW(WidePath("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    FIOHandle* file = FIOOpen(WidePath("ro.txt").c_str(), 1);
    ASSERT_NE(file, nullptr);
    // Both texts have 3 bytes, so the result is the same whether the old contents are overwritten
    // in place or emptied first.
    EXPECT_EQ(FIOWrite(file, "new", 3), 3u);
    EXPECT_EQ(FIOClose(&file), 1);
    EXPECT_EQ(ReadFile(Path("ro.txt")), "new");
    EXPECT_EQ(GetFileAttributesW(WidePath("ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// Creating respects the attribute that opening for writing removes: it fails, leaves an error text
// and does not touch the old contents.
TEST_F(FileIoTest, CreatingOverAReadOnlyFileIsRefused)
{
    WriteFile(Path("ro.txt"), "old");
    SetFileAttributesW(WidePath("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(FIOCreate(WidePath("ro.txt").c_str()), nullptr);
    WCHAR text[128];
    EXPECT_GT(GetFIOErrorString(text, 128), 0);
    EXPECT_EQ(ReadFile(Path("ro.txt")), "old");
}

// The previous file stays whole until the new one is: failed writes,
// flushes and renames each keep it byte for byte and leave no other file.
TEST_F(FileIoTest, AFailedSaveKeepsThePreviousFile)
{
    const UINT faults[] = {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX};
    for (const UINT fault : faults) {
        WriteFile(Path("keep.txt"), "previous contents");
        FIOHandle* file = FIOCreate(WidePath("keep.txt").c_str());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadFile(Path("keep.txt")), "previous contents"); // nothing replaced yet
        EXPECT_EQ(FIOWrite(file, "first", 5), 5u);
        // The write fault comes between two writes, so the file already holds good data when it
        // fails, and closing must still refuse to replace the old file. The other two faults
        // concern steps of the close itself.
        if (fault == QV_FAULT_WRITEFILE) {
            QvFailFileCall(fault, 1);
            EXPECT_EQ(FIOWrite(file, "second", 6), 0u);
            EXPECT_EQ(FIOWrite(file, "third", 5), 0u) << "a failed write is remembered";
        } else {
            QvFailFileCall(fault, 1);
        }
        EXPECT_EQ(FIOClose(&file), 0) << "fault " << fault;
        QvFailFileCall(fault, 0);
        EXPECT_EQ(ReadFile(Path("keep.txt")), "previous contents");
        EXPECT_EQ(Names(), std::vector<std::string>{"keep.txt"});
    }
}

TEST_F(FileIoTest, TemporaryFilesAreUniqueAndGone)
{
    WCHAR a[MAX_PATH];
    WCHAR b[MAX_PATH];
    // The call creates the file as well as naming it, so the caller has to delete it.
    EXPECT_NE(GetTempFile(a), 0u);
    EXPECT_NE(GetTempFile(b), 0u);
    EXPECT_NE(std::u16string(a), std::u16string(b));
    EXPECT_TRUE(FileExists(a));
    const std::u16string name(a);
    const size_t slash = name.find_last_of(u"/\\");
    EXPECT_EQ(name.substr(slash + 1, 2), u"QV");
    FIODeleteFile(a);
    FIODeleteFile(b);

    ASSERT_EQ(CreateTempSubDir(u"sub"), 1);
    FIOHandle* scratch = CreateTempFile(u"sub");
    ASSERT_NE(scratch, nullptr);
    EXPECT_EQ(FIOWrite(scratch, "x", 1), 1u);
    EXPECT_EQ(FIOClose(&scratch), 1);
    WCHAR html[MAX_PATH];
    ASSERT_EQ(GetTempHTMFileEx(u"sub", html), 1);
    EXPECT_EQ(std::u16string(html).substr(std::u16string(html).size() - 4), u".htm");
    EXPECT_TRUE(FileExists(html));
    // The deleted scratch file and the renamed name leave only the page.
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    std::u16string sub = std::u16string(folder) + u"sub";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((sub + u"/*.*").c_str(), &found);
    int files = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The search also returns the entries for the folder itself and its parent, so
            // directories are not counted.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(files, 1);
    // Here 0 means success, unlike the calls above that answer 1. The files go, but the folder
    // stays.
    EXPECT_EQ(EmptyTempSubFolder(u"sub"), 0);
    EXPECT_FALSE(FileExists(html));
    EXPECT_TRUE(dirExists(sub.c_str()));
}

TEST_F(FileIoTest, PathHelpers)
{
    WCHAR out[MAX_PATH];
    // The result is the index of the last separator, and the path is copied up to and including
    // it: in /a/b/c.txt that is index 4. A drive colon counts as a separator. Without one the
    // result is -1 and the whole name is copied.
    EXPECT_EQ(GetPathFromFileName(u"C:name.txt", out), 1);
    EXPECT_EQ(std::u16string(out), u"C:");
    EXPECT_EQ(GetPathFromFileName(u"name.txt", out), -1);
    EXPECT_EQ(std::u16string(out), u"name.txt");
    EXPECT_EQ(GetPathFromFileName(u"/a/b/c.txt", out), 4);
    EXPECT_EQ(std::u16string(out), u"/a/b/");

    WCHAR path[MAX_PATH] = u"";
    // Even an empty path gets a separator, while one that already ends in either kind of slash is
    // left alone.
    AppendBackslash(path);
    EXPECT_EQ(std::u16string(path), u"\\");
    WCHAR slashed[MAX_PATH] = u"/tmp/";
    AppendBackslash(slashed);
    EXPECT_EQ(std::u16string(slashed), u"/tmp/");

    EXPECT_GT(GetProgramPath(nullptr, out), 0);
    EXPECT_TRUE(dirExists(out));
    EXPECT_FALSE(dirExists(WidePath("none").c_str()));
}

TEST_F(FileIoTest, CopiesAFolderByPattern)
{
    WriteFile(Path("from/a.txt"), "a");
    WriteFile(Path("from/b.dat"), "b");
    WCHAR source[MAX_PATH];
    WCHAR target[MAX_PATH];
    std::u16string s = WidePath("from");
    std::u16string t = WidePath("to/deeper/level");
    s.copy(source, s.size());
    // std::u16string::copy writes no terminator, so it has to be added by hand.
    source[s.size()] = 0;
    t.copy(target, t.size());
    target[t.size()] = 0;
    // The missing levels of the target are created on the way, and 0 means success.
    EXPECT_EQ(CopyDirectory(source, target, u"*.txt", FALSE), 0);
    EXPECT_EQ(ReadFile(Path("to/deeper/level/a.txt")), "a");
    EXPECT_FALSE(FileExists(WidePath("to/deeper/level/b.dat").c_str()));
}

TEST_F(FileIoTest, ErrorTexts)
{
    WCHAR text[128];
    EXPECT_EQ(FIOOpen(WidePath("missing.txt").c_str(), 0), nullptr);
    EXPECT_GT(GetFIOErrorString(text, 128), 0);
    EXPECT_NE(text[0], 0);
    FIOHandle* file = FIOCreate(WidePath("ok.txt").c_str());
    // The successful create has cleared the error left by the failed open.
    EXPECT_EQ(GetFIOErrorString(text, 128), 0);
    EXPECT_EQ(text[0], 0);
    FIOClose(&file);

    const struct {
        HRESULT code;
        const char16_t* text;
    } storage[] = {
        {STG_E_FILENOTFOUND, u"File not found."},
        {STG_E_SHAREVIOLATION, u"Share violation - file is in use."},
        {STG_E_LOCKVIOLATION, u"Lock violation - file is in use."},
        {STG_E_INVALIDNAME, u"Invalid file name."},
        {STG_E_DOCFILECORRUPT, u"Unknown error."},
    };
    for (const auto& c : storage) {
        SetFIOError(FIO_ERROR_STORAGE, static_cast<DWORD>(c.code));
        // For storage errors the return value is 0 although the text is filled in, so the text has
        // to be looked at. Codes without a text of their own give the general one.
        EXPECT_EQ(GetFIOErrorString(text, 128), 0);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    SetFIOError(FIO_ERROR_STORAGE, static_cast<DWORD>(STG_E_FILENOTFOUND));
    // Room for 5 units means 4 characters and the terminator.
    GetFIOErrorString(text, 5);
    EXPECT_EQ(std::u16string(text), u"File");
}

} // namespace
