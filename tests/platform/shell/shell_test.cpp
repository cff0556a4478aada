/*
 * Exercises the shell calls on real folders, files and child processes: folder lookup, opening
 * documents and programs, file operations, the recently used list and running tools. Scripts
 * written by the tests stand in for the desktop's opener and for programs; they record their
 * arguments in a file, which the test waits for and compares. Environment variables, the launch
 * recorder, the start wait and the network user belong to the whole process, so a test that
 * changes one has to put it back for those that follow.
 */
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/testing.h"

namespace {

// Wide and Narrow convert unit by unit, with no decoding, so they are right for ASCII text alone.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// S_FALSE still delivers a path, that of a folder that does not exist. Another result comes back
// as its number in angle brackets, so that a failed comparison shows the code.
std::string Folder(int csidl)
{
    WCHAR path[MAX_PATH];
    const HRESULT hr = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return hr == S_OK || hr == S_FALSE ? Narrow(path) : std::string("<") + std::to_string(hr) + ">";
}

TEST(ShellFolders, AllLieBelowTheTestsConfigurationFolder)
{
    const std::string home = qvtest::ConfigFolder() + "/home";
    EXPECT_EQ(Folder(CSIDL_PERSONAL), home + "/Documents");
    EXPECT_EQ(Folder(CSIDL_DESKTOPDIRECTORY), home + "/Desktop");
    EXPECT_EQ(Folder(CSIDL_APPDATA), home + "/.config");
    EXPECT_EQ(Folder(CSIDL_LOCAL_APPDATA), home + "/.local/share");
    EXPECT_EQ(Folder(CSIDL_PROGRAMS), home + "/.local/share/applications");
    EXPECT_EQ(Folder(CSIDL_PROFILE), home);
    EXPECT_EQ(Folder(CSIDL_COMMON_APPDATA), qvtest::ConfigFolder() + "/common");
    struct stat st {};
    EXPECT_EQ(stat((home + "/Documents").c_str(), &st), 0) << "the user's own folders exist once asked for";
    WCHAR path[MAX_PATH];
    // The buffer has not been set yet, so the empty string checked next must come from the failing
    // call.
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, 0, path), E_FAIL);
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7E, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path), S_FALSE) << "not there";
    // The last argument asks for the folder to be created, so the call succeeds for the folder
    // that was just reported as not there.
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_PROGRAMS, TRUE));
    EXPECT_EQ(Narrow(path), qvtest::ConfigFolder() + "/common/applications");
    // Outside a test's folders the machine's launchers folder is the local
    // administrator's, never the package manager's.
    const std::string isolation = std::getenv("QV_CONFIG_HOME") ? std::getenv("QV_CONFIG_HOME") : "";
    unsetenv("QV_CONFIG_HOME");
    const HRESULT machine = SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, 0, path);
    // Put back before the checks, so that the rest of the test and later tests look below the
    // test's folder again. A variable that was not set stays unset.
    if (!isolation.empty()) setenv("QV_CONFIG_HOME", isolation.c_str(), 1);
    // Whether this folder exists depends on the machine, so both answers count; the path is the
    // same in either case.
    EXPECT_TRUE(machine == S_OK || machine == S_FALSE);
    EXPECT_EQ(Narrow(path), "/usr/local/share/applications");
    PWSTR known = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &known), S_OK);
    EXPECT_EQ(Narrow(known), home + "/Documents");
    CoTaskMemFree(known);
}

