/*
 * Reaches the visual styles of uxtheme.dll through pointers bound at run time, so the program also
 * works where the library or an entry is absent. InitMyThemeModule fills the shared g_theme; the
 * theme drawing wrappers pass through Active, which binds on demand, and then check the pointer
 * they need. An answer of 0 stands both for a failed call and for one not made. The single style
 * queries and the buffered-paint functions do not bind, so they depend on an earlier bind. A theme
 * change replaces the whole table.
 */
#include "support/themes.h"

#include "platform/core.h"
#include "support/system_utils.h"

namespace {

using IsAppThemedProc = BOOL(WINAPI*)();
using IsThemeActiveProc = BOOL(WINAPI*)();
using OpenThemeDataProc = HTHEME(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataProc = HRESULT(WINAPI*)(HTHEME);
using GetThemeColorProc = HRESULT(WINAPI*)(HTHEME, int, int, int, COLORREF*);
using DrawThemeEdgeProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*);
using DrawThemeBackgroundProc = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using EnableThemeDialogTextureProc = HRESULT(WINAPI*)(HWND, DWORD);
using BufferedPaintInitProc = HRESULT(WINAPI*)();
using BufferedPaintUnInitProc = HRESULT(WINAPI*)();
using BeginBufferedPaintProc = HPAINTBUFFER(WINAPI*)(HDC, const RECT*, int, void*, HDC*);
using EndBufferedPaintProc = HRESULT(WINAPI*)(HPAINTBUFFER, BOOL);

constexpr int kCompatibleBitmap = 0; // buffer format of BeginBufferedPaint
constexpr int kRebarBackground = 6;  // part of the "REBAR" theme

// A null pointer means that the entry was not found or that no library is loaded, so each use
// tests its pointer before calling.
struct ThemeEntries {
    IsAppThemedProc isAppThemed = nullptr;
    IsThemeActiveProc isThemeActive = nullptr;
    OpenThemeDataProc openThemeData = nullptr;
    CloseThemeDataProc closeThemeData = nullptr;
    GetThemeColorProc getThemeColor = nullptr;
    DrawThemeEdgeProc drawThemeEdge = nullptr;
    DrawThemeBackgroundProc drawThemeBackground = nullptr;
    EnableThemeDialogTextureProc enableThemeDialogTexture = nullptr;
    BufferedPaintInitProc bufferedPaintInit = nullptr;
    BufferedPaintUnInitProc bufferedPaintUnInit = nullptr;
    BeginBufferedPaintProc beginBufferedPaint = nullptr;
    EndBufferedPaintProc endBufferedPaint = nullptr;
};

// The loaded library and its entry points; freed when the process ends.
struct ThemeModule {
    // Null also means that nothing is bound, which Active takes as its sign to bind.
    HMODULE library = nullptr;
    ThemeEntries entries;

    // The pointers are cleared together with the library because they lead into its code. A
    // repeated call does no harm: a null library is not freed again.
    void Unload()
    {
        if (library) FreeLibrary(library);
        library = nullptr;
        entries = ThemeEntries{};
    }
    ~ThemeModule() { Unload(); }
};

ThemeModule g_theme;

template <typename Proc>
void Bind(Proc& entry, const char* name)
{
    // The type comes from the field passed in, so the field's declared type has to match the
    // entry's real signature; the cast does not check it.
    entry = qvsupport::EntryPointAs<Proc>(GetProcAddress(g_theme.library, name));
}

// Styles are active when both queries are bound and answer true; the
// library is bound on first use.
bool Active()
{
    // When binding fails the library stays null, so the pointer tests below answer false and the
    // next call tries again.
    if (!g_theme.library) InitMyThemeModule();
    const ThemeEntries& e = g_theme.entries;
    return e.isAppThemed && e.isThemeActive && e.isAppThemed() && e.isThemeActive();
}

INT Succeeded(HRESULT result)
{
    // A negative HRESULT is a failure; success codes other than 0, such as S_FALSE, also count as
    // success.
    return result >= 0 ? 1 : 0;
}

} // namespace

QV_EXTERN_C INT InitMyThemeModule(void)
{
    // Released first, so that a repeated call does not pile up references to the library, and a
    // failure further down leaves no old pointers behind.
    g_theme.Unload();
    // Visual styles came with version 5.1 of Windows, so nothing is loaded on an older one.
    if (!IsWindowsVersion(5, 1)) return 0;
    g_theme.library = LoadLibraryW(u"uxtheme.dll");
    if (!g_theme.library) return 0;
    ThemeEntries& e = g_theme.entries;
    // An entry that is not found leaves its pointer null and turns off only the wrapper that uses
    // it; just the first two are required.
    Bind(e.isAppThemed, "IsAppThemed");
    Bind(e.isThemeActive, "IsThemeActive");
    Bind(e.openThemeData, "OpenThemeData");
    Bind(e.closeThemeData, "CloseThemeData");
    Bind(e.getThemeColor, "GetThemeColor");
    Bind(e.drawThemeEdge, "DrawThemeEdge");
    Bind(e.drawThemeBackground, "DrawThemeBackground");
    Bind(e.enableThemeDialogTexture, "EnableThemeDialogTexture");
    Bind(e.bufferedPaintInit, "BufferedPaintInit");
    Bind(e.bufferedPaintUnInit, "BufferedPaintUnInit");
    Bind(e.beginBufferedPaint, "BeginBufferedPaint");
    Bind(e.endBufferedPaint, "EndBufferedPaint");
    // The layer answers for the system's library names with its own entry
    // points; without the two style queries there are no visual styles.
    if (!e.isAppThemed || !e.isThemeActive) {
        g_theme.Unload();
        return 0;
    }
    return 1;
}

