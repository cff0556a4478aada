/*
 * Checks a Win32-style file API on a POSIX system: results, last errors and what the disk holds
 * afterwards. The fixture gives the tests one working folder, and they often confirm an effect by
 * a second route, such as qvtest::ReadFile or stat, instead of trusting the call under test. Where
 * another process matters, a helper is started and its one line awaited before the test goes on,
 * or the test forks. Faults are armed through QvFailFileCall without naming a handle, so they
 * outlast the file they were meant for until they strike or are cleared. Replacements go in a
 * fixed order: create, write, then commit or abandon.
 */
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "platform/peer_process.h"

namespace {

// Widens byte by byte with no UTF-8 decoding, so it suits ASCII paths only; Narrow is its inverse
// for the same range and drops the high byte of anything wider.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Fixture whose tests name files relative to folder_, in either of two path spellings, and open
// them through one shortened CreateFileW.
class Files : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/files";
        // The tests call mkdir and symlink directly inside folder_, so it has to exist from here
        // on. The search test also lists .keep by name, so renaming it changes the expected result
        // there.
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    // A count of 0 disarms a fault. A test that stops early at a failed ASSERT may leave one
    // armed, and it would then strike an unrelated call later in the same process.
    void TearDown() override
    {
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        QvFailFileCall(QV_FAULT_READFILE, 0);
    }
    std::u16string Path(const std::string& name) const { return Wide(folder_ + "/" + name); }
    // The same path as the program builds it: backslashes throughout.
    std::u16string ProgramPath(const std::string& name) const
    {
        // Turns /tmp/files/a.dat into C:\tmp\files\a.dat. The drive letter goes in front of the
        // absolute path, so the API must drop it again to reach the same file as Path does.
        std::u16string path = Path(name);
        for (char16_t& c : path) {
            if (c == u'/') c = u'\\';
        }
        return u"C:" + path;
    }
    // The two null arguments are the security attributes and the template file, which these tests
    // do not use.
    HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
    {
        return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    }

    std::string folder_;
};

