// The system's metrics, parameters and colours. The screen and the work
// area are the host's: the headless host starts with a 1920 x 1080 screen
// at 96 dots per inch, which tests may change.
#include "platform/user/system_values.h"

#include <algorithm>
#include <cstring>

#include "platform/core/last_error.h"
#include "platform/gdi.h"
#include "platform/user/window_store.h"

using qvplatform::FailWith;

namespace {

// Holds the screen, monitor, colour and wheel settings of the process in plain globals and answers
// the system's query functions from them. Sizes are kept as pixels at 96 dots per inch and scaled
// when asked for, so a new resolution shows in the next query. The host sets the primary screen
// first and then, where needed, the work area and the extent of all monitors, because setting the
// screen resets both. Colours come from one of two schemes, chosen at each query by the
// high-contrast flag.
int g_screenWidth = 1920;
int g_screenHeight = 1080;
UINT g_dpi = 96;
// The taskbar of a desktop takes a strip at the bottom.
constexpr int kTaskbarHeight = 40;
// The starting rectangles repeat the numbers of the starting screen size, so a change to those
// defaults has to be made in each of them. At the start the work area is 1920 by 1040.
RECT g_workArea{0, 0, 1920, 1080 - kTaskbarHeight};
// The extent of all monitors, in coordinates whose origin is the primary
// screen's top-left corner: a monitor left of or above the primary gives it
// a negative left or top.
RECT g_virtualScreen{0, 0, 1920, 1080};
int g_monitors = 1;
// The flag picks the scheme when a colour is read and leaves the normal table untouched, so
// switching it off brings back any colours set by the program.
bool g_highContrast = false;
UINT g_wheelLines = 3;
UINT g_wheelChars = 3;

// The default colour scheme of a current desktop.
COLORREF g_colours[31] = {
    RGB(200, 200, 200), // COLOR_SCROLLBAR
    RGB(0, 0, 0),       // COLOR_BACKGROUND
    RGB(153, 180, 209), // COLOR_ACTIVECAPTION
    RGB(191, 205, 219), // COLOR_INACTIVECAPTION
    RGB(240, 240, 240), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(100, 100, 100), // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
    RGB(180, 180, 180), // COLOR_ACTIVEBORDER
    RGB(244, 247, 252), // COLOR_INACTIVEBORDER
    RGB(171, 171, 171), // COLOR_APPWORKSPACE
    RGB(0, 120, 215),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240), // COLOR_BTNFACE
    RGB(160, 160, 160), // COLOR_BTNSHADOW
    RGB(109, 109, 109), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105), // COLOR_3DDKSHADOW
    RGB(227, 227, 227), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(0, 0, 0),       // 25, unused
    RGB(0, 102, 204),   // COLOR_HOTLIGHT
    RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),  // COLOR_MENUHILIGHT
    RGB(240, 240, 240), // COLOR_MENUBAR
};

// The high-contrast scheme: white on black.
COLORREF HighContrastColour(int index)
{
    // Surfaces are listed as black, and indices not listed are white, among them the window text
    // and the window frame. COLOR_BTNFACE and COLOR_3DFACE are two names for one index, so a
    // second case for the other name would not compile.
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNFACE:
    case COLOR_MENU:
    case COLOR_MENUBAR:
    case COLOR_INFOBK:
    case COLOR_APPWORKSPACE:
    case COLOR_3DLIGHT:
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
    case COLOR_ACTIVECAPTION:
    case COLOR_MENUHILIGHT: return RGB(26, 235, 255);
    case COLOR_GRAYTEXT:
    case COLOR_INACTIVECAPTION: return RGB(63, 242, 63);
    case COLOR_HOTLIGHT: return RGB(255, 255, 0);
    default: return RGB(255, 255, 255);
    }
}

// Adding 48, half of 96, rounds to the nearest pixel, with halves going up. At 144 dots per inch,
// 17 gives (2448 + 48) / 96 = 26; at 120, 23 gives 2808 / 96, which is cut to 29. The rounding
// suits sizes that are not negative, so InterfaceFont applies its minus sign afterwards.
int Scaled(int pixelsAt96) { return static_cast<int>((pixelsAt96 * static_cast<int>(g_dpi) + 48) / 96); }

// The desktop's interface font at 9 points for the screen.
LOGFONTW InterfaceFont(LONG weight)
{
    LOGFONTW font{};
    // A negative height asks for the height of the characters without the internal leading. Nine
    // points are 12 pixels at 96 dots per inch, so the value is -12 there and -18 at 144.
    font.lfHeight = -Scaled(12);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    const char16_t face[] = u"Segoe UI";
    // The terminator is not copied; the structure was zeroed above, which already ends the name.
    for (size_t i = 0; face[i]; ++i) font.lfFaceName[i] = face[i];
    return font;
}

