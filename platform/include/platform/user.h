// The window manager of the platform layer: window classes and windows,
// the message queue with sent, posted and nested loops, timers, input
// (focus, activation, capture, keyboard state, cursors, carets), hooks, the
// MDI frame and client, and the system's metrics and colours.
//
// One thread owns every window. Window handles are unique across the
// user's running instances, so a handle stored by one instance can be
// asked by another (registered messages only).
#pragma once

#include "platform/core.h"
#include "platform/errors.h"
#include "platform/types.h"

typedef BYTE* PBYTE;
typedef void* PVOID;
typedef DWORD_PTR* PDWORD_PTR;

// The arguments are the first four fields of a MSG. What wParam, lParam and the answer mean
// depends on the message, so a procedure hands those it does not treat to DefWindowProcW or to the
// procedure it replaced.
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef VOID(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// The callback answers TRUE to go on with the next window and FALSE to end the enumeration; lParam
// is the caller's value, passed through.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
typedef LRESULT(CALLBACK* HOOKPROC)(int, WPARAM, LPARAM);

// Errors of the window manager beyond those of platform/errors.h.
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_NOT_ENOUGH_QUOTA 1816L

// Puts an atom where a class or property name is expected. The result is a number in a pointer, so
// code that receives names must test IS_INTRESOURCE before reading characters.
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// ---------------------------------------------------------------------------
// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
// wParam is one of the SIZE_ values; lParam packs the new client width in its low word and the
// height in its high word.
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
// Why the session ends (the lParam of WM_QUERYENDSESSION and WM_ENDSESSION).
#define ENDSESSION_CLOSEAPP 0x00000001
// These reasons are separate bits and may be combined, so test them with & and not with ==.
#define ENDSESSION_CRITICAL 0x40000000
#define ENDSESSION_LOGOFF 0x80000000
#define WM_SHOWWINDOW 0x0018
#define WM_WININICHANGE 0x001A
// The same number under a second name: a switch cannot have a case for both.
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_SETHOTKEY 0x0032
#define WM_GETHOTKEY 0x0033
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_GETOBJECT 0x003D
#define WM_COMPACTING 0x0041
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_POWER 0x0048
#define WM_COPYDATA 0x004A
#define WM_CANCELJOURNAL 0x004B
#define WM_NOTIFY 0x004E
#define WM_INPUTLANGCHANGEREQUEST 0x0050
#define WM_INPUTLANGCHANGE 0x0051
#define WM_TCARD 0x0052
#define WM_HELP 0x0053
#define WM_USERCHANGED 0x0054
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
// Numbers do not show the order of arrival: WM_NCCREATE comes before WM_CREATE, and WM_NCDESTROY
// after WM_DESTROY. Data tied to a window is therefore released at WM_NCDESTROY, when no later
// message can still ask for it.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_SYNCPAINT 0x0088
// The ten messages from here to WM_NCMBUTTONDBLCLK run parallel to WM_MOUSEMOVE and its followers,
// 0x160 lower: 0x00A1 + 0x160 is 0x0201, WM_LBUTTONDOWN. Their wParam is a hit-test code and their
// coordinates are those of the screen.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
// WM_KEYFIRST and WM_KEYLAST are bounds for the filters of GetMessageW and PeekMessageW, and they
// share their values with real messages. WM_KEYF1 lies outside this range.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_KEYF1 0x004D
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MENURBUTTONUP 0x0122
#define WM_UNINITMENUPOPUP 0x0125
#define WM_CHANGEUISTATE 0x0127
#define WM_UPDATEUISTATE 0x0128
#define WM_QUERYUISTATE 0x0129
#define WM_CTLCOLORMSGBOX 0x0132
// The seven WM_CTLCOLOR messages are consecutive, 0x0132 to 0x0138, so a range test covers them.
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// The range up to WM_MOUSELAST covers client-area moves, buttons and both wheels. The non-client
// messages and the hover and leave messages have numbers outside it and need tests of their own.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_NEXTMENU 0x0213
#define WM_SIZING 0x0214
// The edge of WM_SIZING (wParam) and of SC_SIZE (its low four bits).
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
// A corner is the sum of its two edges: top 3 + left 1 is 4, top 3 + right 2 is 5, bottom 6 +
// right 2 is 8.
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_POWERBROADCAST 0x0218
#define WM_DEVICECHANGE 0x0219
// The WM_MDI messages go to the MDI client window, not to the frame. For WM_MDICREATE lParam
// points to an MDICREATESTRUCTW.
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MDIREFRESHMENU 0x0234
#define WM_DPICHANGED 0x02E0
#define WM_NCMOUSEHOVER 0x02A0
#define WM_MOUSEHOVER 0x02A1
#define WM_NCMOUSELEAVE 0x02A2
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_CHANGECBCHAIN 0x030D
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_HOTKEY 0x0312
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_APPCOMMAND 0x0319
#define WM_THEMECHANGED 0x031A
#define WM_CLIPBOARDUPDATE 0x031D
// Numbers from here up to WM_APP belong to the window class that receives them: the same number
// can mean different things to two classes, so do not broadcast them. The program's own messages
// start at WM_APP.
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---------------------------------------------------------------------------
// Window and class styles.
#define WS_OVERLAPPED 0x00000000L
// With its L suffix this is a positive 64-bit number on Linux, while a style kept in a LONG turns
// negative when this bit is set. Test the bit with & rather than comparing whole values.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME. A window with a plain border also gives a nonzero result
// for style & WS_CAPTION, so compare the masked value with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. For a control in a dialog
// the bits mean group and tab stop, for a window with a caption the two boxes, so look at the kind
// of window before reading them.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// WS_OVERLAPPED is 0, so a test with & can never find it; such a window is known by lacking both
// WS_POPUP and WS_CHILD.
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// The parts add up to 0x00CF0000.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
// The styles with value 0 name the default and cannot be tested: a window is left-aligned when
// WS_EX_RIGHT is absent, and the same holds for reading order and scroll bar side.
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LTRREADING 0x00000000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_RIGHTSCROLLBAR 0x00000000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOINHERITLAYOUT 0x00100000L
#define WS_EX_LAYOUTRTL 0x00400000L
#define WS_EX_COMPOSITED 0x02000000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// The smallest int, chosen from outside the range of real positions; -1 would not do, since it is
// a valid coordinate.
#define CW_USEDEFAULT ((int)0x80000000)

// Layouts: SetProcessDefaultLayout.
#define LAYOUT_RTL 0x00000001
#define LAYOUT_BITMAPORIENTATIONPRESERVED 0x00000008

// Window and class values for Get/SetWindowLongPtrW and Get/SetClassLongPtrW.
#define GWL_WNDPROC (-4)
// Negative indexes name values the window manager keeps; indexes from 0 up are byte offsets into
// the extra bytes that cbWndExtra reserved. The GWL_ and GWLP_ names of one number are the same
// index.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
// The dialog class's own window bytes.
#define DWLP_MSGRESULT 0
// Offsets in steps of 8, as a result and a procedure pointer take 8 bytes each: 0 to 7, 8 to 15,
// and the user's value at 16 to 23.
#define DWLP_DLGPROC 8
#define DWLP_USER 16
// A class that uses the dialog procedure reserves at least this many bytes in cbWndExtra and puts
// its own data after them.
#define DLGWINDOWEXTRA 30
// Class indexes reuse numbers of the window indexes: -8 is the menu name here but the parent in
// GWLP_HWNDPARENT. An index given to the wrong family of functions compiles and reaches another
// value.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)

// ShowWindow commands.
#define SW_HIDE 0
// The commands are numbers, not bits, so they cannot be combined. A BOOL passed as a command
// happens to work: FALSE hides, and TRUE shows the window in its normal state.
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// SetWindowPos.
#define SWP_NOSIZE 0x0001
// The SWP_NO flags switch parts off: the arguments of that part are then ignored. After a style
// change, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED (0x0027) renews the frame and
// leaves place and order as they were.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
// Equal to null: a null insertAfter raises the window to the top of its order. To leave the order
// alone, pass SWP_NOZORDER.
#define HWND_TOP ((HWND)0)
// This and the following values are markers for certain calls, not windows, and must not be used
// as handles elsewhere. HWND_DESKTOP is null and stands for the screen in MapWindowPoints.
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_DESKTOP ((HWND)0)

// WM_SIZE, WM_ACTIVATE, WM_SHOWWINDOW.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// In spite of the prefix, this is an lParam value of WM_SHOWWINDOW and not a ShowWindow command;
// as a command, 1 is SW_SHOWNORMAL.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

// GetWindow, GetAncestor, ChildWindowFromPointEx.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
// Owner and parent are different relations: an owned popup is not a child, so GW_CHILD does not
// lead to it.
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// Hit-test codes (WM_NCHITTEST, WM_SETCURSOR, non-client mouse messages).
#define HTERROR (-2)
// Negative codes need care when they arrive in a 16-bit half: LOWORD of -1 is 65535, so cast the
// word to short before comparing.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The eight sizing codes from here to HTBOTTOMRIGHT follow the order of the WMSZ_ edges, 9 higher:
// HTBOTTOMRIGHT 17 - 9 is WMSZ_BOTTOMRIGHT 8.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SYSCOMMAND commands.
#define SC_SIZE 0xF000
// The low four bits of the wParam of WM_SYSCOMMAND may carry details, so mask with 0xFFF0 before
// comparing: 0xF012 & 0xFFF0 is SC_MOVE, and 0xF008 is SC_SIZE with the bottom right corner.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_CONTEXTHELP 0xF180

// Records of the window messages.
typedef struct tagCREATESTRUCTW {
    // The fields are the arguments of CreateWindowExW in reverse order, so this first one is its
    // last argument, param. It also puts cy before cx and y before x, which a positional
    // initialiser must follow.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    // May be an atom from MAKEINTATOM instead of a text; test it with IS_INTRESOURCE before
    // reading it.
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // SWP_ flags. They say which of the other fields count: with SWP_NOMOVE set, x and y hold
    // nothing to rely on. A handler of WM_WINDOWPOSCHANGING may change the record, flags included,
    // before it takes effect.
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
    // For WM_NCCALCSIZE with a true wParam. On entry the first rectangle is the proposed window;
    // on return it must hold the client area. With a false wParam, lParam points to a single RECT
    // instead of this record.
    RECT rgrc[3];
    PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// Filled with the defaults before WM_GETMINMAXINFO reaches the window, so a handler changes just
// the limits it cares about and leaves the rest.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    // May be changed during WM_STYLECHANGING; at WM_STYLECHANGED the new style is already in
    // force.
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    // A window handle when iContextType is HELPINFO_WINDOW, a menu handle when it is
    // HELPINFO_MENUITEM; look at the type before casting.
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // A 32-bit millisecond count that wraps after about 49.7 days. Subtract as DWORD and do not
    // compare with <: from 0xFFFFFFF0 to 0x00000010 the difference is still 32 ms.
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// The header of every WM_NOTIFY notification.
typedef struct tagNMHDR {
    // Larger notification records begin with this header, so lParam can first be read as an NMHDR
    // pointer and, once code is known, cast to the larger type. The header must stay their first
    // member.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Besides a brush this may be a system colour index plus 1, cast to HBRUSH. The 1 is needed
    // because COLOR_SCROLLBAR is 0 and would read as no brush: COLOR_WINDOW is passed as 6.
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;

typedef struct tagWNDCLASSEXW {
    // The caller sets this to sizeof(WNDCLASSEXW) before a call. The field shifts those after it,
    // so this record and WNDCLASSW cannot be cast into each other although they share most names.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *LPWNDCLASSEXW;

// A value of dwWindowStatus, not a window style, despite its prefix.
#define WS_ACTIVECAPTION 0x0001
typedef struct tagWINDOWINFO {
    DWORD cbSize;
    RECT rcWindow;
    RECT rcClient;
    DWORD dwStyle;
    DWORD dwExStyle;
    DWORD dwWindowStatus;
    UINT cxWindowBorders;
    UINT cyWindowBorders;
    ATOM atomWindowType;
    WORD wCreatorVersion;
} WINDOWINFO, *PWINDOWINFO, *LPWINDOWINFO;

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
typedef struct tagWINDOWPLACEMENT {
    // Set to sizeof(WINDOWPLACEMENT) before the record is handed to GetWindowPlacement or
    // SetWindowPlacement.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    // The place of the window in its restored state, kept also while it is minimised or maximised.
    // This is the rectangle to store between runs; GetWindowRect would give the current one.
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

QV_EXTERN_C_BEGIN

// ---------------------------------------------------------------------------
// Window classes. Class names compare case-blind; a class registered by the
// program is found whatever instance handle a caller passes.
// Sounds a tone; the display's bell stands for it, nothing is heard
// headless. Always TRUE.
QVPLATFORM_API BOOL WINAPI Beep(DWORD frequency, DWORD duration);

// Answers an atom, or 0 on failure. The atom can stand for the class name in later calls through
// MAKEINTATOM.
QVPLATFORM_API ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
QVPLATFORM_API ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
QVPLATFORM_API BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance);
QVPLATFORM_API BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW wc);
QVPLATFORM_API BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className,
                                           LPWNDCLASSEXW wc);
QVPLATFORM_API int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int size);
QVPLATFORM_API ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index);
// Changes the class and so concerns its other windows too. It answers the previous value, so 0 can
// mean either a failure or an earlier value of 0.
QVPLATFORM_API ULONG_PTR WINAPI SetClassLongPtrW(HWND window, int index, LONG_PTR value);
// The answer has 32 bits, so it suits styles and byte counts; pointers and handles need
// GetClassLongPtrW.
QVPLATFORM_API DWORD WINAPI GetClassLongW(HWND window, int index);