TEST(ShellFolders, TheNetworkUserIsTheUser)
{
    WCHAR name[256];
    DWORD size = 256;
    ASSERT_EQ(WNetGetUserW(nullptr, name, &size), static_cast<DWORD>(NO_ERROR));
    // One unit has room for the terminator at most. The call then has to raise the size to what
    // the name needs.
    DWORD small = 1;
    EXPECT_EQ(WNetGetUserW(nullptr, name, &small), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_GT(small, 1u);
}

// Replaces the desktop's opener by a script for each test. A start runs in another process, so a
// test learns what was opened by waiting for the record file.
class ShellOpen : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/open";
        // The script writes to a temporary name and then renames it, so that the record never
        // appears half written.
        record_ = folder_ + "/opened.txt";
        // A stand-in for the desktop's opener: it writes down its arguments.
        const std::string opener = qvtest::WriteFile(folder_ + "/opener.sh",
                                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                                                     "mv \"$0.tmp\" \"" + record_ + "\"\n");
        chmod(opener.c_str(), 0700);
        setenv("QV_OPENER", opener.c_str(), 1);
    }
    void TearDown() override { unsetenv("QV_OPENER"); }

    // What the opener was given, once it has run.
    std::string Opened()
    {
        // Waits up to 500 times 10 ms, about five seconds. On a timeout the text returned matches
        // no expected record, so the comparison fails with a readable reason.
        for (int i = 0; i < 500; ++i) {
            if (access(record_.c_str(), F_OK) == 0) return qvtest::ReadFile(record_);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "<the opener did not run>";
    }

    std::string folder_;
    std::string record_;
};

TEST_F(ShellOpen, ANameWithShellMetacharactersOpensThatFileAndRunsNothingElse)
{
    // The name holds command substitution in both forms, a separator, a background sign, a pipe
    // and both kinds of quote. A shell that read it would create pwned or pwned2.
    const std::string name = "report $(touch pwned); `touch pwned2` & 'x' \"y\" | z.htm";
    const std::string path = qvtest::WriteFile(folder_ + "/" + name, "<html></html>");
    const HINSTANCE result = ShellExecuteW(nullptr, u"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; error codes lie at or below it.
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    // Opened waits for the opener, so the checks for stray files come after it has run.
    EXPECT_EQ(Opened(), path + "\n");
    EXPECT_NE(access((folder_ + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);
    EXPECT_NE(access("pwned2", F_OK), 0);
}

TEST_F(ShellOpen, AddressesFoldersAndRelativeNames)
{
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"https://example.org/a?b=1&c=$(x)", nullptr, nullptr, 1)), 32);
    EXPECT_EQ(Opened(), "https://example.org/a?b=1&c=$(x)\n");
    // The old record has to go before the next start, or Opened would return it at once.
    unlink(record_.c_str());

    // Handed over bare, this name would read as options of a command. Joined to the folder it
    // starts with a slash.
    qvtest::WriteFile(folder_ + "/-rf", "x");
    // The drive prefix is there to be dropped: the path expected at the opener has none.
    const std::u16string programFolder = u"C:" + Wide(folder_);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, u"-rf", nullptr, programFolder.c_str(), 1)), 32);
    EXPECT_EQ(Opened(), folder_ + "/-rf\n") << "a relative name opens in the given folder, never as an option";
    unlink(record_.c_str());

    // The failures are told apart: a missing file in an existing folder, a missing folder, and a
    // verb that nothing handles for an existing file.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", Wide(folder_ + "/missing.pdf").c_str(), nullptr, nullptr, 1)),
              SE_ERR_FNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", Wide(folder_ + "/none/missing.pdf").c_str(), nullptr, nullptr, 1)),
              SE_ERR_PNF);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"print", Wide(folder_ + "/-rf").c_str(), nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
}

TEST_F(ShellOpen, AProgramRunsWithItsParametersAsSeparateArguments)
{
    // The browser case: the program as the file, the address as parameters.
    const std::string program = qvtest::WriteFile(folder_ + "/browser",
                                                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record_ + ".tmp\"\n"
                                                  "mv \"" + record_ + ".tmp\" \"" + record_ + "\"\n");
    chmod(program.c_str(), 0700);
    // The parameters split by the Windows quoting rules into five arguments: the quoted address
    // with its space, then ;rm, -rf and /, and last q"uote, where the backslash keeps the inner
    // quote. The semicolon is an ordinary character because no shell reads the line.
    const HINSTANCE result = ShellExecuteW(nullptr, u"open", Wide(program).c_str(),
                                           u"\"http://a b/\" ;rm -rf / \"q\\\"uote\"", nullptr, 1);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    EXPECT_EQ(Opened(), "http://a b/\n;rm\n-rf\n/\nq\"uote\n");
}

