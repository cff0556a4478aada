/*
 * Shows a small topmost picture window and keeps the settings value that decides whether it may
 * appear. Opening switches the value to no before the window exists; the closing call or its timer
 * switches it back to yes, while a click or a key destroys the window and leaves the no.
 * SplashWindow is the shared sign that the picture is up: it is set after creation and cleared in
 * WM_NCDESTROY, and opening, closing and raising test it first. Painting can also end the window,
 * so opening tests the handle again after showing it.
 */
#include "app/shell/splash_screen.h"

#include "app/base/bounded_strings.h"
#include "app/base/dialog_runner.h"
#include "app/base/environment.h"
#include "app/base/fonts.h"
#include "app/base/module_exit.h"
#include "app/base/settings_key.h"
#include "app/base/small_utilities.h"
#include "app/base/ui_strings.h"
#include "app/shell/application_record.h"
#include "app/shell/language.h"
#include "app/shell/window_classes.h"
#include "lang/shell_ids.h"
#include "platform/core.h"
#include "platform/gdi.h"
#include "platform/resources.h"

HWND SplashWindow = nullptr;

namespace {

constexpr WCHAR kSplashClass[] = u"{F0DA6278-21D2-4E76-9E57-6C21C9199117}";
constexpr WCHAR kShowSplashValue[] = u"ShowSplashScreen";

// Tick count at the window's creation, from which CloseSplashScreen works out how long the picture
// has been up.
DWORD g_shownAt = 0;
UINT_PTR g_closeTimer = 0;

// The picture for the screen's scale: window size, bitmap and the factor
// (in percent) of the text's place and size.
struct SplashScale {
    int32_t width;
    int32_t height;
    int32_t bitmap;
    int32_t factor;
};

// The limits are strict: 120 percent still takes the first picture, 150 and 170 the second, 200
// the third. Opening and painting both call this, so window and picture agree as long as
// ScreenScalePercent does not change in between.
SplashScale ScaleForScreen()
{
    if (ScreenScalePercent > 170) return {831, 490, IDB_SPLASH_THIRD, 200};
    if (ScreenScalePercent > 120) return {624, 368, IDB_SPLASH_SECOND, 150};
    return {416, 245, IDB_SPLASH_FIRST, 100};
}

void WriteShowSplash(bool show) { WriteSettingBool(WideView(kShowSplashValue), show); }

void PaintWindow(HWND window)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    bool painted = true;
    // An empty update area needs no drawing and counts as painted, so it does not close the
    // window.
    if (dc && paint.rcPaint.right > paint.rcPaint.left) painted = PaintSplashScreen(dc);
    EndPaint(window, &paint);
    // The window goes only after EndPaint has given back its context.
    if (!painted) DestroyWindow(window);
}

LRESULT CALLBACK SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_shownAt = GetTickCount();
        return 0;
    case WM_TIMER:
        if (wParam != kSplashCloseTimer) break;
        // The waiting close ends here, so it counts as a close by the program and switches the
        // value on again.
        WriteShowSplash(true);
        DestroyWindow(window);
        return 0;
    // Reached whichever way the window is destroyed, so the timer and the shared handle are
    // cleared in this one place.
    case WM_NCDESTROY:
        if (g_closeTimer != 0) {
            KillTimer(window, kSplashCloseTimer);
            g_closeTimer = 0;
        }
        SplashWindow = nullptr;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_CHAR:
        // Dismissed by the user: the value stays no, so it stays off.
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        PaintWindow(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CloseWelcomeModule()
{
    if (SplashWindow && IsWindow(SplashWindow)) DestroyWindow(SplashWindow);
    SplashWindow = nullptr;
}

} // namespace

