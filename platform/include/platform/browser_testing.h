// Controls of the web-browser control for tests: act on a page as a user
// (or a page's own script) would, through the same link rule and events as
// a real click, and read back what the browser did.
#pragma once

#include "platform/types.h"

QV_EXTERN_C_BEGIN

// How QvBrowserFollowLink finds its link: by the href as written, by the
// link's text, or by its id.
#define QV_LINK_BY_HREF 0
#define QV_LINK_BY_TEXT 1
#define QV_LINK_BY_ID 2

// Follows the first matching link of the page shown in `page` (a window of
// the browser's page class). userAction TRUE is a click; FALSE is the page's
// script following it by itself (a timer). The navigation is queued and
// reaches the owner from the message loop, as a click does. FALSE when the
// window is no page or the page has no such link.
QVPLATFORM_API BOOL QvBrowserFollowLink(HWND page, int by, LPCWSTR key, BOOL userAction);

// A right click at the page's client point (x, y).
QVPLATFORM_API BOOL QvBrowserRightClick(HWND page, int x, int y);

// Selects the element with the id (null or empty: nothing). FALSE when the
// page has no such element.
QVPLATFORM_API BOOL QvBrowserSelect(HWND page, LPCWSTR id);

// While held, every page load of every browser stays unfinished: the
// browser stays busy and raises no completion events.
QVPLATFORM_API void QvBrowserHoldLoads(BOOL hold);

// What the browser did, in order: one entry per navigation asked for, per
// new-window request and per print.
#define QV_BROWSE_LOADED 1      // shown in the view
#define QV_BROWSE_ERROR_PAGE 2  // the page could not be read: the error page is shown
#define QV_BROWSE_CANCELLED 3   // the owner cancelled it
#define QV_BROWSE_DROPPED 4     // refused by the link rule, nobody was told
#define QV_BROWSE_SHELL 5       // handed to the desktop's opener
#define QV_BROWSE_HELD 6        // held unfinished
#define QV_BROWSE_ANCHOR 7      // a place in the page
#define QV_BROWSE_NO_WINDOW 8   // a new window was asked for; none opens
#define QV_BROWSE_PRINT 9       // a print was asked for
// The kind of entry `index` with its URL in `url` (size units); 0 past the
// last entry.
QVPLATFORM_API int QvBrowserLogEntry(HWND page, UINT index, LPWSTR url, int size);

// The text of the page shown, as a reader sees it (lines end with "\n",
// table cells are separated by tabs). Answers the units written without the
// terminator; 0 for no page.
QVPLATFORM_API int QvBrowserPageText(HWND page, LPWSTR buffer, int size);

QV_EXTERN_C_END
