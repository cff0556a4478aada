// The shell's folders for shortcuts, the setup options and the per-user
// scratch path.
#include <string>

#include <gtest/gtest.h>

#include "app/base/scratch_path.h"
#include "app/base/shell_folders.h"
#include "app/base/temp_paths.h"
#include "common/test_folder.h"
#include "doubles/seam_doubles.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "support/registry_access.h"

namespace {

// Copies one UTF-16 unit into one char, so the result is faithful for ASCII text alone; a unit
// above 255 loses its high bits.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string Folder(int csidl)
{
    WCHAR path[kPathCapacity] = {};
    GetSpecialFolderPath(csidl, WideSpan(path));
    return Narrow(path);
}

TEST(StandardFolders, VersionsWithMinorZeroTakeTheUsersOwnFolders)
{
    struct Case {
        uint32_t major, minor;
        int programs, desktop;
    };
    // The all-users desktop has no counterpart here: its user's own stands in.
    const Case cases[] = {
        {10, 0, CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY},
        {6, 0, CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY},
        {6, 1, CSIDL_COMMON_PROGRAMS, CSIDL_DESKTOPDIRECTORY},
        {5, 1, CSIDL_COMMON_PROGRAMS, CSIDL_DESKTOPDIRECTORY},
        {4, 10, CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY},
    };
    for (const Case& c : cases) {
        WCHAR programs[kPathCapacity] = {}, own[kPathCapacity] = {}, desktop[kPathCapacity] = {},
              documents[kPathCapacity] = {};
        EXPECT_TRUE(GetStandardFoldersForVersion(c.major, c.minor, WideSpan(programs), WideSpan(own),
                                                 WideSpan(desktop), WideSpan(documents)));
        EXPECT_EQ(Narrow(programs), Folder(c.programs)) << c.major << "." << c.minor;
        EXPECT_EQ(Narrow(desktop), Folder(c.desktop)) << c.major << "." << c.minor;
        EXPECT_EQ(Narrow(own), Folder(CSIDL_PROGRAMS));
        EXPECT_EQ(Narrow(documents), Folder(CSIDL_PERSONAL));
    }
    EXPECT_NE(Folder(CSIDL_COMMON_PROGRAMS), Folder(CSIDL_PROGRAMS)) << "the cases tell the two apart";
    EXPECT_EQ(Folder(CSIDL_PERSONAL), qvtest::ConfigFolder() + "/home/Documents");
}

TEST(SetupOptions, DefaultsUntilWrittenThenTheStoredValues)
{
    // Both variables start at values that differ from the expected 3 and true, so the checks fail
    // if the call leaves either of them untouched.
    uint8_t choice = 0;
    bool yes = false;
    ReadSetupOptions(choice, yes);
    EXPECT_EQ(choice, 3);
    EXPECT_TRUE(yes);
    WriteSetupOptions(7, false);
    choice = 0;
    yes = true;
    ReadSetupOptions(choice, yes);
    EXPECT_EQ(choice, 7);
    EXPECT_FALSE(yes);
    // InitRegistry picks the key that ReadRegString then reads by bare name. The value found there
    // is the text 0, which matches the false written above and shows that the flag is stored as a
    // string.
    InitRegistry(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel", 0);
    WCHAR text[8] = {};
    EXPECT_TRUE(ReadRegString(u"sop2", text, 8));
    EXPECT_EQ(std::u16string(text), u"0");
}

// The result depends on NetworkInstallation and the network user, so a caller has to set both
// first.
std::string ScratchPath()
{
    WCHAR path[kPathCapacity] = {};
    MakeUserScratchPath(WideView(u".blc"), WideSpan(path));
    return Narrow(path);
}

std::string WorkFolder()
{
    WCHAR folder[kPathCapacity] = {};
    GetTempFolder(WideSpan(folder));
    return Narrow(folder);
}

TEST(UserScratchPath, StandAloneNetworkUserAndNoNetworkUser)
{
    struct Case {
        bool network;
        const char16_t* user; // null: the login name
        const char* part;
    };
    const Case cases[] = {
        {false, u"dom.user:1", "Quorvel"},
        {true, u"dom.user:1", "dom_user_1"},
        {true, u"a/b\\c|d<e>f?g\"h*i", "a_b_c_d_e_f_g_h_i"},
        {true, u"", "Quorvel"},
    };
    for (const Case& c : cases) {
        NetworkInstallation = c.network;
        QvSetNetworkUser(c.user);
        EXPECT_EQ(ScratchPath(), WorkFolder() + c.part + ".blc") << c.part;
    }
    // Both settings outlive the test, so they are put back for whatever runs next.
    QvSetNetworkUser(nullptr);
    NetworkInstallation = false;
}

TEST(UserScratchPath, ANameThatDoesNotFitIsNone)
{
    QvSetNetworkUser(u"someone");
    // The # marks show how far a call writes. With room for 4 the seven letters do not fit, and
    // the answer is an empty text, not a cut one; name[4] must stay as it was. With room for 8 the
    // letters and their terminator fit exactly.
    WCHAR name[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    GetNetworkUserName(WideSpan(name, 4));
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(name[4], u'#');
    GetNetworkUserName(WideSpan(name, 8));
    EXPECT_EQ(std::u16string(name), u"someone");
    QvSetNetworkUser(nullptr);
    DetectNetworkInstallation();
    EXPECT_FALSE(NetworkInstallation) << "the program folder is on a local disk";
}

} // namespace