// ---------------------------------------------------------------------------
// Windows.
QVPLATFORM_API HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName,
                                           DWORD style, int x, int y, int width, int height,
                                           HWND parent, HMENU menu, HINSTANCE instance,
                                           LPVOID param);
// Adds an extended style of 0. As a macro it has no address, and an argument with a comma outside
// parentheses is split in two.
#define CreateWindowW(c, n, s, x, y, w, h, p, m, i, l)                                             \
    CreateWindowExW(0, c, n, s, x, y, w, h, p, m, i, l)
// Child windows go with their parent, so their handles are dead afterwards too.
QVPLATFORM_API BOOL WINAPI DestroyWindow(HWND window);
QVPLATFORM_API BOOL WINAPI IsWindow(HWND window);
// Depends on the parents as well: a child with WS_VISIBLE inside a hidden parent counts as not
// visible.
QVPLATFORM_API BOOL WINAPI IsWindowVisible(HWND window);
QVPLATFORM_API BOOL WINAPI IsWindowEnabled(HWND window);
// Answers whether the window was disabled before the call, not whether the call worked. Code that
// disables a window for a while can use this to restore the earlier state.
QVPLATFORM_API BOOL WINAPI EnableWindow(HWND window, BOOL enable);
QVPLATFORM_API BOOL WINAPI IsIconic(HWND window);
QVPLATFORM_API BOOL WINAPI IsZoomed(HWND window);
QVPLATFORM_API BOOL WINAPI IsChild(HWND parent, HWND window);
QVPLATFORM_API DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);

