#include "app/document/document_windows.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/command_states.h"
#include "app/worksheet/document_hooks.h"
#include "lang/worksheet_ids.h"
#include "lang/document_ids.h"
#include "platform/clipboard.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/user.h"

#include <cstring>
#include <vector>

namespace {

HWND g_mdiClient = nullptr;
HWND g_navigator = nullptr;
HWND g_lastActive = nullptr;

WideSpan g_documentPath;
WideSpan g_titleProperty;

// What a moving marker may paint outside the rectangle it marks.
constexpr int32_t kInvalidateGrowth = 20;

// Window kinds above this one take part in the cascade.
constexpr LRESULT kCascadeKindFloor = 1;

constexpr uint32_t kCaptionTitleCapacity = 31;

bool IsLiveWindow(HWND window)
{
    return window != nullptr && IsWindow(window);
}

// The direct children of the MDI client that are document windows shown
// in the cascade.
int32_t CountCascadeWindows()
{
    if (!IsLiveWindow(g_mdiClient)) return 0;
    int32_t count = 0;
    for (HWND child = GetWindow(g_mdiClient, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == g_navigator || IsIconic(child)) continue;
        if (SendMessageW(child, kWindowKindMessage, 0, 0) > kCascadeKindFloor) ++count;
    }
    return count;
}

// The classes a window keeps across DestroyChildWindows.
bool IsKeptChildClass(HWND window)
{
    static const WCHAR* const kKept[] = {u"msctls_statusbar32", u"msctls_trackbar32", u"BUTTON"};
    WCHAR name[kNameCapacity] = {};
    GetClassNameW(window, name, static_cast<int>(kNameCapacity));
    for (const WCHAR* kept : kKept)
        if (CompareStringsNoCase(WideView(name), WideView(std::u16string_view(kept))) ==
            kCompareEqual)
            return true;
    return false;
}

// The file-name part of a path: after the last backslash, slash or colon.
WideView FileNamePart(WideView path)
{
    const uint32_t n = path.length();
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const WCHAR c = path.at(i);
        if (c == u'\\' || c == u'/' || c == u':') start = i + 1;
    }
    return WideView(path.data() + start, n - start);
}

// A copy of a clipboard block in a new movable block of the same size; null
// when it cannot be made.
HGLOBAL CopyClipboardBlock(HANDLE data)
{
    if (!data) return nullptr;
    const SIZE_T size = GlobalSize(data);
    const void* source = GlobalLock(data);
    if (!source || size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (copy) {
        void* target = GlobalLock(copy);
        if (target) std::memcpy(target, source, size);
        GlobalUnlock(copy);
    }
    GlobalUnlock(data);
    return copy;
}

} // namespace

HWND GetDocumentMdiClient() { return g_mdiClient; }

void SetDocumentMdiClient(HWND client)
{
    g_mdiClient = client;
    WorksheetMdiClient = client;
}

void SetDocumentNavigatorWindow(HWND navigator)
{
    g_navigator = navigator;
}

bool IsSameGuid(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

bool IsActiveChildMaximized()
{
    if (!IsLiveWindow(g_mdiClient)) return false;
    BOOL maximized = FALSE;
    SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    return maximized != FALSE;
}

int32_t GetScreenColorDepth()
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (!dc) return 0;
    const int32_t bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
    return bits;
}

void InvalidateWindow(HWND window, const RECT* rectangle, bool erase)
{
    if (IsLiveWindow(window)) InvalidateRect(window, rectangle, erase ? TRUE : FALSE);
}

void InvalidateWindowRect(HWND window, const RECT& rectangle)
{
    RECT r{};
    r.left =
        (rectangle.left < rectangle.right ? rectangle.left : rectangle.right) - kInvalidateGrowth;
    r.right =
        (rectangle.left < rectangle.right ? rectangle.right : rectangle.left) + kInvalidateGrowth;
    r.top =
        (rectangle.top < rectangle.bottom ? rectangle.top : rectangle.bottom) - kInvalidateGrowth;
    r.bottom =
        (rectangle.top < rectangle.bottom ? rectangle.bottom : rectangle.top) + kInvalidateGrowth;
    InvalidateWindow(window, &r, false);
}

LRESULT SendToActiveChild(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_mdiClient) return 0;
    HWND child = reinterpret_cast<HWND>(SendMessageW(g_mdiClient, WM_MDIGETACTIVE, 0, 0));
    if (!child) return 0;
    return SendMessageW(child, message, wParam, lParam);
}

void EnumMdiChildren(HWND parent, UINT message, WPARAM wParam)
{
    if (!parent) return;
    for (HWND child = GetWindow(parent, GW_CHILD); child;) {
        // The next one first: a child may go away while it handles the message.
        HWND next = GetWindow(child, GW_HWNDNEXT);
        if (!(message == WM_CLOSE && child == g_navigator)) SendMessageW(child, message, wParam, 0);
        child = next;
    }
}

void DestroyChildWindows(HWND window)
{
    if (!IsLiveWindow(window)) return;
    // Collected first: destroying a window takes its own children with it.
    std::vector<HWND> doomed;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM list) -> BOOL {
            if (!IsKeptChildClass(child))
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&doomed));
    for (HWND child : doomed)
        if (IsWindow(child)) DestroyWindow(child);
}

