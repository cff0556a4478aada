// Menus: menu bars and popup menus, their items, and menus from templates.
#pragma once

#include "platform/core.h"
#include "platform/types.h"
#include "platform/user.h"

#ifndef ERROR_CHILD_WINDOW_MENU
#define ERROR_CHILD_WINDOW_MENU 1436L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_END 0x00000080L
#define MF_SYSMENU 0x00002000L
#define MF_MOUSESELECT 0x00008000L

// Answers to WM_MENUCHAR.
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

// Bitmap items that the system draws itself: the window-menu button
// (HBMMENU_SYSTEM, drawn as the small icon of the window held in the
// item's data) and the buttons a maximised document window puts on its
// frame's menu bar; the _D forms are greyed.
#define HBMMENU_CALLBACK ((HBITMAP)(INT_PTR)-1)
#define HBMMENU_SYSTEM ((HBITMAP)(INT_PTR)1)
#define HBMMENU_MBAR_RESTORE ((HBITMAP)(INT_PTR)2)
#define HBMMENU_MBAR_MINIMIZE ((HBITMAP)(INT_PTR)3)
#define HBMMENU_MBAR_CLOSE ((HBITMAP)(INT_PTR)5)
#define HBMMENU_MBAR_CLOSE_D ((HBITMAP)(INT_PTR)6)
#define HBMMENU_MBAR_MINIMIZE_D ((HBITMAP)(INT_PTR)7)
#define HBMMENU_POPUP_CLOSE ((HBITMAP)(INT_PTR)8)
#define HBMMENU_POPUP_RESTORE ((HBITMAP)(INT_PTR)9)
#define HBMMENU_POPUP_MAXIMIZE ((HBITMAP)(INT_PTR)10)
#define HBMMENU_POPUP_MINIMIZE ((HBITMAP)(INT_PTR)11)

#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

typedef struct tagMENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

QV_EXTERN_C_BEGIN

QVPLATFORM_API HMENU WINAPI CreateMenu(void);
QVPLATFORM_API HMENU WINAPI CreatePopupMenu(void);
QVPLATFORM_API BOOL WINAPI DestroyMenu(HMENU menu);
QVPLATFORM_API BOOL WINAPI IsMenu(HMENU menu);
QVPLATFORM_API BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
QVPLATFORM_API BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup,
                                       LPCWSTR text);
QVPLATFORM_API BOOL WINAPI InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition,
                                           LPCMENUITEMINFOW info);
QVPLATFORM_API BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup,
                                       LPCWSTR text);
QVPLATFORM_API BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags);
QVPLATFORM_API BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags);
QVPLATFORM_API BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition,
                                            LPMENUITEMINFOW info);
QVPLATFORM_API BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition,
                                            LPCMENUITEMINFOW info);
QVPLATFORM_API int WINAPI GetMenuItemCount(HMENU menu);
QVPLATFORM_API UINT WINAPI GetMenuItemID(HMENU menu, int position);
QVPLATFORM_API UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
QVPLATFORM_API int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
QVPLATFORM_API HMENU WINAPI GetSubMenu(HMENU menu, int position);
QVPLATFORM_API BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT flags);
QVPLATFORM_API DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT flags);
QVPLATFORM_API BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check,
                                              UINT flags);
QVPLATFORM_API HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);
QVPLATFORM_API HMENU WINAPI LoadMenuIndirectW(const void* menuTemplate);

// The menu bar of a top-level window: drawn in the window's frame (and in
// its pictures), opened with the mouse, with Alt or F10 and with the
// mnemonics of its items.
QVPLATFORM_API BOOL WINAPI SetMenu(HWND window, HMENU menu);
QVPLATFORM_API HMENU WINAPI GetMenu(HWND window);
QVPLATFORM_API BOOL WINAPI DrawMenuBar(HWND window);
// The screen rectangle of an item of the window's menu bar, or of a popup
// menu while it is open.
QVPLATFORM_API BOOL WINAPI GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect);
// The window menu (Restore, Move, Size, Minimize, Maximize, Close), made on
// first use; revert puts the standard items back.
QVPLATFORM_API HMENU WINAPI GetSystemMenu(HWND window, BOOL revert);

QVPLATFORM_API BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved,
                                          HWND owner, const RECT* rect);
QVPLATFORM_API BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner,
                                            LPTPMPARAMS params);
// Closes the menu that is open, choosing nothing; FALSE when none is.
QVPLATFORM_API BOOL WINAPI EndMenu(void);

// For tests: the command the user picks in the next popup menu tracked
// (0 dismisses it). Without an answer a popup menu is tracked with the
// mouse and keys; on the headless host it is dismissed as soon as the
// input queued for it is used up, so it never waits for a user.
QVPLATFORM_API void QvTestAnswerPopupMenu(UINT command);
// For tests: the items of the last popup menu answered by the test, as it
// stood when it opened (after its owner set its states), submenus' items
// in place of the submenu: copies up to `capacity`, answers how many there
// were, and forgets them (0 then tells that no menu opened since).
typedef struct QvTestMenuItem
{
    UINT id;       // 0 for a separator
    UINT state;    // MF_GRAYED, MF_CHECKED as GetMenuState answers
    WCHAR text[128];
} QvTestMenuItem;
QVPLATFORM_API UINT QvTestTakeLastPopupMenuItems(QvTestMenuItem* items, UINT capacity);

QV_EXTERN_C_END