QVPLATFORM_API LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index);
// Answers the previous value. When a procedure is replaced through GWLP_WNDPROC, keep that answer:
// the new procedure needs it to pass messages on with CallWindowProcW.
QVPLATFORM_API LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
// Limited to 32 bits, enough for styles and ids; a pointer read this way loses its upper half.
QVPLATFORM_API LONG WINAPI GetWindowLongW(HWND window, int index);
QVPLATFORM_API LONG WINAPI SetWindowLongW(HWND window, int index, LONG value);
QVPLATFORM_API WORD WINAPI GetWindowWord(HWND window, int index);
QVPLATFORM_API WORD WINAPI SetWindowWord(HWND window, int index, WORD value);
QVPLATFORM_API LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND window, UINT message,
                                              WPARAM wParam, LPARAM lParam);
QVPLATFORM_API LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);

QVPLATFORM_API BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text);
// The size counts units including the final zero, and a longer text is cut: "Window" into a buffer
// of 5 gives "Wind" and the answer 4.
QVPLATFORM_API int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int size);
// The final zero is not counted, so a buffer needs one unit more than this answer.
QVPLATFORM_API int WINAPI GetWindowTextLengthW(HWND window);
QVPLATFORM_API int WINAPI InternalGetWindowText(HWND window, LPWSTR buffer, int size);