BOOL NonClientMetrics(NONCLIENTMETRICSW* metrics)
{
    const UINT whole = sizeof(NONCLIENTMETRICSW);
    // Callers may pass the structure with or without its last member, iPaddedBorderWidth, and say
    // which through cbSize. Any other size is refused before anything is written.
    const UINT older = whole - sizeof(int);
    if (!metrics || (metrics->cbSize != whole && metrics->cbSize != older)) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    const UINT size = metrics->cbSize;
    NONCLIENTMETRICSW m{};
    m.cbSize = size;
    m.iBorderWidth = 1;
    // The sizes are taken from GetSystemMetrics so that the two ways of asking agree at each
    // resolution.
    m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
    m.iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
    m.lfCaptionFont = InterfaceFont(FW_NORMAL);
    m.iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
    m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
    m.lfSmCaptionFont = InterfaceFont(FW_NORMAL);
    m.iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
    m.iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
    m.lfMenuFont = InterfaceFont(FW_NORMAL);
    m.lfStatusFont = InterfaceFont(FW_NORMAL);
    m.lfMessageFont = InterfaceFont(FW_NORMAL);
    m.iPaddedBorderWidth = 0;
    // Copies just as many bytes as the caller declared, so the shorter form loses the last member
    // and memory behind it stays untouched. The caller's cbSize survives because it was put into
    // the local copy.
    std::memcpy(metrics, &m, size);
    return TRUE;
}

} // namespace

namespace qvplatform {

RECT ScreenRect() { return RECT{0, 0, g_screenWidth, g_screenHeight}; }
RECT WorkArea() { return g_workArea; }
UINT ScreenDpi() { return g_dpi; }

// Replaces the primary screen and resets what depends on it: the work area gets a fresh taskbar
// strip, the extent shrinks to this screen and the monitor count returns to one. It must therefore
// run before SetWorkArea and SetVirtualScreen. Sizes that are not positive become 1 and a zero
// resolution becomes 96. Colours and wheel settings are kept.
void SetScreen(int width, int height, UINT dpi)
{
    g_screenWidth = width > 0 ? width : 1;
    g_screenHeight = height > 0 ? height : 1;
    g_dpi = dpi ? dpi : 96;
    // A screen no taller than the taskbar keeps a work area one pixel high: a height of 30 gives
    // max(1, -10) = 1.
    g_workArea = RECT{0, 0, g_screenWidth, std::max(1, g_screenHeight - kTaskbarHeight)};
    g_virtualScreen = RECT{0, 0, g_screenWidth, g_screenHeight};
    g_monitors = 1;
}

// Takes the extent of all monitors relative to the primary screen, or answers false and changes
// nothing. With a monitor 1280 wide to the left of a 1920 by 1080 primary, the extent is -1280, 0,
// 1920, 1080 and the count is 2.
bool SetVirtualScreen(const RECT& extent, int monitors)
{
    // Every monitor lies in the extent, the primary screen among them.
    if (monitors < 1 || extent.left > 0 || extent.top > 0 || extent.right < g_screenWidth ||
        extent.bottom < g_screenHeight) {
        return false;
    }
    const bool onlyPrimary = extent.left == 0 && extent.top == 0 && extent.right == g_screenWidth &&
                             extent.bottom == g_screenHeight;
    // A single monitor must cover exactly the primary screen. Several monitors may have that same
    // extent, as they do when they mirror each other.
    if (monitors == 1 && !onlyPrimary) return false;
    g_virtualScreen = extent;
    g_monitors = monitors;
    return true;
}

RECT VirtualScreenRect() { return g_virtualScreen; }

// Turns display rectangles in any common coordinates into a layout whose origin is the primary's
// corner. It changes none of the globals. Empty or inverted rectangles are skipped, and when none
// is left the default layout is returned. For 0, 0, 1920, 1080 and 1920, 0, 3200, 1024 with the
// second as primary, the origin is 1920, 0, the size 1280 by 1024 and the extent -1920, 0, 1280,
// 1080.
MonitorLayout LayoutOfMonitors(const std::vector<RECT>& displayRects, size_t primary)
{
    auto counts = [](const RECT& r) { return r.right > r.left && r.bottom > r.top; };
    MonitorLayout out;
    if (primary >= displayRects.size() || !counts(displayRects[primary])) {
        // The number of rectangles stands for "none found". The loop stops at the first usable
        // one, which replaces a primary index that is out of range or names an empty rectangle.
        primary = displayRects.size();
        for (size_t i = 0; i < displayRects.size() && primary == displayRects.size(); ++i)
            if (counts(displayRects[i])) primary = i;
        if (primary == displayRects.size()) return out;
    }
    const RECT& p = displayRects[primary];
    out.primary = primary;
    out.origin = POINT{p.left, p.top};
    out.width = p.right - p.left;
    out.height = p.bottom - p.top;
    // The extent starts as the primary itself and grows with each display, so it contains the
    // primary and its left and top cannot be above zero.
    out.extent = RECT{0, 0, out.width, out.height};
    for (const RECT& r : displayRects) {
        if (!counts(r)) continue;
        ++out.monitors;
        out.extent.left = std::min<LONG>(out.extent.left, r.left - p.left);
        out.extent.top = std::min<LONG>(out.extent.top, r.top - p.top);
        out.extent.right = std::max<LONG>(out.extent.right, r.right - p.left);
        out.extent.bottom = std::max<LONG>(out.extent.bottom, r.bottom - p.top);
    }
    return out;
}

// The rectangle is taken as given and holds until the next SetScreen or SPI_SETWORKAREA.
void SetWorkArea(const RECT& area) { g_workArea = area; }
void SetHighContrast(bool on) { g_highContrast = on; }

} // namespace qvplatform

