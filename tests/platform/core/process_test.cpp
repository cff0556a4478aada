/*
 * Checks what a program can ask about its own process and surroundings: command line, environment,
 * user and computer names, ids, version, debugger state and message texts. The tests stand alone
 * and share no fixture. Several calls that fill buffers are tried with too little room as well,
 * since they differ in whether the size counts the closing zero. The debugger test forks, so that
 * only the child is traced.
 */
#include <cstdio>
#include <string>
#include <sys/ptrace.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/testing.h"

namespace {

TEST(CommandLine, IsRebuiltWithTheSystemsQuoting)
{
    struct {
        std::vector<std::string> args;
        std::u16string line;
    } cases[] = {
        {{"quorvel"}, u"quorvel"},
        {{"quorvel", "data.qv1"}, u"quorvel data.qv1"},
        {{"/opt/my app/quorvel", "/OPENNEW", "my file.qv1"},
         u"\"/opt/my app/quorvel\" /OPENNEW \"my file.qv1\""},
        {{"p", ""}, u"p \"\""},
        {{"p", "say \"hi\""}, u"p \"say \\\"hi\\\"\""},
        {{"p", "C:\\dir\\"}, u"p C:\\dir\\"},
        {{"p", "a dir\\"}, u"p \"a dir\\\\\""},
        {{"p", "a\\\\\"b"}, u"p \"a\\\\\\\\\\\"b\""},
        {{"p", "tab\there"}, u"p \"tab\there\""},
        {{"p", "gr\xC3\xBC\xC3\x9F"}, u"p gr\u00fc\u00df"},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv;
        // argv points into the strings of c.args, which outlive the call; the cast only matches
        // the char** of main.
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
        QvProcessStart(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(std::u16string(GetCommandLineW()), c.line);
    }
}

TEST(Environment, SetGetExpand)
{
    ASSERT_TRUE(SetEnvironmentVariableW(u"QV_TEST_VALUE", u"sp\u00e4t"));
    WCHAR buffer[32];
    EXPECT_EQ(GetEnvironmentVariableW(u"QV_TEST_VALUE", buffer, 32), 4u);
    EXPECT_EQ(std::u16string(buffer), u"sp\u00e4t");
    EXPECT_EQ(GetEnvironmentVariableW(u"QV_TEST_VALUE", buffer, 4), 5u) << "needed size with the zero";

    // 4 for the value, 2 for \x, 10 for the unknown name left as written, 4 for 100% with its lone
    // percent sign, 2 blanks and the zero make 23.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%QV_TEST_VALUE%\\x %QV_UNSET% 100%", buffer, 32), 23u);
    EXPECT_EQ(std::u16string(buffer), u"sp\u00e4t\\x %QV_UNSET% 100%");

    ASSERT_TRUE(SetEnvironmentVariableW(u"QV_TEST_VALUE", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"QV_TEST_VALUE", buffer, 32), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
}

TEST(Names, UserAndComputerAnswerWithTheirSizeRules)
{
    WCHAR name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(size, std::char_traits<char16_t>::length(name) + 1) << "counts the zero";
    DWORD tiny = 1;
    EXPECT_FALSE(GetUserNameW(name, &tiny));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tiny, size);

    WCHAR computer[256];
    DWORD length = 256;
    ASSERT_TRUE(GetComputerNameW(computer, &length));
    EXPECT_EQ(length, std::char_traits<char16_t>::length(computer)) << "does not count the zero";
    EXPECT_GT(length, 0u);
}

TEST(Process, IdsVersionAndThreadLocalLastError)
{
    EXPECT_GT(GetCurrentProcessId(), 0u);
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts as 1 so that the 0 checked below must come from the thread, which begins with no
    // error.
    DWORD seenInThread = 1, threadId = 0;
    std::thread([&] {
        seenInThread = GetLastError();
        SetLastError(ERROR_DISK_FULL);
        threadId = GetCurrentThreadId();
    }).join();
    EXPECT_EQ(seenInThread, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_NE(threadId, GetCurrentThreadId());

    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    // The caller states the structure's size first; a size that fits no known layout is refused.
    info.dwOSVersionInfoSize = 3;
    EXPECT_FALSE(GetVersionExW(&info));
}

TEST(KernelRelease, IsTheOneUnameTells)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    unsigned a = 0, b = 0, c = 0;
    // Reading stops at the first thing that does not fit the pattern: 6.8.0-45-generic gives 6, 8
    // and 0.
    std::sscanf(names.release, "%u.%u.%u", &a, &b, &c);
    DWORD major = 99, minor = 99, patch = 99;
    ASSERT_TRUE(QvGetKernelRelease(&major, &minor, &patch));
    EXPECT_EQ(major, a);
    EXPECT_EQ(minor, b);
    EXPECT_EQ(patch, c);
}

TEST(DebuggerPresent, OnlyWhileTraced)
{
    EXPECT_FALSE(IsDebuggerPresent());
    // A child asks to be traced by this process: then it is.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 77 tells the parent that tracing was refused, apart from 0 and 1 for the answer. _exit
        // leaves without running the test program's exit handlers or writing its buffered output
        // twice.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
        _exit(IsDebuggerPresent() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this system does not let a process be traced";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FormatMessage, SystemTexts)
{
    WCHAR buffer[256];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 256, nullptr);
    EXPECT_EQ(std::u16string(buffer, n), u"The system cannot find the file specified.\r\n");

    LPWSTR allocated = nullptr;
    // With ALLOCATE_BUFFER the buffer argument is the address of a pointer, the size a minimum,
    // and the caller frees the text with LocalFree.
    const DWORD m = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, ERROR_SHARING_VIOLATION, 0,
                                   reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_TRUE(std::u16string(allocated, m).starts_with(u"The process cannot access the file"));
    EXPECT_EQ(LocalFree(allocated), nullptr);

    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, buffer, 256, nullptr), 0u);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 8,
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(FormatMessage, InsertsFromAnArgumentArray)
{
    const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>(u"data.qv1"), 5, 255};
    WCHAR buffer[128];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                   u"%1 has %2!d! rows (%3!02X!)%n100%% done%0 cut",
                                   0, 0, buffer, 128,
                                   reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
    // %1 without a format is text, !02X! prints 255 as FF, %n breaks the line, %% is one percent
    // sign, and %0 ends the message, so "cut" never appears.
    EXPECT_EQ(std::u16string(buffer, n), u"data.qv1 has 5 rows (FF)\r\n100% done");
    const DWORD kept = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      u"%1 stays", 0, 0, buffer, 128, nullptr);
    EXPECT_EQ(std::u16string(buffer, kept), u"%1 stays");
}

} // namespace