QVPLATFORM_API HWND WINAPI GetDesktopWindow(void);
QVPLATFORM_API HWND WINAPI SetParent(HWND child, HWND newParent);
// For a popup window this answers the owner, not a parent. GetAncestor with GA_PARENT looks at the
// parent relation alone.
QVPLATFORM_API HWND WINAPI GetParent(HWND window);
QVPLATFORM_API HWND WINAPI GetAncestor(HWND window, UINT flags);
QVPLATFORM_API HWND WINAPI GetWindow(HWND window, UINT command);
QVPLATFORM_API HWND WINAPI GetTopWindow(HWND window);
#define GetNextWindow(w, c) GetWindow(w, c)
QVPLATFORM_API BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam);
QVPLATFORM_API BOOL WINAPI EnumWindows(WNDENUMPROC callback, LPARAM lParam);
QVPLATFORM_API HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName);
// To walk through several matches, pass the last window found as childAfter; null starts with the
// first child.
QVPLATFORM_API HWND WINAPI FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className,
                                         LPCWSTR windowName);
QVPLATFORM_API int WINAPI GetDlgCtrlID(HWND window);
QVPLATFORM_API HWND WINAPI GetDlgItem(HWND dialog, int id);
QVPLATFORM_API BOOL WINAPI GetWindowInfo(HWND window, PWINDOWINFO info);

// Window properties: a name (or an atom as MAKEINTATOM) and a handle.
QVPLATFORM_API BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data);
// Null means that the property is missing, or that null was stored under the name.
QVPLATFORM_API HANDLE WINAPI GetPropW(HWND window, LPCWSTR name);
// Answers the handle that was stored, so the code that owns the data can release it now.
// Properties should be removed before their window is gone.
QVPLATFORM_API HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name);

// ---------------------------------------------------------------------------
// Position, size, order and visibility. Coordinates of a child are in its
// parent's client area; a parent with WS_EX_LAYOUTRTL counts x from the
// right edge of its client area.
QVPLATFORM_API BOOL WINAPI ShowWindow(HWND window, int command);
QVPLATFORM_API BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height,
                                      BOOL repaint);