TEST_F(ShellOpen, AnExecutableDocumentIsOpenedNeverRun)
{
    // A report written with mode 755 and a line that would run it, and a
    // document from a file system that marks every file executable.
    const std::string ran = folder_ + "/ran";
    // Both names are tried with null and with empty parameters. An executable file opened without
    // parameters is treated as a document, while the test before this one runs its file because it
    // passes some.
    for (const char* name : {"report.html", "data.qv1"}) {
        unlink(record_.c_str());
        const std::string path = qvtest::WriteFile(folder_ + "/" + name, "#!/bin/sh\ntouch \"" + ran + "\"\n<html></html>\n");
        chmod(path.c_str(), 0755);
        const HINSTANCE result = ShellExecuteW(nullptr, u"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32) << name;
        EXPECT_EQ(Opened(), path + "\n") << name << " goes to the opener";
        unlink(record_.c_str());
        EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, Wide(path).c_str(), u"", nullptr, 1)), 32);
        EXPECT_EQ(Opened(), path + "\n") << name << " goes to the opener";
    }
    // A document run by mistake would run in a process of its own, so it gets time to leave its
    // mark before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(ran.c_str(), F_OK), 0) << "no document ran";
    // Asked by the verb, a program runs.
    unlink(record_.c_str());
    const std::string program = qvtest::WriteFile(folder_ + "/tool", "#!/bin/sh\necho ran > \"" + record_ + "\"\n");
    chmod(program.c_str(), 0700);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"runas", Wide(program).c_str(), nullptr, nullptr, 1)), 32);
    EXPECT_EQ(Opened(), "ran\n");
    // This file gets no execute permission, so asking to run it is refused instead of falling back
    // to the opener.
    const std::string plain = qvtest::WriteFile(folder_ + "/plain.txt", "text");
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"runas", Wide(plain).c_str(), nullptr, nullptr, 1)),
              SE_ERR_ACCESSDENIED);
}

// Gives each test a small tree of two files and a subfolder with a third, which is enough to tell
// matching by pattern from descending into folders.
class FileOperation : public testing::Test {
protected:
    void SetUp() override
    {
        base_ = qvtest::ConfigFolder() + "/ops";
        qvtest::WriteFile(base_ + "/src/a.qv1", "a");
        qvtest::WriteFile(base_ + "/src/b.txt", "b");
        qvtest::WriteFile(base_ + "/src/sub/c.qv1", "c");
    }
    int Run(UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags)
    {
        // The call takes lists of names, each ended by a null and the list by a second one. The
        // null added here ends the name and the string's own terminator ends the list.
        std::u16string fromList = Wide(from) + u'\0';
        std::u16string toList = Wide(to) + u'\0';
        SHFILEOPSTRUCTW op{};
        op.wFunc = function;
        op.pFrom = fromList.c_str();
        // An empty target stands for none, as deleting needs it.
        op.pTo = to.empty() ? nullptr : toList.c_str();
        op.fFlags = flags;
        return SHFileOperationW(&op);
    }
    bool Exists(const std::string& name) { return access((base_ + "/" + name).c_str(), F_OK) == 0; }
    std::string base_;
};

