/*
 * Runs the system and shell helpers against the platform layer: version queries, delays, message
 * parameters, the registry probe for the framework, command line tokens, paths, launchers, recent
 * documents and the folder browser. A test first puts the layer into a known state through its
 * registry, its test clock, files in the config folder or queued dialog answers, then calls the
 * helper and checks the answer and what it left behind. The registry helpers write to the key
 * chosen by the latest InitRegistry call, so that call comes before the writes. Dialog answers
 * have to be queued before the call that opens the dialog.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_testing.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "support/registry_access.h"
#include "support/shell_utils.h"
#include "support/system_utils.h"

namespace {

TEST(SystemState, VersionQueries)
{
    // The layer reports version 10.0.
    EXPECT_EQ(IsWindowsVersion(6, 0), 1);
    EXPECT_EQ(IsWindowsVersion(10, 0), 1);
    EXPECT_EQ(IsWindowsVersion(5, 1), 1);
    EXPECT_EQ(IsWindowsVersion(10, 1), 0);
    EXPECT_EQ(IsWindowsVersion(11, 0), 0);
    InitMyUtils();
    EXPECT_EQ(IsWow64Proc(), 0);
    EXPECT_EQ(SetMenuBrush(nullptr), 0);
    EXPECT_EQ(HighContrastOn(), 0);
    EXPECT_EQ(GetScalingFactor(), 100);
    // An effective user id of 0 counts as administrator, so the expected answer depends on who
    // runs the tests.
    EXPECT_EQ(IsCurrentUserLocalAdministrator(), geteuid() == 0 ? 1 : 0);
}

TEST(SystemState, DelayWaitsAtLeastTheTime)
{
    // On the test clock the sums are exact: starting at 1000, a delay of 0 adds nothing and a
    // delay of 25 ends at 1025.
    QvSetTestClock(1000, nullptr);
    EXPECT_EQ(Delay(0), 0u);
    EXPECT_EQ(Delay(25), 25u);
    EXPECT_EQ(GetTickCount(), 1025u);
    // The real clock has to be back before the second half, which can ask only for "at least",
    // since a real wait may run over.
    QvReleaseTestClock();
    const DWORD before = GetTickCount();
    EXPECT_GE(Delay(5), 5u);
    // The unsigned difference stays right even if the tick count wraps to 0 between the two
    // readings.
    EXPECT_GE(GetTickCount() - before, 5u);
}

TEST(MessageParameters, SignedAndUnsignedHalves)
{
    // Each half is taken as a signed 16-bit number, so 0xFFFF in the upper half is -1. Coordinates
    // left of or above the origin depend on this.
    EXPECT_EQ(Get_Y_LPARAM(static_cast<LPARAM>(0xFFFF0000)), -1);
    EXPECT_EQ(Get_X_LPARAM(static_cast<LPARAM>(0xFFFF0000)), 0);
    EXPECT_EQ(Get_X_LPARAM(static_cast<LPARAM>(0x0001FFFE)), -2);
    EXPECT_EQ(Get_Y_LPARAM(static_cast<LPARAM>(0x7FFF0000)), 32767);
    // 0xFF88 is 65416, and 65416 - 65536 = -120.
    EXPECT_EQ(Get_WHEEL_DELTA_WPARAM(static_cast<WPARAM>(0xFF880000)), -120);
    EXPECT_EQ(Get_WHEEL_DELTA_WPARAM(static_cast<WPARAM>(0x00780008)), 120);
    // The key state is a set of flags and stays unsigned: 0xFFFF is not turned into -1.
    EXPECT_EQ(Get_KEYSTATE_WPARAM(static_cast<WPARAM>(0x0078FFFF)), 0xFFFF);
}

// The registry values of one installed profile. A null version leaves the Version value out, and a
// second entry with a null profile means there is none.
struct NetProfile {
    const char16_t* profile; // "Client" or "Full"
    DWORD install;
    const char16_t* version;
};

void Register(const NetProfile& p)
{
    const std::u16string path = std::u16string(u"Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\") + p.profile;
    // This selects the key that the writes below go to. A failed ASSERT leaves only this function,
    // and the calling test goes on.
    ASSERT_EQ(InitRegistry(HKEY_LOCAL_MACHINE, path.c_str(), 1), 1);
    ASSERT_EQ(WriteRegDWord(u"Install", p.install), 1);
    if (p.version) {
        ASSERT_EQ(WriteRegString(u"Version", p.version), 1);
    }
}

TEST(NetFramework, Probe)
{
    // The lowest version that passes is 4.0.30319, compared part by part, so "4" alone is too low
    // and "4.x" is refused. Either profile may satisfy the probe, but Install and version must
    // come from the same one: in the last case Client has the version without Install, and Full
    // has Install with too low a version.
    const struct {
        NetProfile first;
        NetProfile second;
        INT expected;
    } cases[] = {
        {{u"Full", 1, u"4.0.30319"}, {nullptr, 0, nullptr}, 1},
        {{u"Client", 1, u"4.0.30319"}, {nullptr, 0, nullptr}, 1},
        {{u"Full", 1, u"4.0.30318"}, {nullptr, 0, nullptr}, 0},
        {{u"Full", 1, u"4.8.04084"}, {nullptr, 0, nullptr}, 1},
        {{u"Full", 1, u"4.0.30319.1"}, {nullptr, 0, nullptr}, 1},
        {{u"Full", 1, u"4"}, {nullptr, 0, nullptr}, 0},
        {{u"Full", 0, u"4.8.04084"}, {nullptr, 0, nullptr}, 0},
        {{u"Full", 1, nullptr}, {nullptr, 0, nullptr}, 0},
        {{u"Full", 1, u"4.x"}, {nullptr, 0, nullptr}, 0},
        {{u"Client", 1, u"4.0.30318"}, {u"Full", 1, u"4.5.50709"}, 1},
        {{u"Client", 0, u"4.5"}, {u"Full", 1, u"3.5.30729"}, 0},
    };
    for (const auto& c : cases) {
        // The whole branch goes first, or a profile registered by the case before would answer for
        // this one.
        RemoveRegDir(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\NET Framework Setup");
        Register(c.first);
        if (c.second.profile) Register(c.second);
        EXPECT_EQ(IsNetfx40Installed(), c.expected) << "case " << (&c - cases);
    }
    RemoveRegDir(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\NET Framework Setup");
    EXPECT_EQ(IsNetfx40Installed(), 0);
    // A REG_SZ "1" is not the 32-bit Install value.
    ASSERT_EQ(InitRegistry(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full", 1), 1);
    ASSERT_EQ(WriteRegString(u"Install", u"1"), 1);
    ASSERT_EQ(WriteRegString(u"Version", u"4.8"), 1);
    EXPECT_EQ(IsNetfx40Installed(), 0);
}

TEST(CommandLine, ParsingLeavesTheProcessLineWhole)
{
    // Held as a copy, so that a parser cutting the process's line in place would show in the
    // comparison below.
    const std::u16string before = GetCommandLineW();
    WCHAR token[MAX_PATH];
    ASSERT_EQ(ParseCmdLine(1, token, MAX_PATH), 1);
    EXPECT_NE(std::u16string(token), u"");
    WCHAR second[MAX_PATH];
    // How many arguments the test program was started with is not known here, so the answer is
    // recorded and compared with a second call.
    const INT haveSecond = ParseCmdLine(2, second, MAX_PATH);
    WCHAR third[MAX_PATH];
    const INT haveThird = ParseCmdLine(3, third, MAX_PATH);
    EXPECT_EQ(std::u16string(GetCommandLineW()), before);
    // Asking again gives the same tokens.
    WCHAR again[MAX_PATH];
    EXPECT_EQ(ParseCmdLine(2, again, MAX_PATH), haveSecond);
    if (haveSecond) {
        EXPECT_EQ(std::u16string(again), std::u16string(second));
    }
    EXPECT_EQ(ParseCmdLine(3, again, MAX_PATH), haveThird);
    EXPECT_EQ(ParseCmdLine(1000, again, MAX_PATH), 0);
}

TEST(Paths, SplitPath)
{
    // The folder ends with the last separator of either kind, and the extension starts at the last
    // dot after it. So "data.tar.gz" gives "data.tar" and ".gz", while the dot in "folder.d/noext"
    // belongs to the folder.
    const struct {
        const char16_t* path;
        const char16_t* drive;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* extension;
    } cases[] = {
        {u"C:\\Data\\Trial 1\\results.qv1", u"C:", u"\\Data\\Trial 1\\", u"results", u".qv1"},
        {u"/home/user/data.tar.gz", u"", u"/home/user/", u"data.tar", u".gz"},
        {u"c:file.txt", u"c:", u"", u"file", u".txt"},
        {u"noext", u"", u"", u"noext", u""},
        {u"folder.d/noext", u"", u"folder.d/", u"noext", u""},
        {u"mixed\\sep/name.", u"", u"mixed\\sep/", u"name", u"."},
        {u"\\\\server\\share\\f.csv", u"", u"\\\\server\\share\\", u"f", u".csv"},
        {u"1:\\x.txt", u"", u"1:\\", u"x", u".txt"}, // a drive is a letter
        {u".profile", u"", u"", u"", u".profile"},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        WCHAR drive[4], folder[MAX_PATH], name[MAX_PATH], extension[MAX_PATH];
        ASSERT_EQ(SplitPath(c.path, drive, 4, folder, MAX_PATH, name, MAX_PATH, extension, MAX_PATH), 1);
        EXPECT_EQ(std::u16string(drive), c.drive) << "case " << (&c - cases);
        EXPECT_EQ(std::u16string(folder), c.folder) << "case " << (&c - cases);
        EXPECT_EQ(std::u16string(name), c.name) << "case " << (&c - cases);
        EXPECT_EQ(std::u16string(extension), c.extension) << "case " << (&c - cases);
    }
    WCHAR name[4] = {u'?', 0}, extension[8] = {u'?', 0};
    // Four units cannot hold "longname", so the call fails and empties both outputs, even the
    // extension that would have fitted. Parts passed as null with size 0 are not wanted and cause
    // no failure.
    EXPECT_EQ(SplitPath(u"d:\\longname.txt", nullptr, 0, nullptr, 0, name, 4, extension, 8), 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(extension[0], 0);
    // "abc" and its terminator fill the four units exactly.
    EXPECT_EQ(SplitPath(u"d:\\abc.txt", nullptr, 0, nullptr, 0, name, 4, nullptr, 0), 1);
    EXPECT_EQ(std::u16string(name), u"abc");
}

TEST(Paths, LongNamesNetworkAndShell)
{
    WCHAR out[MAX_PATH];
    // The answer is 0, yet the output holds the path as given, so a caller can use the buffer
    // either way.
    EXPECT_EQ(MyGetLongPathName(u"C:\\PROGRA~1\\x.txt", out), 0);
    EXPECT_EQ(std::u16string(out), u"C:\\PROGRA~1\\x.txt");
    EXPECT_EQ(IsNetworkPath(u"\\\\server\\share\\x.qv1"), 1);
    const std::string local = qvtest::ConfigFolder();
    EXPECT_EQ(IsNetworkPath(std::u16string(local.begin(), local.end()).c_str()), 0);
    EXPECT_EQ(EnableAutoComplete(nullptr), 0);
    // A launcher of the program, saved where it is asked for; a folder
    // that is not there is the failure the caller sees.
    const std::string launcher = local + "/x.desktop";
    // The result is an HRESULT: 0 is success and failures are negative, hence the "less than"
    // checks below.
    EXPECT_EQ(CreateLink(u"/bin/true", std::u16string(launcher.begin(), launcher.end()).c_str(), u"d"), 0);
    EXPECT_NE(qvtest::ReadFile(launcher).find("Exec=\"/bin/true\" %f\n"), std::string::npos);
    const std::string nowhere = local + "/no such folder/x.desktop";
    EXPECT_LT(CreateLink(u"/bin/true", std::u16string(nowhere.begin(), nowhere.end()).c_str(), u"d"), 0);
    EXPECT_LT(CreateLink(nullptr, u"x", u"d"), 0);
    EXPECT_EQ(AddToRecentDocs(0, u"x"), 0);
    const char source[6] = "bytes";
    char destination[6] = {};
    // Six bytes include the terminator, which lets the destination be read as a string.
    MemMove(destination, source, 6);
    EXPECT_EQ(std::string(destination), "bytes");
    EXPECT_EQ(MyLoadLibrary(u"no-such-library-here.dll"), nullptr);
}

TEST(Paths, RecentDocumentsTakeExistingFilesByPath)
{
    const std::string file = qvtest::WriteFile(qvtest::ConfigFolder() + "/recent.qv1", "x");
    const std::u16string path(file.begin(), file.end());
    EXPECT_EQ(AddToRecentDocs(SHARD_PATHW, path.c_str()), 1);
    // The closing quotation mark in the searched text ties the match to the end of the entry's
    // address.
    EXPECT_NE(qvtest::ReadFile(qvtest::ConfigFolder() + "/home/.local/share/recently-used.xbel").find("/recent.qv1\""),
              std::string::npos);
    EXPECT_EQ(AddToRecentDocs(SHARD_PATHW, u"/no/such/file.qv1"), 0);
}

// The folder browser starts at the caller's folder and replaces it with
// the chosen one; cancelled, the caller's folder stays.
TEST(Paths, SelectFolderStartsAtTheFolderAndAnswersTheChosenOne)
{
    // Answers are kept in a queue outside the test, so leftovers would be given to the wrong
    // dialog.
    QvClearDialogAnswers();
    const std::string start = qvtest::ConfigFolder();
    const std::string chosen = start + "/picked";
    mkdir(chosen.c_str(), 0700);
    WCHAR folder[MAX_PATH];
    std::u16string startWide(start.begin(), start.end());
    std::copy(startWide.begin(), startWide.end() + 1, folder);
    // Static, because a lambda passed as a plain function pointer cannot capture a local variable.
    static std::u16string shown;
    // The answers run in the order they are queued. The look at the edit field has to come before
    // the new text is set, or it would see the chosen folder instead of the start.
    QvAnswerDialog(QV_DIALOG_BROWSE_FOLDER);
    QvAnswerCall([](HWND d, void*) {
        WCHAR text[MAX_PATH];
        GetDlgItemTextW(d, edt1, text, MAX_PATH);
        shown = text;
    }, nullptr);
    QvAnswerSetText(edt1, std::u16string(chosen.begin(), chosen.end()).c_str());
    QvAnswerPress(IDOK);
    EXPECT_EQ(SelectFolder(nullptr, folder), 1);
    EXPECT_EQ(shown, startWide);
    EXPECT_EQ(std::u16string(folder), std::u16string(chosen.begin(), chosen.end()));
    QvAnswerDialog(QV_DIALOG_BROWSE_FOLDER);
    QvAnswerCancel();
    // The folder still holds the choice of the first round, and a cancelled dialog must not touch
    // it.
    EXPECT_EQ(SelectFolder(nullptr, folder), 0);
    EXPECT_EQ(std::u16string(folder), std::u16string(chosen.begin(), chosen.end()));
    EXPECT_EQ(QvTakeFailedDialogs(nullptr, 0), 0u);
}

} // namespace
