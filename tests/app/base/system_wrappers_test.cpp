/*
 * Runs the system wrappers against the platform layer and checks their answers both when a key,
 * function or library is present and when it is absent. Each test first puts the needed state in
 * place, such as a registry command, environment variables, queued dialog answers or a loaded
 * library, then calls the wrapper. That state belongs to the process and is mostly left as it is,
 * so the browser test needs to start with no HTTP command registered and the cursor test with no
 * shared library loaded.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/base/sorting.h"
#include "app/base/system_wrappers.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/user.h"

namespace {

// Widens byte by byte, which is right only for ASCII paths.
std::u16string BinPath(const char* file)
{
    const std::string path = std::string(QV_BIN_DIR) + "/" + file;
    return std::u16string(path.begin(), path.end());
}

// Writes the key's default value, the one with a null name. A failed ASSERT leaves only this
// helper; the calling test goes on.
void SetBrowserCommand(const char16_t* command)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"HTTP\\shell\\open\\command", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string text(command);
    // The size is in bytes and includes the terminator, hence one more unit, times two.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

TEST(SystemWrappers, DefaultBrowserPathFromTheHttpCommand)
{
    PathString path;
    EXPECT_FALSE(GetDefaultBrowserPath(path));
    EXPECT_EQ(path.length(), 0u);

    SetBrowserCommand(u"\"C:\\Program Files\\Web\\browser.EXE\" -osint -url \"%1\"");
    ASSERT_TRUE(GetDefaultBrowserPath(path));
    EXPECT_EQ(std::u16string(path.view()), u"C:\\Program Files\\Web\\browser.EXE");

    // The path still holds the browser found before, so the zero length shows that a failure
    // clears it.
    SetBrowserCommand(u"/usr/bin/xdg-open %1");
    EXPECT_FALSE(GetDefaultBrowserPath(path));
    EXPECT_EQ(path.length(), 0u);
}

TEST(SystemWrappers, MissingSystemFunctionsAnswerFailure)
{
    // The layer has no SetMenuInfo: the wrapper reports it instead of
    // calling nothing.
    EXPECT_FALSE(TrySetMenuInfo(nullptr, nullptr));
    // Starts at 7 so that the 0 checked below must come from the call.
    uint32_t layout = 7;
    EXPECT_TRUE(TrySetProcessDefaultLayout(0));
    EXPECT_TRUE(TryGetProcessDefaultLayout(layout));
    EXPECT_EQ(layout, 0u);
    EXPECT_FALSE(IsNetFramework3Installed());
    EXPECT_FALSE(CanLoadAsDataFile(u"/nonexistent/library.dll"));
    EXPECT_TRUE(CanLoadAsDataFile(std::u16string_view(BinPath("qvshared64.dll"))));
}

TEST(SystemWrappers, InterfaceLanguageFromTheUsersMessagesLocale)
{
    // LC_ALL overrides LC_MESSAGES, so it has to go before the latter can decide.
    unsetenv("QV_LOCALE");
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
    // The answer is the primary language alone: 0x07 is German without the Austrian part, 0x0C
    // French, and the C locale counts as English, 0x09.
    EXPECT_EQ(GetSystemUiLanguageId(), 0x07);
    setenv("LC_MESSAGES", "fr_CA.UTF-8", 1);
    EXPECT_EQ(GetSystemUiLanguageId(), 0x0C);
    setenv("LC_MESSAGES", "C", 1);
    EXPECT_EQ(GetSystemUiLanguageId(), 0x09);
}

TEST(SystemWrappers, SystemErrorBoxShowsTheSystemsText)
{
    QvClearDialogAnswers();
    // The answers are queued before the box is shown, because a modal box does not return until
    // something closes it.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    // Static because lambdas without captures, needed as plain callbacks, cannot reach local
    // variables.
    static std::u16string caption, text;
    QvAnswerCall(
        [](HWND box, void*) {
            WCHAR buffer[300] = {};
            GetWindowTextW(box, buffer, 300);
            caption = buffer;
            // The text is the box's only static with more than a few letters.
            EnumChildWindows(
                box,
                [](HWND child, LPARAM) -> BOOL {
                    WCHAR t[300] = {};
                    GetWindowTextW(child, t, 300);
                    if (std::u16string(t).size() > text.size()) text = t;
                    return TRUE;
                },
                0);
        },
        nullptr);
    QvAnswerPress(IDOK);
    ShowSystemErrorBox(ERROR_FILE_NOT_FOUND);
    // Nothing pending means the box really came up and used its answers.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(caption, u"Error");
    WCHAR expected[261] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_FILE_NOT_FOUND, 0, expected, 261, nullptr);
    // An empty expected text would be found in any string, so it is ruled out before the search.
    EXPECT_NE(std::u16string(expected), u"");
    EXPECT_NE(text.find(std::u16string(expected).substr(0, 10)), std::u16string::npos);
}

TEST(CursorKinds, ProgramCursorsComeFromTheSharedLibrary)
{
    InitSortModule();
    EXPECT_EQ(LoadCursorByKind(20), nullptr); // no library loaded yet
    // The same kind that gave null above is loaded below, so a failed attempt must not be
    // remembered.
    SharedResourceLibrary = LoadLibraryW(BinPath("qvshared64.dll").c_str());
    ASSERT_NE(SharedResourceLibrary, nullptr);
    HCURSOR cells = LoadCursorByKind(20);
    HCURSOR insert = LoadCursorByKind(19);
    HCURSOR arrow = LoadCursorByKind(21);
    EXPECT_NE(cells, nullptr);
    EXPECT_NE(insert, nullptr);
    EXPECT_NE(arrow, nullptr);
    EXPECT_NE(cells, insert);
    EXPECT_EQ(LoadCursorByKind(20), cells); // loaded once, kept
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cells, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(info.yHotspot, 16u);
    // GetIconInfo hands out bitmap copies that the caller has to delete.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    EXPECT_EQ(SetCursorKind(20), 0);
    EXPECT_EQ(GetCursor(), cells);
}

} // namespace
