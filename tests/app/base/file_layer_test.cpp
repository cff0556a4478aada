// The file layer: line ends, encodings and the writers' bytes, the read
// buffer against seeks and writes, the safe replacement of created files
// (a failed or broken-off write keeps the old file), and the error texts
// of failed opens.
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/file_error.h"
#include "app/base/file_layer.h"
#include "app/base/number_format.h"
#include "common/test_folder.h"
#include "english_strings.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/storage.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;

// Widens byte by byte, so it is right for ASCII paths only: a multi-byte UTF-8 character would
// become several wrong units.
std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

// Gives each test its own empty folder, so that a listing of the folder can show whether a writer
// left a temporary file behind.
class FileLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/files";
        // remove_all accepts a folder that does not exist yet, so the first test needs no special
        // case.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
    // The file's name as the layer takes it, written with the given bytes.
    std::u16string File(const std::string& name, const std::string& bytes)
    {
        qvtest::WriteFile(PathOf(name), bytes);
        return Wide(PathOf(name));
    }
    // The order of a directory listing is unspecified, so comparing the result with a fixed list
    // is dependable only while one name is expected, as in the tests below.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
        return names;
    }

    std::string folder_;
};

using Lines = std::vector<std::pair<std::u16string, bool>>; // line, end of file after it

// Reads a fixed number of lines instead of stopping at the end of the file, because some cases
// read on after the end has been reported. The end is asked for after each read, which ties the
// flag to the line just delivered.
Lines ReadLines(const std::u16string& name, bool utf16, int calls, uint32_t capacity = 264)
{
    Lines lines;
    FileRecord* file = OpenDiskFile(WideView(name), 0, utf16);
    EXPECT_NE(file, nullptr);
    std::vector<WCHAR> buffer(capacity);
    for (int i = 0; i < calls; ++i) {
        ReadTextLine(file, WideSpan(buffer.data(), capacity));
        lines.push_back({std::u16string(buffer.data()), IsEndOfFile(file)});
    }
    CloseDiskFile(file);
    return lines;
}

// The end is reported only once a read has run into it. After "two\r\n" the flag is still false
// and one more read gives an empty line with true, while an unterminated "two" comes with true at
// once. The pair counts as one end only in the order CR LF: in "two\n\r" the LF ends "two" and the
// CR ends a further, empty line.
TEST_F(FileLayer, CarriageReturnsLineFeedsAndBothEachEndOneLine)
{
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"one\r\ntwo\r\n", {{u"one", false}, {u"two", false}, {u"", true}}},
        {"one\ntwo\n", {{u"one", false}, {u"two", false}, {u"", true}}},
        {"one\rtwo\r", {{u"one", false}, {u"two", false}, {u"", true}}},
        {"one\n\ntwo", {{u"one", false}, {u"", false}, {u"two", true}}},
        {"one\r\n\r\ntwo\n\r", {{u"one", false}, {u"", false}, {u"two", false}, {u"", false}, {u"", true}}},
        {"ab\x1a" "cd", {{u"ab", true}, {u"cd", true}}}, // Ctrl-Z ends the line and the data, though bytes follow
        {"", {{u"", true}}},
    };
    for (const auto& c : cases) {
        const std::u16string name = File("lines.txt", c.bytes);
        // The number of expected lines is also the number of reads, so a row decides how far past
        // the end it goes.
        EXPECT_EQ(ReadLines(name, false, static_cast<int>(c.lines.size()), 264), c.lines) << c.bytes;
    }
}

TEST_F(FileLayer, Utf16LinesKeepTheMarkAndEndAtAnOddByte)
{
    // The literal is split after \xfe because the following "a" would otherwise be taken as
    // another hex digit. The length 10 is given because the text is full of zero bytes.
    const std::string marked("\xff\xfe" "a\0\r\0\n\0b\0", 10);
    EXPECT_EQ(ReadLines(File("marked.txt", marked), true, 2),
              (Lines{{u"\ufeffa", false}, {u"b", true}}));
    // Three bytes are one whole unit and half of another. The lone "b" is never delivered as a
    // character: the first line is "a", and the next read gives an empty line at the end.
    const std::string odd("a\0b", 3);
    EXPECT_EQ(ReadLines(File("odd.txt", odd), true, 2), (Lines{{u"a", false}, {u"", true}}));
}

