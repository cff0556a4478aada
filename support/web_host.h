// The host of the embedded web browser in which every report is shown: it
// makes the browser object in a window of the caller, navigates, places,
// runs the browser's commands, prints with the program's header, footer
// and margins, and turns the "cmd:" links the browser hands it into window
// messages to the owner. Which links those are is the browser control's one
// rule (a user's click in the main frame of one of the program's own
// pages); the host adds no rule of its own.
//
// Messages to the owner, sent synchronously (the text is valid only during
// the call):
//   WM_APP + 1 (32769), lParam the "cmd:" link's UTF-16 text: the command
//     link; the page stays where it is. A link of more than 259 units is
//     cancelled and not sent, so a long command never arrives cut into
//     another one.
//   WM_APP + 81 (32849), lParam the URL (cut to 259 units): any other
//     navigation, which goes ahead.
//   WM_CONTEXTMENU, wParam 0, lParam the screen point: the page's context
//     menu was asked for; the browser shows none of its own.
#pragma once

#include "platform/com.h"
#include "platform/user.h"
#include "support/exports.h"

struct WebControlHost;

// The two messages of the host to its owner.
constexpr UINT kWebHostCommandLink = WM_APP + 1;
constexpr UINT kWebHostNavigationNotice = WM_APP + 81;

// Longest link text the owner is given, without the terminator.
constexpr int kWebHostLinkUnits = 259;

// Actions of DoEmbeddedWebControlAction.
enum WebControlAction : INT {
    kWebActionBack = 0,
    kWebActionForward = 1,
    kWebActionHome = 2,
    kWebActionSearch = 3,
    kWebActionRefresh = 4, // a complete refresh, style sheets included
    kWebActionStop = 5,
    kWebActionFocusPage = 6, // the keyboard focus to the owner's first page window
};

QV_EXTERN_C_BEGIN

// Makes the browser in `owner`, sized to its client area (or 0 by 0 when
// hidden, to be shown later by ResizeEmbeddedWebControl), and navigates to
// `url`. Waits, handling messages, until the first navigation completed or
// 30 seconds passed; a page that never completes still leaves a usable
// host. During the wait, commands, system commands and keys are dropped;
// a close request (WM_CLOSE, the system menu's SC_CLOSE) is held and posted
// again after the wait, so the owner cannot go away under the call. Null
// when the browser cannot be made or the owner was destroyed all the same.
QVSUPPORT_API WebControlHost* CreateEmbeddedWebControlW(HWND owner, LPCWSTR url, BYTE hidden);
// The URL in the system code page; null as well when it does not fit into
// 260 units.
QVSUPPORT_API WebControlHost* CreateEmbeddedWebControlA(HWND owner, LPCSTR url, BYTE hidden);
// 1 when the navigation was asked for; 0 for a null host or URL.
QVSUPPORT_API INT EmbeddedWebControlNavigate2(WebControlHost* host, LPCWSTR url);
// Places the browser in the owner's client area; 0 for a null host.
QVSUPPORT_API INT ResizeEmbeddedWebControl(WebControlHost* host, INT left, INT top, INT width, INT height);
// 1 (any action number); 0 for a null host.
QVSUPPORT_API INT DoEmbeddedWebControlAction(WebControlHost* host, INT action);
// The browser's answer to the command (OLECMDID) run without prompting the
// user; E_POINTER for a null host.
QVSUPPORT_API HRESULT DoEmbeddedWebControlCommand(WebControlHost* host, INT command);
// The command's OLECMDF flags; -2 when the query fails or the host is null.
QVSUPPORT_API INT QueryEmbeddedWebControlCommandStatus(WebControlHost* host, INT command);
// Prints the page with the header and footer (texts with the browser's
// page-setup codes) and the margins, through the print dialog when
// `showDialog`. The user's own page setup is put back afterwards, value by
// value as it was, and a copy kept under the library's common key lets the
// next InitWebhostModule put it back should the process die mid-print.
// 1; 0 for a null host.
QVSUPPORT_API INT PrintEmbeddedWebControl(WebControlHost* host, INT showDialog, LPCWSTR header, LPCWSTR footer,
                                          double marginLeft, double marginTop, double marginRight,
                                          double marginBottom);
// Hides and closes the browser and frees the host; 0 for a null host.
QVSUPPORT_API INT DestroyEmbeddedWebControl(WebControlHost* host);
// Once at start-up with the frame window: makes the hidden rich-edit child
// that carries the shared OLE callback, and puts back the user's page setup
// when a print was interrupted. 1.
QVSUPPORT_API INT InitWebhostModule(HINSTANCE instance, HWND parent, LPVOID unused);

QV_EXTERN_C_END