// Answers from the current screen state, from sizes scaled to the resolution, or from fixed
// numbers. An index not listed gives 0 and sets no error, so a caller cannot tell it from a metric
// whose value is 0.
QV_EXTERN_C int WINAPI GetSystemMetrics(int index)
{
    const RECT& work = g_workArea;
    switch (index) {
    case SM_CXSCREEN: return g_screenWidth;
    case SM_CYSCREEN: return g_screenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return Scaled(17);
    case SM_CYCAPTION: return Scaled(23);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return Scaled(3);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return Scaled(32);
    case SM_CYMENU:
    case SM_CYMENUSIZE:
    case SM_CXMENUSIZE: return Scaled(20);
    case SM_CXFULLSCREEN: return work.right - work.left;
    // The height left for a client area below a caption: with the starting values, 1040 - 23 =
    // 1017. The 23 is the caption height of SM_CYCAPTION and has to change together with it.
    case SM_CYFULLSCREEN: return work.bottom - work.top - Scaled(23);
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return Scaled(136);
    case SM_CYMIN: return Scaled(39);
    case SM_CXSIZE:
    case SM_CYSIZE: return Scaled(22);
    case SM_CXFRAME:
    case SM_CYFRAME: return Scaled(4);
    case SM_CXMINTRACK: return Scaled(136);
    case SM_CYMINTRACK: return Scaled(39);
    // These distances stay at 4 pixels at every resolution, unlike the sizes that go through
    // Scaled.
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return Scaled(16);
    case SM_CYSMCAPTION: return Scaled(17);
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return Scaled(16);
    case SM_CXMINIMIZED: return Scaled(160);
    case SM_CYMINIMIZED: return Scaled(28);
    case SM_CXMAXTRACK: return g_screenWidth + Scaled(12);
    case SM_CYMAXTRACK: return g_screenHeight + Scaled(12);
    // A maximized window reaches past the work area by its sizing frame on both sides: 1920 + 2 *
    // 4 = 1928 wide and 1040 + 8 = 1048 high at the start. The 4 matches SM_CXFRAME.
    case SM_CXMAXIMIZED: return work.right - work.left + 2 * Scaled(4);
    case SM_CYMAXIMIZED: return work.bottom - work.top + 2 * Scaled(4);
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return Scaled(15);
    case SM_MOUSEWHEELPRESENT: return 1;
    // Left and top may be negative, so a caller must not take a value below zero as a failure.
    case SM_XVIRTUALSCREEN: return g_virtualScreen.left;
    case SM_YVIRTUALSCREEN: return g_virtualScreen.top;
    case SM_CXVIRTUALSCREEN: return g_virtualScreen.right - g_virtualScreen.left;
    case SM_CYVIRTUALSCREEN: return g_virtualScreen.bottom - g_virtualScreen.top;
    case SM_CMONITORS: return g_monitors;
    case SM_CXPADDEDBORDER: return 0;
    case SM_REMOTESESSION: return 0;
    default: return 0;
    }
}