TEST_F(FileLayer, ALongLineIsCutAndItsRestSkipped)
{
    const std::u16string name = File("long.txt", "abcdefgh\r\nxy\n");
    // A capacity of 4 holds three characters and the terminating zero. "abcdefgh" becomes "abc",
    // and "defgh" is dropped together with its line end, so the next read starts at "xy" and not
    // in the middle of the long line.
    EXPECT_EQ(ReadLines(name, false, 2, 4), (Lines{{u"abc", false}, {u"xy", false}}));
    FileRecord* file = OpenDiskFile(WideView(name), 0, false);
    char line[4];
    ReadAnsiLine(file, AnsiSpan(line));
    EXPECT_STREQ(line, "abc");
    ReadAnsiLine(file, AnsiSpan(line));
    EXPECT_STREQ(line, "xy");
    CloseDiskFile(file);
}

TEST_F(FileLayer, IntegerLines)
{
    FileRecord* file = OpenDiskFile(WideView(File("numbers.txt", "12\r\n\r\nx\r\n-7\r\n")), 0, false);
    int32_t value = 0;
    EXPECT_TRUE(ReadIntegerLine(file, value));
    EXPECT_EQ(value, 12);
    // A line that is no number is still consumed. That is why the empty line and the "x" each cost
    // one call and the fourth call reaches -7.
    EXPECT_FALSE(ReadIntegerLine(file, value)) << "an empty line";
    EXPECT_FALSE(ReadIntegerLine(file, value)) << "a letter";
    EXPECT_TRUE(ReadIntegerLine(file, value));
    EXPECT_EQ(value, -7);
    CloseDiskFile(file);
}

// The bytes a writer leaves in a new 8-bit or UTF-16 file.
std::string Written(const std::string& path, bool utf16, void (*write)(FileRecord*))
{
    FileRecord* file = CreateDiskFile(WideView(std::u16string(path.begin(), path.end())), utf16);
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(IsEndOfFile(file)) << "a new file starts at its end";
    write(file);
    // The close has to come before the bytes are read back, since the new contents take the
    // target's place only then. It also sets the caller's pointer to null, so the record cannot be
    // used again by mistake.
    EXPECT_TRUE(CloseDiskFile(file));
    EXPECT_EQ(file, nullptr);
    return qvtest::ReadFile(path);
}

TEST_F(FileLayer, WritersGiveTheseBytes)
{
    const std::string path = PathOf("out.txt");
    // WriteText encodes for the file, while WriteChar into an 8-bit file keeps only the low byte:
    // U+0141 becomes C5 81 with the first and 41 with the second. In a UTF-16 file the same unit
    // is written low byte first, 41 01. WriteQuotedText turns inner double quotes into single
    // ones, so the outer pair stays the only one.
    const struct {
        bool utf16;
        void (*write)(FileRecord*);
        std::string bytes;
    } cases[] = {
        {false, [](FileRecord* f) { WriteText(f, WideView(u"")); WriteAnsiText(f, AnsiView("")); }, ""},
        // Python: 'Ł'.encode() == b'\xc5\x81'
        {false, [](FileRecord* f) { WriteText(f, WideView(u"\u0141")); }, "\xc5\x81"},
        {false, [](FileRecord* f) { WriteChar(f, u'\u0141'); }, "\x41"},
        {true, [](FileRecord* f) { WriteChar(f, u'\u0141'); }, std::string("\x41\x01", 2)},
        {false, [](FileRecord* f) { WriteQuotedText(f, WideView(u"say \"hi\" twice\"")); }, "\"say 'hi' twice'\""},
        {true, [](FileRecord* f) { WriteLineEnd(f); }, std::string("\r\0\n\0", 4)},
        {false, [](FileRecord* f) { WriteTextLine(f, WideView(u"a")); WriteAnsiLine(f, AnsiView("b")); }, "a\r\nb\r\n"},
        {false, [](FileRecord* f) { WriteInteger(f, -2147483647 - 1); }, "-2147483648"},
        {false, [](FileRecord* f) { WriteAnsiChar(f, 0xE9); }, "\xe9"},
    };
    for (const auto& c : cases) EXPECT_EQ(Written(path, c.utf16, c.write), c.bytes) << c.bytes;
}

