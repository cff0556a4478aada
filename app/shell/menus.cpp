/*
 * Loads the menus from UiStringLibrary and owns their handles until module exit. BuildMainMenus
 * can run again, for instance after a language change, because LoadMenuResource destroys each old
 * menu before loading its replacement. Submenu handles are borrowed from their parent menus, so
 * they must be fetched again after every load.
 */
#include "app/shell/menus.h"

#include "app/base/bounded_strings.h"
#include "app/base/module_exit.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/pending.h"
#include "app/shell/shared_menus.h"
#include "platform/clipboard.h"
#include "platform/core.h"
#include "platform/menu.h"
#include "platform/resources.h"

namespace {

constexpr int kPopupCount = kLastPopupMenuId - kFirstPopupMenuId + 1;
HMENU g_popupMenus[kPopupCount] = {};
HMENU g_popupSubmenus[kPopupCount] = {};

// Only top-level menus are destroyed: DestroyMenu takes the submenus along, so their handles are
// merely cleared.
void DestroyMenus()
{
    for (int i = 0; i < kPopupCount; ++i) {
        if (g_popupMenus[i]) DestroyMenu(g_popupMenus[i]);
        g_popupMenus[i] = nullptr;
        g_popupSubmenus[i] = nullptr;
    }
    if (MainMenu) DestroyMenu(MainMenu);
    if (ScriptMenuBar) DestroyMenu(ScriptMenuBar);
    MainMenu = nullptr;
    ScriptMenuBar = nullptr;
    FileMenu = nullptr;
    MainSubmenu4 = nullptr;
}

// The system menu holds one separator and one program item; a rebuild
// only gives the item the new language's text.
void PutProgramItemInSystemMenu(HWND frame)
{
    // The text comes from the main menu, which must therefore be loaded first; without it the text
    // stays empty.
    WCHAR text[kNameCapacity] = {};
    if (MainMenu) GetMenuStringW(MainMenu, kProgramInfoCommand, text, kNameCapacity, MF_BYCOMMAND);
    HMENU system = GetSystemMenu(frame, FALSE);
    if (!system) return;
    // GetMenuState answers -1 for a missing item, so the separator is added only once.
    if (GetMenuState(system, kProgramInfoCommand, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system, MF_STRING, kProgramInfoCommand, text);
    } else {
        ModifyMenuW(system, kProgramInfoCommand, MF_BYCOMMAND | MF_STRING, kProgramInfoCommand, text);
    }
}

} // namespace

HMENU MainMenu = nullptr;
HMENU ScriptMenuBar = nullptr;
HMENU FileMenu = nullptr;
HMENU MainSubmenu4 = nullptr;

HMODULE RichEditLibrary = nullptr;
UINT HtmlClipboardFormat = 0;

HMENU GetPopupMenu(int32_t menuId)
{
    // The range check guards the array index: kFirstPopupMenuId + 2 reads slot 2.
    if (menuId < kFirstPopupMenuId || menuId > kLastPopupMenuId) return nullptr;
    return g_popupSubmenus[menuId - kFirstPopupMenuId];
}
HMENU SharedPopupMenu() { return GetPopupMenu(kSharedPopupMenuId); }
HMENU EditContextMenu() { return GetPopupMenu(kEditPopupMenuId); }

void LoadMenuResource(HMENU& menu, int32_t menuId, int32_t subIndex, HMENU& submenu)
{
    if (menu) DestroyMenu(menu);
    menu = UiStringLibrary ? LoadMenuW(UiStringLibrary, MAKEINTRESOURCEW(menuId)) : nullptr;
    // A negative subIndex leaves submenu untouched; a failed load sets it to null.
    if (subIndex >= 0) submenu = menu ? GetSubMenu(menu, subIndex) : nullptr;
}

void BuildMainMenus(HWND frame)
{
    HMENU unused = nullptr;
    LoadMenuResource(MainMenu, kMainMenuId, -1, unused);
    LoadMenuResource(ScriptMenuBar, kScriptMenuId, -1, unused);
    for (int i = 0; i < kPopupCount; ++i) {
        LoadMenuResource(g_popupMenus[i], kFirstPopupMenuId + i, 0, g_popupSubmenus[i]);
    }
    // Both handles point into the MainMenu just loaded; the previous ones died with the old menu.
    FileMenu = MainMenu ? GetSubMenu(MainMenu, kFileMenuPosition) : nullptr;
    MainSubmenu4 = MainMenu ? GetSubMenu(MainMenu, kKeptMenuPosition) : nullptr;
    SetMenu(frame, MainMenu);
    PutProgramItemInSystemMenu(frame);
    BuildRecentFilesMenu();
}

void InitMenuModule()
{
    RegisterModuleExit(CloseMenuModule);
    MainWindow = nullptr;
    MdiClientWindow = nullptr;
    // Loading the library registers its rich-edit window class, which must exist before such a
    // control is created.
    RichEditLibrary = LoadLibraryW(u"Msftedit.dll");
    HtmlClipboardFormat = RegisterClipboardFormatW(u"HTML Format");
}

void CloseMenuModule()
{
    DestroyMenus();
    if (RichEditLibrary) FreeLibrary(RichEditLibrary);
    RichEditLibrary = nullptr;
}
