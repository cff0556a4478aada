// The workstation configurator in-process on the headless host, with the
// user's folders and registry in the test's configuration folder: the
// switches, the dialog and its answers, the launchers and the registration
// they make, and the removal of all of it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/shell_folders.h"
#include "common/command_output.h"
#include "common/dialog_answers.h"
#include "common/test_folder.h"
#include "lang/setup_ids.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/testing.h"
#include "tools/netclient/workstation_configurator.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string Home() { return qvtest::ConfigFolder() + "/home"; }
std::string DesktopLauncher() { return Home() + "/Desktop/Quorvel.desktop"; }
std::string MenuLauncher() { return Home() + "/.local/share/applications/Quorvel.desktop"; }
std::string MachineMenu() { return qvtest::ConfigFolder() + "/common/applications"; }
std::string RegistrationEntry() { return Home() + "/.local/share/applications/quorvel.desktop"; }
std::string MimePackage() { return Home() + "/.local/share/mime/packages/quorvel.xml"; }
std::string DefaultsList() { return Home() + "/.config/mimeapps.list"; }

bool KeyExists(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

struct Message {
    std::u16string text;
    std::u16string caption;
};

// Answers the next message box with the button, keeping what it said.
void AnswerMessage(std::vector<Message>& seen, int button)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    qvtest::AnswerCall([&seen](HWND box) {
        WCHAR text[256] = {}, caption[64] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);
        GetWindowTextW(box, caption, 64);
        seen.push_back({text, caption});
    });
    QvAnswerPress(button);
}

class Configurator : public ::testing::Test {
protected:
    void SetUp() override
    {
        QvClearDialogAnswers();
        resources_ = LoadLibraryW(u"" QV_BIN_DIR "/qvsetup64.dll");
        ASSERT_NE(resources_, nullptr);
        setup::UseSetupResources(resources_);
    }
    void TearDown() override
    {
        setup::UseSetupResources(nullptr);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "every answer was used";
        UINT failed[8];
        EXPECT_EQ(QvTakeFailedDialogs(failed, 8), 0u) << "no dialog went unanswered";
    }

    static void CommandLine(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "qvnetclient");
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        QvProcessStart(static_cast<int>(argv.size()), argv.data());
    }

    // Answers the configurator's dialog: the checks it starts with are
    // kept, the boxes set as given (-1 leaves one), then the button.
    void AnswerSetupDialog(int startMenu, int desktop, int button)
    {
        QvAnswerDialog(IDD_WORKSTATION_SETUP);
        qvtest::AnswerCall([this](HWND dialog) {
            startedMenu_ = IsDlgButtonChecked(dialog, IDC_SETUP_START_MENU) == BST_CHECKED;
            startedDesktop_ = IsDlgButtonChecked(dialog, IDC_SETUP_DESKTOP) == BST_CHECKED;
        });
        if (startMenu >= 0) QvAnswerSetCheck(IDC_SETUP_START_MENU, startMenu ? BST_CHECKED : BST_UNCHECKED);
        if (desktop >= 0) QvAnswerSetCheck(IDC_SETUP_DESKTOP, desktop ? BST_CHECKED : BST_UNCHECKED);
        QvAnswerPress(button);
    }

    HMODULE resources_ = nullptr;
    bool startedMenu_ = false;
    bool startedDesktop_ = false;
};

