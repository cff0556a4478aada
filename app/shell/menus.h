// The program's menus from the interface-language library: the main menu
// bar, the script window's menu bar and the ten popup menus; the program
// item of the frame's system menu; and the process-wide registrations made
// before the first window (the document class id, the rich-edit library,
// the clipboard format of HTML fragments).
#pragma once

#include <cstdint>

#include "app/document/document_file.h"
#include "lang/base_ids.h"
#include "lang/shell_ids.h"
#include "platform/types.h"

constexpr int32_t kMainMenuId = IDM_FRAME_MENU;
constexpr int32_t kScriptMenuId = IDM_SCRIPT_MENU;
constexpr int32_t kFirstPopupMenuId = IDM_FIRST_POPUP;
constexpr int32_t kLastPopupMenuId = IDM_LAST_POPUP;
constexpr int32_t kEditPopupMenuId = IDM_EDIT_POPUP;
constexpr int32_t kSharedPopupMenuId = IDM_SHARED_POPUP;
constexpr int32_t kMdiClientPopupMenuId = IDM_MDI_CLIENT_POPUP;
// The program information command, which also stands in the system menu.
constexpr uint32_t kProgramInfoCommand = ID_HELP_ABOUT;
// The positions of the main menu that the frame keeps and fills.
constexpr int kFileMenuPosition = 0;
constexpr int kKeptMenuPosition = 4;
constexpr int kWindowMenuPosition = 9;
// The File menu's recent files begin at this position.
constexpr int kRecentFilesPosition = 14;

extern HMENU MainMenu;
extern HMENU ScriptMenuBar;
extern HMENU FileMenu;
extern HMENU MainSubmenu4;
// The first submenu of each popup menu IDM_FIRST_POPUP..IDM_LAST_POPUP (null
// when missing).
HMENU GetPopupMenu(int32_t menuId);
// The shared scratch popup (IDM_SHARED_POPUP) and the edit-control context menu
// (IDM_EDIT_POPUP).
HMENU SharedPopupMenu();
HMENU EditContextMenu();

extern HMODULE RichEditLibrary;
extern UINT HtmlClipboardFormat;

// Destroys the menu held in menu, loads menu id from the interface library
// into it and, with sub index 0 or more, sets submenu to its submenu there.
void LoadMenuResource(HMENU& menu, int32_t menuId, int32_t subIndex, HMENU& submenu);
// Loads every menu again, puts the main menu on the frame, keeps one
// program item in the system menu and lists the recent files.
void BuildMainMenus(HWND frame);

void InitMenuModule();
void CloseMenuModule();