void GetNewChildPosition(int32_t kind, int32_t& x, int32_t& y)
{
    if (kind != kResultsChildKind && kind != kGraphChildKind) {
        x = y = CW_USEDEFAULT;
        return;
    }
    // Each window steps down one caption; once the next would begin below
    // the middle of the client area, the cascade starts again at the top, so
    // that a new report never opens off the bottom of the area.
    const int32_t step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int32_t places = 0x7FFFFFFF;
    RECT area{};
    if (IsLiveWindow(g_mdiClient) && GetClientRect(g_mdiClient, &area) && step > 0) {
        const int32_t room = (area.bottom - area.top) / 2 - 10;
        places = room > 0 ? room / step + 1 : 1;
    }
    const int32_t n = CountCascadeWindows() % places;
    x = 10 + 2 * n * GetSystemMetrics(SM_CXFRAME);
    y = 10 + n * step;
}

ChildPlacement FitChildWindowRect(HWND parent, bool atMargin, int32_t margin,
                                  const ChildPlacement& stored)
{
    // The metrics as the stored placements were checked against when they
    // were written, width against the minimised height and the reverse.
    if (stored.width <= GetSystemMetrics(SM_CYMINIMIZED) ||
        stored.height <= GetSystemMetrics(SM_CXMINIMIZED))
        return {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    ChildPlacement fitted{};
    fitted.x = atMargin ? margin : stored.x;
    fitted.y = atMargin ? margin : stored.y;
    if (fitted.x < 0) fitted.x = 1;
    if (fitted.y < 0) fitted.y = 1;
    RECT client{};
    if (parent) GetClientRect(parent, &client);
    const int32_t widest = client.right - client.left - 2 * margin;
    const int32_t highest = client.bottom - client.top - 2 * margin;
    fitted.width = stored.width < widest ? stored.width : widest;
    fitted.height = stored.height < highest ? stored.height : highest;
    // A window left near the lower right, or as large as the area, moves
    // in so that the whole of it is inside: the client never opens with a
    // window hanging off its edge.
    if (fitted.x + fitted.width > widest + margin) fitted.x = std::max(margin, widest + margin - fitted.width);
    if (fitted.y + fitted.height > highest + margin) fitted.y = std::max(margin, highest + margin - fitted.height);
    return fitted;
}

void SetDocumentCaptionSource(WideSpan documentPath, WideSpan titleProperty)
{
    g_documentPath = documentPath;
    g_titleProperty = titleProperty;
}

WideView GetDocumentFileName()
{
    return WideView(g_documentPath);
}

void SetDocumentFileName(WideView path)
{
    CopyString(g_documentPath, path);
}

void MakeDocumentCaption(bool recovered, WideSpan caption)
{
    WCHAR unnamed[kNameCapacity] = {};
    LoadUiString(IDS_UNNAMED_DOCUMENT, WideSpan(unnamed));
    WideView name;
    if (g_documentPath.length() > 0 &&
        CompareStringsNoCase(WideView(g_documentPath), WideView(unnamed)) != kCompareEqual)
        name = FileNamePart(WideView(g_documentPath));
    if (g_titleProperty.length() == 0 && name.length() > 0) {
        CopyString(g_titleProperty, name);
        const WCHAR first = g_titleProperty.at(0);
        WCHAR upper[2] = {first, 0};
        CharUpperBuffW(upper, 1);
        g_titleProperty.put(0, upper[0]);
    }
    // The program title as start-up read it, at most 30 characters.
    WCHAR title[kCaptionTitleCapacity] = {};
    CopyString(WideSpan(title), WideView(ProgramTitle));
    title[kCaptionTitleCapacity - 1] = 0;
    CopyString(caption, WideView(title));
    if (name.length() > 0) {
        AppendUiString(caption, IDS_CAPTION_SEPARATOR);
        AppendString(caption, name);
        if (recovered) AppendUiString(caption, IDS_CAPTION_RECOVERED);
    } else if (recovered) {
        AppendUiString(caption, IDS_CAPTION_RECOVERED_DATA);
    }
}

void UpdateDocumentTitle(bool recovered)
{
    if (!IsLiveWindow(WorksheetMainWindow)) return;
    WCHAR caption[kPathCapacity + 1] = {};
    MakeDocumentCaption(recovered, WideSpan(caption));
    SetWindowTextW(WorksheetMainWindow, caption);
}

void SetLastActiveWindow(HWND window)
{
    g_lastActive = window;
}
HWND GetLastActiveWindow()
{
    return g_lastActive;
}

void KeepOnlyClipboardText()
{
    // The UTF-16 form holds the whole text; the 8-bit form only what its
    // code page can say. The clipboard offers the one given in the other
    // form as well.
    UINT format = 0;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT))
        format = CF_UNICODETEXT;
    else if (IsClipboardFormatAvailable(CF_TEXT))
        format = CF_TEXT;
    if (format == 0 || !OpenClipboard(WorksheetMainWindow)) return;
    HGLOBAL copy = CopyClipboardBlock(GetClipboardData(format));
    EmptyClipboard();
    if (copy && !SetClipboardData(format, copy)) GlobalFree(copy);
    CloseClipboard();
}

void DrawEtchedFrame(HDC dc, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    if (!dc) return;
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ earlier = SelectObject(dc, highlight);
    MoveToEx(dc, left, bottom, nullptr);
    LineTo(dc, right, bottom);
    LineTo(dc, right, top);
    SelectObject(dc, shadow);
    MoveToEx(dc, left, bottom, nullptr);
    LineTo(dc, left, top);
    LineTo(dc, right, top);
    SelectObject(dc, earlier);
    DeleteObject(highlight);
    DeleteObject(shadow);
}
