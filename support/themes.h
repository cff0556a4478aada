// Visual styles, bound at run time from the styles library when the system
// has one. Every wrapper reports by its result when styles are off, and the
// callers then draw without them.
#pragma once

#include "support/exports.h"

typedef HANDLE HTHEME;
typedef HANDLE HPAINTBUFFER;

QV_EXTERN_C_BEGIN

// Unloads a loaded styles library, then loads "uxtheme.dll" and binds its
// entry points; 1 when the library offers visual styles, else 0.
QVSUPPORT_API INT InitMyThemeModule(void);
// 1 when visual styles are active (binding them on first use).
QVSUPPORT_API INT AppIsThemed(void);
QVSUPPORT_API INT MyIsAppThemed(void);
QVSUPPORT_API INT MyIsThemeActive(void);
QVSUPPORT_API HTHEME MyOpenThemeData(HWND window, LPCWSTR classList);
QVSUPPORT_API INT MyCloseThemeData(HTHEME theme);
QVSUPPORT_API INT MyDrawThemeBackground(HTHEME theme, HDC dc, INT part, INT state, const RECT* rect, const RECT* clip);
QVSUPPORT_API INT MyDrawThemeEdge(HTHEME theme, HDC dc, INT part, INT state, const RECT* rect, UINT edge, UINT flags,
                                  RECT* content);
QVSUPPORT_API INT MyGetThemeColor(HTHEME theme, INT part, INT state, INT property, COLORREF* colour);
QVSUPPORT_API INT MyEnableThemeDialogTexture(HWND window, DWORD flags);
// Never a brush: callers use their own.
QVSUPPORT_API HBRUSH MyGetThemeSysColorBrush(HTHEME theme, INT colour);
QVSUPPORT_API INT MyDrawThemeToolbarBackground(HWND window, HDC dc, const RECT* rect);
QVSUPPORT_API INT MyBufferedPaintInit(void);
QVSUPPORT_API INT MyBufferedPaintUnInit(void);
// A paint handle with the buffer's context in *paintDc; when buffering is
// not available, null with the target context there, so the caller draws
// directly.
QVSUPPORT_API HPAINTBUFFER MyBeginBufferedPaint(HDC target, const RECT* rect, HDC* paintDc);
QVSUPPORT_API INT MyEndBufferedPaint(HPAINTBUFFER paint, BOOL update);

QV_EXTERN_C_END