TEST_F(Files, CreateWriteSeekReadWithProgramPaths)
{
    HANDLE file = Open(ProgramPath("a.dat"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    LARGE_INTEGER move, at;
    // Five back from the end of 11 bytes is offset 6, the "w" of "world".
    move.QuadPart = -5;
    ASSERT_TRUE(SetFilePointerEx(file, move, &at, FILE_END));
    EXPECT_EQ(at.QuadPart, 6);
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "world");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u) << "the end of the file is a read of nothing, not an error";
    // The position is 11 after the reads, so moving by -20 would land at -9, before the start of
    // the file.
    move.QuadPart = -20;
    EXPECT_FALSE(SetFilePointerEx(file, move, &at, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // SetEndOfFile cuts at the current position, so the seek to 5 must come first; it leaves the
    // "hello" that is read back at the end.
    EXPECT_EQ(SetFilePointer(file, 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(SetEndOfFile(file));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_TRUE(FlushFileBuffers(file));
    FILETIME created, accessed, modified;
    EXPECT_TRUE(GetFileTime(file, &created, &accessed, &modified));
    EXPECT_GT(modified.dwHighDateTime, 0x01D00000u); // after 2014
    EXPECT_TRUE(CloseHandle(file));
    // No handle is opened between the two closes, so the old value cannot have been given to
    // another file and must be refused.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/a.dat"), "hello");
}

TEST_F(Files, CreationDispositions)
{
    // One disposition tried against a missing or an existing file. A null content means that no
    // file is expected and the comparison is skipped; an empty string means that the file is there
    // with no bytes.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error; // last error after the call
        const char* content;
    };
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own name, d0 to d9, so that a file left by one case cannot decide
        // whether the next finds one.
        const std::string name = "d" + std::to_string(n++);
        if (c.exists) qvtest::WriteFile(folder_ + "/" + name, "old");
        HANDLE file = Open(Path(name), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << name;
        // Checked after successes too: CREATE_ALWAYS and OPEN_ALWAYS open an existing file and
        // still report ERROR_ALREADY_EXISTS, which is how a caller learns that the file was there.
        EXPECT_EQ(GetLastError(), c.error) << name;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (c.content) {
            EXPECT_EQ(qvtest::ReadFile(folder_ + "/" + name), c.content) << name;
        }
    }
    // A missing folder on the way gives ERROR_PATH_NOT_FOUND, while a missing last name, as in the
    // table above, gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Open(Path("no/such/folder/x"), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, ShareModesDecideWhoMayOpenTogether)
{
    qvtest::WriteFile(folder_ + "/s.dat", "data");
    // Two opens of one file, the first still held when the second is tried. The check runs both
    // ways: the second's access must be allowed by the first's share mode, and the first's access
    // by the second's.
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    };
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // For example, W/SR then R/SRW opens, because the first shares reading and the second shares
    // writing. W/SR then R/SR fails, because the second does not share the writing that the first
    // already has. In the last case the first open asks for no access, so its empty share mode
    // does not stand in the way.
    const Case cases[] = {
        {R, SR, R, SR, true},   {R, SR, W, SRW, false}, {R, 0, R, SRW, false}, {RW, 0, R, SRW, false},
        {R, SRW, RW, SRW, true}, {W, SR, R, SRW, true},  {W, SR, R, SR, false}, {R, SR, R, 0, false},
        {R, SW, W, SR, true},   {0, 0, RW, 0, true},
    };
    for (const Case& c : cases) {
        HANDLE first = Open(Path("s.dat"), c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(Path("s.dat"), c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
            << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
        if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        else CloseHandle(second);
        CloseHandle(first);
    }
    // A refused CREATE_ALWAYS leaves the held file's bytes alone.
    HANDLE holder = Open(Path("s.dat"), R, 0, OPEN_EXISTING);
    // The share check has to come before the truncation. An open that truncated the file as it
    // opened it would have emptied it before the refusal.
    EXPECT_EQ(Open(Path("s.dat"), W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    CloseHandle(holder);
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/s.dat"), "data");
}

TEST_F(Files, AnExclusiveOpenInAnotherProcessIsASharingViolation)
{
    const std::string path = qvtest::WriteFile(folder_ + "/held.dat", "held");
    // The helper opens the file with share mode 0, so the refusals below have to reach across
    // processes; a table of open files kept inside this process could not produce them.
    qvtest::Helper holder({"hold-file", path});
    ASSERT_TRUE(holder.started());
    // Waiting for the line makes sure that the hold is in place before the test tries the file.
    // The helper prints "failed" when its own open fails, so the word is compared as well.
    ASSERT_EQ(holder.WaitForLine(), "held");
    EXPECT_EQ(Open(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Copying has to read the source, so it meets the same refusal as the direct open above.
    EXPECT_FALSE(CopyFileW(Wide(path).c_str(), Path("copy.dat").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    holder.Kill();
    HANDLE file = Open(Wide(path), GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "a killed holder frees the file";
    CloseHandle(file);
}

TEST_F(Files, InjectedFaultsFailTheNthCall)
{
    HANDLE file = Open(Path("f.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    // Counts calls from here: the first write passes, the second fails and the third passes again,
    // because a fault strikes once. The file therefore ends as "onethree".
    QvFailFileCall(QV_FAULT_WRITEFILE, 2);
    DWORD written = 7;
    EXPECT_TRUE(WriteFile(file, "one", 3, &written, nullptr));
    EXPECT_FALSE(WriteFile(file, "two", 3, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The first write left 3 here, so the zero shows that the failing call sets the count itself.
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(WriteFile(file, "three", 5, &written, nullptr));
    QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 1);
    EXPECT_FALSE(FlushFileBuffers(file));
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/f.dat"), "onethree");
    QvFailFileCall(QV_FAULT_MOVEFILEEX, 1);
    EXPECT_FALSE(MoveFileExW(Path("f.dat").c_str(), Path("g.dat").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The same move works on the second try, which shows that the failed one left f.dat where it
    // was.
    EXPECT_TRUE(MoveFileExW(Path("f.dat").c_str(), Path("g.dat").c_str(), MOVEFILE_REPLACE_EXISTING));
}

TEST_F(Files, WriteAllWritesAWholeBufferInPiecesOrFails)
{
    std::string bytes(10000, '\0');
    // The low byte of i * 31 repeats every 256 bytes, so i / 256 is added to tell the blocks
    // apart. Byte 0 is 0, byte 256 is 1 and byte 4096 is 16, so a piece that was repeated, lost or
    // put in the wrong order shows in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 256);
    HANDLE file = Open(Path("w.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    // With this limit 10000 bytes go out as three writes of 4096, 4096 and 1808.
    QvSetWriteAllPiece(4096);
    EXPECT_TRUE(WriteAll(file, bytes.data(), bytes.size()));
    // An empty buffer is a success, even with a null pointer.
    EXPECT_TRUE(WriteAll(file, nullptr, 0));
    // The third piece fails: the write is short, and says so.
    QvFailFileCall(QV_FAULT_WRITEFILE, 3);
    EXPECT_FALSE(WriteAll(file, bytes.data(), bytes.size()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // Clearing a fault returns the number of calls it was still waiting for; 0 means that it has
    // already struck.
    EXPECT_EQ(QvFailFileCall(QV_FAULT_WRITEFILE, 0), 0u) << "the fault struck";
    // Zero lifts the limit set above. The later write of the same 10000 bytes then takes a single
    // call.
    QvSetWriteAllPiece(0);
    CloseHandle(file);
    // The two pieces written before the fault stay in the file: all 10000 bytes of the first
    // write, then 2 * 4096 = 8192 bytes of the second. WriteAll does not undo a partial write.
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/w.dat"), bytes + bytes.substr(0, 8192));
    EXPECT_FALSE(WriteAll(file, bytes.data(), 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A fault that waits for more calls than a write makes is still there.
    file = Open(Path("w.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    QvFailFileCall(QV_FAULT_WRITEFILE, 5);
    EXPECT_TRUE(WriteAll(file, bytes.data(), bytes.size()));
    // Armed for the fifth call and passed by one, the fault still has four to go.
    EXPECT_EQ(QvFailFileCall(QV_FAULT_WRITEFILE, 0), 4u);
    CloseHandle(file);
}

TEST_F(Files, DeleteMoveCopyAndAttributes)
{
    qvtest::WriteFile(folder_ + "/one.txt", "one");
    qvtest::WriteFile(folder_ + "/two.txt", "two");
    // Without MOVEFILE_REPLACE_EXISTING an existing target is an error. A bare POSIX rename would
    // replace it silently, so the layer has to look for the target itself.
    EXPECT_FALSE(MoveFileExW(Path("one.txt").c_str(), Path("two.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(Path("one.txt").c_str(), Path("two.txt").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/two.txt"), "one");
    EXPECT_EQ(GetFileAttributesW(Path("one.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // The last argument, TRUE, asks the copy to fail when the target exists, so the same call
    // passes once and then fails.
    EXPECT_TRUE(CopyFileW(Path("two.txt").c_str(), Path("three.txt").c_str(), TRUE));
    EXPECT_FALSE(CopyFileW(Path("two.txt").c_str(), Path("three.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/three.txt"), "one");

    EXPECT_EQ(GetFileAttributesW(Path("three.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesW(Path("three.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(Path("three.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Root is not held back by a file's permission bits, so when the tests run as root this
    // refusal must come from the layer and not from the kernel.
    EXPECT_EQ(Open(Path("three.txt"), GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE)
        << "a read-only file refuses writing, whoever runs the program";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // POSIX unlink looks at the folder's permissions and not at the file's, so the refusal to
    // delete a read-only file has to be made on purpose too.
    EXPECT_FALSE(DeleteFileW(Path("three.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributesW(Path("three.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(Path("three.txt").c_str()));
    EXPECT_FALSE(DeleteFileW(Path("three.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(CreateDirectoryW(ProgramPath("sub").c_str(), nullptr));
    // Made through the program path above and found here through the slash path: both spellings
    // name one folder.
    EXPECT_FALSE(CreateDirectoryW(Path("sub").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryW(Path("none/sub").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(Path("sub").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(DeleteFileW(Path("sub").c_str()));
    qvtest::WriteFile(folder_ + "/sub/x", "x");
    EXPECT_FALSE(RemoveDirectoryW(Path("sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(DeleteFileW(Path("sub/x").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(Path("sub").c_str()));
}

TEST_F(Files, DeleteOnCloseAndTemporaryFiles)
{
    HANDLE file = Open(Path("scratch.tmp"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The name stays visible while the handle is open and goes only with the close.
    EXPECT_NE(GetFileAttributesW(Path("scratch.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(file);
    EXPECT_EQ(GetFileAttributesW(Path("scratch.tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    WCHAR temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(length, 0u);
    const std::string folder = Narrow(temp);
    EXPECT_EQ(folder.back(), '/');
    // rfind with position 0 can match only at the start, which makes it a test for a prefix.
    EXPECT_EQ(folder.rfind(qvtest::ConfigFolder(), 0), 0u) << "tests keep their temporary files to themselves";
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    WCHAR first[MAX_PATH], second[MAX_PATH];
    // A unique number of 0 makes the call pick a free name and create the file, so the second call
    // must give another name. Path("") ends in a slash, and the prefix check below shows that no
    // second separator is added.
    const UINT a = GetTempFileNameW(Path("").c_str(), u"QVX", 0, first);
    const UINT b = GetTempFileNameW(Path("").c_str(), u"QVX", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(std::u16string(first), std::u16string(second));
    const std::string name = Narrow(first);
    EXPECT_EQ(name.rfind(folder_ + "/QVX", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    ASSERT_EQ(stat(name.c_str(), &st), 0) << "the name's file exists, empty";
    EXPECT_EQ(st.st_size, 0);
    WCHAR formed[MAX_PATH];
    // With a number given, the name is only formed from it in hexadecimal: 0x1A2B becomes 1A2B.
    // The folder keeps its program spelling.
    EXPECT_EQ(GetTempFileNameW(u"C:\\data", u"QV", 0x1A2B, formed), 0x1A2Bu);
    EXPECT_EQ(std::u16string(formed), u"C:\\data\\QV1A2B.tmp");
    // A number of 0 means that a file must be created, which a missing folder prevents; the call
    // then returns 0.
    EXPECT_EQ(GetTempFileNameW(Path("missing").c_str(), u"QV", 0, formed), 0u);
}

TEST_F(Files, SearchesAndFullPaths)
{
    for (const char* name : {"b.qv1", "A.QV1", "c.txt", "noext"}) qvtest::WriteFile(folder_ + "/" + name, "x");
    // Collects the names that match a pattern. When nothing matches it returns at once without
    // another file call, so the caller can still read the last error of FindFirstFileW, as the
    // *.xls check does.
    const auto find = [&](const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(Path(pattern).c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) return names;
        // FindFirstFileW has already filled in the first match, so the name is taken before the
        // search moves on.
        do names.push_back(Narrow(data.cFileName));
        while (FindNextFileW(search, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        FindClose(search);
        return names;
    };
    // Matching ignores case, and the names come back in a fixed order, with A.QV1 before b.qv1.
    // The vectors are compared element by element, so that order matters.
    EXPECT_EQ(find("*.qv1"), (std::vector<std::string>{"A.QV1", "b.qv1"}));
    // By the Windows rule *.* also matches names without a dot, here noext, and the listing
    // includes the two folder entries.
    EXPECT_EQ(find("*.*"), (std::vector<std::string>{".", "..", ".keep", "A.QV1", "b.qv1", "c.txt", "noext"}));
    EXPECT_EQ(find("?.txt"), (std::vector<std::string>{"c.txt"}));
    EXPECT_TRUE(find("*.xls").empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    WCHAR full[MAX_PATH];
    LPWSTR part = nullptr;
    // The drive and the "." go, and "sub" is cancelled by the ".." after it. The result,
    // /data/file.qv1, has 14 characters, and the return value does not count the terminator. The
    // call below, with room for 4, returns 15 because the size needed does count it.
    const DWORD n = GetFullPathNameW(u"C:\\data\\.\\sub\\..\\file.qv1", MAX_PATH, full, &part);
    EXPECT_EQ(std::u16string(full), u"/data/file.qv1");
    EXPECT_EQ(n, 14u);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::u16string(part), u"file.qv1");
    EXPECT_EQ(GetFullPathNameW(u"C:\\data\\file.qv1", 4, full, nullptr), 15u) << "too small: the size needed";
}

TEST_F(Files, NamedMappingsLiveWhileAProcessHoldsThem)
{
    const char16_t* name = u"Local\\{B6F7CEF9-C5CF-432A-B366-AABD347767F7}";
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    qvtest::Helper holder({"mapping", "Local\\{B6F7CEF9-C5CF-432A-B366-AABD347767F7}", "from the helper"});
    ASSERT_EQ(holder.WaitForLine(), "created");
    // The helper made the mapping first, so this call joins it. It succeeds with a valid handle,
    // and only the last error tells joining from creating.
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view, "from the helper");
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address is no longer a view after the first call, so unmapping it again is refused.
    EXPECT_FALSE(UnmapViewOfFile(view));
    // This process must let go of its own handle before the helper is killed; otherwise the name
    // would still be in use and the open below would succeed.
    CloseHandle(mapping);

    holder.Kill();
    EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name), nullptr) << "a killed holder frees its mapping";
    mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "made anew";
    view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // The helper's text began with "f", so a zero here also shows that nothing of the old mapping
    // was kept.
    EXPECT_EQ(view[0], 0) << "a new mapping starts zeroed";
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST_F(Files, MappingsOfFilesAndUnnamedMemory)
{
    qvtest::WriteFile(folder_ + "/m.dat", "mapped bytes");
    HANDLE file = Open(Path("m.dat"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
    // A size of 0 takes the size of the file.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    char* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    view[0] = 'M';
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(qvtest::ReadFile(folder_ + "/m.dat"), "Mapped bytes");
    HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
    ASSERT_NE(memory, nullptr);
    // The mapping has 100 bytes and the view asks for 200. Both fit in one memory page, so mmap
    // alone would not refuse it; the size has to be checked against the mapping's own.
    EXPECT_EQ(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 200), nullptr) << "a view stays inside its mapping";
    CloseHandle(memory);
}

} // namespace

namespace {

TEST_F(Files, AReplacementWrittenPieceByPieceTakesTheTargetsPlaceOnlyAtTheCommit)
{
    const std::string target = folder_ + "/report.txt";
    qvtest::WriteFile(target, "old");
    // An unusual mode, so that finding it after the commit cannot be a default or the work of the
    // umask.
    chmod(target.c_str(), 0604);
    WCHAR temp[MAX_PATH * 2] = {};
    // The call returns the open temporary file and writes its path to temp. Both are needed later
    // by the commit or the abandon.
    HANDLE file = QvCreateReplacement(ProgramPath("report.txt").c_str(), 0, temp, MAX_PATH * 2);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_NE(Narrow(temp).find("report.txt."), std::string::npos) << "beside the target";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
    EXPECT_EQ(qvtest::ReadFile(target), "old") << "untouched until the commit";
    ASSERT_TRUE(QvCommitReplacement(file, temp, Path("report.txt").c_str()));
    CloseHandle(file);
    EXPECT_EQ(qvtest::ReadFile(target), "new");
    struct stat st {};
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0604u) << "the target's permissions";
    EXPECT_EQ(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES);

    // An abandoned or failed replacement leaves the target and no temporary file.
    file = QvCreateReplacement(Path("report.txt").c_str(), 0, temp, MAX_PATH * 2);
    WriteFile(file, "lost", 4, &written, nullptr);
    // Takes the handle as well as the path: the test closes the file itself after a successful
    // commit, but not after this call.
    QvAbandonReplacement(file, temp);
    EXPECT_EQ(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES);
    file = QvCreateReplacement(Path("report.txt").c_str(), 0, temp, MAX_PATH * 2);
    WriteFile(file, "lost", 4, &written, nullptr);
    // The commit flushes the data before it renames, so this fault strikes inside it. The old
    // target must survive, because the rename is never reached.
    QvFailFileCall(QV_FAULT_FLUSHFILEBUFFERS, 1);
    EXPECT_FALSE(QvCommitReplacement(file, temp, Path("report.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(GetFileAttributesW(temp), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(qvtest::ReadFile(target), "new");

    // Too short for any temporary path here. The call must fail instead of handing back a cut-off
    // name that a later commit or abandon would act on.
    WCHAR small[4];
    EXPECT_EQ(QvCreateReplacement(Path("report.txt").c_str(), 0, small, 4), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(QvCreateReplacement(Path("no/such/report.txt").c_str(), 0, temp, MAX_PATH * 2), INVALID_HANDLE_VALUE);
}

// A user's document made new takes what any new file gets, 0666 less the
// umask, once it is put in place; while it is written it is the user's
// alone, and a replaced document keeps its own permissions. A plain
// replacement (the program's own files) stays owner-only.
TEST_F(Files, ANewDocumentTakesTheUmasksPermissionsAtItsCommit)
{
    // The umask belongs to the whole process, so the old one is kept and put back after the loop.
    const mode_t saved = umask(022);
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(002)}) {
        // The trace prints the mask in decimal, so 022 appears as 18.
        SCOPED_TRACE(mask);
        umask(mask);
        const std::string target = folder_ + "/export.csv";
        // The target must be missing for the commit to treat the document as new; the round before
        // left one behind.
        unlink(target.c_str());
        WCHAR temp[MAX_PATH * 2] = {};
        HANDLE file = QvCreateDocumentReplacement(Path("export.csv").c_str(), 0, temp, MAX_PATH * 2);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        struct stat st {};
        ASSERT_EQ(stat(Narrow(temp).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only while written";
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        ASSERT_TRUE(QvCommitReplacement(file, temp, Path("export.csv").c_str()));
        CloseHandle(file);
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // The four masks give 0644, 0640, 0600 and 0664.
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

        // Written again over itself: the permissions it has stay.
        chmod(target.c_str(), 0640);
        file = QvCreateDocumentReplacement(Path("export.csv").c_str(), 0, temp, MAX_PATH * 2);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(QvCommitReplacement(file, temp, Path("export.csv").c_str()));
        CloseHandle(file);
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        // Under the mask 077 a new document would get 0600, so 0640 shows that the umask is not
        // applied to a document that exists.
        EXPECT_EQ(st.st_mode & 0777, 0640u);

        const std::string own = folder_ + "/settings.dat";
        unlink(own.c_str());
        file = QvCreateReplacement(Path("settings.dat").c_str(), 0, temp, MAX_PATH * 2);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(QvCommitReplacement(file, temp, Path("settings.dat").c_str()));
        CloseHandle(file);
        ASSERT_EQ(stat(own.c_str(), &st), 0);
        // The same 0600 under each mask, even 002, which would leave a document open to the group.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    umask(saved);
}

TEST_F(Files, TheNthReadFailsWithNothingRead)
{
    qvtest::WriteFile(folder_ + "/read.bin", "abcdef");
    HANDLE file = Open(Path("read.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(QvFailFileCall(QV_FAULT_READFILE, 2), 0u);
    char bytes[4] = {};
    // A value that no read here can return, so the checks on it show that the calls set it.
    DWORD got = 9;
    EXPECT_TRUE(ReadFile(file, bytes, 2, &got, nullptr));
    EXPECT_EQ(got, 2u);
    EXPECT_FALSE(ReadFile(file, bytes, 2, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(ReadFile(file, bytes, 2, &got, nullptr)) << "one fault, then reads go on";
    // The first read took "ab". The failed one did not move the position, so the next gets "cd"
    // and not "ef".
    EXPECT_EQ(std::string(bytes, 2), "cd") << "the failed read took nothing";
    CloseHandle(file);
}

TEST_F(Files, PrivateFoldersAreRealFoldersOfTheUserClosedToOthers)
{
    const std::string open = folder_ + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    // A folder of the user's own that is open to others is tightened to 0700, not refused.
    EXPECT_TRUE(QvSecurePrivateFolder(Path("open").c_str()));
    struct stat st {};
    ASSERT_EQ(stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QvSecurePrivateFolder(ProgramPath("open\\").c_str())) << "program paths and a final separator";

    ASSERT_EQ(symlink(open.c_str(), (folder_ + "/link").c_str()), 0);
    EXPECT_TRUE(QvIsLink(Path("link").c_str()));
    EXPECT_FALSE(QvIsLink(Path("open").c_str()));
    // Refused although the link leads to a folder that has just passed: what counts is the name
    // itself, not where it leads.
    EXPECT_FALSE(QvSecurePrivateFolder(Path("link").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(symlink((folder_ + "/nowhere").c_str(), (folder_ + "/dangling").c_str()), 0);
    // The link has no target, so QvIsLink must look at the link itself; a check that followed it
    // would find nothing.
    EXPECT_TRUE(QvIsLink(Path("dangling").c_str()));
    qvtest::WriteFile(folder_ + "/plain", "");
    EXPECT_FALSE(QvSecurePrivateFolder(Path("plain").c_str()));
    EXPECT_FALSE(QvSecurePrivateFolder(Path("missing").c_str()));
    EXPECT_FALSE(QvSecurePrivateFolder(nullptr));
    EXPECT_FALSE(QvIsLink(nullptr));
}

TEST_F(Files, TheNextSaveRemovesStaleCopiesThatNoOneHolds)
{
    const std::string target = folder_ + "/doc.qv1";
    qvtest::WriteFile(target, "old");
    // Left by saves that were killed before their rename; one of them is
    // held open by a live process, and one belongs to another document.
    const std::string stale = qvtest::WriteFile(target + ".~0badf00d", std::string(4096, 's'));
    const std::string held = qvtest::WriteFile(target + ".~12345678", "in progress");
    const std::string other = qvtest::WriteFile(folder_ + "/other.qv1.~0badf00d", "another document's");
    // Starts like a temporary copy but lacks the eight hexadecimal digits of the others, so it
    // must not be taken for one.
    const std::string mine = qvtest::WriteFile(target + ".~notours", "a name of the user's own");
    qvtest::Helper holder({"hold-file", held});
    ASSERT_TRUE(holder.started());
    ASSERT_EQ(holder.WaitForLine(), "held");
    WCHAR temp[MAX_PATH * 2] = {};
    // The document is saved in the usual way, with no separate call to clean up; removing the
    // stale copy is a side effect of the save.
    HANDLE file = QvCreateReplacement(Path("doc.qv1").c_str(), 0, temp, MAX_PATH * 2);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
    ASSERT_TRUE(QvCommitReplacement(file, temp, Path("doc.qv1").c_str()));
    CloseHandle(file);
    EXPECT_EQ(qvtest::ReadFile(target), "new");
    struct stat st {};
    EXPECT_NE(stat(stale.c_str(), &st), 0) << "the stale copy is gone";
    EXPECT_EQ(stat(held.c_str(), &st), 0) << "a copy held by a live process stays";
    EXPECT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(stat(mine.c_str(), &st), 0);
    holder.Kill();
}

TEST_F(Files, StaleCopiesGoWhenAskedAndACopyHeldByALiveProcessStays)
{
    const std::string target = folder_ + "/asked.qv1";
    qvtest::WriteFile(target, "the document");
    const std::string stale = qvtest::WriteFile(target + ".~0badf00d", "killed save");
    const std::string held = qvtest::WriteFile(target + ".~12345678", "in progress");
    qvtest::Helper holder({"hold-file", held});
    ASSERT_EQ(holder.WaitForLine(), "held");
    // Set beforehand to a known value, so that an error left behind by the clean-up would show.
    SetLastError(ERROR_FILE_NOT_FOUND);
    QvRemoveStaleReplacements(Path("asked.qv1").c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "the caller's last error stays";
    struct stat st {};
    EXPECT_NE(stat(stale.c_str(), &st), 0);
    EXPECT_EQ(stat(held.c_str(), &st), 0);
    EXPECT_EQ(qvtest::ReadFile(target), "the document");
    holder.Kill();
    // The same call now removes the copy it had to leave before: the hold decides, not the name or
    // the age.
    QvRemoveStaleReplacements(Path("asked.qv1").c_str());
    EXPECT_NE(stat(held.c_str(), &st), 0) << "its process ended";
}

TEST_F(Files, AKillAtTheNthCallEndsTheProcessBeforeTheCall)
{
    const std::string name = folder_ + "/killed.dat";
    // The n-th write, flush and move: each process is killed before its call
    // has any effect, and the calls before it did theirs.
    struct Point {
        // The call to be killed at, and what the file must hold afterwards.
        UINT call;
        const char* left;
    };
    for (const Point& p : {Point{QV_FAULT_WRITEFILE, "one"}, Point{QV_FAULT_FLUSHFILEBUFFERS, "onetwo"},
                           Point{QV_FAULT_MOVEFILEEX, "onetwo"}}) {
        SCOPED_TRACE(p.call);
        unlink(name.c_str());
        unlink((name + ".moved").c_str());
        // The kill is armed in the child only, so the test process survives to look at the file.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The second write is the target, so the first leaves "one". Flush and move are killed
            // at their first call, after both writes have reached the file.
            QvKillAtFileCall(p.call, p.call == QV_FAULT_WRITEFILE ? 2 : 1);
            HANDLE file = Open(Path("killed.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS);
            DWORD written = 0;
            WriteFile(file, "one", 3, &written, nullptr);
            WriteFile(file, "two", 3, &written, nullptr);
            FlushFileBuffers(file);
            CloseHandle(file);
            MoveFileExW(Path("killed.dat").c_str(), Path("killed.dat.moved").c_str(), MOVEFILE_REPLACE_EXISTING);
            // Leaves without running the test program's exit handlers a second time. Getting here
            // means that the kill did not happen, and WIFSIGNALED below then fails.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        // In the move round this reads the old name, so it also shows that the file was not
        // renamed.
        EXPECT_EQ(qvtest::ReadFile(name), p.left);
    }
    // Cleared, the calls go on as before.
    QvKillAtFileCall(QV_FAULT_WRITEFILE, 1);
    // Disarmed before any write. If the count were still 1, the write below would kill the test
    // process itself.
    QvKillAtFileCall(QV_FAULT_WRITEFILE, 0);
    HANDLE file = Open(Path("killed.dat"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "ok", 2, &written, nullptr));
    CloseHandle(file);
}

// Makes the folder at `path` hostile in one of three ways; false when this
// user cannot make it so.
enum class Hostile { Link, OpenToOthers, SomeoneElses };
// elsewhere is used only for Link, as the real folder that the link points to; it must not exist
// yet, or the mkdir fails.
bool MakeHostile(const std::string& path, Hostile how, const std::string& elsewhere)
{
    // The path may be a folder or a link left from before, so both ways of removing it are tried
    // and their failures ignored.
    qvtest::RemoveTree(path);
    unlink(path.c_str());
    switch (how) {
    case Hostile::Link: return mkdir(elsewhere.c_str(), 0700) == 0 && symlink(elsewhere.c_str(), path.c_str()) == 0;
    // The umask trims the mode given to mkdir, so the open permissions are set by a chmod
    // afterwards.
    case Hostile::OpenToOthers: return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), 0777) == 0;
    case Hostile::SomeoneElses:
        // Giving a folder away needs root, so any other user gets false here and the caller skips
        // the test.
        return geteuid() == 0 && mkdir(path.c_str(), 0700) == 0 && chown(path.c_str(), 65534, 65534) == 0;
    }
    return false;
}

// With the folders the layer expects taken, every temporary path of the
// process names one fallback folder of the user's own.
void ExpectOneFallbackFolder(Hostile how)
{
    const std::string shared = qvtest::ConfigFolder() + "/shared-tmp";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    setenv("TMPDIR", shared.c_str(), 1);
    const std::string uid = std::to_string(geteuid());
    // Both places are taken, the per-user folder under TMPDIR and the tmp folder in the
    // configuration folder, so that neither can serve and a fallback is needed. Each has its own
    // planted folder, since making the same one twice would fail.
    if (!MakeHostile(shared + "/quorvel-" + uid, how, shared + "/planted") ||
        !MakeHostile(qvtest::ConfigFolder() + "/tmp", how, qvtest::ConfigFolder() + "/planted")) {
        GTEST_SKIP() << "only root can give a folder to someone else";
    }
    std::vector<std::string> folders;
    // Calls 0 to 2 run with both folders taken, calls 3 and 4 after the first has been freed, and
    // all five must give the same answer.
    for (int call = 0; call < 5; ++call) {
        if (call == 3) {
            // The expected folder would do again: the process keeps its own.
            const std::string expected = shared + "/quorvel-" + uid;
            // In the link case the unlink removes the name; in the other cases it fails on a
            // folder and RemoveTree does the work.
            unlink(expected.c_str());
            qvtest::RemoveTree(expected);
        }
        WCHAR path[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, path), 0u);
        folders.push_back(Narrow(path));
        WCHAR name[MAX_PATH] = {};
        // Creating a file shows that the folder can be used and is not just a well-formed name.
        ASSERT_NE(GetTempFileNameW(path, u"qv", 0, name), 0u);
        DeleteFileW(name);
    }
    for (const std::string& folder : folders) EXPECT_EQ(folder, folders[0]);
    // The dash after the user id sets the fallback apart from the expected folder, whose name ends
    // at the id.
    EXPECT_EQ(folders[0].rfind(shared + "/quorvel-" + uid + "-", 0), 0u) << folders[0];
    struct stat st {};
    ASSERT_EQ(lstat(folders[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, geteuid());
    unsetenv("TMPDIR");
}

TEST_F(Files, ATemporaryFolderTakenByALinkGivesOneFallbackFolder) { ExpectOneFallbackFolder(Hostile::Link); }
TEST_F(Files, ATemporaryFolderOpenToOthersGivesOneFallbackFolder) { ExpectOneFallbackFolder(Hostile::OpenToOthers); }
// Runs in full only as root and is skipped for other users.
TEST_F(Files, ATemporaryFolderOfSomeoneElseGivesOneFallbackFolder) { ExpectOneFallbackFolder(Hostile::SomeoneElses); }

} // namespace