TEST_F(FileOperation, CopiesFoldersWithOrWithoutSubfolders)
{
    const FILEOP_FLAGS quiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_NOCOPYSECURITYATTRIBS;
    // The source mixes a drive prefix, slashes and backslashes to show that they are accepted
    // together. Without recursion the subfolder is left out, although it holds a matching file.
    EXPECT_EQ(Run(FO_COPY, "C:" + base_ + "\\src\\*.qv1", base_ + "/flat", quiet | FOF_NORECURSION), 0);
    EXPECT_TRUE(Exists("flat/a.qv1"));
    EXPECT_FALSE(Exists("flat/b.txt"));
    EXPECT_FALSE(Exists("flat/sub"));
    // As on Windows, *.* also matches names without a dot, so the folder sub is copied with its
    // contents.
    EXPECT_EQ(Run(FO_COPY, base_ + "/src/*.*", base_ + "/deep", quiet), 0);
    EXPECT_TRUE(Exists("deep/b.txt"));
    EXPECT_EQ(qvtest::ReadFile(base_ + "/deep/sub/c.qv1"), "c");
    EXPECT_EQ(Run(FO_COPY, base_ + "/missing.qv1", base_ + "/deep", quiet), static_cast<int>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOperation, DeletesMatchesAndWholeFolders)
{
    const FILEOP_FLAGS quiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    // Restricted to files, the pattern removes a.qv1 and b.txt but leaves the subfolder that it
    // would otherwise match.
    EXPECT_EQ(Run(FO_DELETE, base_ + "/src/*.*", "", quiet | FOF_FILESONLY), 0);
    EXPECT_FALSE(Exists("src/a.qv1"));
    EXPECT_TRUE(Exists("src/sub/c.qv1"));
    EXPECT_EQ(Run(FO_DELETE, base_ + "/src", "", quiet), 0);
    EXPECT_FALSE(Exists("src"));
    // With the folder itself gone the answer is a missing path. In the copy test the folder exists
    // and the answer is a missing file.
    EXPECT_EQ(Run(FO_DELETE, base_ + "/src/*.*", "", quiet), static_cast<int>(ERROR_PATH_NOT_FOUND));
}

// The desktop's recently used list, read back as text: each entry's address
// and type.
class RecentDocuments : public testing::Test {
protected:
    std::string List() const { return qvtest::ReadFile(qvtest::ConfigFolder() + "/home/.local/share/recently-used.xbel"); }
};

TEST_F(RecentDocuments, AFileIsAddedWithItsTypeAndThoseBeforeItStay)
{
    // The space has to be percent-encoded in the entry's address, while the colon may stay as it
    // is.
    const std::string data = qvtest::WriteFile(qvtest::ConfigFolder() + "/docs/run 10:30.qv1", "x");
    const std::string text = qvtest::WriteFile(qvtest::ConfigFolder() + "/docs/notes.txt", "x");
    EXPECT_TRUE(SHAddToRecentDocs(SHARD_PATHW, Wide(data).c_str()));
    EXPECT_TRUE(SHAddToRecentDocs(SHARD_PATHW, Wide(text).c_str()));
    const std::string list = List();
    EXPECT_NE(list.find("href=\"file://" + qvtest::ConfigFolder() + "/docs/run%2010:30.qv1\""), std::string::npos) << list;
    EXPECT_NE(list.find("mime:mime-type type=\"application/x-quorvel-data\""), std::string::npos);
    EXPECT_NE(list.find("/docs/notes.txt\""), std::string::npos);
    EXPECT_NE(list.find("mime:mime-type type=\"text/plain\""), std::string::npos);
    EXPECT_TRUE(SHAddToRecentDocs(SHARD_PATHW, Wide(data).c_str())) << "again: the entry is renewed";
    const std::string again = List();
    // A second entry for the file would make the last match lie behind the first.
    EXPECT_EQ(again.find("run%2010:30.qv1\""), again.rfind("run%2010:30.qv1\"")) << "one entry per file";
}

TEST_F(RecentDocuments, NothingIsAddedForAMissingFileANullItemOrAnUnknownFlag)
{
    const std::string data = qvtest::WriteFile(qvtest::ConfigFolder() + "/docs/a.qv1", "x");
    EXPECT_FALSE(SHAddToRecentDocs(SHARD_PATHW, Wide(qvtest::ConfigFolder() + "/docs/missing.qv1").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SHAddToRecentDocs(SHARD_PATHW, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SHAddToRecentDocs(SHARD_PIDL, Wide(data).c_str()));
    EXPECT_FALSE(SHAddToRecentDocs(0x7F, Wide(data).c_str()));
    EXPECT_FALSE(SHAddToRecentDocs(SHARD_PATHW, Wide(qvtest::ConfigFolder() + "/docs").c_str())) << "a folder";
    // None of the refused calls may leave an entry behind.
    EXPECT_EQ(List(), "");
}

TEST_F(RecentDocuments, ADamagedListIsNotReplacedByAShorterOne)
{
    // The text breaks off inside the bookmark's tag. Writing a new list over it would lose entries
    // of other programs, so the call has to fail and keep these bytes.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file:///a\"";
    qvtest::WriteFile(qvtest::ConfigFolder() + "/home/.local/share/recently-used.xbel", damaged);
    const std::string data = qvtest::WriteFile(qvtest::ConfigFolder() + "/docs/a.qv1", "x");
    EXPECT_FALSE(SHAddToRecentDocs(SHARD_PATHW, Wide(data).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(List(), damaged);
}

TEST(RunProgram, ToolsRunFromAnArgumentVectorWithTheGivenVariables)
{
    const std::string out = qvtest::ConfigFolder() + "/out $x `y`.txt";
    const std::u16string script = u"printf '%s|%s' \"$QV_PROBE\" \"$1\" > \"$2\"";
    const std::u16string outWide = Wide(out);
    // After -c and the script, sh takes the next argument as $0, here the second sh. The text with
    // the semicolon is therefore $1 and the output path $2. The arrays hold bare pointers, so
    // script and outWide must live until the call returns.
    const LPCWSTR arguments[] = {u"sh", u"-c", script.c_str(), u"sh", u"a;b $(false)", outWide.c_str(), nullptr};
    const LPCWSTR environment[] = {u"QV_PROBE=seen", nullptr};
    // Starts at a value that the tool does not return, so that the 0 checked below must have been
    // written by the call.
    DWORD code = 99;
    ASSERT_TRUE(QvRunProgram(arguments, environment, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(qvtest::ReadFile(out), "seen|a;b $(false)") << "no argument was read by a shell";

    const LPCWSTR failing[] = {u"sh", u"-c", u"exit 3", nullptr};
    // A tool that ran and failed still answers TRUE; its failure is in the exit code. FALSE means
    // that nothing could be started.
    ASSERT_TRUE(QvRunProgram(failing, nullptr, &code));
    EXPECT_EQ(code, 3u);
    const LPCWSTR missing[] = {u"qv-no-such-tool", nullptr};
    EXPECT_FALSE(QvRunProgram(missing, nullptr, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A vector without a program name is refused.
    const LPCWSTR none[] = {nullptr};
    EXPECT_FALSE(QvRunProgram(none, nullptr, &code));
}

TEST(ShellFolders, ANetworkUserSetByATest)
{
    WCHAR name[64];
    DWORD size = 64;
    // A set name replaces the real user, an empty one means that there is no network, and null
    // goes back to the real user.
    QvSetNetworkUser(u"dom.user:1");
    ASSERT_EQ(WNetGetUserW(nullptr, name, &size), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(std::u16string(name), u"dom.user:1");
    QvSetNetworkUser(u"");
    // The size is both input and output, so it is set to the buffer's capacity again before each
    // call.
    size = 64;
    EXPECT_EQ(WNetGetUserW(nullptr, name, &size), static_cast<DWORD>(ERROR_NO_NETWORK));
    QvSetNetworkUser(nullptr);
    size = 64;
    EXPECT_EQ(WNetGetUserW(nullptr, name, &size), static_cast<DWORD>(NO_ERROR));
}

// The launch recorder sees every start in place of it, with the checks
// before a start still made.
TEST_F(ShellOpen, TheLaunchRecorderSeesTheStartsInsteadOfThem)
{
    // Collects the argument lists and holds the answer the recorder gives, so that the test can
    // let a start succeed or fail.
    struct Seen {
        std::vector<std::vector<std::string>> starts;
        BOOL answer = TRUE;
    } seen;
    // The lambda captures nothing, as a plain function pointer requires, and reaches seen through
    // the context. As seen is a local, the recorder has to be taken off before the test returns.
    QvSetLaunchRecorder(
        [](void* context, int argc, const char* const* argv) {
            auto* s = static_cast<Seen*>(context);
            // The arguments are copied into strings, because they are compared long after the call
            // that supplied them.
            s->starts.emplace_back(argv, argv + argc);
            return s->answer;
        },
        &seen);
    const std::string program = qvtest::WriteFile(folder_ + "/program", "#!/bin/sh\ntouch \"$0.ran\"\n");
    chmod(program.c_str(), 0700);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", Wide(program).c_str(), u"a \"b c\"", nullptr, 1)), 32);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, 1)), 32);
    // From here the recorder reports a failed start, which ShellExecute turns into its own error.
    // The start is still recorded.
    seen.answer = FALSE;
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", Wide(folder_ + "/missing").c_str(), u"x", nullptr, 1)),
              SE_ERR_FNF);
    QvSetLaunchRecorder(nullptr, nullptr);
    // The program, the address and the address that failed make three. The missing file was
    // refused before the recorder was reached.
    ASSERT_EQ(seen.starts.size(), 3u);
    EXPECT_EQ(seen.starts[0], (std::vector<std::string>{program, "a", "b c"}));
    // Only the last argument is compared, so the test does not depend on which opener comes before
    // it.
    EXPECT_EQ(seen.starts[1].back(), "https://example.org/");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(access((program + ".ran").c_str(), F_OK), 0) << "nothing ran";
}

// A desktop with no browser: the opener and the launchers end at once with
// a failure, and the start fails with them, so that the caller can say so.
// One still running when the wait ends has handed the address over.
TEST_F(ShellOpen, AStartThatFailsAtOnceIsAFailure)
{
    struct Case {
        const char* name;
        const char* script;   // the opener's, or the program's, body
        bool asProgram;       // run with the address as its parameters
        bool succeeds;
    };
    const Case cases[] = {
        {"opener without a program for it", "exit 3", false, false},
        {"opener that handed it over", "exit 0", false, true},
        {"launcher that finds no browser", "echo 'no browser' >&2; exit 1", true, false},
        {"launcher killed", "kill -9 $$", true, false},
        {"launcher that started the browser", "exit 0", true, true},
    };
    QvSetStartWait(60000); // these end at once: the wait ends with them
    for (const Case& c : cases) {
        const std::string script = qvtest::WriteFile(folder_ + "/start.sh", std::string("#!/bin/sh\n") + c.script + "\n");
        chmod(script.c_str(), 0700);
        HINSTANCE result = nullptr;
        if (c.asProgram) {
            result = ShellExecuteW(nullptr, u"open", Wide(script).c_str(), u"https://example.org/", nullptr, 1);
        } else {
            setenv("QV_OPENER", script.c_str(), 1);
            result = ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, 1);
        }
        // Success is compared as a yes or no, so the case does not depend on the error code a
        // failed start gives.
        EXPECT_EQ(reinterpret_cast<INT_PTR>(result) > 32, c.succeeds) << c.name;
    }

    // The browser itself, run by the opener, stays: the start succeeded.
    const std::string pidFile = folder_ + "/browser.pid";
    // exec keeps the process number, so the number written by the shell is that of the sleep that
    // replaces it. The rename keeps the reader from seeing a half-written file.
    const std::string stayer = qvtest::WriteFile(folder_ + "/stays.sh", "#!/bin/sh\necho $$ > \"" + pidFile + ".tmp\"\n"
                                                 "mv \"" + pidFile + ".tmp\" \"" + pidFile + "\"\nexec sleep 600\n");
    chmod(stayer.c_str(), 0700);
    setenv("QV_OPENER", stayer.c_str(), 1);
    // 50 ms ends long before the 600 seconds of sleep, so the start returns while the opener is
    // still running.
    QvSetStartWait(50);
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"https://example.org/", nullptr, nullptr, 1)), 32);
    QvSetStartWait(1500);
    // The start may return before the script has written its number, so the file is awaited for up
    // to about five seconds.
    for (int i = 0; i < 500 && access(pidFile.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int pid = std::atoi(qvtest::ReadFile(pidFile).c_str());
    // An unread or empty file gives 0, and kill with 0 would signal the test's own process group.
    if (pid > 0) kill(pid, SIGKILL);
}

} // namespace