TEST_F(Configurator, AQuietRunRegistersAndMakesTheLaunchersWithoutAWord)
{
    for (const char* quiet : {"/AUTO", "/qn"}) {
        qvtest::RemoveTree(Home());
        CommandLine({quiet});
        EXPECT_EQ(setup::ConfigureWorkstation(), 0) << quiet;
        EXPECT_TRUE(Exists(MenuLauncher())) << quiet;
        EXPECT_TRUE(Exists(DesktopLauncher())) << quiet;
        EXPECT_TRUE(Exists(RegistrationEntry())) << quiet;
        EXPECT_TRUE(Exists(MimePackage())) << quiet;
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\QuorvelDataFile")) << quiet;
    }
    // What the desktop checks launchers with accepts both.
    if (!qvtest::CommandOutput("command -v desktop-file-validate").empty()) {
        for (const std::string& launcher : {MenuLauncher(), DesktopLauncher()}) {
            EXPECT_EQ(std::system(("desktop-file-validate '" + launcher + "' > /dev/null 2>&1").c_str()), 0)
                << qvtest::CommandOutput("desktop-file-validate '" + launcher + "' 2>&1");
        }
    }
    const std::string entry = qvtest::ReadFile(DesktopLauncher());
    EXPECT_NE(entry.find("Comment=Quorvel statistical software\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Name=Quorvel\n"), std::string::npos) << entry;
    struct stat st {};
    ASSERT_EQ(stat(DesktopLauncher().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Configurator, SwitchesInAnyCaseChooseTheLaunchers)
{
    struct Case {
        std::vector<std::string> switches;
        bool menu;
        bool desktop;
    };
    const Case cases[] = {
        {{"/AUTO", "/NOLNK", "/LNKDESKTOP"}, false, true},
        {{"/auto", "/nolnk", "/LnkDesktop"}, false, true},
        {{"/QN", "/LNKMENU"}, true, true}, // without "sop1" the flags start at both
        {{"/QN", "/NOLNK"}, false, false},
        {{"/QN", "/NOLNK", "/lnkmenu", "unknown", "/LNK"}, true, false},
    };
    for (const Case& c : cases) {
        qvtest::RemoveTree(Home());
        CommandLine(c.switches);
        EXPECT_EQ(setup::ConfigureWorkstation(), 0);
        EXPECT_EQ(Exists(MenuLauncher()), c.menu) << c.switches[1];
        EXPECT_EQ(Exists(DesktopLauncher()), c.desktop) << c.switches[1];
        EXPECT_TRUE(Exists(RegistrationEntry())) << "registered whatever the launchers";
    }
}

TEST_F(Configurator, ProceedStartsFromTheSetupOptionsAndSaysItIsDone)
{
    std::vector<Message> seen;
    CommandLine({});
    AnswerSetupDialog(-1, -1, IDOK);
    AnswerMessage(seen, IDOK);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    EXPECT_TRUE(startedMenu_ && startedDesktop_) << "without \"sop1\" both boxes start checked";
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Quorvel sucessfully configured.");
    EXPECT_EQ(seen[0].caption, u"Quorvel");
    EXPECT_TRUE(Exists(MenuLauncher()));
    EXPECT_TRUE(Exists(DesktopLauncher()));
    EXPECT_TRUE(Exists(RegistrationEntry()));

    // The installation's choice: the menu only; the box unchecked in the
    // dialog takes the launcher away from the next run's choice too.
    qvtest::RemoveTree(Home());
    WriteSetupOptions(1, true);
    seen.clear();
    AnswerSetupDialog(0, 1, IDOK);
    AnswerMessage(seen, IDOK);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    EXPECT_TRUE(startedMenu_);
    EXPECT_FALSE(startedDesktop_);
    EXPECT_FALSE(Exists(MenuLauncher()));
    EXPECT_TRUE(Exists(DesktopLauncher()));
}

TEST_F(Configurator, TheMachineMenuIsTriedFirstAndARefusalFallsBackSilently)
{
    // Where the machine's menu folder takes the launcher, it goes there.
    qvtest::WriteFile(MachineMenu() + "/placeholder", "");
    CommandLine({"/AUTO", "/NOLNK", "/LNKMENU"});
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    EXPECT_TRUE(Exists(MachineMenu() + "/Quorvel.desktop"));
    EXPECT_FALSE(Exists(MenuLauncher()));

    // A folder that refuses it (here a file stands in its place) leaves the
    // launcher to the user's menu, and the dialog run says nothing of it.
    qvtest::RemoveTree(MachineMenu());
    qvtest::WriteFile(MachineMenu(), "not a folder");
    std::vector<Message> seen;
    CommandLine({"/NOLNK", "/LNKMENU"});
    AnswerSetupDialog(-1, -1, IDOK);
    AnswerMessage(seen, IDOK);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    EXPECT_TRUE(Exists(MenuLauncher()));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Quorvel sucessfully configured.");
}

TEST_F(Configurator, ALauncherThatCannotBeMadeIsNamedAndTheSuccessIsNotClaimed)
{
    // The desktop folder is a file: its launcher cannot be made.
    qvtest::WriteFile(Home() + "/Desktop", "not a folder");
    std::vector<Message> seen;
    CommandLine({"/NOLNK", "/LNKDESKTOP"});
    AnswerSetupDialog(-1, -1, IDOK);
    AnswerMessage(seen, IDOK);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Failed to create shortcut on desktop.");

    // A folder too long for a launcher's path is refused before anything is
    // written, with the launcher's message.
    const std::u16string deep(300, u'd');
    seen.clear();
    AnswerMessage(seen, IDOK);
    EXPECT_FALSE(setup::CreateProgramShortcut(true, WideView(u"Failed to create shortcut on desktop."),
                                              WideView(std::u16string_view(deep))));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Failed to create shortcut on desktop.");

    // Quietly, nothing at all is shown.
    CommandLine({"/QN", "/NOLNK", "/LNKDESKTOP"});
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
}

TEST_F(Configurator, RemoveAsksAndNoKeepsTheDialogOpen)
{
    std::vector<Message> seen;
    bool stillOpen = false;
    CommandLine({});
    QvAnswerDialog(IDD_WORKSTATION_SETUP);
    QvAnswerPress(IDC_SETUP_REMOVE);
    qvtest::AnswerCall([&stillOpen](HWND dialog) { stillOpen = IsWindow(dialog) != FALSE; });
    QvAnswerPress(IDCANCEL);
    AnswerMessage(seen, IDNO);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0) << "Cancel ends the run with 0";
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Remove Quorvel configuration?");
    EXPECT_FALSE(Exists(RegistrationEntry())) << "Cancel changes nothing";
}

TEST_F(Configurator, RemoveYesTakesBackWhatTheConfigurationMade)
{
    CommandLine({"/AUTO"});
    ASSERT_EQ(setup::ConfigureWorkstation(), 0);
    qvtest::WriteFile(MachineMenu() + "/Quorvel.desktop", "[Desktop Entry]\n");
    // The desktop's default handler, as its tool writes it.
    qvtest::WriteFile(DefaultsList(), "[Default Applications]\napplication/x-quorvel-data=quorvel.desktop\n"
                                      "text/plain=editor.desktop\n");
    for (const char16_t* key : {u"Software\\Quorvel Software\\Quorvel", u"Software\\Quorvel Software\\Other"}) {
        HKEY made = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(made);
    }

    std::vector<Message> seen;
    CommandLine({});
    AnswerSetupDialog(-1, -1, IDC_SETUP_REMOVE);
    AnswerMessage(seen, IDYES);
    AnswerMessage(seen, IDOK);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, u"Quorvel configuration removed.");
    for (const std::string& gone : {MenuLauncher(), DesktopLauncher(), MachineMenu() + "/Quorvel.desktop",
                                    RegistrationEntry(), MimePackage()}) {
        EXPECT_FALSE(Exists(gone)) << gone;
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.qv1"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\QuorvelDataFile"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, u"Software\\Quorvel Software"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE,
                          u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.qv1"))
        << "the property handler's key stays";
    const std::string defaults = qvtest::ReadFile(DefaultsList());
    EXPECT_EQ(defaults.find("quorvel.desktop"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("text/plain=editor.desktop"), std::string::npos) << "other handlers stay";
    if (!qvtest::CommandOutput("command -v gio").empty()) {
        const std::string said = qvtest::CommandOutput("HOME='" + Home() + "' XDG_DATA_HOME='" + Home() +
                                                       "/.local/share' XDG_CONFIG_HOME='" + Home() +
                                                       "/.config' gio mime application/x-quorvel-data 2>&1");
        EXPECT_EQ(said.find("quorvel.desktop"), std::string::npos) << said;
    }
}

TEST_F(Configurator, AHandlerTheUserChoseSinceSurvivesTheRemoval)
{
    CommandLine({"/AUTO"});
    ASSERT_EQ(setup::ConfigureWorkstation(), 0);
    qvtest::WriteFile(DefaultsList(), "[Default Applications]\napplication/x-quorvel-data=other.desktop;quorvel.desktop;\n");
    std::vector<Message> seen;
    CommandLine({});
    AnswerSetupDialog(-1, -1, IDC_SETUP_REMOVE);
    AnswerMessage(seen, IDYES);
    AnswerMessage(seen, IDOK);
    EXPECT_EQ(setup::ConfigureWorkstation(), 0);
    EXPECT_EQ(qvtest::ReadFile(DefaultsList()),
              "[Default Applications]\napplication/x-quorvel-data=other.desktop;quorvel.desktop;\n");
}

TEST_F(Configurator, OleRefusedIsSaidAndEndsWithOneAlsoQuietly)
{
    for (const char* line : {"", "/QN"}) {
        std::vector<Message> seen;
        CommandLine(*line ? std::vector<std::string>{line} : std::vector<std::string>{});
        QvFailOleInitialize(1);
        AnswerMessage(seen, IDOK);
        EXPECT_EQ(setup::ConfigureWorkstation(), 1) << line;
        ASSERT_EQ(seen.size(), 1u) << line;
        EXPECT_EQ(seen[0].text, u"OLE initialization failed.");
        EXPECT_FALSE(Exists(RegistrationEntry())) << line;
    }
}

// The built program as a login script runs it: no display at all.
int RunProgram(const std::vector<std::string>& arguments, const std::string& config)
{
    const pid_t child = fork();
    if (child == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QV_HEADLESS");
        setenv("QV_CONFIG_HOME", config.c_str(), 1);
        const std::string program = QV_BIN_DIR "/qvnetclient";
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Configurator, TheProgramRunsQuietlyWithoutADisplay)
{
    const std::string config = qvtest::ConfigFolder() + "/child";
    EXPECT_EQ(RunProgram({"/AUTO"}, config), 0);
    EXPECT_TRUE(Exists(config + "/home/Desktop/Quorvel.desktop"));
    EXPECT_TRUE(Exists(config + "/home/.local/share/applications/Quorvel.desktop"));
    EXPECT_TRUE(Exists(config + "/home/.local/share/applications/quorvel.desktop"));
    EXPECT_EQ(RunProgram({}, config + "2"), 1) << "the dialog needs a display";
    EXPECT_FALSE(Exists(config + "2/home/.local/share/applications/quorvel.desktop"));
}

} // namespace
