#include "app/shell/context_help.h"

#include "app/base/bounded_strings.h"
#include "app/base/input_alerts.h"
#include "app/base/module_exit.h"
#include "app/base/string_compare.h"
#include "app/shell/frame_window.h"
#include "app/shell/help_tables.h"
#include "app/shell/language.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/help.h"

int32_t CurrentHelpId = 0;

namespace {

using HtmlHelpProcedure = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

// The help path handed to the help control: the folder, "::/" and the
// topic, within the bound the control takes.
constexpr uint32_t kHelpPathCapacity = 260;

// The help control's library, once loaded, is kept until exit; a failed
// binding is tried again at the next call.
HMODULE g_helpLibrary = nullptr;
HtmlHelpProcedure g_htmlHelp = nullptr;
DWORD g_helpCookie = 0;

HWND CallHtmlHelp(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data)
{
    if (!g_htmlHelp) {
        // The system's own name: it stands for the layer's built-in help,
        // never for a file of that name.
        if (!g_helpLibrary) g_helpLibrary = LoadLibraryW(u"hhctrl.ocx");
        if (!g_helpLibrary) return nullptr;
        g_htmlHelp = reinterpret_cast<HtmlHelpProcedure>(
            reinterpret_cast<void*>(GetProcAddress(g_helpLibrary, "HtmlHelpW")));
        if (!g_htmlHelp) return nullptr;
    }
    return g_htmlHelp(owner, file, command, data);
}

bool IsGroupBox(HWND window)
{
    WCHAR className[32] = {};
    GetClassNameW(window, className, 32);
    if (!StringsEqualNoCase(WideView(className), WideView(u"Button"))) return false;
    return (GetWindowLongPtrW(window, GWL_STYLE) & 7) == BS_GROUPBOX;
}

struct CursorSearch
{
    POINT cursor;
    bool takeGroupBoxes;
    HWND found;
};

BOOL CALLBACK TestChildAtCursor(HWND child, LPARAM lParam)
{
    auto& search = *reinterpret_cast<CursorSearch*>(lParam);
    if (!search.takeGroupBoxes && IsGroupBox(child)) return TRUE;
    RECT r{};
    if (!GetWindowRect(child, &r)) return TRUE;
    const POINT p = search.cursor;
    if (r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom) {
        search.found = child;
        return FALSE;
    }
    return TRUE;
}

// Shows the control's description at the cursor; the string shown, or 0.
uint32_t ShowControlDescription(HWND dialog, int32_t controlId, int32_t helpId)
{
    DialogHelpTable table;
    FillDialogHelpTable(helpId, table);
    const uint32_t stringId = DescriptionStringId(FindControlHelpId(table, controlId));
    if (stringId == 0) return 0;
    AlertDialogItemEx(dialog, controlId, static_cast<int32_t>(stringId), -1);
    return stringId;
}

// The page of the topic exists in the help folder.
bool HelpPageExists(WideView topic)
{
    WCHAR page[kPathCapacity + 1] = {};
    ConcatStrings(WideSpan(page), WideView(HelpFilePath), WideView(u"/"));
    AppendString(WideSpan(page), topic);
    const DWORD attributes = GetFileAttributesW(page);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

HWND FindControlAtCursor(HWND dialog)
{
    CursorSearch search{{}, false, nullptr};
    if (!dialog || !GetCursorPos(&search.cursor)) return nullptr;
    EnumChildWindows(dialog, TestChildAtCursor, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        search.takeGroupBoxes = true;
        EnumChildWindows(dialog, TestChildAtCursor, reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
}

uint32_t HandleDialogContextMenu(HWND dialog, int32_t helpId)
{
    if (helpId == 0) return 0;
    HWND control = FindControlAtCursor(dialog);
    if (!control) return 0;
    return ShowControlDescription(GetParent(control), GetDlgCtrlID(control), helpId);
}

uint32_t HandleDialogHelp(const HELPINFO* info, int32_t helpId)
{
    if (KeyboardHelpRequested) {
        ShowHelpTopic(helpId > kHowToHelpIdLimit ? kHowToHelpId : helpId);
        KeyboardHelpRequested = 0;
        return 0;
    }
    if (helpId == 0 || !info) return 0;
    const HWND item = static_cast<HWND>(info->hItemHandle);
    return ShowControlDescription(item ? GetParent(item) : nullptr, info->iCtrlId, helpId);
}

void OpenHtmlHelpTopic(HWND owner, int32_t helpId)
{
    WCHAR topic[kHelpTopicCapacity] = {};
    GetHelpTopicFile(helpId, WideSpan(topic));
    // Dialogs come with their pages; until a dialog's page is written the
    // start page stands in, never a page that says the topic is missing.
    if (!HelpPageExists(WideView(topic))) CopyString(WideSpan(topic), WideView(kHelpIndexTopic));
    WCHAR path[kHelpPathCapacity] = {};
    CopyString(WideSpan(path), WideView(HelpFilePath));
    AppendString(WideSpan(path), WideView(u"::/"));
    AppendString(WideSpan(path), WideView(topic));
    CallHtmlHelp(owner, path, HH_DISPLAY_TOPIC, 0);
}

void ShowHelpTopic(int32_t helpId)
{
    OpenHtmlHelpTopic(MainWindow, helpId);
}

void InitHtmlHelp()
{
    CallHtmlHelp(nullptr, u"", HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&g_helpCookie));
}

void CloseHtmlHelp()
{
    if (g_helpCookie != 0) CallHtmlHelp(nullptr, nullptr, HH_UNINITIALIZE, g_helpCookie);
    g_helpCookie = 0;
}

void InitOnLineHelpModule()
{
    g_helpCookie = 0;
    CurrentHelpId = 0;
    RegisterModuleExit(CloseHtmlHelp);
}

void AddContextHelpServices(DialogShellServices& services)
{
    services.HandleDialogHelp = [](const HELPINFO* info, int32_t helpId) {
        HandleDialogHelp(info, helpId);
    };
    services.HandleDialogContextMenu = [](HWND dialog, int32_t helpId) {
        HandleDialogContextMenu(dialog, helpId);
    };
    services.CurrentHelpId = [] { return CurrentHelpId; };
    services.SetCurrentHelpId = [](int32_t helpId) { CurrentHelpId = helpId; };
    services.ShowHelpTopic = ShowHelpTopic;
}
