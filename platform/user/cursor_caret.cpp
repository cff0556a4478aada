// Cursors and the caret. The shapes are the host's to show; the layer keeps
// which shape is set and where the caret stands.
#include "platform/core/last_error.h"
#include "platform/gdi.h"
#include "platform/host/host_driver.h"
#include "platform/user/caret.h"
#include "platform/user/icons.h"
#include "platform/user/window_store.h"

using qvplatform::FailWith;

namespace {

struct SystemCursor {
    // LoadCursorW compares this with the integer packed into a resource name, so the value must
    // match what MAKEINTRESOURCE callers pass.
    WORD id;
    int unused;
};

// One record per system cursor: their addresses are the cursor handles.
SystemCursor g_systemCursors[] = {
    {32512, 0}, {32513, 0}, {32514, 0}, {32515, 0}, {32516, 0}, {32640, 0},
    {32641, 0}, {32642, 0}, {32643, 0}, {32644, 0}, {32645, 0}, {32646, 0},
    {32648, 0}, {32649, 0}, {32650, 0}, {32651, 0},
};

HCURSOR g_cursor = nullptr;
// Starts at 0 and may go negative, since ShowCursor adds or subtracts one with no floor or
// ceiling.
int g_showCount = 0;

// Compares addresses and never reads through the handle, so a handle that is no record of the
// table is simply not found.
bool IsSystemCursor(HCURSOR cursor)
{
    for (SystemCursor& c : g_systemCursors) {
        if (reinterpret_cast<HCURSOR>(&c) == cursor) return true;
    }
    return false;
}

// The one caret shared by all windows. A null window means that there is no caret, and the calls
// that act on it check this first.
struct Caret {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    POINT position{0, 0};
    int hideCount = 1; // a new caret is hidden until ShowCaret
};
Caret g_caret;
UINT g_blinkTime = 530;

} // namespace

// Resets the caret only if it belongs to this window, so another window's caret survives.
void qvplatform::DropCaretOf(HWND window)
{
    if (g_caret.window == window) g_caret = Caret{};
}

QV_EXTERN_C HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name)
{
    if (!instance) {
        if (IS_INTRESOURCE(name)) {
            // The name is no pointer here but a small integer in pointer form; the cast takes that
            // number back out.
            const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
            for (SystemCursor& c : g_systemCursors) {
                if (c.id == id) return reinterpret_cast<HCURSOR>(&c);
            }
        }
        return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR{nullptr});
    }
    // The program's own cursors come from its resource bundles.
    return static_cast<HCURSOR>(qvplatform::LoadImageOtherThanBitmapFile(instance, name, IMAGE_CURSOR, 0, 0,
                                                                         LR_DEFAULTSIZE | LR_SHARED));
}

QV_EXTERN_C HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    const HCURSOR old = g_cursor;
    // The host hears only of real changes, so setting the same cursor again costs it nothing.
    if (cursor != old) {
        g_cursor = cursor;
        qvplatform::HostCursorChanged(cursor);
    }
    return old;
}

QV_EXTERN_C HCURSOR WINAPI GetCursor(void)
{
    return g_cursor;
}

QV_EXTERN_C int WINAPI ShowCursor(BOOL show)
{
    g_showCount += show ? 1 : -1;
    return g_showCount;
}

QV_EXTERN_C BOOL WINAPI DestroyCursor(HCURSOR cursor)
{
    // The shared system cursors are never destroyed.
    if (!cursor || IsSystemCursor(cursor)) return FailWith(ERROR_INVALID_CURSOR_HANDLE, FALSE);
    // Cursors and icons share one kind of handle here, which is why DestroyIcon can finish the
    // work.
    if (!qvplatform::IsIconHandle(cursor)) return FailWith(ERROR_INVALID_CURSOR_HANDLE, FALSE);
    return DestroyIcon(cursor);
}

QV_EXTERN_C BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height)
{
    if (!qvplatform::FindWindowRecord(window)) return FALSE;
    // A new caret replaces whichever one existed, whoever owned it, and begins at 0,0 with a hide
    // count of 1.
    g_caret = Caret{};
    g_caret.window = window;
    g_caret.bitmap = bitmap;
    // A width or height of zero or less falls back to the thickness of a window border.
    g_caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    g_caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI DestroyCaret(void)
{
    if (!g_caret.window) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    g_caret = Caret{};
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI ShowCaret(HWND window)
{
    // A null window stands for whichever window owns the caret; a named window must be the owner
    // itself.
    if (!g_caret.window || (window && window != g_caret.window)) {
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    }
    // Hides add up but shows do not. After CreateCaret (1) and HideCaret (2), two ShowCaret calls
    // reach 0, and a third leaves it there.
    if (g_caret.hideCount > 0) --g_caret.hideCount;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI HideCaret(HWND window)
{
    if (!g_caret.window || (window && window != g_caret.window)) {
        return FailWith(ERROR_ACCESS_DENIED, FALSE);
    }
    ++g_caret.hideCount;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI SetCaretPos(int x, int y)
{
    if (!g_caret.window) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    g_caret.position = POINT{x, y};
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI GetCaretPos(LPPOINT point)
{
    if (!point) return FailWith(ERROR_NOACCESS, FALSE);
    if (!g_caret.window) return FailWith(ERROR_ACCESS_DENIED, FALSE);
    *point = g_caret.position;
    return TRUE;
}

QV_EXTERN_C UINT WINAPI GetCaretBlinkTime(void)
{
    return g_blinkTime;
}

QV_EXTERN_C BOOL WINAPI SetCaretBlinkTime(UINT milliseconds)
{
    // One setting for the whole process, kept apart from the caret so that it outlives CreateCaret
    // and DestroyCaret.
    g_blinkTime = milliseconds;
    return TRUE;
}