QVPLATFORM_API BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                                        int height, UINT flags);
QVPLATFORM_API BOOL WINAPI BringWindowToTop(HWND window);
// Shows or hides a top-level window at once: the picture is complete from
// the first frame, so the time is not waited. Showing activates the window
// only with AW_ACTIVATE. FALSE for a child window, for no effect flag
// (AW_SLIDE or AW_BLEND need a direction or AW_CENTER, except AW_BLEND), and
// for showing a visible window or hiding a hidden one, as there is nothing
// to animate.
#define AW_HOR_POSITIVE 0x00000001
#define AW_HOR_NEGATIVE 0x00000002
#define AW_VER_POSITIVE 0x00000004
#define AW_VER_NEGATIVE 0x00000008
#define AW_CENTER 0x00000010
// A modifier, not an effect: it is combined with a direction or with AW_BLEND, as AW_HIDE |
// AW_BLEND (0x00090000). Without it the call shows the window.
#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000
QVPLATFORM_API BOOL WINAPI AnimateWindow(HWND window, DWORD time, DWORD flags);
QVPLATFORM_API BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// Measured in the window's own client coordinates, so left and top are 0 and right and bottom are
// the size.
QVPLATFORM_API BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
QVPLATFORM_API BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
QVPLATFORM_API BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);
// Turns a wanted client rectangle into the window rectangle around it. From {0, 0, 200, 100} left
// and top usually become negative, so the size to create is right - left by bottom - top. Scroll
// bars are not included.
QVPLATFORM_API BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
QVPLATFORM_API BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
QVPLATFORM_API BOOL WINAPI ScreenToClient(HWND window, LPPOINT point);
// A RECT can be passed as two points, as its four LONGs have the same layout. If one of the
// windows is mirrored with WS_EX_LAYOUTRTL, mapping the corners one by one would swap left and
// right, so pass both in one call.
QVPLATFORM_API int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
QVPLATFORM_API HWND WINAPI WindowFromPoint(POINT point);
QVPLATFORM_API HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
QVPLATFORM_API HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
QVPLATFORM_API BOOL WINAPI SetProcessDefaultLayout(DWORD layout);
QVPLATFORM_API BOOL WINAPI GetProcessDefaultLayout(DWORD* layout);

// ---------------------------------------------------------------------------
// Messages.
#define PM_NOREMOVE 0x0000
// With PM_NOREMOVE the message stays queued, so a loop that peeks without removing sees the same
// one again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020
#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define INFINITE 0xFFFFFFFF

// The window procedure runs before this call returns, so lParam may point to a local variable. The
// procedure may also destroy windows meanwhile; check handles that are used afterwards.
QVPLATFORM_API LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam);
// The message's answer arrives through result; the return value tells whether the message was
// handled in time, and 0 means failure or time-out.
QVPLATFORM_API LRESULT WINAPI SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam, UINT flags, UINT timeoutMs,
                                                  PDWORD_PTR result);
// Returns before the message is handled, so lParam must not point to anything that ends with the
// caller.
QVPLATFORM_API BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QVPLATFORM_API BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam,
                                              LPARAM lParam);
// Does not leave the loop by itself: it makes the queue give WM_QUIT, with the exit code in
// wParam. The caller continues and must return to its message loop.
QVPLATFORM_API void WINAPI PostQuitMessage(int exitCode);
// Waits for a message and answers 0 for WM_QUIT, which ends the usual loop. Filter bounds of 0 and
// 0 let every message number through.
QVPLATFORM_API BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// Does not wait, and FALSE means that nothing matched. WM_QUIT is answered like another message,
// so a loop built on this call must test for it.
QVPLATFORM_API BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax,
                                        UINT removeFlags);
// Call it before DispatchMessageW: it makes character messages such as WM_CHAR out of key messages
// and leaves the given message unchanged. Without it, windows receive keys but no text.
QVPLATFORM_API BOOL WINAPI TranslateMessage(const MSG* msg);
QVPLATFORM_API LRESULT WINAPI DispatchMessageW(const MSG* msg);
QVPLATFORM_API BOOL WINAPI WaitMessage(void);

