/*
 * Sets up or removes the program's file type registration and launchers on this workstation. A run
 * reads the stored options, lays the command line's switches over them, and then either configures
 * quietly or lets a dialog choose between configuring, removing and cancelling. The choices travel
 * in file-wide variables: ShortcutFlags says which launchers to make, g_quiet silences launcher
 * errors, and g_programFolder has to be filled by the registration before a launcher is made. OLE
 * stays initialised around all of this work.
 */
#include "tools/netclient/workstation_configurator.h"

#include "app/base/file_type_registration.h"
#include "app/base/program_folders.h"
#include "app/base/shell_folders.h"
#include "app/base/string_compare.h"
#include "lang/setup_ids.h"
#include "platform/com.h"
#include "platform/common_controls.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "support/registry_access.h"
#include "support/shell_utils.h"
#include "tools/netclient/command_line_splitter.h"

namespace setup {

// Bit 1 asks for the Start menu launcher and bit 2 for the desktop one, so 3 means both and 0
// none.
uint8_t ShortcutFlags = 3;

namespace {

constexpr uint32_t kFolderCapacity = 260;
constexpr uint8_t kStartMenuShortcut = 1;
constexpr uint8_t kDesktopShortcut = 2;
constexpr const WCHAR* kTitle = u"Quorvel";
constexpr const WCHAR* kDescription = u"Quorvel statistical software";
// The launcher's file in a menu or desktop folder, made and removed by name.
constexpr const WCHAR* kShortcutFile = u"/Quorvel.desktop";
constexpr const WCHAR* kProgramFile = u"quorvel";

bool g_quiet = false;
// Set when a wanted launcher could not be made; it holds back the success message and does not
// change the exit code.
bool g_shortcutFailed = false;
// The program folder, then the launchers' target.
WCHAR g_programFolder[kFolderCapacity] = {};
HMODULE g_resources = nullptr;
bool g_resourcesGiven = false;
bool (*g_openDisplay)() = nullptr;

// The text must match a whole argument, in either case. The function takes no data, so a switch
// can act only through the file's variables.
struct Switch {
    const WCHAR* text;
    void (*apply)();
};

// Switches take effect in command-line order, on top of the stored options: /NOLNK /LNKDESKTOP
// leaves 2, the desktop alone, while /LNKDESKTOP /NOLNK leaves 0.
const Switch kSwitches[] = {
    {u"/AUTO", [] { g_quiet = true; }},
    {u"/QN", [] { g_quiet = true; }},
    {u"/NOLNK", [] { ShortcutFlags = 0; }},
    {u"/LNKDESKTOP", [] { ShortcutFlags |= kDesktopShortcut; }},
    {u"/LNKMENU", [] { ShortcutFlags |= kStartMenuShortcut; }},
};

struct RemovedKey {
    HKEY root;
    const WCHAR* path;
};

const RemovedKey kRemovedKeys[] = {
    {HKEY_LOCAL_MACHINE, u"Software\\Classes\\.qv1\\"},
    {HKEY_LOCAL_MACHINE, u"Software\\Classes\\QuorvelDataFile\\"},
    {HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}\\"},
    {HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel\\"},
    {HKEY_LOCAL_MACHINE, u"Software\\Quorvel Software\\"},
    {HKEY_CLASSES_ROOT, u".qv1\\"},
    {HKEY_CLASSES_ROOT, u"QuorvelDataFile\\"},
    {HKEY_CURRENT_USER, u"Software\\Quorvel Software\\"},
};

void ApplySwitches()
{
    if (!SplitCommandLine()) {
        FreeCommandArguments();
        return;
    }
    WCHAR argument[kFolderCapacity];
    // Starts at 1 to pass over the program's own name and ends at the first empty slot. Arguments
    // that match no switch are ignored.
    for (uint32_t i = 1; GetCommandArgument(WideSpan(argument), i); ++i) {
        for (const Switch& s : kSwitches) {
            if (StringsEqualNoCase(WideView(argument), WideView(std::u16string_view(s.text)))) s.apply();
        }
    }
    FreeCommandArguments();
}

// Loads the resource library on first use and keeps it for later calls. After a failed load the
// handle is still null, so the next call tries again. A module handed in through UseSetupResources
// is used as it is.
HMODULE Resources()
{
    if (!g_resourcesGiven && !g_resources) {
        WCHAR path[kFolderCapacity * 2] = {};
        GetOwnFolder(WideSpan(path));
        AppendString(WideSpan(path), WideView(u"qvsetup64.dll"));
        g_resources = LoadLibraryW(path);
    }
    return g_resources;
}

// The program folder and the data file type registered for it.
void Register()
{
    GetOwnFolder(WideSpan(g_programFolder));
    RegisterDataFileType(true, WideView(g_programFolder));
}

void Configure()
{
    SetConfiguratorCursor(1);
    // Must come before the shortcuts: it fills g_programFolder, from which their target is built.
    Register();
    CreateWorkstationShortcuts();
    SetConfiguratorCursor(0);
}

void RemoveConfiguration()
{
    WCHAR programs[kFolderCapacity] = {}, userPrograms[kFolderCapacity] = {}, desktop[kFolderCapacity] = {},
          documents[kFolderCapacity] = {};
    GetSetupShellFolders(WideSpan(documents), WideSpan(desktop), WideSpan(userPrograms), WideSpan(programs));
    // All three folders are tried whatever ShortcutFlags says, because the Start menu launcher may
    // have ended up in either programs folder.
    for (const WCHAR* folder : {programs, userPrograms, desktop}) DeleteProgramShortcut(WideView(folder));
    for (const RemovedKey& key : kRemovedKeys) RemoveRegDir(key.root, key.path);
    // The registry keys are only part of the registration here: the
    // desktop's entry, type and default handler go too, or .qv1 files
    // would still open in the program.
    UnregisterDataFileType();
    // Comes last, so that the shell looks at the associations again when they are already gone.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void ShowInformation(const WCHAR* text)
{
    MessageBoxW(nullptr, text, kTitle, MB_OK | MB_ICONINFORMATION);
}

} // namespace

void UseSetupResources(HMODULE resources)
{
    g_resources = resources;
    // Passing null returns to the library that Resources() loads itself.
    g_resourcesGiven = resources != nullptr;
}

void SetConfiguratorDisplay(bool (*openDisplay)())
{
    g_openDisplay = openDisplay;
}

void GetOwnFolder(WideSpan destination)
{
    GetProgramFolder(destination);
}

void SetConfiguratorCursor(int kind)
{
    SetCursor(LoadCursorW(nullptr, kind == 1 ? IDC_WAIT : IDC_ARROW));
}

void ShowSetupError(WideView text, HWND parent)
{
    SetConfiguratorCursor(0);
    // A view need not be terminated, but the message box needs a closing zero, hence the copy.
    const std::u16string message(text.view());
    MessageBoxW(parent, message.c_str(), kTitle, MB_OK | MB_ICONERROR);
}

// Makes the launcher in the folder, pointing at the program in g_programFolder, and answers
// whether that worked. The launcher's name takes 16 characters, so a folder of up to 243 fits and
// one of 244 fails without a call to CreateLink. A quiet run shows no message even when
// showMessage is set.
bool CreateProgramShortcut(bool showMessage, WideView message, WideView folder)
{
    WCHAR link[kFolderCapacity + 1] = {};
    const std::u16string_view name(kShortcutFile);
    // A path longer than the shell takes is no path: the launcher fails.
    const bool fits = !folder.view().empty() && folder.view().size() + name.size() < kFolderCapacity;
    if (fits) {
        CopyString(WideSpan(link), folder);
        AppendString(WideSpan(link), WideView(name));
    }
    WCHAR target[kFolderCapacity * 2] = {};
    CopyString(WideSpan(target), WideView(g_programFolder));
    AppendString(WideSpan(target), WideView(std::u16string_view(kProgramFile)));
    if (fits && CreateLink(target, link, kDescription) == 0) return true;
    if (!g_quiet) {
        if (showMessage) ShowSetupError(message, nullptr);
        SetConfiguratorCursor(0);
    }
    return false;
}

void DeleteProgramShortcut(WideView folder)
{
    // With an empty folder the path would be just /Quorvel.desktop, a file in the root directory.
    if (folder.view().empty()) return;
    WCHAR link[kFolderCapacity * 2] = {};
    CopyString(WideSpan(link), folder);
    AppendString(WideSpan(link), WideView(std::u16string_view(kShortcutFile)));
    DeleteFileW(link);
}

void CreateWorkstationShortcuts()
{
    WCHAR programs[kFolderCapacity] = {}, userPrograms[kFolderCapacity] = {}, desktop[kFolderCapacity] = {},
          documents[kFolderCapacity] = {};
    GetSetupShellFolders(WideSpan(documents), WideSpan(desktop), WideSpan(userPrograms), WideSpan(programs));
    if (ShortcutFlags & kStartMenuShortcut) {
        // The first folder fails silently because the second is still to be tried; only when both
        // fail does the user see a message and the run count as failed.
        if (!CreateProgramShortcut(false, WideView(u""), WideView(programs)) &&
            !CreateProgramShortcut(true, WideView(u"Failed to create shortcut in Start menu."),
                                   WideView(userPrograms))) {
            g_shortcutFailed = true;
        }
    }
    if (ShortcutFlags & kDesktopShortcut) {
        if (!CreateProgramShortcut(true, WideView(u"Failed to create shortcut on desktop."), WideView(desktop))) {
            g_shortcutFailed = true;
        }
    }
}

// Ends with 1 to configure, 2 to remove and 0 for cancel, which ConfigureWorkstation tells apart.
// Only OK writes the boxes back to ShortcutFlags, so cancelling leaves the flags alone.
INT_PTR CALLBACK WorkstationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        CheckDlgButton(dialog, IDC_SETUP_START_MENU, (ShortcutFlags & kStartMenuShortcut) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SETUP_DESKTOP, (ShortcutFlags & kDesktopShortcut) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The sum rebuilds the bits: Start menu checked and desktop clear gives 1, both
            // checked give 3.
            ShortcutFlags = static_cast<uint8_t>((IsDlgButtonChecked(dialog, IDC_SETUP_START_MENU) == BST_CHECKED ? 1 : 0) +
                                                 (IsDlgButtonChecked(dialog, IDC_SETUP_DESKTOP) == BST_CHECKED ? 2 : 0));
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_SETUP_REMOVE:
            // Any answer but yes leaves the dialog open.
            if (MessageBoxW(dialog, u"Remove Quorvel configuration?", kTitle, MB_YESNO | MB_ICONERROR) == IDYES) {
                EndDialog(dialog, 2);
            }
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// Answers 1 when OLE cannot be initialised or the display cannot be opened, otherwise 0, also
// after a cancelled dialog.
int ConfigureWorkstation()
{
    InitCommandLineModule();
    g_quiet = false;
    g_shortcutFailed = false;
    if (FAILED(OleInitialize(nullptr))) {
        ShowSetupError(WideView(u"OLE initialization failed."), nullptr);
        // Returns without OleUninitialize, which must only balance a successful initialisation.
        return 1;
    }
    InitCommonControls();
    uint8_t choice = 3;
    bool yes = true;
    ReadSetupOptions(choice, yes);
    ShortcutFlags = choice;
    // Has to follow the stored options, or they would overwrite the switches: a stored 1 with
    // /LNKDESKTOP becomes 3.
    ApplySwitches();

    int exitCode = 0;
    if (g_quiet) {
        Configure();
    } else if (g_openDisplay && !g_openDisplay()) {
        exitCode = 1;
    } else {
        const INT_PTR result =
            DialogBoxParamW(Resources(), MAKEINTRESOURCEW(IDD_WORKSTATION_SETUP), nullptr, WorkstationDialogProc, 0);
        if (result == 1) {
            Configure();
            if (!g_shortcutFailed) ShowInformation(u"Quorvel sucessfully configured.");
        } else if (result == 2) {
            RemoveConfiguration();
            ShowInformation(u"Quorvel configuration removed.");
        }
    }
    OleUninitialize();
    return exitCode;
}

} // namespace setup