// Reads and changes settings held in this process. Which argument carries the value depends on the
// action: the wheel setters take it from uiParam, the others that need one from pvParam. A null
// pvParam fails before it is used.
QV_EXTERN_C BOOL WINAPI SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT)
{
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<RECT*>(pvParam) = g_workArea;
        return TRUE;
    case SPI_SETWORKAREA:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        g_workArea = *static_cast<RECT*>(pvParam);
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: return NonClientMetrics(static_cast<NONCLIENTMETRICSW*>(pvParam));
    case SPI_GETHIGHCONTRAST: {
        auto* hc = static_cast<HIGHCONTRASTW*>(pvParam);
        // The caller must fill in cbSize before asking, as the structure is written to only when
        // the size matches.
        if (!hc || hc->cbSize != sizeof(HIGHCONTRASTW)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        hc->dwFlags = HCF_AVAILABLE | (g_highContrast ? HCF_HIGHCONTRASTON : 0);
        hc->lpszDefaultScheme = nullptr;
        return TRUE;
    }
    case SPI_SETHIGHCONTRAST: {
        auto* hc = static_cast<HIGHCONTRASTW*>(pvParam);
        if (!hc || hc->cbSize != sizeof(HIGHCONTRASTW)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
        // Of the caller's flags, just the one that turns high contrast on is kept; the scheme name
        // is not read.
        g_highContrast = (hc->dwFlags & HCF_HIGHCONTRASTON) != 0;
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<UINT*>(pvParam) = g_wheelLines;
        return TRUE;
    // The number is stored without a range check, so 0, which turns wheel scrolling off, and the
    // special value for scrolling by pages come back unchanged.
    case SPI_SETWHEELSCROLLLINES: g_wheelLines = uiParam; return TRUE;
    case SPI_GETWHEELSCROLLCHARS:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<UINT*>(pvParam) = g_wheelChars;
        return TRUE;
    case SPI_SETWHEELSCROLLCHARS: g_wheelChars = uiParam; return TRUE;
    case SPI_GETBEEP:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETKEYBOARDCUES:
    case SPI_GETFLATMENU:
    case SPI_GETCLIENTAREAANIMATION:
        // One case answers five switches: dragging with full contents and flat menus are on, while
        // the beep, keyboard cues and client area animation are off.
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<BOOL*>(pvParam) = action == SPI_GETDRAGFULLWINDOWS || action == SPI_GETFLATMENU;
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<UINT*>(pvParam) = 4;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<UINT*>(pvParam) = 400;
        return TRUE;
    case SPI_GETKEYBOARDDELAY:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<int*>(pvParam) = 1;
        return TRUE;
    case SPI_GETKEYBOARDSPEED:
        if (!pvParam) return FailWith(ERROR_NOACCESS, FALSE);
        *static_cast<DWORD*>(pvParam) = 31;
        return TRUE;
    default:
        // The fonts of the non-client metrics come with the drawing layer.
        return FailWith(ERROR_NOT_SUPPORTED, FALSE);
    }
}

QV_EXTERN_C UINT WINAPI GetDpiForSystem(void)
{
    return g_dpi;
}

QV_EXTERN_C UINT WINAPI GetDpiForWindow(HWND window)
{
    // A handle without a window record gives 0. Every live window has the resolution of the
    // system, since there is no value per monitor.
    if (!qvplatform::FindWindowRecord(window)) return 0;
    return g_dpi;
}

QV_EXTERN_C DWORD WINAPI GetSysColor(int index)
{
    // COLOR_MENUBAR is 30, the last of the 31 entries, so this test keeps the index inside the
    // table. The 0 for a bad index is also the value of black.
    if (index < 0 || index > COLOR_MENUBAR) return 0;
    return g_highContrast ? HighContrastColour(index) : g_colours[index];
}

// Checks its arguments before changing anything, then writes the normal scheme. Under high
// contrast the new values are stored but do not show until that is switched off. A count of 0 is
// accepted with null arrays.
QV_EXTERN_C BOOL WINAPI SetSysColors(int count, const INT* indices, const COLORREF* colours)
{
    if (count < 0 || (count > 0 && (!indices || !colours))) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    for (int i = 0; i < count; ++i) {
        // An index outside the table is passed over and the remaining pairs still take effect.
        if (indices[i] >= 0 && indices[i] <= COLOR_MENUBAR) g_colours[indices[i]] = colours[i];
    }
    // The message is posted, so this call returns without waiting for the windows to handle it,
    // and by then the table already holds all the new colours.
    for (HWND h : qvplatform::TopLevelHandles()) PostMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}