// The wait results and the wake mask of MsgWaitForMultipleObjects.
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000L
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102L
#endif
#ifndef WAIT_FAILED
// Unsigned so that it compares with the DWORD answer without a sign mismatch.
#define WAIT_FAILED 0xFFFFFFFFu
#endif
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
// The parts give 0x04BF; QS_SENDMESSAGE brings QS_ALLINPUT to 0x04FF. QS_ALLPOSTMESSAGE is in
// neither.
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)
// Waits until the thread's queue holds a message (any message the queue
// would hand out: posted, input, quit, paint or a due timer, whatever the
// wake mask) or `timeoutMs` of the tick count have passed. The layer waits
// on no kernel objects here: count must be 0. WAIT_OBJECT_0 + count when a
// message waits, WAIT_TIMEOUT when the time is up, WAIT_FAILED
// (ERROR_INVALID_PARAMETER) for handles. Under the test clock the time
// passes only as the test advances it.
QVPLATFORM_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                      DWORD timeoutMs, DWORD wakeMask);
// The same name gives the same number to each caller, which lets separate instances agree on a
// message. The number is known only at run time, so compare it with if; it cannot be a case label.
QVPLATFORM_API UINT WINAPI RegisterWindowMessageW(LPCWSTR name);
QVPLATFORM_API BOOL WINAPI InSendMessage(void);
QVPLATFORM_API DWORD WINAPI InSendMessageEx(LPVOID reserved);
QVPLATFORM_API BOOL WINAPI ReplyMessage(LRESULT result);
QVPLATFORM_API DWORD WINAPI GetMessageTime(void);
// Two signed 16-bit screen coordinates in one DWORD; unpack them with GET_X_LPARAM and
// GET_Y_LPARAM, since LOWORD loses the sign.
QVPLATFORM_API DWORD WINAPI GetMessagePos(void);

// ---------------------------------------------------------------------------
// Timers. The due time is read from the layer's clock, so a test that
// replaces the clock makes timers fire by advancing it.
#define USER_TIMER_MINIMUM 0x0000000A
// The largest signed 32-bit number of milliseconds, about 24.8 days.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
// With a window, setting the same id again replaces its timer. With a null window the answer is a
// new id, which KillTimer needs later. Without a procedure the timer arrives as WM_TIMER with the
// id in wParam.
QVPLATFORM_API UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapseMs,
                                        TIMERPROC procedure);
QVPLATFORM_API BOOL WINAPI KillTimer(HWND window, UINT_PTR id);

// ---------------------------------------------------------------------------
// Keyboard input.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
// VK_PRIOR is Page Up and VK_NEXT is Page Down.
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// Letters and digits have no constants because their codes are the characters '0' to '9' and 'A'
// to 'Z'; this code follows 'Z' (0x5A) directly. Letter codes are the capitals whatever the state
// of Shift.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_SLEEP 0x5F
// The keypad digits are consecutive, so the digit is the code minus VK_NUMPAD0: 0x67 - 0x60 is 7.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
// Function key n is VK_F1 + n - 1: 0x70 + 23 is 0x87. The keys between VK_F12 and this one follow
// the same rule without names here.
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The sided codes are for asking the key state; key messages carry the general VK_SHIFT,
// VK_CONTROL or VK_MENU in wParam.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_PROCESSKEY 0xE5
#define VK_PACKET 0xE7

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

// Answers the window that had the focus before, so the caller can give it back.
QVPLATFORM_API HWND WINAPI SetFocus(HWND window);
QVPLATFORM_API HWND WINAPI GetFocus(void);
QVPLATFORM_API HWND WINAPI SetActiveWindow(HWND window);
QVPLATFORM_API HWND WINAPI GetActiveWindow(void);
QVPLATFORM_API BOOL WINAPI SetForegroundWindow(HWND window);
QVPLATFORM_API HWND WINAPI GetForegroundWindow(void);
// The high bit means the key is down, which makes the SHORT negative, so test for < 0; the low bit
// is the toggle state of keys such as Caps Lock. The state belongs to the message being handled,
// while GetAsyncKeyState asks about now.
QVPLATFORM_API SHORT WINAPI GetKeyState(int virtualKey);
QVPLATFORM_API SHORT WINAPI GetAsyncKeyState(int virtualKey);
// The buffer must hold 256 bytes, one for each virtual key code.
QVPLATFORM_API BOOL WINAPI GetKeyboardState(PBYTE state);
QVPLATFORM_API BOOL WINAPI SetKeyboardState(LPBYTE state);
QVPLATFORM_API UINT WINAPI MapVirtualKeyW(UINT code, UINT mapType);

// ---------------------------------------------------------------------------
// Mouse input.
#define MK_LBUTTON 0x0001
// The mouse flags have no bit for Alt; ask GetKeyState(VK_MENU) for it.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040
// One notch of the wheel. Finer devices send less, so add the amounts up and act on full
// multiples: three messages of 40 make one notch.
#define WHEEL_DELTA 120
// An answer of SPI_GETWHEELSCROLLLINES meaning a page per notch. Test for it before multiplying,
// as it is no line count.
#define WHEEL_PAGESCROLL 0xFFFFFFFF
// The short cast keeps the direction: a high word of 0xFF88 is -120, one notch towards the user.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))

QVPLATFORM_API HWND WINAPI SetCapture(HWND window);
// The window that loses the capture is told with WM_CAPTURECHANGED. This can also happen without
// its own call, so drag state is best ended in that message.
QVPLATFORM_API BOOL WINAPI ReleaseCapture(void);
QVPLATFORM_API HWND WINAPI GetCapture(void);