bool OpenSplashScreen(bool animate)
{
    // Start-up asks twice. The second call finds the picture still up, or brings back one that
    // CloseSplashScreen took away; after a click or a key the stored no stops it below.
    if (SplashWindow) return true;
    if (HideSplashScreen) return false;
    if (!ReadSettingBool(WideView(kShowSplashValue), true)) return false;
    WriteShowSplash(false);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(WideView(kSplashClass), instance, 0, 0, 0, 0, SplashWindowProc, nullptr, 0))
        return false;
    const SplashScale scale = ScaleForScreen();
    HWND window = CreateWindowExW(WS_EX_TOPMOST, kSplashClass, nullptr, WS_POPUP | WS_CLIPSIBLINGS, 0, 0,
                                  scale.width, scale.height, nullptr, nullptr, instance, nullptr);
    if (!window) return false;
    // WM_CREATE has already run inside CreateWindowExW, so g_shownAt is set before other code can
    // see the handle.
    SplashWindow = window;
    RestoreMainWindowPosition(window);
    if (animate) {
        AnimateWindow(window, 100, AW_CENTER);
    } else {
        ShowWindow(window, SW_SHOWNORMAL);
    }
    // The first paint may already have found the picture missing.
    if (!SplashWindow) return false;
    // Sends a pending WM_PAINT at once instead of leaving it to a message loop. A failed painting
    // destroys the window within this call, hence the second test.
    UpdateWindow(window);
    if (!SplashWindow) return false;
    BringWindowToTop(window);
    return true;
}

void ShowSplashWindow(bool animate) { OpenSplashScreen(animate); }

void CloseSplashScreen(bool wait)
{
    if (!SplashWindow) return;
    // Unsigned subtraction stays right when the tick count wraps round to zero between the two
    // readings.
    const DWORD elapsed = GetTickCount() - g_shownAt;
    if (wait && elapsed < kSplashMinimumMs) {
        BringWindowToTop(SplashWindow);
        // After 300 ms on screen the timer gets 700 ms, and the function returns with the picture
        // still up; a message loop has to run for the timer to fire. The fixed timer number makes
        // a later call replace the waiting timer.
        g_closeTimer = SetTimer(SplashWindow, kSplashCloseTimer, kSplashMinimumMs - elapsed, nullptr);
        return;
    }
    DestroyWindow(SplashWindow);
    WriteShowSplash(true);
}

void RaiseSplashScreen()
{
    if (!SplashWindow) return;
    BringWindowToTop(SplashWindow);
    InvalidateRect(SplashWindow, nullptr, FALSE);
    UpdateWindow(SplashWindow);
}

void InitWelcomeModule()
{
    SplashWindow = nullptr;
    g_closeTimer = 0;
    RegisterModuleExit(CloseWelcomeModule);
}

bool PaintSplashScreen(HDC dc)
{
    const SplashScale scale = ScaleForScreen();
    HBITMAP bitmap = SharedResourceLibrary ? LoadBitmapW(SharedResourceLibrary, MAKEINTRESOURCEW(scale.bitmap))
                                           : nullptr;
    if (!bitmap) return false;
    // At factor 150 the text starts at x 48 and y 306, and the font height is -1650 / 100 = -16,
    // the fraction being dropped. The minus sign asks for character height rather than cell
    // height.
    const int32_t x = scale.factor * 32 / 100;
    const int32_t fontHeight = -(scale.factor * 11) / 100;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) {
        DeleteObject(bitmap);
        return false;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    SetMapMode(memory, GetMapMode(dc));
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    // In a right-to-left interface the window's context is mirrored: the
    // picture still covers the whole window from its logical origin, and
    // NOMIRRORBITMAP keeps it the right way round.
    if (!BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY | NOMIRRORBITMAP)) {
        SelectObject(memory, oldBitmap);
        DeleteDC(memory);
        DeleteObject(bitmap);
        return false;
    }
    LOGFONTW logFont{};
    BuildLogFont(fontHeight, kFaceTahoma, logFont);
    HFONT font = CreateFontIndirectW(&logFont);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, RGB(0, 0, 48));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    WCHAR line[kPathCapacity] = {};
    LoadUiString(IDS_SPLASH_LINE, WideSpan(line));
    ReplaceYearPlaceholder(WideSpan(line));
    TextOutW(dc, x, scale.factor * 204 / 100, line, static_cast<int>(StringLength(WideView(line))));
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return true;
}
