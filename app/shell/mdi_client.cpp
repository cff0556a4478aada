/*
 * Keeps the frame's MDI client window in place and paints its background. CreateMdiClient stores
 * three insets, creates the window, puts MdiClientProc in front of the system's procedure and then
 * applies the recorded picture. Later changes go through the same file-level state:
 * ResizeMdiClient alters the insets and moves the window, while the two background setters alter
 * the brushes and let ShowBackground put the result into the window class. A picture brush belongs
 * to this code and is deleted when it is replaced; the plain brushes come from the system.
 */
#include "app/shell/mdi_client.h"

#include "app/base/file_layer.h"
#include "app/document/document_windows.h"
#include "app/shell/application_record.h"
#include "app/shell/frame_window.h"
#include "app/shell/menus.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "support/gdiplus_helpers.h"

namespace {

int32_t g_leftInset = 0;
int32_t g_topInset = 0;
int32_t g_bottomInset = 0;
WNDPROC g_previousProcedure = nullptr;
HBRUSH g_backgroundBrush = nullptr;
// The plain background chosen instead of a picture (a system or stock
// brush, never deleted); null: the application-workspace colour.
HBRUSH g_plainBrush = nullptr;

// The picture brush wins over the plain one, and the system colour fills in when both are null.
// Changing the class brush repaints nothing by itself, so the redraw with RDW_ERASE is what makes
// the new background appear.
void ShowBackground()
{
    if (!MdiClientWindow) return;
    HBRUSH shown = g_backgroundBrush ? g_backgroundBrush
                   : g_plainBrush    ? g_plainBrush
                                     : GetSysColorBrush(COLOR_APPWORKSPACE);
    SetClassLongPtrW(MdiClientWindow, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(shown));
    RedrawWindow(MdiClientWindow, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

} // namespace

// With a frame client area of 1000 x 700 and insets 200, 60 and 20, the result is left 200, top
// 60, right 1000, bottom 680.
RECT MdiClientRectangle(HWND frame)
{
    RECT rc{};
    GetClientRect(frame, &rc);
    RECT place{};
    place.left = rc.left + g_leftInset;
    place.top = rc.top + g_topInset;
    place.right = rc.right;
    place.bottom = rc.bottom - g_bottomInset;
    return place;
}

HBRUSH MdiBackgroundBrush() { return g_backgroundBrush; }

void CreateMdiClient(HWND frame, int32_t left, int32_t top, int32_t bottom)
{
    g_leftInset = left;
    g_topInset = top;
    g_bottomInset = bottom;
    CLIENTCREATESTRUCT data{};
    // The system lists the open children at the end of this menu, so MainMenu has to exist before
    // the client does; without it there is no such list.
    data.hWindowMenu = MainMenu ? GetSubMenu(MainMenu, kWindowMenuPosition) : nullptr;
    data.idFirstChild = kFirstMdiChildId;
    const RECT place = MdiClientRectangle(frame);
    MdiClientWindow = CreateWindowExW(0, u"MDICLIENT", u"",
                                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                          WS_VSCROLL | WS_HSCROLL,
                                      place.left, place.top, place.right - place.left,
                                      place.bottom - place.top, frame, nullptr,
                                      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(frame, GWLP_HINSTANCE)),
                                      &data);
    SetDocumentMdiClient(MdiClientWindow);
    if (!MdiClientWindow) return;
    g_previousProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(MdiClientWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientProc)));
    SetMdiBackground(WideView(AppRecord.BackgroundPicture));
}

void ResizeMdiClient(int32_t left, int32_t top, int32_t bottom)
{
    // The insets are stored even while there is no client, so MdiClientRectangle already uses
    // them; CreateMdiClient later overwrites all three.
    if (left >= 0) g_leftInset = left;
    if (top >= 0) g_topInset = top;
    if (bottom >= 0) g_bottomInset = bottom;
    if (!MdiClientWindow) return;
    const RECT place = MdiClientRectangle(GetParent(MdiClientWindow));
    MoveWindow(MdiClientWindow, place.left, place.top, place.right - place.left,
               place.bottom - place.top, TRUE);
}

void SetMdiBackground(WideView path)
{
    // The old brush stays alive until ShowBackground has put its successor into the class, since
    // the window paints with it until then.
    HBRUSH previous = g_backgroundBrush;
    HBITMAP bitmap = nullptr;
    WCHAR name[kPathCapacity] = {};
    CopyString(WideSpan(name), path);
    if (name[0] != 0 && DiskFileExists(WideView(name)) && MyGDILoadBitmap(name, &bitmap) && bitmap) {
        g_backgroundBrush = CreatePatternBrush(bitmap);
        // A pattern brush keeps its own copy of the pixels, so the bitmap can go at once.
        DeleteObject(bitmap);
    } else {
        g_backgroundBrush = nullptr;
    }
    g_plainBrush = nullptr;
    ShowBackground();
    if (previous && previous != g_backgroundBrush) DeleteObject(previous);
}

bool SetMdiBackgroundColour(int32_t choice)
{
    if (choice < 0 || choice > 3) return false;
    // Entry 0 only fills the place: choice 0 takes the system colour brush below.
    static const int kStock[] = {0, WHITE_BRUSH, BLACK_BRUSH, GRAY_BRUSH};
    HBRUSH picture = g_backgroundBrush;
    g_backgroundBrush = nullptr;
    g_plainBrush = choice == 0 ? GetSysColorBrush(COLOR_APPWORKSPACE)
                               : static_cast<HBRUSH>(GetStockObject(kStock[choice]));
    ShowBackground();
    if (picture) DeleteObject(picture);
    return true;
}

void ShowMdiClientMenu(HWND client, int32_t x, int32_t y)
{
    HMENU menu = GetPopupMenu(kMdiClientPopupMenuId);
    if (!menu) return;
    POINT at{x, y};
    // For a client of 900 x 600 this gives 300, 200, which is then turned into screen coordinates
    // as TrackPopupMenu expects.
    if (x == -1) {
        RECT rc{};
        GetClientRect(client, &rc);
        at.x = (rc.right - rc.left) / 3;
        at.y = (rc.bottom - rc.top) / 3;
        ClientToScreen(client, &at);
    }
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, GetParent(client), nullptr);
}

// Drops the handles without deleting them, so it belongs before the first picture is loaded.
void InitMdiClientModule()
{
    g_backgroundBrush = nullptr;
    g_plainBrush = nullptr;
}

LRESULT CALLBACK MdiClientProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC previous = g_previousProcedure;
    switch (message) {
    case WM_SYSCOLORCHANGE:
        EnumMdiChildren(client, message, wParam);
        break;
    case WM_MDIREFRESHMENU:
        // Not passed on, so the system's own refresh of the window menu does not take place.
        return 0;
    case WM_DESTROY:
        SetWindowLongPtrW(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        if (g_backgroundBrush) DeleteObject(g_backgroundBrush);
        g_backgroundBrush = nullptr;
        break;
    case WM_CONTEXTMENU:
        // The casts keep the sign: the menu key's 0xFFFF becomes -1, and points on a monitor left
        // of the primary one stay negative.
        ShowMdiClientMenu(client, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        break;
    case WM_SIZE:
        InvalidateRect(client, nullptr, TRUE);
        break;
    default:
        break;
    }
    return CallWindowProcW(previous, client, message, wParam, lParam);
}