// Hover and leave tracking of one window at a time: WM_MOUSEHOVER once the
// pointer has rested in the hover rectangle for the hover time, and
// WM_MOUSELEAVE once it has left the window; each once per request.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
// Combined with TME_HOVER or TME_LEAVE it withdraws that request; TME_QUERY instead fills the
// record with the current tracking.
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
// FALSE with ERROR_INVALID_PARAMETER for a wrong record, and with
// ERROR_INVALID_WINDOW_HANDLE for a window that is gone or not this
// thread's.
QVPLATFORM_API BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track);
QVPLATFORM_API UINT WINAPI GetDoubleClickTime(void);
QVPLATFORM_API BOOL WINAPI GetCursorPos(LPPOINT point);
QVPLATFORM_API BOOL WINAPI SetCursorPos(int x, int y);

// Cursors. The system cursors are loaded with a null instance; cursors of
// the program's resources come with the resource bundles.
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZE MAKEINTRESOURCEW(32640)
#define IDC_ICON MAKEINTRESOURCEW(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
QVPLATFORM_API HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name);
QVPLATFORM_API HCURSOR WINAPI SetCursor(HCURSOR cursor);
QVPLATFORM_API HCURSOR WINAPI GetCursor(void);
// Changes a counter and answers its new value; the cursor shows while it is 0 or more. Each hiding
// call therefore needs a showing call to match.
QVPLATFORM_API int WINAPI ShowCursor(BOOL show);
QVPLATFORM_API BOOL WINAPI DestroyCursor(HCURSOR cursor);

// Icons, and cursors made from pictures (a cursor is an icon with a hot
// spot). The standard icons are loaded with a null instance; the program's
// own come from its resource bundles. Icons that LoadIconW, LoadCursorW and
// LoadImageW with LR_SHARED give are shared: destroying one does nothing.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
// Shares number 32513 with IDC_IBEAM: the kind is decided by whether LoadIconW or LoadCursorW gets
// the number, not by the number itself.
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
// Mask and image together: 1 | 2 is 3.
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

typedef struct _ICONINFO {
    // TRUE for an icon, FALSE for a cursor; the two hot spot fields matter for a cursor.
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

QVPLATFORM_API HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name);
QVPLATFORM_API HICON WINAPI CreateIconIndirect(PICONINFO info);
// The picture of one icon or cursor resource (RT_ICON or RT_CURSOR data).
QVPLATFORM_API HICON WINAPI CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version,
                                                     int width, int height, UINT flags);
QVPLATFORM_API HICON WINAPI CopyIcon(HICON icon);
// The caller owns the two bitmaps it receives.
QVPLATFORM_API BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
QVPLATFORM_API BOOL WINAPI DestroyIcon(HICON icon);
QVPLATFORM_API BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon);
QVPLATFORM_API BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                                      HBRUSH flickerFreeBrush, UINT flags);

// Carets: one per thread, owned by a window.
QVPLATFORM_API BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
// As a thread has one caret, a window usually creates it at WM_SETFOCUS and destroys it at
// WM_KILLFOCUS, so that it does not take another window's caret.
QVPLATFORM_API BOOL WINAPI DestroyCaret(void);
QVPLATFORM_API BOOL WINAPI ShowCaret(HWND window);
// Hiding adds up: after two calls ShowCaret is needed twice. A new caret starts hidden.
QVPLATFORM_API BOOL WINAPI HideCaret(HWND window);
QVPLATFORM_API BOOL WINAPI SetCaretPos(int x, int y);
QVPLATFORM_API BOOL WINAPI GetCaretPos(LPPOINT point);
QVPLATFORM_API UINT WINAPI GetCaretBlinkTime(void);
QVPLATFORM_API BOOL WINAPI SetCaretBlinkTime(UINT milliseconds);

// ---------------------------------------------------------------------------
// Hooks of the calling thread.
#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0
// Codes for WH_CBT hooks. They overlap with HC_ACTION and the MSGF_ codes, so a code has a meaning
// only together with the type of hook that receives it.
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_USER 4096

