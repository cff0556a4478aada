// The program's menus from the interface-language library: the main menu
// bar, the script window's menu bar and the ten popup menus; the program
// item of the frame's system menu; and the process-wide registrations made
// before the first window (the document class id, the rich-edit library,
// the clipboard format of HTML fragments).
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int32_t kMainMenuId = 5020;
constexpr int32_t kScriptMenuId = 5021;
constexpr int32_t kFirstPopupMenuId = 5001;
constexpr int32_t kLastPopupMenuId = 5010;
constexpr int32_t kEditPopupMenuId = 5002;
constexpr int32_t kSharedPopupMenuId = 5008;
constexpr int32_t kMdiClientPopupMenuId = 5010;
// The program information command, which also stands in the system menu.
constexpr uint32_t kProgramInfoCommand = 1864;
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
// The first submenu of each popup menu 5001..5010 (null when missing).
HMENU GetPopupMenu(int32_t menuId);
// The shared scratch popup (5008) and the edit-control context menu (5002).
HMENU SharedPopupMenu();
HMENU EditContextMenu();

// The document file's class id, as a GUID and as its 38-character text.
extern const GUID DataFileClassId;
extern const WCHAR DataFileClassIdText[39];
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
