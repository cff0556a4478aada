// The host of the window manager: what shows the top-level windows and feeds
// input in. Every window lives in the layer's own model; a host only shows
// top-level windows, waits for outside events and turns them into the input
// calls below. The headless host (the default whenever no display host is
// installed, and in every test) keeps everything in memory; tests use the
// same input calls to play the user.
#pragma once

#include "platform/user.h"

// What changed about a top-level window, for QvHostDriver::WindowChanged.
#define QV_HOST_WINDOW_CREATED 1
#define QV_HOST_WINDOW_SHOWN 2
#define QV_HOST_WINDOW_HIDDEN 3
#define QV_HOST_WINDOW_MOVED 4
#define QV_HOST_WINDOW_TEXT 5
#define QV_HOST_WINDOW_ACTIVATED 6
#define QV_HOST_WINDOW_DESTROYED 7

typedef struct QvHostDriver {
    const char* name;
    // A top-level window changed (one of QV_HOST_WINDOW_...).
    void (*WindowChanged)(HWND window, UINT what);
    // The cursor shape to show changed.
    void (*CursorChanged)(HCURSOR cursor);
    // Waits up to timeoutMs (INFINITE: no limit) for outside events and
    // feeds them in through the QvHost input calls; returns early when one of
    // the layer's descriptors becomes readable.
    void (*Wait)(const int* descriptors, int count, DWORD timeoutMs);
    // Sounds the display's bell; nil where there is none.
    void (*Bell)(void);
} QvHostDriver;

// Where the user's input stands: the windows that have focus, activation
// and capture, and the pointer.
typedef struct QvHostInputState {
    HWND focus;
    HWND active;
    HWND capture;
    POINT cursor;
    HCURSOR cursorShape;
} QvHostInputState;

#define QV_MOUSE_LEFT 0
#define QV_MOUSE_RIGHT 1
#define QV_MOUSE_MIDDLE 2

QV_EXTERN_C_BEGIN

// Installs a display host; null goes back to the headless host. The driver
// record must outlive its use.
QVPLATFORM_API void QvInstallHost(const QvHostDriver* driver);
// The name of the host in use ("headless" for the headless host, "gtk"
// for the display host).
QVPLATFORM_API const char* QvHostName(void);

// Starts the display host: opens the display through GTK's X11 backend
// (also under Wayland, through XWayland, as the program places its windows
// itself), takes the screen's geometry from it, shares the clipboard with
// the desktop and installs the host. FALSE, with the headless host left in
// place, when no display can be opened.
QVPLATFORM_API BOOL QvStartDisplayHost(void);

// The host of a program, chosen at its start: the display host when a
// display is named (DISPLAY or WAYLAND_DISPLAY) and QV_HEADLESS is not set,
// the headless host otherwise. FALSE when the program needs a display and
// has none (no display named or none that opens, QV_HEADLESS not set).
QVPLATFORM_API BOOL QvChooseProgramHost(void);

// Under the display host: shows what the layer has painted, waits until the
// display has taken everything sent to it and feeds in what came back, for
// tests that look at the screen or play the user through another program.
// FALSE when the display host is not running.
QVPLATFORM_API BOOL QvHostFlush(void);

// Input. Coordinates are screen pixels. Keys are virtual-key codes; the
// keyboard is the US layout. Each call queues what the user's action makes
// (or, for activation and focus, does it at once as the system does) and
// returns; the messages are handled by the next message loop, or by
// QvHostRunPending.
QVPLATFORM_API void QvHostMouseMove(int x, int y);
// The pointer leaves the program's windows for the desktop (until the next
// move).
QVPLATFORM_API void QvHostMouseLeave(void);
QVPLATFORM_API void QvHostMouseButton(int button, BOOL down);
QVPLATFORM_API void QvHostClick(int button, int x, int y);
QVPLATFORM_API void QvHostMouseWheel(int delta, BOOL horizontal);
QVPLATFORM_API void QvHostKey(UINT virtualKey, BOOL down);
// A key pressed and released (with Shift, Ctrl and Alt pressed around it
// when the modifier bits MK_SHIFT / MK_CONTROL / 0x100 for Alt are given).
QVPLATFORM_API void QvHostPressKey(UINT virtualKey, UINT modifiers);
// Types text: characters of the US keyboard as key strokes, any other
// character as WM_CHAR alone.
QVPLATFORM_API void QvHostTypeText(LPCWSTR text);

// Handles every waiting message (translated and dispatched as the program's
// loop does) and every timer that is due; answers how many were handled.
QVPLATFORM_API int QvHostRunPending(void);

QVPLATFORM_API void QvHostGetInputState(QvHostInputState* state);

// The screen the host shows: size in pixels, dots per inch, and the work
// area (the screen without the system's bars). Setting the size resets the
// work area to the whole screen less a 40-pixel bar at the bottom. The
// top-level windows are told (WM_DISPLAYCHANGE, WM_SETTINGCHANGE,
// WM_SYSCOLORCHANGE, posted).
QVPLATFORM_API void QvHostSetScreen(int width, int height, UINT dpi);
// Further monitors around the screen set above, which stays the primary one
// at (0, 0): extent is the rectangle all monitors cover (its left or top is
// negative when a monitor stands left of or above the primary), monitors
// their number. The virtual-screen metrics answer it until the next
// QvHostSetScreen; the top-level windows are told (WM_DISPLAYCHANGE,
// posted). FALSE, with nothing changed, for a null extent, an extent that
// leaves out part of the primary screen, or one monitor with an extent
// larger than the primary.
QVPLATFORM_API BOOL QvHostSetVirtualScreen(const RECT* extent, int monitors);
QVPLATFORM_API void QvHostSetWorkArea(const RECT* area);
QVPLATFORM_API void QvHostSetHighContrast(BOOL on);

QV_EXTERN_C_END