typedef struct tagCBT_CREATEWNDW {
    LPCREATESTRUCTW lpcs;
    HWND hwndInsertAfter;
} CBT_CREATEWNDW, *LPCBT_CREATEWNDW;
typedef struct tagCBTACTIVATESTRUCT {
    BOOL fMouse;
    HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;

// Keep the answer: UnhookWindowsHookEx needs it. The hook installed last is called first and
// decides through CallNextHookEx whether earlier ones see the event.
QVPLATFORM_API HHOOK WINAPI SetWindowsHookExW(int hookType, HOOKPROC procedure, HINSTANCE module,
                                              DWORD threadId);
QVPLATFORM_API BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
// A hook that gets a negative code must pass it on here without acting on it, and return the
// answer.
QVPLATFORM_API LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Modal loops (dialogs, menus, message boxes) offer each message they take
// to the WH_MSGFILTER hooks; true means a hook handled it.
QVPLATFORM_API BOOL WINAPI CallMsgFilterW(LPMSG msg, int code);

// ---------------------------------------------------------------------------
// MDI: the "MDICLIENT" class and the default procedures of frame and child.
#define MDIS_ALLCHILDSTYLES 0x0001
#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002
#define MDITILE_ZORDER 0x0004
// Passed by address as the param argument when an "MDICLIENT" window is created.
typedef struct tagCLIENTCREATESTRUCT {
    HANDLE hWindowMenu;
    // Child windows are numbered upwards from this id in the window menu, so the range above it
    // must be free of the frame's own command ids.
    UINT idFirstChild;
} CLIENTCREATESTRUCT, *LPCLIENTCREATESTRUCT;
typedef struct tagMDICREATESTRUCTW {
    LPCWSTR szClass;
    LPCWSTR szTitle;
    HANDLE hOwner;
    // Position and size are in the usual order here, unlike in CREATESTRUCTW, where they are
    // reversed.
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
} MDICREATESTRUCTW, *LPMDICREATESTRUCTW;

// Takes the place of DefWindowProcW in a frame's procedure. Messages the frame handles itself,
// WM_COMMAND and WM_SIZE among them, may still have to be passed here, since the MDI client
// depends on them.
QVPLATFORM_API LRESULT WINAPI DefFrameProcW(HWND frame, HWND mdiClient, UINT message,
                                            WPARAM wParam, LPARAM lParam);
QVPLATFORM_API LRESULT WINAPI DefMDIChildProcW(HWND child, UINT message, WPARAM wParam,
                                               LPARAM lParam);
// Belongs in the message loop before TranslateMessage; TRUE means the key was used, and the
// message must not be dispatched as well.
QVPLATFORM_API BOOL WINAPI TranslateMDISysAccel(HWND mdiClient, LPMSG msg);
QVPLATFORM_API HWND WINAPI CreateMDIWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style,
                                            int x, int y, int width, int height, HWND mdiClient,
                                            HINSTANCE instance, LPARAM lParam);

// ---------------------------------------------------------------------------
// System metrics, parameters and colours.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYDLGFRAME 8
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYFRAME 33
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEWHEELPRESENT 75
// The origin of the area that covers all monitors. It is negative when a monitor stands left of
// the main one, so 0 is not the smallest x.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXPADDEDBORDER 92
#define SM_REMOTESESSION 0x1000
// An unknown index gives 0, which is also a valid answer for some metrics.
QVPLATFORM_API int WINAPI GetSystemMetrics(int index);

#define SPI_GETBEEP 0x0001
#define SPI_GETKEYBOARDDELAY 0x0016
#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_SETHIGHCONTRAST 0x0043
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_SETWHEELSCROLLLINES 0x0069
#define SPI_GETWHEELSCROLLCHARS 0x006C
#define SPI_SETWHEELSCROLLCHARS 0x006D
#define SPI_GETKEYBOARDCUES 0x100A
#define SPI_GETMENUUNDERLINES SPI_GETKEYBOARDCUES
#define SPI_GETFLATMENU 0x1022
#define SPI_GETCLIENTAREAANIMATION 0x1042
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002
#define SPIF_SENDWININICHANGE SPIF_SENDCHANGE
// One bit among others: HCF_AVAILABLE can be set while high contrast is off, so test this bit and
// not the whole field.
#define HCF_HIGHCONTRASTON 0x00000001
#define HCF_AVAILABLE 0x00000002
typedef struct tagHIGHCONTRASTW {
    UINT cbSize;
    DWORD dwFlags;
    LPWSTR lpszDefaultScheme;
} HIGHCONTRASTW, *LPHIGHCONTRASTW;
// What pvParam points to depends on the action: a RECT for SPI_GETWORKAREA, a HIGHCONTRASTW with
// cbSize set for SPI_GETHIGHCONTRAST. The compiler cannot check this, as the parameter is an
// untyped pointer.
QVPLATFORM_API BOOL WINAPI SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam,
                                                 UINT winIni);
QVPLATFORM_API UINT WINAPI GetDpiForSystem(void);
// 96 stands for a scale of 100 percent, so a length grows by dpi / 96: 10 units at 144 become 15.
QVPLATFORM_API UINT WINAPI GetDpiForWindow(HWND window);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
// Answers a colour, not a brush. 0 is also plain black, so it does not prove a failure.
QVPLATFORM_API DWORD WINAPI GetSysColor(int index);
// The two arrays run in parallel and must both hold count entries: colours[i] is the new colour of
// indices[i].
QVPLATFORM_API BOOL WINAPI SetSysColors(int count, const INT* indices, const COLORREF* colours);

QV_EXTERN_C_END