TEST_F(FileLayer, WriteRealUsesTheSeparatorItIsGiven)
{
    // NumberFormat is global, so it is put back at the end for the tests that run later. The comma
    // set here differs from the point passed to WriteReal, which shows that the argument wins.
    const NumberFormatSettings kept = NumberFormat;
    NumberFormat.DecimalSymbol = u',';
    const std::string path = PathOf("real.txt");
    EXPECT_EQ(Written(path, false, [](FileRecord* f) { WriteReal(f, u'.', 2.5); }), "2.5");
    // Only the length is checked: one digit, a separator and one decimal. Which separator is used
    // and how 2.25 is rounded are left open.
    EXPECT_EQ(Written(path, false, [](FileRecord* f) { WriteRealDecimals(f, 2.25, 1); }).size(), 3u);
    NumberFormat = kept;
}

TEST_F(FileLayer, TheReadBufferGivesWayToSeeksWritesAndTheHandle)
{
    const std::u16string name = File("mixed.txt", "line1\r\nline2\r\nrest");
    // Mode 2 allows both reading and writing, which this test mixes on one record.
    FileRecord* file = OpenDiskFile(WideView(name), 2, false);
    char line[32];
    ReadAnsiLine(file, AnsiSpan(line));
    EXPECT_STREQ(line, "line1");
    uint8_t bytes[3] = {};
    EXPECT_EQ(ReadFileBytes(file, bytes, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "lin");
    // "line1\r\n" takes 7 bytes and "lin" 3 more, so the position is 10 even if the buffer has
    // already fetched more from the disk. A move by 0 from the current place only asks for the
    // position.
    EXPECT_EQ(SeekDiskFile(file, 0, 1), 10u) << "the position counts what was delivered";
    LONG high = 0;
    // Code that takes the system handle must find its pointer at the delivered position too, not
    // where the buffer's read-ahead stopped.
    EXPECT_EQ(SetFilePointer(GetFileOsHandle(file), 0, &high, FILE_CURRENT), 10u);
    WriteAnsiText(file, AnsiView("E"));
    EXPECT_EQ(SeekDiskFile(file, 0, 0), 0u);
    // The first read passes over "line1"; the second gets the changed line.
    ReadAnsiLine(file, AnsiSpan(line));
    ReadAnsiLine(file, AnsiSpan(line));
    EXPECT_STREQ(line, "linE2") << "the write went where reading stood";
    // The "E" replaced the "e" at offset 10 and was not inserted, so the size stays 7 + 7 + 4 =
    // 18.
    EXPECT_EQ(GetDiskFileSize(file), 18u);
    EXPECT_TRUE(CloseDiskFile(file));
}

TEST_F(FileLayer, NoRecordIsHandledEverywhere)
{
    FileRecord* none = nullptr;
    uint8_t byte = 0;
    // The line starts with an "x" so that the zero found later proves ReadTextLine emptied it even
    // without a record.
    WCHAR line[4] = {u'x'};
    EXPECT_TRUE(IsEndOfFile(none));
    EXPECT_EQ(ReadFileBytes(none, &byte, 1), 0u);
    EXPECT_EQ(WriteFileBytes(none, &byte, 1), 0u);
    EXPECT_EQ(SeekDiskFile(none, 5, 0), 0u);
    EXPECT_EQ(GetDiskFileSize(none), 0u);
    EXPECT_EQ(GetFileOsHandle(none), nullptr);
    ReadTextLine(none, WideSpan(line));
    EXPECT_EQ(line[0], 0);
    WriteText(none, WideView(u"x"));
    EXPECT_FALSE(CloseDiskFile(none));
}

TEST_F(FileLayer, FilesByName)
{
    const std::string readOnly = PathOf("locked.txt");
    qvtest::WriteFile(readOnly, "x");
    chmod(readOnly.c_str(), 0444);
    // The question has a side effect: a read-only file is made writable, which the next check
    // confirms.
    EXPECT_TRUE(IsFileWritable(WideView(Wide(readOnly))));
    EXPECT_TRUE(access(readOnly.c_str(), W_OK) == 0) << "no longer read-only";

    // The probe for a file that does not exist yet must answer yes without leaving that file
    // behind.
    EXPECT_TRUE(CanWriteFile(WideView(Wide(PathOf("new.txt")))));
    EXPECT_FALSE(fs::exists(PathOf("new.txt")));
    EXPECT_FALSE(CanWriteFile(WideView(Wide(PathOf("no/such/folder/new.txt")))));

    EXPECT_FALSE(DiskFileExists(WideView(Wide(folder_))));
    EXPECT_TRUE(DiskFileExists(WideView(Wide(readOnly))));

    const std::u16string log = Wide(PathOf("log.txt"));
    // The first call creates the file and the second adds to it. Text goes in as UTF-8, so U+00E9
    // becomes the two bytes C3 A9.
    AppendLineToFile(WideView(log), WideView(u"first"));
    AppendLineToFile(WideView(log), WideView(u"\u00e9"));
    EXPECT_EQ(qvtest::ReadFile(PathOf("log.txt")), "first\r\n\xc3\xa9\r\n");
    EXPECT_TRUE(DeleteDiskFile(WideView(log)));
    EXPECT_FALSE(DeleteDiskFile(WideView(log)));
    EXPECT_EQ(Names(), std::vector<std::string>{"locked.txt"}) << "no temporary file is left";
}

// A rewritten file is a new one moved into the old one's place, so the old permissions have to be
// carried over explicitly. 0640 differs from the 0644 that new files commonly get, which makes a
// lost mode visible.
TEST_F(FileLayer, ReplacingAFileKeepsItsPermissions)
{
    const std::string path = PathOf("kept.txt");
    qvtest::WriteFile(path, "old");
    chmod(path.c_str(), 0640);
    EXPECT_EQ(Written(path, false, [](FileRecord* f) { WriteText(f, WideView(u"new")); }), "new");
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileLayer, AFailedWriteKeepsTheOldFileByteForByte)
{
    const std::string old = "the old contents\r\n";
    // Each row breaks another stage of replacing a file: the first write, a later write, the flush
    // to disk, and the final move over the old file.
    const struct {
        UINT call;
        UINT nth;
    } faults[] = {
        {QV_FAULT_WRITEFILE, 1}, {QV_FAULT_WRITEFILE, 3}, {QV_FAULT_FLUSHFILEBUFFERS, 1}, {QV_FAULT_MOVEFILEEX, 1},
    };
    for (const auto& fault : faults) {
        const std::u16string name = File("data.csv", old);
        FileRecord* file = CreateDiskFile(WideView(name), false);
        ASSERT_NE(file, nullptr);
        // Armed after the file is created, so the fault falls on the writing or the closing.
        QvFailFileCall(fault.call, fault.nth);
        // Results are not looked at here: a failure at any point must be remembered by the record
        // and come out as false from CloseDiskFile. Four lines make enough write calls for the
        // third one to be reached.
        for (int i = 0; i < 4; ++i) WriteTextLine(file, WideView(u"new row"));
        EXPECT_FALSE(CloseDiskFile(file)) << "fault " << fault.call << "/" << fault.nth;
        // Disarmed before the next round, which prepares its file anew.
        QvFailFileCall(fault.call, 0);
        EXPECT_EQ(qvtest::ReadFile(PathOf("data.csv")), old);
        EXPECT_EQ(Names(), std::vector<std::string>{"data.csv"}) << "no partial file is left";
    }
}

// SIGKILL cannot be caught, so the child gets no chance to close, clean up or move anything. The
// old file can survive only if the rows went to another file until the close. The folder's listing
// is not compared here, as a killed writer may leave its partial file.
TEST_F(FileLayer, AWriterKilledMidWriteKeepsTheOldFile)
{
    const std::string old = "the old contents\r\n";
    const std::u16string name = File("data.csv", old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileRecord* file = CreateDiskFile(WideView(name), false);
        for (int i = 0; i < 1000; ++i) WriteTextLine(file, WideView(u"a new row of the file"));
        raise(SIGKILL);
        // Reached only if raise returns. It keeps the child from running on into the remaining
        // tests, and WIFSIGNALED would then be false in the parent.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(qvtest::ReadFile(PathOf("data.csv")), old);
}

// Sizes are 32-bit in this layer, so 0xFFFFFFFF bytes is the largest file it can describe and
// 0x100000000 is the first size beyond it. The upper limit is also the value GetFileSize uses to
// signal failure, so a valid size must not be mistaken for an error there.
TEST_F(FileLayer, AFileOf4GigabytesIsNotOpened)
{
    const std::string path = PathOf("huge.bin");
    qvtest::WriteFile(path, "");
    fs::resize_file(path, 0x100000000ull); // sparse
    EXPECT_EQ(OpenDiskFile(WideView(Wide(path)), 0, false), nullptr);
    EXPECT_EQ(LastFileError.Kind, kSystemFileError);
    EXPECT_EQ(LastFileError.Code, static_cast<uint32_t>(ERROR_FILE_TOO_LARGE));
    fs::resize_file(path, 0xFFFFFFFFull);
    FileRecord* file = OpenDiskFile(WideView(Wide(path)), 0, false);
    ASSERT_NE(file, nullptr) << "4 GB less one byte is within range";
    EXPECT_EQ(GetDiskFileSize(file), 0xFFFFFFFFu);
    CloseDiskFile(file);
}

using FileErrors = qvtest::EnglishStrings;

// Formatting does not clear the stored error: the test below asks twice in a row and gets the text
// both times.
std::u16string LastErrorText()
{
    WCHAR text[261] = {};
    FormatLastFileError(WideSpan(text));
    return text;
}

TEST_F(FileErrors, TheTextOfTheLastFailure)
{
    const std::string folder = qvtest::ConfigFolder();
    const std::u16string missing = Wide(folder + "/missing.txt");
    EXPECT_EQ(OpenDiskFile(WideView(missing), 0, false), nullptr);
    WCHAR system[261] = {};
    // The expected text comes from the system itself, so no wording is fixed here.
    // FORMAT_MESSAGE_IGNORE_INSERTS is needed because no arguments are passed for placeholders.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND, 0,
                   system, 261, nullptr);
    EXPECT_EQ(LastErrorText(), std::u16string(system));
    EXPECT_FALSE(LastErrorText().empty());

    const std::u16string present = Wide(qvtest::WriteFile(folder + "/present.txt", "x"));
    // Opened before the failing open below, because a successful open clears the stored error.
    FileRecord* writeOnly = OpenDiskFile(WideView(present), 1, false);
    EXPECT_EQ(OpenDiskFile(WideView(missing), 0, false), nullptr);
    uint8_t byte = 0;
    EXPECT_EQ(ReadFileBytes(writeOnly, &byte, 1), 0u) << "a failed read";
    EXPECT_EQ(LastErrorText(), u"") << "clears the state";
    CloseDiskFile(writeOnly);

    FileRecord* ok = OpenDiskFile(WideView(present), 0, false);
    EXPECT_EQ(LastErrorText(), u"") << "after a successful open";
    CloseDiskFile(ok);
}

TEST_F(FileErrors, ACompoundFileHeldOpenElsewhere)
{
    const std::string path = qvtest::ConfigFolder() + "/held.qv1";
    const std::u16string name(path.begin(), path.end());
    IStorage* holder = nullptr;
    ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &holder), S_OK);
    IStorage* second = nullptr;
    // The holder has the file exclusively, so this open must fail. Its real result code is passed
    // to SetFileError, and either of two texts is accepted because the exact code is not fixed
    // here.
    const HRESULT result = StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &second);
    ASSERT_TRUE(FAILED(result));
    SetFileError(kStorageFileError, static_cast<uint32_t>(result));
    const std::u16string text = LastErrorText();
    EXPECT_TRUE(text == Text(25108) || text == Text(25103)) << std::string(text.begin(), text.end());
    holder->Release();

    // These codes are set by hand, so no storage has to fail: the first has no text of its own and
    // gets the general one, the second has its own.
    SetFileError(kStorageFileError, 0x80030050u);
    EXPECT_EQ(LastErrorText(), Text(25109)) << "any other storage error";
    SetFileError(kStorageFileError, 0x80030002u);
    EXPECT_EQ(LastErrorText(), Text(25101));
}

} // namespace