QV_EXTERN_C INT AppIsThemed(void)
{
    return Active() ? 1 : 0;
}

QV_EXTERN_C INT MyIsAppThemed(void)
{
    // Asks this one query alone, while AppIsThemed also wants the styles to be active.
    return g_theme.entries.isAppThemed && g_theme.entries.isAppThemed() ? 1 : 0;
}

QV_EXTERN_C INT MyIsThemeActive(void)
{
    return g_theme.entries.isThemeActive && g_theme.entries.isThemeActive() ? 1 : 0;
}

QV_EXTERN_C HTHEME MyOpenThemeData(HWND window, LPCWSTR classList)
{
    // Null means that there is nothing to draw with or to close. Any other handle is the caller's
    // to give back through MyCloseThemeData.
    if (!Active() || !g_theme.entries.openThemeData) return nullptr;
    return g_theme.entries.openThemeData(window, classList);
}

QV_EXTERN_C INT MyCloseThemeData(HTHEME theme)
{
    // The handle is tested first, so closing a null one does not cause the library to be loaded.
    if (!theme || !Active() || !g_theme.entries.closeThemeData) return 0;
    return Succeeded(g_theme.entries.closeThemeData(theme));
}

QV_EXTERN_C INT MyDrawThemeBackground(HTHEME theme, HDC dc, INT part, INT state, const RECT* rect, const RECT* clip)
{
    if (!Active() || !g_theme.entries.drawThemeBackground) return 0;
    return Succeeded(g_theme.entries.drawThemeBackground(theme, dc, part, state, rect, clip));
}

QV_EXTERN_C INT MyDrawThemeEdge(HTHEME theme, HDC dc, INT part, INT state, const RECT* rect, UINT edge, UINT flags,
                                RECT* content)
{
    if (!Active() || !g_theme.entries.drawThemeEdge) return 0;
    return Succeeded(g_theme.entries.drawThemeEdge(theme, dc, part, state, rect, edge, flags, content));
}

QV_EXTERN_C INT MyGetThemeColor(HTHEME theme, INT part, INT state, INT property, COLORREF* colour)
{
    // When this test fails, colour is not written and keeps the caller's value.
    if (!Active() || !g_theme.entries.getThemeColor) return 0;
    return Succeeded(g_theme.entries.getThemeColor(theme, part, state, property, colour));
}

QV_EXTERN_C INT MyEnableThemeDialogTexture(HWND window, DWORD flags)
{
    if (!Active() || !g_theme.entries.enableThemeDialogTexture) return 0;
    return Succeeded(g_theme.entries.enableThemeDialogTexture(window, flags));
}

QV_EXTERN_C HBRUSH MyGetThemeSysColorBrush(HTHEME /*theme*/, INT /*colour*/)
{
    // No theme brush is offered for any colour, so callers must be ready for null.
    return nullptr;
}

QV_EXTERN_C INT MyDrawThemeToolbarBackground(HWND window, HDC dc, const RECT* rect)
{
    // The version is tested first, so a system before 6.0 does not bind the library for this call.
    if (!IsWindowsVersion(6, 0) || !Active()) return 0;
    HTHEME theme = MyOpenThemeData(window, u"REBAR");
    if (!theme) return 0;
    // The result is kept so that the theme is closed whether or not the drawing succeeded.
    const INT drawn = MyDrawThemeBackground(theme, dc, kRebarBackground, 0, rect, nullptr);
    MyCloseThemeData(theme);
    return drawn;
}

QV_EXTERN_C INT MyBufferedPaintInit(void)
{
    // Does not ask whether styles are active: buffering needs only its entry to be bound.
    return g_theme.entries.bufferedPaintInit ? Succeeded(g_theme.entries.bufferedPaintInit()) : 0;
}

QV_EXTERN_C INT MyBufferedPaintUnInit(void)
{
    return g_theme.entries.bufferedPaintUnInit ? Succeeded(g_theme.entries.bufferedPaintUnInit()) : 0;
}

QV_EXTERN_C HPAINTBUFFER MyBeginBufferedPaint(HDC target, const RECT* rect, HDC* paintDc)
{
    HPAINTBUFFER paint = nullptr;
    if (g_theme.entries.beginBufferedPaint && paintDc) {
        paint = g_theme.entries.beginBufferedPaint(target, rect, kCompatibleBitmap, nullptr, paintDc);
    }
    // Without a buffer the caller is given the target itself, so it can paint through paintDc
    // either way.
    if (!paint && paintDc) *paintDc = target;
    return paint;
}

QV_EXTERN_C INT MyEndBufferedPaint(HPAINTBUFFER paint, BOOL update)
{
    // A null buffer is what MyBeginBufferedPaint returns when painting goes straight to the
    // target, so there is nothing left to copy.
    if (!paint || !g_theme.entries.endBufferedPaint) return 0;
    return Succeeded(g_theme.entries.endBufferedPaint(paint, update));
}
