#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/common_controls.h"
#include "platform/core.h"
#include "platform/help.h"
#include "platform/net.h"

namespace {

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

TEST(Modules, TheProgramIsTheNullModule)
{
    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    WCHAR path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(std::u16string(path, n).ends_with(u"/platform_core_tests"));
    EXPECT_EQ(path[0], u'/') << "paths from the layer use forward slashes";

    // A buffer too short is filled, cut and ended, and the call says so.
    WCHAR small[5];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[4], 0);
}

TEST(Modules, SystemLibrariesAreTheLayerAndHaveOnlyItsFunctions)
{
    HMODULE kernel = GetModuleHandleW(u"KERNEL32.DLL");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(LoadLibraryW(u"kernel32"), kernel);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount")),
              reinterpret_cast<void*>(&GetTickCount));
    // What the layer links is not offered as a system function.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(kernel, "printf"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The program asks whether it runs under a compatibility layer: it does not.
    EXPECT_EQ(GetProcAddress(GetModuleHandleW(u"ntdll.dll"), "wine_get_version"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, reinterpret_cast<LPCSTR>(12)), nullptr) << "no ordinals";
}

// The internet and help libraries are bound at run time by their file
// names, the help control's with its ".ocx" ending.
TEST(Modules, InternetAndHelpLibrariesAnswerTheLayersCalls)
{
    struct Case {
        const char16_t* library;
        const char* name;
        void* call;
    } cases[] = {
        {u"hhctrl.ocx", "HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)},
        {u"HHCTRL.OCX", "HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)},
        {u"C:\\Windows\\System32\\hhctrl.ocx", "HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)},
        {u"user32.dll", "WinHelpW", reinterpret_cast<void*>(&WinHelpW)},
        {u"wininet.dll", "InternetReadFile", reinterpret_cast<void*>(&InternetReadFile)},
        {u"winhttp.dll", "WinHttpReadData", reinterpret_cast<void*>(&WinHttpReadData)},
        {u"urlmon.dll", "URLDownloadToFileW", reinterpret_cast<void*>(&URLDownloadToFileW)},
    };
    for (const Case& c : cases) {
        HMODULE module = LoadLibraryW(c.library);
        ASSERT_NE(module, nullptr) << c.name;
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, c.name)), c.call) << c.name;
    }
    // Only that ending: another is a file of that name, which is not there.
    EXPECT_EQ(LoadLibraryW(u"hhctrl.ocy"), nullptr);
}

// The help control and the common controls are asked for by bare name;
// files of those names in the working folder (or named by a path) must
// never be opened in their place.
TEST(Modules, SystemLibraryNamesNeverOpenAFileOfThatName)
{
    char templ[] = "/tmp/qv_planted_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string folder = templ;
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const char* planted[] = {"hhctrl.ocx", "comctl32.dll", "libcomctl32.so", "comctl32.so"};
    for (const char* name : planted) {
        std::ofstream(folder + "/" + name) << "not a library";
    }
    HMODULE layer = GetModuleHandleW(u"kernel32.dll");
    ASSERT_NE(layer, nullptr);
    struct Case {
        std::u16string name;
        const char* call;
        void* expected;
    } const cases[] = {
        {u"hhctrl.ocx", "HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)},
        {u".\\hhctrl.ocx", "HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)},
        {Wide(folder + "/hhctrl.ocx"), "HtmlHelpW", reinterpret_cast<void*>(&HtmlHelpW)},
        {u"comctl32.dll", "InitCommonControlsEx", reinterpret_cast<void*>(&InitCommonControlsEx)},
        {u"COMCTL32", "InitCommonControlsEx", reinterpret_cast<void*>(&InitCommonControlsEx)},
        {Wide(folder + "/comctl32.dll"), "InitCommonControlsEx", reinterpret_cast<void*>(&InitCommonControlsEx)},
    };
    for (const Case& c : cases) {
        // Opening a planted file would fail (it is no library) or give a
        // module of its own.
        HMODULE module = LoadLibraryW(c.name.c_str());
        EXPECT_EQ(module, layer) << c.call;
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, c.call)), c.expected) << c.call;
        EXPECT_EQ(GetModuleHandleW(c.name.c_str()), layer) << c.call;
    }
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(folder);
}

TEST(Modules, OurLibrariesLoadByPathOrBySystemNameAndCountReferences)
{
    const std::u16string byDllName = Wide(QV_BIN_DIR "/qvsupport64.dll");
    HMODULE first = LoadLibraryW(byDllName.c_str());
    ASSERT_NE(first, nullptr) << GetLastError();
    HMODULE second = LoadLibraryW(Wide(QV_BIN_DIR "/libqvsupport64.so").c_str());
    EXPECT_EQ(first, second);
    EXPECT_NE(GetProcAddress(first, "ALLOCATE"), nullptr);
    EXPECT_EQ(GetProcAddress(first, "NoSuchExport"), nullptr);
    // Its dependency, the layer, is not found through it.
    EXPECT_EQ(GetProcAddress(first, "GetTickCount"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"qvsupport64.dll"), first);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleW(u"qvsupport64.dll"), first) << "one reference is left";
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetModuleHandleW(u"qvsupport64.dll"), nullptr);
    EXPECT_FALSE(FreeLibrary(second)) << "a freed module handle is stale";
}

TEST(Modules, FailuresSayWhy)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\nowhere\\missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    int notAModule = 0;
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "x"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
